#include "web/termsmatchers.h"

#include "common/testhold.h"
#include "store/connection.h"
#include "store/resultset.h"
#include "store/statements.h"
#include "terms/savedstems.h"

#include <QElapsedTimer>
#include <QMetaObject>

namespace web {

// A language's build: its rows as copied on the server's thread, then its worker.
struct TermsMatchers::Build {
    Stamp stamp;
    std::vector<Then> waiting;
    std::unique_ptr<store::ResultSet> source; ///< the rows as they were when it started
    int copied = 0;
    std::vector<std::pair<QString, QString>> rows; ///< (word, concept)
    std::shared_ptr<TermsReady> result;
    std::exception_ptr failure;
    std::thread worker;
};

namespace {

std::size_t slotOf(const store::Language& l) {
    return static_cast<std::size_t>(&l - store::languages().data());
}

// The test hook: waits for a byte through the FIFO LEXANDOR_TEST_TERMS_HOLD names.
void holdForTheTest() {
    common::holdAtFifo("LEXANDOR_TEST_TERMS_HOLD");
}

// How long one turn of the event loop copies rows, so that other requests are answered between
// turns (a million rows take a few hundred milliseconds).
constexpr qint64 SliceNs = 5'000'000;

std::shared_ptr<TermsReady> buildFrom(const store::Language& l,
                                      std::vector<std::pair<QString, QString>> rows) {
    auto ready = std::make_shared<TermsReady>();
    ready->stemmer = terms::Stemmer::open(l.code);
    for (const auto& [word, conceptText] : rows)
        if (!word.trimmed().isEmpty())
            ready->matcher.add(word, conceptText);
    rows = {};
    terms::buildWithSavedStems(ready->matcher, ready->stemmer.get());
    return ready;
}

} // namespace

TermsMatchers::TermsMatchers(store::Connection& connection) : m_connection(connection) {
    // The file replaced under its name: the data version starts anew, so a matcher of the old
    // file must not pass for one of the new.
    m_reopened = QObject::connect(&connection, &store::Connection::opened, &m_context,
                                  [this] { ++m_opening; });
}

TermsMatchers::~TermsMatchers() {
    QObject::disconnect(m_reopened);
    for (Slot& s : m_slots)
        if (s.running && s.running->worker.joinable())
            s.running->worker.join();
}

TermsMatchers::Stamp TermsMatchers::now() {
    const qint64 version = m_connection.dataVersion(); // may reopen the file: first
    return Stamp{m_opening, version};
}

void TermsMatchers::whenReady(const store::Language& language, Then then) {
    const Stamp stamp = now();
    Slot& s = m_slots.at(slotOf(language));
    if (s.ready && s.readyStamp == stamp) {
        then(s.ready.get(), nullptr);
        return;
    }
    if (s.running && s.running->stamp == stamp)
        s.running->waiting.push_back(std::move(then));
    else if (s.running)
        s.next.push_back(std::move(then));
    else
        start(language, stamp, {std::move(then)});
}

void TermsMatchers::start(const store::Language& language, Stamp stamp, std::vector<Then> waiting) {
    Slot& s = m_slots.at(slotOf(language));
    s.ready.reset(); // older than the dictionary: no request can use it any more
    auto build = std::make_unique<Build>();
    build->stamp = stamp;
    build->waiting = std::move(waiting);
    try { // the language's rows through the store's word list (its index of the language)
        build->source = std::make_unique<store::ResultSet>(&m_connection);
        build->source->setStatement(store::listLanguageWords(language));
        build->source->open();
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        for (const Then& then : build->waiting)
            then(nullptr, failure);
        return;
    }
    build->rows.reserve(static_cast<std::size_t>(build->source->rowCount()));
    s.running = std::move(build);
    copySlice(language);
}

// Copies the next rows of the running build's snapshot, then lets the event loop go on; the
// worker starts once all are copied.
void TermsMatchers::copySlice(const store::Language& language) {
    Build* b = m_slots.at(slotOf(language)).running.get();
    QElapsedTimer slice;
    slice.start();
    const int count = b->source->rowCount();
    while (b->copied < count && (b->copied % 1024 != 0 || slice.nsecsElapsed() < SliceNs)) {
        b->rows.emplace_back(b->source->value(b->copied, 1), b->source->value(b->copied, 0));
        ++b->copied;
    }
    if (b->copied < count) {
        QMetaObject::invokeMethod(
            &m_context, [this, &language] { copySlice(language); }, Qt::QueuedConnection);
        return;
    }
    b->source.reset();
    b->worker = std::thread([this, b, &language] {
        holdForTheTest();
        try {
            b->result = buildFrom(language, std::move(b->rows));
        } catch (...) {
            b->failure = std::current_exception();
        }
        QMetaObject::invokeMethod(
            &m_context, [this, &language] { finished(language); }, Qt::QueuedConnection);
    });
}

void TermsMatchers::finished(const store::Language& language) {
    Slot& s = m_slots.at(slotOf(language));
    std::unique_ptr<Build> done = std::move(s.running);
    done->worker.join();
    if (done->result) {
        s.ready = done->result;
        s.readyStamp = done->stamp;
    }
    for (const Then& then : done->waiting)
        then(done->result.get(), done->failure);
    if (s.next.empty())
        return;
    std::vector<Then> next = std::move(s.next);
    s.next.clear();
    Stamp stamp;
    try {
        stamp = now();
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        for (const Then& then : next)
            then(nullptr, failure);
        return;
    }
    if (s.ready && s.readyStamp == stamp) { // what they wait for is what was just built
        for (const Then& then : next)
            then(s.ready.get(), nullptr);
        return;
    }
    start(language, stamp, std::move(next));
}

} // namespace web
