// lexandor-db import's rules: --create, concept numbers, words never twice in one concept, the
// makedict alias, and check.
#include "tests/support/dbtool.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

namespace {

// Stops at a failed open, but QVERIFY only leaves this function: the failure is recorded and the
// calling test still goes on. The file is flushed and closed when f goes out of scope, so the
// whole text is on disk before the caller runs the tool on it.
void write(const QString& path, const QByteArray& text) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text);
}

} // namespace

// Each test works in a temporary directory of its own, so the name d.mdb can be used again and
// again and no test depends on another. The tests write a source, run the tool there with relative
// names, then judge it by exit code, by its text and by reading the tables directly. Exit code 0
// is success, 2 a refused run that leaves the dictionary as it was, and 1 is what check gives when
// it has findings.
class TestDbImport final : public QObject {
    Q_OBJECT

private slots:
    void createNeverReplacesAndPlainImportNeverCreates() {
        QTemporaryDir dir;
        write(dir.filePath("a.csv"), "en\nCouncil\n");
        // The refusal must also leave no file behind, which is why the file's absence is checked
        // below: SQLite creates a missing database when it opens one, so the test for existence
        // has to come before the opening.
        const DbRun missing = runDb({"import", "d.mdb", "a.csv"}, dir.path());
        QCOMPARE(missing.exitCode, 2);
        QVERIFY2(missing.err.contains("there is no dictionary d.mdb (add --create to make one)"),
                 qPrintable(missing.err));
        QVERIFY(!QFile::exists(dir.filePath("d.mdb")));
        QCOMPARE(runDb({"import", "--create", "d.mdb", "a.csv"}, dir.path()).exitCode, 0);
        // Taken before the second --create. Comparing the hash afterwards catches a rewrite of the
        // file even if it would hold the same words again.
        const QByteArray made = fileHash(dir.filePath("d.mdb"));
        const DbRun again = runDb({"import", "--create", "d.mdb", "a.csv"}, dir.path());
        QCOMPARE(again.exitCode, 2);
        QVERIFY2(again.err.contains("d.mdb exists; --create never replaces a file"),
                 qPrintable(again.err));
        QCOMPARE(fileHash(dir.filePath("d.mdb")), made);
        // New word's first number: maxcon holds a row even for an import without ids.
        QCOMPARE(sqliteRows(dir.filePath("d.mdb"), "SELECT connect FROM maxcon"),
                 QList<QStringList>{{"1"}});
    }

    // Into a dictionary in use, numbers start above everything in maxcon and in every table
    // (here a German word numbered above maxcon), and maxcon records each of them.
    void newNumbersAboveEveryNumberInUse() {
        QTemporaryDir dir;
        write(dir.filePath("base.tsv"), "id\ten\tde\n1\tCouncil\tRat\n2\tCommission\tKommission\n");
        QCOMPARE(runDb({"import", "--create", "d.mdb", "base.tsv"}, dir.path()).exitCode, 0);
        write(dir.filePath("stray.tsv"), "id\tde\n90\tstray\n");
        // A word under 90 that maxcon does not know (as another program could leave it).
        QCOMPARE(runDb({"import", "--create", "s.mdb", "stray.tsv"}, dir.path()).exitCode, 0);
        {
            // The block ends the life of db before removeDatabase is called. Qt warns that a
            // connection is still in use, and its queries stop working, if a QSqlDatabase object
            // for it remains at that point.
            const QString name = "stray";
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", name);
            db.setDatabaseName(dir.filePath("d.mdb"));
            QVERIFY(db.open());
            // Only germ gets the number. The highest in maxcon is still 2 while the highest in use
            // is 90, so an import that asked maxcon alone would start at 3 and sooner or later run
            // into the stray word.
            QVERIFY(QSqlQuery(db).exec("INSERT INTO germ VALUES (90, 'stray')"));
            db.close();
        }
        QSqlDatabase::removeDatabase("stray");
        // Two rows share the source's number 1 and one row has none. The first two become concept
        // 91 and the last 92. The source's 1 has nothing to do with concept 1 of the dictionary,
        // so Council gains no words.
        write(dir.filePath("more.csv"),
              "id,en,hu\n1,Parliament,Parlament\n1,MEP,képviselő\n,Court,Bíróság\n");
        const DbRun r = runDb({"import", "d.mdb", "more.csv"}, dir.path());
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QVERIFY2(r.out.contains("new numbers 91 to 92"), qPrintable(r.out));
        // Rows with the same id are one concept; it keeps no number of the source.
        QCOMPARE(wordsByConcept(dir.filePath("d.mdb"), "engl", "EN"),
                 (QStringList{"1: Council", "2: Commission", "91: Parliament|MEP", "92: Court"}));
        // Read in the order of insertion: the two base numbers, then the two new ones. 90 is not
        // added for the stray word, since maxcon records the numbers this import gives out.
        QCOMPARE(sqliteRows(dir.filePath("d.mdb"), "SELECT connect FROM maxcon ORDER BY rowid"),
                 (QList<QStringList>{{"1"}, {"2"}, {"91"}, {"92"}}));
    }

    // Thousands of source numbers into a dictionary in use, each met again later: one concept
    // each, numbered in the order the source first names them.
    void manySourceNumbersMetAgainIntoADictionaryInUse() {
        QTemporaryDir dir;
        write(dir.filePath("base.tsv"), "id\ten\n1\tCouncil\n");
        QCOMPARE(runDb({"import", "--create", "d.mdb", "base.tsv"}, dir.path()).exitCode, 0);
        QByteArray csv = "id,en\n";
        // Spreads the source numbers widely: 1 gives 7919 and 3000 gives 23757000. That is below
        // the modulus, so no two are alike. LL keeps the product in 64 bits.
        const auto id = [](int i) { return QByteArray::number(i * 7919LL % 2147483647); };
        for (int i = 1; i <= 3000; ++i)
            csv += id(i) + ",first " + QByteArray::number(i) + "\n";
        // Going backwards varies the distance between the two meetings: number 3000 comes again in
        // the very next row, number 1 only after 5999 rows.
        for (int i = 3000; i >= 1; --i)
            csv += id(i) + ",again " + QByteArray::number(i) + "\n";
        write(dir.filePath("more.csv"), csv);
        const DbRun r = runDb({"import", "d.mdb", "more.csv"}, dir.path());
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        // Council holds 1, so 3000 source numbers take 2 to 3001. A number not recognised at its
        // second meeting would push the end higher.
        QVERIFY2(r.out.contains("new numbers 2 to 3001"), qPrintable(r.out));
        // Pairs the two words of a concept and ties them to its number: source row i must sit in
        // concept i + 1, so concept 2 holds 'first 1' and 'again 1'. The count reaches 3000 only
        // if each concept has both words and the order of first naming was kept.
        QCOMPARE(sqliteRows(dir.filePath("d.mdb"),
                            "SELECT count(*) FROM engl a JOIN engl b ON a.connect = b.connect "
                            "AND a.EN = 'first ' || (a.connect - 1) "
                            "AND b.EN = 'again ' || (b.connect - 1)"),
                 QList<QStringList>{{"3000"}});
    }

    void aWordIsNeverAddedTwiceToOneConcept() {
        QTemporaryDir dir;
        // Repeats come in three forms: twice in one cell, once more with spaces around it, and
        // again in a later row of the same concept. The bar separates words within a cell. The
        // later row still adds Ministerrat, so a repeated word does not make the rest of its row
        // disappear.
        write(dir.filePath("a.csv"), "id,en,de\n7,Council|Council| Council "
                                     ",Rat\n8,Commission,Kommission\n7,Council,Rat|Ministerrat\n");
        const DbRun r = runDb({"import", "--create", "d.mdb", "a.csv"}, dir.path());
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QCOMPARE(wordsByConcept(dir.filePath("d.mdb"), "engl", "EN"),
                 (QStringList{"7: Council", "8: Commission"}));
        QCOMPARE(wordsByConcept(dir.filePath("d.mdb"), "germ", "DE"),
                 (QStringList{"7: Rat|Ministerrat", "8: Kommission"}));
        // The 3 at the end agrees with the repeats of Council: it is named four times for concept
        // 7 and stored once. The two 2s agree with the two English words and two concepts that
        // remain.
        QVERIFY2(r.out.contains(QRegularExpression("\\nen +2 +2 +0 +0 +3\\n")), qPrintable(r.out));
        QCOMPARE(runDb({"check", "d.mdb"}, dir.path()).exitCode, 0);
    }

    // Kept numbers at the edges of the set that remembers them (its pages hold 4096 numbers),
    // each met twice: one concept each.
    void keptNumbersMetTwiceAreOneConcept() {
        QTemporaryDir dir;
        // 63 and 64 lie on either side of a multiple of 64, 4095 is the last number of the first
        // page and 4096 the first of the second, and 2147483647 is the last slot of the last page.
        // The second round comes in another order and in capitals, so its words are not dropped as
        // repeats and must show up beside the first ones.
        write(dir.filePath("a.csv"), "id,en\n63,a\n64,b\n4095,c\n4096,d\n2147483647,e\n4096,D\n"
                                     "2147483647,E\n63,A\n4095,C\n64,B\n");
        const DbRun r = importIntoNew("a.csv", {}, dir.path());
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        // The concepts are listed in text order, not by value, so 2147483647 stands before 4095.
        QCOMPARE(wordsByConcept(dir.filePath("d.mdb"), "engl", "EN"),
                 (QStringList{"2147483647: e|E", "4095: c|C", "4096: d|D", "63: a|A", "64: b|B"}));
        QVERIFY2(r.out.contains("concepts: 5 (5 kept their numbers)"), qPrintable(r.out));
    }

    // Concept numbers end at 2 147 483 647: the last one is given, one more stops the import
    // with the dictionary as it was.
    void numbersEndAtTheLargestConcept_data() {
        QTest::addColumn<QByteArray>("source");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("the last number") << QByteArray("en\nfirst\n") << 0;
        QTest::newRow("one beyond it") << QByteArray("en\nfirst\nsecond\n") << 2;
    }
    void numbersEndAtTheLargestConcept() {
        QFETCH(QByteArray, source);
        QFETCH(int, exitCode);
        QTemporaryDir dir;
        write(dir.filePath("base.tsv"), "id\ten\n1\tCouncil\n");
        QCOMPARE(runDb({"import", "--create", "d.mdb", "base.tsv"}, dir.path()).exitCode, 0);
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "high");
            db.setDatabaseName(dir.filePath("d.mdb"));
            QVERIFY(db.open());
            // Raises the highest number in use to one below the end without making any word. The
            // next concept gets 2147483647, and the one after it would need 2147483648.
            QVERIFY(QSqlQuery(db).exec("INSERT INTO maxcon VALUES (2147483646)"));
            db.close();
        }
        QSqlDatabase::removeDatabase("high");
        // Taken after the row was put in by hand, so it is the state a refused import has to
        // leave.
        const QByteArray before = fileHash(dir.filePath("d.mdb"));
        write(dir.filePath("more.csv"), source);
        const DbRun r = runDb({"import", "d.mdb", "more.csv"}, dir.path());
        QCOMPARE(r.exitCode, exitCode);
        if (exitCode == 0) {
            QCOMPARE(wordsByConcept(dir.filePath("d.mdb"), "engl", "EN"),
                     (QStringList{"1: Council", "2147483647: first"}));
            return;
        }
        QVERIFY2(r.err.contains("no concept numbers are left above 2147483647"), qPrintable(r.err));
        // The word 'first' would still have had a number, but it is not kept either: the import
        // goes in whole or not at all.
        QCOMPARE(fileHash(dir.filePath("d.mdb")), before);
    }

    void makedictStillBuildsFromItsSource() {
        QTemporaryDir dir;
        // The variable must be set in the test's environment. The path has to be absolute, because
        // the tool runs in the temporary directory.
        const QString source = qEnvironmentVariable("LEXANDOR_SOURCE_DIR") + "/data/eu-terms.tsv";
        // The third argument picks the makedict form, which takes source and target without a
        // command word.
        const DbRun r = runDb({source, "data.mdb"}, dir.path(), "LEXANDOR_MAKEDICT");
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        // value(0) gives an empty list or string when there is no row, so a missing concept 1
        // fails the check below instead of stopping the program on a bad index.
        const QString first =
            sqliteRows(dir.filePath("data.mdb"), "SELECT EN FROM engl WHERE connect = 1")
                .value(0)
                .value(0);
        QVERIFY(!first.isEmpty());
        // The target now exists: without --force it is refused, with it the dictionary is built
        // anew and must still pass check.
        QCOMPARE(runDb({source, "data.mdb"}, dir.path(), "LEXANDOR_MAKEDICT").exitCode, 2);
        QCOMPARE(runDb({"--force", source, "data.mdb"}, dir.path(), "LEXANDOR_MAKEDICT").exitCode,
                 0);
        QCOMPARE(runDb({"check", "data.mdb"}, dir.path()).exitCode, 0);
    }

    void checkFindsWhatIsWrong() {
        QTemporaryDir dir;
        // Commission has no German word, so concept 2 is the first of the two concepts with one
        // language only.
        write(dir.filePath("a.tsv"), "id\ten\tde\n1\tCouncil\tRat\n2\tCommission\t\n");
        QCOMPARE(runDb({"import", "--create", "d.mdb", "a.tsv"}, dir.path()).exitCode, 0);
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "damage");
            db.setDatabaseName(dir.filePath("d.mdb"));
            QVERIFY(db.open());
            QSqlQuery q(db);
            // Each of these rows breaks one rule the import keeps. Council is now twice in concept
            // 1. Concept 9 lies above the highest number in maxcon, which is 2, and having German
            // only it is also the second concept with one language. The French word is nothing but
            // blanks, which count as empty.
            QVERIFY(q.exec("INSERT INTO engl VALUES (1, 'Council')"));
            QVERIFY(q.exec("INSERT INTO germ VALUES (9, 'Gericht')"));
            QVERIFY(q.exec("INSERT INTO fren VALUES (1, '  ')"));
            db.close();
        }
        QSqlDatabase::removeDatabase("damage");
        const DbRun r = runDb({"check", "d.mdb"}, dir.path());
        // Findings give 1, which keeps them apart from the 2 of a run that was refused.
        QCOMPARE(r.exitCode, 1);
        for (const char* finding :
             {"concepts numbered above the highest number in maxcon: 1", "concept 9",
              "the same word twice in one concept (English): 1", "concept 1: 'Council' 2 times",
              "empty words (French): 1", "concepts with words in one language only: 2",
              "concept 2 (EN only)"})
            QVERIFY2(r.out.contains(finding), qPrintable(r.out));
    }
};

// Runs the tests without a GUI application, so no display is needed.
QTEST_GUILESS_MAIN(TestDbImport)
#include "tst_db_import.moc"
