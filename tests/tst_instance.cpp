// One program per user and dictionary file: the socket's name, the request's wire form, a second
// program on the same file, and a program that died without cleaning up.
#include "app/instance.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <future>
#include <sys/stat.h>

// Checks how one running program per dictionary file is found and spoken to: a file's path gives a
// socket name inside a private folder, a server listens under that name, and a later start sends
// it a request as one line of text. initTestCase() points XDG_RUNTIME_DIR at a temporary folder,
// and the tests that compute names rely on that setting. The last test does the same with the real
// program and is skipped unless LEXANDOR_PROGRAM is set.
class TestInstance final : public QObject {
    Q_OBJECT

    QTemporaryDir m_runtime;

private slots:
    void initTestCase() {
        QVERIFY(QFile::setPermissions(m_runtime.path(),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
    }

    void requestRoundTrip() {
        const app::instance::Request sent{true, QStringLiteral("Łódź \"adó\"\nszó\t"),
                                          QStringLiteral("PL"), "token-1"};
        const QByteArray line = sent.encode();
        // The text sent holds a newline of its own, so a count of 1 shows that it was escaped and
        // that the only raw newline ends the request.
        QCOMPARE(line.count('\n'), 1);
        QVERIFY(line.endsWith('\n'));
        const std::optional<app::instance::Request> got = app::instance::Request::decode(line);
        QVERIFY(got);
        QCOMPARE(got->lookup, true);
        QCOMPARE(got->text, sent.text);
        QCOMPARE(got->language, sent.language);
        QCOMPARE(got->activationToken, sent.activationToken);
    }

    void notARequest_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("empty") << QByteArray("\n");
        QTest::newRow("not JSON") << QByteArray("lookup tax\n");
        QTest::newRow("an array") << QByteArray("[1,2]\n");
        QTest::newRow("text a number")
            << QByteArray(R"({"lookup":true,"text":1,"language":"","token":""})");
        QTest::newRow("a field missing") << QByteArray(R"({"lookup":true,"text":"x","token":""})");
    }
    void notARequest() {
        QFETCH(QByteArray, line);
        QVERIFY(!app::instance::Request::decode(line));
    }

    void nameFollowsTheFile() {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("data.mdb"));
        QFile(file).open(QIODevice::WriteOnly);
        // The link points back at its own folder, so link/data.mdb is data.mdb by another path. In
        // link/../link the dots must be taken textually, leaving link: followed on disk, link/..
        // would be the parent of the temporary folder, where this test made no link.
        QVERIFY(QFile::link(dir.path(), dir.filePath(QStringLiteral("link"))));
        const QString name = app::instance::serverName(file);
        QVERIFY(name.startsWith(m_runtime.path() + u'/'));
        QCOMPARE(app::instance::serverName(dir.filePath(QStringLiteral("link/data.mdb"))), name);
        QCOMPARE(app::instance::serverName(dir.filePath(QStringLiteral("link/../link/data.mdb"))),
                 name);
        QVERIFY(app::instance::serverName(dir.filePath(QStringLiteral("other.mdb"))) != name);
    }

    // A runtime folder others may write, or only read or enter, is not used: the program's own
    // private one is.
    void sharedRuntimeFolderRefused_data() {
        QTest::addColumn<int>("mode");
        QTest::newRow("anyone writes") << 0777;
        QTest::newRow("anyone reads") << 0755;
        QTest::newRow("the group reads") << 0750;
    }
    void sharedRuntimeFolderRefused() {
        QFETCH(int, mode);
        QTemporaryDir open;
        QVERIFY(::chmod(QFile::encodeName(open.path()).constData(), mode_t(mode)) == 0);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(open.path()));
        const QString name = app::instance::serverName(QStringLiteral("/x/data.mdb"));
        // Put back before the first check, because a failing QVERIFY leaves the function at once
        // and the later tests would inherit the open folder.
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
        QVERIFY(!name.startsWith(open.path()));
        struct stat st {};
        // No server has been started here, so serverName() itself must have made the folder.
        QVERIFY(::stat(QFile::encodeName(QFileInfo(name).path()).constData(), &st) == 0);
        QCOMPARE(int(st.st_mode & 0777), 0700);
    }

    void secondProgramHandsOver() {
        const QString name = app::instance::serverName(QStringLiteral("/x/second.mdb"));
        app::instance::Server first(name);
        QCOMPARE(first.start(), app::instance::Server::Start::Listening);
        app::instance::Server second(name);
        QCOMPARE(second.start(), app::instance::Server::Start::OtherRunning);
        QList<app::instance::Request> received;
        connect(&first, &app::instance::Server::requested, this,
                [&](const app::instance::Request& r) { received << r; });
        // Sent from a second thread, because this one has to run the event loop for the first
        // server while it waits below. The future's destructor waits for the thread, so the
        // captured name outlives it even when a check fails early.
        auto sent = std::async(std::launch::async, [&] {
            return app::instance::send(name, {true, QStringLiteral("bíróság"), {}, {}}, 30000);
        });
        QTRY_COMPARE_WITH_TIMEOUT(received.size(), 1, 30000);
        QVERIFY(sent.get());
        QCOMPARE(received.first().text, QStringLiteral("bíróság"));
    }

    void nobodyListening() {
        QVERIFY(!app::instance::send(app::instance::serverName(QStringLiteral("/x/none.mdb")), {},
                                     500));
    }

    // The real program killed outright leaves its lock and socket behind: the next start on the
    // same file must still become the program, not hand its request to nobody.
    void programKilledOutright() {
        const QString program = qEnvironmentVariable("LEXANDOR_PROGRAM");
        if (program.isEmpty())
            QSKIP("LEXANDOR_PROGRAM names no program");
        QTemporaryDir work;
        QFile::copy(QDir(qEnvironmentVariable("LEXANDOR_BUILD_DIR")).filePath("data.mdb"),
                    QDir(work.path()).filePath("data.mdb"));
        const QString name = app::instance::serverName(QDir(work.path()).filePath("data.mdb"));
        // The program gets no arguments: the working folder alone leads it to the data.mdb whose
        // socket name was computed above.
        const auto startProgram = [&](QProcess& p) {
            p.setWorkingDirectory(work.path());
            p.start(program, {});
            return p.waitForStarted();
        };
        QProcess killed;
        QVERIFY(startProgram(killed));
        // The socket's appearance shows that the program has got as far as listening; killed
        // sooner, it might leave nothing behind to test.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(name), 30000);
        killed.kill();
        QVERIFY(killed.waitForFinished());
        QVERIFY(QFile::exists(name));

        QProcess next;
        QVERIFY(startProgram(next));
        QVERIFY(!next.waitForFinished(1500)); // it did not hand over and end
        // The socket file may still be the dead program's, so its existence proves nothing now.
        // Only a request that is taken does, tried again until the new program listens.
        QTRY_VERIFY_WITH_TIMEOUT(app::instance::send(name, {}, 500), 30000);
        next.terminate();
        QVERIFY(next.waitForFinished());
    }
};

QTEST_GUILESS_MAIN(TestInstance)
#include "tst_instance.moc"
