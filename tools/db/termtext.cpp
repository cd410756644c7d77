/*
 * Turns the UTF-8 text of a term into clean words. words() cuts the text at the separators and
 * hands each piece to addPiece(), which collapses white space, turns control characters into
 * spaces and brings the word into NFC. Plain text is handled byte by byte; the tests at the top
 * decide when a piece has to take the slower way through QString. Two free functions serve beside
 * the class, one telling blank text from the rest, one replacing wrong Hungarian letters.
 */
#include "tools/db/termtext.h"

#include <unicode/normalizer2.h>

namespace tools::db {
namespace {

bool isAsciiSpace(unsigned char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Whether the UTF-8 text holds a character QChar::isSpace() takes for white space beyond ASCII:
// U+0085, U+00A0, U+1680, U+2000–U+200A, U+2028, U+2029, U+202F, U+205F, U+3000.
bool hasWideSpace(std::string_view s) {
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto b = static_cast<unsigned char>(s[i]);
        // C2 and E3 are the lowest and highest lead bytes of the characters sought, so one test
        // passes over ASCII, continuation bytes and the higher leads.
        if (b < 0xC2 || b > 0xE3)
            continue;
        const auto b1 = i + 1 < s.size() ? static_cast<unsigned char>(s[i + 1]) : 0;
        const auto b2 = i + 2 < s.size() ? static_cast<unsigned char>(s[i + 2]) : 0;
        if ((b == 0xC2 && (b1 == 0x85 || b1 == 0xA0)) || (b == 0xE1 && b1 == 0x9A && b2 == 0x80) ||
            (b == 0xE2 && b1 == 0x80 && (b2 <= 0x8A || b2 == 0xA8 || b2 == 0xA9 || b2 == 0xAF)) ||
            (b == 0xE2 && b1 == 0x81 && b2 == 0x9F) || (b == 0xE3 && b1 == 0x80 && b2 == 0x80))
            return true;
    }
    return false;
}

// Whether the UTF-8 text holds a C1 control character (U+0080–U+009F: C2 80 to C2 9F) other
// than U+0085, which is white space.
bool hasWideControl(std::string_view s) {
    for (std::size_t i = s.find('\xC2'); i != std::string_view::npos && i + 1 < s.size();
         i = s.find('\xC2', i + 1)) {
        const auto b = static_cast<unsigned char>(s[i + 1]);
        if (b >= 0x80 && b <= 0x9F && b != 0x85)
            return true;
    }
    return false;
}

bool isAscii(std::string_view s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

bool isNfc(std::string_view s) {
    UErrorCode status = U_ZERO_ERROR;
    static const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    // False sends the word to QString's own normalisation, so a failure of ICU costs time and does
    // not lose the word.
    if (!nfc)
        return false;
    status = U_ZERO_ERROR;
    const bool normal = nfc->isNormalizedUTF8(
        icu::StringPiece(s.data(), static_cast<std::int32_t>(s.size())), status);
    return U_SUCCESS(status) && normal;
}

std::string utf8Of(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

QString textOf(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

} // namespace

void TermText::setSplit(const QString& split) {
    m_split = split;
    // Both are rebuilt from scratch, since setSplit() may be called again with other separators.
    m_asciiSplit.clear();
    m_asciiOnly = true;
    for (QChar c : split) {
        if (c.unicode() >= 0x80)
            m_asciiOnly = false;
        else
            m_asciiSplit.push_back(static_cast<char>(c.unicode()));
    }
}

void TermText::addPiece(std::string_view piece, std::vector<std::string>& out,
                        TermPieces& found) const {
    std::string word;
    bool controls = false;
    if (hasWideSpace(piece) || hasWideControl(piece)) {
        QString text = textOf(piece);
        // Trimmed first, so that a wide space at either end does not count; the break makes it one
        // count per word, however many it holds.
        for (const QChar ch : text.trimmed())
            if (ch.unicode() >= 0x80 && ch.isSpace()) { // within the word: told in the summary
                ++m_plainSpaces;
                break;
            }
        // Done before simplified(), which then merges the new spaces with those around them.
        for (QChar& c : text)
            if (c.category() == QChar::Other_Control && !c.isSpace()) {
                c = u' ';
                controls = true;
            }
        word = utf8Of(text.simplified());
    } else {
        word.reserve(piece.size());
        bool space = false;
        for (char c : piece) {
            const auto b = static_cast<unsigned char>(c);
            // A space is only remembered here, and only once the word has begun; it is written
            // when the next character comes. So " a", a control character and " b " give "a b",
            // with nothing at either end.
            if (b <= ' ' || b == 0x7F) { // white space, or a control character read as one
                controls = controls || !isAsciiSpace(b);
                space = !word.empty();
                continue;
            }
            if (space)
                word.push_back(' ');
            space = false;
            word.push_back(c);
        }
    }
    // Split at ";", the text "a;;b" has an empty piece in the middle, which is counted and not
    // appended.
    if (word.empty()) {
        ++found.empty;
        return;
    }
    found.withControls += controls;
    // ASCII is in NFC by definition, so ICU is asked only about other words.
    if (!isAscii(word) && !isNfc(word))
        word = utf8Of(textOf(word).normalized(QString::NormalizationForm_C));
    out.push_back(std::move(word));
}

TermPieces TermText::words(std::string_view utf8, std::vector<std::string>& out) const {
    TermPieces found;
    if (!m_asciiOnly) { // separators beyond ASCII: split the characters themselves
        QString piece;
        for (QChar ch : textOf(utf8)) {
            if (m_split.contains(ch)) {
                addPiece(utf8Of(piece), out, found);
                piece.clear();
            } else {
                piece += ch;
            }
        }
        addPiece(utf8Of(piece), out, found);
        return found;
    }
    std::size_t start = 0;
    for (;;) {
        const std::size_t cut =
            m_asciiSplit.empty() ? std::string_view::npos : utf8.find_first_of(m_asciiSplit, start);
        // Cutting at bytes is sound because an ASCII byte never occurs inside a longer UTF-8
        // sequence. For "a;b" the cut is at 1, then start is 2 and the rest is the last piece.
        // After a closing separator start equals the size, which substr() accepts and answers with
        // an empty piece.
        addPiece(utf8.substr(start, cut == std::string_view::npos ? cut : cut - start), out, found);
        if (cut == std::string_view::npos)
            return found;
        start = cut + 1;
    }
}

bool hasText(std::string_view utf8) {
    // The byte loop below would take the bytes of a no-break space for text.
    if (hasWideSpace(utf8))
        return !textOf(utf8).trimmed().isEmpty();
    for (char c : utf8)
        if (!isAsciiSpace(static_cast<unsigned char>(c)))
            return true;
    return false;
}

bool fixHungarian(std::string& utf8) {
    bool changed = false;
    for (std::size_t i = 0; i + 1 < utf8.size(); ++i) {
        // Both old and new letters take two bytes (õ is C3 B5, ő is C5 91), so the length stays
        // and nothing moves. A letter written as a base and a combining mark is not matched.
        if (utf8[i] != '\xC3')
            continue;
        char second;
        switch (utf8[i + 1]) {
        case '\xB5': // õ → ő
            second = '\x91';
            break;
        case '\x95': // Õ → Ő
            second = '\x90';
            break;
        case '\xBB': // û → ű
            second = '\xB1';
            break;
        case '\x9B': // Û → Ű
            second = '\xB0';
            break;
        default:
            continue;
        }
        utf8[i] = '\xC5';
        utf8[i + 1] = second;
        changed = true;
        ++i;
    }
    return changed;
}

} // namespace tools::db
