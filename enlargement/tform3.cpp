// The enlargement window's life: building, wiring the handlers, its place on the screen, the
// configurations of its editing controls, and Close.
#include "enlargement/tform3.h"

#include "controls/datagrid.h"
#include "controls/glyphbutton.h"
#include "controls/lengthlimit.h"
#include "shell/guard.h"
#include "store/error.h"
#include "store/statements.h"

#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>

namespace enlargement {

TForm3::TForm3(QWidget* parent) : QWidget(parent) {
    buildControls();
    wireHandlers();
    // Closing this window only hides it; the main window alone ends the program.
    setAttribute(Qt::WA_QuitOnClose, false);
    ADODataSet1.setStatement(store::readHighestEnglishConcept());
}

TForm3::~TForm3() {
    // The grids read the result sets: let them go first.
    qDeleteAll(findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
}

void TForm3::wireHandlers() {
    using shell::wire;
    wire(Button1, &QPushButton::clicked, this, &TForm3::Button1Click);
    for (const LanguageControls& c : Languages) {
        wire(this->*c.saveButton, &QPushButton::clicked, this, c.saveButtonClick);
        wire(this->*c.listFlag, &QPushButton::clicked, this, c.listFlagClick);
    }
    wire(Button9, &QPushButton::clicked, this, &TForm3::Button9Click);
    wire(DBGrid2, &controls::DataGrid::cellClick, this, &TForm3::DBGrid2CellClick);
    wire(&ADODataSet2, &store::ResultSet::opened, this, &TForm3::ADODataSet2AfterOpen);
    wire(Button2, &QPushButton::clicked, this, &TForm3::Button2Click);
    // Nothing typed, pasted or set by an assistive tool is cut short silently: input beyond the
    // longest word is refused, the edit keeps what it had, and the box says why.
    for (QLineEdit* edit : {Edit1, Edit2, Edit3, Edit4, Edit5, Edit6})
        controls::refuseOverlongInput(edit, static_cast<int>(store::MaxWordLength), [] {
            shell::guard([] {
                throw store::Error(QStringLiteral("A word can have at most %1 characters; the "
                                                  "text was not put in, and the line keeps what "
                                                  "it had")
                                       .arg(store::MaxWordLength));
            });
        });
}

// The window stands at 255, 102 and measures 764 x 588 with its frame, which is known only once
// it is on the screen.
void TForm3::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_placed)
        return;
    m_placed = true;
    const QSize frame = frameGeometry().size() - size();
    resize(QSize(764, 588) - frame);
    move(255, 102);
}

// The scrolling area fills the window; the controls inside it never move.
void TForm3::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_scroller->setGeometry(rect());
}

void TForm3::SwitchControls(bool editing, bool picking) {
    for (const LanguageControls& c : Languages) {
        (this->*c.edit)->setEnabled(editing);
        (this->*c.saveButton)->setEnabled(editing);
        (this->*c.listFlag)->setEnabled(picking);
    }
    DBGrid2->setVisible(picking);
}

// Close: the editing controls go back to their first state and the window is hidden; the typed
// words, the working concept and both lists stay for the next showing.
void TForm3::Button2Click() {
    SwitchControls(false, false);
    close();
}

} // namespace enlargement
