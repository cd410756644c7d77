// Glossaries as spreadsheets and translation tools write and read them: headers that name the
// languages by name, files without a header, and the exports other programs read.
#include "tests/support/dbtool.h"

#include <QtTest>

namespace {

void write(const QString& path, const QByteArray& text) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text);
}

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
};

QTEST_GUILESS_MAIN(TestDbGlossaries)
#include "tst_db_glossaries.moc"
