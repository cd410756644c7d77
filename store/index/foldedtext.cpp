/*
 * Case-folds UTF-8 without a detour through QString, and matches LIKE patterns on the result.
 * appendFolded decodes, folds and re-encodes one character at a time, and falls back to Qt's
 * decoder for the whole text once decode reports an ill-formed sequence. likeFoldedUtf8 steps by
 * lead byte without checking, so it relies on both arguments being well-formed, which
 * wellFormedUtf8 can establish.
 */
#include "store/index/foldedtext.h"

#include <QChar>
#include <QList>

#include <cstdint>
#include <cstring>

namespace store::detail {
namespace {

// Six payload bits go into each trailing byte, the rest into the lead: U+0142 gives 0xC0 | 5 and
// 0x80 | 2, that is C5 82.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// Bytes in one character, from its first byte (the texts here are well-formed).
inline std::size_t charLength(unsigned char lead) {
    if (lead < 0xC0)
        return 1;
    if (lead < 0xE0)
        return 2;
    if (lead < 0xF0)
        return 3;
    return 4;
}

// The code point at `at` of well-formed UTF-8 and its length; 0 for an ill-formed sequence.
inline std::size_t decode(std::string_view s, std::size_t at, char32_t& c) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) {
        c = lead;
        return 1;
    }
    // Leads C0 and C1 could only start overlong two-byte forms, so they are refused here with the
    // stray continuation bytes; the overlong test below then needs only lengths 3 and 4.
    const std::size_t n = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
    if (n == 0 || lead > 0xF4 || at + n > s.size())
        return 0;
    // The shift leaves just the payload bits of the lead: 0x1F for two bytes, 0x0F for three, 0x07
    // for four.
    c = lead & (0x7F >> n);
    for (std::size_t i = 1; i < n; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80)
            return 0;
        c = (c << 6) | (byte(at + i) & 0x3F);
    }
    const bool overlong = (n == 3 && c < 0x800) || (n == 4 && c < 0x10000);
    if (overlong || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return 0;
    return n;
}

} // namespace

bool wellFormedUtf8(std::string_view utf8) {
    char32_t c = 0;
    std::size_t at = 0;
    for (std::uint64_t eight = 0; at + 8 <= utf8.size(); at += 8) { // ASCII, eight at a time
        std::memcpy(&eight, utf8.data() + at, 8);
        // Stops with `at` still on the block holding the first non-ASCII byte. Everything before
        // it is ASCII, so `at` is on a character boundary for the loop below, which also takes a
        // tail shorter than eight bytes.
        if (eight & 0x8080808080808080ull)
            break;
    }
    while (at < utf8.size()) {
        const std::size_t n = decode(utf8, at, c);
        if (n == 0)
            return false;
        at += n;
    }
    return true;
}

void appendFolded(std::string& out, std::string_view utf8) {
    const std::size_t start = out.size();
    char32_t c = 0;
    // QString::fromUtf8 drops a byte order mark at the start; so does the LIKE that reads it.
    for (std::size_t at = utf8.starts_with("\xEF\xBB\xBF") ? 3 : 0; at < utf8.size();) {
        const char b = utf8[at];
        if (static_cast<unsigned char>(b) < 0x80) {
            out.push_back(b >= 'A' && b <= 'Z' ? static_cast<char>(b + ('a' - 'A')) : b);
            ++at;
            continue;
        }
        const std::size_t n = decode(utf8, at, c);
        if (n == 0) { // ill-formed: read it as Qt reads it, as the connections' LIKE does
            // Drops what this call has written so far but keeps what the caller already had in
            // `out`, then folds the whole text afresh.
            out.resize(start);
            const QString text =
                QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
            for (char32_t each : text.toUcs4())
                appendUtf8(out, QChar::toCaseFolded(each));
            return;
        }
        appendUtf8(out, QChar::toCaseFolded(c));
        at += n;
    }
}

std::string foldedUtf8(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    appendFolded(out, utf8);
    return out;
}

bool likeFoldedUtf8(std::string_view p, std::string_view t) {
    // Iterative wildcard match: remember the last "%" and retry it one character further on.
    constexpr std::size_t none = std::string_view::npos;
    // starP is the place of the last "%" and starT the text position up to which it has swallowed.
    // Pattern "%ab" on "aab": "a" matches, "b" fails on the second "a", so "%" takes the first "a"
    // and "ab" then matches to the end.
    std::size_t pi = 0, ti = 0, starP = none, starT = 0;
    while (ti < t.size()) {
        if (pi < p.size()) {
            const char pc = p[pi];
            if (pc == '%') {
                starP = pi++;
                starT = ti;
                continue;
            }
            const std::size_t tl = charLength(static_cast<unsigned char>(t[ti]));
            if (pc == '_') {
                ++pi;
                ti += tl;
                continue;
            }
            const std::size_t pl = charLength(static_cast<unsigned char>(pc));
            // Comparing lengths first keeps the match on whole characters, so ti and pi stay on
            // lead bytes.
            if (pl == tl && ti + tl <= t.size() && t.compare(ti, tl, p.substr(pi, pl)) == 0) {
                pi += pl;
                ti += tl;
                continue;
            }
        }
        // Reached on a mismatch and also when the pattern runs out before the text; without an
        // earlier "%" neither can be mended.
        if (starP == none)
            return false;
        pi = starP + 1;
        starT += charLength(static_cast<unsigned char>(t[starT]));
        ti = starT;
    }
    // With the text used up, a remaining "%" can stand for nothing, so "a%" matches "a"; a
    // remaining "_" or letter fails. An empty pattern matches only an empty text.
    while (pi < p.size() && p[pi] == '%')
        ++pi;
    return pi == p.size();
}

} // namespace store::detail
