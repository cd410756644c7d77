// lexandor-bench-pg: the shared dictionary on a PostgreSQL server at scale, beside the same
// dictionary in a file. On a throwaway server of its own (loopback only):
//   - the copy of the generated file onto the server (lexandor-db copy),
//   - the first read of a language over the network and from the file,
//   - keystrokes through the store of one client and of CLIENTS clients typing at once (child
//     processes, bounded loops), each also pressing New word and Save word every 20th key, on
//     the server and on (a copy of) the file side by side, and CLIENTS clients on the server
//     typing only: p95 of each, and of New word + Save word.
//
//   lexandor-bench-pg [--words N] [--clients N] [--keys N] [--cache DIR]
#include "bench/generator.h"
#include "bench/stats.h"
#include "store/command.h"
#include "store/connection.h"
#include "store/copy.h"
#include "store/detail/indexcache.h"
#include "store/error.h"
#include "store/language.h"
#include "store/resultset.h"
#include "store/statements.h"
#include "store/transaction.h"
#include "tests/support/pgserver.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <vector>

using namespace store;

namespace {

double msSince(const QElapsedTimer& t) {
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

const Language& english() {
    return language(LanguageCode::EN);
}

// Opens EN's list (the first read when the index is not there yet); its duration.
double firstRead(Connection& c, QStringList* words = nullptr) {
    QElapsedTimer t;
    t.start();
    ResultSet rs(&c);
    rs.setStatement(listLanguageWords(english()));
    rs.open();
    const double took = msSince(t);
    if (words)
        for (int r = 0; r < rs.rowCount(); r += 97)
            *words << rs.value(r, 1);
    return took;
}

// Types the first letters of words as a user does, one statement per keystroke.
void type(Connection& c, const QStringList& words, int keys, quint32 seed, bench::Samples& out,
          const std::function<void(int)>& between = {}) {
    QRandomGenerator random(seed);
    ResultSet rs(&c);
    for (int k = 0; k < keys;) {
        const QString word = words.at(static_cast<int>(random.bounded(words.size())));
        for (int n = 1; n <= qMin(6, static_cast<int>(word.size())) && k < keys; ++n, ++k) {
            QElapsedTimer t;
            t.start();
            rs.close();
            rs.setStatement(searchWords(english(), word.left(n) + u'%'));
            rs.open();
            out.add(msSince(t));
            if (between)
                between(k);
        }
    }
}

// New word and Save word, as the enlargement window runs them.
double newWord(Connection& c, int n) {
    QElapsedTimer t;
    t.start();
    ResultSet highest(&c);
    highest.setStatement(readHighestConcept());
    WriteTransaction allocation(c);
    highest.open();
    const int next = highest.currentValue(0).toInt() + 1;
    Command(&c).execute(recordConcept(next));
    allocation.commit();
    Command(&c).execute(
        insertWord(english(), QString::number(next), QStringLiteral("benchmark term %1").arg(n)));
    return msSince(t);
}

// A client: reads EN, types `keys` keystrokes; `saving` clients press New word every 20th key.
int runClient(const QString& uri, int keys, bool saving, quint32 seed) {
    Connection c(QStringLiteral("client"));
    pointAt(c, uri);
    QStringList words;
    firstRead(c, &words);
    // All type at once: each waits until every client has read its index.
    std::printf("ready\n");
    std::fflush(stdout);
    char go[8];
    if (!std::fgets(go, sizeof go, stdin))
        return 1;
    bench::Samples keystrokes;
    type(c, words, keys, seed, keystrokes, [&](int k) {
        if (!saving || k % 20 != 19)
            return;
        try {
            std::printf("n %.4f\n", newWord(c, k));
        } catch (const Error&) { // a file locked by the others for longer than the store waits
            std::printf("e\n");
        }
    });
    std::printf("k %.4f %.4f %.4f\n", keystrokes.median(), keystrokes.p95(), keystrokes.max());
    std::fflush(stdout);
    return 0;
}

struct Clients {
    bench::Samples keyP95; ///< each client's p95
    bench::Samples saves;  ///< every New word + Save word of all clients
    int failed = 0;        ///< saves that failed
};

// Starts `clients` client processes on `where` (a file or a server's URI), lets them type at once
// when all have read English, and collects their figures.
Clients runClients(const QString& where, int clients, int keys, bool saving) {
    std::vector<std::unique_ptr<QProcess>> children;
    for (int i = 0; i < clients; ++i) {
        auto p = std::make_unique<QProcess>();
        p->start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--client"), where, QString::number(keys),
                  QLatin1String(saving ? "1" : "0"), QString::number(i)});
        children.push_back(std::move(p));
    }
    for (auto& p : children)
        while (!p->canReadLine() && p->state() == QProcess::Running)
            p->waitForReadyRead(1000);
    for (auto& p : children) {
        p->readLine(); // "ready"
        p->write("go\n");
        p->waitForBytesWritten(-1);
    }
    Clients out;
    for (auto& p : children) {
        p->waitForFinished(-1);
        for (const QString& line :
             QString::fromUtf8(p->readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts)) {
            const QStringList f = line.split(u' ');
            if (f.at(0) == QLatin1String("k")) {
                out.keyP95.add(f.at(2).toDouble());
                if (qEnvironmentVariableIsSet("LEXANDOR_BENCH_VERBOSE"))
                    std::fprintf(stderr, "%s: keystrokes median / p95 / max %s\n",
                                 qPrintable(where), qPrintable(line.mid(2)));
            } else if (f.at(0) == QLatin1String("n")) {
                out.saves.add(f.at(1).toDouble());
            } else if (f.at(0) == QLatin1String("e")) {
                ++out.failed;
            }
        }
        if (p->exitCode() != 0)
            std::fprintf(stderr, "a client failed: %s\n", p->readAllStandardError().constData());
    }
    return out;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() == 6 && a.at(1) == QLatin1String("--client"))
        return runClient(a.at(2), a.at(3).toInt(), a.at(4) == QLatin1String("1"), a.at(5).toUInt());
    if (a.contains(QLatin1String("--help"))) {
        std::printf("Usage: lexandor-bench-pg [--words N] [--clients N] [--keys N] [--cache DIR]\n"
                    "The shared dictionary on a throwaway PostgreSQL server beside the same "
                    "dictionary in a file:\nfirst read, keystrokes and New word with N clients at "
                    "once (bench/README.md).\n");
        return 0;
    }
    qint64 words = 1000000;
    int clients = 16, keys = 600;
    QString cache = QStringLiteral("/tmp/lexandor-bench");
    for (int i = 1; i + 1 < a.size(); i += 2) {
        if (a.at(i) == QLatin1String("--words"))
            words = a.at(i + 1).toLongLong();
        else if (a.at(i) == QLatin1String("--clients"))
            clients = a.at(i + 1).toInt();
        else if (a.at(i) == QLatin1String("--keys"))
            keys = a.at(i + 1).toInt();
        else if (a.at(i) == QLatin1String("--cache"))
            cache = a.at(i + 1);
    }
    try {
        QTemporaryDir ownCache; // no index cache of earlier runs
        qputenv("XDG_CACHE_HOME", QFile::encodeName(ownCache.path()));
        QString why;
        PgServer* server = PgServer::shared(&why);
        if (!server) {
            std::fprintf(stderr, "lexandor-bench-pg: %s\n", qPrintable(why));
            return 2;
        }
        // The clients save words into the file as well: a copy of its own, the cache untouched.
        QTemporaryDir work;
        const QString file = work.filePath(QStringLiteral("data.mdb"));
        if (!QFile::copy(bench::generatedDictionary(words, 1, cache), file))
            throw std::runtime_error("cannot copy the dictionary");
        server->createDatabase(QStringLiteral("bench"), false);
        const QString uri = server->uri(QStringLiteral("bench"));
        QElapsedTimer t;
        t.start();
        copyDictionary(file, uri, true);
        const double copyMs = msSince(t);

        Connection onFile(QStringLiteral("file")), onServer(QStringLiteral("server"));
        pointAt(onFile, file);
        pointAt(onServer, uri);
        QStringList sample;
        const double readFile = firstRead(onFile, &sample);
        const double readServer = firstRead(onServer);

        // One client typing and saving every 20th key, on the file and on the server.
        bench::Samples fileKeys, fileSaves, oneKeys, oneSaves;
        type(onFile, sample, keys, 7, fileKeys, [&](int k) {
            if (k % 20 == 19)
                fileSaves.add(newWord(onFile, k));
        });
        type(onServer, sample, keys, 7, oneKeys, [&](int k) {
            if (k % 20 == 19)
                oneSaves.add(newWord(onServer, k));
        });

        const Clients onServerSaving = runClients(uri, clients, keys, true);
        const Clients onServerReading = runClients(uri, clients, keys, false);
        const Clients onFileSaving = runClients(file, clients, keys, true);
        std::printf("| %lld words per language | file | server | target |\n|---|---|---|---|\n",
                    static_cast<long long>(words));
        std::printf("| copy onto the server (lexandor-db copy) | | %s | |\n",
                    qPrintable(bench::ms(copyMs)));
        std::printf("| first read of English | %s | %s | server ≤ 2× file |\n",
                    qPrintable(bench::ms(readFile)), qPrintable(bench::ms(readServer)));
        std::printf("| keystroke through the store, p95, one client saving every 20th key | %s | "
                    "%s | unchanged |\n",
                    qPrintable(bench::ms(fileKeys.p95())), qPrintable(bench::ms(oneKeys.p95())));
        std::printf("| keystroke through the store, p95, worst of %d clients typing, each saving "
                    "every 20th key | %s | %s | unchanged |\n",
                    clients, qPrintable(bench::ms(onFileSaving.keyP95.max())),
                    qPrintable(bench::ms(onServerSaving.keyP95.max())));
        std::printf("| keystroke through the store, p95, worst of %d clients typing, none saving "
                    "| | %s | |\n",
                    clients, qPrintable(bench::ms(onServerReading.keyP95.max())));
        std::printf("| New word + Save word, p95, one client (%zu saves) | %s | %s | < 20 |\n",
                    oneSaves.size(), qPrintable(bench::ms(fileSaves.p95())),
                    qPrintable(bench::ms(oneSaves.p95())));
        std::printf("| New word + Save word, p95, %d clients saving while all type (saves done / "
                    "failed: file %zu / %d, server %zu / %d) | %s | %s | < 20 |\n",
                    clients, onFileSaving.saves.size(), onFileSaving.failed,
                    onServerSaving.saves.size(), onServerSaving.failed,
                    qPrintable(bench::ms(onFileSaving.saves.p95())),
                    qPrintable(bench::ms(onServerSaving.saves.p95())));
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "lexandor-bench-pg: %s\n", e.what());
        return 2;
    }
}
