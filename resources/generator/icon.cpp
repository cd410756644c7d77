// The application icon: an open dictionary under the ring of twelve gold stars, on a blue tile.
// It is described once as filled shapes in a 512-unit square; the same shapes are painted into
// the PNG sizes and written out as SVG paths, so the two never differ. Small sizes get larger
// stars, which would otherwise vanish below a pixel.

#include "canvas.h"
#include "drawings.h"

#include <QPainter>
#include <QRegularExpression>
#include <QTextStream>

#include <algorithm>
#include <vector>

namespace drawings {

namespace {

constexpr qreal Design = 512;

// A shape filled with a vertical gradient from `top` (at y0) to `bottom` (at y1).
struct Shape {
    QPainterPath path;
    QColor top;
    QColor bottom;
    qreal y0;
    qreal y1;
};

QPainterPath roundedTile() {
    QPainterPath tile;
    tile.addRoundedRect(QRectF(32, 32, 448, 448), 92, 92);
    return tile;
}

// One page of the open book, from the spine outwards; `side` is -1 for the left, +1 the right.
QPainterPath page(qreal side, qreal lift) {
    const auto x = [side](qreal d) { return 256 + side * d; };
    QPainterPath path;
    path.moveTo(x(0), 316 - lift);
    path.cubicTo(x(52), 286 - lift, x(112), 280 - lift, x(164), 296 - lift);
    path.lineTo(x(164), 404 - lift);
    path.cubicTo(x(112), 390 - lift, x(52), 396 - lift, x(0), 426 - lift);
    path.closeSubpath();
    return path;
}

std::vector<Shape> shapes(int pixels) {
    // Below 48 pixels a star of the large design would be a speck: grow it to about a pixel.
    const qreal starRadius = std::max<qreal>(21, 1.6 * Design / pixels);
    const qreal ringRadius = std::max<qreal>(96, 3.4 * Design / pixels + starRadius);
    const QColor gold(0xff, 0xcc, 0x00);
    QPainterPath cover = page(-1, -14).united(page(1, -14));
    QPainterPath spine;
    spine.addRect(QRectF(252, 300, 8, 128));
    return {
        {roundedTile(), QColor(0x2f, 0x5f, 0xd0), QColor(0x0b, 0x24, 0x73), 32, 480},
        {canvas::starRing(QPointF(256, 176), ringRadius, starRadius), gold,
         QColor(0xf0, 0xa8, 0x00), 60, 300},
        {cover, QColor(0xd8, 0x9a, 0x00), QColor(0x8a, 0x5a, 0x00), 290, 440},
        {page(-1, 0), QColor(0xff, 0xff, 0xff), QColor(0xd6, 0xdd, 0xee), 280, 426},
        {page(1, 0), QColor(0xff, 0xff, 0xff), QColor(0xd6, 0xdd, 0xee), 280, 426},
        {spine, QColor(0x9c, 0xa8, 0xc4), QColor(0x6c, 0x78, 0x96), 300, 428},
    };
}

QString number(qreal value) {
    return QString::number(value, 'f', 2).remove(QRegularExpression(QStringLiteral("\\.?0+$")));
}

QString svgPath(const QPainterPath& path) {
    QString d;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        const QString point = number(e.x) + u' ' + number(e.y);
        if (e.isMoveTo())
            d += u'M' + point;
        else if (e.isLineTo())
            d += u'L' + point;
        else if (e.isCurveTo())
            d += u'C' + point;
        else
            d += u' ' + point; // the curve's further control points
    }
    return d + u'Z';
}

} // namespace

QImage appIcon(int pixels) {
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.scale(pixels / Design, pixels / Design);
    painter.setPen(Qt::NoPen);
    for (const Shape& shape : shapes(pixels)) {
        QLinearGradient fill(0, shape.y0, 0, shape.y1);
        fill.setColorAt(0, shape.top);
        fill.setColorAt(1, shape.bottom);
        painter.fillPath(shape.path, fill);
    }
    painter.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

QByteArray appIconSvg() {
    QString svg;
    QTextStream out(&svg);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"512\" height=\"512\" "
           "viewBox=\"0 0 512 512\">\n<defs>\n";
    const std::vector<Shape> all = shapes(int(Design));
    for (size_t i = 0; i < all.size(); ++i) {
        const Shape& s = all[i];
        out << "<linearGradient id=\"g" << i << "\" gradientUnits=\"userSpaceOnUse\" x1=\"0\" y1=\""
            << number(s.y0) << "\" x2=\"0\" y2=\"" << number(s.y1) << "\"><stop offset=\"0\" "
            << "stop-color=\"" << s.top.name() << "\"/><stop offset=\"1\" stop-color=\""
            << s.bottom.name() << "\"/></linearGradient>\n";
    }
    out << "</defs>\n";
    for (size_t i = 0; i < all.size(); ++i)
        out << "<path fill=\"url(#g" << i << ")\" d=\"" << svgPath(all[i].path) << "\"/>\n";
    out << "</svg>\n";
    return svg.toUtf8();
}

} // namespace drawings
