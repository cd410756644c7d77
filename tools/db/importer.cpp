#include "tools/db/importer.h"

#include "tools/db/errors.h"
#include "tools/db/languagetags.h"

#include <limits>

namespace db {
namespace {

constexpr std::int64_t HighestNumber = std::numeric_limits<std::int32_t>::max();

// The classic damage of Hungarian typed on a Western code page: ő and ű became õ and û.
bool fixHungarian(QString& word) {
    bool changed = false;
    for (QChar& c : word) {
        switch (c.unicode()) {
        case u'õ':
            c = u'ő';
            break;
        case u'Õ':
            c = u'Ő';
            break;
        case u'û':
            c = u'ű';
            break;
        case u'Û':
            c = u'Ű';
            break;
        default:
            continue;
        }
        changed = true;
    }
    return changed;
}

} // namespace

Importer::Importer(store::BulkWriter& writer, ImportOptions options, Progress& progress)
    : m_writer(writer), m_options(std::move(options)), m_progress(progress) {
    // Into a dictionary in use, new numbers start above every number already there; into a new
    // one, above every kept number, which is known only at the end (see finish()).
    if (!m_options.keepNumbers)
        m_base = m_writer.highestConceptInUse();
}

std::int64_t Importer::nextNumber() {
    if (m_base + m_given >= HighestNumber)
        throw InputError(
            QStringLiteral("no concept numbers are left above %1").arg(m_base + m_given));
    ++m_given;
    // A new dictionary gives provisional numbers -1, -2, ... placed at the end.
    return m_options.keepNumbers ? -m_given : m_base + m_given;
}

std::int64_t Importer::numberFor(const SourceConcept& c, bool& repeated) {
    repeated = false;
    if (!c.number)
        return nextNumber();
    if (m_options.keepNumbers) {
        repeated = !m_seen.insert(*c.number).second;
        if (!repeated)
            ++m_counts.keptNumbers;
        m_highestKept = std::max(m_highestKept, *c.number);
        return *c.number;
    }
    const auto it = m_mapped.find(*c.number);
    if (it != m_mapped.end()) {
        repeated = true;
        return it->second;
    }
    const std::int64_t n = nextNumber();
    m_mapped.emplace(*c.number, n);
    return n;
}

QStringList Importer::wordsOf(const store::Language& l, const QString& text,
                              ImportCounts::PerLanguage& counts) const {
    QStringList pieces;
    if (m_options.split.isEmpty()) {
        pieces << text;
    } else {
        QString piece;
        for (QChar ch : text) {
            if (m_options.split.contains(ch)) {
                pieces << piece;
                piece.clear();
            } else {
                piece += ch;
            }
        }
        pieces << piece;
    }
    QStringList words;
    for (QString w : std::as_const(pieces)) {
        w = w.simplified();
        if (w.isEmpty()) {
            ++counts.empty;
            continue;
        }
        w = w.normalized(QString::NormalizationForm_C);
        if (m_options.fixHungarian && l.code == store::LanguageCode::HU && fixHungarian(w))
            ++counts.fixed;
        words << w;
    }
    return words;
}

void Importer::take(const SourceConcept& c) {
    for (const QString& field : c.unkept)
        ++m_counts.unkept[field];

    // The words per language first: a concept with none gets no number.
    std::array<QStringList, 6> words;
    bool any = false;
    for (const SourceTerm& t : c.terms) {
        const store::Language* l = languageOfTag(t.language);
        if (!l) {
            if (!t.text.trimmed().isEmpty())
                ++m_counts.otherLanguages[t.language.trimmed().toLower()];
            continue;
        }
        ImportCounts::PerLanguage& counts = m_counts.languages[static_cast<std::size_t>(l->code)];
        if (!m_options.languages.isEmpty() && !m_options.languages.contains(l->code)) {
            ++counts.filtered;
            continue;
        }
        const QStringList found = wordsOf(*l, t.text, counts);
        if (t.filtered) {
            counts.filtered += found.size();
            continue;
        }
        QStringList& mine = words[static_cast<std::size_t>(l->code)];
        for (const QString& w : found) {
            if (mine.contains(w)) {
                ++counts.repeated;
                continue;
            }
            mine << w;
            any = true;
        }
    }
    if (!any) {
        ++m_counts.wordless;
        return;
    }
    bool repeated = false;
    const std::int64_t number = numberFor(c, repeated);
    if (repeated)
        m_writer.noteRepeatedConcept(number);
    else {
        m_writer.addConcept(number);
        ++m_counts.concepts;
    }
    for (const store::Language& l : store::languages()) {
        const QStringList& mine = words[static_cast<std::size_t>(l.code)];
        if (mine.isEmpty())
            continue;
        ImportCounts::PerLanguage& counts = m_counts.languages[static_cast<std::size_t>(l.code)];
        if (!repeated)
            ++counts.concepts;
        for (const QString& w : mine) {
            const QByteArray utf8 = w.toUtf8();
            m_writer.addWord(l, number, std::string_view(utf8.constData(), utf8.size()));
            ++counts.words;
        }
    }
}

void Importer::recordedNumber(std::int64_t n) {
    if (m_options.keepNumbers)
        m_recorded.push_back(n);
}

void Importer::finish() {
    if (m_options.keepNumbers) {
        for (std::int64_t n : m_recorded)
            if (m_seen.insert(n).second) {
                m_writer.addConcept(n);
                m_highestKept = std::max(m_highestKept, n);
            }
        if (m_given > 0) {
            if (m_highestKept + m_given > HighestNumber)
                throw InputError(
                    QStringLiteral("no concept numbers are left above %1").arg(m_highestKept));
            m_writer.renumberProvisional(m_highestKept);
            m_base = m_highestKept;
        }
        // New word numbers its first concept above the highest in maxcon: it needs one row.
        if (m_seen.empty() && m_given == 0)
            m_writer.addConcept(0);
    }
    if (m_given > 0) {
        m_counts.firstNew = m_base + 1;
        m_counts.lastNew = m_base + m_given;
    }
    const std::array<std::int64_t, 6> removed = m_writer.removeRepeatedWords();
    for (std::size_t i = 0; i < removed.size(); ++i) {
        m_counts.languages[i].words -= removed[i];
        m_counts.languages[i].repeated += removed[i];
    }
}

} // namespace db
