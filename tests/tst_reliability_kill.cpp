// The real executable killed outright (SIGKILL) in the middle of a stream of Save word presses,
// round after round, while a second program saves words into the same file: the file always
// stays sound, and every word whose edit the program cleared is in it. The programs are driven
// through their test input (LEXANDOR_TEST_INPUT=1: commands on standard input, answers on
// standard output), as a user would press the buttons.
//
// LEXANDOR_KILL_ROUNDS and LEXANDOR_KILL_SAVES set how many rounds and how many saves each
// program is given per round (the long run in CTest, labelled slow, takes more of both).
#include "tests/support/faults.h"
#include "tests/support/fixture.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

int setting(const char* name, int fallback) {
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok && value > 0 ? value : fallback;
}

// One running Lexandor, its windows pressed through its test input.
class DrivenProgram final {
public:
    DrivenProgram(const QString& folder, const QString& tag) : m_tag(tag) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("LEXANDOR_TEST_INPUT"), QStringLiteral("1"));
        // A session of its own: otherwise a second start on the same file hands its work to the
        // first program and ends.
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
        m_process.setProcessEnvironment(env);
        m_process.setWorkingDirectory(folder);
        m_process.start(qEnvironmentVariable("LEXANDOR_PROGRAM"), {});
    }
    ~DrivenProgram() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

    bool started() { return m_process.waitForStarted(10000); }
    void send(const QString& commands) { m_process.write(commands.toUtf8()); }

    /// Opens the enlargement window and a new concept, then saves `count` English words, all
    /// at once into its input: it works through them while the test reads its answers.
    void saveWords(int round, int count) {
        QString commands = QStringLiteral("press Form1.BitBtn14\npress Form3.Button1\n");
        for (int i = 0; i < count; ++i) {
            const QString word = QStringLiteral("%1 %2 %3 őrlő łąka").arg(m_tag).arg(round).arg(i);
            m_words << word;
            commands += QStringLiteral("type Form3.Edit1 %1\npress Form3.Button3\n"
                                       "text Form3.Edit1\n")
                            .arg(word);
        }
        send(commands);
    }

    /// Reads what the program answered so far; false once it has ended and all is read.
    bool readAnswers(int waitMs) {
        m_process.waitForReadyRead(waitMs);
        m_pending += m_process.readAllStandardOutput();
        qsizetype end;
        while ((end = m_pending.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(m_pending.left(end));
            m_pending.remove(0, end + 1);
            if (line.startsWith(QLatin1String("text Form3.Edit1\t"))) {
                if (line.section(u'\t', 1).isEmpty()) // the edit was cleared: the word is saved
                    m_cleared << m_words.value(m_answered);
                ++m_answered;
            } else if (line.startsWith(QLatin1String("box\t"))) {
                m_boxes << line.section(u'\t', 1);
            }
        }
        return m_process.state() != QProcess::NotRunning;
    }

    void killOutright() {
        m_process.kill(); // SIGKILL: no handler runs, nothing is flushed or closed
        m_process.waitForFinished();
    }
    bool quit(int timeoutMs) {
        send(QStringLiteral("quit\n"));
        while (readAnswers(50))
            if (m_deadline.hasExpired(timeoutMs))
                return false;
        return m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
    }

    int answered() const { return m_answered; }
    const QStringList& words() const { return m_words; }
    const QStringList& cleared() const { return m_cleared; }
    const QStringList& boxes() const { return m_boxes; }
    void startClock() { m_deadline.start(); }

private:
    QString m_tag;
    QTemporaryDir m_runtime;
    QProcess m_process;
    QByteArray m_pending;
    QStringList m_words, m_cleared, m_boxes;
    int m_answered = 0;
    QElapsedTimer m_deadline;
};

} // namespace

class TestReliabilityKill final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        if (qEnvironmentVariable("LEXANDOR_PROGRAM").isEmpty())
            QSKIP("LEXANDOR_PROGRAM names no executable (run through ctest)");
    }

    void killedInTheMiddleOfSavingLosesNothing() {
        const int rounds = setting("LEXANDOR_KILL_ROUNDS", 6);
        const int saves = setting("LEXANDOR_KILL_SAVES", 40);
        DictionaryFixture fixture(QStringLiteral("id\tEN\tDE\n1\ttax\tSteuer\n"));
        QRandomGenerator random(14);
        QSet<QString> typed, kept;
        int killedAfter = 0;
        for (int round = 0; round < rounds; ++round) {
            DrivenProgram victim(fixture.dir(), QStringLiteral("killed")),
                other(fixture.dir(), QStringLiteral("other"));
            QVERIFY(victim.started());
            QVERIFY(other.started());
            victim.saveWords(round, saves);
            other.saveWords(round, saves / 2);
            // Killed at a moment of its stream drawn anew each round, mostly in a save.
            const int at = random.bounded(1, saves - 1);
            QElapsedTimer clock;
            clock.start();
            while (victim.answered() < at && clock.elapsed() < 60000) {
                victim.readAnswers(20);
                other.readAnswers(0);
            }
            QVERIFY2(victim.answered() >= at, "the program did not work through its saves");
            victim.killOutright();
            victim.readAnswers(0);
            killedAfter += victim.answered();
            other.startClock();
            QVERIFY2(other.quit(60000), "the other program did not finish its saves");
            QCOMPARE(other.cleared().size(), saves / 2);
            QCOMPARE(victim.boxes() + other.boxes(), QStringList());

            QCOMPARE(integrityCheck(fixture.dataFile()), QStringLiteral("ok"));
            for (const DrivenProgram* p : {&victim, &other}) {
                typed.unite(QSet<QString>(p->words().begin(), p->words().end()));
                kept.unite(QSet<QString>(p->cleared().begin(), p->cleared().end()));
            }
            QSet<QString> inFile;
            for (const QStringList& row : fixture.query("select EN from engl where connect > 1"))
                inFile << row.at(0);
            for (const QString& word : kept)
                QVERIFY2(inFile.contains(word), qPrintable("lost: " + word));
            for (const QString& word : inFile)
                QVERIFY2(typed.contains(word), qPrintable("never typed: " + word));
            QCOMPARE(fixture.query("select count(*) from engl where connect > 1")
                         .value(0)
                         .value(0)
                         .toInt(),
                     inFile.size()); // each saved once
        }
        qInfo("%d rounds: %lld words kept; the killed program had answered %d saves in all", rounds,
              static_cast<long long>(kept.size()), killedAfter);
    }
};

QTEST_GUILESS_MAIN(TestReliabilityKill)
#include "tst_reliability_kill.moc"
