/*
 * Turns UTF-16 text into UTF-8 bytes fit for a page's markup or a URL's query.
 */
#include "web/escape.h"

#include <QUrl>

namespace web {

QByteArray html(QStringView text) {
    QByteArray out;
    out.reserve(text.size() + 16);
    qsizetype plainFrom = 0; // runs without a special character go over whole, pairs intact
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char* entity = nullptr;
        switch (text[i].unicode()) {
        case u'&':
            entity = "&amp;";
            break;
        case u'<':
            entity = "&lt;";
            break;
        case u'>':
            entity = "&gt;";
            break;
        case u'"':
            entity = "&quot;";
            break;
        case u'\'':
            entity = "&#39;";
            break;
        default:
            // Goes on with the for loop, so the lines after the switch run for special characters
            // alone.
            continue;
        }
        // For a<b the stop at i = 1 adds "a" and the entity, and plainFrom becomes 2; the tail
        // after the loop adds "b".
        out += text.mid(plainFrom, i - plainFrom).toUtf8();
        out += entity;
        plainFrom = i + 1;
    }
    out += text.mid(plainFrom).toUtf8();
    return out;
}

QByteArray queryComponent(QStringView text) {
    return QUrl::toPercentEncoding(text.toString());
}

} // namespace web
