// lexandor-db import and export on a dictionary on a PostgreSQL server: the same rules and the
// same words as with a file, one transaction (nothing of a failed or stopped import remains),
// concept numbers under New word's lock, and running clients see the new words.
#include "store/connection.h"
#include "store/copy.h"
#include "store/resultset.h"
#include "store/statements.h"
#include "tests/support/dbtool.h"
#include "tests/support/pgserver.h"
#include "tests/support/terminal.h"

#include <QDir>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

#include <csignal>
#include <functional>

namespace {

using Rows = std::function<QList<QStringList>(const QString& sql)>;

const char* const Tables[][2] = {{"engl", "EN"}, {"fren", "FR"}, {"germ", "DE"},
                                 {"hung", "HU"}, {"neth", "NL"}, {"pols", "PL"}};

// Every table's words by concept ("engl 2: value added tax|VAT", sorted) and maxcon's numbers:
// what a dictionary holds, alike on both engines. A table that is not there is left out.
QStringList contents(const Rows& rows) {
    QStringList out;
    for (const auto& [table, column] : Tables) {
        QMap<int, QStringList> byConcept;
        QList<QStringList> all;
        try {
            all = rows(
                QStringLiteral("SELECT connect, %1 FROM %2 ORDER BY rowid").arg(column, table));
        } catch (const std::exception&) {
            out << QStringLiteral("no %1").arg(table);
        }
        for (const QStringList& r : all)
            byConcept[r.at(0).toInt()] << r.at(1);
        for (auto it = byConcept.begin(); it != byConcept.end(); ++it)
            out << QStringLiteral("%1 %2: %3").arg(table).arg(it.key()).arg(it.value().join(u'|'));
    }
    QStringList numbers;
    for (const QStringList& r : rows(QStringLiteral("SELECT connect FROM maxcon ORDER BY connect")))
        numbers << r.at(0);
    return out << QStringLiteral("maxcon: ") + numbers.join(u' ');
}

void write(const QString& path, const QByteArray& text) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text);
}

// Ids, synonyms, a repeated word, a concept without id, and every language's own letters.
const QByteArray Csv = "id,en,de,fr,hu,nl,pl\n"
                       "10,Court of Auditors,Rechnungshof,Cour des comptes,Számvevőszék,"
                       "Rekenkamer,Trybunał Obrachunkowy\n"
                       "11,value added tax|VAT|VAT,Mehrwertsteuer,TVA,áfa,btw,podatek VAT\n"
                       ",Łódź region,,,,,łódzkie\n"
                       "11,,Umsatzsteuer,,,,\n";

// `concepts` numbered concepts with a word in every language, some with a synonym.
void writeNumbered(const QString& path, int concepts) {
    QByteArray text = "id\ten\tde\tfr\thu\tnl\tpl\n";
    for (int i = 1; i <= concepts; ++i) {
        const QByteArray n = QByteArray::number(i);
        text += n + "\tword " + n + (i % 7 ? "" : "|term " + n) + "\tWort " + n + "\tmot " + n +
                "\tszó " + n + "\twoord " + n + "\tsłowo " + n + "\n";
    }
    write(path, text);
}

const QString Existing = QStringLiteral("id\tEN\tDE\tPL\n"
                                        "1\ttax\tSteuer\tpodatek\n"
                                        "2\tduty\tZoll\tcło\n");

QString summaryTable(const QString& out) {
    return out.mid(out.indexOf(u'\n') + 1); // all but the line naming the dictionary
}

} // namespace

class TestDbServer final : public QObject {
    Q_OBJECT

    PgServer* m_server = nullptr;
    QTemporaryDir m_dir;

    Rows onServer(const QString& db) const {
        return [this, db](const QString& sql) { return m_server->query(db, sql); };
    }
    Rows inFile(const QString& name) const {
        return [this, name](const QString& sql) { return sqliteRows(m_dir.filePath(name), sql); };
    }
    QString uri(const QString& db) const { return m_server->uri(db); }
    int tableCount(const QString& db) const {
        return m_server
            ->query(db,
                    QStringLiteral("SELECT count(*) FROM pg_tables WHERE schemaname = 'public'"))
            .at(0)
            .at(0)
            .toInt();
    }

    // A database for an import: new and empty (`create`) or in use; what it holds.
    QStringList prepare(const QString& db, bool create) const {
        if (create)
            m_server->createDatabase(db, false);
        else
            m_server->createDatabase(db, Existing);
        return create ? QStringList() : contents(onServer(db));
    }
    QStringList importInto(const QString& db, const QString& source, bool create) const {
        return create ? QStringList{"import", "--create", uri(db), source}
                      : QStringList{"import", uri(db), source};
    }
    // Nothing of a failed import is left: a new database has no tables, one in use its rows.
    void verifyAsBefore(const QString& db, bool create, const QStringList& before) const {
        if (create)
            QCOMPARE(tableCount(db), 0);
        else
            QCOMPARE(contents(onServer(db)), before);
    }

private slots:
    void initTestCase() {
        REQUIRE_PG_SERVER(server);
        m_server = server;
        write(m_dir.filePath("words.csv"), Csv);
    }

    // Into a new database as into a new file: the same words under the same numbers, the same
    // summary.
    void importIntoANewDatabase_data() {
        QTest::addColumn<QString>("source");
        QTest::newRow("CSV") << m_dir.filePath("words.csv");
        QTest::newRow("TBX 2008") << fixturePath("eu-2008.tbx");
        QTest::newRow("TBX v3") << fixturePath("core-v3.tbx");
    }
    void importIntoANewDatabase() {
        QFETCH(QString, source);
        m_server->createDatabase(QStringLiteral("fresh"), false);
        QFile::remove(m_dir.filePath("fresh.mdb"));
        const DbRun file = runDb({"import", "--create", "fresh.mdb", source}, m_dir.path());
        QVERIFY2(file.exitCode == 0, qPrintable(file.err));
        const DbRun server = runDb({"import", "--create", uri("fresh"), source}, m_dir.path());
        QVERIFY2(server.exitCode == 0, qPrintable(server.err));
        QVERIFY2(server.out.startsWith(uri("fresh") + ": imported "), qPrintable(server.out));
        QCOMPARE(summaryTable(server.out), summaryTable(file.out));
        const QStringList there = contents(onServer("fresh"));
        QCOMPARE(there, contents(inFile("fresh.mdb")));
        QVERIFY(there.size() > 3);
        // --create never makes the tables twice.
        const DbRun again = runDb({"import", "--create", uri("fresh"), source}, m_dir.path());
        QCOMPARE(again.exitCode, 2);
        QVERIFY2(again.err.contains("already holds dictionary tables"), qPrintable(again.err));
        QCOMPARE(contents(onServer("fresh")), there);
    }

    // Words holding the marks of the server's bulk format (backslashes, its null and end of
    // data, tabs and line breaks in quoted cells): the same words on the server as in a file.
    void hostileWordsAsInAFile() {
        write(m_dir.filePath("hostile.csv"), "id,en,pl\n"
                                             "1,\"a\tb\",\"C:\\path\\\"\n"
                                             "2,\\N,\\.\n"
                                             "3,\"line\nbreak\",\"cr\r\nlf\"\n"
                                             "4,\\t\\n\\r,end\\\n"
                                             "5,\\,\\\\\n");
        m_server->createDatabase(QStringLiteral("hostile"), false);
        QFile::remove(m_dir.filePath("hostile.mdb"));
        QCOMPARE(runDb({"import", "--create", "hostile.mdb", "hostile.csv"}, m_dir.path()).exitCode,
                 0);
        const DbRun server =
            runDb({"import", "--create", uri("hostile"), "hostile.csv"}, m_dir.path());
        QVERIFY2(server.exitCode == 0, qPrintable(server.err));
        const QStringList there = contents(onServer("hostile"));
        QCOMPARE(there, contents(inFile("hostile.mdb")));
        QVERIFY2(there.contains("pols 1: C:\\path\\"), qPrintable(there.join(u'\n')));
        QVERIFY2(there.contains("engl 2: \\N"), qPrintable(there.join(u'\n')));
    }

    // check on a server finds words holding control characters, another client's, by table,
    // row and concept, as in a file.
    void checkFindsControlCharactersOnAServer() {
        m_server->createDatabase(QStringLiteral("controls"), Existing);
        m_server->exec(QStringLiteral("controls"),
                       QStringLiteral("UPDATE germ SET de = E'Zo\\033[2Jll' WHERE connect = 2"));
        const DbRun r = runDb({"check", uri("controls")}, m_dir.path());
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.out.contains("words holding control characters (German): 1\n"
                                "    germ row 2, concept 2: 'Zo\\x1B[2Jll'"),
                 qPrintable(r.out));
        QVERIFY2(!r.out.contains("not UTF-8"), qPrintable(r.out));
    }

    // A command whose server connection is lost ends with that said, not with a promise to
    // connect again (the server ends the session at the first read of the English words).
    void lostConnectionEndsTheCommand() {
        const QString db = QStringLiteral("lost");
        m_server->createDatabase(db, Existing);
        m_server->exec(db, QStringLiteral("ALTER TABLE engl RENAME TO engl_rows"));
        m_server->exec(db, QStringLiteral("CREATE FUNCTION lexandor_end() RETURNS boolean "
                                          "LANGUAGE sql AS 'SELECT pg_terminate_backend("
                                          "pg_backend_pid())'"));
        m_server->exec(db, QStringLiteral("CREATE VIEW engl AS SELECT * FROM engl_rows "
                                          "WHERE lexandor_end()"));
        const DbRun r = runDb({"lookup", uri(db), "en", "tax"}, m_dir.path());
        QCOMPARE(r.exitCode, 2);
        QVERIFY2(r.err.count(u'\n') == 1, qPrintable(r.err));
        QVERIFY2(r.err.contains("The connection to the dictionary server was lost"),
                 qPrintable(r.err));
        QVERIFY2(!r.err.contains("connects again"), qPrintable(r.err));
    }

    // Into a database in use as into a file in use: new numbers above all in use, recorded in
    // maxcon; and a client that has the words in memory sees the new ones at its next statement.
    void importIntoAnExistingDatabase() {
        m_server->createDatabase(QStringLiteral("inuse"), Existing);
        m_server->exec(QStringLiteral("inuse"), QStringLiteral("INSERT INTO maxcon VALUES (5)"));
        QFile::remove(m_dir.filePath("inuse.mdb"));
        QCOMPARE(runDb({"copy", "--create", uri("inuse"), "inuse.mdb"}, m_dir.path()).exitCode, 0);

        store::Connection client(QStringLiteral("client"));
        store::pointAt(client, uri("inuse"));
        const auto found = [&](const QString& text) {
            store::ResultSet set(&client);
            set.setStatement(store::searchWords(store::language(store::LanguageCode::HU), text));
            set.open();
            return set.rowCount();
        };
        QCOMPARE(found(QStringLiteral("SZÁM%")), 0);

        const DbRun file = runDb({"import", "inuse.mdb", "words.csv"}, m_dir.path());
        QVERIFY2(file.exitCode == 0, qPrintable(file.err));
        const DbRun server = runDb({"import", uri("inuse"), "words.csv"}, m_dir.path());
        QVERIFY2(server.exitCode == 0, qPrintable(server.err));
        QVERIFY2(server.out.contains("new numbers 6 to 8"), qPrintable(server.out));
        QCOMPARE(summaryTable(server.out), summaryTable(file.out));
        const QStringList there = contents(onServer("inuse"));
        QCOMPARE(there, contents(inFile("inuse.mdb")));
        QVERIFY2(there.contains("engl 7: value added tax|VAT"), qPrintable(there.join(u'\n')));
        QVERIFY2(there.contains("maxcon: 1 2 5 6 7 8"), qPrintable(there.join(u'\n')));
        QCOMPARE(found(QStringLiteral("SZÁM%")), 1);
    }

    // A New word holding maxcon's lock: the import waits for it and numbers above its number.
    void importWaitsForNewWord() {
        m_server->createDatabase(QStringLiteral("locked"), Existing);
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), "newword");
            db.setHostName(QStringLiteral("127.0.0.1"));
            db.setPort(m_server->port());
            db.setUserName(m_server->user());
            db.setDatabaseName(QStringLiteral("locked"));
            QVERIFY2(db.open(), qPrintable(db.lastError().text()));
            QSqlQuery q(db);
            QVERIFY(q.exec(QString::fromLatin1(
                "BEGIN; LOCK TABLE maxcon IN EXCLUSIVE MODE; INSERT INTO maxcon VALUES (40)")));
            QProcess import;
            import.setWorkingDirectory(m_dir.path());
            import.start(qEnvironmentVariable("LEXANDOR_DB"),
                         {QStringLiteral("import"), uri("locked"), QStringLiteral("words.csv")});
            QVERIFY(import.waitForStarted());
            QVERIFY2(!import.waitForFinished(1500), import.readAllStandardError().constData());
            QVERIFY(q.exec(QStringLiteral("INSERT INTO engl VALUES (40, 'new word'); COMMIT")));
            QVERIFY(import.waitForFinished(60000));
            QCOMPARE(import.exitCode(), 0);
            QVERIFY(import.readAllStandardOutput().contains("new numbers 41 to 43"));
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("newword"));
        QVERIFY(contents(onServer("locked")).contains("maxcon: 1 2 40 41 42 43"));
    }

    void refusals_data() {
        QTest::addColumn<QStringList>("arguments"); // DB stands for the database's URI
        QTest::addColumn<QString>("database");      // "tables", "empty", "no pols"
        QTest::addColumn<QString>("message");
        QTest::newRow("import, no tables") << QStringList{"import", "DB", "words.csv"} << "empty"
                                           << "holds no Lexandor dictionary";
        QTest::newRow("import, a table missing")
            << QStringList{"import", "DB", "words.csv"} << "no pols"
            << "it has no table pols";
        QTest::newRow("import --create, a table there")
            << QStringList{"import", "--create", "DB", "words.csv"} << "no pols"
            << "already holds dictionary tables";
        QTest::newRow("export, no tables") << QStringList{"export", "DB", "out.csv"} << "empty"
                                           << "holds no Lexandor dictionary";
        QTest::newRow("a password in the URI")
            << QStringList{"import", "postgresql://lexandor:s3cret@127.0.0.1/refused", "words.csv"}
            << "tables"
            << "holds a password";
        QTest::newRow("export, a password in the URI")
            << QStringList{"export", "postgresql://lexandor:s3cret@127.0.0.1/refused", "out.csv"}
            << "tables"
            << "holds a password";
    }
    void refusals() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, database);
        QFETCH(QString, message);
        const QString db = QStringLiteral("refused");
        if (database == QLatin1String("empty"))
            m_server->createDatabase(db, false);
        else
            m_server->createDatabase(db, Existing);
        if (database == QLatin1String("no pols"))
            m_server->exec(db, QStringLiteral("DROP TABLE pols"));
        const QStringList before =
            database == QLatin1String("empty") ? QStringList() : contents(onServer(db));
        arguments.replaceInStrings(QRegularExpression("^DB$"), uri(db));
        const DbRun r = runDb(arguments, m_dir.path());
        QCOMPARE(r.exitCode, 2);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        QVERIFY2(!r.err.contains("s3cret") && !r.out.contains("s3cret"), qPrintable(r.err));
        QCOMPARE(r.err.count(u'\n'), 1);
        if (!before.isEmpty())
            QCOMPARE(contents(onServer(db)), before);
        QVERIFY(!QFile::exists(m_dir.filePath("out.csv")));
    }

    // A bad line late in the source: nothing of the lines before it is in the database, and
    // a new database is left without tables.
    void failureLeavesTheDatabaseUnchanged_data() {
        QTest::addColumn<bool>("create");
        QTest::newRow("into a database in use") << false;
        QTest::newRow("--create") << true;
    }
    void failureLeavesTheDatabaseUnchanged() {
        QFETCH(bool, create);
        QByteArray text = "id,en,pl\n";
        for (int i = 1; i <= 3000; ++i)
            text += QByteArray::number(i) + ",word " + QByteArray::number(i) + ",słowo\n";
        text += "3001,one cell too many,słowo,x\n";
        write(m_dir.filePath("late.csv"), text);
        const QString db = QStringLiteral("failing");
        const QStringList before = prepare(db, create);
        const QStringList arguments = importInto(db, "late.csv", create);
        const DbRun r = runDb(arguments, m_dir.path());
        QCOMPARE(r.exitCode, 2);
        QVERIFY2(r.err.contains("late.csv:3002:"), qPrintable(r.err));
        verifyAsBefore(db, create, before);
    }

    // A file to the server and back: the same concepts and words, and a delimited export of the
    // server's copy is the file's export byte for byte.
    void roundTripThroughTheServer_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QStringList>("options");
        QTest::newRow("CSV") << "out.csv" << QStringList{};
        QTest::newRow("TSV") << "out.tsv" << QStringList{};
        QTest::newRow("TBX 2008") << "out.tbx" << QStringList{};
        QTest::newRow("TBX v3") << "out3.tbx" << QStringList{"--format", "tbx3"};
    }
    void roundTripThroughTheServer() {
        QFETCH(QString, target);
        QFETCH(QStringList, options);
        QFile::remove(m_dir.filePath("original.mdb"));
        QFile::remove(m_dir.filePath("back.mdb"));
        QCOMPARE(
            runDb({"import", "--create", "original.mdb", "words.csv", fixturePath("eu-2008.tbx")},
                  m_dir.path())
                .exitCode,
            0);
        const DbRun out =
            runDb(QStringList{"export", "--force"} + options + QStringList{"original.mdb", target},
                  m_dir.path());
        QVERIFY2(out.exitCode == 0, qPrintable(out.err));
        m_server->createDatabase(QStringLiteral("round"), false);
        const DbRun in = runDb({"import", "--create", uri("round"), target}, m_dir.path());
        QVERIFY2(in.exitCode == 0, qPrintable(in.err));
        const QString again = "again-" + target;
        const DbRun back =
            runDb(QStringList{"export", "--force"} + options + QStringList{uri("round"), again},
                  m_dir.path());
        QVERIFY2(back.exitCode == 0, qPrintable(back.err));
        QCOMPARE(back.out.mid(back.out.indexOf(u':')), out.out.mid(out.out.indexOf(u':')));
        if (!target.endsWith(QLatin1String(".tbx")))
            QCOMPARE(fileHash(m_dir.filePath(again)), fileHash(m_dir.filePath(target)));
        QCOMPARE(runDb({"import", "--create", "back.mdb", again}, m_dir.path()).exitCode, 0);
        QCOMPARE(contents(inFile("back.mdb")), contents(inFile("original.mdb")));
    }

    // More rows than one batch of the server's cursors: the export is the file's, byte for byte.
    void largeExport() {
        writeNumbered(m_dir.filePath("large.tsv"), 10000);
        QFile::remove(m_dir.filePath("large.mdb"));
        QCOMPARE(runDb({"import", "--create", "large.mdb", "large.tsv"}, m_dir.path()).exitCode, 0);
        m_server->createDatabase(QStringLiteral("large"), false);
        QCOMPARE(runDb({"import", "--create", uri("large"), "large.tsv"}, m_dir.path()).exitCode,
                 0);
        const DbRun file = runDb({"export", "--force", "large.mdb", "file.tsv"}, m_dir.path());
        QVERIFY2(file.exitCode == 0, qPrintable(file.err));
        const DbRun server = runDb({"export", "--force", uri("large"), "server.tsv"}, m_dir.path());
        QVERIFY2(server.exitCode == 0, qPrintable(server.err));
        QVERIFY2(server.out.contains("10000 concepts (en 11428,"), qPrintable(server.out));
        QCOMPARE(fileHash(m_dir.filePath("server.tsv")), fileHash(m_dir.filePath("file.tsv")));
    }

    // Stopped by a signal while it writes to the server: the transaction is rolled back.
    void stoppedImportRollsBack_data() {
        QTest::addColumn<bool>("create");
        QTest::newRow("into a database in use") << false;
        QTest::newRow("--create") << true;
    }
    void stoppedImportRollsBack() {
        QFETCH(bool, create);
        // Several of the reader's megabyte pieces, so that the first progress step, where the
        // job is held until the signal comes, is early on the bar.
        if (!QFile::exists(m_dir.filePath("long.tsv")))
            writeNumbered(m_dir.filePath("long.tsv"), 100000);
        const QString db = QStringLiteral("stopped");
        const QStringList before = prepare(db, create);
        const QStringList arguments = importInto(db, "long.tsv", create);
        const HeldJobs held("stop");
        TerminalRun run(arguments, m_dir.path());
        QVERIFY(run.started());
        const QRegularExpressionMatch bar =
            run.waitFor(QRegularExpression("importing \\[[# ]+\\] +(\\d+)%"), 60000);
        QVERIFY2(bar.hasMatch() && bar.captured(1).toInt() <= 60, qPrintable(run.output()));
        run.signal(SIGTERM);
        QCOMPARE(run.finish(60000), 128 + SIGTERM);
        QVERIFY2(run.output().contains("stopped by SIGTERM; nothing was changed"),
                 qPrintable(run.output()));
        verifyAsBefore(db, create, before);
    }
};

QTEST_GUILESS_MAIN(TestDbServer)
#include "tst_db_server.moc"
