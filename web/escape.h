#pragma once

#include <QByteArray>
#include <QStringView>

namespace web {

/// `text` as HTML text or attribute value (inside double quotes), UTF-8: & < > " ' escaped.
QByteArray html(QStringView text);

/// `text` percent-encoded for a query component (UTF-8; only unreserved characters stay).
QByteArray queryComponent(QStringView text);

} // namespace web
