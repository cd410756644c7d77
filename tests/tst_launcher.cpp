// The launcher `lexandor`, the real executable laid out as installed (bin/lexandor beside
// bin/Lexandor, the starter dictionary in share/): the team's dictionary on a real PostgreSQL
// server through --database, the command lines it refuses, and the starter's placement when a
// file appears at the target meanwhile on a file system without hard links.
#include "app/instance.h"
#include "store/serveraddress.h"
#include "tests/support/fixture.h"
#include "tests/support/pgserver.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString Source =
    QStringLiteral("id\tEN\tDE\n1\ttax\tSteuer\n2\ttax base\tBemessungsgrundlage\n");

// A prefix as `cmake --install` makes it, with the window program beside the launcher: the real
// one, or a stand-in that writes its working folder and arguments, one a line, to `ran`.
class Installed final {
public:
    explicit Installed(bool realProgram) {
        const QString program = bin() + QStringLiteral("/Lexandor");
        m_ready =
            QDir().mkpath(bin()) && QDir().mkpath(home()) &&
            QFile::copy(qEnvironmentVariable("LEXANDOR_LAUNCHER"), launcher()) &&
            (realProgram ? QFile::link(qEnvironmentVariable("LEXANDOR_PROGRAM"), program)
                         : writeStandIn(program)) &&
            QDir().mkpath(QFileInfo(starter()).path()) &&
            QFile::copy(qEnvironmentVariable("LEXANDOR_BUILD_DIR") + "/data.mdb", starter()) &&
            ::mkdir(QFile::encodeName(runtime()).constData(), 0700) == 0;
    }
    /// Whether the layout is complete (the launcher and the starter are built).
    bool ready() const { return m_ready; }

    QString bin() const { return m_root.filePath(QStringLiteral("bin")); }
    QString launcher() const { return bin() + QStringLiteral("/lexandor"); }
    QString starter() const {
        return QDir::cleanPath(bin() + u'/' + qEnvironmentVariable("LEXANDOR_STARTER_FROM_BINDIR"));
    }
    QString home() const { return m_root.filePath(QStringLiteral("home")); }
    QString dataHome() const { return m_root.filePath(QStringLiteral("xdg")); }
    QString runtime() const { return m_root.filePath(QStringLiteral("run")); }
    QString ran() const { return m_root.filePath(QStringLiteral("ran")); }
    QString path(const QString& name) const { return m_root.filePath(name); }

    /// The launcher as a process of the user's session, started in the home folder.
    void prepare(QProcess& process, const QStringList& extra = {}) const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("HOME"), home());
        env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime());
        env.remove(QStringLiteral("XDG_ACTIVATION_TOKEN"));
        env.remove(QStringLiteral("DESKTOP_STARTUP_ID"));
        for (const QString& setting : extra)
            env.insert(setting.section(u'=', 0, 0), setting.section(u'=', 1));
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(home());
        process.setProgram(launcher());
    }

    /// What the stand-in was started with: its working folder, then its arguments.
    QStringList standInRun() const {
        QFile file(ran());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

private:
    bool writeStandIn(const QString& program) const {
        QFile script(program);
        const QByteArray text =
            "#!/bin/sh\n{ pwd; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > \"" +
            QFile::encodeName(ran()) + "\"\n";
        return script.open(QIODevice::WriteOnly) && script.write(text) == text.size() &&
               script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QTemporaryDir m_root;
    bool m_ready = false;
};

// The real Lexandor, reached through the launcher that became it, driven by its test input.
class Answers final {
public:
    explicit Answers(QProcess& process) : m_process(process) {}
    /// Waits for the answer line that begins with `start`; the boxes on the way are kept.
    QString await(const QString& start, int timeoutMs = 30000) {
        const QDeadlineTimer deadline(timeoutMs);
        for (;;) {
            qsizetype end;
            while ((end = m_pending.indexOf('\n')) >= 0) {
                const QString line = QString::fromUtf8(m_pending.left(end));
                m_pending.remove(0, end + 1);
                if (line.startsWith(QLatin1String("box\t")))
                    boxes << line.section(u'\t', 1);
                if (line.startsWith(start))
                    return line;
            }
            if (deadline.hasExpired() || m_process.state() == QProcess::NotRunning)
                return QStringLiteral("(no answer; stderr: %1)")
                    .arg(QString::fromLocal8Bit(m_process.readAllStandardError()));
            m_process.waitForReadyRead(100);
            m_pending += m_process.readAllStandardOutput();
        }
    }
    QStringList boxes;

private:
    QProcess& m_process;
    QByteArray m_pending;
};

// Opens a FIFO for writing once its reader has opened it; -1 when none comes in time.
int openWhenRead(const QString& fifo, const QProcess& reader) {
    const QDeadlineTimer deadline(30000);
    while (!deadline.hasExpired() && reader.state() != QProcess::NotRunning) {
        const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
            return fd;
        if (errno != ENXIO)
            return -1;
        QTest::qWait(10);
    }
    return -1;
}

} // namespace

class TestLauncher final : public QObject {
    Q_OBJECT

private slots:
    // The team's dictionary: the window runs on the server (a word saved there lands in its
    // table), nothing is copied into the data folder, and a later start on the same URI hands
    // its look-up to the running window.
    void startsOnTheServer() {
        REQUIRE_PG_SERVER(server);
        server->createDatabase(QStringLiteral("launcher"), Source);
        const QString uri = server->uri(QStringLiteral("launcher"));
        Installed installed(true);
        QVERIFY(installed.ready());
        QProcess window;
        installed.prepare(window, {QStringLiteral("LEXANDOR_TEST_INPUT=1")});
        window.setArguments({QStringLiteral("--database"), uri});
        window.start();
        QVERIFY(window.waitForStarted());
        Answers answers(window);
        window.write("press Form1.BitBtn14\npress Form3.Button1\n"
                     "type Form3.Edit1 launched on the server\npress Form3.Button3\n"
                     "text Form3.Edit1\n");
        QCOMPARE(answers.await(QStringLiteral("text Form3.Edit1")),
                 QStringLiteral("text Form3.Edit1\t"));
        QCOMPARE(answers.boxes, QStringList());
        QCOMPARE(server->query(QStringLiteral("launcher"),
                               QStringLiteral("select count(*) from engl where en = "
                                              "'launched on the server'")),
                 QList<QStringList>{{QStringLiteral("1")}});
        QVERIFY(!QFileInfo::exists(installed.dataHome()));
        QVERIFY(
            QDir(installed.home()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));

        QProcess later;
        installed.prepare(later);
        later.setArguments({QStringLiteral("--database"), uri, QStringLiteral("--lookup"),
                            QStringLiteral("tax base")});
        later.start();
        QVERIFY(later.waitForFinished(30000));
        QCOMPARE(later.exitCode(), 0);
        QCOMPARE(window.state(), QProcess::Running);
        const QDeadlineTimer deadline(30000);
        QString shown;
        do {
            window.write("text Form1.Edit1\n");
            shown = answers.await(QStringLiteral("text Form1.Edit1"));
        } while (shown != QStringLiteral("text Form1.Edit1\ttax base") && !deadline.hasExpired());
        QCOMPARE(shown, QStringLiteral("text Form1.Edit1\ttax base"));

        window.write("quit\n");
        QVERIFY(window.waitForFinished(30000));
        QCOMPARE(window.exitCode(), 0);
        QVERIFY(!QFileInfo::exists(installed.dataHome()));
    }

    // What the launcher hands the window program: the URI as given, the look-up, and the folder
    // it was started in (no data folder is made).
    void handsTheDatabaseOn() {
        Installed installed(false);
        QVERIFY(installed.ready());
        QProcess launcher;
        installed.prepare(launcher);
        const QString uri = QStringLiteral("postgresql://team@127.0.0.1:1/dict?sslmode=disable");
        launcher.setArguments({QStringLiteral("--database"), uri, QStringLiteral("--lookup"),
                               QStringLiteral("adó"), QStringLiteral("--lang"),
                               QStringLiteral("hu")});
        launcher.start();
        QVERIFY(launcher.waitForFinished(30000));
        QCOMPARE(launcher.exitCode(), 0);
        QCOMPARE(installed.standInRun(), (QStringList{installed.home(), "--database", uri,
                                                      "--lookup=adó", "--lang", "HU"}));
        QVERIFY(!QFileInfo::exists(installed.dataHome()));
    }

    void refusedCommandLines_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        const QString secret = QStringLiteral("s3cret-Pa55");
        QTest::newRow("a password in the URI")
            << QStringList{"--database", "postgresql://team:" + secret + "@127.0.0.1:1/dict"}
            << QStringLiteral("lexandor: The database address holds a password; a password never "
                              "goes there");
        QTest::newRow("a password as an option")
            << QStringList{"--database", "postgresql://127.0.0.1:1/dict?password=" + secret}
            << QStringLiteral("lexandor: The database address holds a password");
        QTest::newRow("not a URI") << QStringList{"--database", "dict.example.org"}
                                   << QStringLiteral("lexandor: The database address is not a "
                                                     "PostgreSQL URI");
        QTest::newRow("with --workdir")
            << QStringList{"--database", "postgresql:///dict", "--workdir", "/tmp"}
            << QStringLiteral("lexandor: --database names the dictionary on a server: give it "
                              "without --workdir");
        QTest::newRow("with --dictionary")
            << QStringList{"--dictionary", "/tmp/x.mdb", "--database", "postgresql:///dict"}
            << QStringLiteral("lexandor: --database names the dictionary on a server: give it "
                              "without --dictionary");
    }
    // Refused with exit status 2 and the reason, never showing a password; nothing is started
    // or copied.
    void refusedCommandLines() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        Installed installed(false);
        QVERIFY(installed.ready());
        QProcess launcher;
        installed.prepare(launcher);
        launcher.setArguments(arguments);
        launcher.start();
        QVERIFY(launcher.waitForFinished(30000));
        QCOMPARE(launcher.exitCode(), 2);
        const QString said = QString::fromUtf8(launcher.readAllStandardError());
        QVERIFY2(said.startsWith(message), qPrintable(said));
        QVERIFY2(!said.contains(QLatin1String("s3cret")), qPrintable(said));
        QVERIFY2(!said.contains(QLatin1String("127.0.0.1")), qPrintable(said));
        QCOMPARE(installed.standInRun(), QStringList());
        QVERIFY(!QFileInfo::exists(installed.dataHome()));
    }

    void helpNamesTheDatabase() {
        Installed installed(false);
        QVERIFY(installed.ready());
        QProcess launcher;
        installed.prepare(launcher);
        launcher.setArguments({QStringLiteral("--help")});
        launcher.start();
        QVERIFY(launcher.waitForFinished(30000));
        QCOMPARE(launcher.exitCode(), 0);
        const QString help = QString::fromUtf8(launcher.readAllStandardOutput());
        QVERIFY(help.startsWith(QLatin1String("Usage: lexandor [--workdir DIR | --dictionary PATH "
                                              "| --database URI]")));
        QVERIFY(help.contains(QLatin1String("\n  --database URI ")));
    }

    // On a file system without hard links the copy is renamed into place, never over a file
    // that appeared at the target while it was being made.
    void starterNeverReplacesAFilePlacedMeanwhile_data() {
        QTest::addColumn<bool>("placedMeanwhile");
        QTest::newRow("nothing there: the starter is placed") << false;
        QTest::newRow("a file placed meanwhile is kept") << true;
    }
    void starterNeverReplacesAFilePlacedMeanwhile() {
        QFETCH(bool, placedMeanwhile);
        Installed installed(false);
        QVERIFY(installed.ready());
        const QString fifo = installed.path(QStringLiteral("hold"));
        QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
        const QString workdir = installed.path(QStringLiteral("work"));
        QProcess launcher;
        installed.prepare(launcher, {QStringLiteral("LEXANDOR_TEST_NO_HARD_LINKS=1"),
                                     QStringLiteral("LEXANDOR_TEST_PLACEMENT_HOLD=") + fifo});
        launcher.setArguments({QStringLiteral("--workdir"), workdir});
        launcher.start();
        const int hold = openWhenRead(fifo, launcher); // the copy is made and waits
        QVERIFY2(hold >= 0, launcher.readAllStandardError().constData());
        const QString target = QDir(workdir).filePath(QStringLiteral("data.mdb"));
        const QByteArray own = "the user's own dictionary, placed meanwhile";
        if (placedMeanwhile) {
            QFile file(target);
            QVERIFY(file.open(QIODevice::NewOnly));
            file.write(own);
        }
        QCOMPARE(::write(hold, "x", 1), ssize_t(1));
        ::close(hold);
        QVERIFY(launcher.waitForFinished(30000));
        const QString said = QString::fromUtf8(launcher.readAllStandardError());
        QCOMPARE(launcher.exitCode(), 0);
        QCOMPARE(fileBytes(target), placedMeanwhile ? own : fileBytes(installed.starter()));
        QCOMPARE(said.contains(QLatin1String("starter dictionary copied")), !placedMeanwhile);
        QCOMPARE(QDir(workdir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{"data.mdb"});
        QCOMPARE(installed.standInRun(), (QStringList{workdir}));
    }
};

QTEST_GUILESS_MAIN(TestLauncher)

#include "tst_launcher.moc"
