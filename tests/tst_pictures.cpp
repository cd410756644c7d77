// The embedded pictures: their file formats and sizes as the windows expect them, the language
// glyphs' colours and transparent row, and the help glyph's visible layout.

#include "resources/pictures.h"
#include "tests/support/rows.h"

#include <QColor>
#include <QFile>
#include <QImage>
#include <QPointF>
#include <QtTest>

#include <cmath>
#include <cstdlib>
#include <set>

namespace {

// Everything goes through RGB32, so a pixel reads back as opaque 0xffRRGGBB whatever the file's
// own depth, and can be compared directly with QColor::rgb(). A picture that fails to load stays a
// null image of size 0 x 0; the callers' own checks have to catch it.
QImage load(const QString& path) {
    QImage image(path);
    return image.convertToFormat(QImage::Format_RGB32);
}

// Each channel is judged on its own and the limit is inclusive: with tolerance 3, a red of 0xce
// (206) accepts 203 to 209.
bool near(QRgb actual, const QColor& expected, int tolerance) {
    return std::abs(qRed(actual) - expected.red()) <= tolerance &&
           std::abs(qGreen(actual) - expected.green()) <= tolerance &&
           std::abs(qBlue(actual) - expected.blue()) <= tolerance;
}

// The low blue limit keeps white and pale greys out. The flag gold (255, 206, 0) passes, white
// fails on blue.
bool yellowish(QRgb c) {
    return qRed(c) > 190 && qGreen(c) > 160 && qBlue(c) < 110;
}
// Blue must lead both other channels, so greys fail however bright they are. For example (20, 38,
// 94) passes: 94 > 90, 94 > 70 and 94 > 58.
bool blueGround(QRgb c) {
    return qBlue(c) > 90 && qBlue(c) > qRed(c) + 50 && qBlue(c) > qGreen(c) + 20;
}

// This QColor constructor ignores the alpha bits and makes the colour opaque, so plain six-digit
// literals match the pixels that load() gives.
QColor hex(QRgb rgb) {
    return QColor(rgb);
}

const QColor Grey(0x80, 0x80, 0x80);

// A point of the Union Flag given in the 60 x 30 units of the 1:2 flag, as a glyph pixel.
QPoint unionPixel(QPointF units) {
    // 79 x 50 is the flag without its transparent row. The centre (30, 15) becomes (39.5, 25) and
    // so pixel (39, 25). Units of exactly 60 or 30 would land one pixel outside, so points must
    // lie inside the flag.
    return QPoint(int(std::floor(units.x() * 79 / 60)), int(std::floor(units.y() * 50 / 30)));
}

// A point `offset` units to the anticlockwise side of the saltire's arm running from the centre
// to `corner`, two thirds of the way out (clear of the cross).
QPointF besideArm(QPointF corner, double offset) {
    const QPointF centre(30, 15);
    const QPointF along = corner - centre;
    const double length = std::hypot(along.x(), along.y());
    // The arm's unit vector turned a quarter anticlockwise as seen on screen, where y grows
    // downwards. For corner (60, 30) it is about (0.45, -0.89), pointing up and right; a negative
    // offset goes to the other side.
    const QPointF side(along.y() / length, -along.x() / length);
    return centre + along * (2.0 / 3) + side * offset;
}

} // namespace

// QtTest pairs each test with the slot of the same name plus _data and runs the test once per row,
// so the two must be renamed together. The tests share no state: each loads its picture afresh.
class Pictures : public QObject {
    Q_OBJECT

private slots:
    void fileFormat_data();
    void fileFormat();
    void colours_data();
    void colours();
    void stripesAreCrisp_data();
    void stripesAreCrisp();
    void transparentRow_data();
    void transparentRow();
    void helpGlyphFitsTheButton();
};

void Pictures::fileFormat_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("bitmap");

    // Values follow the order of the columns added above. The flags are 51 high because the
    // transparent row lies below the 50 rows of the flag.
    row("wave", pictures::Wave, 640, 480, false);
    row("sponsor", pictures::Sponsor, 236, 163, true);
    row("credits", pictures::Credits, 220, 277, false);
    row("help", pictures::HelpGlyph, 74, 89, true);
    row("eu flag", pictures::EuFlag, 470, 300, false);
    row("flag en", pictures::FlagEN, 79, 51, true);
    row("flag fr", pictures::FlagFR, 79, 51, true);
    row("flag pl", pictures::FlagPL, 79, 51, true);
    row("flag de", pictures::FlagDE, 80, 51, true);
    row("flag hu", pictures::FlagHU, 80, 51, true);
    row("flag nl", pictures::FlagNL, 80, 51, true);
}

void Pictures::fileFormat() {
    QFETCH(QString, path);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(bool, bitmap);

    // The raw bytes are checked as well as the decoded image, because QImage recognises a format
    // by content and would load a picture saved in another one just as happily.
    QFile file(path);
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
    const QByteArray bytes = file.readAll();
    // 54 bytes are the two headers of a plain BMP; having more keeps the fixed offsets below
    // within the array.
    QVERIFY(bytes.size() > 54);
    // Without the unsigned cast, a byte of 0xff could read as -1 where char is signed and never
    // equal 0xff.
    auto u8 = [&](int at) { return static_cast<unsigned char>(bytes.at(at)); };
    if (bitmap) {
        QCOMPARE(bytes.left(2), QByteArray("BM"));
        QCOMPARE(u8(28) | (u8(29) << 8), 24); // bits per pixel
        QCOMPARE(u8(30) | (u8(31) << 8), 0);  // uncompressed
    } else {
        // The JPEG start marker, then the end marker as the very last two bytes, so a file cut
        // short or with something appended fails.
        QCOMPARE(u8(0), 0xff);
        QCOMPARE(u8(1), 0xd8);
        QCOMPARE(u8(bytes.size() - 2), 0xff);
        QCOMPARE(u8(bytes.size() - 1), 0xd9);
    }
    const QImage image(path);
    QVERIFY2(!image.isNull(), qPrintable(path));
    QCOMPARE(image.size(), QSize(width, height));
}

void Pictures::colours_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<QColor>("expected");
    QTest::addColumn<int>("tolerance");

    // Despite the name, this allows a difference of 3 per channel; stripesAreCrisp() is the test
    // that demands equality for the striped flags.
    const int exact = 3;
    row("hu red top", pictures::FlagHU, QPoint(40, 6), hex(0xce2939), exact);
    row("hu white middle", pictures::FlagHU, QPoint(5, 25), hex(0xffffff), exact);
    row("hu green bottom", pictures::FlagHU, QPoint(75, 45), hex(0x477050), exact);
    row("de black top", pictures::FlagDE, QPoint(40, 6), hex(0x000000), exact);
    row("de red middle", pictures::FlagDE, QPoint(5, 25), hex(0xdd0000), exact);
    row("de gold bottom", pictures::FlagDE, QPoint(75, 45), hex(0xffce00), exact);
    row("nl red top", pictures::FlagNL, QPoint(40, 6), hex(0xae1c28), exact);
    row("nl white middle", pictures::FlagNL, QPoint(5, 25), hex(0xffffff), exact);
    row("nl blue bottom", pictures::FlagNL, QPoint(75, 45), hex(0x21468b), exact);
    row("fr blue hoist", pictures::FlagFR, QPoint(8, 10), hex(0x0055a4), exact);
    row("fr white middle", pictures::FlagFR, QPoint(39, 40), hex(0xffffff), exact);
    row("fr red fly", pictures::FlagFR, QPoint(70, 25), hex(0xef4135), exact);
    row("pl white top", pictures::FlagPL, QPoint(40, 10), hex(0xffffff), exact);
    row("pl red bottom", pictures::FlagPL, QPoint(40, 40), hex(0xdc143c), exact);

    const QColor blue(0x012169);
    const QColor white(0xffffff);
    const QColor red(0xc8102e);
    row("en blue upper hoist", pictures::FlagEN, QPoint(20, 3), blue, exact);
    row("en blue lower fly", pictures::FlagEN, QPoint(58, 46), blue, exact);
    row("en red cross centre", pictures::FlagEN, QPoint(39, 25), red, exact);
    row("en red cross top", pictures::FlagEN, QPoint(39, 1), red, exact);
    row("en red cross hoist", pictures::FlagEN, QPoint(1, 25), red, exact);
    row("en white border of upright", pictures::FlagEN, QPoint(34, 2), white, exact);
    row("en white border of bar", pictures::FlagEN, QPoint(2, 18), white, exact);
    // Counterchanged saltire: the broad white is uppermost next to the hoist, lowermost in the fly.
    const QPointF corners[] = {{0, 0}, {60, 0}, {60, 30}, {0, 30}};
    const char* const arms[] = {"upper hoist", "upper fly", "lower fly", "lower hoist"};
    // The same two offsets serve all four arms because besideArm() turns its side with the arm. A
    // flag mirrored either way would swap red and white and fail. For the lower fly, offset 1.0
    // gives pixel (66, 40), red, and -1.5 gives (64, 43), white.
    for (int i = 0; i < 4; ++i) {
        QTest::addRow("en %s red beside the diagonal", arms[i])
            << pictures::FlagEN << unionPixel(besideArm(corners[i], 1.0)) << red << 8;
        QTest::addRow("en %s broad white beside the diagonal", arms[i])
            << pictures::FlagEN << unionPixel(besideArm(corners[i], -1.5)) << white << 8;
    }

    row("sponsor white box", pictures::Sponsor, QPoint(100, 10), white, exact);
    row("sponsor dark ground", pictures::Sponsor, QPoint(2, 160), hex(0x0e2563), 24);
    row("credits navy ground", pictures::Credits, QPoint(4, 4), hex(0x14265e), 24);
}

void Pictures::colours() {
    QFETCH(QString, path);
    QFETCH(QPoint, point);
    QFETCH(QColor, expected);
    QFETCH(int, tolerance);

    const QImage image = load(path);
    // A null image has an empty rectangle, so a picture that did not load fails here before any
    // pixel is read.
    QVERIFY(image.rect().contains(point));
    const QRgb actual = image.pixel(point);
    QVERIFY2(near(actual, expected, tolerance),
             qPrintable(QStringLiteral("(%1, %2) is %3, expected %4")
                            .arg(point.x())
                            .arg(point.y())
                            .arg(QColor(actual).name(), expected.name())));
}

void Pictures::stripesAreCrisp_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QList<QColor>>("bands");
    QTest::addColumn<bool>("vertical");

    // Bands are listed from top to bottom, or from left to right where vertical is true; the test
    // relies on that order.
    row("hu", pictures::FlagHU, QList<QColor>{hex(0xce2939), hex(0xffffff), hex(0x477050)}, false);
    row("de", pictures::FlagDE, QList<QColor>{hex(0x000000), hex(0xdd0000), hex(0xffce00)}, false);
    row("nl", pictures::FlagNL, QList<QColor>{hex(0xae1c28), hex(0xffffff), hex(0x21468b)}, false);
    row("fr", pictures::FlagFR, QList<QColor>{hex(0x0055a4), hex(0xffffff), hex(0xef4135)}, true);
    row("pl", pictures::FlagPL, QList<QColor>{hex(0xffffff), hex(0xdc143c)}, false);
}

// Every pixel of a striped flag is exactly one of its colours, in order, in bands of equal size.
void Pictures::stripesAreCrisp() {
    QFETCH(QString, path);
    QFETCH(QList<QColor>, bands);
    QFETCH(bool, vertical);

    const QImage image = load(path);
    // Lines are counted across the stripes: rows 0..49 for horizontal ones, leaving out the grey
    // row 50, and the full width for vertical ones, where the inner loop stops at 50 instead.
    const int length = vertical ? image.width() : 50;
    QList<int> sizes(bands.size(), 0);
    // A flag starting with its second colour would pass the order check, but its first band would
    // then keep size 0 and fail the size check.
    int previous = 0;
    for (int along = 0; along < length; ++along) {
        // The first pixel of the line picks the band. -1 must be caught before it is used as an
        // index into bands.
        int band = -1;
        for (int i = 0; i < bands.size(); ++i) {
            const QRgb first = vertical ? image.pixel(along, 0) : image.pixel(0, along);
            if (first == bands[i].rgb()) {
                band = i;
            }
        }
        QVERIFY2(band >= 0, qPrintable(QStringLiteral("line %1 is not a band colour").arg(along)));
        for (int across = 0; across < (vertical ? 50 : image.width()); ++across) {
            const QRgb pixel = vertical ? image.pixel(along, across) : image.pixel(across, along);
            QCOMPARE(QColor(pixel), bands[band]);
        }
        // The band may stay or advance by one, so a colour cannot be skipped or come back.
        QVERIFY2(band == previous || band == previous + 1,
                 qPrintable(QStringLiteral("line %1 is out of order").arg(along)));
        previous = band;
        ++sizes[band];
    }
    QCOMPARE(previous, int(bands.size()) - 1);
    for (int size : sizes) {
        // Multiplying instead of dividing keeps this in integers: each band may be at most one
        // line off its equal share. For 50 rows in three bands, 16 (48) and 17 (51) pass, while 18
        // (54) is 4 off and fails.
        QVERIFY2(std::abs(size * int(bands.size()) - length) <= int(bands.size()),
                 qPrintable(QStringLiteral("band of %1 lines in %2").arg(size).arg(length)));
    }
}

void Pictures::transparentRow_data() {
    QTest::addColumn<QString>("path");
    QTest::newRow("en") << QString(pictures::FlagEN);
    QTest::newRow("fr") << QString(pictures::FlagFR);
    QTest::newRow("de") << QString(pictures::FlagDE);
    QTest::newRow("hu") << QString(pictures::FlagHU);
    QTest::newRow("nl") << QString(pictures::FlagNL);
    QTest::newRow("pl") << QString(pictures::FlagPL);
}

// Row 50 is the glyph's transparent grey; the flag itself fills rows 0..49 without any of it.
void Pictures::transparentRow() {
    QFETCH(QString, path);
    const QImage image = load(path);
    // This also stops a null image, whose height is 0, before row 50 is read.
    QCOMPARE(image.height(), 51);
    for (int x = 0; x < image.width(); ++x) {
        QCOMPARE(QColor(image.pixel(x, 50)), Grey);
        for (int y = 0; y < 50; ++y) {
            // Only the exact grey is refused; neighbouring shades may occur in the flag.
            QVERIFY2(QColor(image.pixel(x, y)) != Grey,
                     qPrintable(QStringLiteral("grey inside the flag at (%1, %2)").arg(x).arg(y)));
        }
    }
}

// The button shows only x 5..69, y 16..88 of the glyph: the bulb and the yellow word must be there,
// on blue ground, and nothing yellow may be lost in the cut-off margins.
void Pictures::helpGlyphFitsTheButton() {
    const QImage image = load(pictures::HelpGlyph);
    // QRect takes a width and height, so this ends at x = 5 + 65 - 1 = 69 and y = 16 + 73 - 1 =
    // 88. Row 88 is the glyph's last, so only the left, right and top margins are cut off.
    const QRect visible(5, 16, 65, 73);

    int lowerYellow = 0;
    int cutOffYellow = 0;
    int bright = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            if (yellowish(c)) {
                if (!visible.contains(x, y)) {
                    ++cutOffYellow;
                } else if (y >= 66) {
                    ++lowerYellow;
                }
            }
            // Bright pixels count in rows 16..61 and yellow ones from row 66, so the word cannot
            // make up for a missing bulb; rows 62..65 between them add to neither count.
            if (visible.contains(x, y) && y < 62 && qGray(c) > 200) {
                ++bright;
            }
        }
    }
    // A glyph that did not load leaves every count at 0 and fails here, before the corner pixels
    // are read.
    QVERIFY2(lowerYellow >= 120, qPrintable(QString::number(lowerYellow)));
    QVERIFY2(bright >= 300, qPrintable(QString::number(bright)));
    QCOMPARE(cutOffYellow, 0);
    // These points lie one pixel inside each corner of the visible part.
    for (const QPoint corner : {QPoint(6, 17), QPoint(68, 17), QPoint(6, 87), QPoint(68, 87)}) {
        QVERIFY2(blueGround(image.pixel(corner)),
                 qPrintable(QStringLiteral("(%1, %2) is %3")
                                .arg(corner.x())
                                .arg(corner.y())
                                .arg(QColor(image.pixel(corner)).name())));
    }
}

// The moc output is included below because the Q_OBJECT class is defined in this source file and
// not in a header.
QTEST_MAIN(Pictures)
#include "tst_pictures.moc"
