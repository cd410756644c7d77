// Deterministic terminology for the benchmark: pseudo-words built from each language's own
// sounds and letters, combined into terms the way term bases combine them.
#include "bench/generator.h"

#include "tools/seededrandom.h"

#include "store/language.h"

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
constexpr int GeneratorVersion = 4;

using Random = SeededRandom;

// How a language sounds and spells: onsets, vowels, endings, its own letters (each replacing
// a plain letter in a word's marked form), and its small linking words.
struct Phonology {
    QStringList onsets, vowels, codas;
    QList<QPair<QString, QString>> marks; // plain letter -> the language's letter
    QStringList linking;
};

Phonology phonologyOf(store::LanguageCode code) {
    using store::LanguageCode;
    switch (code) {
    case LanguageCode::EN:
        return {{"b", "c", "d", "f",  "g",  "h",  "l",  "m",  "n",  "p",  "r", "s",
                 "t", "v", "w", "ch", "sh", "th", "st", "tr", "pr", "cl", "gr"},
                {"a", "e", "i", "o", "u", "ea", "ou", "io", "y"},
                {"", "", "n", "r", "s", "t", "l", "ng", "ct", "nt"},
                {{"e", "é"}, {"e", "è"}, {"i", "ï"}, {"o", "ô"}, {"c", "ç"}, {"a", "à"}},
                {"of", "the", "and", "for", "on", "in"}};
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
                {"de", "la", "des", "du", "et", "à", "sur"}};
    case LanguageCode::DE:
        return {{"b", "d", "f", "g", "h",   "k",  "l",  "m",  "n",  "p", "r",
                 "s", "t", "w", "z", "sch", "st", "sp", "tr", "pf", "kr"},
                {"a", "e", "i", "o", "u", "ei", "au", "ie", "eu"},
                {"", "n", "r", "s", "t", "l", "ng", "ch", "ft", "ck"},
                {{"a", "ä"}, {"o", "ö"}, {"u", "ü"}, {"s", "ß"}},
                {"der", "die", "und", "für", "von", "zur"}};
    case LanguageCode::HU:
        return {
            {"b", "d", "f", "g", "h",  "k",  "l",  "m",  "n",  "p", "r",
             "s", "t", "v", "z", "cs", "sz", "zs", "gy", "ny", "ty"},
            {"a", "e", "i", "o", "u", "ö", "ü"},
            {"", "", "n", "r", "s", "t", "l", "k", "g", "sz"},
            {{"a", "á"}, {"e", "é"}, {"i", "í"}, {"o", "ó"}, {"o", "ő"}, {"u", "ú"}, {"u", "ű"}},
            {"és", "a", "az", "vagy"}};
    case LanguageCode::NL:
        return {{"b", "d", "f", "g", "h", "k", "l", "m", "n", "p", "r", "s", "t", "v", "w", "z",
                 "sch", "st", "tr"},
                {"a", "e", "i", "o", "u", "aa", "ee", "oo", "ij", "ui", "oe"},
                {"", "n", "r", "s", "t", "l", "ng", "ld", "cht"},
                {{"e", "ë"}, {"i", "ï"}, {"e", "é"}, {"o", "ö"}},
                {"van", "de", "het", "en", "voor"}};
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
                {"i", "w", "na", "do", "oraz", "dla"}};
    }
    return {};
}

// One stem in its plain form and in a form with one of the language's own letters.
struct Stem {
    QString plain;
    QString marked;
};

Stem makeStem(Random& r, const Phonology& ph) {
    Stem s;
    const int syllables = 1 + r.below(2) + (r.chance(0.3) ? 1 : 0);
    for (int i = 0; i < syllables; ++i)
        s.plain += r.pick(ph.onsets) + r.pick(ph.vowels) +
                   (i + 1 == syllables || r.chance(0.3) ? r.pick(ph.codas) : QString());
    s.marked = s.plain;
    for (int tries = 0; tries < 8 && s.marked == s.plain; ++tries) {
        const auto& [from, to] = ph.marks.at(r.below(static_cast<int>(ph.marks.size())));
        const int at =
            static_cast<int>(s.plain.indexOf(from, r.below(std::max<int>(1, s.plain.size()))));
        const int first = at >= 0 ? at : static_cast<int>(s.plain.indexOf(from));
        if (first >= 0)
            s.marked = s.plain.left(first) + to + s.plain.mid(first + from.size());
    }
    if (s.marked == s.plain) // no letter to mark: give it the language's letter at the end
        s.marked = s.plain + ph.marks.first().second;
    return s;
}

// Stems by rank; rank r is picked with a weight of 1 / (r + 8), as words are in term bases.
class Vocabulary {
public:
    Vocabulary(Random& r, const Phonology& ph, int size) {
        double total = 0;
        for (int i = 0; i < size; ++i) {
            m_stems.push_back(makeStem(r, ph));
            total += 1.0 / (i + 8);
            m_cumulative.push_back(total);
        }
    }
    const Stem& pick(Random& r) const {
        const double x = r.unit() * m_cumulative.back();
        const auto i =
            std::lower_bound(m_cumulative.begin(), m_cumulative.end(), x) - m_cumulative.begin();
        return m_stems[static_cast<std::size_t>(
            std::min<std::ptrdiff_t>(i, static_cast<std::ptrdiff_t>(m_stems.size()) - 1))];
    }

private:
    std::vector<Stem> m_stems;
    std::vector<double> m_cumulative;
};

QString capitalised(const QString& w) {
    return w.isEmpty() ? w : w.left(1).toUpper() + w.mid(1);
}

// A term: one to four content words, sometimes linked by the language's small words; a quarter
// of the terms use one word's marked form.
QString makeTerm(Random& r, const Phonology& ph, const Vocabulary& v) {
    const double x = r.unit();
    const int words = x < 0.30 ? 1 : x < 0.68 ? 2 : x < 0.90 ? 3 : 4;
    const int marked = r.chance(0.15) ? r.below(words) : -1;
    QString t;
    for (int i = 0; i < words; ++i) {
        if (i > 0)
            t += r.chance(0.2) ? QStringLiteral(" ") + r.pick(ph.linking) + u' '
                               : QStringLiteral(" ");
        const Stem& s = v.pick(r);
        t += i == marked ? s.marked : s.plain;
    }
    if (r.chance(0.06))
        t = capitalised(t);
    return t;
}

QString makeAcronym(Random& r) {
    QString a;
    const int letters = 2 + r.below(4);
    for (int i = 0; i < letters; ++i)
        a += QChar(u'A' + r.below(26));
    return a;
}

void check(sqlite3* db, int rc, const char* what) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db));
}

void exec(sqlite3* db, const QString& sql) {
    check(db, sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr),
          sql.toUtf8().constData());
}

void write(const QString& path, qint64 words, std::uint64_t seed) {
    QFile::remove(path);
    sqlite3* db = nullptr;
    if (sqlite3_open(QFile::encodeName(path).constData(), &db) != SQLITE_OK)
        throw std::runtime_error("cannot create " + path.toStdString());
    exec(db, "PRAGMA journal_mode=OFF");
    exec(db, "PRAGMA synchronous=OFF");
    exec(db, "BEGIN");
    // Acronyms and names that every language writes the same way.
    Random shared(seed ^ 0x5EEDull);
    std::map<qint64, QString> sameEverywhere;
    qint64 maxConcept = 0;
    for (const store::Language& l : store::languages()) {
        exec(db, QStringLiteral("CREATE TABLE %1 (connect INTEGER, %2 TEXT)")
                     .arg(l.tableName(), l.column()));
        Random r(seed * 0x100000001B3ull + static_cast<std::uint64_t>(l.code) + 1);
        const Phonology ph = phonologyOf(l.code);
        const Vocabulary vocabulary(r, ph, static_cast<int>(2000 + words / 40));
        sqlite3_stmt* insert = nullptr;
        check(db,
              sqlite3_prepare_v2(db,
                                 QStringLiteral("INSERT INTO %1 VALUES (?, ?)")
                                     .arg(l.tableName())
                                     .toUtf8()
                                     .constData(),
                                 -1, &insert, nullptr),
              "prepare");
        qint64 written = 0;
        for (qint64 c = 1; written < words; ++c) {
            if (!sameEverywhere.count(c) && shared.chance(0.02 / 6))
                sameEverywhere[c] = makeAcronym(shared);
            if (r.chance(0.04)) // no word in this language
                continue;
            const int count = r.chance(0.09) ? 2 : 1;
            for (int k = 0; k < count && written < words; ++k, ++written) {
                const auto same = sameEverywhere.find(c);
                const QString term = k == 0 && same != sameEverywhere.end()
                                         ? same->second
                                         : makeTerm(r, ph, vocabulary);
                const QByteArray bytes = term.toUtf8();
                sqlite3_bind_int64(insert, 1, c);
                sqlite3_bind_text(insert, 2, bytes.constData(), static_cast<int>(bytes.size()),
                                  SQLITE_TRANSIENT);
                check(db, sqlite3_step(insert), "insert");
                sqlite3_reset(insert);
            }
            maxConcept = std::max(maxConcept, c);
        }
        sqlite3_finalize(insert);
        exec(db, QStringLiteral("CREATE INDEX %1_connect ON %1 (connect)").arg(l.tableName()));
    }
    exec(db, "CREATE TABLE maxcon (connect INTEGER)");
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
    if (made)
        *made = !QFileInfo::exists(path);
    if (QFileInfo::exists(path))
        return path;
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
    qint64 words = 0, characters = 0, nonAscii = 0, multi = 0, synonyms = 0;
    for (const store::Language& l : store::languages()) {
        // By concept, so the words of one concept come together.
        const QString sql = QStringLiteral("SELECT connect, %1 FROM %2 ORDER BY connect")
                                .arg(l.column(), l.tableName());
        sqlite3_stmt* st = nullptr;
        check(db, sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr), "facts");
        qint64 here = 0, runConcept = -1, runLength = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            const qint64 c = sqlite3_column_int64(st, 0);
            const QString w =
                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)),
                                  sqlite3_column_bytes(st, 1));
            ++here;
            characters += w.size();
            nonAscii +=
                std::any_of(w.begin(), w.end(), [](QChar ch) { return ch.unicode() > 127; });
            multi += w.contains(u' ');
            if (c != runConcept) {
                if (runLength > 1)
                    synonyms += runLength;
                runConcept = c;
                runLength = 0;
            }
            ++runLength;
        }
        if (runLength > 1)
            synonyms += runLength;
        sqlite3_finalize(st);
        words += here;
        f.wordsPerLanguage = here;
    }
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT count(*) FROM maxcon", -1, &st, nullptr);
    if (sqlite3_step(st) == SQLITE_ROW)
        f.concepts = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    sqlite3_close(db);
    if (words > 0) {
        f.averageLength = static_cast<double>(characters) / words;
        f.nonAsciiShare = static_cast<double>(nonAscii) / words;
        f.multiWordShare = static_cast<double>(multi) / words;
        f.synonymShare = static_cast<double>(synonyms) / words;
    }
    return f;
}

} // namespace bench
