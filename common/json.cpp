#include "common/json.h"

namespace common {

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
    qsizetype plainFrom = 0; // runs without a special character go over whole, pairs intact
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
    // The stretch after the last special character is still pending; text without special
    // characters is written entirely here.
    flushPlain(text.size());
    out += '"';
}

} // namespace common
