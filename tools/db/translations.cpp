#include "tools/db/translations.h"

#include "store/conceptreader.h"
#include "store/resultset.h"
#include "store/statements.h"

#include <QElapsedTimer>

namespace tools::db {

QStringList Translations::of(const store::Language& l, const QString& conceptText) {
    const QString key = l.column() + u' ' + conceptText;
    auto known = m_known.constFind(key);
    if (known != m_known.constEnd())
        return *known;
    QStringList words;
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
    m_known.insert(key, words);
    return words;
}

} // namespace tools::db
