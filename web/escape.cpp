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
            continue;
        }
        out += text.mid(plainFrom, i - plainFrom).toUtf8();
        out += entity;
        plainFrom = i + 1;
    }
    out += text.mid(plainFrom).toUtf8();
    return out;
}

void appendJson(QByteArray& out, QStringView text) {
    static const char hex[] = "0123456789abcdef";
    auto escaped = [&](char16_t u) {
        out += "\\u";
        out += hex[(u >> 12) & 0xF];
        out += hex[(u >> 8) & 0xF];
        out += hex[(u >> 4) & 0xF];
        out += hex[u & 0xF];
    };
    out += '"';
    qsizetype plainFrom = 0;
    auto flushPlain = [&](qsizetype to) {
        if (to > plainFrom)
            out += text.mid(plainFrom, to - plainFrom).toUtf8();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        const bool special = u < 0x20 || u == u'"' || u == u'\\' || u == u'<' || u == u'>' ||
                             u == u'&' || u == 0x2028 || u == 0x2029;
        if (!special)
            continue;
        flushPlain(i);
        plainFrom = i + 1;
        switch (u) {
        case u'"':
            out += "\\\"";
            break;
        case u'\\':
            out += "\\\\";
            break;
        case u'\n':
            out += "\\n";
            break;
        case u'\t':
            out += "\\t";
            break;
        case u'\r':
            out += "\\r";
            break;
        default:
            escaped(u);
        }
    }
    flushPlain(text.size());
    out += '"';
}

QByteArray queryComponent(QStringView text) {
    return QUrl::toPercentEncoding(text.toString());
}

} // namespace web
