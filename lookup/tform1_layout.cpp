// The main window's controls with their design values: positions, sizes, captions, fonts,
// colours, stacking order (creation order: later lies over earlier) and tab order.
#include "lookup/tform1.h"

#include "controls/dataedit.h"
#include "controls/datagrid.h"
#include "controls/fonts.h"
#include "controls/glyphbutton.h"
#include "controls/longtext.h"
#include "controls/make.h"
#include "controls/syscolors.h"
#include "resources/pictures.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace lookup {

using controls::Arial;
using controls::designFont;
using controls::makeButton;
using controls::makeEdit;
using controls::makeGrid;
using controls::makeLabel;
using controls::makePicture;
using controls::SansSerif;
using controls::setColours;
using controls::SystemColor;
using controls::systemColor;

namespace {

// Builds one of six boxes that share this rectangle. They can lie on top of each other because
// ChooseSearchLanguage shows the chosen language's box and hides the other five.
QLineEdit* makeSearchBox(QWidget* parent, const char* name, int charset) {
    QLineEdit* edit = makeEdit(parent, name, {116, 72, 230, 22});
    edit->setFont(designFont(Arial, 11, true));
    // Nothing can be typed until a search language is picked; ChooseSearchLanguage then unlocks
    // all six boxes at once, the hidden ones included.
    edit->setReadOnly(true);
    edit->setMaxLength(static_cast<int>(controls::ShownLength)); // a picked word's beginning
    controls::setFontCharset(edit, charset);
    return edit;
}

// Fixes the left edge at 16 in both panels, so a flag's place in its column depends on top alone.
controls::GlyphButton* makeFlag(QWidget* parent, const char* name, int top, const char* picture) {
    return controls::makeFlag(parent, name, {16, top}, picture);
}

QGroupBox* makePanel(QWidget* parent, const char* name, const QString& caption, QRect geometry) {
    auto* panel = new QGroupBox(caption, parent);
    panel->setObjectName(QLatin1String(name));
    panel->setGeometry(geometry);
    panel->setFont(designFont(SansSerif, 20, true));
    setColours(panel, systemColor(SystemColor::Window), systemColor(SystemColor::HotLight));
    // The first focusable control of the window, so no other control shows a focus mark at first.
    panel->setFocusPolicy(Qt::TabFocus);
    return panel;
}

// Builds a list that has no result set yet and stays hidden; buildControls attaches the result set
// afterwards.
controls::DataGrid* makeList(QWidget* parent, const char* name, QRect geometry) {
    controls::DataGrid* grid = makeGrid(parent, name, geometry, controls::DataGrid::Options{},
                                        systemColor(SystemColor::WindowText));
    grid->setFont(designFont(Arial, 11));
    // The lists appear when a language is picked: ChooseSearchLanguage shows DBGrid1 and
    // ChooseTranslationLanguage shows DBGrid2.
    grid->hide();
    return grid;
}

} // namespace

// Creates the controls that the Languages table reaches through member pointers, so it must run
// before searchBox, searchFlag or translationFlag is used. Moving a creation line changes what
// lies on top, but not the tab order, which is set explicitly at the end.
void TForm1::buildControls() {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Lexandor"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    // The coordinates below are absolute and rely on this size. Image1, for example, runs from -23
    // to -23 + 889 = 866 across and from -54 to -54 + 639 = 585 down, which just covers the client
    // area.
    setFixedSize(866, 584);
    setFont(designFont(SansSerif, 11));
    setColours(this, systemColor(SystemColor::WindowText), systemColor(SystemColor::BtnFace));

    const QColor white = systemColor(SystemColor::Window);

    // Direct children, bottom to top.
    Image1 = makePicture(this, "Image1", {-23, -54, 889, 639}, pictures::Wave, true);
    Label6 =
        makeLabel(this, "Label6", QStringLiteral("Version 1.0 final"), {744, 8, 111, 16},
                  designFont(SansSerif, 13, true), white, systemColor(SystemColor::ActiveCaption));
    // Spans 383 to 736 across, while GroupBox1 ends at 377, so the panels do not overlap and their
    // order does not matter.
    GroupBox2 =
        makePanel(this, "GroupBox2", QStringLiteral("Translation into"), {383, -7, 353, 583});
    GroupBox1 = makePanel(this, "GroupBox1", QStringLiteral("Search in"), {0, -6, 377, 583});

    // Search panel, bottom to top.
    const QFont heading = designFont(SansSerif, 13, true);
    Label1 = makeLabel(GroupBox1, "Label1", QStringLiteral("Search"), {16, 104, 50, 16}, heading,
                       systemColor(SystemColor::Menu), QColor());
    Label2 = makeLabel(GroupBox1, "Label2", QStringLiteral("language"), {16, 120, 66, 16}, heading,
                       white, QColor());
    Label5 = makeLabel(GroupBox1, "Label5", QStringLiteral("Search(Term):"), {4, 72, 100, 16},
                       heading, white, QColor());
    // Starts empty, and that is a state as well as a look: FormActivate takes a non-empty Label7
    // to mean that the Compound look is showing.
    Label7 = makeLabel(GroupBox1, "Label7", QString(), {4, 96, 5, 13},
                       designFont(SansSerif, 12, true), white, QColor());
    Image2 = makePicture(GroupBox1, "Image2", {116, 232, 253, 169}, pictures::Sponsor, false);
    Edit2 = makeSearchBox(GroupBox1, "Edit2", controls::AnsiCharset);
    Edit3 = makeSearchBox(GroupBox1, "Edit3", controls::ArabicCharset);
    Edit4 = makeSearchBox(GroupBox1, "Edit4", controls::AnsiCharset);
    Edit1 = makeSearchBox(GroupBox1, "Edit1", controls::AnsiCharset);
    // The numbers do not follow the position. From the top down, 56 pixels apart, the column reads
    // BitBtn2 (152), BitBtn4 (208), BitBtn3 (264), BitBtn1 (320), BitBtn5 (376), BitBtn6 (432).
    // Each picture must match the language that the Languages table gives its button.
    BitBtn1 = makeFlag(GroupBox1, "BitBtn1", 320, pictures::FlagHU);
    BitBtn2 = makeFlag(GroupBox1, "BitBtn2", 152, pictures::FlagEN);
    BitBtn3 = makeFlag(GroupBox1, "BitBtn3", 264, pictures::FlagDE);
    BitBtn4 = makeFlag(GroupBox1, "BitBtn4", 208, pictures::FlagFR);
    BitBtn5 = makeFlag(GroupBox1, "BitBtn5", 376, pictures::FlagNL);
    BitBtn6 = makeFlag(GroupBox1, "BitBtn6", 432, pictures::FlagPL);
    Edit5 = makeSearchBox(GroupBox1, "Edit5", controls::AnsiCharset);
    Edit6 = makeSearchBox(GroupBox1, "Edit6", controls::EastEuropeCharset);
    Button3 = makeButton(GroupBox1, "Button3", QStringLiteral("Term"), {120, 24, 105, 33},
                         designFont(SansSerif, 11, true), systemColor(SystemColor::Highlight));
    Button4 = makeButton(GroupBox1, "Button4", QStringLiteral("Compound terms"), {240, 24, 105, 33},
                         designFont(SansSerif, 11, true), white);

    // Translation panel, bottom to top.
    Label3 = makeLabel(GroupBox2, "Label3", QStringLiteral("Translation"), {16, 104, 79, 16},
                       heading, white, QColor());
    Label4 = makeLabel(GroupBox2, "Label4", QStringLiteral("language"), {16, 120, 66, 16}, heading,
                       white, QColor());
    // Visible until a translation language is picked. In window coordinates it covers 487 to 712
    // across and 105 to 378 down, which lies wholly under DBGrid2 (484 to 714, 100 to 392).
    Image4 = makePicture(GroupBox2, "Image4", {104, 112, 225, 273}, pictures::Credits, false);
    // Same tops as in the search panel, with each button's number six higher: Hungarian is BitBtn1
    // there and BitBtn7 here.
    BitBtn7 = makeFlag(GroupBox2, "BitBtn7", 320, pictures::FlagHU);
    BitBtn8 = makeFlag(GroupBox2, "BitBtn8", 152, pictures::FlagEN);
    BitBtn9 = makeFlag(GroupBox2, "BitBtn9", 264, pictures::FlagDE);
    BitBtn10 = makeFlag(GroupBox2, "BitBtn10", 208, pictures::FlagFR);
    BitBtn11 = makeFlag(GroupBox2, "BitBtn11", 376, pictures::FlagNL);
    BitBtn12 = makeFlag(GroupBox2, "BitBtn12", 432, pictures::FlagPL);

    // The two lists are children of the window, lying over the panels.
    DBGrid1 = makeList(this, "DBGrid1", {112, 100, 241, 413});
    // A starting value: ChooseSearchLanguage replaces it with the language's own gridCharset
    // before it opens the list.
    controls::setFontCharset(DBGrid1, controls::MacCharset);
    DBGrid2 = makeList(this, "DBGrid2", {484, 100, 230, 292});
    DBGrid1->setResultSet(&ADODataSet1);
    // The row passed in indexes ADODataSet1, the set this grid shows; hitNotes reads the concept
    // number from its column 0 and returns an empty text when that is not a number.
    DBGrid1->setRowToolTip([this](int row) { return hitNotes(row); });
    DBGrid2->setResultSet(&ADODataSet2);

    Button14 = makeButton(this, "Button14", QStringLiteral("Exit"), {752, 528, 105, 49},
                          designFont(SansSerif, 16, true), systemColor(SystemColor::WindowText));
    // Carries the picked concept's word; it lies below the client area and is never seen.
    DBEdit1 = new controls::DataEdit(this);
    DBEdit1->setObjectName(QStringLiteral("DBEdit1"));
    // The top, 592, is past the window's fixed height of 584; a taller window would bring the
    // field into view.
    DBEdit1->setGeometry(88, 592, 121, 21);
    // DBGrid1CellClick opens ADODataSet3 and then reads the word from this field's text, so the
    // two must stay connected.
    DBEdit1->setResultSet(&ADODataSet3);
    BitBtn13 = new controls::GlyphButton(this);
    BitBtn13->setObjectName(QStringLiteral("BitBtn13"));
    BitBtn13->setGeometry(768, 32, 65, 73);
    // The bulb glyph is taller than the button: its bottom stays, its top rows are cut off.
    BitBtn13->setGlyph(QImage(QLatin1String(pictures::HelpGlyph)), Qt::AlignBottom);
    BitBtn14 = makeButton(this, "BitBtn14", QStringLiteral("Enlargement"), {752, 128, 105, 49},
                          designFont(SansSerif, 16), systemColor(SystemColor::WindowText));

    // Tab order: the translation panel and its flags, the search panel and its children, then
    // the window's other controls.
    const QList<QWidget*> order = {
        GroupBox2, BitBtn7, BitBtn8, BitBtn9, BitBtn10, BitBtn11, BitBtn12, GroupBox1, Edit2, Edit3,
        Edit4,     Edit1,   BitBtn2, BitBtn1, BitBtn4,  BitBtn3,  BitBtn5,  BitBtn6,   Edit5, Edit6,
        Button3,   Button4, DBGrid1, DBGrid2, Button14, DBEdit1,  BitBtn13, BitBtn14};
    // Links each control to the one before it, hence the start at 1. The chain has to be built
    // front to back, because each call places its second control right after its first.
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order.at(i - 1), order.at(i));
}

// Puts Label5 back at its design place and widens it, since this caption is longer than the
// "Search" of the Compound look. Emptying Label7 also tells FormActivate that the Term look is
// showing.
void TForm1::showTermLook() {
    Label5->move(4, 72);
    Label5->setText(QStringLiteral("Search(Term):"));
    controls::widenToCaption(Label5);
    Label7->move(4, 23);
    Label7->setText(QString());
}

// Splits the caption over two lines: Label5 is 16 high, so from 58 it ends at 74, and Label7
// follows at 75.
void TForm1::showCompoundLook() {
    Label5->move(4, 58);
    Label5->setText(QStringLiteral("Search"));
    Label7->move(4, 75);
    Label7->setText(QStringLiteral("(Compound term):"));
    // Label7 was built 5 by 13 for an empty caption and would cut this one off. The size hint is
    // asked after setText so that it measures the new text, and the maximum keeps the label from
    // shrinking.
    Label7->resize(std::max(Label7->width(), Label7->sizeHint().width()),
                   std::max(Label7->height(), Label7->sizeHint().height()));
}

} // namespace lookup
