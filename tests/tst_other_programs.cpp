// What another program commits to the dictionary file shows in the main window: a word changed
// in place, a word moved to another concept, the last row removed and its rowid given to a new
// one. A table of up to 100 000 rows is read again at the next keystroke; a larger one in the
// background, after which the lists run again by themselves (the test makes every table "large"
// to see that path on a small file).
#include "app/program.h"
#include "store/detail/indexcache.h"
#include "store/detail/indexswitches.h"
#include "tests/support/dbtool.h"
#include "tests/support/driver.h"

#include <QtTest>

namespace {

const QString Source = QStringLiteral(
    "id\tEN\tDE\tFR\tHU\tNL\tPL\n"
    "1\ttariff\tZoll\ttarif\tvám\ttarief\tcło\n"
    "2\ttax\tSteuer\timpôt\tadó\tbelasting\tpodatek\n"
    "3\ttax base\tBemessungsgrundlage\tassiette fiscale\tadóalap\tbelastinggrondslag\t"
    "podstawa opodatkowania\n"
    "4\ttaxation\tBesteuerung\timposition\tadózás\tbelastingheffing\topodatkowanie\n");

} // namespace

class TestOtherPrograms final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { app::Program::prepareApplication(); }
    void cleanup() { store::detail::setForegroundReadLimit(100000); }

    void theListsShowTheFileAsItIs_data() {
        QTest::addColumn<bool>("background");
        QTest::addColumn<QStringList>("changes");
        QTest::addColumn<QStringList>("hits");     // after "tar" is typed
        QTest::addColumn<QStringList>("concepts"); // of the hits
        QTest::addColumn<QStringList>("translations");
        const QList<std::tuple<const char*, QStringList, QStringList, QStringList, QStringList>>
            cases{
                {"a word changed in place",
                 {"update engl set EN = 'tare' where EN = 'tax base'"},
                 {"tare", "tariff"},
                 {"3", "1"},
                 {"Bemessungsgrundlage"}},
                {"a word moved to another concept",
                 {"update engl set connect = 4 where EN = 'tariff'"},
                 {"tariff"},
                 {"4"},
                 {"Besteuerung"}},
                {"the last row removed, its rowid given to another",
                 {"delete from engl where rowid = (select max(rowid) from engl)",
                  "insert into engl values (5, 'tar')", "insert into germ values (5, 'Teer')"},
                 {"tar", "tariff"},
                 {"5", "1"},
                 {"Teer"}},
            };
        for (bool background : {false, true})
            for (const auto& [name, changes, hits, concepts, translations] : cases)
                QTest::addRow("%s%s", name, background ? ", read in the background" : "")
                    << background << changes << hits << concepts << translations;
    }
    void theListsShowTheFileAsItIs() {
        QFETCH(bool, background);
        QFETCH(QStringList, changes);
        QFETCH(QStringList, hits);
        QFETCH(QStringList, concepts);
        QFETCH(QStringList, translations);
        if (background)
            store::detail::setForegroundReadLimit(0);
        MainWindowDriver app(Source);
        QVERIFY(app.start());
        ErrorBoxRecorder errors;
        app.click("BitBtn2");
        app.click("BitBtn9");
        app.typeInto("Edit1", "ta");
        QCOMPARE(app.hits(), (QStringList{"tariff", "tax", "tax base", "taxation"}));
        for (const QString& sql : changes)
            app.fixture.exec(sql);

        typeText(app.box("Edit1"), "r");
        if (background) {
            // The keystroke answers from what was read before (the background read's answer
            // comes through the event loop, which has not run since); then the lists show the
            // file without another keystroke, as soon as the read is done.
            QCOMPARE(app.hits() + app.hitConcepts(), (QStringList{"tariff", "1"}));
            QTRY_COMPARE_WITH_TIMEOUT(app.hits() + app.hitConcepts(), hits + concepts, 60000);
        }
        QCOMPARE(app.hits(), hits);
        QCOMPARE(app.hitConcepts(), concepts);
        QCOMPARE(app.form().currentConcept(), concepts.first());
        QCOMPARE(app.translations(), translations);
        QCOMPARE(errors.texts(), QStringList{});
        // The pick reads the file too, and agrees with the list.
        app.clickHit(0);
        QCOMPARE(app.box("Edit1")->text(), hits.first());
        QCOMPARE(app.form().currentConcept(), concepts.first());
    }

    // lexandor-db's corrections are such programs too: the window shows them at its next
    // keystroke, with the translations of the word's concept as it now is.
    void correctionsAtTheCommandLine_data() {
        QTest::addColumn<QStringList>("correction"); // lexandor-db's arguments after the file
        QTest::addColumn<QStringList>("hits");       // after "x" is typed
        QTest::addColumn<QStringList>("concepts");
        QTest::addColumn<QStringList>("translations"); // of the first hit
        QTest::newRow("edit") << QStringList{"edit", "en", "tax", "taxes"}
                              << QStringList{"tax base", "taxation", "taxes"}
                              << QStringList{"3", "4", "2"} << QStringList{"Bemessungsgrundlage"};
        QTest::newRow("remove") << QStringList{"remove", "en", "TAXATION"}
                                << QStringList{"tax", "tax base"} << QStringList{"2", "3"}
                                << QStringList{"Steuer"};
        QTest::newRow("move") << QStringList{"move", "en",           "tax", "--concept",
                                             "2",    "--to-concept", "1"}
                              << QStringList{"tax", "tax base", "taxation"}
                              << QStringList{"1", "3", "4"} << QStringList{"Zoll"};
    }
    void correctionsAtTheCommandLine() {
        QFETCH(QStringList, correction);
        QFETCH(QStringList, hits);
        QFETCH(QStringList, concepts);
        QFETCH(QStringList, translations);
        MainWindowDriver app(Source);
        QVERIFY(app.start());
        ErrorBoxRecorder errors;
        app.click("BitBtn2");
        app.click("BitBtn9");
        app.typeInto("Edit1", "ta");
        QCOMPARE(app.hits(), (QStringList{"tariff", "tax", "tax base", "taxation"}));
        correction.insert(1, app.fixture.dataFile());
        const DbRun r = runDb(correction, app.fixture.dir());
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        typeText(app.box("Edit1"), "x");
        QCOMPARE(app.hits(), hits);
        QCOMPARE(app.hitConcepts(), concepts);
        QCOMPARE(app.translations(), translations);
        QCOMPARE(errors.texts(), QStringList{});
    }

    // A hit's tooltip shows its concept's notes (kept beside the seven tables) below the word;
    // a hit without notes, and a dictionary without any, only the word.
    void hitToolTipShowsTheNotes_data() {
        QTest::addColumn<bool>("notes");
        QTest::newRow("with notes") << true;
        QTest::newRow("no notes table") << false;
    }
    void hitToolTipShowsTheNotes() {
        QFETCH(bool, notes);
        MainWindowDriver app(Source);
        if (notes) {
            app.fixture.exec(
                "CREATE TABLE notes (connect INTEGER, lang TEXT, word TEXT, kind TEXT, note TEXT)");
            app.fixture.exec("INSERT INTO notes VALUES (3, '', '', 'subjectField', 'taxation'), "
                             "(3, 'en', '', 'definition', 'what a tax is reckoned on'), "
                             "(3, 'de', 'Bemessungsgrundlage', 'note', 'auch Steuerbasis')");
        }
        QVERIFY(app.start());
        ErrorBoxRecorder errors;
        app.click("BitBtn2");
        app.click("BitBtn9");
        app.typeInto("Edit1", "tax");
        QCOMPARE(app.hits(), (QStringList{"tax", "tax base", "taxation"}));
        const auto tip = [&](int row) {
            const QAbstractItemModel* m = app.hitList()->model();
            return m->data(m->index(row, 1), Qt::ToolTipRole).toString();
        };
        QCOMPARE(tip(0), QString("tax"));
        QCOMPARE(
            tip(1),
            notes ? QString("tax base\nsubjectField: taxation\ndefinition (en): what a "
                            "tax is reckoned on\nnote (de, Bemessungsgrundlage): auch Steuerbasis")
                  : QString("tax base"));
        QCOMPARE(app.hitList()->model()->data(app.hitList()->model()->index(1, 1)).toString(),
                 QString("tax base")); // the list itself looks as ever
        QCOMPARE(errors.texts(), QStringList{});
    }
};

QTEST_MAIN(TestOtherPrograms)
#include "tst_other_programs.moc"
