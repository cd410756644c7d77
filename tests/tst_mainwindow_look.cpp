// The main window's look: every control's place, parent, caption, font, state and tab order as
// designed; captions that fit; pictures in place; a pressed flag's glyph shifting.
#include "app/program.h"
#include "controls/datagrid.h"
#include "controls/fonts.h"
#include "controls/glyphbutton.h"
#include "controls/syscolors.h"
#include "lookup/tform1.h"
#include "resources/pictures.h"
#include "tests/support/fixture.h"
#include "tests/support/rows.h"

#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace {

// Reads the words a control shows, whichever class it is. A control of another class, such as a
// grid, gives a null QString, and since Qt treats null and empty strings as equal, it matches the
// "" in the table of control_data.
QString captionOf(QWidget* w) {
    if (auto* l = qobject_cast<QLabel*>(w))
        return l->text();
    if (auto* b = qobject_cast<QPushButton*>(w))
        return b->text();
    if (auto* g = qobject_cast<QGroupBox*>(w))
        return g->title();
    if (auto* e = qobject_cast<QLineEdit*>(w))
        return e->text();
    return QString();
}

} // namespace

// One main window serves all the slots, which QtTest runs in the order they are declared, so what
// a slot changes is seen by the next. That is why control() stands near the top, while the grids
// are still hidden and Label7 is empty, and why the slot that brings up the grids comes last. A
// slot that presses a button in between has to put the window back itself.
class TestMainWindowLook final : public QObject {
    Q_OBJECT

    std::unique_ptr<DictionaryFixture> m_fixture;
    // Declared after the fixture, so even without cleanupTestCase the program would go first, as
    // members are destroyed in reverse order.
    std::unique_ptr<app::Program> m_program;

    lookup::TForm1& form() { return m_program->mainWindow(); }

private slots:
    // Builds the dictionary before the program and waits until the window is really on screen,
    // because the visibility, childAt and grab checks further down need a shown window. If the
    // wait fails, QtTest runs none of the test slots.
    void initTestCase() {
        app::Program::prepareApplication();
        m_fixture = std::make_unique<DictionaryFixture>(
            QStringLiteral("id\tEN\tDE\n1\ttax\tSteuer\n2\tcourt\tGericht\n"));
        m_program = std::make_unique<app::Program>();
        m_program->showMainWindow();
        QVERIFY(QTest::qWaitForWindowExposed(&form()));
    }
    // Takes things down in the opposite order of initTestCase, so that the dictionary outlives the
    // program working on it.
    void cleanupTestCase() {
        m_program.reset();
        m_fixture.reset();
    }

    void window() {
        QCOMPARE(form().windowTitle(), QStringLiteral("Lexandor"));
        QCOMPARE(form().size(), QSize(866, 584));
        QCOMPARE(form().minimumSize(), form().maximumSize()); // cannot be resized
        const Qt::WindowFlags flags = form().windowFlags();
        QVERIFY(flags & Qt::WindowMinimizeButtonHint);
        QVERIFY(flags & Qt::WindowCloseButtonHint);
        QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
        QCOMPARE(form().font().family(), QStringLiteral("MS Sans Serif"));
        QCOMPARE(form().font().pixelSize(), 11);
        QCOMPARE(form().palette().color(QPalette::Window),
                 controls::systemColor(controls::SystemColor::BtnFace));
    }

    // One row for each control, in the order of the columns below. Geometry is relative to the
    // parent named in the row, not to the window: BitBtn2 at (16, 152) in GroupBox1, which itself
    // sits at (0, -6), appears at (16, 146) in the form.
    void control_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("pixels");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<bool>("readOnly");
        const QString S = "MS Sans Serif", A = "Arial", F = "Form1", G1 = "GroupBox1",
                      G2 = "GroupBox2";
        // The last two arguments default to a control that is shown and not read-only, so just the
        // hidden grids and the read-only edits spell them out. The values must be streamed in the
        // order and with the types of the columns above, or QtTest stops the run.
        auto row = [](const char* n, const QString& p, QRect g, const QString& c,
                      const QString& fam, int px, bool b, bool shown = true, bool ro = false) {
            QTest::newRow(n) << n << p << g << c << fam << px << b << shown << ro;
        };
        // Larger than the window and shifted up and left, so that it covers the whole client area:
        // -23 + 889 = 866 reaches the right edge, and -54 + 639 = 585 passes the height of 584.
        row("Image1", F, {-23, -54, 889, 639}, "", S, 11, false);
        row("Label6", F, {744, 8, 111, 16}, "Version 1.0 final", S, 13, true);
        row("GroupBox2", F, {383, -7, 353, 583}, "Translation into", S, 20, true);
        row("GroupBox1", F, {0, -6, 377, 583}, "Search in", S, 20, true);
        row("DBGrid1", F, {112, 100, 241, 413}, "", A, 11, false, false);
        row("DBGrid2", F, {484, 100, 230, 292}, "", A, 11, false, false);
        row("Button14", F, {752, 528, 105, 49}, "Exit", S, 16, true);
        // Lies below the lower edge of the window, 592 against a height of 584, yet counts as
        // shown: isVisible() does not ask whether a control is clipped away.
        row("DBEdit1", F, {88, 592, 121, 21}, "", S, 11, false);
        row("BitBtn13", F, {768, 32, 65, 73}, "", S, 11, false);
        row("BitBtn14", F, {752, 128, 105, 49}, "Enlargement", S, 16, false);
        row("Label1", G1, {16, 104, 50, 16}, "Search", S, 13, true);
        row("Label2", G1, {16, 120, 66, 16}, "language", S, 13, true);
        row("Label5", G1, {4, 72, 100, 16}, "Search(Term):", S, 13, true);
        row("Label7", G1, {4, 96, 5, 13}, "", S, 12, true);
        row("Image2", G1, {116, 232, 253, 169}, "", S, 20, true);
        // The six edits share one rectangle, so just the topmost can be seen; stackingOrder()
        // checks which one that is.
        for (const char* e : {"Edit1", "Edit2", "Edit3", "Edit4", "Edit5", "Edit6"})
            row(e, G1, {116, 72, 230, 22}, "", A, 11, true, true, true);
        row("BitBtn2", G1, {16, 152, 65, 41}, "", S, 20, true);
        row("BitBtn4", G1, {16, 208, 65, 41}, "", S, 20, true);
        row("BitBtn3", G1, {16, 264, 65, 41}, "", S, 20, true);
        row("BitBtn1", G1, {16, 320, 65, 41}, "", S, 20, true);
        row("BitBtn5", G1, {16, 376, 65, 41}, "", S, 20, true);
        row("BitBtn6", G1, {16, 432, 65, 41}, "", S, 20, true);
        row("Button3", G1, {120, 24, 105, 33}, "Term", S, 11, true);
        row("Button4", G1, {240, 24, 105, 33}, "Compound terms", S, 11, true);
        row("Label3", G2, {16, 104, 79, 16}, "Translation", S, 13, true);
        row("Label4", G2, {16, 120, 66, 16}, "language", S, 13, true);
        row("Image4", G2, {104, 112, 225, 273}, "", S, 20, true);
        row("BitBtn8", G2, {16, 152, 65, 41}, "", S, 20, true);
        row("BitBtn10", G2, {16, 208, 65, 41}, "", S, 20, true);
        row("BitBtn9", G2, {16, 264, 65, 41}, "", S, 20, true);
        row("BitBtn7", G2, {16, 320, 65, 41}, "", S, 20, true);
        row("BitBtn11", G2, {16, 376, 65, 41}, "", S, 20, true);
        row("BitBtn12", G2, {16, 432, 65, 41}, "", S, 20, true);
    }
    // Looks the control up by object name and compares it with its row. A missing control ends the
    // row at the first check, before the pointer is used.
    void control() {
        QFETCH(QString, name);
        QFETCH(QString, parent);
        QFETCH(QRect, geometry);
        QFETCH(QString, caption);
        QFETCH(QString, family);
        QFETCH(int, pixels);
        QFETCH(bool, bold);
        QFETCH(bool, shown);
        QFETCH(bool, readOnly);
        auto* w = form().findChild<QWidget*>(name);
        QVERIFY2(w, qPrintable(name));
        QCOMPARE(w->parentWidget()->objectName(), parent);
        QCOMPARE(w->geometry(), geometry);
        QCOMPARE(captionOf(w), caption);
        QCOMPARE(w->font().family(), family);
        QCOMPARE(w->font().pixelSize(), pixels);
        QCOMPARE(w->font().bold(), bold);
        // True only when the parents are shown as well, so this also depends on the window having
        // been exposed in initTestCase.
        QCOMPARE(w->isVisible(), shown);
        QVERIFY(w->isEnabled());
        // Only line edits have this property; for other controls the readOnly column is not looked
        // at.
        if (auto* e = qobject_cast<QLineEdit*>(w))
            QCOMPARE(e->isReadOnly(), readOnly);
        // The design fonts are drawn with Liberation Sans.
        QCOMPARE(QFontInfo(w->font()).family(), QStringLiteral("Liberation Sans"));
        // What a caption says fits in its control.
        if (!caption.isEmpty() && !qobject_cast<QGroupBox*>(w)) {
            // A push button keeps 3 px free on either side for its frame: Button4, 105 px wide,
            // leaves 99 px for "Compound terms". Labels may use their full width, and group boxes
            // are left out above.
            const int room = qobject_cast<QPushButton*>(w) ? w->width() - 6 : w->width();
            QVERIFY2(w->fontMetrics().horizontalAdvance(caption) <= room,
                     qPrintable(QStringLiteral("%1: %2 px for %3 px")
                                    .arg(name)
                                    .arg(w->fontMetrics().horizontalAdvance(caption))
                                    .arg(room)));
        }
    }

    // Label7 is 5 px wide while it is empty, as its row in control_data says, so the text passes
    // here only if the label grows when Button4 sets it.
    void compoundCaptionFits() {
        form().Button4->click();
        QVERIFY(form().Label7->fontMetrics().horizontalAdvance(form().Label7->text()) <=
                form().Label7->width());
        QCOMPARE(form().Label7->text(), QStringLiteral("(Compound term):"));
        // Back to the plain term search, so that the later slots do not start in compound mode.
        form().Button3->click();
    }

    // Role and colour travel as int, which QtTest can store and print without registering the
    // enums; colours() casts them back.
    void colours_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("role");
        QTest::addColumn<int>("colour");
        using controls::SystemColor;
        row("panel ground", "GroupBox1", int(QPalette::Window), int(SystemColor::HotLight));
        row("panel caption", "GroupBox2", int(QPalette::WindowText), int(SystemColor::Window));
        row("version ground", "Label6", int(QPalette::Window), int(SystemColor::ActiveCaption));
        row("version text", "Label6", int(QPalette::WindowText), int(SystemColor::Window));
        row("heading in menu colour", "Label1", int(QPalette::WindowText), int(SystemColor::Menu));
        row("Term in highlight", "Button3", int(QPalette::ButtonText), int(SystemColor::Highlight));
        row("Compound in window colour", "Button4", int(QPalette::ButtonText),
            int(SystemColor::Window));
    }
    void colours() {
        QFETCH(QString, name);
        QFETCH(int, role);
        QFETCH(int, colour);
        auto* w = form().findChild<QWidget*>(name);
        // Compares with what systemColor() gives for the named colour, not with fixed RGB values,
        // so the test follows the program's own colour table.
        QCOMPARE(w->palette().color(QPalette::ColorRole(role)),
                 controls::systemColor(controls::SystemColor(colour)));
    }

    // The charset is kept apart from the font family: control_data expects Arial for these four
    // controls alike, while their charsets differ.
    void charsets() {
        QCOMPARE(controls::fontCharset(form().Edit3), int(controls::ArabicCharset));
        QCOMPARE(controls::fontCharset(form().Edit6), int(controls::EastEuropeCharset));
        QCOMPARE(controls::fontCharset(form().Edit1), int(controls::AnsiCharset));
        QCOMPARE(controls::fontCharset(form().DBGrid1), int(controls::MacCharset));
    }

    void stackingOrder() {
        // Qt keeps child widgets in stacking order, the lowest first, and raise() moves a child to
        // the end of the list. A later name therefore lies on top of an earlier one; children that
        // are not widgets are passed over.
        const auto stack = [](QWidget* parent) {
            QStringList names;
            for (QObject* o : parent->children())
                if (o->isWidgetType())
                    names << o->objectName();
            return names;
        };
        const QStringList top = stack(&form());
        QVERIFY(top.indexOf("Image1") < top.indexOf("Label6"));
        QVERIFY(top.indexOf("Label6") < top.indexOf("GroupBox2"));
        QVERIFY(top.indexOf("GroupBox2") < top.indexOf("GroupBox1"));
        QVERIFY(top.indexOf("GroupBox1") < top.indexOf("DBGrid1"));
        QVERIFY(top.indexOf("DBGrid2") < top.indexOf("Button14"));
        QCOMPARE(top.last(), QStringLiteral("BitBtn14"));
        const QStringList search = stack(form().GroupBox1);
        QVERIFY(search.indexOf("Edit1") < search.indexOf("Edit6"));
        QVERIFY(search.indexOf("Image2") < search.indexOf("Edit2"));
        // The point (200, 80) lies inside the rectangle shared by the six edits, x 116 to 345 and
        // y 72 to 93, so childAt answers with the topmost of them.
        QCOMPARE(form().GroupBox1->childAt(200, 80), form().Edit6);
    }

    // Walks the focus chain from GroupBox2 for as many stops as the list has names. The group
    // boxes are in the list too, so they must accept Tab focus themselves.
    void tabOrder() {
        const QStringList expected = {
            "GroupBox2", "BitBtn7", "BitBtn8", "BitBtn9",  "BitBtn10", "BitBtn11", "BitBtn12",
            "GroupBox1", "Edit2",   "Edit3",   "Edit4",    "Edit1",    "BitBtn2",  "BitBtn1",
            "BitBtn4",   "BitBtn3", "BitBtn5", "BitBtn6",  "Edit5",    "Edit6",    "Button3",
            "Button4",   "DBGrid1", "DBGrid2", "Button14", "DBEdit1",  "BitBtn13", "BitBtn14"};
        QStringList actual;
        QWidget* w = form().GroupBox2;
        for (int i = 0; i < expected.size(); ++i, w = w->nextInFocusChain()) {
            // Passes over widgets without a name, such as the inner parts of a composite control,
            // and those Tab does not stop at. The chain is a ring, so the walk comes back to
            // GroupBox2 at the latest and cannot run off the end.
            while (w->objectName().isEmpty() || !(w->focusPolicy() & Qt::TabFocus))
                w = w->nextInFocusChain();
            actual << w->objectName();
        }
        QCOMPARE(actual, expected);
    }

    void pictures_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("picture");
        QTest::addColumn<bool>("stretched");
        // The slot named pictures below does not hide the namespace, because a name before :: is
        // looked up among namespaces and types, not functions.
        row("backdrop", "Image1", pictures::Wave, true);
        row("sponsor panel", "Image2", pictures::Sponsor, false);
        row("credits", "Image4", pictures::Credits, false);
    }
    void pictures() {
        QFETCH(QString, name);
        QFETCH(QString, picture);
        QFETCH(bool, stretched);
        auto* label = form().findChild<QLabel*>(name);
        // The label keeps the picture in its own size even when it is stretched; scaling happens
        // while painting, so the sizes agree for the backdrop as well.
        QCOMPARE(label->pixmap().size(), QImage(picture).size());
        QCOMPARE(label->hasScaledContents(), stretched);
        QCOMPARE(label->alignment(), Qt::AlignLeft | Qt::AlignTop);
    }

    void helpGlyphFillsTheButtonWithoutCaption() {
        controls::GlyphButton* help = form().BitBtn13;
        QCOMPARE(help->text(), QString());
        QCOMPARE(help->glyph().size(), QSize(74, 89));
        // The button is 65 by 73 and the glyph 74 by 89. Across it is centred, (65 - 74) / 2 =
        // -4.5, cut to -4; down it is set on the lower edge, 73 - 89 = -16.
        QCOMPARE(help->glyphOrigin(), QPoint(-4, -16)); // top 16 rows cut, a few columns a side
    }

    // The buttons are 65 px wide, so 79 gives (65 - 79) / 2 = -7, and 80 gives -7.5, which is cut
    // toward zero to the same -7.
    void flagsCentredAndCoveringTheButton_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QPoint>("origin");
        row("English 79 wide", "BitBtn2", QPoint(-7, -5));
        row("German 80 wide", "BitBtn3", QPoint(-7, -5));
        row("Polish translation flag", "BitBtn12", QPoint(-7, -5));
    }
    void flagsCentredAndCoveringTheButton() {
        QFETCH(QString, name);
        QFETCH(QPoint, origin);
        auto* flag = form().findChild<controls::GlyphButton*>(name);
        QCOMPARE(flag->glyphOrigin(), origin);
        const QImage shot = flag->grab().toImage();
        // The flag covers the button's frame: its corners show the flag, not the button.
        const QImage glyph = flag->glyph();
        // The origin is negative, so a button pixel maps to the glyph pixel further in: with (-7,
        // -5) the upper left corner shows glyph pixel (7, 5), and the lower right one, (64, 40),
        // shows (71, 45).
        QCOMPARE(shot.pixelColor(0, 0), glyph.pixelColor(-origin.x(), -origin.y()));
        QCOMPARE(shot.pixelColor(64, 40), glyph.pixelColor(64 - origin.x(), 40 - origin.y()));
    }

    // Vertical bands change colour along a row, so a step to the right is visible there. setDown
    // gives the pressed look without a click, so no search starts.
    void pressedFlagShiftsOnePixel() {
        controls::GlyphButton* flag = form().BitBtn4; // French: vertical bands
        const QImage up = flag->grab().toImage();
        flag->setDown(true);
        const QImage down = flag->grab().toImage();
        flag->setDown(false);
        QVERIFY(up != down);
        // Each pixel of the pressed row equals its left neighbour in the released one. Column 0
        // has no such neighbour, and the last column, 64, is left out too.
        for (int x = 1; x < 64; ++x)
            QCOMPARE(down.pixelColor(x, 20), up.pixelColor(x - 1, 20));
    }

    // Each language button brings up its own list: after BitBtn2 the credits are still uncovered
    // until BitBtn9 is pressed. The grids belong to the form, not to the group boxes, so the
    // points are mapped to the form: (200, 300) in GroupBox1 becomes (200, 294), inside DBGrid1.
    void sponsorPanelCoveredOnceTheHitListShows() {
        const QPoint inSponsor = form().GroupBox1->mapTo(&form(), QPoint(200, 300));
        QCOMPARE(form().childAt(inSponsor), form().Image2);
        QTest::mouseClick(form().BitBtn2, Qt::LeftButton);
        QWidget* now = form().childAt(inSponsor);
        // childAt returns the innermost widget at the point, which in a grid may be a part of it
        // and not the grid itself.
        QVERIFY(now == form().DBGrid1 || form().DBGrid1->isAncestorOf(now));
        const QPoint inCredits = form().GroupBox2->mapTo(&form(), QPoint(200, 200));
        QCOMPARE(form().childAt(inCredits), form().Image4);
        QTest::mouseClick(form().BitBtn9, Qt::LeftButton);
        now = form().childAt(inCredits);
        QVERIFY(now == form().DBGrid2 || form().DBGrid2->isAncestorOf(now));
    }
};

// Creates the QApplication before the test object. The .moc include is needed because the Q_OBJECT
// class is defined in this .cpp and not in a header.
QTEST_MAIN(TestMainWindowLook)
#include "tst_mainwindow_look.moc"
