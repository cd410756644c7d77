#pragma once

#include "store/bulkwriter.h"
#include "store/conceptreader.h"
#include "store/language.h"

#include <QSet>

#include <array>
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tools::db {

/// What `import --update` needs: for each concept of the dictionary a fingerprint of its words
/// (the set of words per language, of the languages imported), and of the words this import
/// writes under each source number, so that at the end a concept written exactly as it was
/// keeps its rows, a changed one keeps only the new ones, and (with prune) one the source no
/// longer has loses its words.
class SourceUpdate final {
public:
    struct Counts {
        qint64 added = 0, replaced = 0, unchanged = 0, removed = 0;
        std::array<std::int64_t, 6> laterRemoved{}; ///< rows written again as they were
    };

    /// `languages`: those imported (all when empty).
    SourceUpdate(QSet<store::LanguageCode> languages, bool prune)
        : m_languages(std::move(languages)), m_prune(prune) {}

    /// Reads every concept `reader` gives, then notes where the dictionary's rows end.
    void load(store::ConceptReader& reader, store::BulkWriter& writer);
    /// Whether the dictionary has words of concept `number`.
    bool exists(std::int64_t number) const;
    /// Notes a word written under the source number `number`.
    void written(std::int64_t number, const store::Language& l, std::string_view utf8);
    /// The source numbers written, in no order.
    std::vector<std::int64_t> carried() const;
    /// Removes the rows each concept no longer needs (see above). Call once, after the last word.
    Counts finish(store::BulkWriter& writer);

private:
    bool imported(const store::Language& l) const {
        return m_languages.isEmpty() || m_languages.contains(l.code);
    }

    QSet<store::LanguageCode> m_languages;
    bool m_prune = false;
    std::vector<std::pair<std::int64_t, std::uint64_t>> m_existing; // sorted by number
    std::unordered_map<std::int64_t, std::uint64_t> m_written;
    std::array<std::int64_t, 6> m_before{}; // each table's highest rowid before the import
};

} // namespace tools::db
