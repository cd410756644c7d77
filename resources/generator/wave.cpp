// The main window's backdrop: a large ocean wave curling over, seen from its shoulder. The water
// is shaded pixel by pixel in polar coordinates around the curl (a spiral sheet of water around a
// dark tube); spray and foam are then painted on as many soft white particles and strokes.

#include "resources/generator/canvas.h"
#include "resources/generator/drawings.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>

#include <algorithm>
#include <cmath>

namespace drawings {

namespace {

constexpr int Width = 640;
constexpr int Height = 480;
const QPointF Curl(262, 300);   // the centre of the curl
const QPointF Tunnel(222, 322); // where the tube vanishes into the distance
constexpr qreal Horizon = 236;
constexpr qreal TipAngle = 1.17 * M_PI; // where the falling lip meets the water

struct Rgb {
    double r, g, b;
};

Rgb rgb(int hex) {
    return {double((hex >> 16) & 0xff), double((hex >> 8) & 0xff), double(hex & 0xff)};
}

Rgb lerp(const Rgb& a, const Rgb& b, double t) {
    t = std::clamp(t, 0.0, 1.0);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

Rgb scale(const Rgb& a, double f) {
    return {a.r * f, a.g * f, a.b * f};
}

double smooth(double edge0, double edge1, double x) {
    const double t = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

// The sheet of water winds anticlockwise around the curl: `angle` 0 points right, pi/2 up.
double outerRadius(double angle) {
    return 292 - 31 * angle;
}
double thickness(double angle) {
    return angle < 0 ? 150 : 150 - 104 * smooth(0, TipAngle, angle);
}
double innerRadius(double angle) {
    return outerRadius(angle) - thickness(angle);
}

// The unbroken crest of the shoulder, descending to the right of the curl.
double crestLine(double x) {
    const double top = Curl.y() - outerRadius(M_PI / 2);
    if (x <= Curl.x()) {
        return top;
    }
    return top + 96 * std::pow((x - Curl.x()) / (Width - Curl.x()), 1.5);
}

// The water in front of the wave, running across the bottom of the picture.
double foreground(double x) {
    return 418 + 14 * std::sin(x / 70.0) + 6 * std::sin(x / 23.0 + 1);
}

Rgb sky(double x, double y) {
    const Rgb top = rgb(0x4a6b93);
    const Rgb low = rgb(0xc9d5de);
    Rgb c = lerp(top, low, std::pow(y / Horizon, 1.4));
    const double cloud = canvas::fractalNoise(x / 120.0, y / 45.0, 5, 11);
    const double amount = smooth(0.55, 0.8, cloud) * 0.35 * (1 - y / Horizon * 0.5);
    return lerp(c, rgb(0xe8edf1), amount);
}

Rgb distantSea(double x, double y) {
    const double depth = (y - Horizon) / (Height - Horizon);
    Rgb c = lerp(rgb(0x3f607f), rgb(0x0b2a4e), std::pow(depth, 0.5));
    const double ripple = canvas::fractalNoise(x / 30.0, y / 2.5, 4, 23);
    return lerp(c, rgb(0x8aa3b8), smooth(0.55, 0.85, ripple) * 0.5);
}

// Flow lines in the water: faint bright and dark streaks stretched along the sheet, which runs
// round the curl, so one texture serves the face, the lip and the tube's walls without seams.
double streaks(double angle, double r, std::uint32_t seed) {
    return canvas::fractalNoise(angle * 4.5, r / 4.5, 4, seed) - 0.5;
}

double foaminess(double angle, double r) {
    return canvas::fractalNoise(angle * 11.0, r / 8.0, 4, 37);
}

Rgb lip(double angle, double r) {
    const double outer = outerRadius(angle);
    const double f = std::clamp((outer - r) / thickness(angle), 0.0, 1.0); // 0 outside, 1 inside
    const double fall = smooth(M_PI * 0.6, TipAngle, angle);               // how far it has fallen
    Rgb c = lerp(rgb(0x5fb9c9), rgb(0x16588f), std::pow(f, 0.8));
    c = lerp(c, rgb(0x0a3260), smooth(0.75, 1.0, f));
    // Light shines through the thin lip near its outer face.
    c = lerp(c, rgb(0x9adcd8), (1 - f) * (1 - f) * 0.45 * (1 - fall));
    c = scale(c, 1 + 0.4 * streaks(angle, r, 31));
    // The lip turns to white water as it falls and along its feathering top.
    const double foam =
        smooth(0.45, 0.8, foaminess(angle, r) * 0.55 + fall * 0.6 + smooth(0.12, 0.0, f) * 0.3);
    return lerp(c, rgb(0xeef3f5), foam * 0.92);
}

Rgb face(double x, double y, double angle, double r) {
    const double below = y - crestLine(x);
    Rgb c = lerp(rgb(0x5fb9c9), rgb(0x135a91), smooth(0, 120, below));
    c = lerp(c, rgb(0x072650), smooth(90, 330, below));
    // The wall darkens as it curves in towards the tube.
    const double wall = r - innerRadius(angle);
    c = scale(c, 0.7 + 0.3 * smooth(0, 80, wall));
    c = scale(c, 1 + 0.4 * streaks(angle, r, 31));
    // A little white water clings to the crest.
    const double foam = smooth(0.5, 0.85, foaminess(angle, r) * 0.5 + smooth(14, 0, below) * 0.5);
    return lerp(c, rgb(0xeef3f5), foam * 0.85);
}

Rgb tube(double x, double y) {
    const double dx = x - Tunnel.x();
    const double dy = y - Tunnel.y();
    const double d = std::hypot(dx, dy);
    // Distance from the vanishing point relative to the edge of the tube in that direction.
    double curlAngle = std::atan2(-(y - Curl.y()), x - Curl.x());
    if (curlAngle < -M_PI / 2) {
        curlAngle += 2 * M_PI;
    }
    const double r = std::hypot(x - Curl.x(), y - Curl.y());
    const double edge = innerRadius(std::min(curlAngle, TipAngle));
    const double rim = std::clamp(r / edge, 0.0, 1.0); // 1 at the tube's wall
    Rgb c = lerp(rgb(0x03132a), rgb(0x0c416b), std::pow(rim, 3.0));
    c = lerp(c, rgb(0x0a3260), smooth(0.93, 1.0, rim));
    // Rings of water running away down the tube.
    const double depth = std::log(std::max(d, 4.0));
    const double ring =
        canvas::fractalNoise(std::atan2(dy, dx) * 3.0 + depth * 3.0, depth * 7.0, 4, 53);
    c = scale(c, 1 + 0.7 * (ring - 0.5) * smooth(0.3, 0.9, rim));
    // The far opening lets a little light in.
    const double glow = std::exp(-d * d / (2 * 20.0 * 20.0));
    return lerp(c, rgb(0x7fb6c4), glow * 0.6);
}

Rgb foregroundWater(double x, double y) {
    const double top = foreground(x);
    const double depth = std::clamp((y - top) / 62.0, 0.0, 1.0);
    Rgb c = lerp(rgb(0x1f5d88), rgb(0x08284c), std::pow(depth, 0.7));
    // Lace of foam: thin ridges of warped noise, flattened by the low viewpoint.
    const double warp = canvas::fractalNoise(x / 60.0, y / 14.0, 3, 59) * 3.0;
    const double n = canvas::fractalNoise(x / 34.0 + warp, y / 8.0 + warp, 4, 61);
    const double ridge = 1 - std::abs(2 * n - 1);
    const double lace = smooth(0.8, 0.93, ridge) * (0.55 + 0.45 * smooth(60, 0, y - top));
    c = lerp(c, rgb(0xdfe9ee), lace * 0.85);
    return scale(c, 1 + 0.25 * (canvas::fractalNoise(x / 12.0, y / 4.0, 3, 67) - 0.5));
}

// The colour at one point: the water's surfaces with their edges blended over a pixel or two,
// over the tube or the distant background behind them.
Rgb shadeAt(double x, double y, double angle, double r) {
    const double inner = innerRadius(std::min(angle, TipAngle));
    const Rgb background = y < Horizon ? sky(x, y) : distantSea(x, y);
    const Rgb behind = r < inner + 1.5 ? tube(x, y) : background;
    const double insideEdge = smooth(inner - 1, inner + 1, r);
    Rgb c = behind;
    if (angle <= M_PI / 2) {
        const double cover = insideEdge * smooth(crestLine(x) - 1, crestLine(x) + 1, y);
        if (cover > 0) {
            Rgb water = face(x, y, angle, r);
            // Hand over to the lip's shading where the crest starts to curl.
            const double curl = smooth(M_PI / 2 - 0.3, M_PI / 2, angle);
            if (curl > 0 && r <= outerRadius(angle)) {
                water = lerp(water, lip(angle, r), curl);
            }
            c = lerp(behind, water, cover);
        }
    } else if (angle <= TipAngle + 0.35) {
        // The falling lip breaks up raggedly where it meets the water.
        const double ragged = canvas::fractalNoise(r / 10.0, angle * 6.0, 3, 71) - 0.5;
        const double end = smooth(TipAngle - 0.12, TipAngle + 0.3, angle + 0.3 * ragged);
        const double outer = outerRadius(angle);
        const double cover = smooth(innerRadius(angle) - 1, innerRadius(angle) + 1, r) *
                             smooth(outer + 1, outer - 1, r) * (1 - end);
        if (cover > 0) {
            c = lerp(behind, lip(angle, r), cover);
        }
    }
    const double front = foreground(x);
    return lerp(c, foregroundWater(x, y), smooth(front - 1, front + 1, y));
}

void shade(QImage& image) {
    for (int y = 0; y < Height; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < Width; ++x) {
            const double px = x + 0.5;
            const double py = y + 0.5;
            const double dx = px - Curl.x();
            const double dy = py - Curl.y();
            const double r = std::hypot(dx, dy);
            double angle = std::atan2(-dy, dx);
            if (angle < -M_PI / 2) {
                angle += 2 * M_PI;
            }
            const Rgb c = shadeAt(px, py, angle, r);
            row[x] = qRgb(std::clamp(int(c.r), 0, 255), std::clamp(int(c.g), 0, 255),
                          std::clamp(int(c.b), 0, 255));
        }
    }
}

// A soft white blob of foam or mist.
void puff(QPainter& painter, QPointF centre, qreal radius, int alpha, const QColor& colour) {
    QRadialGradient g(centre, radius);
    QColor inner = colour;
    inner.setAlpha(alpha);
    QColor outer = colour;
    outer.setAlpha(0);
    g.setColorAt(0, inner);
    g.setColorAt(0.6, QColor(inner.red(), inner.green(), inner.blue(), alpha / 2));
    g.setColorAt(1, outer);
    painter.setPen(Qt::NoPen);
    painter.setBrush(g);
    painter.drawEllipse(centre, radius, radius);
}

QPointF onLip(double angle, double radius) {
    return Curl + QPointF(radius * std::cos(angle), -radius * std::sin(angle));
}

void spray(QImage& image, canvas::Random& random) {
    QImage mist(image.size(), QImage::Format_ARGB32_Premultiplied);
    mist.fill(Qt::transparent);
    {
        QPainter painter(&mist);
        painter.setRenderHint(QPainter::Antialiasing, true);
        // Spray blown back off the top of the lip and the shoulder's crest by an offshore wind.
        for (int i = 0; i < 2600; ++i) {
            QPointF base;
            if (random.uniform() < 0.6) {
                const double angle = random.uniform(0.2 * M_PI, 0.9 * M_PI);
                base = onLip(angle, outerRadius(angle) - 3);
            } else {
                const double x = random.uniform(Curl.x(), Width + 20);
                base = QPointF(x, crestLine(x) + 2);
            }
            const double lift = std::abs(random.normal()) * 26;
            const QPointF p = base + QPointF(random.normal() * 8 + lift * 0.9, -lift);
            puff(painter, p, random.uniform(2, 9) + lift * 0.12, int(random.uniform(15, 55)),
                 QColor(245, 248, 250));
        }
        // Whitewater bursting up where the lip lands.
        const QPointF landing = onLip(TipAngle, outerRadius(TipAngle) - 24);
        for (int i = 0; i < 700; ++i) {
            const QPointF p =
                landing + QPointF(random.normal() * 30 - 25, -std::abs(random.normal()) * 48 + 26);
            const double lower = std::clamp((p.y() - landing.y() + 30) / 110.0, 0.0, 1.0);
            const QColor colour = canvas::mix(QColor(250, 252, 253), QColor(150, 175, 195), lower);
            puff(painter, p, random.uniform(6, 22), int(random.uniform(40, 120)), colour);
        }
        // A haze of spit blown out low across the mouth of the tube.
        for (int i = 0; i < 900; ++i) {
            const QPointF p = Tunnel + QPointF(random.normal() * 55 - 50, random.uniform(45, 100));
            puff(painter, p, random.uniform(3, 8), int(random.uniform(8, 26)),
                 QColor(225, 235, 242));
        }
        // Whitewater rolling along the foot of the wave.
        for (int i = 0; i < 900; ++i) {
            const double x = random.uniform(-20, Width * 0.72);
            const double fade = 1 - x / (Width * 0.72);
            const QPointF p(x, foreground(x) + random.normal() * 7 - 3);
            puff(painter, p, random.uniform(4, 10 + 12 * fade),
                 int(random.uniform(30, 60 + 50 * fade)),
                 canvas::mix(QColor(246, 249, 250), QColor(170, 192, 208), random.uniform() * 0.6));
        }
    }
    canvas::blur(mist, 2);
    QPainter painter(&image);
    painter.drawImage(0, 0, mist);
}

void foamStrokes(QImage& image, canvas::Random& random) {
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    // Feathering along the outer face of the lip, thickening as the lip falls.
    for (int i = 0; i < 1400; ++i) {
        const double angle = random.uniform(0.15 * M_PI, TipAngle);
        const double depth = std::abs(random.normal()) * 6 * (1 + angle);
        const double r = outerRadius(angle) - depth;
        QPainterPath stroke;
        const double length = random.uniform(0.02, 0.09);
        stroke.moveTo(onLip(angle, r));
        stroke.quadTo(onLip(angle + length / 2, r + random.normal() * 1.5),
                      onLip(angle + length, r));
        const int alpha = int(std::clamp(150 - depth * 2.5, 15.0, 150.0));
        painter.setPen(QPen(QColor(240, 246, 248, alpha), random.uniform(0.5, 1.8), Qt::SolidLine,
                            Qt::RoundCap));
        painter.drawPath(stroke);
    }
    // Thin foam lines drawn up the face and round into the curl.
    for (int i = 0; i < 160; ++i) {
        const double angle = random.uniform(-0.35 * M_PI, 0.45 * M_PI);
        const double r = random.uniform(innerRadius(angle) + 10, outerRadius(angle) + 120);
        const QPointF start = onLip(angle, r);
        if (start.y() < crestLine(start.x()) + 12 || start.y() > foreground(start.x())) {
            continue;
        }
        const double length = random.uniform(0.06, 0.22);
        QPainterPath stroke;
        stroke.moveTo(start);
        stroke.quadTo(onLip(angle + length / 2, r - 2), onLip(angle + length, r - 5));
        painter.setPen(QPen(QColor(225, 238, 244, int(random.uniform(12, 40))),
                            random.uniform(0.4, 1.2), Qt::SolidLine, Qt::RoundCap));
        painter.drawPath(stroke);
    }
    // Fine droplets in the air.
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < 1800; ++i) {
        const double angle = random.uniform(0.15 * M_PI, TipAngle);
        const double out = std::abs(random.normal()) * 24;
        const QPointF p = onLip(angle, outerRadius(angle) + out) +
                          QPointF(random.normal() * 6 + out * 0.5, random.normal() * 6);
        painter.setBrush(QColor(250, 252, 255, int(random.uniform(50, 190))));
        const double size = random.uniform(0.35, 1.1);
        painter.drawEllipse(p, size, size);
    }
}

} // namespace

QImage wave() {
    QImage image(Width, Height, QImage::Format_RGB32);
    shade(image);
    canvas::Random random(20240611);
    foamStrokes(image, random);
    spray(image, random);
    canvas::addGrain(image, 3.0, 7);
    canvas::vignette(image, 0.35);
    return image;
}

} // namespace drawings
