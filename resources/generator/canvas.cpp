/*
 * Seeded randomness, noise, star outlines, fonts and in-place pixel passes for drawing pictures.
 * Random turns one 64-bit counter into uniform and then normal values, which addGrain consumes
 * pixel by pixel. Hashed lattice values are interpolated by valueNoise and summed by fractalNoise,
 * while blur runs boxBlurLine over rows and then columns. The pixel passes view image memory as
 * QRgb, so they need a format of 32 bits per pixel. Fonts are looked up by family name, so
 * loadFonts has to run before text is drawn with them.
 */
#include "resources/generator/canvas.h"

#include <QFontDatabase>
#include <QtMath>

#include <algorithm>
#include <cmath>
#include <vector>

namespace canvas {

std::uint64_t Random::next() {
    // The increment is odd, so the state visits every 64-bit value before it repeats. The mixing
    // below works on the copy z and leaves the state a plain counter.
    std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

double Random::uniform() {
    // Keeps the top 53 bits, as many as a double holds exactly, so the largest result is 1 - 2^-53
    // and never 1.
    return static_cast<double>(next() >> 11) * 0x1.0p-53;
}

double Random::normal() {
    // Box-Muller; the first uniform is kept away from zero.
    const double u = 1.0 - uniform();
    // Drawn in a statement of its own, so the order of the two draws is fixed. Each call advances
    // the state by two steps.
    const double v = uniform();
    return std::sqrt(-2.0 * std::log(u)) * std::cos(2.0 * M_PI * v);
}

void loadFonts() {
    static const char* const files[] = {
        "LiberationSans-Regular.ttf",    "LiberationSans-Bold.ttf",     "LiberationSans-Italic.ttf",
        "LiberationSans-BoldItalic.ttf", "LiberationSerif-Regular.ttf", "LiberationSerif-Bold.ttf",
        "LiberationSerif-Italic.ttf"};
    for (const char* file : files) {
        for (const char* folder :
             {"/usr/share/fonts/truetype/liberation2/", "/usr/share/fonts/truetype/liberation/"}) {
            // A negative id means the file could not be loaded, and the next folder is tried. A
            // font found in neither is skipped without an error.
            if (QFontDatabase::addApplicationFont(QString::fromLatin1(folder) +
                                                  QString::fromLatin1(file)) >= 0) {
                break;
            }
        }
    }
}

static QFont makeFont(const char* family, qreal pixelSize, bool bold, bool italic) {
    QFont font(QString::fromLatin1(family));
    // Pixel sizes are whole numbers in QFont, so 12.4 becomes 12.
    font.setPixelSize(qRound(pixelSize));
    font.setBold(bold);
    font.setItalic(italic);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

QFont sans(qreal pixelSize, bool bold, bool italic) {
    return makeFont("Liberation Sans", pixelSize, bold, italic);
}

QFont serif(qreal pixelSize, bool bold, bool italic) {
    return makeFont("Liberation Serif", pixelSize, bold, italic);
}

QPainterPath star(QPointF centre, qreal outerRadius) {
    // Inner radius of a regular pentagram: the points' edges are collinear.
    const qreal innerRadius = outerRadius * std::sin(M_PI / 10) / std::sin(7 * M_PI / 10);
    QPainterPath path;
    for (int i = 0; i < 10; ++i) {
        const qreal radius = (i % 2 == 0) ? outerRadius : innerRadius;
        // Starts straight up, as y grows downwards, and turns 36 degrees a step: even steps are
        // tips, odd ones notches. An outer radius of 100 gives notches at about 38.2.
        const qreal angle = -M_PI / 2 + i * M_PI / 5;
        const QPointF point(centre.x() + radius * std::cos(angle),
                            centre.y() + radius * std::sin(angle));
        if (i == 0) {
            path.moveTo(point);
        } else {
            path.lineTo(point);
        }
    }
    path.closeSubpath();
    return path;
}

QPainterPath starRing(QPointF centre, qreal ringRadius, qreal starRadius) {
    QPainterPath ring;
    for (int hour = 0; hour < 12; ++hour) {
        // Hour 3 gives angle 0, the rightmost place. Only the centres move round the ring, so each
        // star stays upright.
        const qreal angle = -M_PI / 2 + hour * M_PI / 6;
        ring.addPath(star(QPointF(centre.x() + ringRadius * std::cos(angle),
                                  centre.y() + ringRadius * std::sin(angle)),
                          starRadius));
    }
    return ring;
}

QColor mix(const QColor& a, const QColor& b, qreal t) {
    t = std::clamp(t, 0.0, 1.0);
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t),
                            float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t),
                            float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

static double lattice(int x, int y, std::uint32_t seed) {
    // Unsigned arithmetic wraps by definition, so negative coordinates and large products are
    // valid here.
    std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u +
                      static_cast<std::uint32_t>(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return (h & 0xffffff) / double(0xffffff);
}

double valueNoise(double x, double y, std::uint32_t seed) {
    // Floor, not truncation, keeps cells continuous below zero: x = -0.25 lies in cell -1 at 0.75.
    const double fx = std::floor(x);
    const double fy = std::floor(y);
    const int ix = static_cast<int>(fx);
    const int iy = static_cast<int>(fy);
    double tx = x - fx;
    double ty = y - fy;
    // Eases the fraction so the slope is zero at both cell edges and neighbouring cells join
    // without a crease; 0.25 becomes 0.15625.
    tx = tx * tx * (3 - 2 * tx);
    ty = ty * ty * (3 - 2 * ty);
    const double a = lattice(ix, iy, seed);
    const double b = lattice(ix + 1, iy, seed);
    const double c = lattice(ix, iy + 1, seed);
    const double d = lattice(ix + 1, iy + 1, seed);
    return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

double fractalNoise(double x, double y, int octaves, std::uint32_t seed) {
    double sum = 0;
    double amplitude = 1;
    double total = 0;
    for (int i = 0; i < octaves; ++i) {
        sum += amplitude * valueNoise(x, y, seed + static_cast<std::uint32_t>(i) * 101u);
        total += amplitude;
        amplitude *= 0.5;
        x *= 2.03;
        y *= 2.03;
    }
    // Dividing by the summed amplitudes, 1.75 for three octaves, keeps the result in [0, 1]. It
    // needs at least one octave.
    return sum / total;
}

// Blurs `count` contiguous pixels of `in` into `out`, whose pixels lie `stride` apart.
static void boxBlurLine(const QRgb* in, QRgb* out, int count, int stride, int radius) {
    // Running sums over a window of 2 * radius + 1, clamped at the ends.
    long sum[4] = {0, 0, 0, 0};
    auto add = [&](QRgb c, int sign) {
        sum[0] += sign * qAlpha(c);
        sum[1] += sign * qRed(c);
        sum[2] += sign * qGreen(c);
        sum[3] += sign * qBlue(c);
    };
    auto at = [&](int i) { return in[std::clamp(i, 0, count - 1)]; };
    // Fills the window for pixel 0: with radius 2 it adds indices -2 to 2, so the first pixel
    // counts three times.
    for (int i = -radius; i <= radius; ++i) {
        add(at(i), 1);
    }
    const long window = 2 * radius + 1;
    for (int i = 0; i < count; ++i) {
        out[i * stride] = qRgba(int(sum[1] / window), int(sum[2] / window), int(sum[3] / window),
                                int(sum[0] / window));
        // Slides the window to pixel i + 1. The leaving pixel lies behind the one just written, so
        // `in` must not share memory with `out`.
        add(at(i + radius + 1), 1);
        add(at(i - radius), -1);
    }
}

void blur(QImage& image, int radius) {
    if (radius <= 0) {
        return;
    }
    const int w = image.width();
    const int h = image.height();
    std::vector<QRgb> line(static_cast<std::size_t>(std::max(w, h)));
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < h; ++y) {
            QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
            std::copy(row, row + w, line.begin());
            boxBlurLine(line.data(), row, w, 1, radius);
        }
        for (int x = 0; x < w; ++x) {
            QRgb* column = reinterpret_cast<QRgb*>(image.bits()) + x;
            // The step between rows comes from the bytes per line, which may include padding
            // beyond the width.
            const int stride = static_cast<int>(image.bytesPerLine() / 4);
            for (int y = 0; y < h; ++y) {
                line[static_cast<std::size_t>(y)] = column[y * stride];
            }
            boxBlurLine(line.data(), column, h, stride, radius);
        }
    }
}

void addGrain(QImage& image, double strength, std::uint64_t seed) {
    Random random(seed);
    for (int y = 0; y < image.height(); ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // One draw shifts red, green and blue alike, so the grain changes brightness, not hue,
            // except where a channel is clamped.
            const int delta = static_cast<int>(std::lround(random.normal() * strength));
            const QRgb c = row[x];
            row[x] =
                qRgba(std::clamp(qRed(c) + delta, 0, 255), std::clamp(qGreen(c) + delta, 0, 255),
                      std::clamp(qBlue(c) + delta, 0, 255), qAlpha(c));
        }
    }
}

void vignette(QImage& image, double amount) {
    const double cx = image.width() / 2.0;
    const double cy = image.height() / 2.0;
    const double far = cx * cx + cy * cy;
    for (int y = 0; y < image.height(); ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // Squared distance from the centre, 0 there and 1 at the corner. Squared again below,
            // it leaves the middle almost untouched: with amount 0.4, halfway to a corner d is
            // 0.25 and f 0.975, against 0.6 at the corner.
            const double d = ((x - cx) * (x - cx) + (y - cy) * (y - cy)) / far;
            const double f = 1.0 - amount * d * d;
            const QRgb c = row[x];
            row[x] = qRgba(int(qRed(c) * f), int(qGreen(c) * f), int(qBlue(c) * f), qAlpha(c));
        }
    }
}

QImage newImage(int width, int height, const QColor& fill) {
    QImage image(width, height, QImage::Format_RGB32);
    // A new QImage holds uninitialised pixels until it is filled.
    image.fill(fill);
    return image;
}

} // namespace canvas
