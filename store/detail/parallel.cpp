// A few persistent worker threads for the scans and sorts of large word lists. They start at the
// first large job, never at start-up, and then stay, so a keystroke never waits for a thread to
// be made.
#include "store/detail/parallel.h"

#include <QThreadPool>

#include <algorithm>
#include <latch>
#include <thread>

namespace store::detail {
namespace {

constexpr int MaxWorkers = 8;
bool g_fine = false;

int workerCount() {
    static const int count =
        std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, MaxWorkers);
    return count;
}

QThreadPool& pool() {
    static QThreadPool* p = [] {
        auto* made = new QThreadPool; // lives as long as the process: workers stay ready
        made->setMaxThreadCount(workerCount() - 1);
        made->setExpiryTimeout(-1);
        return made;
    }();
    return *p;
}

} // namespace

void setFineSplitting(bool on) {
    g_fine = on;
}

bool fineSplitting() {
    return g_fine;
}

int piecesFor(std::size_t items, std::size_t minItemsPerPiece) {
    if (g_fine)
        minItemsPerPiece = std::max<std::size_t>(minItemsPerPiece / 4096, 1);
    const std::size_t wanted = items / std::max<std::size_t>(minItemsPerPiece, 1);
    return static_cast<int>(std::clamp<std::size_t>(wanted, 1, workerCount()));
}

void runPieces(int pieces, const std::function<void(int piece)>& work) {
    if (pieces <= 1) {
        work(0);
        return;
    }
    std::latch done(pieces - 1);
    for (int p = 1; p < pieces; ++p)
        pool().start([&work, &done, p] {
            work(p);
            done.count_down();
        });
    work(0);
    done.wait();
}

} // namespace store::detail
