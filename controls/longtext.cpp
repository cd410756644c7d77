#include "controls/longtext.h"

namespace controls {
namespace {

// Cut before `length`, never between the two halves of a letter beyond the 16-bit range.
QString cut(const QString& text, qsizetype length) {
    if (length > 0 && text.at(length - 1).isHighSurrogate())
        --length;
    return text.left(length);
}

} // namespace

QString shownText(const QString& text) {
    return text.size() <= ShownLength ? text : cut(text, ShownLength - 1) + QChar(0x2026);
}

QString shownBeginning(const QString& text) {
    return text.size() <= ShownLength ? text : cut(text, ShownLength);
}

} // namespace controls
