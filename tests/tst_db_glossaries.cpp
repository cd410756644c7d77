// Glossaries as spreadsheets and translation tools write and read them: headers that name the
// languages by name, files without a header, and the exports other programs read.
#include "tests/support/dbtool.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

namespace {

void write(const QString& path, const QByteArray& text) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text);
}

// Synonyms on both sides, a concept without German, a backslash, letters beyond ASCII.
const QByteArray Terms = "id\ten\tde\tfr\n"
                         "1\tvalue added tax|VAT\tMehrwertsteuer|MwSt\tTVA\n"
                         "2\tback\\slash\tRück\\strich\t\n"
                         "3\tcustoms union\t\tunion douanière\n"
                         "4\tŁódź\tLodz\tŁódź\n";

QByteArray read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<cannot read>");
}

// StarDict's converter of tab-separated lines and its console lookup, from Debian.
const char* const Tabfile = "/usr/lib/stardict-tools/tabfile";

} // namespace

class TestDbGlossaries final : public QObject {
    Q_OBJECT

private slots:
    // Headers naming the languages in English or in their own language, any letter case, with
    // or without a code in brackets; the words land in the language named.
    void headersByName_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QStringList>("expected");
        const QByteArray all = "English;Deutsch;Français;Magyar;Nederlands;Polski\n"
                               "court;Gericht;tribunal;bíróság;rechtbank;sąd\n";
        QTest::newRow("own names, French") << all << QStringList() << "fren"
                                           << "FR" << QStringList{"1: tribunal"};
        QTest::newRow("own names, Polish") << all << QStringList() << "pols"
                                           << "PL" << QStringList{"1: sąd"};
        QTest::newRow("English names with codes")
            << QByteArray("id,English (EN),German (de-AT),HUNGARIAN [hu]\n"
                          "5,customs union,Zollunion,vámunió\n")
            << QStringList() << "germ"
            << "DE" << QStringList{"5: Zollunion"};
        QTest::newRow("names in other case, other columns left out")
            << QByteArray("id\tnote\tdutch\tPOLISH\n7\tx\tdouane-unie\tunia celna\n")
            << QStringList() << "neth"
            << "NL" << QStringList{"7: douane-unie"};
        QTest::newRow("decomposed ç") << QByteArray("English,Franc\xcc\xa7"
                                                    "ais\na,b\n")
                                      << QStringList() << "fren"
                                      << "FR" << QStringList{"1: b"};
        QTest::newRow("--columns, no header line")
            << QByteArray("court\tGericht\tx\nduty\tZoll\ty\n")
            << QStringList{"--columns", "en,Deutsch,-"} << "germ"
            << "DE" << QStringList{"1: Gericht", "2: Zoll"};
        QTest::newRow("--columns with id") << QByteArray("8;customs union\n9;tax\n")
                                           << QStringList{"--columns", "id,English"} << "engl"
                                           << "EN" << QStringList{"8: customs union", "9: tax"};
    }
    void headersByName() {
        QFETCH(QByteArray, text);
        QFETCH(QStringList, options);
        QFETCH(QString, table);
        QFETCH(QString, column);
        QFETCH(QStringList, expected);
        QTemporaryDir dir;
        write(dir.filePath("g.csv"), text);
        const DbRun r = importIntoNew(dir.filePath("g.csv"), options, dir.path());
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QCOMPARE(wordsByConcept(dir.filePath("d.mdb"), table, column), expected);
    }

    // Names that do not do: refused in one line, nothing made.
    void headersRefused_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("message");
        QTest::newRow("name and code disagree")
            << QByteArray("English (de),French\na,b\n") << QStringList()
            << "the header cell 'English (de)' names two languages";
        QTest::newRow("a language by name and by tag")
            << QByteArray("English,en\na,b\n") << QStringList()
            << "the header names the language of 'en' twice";
        QTest::newRow("names of other languages")
            << QByteArray("Spanish,Italian\na,b\n") << QStringList()
            << "the header names none of the languages";
        QTest::newRow("--columns names no language")
            << QByteArray("a,b\n") << QStringList{"--columns", "id,Klingon"}
            << "'Klingon' in --columns is none of id, -";
    }
    void headersRefused() {
        QFETCH(QByteArray, text);
        QFETCH(QStringList, options);
        QFETCH(QString, message);
        QTemporaryDir dir;
        write(dir.filePath("g.csv"), text);
        const DbRun r = importIntoNew(dir.filePath("g.csv"), options, dir.path());
        QCOMPARE(r.exitCode, 2);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        QCOMPARE(r.err.count(u'\n'), 1);
        QVERIFY(!QFile::exists(dir.filePath("d.mdb")));
    }

    // The glossaries of translation tools: every pair of synonyms on a line of its own, no
    // header, no id; concepts without one of the languages left out.
    void lineGlossaries_data() {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("OmegaT, en to de")
            << QStringList{"--format", "omegat", "--languages", "en,de"}
            << QByteArray("value added tax\tMehrwertsteuer\nvalue added tax\tMwSt\n"
                          "VAT\tMehrwertsteuer\nVAT\tMwSt\nback\\slash\tRück\\strich\n"
                          "Łódź\tLodz\n");
        QTest::newRow("OmegaT, fr to en")
            << QStringList{"--format", "omegat", "--languages", "fr,en"}
            << QByteArray("TVA\tvalue added tax\nTVA\tVAT\nunion douanière\tcustoms union\n"
                          "Łódź\tŁódź\n");
        QTest::newRow("tabfile, en to de")
            << QStringList{"--format", "tab", "--languages", "en,de"}
            << QByteArray("value added tax\tMehrwertsteuer; MwSt\nVAT\tMehrwertsteuer; MwSt\n"
                          "back\\\\slash\tRück\\\\strich\nŁódź\tLodz\n");
        QTest::newRow("tabfile, en to de and fr")
            << QStringList{"--format", "tab", "--languages", "en,de,fr"}
            << QByteArray("value added tax\tde: Mehrwertsteuer; MwSt\\nfr: TVA\n"
                          "VAT\tde: Mehrwertsteuer; MwSt\\nfr: TVA\n"
                          "back\\\\slash\tde: Rück\\\\strich\n"
                          "customs union\tfr: union douanière\n"
                          "Łódź\tde: Lodz\\nfr: Łódź\n");
    }
    void lineGlossaries() {
        QFETCH(QStringList, options);
        QFETCH(QByteArray, expected);
        QTemporaryDir dir;
        write(dir.filePath("terms.tsv"), Terms);
        QCOMPARE(runDb({"import", "--create", "d.mdb", "terms.tsv"}, dir.path()).exitCode, 0);
        const DbRun r =
            runDb(QStringList{"export"} + options + QStringList{"d.mdb", "g.txt"}, dir.path());
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QCOMPARE(read(dir.filePath("g.txt")), expected);
    }

    // StarDict's own converter makes a dictionary of the tabfile export in which its console
    // lookup finds every headword with its translations, backslash and line break as meant.
    void starDictReadsTheTabfile() {
        if (!QFile::exists(Tabfile) || QStandardPaths::findExecutable("sdcv").isEmpty())
            QSKIP("StarDict's tabfile or sdcv is not installed (Debian: stardict-tools, sdcv)");
        QTemporaryDir dir;
        write(dir.filePath("terms.tsv"), Terms);
        QCOMPARE(runDb({"import", "--create", "d.mdb", "terms.tsv"}, dir.path()).exitCode, 0);
        QVERIFY(QDir(dir.path()).mkdir("dict"));
        const DbRun r = runDb(
            {"export", "--format", "tab", "--languages", "en,de,fr", "d.mdb", "dict/terms.tab"},
            dir.path());
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QProcess convert;
        convert.setWorkingDirectory(dir.filePath("dict"));
        convert.start(QString::fromLatin1(Tabfile), {"terms.tab"});
        QVERIFY(convert.waitForFinished(60000));
        QVERIFY2(convert.exitCode() == 0, convert.readAllStandardError().constData());
        QVERIFY(QFile::remove(dir.filePath("dict/terms.tab")));
        const QList<std::pair<QString, QString>> lookups = {
            {"value added tax", "de: Mehrwertsteuer; MwSt\nfr: TVA"},
            {"VAT", "de: Mehrwertsteuer; MwSt\nfr: TVA"},
            {"back\\slash", "de: Rück\\strich"},
            {"customs union", "fr: union douanière"},
            {"Łódź", "de: Lodz\nfr: Łódź"},
        };
        for (const auto& [word, translation] : lookups) {
            QProcess sdcv;
            sdcv.start("sdcv", {"--data-dir", dir.filePath("dict"), "-n", "-e", "-j", word});
            QVERIFY(sdcv.waitForFinished(60000));
            const QJsonArray hits = QJsonDocument::fromJson(sdcv.readAllStandardOutput()).array();
            QVERIFY2(hits.size() == 1, qPrintable(word));
            QCOMPARE(hits.at(0)[QLatin1String("word")].toString(), word);
            QCOMPARE(hits.at(0)[QLatin1String("definition")].toString().trimmed(), translation);
        }
    }

    // A name that tells no format, and a glossary without its two languages: refused.
    void glossaryRefusals_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        QTest::newRow(".txt") << QStringList{"d.mdb", "g.txt"}
                              << "name it .tbx, .csv, .tsv or .tab (TSV), or give --format";
        QTest::newRow("OmegaT of three languages")
            << QStringList{"--format", "omegat", "--languages", "en,de,fr", "d.mdb", "g.txt"}
            << "--format omegat needs --languages SOURCE,TARGET";
        QTest::newRow("OmegaT of all")
            << QStringList{"--format", "omegat", "d.mdb", "g.txt"} << "--format omegat needs";
        QTest::newRow("tabfile of one")
            << QStringList{"--format", "tab", "--languages", "en", "d.mdb", "g.txt"}
            << "--format tab needs two languages or more";
    }
    void glossaryRefusals() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        QTemporaryDir dir;
        write(dir.filePath("terms.tsv"), Terms);
        QCOMPARE(runDb({"import", "--create", "d.mdb", "terms.tsv"}, dir.path()).exitCode, 0);
        const DbRun r = runDb(QStringList{"export"} + arguments, dir.path());
        QCOMPARE(r.exitCode, 2);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        QVERIFY(!QFile::exists(dir.filePath("g.txt")));
    }
};

QTEST_GUILESS_MAIN(TestDbGlossaries)
#include "tst_db_glossaries.moc"
