// Choosing a search language: the hit list fills with every word of the language, the concept
// column is 1 px wide and first, the language's own search box is the one shown and writable.
#include "app/program.h"
#include "controls/datagrid.h"
#include "controls/fonts.h"
#include "controls/glyphbutton.h"
#include "lookup/tform1.h"
#include "tests/support/errorboxes.h"
#include "tests/support/fixture.h"
#include "tests/support/rows.h"
#include "tests/support/widgets.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QtTest>

namespace {

// The ids don't follow the alphabet, so a list in id order fails. The words of concept 3 begin
// with accented or special letters that must sort with their base letter: "Área" comes before
// "court" and "Łódź" before "podatek".
const QString Source = QStringLiteral("id\tEN\tDE\tFR\tHU\tNL\tPL\n"
                                      "1\ttax\tSteuer\timpôt\tadó\tbelasting\tpodatek\n"
                                      "2\tcourt\tGericht\ttribunal\tbíróság\trechtbank\tsąd\n"
                                      "3\tÁrea\tÄnderung\tÉtat\tőrzés\tIJsland\tŁódź\n");

// The object names of all six search boxes, for the checks that one box is shown and the other
// five are not.
const char* const AllBoxes[] = {"Edit1", "Edit2", "Edit3", "Edit4", "Edit5", "Edit6"};

} // namespace

// Tests construct the fixture before the program. Locals are destroyed in reverse order, so the
// program is gone before its dictionary is.
class TestSearchLanguage final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { app::Program::prepareApplication(); }

    // "words" and "concepts" are the two grid columns read downwards, so entry i of both belongs
    // to row i. In French, for example, "État", "impôt", "tribunal" go with 3, 1, 2.
    void flagListsEveryWord_data() {
        QTest::addColumn<QString>("flag");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<QStringList>("concepts");
        QTest::addColumn<int>("charset");
        row("English", "BitBtn2", "Edit1", "EN", QStringList{"Área", "court", "tax"},
            QStringList{"3", "2", "1"}, 0);
        row("German", "BitBtn3", "Edit2", "DE", QStringList{"Änderung", "Gericht", "Steuer"},
            QStringList{"3", "2", "1"}, 0);
        row("French", "BitBtn4", "Edit3", "FR", QStringList{"État", "impôt", "tribunal"},
            QStringList{"3", "1", "2"}, 0);
        row("Hungarian", "BitBtn1", "Edit4", "HU", QStringList{"adó", "bíróság", "őrzés"},
            QStringList{"1", "2", "3"}, 0);
        row("Dutch", "BitBtn5", "Edit5", "NL", QStringList{"belasting", "IJsland", "rechtbank"},
            QStringList{"1", "3", "2"}, 0);
        row("Polish", "BitBtn6", "Edit6", "PL", QStringList{"Łódź", "podatek", "sąd"},
            QStringList{"3", "1", "2"}, 238);
    }
    // One flag press on a fresh program must do everything: fill and show the grid, set its font,
    // bring out the right box and record the language.
    void flagListsEveryWord() {
        QFETCH(QString, flag);
        QFETCH(QString, box);
        QFETCH(QString, code);
        QFETCH(QStringList, words);
        QFETCH(QStringList, concepts);
        QFETCH(int, charset);
        DictionaryFixture fixture(Source);
        app::Program program;
        lookup::TForm1& form = program.mainWindow();
        program.showMainWindow();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QVERIFY(!form.DBGrid1->isVisible());

        QTest::mouseClick(form.findChild<controls::GlyphButton*>(flag), Qt::LeftButton);

        QVERIFY(form.DBGrid1->isVisible());
        QCOMPARE(form.DBGrid1->model()->columnCount(), 2);
        QCOMPARE(form.DBGrid1->model()->headerData(1, Qt::Horizontal).toString().toUpper(), code);
        QCOMPARE(gridColumn(form.DBGrid1, 1), words);
        QCOMPARE(gridColumn(form.DBGrid1, 0), concepts);
        // The concept column stays in the grid, one pixel wide, and is not hidden: rows can still
        // be pressed there, as a later test does.
        QCOMPARE(form.DBGrid1->columnWidth(0), 1);
        QVERIFY(form.DBGrid1->columnWidth(1) > 20);
        QCOMPARE(controls::fontCharset(form.DBGrid1), charset);
        for (const char* name : AllBoxes) {
            auto* edit = form.findChild<QLineEdit*>(name);
            QCOMPARE(edit->isVisible(), box == QLatin1String(name));
            // All six boxes become writable with the first flag, not just the one shown.
            QVERIFY(!edit->isReadOnly());
        }
        QCOMPARE(QString::fromLatin1(form.searchLanguage()->codeText), code);
        // CurrentRowConcept reads the grid's current row, which is the first one after a flag
        // press. currentConcept is a separate value that a search sets, so it is still empty.
        QCOMPARE(form.CurrentRowConcept(), concepts.first());
        QCOMPARE(form.currentConcept(), QString()); // a flag press takes no concept
    }

    void boxesStackedAndReadOnlyAtFirst() {
        DictionaryFixture fixture(Source);
        app::Program program;
        lookup::TForm1& form = program.mainWindow();
        program.showMainWindow();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        for (const char* name : AllBoxes) {
            auto* edit = form.findChild<QLineEdit*>(name);
            QVERIFY(edit->isVisible());
            QVERIFY(edit->isReadOnly());
        }
        // The Polish box lies on top of the stack and takes no typing.
        auto* top = form.GroupBox1->childAt(form.Edit6->geometry().center());
        // childAt returns the topmost visible child at a point, so this checks the stacking order
        // and not just the positions.
        QCOMPARE(top, form.Edit6);
        QTest::keyClicks(form.Edit6, "abc");
        QCOMPARE(form.Edit6->text(), QString());
        // Starting the program and typing into a read-only box must not open the dictionary; that
        // waits for the first flag.
        QVERIFY(!form.connection().isOpen());
    }

    void switchingBackKeepsEachBoxText() {
        DictionaryFixture fixture(Source);
        app::Program program;
        lookup::TForm1& form = program.mainWindow();
        program.showMainWindow();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QTest::mouseClick(form.BitBtn2, Qt::LeftButton);
        // Leaves a text that matches "tax" alone, so the full list at the end can't be mistaken
        // for the result of a search.
        QTest::keyClicks(form.Edit1, "ta");
        QTest::mouseClick(form.BitBtn6, Qt::LeftButton);
        QCOMPARE(controls::fontCharset(form.DBGrid1), 238);
        QTest::mouseClick(form.BitBtn2, Qt::LeftButton);
        // Going from Polish back to English must also reset the grid's font, not only its rows.
        QCOMPARE(controls::fontCharset(form.DBGrid1), 0);
        QVERIFY(form.Edit1->isVisible());
        QCOMPARE(form.Edit1->text(), QStringLiteral("ta"));
        // The same flag again lists all words, the box still showing its text.
        QCOMPARE(gridColumn(form.DBGrid1, 1), (QStringList{"Área", "court", "tax"}));
    }

    void emptyLanguageShowsTitleRowOnly() {
        // The source has no Hungarian column, so that language has no words, yet its flag must
        // open a list with both columns and be recorded as the search language.
        DictionaryFixture fixture(QStringLiteral("id\tEN\n1\ttax\n"));
        app::Program program;
        lookup::TForm1& form = program.mainWindow();
        program.showMainWindow();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QTest::mouseClick(form.BitBtn1, Qt::LeftButton);
        QVERIFY(form.DBGrid1->isVisible());
        QCOMPARE(form.DBGrid1->model()->rowCount(), 0);
        QCOMPARE(form.DBGrid1->model()->columnCount(), 2);
        // With no rows there is no current row, and the concept read is an empty string.
        QCOMPARE(form.CurrentRowConcept(), QString());
        QCOMPARE(QString::fromLatin1(form.searchLanguage()->codeText), QStringLiteral("HU"));
    }

    // The hit list holds every word of a large list at once: Ctrl+End reaches the last one.
    void hitListHoldsEveryRowAtOnce() {
        QString source = QStringLiteral("id\tEN\n");
        // The numbers are padded to four digits so that alphabetical order equals numerical order:
        // "term 0002" comes before "term 0010", and "term 1000" is last, at row 999 with concept
        // 1000.
        for (int i = 1; i <= 1000; ++i)
            source += QStringLiteral("%1\tterm %2\n").arg(i).arg(i, 4, 10, QLatin1Char('0'));
        DictionaryFixture fixture(source);
        app::Program program;
        lookup::TForm1& form = program.mainWindow();
        program.showMainWindow();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QTest::mouseClick(form.BitBtn2, Qt::LeftButton);
        // Counted before any scrolling; a model that fetched its rows in batches would report
        // fewer here.
        QCOMPARE(form.DBGrid1->model()->rowCount(), 1000);
        form.DBGrid1->setFocus();
        QTest::keyClick(form.DBGrid1, Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(form.hitList().currentRow(), 999);
        QCOMPARE(form.CurrentRowConcept(), QStringLiteral("1000"));
    }

    // The German list reads "Änderung", "Gericht", "Steuer" with concepts 3, 2, 1, so row 2 must
    // give "1" and row 1 must give "2". Neither is the first row, which is current before the
    // press.
    void pressOnEitherCellReadsTheRowsConcept_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("expected");
        row("1-pixel concept cell", 2, 0, "1");
        row("word cell", 1, 1, "2");
    }
    void pressOnEitherCellReadsTheRowsConcept() {
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(QString, expected);
        DictionaryFixture fixture(Source);
        app::Program program;
        lookup::TForm1& form = program.mainWindow();
        program.showMainWindow();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QTest::mouseClick(form.BitBtn3, Qt::LeftButton);
        auto* view = form.DBGrid1;
        // The concept column's one pixel is its left edge (its grid line takes no more).
        const QPoint point(view->columnViewportPosition(column) + (column == 0 ? 0 : 10),
                           view->rowViewportPosition(row) + 3);
        // Makes sure the computed point lies in the intended cell; one pixel off, and the press
        // would test the word column twice.
        QCOMPARE(view->indexAt(point), view->model()->index(row, column));
        // A press without a release: the row must change as soon as the button goes down.
        QTest::mousePress(view->viewport(), Qt::LeftButton, {}, point);
        QCOMPARE(form.CurrentRowConcept(), expected);
    }

    // Shows which effects of a flag survive a failed open. The grid is shown with its new font and
    // the boxes become writable, but no language is recorded and no box is picked out.
    void failedOpenLeavesStepsOneToFourDone() {
        DictionaryFixture fixture; // no data.mdb
        ErrorBoxRecorder boxes;
        app::Program program;
        lookup::TForm1& form = program.mainWindow();
        program.showMainWindow();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QTest::mouseClick(form.BitBtn6, Qt::LeftButton);
        QCOMPARE(boxes.boxes().size(), 1);
        QVERIFY(form.DBGrid1->isVisible());
        QVERIFY(!form.hitList().isOpen());
        QCOMPARE(form.DBGrid1->model()->rowCount(), 0);
        QCOMPARE(controls::fontCharset(form.DBGrid1), 238);
        QVERIFY(form.searchLanguage() == nullptr);
        for (const char* name : AllBoxes) {
            auto* edit = form.findChild<QLineEdit*>(name);
            QVERIFY(edit->isVisible()); // still all stacked
            QVERIFY(!edit->isReadOnly());
        }

        // After one good choice, a failing one keeps the box that was shown.
        fixture.build(Source);
        QTest::mouseClick(form.BitBtn3, Qt::LeftButton);
        QVERIFY(form.Edit2->isVisible());
        // Now the file opens but the Dutch table is missing, so the failure comes from the
        // statement. Box and language both stay with German, so they still agree with each other.
        fixture.exec("drop table neth");
        QTest::mouseClick(form.BitBtn5, Qt::LeftButton);
        QCOMPARE(boxes.boxes().size(), 2);
        QCOMPARE(boxes.texts().last(), QStringLiteral("The dictionary has no table 'neth'"));
        QVERIFY(form.Edit2->isVisible());
        QVERIFY(!form.Edit5->isVisible());
        QCOMPARE(QString::fromLatin1(form.searchLanguage()->codeText), QStringLiteral("DE"));
    }
};

QTEST_MAIN(TestSearchLanguage)
#include "tst_search_language.moc"
