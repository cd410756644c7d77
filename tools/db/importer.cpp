/*
 * Turns the concepts a reader hands over into numbered concepts, words and notes in the
 * dictionary's bulk writer. Each call of take() sorts one concept's words by language, then joins
 * it to a known concept or gives it a number, and writes its words at once. Notes and merely
 * recorded numbers are held back until finish(), which has to run after the last concept: only
 * there are provisional numbers placed and repeated words removed. The word lists are working
 * buffers reused from one concept to the next, and the counts are corrected in finish(), so they
 * are final only afterwards.
 */
#include "tools/db/importer.h"

#include "tools/db/errors.h"
#include "tools/db/languagetags.h"
#include "tools/db/stop.h"

#include "store/accents.h"

#include <algorithm>
#include <functional>
#include <limits>

namespace tools::db {
namespace {

// Numbers are carried in 64 bits but may not pass the largest signed 32-bit value, 2147483647.
constexpr std::int64_t HighestNumber = std::numeric_limits<std::int32_t>::max();

// Source language tags resolved are remembered: a source names the same few over and over.
constexpr std::size_t RememberedTags = 64;

// How many characters UTF-8 text holds: every byte but the continuation bytes.
qsizetype characters(std::string_view utf8) {
    // Continuation bytes have the form 10xxxxxx, which the mask 0xC0 reduces to 0x80: "é" is C3
    // A9, and only C3 is counted.
    return std::count_if(utf8.begin(), utf8.end(),
                         [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; });
}

// Text never has more characters than bytes, so the characters need counting only when the bytes
// exceed the limit.
bool isTooLong(std::string_view utf8) {
    return static_cast<qsizetype>(utf8.size()) > store::MaxWordLength &&
           characters(utf8) > store::MaxWordLength;
}

// Counts one more and remembers where the first was.
void note(qint64& count, QString& first, const std::function<QString()>& place) {
    // The place comes as a function so that its text is built only for the first case, not for
    // each one counted.
    if (count++ == 0)
        first = place();
}

} // namespace

QString Importer::place(const SourceConcept& c) const {
    if (c.line > 0)
        return QStringLiteral("%1:%2").arg(m_source).arg(c.line);
    QString where = QStringLiteral("%1, entry %2").arg(m_source).arg(m_entry);
    if (c.number)
        where += QStringLiteral(" (id %1)").arg(*c.number);
    return where;
}

Importer::Importer(store::BulkWriter& writer, ImportOptions options, Progress& progress)
    : m_writer(writer), m_options(std::move(options)), m_progress(progress),
      m_terms(m_options.split) {
    // Into a dictionary in use, new numbers start above every number already there; into a new
    // one, above every kept number, which is known only at the end (see finish()).
    if (!m_options.keepNumbers)
        m_base = m_writer.highestConceptInUse();
    else if (m_options.update) // the source's numbers, new ones above all in use
        m_highestKept = m_writer.highestConceptInUse();
}

// With a base of 100 and two numbers given, the next is 103, or -3 when the source's numbers are
// kept. The limit is tested before the step, so the highest number itself can still be given.
std::int64_t Importer::nextNumber() {
    if (m_base + m_given >= HighestNumber)
        throw InputError(
            QStringLiteral("no concept numbers are left above %1").arg(m_base + m_given));
    ++m_given;
    // A new dictionary gives provisional numbers -1, -2, ... placed at the end.
    return m_options.keepNumbers ? -m_given : m_base + m_given;
}

// Sets `repeated` when the source number came before. Kept numbers are returned as they are;
// otherwise each source number is mapped to one new number, so later entries with the same number
// land in the same concept.
std::int64_t Importer::numberFor(const SourceConcept& c, bool& repeated) {
    repeated = false;
    if (!c.number)
        return nextNumber();
    if (m_options.keepNumbers) {
        repeated = !m_seen.insert(*c.number);
        if (!repeated)
            ++m_counts.keptNumbers;
        m_highestKept = std::max(m_highestKept, *c.number);
        return *c.number;
    }
    if (const std::int64_t given = m_mapped.find(*c.number)) {
        repeated = true;
        return given;
    }
    const std::int64_t n = nextNumber();
    m_mapped.insert(*c.number, n);
    return n;
}

const store::Language* Importer::languageOf(const QString& tag) {
    // Tags without a language are remembered too, as null, so they are not resolved again. Once
    // the list is full, further tags are resolved each time.
    for (const auto& [known, l] : m_tags)
        if (known == tag)
            return l;
    const store::Language* l = languageOfTag(tag);
    if (m_tags.size() < RememberedTags)
        m_tags.emplace_back(tag, l);
    return l;
}

void Importer::take(const SourceConcept& c) {
    throwIfStopped();
    ++m_entry;
    for (const QString& field : c.unkept)
        ++m_counts.unkept[field];

    // The words per language first: a concept with none gets no number.
    for (std::vector<std::string>& w : m_words)
        w.clear();
    bool any = false;
    for (const SourceTerm& t : c.terms) {
        const store::Language* l = languageOf(t.language);
        if (!l) {
            if (hasText(t.text))
                ++m_counts.otherLanguages[t.language.trimmed().toLower()];
            continue;
        }
        ImportCounts::PerLanguage& counts = m_counts.languages[static_cast<std::size_t>(l->code)];
        // An empty set of languages lets them all through. Here a whole term counts as one
        // filtered, as it has not been split yet.
        if (!m_options.languages.isEmpty() && !m_options.languages.contains(l->code)) {
            ++counts.filtered;
            continue;
        }
        const auto here = [&] { return place(c); };
        if (t.tooLong) {
            note(m_counts.tooLong, m_counts.firstTooLong, here);
            continue;
        }
        m_found.clear();
        const TermPieces pieces = m_terms.words(t.text, m_found);
        counts.empty += pieces.empty;
        for (int i = 0; i < pieces.withControls; ++i)
            note(m_counts.withControls, m_counts.firstWithControls, here);
        // The words past `longWords` are leftovers of the move with unspecified content, so they
        // are only counted, not read.
        const auto longWords = std::remove_if(m_found.begin(), m_found.end(), isTooLong);
        for (auto w = longWords; w != m_found.end(); ++w)
            note(m_counts.tooLong, m_counts.firstTooLong, here);
        m_found.erase(longWords, m_found.end());
        // The repair comes before the search for duplicates, so two spellings that become equal
        // are kept once.
        if (m_options.fixHungarian && l->code == store::LanguageCode::HU)
            for (std::string& w : m_found)
                counts.fixed += fixHungarian(w);
        // A filtered term is split all the same, so that the count is of its words.
        if (t.filtered) {
            counts.filtered += static_cast<qint64>(m_found.size());
            continue;
        }
        std::vector<std::string>& mine = m_words[static_cast<std::size_t>(l->code)];
        for (std::string& w : m_found) {
            if (std::find(mine.begin(), mine.end(), w) != mine.end()) {
                ++counts.repeated;
                continue;
            }
            mine.push_back(std::move(w));
            any = true;
        }
    }
    if (!any) {
        ++m_counts.wordless;
        return;
    }
    // Zero stands for "nothing to join". A joined concept does not reach numberFor(), so it uses
    // up no new number.
    std::int64_t joined = 0;
    if (m_options.merge && !joinedConcept(joined))
        return; // a conflict, counted
    bool repeated = joined != 0;
    const std::int64_t number = joined ? joined : numberFor(c, repeated);
    if (joined) { // only the words the concept lacks
        bool added = false;
        for (const store::Language& l : store::languages()) {
            std::vector<std::string>& mine = m_words[static_cast<std::size_t>(l.code)];
            // The comparison is case-folded: "Dog" is dropped when the concept already has "dog"
            // in that language.
            const auto had = std::remove_if(mine.begin(), mine.end(), [&](const std::string& w) {
                return m_options.merge->has(number, l, store::caseFolded(w));
            });
            m_counts.languages[static_cast<std::size_t>(l.code)].repeated += mine.end() - had;
            mine.erase(had, mine.end());
            added = added || !mine.empty();
        }
        ++m_counts.joined;
        if (!added)
            return; // nothing new: nothing written
    }
    // The index learns the words under their number, even a provisional one, so that later
    // concepts of this import can join this one.
    if (m_options.merge)
        for (const store::Language& l : store::languages())
            for (const std::string& w : m_words[static_cast<std::size_t>(l.code)])
                m_options.merge->add(number, l, store::caseFolded(w));
    if (!joined) // a joined concept keeps the notes it has
        keepNotes(c, number);
    if (joined) {
        // Joined to a concept of the dictionary (or of this import): counted above.
    } else if (repeated)
        m_writer.noteRepeatedConcept(number);
    else {
        if (!(m_options.update && m_options.update->exists(number)))
            m_writer.addConcept(number);
        ++m_counts.concepts;
    }
    for (const store::Language& l : store::languages()) {
        const std::vector<std::string>& mine = m_words[static_cast<std::size_t>(l.code)];
        if (mine.empty())
            continue;
        ImportCounts::PerLanguage& counts = m_counts.languages[static_cast<std::size_t>(l.code)];
        if (!repeated)
            ++counts.concepts;
        for (const std::string& w : mine) {
            m_writer.addWord(l, number, w);
            if (m_options.update)
                m_options.update->written(number, l, w);
            ++counts.words;
        }
    }
}

void Importer::keepNotes(const SourceConcept& c, std::int64_t number) {
    for (const SourceNote& n : c.notes) {
        QString tag, word;
        if (!n.language.isEmpty()) {
            const store::Language* l = languageOf(n.language);
            if (!l || (!m_options.languages.isEmpty() && !m_options.languages.contains(l->code)))
                continue; // the words it is about are not imported either
            tag = tagOf(*l);
            if (!n.word.isEmpty()) { // a word's note goes with the word as it is kept, if it is
                m_found.clear();
                m_terms.words(n.word.toStdString(), m_found);
                const std::vector<std::string>& mine = m_words[static_cast<std::size_t>(l->code)];
                // A note whose word splits into none or several has no single word to belong to
                // and is dropped.
                if (m_found.size() != 1 ||
                    std::find(mine.begin(), mine.end(), m_found.front()) == mine.end())
                    continue;
                word = QString::fromStdString(m_found.front());
            }
        }
        // The number may still be provisional, so the row waits for finish() to replace it.
        m_notes.push_back(store::NoteRow{number, tag, word, n.kind, n.text});
        ++m_counts.notes[n.kind];
    }
}

// Collects the concepts that hold one of the words in a merge language. None gives 0 and one gives
// its number, both with true; hits on 12, 12 and 40 leave two concepts, a conflict, and false
// makes take() drop the entry.
bool Importer::joinedConcept(std::int64_t& number) {
    std::vector<std::int64_t> found;
    QString word;
    for (const store::Language& l : store::languages()) {
        if (!m_options.merge->isMergeLanguage(l))
            continue;
        for (const std::string& w : m_words[static_cast<std::size_t>(l.code)]) {
            const std::size_t before = found.size();
            m_options.merge->conceptsOf(l, store::caseFolded(w), found);
            if (found.size() > before && word.isEmpty())
                word = QString::fromStdString(w);
        }
    }
    // Sorting brings equal numbers together, as std::unique removes only neighbours.
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    if (found.size() > 1) {
        ++m_counts.conflicts;
        if (m_counts.conflictSamples.size() < 5) {
            QStringList numbers;
            for (std::int64_t n : found)
                numbers << QString::number(n);
            m_counts.conflictSamples
                << QStringLiteral("%1 (concepts %2)").arg(word, numbers.join(QLatin1String(", ")));
        }
        return false;
    }
    number = found.empty() ? 0 : found.front();
    return true;
}

void Importer::recordedNumber(std::int64_t n) {
    if (m_options.keepNumbers)
        m_recorded.push_back(n);
}

void Importer::finish() {
    if (m_options.keepNumbers) {
        // These concepts get a row without words. They must raise the highest kept number before
        // the provisional ones are placed above it.
        for (std::int64_t n : m_recorded) // (a number the dictionary has is recorded there)
            if (m_seen.insert(n) && !(m_options.update && m_options.update->exists(n))) {
                m_writer.addConcept(n);
                m_highestKept = std::max(m_highestKept, n);
            }
        if (m_given > 0) {
            // nextNumber() could not test this, since the highest kept number is settled only now.
            if (m_highestKept + m_given > HighestNumber)
                throw InputError(
                    QStringLiteral("no concept numbers are left above %1").arg(m_highestKept));
            m_writer.renumberProvisional(m_highestKept);
            m_base = m_highestKept;
        }
        // New word numbers its first concept above the highest in maxcon: it needs one row.
        if (m_seen.empty() && m_given == 0 && !m_options.update)
            m_writer.addConcept(0);
    }
    if (m_given > 0) {
        m_counts.firstNew = m_base + 1;
        m_counts.lastNew = m_base + m_given;
    }
    m_counts.plainSpaces = m_terms.plainSpaces();
    // The same placing as for the concepts: with a base of 500, -1 becomes 501 and -3 becomes 503.
    for (store::NoteRow& n : m_notes) // the provisional numbers as they were placed
        if (n.number < 0)
            n.number = m_base - n.number;
    // The old notes must go before the new ones are added, or the new ones would be removed with
    // them.
    if (m_options.update) // the source's notes replace those of the concepts it carries
        m_writer.removeNotes(m_options.update->carried());
    m_writer.addNotes(m_notes);
    if (m_options.update) {
        m_counts.update = m_options.update->finish(m_writer);
        m_counts.update.added += m_given; // the concepts without a number in the source
        for (std::size_t i = 0; i < m_counts.languages.size(); ++i)
            m_counts.languages[i].words -= m_counts.update.laterRemoved[i];
    }
    // take() finds duplicates only within one entry; those from entries sharing a number are
    // removed here and move from the words counted to the repeated ones.
    const std::array<std::int64_t, 6> removed = m_writer.removeRepeatedWords();
    for (std::size_t i = 0; i < removed.size(); ++i) {
        m_counts.languages[i].words -= removed[i];
        m_counts.languages[i].repeated += removed[i];
    }
}

} // namespace tools::db
