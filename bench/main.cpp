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
#include "store/detail/indexcounters.h"
#include "store/detail/indexswitches.h"
#include "store/language.h"
#include "store/resultset.h"
#include "store/sqlite/tablefingerprint.h"
#include "store/statements.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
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

// A size in `sizes` gets every measurement; one found in `growth` alone gets the fresh store reads
// and the Term keystrokes. A size in both lists is measured once, in full.
struct Options {
    QList<qint64> sizes{10000, 100000, 1000000};
    QList<qint64> growth{10000, 100000, 1000000, 3000000};
    std::uint64_t seed = 1;
    int repeat = 15;
    QString cache = QStringLiteral("/tmp/lexandor-bench");
    QString out = QStringLiteral("bench-results.md");
    bool describeOnly = false;
    bool help = false;
};

const char* const Usage =
    "Usage: lexandor-bench [options]\n"
    "  --sizes N,N,...   words per language of the full measurements (10000,100000,1000000)\n"
    "  --growth N,N,...  sizes of the growth table (10000,100000,1000000,3000000; 0: none)\n"
    "  --seed N          the dictionaries depend on it and on nothing else (1)\n"
    "  --repeat N        repetitions of each measurement (15)\n"
    "  --cache DIR       where generated dictionaries are kept (/tmp/lexandor-bench)\n"
    "  --out FILE        the results, Markdown (bench-results.md)\n"
    "  --describe        only make the dictionaries of --sizes and print their words' figures\n"
    "  --help            this text\n";

// Zero is accepted but dropped, which is how "--growth 0" gives an empty list. Empty parts are
// skipped as well: "10000,,0,500" gives 10000 and 500. A negative number or other text throws.
QList<qint64> sizesOf(const QString& value) {
    QList<qint64> out;
    for (const QString& s : value.split(u',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const qint64 n = s.toLongLong(&ok);
        if (!ok || n < 0)
            throw std::runtime_error("not a size: " + s.toStdString());
        if (n > 0)
            out << n;
    }
    return out;
}

// The options without a value are dealt with first, each ending its round with continue, so
// whatever comes after them may take the next argument as its value. An unknown option in last
// place is therefore reported as missing its value.
Options parse(const QStringList& args) {
    Options o;
    for (int i = 1; i < args.size(); ++i) {
        const QString& key = args.at(i);
        if (key == "--describe") {
            o.describeOnly = true;
            continue;
        }
        if (key == "--help" || key == "-h") {
            o.help = true;
            continue;
        }
        if (i + 1 >= args.size())
            throw std::runtime_error("missing value of " + key.toStdString());
        const QString& value = args.at(++i);
        if (key == "--sizes") {
            o.sizes = sizesOf(value);
        } else if (key == "--growth") {
            o.growth = sizesOf(value);
        } else if (key == "--seed") {
            o.seed = value.toULongLong();
        } else if (key == "--repeat") {
            // At least three repetitions. Text that is not a number reads as 0 and so becomes 3
            // too. The loops that take the row count from their last repetition rely on running at
            // least once.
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

// Milliseconds with their fraction, from a clock that is not moved by changes of the system time.
double since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// Every few thousandth word of a table: the texts are cut from these.
QStringList sampleWords(const QString& path, const Language& l, int wanted) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    QStringList out;
    sqlite3_stmt* st = nullptr;
    // Takes each row whose rowid is a multiple of 1 + count / wanted, in integer division. With
    // 100000 rows and 20000 wanted the step is 6, giving 16666 words when the rowids run from 1
    // without gaps; with 10000 rows it is 1 and every word is taken. The % before the parenthesis
    // is SQL's remainder, which arg() leaves alone because no digit follows it.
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

// For the text "ab", a Compound search gives "%ab%", which matches anywhere in a word, and a Term
// search gives "ab%", which matches at its start.
QString patternOf(const SearchText& t) {
    return t.compound ? u'%' + t.text + u'%' : t.text + u'%';
}

// What the lookup does at a keystroke, through the store: the hit list re-run, the concept of
// its first row, the translation list for it; done when 30 rows of each and the count are known.
double keystroke(store::ResultSet& hits, store::ResultSet& translations, const Language& l,
                 const Language& target, const QString& pattern, long long& count) {
    // The clock also covers closing the lists that the previous keystroke left open, since a real
    // keystroke has to replace them too. Both result sets belong to the caller and are open again
    // on return, and `count` receives the number of hits.
    const auto t0 = std::chrono::steady_clock::now();
    hits.close();
    hits.setStatement(store::searchWords(l, pattern));
    hits.open();
    count = hits.rowCount();
    // The translations depend on the concept in column 0 of the first hit, so the hit list must be
    // open before the second statement can be built.
    const QString conceptText = hits.currentValue(0);
    translations.close();
    translations.setStatement(store::listTranslations(target, conceptText));
    translations.open();
    qsizetype seen = 0;
    // Reading the values belongs to the measured time, as a list may fetch them on demand. A list
    // shorter than 30 rows is read to its end.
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
    // The order of the map is the order of the rows in the report: Term before Compound, then
    // shorter texts first, then by kind. A Term text of 3 letters comes before one of 4, and both
    // before any Compound text.
    bool operator<(const RowKey& o) const {
        return std::tie(compound, length, kind) < std::tie(o.compound, o.length, o.kind);
    }
};

// `store` holds keystrokes in every language measured, while `plainSql`, `scan` and
// `storeOnReferenceTexts` cover English and Hungarian alone. Speed-ups must therefore be taken
// against `storeOnReferenceTexts`, not `store`. A `minCount` of -1 means that no text has been
// measured yet.
struct RowFigures {
    Samples store, window, windowHandler, storeOnReferenceTexts, plainSql, scan;
    int texts = 0;
    qint64 minCount = -1, maxCount = 0;
};

// Letters beyond ASCII outrank frequency: a text that is both common and accented gets kind 2, not
// 0.
RowKey keyOf(const SearchText& t) {
    return RowKey{t.compound, static_cast<int>(t.text.size()), t.accented ? 2 : (t.common ? 0 : 1)};
}

// A negative `generatedSeconds` says that the dictionary came from the cache, and the report then
// leaves the time out. For a growth size, `rows` holds Term keystrokes through the store and the
// window's figures stay empty.
struct SizeFigures {
    qint64 size = 0;
    bool full = true; // every measurement, else only those of the growth table
    DictionaryFacts facts;
    double generatedSeconds = -1;
    std::map<RowKey, RowFigures> rows;
    Samples firstRead, flagStore, flagWindow, translationFlag, findConcept, findConceptSql;
    // The check of the tables after another program committed: a keystroke just after it wrote
    // to another table, the same keystroke with no write, one table's fingerprint; and another
    // program's change in place until the window shows it.
    Samples afterOtherWrite, noWrite, fingerprint, changeShown;
    std::vector<double> shellRead; // the sqlite3 shell reading each table's two columns
    FreshFigures freshStore, freshWindow, secondStart;
    StartupFigures startup;
    MemoryFigures memory;

    // Pools the single samples of the Term rows, so the median and p95 taken from the result weigh
    // each keystroke alike, not each row.
    Samples termStore() const {
        Samples all;
        for (const auto& [key, row] : rows)
            if (!key.compound)
                all.add(row.store);
        return all;
    }
};

// Indexed by RowKey::kind, so the order must follow the numbers keyOf() gives out.
const char* const kindNames[] = {"common", "rare", "accented"};

// The sqlite3 shell reading a table's two columns into nothing, as fast as SQLite reads them.
double shellRead(const QString& file, const Language& l) {
    // The median of three runs, each including the start of the shell process. A shell that cannot
    // be started, fails or takes over two minutes gives -1, and targetsTable() then shows no ratio
    // for the language.
    Samples runs;
    for (int r = 0; r < 3; ++r) {
        QProcess shell;
        shell.setStandardOutputFile(QProcess::nullDevice());
        const auto t0 = std::chrono::steady_clock::now();
        shell.start(
            QStringLiteral("sqlite3"),
            {file, QStringLiteral("SELECT connect, %1 FROM %2").arg(l.column(), l.tableName())});
        if (!shell.waitForFinished(120000) || shell.exitCode() != 0)
            return -1;
        runs.add(since(t0));
    }
    return runs.median();
}

// Word Enlargement's lookup of a listed word's concept, through the store, on words of every
// language as listed and in capitals; the same in SQL alone for reference.
void measureFindConcept(const QString& file, store::Connection& c, SizeFigures& f, int repeat) {
    // One result set serves all lookups, so closing the previous answer is part of each measured
    // time.
    store::ResultSet rs(&c);
    auto once = [&](const Language& l, const QString& word) {
        const auto t0 = std::chrono::steady_clock::now();
        rs.close();
        rs.setStatement(store::findConceptOfWord(l, word));
        rs.open();
        (void)rs.currentValue(0);
        return since(t0);
    };
    for (const Language& l : store::languages()) {
        const QStringList words = sampleWords(file, l, 12);
        for (const QString& w : words)
            for (const QString& typed : {w, w.toUpper()}) {
                // With 15 repetitions, a sampled word gives 30 indexed samples, half of them in
                // capitals, and two samples in SQL.
                for (int r = 0; r < repeat; ++r)
                    f.findConcept.add(once(l, typed));
                // The switch is not tied to this result set, so it must be turned on again before
                // the next word. Left off, the measurements that follow would no longer be
                // answered from the index.
                store::detail::setIndexedLookups(false);
                f.findConceptSql.add(once(l, typed));
                store::detail::setIndexedLookups(true);
            }
    }
}

// What the check of a table costs once another program committed: a keystroke in English and
// Hungarian just after another program wrote to maxcon (so both tables of the keystroke are
// checked and found unchanged) beside the same keystroke with nothing written; and the
// fingerprint of one table on its own.
void measureChangeCheck(const QString& data, store::ResultSet& hits, store::ResultSet& translations,
                        SizeFigures& f, int repeat) {
    // A second SQLite handle plays the other program. It writes to the working copy made by
    // measureSize(), so the dictionary kept in the cache stays as it was generated.
    sqlite3* other = nullptr;
    sqlite3_open_v2(QFile::encodeName(data).constData(), &other, SQLITE_OPEN_READWRITE, nullptr);
    for (int r = 0; r < repeat; ++r)
        for (store::LanguageCode code : {store::LanguageCode::EN, store::LanguageCode::HU}) {
            const Language& l = store::language(code);
            const Language& target = store::language(store::LanguageCode::DE);
            long long count = 0;
            // The first keystroke takes any check left from the last write; the second is clean.
            keystroke(hits, translations, l, target, QStringLiteral("a%"), count);
            f.noWrite.add(keystroke(hits, translations, l, target, QStringLiteral("a%"), count));
            // Adds a row to maxcon and deletes the one with the highest rowid, which is the row
            // just added. The table ends as it began, yet the commits are seen by the store's
            // connections as another program's write.
            sqlite3_exec(other,
                         "INSERT INTO maxcon VALUES (0); DELETE FROM maxcon WHERE rowid = "
                         "(SELECT max(rowid) FROM maxcon)",
                         nullptr, nullptr, nullptr);
            f.afterOtherWrite.add(
                keystroke(hits, translations, l, target, QStringLiteral("a%"), count));
        }
    // The fingerprint is measured apart from any keystroke. The transaction gives its reads one
    // state of the file, and its BEGIN and COMMIT are part of the time.
    for (int r = 0; r < repeat; ++r)
        for (const Language& l : store::languages()) {
            const auto t0 = std::chrono::steady_clock::now();
            sqlite3_exec(other, "BEGIN", nullptr, nullptr, nullptr);
            const store::detail::TableFingerprint print = store::detail::fingerprintOf(other, l, 0);
            sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
            f.fingerprint.add(since(t0));
            // Another method would cost a different time, so the run stops rather than report a
            // figure under the wrong heading.
            if (print.method != store::detail::TableFingerprint::Method::Pages)
                throw std::runtime_error("the fingerprint was not read from the pages");
        }
    sqlite3_close(other);
}

// Second starts of the program measured, and fresh starts on the 3 000 words they are compared
// with: each language's median of these.
constexpr int SecondStarts = 5;

// The first reads and the memory of fresh processes, each with a cache folder of its own; the
// window's twice on the same folder, the second time as a second start of the program.
void measureFreshProcesses(const QString& file, SizeFigures& f) {
    // Three folders, so that an index kept by one measurement cannot speed up the next. The fresh
    // processes are handed no dictionary path, so measureSize() must have made the folder of
    // data.mdb the current one before this call.
    QTemporaryDir storeCache, windowCache, memoryCache;
    for (const Language& l : store::languages())
        f.shellRead.push_back(shellRead(file, l));
    f.freshStore = measureFresh(QStringLiteral("storeread"), storeCache.path());
    if (!f.full)
        return;
    // Must come before the second start below, which uses the same folder and is meant to find
    // what this run left there.
    f.freshWindow = measureFresh(QStringLiteral("firstflag"), windowCache.path());
    f.secondStart =
        measureFreshMedian(QStringLiteral("firstflag"), windowCache.path(), SecondStarts);
    f.memory = measureMemory(memoryCache.path());
}

// Term keystrokes through the store only, for the growth table of sizes measured no further.
void measureTermKeystrokes(const QString& file, SizeFigures& f, const Options& o) {
    store::Connection main(QStringLiteral("main")), enlargement(QStringLiteral("enlargement"));
    store::ResultSet hits(&main), translations(&enlargement);
    // Each language is translated into the next one in the catalogue; the remainder brings the
    // last one back to the first. The seed differs by language but is formed as in measureSize(),
    // so the texts are chosen there and here in the same way.
    for (std::size_t i = 0; i < store::languages().size(); ++i) {
        const Language& l = store::languages()[i];
        const Language& target = store::languages()[(i + 1) % store::languages().size()];
        for (const SearchText& t : chooseTexts(sampleWords(file, l, 20000),
                                               o.seed + static_cast<std::uint64_t>(l.code))) {
            if (t.compound)
                continue;
            RowFigures& row = f.rows[keyOf(t)];
            ++row.texts;
            long long count = 0;
            for (int r = 0; r < o.repeat; ++r)
                row.store.add(keystroke(hits, translations, l, target, patternOf(t), count));
            // After the loop, `count` holds the hits of the last repetition. The negative start
            // value of `minCount` is replaced by the first text's count, since a plain minimum
            // would stay at -1.
            row.minCount = row.minCount < 0 ? count : std::min<qint64>(row.minCount, count);
            row.maxCount = std::max<qint64>(row.maxCount, count);
        }
    }
}

// Measures one size from start to end: dictionary, fresh processes, then either the Term
// keystrokes alone or everything through the store, the references, the window and start-up. The
// current folder is changed meanwhile and put back on both ways out.
SizeFigures measureSize(qint64 size, const Options& o, bool full) {
    SizeFigures f;
    f.size = size;
    f.full = full;
    const auto g0 = std::chrono::steady_clock::now();
    bool made = false;
    const QString file = generatedDictionary(size, o.seed, o.cache, &made);
    // The time since g0 means something only when the file was made by this call; otherwise it is
    // just the look into the cache.
    if (made)
        f.generatedSeconds = since(g0) / 1000;
    f.facts = factsOf(file);
    std::fprintf(stderr, "%lld words per language: %s\n", static_cast<long long>(size),
                 qPrintable(file));

    QTemporaryDir work;
    // The measurements write to the dictionary, so they get a copy of it. It is named data.mdb and
    // its folder becomes the current one because that is the file the program opens when no other
    // is given.
    QFile::copy(file, QDir(work.path()).filePath(QStringLiteral("data.mdb")));
    const QString previous = QDir::currentPath();
    QDir::setCurrent(work.path());
    const QString data = QDir(work.path()).filePath(QStringLiteral("data.mdb"));
    measureFreshProcesses(data, f);
    if (!full) {
        measureTermKeystrokes(data, f, o);
        QDir::setCurrent(previous);
        return f;
    }

    {
        // The block ends the connections, the result sets and the windows of this process before
        // the start-up of fresh processes is timed. The result sets are declared after the
        // connections they point to, so they are destroyed before them.
        store::Connection main(QStringLiteral("main")), enlargement(QStringLiteral("enlargement"));
        store::ResultSet hits(&main), translations(&enlargement);
        // 3. A search flag: the first time reads the language, then it is at hand.
        for (const Language& l : store::languages()) {
            // Nothing in this process has read a language of this file yet, so this loop must stay
            // ahead of the other store measurements. Asking for a value makes sure the list has
            // really been read.
            const auto t0 = std::chrono::steady_clock::now();
            hits.close();
            hits.setStatement(store::listLanguageWords(l));
            hits.open();
            (void)hits.value(0, 1);
            f.firstRead.add(since(t0));
        }
        // The languages are the inner loop, so each press switches to another language instead of
        // listing the same one again.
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
        // Kept for the whole block: the references and the window are measured on these same
        // texts, which is what makes their figures comparable with the store's.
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
        // If the counter has not moved, no keystroke was answered from the index in memory, and
        // the table would describe something other than what its heading says.
        if (store::detail::indexedAnswers() == answeredBefore)
            throw std::runtime_error("the keystrokes were not answered from memory");
        measureFindConcept(file, enlargement, f, o.repeat);
        measureChangeCheck(data, hits, translations, f, o.repeat);

        // References (a) and (b), on English and Hungarian, against the store on the same texts.
        PlainSqlReference plain(data);
        for (store::LanguageCode code : {store::LanguageCode::EN, store::LanguageCode::HU}) {
            const Language& l = store::language(code);
            const ScanReference scan(data, l);
            for (const SearchText& t : texts[code]) {
                // The row was made by the store's keystrokes on the same text, so its text and hit
                // counts are not added up again here.
                RowFigures& row = f.rows[keyOf(t)];
                long long count = 0;
                // The SQL reference is repeated less often than the others: 15 repetitions give 3
                // here, and fewer than 15 give 2.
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
        // The language pair must be chosen before the flag presses and the typing for it. With 15
        // repetitions each text is typed 7 times, as integer division rounds down.
        for (std::size_t i = 0; i < store::languages().size(); ++i) {
            const Language& l = store::languages()[i];
            const Language& target = store::languages()[(i + 1) % store::languages().size()];
            f.translationFlag.add(window.chooseLanguages(l, target));
            for (int r = 0; r < o.repeat; ++r)
                f.flagWindow.add(window.pressSearchFlagAgain(l));
            for (const SearchText& t : texts[l.code])
                for (int r = 0; r < std::max(3, o.repeat / 2); ++r) {
                    f.rows[keyOf(t)].window.add(window.type(l, t));
                    // Holds the figure of the latest key press, so it must be read before the next
                    // call of type().
                    f.rows[keyOf(t)].windowHandler.add(window.lastHandlerMs);
                }
        }
        // Comes last in the block because it changes words in the working copy, which earlier
        // measurements should find as generated. For a size of 1000000 the three positions are 1,
        // 333334 and 666667, spread over the table.
        for (int r = 0; r < 3; ++r)
            f.changeShown.add(window.changeShown(store::language(store::LanguageCode::EN), data,
                                                 1 + r * (size / 3)));
    }

    // 4. Start-up in fresh processes.
    QTemporaryDir startupCache;
    // Runs while the working folder is still the current one, so that the started programs find
    // data.mdb. 15 repetitions give 7 starts, and there are at least 5.
    f.startup = measureStartup(std::max(5, o.repeat / 2), startupCache.path());
    QDir::setCurrent(previous);
    return f;
}

// One line of facts about words: length, letters, several words, synonyms.
QString describe(const WordFacts& w) {
    // The shares are fractions and are rounded to whole percentages: 0.404 shows as 40%. The %
    // after each placeholder's digit stays in the text as the sign.
    return QStringLiteral("%1 characters per word on average, %2% with letters beyond ASCII, %3% "
                          "of several words, %4% sharing their concept with a synonym")
        .arg(w.averageLength, 0, 'f', 1)
        .arg(qRound(100 * w.nonAsciiShare))
        .arg(qRound(100 * w.multiWordShare))
        .arg(qRound(100 * w.synonymShare));
}

// The words of each language of a dictionary, as a table.
QString factsTable(const DictionaryFacts& f) {
    QString text;
    QTextStream out(&text);
    out << "| language | characters per word | beyond ASCII | several words | equal to their "
           "folded form | UTF-8 bytes |\n|---|---|---|---|---|---|\n";
    auto row = [&](const QString& name, const WordFacts& w) {
        out << "| " << name << " | " << QString::number(w.averageLength, 'f', 1) << " | "
            << qRound(100 * w.nonAsciiShare) << "% | " << qRound(100 * w.multiWordShare) << "% | "
            << qRound(100 * w.foldedEqualShare) << "% | " << w.utf8Bytes << " |\n";
    };
    // The facts are in the catalogue's order, so the same index gives a language's name and its
    // figures.
    for (std::size_t i = 0; i < f.languages.size(); ++i)
        row(store::languages()[i].column(), f.languages[i]);
    row(QStringLiteral("all six"), f.all);
    return text;
}

QString verdict(bool met) {
    return met ? QStringLiteral("met") : QStringLiteral("**missed**");
}

constexpr double MiB = 1024.0 * 1024.0;

// Gives -1 for an empty list. That would pass any upper limit, so a caller checking a target must
// also test that the list is not empty.
double maxOf(const std::vector<double>& v) {
    return v.empty() ? -1 : *std::max_element(v.begin(), v.end());
}

Samples samplesOf(const std::vector<double>& v) {
    Samples s;
    for (double x : v)
        s.add(x);
    return s;
}

// The memory a dictionary's six languages may take at their peak: 2.5 times the words' bytes
// and 60 MiB for the program itself.
double memoryBudgetMiB(const DictionaryFacts& facts) {
    // Words of 100 MiB in UTF-8 give a budget of 310 MiB.
    return 2.5 * static_cast<double>(facts.all.utf8Bytes) / MiB + 60;
}

// The figures of the task beside their references, for one size.
void targetsTable(QTextStream& out, const SizeFigures& f, const FreshFigures& small) {
    // The targets are set for a million words, so below that size the table names them without a
    // verdict.
    const bool large = f.size >= 1000000;
    double worstShare = 0;
    out << "\n| language | sqlite3 shell reads the two columns | first read, store, fresh process "
           "| × shell | first flag, window, fresh process | first flag of a second start |\n"
           "|---|---|---|---|---|---|\n";
    for (std::size_t i = 0; i < store::languages().size(); ++i) {
        // A list may hold fewer values than there are languages; a missing value becomes -1 and
        // leaves the ratio out. `worstShare` starts at 0, so when no ratio could be formed its
        // target fails the test for being above 0 and counts as missed.
        const double shell = i < f.shellRead.size() ? f.shellRead[i] : -1;
        const double ours = i < f.freshStore.ms.size() ? f.freshStore.ms[i] : -1;
        const double share = shell > 0 && ours > 0 ? ours / shell : -1;
        worstShare = std::max(worstShare, share);
        out << "| " << store::languages()[i].column() << " | " << ms(shell) << " | " << ms(ours)
            << " | " << (share > 0 ? QString::number(share, 'f', 2) : QStringLiteral("–")) << " | "
            << (i < f.freshWindow.ms.size() ? ms(f.freshWindow.ms[i]) : QStringLiteral("–"))
            << " | "
            << (i < f.secondStart.ms.size() ? ms(f.secondStart.ms[i]) : QStringLiteral("–"))
            << " |\n";
    }
    const Samples second = samplesOf(f.secondStart.ms), smallFlags = samplesOf(small.ms);
    // Takes the highest p95 of the single rows, Term and Compound alike. One slow kind of text
    // therefore decides, where pooling the samples would hide it.
    double worstStore = 0, worstWindow = 0;
    for (const auto& [key, row] : f.rows) {
        worstStore = std::max(worstStore, row.store.p95());
        worstWindow = std::max(worstWindow, row.window.p95());
    }
    const double budget = memoryBudgetMiB(f.facts);
    auto target = [&](const QString& t, bool met) { return large ? t + ": " + verdict(met) : t; };
    // The limit for a second start is relative: when the worst language of the small dictionary
    // takes 20 ms, the worst one here may take 30 ms. The note on how a change is read follows
    // from the size alone, with the border at 100000 words.
    out << "\n| figure | measured | reference | target |\n|---|---|---|---|\n"
        << "| first read of a language, store, fresh process: worst × the sqlite3 shell | "
        << QString::number(worstShare, 'f', 2) << " | sqlite3 shell, above | "
        << target(QStringLiteral("≤ 1.5 at 1 000 000"), worstShare > 0 && worstShare <= 1.5)
        << " |\n"
        << "| first flag through the window, fresh process, worst | " << ms(maxOf(f.freshWindow.ms))
        << " | | "
        << target(QStringLiteral("≤ 500 at 1 000 000"),
                  !f.freshWindow.ms.empty() && maxOf(f.freshWindow.ms) <= 500)
        << " |\n"
        << "| first flag of a second start, median / worst language (each language's median of "
        << SecondStarts << " starts) | " << ms(second.median()) << " / " << ms(second.max())
        << " | 3 000 words, fresh: " << ms(smallFlags.median()) << " / " << ms(smallFlags.max())
        << " | "
        << target(QStringLiteral("≤ 1.5 × the 3 000 words' worst"),
                  !second.empty() && second.max() <= 1.5 * smallFlags.max())
        << " |\n"
        << "| peak memory, all six languages searched, MiB | "
        << QString::number(f.memory.peakMiB, 'f', 0) << " | 2.5 × "
        << QString::number(static_cast<double>(f.facts.all.utf8Bytes) / MiB, 'f', 0)
        << " MiB of words + 60 = " << QString::number(budget, 'f', 0) << " | "
        << target(QStringLiteral("≤ budget"), f.memory.peakMiB > 0 && f.memory.peakMiB <= budget)
        << " |\n"
        << "| keystroke, store, worst p95 | " << ms(worstStore) << " | | "
        << target(QStringLiteral("≤ 8 at 1 000 000"), worstStore <= 8) << " |\n"
        << "| keystroke, window, worst p95 | " << ms(worstWindow) << " | | "
        << target(QStringLiteral("≤ 16 at 1 000 000"), worstWindow <= 16) << " |\n"
        << "| keystroke, store, just after another program wrote to another table (both "
           "tables checked), median / p95 | "
        << ms(f.afterOtherWrite.median()) << " / " << ms(f.afterOtherWrite.p95())
        << " | nothing written: " << ms(f.noWrite.median()) << " / " << ms(f.noWrite.p95())
        << " | |\n"
        << "| one table's fingerprint (the check), median / max | " << ms(f.fingerprint.median())
        << " / " << ms(f.fingerprint.max()) << " | | |\n"
        << "| another program's change in place shown in the window, median / max | "
        << ms(f.changeShown.median()) << " / " << ms(f.changeShown.max()) << " | "
        << (f.size > 100000 ? "read in the background, lists run again" : "read at the keystroke")
        << " | "
        << target(QStringLiteral("≤ 1000 at 1 000 000"),
                  f.changeShown.min() >= 0 && f.changeShown.max() <= 1000)
        << " |\n"
        << "| Word Enlargement's concept lookup, median / p95 / max | "
        << ms(f.findConcept.median()) << " / " << ms(f.findConcept.p95()) << " / "
        << ms(f.findConcept.max()) << " | SQL: " << ms(f.findConceptSql.median()) << " | "
        << target(QStringLiteral("< 1"), f.findConcept.max() < 1) << " |\n";
}

// How the first read, the memory and a Term keystroke grow with the dictionary.
void growthTable(QTextStream& out, const std::vector<SizeFigures>& all) {
    out << "\n### Growth\n\nFresh processes reading each language through the store (nothing "
           "cached); Term keystrokes through the store.\n\n"
           "| words per language | words' UTF-8 bytes, six languages | first read, median of six "
           "| per 100 000 words | peak memory, six languages read | bytes per word's byte | Term "
           "keystroke median | p95 |\n|---|---|---|---|---|---|---|---|\n";
    // Covers the growth sizes and the fully measured ones, since both have fresh store reads and
    // Term keystrokes.
    for (const SizeFigures& f : all) {
        const Samples reads = samplesOf(f.freshStore.ms);
        const Samples term = f.termStore();
        const double bytes = static_cast<double>(f.facts.all.utf8Bytes);
        // Two columns are scaled so that sizes can be compared. A median read of 300 ms at 1000000
        // words is 30 ms per 100000, and a peak of 200 MiB for 80 MiB of words is 2.50 bytes per
        // byte. Even figures down the column mean that the cost grows in step with the dictionary.
        out << "| " << f.size << " | " << QString::number(bytes / MiB, 'f', 1) << " MiB | "
            << ms(reads.median()) << " | " << ms(reads.median() * 100000.0 / f.size) << " | "
            << QString::number(f.freshStore.peakMiB, 'f', 0) << " MiB | "
            << QString::number(f.freshStore.peakMiB * MiB / bytes, 'f', 2) << " | "
            << ms(term.median()) << " | " << ms(term.p95()) << " |\n";
    }
}

// Builds the whole text before anything is written. `small` holds the first flags on 3000 words,
// against which targetsTable() compares the second starts of each full size.
QString report(const std::vector<SizeFigures>& all, const FreshFigures& small, const Options& o) {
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
        if (!f.full)
            continue;
        // The stricter limit of 2 ms for a keystroke through the store applies up to this size and
        // is added to the closing sentence below.
        const bool small10k = f.size <= 10000;
        out << "\n### " << f.size << " words per language\n\n"
            << "Dictionary: " << f.facts.wordsPerLanguage << " words in each table, "
            << f.facts.concepts << " concepts; " << describe(f.facts.all);
        if (f.generatedSeconds >= 0)
            out << "; generated in " << QString::number(f.generatedSeconds, 'f', 1) << " s";
        out << ".\n\n" << factsTable(f.facts);
        targetsTable(out, f, small);
        out << "\n| keystroke | texts | rows | store min | median | p95 | window median | p95 "
               "| of which handler | (a) median | × (a) | (b) median | × (b) |\n"
               "|---|---|---|---|---|---|---|---|---|---|---|---|---|\n";
        // The two minima start far above any real ratio, so the first row that has a reference
        // replaces them.
        double worstStore = 0, leastA = 1e9, leastB = 1e9;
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
            // Rows whose texts come from other languages than English and Hungarian have no
            // reference samples and must not enter the minimum. Where `plainSql` has samples,
            // `storeOnReferenceTexts` has them too, as the same loop fills both.
            if (!row.plainSql.empty())
                leastA = std::min(leastA, row.plainSql.median() / oursRef);
            // The scan's least speed-up is taken over Compound rows alone, which is how the
            // closing sentence words it.
            if (key.compound && !row.scan.empty())
                leastB = std::min(leastB, row.scan.median() / oursRef);
        }
        out << "\n| measurement | min | median | p95 | max | target |\n|---|---|---|---|---|---|\n";
        auto line = [&](const QString& what, const Samples& s, const QString& target) {
            out << "| " << what << " | " << ms(s.min()) << " | " << ms(s.median()) << " | "
                << ms(s.p95()) << " | " << ms(s.max()) << " | " << target << " |\n";
        };
        line("search flag, language read for the first time (store, this process)", f.firstRead,
             QString());
        line("search flag again (store)", f.flagStore,
             "≤ 16 at p95: " + verdict(f.flagStore.p95() <= 16));
        line("search flag again (window)", f.flagWindow,
             "≤ 16 at p95: " + verdict(f.flagWindow.p95() <= 16));
        line("search and translation flags, first time (window)", f.translationFlag, QString());
        // Judged by the slowest start, not the median. The note beside it tells whether a start
        // opened the dictionary, which the program is meant to do without.
        line("start-up to the main window shown", f.startup.ms,
             "< 300: " + verdict(f.startup.ms.max() < 300) +
                 (f.startup.openedDatabase ? ", **opened the dictionary**" : ", no statement ran"));
        out << "\nPeak memory with all six languages searched: "
            << QString::number(f.memory.peakMiB, 'f', 0) << " MiB (resident at the end "
            << QString::number(f.memory.residentMiB, 'f', 0) << " MiB); least speed-up over (a) "
            << ratio(leastA, 1) << ", least over (b) for Compound " << ratio(leastB, 1);
        if (small10k)
            out << "; keystrokes through the store at worst " << ms(worstStore)
                << " (target ≤ 2: " << verdict(worstStore <= 2) << ")";
        out << ".\n";
    }
    // Stands outside the loop because the growth sizes, which the loop skips, belong in this
    // table.
    growthTable(out, all);
    return text;
}

} // namespace

int main(int argc, char* argv[]) {
    // A child run is recognised by exactly these arguments, before the application object is
    // created and before parse(), which would reject --child as unknown.
    if (argc == 3 && qstrcmp(argv[1], "--child") == 0)
        return bench::runChild(QString::fromLatin1(argv[2]));
    // Qt picks its windowing platform while the application object is constructed, so the default
    // has to be set before that. A platform named by the user is kept, for instance to measure on
    // a real display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    try {
        const Options o = parse(app.arguments());
        if (o.help) {
            std::fputs(Usage, stdout);
            return 0;
        }
        // Uses the --sizes list alone; the growth sizes are not made, and no results file is
        // written.
        if (o.describeOnly) {
            for (qint64 size : o.sizes) {
                const DictionaryFacts facts = factsOf(generatedDictionary(size, o.seed, o.cache));
                std::printf("%lld words per language\n\n%s\n", static_cast<long long>(size),
                            qPrintable(factsTable(facts)));
            }
            return 0;
        }
        // The children and this process keep their indexes in folders of their own, never in
        // the user's cache.
        QTemporaryDir ownCache;
        // Set before any dictionary is opened, and inherited by the processes started later. The
        // folder is removed when the try block is left, so it lasts for all measurements.
        qputenv("XDG_CACHE_HOME", QFile::encodeName(ownCache.path()));
        FreshFigures small; // a school's dictionary: the first flag a second start should match
        {
            // Both folders are removed at the end of the block, after the current folder has been
            // set back. The copy must be in place and its folder current while the fresh processes
            // run.
            QTemporaryDir work, cache;
            QFile::copy(generatedDictionary(3000, o.seed, o.cache),
                        QDir(work.path()).filePath(QStringLiteral("data.mdb")));
            const QString previous = QDir::currentPath();
            QDir::setCurrent(work.path());
            small = measureFreshMedian(QStringLiteral("firstflag"), cache.path(), SecondStarts);
            QDir::setCurrent(previous);
        }
        // Joins both lists without duplicates, in rising order. The defaults give 10000, 100000,
        // 1000000 and 3000000, of which the last is measured for the growth table alone.
        QList<qint64> sizes = o.sizes;
        for (qint64 g : o.growth)
            if (!sizes.contains(g))
                sizes << g;
        std::sort(sizes.begin(), sizes.end());
        std::vector<SizeFigures> all;
        for (qint64 size : sizes)
            all.push_back(measureSize(size, o, o.sizes.contains(size)));
        const QString text = report(all, small, o);
        // Printed before the file is opened, so the results of a long run are not lost when it
        // cannot be written. A relative --out is resolved in the folder the program was started
        // in, as each measurement has restored it.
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
