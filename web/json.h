#pragma once

#include "web/lookup.h"

#include <QByteArray>
#include <QStringList>

#include <array>

namespace web {

/// {"total": N, "rows": [{"concept": n, "word": "…"}, …]}; a row without a concept has
/// "concept": null.
QByteArray searchJson(const SearchResult& result);

/// {"concept": n, "words": {"en": ["…"], "fr": […], …}} in catalogue order.
QByteArray conceptJson(int conceptId, const std::array<QStringList, 6>& words);

/// {"error": "…"}
QByteArray errorJson(const QString& message);

} // namespace web
