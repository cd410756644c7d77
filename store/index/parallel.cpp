// A few persistent worker threads for the scans and sorts of large word lists. They start at the
// first large job, never at start-up, and then stay, so a keystroke never waits for a thread to
// be made.
#include "store/index/parallel.h"

#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <memory>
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

int workerThreads() {
    return workerCount();
}

void setFineSplitting(bool on) {
    g_fine = on;
}

bool fineSplitting() {
    return g_fine;
}

int piecesFor(std::size_t items, std::size_t minItemsPerPiece, int perWorker) {
    if (g_fine)
        minItemsPerPiece = std::max<std::size_t>(minItemsPerPiece / 4096, 1);
    const std::size_t wanted = items / std::max<std::size_t>(minItemsPerPiece, 1);
    const auto most = static_cast<std::size_t>(workerCount() * std::max(perWorker, 1));
    return static_cast<int>(std::clamp<std::size_t>(wanted, 1, most));
}

// The caller runs piece 0 (a build reports its progress from there), then every thread takes
// the next piece not yet taken until none is left, so a worker the system has not yet woken (on
// a busy machine) delays nothing: the others take its share. The state outlives the call for a
// worker that wakes after the last piece is done.
void runPieces(int pieces, const std::function<void(int piece)>& work) {
    if (pieces <= 1) {
        work(0);
        return;
    }
    struct Shared {
        std::atomic<int> next{1};
        std::atomic<int> left;
    };
    auto shared = std::make_shared<Shared>();
    shared->left.store(pieces);
    auto finish = [](Shared& s) {
        if (s.left.fetch_sub(1) == 1)
            s.left.notify_all();
    };
    auto takePieces = [&work, pieces, finish](Shared& s) {
        for (int p = s.next.fetch_add(1); p < pieces; p = s.next.fetch_add(1)) {
            work(p);
            finish(s);
        }
    };
    const int helpers = std::min(pieces, workerCount()) - 1;
    for (int h = 0; h < helpers; ++h)
        pool().start([shared, takePieces] { takePieces(*shared); });
    work(0);
    finish(*shared);
    takePieces(*shared);
    for (int left = shared->left.load(); left != 0; left = shared->left.load())
        shared->left.wait(left);
}

} // namespace store::detail
