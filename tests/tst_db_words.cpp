// lexandor-db edit, remove and move: the real program on a real file and on a real PostgreSQL
// server, the rows read back; refusals change nothing; a client with the words in memory sees
// the change at its next statement.
#include "store/connection.h"
#include "store/copy.h"
#include "store/resultset.h"
#include "store/statements.h"
#include "tests/support/dbtool.h"
#include "tests/support/pgserver.h"

#include <QtTest>

#include <functional>

namespace {

using Rows = std::function<QList<QStringList>(const QString& sql)>;

// Each table is paired with the one column read from it. The order here sets the order of lines in
// contents(), but both sides of a comparison are sorted, so it does not affect a result.
const char* const Tables[][2] = {{"engl", "EN"}, {"germ", "DE"}, {"pols", "PL"}};

// The words of each table by concept in the order they were added ("engl 3: court|tribunal")
// and maxcon's numbers.
QStringList contents(const Rows& rows) {
    // The same SQL goes to both engines. PostgreSQL has no built-in rowid as SQLite has, so there
    // the tables need a real column of that name for this query to work.
    QStringList out;
    for (const auto& [table, column] : Tables) {
        // QMap walks its keys in ascending order, so the concepts come out by number (7 before
        // 10), while the words inside one concept keep the rowid order of the query.
        QMap<qint64, QStringList> byConcept;
        for (const QStringList& r :
             rows(QStringLiteral("SELECT connect, %1 FROM %2 ORDER BY rowid").arg(column, table)))
            byConcept[r.at(0).toLongLong()] << r.at(1);
        for (auto it = byConcept.begin(); it != byConcept.end(); ++it)
            out << QStringLiteral("%1 %2: %3").arg(table).arg(it.key()).arg(it.value().join(u'|'));
    }
    // maxcon gives one line even when the table is empty, so a row lost or added there shows up as
    // a changed line and not as a missing one.
    QStringList numbers;
    for (const QStringList& r : rows(QStringLiteral("SELECT connect FROM maxcon ORDER BY connect")))
        numbers << r.at(0);
    return out << QStringLiteral("maxcon: ") + numbers.join(u' ');
}

// Two concepts share "court"; the Polish word has letters beyond ASCII in both cases; 5 and 6
// are not in use, 7 is the highest.
const QByteArray Glossary = "id\ten\tde\tpl\n"
                            "1\tDigital Service Act|DSA\tGesetz über digitale Dienste\t\n"
                            "2\tcourt\tGericht\tsąd\n"
                            "3\tcourt|tribunal\tHof\t\n"
                            "4\tŁódź\tStraße\tŁódź\n"
                            "7\tcustoms union\tZollunion\tunia celna\n";

// An empty cell of the glossary makes no row and so no line: concepts 1, 3 and 7 have German
// words, but 1 and 3 have no "pols" line.
const QStringList Before = {"engl 1: Digital Service Act|DSA",
                            "engl 2: court",
                            "engl 3: court|tribunal",
                            "engl 4: Łódź",
                            "engl 7: customs union",
                            "germ 1: Gesetz über digitale Dienste",
                            "germ 2: Gericht",
                            "germ 3: Hof",
                            "germ 4: Straße",
                            "germ 7: Zollunion",
                            "pols 2: sąd",
                            "pols 4: Łódź",
                            "pols 7: unia celna",
                            "maxcon: 1 2 3 4 7"};

// `before` with the lines of `from` replaced by those of `to` (an empty one dropped).
QStringList changed(QStringList lines, const QStringList& from, const QStringList& to) {
    // The two lists are paired by index, so `to` needs an entry for each one in `from`. A line
    // must match in full, and its place is looked up anew each turn because removeAt shifts the
    // lines after it.
    for (qsizetype i = 0; i < from.size(); ++i) {
        const qsizetype at = lines.indexOf(from.at(i));
        Q_ASSERT(at >= 0);
        if (to.at(i).isEmpty())
            lines.removeAt(at);
        else
            lines[at] = to.at(i);
    }
    // A replaced line may now belong elsewhere in the order, so the result is sorted again before
    // it is compared.
    lines.sort();
    return lines;
}

// contents() puts the maxcon line last, whereas sorting puts it between "germ" and "pols".
// Expected and actual lines both pass through a sort so that only their text counts.
QStringList sorted(QStringList lines) {
    lines.sort();
    return lines;
}

} // namespace

class TestDbWords final : public QObject {
    Q_OBJECT

    PgServer* m_server = nullptr;
    // Filled by PgServer::shared with the reason there is no server; it is shown in the failure or
    // in the warning of initTestCase.
    QString m_serverWhy;
    QTemporaryDir m_dir;

    // A fresh dictionary holding the glossary in a file and, when a server runs, in a database.
    void makeDictionaries() {
        // The file left by the row before must go, or its corrections would carry over. On the
        // first call there is nothing to remove, and the result of remove is ignored.
        QFile::remove(m_dir.filePath("d.mdb"));
        const DbRun made = runDb({"import", "--create", "d.mdb", "glossary.tsv"}, m_dir.path());
        // A failing QVERIFY2 returns from this helper only, not from the test that called it. That
        // is why the callers ask currentTestFailed() straight after.
        QVERIFY2(made.exitCode == 0, qPrintable(made.err));
        if (!m_server)
            return;
        m_server->createDatabase(QStringLiteral("words"), false);
        // The server's database is copied from the file just made, so both engines start from the
        // same rows and one list of expected lines serves for both.
        const DbRun copied =
            runDb({"copy", "--create", "d.mdb", m_server->uri("words")}, m_dir.path());
        QVERIFY2(copied.exitCode == 0, qPrintable(copied.err));
    }
    // The dictionary of each engine, with how to read its rows.
    QList<std::pair<QString, Rows>> dictionaries() const {
        // The program is given the bare name "d.mdb" and runs in the temporary directory; the
        // reader runs in the test's own process and needs the full path. The lambda copies that
        // path because it outlives this function.
        const QString file = m_dir.filePath("d.mdb");
        QList<std::pair<QString, Rows>> out{{QStringLiteral("d.mdb"), [file](const QString& sql) {
                                                 return sqliteRows(file, sql);
                                             }}};
        if (m_server)
            out.append({m_server->uri("words"), [this](const QString& sql) {
                            return m_server->query(QStringLiteral("words"), sql);
                        }});
        return out;
    }

private slots:
    void initTestCase() {
        // `missing` tells a machine without PostgreSQL from a server that should have run and did
        // not. The first gives a warning and tests the file only; the second fails the whole run.
        bool missing = false;
        m_server = PgServer::shared(&m_serverWhy, &missing);
        QVERIFY2(m_server || missing, qPrintable(m_serverWhy));
        if (!m_server)
            qWarning("no PostgreSQL server, the file only: %s", qPrintable(m_serverWhy));
        // QFile closes when it goes out of scope at the end of this function, so the glossary is
        // fully written before the first import reads it.
        QFile f(m_dir.filePath("glossary.tsv"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(Glossary);
    }

    // Each correction on a file and on a server: exactly the rows it names change, nothing
    // else; a refusal leaves every row as it was and says why in one line.
    void corrections_data() {
        QTest::addColumn<QStringList>("arguments"); // after the dictionary's place
        QTest::addColumn<QString>("command");
        QTest::addColumn<QStringList>("after"); // empty: refused, unchanged
        QTest::addColumn<QString>("message");   // in the output or the error

        const auto row = [](const char* name, const QString& command, const QStringList& args,
                            const QStringList& after, const QString& message) {
            // The values must follow the order of the addColumn calls, with the arguments before
            // the command, although the lambda takes the command first.
            QTest::newRow(name) << args << command << after << message;
        };
        row("edit a typo", "edit", {"en", "Digital Service Act", "Digital Services Act"},
            changed(Before, {"engl 1: Digital Service Act|DSA"},
                    {"engl 1: Digital Services Act|DSA"}),
            "concept 1: en \"Digital Service Act\" is now \"Digital Services Act\"");
        row("edit, letter case aside", "edit",
            {"EN", "digital SERVICE act", "Digital Services Act"},
            changed(Before, {"engl 1: Digital Service Act|DSA"},
                    {"engl 1: Digital Services Act|DSA"}),
            "is now");
        // The English word of concept 4 is also "Łódź" and must stay: a correction touches only
        // the language it names.
        row("edit, Polish letters in another case", "edit", {"pl", "ŁÓDŹ", "Łódź (miasto)"},
            changed(Before, {"pols 4: Łódź"}, {"pols 4: Łódź (miasto)"}), "is now");
        row("edit, ß in capitals", "edit", {"de", "STRAßE", "Strasse"},
            changed(Before, {"germ 4: Straße"}, {"germ 4: Strasse"}), "is now");
        // Case is ignored letter by letter, so "STRAßE" finds "Straße", but ß is not widened to
        // "ss" and "STRASSE" finds nothing.
        row("edit, ß is not ss", "edit", {"de", "STRASSE", "x"}, {},
            "There is no de word \"STRASSE\"");
        // The corrected word keeps its place before "tribunal", so an edit must not move the row
        // to the end of its concept's words.
        row("edit, the concept named", "edit", {"en", "court", "law court", "--concept", "3"},
            changed(Before, {"engl 3: court|tribunal"}, {"engl 3: law court|tribunal"}),
            "concept 3:");
        row("edit, two concepts have it", "edit", {"en", "court", "law court"}, {},
            "concepts 2, 3; --concept N says which");
        row("edit, not the concept's", "edit", {"en", "court", "x", "--concept", "1"}, {},
            "Concept 1 has no en word \"court\" (concepts 2, 3 have it)");
        row("edit, no such word", "edit", {"de", "Gerichtshof", "x"}, {},
            "There is no de word \"Gerichtshof\"");
        row("edit into a word the concept has", "edit",
            {"en", "court", "tribunal", "--concept", "3"}, {},
            "Concept 3 already has the en word \"tribunal\"");
        row("edit into nothing", "edit", {"en", "DSA", " "}, {}, "The new word is empty");
        row("edit into a control character", "edit", {"en", "DSA", "D\tSA"}, {},
            "control character (U+0009)");
        // This row and the next hold the limit from both sides: 4001 characters are refused, 4000
        // are stored whole.
        row("edit past the longest word", "edit", {"en", "DSA", QString(4001, u'x')}, {},
            "4001 characters long");
        row("edit to the longest word", "edit", {"en", "DSA", QString(4000, u'x')},
            changed(Before, {"engl 1: Digital Service Act|DSA"},
                    {"engl 1: Digital Service Act|" + QString(4000, u'x')}),
            "is now");
        // Editing a word to itself succeeds, so the expected rows are given as Before; an empty
        // list would mean a refusal.
        row("edit as it is", "edit", {"en", "DSA", "DSA"}, Before, "nothing changed");
        row("remove a synonym", "remove", {"en", "DSA"},
            changed(Before, {"engl 1: Digital Service Act|DSA"}, {"engl 1: Digital Service Act"}),
            "concept 1: en \"DSA\" removed");
        // The word is asked for as "hof", and the message gives the stored spelling "Hof". The
        // empty replacement drops the line, while maxcon keeps its 3.
        row("remove a concept's only word", "remove", {"de", "hof"},
            changed(Before, {"germ 3: Hof"}, {""}), "concept 3: de \"Hof\" removed");
        row("remove, two concepts have it", "remove", {"en", "court"}, {}, "--concept N");
        row("remove, the concept named", "remove", {"en", "court", "--concept", "2"},
            changed(Before, {"engl 2: court"}, {""}), "removed");
        row("move into a concept in use", "move",
            {"en", "tribunal", "--concept", "3", "--to-concept", "2"},
            changed(Before, {"engl 2: court", "engl 3: court|tribunal"},
                    {"engl 2: court|tribunal", "engl 3: court"}),
            "en \"tribunal\" moved from concept 3 to concept 2");
        // changed() only replaces or drops lines, so the line of the new concept is appended here,
        // after its sort; corrections() sorts the whole list again. maxcon must gain the 8 as
        // well.
        row("move into a new concept", "move",
            {"en", "tribunal", "--concept", "3", "--to-concept", "8"},
            changed(Before, {"engl 3: court|tribunal", "maxcon: 1 2 3 4 7"},
                    {"engl 3: court", "maxcon: 1 2 3 4 7 8"}) +
                QStringList{"engl 8: tribunal"},
            "moved from concept 3 to the new concept 8");
        // 5 lies below the highest number, 7, and nothing uses it, so it is neither a concept to
        // join nor a number for a new one.
        row("move into a number not in use", "move",
            {"en", "tribunal", "--concept", "3", "--to-concept", "5"}, {},
            "No word and no maxcon row has concept 5; a new concept takes a number above 7");
        row("move where the word is", "move",
            {"en", "court", "--concept", "3", "--to-concept", "2"}, {},
            "Concept 2 already has the en word \"court\"");
        row("move without its concept", "move", {"en", "tribunal", "--to-concept", "2"}, {},
            "move needs --concept N and --to-concept M");
    }
    void corrections() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, command);
        QFETCH(QStringList, after);
        QFETCH(QString, message);
        // Each data row starts from fresh dictionaries, so the rows do not depend on each other or
        // on their order.
        makeDictionaries();
        if (QTest::currentTestFailed())
            return;
        for (const auto& [where, rows] : dictionaries()) {
            // The place of the dictionary goes between the command and its arguments, which lets
            // one data row serve both engines.
            const DbRun r = runDb(QStringList{command, where} + arguments, m_dir.path());
            const QStringList now = sorted(contents(rows));
            if (after.isEmpty()) {
                QVERIFY2(r.exitCode == 2, qPrintable(where + ": " + r.out));
                QVERIFY2(r.err.contains(message), qPrintable(where + ": " + r.err));
                // Exactly one line break means the refusal is a single, finished line.
                QCOMPARE(r.err.count(u'\n'), 1);
                QCOMPARE(now, sorted(Before));
            } else {
                QVERIFY2(r.exitCode == 0, qPrintable(where + ": " + r.err));
                QVERIFY2(r.out.contains(message), qPrintable(where + ": " + r.out));
                QCOMPARE(now, sorted(after));
            }
        }
    }

    // A client holding the words in memory (as a running window or web lookup does) finds the
    // corrected word and the old one no more: on a file at its next statement, on a server at
    // the first statement after its session heard the change (the server tells it at the
    // commit, which may reach it a moment after lexandor-db ends: each statement looks).
    void runningClientsSeeTheChange() {
        makeDictionaries();
        if (QTest::currentTestFailed())
            return;
        for (const auto& [where, rows] : dictionaries()) {
            store::Connection client(QStringLiteral("client"));
            // The client lives in the test's process, not in the temporary directory, so a file
            // name is made a full path; a server's address is passed on as it is.
            store::pointAt(client, where.endsWith(".mdb") ? m_dir.filePath(where) : where);
            // Each call opens a new result set and so runs a new statement, which is the moment
            // the client can notice a change. The words come back as concept and word, such as "3
            // tribunal".
            const auto found = [&](const QString& pattern) {
                store::ResultSet set(&client);
                set.setStatement(
                    store::searchWords(store::language(store::LanguageCode::EN), pattern));
                set.open();
                QStringList words;
                for (int i = 0; i < set.rowCount(); ++i)
                    words << set.value(i, 0) + u' ' + set.value(i, 1);
                return words;
            };
            // These searches come before any correction so that the client has already answered
            // from the old words; otherwise the later ones could pass without any refresh.
            QCOMPARE(found("Digital%"), QStringList{"1 Digital Service Act"});
            QCOMPARE(found("tri%"), QStringList{"3 tribunal"});
            QCOMPARE(runDb({"edit", where, "en", "Digital Service Act", "Digital Services Act"},
                           m_dir.path())
                         .exitCode,
                     0);
            // The macro calls found() again until the lists match or 20 seconds have passed, so
            // each try is a further statement that may pick up the server's notice.
            QTRY_COMPARE_WITH_TIMEOUT(found("Digital%"), QStringList{"1 Digital Services Act"},
                                      20000);
            QCOMPARE(runDb({"move", where, "en", "tribunal", "--concept", "3", "--to-concept", "2"},
                           m_dir.path())
                         .exitCode,
                     0);
            QTRY_COMPARE_WITH_TIMEOUT(found("tri%"), QStringList{"2 tribunal"}, 20000);
            QCOMPARE(runDb({"remove", where, "en", "DSA"}, m_dir.path()).exitCode, 0);
            // "DSA" was the only English word beginning with "DS", so the list must become empty.
            QTRY_COMPARE_WITH_TIMEOUT(found("DS%"), QStringList{}, 20000);
        }
    }
};

// The guiless main starts a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(TestDbWords)
#include "tst_db_words.moc"
