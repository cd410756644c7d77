#pragma once

#include "store/conceptreader.h"
#include "store/language.h"

#include <QSet>

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace tools::db {

/// The words a dictionary holds, as `import --merge` needs them: which concepts have a word in
/// one of the merge languages, and whether a concept has a word in any language, words compared
/// as the word lists compare them (store::caseFolded). Kept as hashes of the folded words, two
/// independent ones, so that a million concepts cost tens of megabytes; a concept is taken to
/// have a word only when both agree.
class ExistingWords final {
public:
    explicit ExistingWords(QSet<store::LanguageCode> mergeLanguages)
        : m_merge(std::move(mergeLanguages)) {}

    /// Reads every concept `reader` gives.
    void load(store::ConceptReader& reader);
    /// Notes the words of a concept this import adds or adds to.
    void add(std::int64_t number, const store::Language& l, std::string_view folded);

    bool isMergeLanguage(const store::Language& l) const { return m_merge.contains(l.code); }
    /// Appends the concepts with a word of `l` (a merge language) that folds to `folded`.
    void conceptsOf(const store::Language& l, std::string_view folded,
                    std::vector<std::int64_t>& out) const;
    /// Whether `concept` has a word of `l` that folds to `folded`.
    bool has(std::int64_t number, const store::Language& l, std::string_view folded) const;

private:
    QSet<store::LanguageCode> m_merge;
    std::vector<std::uint64_t> m_present;                        // sorted, of the dictionary
    std::unordered_set<std::uint64_t> m_presentAdded;            // of this import
    std::vector<std::pair<std::uint64_t, std::int64_t>> m_index; // sorted, of the dictionary
    std::unordered_multimap<std::uint64_t, std::int64_t> m_indexAdded;
};

} // namespace tools::db
