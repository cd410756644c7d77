/*
 * Registers on a SQLite handle the ICU collations of each language, a LIKE that folds case beyond
 * ASCII, and an accent-removing function, and offers the same LIKE matching to C++ callers. The
 * SQL function and likeMatch both fold pattern, text and escape first, then meet in likeFolded,
 * which compares code points exactly. Each collation name has its own heap-allocated Collation,
 * which SQLite hands to compareUtf8 at every comparison and to destroyCollation when it drops the
 * collation. Registration stops with an exception at the first refusal, leaving earlier
 * registrations in place.
 */
#include "store/sqlite/unicodetext.h"

#include "store/accents.h"
#include "store/error.h"
#include "store/language.h"

#include <sqlite3.h>
#include <unicode/ucol.h>

#include <QList>
#include <algorithm>
#include <cstring>
#include <string>

namespace store::detail {
namespace {

// Case folding per code point: full folding could change lengths and shift "_" matches.
std::u32string folded(const QString& s) {
    std::u32string out;
    out.reserve(static_cast<std::size_t>(s.size()));
    // toUcs4 joins surrogate pairs, so "_" takes a letter beyond the 16-bit range as one
    // character.
    for (char32_t c : s.toUcs4())
        out.push_back(QChar::toCaseFolded(c));
    return out;
}

// Both strings must already be folded; an escape of 0 means none. With "%ab" on "aab", "a"
// matches, "b" fails against the second "a", and the retry from there matches "ab" to the end.
bool likeFolded(const std::u32string& p, const std::u32string& t, char32_t escape) {
    // Iterative wildcard match: remember the last "%" and retry from one character further.
    std::size_t pi = 0, ti = 0;
    std::size_t starP = std::u32string::npos, starT = 0;
    while (ti < t.size()) {
        if (pi < p.size()) {
            char32_t pc = p[pi];
            // Tested before the wildcards, so an escaped "%" or "_" is a literal. An escape that
            // ends the pattern has nothing to protect and goes on to the branches below.
            if (escape && pc == escape && pi + 1 < p.size()) {
                if (p[pi + 1] == t[ti]) {
                    pi += 2;
                    ++ti;
                    continue;
                }
            } else if (pc == U'%') {
                starP = pi++;
                starT = ti;
                continue;
            } else if (pc == U'_' || pc == t[ti]) {
                ++pi;
                ++ti;
                continue;
            }
        }
        if (starP == std::u32string::npos)
            return false;
        // Only the last "%" needs retrying: whatever an earlier one could absorb, the last can
        // absorb too.
        pi = starP + 1;
        ti = ++starT;
    }
    // The text is used up, so what remains of the pattern may only be "%", each matching an empty
    // run.
    while (pi < p.size() && p[pi] == U'%')
        ++pi;
    return pi == p.size();
}

// The text is fetched before its length, since the conversion to UTF-8 can change the byte count.
QString textOf(sqlite3_value* v) {
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return QString::fromUtf8(bytes, sqlite3_value_bytes(v));
}

// SQLite turns "X LIKE Y" into like(Y, X), so the pattern is argv[0] and the text argv[1].
void likeFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL)
        return; // NULL: neither matches nor fails
    char32_t escape = 0;
    if (argc == 3) {
        // Folded like the pattern, or an upper-case escape letter would never be found in it. A
        // NULL escape gives an empty string and so the error below.
        const std::u32string e = folded(textOf(argv[2]));
        if (e.size() != 1) {
            sqlite3_result_error(ctx, "ESCAPE expression must be a single character", -1);
            return;
        }
        escape = e[0];
    }
    sqlite3_result_int(ctx, likeFolded(folded(textOf(argv[0])), folded(textOf(argv[1])), escape));
}

// lexunaccent(text): the text without accents, folded (accents.h); null stays null.
void unaccentFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return;
    thread_local detail::AccentFolder folder;
    std::string out;
    folder.append(out, std::string_view(reinterpret_cast<const char*>(sqlite3_value_text(argv[0])),
                                        static_cast<std::size_t>(sqlite3_value_bytes(argv[0]))));
    // SQLITE_TRANSIENT makes SQLite copy the bytes, as `out` is gone on return.
    sqlite3_result_text(ctx, out.data(), static_cast<int>(out.size()), SQLITE_TRANSIENT);
}

struct Collation {
    UCollator* collator = nullptr;
    bool tieBreakBinary = false; // ordering collations make equal-but-different words distinct
};

int compareUtf8(void* arg, int len1, const void* s1, int len2, const void* s2) {
    auto* c = static_cast<Collation*>(arg);
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult r = ucol_strcollUTF8(c->collator, static_cast<const char*>(s1), len1,
                                                static_cast<const char*>(s2), len2, &status);
    if (U_SUCCESS(status) && r != UCOL_EQUAL)
        return r == UCOL_LESS ? -1 : 1;
    // An ICU failure skips this return too, so the bytes decide even for a collation without a
    // tie-break.
    if (U_SUCCESS(status) && !c->tieBreakBinary)
        return 0;
    // A composed "é" (C3 A9) and "e" with a combining accent (65 CC 81) are equal to ICU; here C3
    // > 65 puts the composed one second. When one string begins the other, the shorter comes
    // first.
    const int common = std::min(len1, len2);
    const int byBytes = std::memcmp(s1, s2, static_cast<std::size_t>(common));
    if (byBytes != 0)
        return byBytes < 0 ? -1 : 1;
    return len1 == len2 ? 0 : (len1 < len2 ? -1 : 1);
}

void destroyCollation(void* arg) {
    auto* c = static_cast<Collation*>(arg);
    ucol_close(c->collator);
    delete c;
}

void addCollation(sqlite3* handle, const QByteArray& name, const char* locale,
                  UCollationStrength strength, bool tieBreak) {
    UErrorCode status = U_ZERO_ERROR;
    UCollator* collator = ucol_open(locale, &status);
    if (U_FAILURE(status))
        throw Error(
            QStringLiteral("Cannot load the collation of '%1': %2")
                .arg(QString::fromLatin1(locale), QString::fromLatin1(u_errorName(status))));
    ucol_setStrength(collator, strength);
    auto* c = new Collation{collator, tieBreak};
    const int rc = sqlite3_create_collation_v2(handle, name.constData(), SQLITE_UTF8, c,
                                               compareUtf8, destroyCollation);
    if (rc != SQLITE_OK) {
        // SQLite does not call the destructor when sqlite3_create_collation_v2 fails, so the
        // collator is released here.
        destroyCollation(c);
        throw Error(QStringLiteral("Cannot register the collation %1: %2")
                        .arg(QString::fromLatin1(name), QString::fromUtf8(sqlite3_errstr(rc))));
    }
}

} // namespace

bool likeMatch(const QString& pattern, const QString& text, QChar escape) {
    return likeFolded(folded(pattern), folded(text),
                      escape.isNull() ? 0 : QChar::toCaseFolded(escape.unicode()));
}

void registerTextFunctions(sqlite3* handle) {
    for (const Language& l : languages()) {
        const QByteArray code = QByteArray(l.codeText).toLower();
        // Tertiary strength weighs case after letters and accents; secondary, used for lexnocase,
        // stops before case.
        addCollation(handle, "lexorder_" + code, l.locale, UCOL_TERTIARY, true);
        addCollation(handle, "lexnocase_" + code, l.locale, UCOL_SECONDARY, false);
    }
    // SQLITE_DETERMINISTIC lets SQLite compute a call with constant arguments once per statement
    // instead of once per row.
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    // SQLite tells functions apart by argument count: without the three-argument form, LIKE with
    // ESCAPE would still run the built-in one.
    for (int argc : {2, 3}) {
        const int rc = sqlite3_create_function_v2(handle, "like", argc, flags, nullptr,
                                                  likeFunction, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            throw Error(QStringLiteral("Cannot register LIKE: %1")
                            .arg(QString::fromUtf8(sqlite3_errstr(rc))));
    }
    const int rc = sqlite3_create_function_v2(handle, "lexunaccent", 1, flags, nullptr,
                                              unaccentFunction, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        throw Error(QStringLiteral("Cannot register lexunaccent: %1")
                        .arg(QString::fromUtf8(sqlite3_errstr(rc))));
}

} // namespace store::detail
