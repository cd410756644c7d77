#pragma once

#include <QByteArray>
#include <QStringView>

namespace web {

/// `text` as HTML text or attribute value (inside double quotes), UTF-8: & < > " ' escaped.
QByteArray html(QStringView text);

/// Appends `text` as a JSON string, quotes included, UTF-8. Besides what JSON requires (" \ and
/// control characters), < > & and the line separators U+2028 and U+2029 are written as \u
/// escapes, so the text can never close a script or an HTML element it is put into.
void appendJson(QByteArray& out, QStringView text);

/// `text` percent-encoded for a query component (UTF-8; only unreserved characters stay).
QByteArray queryComponent(QStringView text);

} // namespace web
