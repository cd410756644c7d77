// lexandor-serve: looks words up in a browser. A read-only web page and JSON API over a
// dictionary file or a team's PostgreSQL database, with the same searches as the desktop program.
//
//   lexandor-serve [--listen ADDRESS] [--port N] [--ignore-accents] [--timeout SECONDS]
//                  [--max-connections N] (--database URI | DICTIONARY)
#include "web/http.h"
#include "web/lookup.h"
#include "web/site.h"

#include "store/compoundindex.h"
#include "store/connection.h"
#include "store/copy.h"
#include "store/error.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QHostAddress>
#include <QSocketNotifier>

#include <cstdio>
#include <exception>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace {

/// Nothing escapes an event handler into the event loop: a failure is reported and the
/// server goes on.
class Application final : public QCoreApplication {
public:
    using QCoreApplication::QCoreApplication;

    // QCoreApplication sends events through notify, so this one override covers the socket, timer
    // and signal-pipe work that the loop starts. Qt doesn't support exceptions passing through its
    // event loop, and without the catch a single failed request would end the process. False tells
    // Qt the event was not handled.
    bool notify(QObject* receiver, QEvent* event) override {
        try {
            return QCoreApplication::notify(receiver, event);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "lexandor-serve: %s\n", e.what());
        } catch (...) {
            std::fprintf(stderr, "lexandor-serve: unexpected failure\n");
        }
        return false;
    }
};

// SIGTERM and SIGINT end the event loop, so that the server, the store and the connection close
// in order and the process exits 0 (and a sanitizer build reports leaks). The handler only
// writes a byte to a pipe; the event loop reads it.
int g_stopPipe[2] = {-1, -1};

// Runs in signal context, where just async-signal-safe calls such as write are allowed: no
// allocation, no Qt, no stdio. The result is dropped on purpose, because a full pipe already holds
// bytes that will wake the loop.
void onStopSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_stopPipe[1], &byte, 1);
}

void quitOnStopSignals(QCoreApplication& app) {
    // The pipe must exist before the handlers are installed, since they write to it. O_NONBLOCK
    // keeps the handler from hanging on a full pipe and lets the draining loop below end on an
    // empty one; O_CLOEXEC keeps both ends out of programs the process might start.
    if (::pipe2(g_stopPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        std::perror("lexandor-serve: pipe");
        std::exit(1);
    }
    auto* notifier = new QSocketNotifier(g_stopPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [&app] {
        char byte = 0;
        // Empties the pipe, because the notifier fires again as long as bytes are left. SIGINT
        // followed quickly by SIGTERM leaves two bytes, and one pass takes both.
        while (::read(g_stopPipe[0], &byte, 1) > 0) {
        }
        app.quit();
    });
    struct sigaction action = {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    // With SA_RESTART a system call that the signal interrupts is resumed where the system allows
    // it, instead of failing with EINTR in code that may not expect it.
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

// Status 2 marks a bad command line, while failures at start-up return 1. std::exit doesn't
// destroy main's local objects, so call this before the connection is opened, as the calls here
// do.
[[noreturn]] void usageError(const QString& message) {
    std::fprintf(stderr, "lexandor-serve: %s\nTry lexandor-serve --help.\n", qPrintable(message));
    std::exit(2);
}

QHostAddress listenAddress(const QString& text) {
    if (text == u"localhost")
        return QHostAddress(QHostAddress::LocalHost);
    QHostAddress address;
    if (!address.setAddress(text))
        usageError(QStringLiteral("--listen needs an IP address such as 127.0.0.1 or ::1, not "
                                  "\"%1\"")
                       .arg(text));
    return address;
}

QString urlOf(const QHostAddress& address, quint16 port) {
    const QString host = address.protocol() == QAbstractSocket::IPv6Protocol
                             ? u'[' + address.toString() + u']'
                             : address.toString();
    return QStringLiteral("http://%1:%2/").arg(host).arg(port);
}

} // namespace

int main(int argc, char* argv[]) {
    Application app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("lexandor-serve"));
    QCoreApplication::setApplicationVersion(QStringLiteral(LEXANDOR_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Serves a Lexandor dictionary to browsers, read-only: a search page at / and a JSON API "
        "at /api/search and /api/concept/N; the terms of a text at /terms and /api/terms."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption listen(
        QStringLiteral("listen"),
        QStringLiteral("Listen on ADDRESS (default 127.0.0.1: this machine only)."),
        QStringLiteral("ADDRESS"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption port(QStringLiteral("port"),
                                  QStringLiteral("Listen on port N (default 8080; 0: any free "
                                                 "port)."),
                                  QStringLiteral("N"), QStringLiteral("8080"));
    const QCommandLineOption ignoreAccents(
        QStringLiteral("ignore-accents"),
        QStringLiteral("Match words without regard to their accents (\"adó\" finds \"ado\" and "
                       "the other way round)."));
    const QCommandLineOption timeout(
        QStringLiteral("timeout"),
        QStringLiteral("Close a connection whose next request has not arrived whole within "
                       "SECONDS (default 10)."),
        QStringLiteral("SECONDS"), QStringLiteral("10"));
    const QCommandLineOption maxConnections(
        QStringLiteral("max-connections"),
        QStringLiteral("Serve at most N connections at once; more are answered 503 and closed "
                       "(default 512)."),
        QStringLiteral("N"), QStringLiteral("512"));
    const QCommandLineOption database(
        QStringLiteral("database"),
        QStringLiteral("Serve the team's dictionary on a PostgreSQL server, named by a libpq URI "
                       "(postgresql://host:port/database, postgresql:///database?service=NAME) "
                       "instead of a file. The password comes from ~/.pgpass, PGPASSFILE or the "
                       "service file, never from the URI."),
        QStringLiteral("URI"));
    parser.addOptions({listen, port, ignoreAccents, timeout, maxConnections, database});
    parser.addPositionalArgument(QStringLiteral("DICTIONARY"),
                                 QStringLiteral("The dictionary file (such as data.mdb)."),
                                 QStringLiteral("[DICTIONARY]"));
    // Answers --help and --version and refuses unknown options by itself, ending the process, so
    // the code below sees a command line that parsed.
    parser.process(app);

    const QStringList files = parser.positionalArguments();
    const bool onServer = parser.isSet(database);
    // The dictionary comes from exactly one place: no file beside --database, and one file without
    // it. Naming none or two files is refused as well.
    if (files.size() != (onServer ? 0 : 1))
        usageError(onServer ? QStringLiteral("--database names the dictionary: name no file too")
                            : QStringLiteral("name one dictionary file, or --database URI"));
    bool ok = false;
    // toUInt fails on a minus sign or on letters, so just the upper bound needs a test. 0 passes
    // and leaves the choice of port to the system.
    const uint portNumber = parser.value(port).toUInt(&ok);
    if (!ok || portNumber > 65535)
        usageError(QStringLiteral("--port needs a number from 0 to 65535"));
    const double seconds = parser.value(timeout).toDouble(&ok);
    if (!ok || seconds <= 0 || seconds > 3600)
        usageError(QStringLiteral("--timeout needs a number of seconds above 0, at most 3600"));
    const uint connections = parser.value(maxConnections).toUInt(&ok);
    if (!ok || connections < 1 || connections > 100000)
        usageError(QStringLiteral("--max-connections needs a number from 1 to 100000"));
    const QHostAddress address = listenAddress(parser.value(listen));

    // Installed before the slow start-up work. A signal that arrives while the dictionary is being
    // read leaves its byte in the pipe, and the event loop finds it and quits as soon as it
    // starts.
    quitOnStopSignals(app);
    store::Connection connection(QStringLiteral("serve"));
    QString served;
    // An address or path refused here counts as a usage error and exits 2. Failures to open the
    // dictionary come later and exit 1.
    try {
        if (onServer) {
            const store::ServerAddress server = store::ServerAddress::parse(parser.value(database));
            connection.setServer(server);
            served = server.describe();
        } else {
            served = QFileInfo(files.first()).absoluteFilePath();
            connection.setFilePath(served);
        }
    } catch (const store::Error& e) {
        usageError(e.message());
    }
    // Set before ensureOpen, so that the mode is already known when the connection opens.
    connection.setReadOnly(true);
    // Many users' Compound searches at once (the accent-free ones compare every word anyway).
    store::setCompoundIndex(!parser.isSet(ignoreAccents));
    // Order matters in this block: the lookup refers to the connection, the site to the lookup,
    // and the server's handler to the site. They are destroyed in reverse, so the server goes
    // first and the connection, declared outside, outlives them. The index switch above also has
    // to come before warmUp, which builds the index where it is on.
    try {
        connection.ensureOpen();
        web::Lookup lookup(connection, parser.isSet(ignoreAccents));
        lookup.warmUp();
        web::Site site(lookup);

        web::HttpServerOptions options;
        // Fractions of a second count: 2.5 becomes 2500 ms. The upper limit of 3600 seconds gives
        // 3,600,000, well within an int.
        options.requestTimeoutMs = static_cast<int>(seconds * 1000);
        options.maxConnections = static_cast<int>(connections);
        options.commonHeaders = web::Site::securityHeaders();
        options.postPaths = web::Site::postPaths();
        options.maxBodyBytes = web::Site::maxBodyBytes();
        const auto server =
            web::makeHttpServer([&site](const web::HttpRequest& r,
                                        const web::HttpReply& reply) { site.handle(r, reply); },
                                options);
        if (!server->listen(address, static_cast<quint16>(portNumber))) {
            std::fprintf(stderr, "lexandor-serve: cannot listen on %s port %u: %s\n",
                         qPrintable(address.toString()), portNumber,
                         qPrintable(server->errorString()));
            return 1;
        }
        // The port is asked of the server rather than taken from the option, because --port 0
        // becomes a real number once it listens.
        std::printf("Serving %s at %s\n", qPrintable(served),
                    qPrintable(urlOf(address, server->port())));
        // Output to a pipe or file is buffered in full, so without the flush a script waiting for
        // the address would not see it while the server runs.
        std::fflush(stdout);
        return app.exec();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "lexandor-serve: %s\n", e.what());
        return 1;
    }
}
