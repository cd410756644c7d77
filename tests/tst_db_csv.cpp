// lexandor-db import of CSV and TSV files: the real program on real files, the result read back
// from the SQLite file it wrote.
#include "tests/support/dbtool.h"

#include <QtTest>

class TestDbCsv final : public QObject {
    Q_OBJECT

private slots:
    // What lands in the dictionary, per table, from each kind of file a user brings.
    void importsWhatSpreadsheetsWrite_data() {
        addImportColumns();
        const QStringList none;
        QTest::newRow("BOM, semicolons, CRLF, quoted ;")
            << "spreadsheet-semicolon.csv" << none << "engl"
            << "EN"
            << QStringList{"7: Council; of the EU", "8: the \"four freedoms\"", "9: customs union"};
        QTest::newRow("region tag, synonyms in one cell")
            << "spreadsheet-semicolon.csv" << none << "germ"
            << "DE" << QStringList{"7: Rat", "8: Grundfreiheiten|vier Freiheiten", "9: Zollunion"};
        // Inside quotes a lone CR is the field's own, and so is every byte after it.
        QTest::newRow("a lone CR in a quoted field")
            << "lone-cr.csv" << none << "engl"
            << "EN" << QStringList{"1: ab cd", "2: tax base"};
        QTest::newRow("UTF-16 with BOM") << "utf16-bom.tsv" << none << "pols"
                                         << "PL" << QStringList{"1: Łódź", "2: żółć"};
        QTest::newRow("windows-1250 named")
            << "central-european.csv" << QStringList{"--encoding", "windows-1250"} << "hung"
            << "HU" << QStringList{"1: Számvevőszék", "2: határozat"};
        QTest::newRow("Hungarian mended")
            << "hungarian-damaged.tsv" << QStringList{"--fix-hungarian"} << "hung"
            << "HU" << QStringList{"1: Számvevőszék", "2: munkavállaló", "3: ŰRHAJÓ"};
        QTest::newRow("Hungarian as it is")
            << "hungarian-damaged.tsv" << none << "hung"
            << "HU" << QStringList{"1: Számvevõszék", "2: munkavállaló", "3: ÛRHAJÓ"};
        QTest::newRow("--languages leaves others out")
            << "spreadsheet-semicolon.csv" << QStringList{"--languages", "hu"} << "engl"
            << "EN" << QStringList{};
        QTest::newRow("--split names another separator")
            << "spreadsheet-semicolon.csv" << QStringList{"--split", ";"} << "engl"
            << "EN"
            << QStringList{"7: Council|of the EU", "8: the \"four freedoms\"", "9: customs union"};
        QTest::newRow("white space beyond ASCII, empty after it")
            << "white-space-and-nfc.tsv" << none << "engl"
            << "EN" << QStringList{"1: Council of the EU", "2: customs union"};
        QTest::newRow("NFC, the same word once")
            << "white-space-and-nfc.tsv" << none << "fren"
            << "FR" << QStringList{"1: Café|café", "2: Décision · arrêté", "3: école"};
        QTest::newRow("--split beyond ASCII")
            << "white-space-and-nfc.tsv" << QStringList{"--split", "·"} << "fren"
            << "FR" << QStringList{"1: Café|Café| café", "2: Décision|arrêté", "3: école"};
    }
    void importsWhatSpreadsheetsWrite() {
        QFETCH(QString, file);
        QFETCH(QStringList, options);
        QFETCH(QString, table);
        QFETCH(QString, column);
        QFETCH(QStringList, expected);
        QTemporaryDir dir;
        const DbRun r = importIntoNew(fixturePath(file), options, dir.path());
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QVERIFY2(r.err.isEmpty(), qPrintable(r.err)); // no progress bar when not on a terminal
        QCOMPARE(wordsByConcept(dir.filePath("d.mdb"), table, column), expected);
    }

    // The summary tells per language what came in and what was left out.
    void summaryCountsWhatWasSkipped() {
        QTemporaryDir dir;
        const DbRun r = runDb(
            {"import", "--create", "d.mdb", fixturePath("spreadsheet-semicolon.csv")}, dir.path());
        QCOMPARE(r.exitCode, 0);
        // Four German words in three concepts: Rat, Grundfreiheiten, vier Freiheiten and Zollunion
        // under 7, 8 and 9.
        QVERIFY2(r.out.contains(QRegularExpression("\\nde +4 +3 ")), qPrintable(r.out));
        QVERIFY2(r.out.contains("terms in other languages (es 2)"), qPrintable(r.out));
        QVERIFY2(r.out.contains("note 1"), qPrintable(r.out));
        // The three are 7, 8 and 9, the ids given in the file.
        QVERIFY2(r.out.contains("(3 kept their numbers)"), qPrintable(r.out));
    }

    // Bad files stop the import with exit code 2 and one line naming the file and the line;
    // a --create leaves no file behind.
    void refusesBadFilesNamingTheLine_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("message");
        QTest::newRow("invalid UTF-8") << "invalid-utf8.csv"
                                       << "invalid-utf8.csv:2: not UTF-8 (byte 0xe4 in cell 2); "
                                          "name the file's encoding, e.g. --encoding windows-1252";
        QTest::newRow("windows-1250 not named") << "central-european.csv"
                                                << "central-european.csv:2: not UTF-8";
        QTest::newRow("too few cells") << "wrong-cells.csv"
                                       << "wrong-cells.csv:3: 2 cells where the header names 3";
        QTest::newRow("language twice")
            << "duplicate-language.csv"
            << "duplicate-language.csv:1: the header names the language of 'EN-gb' twice";
        QTest::newRow("id no number") << "bad-id.csv"
                                      << "bad-id.csv:3: 'A-2' is not a concept number";
        QTest::newRow("comments only") << "comments-only.csv"
                                       << "comments-only.csv: the file holds no header line";
        QTest::newRow("quote never closed")
            << "unclosed-quote.csv"
            << "unclosed-quote.csv:2: a quoted field is never closed";
    }
    void refusesBadFilesNamingTheLine() {
        QFETCH(QString, file);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const DbRun r = runDb({"import", "--create", "d.mdb", fixturePath(file)}, dir.path());
        QCOMPARE(r.exitCode, 2);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        QCOMPARE(r.err.count(u'\n'), 1);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    // A failure half-way through leaves an existing dictionary byte for byte as it was.
    void failedImportLeavesTheDictionaryAsItWas() {
        QTemporaryDir dir;
        QCOMPARE(runDb({"import", "--create", "d.mdb", fixturePath("utf16-bom.tsv")}, dir.path())
                     .exitCode,
                 0);
        // This is the state to come back to: the dictionary as the first import left it.
        const QByteArray before = fileHash(dir.filePath("d.mdb"));
        // The first lines are good and written before the bad one is met.
        const DbRun r = runDb({"import", "d.mdb", fixturePath("spreadsheet-semicolon.csv"),
                               fixturePath("wrong-cells.csv")},
                              dir.path());
        QCOMPARE(r.exitCode, 2);
        QCOMPARE(fileHash(dir.filePath("d.mdb")), before);
        // Nor may a journal or working copy stay beside the dictionary.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"d.mdb"});
    }
};

// The program runs as a separate process and the test has no window, so a QCoreApplication is
// enough.
QTEST_GUILESS_MAIN(TestDbCsv)
#include "tst_db_csv.moc"
