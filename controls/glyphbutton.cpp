/*
 * Draws a push button whose face is a picture. setGlyph() prepares the normal and the disabled
 * pixmap once, and paintEvent() only picks one of them and places it by glyphOrigin(). The
 * original image is kept for its size and for glyph().
 */
#include "controls/glyphbutton.h"

#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace controls {
namespace {

// The glyph with its transparent colour (that of the bottom-left pixel) made transparent.
QImage withTransparency(const QImage& glyph) {
    QImage image = glyph.convertToFormat(QImage::Format_ARGB32);
    if (image.isNull())
        return image;
    // A null image has left by now, so the bottom row exists. Alpha is masked out of the
    // comparison below: only red, green and blue decide whether a pixel matches.
    const QRgb key = image.pixel(0, image.height() - 1);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if ((line[x] & 0x00FFFFFF) == (key & 0x00FFFFFF))
                line[x] = 0;
    }
    return image;
}

// The usual disabled look: grey, embossed with a white shadow one pixel down and right.
QPixmap disabledLook(const QImage& image) {
    QImage grey = image.convertToFormat(QImage::Format_ARGB32);
    QImage shadow = grey;
    for (int y = 0; y < grey.height(); ++y) {
        auto* g = reinterpret_cast<QRgb*>(grey.scanLine(y));
        auto* s = reinterpret_cast<QRgb*>(shadow.scanLine(y));
        for (int x = 0; x < grey.width(); ++x) {
            if (qAlpha(g[x]) == 0)
                continue;
            // Decided before g[x] is overwritten, as both images depend on it. Pure red has grey
            // value 87 and is kept as dark; pure yellow has 215 and vanishes, like the transparent
            // ground.
            const bool dark = qGray(g[x]) < 192;
            g[x] = dark ? qRgba(128, 128, 128, 255) : 0;
            s[x] = dark ? qRgba(255, 255, 255, 255) : 0;
        }
    }
    // One pixel larger each way, so the shifted shadow is not cut off; the shadow goes first so
    // that the grey covers it.
    QPixmap out(grey.size() + QSize(1, 1));
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.drawImage(1, 1, shadow);
    p.drawImage(0, 0, grey);
    return out;
}

} // namespace

GlyphButton::GlyphButton(QWidget* parent) : QPushButton(parent) {}

void GlyphButton::setGlyph(const QImage& glyph, Qt::Alignment vertical) {
    m_glyph = glyph;
    m_vertical = vertical;
    const QImage transparent = withTransparency(glyph);
    m_normal = QPixmap::fromImage(transparent);
    m_disabled = disabledLook(transparent);
    update();
}

QPoint GlyphButton::glyphOrigin() const {
    const int x = (width() - m_glyph.width()) / 2;
    // Negative when the glyph is taller than the button: 60 rows in a height of 41 start at -19
    // when aligned to the bottom, at -9 when centred.
    const int y = m_vertical & Qt::AlignBottom ? height() - m_glyph.height()
                                               : (height() - m_glyph.height()) / 2;
    return {x, y};
}

void GlyphButton::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text.clear(); // a glyph button shows its picture, not a caption
    painter.drawControl(QStyle::CE_PushButton, option);
    if (m_glyph.isNull())
        return;
    const QPoint shift = isDown() ? QPoint(1, 1) : QPoint(0, 0);
    painter.setClipRect(rect());
    painter.drawPixmap(glyphOrigin() + shift, isEnabled() ? m_normal : m_disabled);
}

} // namespace controls
