// The enlargement window's life: building, wiring the handlers, its place on the screen, the
// configurations of its editing controls, and Close.
#include "enlargement/tform3.h"

#include "controls/datagrid.h"
#include "controls/glyphbutton.h"
#include "shell/guard.h"
#include "store/statements.h"

#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>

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
    wire(Button3, &QPushButton::clicked, this, &TForm3::Button3Click);
    wire(Button4, &QPushButton::clicked, this, &TForm3::Button4Click);
    wire(Button5, &QPushButton::clicked, this, &TForm3::Button5Click);
    wire(Button6, &QPushButton::clicked, this, &TForm3::Button6Click);
    wire(Button7, &QPushButton::clicked, this, &TForm3::Button7Click);
    wire(Button8, &QPushButton::clicked, this, &TForm3::Button8Click);
    wire(BitBtn1, &QPushButton::clicked, this, &TForm3::BitBtn1Click);
    wire(BitBtn2, &QPushButton::clicked, this, &TForm3::BitBtn2Click);
    wire(BitBtn3, &QPushButton::clicked, this, &TForm3::BitBtn3Click);
    wire(BitBtn4, &QPushButton::clicked, this, &TForm3::BitBtn4Click);
    wire(BitBtn5, &QPushButton::clicked, this, &TForm3::BitBtn5Click);
    wire(BitBtn6, &QPushButton::clicked, this, &TForm3::BitBtn6Click);
    wire(Button9, &QPushButton::clicked, this, &TForm3::Button9Click);
    wire(DBGrid2, &controls::DataGrid::cellClick, this, &TForm3::DBGrid2CellClick);
    wire(Button2, &QPushButton::clicked, this, &TForm3::Button2Click);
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
    for (QLineEdit* e : {Edit1, Edit2, Edit3, Edit4, Edit5, Edit6})
        e->setEnabled(editing);
    for (QPushButton* b : {Button3, Button4, Button5, Button6, Button7, Button8})
        b->setEnabled(editing);
    for (controls::GlyphButton* b : {BitBtn1, BitBtn2, BitBtn3, BitBtn4, BitBtn5, BitBtn6})
        b->setEnabled(picking);
    DBGrid2->setVisible(picking);
}

// Close: the editing controls go back to their first state and the window is hidden; the typed
// words, the working concept and both lists stay for the next showing.
void TForm3::Button2Click() {
    SwitchControls(false, false);
    close();
}
