// lexandor-db lookup: the main window's search from the command line.
#include "tests/support/dbtool.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

namespace {

// The rows are chosen for the searches below. 'court' stands last with a small letter, so that the
// order of the results cannot be the order of the file. Concept 2 holds Court in the middle of its
// term and two German words. Łódź serves the search without accents.
const char* const Source =
    "id\ten\thu\tpl\tde\n"
    "1\tCourt of Auditors\tSzámvevőszék\tTrybunał Obrachunkowy\tRechnungshof\n"
    "2\tEuropean Court of Auditors\tEurópai Számvevőszék\tEuropejski Trybunał "
    "Obrachunkowy\tEuropäischer Rechnungshof|Rechnungshof\n"
    "3\tLodz\tŁódź\tŁódź\tLodsch\n"
    "4\tcourt\tbíróság\tsąd\tGericht\n";

} // namespace

// initTestCase builds d.mdb once and the lookups here only read it, so they can run in any order.
// The test that needs other words makes odd.mdb beside it. Exit code 0 means something was found,
// 1 that nothing was, and 2 that the command line was wrong; the last also leaves the standard
// output empty.
class TestDbLookup final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        QFile f(m_dir.filePath("source.tsv"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(Source);
        // Needed before the import: until the file is closed, part of the text may still be in the
        // buffer of f.
        f.close();
        // When this fails, Qt Test runs none of the test functions, since there would be nothing
        // to search.
        QCOMPARE(runDb({"import", "--create", "d.mdb", "source.tsv"}, m_dir.path()).exitCode, 0);
    }

    void findsAsTheMainWindowDoes_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("output");
        QTest::addColumn<int>("exitCode");
        // Without --compound the text must stand at the start of the term, so 'European Court of
        // Auditors' is not found. The shorter word comes first although its concept, 4, is the
        // last in the file.
        QTest::newRow("Term, case ignored")
            << QStringList{"en", "COURT"} << "court\nCourt of Auditors\n"
            << 0;
        // --compound also finds the text further inside a term, which adds the European court to
        // the two words above.
        QTest::newRow("Compound") << QStringList{"--compound", "en", "court"}
                                  << "court\nCourt of Auditors\nEuropean Court of Auditors\n"
                                  << 0;
        // SQLite's own LIKE ignores case for ASCII letters only, so Á and Ő show that the search
        // handles the other letters as well.
        QTest::newRow("Hungarian letters, case ignored")
            << QStringList{"hu", "SZÁMVEVŐ"} << "Számvevőszék\n"
            << 0;
        // Finding nothing is not an error of usage: there is no output and the exit code is 1.
        QTest::newRow("accents count by default") << QStringList{"hu", "szamvevo"} << "" << 1;
        QTest::newRow("--ignore-accents, Hungarian")
            << QStringList{"--ignore-accents", "--compound", "hu", "szamvevoszek"}
            << "Európai Számvevőszék\nSzámvevőszék\n"
            << 0;
        // ó and ź break down into a letter and an accent in Unicode, but Ł does not. Taking off
        // accents alone would leave Ł and miss this word, so it needs a rule of its own.
        QTest::newRow("--ignore-accents, Polish Ł")
            << QStringList{"--ignore-accents", "pl", "lodz"} << "Łódź\n"
            << 0;
        // Language codes are taken in capitals and with a region. German comes before Polish here,
        // though the source file has them the other way round. A tab separates the languages, and
        // a semicolon the words of one language.
        QTest::newRow("translations in the list's order")
            << QStringList{"--to", "DE", "--to", "pl-PL", "en", "European"}
            << "European Court of Auditors\tEuropäischer Rechnungshof; Rechnungshof\tEuropejski "
               "Trybunał Obrachunkowy\n"
            << 0;
        // The same search as for Compound finds three words; the limit keeps the first in order.
        QTest::newRow("--limit") << QStringList{"--compound", "--limit", "1", "en", "court"}
                                 << "court\n"
                                 << 0;
        QTest::newRow("nothing found") << QStringList{"en", "parliament"} << "" << 1;
    }
    void findsAsTheMainWindowDoes() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, output);
        QFETCH(int, exitCode);
        // The options follow the dictionary here, while the JSON tests put them before it, so both
        // orders are exercised.
        const DbRun r =
            runDb(QStringList{"lookup", "d.mdb"} + arguments.mid(0, arguments.size() - 2) +
                      arguments.mid(arguments.size() - 2),
                  m_dir.path());
        QCOMPARE(r.out, output);
        QCOMPARE(r.exitCode, exitCode);
    }

    void jsonListsConceptsWordsAndTranslations() {
        const DbRun r = runDb(
            {"lookup", "--json", "--to", "hu", "--to", "de", "d.mdb", "en", "court"}, m_dir.path());
        QCOMPARE(r.exitCode, 0);
        QJsonParseError error;
        const QJsonArray hits = QJsonDocument::fromJson(r.out.toUtf8(), &error).array();
        // A text that cannot be parsed gives an empty array, so this check comes before the size
        // and shows the raw output.
        QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(r.out));
        QCOMPARE(hits.size(), 2);
        // The same two hits in the same order as in the plain output: concept 4 first, then 1.
        // Each carries its number, its word and, under the language code, a list of words.
        const QJsonObject first = hits.at(0).toObject(), second = hits.at(1).toObject();
        QCOMPARE(first.value("concept").toInt(), 4);
        QCOMPARE(first.value("word").toString(), QString("court"));
        QCOMPARE(second.value("concept").toInt(), 1);
        QCOMPARE(second.value("translations").toObject().value("hu").toArray(),
                 QJsonArray{"Számvevőszék"});
        QCOMPARE(second.value("translations").toObject().value("de").toArray(),
                 QJsonArray{"Rechnungshof"});
        const DbRun none = runDb({"lookup", "--json", "d.mdb", "en", "zzz"}, m_dir.path());
        QCOMPARE(none.exitCode, 1);
        QCOMPARE(QJsonDocument::fromJson(none.out.toUtf8()).array().size(), 0);
    }

    // Every word comes back as it is in the file, however it must be written in JSON.
    void jsonKeepsEveryCharacter_data() {
        QTest::addColumn<QString>("word");
        // These Gothic letters take two UTF-16 units each, so cutting or escaping them unit by
        // unit without care would break them.
        QTest::newRow("letters beyond 16 bits") << QString::fromUtf8("gótikus 𐌰𐌱𐌲 írás");
        QTest::newRow("quotes and backslash") << QString::fromUtf8("Ł \"ż\" \\ 'ą'");
        QTest::newRow("markup") << QString::fromUtf8("<b>Rat & Kommission</b>");
    }
    void jsonKeepsEveryCharacter() {
        QFETCH(QString, word);
        QFile f(m_dir.filePath("odd.tsv"));
        // The three data rows share m_dir. The source is written afresh for each one, and the
        // dictionary is deleted below because --create refuses a file that exists.
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(("id\ten\tde\n7\t" + word + "\tWort\n").toUtf8());
        f.close();
        QFile::remove(m_dir.filePath("odd.mdb"));
        QCOMPARE(runDb({"import", "--create", "odd.mdb", "odd.tsv"}, m_dir.path()).exitCode, 0);
        const DbRun r =
            runDb({"lookup", "--json", "--to", "de", "odd.mdb", "en", ""}, m_dir.path());
        QCOMPARE(r.exitCode, 0);
        QJsonParseError error;
        const QJsonArray hits = QJsonDocument::fromJson(r.out.toUtf8(), &error).array();
        QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(r.out));
        // The dictionary holds a single English word, so there is exactly one hit to compare.
        QCOMPARE(hits.size(), 1);
        QCOMPARE(hits.at(0).toObject().value("word").toString(), word);
    }

    void badUsageIsExitCodeTwo_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown language")
            << QStringList{"lookup", "d.mdb", "es", "x"} << "'es' is none of the languages";
        QTest::newRow("unknown option")
            << QStringList{"lookup", "--fuzzy", "d.mdb", "en", "x"} << "Unknown option 'fuzzy'";
        QTest::newRow("no dictionary")
            << QStringList{"lookup", "none.mdb", "en", "x"} << "there is no dictionary none.mdb";
        QTest::newRow("missing text") << QStringList{"lookup", "d.mdb", "en"} << "expects lookup";
        QTest::newRow("unknown command") << QStringList{"lookpu"} << "'lookpu' is not a command";
    }
    void badUsageIsExitCodeTwo() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        const DbRun r = runDb(arguments, m_dir.path());
        // 2 rather than 1, so that a script can tell a wrong call from a search that found
        // nothing.
        QCOMPARE(r.exitCode, 2);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        QVERIFY(r.out.isEmpty());
    }

    void everyCommandHasHelp_data() {
        QTest::addColumn<QString>("command");
        // One data row for each command, so that a failure names its command and the others are
        // still tried.
        for (const char* c : {"import", "export", "lookup", "convert", "check"})
            QTest::newRow(c) << QString::fromLatin1(c);
    }
    void everyCommandHasHelp() {
        QFETCH(QString, command);
        // Help is asked for without any other argument. It must win over the complaint about
        // missing ones and count as success.
        const DbRun r = runDb({command, "--help"}, m_dir.path());
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.out.startsWith("Usage: lexandor-db " + command), qPrintable(r.out));
    }

private:
    // Shared by all tests and deleted with the test object, so a test that writes here needs file
    // names that do not clash with d.mdb and source.tsv.
    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(TestDbLookup)
#include "tst_db_lookup.moc"
