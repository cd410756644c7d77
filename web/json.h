#pragma once

#include "store/notes.h"
#include "web/lookup.h"

#include <QByteArray>
#include <QStringList>

#include <array>

namespace web {

/// {"total": N, "rows": [{"concept": n, "word": "…"}, …]}; a row without a concept has
/// "concept": null.
QByteArray searchJson(const SearchResult& result);

/// {"concept": n, "words": {"en": ["…"], "fr": […], …}} in catalogue order.
/// With `notes`, a "notes" array of {"language" (null for the concept), "kind", "text"}.
QByteArray conceptJson(int conceptId, const std::array<QStringList, 6>& words,
                       const QList<store::Note>& notes = {});

/// {"error": "…"}
QByteArray errorJson(const QString& message);

} // namespace web
