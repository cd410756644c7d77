#pragma once

#include "tools/db/conceptnumbers.h"
#include "tools/db/existingwords.h"
#include "tools/db/progress.h"
#include "tools/db/source.h"
#include "tools/db/sourceupdate.h"
#include "tools/db/termtext.h"

#include "store/bulkwriter.h"
#include "store/language.h"

#include <QMap>
#include <QSet>

#include <array>

namespace tools::db {

struct ImportOptions {
    bool keepNumbers = false;            ///< a new dictionary: the source's numbers are kept
    QString split;                       ///< characters that separate synonyms within a term
    bool fixHungarian = false;           ///< õ Õ û Û → ő Ő ű Ű in Hungarian words
    QSet<store::LanguageCode> languages; ///< only these (all when empty)
    /// --merge: a concept with a word of a merge language that a concept of the dictionary (or
    /// of this import) has joins that concept, adding only the words it lacks.
    ExistingWords* merge = nullptr;
    /// --update: the source's numbers are kept (as with keepNumbers) over the dictionary's
    /// concepts of those numbers, whose words the new ones replace.
    SourceUpdate* update = nullptr;
};

/// What an import brought in and left out, per language (catalogue order) and in all.
struct ImportCounts {
    struct PerLanguage {
        qint64 words = 0, concepts = 0, empty = 0, filtered = 0, repeated = 0, fixed = 0;
    };
    std::array<PerLanguage, 6> languages;
    qint64 concepts = 0;                    ///< concepts that received words
    qint64 keptNumbers = 0;                 ///< of which kept their source number
    qint64 wordless = 0;                    ///< source concepts without a word in the six languages
    std::int64_t firstNew = 0, lastNew = 0; ///< the numbers given, when any
    QMap<QString, qint64> otherLanguages;   ///< terms by language tag
    QMap<QString, qint64> unkept;           ///< fields by name
    qint64 tooLong = 0;      ///< words left out for being longer than store::MaxWordLength
    qint64 withControls = 0; ///< words whose control characters were read as spaces
    QString firstTooLong, firstWithControls; ///< where the first of them is
    qint64 joined = 0;                       ///< --merge: concepts joined to one there
    qint64 conflicts = 0;                    ///< --merge: concepts equal to several, left out
    QStringList conflictSamples;             ///< the first few: "word (concepts 4, 9)"
    SourceUpdate::Counts update;             ///< --update: added, replaced, unchanged, removed
    qint64 plainSpaces = 0;      ///< words whose no-break or other wide spaces became plain ones
    QMap<QString, qint64> notes; ///< notes kept, by kind
};

/// Takes the concepts a reader hands over and writes them through one BulkWriter: keeps or gives
/// concept numbers, splits synonyms, leaves out what the options say, never adds a word twice to
/// one concept, records every number in maxcon, and counts it all.
class Importer final : public ConceptSink {
public:
    Importer(store::BulkWriter& writer, ImportOptions options, Progress& progress);

    void take(const SourceConcept& c) override;
    void recordedNumber(std::int64_t n) override;
    void progress(qint64 done, qint64 total) override { m_progress.update(done, total); }
    /// The characters that separate synonyms in the terms of the next source.
    void setSplit(const QString& split) { m_terms.setSplit(split); }
    /// The name of the next source, for the places the counts name.
    void setSource(const QString& name) {
        m_source = name;
        m_entry = 0;
    }

    /// Gives the provisional numbers their places, removes words repeated across entries of
    /// one concept and records the numbers. Call once, before committing.
    void finish();
    const ImportCounts& counts() const { return m_counts; }

private:
    std::int64_t numberFor(const SourceConcept& c, bool& repeated);
    /// --merge: the concept the current words join (0: none); false for a conflict.
    bool joinedConcept(std::int64_t& number);
    /// Keeps the notes of `c` for concept `number`, those of languages imported.
    void keepNotes(const SourceConcept& c, std::int64_t number);
    std::int64_t nextNumber();
    const store::Language* languageOf(const QString& tag);
    QString place(const SourceConcept& c) const;

    store::BulkWriter& m_writer;
    ImportOptions m_options;
    Progress& m_progress;
    ImportCounts m_counts;
    TermText m_terms;
    QString m_source;
    qint64 m_entry = 0;                              // of the current source
    std::array<std::vector<std::string>, 6> m_words; // the current concept's, per language
    std::vector<std::string> m_found;                // the words of one term
    std::vector<std::pair<QString, const store::Language*>> m_tags; // tags met so far

    std::int64_t m_base = 0;              // numbers given start above this
    std::int64_t m_given = 0;             // how many given so far
    std::int64_t m_highestKept = 0;       // highest kept or recorded source number
    NumberSet m_seen;                     // numbers written so far
    NumberMap m_mapped;                   // source number → number given
    std::vector<std::int64_t> m_recorded; // source maxcon numbers
    std::vector<store::NoteRow> m_notes;  // written at the end, when the numbers are final
};

} // namespace tools::db
