#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tools::db {

/// One term as a source gives it.
struct SourceTerm {
    QString language;      ///< the source's language tag: "en-GB", "EN", "mul"
    std::string text;      ///< UTF-8, as written (may hold several synonyms, see --split)
    bool filtered = false; ///< left out by --min-reliability or --skip-deprecated
    bool tooLong = false;  ///< longer than any word, so not all of it was read (text is empty)
};

/// A note of a concept (or of its words in one language): a definition, subject field, note.
struct SourceNote {
    QString language; ///< the source's language tag; empty for the whole concept
    QString kind;     ///< "definition", "subjectField", "note", "reliabilityCode", ...
    QString text;
    QString word; ///< the term it is about, as the source writes it; empty for all of them
};

/// One concept as a source gives it: its number where the source has one, and its terms.
struct SourceConcept {
    std::optional<std::int64_t> number; ///< the source's numeric id, when it has one
    std::vector<SourceTerm> terms;
    std::vector<SourceNote> notes;
    QStringList unkept; ///< fields the dictionary does not keep: "termType", "context"...
    qint64 line = 0;    ///< where it begins in the source, when the reader tells
};

/// Where the readers hand what they read, one concept at a time.
class ConceptSink {
public:
    virtual ~ConceptSink() = default;
    virtual void take(const SourceConcept& c) = 0;
    /// A number the source records as handed out (an Access maxcon row).
    virtual void recordedNumber(std::int64_t) {}
    /// How far the reading has got, in bytes or rows of `total`.
    virtual void progress(qint64, qint64) {}
};

/// Which columns of an Access table hold the concept number, the word and which language.
struct TableMap {
    QString table, conceptColumn, wordColumn, language;
};

/// How the readers read: what the options of `import` say.
struct ReadOptions {
    QString encoding;            ///< text encoding of Jet 3 files and of CSV/TSV without BOM
    int minReliability = 0;      ///< TBX: keep terms whose reliabilityCode is at least this
    bool skipDeprecated = false; ///< TBX: leave out deprecated and superseded terms
    QList<TableMap> maps;        ///< Access: the tables to read instead of the seven
    QStringList columns;         ///< CSV/TSV: the columns' names when the file has no header line
};

} // namespace tools::db
