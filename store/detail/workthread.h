#pragma once

#include <cstddef>
#include <functional>
#include <memory>

namespace store::detail {

/// Jobs run one after another on a thread of their own, in the order they were handed over,
/// while the caller prepares the next; a few wait at most, so memory stays bounded however fast
/// the caller is. A job's failure is thrown by the next push() or drain(), and nothing more runs.
class WorkThread final {
public:
    explicit WorkThread(std::size_t maxWaiting);
    /// Waits for the job under way; those still waiting do not run.
    ~WorkThread();
    WorkThread(const WorkThread&) = delete;
    WorkThread& operator=(const WorkThread&) = delete;

    /// Hands over a job, waiting while `maxWaiting` wait. Throws an earlier job's failure.
    void push(std::function<void()> job);
    /// Waits until every job handed over has run. Throws as push().
    void drain();

private:
    struct State;
    void work();
    std::unique_ptr<State> m_state;
};

} // namespace store::detail
