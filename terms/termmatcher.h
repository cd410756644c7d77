#pragma once

#include "terms/stemmer.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace terms {

/// One dictionary word found at a place of a text.
struct TermHit {
    std::uint32_t term = 0; ///< TermMatcher::word(term), concepts(term)
    bool exact = false;     ///< every word as written (case aside); else through a stem
};

/// A place of a text where dictionary words were found: its UTF-16 offsets, the text's words it
/// spans, and the dictionary words found there (exact ones first).
struct Occurrence {
    qsizetype start = 0, end = 0;
    int words = 0;
    std::vector<TermHit> hits;
};

/// Finds the dictionary words of one language in a text: every word of a term, in order, on the
/// text's word boundaries, letter case ignored as the search ignores it, what stands between
/// them the same (white space of any kind and length counting as one space), the longest term
/// at each place taken and the text read on after it. With stems, a word of a term also matches a
/// word of the text that shares a stem with it (Hunspell's, or the text's word without a common
/// ending); such hits are marked as not exact and listed after the exact ones at their place.
class TermMatcher final {
public:
    /// Makes a stemmer for another thread (null when there is none).
    using StemmerMaker = std::function<std::unique_ptr<Stemmer>()>;

    /// Adds a dictionary row: `word` with concept `conceptText` (empty: none). Rows of the same
    /// word are one term with several concepts.
    void add(const QString& word, const QString& conceptText);

    /// Makes the matcher ready after the last add(). With `stemmer`, the stems of every word of
    /// the terms are worked out, on further threads with stemmers from `more` when there are many.
    void build(Stemmer* stemmer = nullptr, const StemmerMaker& more = {});

    /// Every place of `text` where terms occur, in text order; with `stemmer` (of the same
    /// language as build()'s) inflected forms are found too.
    std::vector<Occurrence> find(QStringView text, Stemmer* stemmer = nullptr) const;

    std::uint32_t termCount() const { return static_cast<std::uint32_t>(m_words.size()); }
    const QString& word(std::uint32_t term) const { return m_words.at(term); }
    const QStringList& concepts(std::uint32_t term) const { return m_concepts.at(term); }
    bool stemmed() const { return m_stemmed; }

    /// What the stems take beyond the words themselves: the forms only stems gave (their
    /// characters, as held) and the links from the terms' words to stems.
    struct StemFootprint {
        qint64 forms = 0, formBytes = 0, links = 0, linkBytes = 0;
    };
    StemFootprint stemFootprint() const;

private:
    static constexpr std::uint32_t NoKey = 0xFFFFFFFFu;
    struct TextWord;

    std::uint32_t keyOf(const QString& form) const;
    std::uint32_t intern(const QString& form);
    bool matchesAt(std::uint32_t term, const std::vector<TextWord>& text, std::size_t at,
                   const QStringList& gaps, bool& exact) const;

    // The terms, in the order added.
    QStringList m_words;
    QList<QStringList> m_concepts;
    QHash<QString, std::uint32_t> m_termOfWord; // only while adding
    std::vector<std::uint32_t> m_firstWord;     // per term: its first word's place below
    std::vector<std::uint16_t> m_wordCount;     // per term: 0 for a term without a word
    std::vector<std::uint32_t> m_shape;         // per term: 0 plain, else m_shapes' index
    QStringList m_shapes; // "prefix\x1Fbetween\x1F...\x1Fsuffix" of terms with more than spaces

    // The terms' words: the key of the word itself and its keys with stems (sorted).
    std::vector<std::uint32_t> m_wordExact;
    std::vector<std::uint32_t> m_wordKeysBegin{0};
    std::vector<std::uint32_t> m_wordKeys;

    // Folded forms and stems, numbered. The terms of one word by its keys, the longer ones by
    // the keys of their first two words (so a common first word does not bring every term it
    // begins): runs of m_byKey.
    QHash<QString, std::uint32_t> m_keys;
    QHash<std::uint64_t, std::pair<std::uint32_t, std::uint32_t>> m_runs;
    std::vector<std::uint32_t> m_byKey;
    bool m_stemmed = false;
};

} // namespace terms
