/*
 * Drives one enlargement window by the object names of its controls. The constructor builds and
 * shows the window, and later calls go through find(), which ends the run with qFatal on an
 * unknown name, so no caller checks for null. configuration() reads the state back in the same
 * wording as the constants AtCreation, Editing and Picking, so a plain string comparison tells
 * whether the window is in one of those states.
 */
#include "tests/support/enlargementdriver.h"

#include "controls/datagrid.h"
#include "tests/support/widgets.h"

#include <QtTest>

namespace {

const QStringList Saves = {"Button3", "Button4", "Button5", "Button6", "Button7", "Button8"};
const QStringList Flags = {"BitBtn1", "BitBtn2", "BitBtn3", "BitBtn4", "BitBtn5", "BitBtn6"};
// configuration() asks about these twice, once for enabled and once for shown.
const QStringList Fixed = {"Button1", "Button9", "Button2", "DBGrid1"};

} // namespace

// The closing "onon" is two answers run together: enabled first, then shown.
const QString EnlargementDriver::AtCreation =
    QStringLiteral("edits off, saves off, flags off, list off, others onon");
const QString EnlargementDriver::Editing =
    QStringLiteral("edits on, saves on, flags off, list off, others onon");
const QString EnlargementDriver::Picking =
    QStringLiteral("edits on, saves on, flags on, list on, others onon");
const QStringList EnlargementDriver::Edits = {"Edit1", "Edit2", "Edit3", "Edit4", "Edit5", "Edit6"};

EnlargementDriver::EnlargementDriver() : m_form(std::make_unique<enlargement::TForm3>()) {
    m_form->show();
    if (!QTest::qWaitForWindowExposed(m_form.get()))
        qWarning("the enlargement window was not exposed");
}

void EnlargementDriver::press(const QString& name) const {
    QTest::mouseClick(find(name), Qt::LeftButton);
}

void EnlargementDriver::pressAll(const QStringList& names) const {
    for (const QString& name : names)
        press(name);
}

void EnlargementDriver::typeInto(const QString& name, const QString& text) const {
    typeText(edit(name), text);
}

QStringList EnlargementDriver::texts() const {
    QStringList out;
    for (const QString& name : Edits)
        out << edit(name)->text();
    return out;
}

QString EnlargementDriver::configuration() const {
    // "on" when every named control is enabled (or shown), "off" when none is, else "mixed".
    auto state = [this](const QStringList& names, bool visibility) {
        // For the six edits, a count of 6 gives "on", 0 gives "off" and 3 gives "mixed".
        int on = 0;
        for (const QString& name : names) {
            const QWidget* w = find(name);
            // isHidden() reports the control's own hidden flag, so the answer does not depend on
            // whether the window around it is on screen.
            on += visibility ? !w->isHidden() : w->isEnabled();
        }
        return on == names.size() ? QStringLiteral("on")
               : on == 0          ? QStringLiteral("off")
                                  : QStringLiteral("mixed");
    };
    return QStringLiteral("edits %1, saves %2, flags %3, list %4, others %5%6")
        .arg(state(Edits, false), state(Saves, false), state(Flags, false),
             state({"DBGrid2"}, true), state(Fixed, false), state(Fixed, true));
}

controls::DataGrid* EnlargementDriver::conceptGrid() const {
    return find<controls::DataGrid>(QStringLiteral("DBGrid1"));
}

controls::DataGrid* EnlargementDriver::wordList() const {
    return find<controls::DataGrid>(QStringLiteral("DBGrid2"));
}

void EnlargementDriver::clickWord(int row) const {
    clickCell(wordList(), row, 0);
}
