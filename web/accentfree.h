#pragma once

#include "web/lookup.h"

#include "store/resultset.h"

#include <QStringList>

#include <array>

namespace web {

/// The hit lists of a search that ignores accents: every word of a language in its order with
/// its accent-free form (store::withoutAccents), matched against the accent-free pattern as
/// the store's LIKE matches ("%" any run, "_" one character). The forms are made when a language is
/// first searched and again whenever its number of rows has changed (this program and the desktop
/// one only ever add rows).
class AccentFreeWords final {
public:
    explicit AccentFreeWords(store::Connection& connection) : m_all(&connection) {}

    /// Like Lookup::search for `pattern` (a SearchWords pattern).
    SearchResult search(const store::Language& l, const QString& pattern, int offset, int limit);

private:
    struct Table {
        int rows = -1; ///< rows of the table when the forms were made
        QStringList concepts, words, forms;
    };
    const Table& table(const store::Language& l);

    store::ResultSet m_all;
    std::array<Table, 6> m_tables;
};

} // namespace web
