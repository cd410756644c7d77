// The enlargement window's backdrop: the European flag waving from a pole, lit from above, over
// the words EUROPEAN UNION. The flag is drawn flat into an offscreen image, then each output
// pixel looks up the flat flag through the inverse of a travelling-wave displacement.

#include "resources/generator/canvas.h"
#include "resources/generator/drawings.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>

#include <algorithm>
#include <cmath>

namespace drawings {

namespace {

constexpr int Width = 470;
constexpr int Height = 300;
constexpr qreal PoleRight = 40; // the hoist edge of the flag
constexpr qreal FlagTop = 26;
constexpr qreal FlagWidth = 276; // 3 : 2 before waving
constexpr qreal FlagHeight = 184;
constexpr int Detail = 3; // the flat flag is drawn at this many pixels per output pixel

// The cloth's surface: a flat point (u, v) on the flag lands at (x, y) in the picture.
struct Cloth {
    qreal wavelength = 150;
    qreal phase = 0.9;
    qreal rise = 14;   // vertical travel of the waves
    qreal gather = 13; // horizontal bunching of the folds
    qreal droop = 9;   // the fly hangs a little lower

    qreal reach(qreal u) const { return std::pow(std::clamp(u / FlagWidth, 0.0, 1.0), 0.85); }
    qreal angle(qreal u, qreal v) const { return 2 * M_PI * (u + 0.3 * v) / wavelength - phase; }

    QPointF place(qreal u, qreal v) const {
        const qreal a = reach(u);
        const qreal t = angle(u, v);
        const qreal fly = u / FlagWidth;
        return QPointF(PoleRight + u - gather * a * std::cos(t),
                       FlagTop + v + rise * a * std::sin(t) +
                           droop * fly * fly * (0.4 + v / FlagHeight));
    }

    // Inverse of place() by fixed-point iteration (the displacement is a contraction).
    QPointF flatten(qreal x, qreal y) const {
        qreal u = x - PoleRight;
        qreal v = y - FlagTop;
        for (int i = 0; i < 24; ++i) {
            const qreal a = reach(u);
            const qreal t = angle(u, v);
            const qreal fly = u / FlagWidth;
            u = x - PoleRight + gather * a * std::cos(t);
            v = y - FlagTop - rise * a * std::sin(t) -
                droop * std::clamp(fly, 0.0, 1.0) * std::clamp(fly, 0.0, 1.0) *
                    (0.4 + v / FlagHeight);
        }
        return QPointF(u, v);
    }

    // Light on the cloth: folds facing up catch the light from above, the far side is in shade.
    qreal light(qreal u, qreal v) const {
        const qreal a = std::sqrt(reach(u));
        const qreal t = angle(u, v);
        const qreal fold = 0.38 * a * std::cos(t + 0.5);
        const qreal sheen = 0.22 * a * std::pow(std::max(0.0, std::cos(t - 0.2)), 10);
        const qreal fromAbove = 1.08 - 0.22 * (v / FlagHeight);
        return (0.92 + fold) * fromAbove + sheen;
    }
};

QImage flatFlag() {
    QImage flat(int(FlagWidth * Detail), int(FlagHeight * Detail),
                QImage::Format_ARGB32_Premultiplied);
    flat.fill(QColor(0x00, 0x33, 0x99));
    QPainter painter(&flat);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xff, 0xcc, 0x00));
    const qreal h = flat.height();
    painter.drawPath(canvas::starRing(QPointF(flat.width() / 2.0, h / 2), h / 3, h / 18));
    return flat;
}

// Bilinear look-up in a premultiplied image; outside it everything is transparent.
void sample(const QImage& image, qreal x, qreal y, qreal out[4]) {
    x -= 0.5;
    y -= 0.5;
    const int x0 = int(std::floor(x));
    const int y0 = int(std::floor(y));
    const qreal fx = x - x0;
    const qreal fy = y - y0;
    for (int c = 0; c < 4; ++c) {
        out[c] = 0;
    }
    for (int j = 0; j < 2; ++j) {
        for (int i = 0; i < 2; ++i) {
            const int px = x0 + i;
            const int py = y0 + j;
            if (px < 0 || py < 0 || px >= image.width() || py >= image.height()) {
                continue;
            }
            const qreal w = (i ? fx : 1 - fx) * (j ? fy : 1 - fy);
            const QRgb c = reinterpret_cast<const QRgb*>(image.constScanLine(py))[px];
            out[0] += w * qRed(c);
            out[1] += w * qGreen(c);
            out[2] += w * qBlue(c);
            out[3] += w * qAlpha(c);
        }
    }
}

void drawBackground(QImage& image) {
    QPainter painter(&image);
    QLinearGradient ground(0, 0, 0, Height);
    ground.setColorAt(0, QColor(0x12, 0x24, 0x66));
    ground.setColorAt(1, QColor(0x03, 0x08, 0x22));
    painter.fillRect(image.rect(), ground);
    QRadialGradient spot(QPointF(190, -60), 360);
    spot.setColorAt(0, QColor(110, 150, 235, 150));
    spot.setColorAt(1, QColor(110, 150, 235, 0));
    painter.fillRect(image.rect(), spot);
}

void drawPole(QPainter& painter) {
    const QRectF pole(PoleRight - 9, 14, 9, Height - 14);
    QLinearGradient metal(pole.topLeft(), pole.topRight());
    metal.setColorAt(0, QColor(70, 72, 84));
    metal.setColorAt(0.35, QColor(235, 235, 240));
    metal.setColorAt(0.6, QColor(170, 172, 182));
    metal.setColorAt(1, QColor(45, 46, 56));
    painter.fillRect(pole, metal);
    // Shade lower down, away from the light.
    QLinearGradient dusk(0, pole.top(), 0, pole.bottom());
    dusk.setColorAt(0, QColor(0, 0, 20, 0));
    dusk.setColorAt(1, QColor(0, 0, 20, 140));
    painter.fillRect(pole, dusk);

    const QPointF knob(pole.center().x(), 10);
    QRadialGradient gold(knob - QPointF(2, 3), 9);
    gold.setColorAt(0, QColor(255, 246, 200));
    gold.setColorAt(0.5, QColor(222, 178, 60));
    gold.setColorAt(1, QColor(110, 78, 20));
    painter.setPen(Qt::NoPen);
    painter.setBrush(gold);
    painter.drawEllipse(knob, 7.5, 7.5);
}

void drawWords(QPainter& painter) {
    const QFont font = canvas::sans(40, true);
    const QString lines[] = {QStringLiteral("EUROPEAN"), QStringLiteral("UNION")};
    const qreal baselines[] = {250, 290};
    for (int i = 0; i < 2; ++i) {
        QPainterPath text;
        text.addText(0, 0, font, lines[i]);
        const QRectF bounds = text.boundingRect();
        text.translate((Width - bounds.width()) / 2 - bounds.left() + 18, baselines[i]);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 10, 120));
        painter.drawPath(text.translated(2, 2));
        QLinearGradient white(0, baselines[i] - 30, 0, baselines[i]);
        white.setColorAt(0, QColor(255, 255, 255));
        white.setColorAt(1, QColor(214, 222, 240));
        painter.setBrush(white);
        painter.drawPath(text);
    }
}

} // namespace

QImage europeanFlag() {
    QImage image(Width, Height, QImage::Format_RGB32);
    drawBackground(image);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, true);
        drawPole(painter);
    }

    const QImage flat = flatFlag();
    const Cloth cloth;
    constexpr int Grid = 3; // samples per pixel along each axis
    for (int y = 0; y < Height; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = int(PoleRight) - 1; x < Width; ++x) {
            qreal sum[4] = {0, 0, 0, 0};
            for (int j = 0; j < Grid; ++j) {
                for (int i = 0; i < Grid; ++i) {
                    const qreal px = x + (i + 0.5) / Grid;
                    const qreal py = y + (j + 0.5) / Grid;
                    const QPointF flatPoint = cloth.flatten(px, py);
                    qreal colour[4];
                    sample(flat, flatPoint.x() * Detail, flatPoint.y() * Detail, colour);
                    const qreal light = cloth.light(flatPoint.x(), flatPoint.y());
                    for (int c = 0; c < 3; ++c) {
                        sum[c] += colour[c] * light;
                    }
                    sum[3] += colour[3];
                }
            }
            const qreal n = Grid * Grid;
            const qreal alpha = sum[3] / n / 255;
            if (alpha <= 0) {
                continue;
            }
            const QRgb under = row[x];
            auto blend = [&](qreal over, int back) {
                return std::clamp(int(std::lround(over / n + back * (1 - alpha))), 0, 255);
            };
            row[x] = qRgb(blend(sum[0], qRed(under)), blend(sum[1], qGreen(under)),
                          blend(sum[2], qBlue(under)));
        }
    }

    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    drawWords(painter);
    painter.end();
    canvas::addGrain(image, 2.0, 47);
    return image;
}

} // namespace drawings
