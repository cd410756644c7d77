// Deterministic terminology for the benchmark: pseudo-words built from each language's own
// sounds, letters, endings and compounds, combined into terms the way term bases combine them,
// as long as real terms and as rich in each language's own letters.
#include "bench/generator.h"

#include "tools/seededrandom.h"

#include "store/language.h"
#include "store/statements.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>
#include <vector>

namespace bench {
namespace {

// Bump when the output changes, so cached files are made again.
constexpr int GeneratorVersion = 5;

using Random = SeededRandom;

// How a language sounds and spells: onsets, vowels, endings, its own letters (each replacing
// a plain letter), its derivational endings, its small linking words, and how its words are
// made: how many stems hold its own letters, how often stems join into one compound word, how
// often a word begins with a capital (German nouns), and how many words a term has.
struct Profile {
    // makeStem draws from these three lists by entry, so an entry written twice, like "a" and "e"
    // among the Hungarian vowels, holds two places in the draw.
    QStringList onsets, vowels, codas;
    // The plain side may be longer than one letter ("oe", "ss"), and one plain letter may stand in
    // several pairs, as "e" does in French with é, è and ê; the pair drawn decides which mark the
    // letter gets.
    QList<QPair<QString, QString>> marks; // plain letter -> the language's letter
    QStringList suffixes;
    QStringList linking;
    double markedStems = 0;    // stems holding at least one of the language's letters
    double compounds = 0;      // content words made of two or three stems
    QString joint;             // sometimes put between the stems of a compound ("s")
    double capitals = 0.04;    // content words written with a capital
    double suffixed = 0.35;    // content words with a derivational ending
    // makeTerm subtracts the first three chances one after another and never reads the fourth,
    // which is whatever remains. Keep the sum at 1, or the fourth figure no longer tells how often
    // four words come out.
    double wordCounts[4] = {}; // chance of a term of 1, 2, 3, 4 content words
};

// The values below are given by position, in the order in which Profile declares its fields. A
// field added in the middle of Profile shifts the later values of all six languages, and the
// numbers among them would still compile in the wrong place.
Profile profileOf(store::LanguageCode code) {
    using store::LanguageCode;
    switch (code) {
    case LanguageCode::EN:
        return {{"b", "c", "d", "f",  "g",  "h",  "l",  "m",  "n",  "p",  "r", "s",
                 "t", "v", "w", "ch", "sh", "th", "st", "tr", "pr", "cl", "gr"},
                {"a", "e", "i", "o", "u", "ea", "ou", "io", "y"},
                {"", "", "n", "r", "s", "t", "l", "ng", "ct", "nt"},
                {{"e", "é"}, {"e", "è"}, {"i", "ï"}, {"o", "ô"}, {"c", "ç"}, {"a", "à"}},
                {"tion", "ment", "ity", "ness", "al", "ing", "ance", "ive", "ary"},
                {"of", "the", "and", "for", "on", "in", "to"},
                0.015,
                0,
                "",
                0.05,
                0.45,
                {0.26, 0.36, 0.25, 0.13}};
    case LanguageCode::FR:
        return {{"b", "c", "d", "f", "g", "l", "m", "n", "p", "r", "s", "t", "v", "ch", "qu", "tr",
                 "pr", "gr"},
                {"a", "e", "i", "o", "u", "ou", "ai", "eau", "oi"},
                {"", "", "n", "r", "s", "t", "l", "x", "nt"},
                {{"e", "é"},
                 {"e", "è"},
                 {"e", "ê"},
                 {"a", "à"},
                 {"a", "â"},
                 {"c", "ç"},
                 {"o", "ô"},
                 {"i", "î"},
                 {"u", "û"},
                 {"oe", "œ"}},
                {"tion", "ement", "ité", "é", "ée", "ière", "age", "aire", "ique"},
                {"de", "la", "des", "du", "et", "à", "sur", "d'", "l'"},
                0.07,
                0,
                "",
                0.05,
                0.40,
                {0.22, 0.34, 0.28, 0.16}};
    case LanguageCode::DE:
        return {{"b", "d", "f", "g", "h",   "k",  "l",  "m",  "n",  "p", "r",
                 "s", "t", "w", "z", "sch", "st", "sp", "tr", "pf", "kr"},
                {"a", "e", "i", "o", "u", "ei", "au", "ie", "eu"},
                {"", "n", "r", "s", "t", "l", "ng", "ch", "ft", "ck"},
                {{"a", "ä"}, {"o", "ö"}, {"u", "ü"}, {"ss", "ß"}, {"s", "ß"}},
                {"ung", "heit", "keit", "lich", "schaft", "ität", "ig", "er", "ür"},
                {"der", "die", "und", "für", "von", "zur", "des", "im"},
                0.20,
                0.40,
                "s",
                0.60,
                0.40,
                {0.46, 0.33, 0.15, 0.06}};
    case LanguageCode::HU:
        return {
            {"b", "d", "f", "g", "h",  "k",  "l",  "m",  "n",  "p", "r",
             "s", "t", "v", "z", "cs", "sz", "zs", "gy", "ny", "ty"},
            {"a", "e", "i", "o", "u", "ö", "ü", "a", "e"},
            {"", "", "n", "r", "s", "t", "l", "k", "g", "sz"},
            {{"a", "á"}, {"e", "é"}, {"i", "í"}, {"o", "ó"}, {"o", "ő"}, {"u", "ú"}, {"u", "ű"}},
            {"ság", "ség", "ás", "és", "i", "ok", "ek", "ról", "ből", "hoz", "ű", "ó"},
            {"és", "a", "az", "vagy"},
            0.12,
            0.45,
            "",
            0.04,
            0.45,
            {0.40, 0.35, 0.18, 0.07}};
    case LanguageCode::NL:
        return {{"b", "d", "f", "g", "h", "k", "l", "m", "n", "p", "r", "s", "t", "v", "w", "z",
                 "sch", "st", "tr"},
                {"a", "e", "i", "o", "u", "aa", "ee", "oo", "ij", "ui", "oe"},
                {"", "n", "r", "s", "t", "l", "ng", "ld", "cht"},
                {{"e", "ë"}, {"i", "ï"}, {"e", "é"}, {"o", "ö"}},
                {"ing", "heid", "lijk", "isch", "teit", "er", "en", "schap"},
                {"van", "de", "het", "en", "voor", "op"},
                0.05,
                0.20,
                "s",
                0.04,
                0.40,
                {0.36, 0.35, 0.20, 0.09}};
    case LanguageCode::PL:
        return {{"b", "c", "d", "f", "g",  "k",  "l",  "m",  "n",   "p", "r",
                 "s", "t", "w", "z", "sz", "cz", "rz", "dz", "prz", "ch"},
                {"a", "e", "i", "o", "u", "y", "ie"},
                {"", "", "n", "r", "s", "k", "j", "m", "sk"},
                {{"a", "ą"},
                 {"e", "ę"},
                 {"o", "ó"},
                 {"l", "ł"},
                 {"s", "ś"},
                 {"c", "ć"},
                 {"n", "ń"},
                 {"z", "ź"},
                 {"z", "ż"}},
                {"ość", "enie", "ów", "ych", "owy", "ego", "ania", "ący", "ej", "ski"},
                {"i", "w", "na", "do", "oraz", "dla", "z"},
                0.22,
                0,
                "",
                0.03,
                0.55,
                {0.24, 0.36, 0.26, 0.14}};
    }
    // Reached only by a code outside the six cases. Its lists are empty, so a new language needs a
    // case above before stems can be made for it.
    return {};
}

// A stem: syllables of the language, and in some stems one or two of its own letters.
QString makeStem(Random& r, const Profile& p) {
    QString s;
    // One or two syllables, and in about a third of the stems one more, so at most three. A coda
    // is drawn for the last syllable and for about three in ten of the earlier ones.
    const int syllables = 1 + r.below(2) + (r.chance(0.35) ? 1 : 0);
    for (int i = 0; i < syllables; ++i)
        s += r.pick(p.onsets) + r.pick(p.vowels) +
             (i + 1 == syllables || r.chance(0.3) ? r.pick(p.codas) : QString());
    if (!r.chance(p.markedStems))
        return s;
    const int marks = r.chance(0.3) ? 2 : 1;
    // A drawn pair may have no plain letter in this stem, so a try can fail. The limit of twelve
    // tries ends the loop for a stem that holds none of the letters, and such a stem stays
    // unmarked although it was chosen for a mark.
    for (int m = 0, tries = 0; m < marks && tries < 12; ++tries) {
        const auto& [from, to] = p.marks.at(r.below(static_cast<int>(p.marks.size())));
        // The search starts at a random place so that the mark does not always fall on the first
        // match, and starts over from the front when nothing follows. In "banan" with "a", a start
        // at 2 finds 3, while a start at 4 finds nothing and falls back to 1. The lower limit of 1
        // keeps the range valid for an empty stem.
        const auto at = s.indexOf(from, r.below(std::max<int>(1, static_cast<int>(s.size()))));
        const auto first = at >= 0 ? at : s.indexOf(from);
        if (first >= 0) {
            // Skips the length of the plain side, not one letter: with "ss" to "ß" at place 2,
            // "masse" becomes "maße".
            s = s.left(first) + to + s.mid(first + from.size());
            ++m;
        }
    }
    return s;
}

// Stems by rank; rank r is picked with a weight of 1 / (r + 8), as words are in term bases.
class Vocabulary {
public:
    // Draws all the stems at once from the caller's generator, so the size given here also changes
    // what that generator yields afterwards. The size must be at least 1, because pick reads the
    // last running total.
    Vocabulary(Random& r, const Profile& p, int size) {
        double total = 0;
        for (int i = 0; i < size; ++i) {
            m_stems.push_back(makeStem(r, p));
            // The first stem weighs 1/8 and the one at index 92 weighs 1/100, so the first comes
            // up 12.5 times as often. The totals only grow, which the binary search in pick
            // depends on.
            total += 1.0 / (i + 8);
            m_cumulative.push_back(total);
        }
    }
    const QString& pick(Random& r) const {
        // A point on the line of running totals, looked up as the first total not below it. The
        // totals begin 0.125, 0.236, 0.336, so x = 0.2 gives index 1, the second stem.
        const double x = r.unit() * m_cumulative.back();
        const auto i =
            std::lower_bound(m_cumulative.begin(), m_cumulative.end(), x) - m_cumulative.begin();
        // The limit keeps the index on the last stem should x ever come out above the last total.
        return m_stems[static_cast<std::size_t>(
            std::min<std::ptrdiff_t>(i, static_cast<std::ptrdiff_t>(m_stems.size()) - 1))];
    }

private:
    std::vector<QString> m_stems;
    std::vector<double> m_cumulative;
};

QString capitalised(const QString& w) {
    return w.isEmpty() ? w : w.left(1).toUpper() + w.mid(1);
}

// A content word: a stem, or in German, Hungarian and Dutch often a compound of two or three
// ("Zollverwaltungsverfahren", "vámhatóság"), with a derivational ending now and then.
QString makeWord(Random& r, const Profile& p, const Vocabulary& v) {
    QString w = v.pick(r);
    if (r.chance(p.compounds)) {
        // One further stem, or two in a quarter of the compounds. The joint is drawn anew before
        // each added stem, so a compound of three can hold it once, twice or not at all.
        const int more = r.chance(0.25) ? 2 : 1;
        for (int i = 0; i < more; ++i)
            w += (!p.joint.isEmpty() && r.chance(0.3) ? p.joint : QString()) + v.pick(r);
    }
    // The ending goes on the finished compound, not on its parts, and the capital is decided last,
    // so it touches the first letter of the whole word only.
    if (r.chance(p.suffixed))
        w += r.pick(p.suffixes);
    return r.chance(p.capitals) ? capitalised(w) : w;
}

// A term: one to four content words, sometimes linked by the language's small words.
QString makeTerm(Random& r, const Profile& p, const Vocabulary& v) {
    double x = r.unit();
    int words = 1;
    // Walks through the chances until x falls inside one. In German, x = 0.85 passes 0.46 (0.39
    // left) and 0.33 (0.06 left) and stops below 0.15: three words.
    while (words < 4 && x >= p.wordCounts[words - 1]) {
        x -= p.wordCounts[words - 1];
        ++words;
    }
    QString t;
    for (int i = 0; i < words; ++i) {
        if (i > 0) {
            t += u' ';
            // Linking words do not count towards the number of words drawn above, so a term of two
            // content words may show three.
            if (r.chance(0.25)) {
                const QString& link = r.pick(p.linking);
                // French "d'" and "l'" join the next word directly; the other links need a space
                // of their own.
                t += link.endsWith(u'\'') ? link : link + u' ';
            }
        }
        t += makeWord(r, p, v);
    }
    return t;
}

QString makeAcronym(Random& r) {
    QString a;
    const int letters = 2 + r.below(4);
    for (int i = 0; i < letters; ++i)
        a += QChar(u'A' + r.below(26));
    return a;
}

// Accepts the results of sqlite3_step as well as SQLITE_OK. The message comes from the
// connection's latest error, so call this right after the call it judges, before the connection is
// used again.
void check(sqlite3* db, int rc, const char* what) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db));
}

void exec(sqlite3* db, const QString& sql) {
    check(db, sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr),
          sql.toUtf8().constData());
}

// The tables and the inserts are the store's own; only the speed settings and the one-statement
// fill of maxcon are the generator's.
QString catalogue(store::StatementId id, const store::Language* l = nullptr) {
    return store::statementText(store::statement(id, l));
}

void write(const QString& path, qint64 words, std::uint64_t seed) {
    // A file left by an interrupted run would already hold tables, and the statements creating
    // them would meet them.
    QFile::remove(path);
    sqlite3* db = nullptr;
    if (sqlite3_open(QFile::encodeName(path).constData(), &db) != SQLITE_OK)
        throw std::runtime_error("cannot create " + path.toStdString());
    // Without a journal or syncing, a run that breaks off can leave a damaged file. That file
    // carries the ".partial" name given by generatedDictionary and is removed by the line above in
    // the next run.
    exec(db, "PRAGMA journal_mode=OFF");
    exec(db, "PRAGMA synchronous=OFF");
    // One transaction around the whole fill; otherwise each insert would be committed by itself,
    // which is far slower.
    exec(db, "BEGIN");
    // Acronyms and names that every language writes the same way.
    Random shared(seed ^ 0x5EEDull);
    // Acronyms by concept number, kept across the languages so that a later pass finds those drawn
    // in an earlier one.
    std::map<qint64, QString> sameEverywhere;
    qint64 maxConcept = 0;
    for (const store::Language& l : store::languages()) {
        exec(db, catalogue(store::StatementId::CreateWordTable, &l));
        // The language's code is part of the seed, so languages with the same dictionary seed
        // start from different draws.
        Random r(seed * 0x100000001B3ull + static_cast<std::uint64_t>(l.code) + 1);
        const Profile profile = profileOf(l.code);
        // Larger dictionaries get more stems, so that terms do not merely repeat: 10 000 words
        // draw on 2 250 stems, 1 000 000 on 27 000.
        const Vocabulary vocabulary(r, profile, static_cast<int>(2000 + words / 40));
        sqlite3_stmt* insert = nullptr;
        check(db,
              sqlite3_prepare_v2(db,
                                 catalogue(store::StatementId::AddWord, &l).toUtf8().constData(),
                                 -1, &insert, nullptr),
              "prepare");
        qint64 written = 0;
        // Runs until enough words are written, not over a fixed number of concepts. A concept
        // yields 0.96 × 1.09, about 1.05 words on average, so 10 000 words take roughly 9 560
        // concepts.
        for (qint64 c = 1; written < words; ++c) {
            // The chance is split because a concept is drawn for in each of the six passes until
            // it has an acronym: 1 - (1 - 0.02 / 6)^6 comes to about 2 in 100 concepts.
            if (!sameEverywhere.count(c) && shared.chance(0.02 / 6))
                sameEverywhere[c] = makeAcronym(shared);
            if (r.chance(0.04)) // no word in this language
                continue;
            const int count = r.chance(0.09) ? 2 : 1;
            // The second condition cuts a pair of synonyms at the very end, so that the table
            // holds exactly the number of words asked for.
            for (int k = 0; k < count && written < words; ++k, ++written) {
                // The acronym takes the place of the first word only; a synonym beside it is an
                // ordinary term.
                const auto same = sameEverywhere.find(c);
                const QString term = k == 0 && same != sameEverywhere.end()
                                         ? same->second
                                         : makeTerm(r, profile, vocabulary);
                // The length bound is in UTF-8 bytes, not characters. SQLITE_TRANSIENT makes
                // SQLite copy them, since this array is gone before the next round.
                const QByteArray bytes = term.toUtf8();
                sqlite3_bind_int64(insert, 1, c);
                sqlite3_bind_text(insert, 2, bytes.constData(), static_cast<int>(bytes.size()),
                                  SQLITE_TRANSIENT);
                check(db, sqlite3_step(insert), "insert");
                sqlite3_reset(insert);
            }
            // Concepts skipped in one language still count if another language reaches them or
            // goes beyond, because maxcon below is filled without gaps up to the highest.
            maxConcept = std::max(maxConcept, c);
        }
        sqlite3_finalize(insert);
        // Built after the rows are in, which is cheaper than keeping the index up to date during
        // the inserts.
        exec(db, catalogue(store::StatementId::CreateConceptIndex, &l));
    }
    exec(db, catalogue(store::StatementId::CreateConceptTable));
    exec(db, QStringLiteral("WITH RECURSIVE n(c) AS (SELECT 1 UNION ALL SELECT c + 1 FROM n WHERE "
                            "c < %1) INSERT INTO maxcon SELECT c FROM n")
                 .arg(maxConcept));
    exec(db, "COMMIT");
    exec(db, "PRAGMA journal_mode=DELETE");
    sqlite3_close(db);
}

} // namespace

QString generatedDictionary(qint64 words, std::uint64_t seed, const QString& cacheDir, bool* made) {
    QDir().mkpath(cacheDir);
    const QString path = QDir(cacheDir).filePath(
        QStringLiteral("terms-%1-seed%2-v%3.mdb").arg(words).arg(seed).arg(GeneratorVersion));
    // Must be asked before the file is written, or it would be there in either case.
    if (made)
        *made = !QFileInfo::exists(path);
    if (QFileInfo::exists(path))
        return path;
    // The final name appears only once the file is complete, so a file found under it above can be
    // taken as it is. QFile::rename does not replace an existing file, so a second process
    // finishing the same dictionary later gets the exception below.
    const QString partial = path + QStringLiteral(".partial");
    write(partial, words, seed);
    if (!QFile::rename(partial, path))
        throw std::runtime_error("cannot move the dictionary to " + path.toStdString());
    return path;
}

DictionaryFacts factsOf(const QString& path) {
    DictionaryFacts f;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) !=
        SQLITE_OK)
        throw std::runtime_error("cannot open " + path.toStdString());
    // Whole counts rather than shares, because shares of several languages cannot be added up;
    // facts() divides once, at the end, for one language as for the total.
    struct Counts {
        qint64 words = 0, bytes = 0, characters = 0, nonAscii = 0, multi = 0, synonyms = 0,
               foldedEqual = 0;
        void add(const Counts& o) {
            words += o.words;
            bytes += o.bytes;
            characters += o.characters;
            nonAscii += o.nonAscii;
            multi += o.multi;
            synonyms += o.synonyms;
            foldedEqual += o.foldedEqual;
        }
        WordFacts facts() const {
            WordFacts w;
            w.words = words;
            w.utf8Bytes = bytes;
            // An empty table keeps all its shares at 0 instead of dividing by zero.
            if (words > 0) {
                const auto n = static_cast<double>(words);
                w.averageLength = static_cast<double>(characters) / n;
                w.nonAsciiShare = static_cast<double>(nonAscii) / n;
                w.multiWordShare = static_cast<double>(multi) / n;
                w.synonymShare = static_cast<double>(synonyms) / n;
                w.foldedEqualShare = static_cast<double>(foldedEqual) / n;
            }
            return w;
        }
    };
    Counts total;
    for (const store::Language& l : store::languages()) {
        // By concept, so the words of one concept come together.
        const QString sql = QStringLiteral("SELECT connect, %1 FROM %2 ORDER BY connect")
                                .arg(l.column(), l.tableName());
        sqlite3_stmt* st = nullptr;
        check(db, sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr), "facts");
        Counts here;
        // Generated concepts start at 1, so -1 matches none of them and the first row opens a new
        // run.
        qint64 runConcept = -1, runLength = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            const qint64 c = sqlite3_column_int64(st, 0);
            const int bytes = sqlite3_column_bytes(st, 1);
            const QString w =
                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)), bytes);
            ++here.words;
            here.bytes += bytes;
            here.characters += w.size();
            // Adds 0 or 1 for the word, however many such letters it holds.
            here.nonAscii +=
                std::any_of(w.begin(), w.end(), [](QChar ch) { return ch.unicode() > 127; });
            here.multi += w.contains(u' ');
            here.foldedEqual += w.toCaseFolded() == w;
            // A run is counted when the next concept begins. For the concepts 4, 4, 5 the row of 5
            // closes a run of two and adds 2, so both words count as synonyms; a run of one adds
            // nothing.
            if (c != runConcept) {
                if (runLength > 1)
                    here.synonyms += runLength;
                runConcept = c;
                runLength = 0;
            }
            ++runLength;
        }
        // No further row closes the last run, so it is counted here.
        if (runLength > 1)
            here.synonyms += runLength;
        sqlite3_finalize(st);
        f.languages.push_back(here.facts());
        // The last language's number stays, which stands for the others because write() fills the
        // tables with the same number of words.
        f.wordsPerLanguage = here.words;
        total.add(here);
    }
    f.all = total.facts();
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT count(*) FROM maxcon", -1, &st, nullptr);
    if (sqlite3_step(st) == SQLITE_ROW)
        f.concepts = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    sqlite3_close(db);
    return f;
}

} // namespace bench
