/*
 * Folds text so that matching ignores accents and letter case. AccentFolder::append copies ASCII
 * itself and sends other code points through nextCodePoint to mapped, which keeps mapCharacter's
 * results for those below 0x10000. withoutAccents holds one folder per thread, because that table
 * is filled without a lock. caseFolded goes through foldedUtf8 instead and keeps the accents.
 */
#include "store/index/accents.h"

#include "store/index/foldedtext.h"

#include <QChar>
#include <QList>

namespace store {
namespace {

// Letters whose mark is part of the letter (no decomposition), and ligatures, as plain letters.
// Listed in their case-folded form: the text is folded first.
const char* plainLetters(char32_t c) {
    switch (c) {
    case U'ł':
        return "l";
    case U'ø':
        return "o";
    case U'đ':
    case U'ð':
        return "d";
    case U'ħ':
        return "h";
    case U'ŧ':
        return "t";
    case U'ı':
        return "i";
    case U'ŀ':
        return "l";
    case U'æ':
        return "ae";
    case U'œ':
        return "oe";
    case U'ß':
    case U'ẞ':
        return "ss";
    case U'þ':
        return "th";
    default:
        return nullptr;
    }
}

bool isCombiningMark(char32_t c) {
    const QChar::Category category = QChar::category(c);
    return category == QChar::Mark_NonSpacing || category == QChar::Mark_Enclosing ||
           category == QChar::Mark_SpacingCombining;
}

// One character without accents, folded, as UTF-8.
std::string mapCharacter(char32_t c) {
    const char32_t folded = QChar::toCaseFolded(c);
    // Looked up before decomposing: "ŀ" would otherwise come apart into "l" and a middle dot,
    // which is no combining mark and would stay.
    if (const char* plain = plainLetters(folded))
        return plain;
    const QString decomposed =
        QString::fromUcs4(&folded, 1).normalized(QString::NormalizationForm_KD);
    QString out;
    for (char32_t part : decomposed.toUcs4()) {
        if (isCombiningMark(part))
            continue;
        // Decomposition can bring capitals back: "™" has no folded form of its own but comes apart
        // into "TM", which has to end as "tm".
        const char32_t lower = QChar::toCaseFolded(part);
        // A second lookup catches letters freed of an outer mark: "ǿ" decomposes to "ø" and an
        // acute, and "ø" then gives "o".
        if (const char* plain = plainLetters(lower))
            out += QLatin1String(plain);
        else
            out += QString::fromUcs4(&lower, 1);
    }
    return out.toStdString();
}

// The next code point of well- or ill-formed UTF-8 at `i`, advancing `i`; U+FFFD for bad bytes.
char32_t nextCodePoint(std::string_view s, std::size_t& i) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    int length = 0;
    char32_t c = 0, min = 0;
    if ((b0 & 0xE0) == 0xC0) {
        length = 2, c = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        length = 3, c = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        length = 4, c = b0 & 0x07, min = 0x10000;
    } else {
        ++i;
        return 0xFFFD;
    }
    // For a sequence cut short, only the lead byte is consumed, so the bytes after it are read
    // again on their own.
    if (i + static_cast<std::size_t>(length) > s.size()) {
        ++i;
        return 0xFFFD;
    }
    for (int k = 1; k < length; ++k) {
        const auto b = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
        if ((b & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        c = (c << 6) | (b & 0x3F);
    }
    // Below min the form is overlong: C1 81 computes to 0x41, under 0x80, and so reads as U+FFFD
    // instead of "A".
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        ++i;
        return 0xFFFD;
    }
    i += static_cast<std::size_t>(length);
    return c;
}

} // namespace

QString withoutAccents(QStringView text) {
    thread_local detail::AccentFolder folder;
    std::string out;
    folder.append(out, text.toUtf8().toStdString());
    return QString::fromStdString(out);
}

namespace detail {

const std::string& AccentFolder::mapped(char32_t c) {
    if (c >= 0x10000) {
        // The returned reference holds only until the next such character overwrites the scratch
        // string; append copies it at once.
        m_scratch = mapCharacter(c);
        return m_scratch;
    }
    // Both vectors get their full size on the first non-ASCII character, so later calls never move
    // the strings.
    if (m_table.empty()) {
        m_table.resize(0x10000);
        m_known.resize(0x10000);
    }
    if (!m_known[c]) {
        m_table[c] = mapCharacter(c);
        m_known[c] = true;
    }
    return m_table[c];
}

void AccentFolder::append(std::string& out, std::string_view utf8) {
    std::size_t i = 0;
    while (i < utf8.size()) {
        const char b = utf8[i];
        if (static_cast<unsigned char>(b) < 0x80) { // ASCII: only the letter case changes
            out.push_back(b >= 'A' && b <= 'Z' ? static_cast<char>(b + ('a' - 'A')) : b);
            ++i;
            continue;
        }
        out += mapped(nextCodePoint(utf8, i));
    }
}

} // namespace detail

std::string caseFolded(std::string_view utf8) {
    return detail::foldedUtf8(utf8);
}

} // namespace store
