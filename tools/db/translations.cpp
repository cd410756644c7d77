/*
 * Looks up a concept's words in a language and adds them to a hit's output line. append() calls
 * of() for each target language; of() answers from its cache, else by a timed query, or from the
 * language's list of translations once the time allowed is used up.
 */
#include "tools/db/translations.h"
#include "tools/db/cli.h"
#include "tools/db/languagetags.h"

#include "store/conceptreader.h"
#include "store/resultset.h"
#include "store/statements.h"

#include "common/json.h"

#include <QElapsedTimer>

namespace tools::db {

QStringList Translations::of(const store::Language& l, const QString& conceptText) {
    const QString key = l.column() + u' ' + conceptText;
    auto known = m_known.constFind(key);
    if (known != m_known.constEnd())
        return *known;
    QStringList words;
    // Tested before the query, so the one that passes 250 ms still completes. The time is summed
    // over all languages together.
    if (m_queryNs < QueryBudgetNs) {
        QElapsedTimer timer;
        timer.start();
        words = store::wordsOfConcept(m_connection, l, conceptText);
        m_queryNs += timer.nsecsElapsed();
    } else {
        store::ResultSet set(&m_connection);
        set.setStatement(store::listTranslations(l, conceptText));
        set.open();
        for (int row = 0; row < set.rowCount(); ++row)
            words << set.value(row, 0);
    }
    // An empty list is kept too, so a concept without words is not looked up again.
    m_known.insert(key, words);
    return words;
}

void Translations::append(QByteArray& out, const QList<const store::Language*>& targets,
                          const QString& conceptText, bool json) {
    for (qsizetype t = 0; t < targets.size(); ++t) {
        const QStringList words = of(*targets.at(t), conceptText);
        if (json) {
            out += t ? ", " : "";
            common::appendJson(out, tagOf(*targets.at(t)));
            out += ": [";
            for (qsizetype w = 0; w < words.size(); ++w) {
                out += w ? ", " : "";
                common::appendJson(out, words.at(w));
            }
            out += "]";
        } else {
            out += '\t' + printable(words.join(QLatin1String("; "))).toUtf8();
        }
    }
}

} // namespace tools::db
