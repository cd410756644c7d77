// Picking a hit in the main window: a click on a row of the hit list copies a word of the row's
// concept into the search box, which searches again and brings the translation list along.
#include "app/program.h"
#include "controls/dataedit.h"
#include "lookup/tform1.h"
#include "tests/support/driver.h"
#include "tests/support/fixture.h"
#include "tests/support/rows.h"

#include <QAbstractItemView>
#include <QHeaderView>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTableView>
#include <QtTest>

#include <memory>

namespace {

// Synonyms stored against their order, one English and one German word under two concepts,
// accents of every language.
const QString Source = QStringLiteral(
    "id\tEN\tDE\tFR\tHU\tNL\tPL\n"
    "1\ttax\tSteuer\timpôt\tadó\tbelasting\tpodatek\n"
    "2\tVAT|value added tax\tMehrwertsteuer\ttaxe sur la valeur ajoutée\thozzáadottérték-adó\t"
    "btw\tpodatek VAT\n"
    "3\ttax base\tBemessungsgrundlage\tassiette fiscale\tadóalap\tbelastinggrondslag\t"
    "podstawa opodatkowania\n"
    "4\ttaxation\tBesteuerung\timposition\tadózás\tbelastingheffing\topodatkowanie\n"
    "5\tharmonised tax base\tharmonisierte Bemessungsgrundlage\tassiette harmonisée\t"
    "harmonizált adóalap\tgeharmoniseerde grondslag\tzharmonizowana podstawa\n"
    "7\ttax\tGebühr|Abgabe\ttaxe\tilleték\theffing\topłata\n"
    "10\ttariff\tZoll\ttarif\tvám\ttarief\tcło\n"
    "11\tinch\tZoll\tpouce\thüvelyk\tduim\tcal\n");

// The running program on this file's fixture dictionary.
class Lookup final : public MainWindowDriver {
public:
    // Each test builds a Lookup of its own, so tables that one test renames or rows it adds go
    // into its own object's fixture. A test that needs other words can pass its own tab-separated
    // text.
    explicit Lookup(const QString& source = Source) : MainWindowDriver(source) {}
};

} // namespace

// Qt Test runs the private slots as tests; a slot ending in _data first fills the table whose rows
// its namesake fetches one by one. The tests share one path: press a search flag, type into that
// language's box, click a row of the hit list, then compare the box, both lists and the concepts
// held by the form. No state is kept in the class, so the tests do not depend on their order.
class TestPick final : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the other tests, when QTEST_MAIN has already made the application object.
    void initTestCase() { app::Program::prepareApplication(); }

    // A word another program stored as bytes that are no UTF-8 is copied as the hit list shows
    // it (one decoding for the list and the pick), and the search finds it again.
    void pickOfAWordThatIsNoUtf8() {
        Lookup app;
        // The cast takes the bytes over as text unchanged. Sent as a QString the word would arrive
        // as valid UTF-8 and test nothing. The update comes before start(), so the program meets
        // the odd word from the beginning.
        app.fixture.exec(QStringLiteral("UPDATE engl SET EN = CAST(X'78E4BC79F09F987AC0AF' AS "
                                        "TEXT) WHERE connect = 10"));
        QVERIFY(app.start());
        ErrorBoxRecorder errors;
        app.click("BitBtn2");
        app.click("Button3");
        app.typeInto("Edit1", "x");
        QCOMPARE(app.hits().size(), 1);
        const QString shown = app.hits().at(0);
        // The expected text is made with Qt's own decoder, which puts replacement characters where
        // the bytes are ill-formed. The test thus does not fix how many there are, only that the
        // list shows what fromUtf8 gives.
        QCOMPARE(shown, QString::fromUtf8("x\xE4\xBCy\xF0\x9F\x98z\xC0\xAF"));
        app.clickHit(0);
        QCOMPARE(errors.texts(), QStringList{});
        QCOMPARE(app.pickedWord(), shown);
        QCOMPARE(app.box("Edit1")->text(), shown);
        // The box now holds replacement characters, whose UTF-8 is not what the table stores. The
        // word is found only if the search compares with the decoded word, not with the raw bytes.
        QCOMPARE(app.hits(), QStringList{shown});
        QCOMPARE(app.form().currentConcept(), QStringLiteral("10"));
    }

    // "clicked" is the text of the row clicked and "picked" that row's concept; "copied" is the
    // word fetched for the concept, which can differ from the text clicked. "hits" is the list
    // after the search the copy sets off. Taken together the rows press each of the six search
    // flags and each of the six translation flags.
    void pickCopiesAWordOfTheClickedConcept_data() {
        QTest::addColumn<QString>("flag");
        QTest::addColumn<QString>("box");
        QTest::addColumn<bool>("compound");
        QTest::addColumn<QString>("translationFlag");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("clicked");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("picked");
        QTest::addColumn<QString>("fieldName");
        QTest::addColumn<QString>("copied");
        QTest::addColumn<QStringList>("hits");
        QTest::addColumn<QString>("currentConcept");
        QTest::addColumn<QStringList>("translations");

        row("English, Term: the list narrows to the copied word", "BitBtn2", "Edit1", false,
            "BitBtn9", "tax", "tax base", 1, "3", "en", "tax base", QStringList{"tax base"}, "3",
            QStringList{"Bemessungsgrundlage"});
        // Column 0 holds the concept and is too narrow to notice, but a click there must pick the
        // row just as one on the word does.
        row("English, Term: a click on the 1-pixel concept cell", "BitBtn2", "Edit1", false,
            "BitBtn9", "tax", "tax base", 0, "3", "en", "tax base", QStringList{"tax base"}, "3",
            QStringList{"Bemessungsgrundlage"});
        // With compound terms the text may stand inside a term, so "harmonised tax base" (concept
        // 5) comes before the row clicked. Concept 3 must then be current at row 1; simply taking
        // the first hit would translate concept 5.
        row("English, Compound terms: an earlier match, the clicked concept stays", "BitBtn2",
            "Edit1", true, "BitBtn9", "tax", "tax base", 1, "3", "en", "tax base",
            QStringList{"harmonised tax base", "tax base"}, "3",
            QStringList{"Bemessungsgrundlage"});
        // The fetch goes by concept, not by the text clicked. Concept 2 is stored as "VAT|value
        // added tax", so clicking the second synonym brings "VAT", and the search for "VAT" no
        // longer lists the word that was clicked.
        row("English, a synonym: the concept's first stored word comes", "BitBtn2", "Edit1", false,
            "BitBtn9", "v", "value added tax", 1, "2", "en", "VAT", QStringList{"VAT"}, "2",
            QStringList{"Mehrwertsteuer"});
        // The field names are compared with their case, so the mix of "en", "de" and "pl" with
        // "FR", "HU" and "NL" in this table matters.
        row("German", "BitBtn3", "Edit2", false, "BitBtn8", "Be", "Besteuerung", 1, "4", "de",
            "Besteuerung", QStringList{"Besteuerung"}, "4", QStringList{"taxation"});
        row("French", "BitBtn4", "Edit3", false, "BitBtn7", "ass", "assiette harmonisée", 1, "5",
            "FR", "assiette harmonisée", QStringList{"assiette harmonisée"}, "5",
            QStringList{"harmonizált adóalap"});
        row("Hungarian", "BitBtn1", "Edit4", false, "BitBtn11", "adó", "adóalap", 1, "3", "HU",
            "adóalap", QStringList{"adóalap"}, "3", QStringList{"belastinggrondslag"});
        row("Dutch", "BitBtn5", "Edit5", false, "BitBtn12", "bel", "belastingheffing", 1, "4", "NL",
            "belastingheffing", QStringList{"belastingheffing"}, "4", QStringList{"opodatkowanie"});
        row("Polish, Compound terms", "BitBtn6", "Edit6", true, "BitBtn10", "pod",
            "podstawa opodatkowania", 1, "3", "pl", "podstawa opodatkowania",
            QStringList{"podstawa opodatkowania"}, "3", QStringList{"assiette fiscale"});
    }
    void pickCopiesAWordOfTheClickedConcept() {
        QFETCH(QString, flag);
        QFETCH(QString, box);
        QFETCH(bool, compound);
        QFETCH(QString, translationFlag);
        QFETCH(QString, typed);
        QFETCH(QString, clicked);
        QFETCH(int, column);
        QFETCH(QString, picked);
        QFETCH(QString, fieldName);
        QFETCH(QString, copied);
        QFETCH(QStringList, hits);
        QFETCH(QString, currentConcept);
        QFETCH(QStringList, translations);

        Lookup app;
        QVERIFY(app.start());
        ErrorBoxRecorder errors;
        app.click(qPrintable(flag));
        app.click(compound ? "Button4" : "Button3");
        app.click(qPrintable(translationFlag));
        app.typeInto(qPrintable(box), typed);
        // indexOf gives -1 for a word that is not listed, so the check must come before the row is
        // used as an index.
        const int row = app.hits().indexOf(clicked);
        QVERIFY(row >= 0);
        QCOMPARE(app.hitConcepts().at(row), picked);

        // From here on "row" is out of date, as the list has been searched again: in Term mode
        // "tax base" stands at row 2 for "tax" but at row 0 once the box holds "tax base". The
        // checks below therefore ask the store for its current row.
        app.clickHit(row, column);
        QCOMPARE(errors.texts(), QStringList{});
        QCOMPARE(app.form().pickedConcept(), picked);
        QCOMPARE(app.form().DBEdit1->fieldName(), fieldName);
        QCOMPARE(app.pickedWord(), copied);
        QCOMPARE(app.box(qPrintable(box))->text(), copied);
        QCOMPARE(app.hits(), hits);
        QCOMPARE(app.form().currentConcept(), currentConcept);
        QCOMPARE(app.translations(), translations);
        // The picked concept's row is the current one, in the store and on the screen.
        const int current = app.form().hitList().currentRow();
        QCOMPARE(app.hitConcepts().at(current), picked);
        QCOMPARE(app.hits().at(current), copied);
        // The view keeps a current index of its own, so the store being on the right row does not
        // prove that the screen is.
        QCOMPARE(app.hitList()->currentIndex().row(), current);
    }

    // The same word under two concepts: the one clicked stays current, though the re-run list
    // puts the other first.
    void pickOfTheSecondOfTwoEqualWords() {
        Lookup app;
        QVERIFY(app.start());
        app.click("BitBtn2");
        app.click("BitBtn9");
        // "ta" rather than "tax", so that the box does not yet hold the word and the click has to
        // search again. It also lists "tariff", which drops out then and moves the rows up.
        app.typeInto("Edit1", "ta");
        QCOMPARE(app.hits(), (QStringList{"tariff", "tax", "tax", "tax base", "taxation"}));
        QCOMPARE(app.hitConcepts().at(2), QStringLiteral("7"));
        app.clickHit(2);
        QCOMPARE(app.box("Edit1")->text(), QStringLiteral("tax"));
        QCOMPARE(app.hits(), (QStringList{"tax", "tax", "tax base", "taxation"}));
        // Concept 7 moves from row 2 to row 1. Keeping the old row number would land on "tax
        // base", and looking for the word alone would stop at concept 1 in row 0.
        QCOMPARE(app.form().hitList().currentRow(), 1);
        QCOMPARE(app.form().currentConcept(), QStringLiteral("7"));
        // The words come sorted, not in their stored order "Gebühr|Abgabe". Concept 1 would have
        // given "Steuer".
        QCOMPARE(app.translations(), (QStringList{"Abgabe", "Gebühr"}));
    }

    // A click whose word the box already holds searches nothing; it makes the clicked concept
    // the one translated.
    void pickOfTheWordTheBoxHolds_data() {
        // "hits" is expected both before and after the click. In both rows the word clicked is the
        // second of two equal ones, so only the concept can tell them apart.
        QTest::addColumn<QString>("flag");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("hits");
        QTest::addColumn<QString>("translationFlag");
        QTest::addColumn<QString>("currentConcept");
        QTest::addColumn<QStringList>("translations");
        row("English: the clicked concept becomes current", "BitBtn2", "Edit1", "tax",
            QStringList{"tax", "tax", "tax base", "taxation"}, "BitBtn9", "7",
            QStringList{"Abgabe", "Gebühr"});
        row("German: the clicked concept becomes current", "BitBtn3", "Edit2", "Zoll",
            QStringList{"Zoll", "Zoll"}, "BitBtn8", "11", QStringList{"inch"});
    }
    void pickOfTheWordTheBoxHolds() {
        QFETCH(QString, flag);
        QFETCH(QString, box);
        QFETCH(QString, typed);
        QFETCH(QStringList, hits);
        QFETCH(QString, translationFlag);
        QFETCH(QString, currentConcept);
        QFETCH(QStringList, translations);
        Lookup app;
        QVERIFY(app.start());
        app.click(qPrintable(flag));
        app.typeInto(qPrintable(box), typed);
        QCOMPARE(app.hits(), hits);
        const QString clickedConcept = app.hitConcepts().at(1);
        // If the clicked concept were already current, the checks after the click would pass
        // without the click doing anything.
        QVERIFY(clickedConcept != app.form().currentConcept());

        // Made after the typing, so that it counts only what the click sets off.
        QSignalSpy searches(&app.form().hitList(), &store::ResultSet::opened);
        app.clickHit(1);
        QCOMPARE(app.form().pickedConcept(), clickedConcept);
        QCOMPARE(app.box(qPrintable(box))->text(), typed);
        QCOMPARE(searches.count(), 0);
        QCOMPARE(app.hits(), hits);
        QCOMPARE(app.form().currentConcept(), currentConcept);
        // The translation language is chosen only after the click, so the list has to be filled
        // for the concept the click left current.
        app.click(qPrintable(translationFlag));
        QCOMPARE(app.translations(), translations);
    }

    void nothingIsPickedWithoutALeftClickOnARow_data() {
        QTest::addColumn<QString>("gesture");
        row("click on the title row", "title");
        row("arrow keys", "keys");
        row("right button on a row", "right");
    }
    void nothingIsPickedWithoutALeftClickOnARow() {
        QFETCH(QString, gesture);
        Lookup app;
        QVERIFY(app.start());
        app.click("BitBtn2");
        app.click("BitBtn9");
        app.typeInto("Edit1", "tax");
        QSignalSpy searches(&app.form().hitList(), &store::ResultSet::opened);
        // The title row belongs to QTableView, not to the general item view, hence the cast.
        auto* grid = qobject_cast<QTableView*>(app.hitList());
        if (gesture == "title") {
            QHeaderView* header = grid->horizontalHeader();
            QVERIFY(header->isVisible());
            // A header takes its mouse events in its viewport, so the click goes there. The point
            // lies 10 pixels into column 1, the words' column, clear of the 1-pixel column before
            // it.
            QTest::mouseClick(
                header->viewport(), Qt::LeftButton, {},
                QPoint(header->sectionViewportPosition(1) + 10, header->height() / 2));
        } else if (gesture == "keys") {
            // From row 0 two presses lead to row 2, which is "tax base", concept 3.
            grid->setFocus();
            QTest::keyClick(grid, Qt::Key_Down);
            QTest::keyClick(grid, Qt::Key_Down);
            QCOMPARE(app.form().hitList().currentRow(), 2); // the keys did move the row
        } else {
            app.clickHit(2, 1, Qt::RightButton);
        }
        QCOMPARE(app.form().pickedConcept(), QString());
        // The fetch opens hitPick, so a closed one shows that no fetch succeeded. An empty picked
        // concept alone would not prove it, since a row without a concept leaves that empty too.
        QVERIFY(!app.form().hitPick().isOpen());
        QCOMPARE(app.box("Edit1")->text(), QStringLiteral("tax"));
        QCOMPARE(searches.count(), 0);
        // This holds after the arrow keys as well, though they left the list on concept 3: moving
        // the row does not change the concept translated.
        QCOMPARE(app.form().currentConcept(), QStringLiteral("1"));
        QCOMPARE(app.translations(), QStringList{"Steuer"});
    }

    // A row without a concept number fetches concept 0: normally no word, so the box is emptied
    // and the search lists every word again.
    void aRowWithoutAConceptFetchesConceptZero_data() {
        QTest::addColumn<bool>("wordUnderZero");
        QTest::addColumn<QString>("copied");
        QTest::addColumn<QStringList>("hits");
        QTest::addColumn<QString>("currentConcept");
        // The nine English words of the fixture and the added "taxi". The current concept is empty
        // because the "taxi" row has none.
        row("no word under concept 0: every word again, the row picked current", false, "",
            QStringList{"harmonised tax base", "inch", "tariff", "tax", "tax", "tax base",
                        "taxation", "taxi", "value added tax", "VAT"},
            "");
        row("a word under concept 0 comes", true, "tax-free", QStringList{"tax-free"}, "");
    }
    void aRowWithoutAConceptFetchesConceptZero() {
        QFETCH(bool, wordUnderZero);
        QFETCH(QString, copied);
        QFETCH(QStringList, hits);
        QFETCH(QString, currentConcept);
        Lookup app;
        QVERIFY(app.start());
        ErrorBoxRecorder errors;
        // Added while the program runs but before anything is typed, so the search for "tax" finds
        // the new rows.
        app.fixture.exec(QStringLiteral("insert into engl values (NULL, 'taxi')"));
        if (wordUnderZero)
            app.fixture.exec(QStringLiteral("insert into engl values (0, 'tax-free')"));
        app.click("BitBtn2");
        app.typeInto("Edit1", "tax");
        const int row = app.hits().indexOf(QStringLiteral("taxi"));
        // More than 0, not just found: were "taxi" the first row, a list that falls back to its
        // first row could not be told from one that keeps the row picked.
        QVERIFY(row > 0);
        QCOMPARE(app.hitConcepts().at(row), QString());
        app.clickHit(row);
        QCOMPARE(errors.texts(), QStringList{});
        QCOMPARE(app.form().pickedConcept(), QString());
        // The picked concept reads empty, just as when nothing was picked; the open fetch is what
        // shows that the click was taken.
        QVERIFY(app.form().hitPick().isOpen());
        QCOMPARE(app.box("Edit1")->text(), copied);
        QCOMPARE(app.hits(), hits);
        QCOMPARE(app.form().currentConcept(), currentConcept);
        // An empty current concept does not say which row is current, so the word in that row is
        // checked too.
        if (!wordUnderZero)
            QCOMPARE(app.hits().at(app.form().hitList().currentRow()), QStringLiteral("taxi"));
    }

    // A failing fetch leaves the box and both lists alone; a failure in the search the copy sets
    // off comes after the box took the word.
    void aFailingPick_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<bool>("fetched");
        QTest::addColumn<QString>("boxText");
        QTest::addColumn<QStringList>("hits");
        QTest::addColumn<QString>("currentConcept");
        QTest::addColumn<QStringList>("translations");
        row("the word's table is gone", "engl", false, "tax",
            QStringList{"tax", "tax", "tax base", "taxation"}, "1", QStringList{"Steuer"});
        row("the translation's table is gone", "germ", true, "tax base", QStringList{"tax base"},
            "3", QStringList{});
    }
    void aFailingPick() {
        QFETCH(QString, table);
        QFETCH(bool, fetched);
        QFETCH(QString, boxText);
        QFETCH(QStringList, hits);
        QFETCH(QString, currentConcept);
        QFETCH(QStringList, translations);
        Lookup app;
        QVERIFY(app.start());
        ErrorBoxRecorder errors;
        app.click("BitBtn2");
        app.click("BitBtn9");
        app.typeInto("Edit1", "tax");
        // Renamed only after the typing, when the hits and "Steuer" are already listed, so the
        // click is the first to meet the missing table.
        app.fixture.exec(QStringLiteral("alter table %1 rename to gone").arg(table));
        app.clickHit(2);
        // Exactly one box: a failed fetch must not go on to a search, which would fail on the same
        // table and report again.
        QCOMPARE(errors.boxes().size(), 1);
        QVERIFY2(errors.texts().first().contains(table), qPrintable(errors.texts().first()));
        // Concept and field are expected in both cases, so they have to be set even when the fetch
        // that uses them fails.
        QCOMPARE(app.form().pickedConcept(), QStringLiteral("3"));
        QCOMPARE(app.form().DBEdit1->fieldName(), QStringLiteral("en"));
        QCOMPARE(app.form().hitPick().isOpen(), fetched);
        QCOMPARE(app.box("Edit1")->text(), boxText);
        QCOMPARE(app.hits(), hits);
        QCOMPARE(app.form().currentConcept(), currentConcept);
        QCOMPARE(app.translations(), translations);
    }
};

// The tests click real widgets, so this needs the macro that makes a full application. The moc
// file is included below because the Q_OBJECT class is declared in this source and not in a
// header.
QTEST_MAIN(TestPick)
#include "tst_pick.moc"
