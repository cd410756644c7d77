// The enlargement window's controls with their design values: positions, sizes, captions, fonts,
// colours, stacking order (creation order: later lies over earlier) and tab order.
#include "enlargement/tform3.h"

#include "controls/datagrid.h"
#include "controls/fonts.h"
#include "controls/glyphbutton.h"
#include "controls/make.h"
#include "controls/syscolors.h"
#include "resources/pictures.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>

namespace enlargement {

using controls::designFont;
using controls::makeLabel;
using controls::SansSerif;
using controls::setColours;
using controls::SystemColor;
using controls::systemColor;

namespace {

// The design's drawing surface: the photograph's size, which holds every control.
constexpr QSize CanvasSize{737, 553};

// White bold captions on black; opaque, and never narrower than their caption.
QLabel* makeCaption(QWidget* parent, const char* name, const QString& caption, QRect geometry) {
    // The width in the geometry is only a least width: the label gets its font and caption here,
    // and the widening after it depends on both.
    QLabel* label = makeLabel(parent, name, caption, geometry, designFont(SansSerif, 16, true),
                              systemColor(SystemColor::Window), systemColor(SystemColor::InfoText));
    controls::widenToCaption(label);
    return label;
}

QPushButton* makeButton(QWidget* parent, const char* name, const QString& caption, QRect geometry,
                        bool enabled) {
    QPushButton* button =
        controls::makeButton(parent, name, caption, geometry, designFont(SansSerif, 15, true),
                             systemColor(SystemColor::WindowText));
    // In a dialog, an auto-default button can be pressed by Enter typed in another control, such
    // as an edit.
    button->setAutoDefault(false);
    button->setEnabled(enabled);
    return button;
}

QLineEdit* makeEdit(QWidget* parent, const char* name, int top) {
    // Only the top differs from row to row: every edit runs from x = 120 to 400, between its
    // caption and the Save word button at 432.
    QLineEdit* edit = controls::makeEdit(parent, name, {120, top, 280, 21});
    edit->setEnabled(false); // its length limit: tform3.cpp
    return edit;
}

controls::GlyphButton* makeFlag(QWidget* parent, const char* name, QPoint place,
                                const char* picture) {
    // The controls:: prefix is needed: the parameters are the same, so without it this function
    // would call itself without end.
    controls::GlyphButton* flag = controls::makeFlag(parent, name, place, picture);
    flag->setAutoDefault(false);
    flag->setEnabled(false);
    return flag;
}

// A row marker column, one cell selected per click, Tab kept by the grid, columns sized by the
// user.
controls::DataGrid* makeGrid(QWidget* parent, const char* name, QRect geometry, QColor text,
                             QColor titles) {
    const controls::DataGrid::Options options{.rowIndicator = true,
                                              .rowSelect = false,
                                              .multiSelect = false,
                                              .tabLeavesGrid = false,
                                              .userSizesColumns = true};
    controls::DataGrid* grid = controls::makeGrid(parent, name, geometry, options, text);
    // The header is coloured apart from the cells, so that a grid can have titles in another
    // colour than its text, as DBGrid1 does.
    setColours(grid->horizontalHeader(), titles);
    return grid;
}

} // namespace

// Fills the control fields that the member pointers in the Languages table lead to, so it must run
// before anything reaches a control through that table. The canvas comes before the controls, and
// the controls before the result sets and tab order that refer to them.
void TForm3::buildControls() {
    setObjectName(QStringLiteral("Form3"));
    setWindowTitle(QStringLiteral("Enlargement"));
    // This replaces the whole set of flags, so each title bar button wanted has to be listed.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    setFont(designFont(SansSerif, 11));
    setColours(this, systemColor(SystemColor::WindowText), systemColor(SystemColor::BtnFace));
    // The frame's size is known once the window is shown; showEvent makes the whole 764 x 588.
    move(255, 102);
    resize(764, 588);

    // The controls keep their places whatever the window's size; a smaller window scrolls.
    m_scroller = new QScrollArea(this);
    m_scroller->setObjectName(QStringLiteral("scroller"));
    m_scroller->setFrameShape(QFrame::NoFrame);
    // A scroll area takes the focus by default; without this it would be a stop of its own for
    // Tab.
    m_scroller->setFocusPolicy(Qt::NoFocus);
    m_scroller->setWidgetResizable(false);
    m_scroller->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The window is larger than the canvas: at 764 x 588 a strip 27 wide and 35 high is left over
    // at the right and bottom, and it takes the window's ground.
    m_scroller->viewport()->setBackgroundRole(QPalette::Window);
    m_canvas = new QWidget;
    m_canvas->setObjectName(QStringLiteral("canvas"));
    m_canvas->setFixedSize(CanvasSize);
    // The scroll area takes ownership of the canvas, which was made without a parent.
    m_scroller->setWidget(m_canvas);
    // No layout holds the scroller, so it keeps this size until its geometry is set again.
    m_scroller->setGeometry(rect());
    QWidget* c = m_canvas;

    // Bottom to top.
    Image1 =
        controls::makePicture(c, "Image1", QRect(QPoint(0, 0), CanvasSize), pictures::EuFlag, true);
    Label7 = makeCaption(c, "Label7", QStringLiteral("English:"), {16, 24, 65, 20});
    Label8 = makeCaption(c, "Label8", QStringLiteral("German:"), {16, 64, 70, 20});
    Label9 = makeCaption(c, "Label9", QStringLiteral("French:"), {16, 104, 62, 20});
    Label10 = makeCaption(c, "Label10", QStringLiteral("Hungarian:"), {16, 144, 89, 20});
    Label11 = makeCaption(c, "Label11", QStringLiteral("Dutch:"), {16, 184, 54, 20});
    Label12 = makeCaption(c, "Label12", QStringLiteral("Polish:"), {16, 224, 54, 20});
    Label4 =
        makeCaption(c, "Label4", QStringLiteral("Select the word to enlarge"), {40, 272, 212, 20});
    // Bound below to the concept result. After New word that result holds the highest number
    // found, not the new one: with 500 in it, words are saved under 501.
    DBGrid1 = makeGrid(c, "DBGrid1", {592, 152, 89, 41}, systemColor(SystemColor::WindowFrame),
                       systemColor(SystemColor::Light3D));
    DBGrid1->setFont(designFont(SansSerif, 11));
    const QString save = QStringLiteral("Save word");
    Button2 = makeButton(c, "Button2", QStringLiteral("Close"), {616, 488, 105, 49}, true);
    Button1 = makeButton(c, "Button1", QStringLiteral("New word"), {592, 24, 140, 49}, true);
    // The edits and Save word buttons start disabled, as there is no working concept yet and
    // SaveWord throws without one.
    Button3 = makeButton(c, "Button3", save, {432, 24, 81, 25}, false);
    Edit1 = makeEdit(c, "Edit1", 24);
    Edit2 = makeEdit(c, "Edit2", 64);
    Edit3 = makeEdit(c, "Edit3", 104);
    Edit4 = makeEdit(c, "Edit4", 144);
    Edit5 = makeEdit(c, "Edit5", 184);
    Edit6 = makeEdit(c, "Edit6", 224);
    // Button numbers follow the catalogue, not the rows: Button4 (French) stands at 104 beside
    // Edit3, Button5 (German) at 64 beside Edit2. The Languages table pairs them the same way, so
    // a changed top must keep each button beside its own edit.
    Button4 = makeButton(c, "Button4", save, {432, 104, 81, 25}, false);
    Button5 = makeButton(c, "Button5", save, {432, 64, 81, 25}, false);
    Button6 = makeButton(c, "Button6", save, {432, 144, 81, 25}, false);
    Button7 = makeButton(c, "Button7", save, {432, 184, 81, 25}, false);
    Button8 = makeButton(c, "Button8", save, {432, 224, 81, 25}, false);
    Button9 =
        makeButton(c, "Button9", QStringLiteral("Word Enlargement"), {592, 88, 140, 49}, true);
    DBGrid2 = makeGrid(c, "DBGrid2", {120, 296, 385, 249}, systemColor(SystemColor::WindowText),
                       systemColor(SystemColor::WindowText));
    // Hidden explicitly, so showing the window does not bring the list up with it.
    DBGrid2->hide();
    BitBtn2 = makeFlag(c, "BitBtn2", {24, 320}, pictures::FlagEN);
    BitBtn4 = makeFlag(c, "BitBtn4", {24, 368}, pictures::FlagFR);
    BitBtn3 = makeFlag(c, "BitBtn3", {24, 416}, pictures::FlagDE);
    BitBtn1 = makeFlag(c, "BitBtn1", {520, 328}, pictures::FlagHU);
    BitBtn5 = makeFlag(c, "BitBtn5", {520, 376}, pictures::FlagNL);
    BitBtn6 = makeFlag(c, "BitBtn6", {520, 424}, pictures::FlagPL);
    // The grids get the addresses of the form's own result sets, so they must not be used once
    // those are gone.
    DBGrid1->setResultSet(&ADODataSet1);
    DBGrid2->setResultSet(&ADODataSet2);

    // Differs from the creation order: DBGrid1, made before the buttons, comes after Button8.
    // Disabled and hidden controls are passed over, so at first Tab skips the edits, the flags and
    // the word list.
    const QList<QWidget*> order = {Button2, Button1, Button3, Edit1,   Edit2,   Edit3,
                                   Edit4,   Edit5,   Edit6,   Button4, Button5, Button6,
                                   Button7, Button8, DBGrid1, Button9, DBGrid2, BitBtn2,
                                   BitBtn4, BitBtn3, BitBtn1, BitBtn5, BitBtn6};
    // Each call puts a control right after the one before it, so the pairs must be set from front
    // to back; 23 controls take 22 calls.
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order.at(i - 1), order.at(i));
    // No control is named to take the focus: the first in tab order, Close, has it.
    Button2->setFocus(Qt::OtherFocusReason);
}

} // namespace enlargement
