// lexandor-db import of TBX files, 2008 and v3, and of hostile XML.
#include "tests/support/dbtool.h"

#include <QtTest>

// Runs the real import on TBX fixtures or generated files, one new temporary folder per test, so
// no test depends on what another left there. Good files are judged by the words read back from
// the dictionary or by the summary on standard output, bad ones by exit code 2, a single line on
// standard error and the absence of a dictionary. Each `_data` method supplies the rows that the
// method of the same name fetches by column name, so the two must change together.
class TestDbTbx final : public QObject {
    Q_OBJECT

private slots:
    // Expected strings read as the concept number, a colon, then the concept's words joined by a
    // bar. The table and the column name one language of the dictionary: hung and HU for
    // Hungarian, engl and EN for English.
    void importsTermBases_data() {
        addImportColumns();
        const QStringList none;
        // IATE-881 is the EU term base's concept 881: kept as that number, as 12 is.
        QTest::newRow("2008: tig, ntig, DOCTYPE")
            << "eu-2008.tbx" << none << "hung"
            << "HU" << QStringList{"881: Számvevőszék|Európai Számvevőszék"};
        QTest::newRow("2008: deprecated kept by default")
            << "eu-2008.tbx" << none << "engl"
            << "EN" << QStringList{"12: customs union", "881: Court of Auditors|ECA"};
        // Read against the row above, which is the same file without the option: ECA is the term
        // that goes, and concept 881 stays with its other word.
        QTest::newRow("2008: --skip-deprecated")
            << "eu-2008.tbx" << QStringList{"--skip-deprecated"} << "engl"
            << "EN" << QStringList{"12: customs union", "881: Court of Auditors"};
        QTest::newRow("2008: --min-reliability")
            << "eu-2008.tbx" << QStringList{"--min-reliability", "3"} << "hung"
            << "HU" << QStringList{"881: Számvevőszék"};
        // The separator is the semicolon alone, yet the expected words carry no blank: "Łódź;
        // Lodz" becomes Łódź and Lodz, so the space after the separator is trimmed.
        QTest::newRow("2008: --split") << "eu-2008.tbx" << QStringList{"--split", ";"} << "pols"
                                       << "PL" << QStringList{"12: Łódź|Lodz"};
        QTest::newRow("2008: no split by default") << "eu-2008.tbx" << none << "pols"
                                                   << "PL" << QStringList{"12: Łódź; Lodz"};
        // A term's reliability is its own, else its language section's, else its entry's.
        const QStringList five{"--min-reliability", "5"};
        // An empty list means that no English word got in. The next row uses the same file and
        // limit and does keep a German word on the entry's value, so the English section's lower
        // value must have overridden the entry's.
        QTest::newRow("reliability: the language's before the entry's")
            << "reliability-levels.tbx" << five << "engl"
            << "EN" << QStringList{};
        QTest::newRow("reliability: the entry's where the language has none")
            << "reliability-levels.tbx" << five << "germ"
            << "DE" << QStringList{"20: Abgabe"};
        QTest::newRow("reliability: the term's before the language's")
            << "reliability-levels.tbx" << five << "hung"
            << "HU" << QStringList{"20: illeték"};
        // The id c5 yields concept 5, as the Dutch row below confirms. The id treaty-2 is not
        // taken as concept 2; its entry gets 6, one past the number kept.
        QTest::newRow("v3 Core: c5 kept, treaty-2 new") << "core-v3.tbx" << none << "fren"
                                                        << "FR" << QStringList{"6: traité"};
        QTest::newRow("v3 Core: Dutch") << "core-v3.tbx" << none << "neth"
                                        << "NL" << QStringList{"5: Verdrag"};
        QTest::newRow("v3 Basic DCT")
            << "basic-v3-dct.tbx" << QStringList{"--skip-deprecated"} << "germ"
            << "DE" << QStringList{"1: Zollunion"};
    }
    // The exit code is checked before the words, so a failed import reports its own error text
    // instead of a puzzling difference between word lists.
    void importsTermBases() {
        QFETCH(QString, file);
        QFETCH(QStringList, options);
        QFETCH(QString, table);
        QFETCH(QString, column);
        QFETCH(QStringList, expected);
        QTemporaryDir dir;
        const DbRun r = importIntoNew(fixturePath(file), options, dir.path());
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QCOMPARE(wordsByConcept(dir.filePath("d.mdb"), table, column), expected);
    }

    void summaryNamesWhatTheDictionaryDoesNotKeep() {
        QTemporaryDir dir;
        const DbRun r = runDb({"import", "--create", "--min-reliability", "3", "--skip-deprecated",
                               "d.mdb", fixturePath("eu-2008.tbx")},
                              dir.path());
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.out.contains("(TBX 2008)"), qPrintable(r.out));
        QVERIFY2(r.out.contains("terms in other languages (es 1, mul 1)"), qPrintable(r.out));
        QVERIFY2(r.out.contains("definition 1") && r.out.contains("subjectField 1") &&
                     r.out.contains("note 1"),
                 qPrintable(r.out));
        // The line break pins the match to the start of the language's row, and the trailing blank
        // stops a final 1 from matching 10 or more. The gaps match one or more spaces, so column
        // widths may change without breaking the test.
        QVERIFY2(r.out.contains(QRegularExpression("\\nen +2 +2 +0 +1 ")), qPrintable(r.out));
        QVERIFY2(r.out.contains(QRegularExpression("\\nhu +1 +1 +0 +1 ")), qPrintable(r.out));
    }

    // A file of several megabytes, which the reader cuts into pieces read at once: every entry
    // in, or a fault in the last one named at its line, and no file left.
    void readsLargeFilesAsAWhole_data() {
        QTest::addColumn<QByteArray>("lastTerm");
        QTest::addColumn<QString>("message");
        QTest::newRow("every entry") << QByteArray("the last word") << "";
        QTest::newRow("entity in the last entry")
            << QByteArray("&nbsp;")
            << "big.tbx:30004: termEntry 'c30000': reference to the entity &nbsp; refused";
        QTest::newRow("element not closed in the last entry")
            << QByteArray("<hi>last")
            << "big.tbx:30004: termEntry 'c30000': not well-formed XML: Opening and ending tag "
               "mismatch.";
    }
    void readsLargeFilesAsAWhole() {
        QFETCH(QByteArray, lastTerm);
        QFETCH(QString, message);
        QTemporaryDir dir;
        QFile f(dir.filePath("big.tbx"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                "<!DOCTYPE martif SYSTEM \"TBXcoreStructV02.dtd\">\n"
                "<martif type=\"TBX\" xml:lang=\"en\">\n<text><body>\n");
        // Only the English term of the last entry varies between rows. The Hungarian terms carry
        // their entry's number, which the final query uses to match words to concepts.
        for (int i = 1; i <= 30000; ++i) {
            const QByteArray n = QByteArray::number(i);
            f.write("<termEntry id=\"c" + n + "\"><langSet xml:lang=\"en\"><tig><term>" +
                    (i == 30000 ? lastTerm : "word " + n) +
                    "</term></tig></langSet><langSet xml:lang=\"hu\"><tig><term>szó " + n +
                    " ő</term></tig></langSet></termEntry>\n");
        }
        f.write("</body></text></martif>\n");
        f.close();
        // The shift binds tighter than the comparison, so the limit is 4 MiB, or 4194304 bytes.
        // Entries of about 170 bytes bring the file to some 5 MB; shortening them or lowering
        // their number could drop it below the size this test is about.
        QVERIFY(f.size() > 4 << 20);
        const DbRun r = runDb({"import", "--create", "d.mdb", "big.tbx"}, dir.path());
        if (!message.isEmpty()) {
            QCOMPARE(r.exitCode, 2);
            QVERIFY2(r.err.contains(": " + message), qPrintable(r.err));
            QCOMPARE(r.err.count(u'\n'), 1);
            QVERIFY(!QFile::exists(dir.filePath("d.mdb")));
            return;
        }
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        const QString d = dir.filePath("d.mdb");
        QCOMPARE(sqliteRows(d, "SELECT count(*), min(connect), max(connect) FROM engl"),
                 (QList<QStringList>{{"30000", "1", "30000"}}));
        QCOMPARE(sqliteRows(d, "SELECT connect, EN FROM engl WHERE connect IN (1, 12345, 30000) "
                               "ORDER BY connect"),
                 (QList<QStringList>{
                     {"1", "word 1"}, {"12345", "word 12345"}, {"30000", "the last word"}}));
        // Each word is rebuilt in SQL from its own concept number, so an entry lost, or a term
        // filed under another entry's concept, lowers the count below 30000.
        QCOMPARE(sqliteRows(d, "SELECT count(*) FROM hung WHERE HU = 'szó ' || connect || ' ő'"),
                 QList<QStringList>{{"30000"}});
    }

    // Hostile and broken XML: exit 2 at once, one line naming the file and line, no file left.
    void refusesHostileXml_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("message");
        QTest::newRow("billion laughs")
            << "billion-laughs.tbx"
            << "billion-laughs.tbx:13: the DOCTYPE declares entities, which are refused";
        QTest::newRow("external entity") << "external-entity.tbx"
                                         << "external-entity.tbx:2: the DOCTYPE declares entities";
        QTest::newRow("undeclared entity")
            << "undeclared-entity.tbx"
            << "undeclared-entity.tbx:3: termEntry '1': reference to the entity &nbsp; refused";
        QTest::newRow("not well-formed") << "broken.tbx"
                                         << "broken.tbx:4: termEntry '2': not well-formed XML";
        QTest::newRow("no TBX root")
            << "not-tbx.xml"
            << "not-tbx.xml:2: XML whose root element is <html>, not a TBX file";
    }
    // The expected text starts at the file's bare name and is searched for inside the error, so
    // the folder of the fixtures may stand before it.
    void refusesHostileXml() {
        QFETCH(QString, file);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const DbRun r = runDb({"import", "--create", "d.mdb", fixturePath(file)}, dir.path());
        QCOMPARE(r.exitCode, 2);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        QCOMPARE(r.err.count(u'\n'), 1);
        // Expanding the billion laughs takes minutes and gigabytes; a refusal reads a few lines.
        // The bound names the first, it asks no speed of a sound refusal.
        QVERIFY2(r.ms < 30000, qPrintable(QString::number(r.ms)));
        // Hidden files are listed as well, so a temporary file left under a dotted name fails the
        // test just as a half-made d.mdb would.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }
};

QTEST_GUILESS_MAIN(TestDbTbx)
#include "tst_db_tbx.moc"
