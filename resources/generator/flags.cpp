// The six language glyphs. Stripes are filled on whole pixels so their edges stay crisp; only the
// diagonals of the Union Flag are antialiased.

#include "resources/generator/drawings.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include <array>
#include <cmath>

namespace drawings {

namespace {

constexpr int FieldHeight = 50;
const QColor Transparent(0x80, 0x80, 0x80);

// Equal bands: band i of n spans [edge(i), edge(i + 1)) along a side of `length` pixels.
int edge(int i, int n, int length) {
    return static_cast<int>(std::lround(double(length) * i / n));
}

void horizontalBands(QPainter& painter, int width, const std::array<QColor, 3>& colours, int n) {
    for (int i = 0; i < n; ++i) {
        const int top = edge(i, n, FieldHeight);
        painter.fillRect(QRect(0, top, width, edge(i + 1, n, FieldHeight) - top), colours[i]);
    }
}

void verticalBands(QPainter& painter, int width, const std::array<QColor, 3>& colours) {
    for (int i = 0; i < 3; ++i) {
        const int left = edge(i, 3, width);
        painter.fillRect(QRect(left, 0, edge(i + 1, 3, width) - left, FieldHeight), colours[i]);
    }
}

// The whole number of pixels nearest to `exact` that can be centred on a side of `length`
// pixels, i.e. that has the same parity as `length`.
int centredSpan(int length, double exact) {
    const int lower = static_cast<int>(std::floor(exact));
    const int candidate = (lower % 2 == length % 2) ? lower : lower - 1;
    return (exact - candidate <= candidate + 2 - exact) ? candidate : candidate + 2;
}

// Union Flag, drawn in the 60 x 30 units of the 1:2 flag and scaled onto the field.
void unionFlag(QPainter& painter, int width) {
    const QColor blue(0x01, 0x21, 0x69);
    const QColor white(0xff, 0xff, 0xff);
    const QColor red(0xc8, 0x10, 0x2e);
    painter.fillRect(QRect(0, 0, width, FieldHeight), blue);

    painter.save();
    painter.setClipRect(QRect(0, 0, width, FieldHeight));
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.scale(width / 60.0, FieldHeight / 30.0);

    // White saltire, six units wide.
    QPen broad(white, 6, Qt::SolidLine, Qt::FlatCap);
    painter.setPen(broad);
    painter.drawLine(QPointF(-6, -3), QPointF(66, 33));
    painter.drawLine(QPointF(-6, 33), QPointF(66, -3));

    // Red saltire, two units wide, counterchanged: on each arm, going outwards from the centre,
    // the red lies on the anticlockwise side of the diagonal, so the broad white is uppermost
    // next to the hoist and lowermost in the fly.
    painter.setPen(Qt::NoPen);
    painter.setBrush(red);
    const QPointF centre(30, 15);
    const std::array<QPointF, 4> corners = {QPointF(-30, -15), QPointF(90, -15), QPointF(90, 45),
                                            QPointF(-30, 45)};
    for (const QPointF& corner : corners) {
        const QPointF along = corner - centre;
        const qreal length = std::hypot(along.x(), along.y());
        // Anticlockwise on screen (y grows downwards): (x, y) -> (y, -x).
        const QPointF side = QPointF(along.y(), -along.x()) * (2.0 / length);
        QPolygonF arm;
        arm << centre << corner << corner + side << centre + side;
        painter.drawPolygon(arm);
    }
    painter.restore();

    // St George's cross with its white border, on whole pixels symmetric about the centre line.
    const int whiteX = centredSpan(width, width * 10 / 60.0);
    const int redX = centredSpan(width, width * 6 / 60.0);
    const int whiteY = centredSpan(FieldHeight, FieldHeight * 10 / 30.0);
    const int redY = centredSpan(FieldHeight, FieldHeight * 6 / 30.0);
    painter.fillRect(QRect((width - whiteX) / 2, 0, whiteX, FieldHeight), white);
    painter.fillRect(QRect(0, (FieldHeight - whiteY) / 2, width, whiteY), white);
    painter.fillRect(QRect((width - redX) / 2, 0, redX, FieldHeight), red);
    painter.fillRect(QRect(0, (FieldHeight - redY) / 2, width, redY), red);
}

} // namespace

QImage flag(Flag which) {
    const bool wide = which == Flag::German || which == Flag::Hungarian || which == Flag::Dutch;
    const int width = wide ? 80 : 79;
    QImage image(width, FieldHeight + 1, QImage::Format_RGB32);
    image.fill(Transparent);

    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, false);
    switch (which) {
    case Flag::Hungarian:
        horizontalBands(painter, width,
                        {QColor(0xce, 0x29, 0x39), Qt::white, QColor(0x47, 0x70, 0x50)}, 3);
        break;
    case Flag::German:
        horizontalBands(painter, width,
                        {Qt::black, QColor(0xdd, 0x00, 0x00), QColor(0xff, 0xce, 0x00)}, 3);
        break;
    case Flag::Dutch:
        horizontalBands(painter, width,
                        {QColor(0xae, 0x1c, 0x28), Qt::white, QColor(0x21, 0x46, 0x8b)}, 3);
        break;
    case Flag::Polish:
        horizontalBands(painter, width, {Qt::white, QColor(0xdc, 0x14, 0x3c), QColor()}, 2);
        break;
    case Flag::French:
        verticalBands(painter, width,
                      {QColor(0x00, 0x55, 0xa4), Qt::white, QColor(0xef, 0x41, 0x35)});
        break;
    case Flag::English:
        unionFlag(painter, width);
        break;
    }
    return image;
}

} // namespace drawings
