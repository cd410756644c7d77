// lexandor-db import and export on a terminal: the progress bar (and none without a terminal),
// and a job stopped by a signal (copy's too) leaves nothing behind.
#include "tests/support/dbtool.h"
#include "tests/support/terminal.h"

#include <QDir>
#include <QtTest>

#include <csignal>

namespace {

// Enough concepts that the first progress step of an import or export, where the tests hold the
// job, comes early on the bar.
constexpr int Concepts = 20000;

// A word of `n` letters, 40 % of them beyond ASCII, from a simple sequence.
QString word(quint32& seed, int n) {
    static const QString letters = QStringLiteral("abcdefghijklmnopqrstuvwxyzőűłśżźąęćń");
    QString w;
    for (int i = 0; i < n; ++i) {
        seed = seed * 1103515245u + 12345u;
        w += letters.at(static_cast<int>((seed >> 16) % letters.size()));
    }
    return w;
}

QStringList listing(const QString& dir) {
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

const QRegularExpression
    Bar(QStringLiteral("(importing|exporting|copying) \\[[# ]{30}\\] +(\\d+)%"));

} // namespace

class TestDbStop final : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // Waits for the bar of a job started on a terminal, at 60 % at most.
    static bool startedWithBar(TerminalRun& run) {
        const QRegularExpressionMatch m = run.waitFor(Bar, 60000);
        if (!m.hasMatch()) {
            qWarning("no progress bar: %s", qPrintable(run.output()));
            return false;
        }
        return m.captured(2).toInt() <= 60;
    }

private slots:
    void initTestCase() {
        QFile f(m_dir.filePath("big.tsv"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        QByteArray text = "id\ten\tde\tfr\thu\tnl\tpl\n";
        quint32 seed = 7;
        for (int i = 1; i <= Concepts; ++i) {
            text += QByteArray::number(i);
            for (int l = 0; l < 6; ++l)
                text += '\t' + word(seed, 8 + static_cast<int>(seed % 25)).toUtf8();
            text += '\n';
        }
        f.write(text);
        f.close();
        // Without a terminal an import lasting past the bar's delay is quiet but for its summary.
        const HeldJobs held("bar");
        const DbRun r = runDb({"import", "--create", "big.mdb", "big.tsv"}, m_dir.path());
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QVERIFY2(r.ms >= 500, "the import ended before the bar's delay");
        QCOMPARE(r.err, QString());
        QVERIFY(!r.out.contains(u'\r'));
        const DbRun e = runDb({"export", "big.mdb", "quiet.tsv"}, m_dir.path());
        QVERIFY2(e.exitCode == 0, qPrintable(e.err));
        QCOMPARE(e.err, QString());
    }

    void progressOnATerminal_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("label");
        QTest::newRow("import") << QStringList{"import", "--create", "t.mdb", "big.tsv"}
                                << "importing";
        QTest::newRow("export") << QStringList{"export", "big.mdb", "t.tbx"} << "exporting";
    }
    void progressOnATerminal() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, label);
        const HeldJobs held("bar"); // the first step waits past the bar's delay
        TerminalRun run(arguments, m_dir.path());
        QVERIFY(run.started());
        QCOMPARE(run.finish(120000), 0);
        const QString out = run.output();
        QVERIFY2(out.contains(label + " ["), qPrintable(out));
        // The bar is cleared before the summary.
        QVERIFY2(out.contains("\r\033[K"), qPrintable(out));
        QVERIFY2(out.contains("20000 concepts") || out.contains("concepts: 20000"),
                 qPrintable(out));
        QFile::remove(m_dir.filePath("t.mdb"));
        QFile::remove(m_dir.filePath("t.tbx"));
    }

    // Stopped once it has begun: the exit code tells the signal, one line says so, and the
    // folder holds what it held, an existing dictionary byte for byte.
    void stoppedJobLeavesNothing_data() {
        QTest::addColumn<int>("signal");
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("import --create, SIGINT")
            << int(SIGINT) << QStringList{"import", "--create", "new.mdb", "big.tsv"};
        QTest::newRow("import, SIGTERM")
            << int(SIGTERM) << QStringList{"import", "small.mdb", "big.tsv"};
        QTest::newRow("import, SIGHUP")
            << int(SIGHUP) << QStringList{"import", "small.mdb", "big.tsv"};
        QTest::newRow("export, SIGINT")
            << int(SIGINT) << QStringList{"export", "big.mdb", "out.csv"};
        QTest::newRow("copy --create, SIGINT")
            << int(SIGINT) << QStringList{"copy", "--create", "big.mdb", "copy.mdb"};
        QTest::newRow("export --force, SIGTERM")
            << int(SIGTERM) << QStringList{"export", "--force", "big.mdb", "quiet.tsv"};
    }
    void stoppedJobLeavesNothing() {
        QFETCH(int, signal);
        QFETCH(QStringList, arguments);
        QFile small(m_dir.filePath("small.tsv"));
        QVERIFY(small.open(QIODevice::WriteOnly));
        small.write("en\tpl\nCouncil\tRada\n");
        small.close();
        if (!QFile::exists(m_dir.filePath("small.mdb")))
            QCOMPARE(runDb({"import", "--create", "small.mdb", "small.tsv"}, m_dir.path()).exitCode,
                     0);
        const QStringList before = listing(m_dir.path());
        QMap<QString, QByteArray> hashes;
        for (const QString& name : before)
            hashes[name] = fileHash(m_dir.filePath(name));

        const HeldJobs held("stop"); // its first step waits for the signal
        TerminalRun run(arguments, m_dir.path());
        QVERIFY(run.started());
        QVERIFY(startedWithBar(run));
        run.signal(signal);
        QCOMPARE(run.finish(60000), 128 + signal);
        const QString signalName = signal == SIGINT    ? "SIGINT"
                                   : signal == SIGTERM ? "SIGTERM"
                                                       : "SIGHUP";
        QVERIFY2(run.output().contains(QStringLiteral("lexandor-db %1: stopped by %2; nothing was "
                                                      "changed\r\n")
                                           .arg(arguments.first(), signalName)),
                 qPrintable(run.output()));
        QCOMPARE(listing(m_dir.path()), before);
        for (const QString& name : before)
            QVERIFY2(fileHash(m_dir.filePath(name)) == hashes[name], qPrintable(name));
    }
};

QTEST_GUILESS_MAIN(TestDbStop)
#include "tst_db_stop.moc"
