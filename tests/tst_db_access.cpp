// lexandor-db on real Access (Jet) files: import with --map, code pages, convert, and the main
// window's message for an Access data.mdb.
#include "tests/support/dbtool.h"
#include "tests/support/terminal.h"

#include "store/connection.h"
#include "store/error.h"

#include <QtTest>

#include <csignal>

namespace {

// A macro because QSKIP returns from the function it stands in: inside a helper it would leave
// only the helper, and the test would go on without its files.
#define NEED_JET()                                                                                 \
    if (jetFixtures().isEmpty())                                                                   \
        QSKIP("The Jet fixtures are not there: set the CMake cache variable "                      \
              "LEXANDOR_JET_FIXTURES to the folder of jet4-types.mdb");

// A copy of the Jet 3 fixture with 256 bytes flipped, chosen by a simple sequence from `seed`:
// the fuzzing that found a file on which the reader runs on and on.
QByteArray flipped(quint64 seed) {
    QFile f(jetFixtures() + "/jet3-small.mdb");
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes = f.readAll();
    auto next = [&seed] {
        // A linear congruential step, wrapping modulo 2^64 as unsigned arithmetic does. The lambda
        // changes the parameter itself, so each draw continues from the last and the same seed
        // gives the same file.
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        // The low bits of such a sequence repeat after few steps, so only the top 31 bits are
        // used.
        return seed >> 33;
    };
    for (int i = 0; i < 256; ++i) {
        // The remainder keeps the position within the file. A position may be drawn twice, so 256
        // is the number of flips, not necessarily of changed bytes.
        const auto at = static_cast<qsizetype>(next() % static_cast<quint64>(bytes.size()));
        // The lowest bit of the mask is forced on, so no flip is without effect: a draw of 0x40
        // flips with 0x41, and a draw of 0x00 with 0x01 rather than nothing.
        bytes[at] = static_cast<char>(bytes[at] ^ static_cast<char>((next() & 0xFF) | 1));
    }
    return bytes;
}

// The processes whose command line is the Access reader's on `path`.
QStringList processesReading(const QString& path) {
    // /proc separates the arguments of a command line with NUL bytes. The one between the two
    // arguments is built by count, because a NUL in a string literal would end the text there.
    const QByteArray line = "__read-access" + QByteArray(1, '\0') + QFile::encodeName(path);
    QStringList found;
    for (const QString& pid : QDir("/proc").entryList({"[0-9]*"}, QDir::Dirs)) {
        QFile cmdline("/proc/" + pid + "/cmdline");
        // A process may end between the listing and this open; it is then passed over, as it is no
        // longer running.
        if (cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().contains(line))
            found << pid;
    }
    return found;
}

} // namespace

class TestDbAccess final : public QObject {
    Q_OBJECT

private slots:
    void importsMappedTables_data() {
        addImportColumns();
        // Concept 0 numbers no concept: it gets one above every kept number.
        QTest::newRow("Jet 4, long integer concepts")
            << "jet4-types.mdb" << QStringList{"--map", "Table1:D:A:EN", "--map", "table1:e:b:de"}
            << "engl"
            << "EN" << QStringList{"222: abcdefg", "333333334: a"};
        // The same import seen from its second table. The highest kept number, 333333333, comes
        // from this mapping's column E, yet it also decides the number in engl: "a" gets 333333334
        // there, not 223. The mapping writes table1 and de in lower case on purpose: case must not
        // matter.
        QTest::newRow("Jet 4, second mapping")
            << "jet4-types.mdb" << QStringList{"--map", "Table1:D:A:EN", "--map", "table1:e:b:de"}
            << "germ"
            << "DE" << QStringList{"333333333: hijklmnop", "333333334: b"};
        QTest::newRow("Jet 3, Western code page")
            << "jet3-small.mdb"
            << QStringList{"--map", "MSP_PROJECTS:PROJ_ID:PROJ_OPT_CURRENCY_SYMBOL:pl"} << "pols"
            << "PL" << QStringList{"1: £"};
        // The same stored byte as in the row above: 0xA3 is £ in the Western code page and Ł in
        // windows-1250. Jet 3 keeps text in a code page, so only the option tells them apart.
        QTest::newRow("Jet 3, windows-1250")
            << "jet3-small.mdb"
            << QStringList{"--encoding", "windows-1250", "--map",
                           "MSP_PROJECTS:PROJ_ID:PROJ_OPT_CURRENCY_SYMBOL:pl"}
            << "pols"
            << "PL" << QStringList{"1: Ł"};
    }
    void importsMappedTables() {
        NEED_JET();
        QFETCH(QString, file);
        QFETCH(QStringList, options);
        QFETCH(QString, table);
        QFETCH(QString, column);
        QFETCH(QStringList, expected);
        QTemporaryDir dir;
        const QString source = jetFixtures() + u'/' + file;
        // Taken before the import, to be compared with the hash after it.
        const QByteArray before = fileHash(source);
        const DbRun r = importIntoNew(source, options, dir.path());
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QCOMPARE(wordsByConcept(dir.filePath("d.mdb"), table, column), expected);
        QCOMPARE(fileHash(source), before); // read-only
    }

    void refusesWhatItCannotRead_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("options");
        // Looked for within the standard error, so a row may give only the part that matters to
        // it.
        QTest::addColumn<QString>("message");
        QTest::newRow("no dictionary tables")
            << "jet4-types.mdb" << QStringList{}
            << "none of the tables engl, fren, germ, hung, neth, pols is in this Jet 4 file; name "
               "its tables with --map TABLE:CONCEPT:WORD:LANG (its tables: Table1, Table2, Table3, "
               "Table4)";
        QTest::newRow("empty file") << "jet4-empty.mdb" << QStringList{} << "(its tables: none)";
        QTest::newRow("missing column")
            << "jet4-types.mdb" << QStringList{"--map", "Table1:X:A:EN"}
            << "the table Table1 has no column X (its columns: A, B, C, D, E, F, G, H, I)";
        QTest::newRow("missing table")
            << "jet4-types.mdb" << QStringList{"--map", "engl:connect:EN:EN"}
            << "there is no table engl";
        // The table and both columns exist, so only the language can be the reason for the
        // refusal.
        QTest::newRow("map of no language")
            << "jet4-types.mdb" << QStringList{"--map", "Table1:D:A:es"}
            << "'es' is none of the languages";
    }
    void refusesWhatItCannotRead() {
        NEED_JET();
        QFETCH(QString, file);
        QFETCH(QStringList, options);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const DbRun r = runDb(QStringList{"import", "--create"} + options +
                                  QStringList{"d.mdb", jetFixtures() + u'/' + file},
                              dir.path());
        QCOMPARE(r.exitCode, 2);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        // Despite --create, a refused import must not leave an empty or half-filled dictionary.
        QVERIFY(!QFile::exists(dir.filePath("d.mdb")));
    }

    // A file that crashes mdbtools itself gives a clean failure, not a crash of the import.
    void survivesAFileThatCrashesTheLibrary() {
        // This file comes from fixturePath(), not from the Jet fixtures, so the test needs no
        // NEED_JET and runs without them.
        QTemporaryDir dir;
        const DbRun r =
            runDb({"import", "--create", "d.mdb", fixturePath("damaged-access.mdb")}, dir.path());
        QCOMPARE(r.exitCode, 2);
        QVERIFY2(r.err.contains("damaged-access.mdb: cannot be read as an Access file"),
                 qPrintable(r.err));
        QVERIFY(!QFile::exists(dir.filePath("d.mdb")));
    }

    // A damaged file on which the library reads on and on, taking ever more memory: the reader
    // is stopped at its memory or its time limit (set low here, so the test is quick), and the
    // import fails in one line, leaving nothing and no reader running.
    void readerThatRunsOnIsStopped_data() {
        // The message repeats the value with its unit, so the two must be changed together.
        QTest::addColumn<QByteArray>("limit");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("message");
        QTest::newRow("memory") << QByteArray("LEXANDOR_DB_READER_MIB") << QByteArray("64")
                                << "the reader took more than 64 MiB of memory on it";
        QTest::newRow("time") << QByteArray("LEXANDOR_DB_READER_SECONDS") << QByteArray("1")
                              << "the reader did not finish it in 1 s";
    }
    void readerThatRunsOnIsStopped() {
        NEED_JET();
        QFETCH(QByteArray, limit);
        QFETCH(QByteArray, value);
        QFETCH(QString, message);
        QTemporaryDir dir;
        QFile source(dir.filePath("runs-on.mdb"));
        QVERIFY(source.open(QIODevice::WriteOnly));
        // The seed is part of the test: it yields a file on which the reader runs on. Another seed
        // damages other bytes, and the reader may then end before it meets either limit.
        source.write(flipped(3));
        source.close();
        qputenv(limit.constData(), value);
        const QString path = dir.filePath("runs-on.mdb");
        const DbRun r = runDb({"import", "--create", "--map",
                               "MSP_PROJECTS:PROJ_ID:PROJ_OPT_CURRENCY_SYMBOL:pl", "d.mdb", path},
                              dir.path());
        // Unset before the first check: a failed QCOMPARE returns at once, and the low limit would
        // then stay in force for the tests that follow.
        qunsetenv(limit.constData());
        QCOMPARE(r.exitCode, 2);
        // The whole standard error is compared, not a part of it, so any further line fails the
        // test.
        QCOMPARE(r.err, QStringLiteral("lexandor-db import: %1: cannot be read as an Access file: "
                                       "%2 (the file is damaged)\n")
                            .arg(path, message));
        // Hidden entries are listed too, so a temporary file with a leading dot would be noticed.
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{"runs-on.mdb"});
        // The path lies in this test's own folder, so readers started by other runs do not match.
        QCOMPARE(processesReading(path), QStringList());
    }

    void convertKeepsTheOriginalAndPutsTheDictionaryInItsPlace() {
        NEED_JET();
        QTemporaryDir dir;
        const QString data = dir.filePath("data.mdb");
        // A copy, because convert replaces the file it is given.
        QVERIFY(QFile::copy(jetFixtures() + "/jet4-types.mdb", data));
        const QByteArray original = fileHash(data);
        const DbRun r = runDb({"convert", "--map", "Table1:D:A:en", "data.mdb"}, dir.path());
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QCOMPARE(fileHash(data + ".access"), original);
        // With column D alone the highest kept number is 222, so concept 0 becomes 223 here, where
        // the import with two mappings gives 333333334.
        QCOMPARE(wordsByConcept(data, "engl", "EN"), (QStringList{"222: abcdefg", "223: a"}));
        QCOMPARE(runDb({"check", "data.mdb"}, dir.path()).exitCode, 1); // English words only

        // Again: the .access file is there, so nothing is touched.
        const QByteArray converted = fileHash(data);
        const DbRun again = runDb({"convert", "data.mdb"}, dir.path());
        QCOMPARE(again.exitCode, 2);
        // Both reasons hold by now, as data.mdb is a dictionary and its .access file exists; the
        // test accepts whichever is reported.
        QVERIFY2(again.err.contains("is a Lexandor dictionary already") ||
                     again.err.contains("data.mdb.access exists"),
                 qPrintable(again.err));
        QCOMPARE(fileHash(data), converted);
    }

    void failedConvertLeavesTheAccessFileAlone() {
        NEED_JET();
        QTemporaryDir dir;
        const QString data = dir.filePath("data.mdb");
        QVERIFY(QFile::copy(jetFixtures() + "/jet4-types.mdb", data));
        const QByteArray original = fileHash(data);
        const DbRun r = runDb({"convert", "data.mdb"}, dir.path()); // no seven tables in it
        QCOMPARE(r.exitCode, 2);
        QCOMPARE(fileHash(data), original);
        // A data.mdb.access left over would show here, and would stand in the way of a later
        // convert.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"data.mdb"});
    }

    // Stopped after the original was kept and before the new file takes its place: the Access
    // file is as it was and alone, and the exit code tells the signal.
    void convertStoppedBeforePlacingLeavesTheAccessFileAlone() {
        NEED_JET();
        QTemporaryDir dir;
        const QString data = dir.filePath("data.mdb");
        QVERIFY(QFile::copy(jetFixtures() + "/jet4-types.mdb", data));
        const QByteArray original = fileHash(data);
        // Stands before the start of the program, which then reports that it is held at this step.
        const HeldJobs held("placing");
        TerminalRun run({"convert", "--map", "Table1:D:A:en", "data.mdb"}, dir.path());
        QVERIFY(run.started());
        // The signal may go out only after this text has appeared; sent earlier, it would meet
        // convert at some other step. If the program ends or 60 s pass first, the match is empty
        // and the output is shown.
        QVERIFY2(run.waitFor(QRegularExpression("held before placing"), 60000).hasMatch(),
                 qPrintable(run.output()));
        run.signal(SIGINT);
        // 128 + 2 = 130 is an exit code, so the program handled the signal and ended by itself.
        // finish() would give -2 had SIGINT killed it, and -1000 had it not ended in time.
        QCOMPARE(run.finish(60000), 128 + SIGINT);
        QVERIFY2(run.output().contains("lexandor-db convert: stopped by SIGINT; nothing was "
                                       "changed"),
                 qPrintable(run.output()));
        QCOMPARE(fileHash(data), original);
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{"data.mdb"});
    }

    // The main window's error for an Access data.mdb names the command that converts it.
    void programNamesTheConvertCommand() {
        NEED_JET();
        QTemporaryDir dir;
        const QString data = dir.filePath("data.mdb");
        QVERIFY(QFile::copy(jetFixtures() + "/jet3-small.mdb", data));
        const QString previous = QDir::currentPath();
        // The connection is given a name but no path, so the folder with data.mdb has to be the
        // current one.
        QDir::setCurrent(dir.path());
        QString message;
        try {
            store::Connection c(QStringLiteral("main"));
            c.ensureOpen();
        } catch (const store::Error& e) {
            // If nothing is thrown, the message stays empty and the check below fails.
            message = e.message();
        }
        // Restored before the check, which returns on failure, so that later tests do not start in
        // a folder that has been removed.
        QDir::setCurrent(previous);
        const QString command = QStringLiteral("lexandor-db convert ") + data;
        QVERIFY2(message.contains("is a Microsoft Access database") && message.endsWith(command),
                 qPrintable(message));
    }
};

// No widget is created here: the window's message is tested through the store's error, so the test
// needs no display.
QTEST_GUILESS_MAIN(TestDbAccess)
#include "tst_db_access.moc"
