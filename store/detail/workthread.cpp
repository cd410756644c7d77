/*
 * Runs queued jobs one at a time on a second thread. push() and drain() meet the loop in work()
 * through one State, whose fields are guarded by its mutex; one condition variable signals each
 * change, so each waiter tests its own condition again. A job's exception is kept in State and
 * stays there, so later calls throw it again.
 */
#include "store/detail/workthread.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

namespace store::detail {

struct WorkThread::State {
    std::size_t maxWaiting;
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::function<void()>> waiting;
    bool running = false, stop = false;
    std::exception_ptr failure;
    std::thread thread;
};

WorkThread::WorkThread(std::size_t maxWaiting) : m_state(std::make_unique<State>()) {
    m_state->maxWaiting = maxWaiting;
    // Started last: work() locks the mutex in State at once.
    m_state->thread = std::thread([this] { work(); });
}

WorkThread::~WorkThread() {
    {
        const std::lock_guard lock(m_state->mutex);
        m_state->stop = true;
        m_state->waiting.clear();
    }
    // The lock is released before joining, because work() needs the mutex to see `stop`.
    m_state->changed.notify_all();
    m_state->thread.join();
}

void WorkThread::push(std::function<void()> job) {
    State& s = *m_state;
    std::unique_lock lock(s.mutex);
    s.changed.wait(lock, [&] { return s.waiting.size() < s.maxWaiting || s.failure; });
    if (s.failure)
        std::rethrow_exception(s.failure);
    s.waiting.push_back(std::move(job));
    s.changed.notify_all();
}

void WorkThread::drain() {
    State& s = *m_state;
    std::unique_lock lock(s.mutex);
    // An empty queue is not enough: work() takes a job out before running it, so `running` covers
    // that gap.
    s.changed.wait(lock, [&] { return (s.waiting.empty() && !s.running) || s.failure; });
    if (s.failure)
        std::rethrow_exception(s.failure);
}

void WorkThread::work() {
    State& s = *m_state;
    std::unique_lock lock(s.mutex);
    for (;;) {
        s.changed.wait(lock, [&] { return s.stop || !s.waiting.empty(); });
        if (s.stop)
            return;
        std::function<void()> job = std::move(s.waiting.front());
        s.waiting.pop_front();
        s.running = true;
        // Unlocked while the job runs, so push() can queue the next one meanwhile.
        lock.unlock();
        s.changed.notify_all();
        std::exception_ptr failure;
        try {
            job();
        } catch (...) {
            failure = std::current_exception();
        }
        job = nullptr; // its data goes before the caller hears that it ran
        lock.lock();
        s.running = false;
        if (failure) {
            s.failure = failure;
            s.waiting.clear();
        }
        s.changed.notify_all();
    }
}

} // namespace store::detail
