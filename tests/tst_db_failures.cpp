// lexandor-db when a job cannot finish: a full disk, a job killed outright, what a killed job
// left. A dictionary that was there stays byte for byte as it was; nothing half-made is left
// under a dictionary's name, and what a killed job left is cleared by the next one.
#include "tests/support/dbtool.h"
#include "tests/support/smalldisk.h"
#include "tests/support/terminal.h"

#include <QDir>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

#include <csignal>
#include <pwd.h>
#include <unistd.h>

namespace {

#define NEED_SMALL_DISK(disk)                                                                      \
    if (!(disk).mounted())                                                                         \
        QSKIP("A small file system is mounted by root only");

// `concepts` numbered concepts with a word in every language.
void writeNumbered(const QString& path, int concepts) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QByteArray text = "id\ten\tde\tfr\thu\tnl\tpl\n";
    for (int i = 1; i <= concepts; ++i) {
        const QByteArray n = QByteArray::number(i);
        text += n + "\tword " + n + "\tWort " + n + "\tmot " + n + "\tszó " + n + "\twoord " + n +
                "\tsłowo " + n + "\n";
        if (text.size() > (1 << 20)) {
            f.write(text);
            text.clear();
        }
    }
    f.write(text);
}

QStringList listing(const QString& dir) {
    return QDir(dir).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

const QRegularExpression Bar(QStringLiteral("(importing|copying) \\[[# ]{30}\\] +\\d+%"));
const QRegularExpression Partial(QStringLiteral("^\\.new\\.mdb\\.[0-9a-f]{12}\\.partial"));

} // namespace

class TestDbFailures final : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    QString file(const QString& name) const { return m_dir.filePath(name); }

    // What an earlier row that failed left of new.mdb.
    void clearNew() const {
        const QStringList left =
            QDir(m_dir.path()).entryList({"new.mdb*", ".new.mdb.*"}, QDir::Files | QDir::Hidden);
        for (const QString& name : left)
            QFile::remove(file(name));
    }

private slots:
    void initTestCase() {
        QFile small(file("small.tsv"));
        QVERIFY(small.open(QIODevice::WriteOnly));
        small.write("en\tpl\nCouncil\tRada\n");
        small.close();
        writeNumbered(file("big.tsv"), 60000);   // a dictionary of some 8 MiB
        writeNumbered(file("huge.tsv"), 500000); // more than the writer keeps in memory
        writeNumbered(file("some.tsv"), 1500);   // a dictionary of some 350 KiB
        for (const char* name : {"big", "some"}) {
            const DbRun r =
                runDb({"import", "--create", QString(name) + ".mdb", QString(name) + ".tsv"},
                      m_dir.path());
            QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        }
    }

    // A new file that meets a full disk leaves nothing, so the name is free for a new
    // dictionary that is whole.
    void newFileOnAFullDiskLeavesNothing_data() {
        QTest::addColumn<QStringList>("arguments"); // TARGET stands for the file on the disk
        QTest::newRow("copy --create") << QStringList{"copy", "--create", "big.mdb", "TARGET"};
        QTest::newRow("import --create") << QStringList{"import", "--create", "TARGET", "huge.tsv"};
    }
    void newFileOnAFullDiskLeavesNothing() {
        QFETCH(QStringList, arguments);
        SmallDisk disk(6);
        NEED_SMALL_DISK(disk);
        const QString target = disk.filePath("c.mdb");
        arguments.replaceInStrings(QRegularExpression("^TARGET$"), target);
        const DbRun failed = runDb(arguments, m_dir.path());
        QCOMPARE(failed.exitCode, 2);
        // One line, naming the file the user gave and the cause.
        QVERIFY2(failed.err.count(u'\n') == 1 && failed.err.contains(target + ": ") &&
                     failed.err.contains("full"),
                 qPrintable(failed.err));
        QCOMPARE(listing(disk.path()), QStringList());

        const DbRun made = runDb({"import", "--create", target, "small.tsv"}, m_dir.path());
        QVERIFY2(made.exitCode == 0, qPrintable(made.err));
        QCOMPARE(listing(disk.path()), QStringList{"c.mdb"});
        QCOMPARE(wordsByConcept(target, "pols", "PL"), QStringList{"1: Rada"});
        QCOMPARE(wordsByConcept(target, "engl", "EN"), QStringList{"1: Council"});
    }

    // An import into a dictionary in use that meets a full disk leaves it byte for byte as it
    // was, with no journal for a reader to meet.
    void importOnAFullDiskLeavesTheDictionaryAsItWas() {
        SmallDisk disk(8);
        NEED_SMALL_DISK(disk);
        const QString target = disk.filePath("d.mdb");
        QVERIFY(QFile::copy(file("some.mdb"), target));
        const QByteArray before = fileHash(target);
        const DbRun r = runDb({"import", target, "huge.tsv"}, m_dir.path());
        QCOMPARE(r.exitCode, 2);
        QVERIFY2(r.err.contains("full"), qPrintable(r.err));
        QCOMPARE(listing(disk.path()), QStringList{"d.mdb"});
        QCOMPARE(fileHash(target), before);
    }

    // Killed outright: nothing is under the dictionary's name, only the job's temporary file is
    // left, and the next run of the job removes it and makes the dictionary.
    void killedJobLeavesNothingThatLooksWhole_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("import --create") << QStringList{"import", "--create", "new.mdb", "big.tsv"};
        QTest::newRow("copy --create") << QStringList{"copy", "--create", "big.mdb", "new.mdb"};
    }
    void killedJobLeavesNothingThatLooksWhole() {
        QFETCH(QStringList, arguments);
        clearNew();
        const QStringList before = listing(m_dir.path());
        {
            const HeldJobs held("stop");
            TerminalRun run(arguments, m_dir.path());
            QVERIFY(run.started());
            QVERIFY2(run.waitFor(Bar, 60000).hasMatch(), qPrintable(run.output()));
            run.signal(SIGKILL);
            QCOMPARE(run.finish(60000), -SIGKILL);
        }
        QVERIFY(!QFile::exists(file("new.mdb")));
        QStringList left = listing(m_dir.path());
        for (const QString& name : before)
            left.removeOne(name);
        QVERIFY2(!left.isEmpty(), "the killed job left no temporary file");
        for (const QString& name : left)
            QVERIFY2(Partial.match(name).hasMatch(), qPrintable(name));

        const DbRun again = runDb(arguments, m_dir.path());
        QVERIFY2(again.exitCode == 0, qPrintable(again.err));
        QStringList after = before;
        after << "new.mdb";
        after.sort();
        QCOMPARE(listing(m_dir.path()), after);
        QCOMPARE(wordsByConcept(file("new.mdb"), "engl", "EN").size(), 60000);
        QVERIFY(QFile::remove(file("new.mdb")));
    }

    // The temporary file of a job that still runs is its own: another job for the same name
    // leaves it, and the first job, stopped, removes it.
    void livingJobKeepsItsTemporaryFile() {
        clearNew();
        const QStringList before = listing(m_dir.path());
        const HeldJobs held("stop");
        TerminalRun run({"import", "--create", "new.mdb", "big.tsv"}, m_dir.path());
        QVERIFY(run.started());
        QVERIFY2(run.waitFor(Bar, 60000).hasMatch(), qPrintable(run.output()));
        qunsetenv("LEXANDOR_DB_HOLD");
        const DbRun other = runDb({"import", "--create", "new.mdb", "small.tsv"}, m_dir.path());
        QVERIFY2(other.exitCode == 0, qPrintable(other.err));
        QStringList left = listing(m_dir.path());
        for (const QString& name : before + QStringList{"new.mdb"})
            left.removeOne(name);
        QCOMPARE(left.size(), 1);
        QVERIFY2(Partial.match(left.at(0)).hasMatch(), qPrintable(left.at(0)));

        run.signal(SIGINT);
        QCOMPARE(run.finish(60000), 128 + SIGINT);
        QStringList after = before;
        after << "new.mdb";
        after.sort();
        QCOMPARE(listing(m_dir.path()), after);
        QCOMPARE(wordsByConcept(file("new.mdb"), "pols", "PL"), QStringList{"1: Rada"});
        QVERIFY(QFile::remove(file("new.mdb")));
    }

    // What a killed job would leave is removed; anything else, of that name or not, is kept.
    void onlyWhatAKilledJobLeftIsRemoved_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("removed");
        QTest::newRow("left by a killed job") << ".new.mdb.0123456789ab.partial"
                                              << "file" << true;
        QTest::newRow("its journal, alone") << ".new.mdb.0123456789ab.partial-journal"
                                            << "file" << true;
        QTest::newRow("another user's") << ".new.mdb.0123456789ab.partial"
                                        << "nobody's" << false;
        QTest::newRow("a link") << ".new.mdb.0123456789ab.partial"
                                << "link" << false;
        QTest::newRow("a folder") << ".new.mdb.0123456789ab.partial"
                                  << "folder" << false;
        QTest::newRow("another name") << ".other.mdb.0123456789ab.partial"
                                      << "file" << false;
        QTest::newRow("no hex") << ".new.mdb.partial"
                                << "file" << false;
        QTest::newRow("upper-case hex") << ".new.mdb.0123456789AB.partial"
                                        << "file" << false;
        QTest::newRow("longer") << ".new.mdb.0123456789abc.partial"
                                << "file" << false;
    }
    void onlyWhatAKilledJobLeftIsRemoved() {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(bool, removed);
        QTemporaryDir dir;
        QVERIFY(QFile::copy(file("small.tsv"), dir.filePath("small.tsv")));
        const QString path = dir.filePath(name);
        if (kind == "link") {
            QVERIFY(QFile::link(dir.filePath("small.tsv"), path));
        } else if (kind == "folder") {
            QVERIFY(QDir(dir.path()).mkdir(name));
        } else {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("partly written");
        }
        if (kind == "nobody's") {
            const passwd* nobody = ::getpwnam("nobody");
            if (::geteuid() != 0 || !nobody)
                QSKIP("giving a file to another user needs root");
            QCOMPARE(::chown(QFile::encodeName(path).constData(), nobody->pw_uid, nobody->pw_gid),
                     0);
        }
        const DbRun r = runDb({"import", "--create", "new.mdb", "small.tsv"}, dir.path());
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QCOMPARE(listing(dir.path()).contains(name), !removed);
        QVERIFY(QFileInfo::exists(dir.filePath("small.tsv")));
        QCOMPARE(wordsByConcept(dir.filePath("new.mdb"), "pols", "PL"), QStringList{"1: Rada"});
    }

    // A hot journal at a new dictionary's name, left by a file removed meanwhile, is not rolled
    // into the new file.
    void journalOfAGoneDictionaryIsNotRolledIn() {
        QTemporaryDir dir;
        const QString other = dir.filePath("other.mdb");
        QVERIFY(QFile::copy(file("some.mdb"), other));
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "hot");
            db.setDatabaseName(other);
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(q.exec("PRAGMA cache_size = 2")); // the change reaches the file at once
            QVERIFY(q.exec("BEGIN"));
            QVERIFY(q.exec("UPDATE engl SET EN = EN || ' changed'"));
            QVERIFY(QFileInfo(other + "-journal").size() > 512);
            QVERIFY(QFile::copy(other + "-journal", dir.filePath("new.mdb-journal")));
            QVERIFY(q.exec("ROLLBACK"));
            q.finish();
            db.close();
        }
        QSqlDatabase::removeDatabase("hot");
        QVERIFY(QFile::remove(other));
        const DbRun r = runDb({"import", "--create", "new.mdb", file("small.tsv")}, dir.path());
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QCOMPARE(listing(dir.path()), QStringList{"new.mdb"});
        QCOMPARE(wordsByConcept(dir.filePath("new.mdb"), "pols", "PL"), QStringList{"1: Rada"});
        const DbRun check = runDb({"check", "new.mdb"}, dir.path());
        QVERIFY2(check.exitCode == 0, qPrintable(check.out + check.err));
    }
};

QTEST_GUILESS_MAIN(TestDbFailures)
#include "tst_db_failures.moc"
