/*
 * Folds text for matching without regard to case and tests it against LIKE patterns. Appending a
 * folded text takes a byte-by-byte path when the input is pure ASCII, else decodes to code points,
 * folds each and encodes it again. The matcher compares bytes exactly, so the pattern and the text
 * must both have been folded beforehand.
 */
#include "store/detail/foldedtext.h"

#include <QChar>
#include <QList>

namespace store::detail {
namespace {

// The lead byte carries the length and the top bits, each later byte six more bits: U+00E9 becomes
// 0xC3 0xA9.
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

} // namespace

void appendFolded(std::string& out, std::string_view utf8) {
    bool ascii = true;
    for (char b : utf8)
        if (static_cast<unsigned char>(b) >= 0x80) {
            ascii = false;
            break;
        }
    if (ascii) {
        for (char b : utf8)
            out.push_back(b >= 'A' && b <= 'Z' ? static_cast<char>(b + ('a' - 'A')) : b);
        return;
    }
    // The same steps as the LIKE of the connections: decode as Qt does, fold each character.
    const QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    // UCS-4 joins surrogate pairs, so a character beyond U+FFFF is folded whole.
    for (char32_t c : text.toUcs4())
        appendUtf8(out, QChar::toCaseFolded(c));
}

std::string foldedUtf8(std::string_view utf8) {
    std::string out;
    // Only a first guess: folding can change a character's length in UTF-8.
    out.reserve(utf8.size());
    appendFolded(out, utf8);
    return out;
}

bool likeFoldedUtf8(std::string_view p, std::string_view t) {
    // Iterative wildcard match: remember the last "%" and retry it one character further on.
    constexpr std::size_t none = std::string_view::npos;
    std::size_t pi = 0, ti = 0, starP = none, starT = 0;
    while (ti < t.size()) {
        if (pi < p.size()) {
            const char pc = p[pi];
            if (pc == '%') {
                // A later "%" replaces the earlier one, which never needs retrying. With "a%bc" on
                // "abbc", "c" fails against the second "b", so matching resumes there after the
                // "%" and succeeds.
                starP = pi++;
                starT = ti;
                continue;
            }
            // Steps are whole characters, so "_" takes all bytes of an accented letter.
            const std::size_t tl = charLength(static_cast<unsigned char>(t[ti]));
            if (pc == '_') {
                ++pi;
                ti += tl;
                continue;
            }
            const std::size_t pl = charLength(static_cast<unsigned char>(pc));
            if (pl == tl && ti + tl <= t.size() && t.compare(ti, tl, p.substr(pi, pl)) == 0) {
                pi += pl;
                ti += tl;
                continue;
            }
        }
        if (starP == none)
            return false;
        pi = starP + 1;
        starT += charLength(static_cast<unsigned char>(t[starT]));
        ti = starT;
    }
    // The text is used up, and only "%" can match nothing.
    while (pi < p.size() && p[pi] == '%')
        ++pi;
    return pi == p.size();
}

} // namespace store::detail
