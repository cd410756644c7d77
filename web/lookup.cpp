#include "web/lookup.h"

#include "store/statements.h"

namespace web {
namespace {

QString patternFor(SearchMode mode, const QString& text) {
    return mode == SearchMode::Term ? store::termPattern(text) : store::compoundPattern(text);
}

} // namespace

Lookup::Lookup(store::Connection& connection, bool ignoreAccents)
    : m_hits(&connection), m_words(&connection), m_ignoreAccents(ignoreAccents) {}

Lookup::~Lookup() = default;

SearchResult Lookup::search(const store::Language& l, SearchMode mode, const QString& text,
                            int offset, int limit) {
    const QString pattern = patternFor(mode, text);
    m_hits.close();
    m_hits.setStatement(m_ignoreAccents ? store::searchWordsWithoutAccents(l, pattern)
                                        : store::searchWords(l, pattern));
    m_hits.open();
    SearchResult result;
    result.total = m_hits.rowCount();
    const int end = static_cast<int>(std::min<qint64>(result.total, qint64(offset) + limit));
    for (int row = offset; row < end; ++row)
        result.rows.append(Hit{m_hits.value(row, 0), m_hits.value(row, 1)});
    m_hits.close(); // hold no snapshot of the index between requests
    return result;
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

void Lookup::warmUp() {
    for (const store::Language& l : store::languages()) {
        m_hits.close();
        m_hits.setStatement(store::listLanguageWords(l));
        m_hits.open();
        m_hits.close();
    }
}

} // namespace web
