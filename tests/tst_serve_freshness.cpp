// What lexandor-serve answers after other programs change the dictionary under it: the real
// server over a file of more rows than a statement waits to read afresh (150 001), changed
// through SQLite by this test as another program, and over a throwaway PostgreSQL database
// changed by another client.
#include "tests/support/fixture.h"
#include "tests/support/pgserver.h"
#include "tests/support/rows.h"
#include "tests/support/serveprocess.h"
#include "tools/dictbuilder.h"

#include <QtTest>

#include <memory>

#include <signal.h>
#include <unistd.h>

namespace {

constexpr int LargeRows = 150000; // above every threshold of the store (100 000 rows)

// LargeRows English words "term N" and one "zzalpha", concept by concept.
tools::Source largeSource() {
    tools::Source s;
    for (int i = 1; i <= LargeRows + 1; ++i) {
        s.words["EN"].append(tools::WordRow{
            i, i <= LargeRows ? QStringLiteral("term %1").arg(i) : QStringLiteral("zzalpha"),
            false});
        s.concepts.append(i);
    }
    s.words["DE"].append(tools::WordRow{LargeRows + 1, QStringLiteral("Zett"), false});
    return s;
}

tools::Source storeSource() {
    tools::Source s;
    s.words["EN"] = {tools::WordRow{1, QStringLiteral("tax"), false},
                     tools::WordRow{2, QStringLiteral("tax base"), false}};
    s.concepts = {1, 2};
    return s;
}

// Another program that stops in the middle of a change to `file`, leaving its journal beside
// it: the sqlite3 shell changing every English word with room for two pages in its cache (so
// that changed pages reach the file before the commit), killed before it commits.
bool leaveUnfinishedChange(const QString& file) {
    QProcess shell;
    shell.start(QStringLiteral("sqlite3"), {file});
    if (!shell.waitForStarted(10000))
        return false;
    shell.write("PRAGMA cache_size = 2;\nBEGIN;\nUPDATE engl SET EN = EN || 'x';\n"
                ".print changed\n");
    QByteArray out;
    while (!out.contains("changed") && shell.waitForReadyRead(60000))
        out += shell.readAllStandardOutput();
    ::kill(static_cast<pid_t>(shell.processId()), SIGKILL);
    shell.waitForFinished(10000);
    return out.contains("changed") && QFileInfo(file + QStringLiteral("-journal")).size() > 0;
}

// Runs a statement on the SQLite file `file` in the sqlite3 shell; false when it failed.
bool otherProgramRuns(const QString& file, const char* sql) {
    QProcess shell;
    shell.start(QStringLiteral("sqlite3"), {file, QString::fromLatin1(sql)});
    return shell.waitForFinished(60000) && shell.exitCode() == 0;
}

// lexandor-db check of `file`, which opens it for writing; false when it could not check it.
bool checkFile(const QString& file) {
    QProcess check;
    check.start(qEnvironmentVariable("LEXANDOR_DB"), {QStringLiteral("check"), file});
    return check.waitForFinished(60000) && check.exitStatus() == QProcess::NormalExit &&
           (check.exitCode() == 0 || check.exitCode() == 1); // 1: problems found and named
}

} // namespace

class TestServeFreshness final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY2(QFileInfo::exists(qEnvironmentVariable("LEXANDOR_SERVE")),
                 "LEXANDOR_SERVE names the lexandor-serve to test");
        m_large = std::make_unique<QTemporaryDir>();
        QVERIFY(m_large->isValid());
        m_largeFile = m_large->filePath(QStringLiteral("large.mdb"));
        tools::buildDictionary(m_largeFile, largeSource());
    }

    // A word another program changes in place in a large table: read afresh in the background,
    // after which the server answers from the new words (and forgets what it kept of the old).
    void wordChangedInPlaceInALargeFileShows() {
        DictionaryFixture fixture;
        fixture.install(m_largeFile);
        QString serverWhy;
        const auto server = startServe({fixture.dataFile()}, &serverWhy);
        QVERIFY2(server, qPrintable(serverWhy));
        QCOMPARE(hitTotal(server->port(), "lang=en&q=zzal"), 1);
        QCOMPARE(hitTotal(server->port(), "lang=en&q=zzbe"), 0);
        fixture.exec(QStringLiteral("UPDATE engl SET EN = 'zzbeta' WHERE EN = 'zzalpha'"));
        QTRY_COMPARE_WITH_TIMEOUT(hitTotal(server->port(), "lang=en&q=zzbe"), 1, 60000);
        QCOMPARE(hitTotal(server->port(), "lang=en&q=zzal"), 0);
        // A word removed likewise.
        QCOMPARE(hitTotal(server->port(), "lang=en&q=term%207"), 11111);
        fixture.exec(QStringLiteral("DELETE FROM engl WHERE EN = 'term 7'"));
        QTRY_COMPARE_WITH_TIMEOUT(hitTotal(server->port(), "lang=en&q=term%207"), 11110, 60000);
    }

    // A server started on a file whose writer stopped half-way takes the unfinished change back
    // (as any program that may write to the file does) and answers from the file as it was.
    void startsOnAFileAWriterLeftUnfinished() {
        DictionaryFixture fixture;
        fixture.install(m_largeFile);
        QVERIFY(leaveUnfinishedChange(fixture.dataFile()));
        QString serverWhy;
        const auto server = startServe({fixture.dataFile()}, &serverWhy);
        QVERIFY2(server, qPrintable(serverWhy));
        QCOMPARE(hitTotal(server->port(), "lang=en&q=zzal"), 1);
        QCOMPARE(hitTotal(server->port(), "lang=en&q=zzalphax"), 0);
        QCOMPARE(hitTotal(server->port(), "lang=en&q=term%2012"), 11111);
        QVERIFY(!QFileInfo::exists(fixture.dataFile() + QStringLiteral("-journal")));
    }

    // Likewise under a server that is running: it goes on answering, from the file as it was.
    void runningServerGetsPastAWriterLeftUnfinished() {
        DictionaryFixture fixture;
        fixture.install(m_largeFile);
        QString serverWhy;
        const auto server = startServe({fixture.dataFile()}, &serverWhy);
        QVERIFY2(server, qPrintable(serverWhy));
        QCOMPARE(hitTotal(server->port(), "lang=en&q=zzal"), 1);
        QVERIFY(leaveUnfinishedChange(fixture.dataFile()));
        QCOMPARE(hitTotal(server->port(), "lang=en&q=term%2013"), 11111);
        QCOMPARE(hitTotal(server->port(), "lang=en&q=zzalphax"), 0);
        const ServeReply words = serveGet(server->port(), "/api/concept/150001");
        QCOMPARE(words.status, 200);
        QVERIFY2(words.body.contains("zzalpha") && !words.body.contains("zzalphax"),
                 words.body.constData());
        QVERIFY(server->running());
    }

    // A server that may not write the file cannot take an unfinished change back: it says so
    // at its start, naming the journal; one running goes on answering from memory; both answer
    // from the file again once a program that may write has opened it.
    void readOnlyServerGetsPastAChangeItCannotTakeBack() {
        if (::geteuid() != 0)
            QSKIP("running the server as another user needs a test run as root");
        QTemporaryDir dir;
        const auto open = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther;
        QVERIFY(QFile::setPermissions(dir.path(),
                                      open | QFileDevice::ExeOwner | QFileDevice::ExeOther));
        const QString file = dir.filePath(QStringLiteral("data.mdb"));
        QVERIFY(QFile::copy(m_largeFile, file));
        QVERIFY(QFile::setPermissions(file, open));
        const QStringList asNobody{"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                                   "--"};
        QVERIFY(leaveUnfinishedChange(file));
        QString errors;
        QCOMPARE(runServeToEnd({file}, &errors, asNobody), 1);
        QVERIFY2(errors.contains(QLatin1String("left unfinished")) &&
                     errors.contains(file + QStringLiteral("-journal")) &&
                     errors.contains(QLatin1String("lexandor-db check")),
                 qPrintable(errors));
        QVERIFY(QFileInfo::exists(file + QStringLiteral("-journal")));
        // The check the message names takes it back (it may write the file).
        QVERIFY(checkFile(file));
        QVERIFY(!QFileInfo::exists(file + QStringLiteral("-journal")));

        QString why;
        const auto server =
            startServe({file}, &why, QProcessEnvironment::systemEnvironment(), asNobody);
        QVERIFY2(server, qPrintable(why));
        QCOMPARE(hitTotal(server->port(), "lang=en&q=zzal"), 1);
        QVERIFY(leaveUnfinishedChange(file));
        QCOMPARE(hitTotal(server->port(), "lang=en&q=term%2013"), 11111);
        const ServeReply words = serveGet(server->port(), "/api/concept/150001");
        QCOMPARE(words.status, 200);
        QVERIFY2(words.body.contains("zzalpha") && !words.body.contains("zzalphax"),
                 words.body.constData());
        QVERIFY(checkFile(file));
        QVERIFY(otherProgramRuns(file, "UPDATE engl SET EN = 'zzdelta' WHERE EN = 'zzalpha'"));
        QTRY_COMPARE_WITH_TIMEOUT(hitTotal(server->port(), "lang=en&q=zzde"), 1, 60000);
        QVERIFY(server->running());
    }

    // On PostgreSQL: words another client changes in place or removes, with no word to the
    // server, show within a few seconds (the server's statistics count them); said with a
    // notification "TABLE changed", they show as soon as it arrives. The database is large
    // enough to be read over several sessions.
    void wordsChangedByAnotherClientShow_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QByteArray>("gone");
        QTest::addColumn<QByteArray>("come");
        QTest::addColumn<int>("comeTotal");
        // clang-format off
        row("changed in place", QStringLiteral("UPDATE engl SET en = 'zzbeta' WHERE en = 'zzalpha'"),
            QByteArray("zzal"), QByteArray("zzbe"), 1);
        row("removed", QStringLiteral("DELETE FROM engl WHERE en = 'zzalpha'"),
            QByteArray("zzal"), QByteArray("term%2012"), 11111);
        row("changed and told", QStringLiteral("UPDATE engl SET en = 'zzgamma' WHERE en = "
                                               "'zzalpha'; NOTIFY lexandor, 'engl changed'"),
            QByteArray("zzal"), QByteArray("zzga"), 1);
        row("moved to another concept", QStringLiteral("UPDATE engl SET connect = 7 WHERE en = 'zzalpha'"),
            QByteArray("zzal"), QByteArray(), 0);
        // clang-format on
    }
    void wordsChangedByAnotherClientShow() {
        QFETCH(QString, change);
        QFETCH(QByteArray, gone);
        QFETCH(QByteArray, come);
        QFETCH(int, comeTotal);
        REQUIRE_PG_SERVER(pg);
        if (!m_pgLoaded) {
            pg->createDatabase(QStringLiteral("fresh0"), true, largeSource());
            m_pgLoaded = true;
        }
        const QString db = QStringLiteral("fresh%1").arg(++m_pgRound);
        pg->exec(QStringLiteral("postgres"),
                 QStringLiteral("CREATE DATABASE %1 TEMPLATE fresh0").arg(db));
        QString why;
        const auto server = startServe({"--database", pg->uri(db)}, &why);
        QVERIFY2(server, qPrintable(why));
        QCOMPARE(hitTotal(server->port(), "lang=en&q=" + gone), 1);
        const bool moved = change.contains(QLatin1String("connect = 7"));
        QCOMPARE(serveGet(server->port(), "/api/concept/7").body.contains("zzalpha"), false);
        pg->exec(db, change);
        if (moved) {
            QTRY_VERIFY_WITH_TIMEOUT(
                serveGet(server->port(), "/api/concept/7").body.contains("zzalpha"), 30000);
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(hitTotal(server->port(), "lang=en&q=" + gone), 0, 30000);
        QCOMPARE(hitTotal(server->port(), "lang=en&q=" + come), comeTotal);
    }

    // Rows another client adds without a notification show too: at the next statement when the
    // table's stamp is taken at every statement (the longest wait for one is a minute).
    void rowsAddedUntoldShowAtTheStampsCheck() {
        REQUIRE_PG_SERVER(pg);
        pg->createDatabase(QStringLiteral("untold"), true, storeSource());
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QStringLiteral("LEXANDOR_SERVER_CHECK_SECONDS"), QStringLiteral("0"));
        QString why;
        const auto server = startServe({"--database", pg->uri("untold")}, &why, e);
        QVERIFY2(server, qPrintable(why));
        QCOMPARE(hitTotal(server->port(), "lang=en&q=zz"), 0);
        pg->exec(QStringLiteral("untold"),
                 QStringLiteral("INSERT INTO engl (connect, en) VALUES (9, 'zzuntold')"));
        QCOMPARE(hitTotal(server->port(), "lang=en&q=zzun"), 1);
        pg->exec(QStringLiteral("untold"),
                 QStringLiteral("UPDATE engl SET en = 'zzquiet' WHERE en = 'zzuntold'"));
        QCOMPARE(hitTotal(server->port(), "lang=en&q=zzq"), 1);
    }

private:
    bool m_pgLoaded = false;
    int m_pgRound = 0;
    std::unique_ptr<QTemporaryDir> m_large;
    QString m_largeFile;
};

QTEST_GUILESS_MAIN(TestServeFreshness)
#include "tst_serve_freshness.moc"
