#pragma once

#include "store/language.h"
#include "terms/stemmer.h"
#include "terms/termmatcher.h"

#include <QObject>
#include <QString>

#include <array>
#include <exception>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace store {
class Connection;
}

namespace web {

/// One language's terms, ready to find in texts on the server's thread: the matcher and the
/// stemmer of its language (none without its Hunspell dictionary).
struct TermsReady {
    std::unique_ptr<terms::Stemmer> stemmer;
    terms::TermMatcher matcher;
};

/// Each language's matcher, built off the event loop. At a million words the stems of a language
/// take seconds, so the server's thread only copies the language's rows (the store is its own),
/// a few milliseconds at a time between the other requests, and a worker thread opens the
/// stemmer, adds the rows and builds; every other request is answered meanwhile. A request is
/// answered by a matcher of the dictionary as it was when the request came, or later: at once when
/// the one held is that fresh, else when the build that reads it is done (one build per language at
/// a time; requests that come after the dictionary changed during a build wait for the next, which
/// starts when that one ends). A matcher older than the dictionary is let go when its successor's
/// build starts, since no request can use it.
///
/// Test hook: LEXANDOR_TEST_TERMS_HOLD=FIFO holds each build on its worker, after the rows were
/// copied and before anything is built, until a byte comes through that FIFO.
class TermsMatchers final {
public:
    /// Called on the server's thread with the ready matcher, or with null and what failed.
    using Then = std::function<void(TermsReady* ready, std::exception_ptr failure)>;

    explicit TermsMatchers(store::Connection& connection);
    /// Waits for the builds still running.
    ~TermsMatchers();
    TermsMatchers(const TermsMatchers&) = delete;
    TermsMatchers& operator=(const TermsMatchers&) = delete;

    /// Calls `then` with `language`'s matcher of the dictionary as it is now: before it returns
    /// when that one is held, else once it is built. Throws store::Error when the dictionary's
    /// state cannot be read (then is not called).
    void whenReady(const store::Language& language, Then then);

private:
    // What a matcher was built from: the file's opening and its data version.
    struct Stamp {
        quint64 opening = 0;
        qint64 version = 0;
        bool operator==(const Stamp&) const = default;
    };
    struct Build;
    struct Slot {
        std::shared_ptr<TermsReady> ready;
        Stamp readyStamp;
        std::unique_ptr<Build> running;
        std::vector<Then> next; ///< requests newer than the running build
    };

    Stamp now();
    void start(const store::Language& language, Stamp stamp, std::vector<Then> waiting);
    void copySlice(const store::Language& language);
    void finished(const store::Language& language);

    store::Connection& m_connection;
    std::array<Slot, 6> m_slots;
    quint64 m_opening = 0;
    QObject m_context; ///< where the workers' results are delivered, on the server's thread
    QMetaObject::Connection m_reopened;
};

} // namespace web
