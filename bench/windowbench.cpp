// Measuring through the windows: what the user waits for after a key or a click.
#include "bench/windowbench.h"

#include "app/program.h"
#include "controls/datagrid.h"
#include "controls/glyphbutton.h"
#include "enlargement/tform3.h"
#include "lookup/tform1.h"
#include "store/connection.h"
#include "store/language.h"
#include "store/resultset.h"
#include "store/statements.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <time.h>

namespace bench {
namespace {

double since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// This clock is common to all processes on the machine, so a time printed by a child can be
// compared with one taken in its parent.
std::int64_t monotonicNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// A key as the keyboard sends it, for any letter (QTest's own helpers take Latin-1 only).
void typeCharacter(QWidget* w, QChar c) {
    QTest::sendKeyEvent(QTest::Press, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
    QTest::sendKeyEvent(QTest::Release, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// Handling one event can post others, hence more than one round.
void settle() {
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

} // namespace

// Sees the paint events of both widgets as an event filter. The same widget may be given twice;
// one paint then sets both flags.
PaintWatch::PaintWatch(QWidget* first, QWidget* second) : m_first(first), m_second(second) {
    first->installEventFilter(this);
    second->installEventFilter(this);
}

// Call this before the action to be timed, or a paint from earlier satisfies the next wait at
// once.
void PaintWatch::reset() {
    m_firstPainted = m_secondPainted = false;
}

// Returns false when the time runs out. The loop polls without sleeping, so no pause is added to
// the measured time; the limit is checked only between rounds of event handling.
bool PaintWatch::wait(int timeoutMs, bool firstOnly) {
    QElapsedTimer t;
    t.start();
    while (!(m_firstPainted && (firstOnly || m_secondPainted))) {
        if (t.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    return true;
}

bool PaintWatch::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Paint) {
        if (watched == m_first)
            m_firstPainted = true;
        if (watched == m_second)
            m_secondPainted = true;
    }
    // The event goes on to the widget. The flag is set just before the painting, but wait() looks
    // at it only after processEvents has returned, when the painting is done.
    return false;
}

// The grids' viewports are watched, since a scroll area paints its content there.
WindowBench::WindowBench(app::Program& program)
    : m_program(program),
      m_watch(program.mainWindow().DBGrid1->viewport(), program.mainWindow().DBGrid2->viewport()) {}

// The time runs from before the first click until both lists have painted or the wait gives up.
double WindowBench::chooseLanguages(const store::Language& l, const store::Language& target) {
    lookup::TForm1& f = m_program.mainWindow();
    m_watch.reset();
    const auto t0 = std::chrono::steady_clock::now();
    QTest::mouseClick(f.searchFlag(l), Qt::LeftButton);
    QTest::mouseClick(f.translationFlag(target), Qt::LeftButton);
    m_watch.wait();
    return since(t0);
}

double WindowBench::pressSearchFlagAgain(const store::Language& l) {
    lookup::TForm1& f = m_program.mainWindow();
    // Lets paints still pending happen before the reset, so they are not taken for the answer to
    // the click.
    settle();
    m_watch.reset();
    const auto t0 = std::chrono::steady_clock::now();
    QTest::mouseClick(f.searchFlag(l), Qt::LeftButton);
    m_watch.wait(5000, true); // the translation list stays as it is
    return since(t0);
}

// Times the last key of a text: for "haus" the box is set to "hau" and only "s" is typed. The text
// must not be empty; one of a single character starts from an empty box.
double WindowBench::type(const store::Language& l, const SearchText& text) {
    lookup::TForm1& f = m_program.mainWindow();
    if (text.compound)
        QTest::mouseClick(f.Button4, Qt::LeftButton);
    else
        QTest::mouseClick(f.Button3, Qt::LeftButton);
    QLineEdit* box = f.searchBox(l);
    box->setText(text.text.chopped(1));
    // The search and the paints caused by the shortened text are handled here, outside the
    // measured time.
    settle();
    m_watch.reset();
    const auto t0 = std::chrono::steady_clock::now();
    typeCharacter(box, text.text.back());
    // The key event is delivered synchronously, so this is the time spent in its handlers alone;
    // the value returned adds the wait for the painting.
    lastHandlerMs = since(t0);
    m_watch.wait();
    const double t = since(t0);
    if (box->text() != text.text)
        std::fprintf(stderr, "typing went wrong: '%s'\n", qPrintable(box->text()));
    return t;
}

// Changes a word through a second connection while the window is open, then times how long the
// window takes to list it under its new spelling. Returns -1 if the update fails or the list does
// not come to exactly one row within 10 seconds.
double WindowBench::changeShown(const store::Language& l, const QString& path, std::int64_t rowid) {
    lookup::TForm1& f = m_program.mainWindow();
    QTest::mouseClick(f.Button3, Qt::LeftButton);
    QTest::mouseClick(f.searchFlag(l), Qt::LeftButton);
    // For row 42 the word is "zzq changed 42"; the box gets all but the final 2, which is typed
    // once the row has changed.
    const QString word = QStringLiteral("zzq changed %1").arg(rowid);
    QLineEdit* box = f.searchBox(l);
    box->setText(word.chopped(1));
    settle();
    sqlite3* other = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &other, SQLITE_OPEN_READWRITE, nullptr);
    const QByteArray sql = QStringLiteral("UPDATE %1 SET %2 = '%3' WHERE rowid = %4")
                               .arg(l.tableName(), l.column(), word)
                               .arg(rowid)
                               .toUtf8();
    const bool changed =
        sqlite3_exec(other, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(other);
    if (!changed)
        return -1;
    // Started after the update, so the writing itself is not measured.
    const auto t0 = std::chrono::steady_clock::now();
    typeCharacter(box, word.back());
    QElapsedTimer waited;
    waited.start();
    // The row count is the sign that the search is done; the 5 ms limit on each round has it
    // checked often.
    while (f.hitList().rowCount() != 1 && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return f.hitList().rowCount() == 1 ? since(t0) : -1;
}

// A child of the benchmark: offscreen, its index cache in `cacheHome`, never the user's.
void prepareChild(QProcess& child, const QString& cacheHome) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), cacheHome);
    child.setProcessEnvironment(env);
}

// Starts a new process for each run and parses its line, such as "shown 5250000000 closed"; with
// t0 at 5000000000 that makes 250 ms. A run without such a line is skipped, so there can be fewer
// samples than runs. One run that opened a database is enough to set openedDatabase.
StartupFigures measureStartup(int runs, const QString& cacheHome) {
    StartupFigures figures;
    for (int i = 0; i < runs; ++i) {
        QProcess child;
        prepareChild(child, cacheHome);
        // Taken before the start, so creating the process is part of the figure.
        const std::int64_t t0 = monotonicNs();
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--child"), "startup"});
        child.waitForFinished(30000);
        const QList<QByteArray> words = child.readAllStandardOutput().trimmed().split(' ');
        if (words.size() < 3 || words.at(0) != "shown")
            continue;
        figures.ms.add(static_cast<double>(words.at(1).toLongLong() - t0) / 1e6);
        figures.openedDatabase = figures.openedDatabase || words.at(2) != "closed";
    }
    return figures;
}

MemoryFigures measureMemory(const QString& cacheHome) {
    QProcess child;
    prepareChild(child, cacheHome);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), "memory"});
    child.waitForFinished(600000);
    const QList<QByteArray> words = child.readAllStandardOutput().trimmed().split(' ');
    MemoryFigures m;
    // The child reports KiB, peak first: 204800 becomes 200 MiB. Any other output leaves the
    // figures at their defaults.
    if (words.size() == 3 && words.at(0) == "memory") {
        m.peakMiB = words.at(1).toDouble() / 1024;
        m.residentMiB = words.at(2).toDouble() / 1024;
    }
    return m;
}

FreshFigures measureFresh(const QString& role, const QString& cacheHome) {
    QProcess child;
    prepareChild(child, cacheHome);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), role});
    child.waitForFinished(600000);
    const QList<QByteArray> words = child.readAllStandardOutput().trimmed().split(' ');
    FreshFigures f;
    // Eight words are expected: the marker, six times and the peak in KiB. This must agree with
    // what the child prints for store::languages(); with another number of languages the result
    // stays empty.
    if (words.size() == 8 && words.at(0) == "fresh") {
        for (int i = 1; i < 7; ++i)
            f.ms.push_back(words.at(i).toDouble());
        f.peakMiB = words.at(7).toDouble() / 1024;
    }
    return f;
}

// Regroups the times by language over all runs and takes each median: 5, 9 and 6 ms for the first
// language give 6. A run that failed brings no times and adds nothing. The peak is the highest of
// all runs, not a median.
FreshFigures measureFreshMedian(const QString& role, const QString& cacheHome, int runs) {
    std::vector<Samples> byLanguage;
    FreshFigures f;
    for (int r = 0; r < runs; ++r) {
        const FreshFigures one = measureFresh(role, cacheHome);
        byLanguage.resize(std::max(byLanguage.size(), one.ms.size()));
        for (std::size_t i = 0; i < one.ms.size(); ++i)
            byLanguage[i].add(one.ms[i]);
        f.peakMiB = std::max(f.peakMiB, one.peakMiB);
    }
    for (const Samples& s : byLanguage)
        f.ms.push_back(s.median());
    return f;
}

namespace {

// Reads one figure of this process from the kernel's status text: "VmHWM: 204800 kB" gives 204800.
// The field is given with its colon. 0 means the file or the field was not there.
double statusKiB(const char* field) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(static_cast<qsizetype>(qstrlen(field)))
                .trimmed()
                .split(' ')
                .at(0)
                .toDouble();
    return 0;
}

} // namespace

// Each language read for the first time through the store alone.
int readThroughStore() {
    store::Connection c(QStringLiteral("main"));
    store::ResultSet words(&c);
    std::printf("fresh");
    for (const store::Language& l : store::languages()) {
        // The time covers closing the previous set, opening the new one and fetching a first
        // value.
        const auto t0 = std::chrono::steady_clock::now();
        words.close();
        words.setStatement(store::listLanguageWords(l));
        words.open();
        (void)words.value(0, 1);
        std::printf(" %.2f", since(t0));
    }
    std::printf(" %.0f\n", statusKiB("VmHWM:"));
    return 0;
}

// The child's side of the measurements: does one role and prints one line for the parent to split
// at spaces, so nothing else may go to standard output. QApplication refers to argc and argv as
// long as it lives, so both are locals declared before it.
int runChild(const QString& role) {
    int argc = 1;
    char name[] = "lexandor-bench";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    // Returns before the program and its windows are built, which keeps their time and memory out
    // of the store's figures.
    if (role == QLatin1String("storeread"))
        return readThroughStore();
    app::Program::prepareApplication();
    app::Program program;
    lookup::TForm1& f = program.mainWindow();
    // Only the main window matters here, so it stands in both places.
    PaintWatch watch(&f, &f);
    program.showMainWindow();
    watch.wait(30000);
    if (role == QLatin1String("startup")) {
        // Asked right after the first paint, before anything is clicked or typed.
        const bool opened =
            f.connection().isOpen() || program.enlargementWindow().connection().isOpen();
        std::printf("shown %lld %s\n", static_cast<long long>(monotonicNs()),
                    opened ? "opened" : "closed");
        return 0;
    }
    if (role == QLatin1String("firstflag")) {
        // Every flag is pressed for the first time in this process, whatever the method's name
        // says, so the times are those of a first use.
        WindowBench bench(program);
        std::printf("fresh");
        for (const store::Language& l : store::languages())
            std::printf(" %.2f", bench.pressSearchFlagAgain(l));
        std::printf(" %.0f\n", statusKiB("VmHWM:"));
        return 0;
    }
    // Every language searched once, and one of them translated.
    for (const store::Language& l : store::languages()) {
        QTest::mouseClick(f.searchFlag(l), Qt::LeftButton);
        typeCharacter(f.searchBox(l), QChar(u'a'));
        // Each search is handled before the next flag is clicked.
        settle();
    }
    QTest::mouseClick(f.translationFlag(store::language(store::LanguageCode::DE)), Qt::LeftButton);
    settle();
    // Peak and then current resident memory, in the order measureMemory() reads them.
    std::printf("memory %.0f %.0f\n", statusKiB("VmHWM:"), statusKiB("VmRSS:"));
    return 0;
}

} // namespace bench
