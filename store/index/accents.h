#pragma once

#include <QString>
#include <QStringView>

#include <string>
#include <string_view>
#include <vector>

namespace store {

/// The text with the accents taken off its letters and its letter case folded, for matching
/// that ignores both: "Számvevőszék" and "SZAMVEVOSZEK" both give "szamvevoszek", "Łódź" gives
/// "lodz". Each character is case-folded, decomposed (compatibility decomposition, so "ﬁ" gives
/// "fi") and stripped of its combining marks; the letters that carry their mark inside and so do
/// not decompose are replaced by their plain letter: ł → l, ø → o, đ and ð → d, ħ → h, ŧ → t,
/// ı → i, ŀ → l; the ligatures and digraph letters by their letters: æ → ae, œ → oe, ß → ss,
/// þ → th, ĳ → ij. Other characters (digits, punctuation, the LIKE wildcards) stay as they are.
QString withoutAccents(QStringView text);

/// The UTF-8 form in which the word lists compare words without regard to letter case: each
/// character case-folded on its own (simple folding, so "ß" stays "ß" and "ss" another word).
std::string caseFolded(std::string_view utf8);

namespace detail {

/// withoutAccents() on UTF-8, appending UTF-8 to `out`; ill-formed bytes read as U+FFFD. Keeps
/// what it worked out per character, so folding many words costs little per letter; one folder
/// per thread.
class AccentFolder final {
public:
    void append(std::string& out, std::string_view utf8);

private:
    const std::string& mapped(char32_t c);

    std::vector<std::string> m_table; // by code point below 0x10000, once worked out
    std::vector<bool> m_known;
    std::string m_scratch;
};

} // namespace detail
} // namespace store
