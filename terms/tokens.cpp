/*
 * Cuts texts into words and brings words, and the gaps between them, into comparable forms.
 * tokenize(), folded() and separatorForm() walk the text by code point, skip format characters and
 * fold case one code point at a time. tokenize() also keeps offsets into the untouched text, so
 * that a caller can cut out the gaps and hand them to separatorForm().
 */
#include "terms/tokens.h"

#include <QChar>

namespace terms {
namespace {

// The code point at `i` and how many UTF-16 units it takes (a lone surrogate stands alone).
char32_t codePointAt(QStringView s, qsizetype i, qsizetype& units) {
    const QChar c = s[i];
    // The bounds test makes a high surrogate at the very end a lone unit; its category is not a
    // word character's, so it ends a word.
    if (c.isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate()) {
        units = 2;
        return QChar::surrogateToUcs4(c, s[i + 1]);
    }
    units = 1;
    return c.unicode();
}

bool isWordCharacter(char32_t c) {
    switch (QChar::category(c)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
        return true;
    default:
        return false;
    }
}

bool isFormat(char32_t c) {
    return QChar::category(c) == QChar::Other_Format;
}

// The script that decides a word's cut: Common and Inherited (digits, marks) go with any.
QChar::Script scriptOf(char32_t c) {
    const QChar::Script s = QChar::script(c);
    return s == QChar::Script_Common || s == QChar::Script_Inherited ? QChar::Script_Unknown : s;
}

void appendCodePoint(QString& out, char32_t c) {
    if (QChar::requiresSurrogates(c)) {
        out += QChar(QChar::highSurrogate(c));
        out += QChar(QChar::lowSurrogate(c));
    } else {
        out += QChar(static_cast<char16_t>(c));
    }
}

} // namespace

std::vector<Token> tokenize(QStringView text) {
    std::vector<Token> tokens;
    Token current;
    bool inWord = false;
    QChar::Script script = QChar::Script_Unknown;
    qsizetype lastWordEnd = 0;
    const auto close = [&] {
        if (inWord) {
            // The end is that of the last word character, so format characters trailing the word
            // stay outside it.
            current.end = lastWordEnd;
            tokens.push_back(std::move(current));
            current = Token();
        }
        inWord = false;
        script = QChar::Script_Unknown;
    };
    for (qsizetype i = 0, units = 1; i < text.size(); i += units) {
        const char32_t c = codePointAt(text, i, units);
        if (isFormat(c))
            continue; // inside a word or between words alike: invisible
        if (!isWordCharacter(c)) {
            close();
            continue;
        }
        const QChar::Script s = scriptOf(c);
        // Digits and marks have no say: in "3Dж" the D sets the script and "ж" cuts, giving "3D"
        // and "ж". In "a1б" the digit leaves Latin in force, so the cut still comes before "б".
        if (inWord && s != QChar::Script_Unknown && script != QChar::Script_Unknown && s != script)
            close();
        if (!inWord) {
            inWord = true;
            current.start = i;
        }
        if (s != QChar::Script_Unknown)
            script = s;
        appendCodePoint(current.plain, c);
        appendCodePoint(current.folded, QChar::toCaseFolded(c));
        lastWordEnd = i + units;
    }
    close();
    return tokens;
}

QString folded(QStringView text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0, units = 1; i < text.size(); i += units) {
        const char32_t c = codePointAt(text, i, units);
        // Simple folding maps one code point to one, so "ß" stays and does not equal "ss".
        if (!isFormat(c))
            appendCodePoint(out, QChar::toCaseFolded(c));
    }
    return out;
}

QString separatorForm(QStringView between) {
    QString out;
    bool space = false;
    for (qsizetype i = 0, units = 1; i < between.size(); i += units) {
        const char32_t c = codePointAt(between, i, units);
        if (isFormat(c))
            continue;
        if (QChar::isSpace(c)) {
            space = true;
            continue;
        }
        // White space is held back until something visible or the end follows, so blanks with a
        // format character among them still give one space.
        if (space)
            out += u' ';
        space = false;
        appendCodePoint(out, QChar::toCaseFolded(c));
    }
    if (space)
        out += u' ';
    return out;
}

bool holdsNul(QStringView text) {
    return text.contains(QChar(u'\0'));
}

} // namespace terms
