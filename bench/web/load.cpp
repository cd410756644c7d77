// lexandor-webload: a small HTTP load generator for the web benchmark.
//
//   lexandor-webload --port N [--connections 64] [--seconds 10] [--threads 4]
//                    [--max-requests 5000000] REQUESTS
//
// Keeps CONNECTIONS keep-alive connections to 127.0.0.1:N busy for SECONDS, each sending the
// next line of REQUESTS (a path) as soon as its last answer has arrived whole, and prints one
// line of JSON: requests answered, errors (any status but 200, a broken connection), requests
// per second, and the latency's median, 99th percentile and maximum in milliseconds. Bounded in
// time and in count: it stops at the first of SECONDS and MAX-REQUESTS.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// What all client threads have in common. main fills it and starts the clock before the first
// thread runs; from then on only the sent counter changes, which is why it alone is atomic.
struct Shared {
    QList<QByteArray> requests;
    quint16 port = 0;
    qint64 durationNs = 0;
    qint64 maxRequests = 0;
    QElapsedTimer clock;
    std::atomic<qint64> sent{0};
};

// Each thread writes to its own tally without locking; main adds them up once the threads have
// ended.
struct Tally {
    // Holds every answer that arrived whole, including those with another status than 200 and
    // those after the run's time.
    std::vector<qint64> latenciesNs;
    qint64 onTime = 0; ///< answers complete within the run's time
    qint64 errors = 0;
};

// One connection: sends a request, reads its answer whole, sends the next.
class Connection final {
public:
    // `first` is the place in the request list to start from. `done` is called at most once, from
    // finish(). The shared data and the tally are kept by reference and must outlive the
    // connection.
    Connection(Shared& shared, Tally& tally, qsizetype first, std::function<void()> done)
        : m_shared(shared), m_tally(tally), m_next(first), m_done(std::move(done)) {
        QObject::connect(&m_socket, &QTcpSocket::connected, [this] { send(); });
        QObject::connect(&m_socket, &QTcpSocket::readyRead, [this] { read(); });
        QObject::connect(&m_socket, &QTcpSocket::disconnected, [this] { broken(); });
        // One failure can raise both errorOccurred and disconnected; m_finished lets broken()
        // count it once.
        QObject::connect(&m_socket, &QTcpSocket::errorOccurred, [this] { broken(); });
        m_socket.connectToHost(QHostAddress::LocalHost, m_shared.port);
    }

private:
    // The second limit compares requests sent, not answers received.
    bool timeUp() const {
        return m_shared.clock.nsecsElapsed() >= m_shared.durationNs ||
               m_shared.sent.load() >= m_shared.maxRequests;
    }

    // Runs on connecting and again after each whole answer, so a connection has one request under
    // way at a time and the time limit is checked only between requests.
    void send() {
        if (timeUp()) {
            finish();
            return;
        }
        ++m_shared.sent;
        // The index wraps round the list: with 10 requests, m_next = 12 sends request 2.
        const QByteArray& path = m_shared.requests[m_next % m_shared.requests.size()];
        ++m_next;
        m_buffer.clear();
        // Taken before the write, so the latency covers sending as well as waiting.
        m_started = m_shared.clock.nsecsElapsed();
        m_socket.write("GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    }

    // readyRead may bring any fragment of an answer. The pieces are gathered until the head and
    // the announced body length are there; until then the method returns and waits for the next
    // signal.
    void read() {
        m_buffer += m_socket.readAll();
        const qsizetype head = m_buffer.indexOf("\r\n\r\n");
        if (head < 0)
            return;
        // Header names may come in any case. Lowering the bytes keeps their positions, so an index
        // found in the copy is valid in m_buffer. A match beyond the head belongs to the body and
        // does not count.
        const qsizetype at = m_buffer.toLower().indexOf("\r\ncontent-length:");
        if (at < 0 || at > head) {
            broken();
            return;
        }
        const qsizetype end = m_buffer.indexOf("\r\n", at + 2);
        // 17 is the length of the searched text with its leading line break. For "Content-Length:
        // 512" the slice is " 512", which trims to 512.
        const qint64 length = m_buffer.mid(at + 17, end - at - 17).trimmed().toLongLong();
        // The 4 bytes are the blank line ending the head: a head of 120 bytes and a body of 512
        // are whole at 636.
        if (m_buffer.size() < head + 4 + length)
            return;
        const qint64 now = m_shared.clock.nsecsElapsed();
        m_tally.latenciesNs.push_back(now - m_started);
        // Adds 1 or 0. A late answer still has its latency recorded but stays out of the rate.
        m_tally.onTime += now <= m_shared.durationNs;
        // Such an answer counts both as a request and as an error, and the connection carries on;
        // a broken connection ends here and adds only an error.
        if (!m_buffer.startsWith("HTTP/1.1 200 "))
            ++m_tally.errors;
        send();
    }

    void broken() {
        if (m_finished)
            return;
        ++m_tally.errors;
        finish();
    }

    void finish() {
        if (m_finished)
            return;
        // Set before abort(), which can emit disconnected at once and lead back into broken().
        m_finished = true;
        m_socket.abort();
        m_done();
    }

    Shared& m_shared;
    Tally& m_tally;
    qsizetype m_next;
    std::function<void()> m_done;
    QTcpSocket m_socket;
    QByteArray m_buffer;
    qint64 m_started = 0;
    bool m_finished = false;
};

// Reorders v, so callers must not rely on its order afterwards. The index is rounded to the
// nearest: 101 values and p = 0.99 give 99.5, cut to index 99, and p = 1 gives the last index, the
// maximum. Nanoseconds become milliseconds at the end.
double percentile(std::vector<qint64>& v, double p) {
    if (v.empty())
        return 0;
    const std::size_t i =
        std::min(v.size() - 1, static_cast<std::size_t>(p * (v.size() - 1) + 0.5));
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(i), v.end());
    return static_cast<double>(v[i]) / 1e6;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("HTTP load for the web benchmark."));
    parser.addHelpOption();
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Port on 127.0.0.1."),
                                  QStringLiteral("N"));
    const QCommandLineOption connections(QStringLiteral("connections"),
                                         QStringLiteral("Connections at once."),
                                         QStringLiteral("N"), QStringLiteral("64"));
    const QCommandLineOption seconds(QStringLiteral("seconds"), QStringLiteral("How long."),
                                     QStringLiteral("S"), QStringLiteral("10"));
    const QCommandLineOption threads(QStringLiteral("threads"), QStringLiteral("Client threads."),
                                     QStringLiteral("N"), QStringLiteral("4"));
    const QCommandLineOption maxRequests(QStringLiteral("max-requests"),
                                         QStringLiteral("Stop after this many requests."),
                                         QStringLiteral("N"), QStringLiteral("5000000"));
    parser.addOptions({port, connections, seconds, threads, maxRequests});
    parser.addPositionalArgument(QStringLiteral("REQUESTS"), QStringLiteral("One path a line."));
    parser.process(app);
    if (parser.positionalArguments().size() != 1 || !parser.isSet(port)) {
        std::fprintf(stderr, "lexandor-webload: give --port and the requests file\n");
        return 2;
    }
    QFile file(parser.positionalArguments().first());
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "lexandor-webload: cannot read %s\n", qPrintable(file.fileName()));
        return 2;
    }
    Shared shared;
    // Trimming drops blank lines, the empty piece after the last newline and a carriage return at
    // a line's end.
    for (const QByteArray& line : file.readAll().split('\n'))
        if (!line.trimmed().isEmpty())
            shared.requests << line.trimmed();
    // send() takes the index modulo the list's size, so an empty list must not get further.
    if (shared.requests.isEmpty())
        return 2;
    shared.port = static_cast<quint16>(parser.value(port).toUInt());
    // Read as a double, so fractions work: 2.5 seconds become 2500000000 ns.
    shared.durationNs = static_cast<qint64>(parser.value(seconds).toDouble() * 1e9);
    shared.maxRequests = parser.value(maxRequests).toLongLong();
    const int nConnections = std::max(1, parser.value(connections).toInt());
    // No more threads than connections, so that each thread has at least one. Text that is not a
    // number reads as 0 and is raised to 1.
    const int nThreads = std::clamp(parser.value(threads).toInt(), 1, nConnections);

    // Sized before any thread starts, because each thread keeps a reference to its element and
    // growing the vector would move them.
    std::vector<Tally> tallies(static_cast<std::size_t>(nThreads));
    std::vector<std::unique_ptr<QThread>> workers;
    shared.clock.start();
    for (int t = 0; t < nThreads; ++t) {
        // The remainder goes to the first threads: 10 connections on 4 threads become 3, 3, 2 and
        // 2.
        const int mine = nConnections / nThreads + (t < nConnections % nThreads ? 1 : 0);
        workers.emplace_back(
            QThread::create([&shared, &tally = tallies[static_cast<std::size_t>(t)], mine, t,
                             nThreads, nConnections] {
                QEventLoop loop;
                int open = mine;
                std::vector<std::unique_ptr<Connection>> conns;
                // Connections are numbered across the threads as c * nThreads + t. With 8
                // connections, 4 threads and 800 requests, c = 1 in thread 2 is number 6 and
                // starts at request 600.
                for (int c = 0; c < mine; ++c)
                    conns.push_back(std::make_unique<Connection>(
                        shared, tally,
                        // Each connection starts its own stretch of the list, so that no
                        // request is sent twice in a run and no answer is a kept one.
                        (static_cast<qsizetype>(c) * nThreads + t) * shared.requests.size() /
                            nConnections,
                        [&] {
                            // The last connection to finish ends the loop. The quit goes through a
                            // timer because one called before exec() has begun would be lost.
                            if (--open == 0)
                                QTimer::singleShot(0, &loop, &QEventLoop::quit);
                        }));
                // Ends the run even if a connection never answers.
                QTimer::singleShot(static_cast<int>(shared.durationNs / 1000000) + 5000, &loop,
                                   &QEventLoop::quit);
                loop.exec();
                // The sockets go in the thread that made them, while `loop` and `open`, which
                // their callbacks use, still exist.
                conns.clear();
            }));
        workers.back()->start();
    }
    for (auto& w : workers)
        w->wait();
    const double elapsed = static_cast<double>(shared.clock.nsecsElapsed()) / 1e9;

    std::vector<qint64> all;
    qint64 errors = 0, onTime = 0;
    for (Tally& t : tallies) {
        all.insert(all.end(), t.latenciesNs.begin(), t.latenciesNs.end());
        errors += t.errors;
        onTime += t.onTime;
    }
    // A run stopped by the request limit after 4 of 10 seconds is divided by 4. One whose last
    // answers come at 10.2 seconds is divided by 10, matching onTime, which leaves those answers
    // out.
    const double wall = std::min(elapsed, static_cast<double>(shared.durationNs) / 1e9);
    // The percentile calls reorder `all`, in whatever order the arguments are evaluated; neither
    // the results nor the size depend on it.
    std::printf("{\"requests\": %zu, \"errors\": %lld, \"seconds\": %.2f, \"rps\": %.1f, "
                "\"p50_ms\": %.2f, \"p99_ms\": %.2f, \"max_ms\": %.2f}\n",
                all.size(), static_cast<long long>(errors), wall,
                static_cast<double>(onTime) / wall, percentile(all, 0.50), percentile(all, 0.99),
                percentile(all, 1.0));
    return 0;
}
