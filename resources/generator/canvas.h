#pragma once

// Shared drawing helpers of the picture generator: a portable seeded random source, fonts,
// star shapes and a few per-pixel passes used by the photograph-like pictures.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainterPath>
#include <QPointF>

#include <cstdint>

namespace canvas {

// A small deterministic random source (SplitMix64): the same seed gives the same pictures on
// every platform and standard library, unlike the <random> distributions.
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next();
    double uniform(); // [0, 1)
    double uniform(double low, double high) { return low + (high - low) * uniform(); }
    double normal(); // mean 0, deviation 1

private:
    std::uint64_t state_;
};

// Registers the Liberation fonts with the application (call once after QGuiApplication exists).
void loadFonts();
QFont sans(qreal pixelSize, bool bold = false, bool italic = false);
QFont serif(qreal pixelSize, bool bold = false, bool italic = false);

// A regular five-pointed star with one point upwards, inscribed in a circle of `outerRadius`.
QPainterPath star(QPointF centre, qreal outerRadius);

// The European ring: twelve stars at clock positions on a circle of `ringRadius`.
QPainterPath starRing(QPointF centre, qreal ringRadius, qreal starRadius);

QColor mix(const QColor& a, const QColor& b, qreal t);

// Smooth value noise in [0, 1], tileable over nothing in particular, seeded by `seed`.
double valueNoise(double x, double y, std::uint32_t seed);
double fractalNoise(double x, double y, int octaves, std::uint32_t seed);

// In-place separable box blur (three passes approximate a Gaussian) of an ARGB32 premultiplied
// or RGB32 image.
void blur(QImage& image, int radius);

// Adds fine monochrome grain of the given strength (0..255 scale) to every pixel.
void addGrain(QImage& image, double strength, std::uint64_t seed);

// Darkens the corners like a camera lens; `amount` is the darkening at the far corners (0..1).
void vignette(QImage& image, double amount);

// A new RGB32 image of the given size, filled with `fill`.
QImage newImage(int width, int height, const QColor& fill = Qt::black);

} // namespace canvas
