#pragma once

#include "store/connection.h"
#include "store/language.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QStringList>

namespace tools::db {

/// The words of a concept in a language, for showing the translations of hits. A query per
/// concept through the file's concept index answers the few hits of a usual lookup in
/// microseconds and spares reading each language into memory; once those queries have taken
/// longer than that read would (many hits, or a file without the concept index), the rest come
/// from the language read into memory once. Each concept's words are asked for once.
class Translations final {
public:
    explicit Translations(store::Connection& connection) : m_connection(connection) {}

    QStringList of(const store::Language& l, const QString& conceptText);

    /// Appends the concept's words in each of `targets` to a hit's output line: for each a tab
    /// and the words joined by "; " (control characters as \xHH), or with `json` the members
    /// `"de": ["...", ...]` separated by ", ".
    void append(QByteArray& out, const QList<const store::Language*>& targets,
                const QString& conceptText, bool json);

private:
    static constexpr qint64 QueryBudgetNs = 250'000'000;
    store::Connection& m_connection;
    qint64 m_queryNs = 0;
    QHash<QString, QStringList> m_known; // by language code and concept
};

} // namespace tools::db
