/*
 * Registers a substitute for the design's font families, builds fonts under their design names,
 * and keeps a charset number on widgets as a dynamic property.
 */
#include "controls/fonts.h"

#include <QWidget>

namespace controls {

void installFontSubstitutions() {
    for (const QString& family : {SansSerif, Arial})
        QFont::insertSubstitution(family, QStringLiteral("Liberation Sans"));
}

QFont designFont(const QString& family, int pixelSize, bool bold, bool italic) {
    QFont font(family);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

void setFontCharset(QWidget* widget, int charset) {
    widget->setProperty("fontCharset", charset);
}

int fontCharset(const QWidget* widget) {
    const QVariant v = widget->property("fontCharset");
    // A widget never given a charset has no such property and reads as DefaultCharset.
    return v.isValid() ? v.toInt() : DefaultCharset;
}

} // namespace controls
