// Which saved word indexes the programs trust: the real lexandor-db and lexandor-serve on a
// dictionary of more rows than every threshold of the store, with their cache folder prepared as
// another user (or a careless one) would leave it: a folder others can write or own, a file of
// another user or one others can write, a named pipe in a saved file's place, and a saved file
// cut short while a program uses it.
#include "store/index/savedindex.h"
#include "tests/support/dbtool.h"
#include "tests/support/fixture.h"
#include "tests/support/rows.h"
#include "tests/support/serveprocess.h"
#include "tools/dictbuilder.h"

#include <QtTest>

#include <memory>

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int LargeRows = 150000; // above every threshold of the store (100 000 rows)
constexpr uid_t Nobody = 65534;

tools::Source largeSource() {
    tools::Source s;
    for (int i = 1; i <= LargeRows + 1; ++i) {
        s.words["EN"].append(tools::WordRow{
            i, i <= LargeRows ? QStringLiteral("term %1").arg(i) : QStringLiteral("zzalpha"),
            false});
        s.concepts.append(i);
    }
    return s;
}

// The English index saved in the cache folder `cacheHome` names (XDG_CACHE_HOME), or empty.
QString savedEnglish(const QString& cacheHome) {
    const QFileInfoList found =
        QDir(cacheHome + QStringLiteral("/lexandor"))
            .entryInfoList({QStringLiteral("*-EN.idx")}, QDir::AllEntries | QDir::System);
    return found.isEmpty() ? QString() : found.first().filePath();
}

// lexandor-db lookup of an English text in `file`, with its cache in `cacheHome`.
DbRun lookUp(const QString& file, const QString& cacheHome, const QString& text) {
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cacheHome));
    return runDb({QStringLiteral("lookup"), file, QStringLiteral("en"), text},
                 QFileInfo(file).path());
}

QProcessEnvironment withCache(const QString& cacheHome) {
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert(QStringLiteral("XDG_CACHE_HOME"), cacheHome);
    return e;
}

bool chownAll(const QString& path, uid_t user) {
    bool ok = ::lchown(QFile::encodeName(path).constData(), user, user) == 0;
    if (QFileInfo(path).isDir())
        for (const QFileInfo& f : QDir(path).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot |
                                                           QDir::System | QDir::Hidden))
            ok = chownAll(f.filePath(), user) && ok;
    return ok;
}

bool setMode(const QString& path, mode_t mode) {
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

} // namespace

class TestSavedIndexTrust final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY(m_large.isValid());
        m_largeFile = m_large.filePath(QStringLiteral("large.mdb"));
        tools::buildDictionary(m_largeFile, largeSource());
    }

    // A saved index whose words were changed and its checksum made anew (which the checksum
    // cannot tell from the real thing) is taken only from a folder and a file that are the
    // user's own and private; otherwise the table is read afresh.
    void forgedIndexTrustedOnlyFromAPrivateFolder_data() {
        QTest::addColumn<bool>("needsRoot");
        QTest::addColumn<QString>("folderMode"); // octal; empty: as made
        QTest::addColumn<QString>("fileMode");
        QTest::addColumn<bool>("folderOfAnother");
        QTest::addColumn<bool>("fileOfAnother");
        QTest::addColumn<QString>("cacheHomeMode");
        // clang-format off
        row("a folder of mode 0777, a file another user put in it", true, "777", "", false, true, "");
        row("a folder another user owns", true, "755", "", true, true, "");
        row("a folder another user made in a world-writable cache home", true, "777", "", true, true, "1777");
        row("a file another user owns in the user's folder", true, "", "", false, true, "");
        row("a file of the user's that others can write", false, "", "666", false, false, "");
        // clang-format on
    }
    void forgedIndexTrustedOnlyFromAPrivateFolder() {
        QFETCH(bool, needsRoot);
        QFETCH(QString, folderMode);
        QFETCH(QString, fileMode);
        QFETCH(bool, folderOfAnother);
        QFETCH(bool, fileOfAnother);
        QFETCH(QString, cacheHomeMode);
        if (needsRoot && ::geteuid() != 0)
            QSKIP("another user's files need a test run as root");
        QTemporaryDir home;
        const QString cacheHome = home.filePath(QStringLiteral("cache"));
        QVERIFY(QDir().mkpath(cacheHome));
        DictionaryFixture fixture;
        fixture.install(m_largeFile);
        DbRun r = lookUp(fixture.dataFile(), cacheHome, QStringLiteral("zzal"));
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.out.contains(QLatin1String("zzalpha")), qPrintable(r.out + r.err));
        const QString saved = savedEnglish(cacheHome);
        QVERIFY2(!saved.isEmpty(), "the first lookup saved the English index");
        QVERIFY(store::detail::changeSavedArray(saved, 1, [](char* data, std::size_t bytes) {
            const QByteArray from("zzalpha"), to("zzforge");
            char* at = std::search(data, data + bytes, from.begin(), from.end());
            QVERIFY(at != data + bytes);
            std::copy(to.begin(), to.end(), at);
        }));
        // From the user's own private folder the forged file is taken, as any saved one is.
        r = lookUp(fixture.dataFile(), cacheHome, QStringLiteral("zzfo"));
        QVERIFY2(r.out.contains(QLatin1String("zzforge")), qPrintable(r.out + r.err));

        const QString folder = cacheHome + QStringLiteral("/lexandor");
        if (!fileMode.isEmpty())
            QVERIFY(setMode(saved, fileMode.toUInt(nullptr, 8)));
        if (fileOfAnother)
            QVERIFY(chownAll(saved, Nobody));
        if (folderOfAnother)
            QVERIFY(chownAll(folder, Nobody));
        if (!folderMode.isEmpty())
            QVERIFY(setMode(folder, folderMode.toUInt(nullptr, 8)));
        if (!cacheHomeMode.isEmpty())
            QVERIFY(setMode(cacheHome, cacheHomeMode.toUInt(nullptr, 8)));
        const QStringList before = QDir(folder).entryList(QDir::Files);

        r = lookUp(fixture.dataFile(), cacheHome, QStringLiteral("zzfo"));
        QCOMPARE(r.exitCode, 1); // nothing found
        QVERIFY2(!r.out.contains(QLatin1String("zzforge")), qPrintable(r.out));
        r = lookUp(fixture.dataFile(), cacheHome, QStringLiteral("zzal"));
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.out.contains(QLatin1String("zzalpha")), qPrintable(r.out + r.err));
        if (folderOfAnother) { // nothing of the user's went into another's folder
            QCOMPARE(QDir(folder).entryList(QDir::Files), before);
            for (const QFileInfo& f : QDir(folder).entryInfoList(QDir::Files))
                QCOMPARE(f.ownerId(), Nobody);
        }
    }

    // A saved index cut short in place while a server answers from it: the server goes on and
    // answers as before.
    void savedIndexCutShortWhileInUse() {
        QTemporaryDir home;
        const QString cacheHome = home.filePath(QStringLiteral("cache"));
        QVERIFY(QDir().mkpath(cacheHome));
        DictionaryFixture fixture;
        fixture.install(m_largeFile);
        {
            QString firstWhy;
            const auto first = startServe({fixture.dataFile()}, &firstWhy, withCache(cacheHome));
            QVERIFY2(first, qPrintable(firstWhy));
            QCOMPARE(hitTotal(first->port(), "lang=en&q=zzal"), 1);
            QTRY_VERIFY_WITH_TIMEOUT(!savedEnglish(cacheHome).isEmpty(), 60000);
        }
        const QString saved = savedEnglish(cacheHome);
        const qint64 size = QFileInfo(saved).size();
        QString serverWhy;
        const auto server = startServe({fixture.dataFile()}, &serverWhy, withCache(cacheHome));
        QVERIFY2(server, qPrintable(serverWhy));
        QCOMPARE(hitTotal(server->port(), "lang=en&q=zzal"), 1);
        QCOMPARE(QFileInfo(saved).size(), size); // the one saved before, taken
        QVERIFY(QFile::resize(saved, 4096));
        QCOMPARE(hitTotal(server->port(), "lang=en&q=term%2012"), 11111);
        QCOMPARE(hitTotal(server->port(), "lang=en&mode=compound&q=rm%20149"), 1111);
        QCOMPARE(hitTotal(server->port(), "lang=en&q="), LargeRows + 1);
        const ServeReply page = serveGet(server->port(), "/api/search?lang=en&q=term%2099999");
        QCOMPARE(page.status, 200);
        QVERIFY(page.body.contains("term 99999"));
        QVERIFY2(server->running(), qPrintable(server->errors()));
    }

    // Likewise under the desktop program, driven through its test input as a user types.
    void savedIndexCutShortUnderTheWindow() {
        if (qEnvironmentVariable("LEXANDOR_PROGRAM").isEmpty())
            QSKIP("LEXANDOR_PROGRAM names no executable (run through ctest)");
        QTemporaryDir home;
        const QString cacheHome = home.filePath(QStringLiteral("cache"));
        QVERIFY(QDir().mkpath(cacheHome));
        DictionaryFixture fixture;
        fixture.install(m_largeFile);
        QProcessEnvironment env = withCache(cacheHome);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("LEXANDOR_TEST_INPUT"), QStringLiteral("1"));
        const auto start = [&](QProcess& p) {
            p.setProcessEnvironment(env);
            p.setWorkingDirectory(fixture.dir());
            p.start(qEnvironmentVariable("LEXANDOR_PROGRAM"), {});
            return p.waitForStarted(10000);
        };
        const auto answer = [](QProcess& p, const QByteArray& expected) {
            QByteArray out;
            while (!out.contains(expected) && p.waitForReadyRead(60000))
                out += p.readAllStandardOutput();
            return out.contains(expected);
        };
        {
            QProcess first; // reads English and saves it as it ends
            QVERIFY(start(first));
            first.write("press Form1.BitBtn1\ntype Form1.Edit1 zzal\nquit\n");
            QVERIFY(first.waitForFinished(60000));
            QCOMPARE(first.exitCode(), 0);
        }
        const QString saved = savedEnglish(cacheHome);
        QVERIFY(!saved.isEmpty());
        QProcess second;
        QVERIFY(start(second));
        second.write("press Form1.BitBtn1\ntype Form1.Edit1 t\n");
        QVERIFY(answer(second, "typed Form1.Edit1"));
        QVERIFY(QFile::resize(saved, 4096));
        second.write("type Form1.Edit1 erm 99\ntext Form1.Edit1\n");
        QVERIFY2(answer(second, "text Form1.Edit1\tterm 99"),
                 qPrintable(QString::fromUtf8(second.readAllStandardError())));
        second.write("quit\n");
        QVERIFY(second.waitForFinished(30000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
    }

    // A named pipe in a saved index's place neither blocks nor is read: the table is read
    // afresh.
    void namedPipeInPlaceOfASavedIndex() {
        QTemporaryDir home;
        const QString cacheHome = home.filePath(QStringLiteral("cache"));
        QVERIFY(QDir().mkpath(cacheHome));
        DictionaryFixture fixture;
        fixture.install(m_largeFile);
        QCOMPARE(lookUp(fixture.dataFile(), cacheHome, QStringLiteral("zzal")).exitCode, 0);
        const QString saved = savedEnglish(cacheHome);
        QVERIFY(!saved.isEmpty());
        QVERIFY(QFile::remove(saved));
        QCOMPARE(::mkfifo(QFile::encodeName(saved).constData(), 0600), 0);
        const DbRun r = lookUp(fixture.dataFile(), cacheHome, QStringLiteral("zzal"));
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.out.contains(QLatin1String("zzalpha")), qPrintable(r.out + r.err));
    }

private:
    QTemporaryDir m_large;
    QString m_largeFile;
};

QTEST_GUILESS_MAIN(TestSavedIndexTrust)
#include "tst_saved_index_trust.moc"
