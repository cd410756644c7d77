// lexandor-webbench-prepare: the web benchmark's dictionary and the requests it sends.
//
//   lexandor-webbench-prepare WORDS CACHEDIR REQUESTS [SEED]
//
// Makes (once, then from CACHEDIR) a dictionary with WORDS words per language, as long and as
// rich in letters beyond ASCII as a real term base's (bench/generator.h), prints its facts, and
// writes to REQUESTS one search a line, as a browser typing real words sends them: for words picked
// from the file in each language, each of their prefixes of 2 to 6 characters, Term mode, the first
// 50 hits.
#include "bench/generator.h"

#include "store/language.h"
#include "tools/seededrandom.h"

#include <QCoreApplication>
#include <QFile>
#include <QUrl>

#include <sqlite3.h>

#include <cstdio>
#include <stdexcept>

namespace {

// Words picked at random from a language's table.
QStringList sampleWords(sqlite3* db, const store::Language& l, int count, SeededRandom& r) {
    QStringList out;
    sqlite3_stmt* st = nullptr;
    const QByteArray sql =
        QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?").arg(l.column(), l.tableName()).toUtf8();
    sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr);
    sqlite3_stmt* max = nullptr;
    sqlite3_prepare_v2(db, QStringLiteral("SELECT max(rowid) FROM %1").arg(l.tableName()).toUtf8(),
                       -1, &max, nullptr);
    sqlite3_step(max);
    const int rows = sqlite3_column_int(max, 0);
    sqlite3_finalize(max);
    while (out.size() < count && rows > 0) {
        sqlite3_bind_int(st, 1, 1 + r.below(rows));
        if (sqlite3_step(st) == SQLITE_ROW && sqlite3_column_type(st, 0) == SQLITE_TEXT)
            out << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    return out;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4) {
        std::fprintf(stderr, "usage: lexandor-webbench-prepare WORDS CACHEDIR REQUESTS [SEED]\n");
        return 2;
    }
    try {
        const qint64 words = args.at(1).toLongLong();
        const std::uint64_t seed = args.size() > 4 ? args.at(4).toULongLong() : 1;
        const QString file = bench::generatedDictionary(words, seed, args.at(2));
        const bench::DictionaryFacts f = bench::factsOf(file);
        std::printf("%s\n%lld words per language, %lld concepts, %.1f characters per word on "
                    "average, %.0f%% with letters beyond ASCII\n",
                    qPrintable(file), static_cast<long long>(f.wordsPerLanguage),
                    static_cast<long long>(f.concepts), f.all.averageLength,
                    100 * f.all.nonAsciiShare);

        sqlite3* db = nullptr;
        if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY,
                            nullptr) != SQLITE_OK)
            throw std::runtime_error("cannot open " + file.toStdString());
        SeededRandom r(seed ^ 0x7E57ull);
        QFile out(args.at(3)), compound(args.at(3) + QStringLiteral(".compound"));
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            !compound.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw std::runtime_error("cannot write " + args.at(3).toStdString());
        int lines = 0;
        for (const store::Language& l : store::languages()) {
            const QString code = QString::fromLatin1(l.codeText).toLower();
            for (const QString& word : sampleWords(db, l, 4000, r))
                for (int n = 2; n <= std::min<int>(6, word.size()); ++n) {
                    const QByteArray rest =
                        "&q=" + QUrl::toPercentEncoding(word.left(n)) + "&limit=50\n";
                    out.write("/api/search?lang=" + code.toLatin1() + "&mode=term" + rest);
                    if (n >= 3)
                        compound.write("/api/search?lang=" + code.toLatin1() + "&mode=compound" +
                                       rest);
                    ++lines;
                }
        }
        sqlite3_close(db);
        std::printf("%d requests written to %s\n", lines, qPrintable(args.at(3)));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "lexandor-webbench-prepare: %s\n", e.what());
        return 1;
    }
    return 0;
}
