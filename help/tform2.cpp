// The help window's controls with their design values, and its one handler.
#include "help/tform2.h"

#include "controls/fonts.h"
#include "controls/syscolors.h"
#include "help/helptext.h"
#include "shell/guard.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>

namespace help {

using controls::SystemColor;
using controls::systemColor;

namespace {

// A dialog frame of fixed size with a caption and nothing else in the title bar: no system
// menu, no close, minimise or maximise button, so Close is the way out.
constexpr Qt::WindowFlags FrameFlags =
    Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint;

void setGround(QWidget* w, QPalette::ColorRole role, SystemColor ground) {
    QPalette p = w->palette();
    p.setColor(role, systemColor(ground));
    p.setColor(QPalette::WindowText, systemColor(SystemColor::WindowText));
    p.setColor(QPalette::Text, systemColor(SystemColor::WindowText));
    w->setPalette(p);
}

} // namespace

TForm2::TForm2(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("Help"));
    setWindowFlags(FrameFlags);
    setFixedSize(594, 502);
    move(252, 107);
    setFont(controls::designFont(controls::SansSerif, 11));
    controls::setFontCharset(this, controls::DefaultCharset);
    setGround(this, QPalette::Window, SystemColor::BtnFace);
    setAutoFillBackground(true);

    // Created first, so first in the tab order.
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setGeometry(8, 8, 577, 457);
    Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setTabChangesFocus(true);
    setGround(Memo1, QPalette::Base, SystemColor::Window);
    Memo1->setPlainText(helpTextLines().join(QLatin1Char('\n')));

    Button1 = new QPushButton(QStringLiteral("Close"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(256, 471, 75, 25);
    Button1->setAutoDefault(false);
    Button1->setDefault(false);

    shell::wire(Button1, &QPushButton::clicked, this, &TForm2::Button1Click);
}

// The memo takes the focus when the window is first shown; later showings keep the focus where
// the user left it.
void TForm2::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!m_shownBefore) {
        m_shownBefore = true;
        Memo1->setFocus(Qt::ActiveWindowFocusReason);
    }
}

void TForm2::Button1Click() {
    hide();
}

} // namespace help
