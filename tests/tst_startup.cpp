// The real executable started as a user starts it: without a graphical session it says so in one
// line and ends with exit code 1 (no abort, no core dump); with one it runs until told to end.
#include "tests/support/fixture.h"

#include <QProcess>
#include <QtTest>

namespace {

QString program() {
    return qEnvironmentVariable("LEXANDOR_PROGRAM");
}

// The program offscreen on the fixture's dictionary, taking its commands on standard input.
bool startDriven(QProcess& p, const DictionaryFixture& fixture) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("LEXANDOR_TEST_INPUT"), QStringLiteral("1"));
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(fixture.dir());
    p.start(program(), {});
    return p.waitForStarted();
}

} // namespace

class TestStartup final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        if (program().isEmpty())
            QSKIP("LEXANDOR_PROGRAM names no executable (run through ctest)");
    }

    void withoutDisplayOneLineAndExitCodeOne_data() {
        QTest::addColumn<QString>("platform"); // QT_QPA_PLATFORM; empty: unset
        QTest::addColumn<QString>("display");  // DISPLAY; empty: unset
        QTest::addColumn<QString>("says");
        QTest::newRow("no display named") << ""
                                          << ""
                                          << "no display is set";
        QTest::newRow("a display nobody answers") << ""
                                                  << ":97"
                                                  << "the display ':97'";
        QTest::newRow("a platform that does not start") << "nosuch"
                                                        << ""
                                                        << "'nosuch' did not";
    }
    void withoutDisplayOneLineAndExitCodeOne() {
        QFETCH(QString, platform);
        QFETCH(QString, display);
        QFETCH(QString, says);
        DictionaryFixture fixture(QStringLiteral("id\tEN\n1\ttax\n"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
            env.remove(QLatin1String(name));
        if (!platform.isEmpty())
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
        if (!display.isEmpty())
            env.insert(QStringLiteral("DISPLAY"), display);
        QProcess p;
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(fixture.dir());
        p.start(program(), {});
        QVERIFY(p.waitForFinished(20000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 1);
        const QStringList lines =
            QString::fromUtf8(p.readAllStandardError()).split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.at(0).startsWith("Lexandor needs a graphical session: "),
                 qPrintable(lines.at(0)));
        QVERIFY2(lines.at(0).contains(says), qPrintable(lines.at(0)));
        QVERIFY(lines.at(0).contains("QT_QPA_PLATFORM=offscreen"));
        QCOMPARE(p.readAllStandardOutput(), QByteArray());
    }

    void offscreenRunsUntilTold() {
        DictionaryFixture fixture(QStringLiteral("id\tEN\n1\ttax\n"));
        QProcess p;
        QVERIFY(startDriven(p, fixture));
        p.write("press Form1.BitBtn2\ntext Form1.Edit1\nquit\n");
        QVERIFY(p.waitForFinished(20000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
        QCOMPARE(QString::fromUtf8(p.readAllStandardOutput()),
                 QStringLiteral("pressed Form1.BitBtn2\ntext Form1.Edit1\t\n"));
    }

    // A failure that passes no handler's guard still ends in the error box, and the program
    // lives on: the last line around the dispatch of every event takes it.
    void aFailureOutsideEveryHandlerReachesTheErrorBox() {
        DictionaryFixture fixture(QStringLiteral("id\tEN\n1\ttax\n"));
        QProcess p;
        QVERIFY(startDriven(p, fixture));
        QByteArray said;
        auto waitFor = [&](const QByteArray& line) {
            while (!said.contains(line) && p.waitForReadyRead(60000))
                said += p.readAllStandardOutput();
            return said.contains(line);
        };
        p.write("fail\n");
        QVERIFY2(waitFor("box\tA failure outside every handler.\n"), said.constData());
        p.write("press Form1.BitBtn2\n");
        QVERIFY2(waitFor("pressed Form1.BitBtn2\n"), said.constData());
        p.write("quit\n");
        QVERIFY(p.waitForFinished(20000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
    }
};

QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
