// What another program commits to the dictionary file shows in the main window: a word changed
// in place, a word moved to another concept, the last row removed and its rowid given to a new
// one. A table of up to 100 000 rows is read again at the next keystroke; a larger one in the
// background, after which the lists run again by themselves (the test makes every table "large"
// to see that path on a small file).
#include "app/program.h"
#include "store/detail/indexcache.h"
#include "store/detail/indexswitches.h"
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
            // The keystroke answers from what was read before; within a second the lists show
            // the file without another keystroke.
            QCOMPARE(app.hits() + app.hitConcepts(), (QStringList{"tariff", "1"}));
            QTRY_COMPARE_WITH_TIMEOUT(app.hits() + app.hitConcepts(), hits + concepts, 1000);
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
};

QTEST_MAIN(TestOtherPrograms)
#include "tst_other_programs.moc"
