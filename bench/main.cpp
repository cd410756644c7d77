// lexandor-bench: how fast the lookup is on generated dictionaries of every size.
//
//   lexandor-bench [--sizes 10000,100000,1000000] [--seed 1] [--repeat 15]
//                  [--cache /tmp/lexandor-bench] [--out bench-results.md]
//
// For each size it generates (once, then from the cache) a dictionary with that many words in
// each of the six languages and measures, with min / median / p95 over many repetitions:
// a keystroke through the store and through the real main window, a search flag press the first
// time and again, start-up to the main window and the peak memory with all six languages
// searched; side by side with two references on the same data: the plain SQL a straightforward
// port would run, and a raw scan of the folded words held in memory.
#include "bench/generator.h"
#include "bench/references.h"
#include "bench/stats.h"
#include "bench/texts.h"
#include "bench/windowbench.h"

#include "app/program.h"
#include "store/connection.h"
#include "store/detail/indexcache.h"
#include "store/language.h"
#include "store/resultset.h"
#include "store/statements.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <stdexcept>
#include <thread>

namespace {

using namespace bench;
using store::Language;

struct Options {
    QList<qint64> sizes{10000, 100000, 1000000};
    std::uint64_t seed = 1;
    int repeat = 15;
    QString cache = QStringLiteral("/tmp/lexandor-bench");
    QString out = QStringLiteral("bench-results.md");
};

Options parse(const QStringList& args) {
    Options o;
    for (int i = 1; i + 1 < args.size(); i += 2) {
        const QString& key = args.at(i);
        const QString& value = args.at(i + 1);
        if (key == "--sizes") {
            o.sizes.clear();
            for (const QString& s : value.split(u','))
                o.sizes << s.toLongLong();
        } else if (key == "--seed") {
            o.seed = value.toULongLong();
        } else if (key == "--repeat") {
            o.repeat = std::max(3, value.toInt());
        } else if (key == "--cache") {
            o.cache = value;
        } else if (key == "--out") {
            o.out = value;
        } else {
            throw std::runtime_error("unknown option " + key.toStdString());
        }
    }
    return o;
}

double since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// Every few thousandth word of a table: the texts are cut from these.
QStringList sampleWords(const QString& path, const Language& l, int wanted) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    QStringList out;
    sqlite3_stmt* st = nullptr;
    const QByteArray sql = QStringLiteral("SELECT %1 FROM %2 WHERE rowid % (1 + (SELECT count(*) "
                                          "FROM %2) / %3) = 0")
                               .arg(l.column(), l.tableName())
                               .arg(wanted)
                               .toUtf8();
    sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW)
        out << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)),
                                 sqlite3_column_bytes(st, 0));
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
}

QString patternOf(const SearchText& t) {
    return t.compound ? u'%' + t.text + u'%' : t.text + u'%';
}

// What the lookup does at a keystroke, through the store: the hit list re-run, the concept of
// its first row, the translation list for it; done when 30 rows of each and the count are known.
double keystroke(store::ResultSet& hits, store::ResultSet& translations, const Language& l,
                 const Language& target, const QString& pattern, long long& count) {
    const auto t0 = std::chrono::steady_clock::now();
    hits.close();
    hits.setStatement(store::searchWords(l, pattern));
    hits.open();
    count = hits.rowCount();
    const QString conceptText = hits.currentValue(0);
    translations.close();
    translations.setStatement(store::listTranslations(target, conceptText));
    translations.open();
    qsizetype seen = 0;
    for (int r = 0; r < 30 && r < hits.rowCount(); ++r)
        seen += hits.value(r, 1).size();
    for (int r = 0; r < 30 && r < translations.rowCount(); ++r)
        seen += translations.value(r, 0).size();
    const double t = since(t0);
    if (seen < 0) // never: the values are used
        std::fputs("", stderr);
    return t;
}

// The rows of the keystroke table: mode, length, and common / rare / with the language's letters.
struct RowKey {
    bool compound;
    int length;
    int kind; // 0 common, 1 rare, 2 with letters beyond ASCII
    bool operator<(const RowKey& o) const {
        return std::tie(compound, length, kind) < std::tie(o.compound, o.length, o.kind);
    }
};

struct RowFigures {
    Samples store, window, windowHandler, storeOnReferenceTexts, plainSql, scan;
    int texts = 0;
    qint64 minCount = -1, maxCount = 0;
};

RowKey keyOf(const SearchText& t) {
    return RowKey{t.compound, static_cast<int>(t.text.size()), t.accented ? 2 : (t.common ? 0 : 1)};
}

struct SizeFigures {
    qint64 size = 0;
    DictionaryFacts facts;
    double generatedSeconds = -1;
    std::map<RowKey, RowFigures> rows;
    Samples firstRead, flagStore, flagWindow, translationFlag;
    StartupFigures startup;
    MemoryFigures memory;
};

const char* const kindNames[] = {"common", "rare", "accented"};

SizeFigures measureSize(qint64 size, const Options& o) {
    SizeFigures f;
    f.size = size;
    const auto g0 = std::chrono::steady_clock::now();
    bool made = false;
    const QString file = generatedDictionary(size, o.seed, o.cache, &made);
    if (made)
        f.generatedSeconds = since(g0) / 1000;
    f.facts = factsOf(file);
    std::fprintf(stderr, "%lld words per language: %s\n", static_cast<long long>(size),
                 qPrintable(file));

    QTemporaryDir work;
    QFile::copy(file, QDir(work.path()).filePath(QStringLiteral("data.mdb")));
    const QString previous = QDir::currentPath();
    QDir::setCurrent(work.path());
    const QString data = QDir(work.path()).filePath(QStringLiteral("data.mdb"));

    {
        store::Connection main(QStringLiteral("main")), enlargement(QStringLiteral("enlargement"));
        store::ResultSet hits(&main), translations(&enlargement);
        // 3. A search flag: the first time reads the language, then it is at hand.
        for (const Language& l : store::languages()) {
            const auto t0 = std::chrono::steady_clock::now();
            hits.close();
            hits.setStatement(store::listLanguageWords(l));
            hits.open();
            (void)hits.value(0, 1);
            f.firstRead.add(since(t0));
        }
        for (int r = 0; r < o.repeat; ++r)
            for (const Language& l : store::languages()) {
                const auto t0 = std::chrono::steady_clock::now();
                hits.close();
                hits.setStatement(store::listLanguageWords(l));
                hits.open();
                for (int row = 0; row < 30; ++row)
                    (void)hits.value(row, 1);
                f.flagStore.add(since(t0));
            }

        // 1. Keystrokes through the store, every language, translated into the next one.
        const std::uint64_t answeredBefore = store::detail::indexedAnswers();
        std::map<store::LanguageCode, std::vector<SearchText>> texts;
        for (const Language& l : store::languages())
            texts[l.code] = chooseTexts(sampleWords(file, l, 20000),
                                        o.seed + static_cast<std::uint64_t>(l.code));
        for (std::size_t i = 0; i < store::languages().size(); ++i) {
            const Language& l = store::languages()[i];
            const Language& target = store::languages()[(i + 1) % store::languages().size()];
            for (const SearchText& t : texts[l.code]) {
                RowFigures& row = f.rows[keyOf(t)];
                ++row.texts;
                long long count = 0;
                for (int r = 0; r < o.repeat; ++r)
                    row.store.add(keystroke(hits, translations, l, target, patternOf(t), count));
                row.minCount = row.minCount < 0 ? count : std::min<qint64>(row.minCount, count);
                row.maxCount = std::max<qint64>(row.maxCount, count);
            }
        }
        if (store::detail::indexedAnswers() == answeredBefore)
            throw std::runtime_error("the keystrokes were not answered from memory");

        // References (a) and (b), on English and Hungarian, against the store on the same texts.
        PlainSqlReference plain(data);
        for (store::LanguageCode code : {store::LanguageCode::EN, store::LanguageCode::HU}) {
            const Language& l = store::language(code);
            const ScanReference scan(data, l);
            for (const SearchText& t : texts[code]) {
                RowFigures& row = f.rows[keyOf(t)];
                long long count = 0;
                for (int r = 0; r < std::max(2, o.repeat / 5); ++r)
                    row.plainSql.add(plain.measure(l, patternOf(t), count));
                for (int r = 0; r < o.repeat; ++r) {
                    row.scan.add(scan.measure(t.text, t.compound, count));
                    row.storeOnReferenceTexts.add(
                        keystroke(hits, translations, l, store::language(store::LanguageCode::DE),
                                  patternOf(t), count));
                }
            }
        }

        // 2. The same keystrokes and flags through the main window.
        app::Program::prepareApplication();
        app::Program program;
        program.showMainWindow();
        WindowBench window(program);
        for (std::size_t i = 0; i < store::languages().size(); ++i) {
            const Language& l = store::languages()[i];
            const Language& target = store::languages()[(i + 1) % store::languages().size()];
            f.translationFlag.add(window.chooseLanguages(l, target));
            for (int r = 0; r < o.repeat; ++r)
                f.flagWindow.add(window.pressSearchFlagAgain(l));
            for (const SearchText& t : texts[l.code])
                for (int r = 0; r < std::max(3, o.repeat / 2); ++r) {
                    f.rows[keyOf(t)].window.add(window.type(l, t));
                    f.rows[keyOf(t)].windowHandler.add(window.lastHandlerMs);
                }
        }
    }

    // 4. Start-up and memory, each in a fresh process.
    f.startup = measureStartup(std::max(5, o.repeat / 2));
    f.memory = measureMemory();
    QDir::setCurrent(previous);
    return f;
}

QString verdict(bool met) {
    return met ? QStringLiteral("met") : QStringLiteral("**missed**");
}

QString report(const std::vector<SizeFigures>& all, const Options& o) {
    QString text;
    QTextStream out(&text);
    out << "Lexandor scale benchmark, " << QDateTime::currentDateTime().toString(Qt::ISODate)
        << ", seed " << o.seed << ", " << o.repeat << " repetitions, "
        << std::thread::hardware_concurrency() << " hardware threads, SQLite "
        << sqlite3_libversion()
        << ".\n\nTimes in milliseconds. *Store*: `SearchWords` + `CurrentRowConcept()` + "
           "`ListTranslations` until 30 rows of each list and the row count are known, all six "
           "languages. *Window*: a key press in the real main window until both grids have "
           "painted. (a): the plain SQL statement and its count through SQLite's own LIKE; "
           "(b): one thread scanning the folded words in memory; both on English and Hungarian, "
           "×: how many times faster the store is on the same texts.\n";
    for (const SizeFigures& f : all) {
        const bool large = f.size >= 1000000;
        const bool small = f.size <= 10000;
        out << "\n### " << f.size << " words per language\n\n"
            << "Dictionary: " << f.facts.wordsPerLanguage << " words in each table, "
            << f.facts.concepts << " concepts; " << QString::number(f.facts.averageLength, 'f', 1)
            << " characters per word on average, " << qRound(100 * f.facts.nonAsciiShare)
            << "% with letters beyond ASCII, " << qRound(100 * f.facts.multiWordShare)
            << "% of several words, " << qRound(100 * f.facts.synonymShare)
            << "% sharing their concept with a synonym";
        if (f.generatedSeconds >= 0)
            out << "; generated in " << QString::number(f.generatedSeconds, 'f', 1) << " s";
        out << ".\n\n| keystroke | texts | rows | store min | median | p95 | window median | p95 "
               "| of which handler | (a) median | × (a) | (b) median | × (b) |\n"
               "|---|---|---|---|---|---|---|---|---|---|---|---|---|\n";
        double worstStore = 0, worstWindow = 0, leastA = 1e9, leastB = 1e9;
        for (const auto& [key, row] : f.rows) {
            const double oursRef = row.storeOnReferenceTexts.median();
            out << "| " << (key.compound ? "Compound" : "Term") << ", " << key.length << " char"
                << (key.length > 1 ? "s" : "") << ", " << kindNames[key.kind] << " | " << row.texts
                << " | " << row.minCount << "–" << row.maxCount << " | " << ms(row.store.min())
                << " | " << ms(row.store.median()) << " | " << ms(row.store.p95()) << " | "
                << ms(row.window.median()) << " | " << ms(row.window.p95()) << " | "
                << ms(row.windowHandler.median()) << " | " << ms(row.plainSql.median()) << " | "
                << ratio(row.plainSql.median(), oursRef) << " | " << ms(row.scan.median()) << " | "
                << ratio(row.scan.median(), oursRef) << " |\n";
            worstStore = std::max(worstStore, row.store.p95());
            worstWindow = std::max(worstWindow, row.window.p95());
            if (!row.plainSql.empty())
                leastA = std::min(leastA, row.plainSql.median() / oursRef);
            if (key.compound && !row.scan.empty())
                leastB = std::min(leastB, row.scan.median() / oursRef);
        }
        out << "\n| measurement | min | median | p95 | max | target |\n|---|---|---|---|---|---|\n";
        auto line = [&](const QString& what, const Samples& s, const QString& target) {
            out << "| " << what << " | " << ms(s.min()) << " | " << ms(s.median()) << " | "
                << ms(s.p95()) << " | " << ms(s.max()) << " | " << target << " |\n";
        };
        line("search flag, language read for the first time (store)", f.firstRead,
             large ? "≤ 1000: " + verdict(f.firstRead.max() <= 1000) : QString());
        line("search flag again (store)", f.flagStore,
             large ? "≤ 16 at p95: " + verdict(f.flagStore.p95() <= 16) : QString());
        line("search flag again (window)", f.flagWindow,
             large ? "≤ 16 at p95: " + verdict(f.flagWindow.p95() <= 16) : QString());
        line("search and translation flags, first time (window)", f.translationFlag, QString());
        line("start-up to the main window shown", f.startup.ms,
             "< 300: " + verdict(f.startup.ms.max() < 300) +
                 (f.startup.openedDatabase ? ", **opened the dictionary**" : ", no statement ran"));
        out << "\nPeak memory with all six languages searched: "
            << QString::number(f.memory.peakMiB, 'f', 0) << " MiB (resident at the end "
            << QString::number(f.memory.residentMiB, 'f', 0) << " MiB)"
            << (large ? ", target < 600 MiB: " + verdict(f.memory.peakMiB < 600) : QString())
            << ".\n\nKeystrokes: worst p95 " << ms(worstStore) << " through the store, "
            << ms(worstWindow) << " through the window";
        if (large)
            out << " (target ≤ 16: " << verdict(worstWindow <= 16 && worstStore <= 16)
                << "); least speed-up over (a) " << ratio(leastA, 1)
                << " (target ×10: " << verdict(leastA >= 10) << "); least over (b) for Compound "
                << ratio(leastB, 1) << " (target ×1: " << verdict(leastB >= 1) << ")";
        if (small)
            out << " (target ≤ 2 through the store: " << verdict(worstStore <= 2) << ")";
        out << ".\n";
    }
    return text;
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc == 3 && qstrcmp(argv[1], "--child") == 0)
        return bench::runChild(QString::fromLatin1(argv[2]));
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    try {
        const Options o = parse(app.arguments());
        std::vector<SizeFigures> all;
        for (qint64 size : o.sizes)
            all.push_back(measureSize(size, o));
        const QString text = report(all, o);
        std::fputs(qPrintable(text), stdout);
        QFile file(o.out);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw std::runtime_error("cannot write " + o.out.toStdString());
        file.write(text.toUtf8());
        std::fprintf(stderr, "written to %s\n", qPrintable(o.out));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "lexandor-bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
