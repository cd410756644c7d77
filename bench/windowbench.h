#pragma once

#include "bench/stats.h"
#include "bench/texts.h"

#include <QObject>

#include <cstdint>
#include <map>
#include <vector>

namespace app {
class Program;
}
class QWidget;

namespace store {
struct Language;
}

namespace bench {

/// Notes when two widgets have been painted.
class PaintWatch final : public QObject {
    Q_OBJECT

public:
    PaintWatch(QWidget* first, QWidget* second);
    void reset();
    /// Processes events until both (or the first) were painted since reset(); false after
    /// `timeoutMs`.
    bool wait(int timeoutMs = 5000, bool firstOnly = false);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_first;
    QWidget* m_second;
    bool m_firstPainted = false;
    bool m_secondPainted = false;
};

/// Keystrokes and flag presses through the real main window on the offscreen platform, from the
/// event to the moment both grids have painted their new rows.
class WindowBench final {
public:
    explicit WindowBench(app::Program& program);

    /// Presses L's search flag and `target`'s translation flag.
    double chooseLanguages(const store::Language& l, const store::Language& target);
    /// Presses the search flag of `l` (again, or for the first time) until the hit list painted.
    double pressSearchFlagAgain(const store::Language& l);
    /// Puts the text but its last character into the box, then times typing the last one.
    double type(const store::Language& l, const SearchText& text);
    /// Of the last type(): the time until the key's handlers had run, before any painting.
    double lastHandlerMs = 0;
    /// Another program changes one word of `l` in place in the file at `path` (its row `rowid`);
    /// then a key is typed into the search box that looks for the changed word. The time from
    /// the key until the hit list shows the word (read at once, or in the background and the
    /// list run again by itself); -1 when it did not within 10 s.
    double changeShown(const store::Language& l, const QString& path, std::int64_t rowid);

private:
    app::Program& m_program;
    PaintWatch m_watch;
};

/// Start-up of a fresh process to the main window painted, and whether it opened the file.
struct StartupFigures {
    Samples ms;
    bool openedDatabase = false;
};
StartupFigures measureStartup(int runs, const QString& cacheHome);

/// Peak and final resident memory, in MiB, of a fresh process that searched all six languages.
struct MemoryFigures {
    double peakMiB = 0;
    double residentMiB = 0;
};
MemoryFigures measureMemory(const QString& cacheHome);

/// Each language's first read in a fresh process, in the catalogue's order: through the window
/// ("firstflag": its search flag pressed until the hit list has painted) or through the store
/// alone ("storeread": every word listed); and that process's peak memory.
struct FreshFigures {
    std::vector<double> ms;
    double peakMiB = 0;
};
FreshFigures measureFresh(const QString& role, const QString& cacheHome);
/// The same in `runs` processes one after the other on the same cache folder: each language's
/// median, and the highest peak. One process's first flag moves by a few milliseconds from run to
/// run, as much as the figures compared.
FreshFigures measureFreshMedian(const QString& role, const QString& cacheHome, int runs);

/// Runs the child side of measureStartup(), measureMemory() or measureFresh().
int runChild(const QString& role);

} // namespace bench
