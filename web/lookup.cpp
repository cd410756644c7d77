/*
 * Answers the site's searches and concept pages from the store, keeping what it has read for the
 * next request. A search looks first among finished pages, then among the kept hit lists, and only
 * then runs a statement. Both caches are lists with the latest used in front, plus a hash from key
 * to list position, and the two parts must change together. They hold only for one data version of
 * the file, so a search checks that before it looks into either.
 */
#include "web/lookup.h"

#include "store/compoundindex.h"
#include "store/connection.h"
#include "store/error.h"
#include "store/statements.h"

namespace web {
namespace {

QString patternFor(SearchMode mode, const QString& text) {
    return mode == SearchMode::Term ? store::termPattern(text) : store::compoundPattern(text);
}

} // namespace

Lookup::Lookup(store::Connection& connection, bool ignoreAccents)
    : m_connection(connection), m_words(&connection), m_ignoreAccents(ignoreAccents) {
    // Opened again (the file by its name was replaced): the data version starts anew.
    m_reopened = QObject::connect(&connection, &store::Connection::opened, [this] { forget(); });
}

Lookup::~Lookup() {
    // The connected lambda holds a bare `this` with no receiver object, so Qt would go on calling
    // it after this object has gone.
    QObject::disconnect(m_reopened);
}

void Lookup::forget() {
    m_kept.clear();
    m_keptByKey.clear();
    m_fresh.reset();
    m_answers.clear();
    m_answerByKey.clear();
    m_answerBytes = 0;
    m_keptVersion = -1;
}

void Lookup::followTheFile() {
    const qint64 version = m_connection.dataVersion();
    if (version != m_keptVersion) { // another program has written: what was read may be old
        forget();
        // Set after forget(), which resets the version to -1; the other way round, the caches
        // would be emptied on every search.
        m_keptVersion = version;
    }
}

// The reference holds only until the next call or forget(): a later list may replace m_fresh or
// push this one out of m_kept.
store::ResultSet& Lookup::hitList(const store::Language& l, const QString& pattern) {
    const QString key = QLatin1String(l.codeText) + u'\n' + pattern;
    if (const auto found = m_keptByKey.constFind(key); found != m_keptByKey.cend()) {
        // Splicing moves the node without invalidating iterators, so the position stored in the
        // hash stays right.
        m_kept.splice(m_kept.begin(), m_kept, found.value());
        return *m_kept.front().second;
    }
    auto hits = std::make_unique<store::ResultSet>(&m_connection);
    hits->setStatement(m_ignoreAccents ? store::searchWordsWithoutAccents(l, pattern)
                                       : store::searchWords(l, pattern));
    hits->open();
    // A list shorter than KeptFrom takes no place among the kept ones; it lives in m_fresh until
    // the next short list replaces it.
    if (hits->rowCount() < KeptFrom) {
        m_fresh = std::move(hits);
        return *m_fresh;
    }
    m_kept.emplace_front(key, std::move(hits));
    m_keptByKey.insert(key, m_kept.begin());
    if (m_kept.size() > KeptLists) {
        // The hash entry goes first, as its key is read from the node about to be destroyed.
        m_keptByKey.remove(m_kept.back().first);
        m_kept.pop_back();
    }
    return *m_kept.front().second;
}

SearchResult Lookup::search(const store::Language& l, SearchMode mode, const QString& text,
                            int offset, int limit) {
    followTheFile();
    const QString pattern = patternFor(mode, text);
    // The pattern comes last because it is free text: a line break in it cannot be confused with
    // the separators before it.
    const QString key =
        QStringLiteral("%1\n%2\n%3\n").arg(QLatin1String(l.codeText)).arg(offset).arg(limit) +
        pattern;
    if (const auto found = m_answerByKey.constFind(key); found != m_answerByKey.cend()) {
        m_answers.splice(m_answers.begin(), m_answers, found.value());
        return m_answers.front().result;
    }
    store::ResultSet& hits = hitList(l, pattern);
    SearchResult result;
    result.total = hits.rowCount();
    // Added in 64 bits, since a large offset plus the limit could overflow an int. With 45 hits,
    // offset 40 and limit 20 the end is 45, giving rows 40 to 44; an offset past the end gives no
    // rows but still the total.
    const int end = static_cast<int>(std::min<qint64>(result.total, qint64(offset) + limit));
    for (int row = offset; row < end; ++row)
        result.rows.append(Hit{hits.value(row, 0), hits.value(row, 1)});
    keepAnswer(key, result);
    return result;
}

// Called only after a miss: a key already present would leave its older node in the list without a
// hash entry. Sizes are estimates at two bytes a character: a key of 20 characters and one hit of
// 14 count 168 + 92 = 260.
void Lookup::keepAnswer(const QString& key, const SearchResult& result) {
    qsizetype bytes = 2 * key.size() + 128; // the texts' characters and the lists' overhead
    for (const Hit& h : result.rows)
        bytes += 2 * (h.conceptText.size() + h.word.size()) + 64;
    m_answers.push_front(Answer{key, result, bytes});
    m_answerByKey.insert(key, m_answers.begin());
    m_answerBytes += bytes;
    // The newest answer stays even when it alone exceeds the limit.
    while (m_answerBytes > KeptAnswerBytes && m_answers.size() > 1) {
        m_answerBytes -= m_answers.back().bytes;
        m_answerByKey.remove(m_answers.back().key);
        m_answers.pop_back();
    }
}

QStringList Lookup::words(const store::Language& l, int conceptId) {
    m_words.close();
    m_words.setStatement(store::listTranslations(l, QString::number(conceptId)));
    m_words.open();
    QStringList out;
    for (int row = 0; row < m_words.rowCount(); ++row)
        out.append(m_words.value(row, 0));
    m_words.close();
    return out;
}

std::array<QStringList, 6> Lookup::conceptWords(int conceptId) {
    std::array<QStringList, 6> out;
    for (const store::Language& l : store::languages())
        out[static_cast<std::size_t>(l.code)] = words(l, conceptId);
    return out;
}

// An empty list can therefore mean either no notes or a file that cannot be read now; errors of
// other types pass through.
QList<store::Note> Lookup::conceptNotes(int conceptId) {
    // The words come from the word index, which goes on answering while the file cannot be
    // read (a change another program left unfinished, which this read-only server may not take
    // back); the notes are read from the file, so they are left out until it can be read again.
    try {
        return store::notesOfConcept(m_connection, conceptId);
    } catch (const store::Error&) {
        return {};
    }
}

// Opens each statement and drops its rows: the reading itself is the purpose. It goes through
// m_words, so neither cache gains an entry.
void Lookup::warmUp() {
    for (const store::Language& l : store::languages()) {
        QList<store::Statement> reads{store::listLanguageWords(l)};
        if (store::compoundIndex()) // a search of three letters makes that index
            reads << store::searchWords(l, store::compoundPattern(QStringLiteral("eee")));
        for (const store::Statement& s : reads) {
            m_words.close();
            m_words.setStatement(s);
            m_words.open();
            m_words.close();
        }
    }
}

} // namespace web
