#pragma once

#include <QString>

#include <cstdint>
#include <vector>

namespace bench {

/// What the words of one table, or of all six, look like, measured on what was written.
struct WordFacts {
    qint64 words = 0;
    qint64 utf8Bytes = 0;        ///< the words' UTF-8 bytes
    double averageLength = 0;    ///< characters per word
    double nonAsciiShare = 0;    ///< words holding a letter beyond ASCII
    double multiWordShare = 0;   ///< words of two or more words
    double synonymShare = 0;     ///< words whose concept has another word in the same language
    double foldedEqualShare = 0; ///< words equal to their case-folded form
};

/// What a generated dictionary looks like: each language (in the catalogue's order), all six.
struct DictionaryFacts {
    qint64 wordsPerLanguage = 0;
    qint64 concepts = 0;
    WordFacts all;
    std::vector<WordFacts> languages;
};

/// A dictionary file with `words` words in each of the six tables, made deterministically from
/// `seed`: terminology of one to four words (with the small linking words of each language,
/// German, Hungarian and Dutch compounds, each language's endings and letters), about 20
/// characters long on average and 40 % holding letters beyond ASCII (bench/README.md has the
/// figures of each language), acronyms shared by all languages, synonyms, and concepts shared
/// across languages. The tables, columns and index are
/// those lexandor-makedict writes. Files are kept in `cacheDir` and made only once per size,
/// seed and generator version. Returns the file's path; `made` tells whether it was made now.
/// Throws std::runtime_error.
QString generatedDictionary(qint64 words, std::uint64_t seed, const QString& cacheDir,
                            bool* made = nullptr);

/// Reads the facts of a dictionary file.
DictionaryFacts factsOf(const QString& path);

} // namespace bench
