#pragma once

#include <QByteArray>
#include <QStringView>

namespace common {

/// Appends `text` as a JSON string, quotes included, UTF-8. Besides what JSON requires (" \ and
/// control characters), < > & and the line separators U+2028 and U+2029 are written as \u
/// escapes, so the text can never close a script or an HTML element it is put into.
void appendJson(QByteArray& out, QStringView text);

} // namespace common
