// Several programs pressing New word on one dictionary at the same moment, on a file and on a
// PostgreSQL server: every press gets a number of its own, and the dictionary records exactly
// those. The test runs copies of itself (`--allocate N [URI]`), each pressing New word N times
// in a real enlargement window and printing the concept each press opened.
#include "store/connection.h"
#include "store/serveraddress.h"
#include "tests/support/enlargementdriver.h"
#include "tests/support/errorboxes.h"
#include "tests/support/fixture.h"
#include "tests/support/pgserver.h"

#include <QApplication>
#include <QProcess>
#include <QPushButton>
#include <QtTest>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// How many programs share the file, and how many presses each (the long run in CTest, labelled
// slow, sets LEXANDOR_ALLOCATION_PROGRAMS and LEXANDOR_ALLOCATION_PRESSES higher).
int setting(const char* name, int fallback) {
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok && value > 0 ? value : fallback;
}
const int Programs = setting("LEXANDOR_ALLOCATION_PROGRAMS", 8);
const int PressesEach = setting("LEXANDOR_ALLOCATION_PRESSES", 25);

const QString Source = QStringLiteral("id\tEN\n7\tquota\n");

// One of the programs: presses New word `presses` times; any error box ends it with code 2.
int allocate(int presses, const QString& uri) {
    store::setDatabaseOverride(uri);
    // SQLite's locks are not granted in turn: among eight programs writing without pause on a
    // slow or loaded machine (sanitizers, two cores) one may wait beyond the usual 5 s. What is
    // under test is that no two presses get one number, so each program waits as long as needed.
    store::Connection::setBusyTimeoutMs(120000);
    ErrorBoxRecorder boxes;
    const EnlargementDriver window;
    for (int i = 0; i < presses; ++i) {
        window.press(QStringLiteral("Button1"));
        if (!boxes.texts().isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(boxes.texts().join(u'\n')));
            return 2;
        }
        std::printf("%s\n", qPrintable(window.form().workingConcept()));
    }
    std::fflush(stdout);
    return 0;
}

} // namespace

class TestAllocation final : public QObject {
    Q_OBJECT

private slots:
    void programsSharingTheDictionaryGetDistinctNumbers_data() {
        QTest::addColumn<bool>("server");
        QTest::addColumn<int>("programs");
        QTest::addColumn<int>("pressesEach");
        QTest::newRow("file") << false << Programs << PressesEach;
        QTest::newRow("server, 8 clients") << true << 8 << 200;
    }
    void programsSharingTheDictionaryGetDistinctNumbers() {
        QFETCH(bool, server);
        QFETCH(int, programs);
        QFETCH(int, pressesEach);
        DictionaryFixture fixture(server ? QString() : Source);
        QString uri;
        PgServer* pg = nullptr;
        if (server) {
            REQUIRE_PG_SERVER(s);
            pg = s;
            pg->createDatabase(QStringLiteral("team"), Source);
            uri = pg->uri(QStringLiteral("team"));
        }
        std::vector<std::unique_ptr<QProcess>> clients;
        for (int p = 0; p < programs; ++p) {
            auto program = std::make_unique<QProcess>();
            program->setWorkingDirectory(fixture.dir());
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
            program->setProcessEnvironment(env);
            clients.push_back(std::move(program));
        }
        // Started together, so the presses of the programs interleave.
        for (auto& program : clients)
            program->start(QCoreApplication::applicationFilePath(),
                           {QStringLiteral("--allocate"), QString::number(pressesEach), uri});
        QList<int> opened;
        for (auto& program : clients) {
            QVERIFY(program->waitForFinished(300000));
            QVERIFY2(program->exitStatus() == QProcess::NormalExit && program->exitCode() == 0,
                     program->readAllStandardError().constData());
            const QStringList lines = QString::fromUtf8(program->readAllStandardOutput())
                                          .split(u'\n', Qt::SkipEmptyParts);
            QCOMPARE(lines.size(), pressesEach);
            for (const QString& line : lines)
                opened << line.toInt();
        }

        // Each press opened a number nobody else got, and the dictionary records exactly those.
        QList<int> expected;
        for (int n = 8; n <= 7 + programs * pressesEach; ++n)
            expected << n;
        std::sort(opened.begin(), opened.end());
        QCOMPARE(opened, expected);
        const QString recordedSql =
            QStringLiteral("select connect from maxcon where connect > 7 order by connect");
        QList<int> recorded;
        for (const QStringList& row :
             server ? pg->query(QStringLiteral("team"), recordedSql) : fixture.query(recordedSql))
            recorded << row.at(0).toInt();
        QCOMPARE(recorded, expected);
    }
};

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    if (argc == 4 && qstrcmp(argv[1], "--allocate") == 0)
        return allocate(QByteArray(argv[2]).toInt(), QString::fromUtf8(argv[3]));
    TestAllocation test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_enlargement_allocation.moc"
