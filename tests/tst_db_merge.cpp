// lexandor-db import --merge: a glossary brought in again over the dictionary it came from
// joins the concepts there instead of doubling them, on a file and on a PostgreSQL server.
#include "tests/support/dbtool.h"
#include "tests/support/pgserver.h"

#include <QtTest>

#include <functional>

namespace {

using Rows = std::function<QList<QStringList>(const QString& sql)>;

// Each word table with the name of its word column. Both helpers below walk this list, so words in
// other languages are not compared by these tests.
const char* const Tables[][2] = {{"engl", "EN"}, {"germ", "DE"}, {"fren", "FR"}};

// Every row of the word tables and maxcon as stored: rowid, concept, word.
QStringList rowsOf(const Rows& rows) {
    // The rowid is part of each line, so a row deleted and put in again shows up as a change even
    // when its word is the same. "germ 2 85 Zollunion" is table, rowid, concept and word.
    QStringList out;
    for (const auto& [table, column] : Tables)
        for (const QStringList& r :
             rows(QStringLiteral("SELECT rowid, connect, %1 FROM %2 ORDER BY rowid")
                      .arg(column, table)))
            out << QStringLiteral("%1 %2").arg(table, r.join(u' '));
    // Ordered by number, so the result does not depend on the order in which the numbers were
    // recorded.
    for (const QStringList& r : rows(QStringLiteral("SELECT connect FROM maxcon ORDER BY connect")))
        out << QStringLiteral("maxcon %1").arg(r.at(0));
    return out;
}

// The words by concept ("engl 2: value added tax|VAT"), sorted.
QStringList wordsOf(const Rows& rows) {
    QStringList out;
    for (const auto& [table, column] : Tables) {
        // Rows arrive by rowid, so the words of a concept keep their stored order: a new synonym
        // must stand after the old ones to match what the tests expect.
        QMap<qint64, QStringList> byConcept;
        for (const QStringList& r :
             rows(QStringLiteral("SELECT connect, %1 FROM %2 ORDER BY rowid").arg(column, table)))
            byConcept[r.at(0).toLongLong()] << r.at(1);
        for (auto it = byConcept.begin(); it != byConcept.end(); ++it)
            out << QStringLiteral("%1 %2: %3").arg(table).arg(it.key()).arg(it.value().join(u'|'));
    }
    // Text order, which is why the tests sort the lists they compare with.
    out.sort();
    return out;
}

void write(const QString& path, const QByteArray& text) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text);
}

// Concept 1 has synonyms to be met in other letter case, and concept 3 has ß. Tax and duty are
// separate concepts, so that a later release naming both in one entry meets two. An empty cell at
// the end of a row means no word in that language.
const QByteArray Release1 = "id\ten\tde\tfr\n"
                            "1\tvalue added tax|VAT\tMehrwertsteuer\tTVA\n"
                            "2\tcustoms union\tZollunion\tunion douanière\n"
                            "3\tStraße\tStraße\t\n"
                            "4\ttax\tSteuer\t\n"
                            "5\tduty\tZoll\t\n";

// A TBX release of the EU's term base: entries with ids "IATE-n", each term in a tig.
QByteArray tbx(const QList<std::pair<int, QStringList>>& entries) {
    // Languages and words are written in the order given, which lets a test swap them. Words go in
    // as they are, without XML escaping, so callers must not pass & or <.
    QByteArray out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<martif type=\"TBX\" "
                     "xml:lang=\"en\"><text><body>\n";
    for (const auto& [id, languages] : entries) {
        out += "<termEntry id=\"IATE-" + QByteArray::number(id) + "\">";
        for (const QString& l : languages) { // "en:word|word"
            // Everything before the first colon is the language, everything after it the words.
            // "en:Digital Services Act|DSA" gives one langSet for en with two tigs.
            out += "<langSet xml:lang=\"" + l.section(u':', 0, 0).toUtf8() + "\">";
            for (const QString& w : l.section(u':', 1).split(u'|'))
                out += "<tig><term>" + w.toUtf8() + "</term></tig>";
            out += "</langSet>";
        }
        out += "</termEntry>\n";
    }
    return out + "</body></text></martif>\n";
}

} // namespace

// The tests that change a dictionary run over pairs of a place and a reader: the place is handed
// to the tool as its argument, the reader runs SQL there to see what was stored. The file is
// always among them, the server only when m_server is set, and both must end up the same. Rows are
// read before and after a run and compared.
class TestDbMerge final : public QObject {
    Q_OBJECT

    PgServer* m_server = nullptr;
    QTemporaryDir m_dir;

    // The dictionary made of the first release in a file and, when a server runs, a database.
    QList<std::pair<QString, Rows>> dictionaries() {
        QList<std::pair<QString, Rows>> out;
        // --create refuses an existing file, and each call has to begin again from the first
        // release, whatever the last test did to it.
        QFile::remove(m_dir.filePath("d.mdb"));
        const DbRun made = runDb({"import", "--create", "d.mdb", "release1.tsv"}, m_dir.path());
        // QVERIFY cannot be used in a function that returns a value, so a failure is only reported
        // here; the checks of the calling test then fail on what they find.
        if (made.exitCode != 0)
            qWarning("%s", qPrintable(made.err));
        const QString file = m_dir.filePath("d.mdb");
        // The path is captured by value, because the reader is used after this function has
        // returned.
        out.append({file, [file](const QString& sql) { return sqliteRows(file, sql); }});
        if (m_server) {
            m_server->createDatabase(QStringLiteral("merge"), false);
            // Copied from the file just made, so both places start with the same concepts and
            // numbers.
            if (runDb({"copy", "--create", "d.mdb", m_server->uri("merge")}, m_dir.path())
                    .exitCode != 0)
                qWarning("copy to the server failed");
            out.append({m_server->uri("merge"), [this](const QString& sql) {
                            return m_server->query(QStringLiteral("merge"), sql);
                        }});
        }
        return out;
    }

private slots:
    void initTestCase() {
        QString why;
        bool missing = false;
        m_server = PgServer::shared(&why, &missing);
        // There are two ways to have no server. If it is merely missing, the tests go on with the
        // file alone; if it is there but could not be used, this fails with the reason.
        QVERIFY2(m_server || missing, qPrintable(why));
        write(m_dir.filePath("release1.tsv"), Release1);
    }

    // The same file once more: not a row changes (rowids, numbers, words), and the summary
    // says every concept was joined. --dry-run says the same and changes nothing either.
    void sameFileAgainChangesNothing_data() {
        QTest::addColumn<QStringList>("options");
        QTest::newRow("--merge en") << QStringList{"--merge", "en"};
        QTest::newRow("--merge en,de, dry run") << QStringList{"--merge", "en,de", "--dry-run"};
    }
    void sameFileAgainChangesNothing() {
        QFETCH(QStringList, options);
        for (const auto& [where, rows] : dictionaries()) {
            const QStringList before = rowsOf(rows);
            // Only a file can be hashed. The empty value stands for the server and skips the
            // comparison further down.
            const QByteArray hash = where.endsWith(".mdb") ? fileHash(where) : QByteArray();
            const DbRun r = runDb(
                QStringList{"import"} + options + QStringList{where, "release1.tsv"}, m_dir.path());
            QVERIFY2(r.exitCode == 0, qPrintable(r.err));
            // All five concepts of the release find themselves. Tax and duty match one concept
            // each, so neither is a conflict.
            QVERIFY2(r.out.contains("merged: 0 concepts added, 5 joined to concepts there, 0 "
                                    "conflicts"),
                     qPrintable(r.out));
            QCOMPARE(rowsOf(rows), before);
            if (options.contains("--dry-run")) {
                QVERIFY2(r.out.contains("dry run: nothing was changed"), qPrintable(r.out));
                // Bytes are compared only for the dry run. A real run is held to the same rows,
                // not to an identical file.
                if (!hash.isEmpty())
                    QCOMPARE(fileHash(where), hash);
            }
        }
    }

    // A newer release: synonyms and translations join their concepts (letter case aside, ß and
    // ss two words as in the search), a new concept gets a new number, a concept equal to two
    // there is left out and reported, nothing doubled.
    void newerReleaseJoins() {
        // Concept by concept: 1 matches through its tax and VAT words whatever their case, so only
        // 'VAT rate' and MwSt are new. 2 gains UD. 3 is spelled with ss, matches nothing and
        // becomes 6. 4 names both tax and duty, which are concepts 4 and 5, and is left out. 6 is
        // new and becomes 7, since the source's own numbers do not count here. That makes two
        // added, two joined and one conflict.
        write(m_dir.filePath("release2.tsv"),
              "id\ten\tde\tfr\n"
              "1\tVALUE ADDED TAX|vat|VAT rate\tMehrwertsteuer|MwSt\tTVA\n"
              "2\tcustoms union\t\tunion douanière|UD\n"
              "3\tStrasse\tStrasse\t\n"
              "4\ttax|duty\tAbgabe\t\n"
              "6\tcourt\tGericht\ttribunal\n");
        for (const auto& [where, rows] : dictionaries()) {
            // The dry run goes first on the same dictionary. Had it stored anything, the real run
            // after it would find its new concepts already there and report other figures.
            const DbRun dry = runDb({"import", "--merge", "en", "--dry-run", where, "release2.tsv"},
                                    m_dir.path());
            QVERIFY2(dry.exitCode == 0, qPrintable(dry.err));
            const DbRun r = runDb({"import", "--merge", "en", where, "release2.tsv"}, m_dir.path());
            QVERIFY2(r.exitCode == 0, qPrintable(r.err));
            const QString merged = "merged: 2 concepts added, 2 joined to concepts there, 1 "
                                   "conflicts\n  conflict, left out: tax (concepts 4, 5)\n";
            QVERIFY2(r.out.contains(merged), qPrintable(r.out));
            // Apart from the first line, the two reports must be the same to the letter, with one
            // closing line more in the dry run.
            QCOMPARE(dry.out.mid(dry.out.indexOf(u'\n')),
                     r.out.mid(r.out.indexOf(u'\n')) + "dry run: nothing was changed\n");
            // Abgabe is nowhere in this list: a concept in conflict leaves none of its words
            // behind, not even those in a language that was not compared.
            QStringList expected{"engl 1: value added tax|VAT|VAT rate",
                                 "germ 1: Mehrwertsteuer|MwSt",
                                 "fren 1: TVA",
                                 "engl 2: customs union",
                                 "germ 2: Zollunion",
                                 "fren 2: union douanière|UD",
                                 "engl 3: Straße",
                                 "germ 3: Straße",
                                 "engl 4: tax",
                                 "germ 4: Steuer",
                                 "engl 5: duty",
                                 "germ 5: Zoll",
                                 "engl 6: Strasse",
                                 "germ 6: Strasse",
                                 "engl 7: court",
                                 "germ 7: Gericht",
                                 "fren 7: tribunal"};
            expected.sort();
            QCOMPARE(wordsOf(rows), expected);
            // The highest number given out must be recorded as well, or a later import could not
            // rely on maxcon.
            QVERIFY2(rowsOf(rows).contains("maxcon 7"), qPrintable(rowsOf(rows).join(u'\n')));
        }
    }

    // A newer release over the dictionary --create made of the older one: the numbers are the
    // sources' ids, a changed concept gets the new words, an unchanged one keeps its rows as
    // they were, a new id is a new concept of its number, and with --prune a concept the
    // release no longer has loses its words. The export writes the ids again.
    void updateBringsANewerRelease_data() {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<bool>("pruned");
        // Without --prune the missing concept 90 does not enter the figures at all; the row below
        // differs only in counting it as removed.
        QTest::newRow("--update") << QStringList{"--update"}
                                  << "updated: 1 concepts added, 1 replaced, 1 unchanged, 0 removed"
                                  << false;
        QTest::newRow("--update --prune")
            << QStringList{"--update", "--prune"}
            << "updated: 1 concepts added, 1 replaced, 1 unchanged, 1 removed" << true;
    }
    void updateBringsANewerRelease() {
        QFETCH(QStringList, options);
        QFETCH(QString, summary);
        QFETCH(bool, pruned);
        write(m_dir.filePath("a.tbx"),
              tbx({{84, {"en:Digital Service Act", "de:Gesetz über digitale Dienste"}},
                   {85, {"en:customs union", "de:Zollunion"}},
                   {90, {"en:court", "de:Gericht"}}}));
        // Against the first release: 84 has a corrected English term and a new synonym, 85 has the
        // same words with its languages in the other order and must count as unchanged, 90 is gone
        // and 91 is new.
        write(m_dir.filePath("b.tbx"),
              tbx({{84, {"en:Digital Services Act|DSA", "de:Gesetz über digitale Dienste"}},
                   {85, {"de:Zollunion", "en:customs union"}},
                   {91, {"en:tribunal"}}}));
        // Left over from the data row before, and --create would refuse it.
        QFile::remove(m_dir.filePath("u.mdb"));
        const DbRun made = runDb({"import", "--create", "u.mdb", "a.tbx"}, m_dir.path());
        QVERIFY2(made.exitCode == 0, qPrintable(made.err));
        const QString file = m_dir.filePath("u.mdb");
        QList<std::pair<QString, Rows>> places{
            {file, [file](const QString& sql) { return sqliteRows(file, sql); }}};
        if (m_server) {
            // A database of its own, apart from the one dictionaries() fills.
            m_server->createDatabase(QStringLiteral("update"), false);
            QCOMPARE(runDb({"copy", "--create", "u.mdb", m_server->uri("update")}, m_dir.path())
                         .exitCode,
                     0);
            places.append({m_server->uri("update"), [this](const QString& sql) {
                               return m_server->query(QStringLiteral("update"), sql);
                           }});
        }
        for (const auto& [where, rows] : places) {
            const QStringList before = rowsOf(rows);
            // The update finds concepts by number, so the ids must have been kept when the
            // dictionary was made: IATE-84 has to be concept 84. Checked first, so that a failure
            // here is not mistaken for one of the update.
            QVERIFY2(before.contains("maxcon 84") && before.contains("maxcon 90"),
                     qPrintable(before.join(u'\n')));
            const DbRun dry =
                runDb(QStringList{"import"} + options + QStringList{"--dry-run", where, "b.tbx"},
                      m_dir.path());
            QVERIFY2(dry.exitCode == 0, qPrintable(dry.err));
            QVERIFY2(dry.out.contains(summary), qPrintable(dry.out));
            // The dry run gave the summary of the real one, yet not a row may have moved before
            // the real run starts.
            QCOMPARE(rowsOf(rows), before);
            const DbRun r =
                runDb(QStringList{"import"} + options + QStringList{where, "b.tbx"}, m_dir.path());
            QVERIFY2(r.exitCode == 0, qPrintable(r.err));
            QVERIFY2(r.out.contains(summary), qPrintable(r.out));
            // 'Digital Service Act' is gone from 84. An update replaces the words of a changed
            // concept, where --merge would have kept the old term beside the new ones.
            QStringList expected{"engl 84: Digital Services Act|DSA",
                                 "germ 84: Gesetz über digitale Dienste", "engl 85: customs union",
                                 "germ 85: Zollunion", "engl 91: tribunal"};
            if (!pruned)
                expected << "engl 90: court"
                         << "germ 90: Gericht";
            expected.sort();
            QCOMPARE(wordsOf(rows), expected);
            const QStringList after = rowsOf(rows);
            // The blanks on both sides pick the concept's number out of a line such as "engl 2 85
            // customs union". The line "maxcon 85" ends with the number and is not picked.
            for (const QString& row : before) // concept 85's rows exactly as they were
                if (row.contains(" 85 "))
                    QVERIFY2(after.contains(row), qPrintable(row));
            // Replacing the words of 84 must not record its number a second time.
            QVERIFY2(after.contains("maxcon 91") && after.count("maxcon 84") == 1,
                     qPrintable(after.join(u'\n')));
            // The same release again changes nothing.
            const DbRun again =
                runDb(QStringList{"import"} + options + QStringList{where, "b.tbx"}, m_dir.path());
            // The three are 84, 85 and 91. With --prune, 90 lost its words in the first run, so
            // there is nothing left to remove.
            QVERIFY2(again.out.contains("updated: 0 concepts added, 0 replaced, 3 unchanged, 0 "
                                        "removed"),
                     qPrintable(again.out));
            QCOMPARE(rowsOf(rows), after);
        }
        // Only the file is exported, after the loop has updated it. --force is needed because the
        // second data row finds out.tbx from the first.
        QVERIFY(runDb({"export", "u.mdb", "out.tbx", "--force"}, m_dir.path()).exitCode == 0);
        QFile out(m_dir.filePath("out.tbx"));
        QVERIFY(out.open(QIODevice::ReadOnly));
        const QByteArray exported = out.readAll();
        // Without a prefix given, an id is the letter c and the concept's number.
        QVERIFY2(exported.contains("id=\"c84\"") && exported.contains("id=\"c91\""),
                 exported.constData());
        // With the EU term base's own ids, which a new dictionary made of the export keeps.
        QVERIFY(
            runDb({"export", "--force", "--id-prefix", "IATE-", "u.mdb", "iate.tbx"}, m_dir.path())
                .exitCode == 0);
        QFile iate(m_dir.filePath("iate.tbx"));
        QVERIFY(iate.open(QIODevice::ReadOnly));
        QVERIFY(iate.readAll().contains("<termEntry id=\"IATE-84\">"));
        QFile::remove(m_dir.filePath("again.mdb"));
        QCOMPARE(runDb({"import", "--create", "again.mdb", "iate.tbx"}, m_dir.path()).exitCode, 0);
        const QString again = m_dir.filePath("again.mdb");
        // Compares words by concept number and leaves rowids out, since a dictionary made anew may
        // store its rows in another order. Equal lists show that the numbers survive the way out
        // through the ids and back in.
        QCOMPARE(wordsOf([again](const QString& sql) { return sqliteRows(again, sql); }),
                 wordsOf([file](const QString& sql) { return sqliteRows(file, sql); }));
    }

    // --merge is for a dictionary in use.
    void mergeRefusedWithCreate() {
        // release1.tsv exists and new.mdb does not, so the two options together are the only
        // reason to refuse.
        const DbRun r =
            runDb({"import", "--create", "--merge", "en", "new.mdb", "release1.tsv"}, m_dir.path());
        QCOMPARE(r.exitCode, 2);
        QVERIFY2(r.err.contains("--merge joins concepts of a dictionary in use"),
                 qPrintable(r.err));
        // The refusal comes before anything is created.
        QVERIFY(!QFile::exists(m_dir.filePath("new.mdb")));
    }
};

QTEST_GUILESS_MAIN(TestDbMerge)
#include "tst_db_merge.moc"
