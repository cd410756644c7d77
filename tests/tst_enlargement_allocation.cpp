// Several programs pressing New word on one dictionary file at the same moment: every press
// gets a number of its own. The test runs copies of itself (`--allocate N`), each pressing New
// word N times in a real enlargement window and printing the concept each press opened.
#include "tests/support/enlargementdriver.h"
#include "tests/support/errorboxes.h"
#include "tests/support/fixture.h"

#include <QApplication>
#include <QProcess>
#include <QPushButton>
#include <QSet>
#include <QtTest>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int Programs = 4;
constexpr int PressesEach = 25;

// One of the programs: presses New word `presses` times; any error box ends it with code 2.
int allocate(int presses) {
    ErrorBoxRecorder boxes;
    const EnlargementDriver window;
    for (int i = 0; i < presses; ++i) {
        window.press(QStringLiteral("Button1"));
        if (!boxes.texts().isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(boxes.texts().join(u'\n')));
            return 2;
        }
        std::printf("%s\n", qPrintable(window.form().workingConcept()));
        std::fflush(stdout);
    }
    return 0;
}

} // namespace

class TestAllocation final : public QObject {
    Q_OBJECT

private slots:
    void programsSharingTheFileGetDistinctNumbers() {
        DictionaryFixture fixture(QStringLiteral("id\tEN\n7\tquota\n"));
        std::vector<std::unique_ptr<QProcess>> programs;
        for (int p = 0; p < Programs; ++p) {
            auto program = std::make_unique<QProcess>();
            program->setWorkingDirectory(fixture.dir());
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
            program->setProcessEnvironment(env);
            programs.push_back(std::move(program));
        }
        // Started together, so the presses of the programs interleave.
        for (auto& program : programs)
            program->start(QCoreApplication::applicationFilePath(),
                           {QStringLiteral("--allocate"), QString::number(PressesEach)});
        QList<int> opened;
        for (auto& program : programs) {
            QVERIFY(program->waitForFinished(120000));
            QVERIFY2(program->exitStatus() == QProcess::NormalExit && program->exitCode() == 0,
                     program->readAllStandardError().constData());
            const QStringList lines = QString::fromUtf8(program->readAllStandardOutput())
                                          .split(u'\n', Qt::SkipEmptyParts);
            QCOMPARE(lines.size(), PressesEach);
            for (const QString& line : lines)
                opened << line.toInt();
        }

        // Each press opened a number nobody else got, and the file records exactly those.
        QList<int> expected;
        for (int n = 8; n <= 7 + Programs * PressesEach; ++n)
            expected << n;
        std::sort(opened.begin(), opened.end());
        QCOMPARE(opened, expected);
        QList<int> recorded;
        for (const QStringList& row :
             fixture.query(QStringLiteral("select connect from maxcon where connect > 7 "
                                          "order by connect")))
            recorded << row.at(0).toInt();
        QCOMPARE(recorded, expected);
    }
};

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], "--allocate") == 0)
        return allocate(QByteArray(argv[2]).toInt());
    TestAllocation test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_enlargement_allocation.moc"
