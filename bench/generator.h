#pragma once

#include <QString>

#include <cstdint>

namespace bench {

/// What a generated dictionary looks like, measured on what was written.
struct DictionaryFacts {
    qint64 wordsPerLanguage = 0;
    qint64 concepts = 0;
    double averageLength = 0;  ///< characters per word, over all six languages
    double nonAsciiShare = 0;  ///< words holding a letter beyond ASCII
    double multiWordShare = 0; ///< words of two or more words
    double synonymShare = 0;   ///< words whose concept has another word in the same language
};

/// A dictionary file with `words` words in each of the six tables, made deterministically from
/// `seed`: terminology of one to four words (with the small linking words of each language),
/// about a quarter of the words holding the language's own letters, acronyms shared by all
/// languages, synonyms, and concepts shared across languages. The tables, columns and index are
/// those lexandor-makedict writes. Files are kept in `cacheDir` and made only once per size,
/// seed and generator version. Returns the file's path; `made` tells whether it was made now.
/// Throws std::runtime_error.
QString generatedDictionary(qint64 words, std::uint64_t seed, const QString& cacheDir,
                            bool* made = nullptr);

/// Reads the facts of a dictionary file.
DictionaryFacts factsOf(const QString& path);

} // namespace bench
