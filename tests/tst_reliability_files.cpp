// Whatever stands at data.mdb, the program tells the user or behaves soundly, never hangs or
// ends, and leaves the file exactly as it was: every kind of bad file, driven through both
// windows as a user reads with them (search, translate, pick, list a language for enlargement).
// Also a word of fifty million characters, and a file another program keeps locked.
#include "app/program.h"
#include "enlargement/tform3.h"
#include "lookup/tform1.h"
#include "store/connection.h"
#include "tests/support/driver.h"
#include "tests/support/faults.h"
#include "tests/support/fixture.h"

#include <QAbstractItemView>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QRandomGenerator>
#include <QtTest>

#include <functional>
#include <memory>
#include <sys/stat.h>

namespace {

const QString Source = QStringLiteral("id\tEN\tDE\n"
                                      "1\ttax\tSteuer\n"
                                      "2\ttax base\tBemessungsgrundlage\n"
                                      "3\tcustoms union\tZollunion\n");

// The file's state as a user's folder listing would tell it: kind and bytes.
QByteArray snapshot(const QString& path) {
    struct stat link {};
    if (::lstat(QFile::encodeName(path).constData(), &link) != 0)
        return "missing";
    if (S_ISLNK(link.st_mode))
        return "link to " + QFile::encodeName(QFile::symLinkTarget(path));
    if (S_ISDIR(link.st_mode))
        return "folder";
    if (S_ISFIFO(link.st_mode))
        return "named pipe";
    return "file " + fileBytes(path);
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// The program on the fixture's folder, driven through both windows.
class Session final : public MainWindowDriver {
public:
    Session() : MainWindowDriver(Source) {}

    enlargement::TForm3& enlargement() const { return program->enlargementWindow(); }
    void press(QWidget* window, const char* name) const {
        auto* b = window->findChild<QPushButton*>(QLatin1String(name));
        if (!b)
            qFatal("no button %s", name);
        QTest::mouseClick(b, Qt::LeftButton);
    }
    // What a user does who only reads: search, translate, pick, and list a language to enlarge.
    void read() const {
        click("BitBtn2"); // search in English
        QTest::keyClick(box("Edit1"), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(box("Edit1"), Qt::Key_Delete);
        typeInto("Edit1", "ta");
        click("BitBtn9"); // translate into German
        if (hitList()->model()->rowCount() > 0)
            clickHit(0);
        click("BitBtn14");                // the enlargement window
        press(&enlargement(), "Button9"); // Word Enlargement
        press(&enlargement(), "BitBtn2"); // the English list
    }
};

} // namespace

class TestReliabilityFiles final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { app::Program::prepareApplication(); }
    void init() { store::Connection::setBusyTimeoutMs(300); }
    void cleanup() { store::Connection::setBusyTimeoutMs(5000); }

    // `prepare` runs before the program starts, or after a first read when `whileOpen`.
    void badFileKinds_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("whileOpen");
        QTest::addColumn<QString>("says"); // in every box; empty: no box at all
        const auto row = [](const char* kind, bool whileOpen, const char* says) {
            QTest::newRow(kind) << QString::fromLatin1(kind) << whileOpen
                                << QString::fromUtf8(says);
        };
        row("missing", false, "Cannot find the dictionary file");
        row("empty", false, "is empty");
        row("text", false, "not an SQLite database");
        row("random bytes", false, "not an SQLite database");
        row("truncated", false, "is damaged");
        row("a flipped page", false, "is damaged");
        row("Access header", false, "is a Microsoft Access database");
        row("folder", false, "is a folder");
        row("named pipe", false, "is a named pipe");
        row("link loop", false, "is a link that leads nowhere");
        row("no tables", false, "holds no Lexandor dictionary");
        row("wrong columns", false, "The dictionary has no column 'EN'");
        row("views", false, "");
        row("null, blob and huge values", false, "");
        row("a concept that is text", false, "'x' is not a valid integer value");
        row("locked", false, "locked by another program");
        row("deleted while open", true, "Cannot find the dictionary file");
        row("replaced while open", true, "");
    }
    void badFileKinds() {
        QFETCH(QString, kind);
        QFETCH(bool, whileOpen);
        QFETCH(QString, says);
        Session s;
        const QString file = s.fixture.dataFile();
        const QByteArray good = fileBytes(file);
        std::unique_ptr<ExclusiveLock> lock;
        const std::function<void()> prepare = [&] {
            if (kind == "missing" || kind == "deleted while open")
                QVERIFY(QFile::remove(file));
            if (kind == "empty")
                writeFile(file, {});
            if (kind == "text")
                writeFile(file, "connect;EN\n1;tax\n");
            if (kind == "random bytes") {
                QByteArray bytes(8192, '\0');
                QRandomGenerator(7).fillRange(reinterpret_cast<quint32*>(bytes.data()),
                                              bytes.size() / 4);
                writeFile(file, bytes);
            }
            if (kind == "truncated")
                writeFile(file, good.left(2 * 4096));
            if (kind == "a flipped page")
                damageTable(file, "engl");
            if (kind == "Access header") {
                QByteArray jet(4096, '\0');
                jet.replace(0, 19, QByteArray("\x00\x01\x00\x00Standard Jet DB", 19));
                writeFile(file, jet);
            }
            if (kind == "folder" || kind == "named pipe" || kind == "link loop")
                QVERIFY(QFile::remove(file));
            if (kind == "folder")
                QVERIFY(QDir(s.fixture.dir()).mkdir("data.mdb"));
            if (kind == "named pipe")
                QCOMPARE(::mkfifo(QFile::encodeName(file).constData(), 0644), 0);
            if (kind == "link loop")
                QVERIFY(QFile::link(file, file));
            if (kind == "no tables") {
                for (const char* t : {"engl", "germ", "fren", "hung", "neth", "pols", "maxcon"})
                    s.fixture.exec(QStringLiteral("drop table %1").arg(QLatin1String(t)));
                s.fixture.exec("create table other (x)");
            }
            if (kind == "wrong columns") {
                s.fixture.exec("drop table engl");
                s.fixture.exec("create table engl (connect, word)");
                s.fixture.exec("insert into engl values (1, 'tax')");
            }
            if (kind == "views") {
                s.fixture.exec("alter table engl rename to english");
                s.fixture.exec("create view engl as select connect, EN from english");
            }
            if (kind == "null, blob and huge values")
                s.fixture.exec("insert into engl values (NULL, 'tally'), (5, x'00ff'), "
                               "(99999999999, 'tariff'), (6, NULL)");
            if (kind == "a concept that is text")
                s.fixture.exec("insert into engl values ('x', 'tail')");
            if (kind == "locked")
                lock = std::make_unique<ExclusiveLock>(file);
            if (kind == "replaced while open") {
                DictionaryFixture other(QStringLiteral("id\tEN\tDE\n8\ttaxpayer\tSteuerzahler\n"));
                QDir::setCurrent(s.fixture.dir());
                QVERIFY(QFile::remove(file));
                QVERIFY(QFile::copy(other.dataFile(), file));
            }
        };
        if (!whileOpen)
            prepare();
        // Should the program wait on the pipe, a writer lets it go at once and tells.
        auto releaser = std::make_unique<PipeReleaser>(
            kind == "named pipe" ? QFile::encodeName(file) : QByteArray());
        const QByteArray before = snapshot(file);
        ErrorBoxRecorder boxes;
        QElapsedTimer clock;
        clock.start();
        QVERIFY(s.start());
        if (whileOpen) {
            s.read();
            QCOMPARE(boxes.texts(), QStringList());
            prepare();
        }
        const QByteArray during = snapshot(file);
        s.read();
        QVERIFY2(!releaser->released(), "the program waited on the named pipe");
        // The fault is a wait without end (for the lock to go, on a pipe): the bound only names
        // it. A sound run waits out a few 300 ms lock waits at most, on any machine.
        QVERIFY2(clock.elapsed() < 120000, "the program waited");
        releaser.reset();
        if (says.isEmpty()) {
            QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join(u'\n')));
        } else {
            QVERIFY(!boxes.texts().isEmpty());
            for (const QString& text : boxes.texts())
                QVERIFY2(text.contains(says), qPrintable(text));
        }
        if (kind == "replaced while open")
            QCOMPARE(s.hits(), QStringList{"taxpayer"}); // the file by that name now
        QCOMPARE(snapshot(file), whileOpen ? during : before);

        // The program goes on: with a sound file in its place, the same reading works.
        lock.reset();
        if (QFileInfo(file).isDir())
            QVERIFY(QDir(file).removeRecursively());
        QFile::remove(file);
        s.fixture.build(Source);
        boxes.clear();
        s.read();
        QCOMPARE(boxes.texts(), QStringList());
        QCOMPARE(s.hits(), (QStringList{"tax", "tax base"}));
        QCOMPARE(s.translations(), QStringList{"Steuer"});
    }

    // Cells, tooltips and edits show a few thousand characters of a word however long it is;
    // such a word is listed, painted, picked and found again without a stall.
    void aWordOfFiftyMillionCharacters() {
        Session s;
        s.fixture.exec("insert into engl values (4, 'taxa' || printf('%.*c', 50000000, 'x'))");
        ErrorBoxRecorder boxes;
        QElapsedTimer clock;
        clock.start();
        QVERIFY(s.start());
        s.click("BitBtn2");
        s.typeInto("Edit1", "taxa");
        const qint64 reading = clock.elapsed();
        QAbstractItemView* grid = s.hitList();
        QCOMPARE(grid->model()->rowCount(), 1);
        (void)grid->grab(); // paints the cell
        const QModelIndex cell = grid->model()->index(0, 1);
        const QString shown = cell.data().toString();
        QCOMPARE(shown.size(), 4000);
        QVERIFY(shown.startsWith(QStringLiteral("taxaxxx")));
        QCOMPARE(shown.back(), QChar(0x2026));
        QCOMPARE(cell.data(Qt::ToolTipRole).toString(), shown);
        s.clickHit(0); // the pick copies the word's beginning, which finds the word again
        QCOMPARE(s.box("Edit1")->text().size(), 4000);
        QCOMPARE(grid->model()->rowCount(), 1);
        (void)grid->grab();
        s.click("BitBtn14");
        s.press(&s.enlargement(), "Button9");
        s.press(&s.enlargement(), "BitBtn2");
        (void)s.enlargement().grab();
        QCOMPARE(boxes.texts(), QStringList());
        qInfo("%lld ms reading, %lld ms showing, peak %lld MiB", reading, clock.elapsed() - reading,
              peakMemoryMiB());
        // What keeps the program quick is that no control is handed more than the 4000
        // characters checked above; this bound only names a hang (the word laid out again and
        // again), never a slow machine: a sound run takes a few seconds of one busy core.
        QVERIFY2(clock.elapsed() < 120000, "the long word stalled the program");
        QVERIFY2(peakMemoryMiB() < 2048, "the long word took too much memory");
    }
};

QTEST_MAIN(TestReliabilityFiles)
#include "tst_reliability_files.moc"
