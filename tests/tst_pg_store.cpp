// The store on a PostgreSQL server beside the same dictionary in a file: every statement gives
// the same rows on both engines, from the word indexes and from SQL; inserts land alike; the
// database address and lexandor.conf are read strictly and never take a password.
#include "store/command.h"
#include "store/connection.h"
#include "store/copy.h"
#include "store/detail/indexcache.h"
#include "store/detail/indexswitches.h"
#include "store/dictionarycheck.h"
#include "store/error.h"
#include "store/index/parallel.h"
#include "store/language.h"
#include "store/resultset.h"
#include "store/serveraddress.h"
#include "store/statements.h"
#include "store/transaction.h"
#include "tests/support/fixture.h"
#include "tests/support/pgserver.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

using namespace store;

Q_DECLARE_METATYPE(store::Statement)

namespace {

// The store tests' sample (fixture.h) and a concept with LIKE's wildcards inside words.
const QString Source =
    storeSampleSource() + QStringLiteral("8\t100% rate\tStraße\tcœur\tőrző\tij_zer\tźdźbło\n");

const Language& lang(LanguageCode c) {
    return language(c);
}

// Every row of a statement's result, the column names first (as the lists find them: in any
// case).
QList<QStringList> rowsOf(Connection& c, const Statement& s) {
    ResultSet rs(&c);
    rs.setStatement(s);
    rs.open();
    QList<QStringList> out;
    QStringList names;
    for (int col = 0; col < rs.columnCount(); ++col)
        names << rs.columnName(col).toLower();
    out << names;
    for (int r = 0; r < rs.rowCount(); ++r) {
        QStringList row;
        for (int col = 0; col < rs.columnCount(); ++col)
            row << rs.value(r, col);
        out << row;
    }
    return out;
}

// Every table's rows in the order they were added.
QList<QStringList> tablesOf(const std::function<QList<QStringList>(const QString&)>& query) {
    QList<QStringList> out;
    for (const Language& l : languages())
        out << QStringList{l.tableName()}
            << query(QStringLiteral("select connect, %1 from %2 order by rowid")
                         .arg(l.column(), l.tableName()));
    return out << query(QStringLiteral("select connect from maxcon order by connect"));
}

QString failureOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const Error& e) {
        return e.message();
    }
    return QStringLiteral("<no failure>");
}

} // namespace

class TestPgStore final : public QObject {
    Q_OBJECT

    std::unique_ptr<DictionaryFixture> m_file;
    std::unique_ptr<Connection> m_sqlite, m_pg;
    PgServer* m_server = nullptr;

private slots:
    void initTestCase() {
        REQUIRE_PG_SERVER(server);
        m_server = server;
        m_file = std::make_unique<DictionaryFixture>(Source);
        server->createDatabase(QStringLiteral("same"), Source);
        m_sqlite = std::make_unique<Connection>(QStringLiteral("file"));
        m_sqlite->ensureOpen();
        setDatabaseOverride(server->uri(QStringLiteral("same")));
        m_pg = std::make_unique<Connection>(QStringLiteral("server"));
        m_pg->ensureOpen();
        setDatabaseOverride(QString());
    }
    void cleanupTestCase() {
        detail::setIndexedLookups(true);
        setDatabaseOverride(QString());
        m_pg.reset();
        m_sqlite.reset();
    }

    void sameRowsOnBothEngines_data() {
        QTest::addColumn<Statement>("statement");
        const Language& en = lang(LanguageCode::EN);
        const Language& hu = lang(LanguageCode::HU);
        const Language& pl = lang(LanguageCode::PL);
        const Language& de = lang(LanguageCode::DE);
        const Language& fr = lang(LanguageCode::FR);
        const Language& nl = lang(LanguageCode::NL);
        for (const Language& l : languages()) {
            QTest::addRow("list %s", l.codeText) << listLanguageWords(l);
            QTest::addRow("enlargement list %s", l.codeText) << listWordsForEnlargement(l);
            QTest::addRow("translations %s", l.codeText) << listTranslations(l, "4");
            QTest::addRow("concept word %s", l.codeText) << fetchConceptWord(l, "2");
        }
        QTest::newRow("prefix") << searchWords(en, "tax%");
        QTest::newRow("substring") << searchWords(en, "%tax%");
        QTest::newRow("capital pattern") << searchWords(en, "TAX B%");
        QTest::newRow("one character") << searchWords(en, "ta_");
        QTest::newRow("empty pattern") << searchWords(en, "");
        QTest::newRow("Hungarian capitals") << searchWords(hu, "ÁRVÍZ%");
        QTest::newRow("Hungarian ő") << searchWords(hu, "ŐR%");
        QTest::newRow("Polish Ł") << searchWords(pl, "Ł%");
        QTest::newRow("Polish ź inside") << searchWords(pl, "%DŹ%");
        QTest::newRow("percent in the word") << searchWords(en, "100%");
        QTest::newRow("underscore in the word") << searchWords(nl, "ij_%");
        QTest::newRow("German ß") << searchWords(de, "STRA%");
        QTest::newRow("French œ") << searchWords(fr, "CŒ%");
        QTest::newRow("no match") << searchWords(en, "zz%");
        QTest::newRow("translations of no concept") << listTranslations(en, "");
        QTest::newRow("translations of a concept of none") << listTranslations(en, "99");
        QTest::newRow("word under two concepts") << listTranslations(en, "7");
        QTest::newRow("find concept, other case") << findConceptOfWord(en, "TAX");
        QTest::newRow("find concept, accents count") << findConceptOfWord(hu, "árvíztűrő");
        QTest::newRow("find concept, Polish capitals") << findConceptOfWord(pl, "ŁÓDŹ");
        QTest::newRow("find concept, none") << findConceptOfWord(en, "taxes");
        QTest::newRow("listed word's concept") << findConceptOfListedWord(en, "TAX", "7");
        QTest::newRow("listed word's concept, gone") << findConceptOfListedWord(en, "tax", "3");
        QTest::newRow("listed word without concept") << findConceptOfListedWord(en, "tax", "");
        QTest::newRow("highest concept") << readHighestConcept();
        QTest::newRow("highest English concept") << readHighestEnglishConcept();
    }
    void sameRowsOnBothEngines() {
        QFETCH(Statement, statement);
        for (const bool indexed : {true, false}) {
            detail::setIndexedLookups(indexed);
            QList<QStringList> file = rowsOf(*m_sqlite, statement);
            QList<QStringList> server = rowsOf(*m_pg, statement);
            if (statement.id == StatementId::ReadHighestConcept) // an unnamed expression
                file.removeFirst(), server.removeFirst();
            QCOMPARE(server, file);
        }
        detail::setIndexedLookups(true);
    }

    // A large table is read over several sessions at once, each a run of rowids in one
    // snapshot: the rows, their order and the words COPY escapes are those of one session's
    // read and of SQL. Rowids with gaps, rows without a word or concept, tabs, line breaks,
    // backslashes and a word that reads like COPY's null.
    void readOverSeveralSessionsGivesOneSessionsRows() {
        m_server->createDatabase(QStringLiteral("parts"));
        m_server->exec(
            QStringLiteral("parts"),
            QStringLiteral("insert into engl (connect, en) select case when i % 17 = 0 then null "
                           "else i / 3 end, case i % 9 when 0 then null when 1 then E'tab\\there' "
                           "when 2 then E'line\\nbreak ' || i when 3 then E'back\\\\slash\\\\N' "
                           "when 4 then E'\\\\N' when 5 then 'Ärger ' || i when 6 then 'arm' "
                           "when 7 then 'ÁRVÍZ ' || (i % 5) else 'łódź 🙂 ' || i end "
                           "from generate_series(1, 3000) as i"));
        m_server->exec(QStringLiteral("parts"),
                       QStringLiteral("delete from engl where rowid % 7 = 0 or rowid between "
                                      "1000 and 1400"));
        const Language& en = lang(LanguageCode::EN);
        const QList<Statement> statements{listLanguageWords(en), searchWords(en, "%a%"),
                                          searchWords(en, "ár%"), listTranslations(en, "400")};
        auto read = [&](const QString& name) {
            setDatabaseOverride(m_server->uri(QStringLiteral("parts")));
            QList<QStringList> rows;
            {
                Connection c(name); // an index of its own: no other connection holds one
                for (const Statement& s : statements)
                    rows << rowsOf(c, s);
            }
            setDatabaseOverride(QString());
            return rows;
        };
        detail::setFineSplitting(true); // several sessions even for a small table
        const QList<QStringList> parts = read(QStringLiteral("in parts"));
        detail::setFineSplitting(false);
        const QList<QStringList> whole = read(QStringLiteral("whole"));
        detail::setIndexedLookups(false);
        const QList<QStringList> sql = read(QStringLiteral("sql"));
        detail::setIndexedLookups(true);
        QVERIFY(parts.size() > 2000); // the lists are not empty
        QCOMPARE(parts, whole);
        QCOMPARE(whole, sql);
    }

    void insertsLandAlike_data() {
        QTest::addColumn<Statement>("statement");
        QTest::addColumn<QString>("check");
        QTest::newRow("English word") << insertWord(lang(LanguageCode::EN), "9", "tariff")
                                      << "select connect, EN from engl order by rowid";
        QTest::newRow("Hungarian word") << insertWord(lang(LanguageCode::HU), "9", "Őrség")
                                        << "select connect, HU from hung order by rowid";
        QTest::newRow("empty Polish word") << insertWord(lang(LanguageCode::PL), "9", "")
                                           << "select connect, PL from pols order by rowid";
        QTest::newRow("concept") << recordConcept(9) << "select connect from maxcon order by 1";
    }
    void insertsLandAlike() {
        QFETCH(Statement, statement);
        QFETCH(QString, check);
        Command(m_sqlite.get()).execute(statement);
        Command(m_pg.get()).execute(statement);
        QCOMPARE(m_server->query(QStringLiteral("same"), check), m_file->query(check));
        if (statement.language) // and the lists show it at once
            QCOMPARE(rowsOf(*m_pg, listLanguageWords(*statement.language)),
                     rowsOf(*m_sqlite, listLanguageWords(*statement.language)));
    }

    // A row the database's own trigger takes back is reported and nothing of the insert is
    // committed, neither the row nor what the trigger wrote; alone and at New word's commit.
    void rowTheDatabaseDoesNotKeepIsReported_data() {
        QTest::addColumn<QString>("table");
        QTest::newRow("Save word") << "engl";
        QTest::newRow("New word") << "maxcon";
    }
    void rowTheDatabaseDoesNotKeepIsReported() {
        QFETCH(QString, table);
        const QString db = QStringLiteral("kept");
        m_server->createDatabase(db, Source);
        m_server->exec(db, QStringLiteral("CREATE TABLE seen (n integer)"));
        m_server->exec(db, QStringLiteral("CREATE FUNCTION take() RETURNS trigger AS $$ BEGIN "
                                          "INSERT INTO seen VALUES (1); RETURN NULL; END $$ "
                                          "LANGUAGE plpgsql"));
        m_server->exec(db, QStringLiteral("CREATE TRIGGER take BEFORE INSERT ON %1 FOR EACH ROW "
                                          "EXECUTE FUNCTION take()")
                               .arg(table));
        const QString count =
            QStringLiteral("select (select count(*) from %1) + (select count(*) from seen)")
                .arg(table);
        const QList<QStringList> before = m_server->query(db, count);
        setDatabaseOverride(m_server->uri(db));
        Connection c(QStringLiteral("kept"));
        const QString failure = failureOf([&] {
            if (table == QLatin1String("engl")) {
                Command(&c).execute(insertWord(lang(LanguageCode::EN), "9", "tariff"));
                return;
            }
            ResultSet highest(&c);
            highest.setStatement(readHighestConcept());
            WriteTransaction allocation(c);
            highest.open();
            Command(&c).execute(recordConcept(highest.currentValue(0).toInt() + 1));
            allocation.commit();
        });
        setDatabaseOverride(QString());
        QCOMPARE(failure, QStringLiteral("The dictionary did not keep the row just added to %1; "
                                         "nothing was saved")
                              .arg(table));
        QCOMPARE(m_server->query(db, count), before);
    }

    void failedInsertAddsNothing() {
        const QString check = QStringLiteral("select count(*) from engl");
        const QList<QStringList> before = m_server->query(QStringLiteral("same"), check);
        QCOMPARE(failureOf([&] {
                     Command(m_pg.get()).execute(insertWord(lang(LanguageCode::EN), "x", "y"));
                 }),
                 QStringLiteral("'x' is not a valid integer value"));
        QCOMPARE(m_server->query(QStringLiteral("same"), check), before);
    }

    void addressesReadStrictly_data() {
        QTest::addColumn<QString>("uri");
        QTest::addColumn<QString>("parts"); // host|port|db|user|options, or the failure
        QTest::newRow("host, port, database") << "postgresql://db.example.org:5433/lexandor"
                                              << "db.example.org|5433|lexandor||";
        QTest::newRow("user and sslmode") << "postgres://ann@10.0.0.5/team?sslmode=verify-full"
                                          << "10.0.0.5|-1|team|ann|sslmode='verify-full'";
        QTest::newRow("service") << "postgresql:///lexandor?service=team"
                                 << "|-1|lexandor||service='team'";
        QTest::newRow("socket folder") << "postgresql:///d?host=/run/postgresql&connect_timeout=3"
                                       << "/run/postgresql|-1|d||connect_timeout='3'";
        QTest::newRow("quote in a value") << "postgresql:///d?application_name=a'b"
                                          << "|-1|d||application_name='a\\'b'";
        QTest::newRow("password in the user part") << "postgresql://ann:s3cret@h/d"
                                                   << "holds a password";
        QTest::newRow("password option") << "postgresql://h/d?password=s3cret"
                                         << "holds a password";
        QTest::newRow("unknown option") << "postgresql://h/d?colour=red"
                                        << "'colour'";
        QTest::newRow("not a URI") << "host=h dbname=d"
                                   << "not a PostgreSQL URI";
        QTest::newRow("file") << "file:///tmp/data.mdb"
                              << "not a PostgreSQL URI";
        QTest::newRow("bad port") << "postgresql:///d?port=http"
                                  << "no port number";
        QTest::newRow("semicolon") << "postgresql:///d?sslmode=a;b"
                                   << "holds a ';'";
    }
    void addressesReadStrictly() {
        QFETCH(QString, uri);
        QFETCH(QString, parts);
        QString got;
        try {
            const ServerAddress a = ServerAddress::parse(uri);
            got = QStringLiteral("%1|%2|%3|%4|%5")
                      .arg(a.host)
                      .arg(a.port)
                      .arg(a.dbname, a.user, a.connectOptions());
            QCOMPARE(got, parts);
        } catch (const Error& e) {
            QVERIFY2(e.message().contains(parts), qPrintable(e.message()));
            QVERIFY2(!e.message().contains(QLatin1String("s3cret")), "the message shows a secret");
        }
    }

    void configFileNamesTheServer_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("result"); // describe(), or the failure
        QTest::newRow("database") << "# team dictionary\ndatabase = postgresql://h:6543/team\n"
                                  << "database team on h:6543";
        QTest::newRow("service") << "service=team\n"
                                 << "the default database of the service team";
        QTest::newRow("password setting") << "database = postgresql://h/d\npassword = s3cret\n"
                                          << "holds a password";
        QTest::newRow("password in the URI") << "database = postgresql://u:s3cret@h/d\n"
                                             << "holds a password";
        QTest::newRow("unknown setting") << "server = h\n"
                                         << "names the setting 'server'";
        QTest::newRow("no database") << "# nothing\n"
                                     << "names no database";
        QTest::newRow("no equals sign") << "postgresql://h/d\n"
                                        << "not of the form";
    }
    void configFileNamesTheServer() {
        QFETCH(QString, text);
        QFETCH(QString, result);
        DictionaryFixture dir;
        {
            QFile f(serverConfigFileName());
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(text.toUtf8());
        }
        try {
            const std::optional<ServerAddress> a = configuredServer();
            QVERIFY(a);
            QCOMPARE(a->describe(), result);
        } catch (const Error& e) {
            QVERIFY2(e.message().contains(result), qPrintable(e.message()));
            QVERIFY2(!e.message().contains(QLatin1String("s3cret")), "the message shows a secret");
        }
    }

    void withoutConfigTheFileIsUsed() {
        DictionaryFixture dir;
        QVERIFY(!configuredServer());
    }

    // A file to the server and back: the same rows in the same order, and the program reads the
    // copy as it reads the file.
    void copyRoundTrip() {
        DictionaryFixture original(Source);
        m_server->createDatabase(QStringLiteral("copied"), false);
        const QString uri = m_server->uri(QStringLiteral("copied"));
        const CopyCounts there = copyDictionary(original.dataFile(), uri, true);
        QCOMPARE(there.concepts, 8);
        QCOMPARE(there.words[0], 9);
        const QString back = QDir(original.dir()).filePath(QStringLiteral("back.mdb"));
        copyDictionary(uri, back, true);

        const auto fileRows = [&](const QString& sql) { return original.query(sql); };
        const auto serverRows = [&](const QString& sql) {
            return m_server->query(QStringLiteral("copied"), sql);
        };
        QCOMPARE(tablesOf(serverRows), tablesOf(fileRows));
        original.build(Source); // data.mdb anew: back.mdb must equal it
        QFile::rename(original.dataFile(), original.dataFile() + ".orig");
        QFile::rename(back, original.dataFile());
        QCOMPARE(tablesOf(fileRows), tablesOf(serverRows));

        Connection file(QStringLiteral("original")), server(QStringLiteral("copied"));
        file.setFilePath(original.dataFile());
        pointAt(server, uri);
        for (const Language& l : languages())
            QCOMPARE(rowsOf(server, listLanguageWords(l)), rowsOf(file, listLanguageWords(l)));
    }

    void copyRefuses_data() {
        QTest::addColumn<QString>("source"); // "file", "server" or a path
        QTest::addColumn<QString>("target"); // "new file", "file", "tables", "rows", "empty db"
        QTest::addColumn<bool>("create");
        QTest::addColumn<QString>("message");
        QTest::newRow("file exists") << "server"
                                     << "file" << true << "it exists already";
        QTest::newRow("no file, no --create") << "server"
                                              << "new file" << false << "--create makes one";
        QTest::newRow("tables there, --create")
            << "file"
            << "tables" << true << "already holds dictionary tables";
        QTest::newRow("rows there") << "file"
                                    << "rows" << false << "already holds rows in engl";
        QTest::newRow("no tables, no --create")
            << "file"
            << "empty db" << false << "holds no Lexandor dictionary";
        QTest::newRow("no source") << "nothing.mdb"
                                   << "tables" << false << "There is no dictionary nothing.mdb";
        QTest::newRow("password in the URI") << "file"
                                             << "password" << false << "holds a password";
    }
    void copyRefuses() {
        QFETCH(QString, source);
        QFETCH(QString, target);
        QFETCH(bool, create);
        QFETCH(QString, message);
        DictionaryFixture dir(Source);
        const QString db = QStringLiteral("refusing");
        if (target == QLatin1String("rows") || source == QLatin1String("server"))
            m_server->createDatabase(db, Source);
        else
            m_server->createDatabase(db, target == QLatin1String("tables"));
        const QString uri = m_server->uri(db);
        const QString from = source == QLatin1String("file")     ? dir.dataFile()
                             : source == QLatin1String("server") ? uri
                                                                 : source;
        const QString to = target == QLatin1String("file")       ? dir.dataFile()
                           : target == QLatin1String("new file") ? dir.dir() + "/new.mdb"
                           : target == QLatin1String("password")
                               ? QStringLiteral("postgresql://lexandor:s3cret@127.0.0.1/x")
                               : uri;
        const QByteArray before = fileBytes(dir.dataFile());
        const QString failure = failureOf([&] { copyDictionary(from, to, create); });
        QVERIFY2(failure.contains(message), qPrintable(failure));
        QVERIFY(!failure.contains(QLatin1String("s3cret")));
        QCOMPARE(fileBytes(dir.dataFile()), before);
        QVERIFY(!QFile::exists(dir.dir() + "/new.mdb"));
    }

    // Words holding what the server's bulk format uses for itself, as SQLite expressions: the
    // copy to the server and back keeps every one of them as it was.
    void copyKeepsEveryCharacter_data() {
        QTest::addColumn<bool>("create"); // else into empty tables already there
        QTest::newRow("tables made by the copy") << true;
        QTest::newRow("tables there") << false;
    }
    void copyKeepsEveryCharacter() {
        QFETCH(bool, create);
        const char* const words[] = {
            "'a' || char(9) || 'b'",                      // tab
            "'line' || char(10) || 'break'",              // newline
            "'cr' || char(13) || 'crlf' || char(13, 10)", // carriage returns
            "'C:\\path\\'",                               // backslashes, one at the end
            "'\\N'",                                      // the format's null
            "'\\.'",                                      // the format's end of data
            "'\\t\\n\\r\\\\'",                            // its escapes, as text
            "char(9) || '\\' || char(10) || '\\N' || char(13)",
            "''",
            "NULL",
            "' \"quoted\" ''s  '",
            "'Łódź – 🙂 Ω ß'",
        };
        DictionaryFixture dir(Source);
        int number = 20;
        for (const char* word : words) {
            dir.exec(QStringLiteral("insert into engl values (%1, %2)").arg(number).arg(word));
            dir.exec(QStringLiteral("insert into pols values (%1, %2)").arg(number++).arg(word));
        }
        const QString db = QStringLiteral("hostile");
        m_server->createDatabase(db, !create);
        const QString uri = m_server->uri(db);
        copyDictionary(dir.dataFile(), uri, create);
        const auto fileRows = [&](const QString& sql) { return dir.query(sql); };
        const auto serverRows = [&](const QString& sql) { return m_server->query(db, sql); };
        const QList<QStringList> tables = tablesOf(fileRows);
        QCOMPARE(tablesOf(serverRows), tables);
        QVERIFY(tables.contains(QStringList{"21", "line\nbreak"}));
        QVERIFY(tables.contains(QStringList{"29", "<null>"}));

        const QString back = QDir(dir.dir()).filePath(QStringLiteral("back.mdb"));
        copyDictionary(uri, back, true);
        QFile::remove(dir.dataFile());
        QFile::rename(back, dir.dataFile());
        QCOMPARE(tablesOf(fileRows), tables);
    }

    // A word with a NUL character cannot be stored on the server: the copy says so and leaves
    // nothing.
    void copyRefusesNul() {
        DictionaryFixture dir(Source);
        dir.exec(QStringLiteral("insert into germ values (9, CAST(X'5A6F006C6C' AS TEXT))"));
        m_server->createDatabase(QStringLiteral("nul"), false);
        const QString failure = failureOf(
            [&] { copyDictionary(dir.dataFile(), m_server->uri(QStringLiteral("nul")), true); });
        QVERIFY2(failure.contains(QLatin1String("germ holds a NUL character")),
                 qPrintable(failure));
        QCOMPARE(m_server->query(QStringLiteral("nul"),
                                 QStringLiteral("select count(*) from pg_tables where "
                                                "schemaname = 'public'")),
                 QList<QStringList>{{QStringLiteral("0")}});
    }

    // A value the server's tables refuse, late in the copy: nothing is left, not even tables.
    void failedCopyLeavesNothing() {
        DictionaryFixture dir(Source);
        dir.exec(QStringLiteral("insert into pols values ('twelve', 'dwanaście')"));
        m_server->createDatabase(QStringLiteral("failing"), false);
        const QString failure = failureOf([&] {
            copyDictionary(dir.dataFile(), m_server->uri(QStringLiteral("failing")), true);
        });
        QVERIFY2(failure.contains(QLatin1String("twelve")), qPrintable(failure));
        QCOMPARE(m_server->query(QStringLiteral("failing"),
                                 QStringLiteral("select count(*) from pg_tables where "
                                                "schemaname = 'public'")),
                 QList<QStringList>{{QStringLiteral("0")}});
    }

    void copyFromTheCommandLine() {
        DictionaryFixture dir(Source);
        m_server->createDatabase(QStringLiteral("cli"), false);
        QProcess tool;
        tool.start(qEnvironmentVariable("LEXANDOR_BUILD_DIR") + "/tools/db/lexandor-db",
                   {QStringLiteral("copy"), QStringLiteral("--create"), dir.dataFile(),
                    m_server->uri(QStringLiteral("cli"))});
        QVERIFY(tool.waitForFinished(60000));
        QCOMPARE(tool.exitCode(), 0);
        QCOMPARE(QString::fromUtf8(tool.readAllStandardOutput()),
                 m_server->uri(QStringLiteral("cli")) +
                     QStringLiteral(": 8 concepts, words EN 9, FR 8, DE 8, HU 8, NL 8, PL 8\n"));
    }

    void lookupOnTheServer() {
        QProcess tool;
        tool.start(qEnvironmentVariable("LEXANDOR_BUILD_DIR") + "/tools/db/lexandor-db",
                   {QStringLiteral("lookup"), QStringLiteral("--to"), QStringLiteral("pl"),
                    m_server->uri(QStringLiteral("same")), QStringLiteral("hu"),
                    QStringLiteral("ÁRVÍZ")});
        QVERIFY(tool.waitForFinished(60000));
        QCOMPARE(tool.exitCode(), 0);
        QCOMPARE(QString::fromUtf8(tool.readAllStandardOutput()),
                 QStringLiteral("árvíztűrő\tłódź\nÁRVÍZTŰRŐ\tŁÓDŹ\n"));
    }

    // The same findings on the server as in the file it was copied from.
    void checkOnTheServer() {
        DictionaryFixture dir(Source);
        dir.exec(QStringLiteral("insert into engl values (3, 'tax base')"));
        dir.exec(QStringLiteral("insert into germ values (99, 'Zoll')"));
        m_server->createDatabase(QStringLiteral("checked"), false);
        const QString uri = m_server->uri(QStringLiteral("checked"));
        copyDictionary(dir.dataFile(), uri, true);
        const auto texts = [](const QList<CheckFinding>& findings) {
            QStringList out;
            for (const CheckFinding& f : findings)
                out << QStringLiteral("%1: %2 %3")
                           .arg(f.what)
                           .arg(f.count)
                           .arg(f.samples.join(u','));
            return out;
        };
        const QStringList file = texts(checkDictionary(dir.dataFile()));
        QVERIFY2(file.size() >= 2, qPrintable(file.join(u'\n')));
        QCOMPARE(texts(checkDictionary(uri)), file);
    }

    // A read-only connection's session refuses every write, however it is sent, also after
    // connecting again.
    void readOnlyRefusesWrites() {
        Connection c(QStringLiteral("readonly"));
        c.setServer(ServerAddress::parse(m_server->uri(QStringLiteral("same"))));
        c.setReadOnly(true);
        const QString check = QStringLiteral("select count(*) from engl");
        const QList<QStringList> before = m_server->query(QStringLiteral("same"), check);
        QVERIFY(failureOf([&] {
                    Command(&c).execute(insertWord(lang(LanguageCode::EN), "9", "levy"));
                }).contains(QStringLiteral("read-only transaction")));
        QSqlQuery q(c.database());
        QVERIFY(!q.exec(QStringLiteral("INSERT INTO engl (connect, en) VALUES (9, 'x')")));
        QVERIFY(q.lastError().text().contains(QStringLiteral("read-only transaction")));
        QCOMPARE(m_server->query(QStringLiteral("same"), check), before);
        QCOMPARE(rowsOf(c, listLanguageWords(lang(LanguageCode::EN))),
                 rowsOf(*m_sqlite, listLanguageWords(lang(LanguageCode::EN))));
    }

    void socketAddressWorks() {
        setDatabaseOverride(m_server->socketUri(QStringLiteral("same")));
        Connection c(QStringLiteral("socket"));
        const QList<QStringList> rows = rowsOf(c, readHighestEnglishConcept());
        setDatabaseOverride(QString());
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.at(0), QStringList{QStringLiteral("maxofconnect")});
    }
};

QTEST_GUILESS_MAIN(TestPgStore)
#include "tst_pg_store.moc"
