#pragma once

#include "web/lookup.h"
#include "web/params.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace web {

/// What the page shows, looked up already.
struct PageView {
    PageQuery query;
    SearchResult hits;
    int currentRow = -1;      ///< the row of `hits.rows` whose translations show, -1: none
    QStringList translations; ///< the current hit's words in query.target
    std::optional<std::array<QStringList, 6>> pickedWords; ///< the picked concept's words
    QList<store::Note> pickedNotes;                        ///< and its notes
    QString error; ///< shown instead of the results when the request was refused
};

/// The whole page as HTML (UTF-8): the search form with its flags, the hit list with its total
/// and pages, the translations of the current hit, the picked concept in all six languages.
/// Every word is escaped; the page runs no inline script or style, so a strict
/// Content-Security-Policy holds for it. It works as a plain form; its script, when it runs,
/// makes it search as you type.
QByteArray renderPage(const PageView& view);

} // namespace web
