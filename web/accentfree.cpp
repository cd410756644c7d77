#include "web/accentfree.h"

#include "store/accents.h"
#include "store/statements.h"

#include <QRegularExpression>

namespace web {
namespace {

// A pattern that is one run of text between "%"s, with no other wildcard in it.
bool plainBetween(const QString& pattern, qsizetype from, qsizetype to) {
    for (qsizetype i = from; i < to; ++i)
        if (pattern[i] == u'%' || pattern[i] == u'_')
            return false;
    return true;
}

// A LIKE pattern as a regular expression: "%" any run, "_" one character, the rest itself.
QRegularExpression likeExpression(const QString& pattern) {
    QString re = QStringLiteral("\\A");
    for (const QChar c : pattern)
        re += c == u'%'   ? QStringLiteral(".*")
              : c == u'_' ? QStringLiteral(".")
                          : QRegularExpression::escape(QString(c));
    re += QStringLiteral("\\z");
    return QRegularExpression(re, QRegularExpression::DotMatchesEverythingOption);
}

} // namespace

const AccentFreeWords::Table& AccentFreeWords::table(const store::Language& l) {
    Table& t = m_tables[static_cast<std::size_t>(l.code)];
    m_all.close();
    m_all.setStatement(store::listLanguageWords(l));
    m_all.open();
    if (m_all.rowCount() != t.rows) {
        t = Table{};
        t.rows = m_all.rowCount();
        for (int row = 0; row < t.rows; ++row) {
            t.concepts.append(m_all.value(row, 0));
            t.words.append(m_all.value(row, 1));
            t.forms.append(store::withoutAccents(t.words.constLast()));
        }
    }
    m_all.close();
    return t;
}

SearchResult AccentFreeWords::search(const store::Language& l, const QString& pattern, int offset,
                                     int limit) {
    const Table& t = table(l);
    const QString p = store::withoutAccents(pattern);
    const qsizetype n = p.size();
    // The two patterns the pages make, matched directly; any other through LIKE.
    const bool prefix = n >= 1 && p.endsWith(u'%') && plainBetween(p, 0, n - 1);
    const bool infix =
        n >= 2 && p.startsWith(u'%') && p.endsWith(u'%') && plainBetween(p, 1, n - 1);
    const QString needle = prefix ? p.left(n - 1) : infix ? p.mid(1, n - 2) : QString();
    const QRegularExpression other = prefix || infix ? QRegularExpression() : likeExpression(p);
    SearchResult result;
    for (int row = 0; row < t.rows; ++row) {
        const QString& form = t.forms[row];
        if (t.words[row].isEmpty())
            continue; // a row without a word matches no search
        const bool match = prefix  ? form.startsWith(needle)
                           : infix ? form.contains(needle)
                                   : other.match(form).hasMatch();
        if (!match)
            continue;
        if (result.total >= offset && result.total - offset < limit)
            result.rows.append(Hit{t.concepts[row], t.words[row]});
        ++result.total;
    }
    return result;
}

} // namespace web
