#include "controls/fonts.h"

#include <QWidget>

namespace controls {

void installFontSubstitutions() {
    QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"));
    QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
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
    return v.isValid() ? v.toInt() : DefaultCharset;
}

} // namespace controls
