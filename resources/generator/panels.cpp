// The small panels: the sponsor's acknowledgement, the credits and the help button's glyph.

#include "resources/generator/canvas.h"
#include "resources/generator/drawings.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>

#include <cmath>
#include <utility>
#include <vector>

namespace drawings {

namespace {

// The largest font of `base`'s family and style, not above `base`'s size, that fits `width`.
QFont fitted(QFont font, const QString& text, qreal width) {
    // Steps down one pixel at a time and stops at 6 even when the text is still too wide, so very
    // long text can overrun the width. A font sized in points reports a pixel size of -1 and comes
    // back unchanged.
    while (font.pixelSize() > 6 && QFontMetricsF(font).horizontalAdvance(text) > width) {
        font.setPixelSize(font.pixelSize() - 1);
    }
    return font;
}

void centredText(QPainter& painter, const QString& text, qreal centreX, qreal baseline) {
    // Measures with the font already set on the painter, so callers must call setFont first. The y
    // given is the text's baseline, not its top.
    const qreal advance = QFontMetricsF(painter.font()).horizontalAdvance(text);
    painter.drawText(QPointF(centreX - advance / 2, baseline), text);
}

// The European emblem: twelve gold stars in a ring on blue, at the official proportions.
void emblem(QPainter& painter, const QRectF& field) {
    painter.fillRect(field, QColor(0x00, 0x33, 0x99));
    const qreal h = field.height();
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xff, 0xcc, 0x00));
    // Both radii follow the height alone: a field 34 high gets a ring of radius 11.33 and stars of
    // radius 1.89. The painter is left with no pen and a gold brush.
    painter.drawPath(canvas::starRing(field.center(), h / 3, h / 18));
}

// The department's mark: a blue swoosh rising to the right under three coloured dots.
void departmentMark(QPainter& painter, const QRectF& box) {
    const qreal w = box.width();
    const qreal h = box.height();
    // Maps fractions of the box to picture coordinates, so the mark scales with its box. For the
    // box (150, 12, 52, 24), at(1.0, 0.30) is (202, 19.2).
    auto at = [&](qreal fx, qreal fy) { return QPointF(box.left() + fx * w, box.top() + fy * h); };
    QPainterPath swoosh;
    swoosh.moveTo(at(0.0, 0.78));
    // The first curve is the lower edge, out to the tip on the right; the second returns along the
    // upper edge to the starting point, which closes the outline. The control point at 1.02 lies
    // below the box, but the curve itself stays inside.
    swoosh.cubicTo(at(0.30, 1.02), at(0.70, 0.92), at(1.0, 0.30));
    swoosh.cubicTo(at(0.62, 0.64), at(0.30, 0.74), at(0.0, 0.78));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x1f, 0x4e, 0xb4));
    painter.drawPath(swoosh);
    const std::pair<QColor, QPointF> dots[] = {{QColor(0xe3, 0x2b, 0x2b), at(0.30, 0.42)},
                                               {QColor(0xf6, 0xb8, 0x00), at(0.52, 0.26)},
                                               {QColor(0x2f, 0xa0, 0x4a), at(0.74, 0.14)}};
    for (const auto& [colour, centre] : dots) {
        painter.setBrush(colour);
        // Both radii come from the height, so the dots stay round whatever the box's shape. The
        // highest dot has its centre at 0.14 and its radius at 0.13 of the height, so it just
        // stays inside.
        painter.drawEllipse(centre, h * 0.13, h * 0.13);
    }
}

} // namespace

QImage sponsor() {
    QImage image = canvas::newImage(236, 163, QColor(0x0e, 0x25, 0x63));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);

    const QRectF box(7, 7, 222, 92);
    painter.fillRect(box, Qt::white);

    emblem(painter, QRectF(15, 13, 51, 34));
    departmentMark(painter, QRectF(150, 12, 52, 24));
    const QColor ink(0x10, 0x2a, 0x7a);
    // The emblem and the mark both leave the painter without a pen, and text is drawn with the
    // pen, so it must be set again here.
    painter.setPen(ink);
    painter.setFont(canvas::sans(8));
    // 176 is the middle of the department mark, 150 + 52 / 2, so the caption sits centred under
    // it.
    centredText(painter, QStringLiteral("Education and Culture"), 176, 46);

    const QString programme = QStringLiteral("Learning for Life");
    // Keeps 8 pixels free on either side of the white box: the name starts at 27 pixels and
    // shrinks until it fits in 222 - 16 = 206.
    painter.setFont(fitted(canvas::sans(27, true), programme, box.width() - 16));
    centredText(painter, programme, box.center().x(), 79);
    painter.setFont(canvas::sans(9, true));
    centredText(painter, QStringLiteral("PROGRAMME"), box.center().x(), 92);

    const QString note[] = {
        QStringLiteral("This dictionary was produced with the"),
        QStringLiteral("financial support of the Learning for Life"),
        QStringLiteral("programme. The sponsor accepts no"),
        QStringLiteral("responsibility for any use made of the"),
        QStringLiteral("information this product contains."),
    };
    painter.setPen(Qt::white);
    painter.setFont(canvas::sans(10, false, true));
    // The bound must match the number of lines in the note. Baselines run from 115 to 159 in steps
    // of 11, which leaves 4 pixels below the last one in a picture 163 high.
    for (int i = 0; i < 5; ++i) {
        centredText(painter, note[i], image.width() / 2.0, 115 + i * 11.0);
    }
    return image;
}

QImage credits() {
    QImage image = canvas::newImage(220, 277, QColor(0x0a, 0x16, 0x3e));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    QLinearGradient shade(0, 0, 0, image.height());
    shade.setColorAt(0, QColor(0x14, 0x26, 0x5e));
    shade.setColorAt(1, QColor(0x06, 0x0e, 0x2c));
    painter.fillRect(image.rect(), shade);

    struct Role {
        QString title;
        std::vector<QString> entries;
    };
    const std::vector<Role> roles = {
        {QStringLiteral("Project coordinator"),
         {QStringLiteral("the coordinating partner school")}},
        {QStringLiteral("Chief editor"), {QStringLiteral("the head of the editorial board")}},
        {QStringLiteral("Editors"),
         {QStringLiteral("English: the English language team"),
          QStringLiteral("German: the German language team"),
          QStringLiteral("French: the French language team"),
          QStringLiteral("Hungarian: the Hungarian language team"),
          QStringLiteral("Dutch: the Dutch language team"),
          QStringLiteral("Polish: the Polish language team")}},
        {QStringLiteral("Proofreaders"),
         {QStringLiteral("the partner schools' language teachers")}},
        {QStringLiteral("Software"), {QStringLiteral("the Lexandor development team")}},
        {QStringLiteral("Typography"), {QStringLiteral("the project's design team")}},
    };
    constexpr qreal TitleStep = 13;
    constexpr qreal EntryStep = 11.5;
    constexpr qreal Gap = 6;
    const qreal centreX = image.width() / 2.0;

    // Adds up the height of the whole text first so that the block can be centred. These steps
    // must mirror the drawing loop below, or the text drifts off centre.
    qreal height = 22; // the heading and its rule
    for (const Role& role : roles) {
        height += TitleStep + EntryStep * role.entries.size() + Gap;
    }
    // No gap follows the last role. With six roles and eleven entries the height is 22 + 78 +
    // 126.5 + 36 - 6 = 256.5, so y starts at (277 - 256.5) / 2 = 10.25.
    height -= Gap;
    qreal y = (image.height() - height) / 2;

    painter.setPen(Qt::white);
    painter.setFont(canvas::sans(14, true));
    centredText(painter, QStringLiteral("Credits"), centreX, y + 12);
    painter.setPen(QPen(QColor(0xff, 0xff, 0xff, 110), 1));
    painter.drawLine(QPointF(centreX - 40, y + 17.5), QPointF(centreX + 40, y + 17.5));
    y += 22;

    const QFont titleFont = canvas::sans(10, true);
    const QFont entryFont = canvas::sans(9);
    for (const Role& role : roles) {
        painter.setPen(Qt::white);
        painter.setFont(titleFont);
        // y moves to the bottom of the row before drawing, and the baseline sits 2 pixels above
        // that.
        y += TitleStep;
        centredText(painter, role.title, centreX, y - 2);
        painter.setPen(QColor(0xdc, 0xe4, 0xf4));
        for (const QString& entry : role.entries) {
            // Each entry is fitted afresh from the 9 pixel font, so one long entry shrinks alone
            // and does not affect those after it.
            painter.setFont(fitted(entryFont, entry, image.width() - 12));
            y += EntryStep;
            centredText(painter, entry, centreX, y - 2);
        }
        y += Gap;
    }
    return image;
}

// Paints from back to front: ground, halo, rays, glass, filament, highlight, base and finally the
// word. Each layer covers parts of the earlier ones, so the order matters.
QImage helpGlyph() {
    // Shown centred on a 65 x 73 button that cuts off the top 16 rows and the outer columns, so
    // everything that matters sits within x 5..69, y 16..89.
    QImage image = canvas::newImage(74, 89, QColor(0x0b, 0x2a, 0x86));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);

    const QPointF globe(37, 38);
    const qreal radius = 14;

    // The corners lie further than 52 from the globe's centre; the gradient pads them with its
    // last colour.
    QRadialGradient ground(globe, 52);
    ground.setColorAt(0, QColor(0x3c, 0x78, 0xe8));
    ground.setColorAt(1, QColor(0x08, 0x1f, 0x6e));
    painter.fillRect(image.rect(), ground);

    // Halo and rays.
    QRadialGradient halo(globe, 26);
    halo.setColorAt(0, QColor(255, 250, 200, 230));
    halo.setColorAt(0.55, QColor(255, 230, 120, 110));
    // Reaches zero alpha exactly at the ellipse's radius of 26, so the halo has no visible edge.
    halo.setColorAt(1, QColor(255, 220, 100, 0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(halo);
    painter.drawEllipse(globe, 26, 26);
    for (int i = 0; i < 12; ++i) {
        // Starts straight up, as y grows downwards, and goes round in steps of 30 degrees. The
        // test below drops the rays at 60, 90 and 120 degrees, whose sine is at least 0.86, and
        // keeps those at 30 and 150, where it is 0.5.
        const qreal angle = -M_PI / 2 + i * M_PI / 6;
        if (std::sin(angle) > 0.6) {
            continue; // no rays behind the base
        }
        const QPointF direction(std::cos(angle), std::sin(angle));
        // The gradient runs along the ray itself, from 2 to 10 pixels outside the glass, so each
        // ray fades out towards its tip.
        QLinearGradient ray(globe + direction * (radius + 2), globe + direction * (radius + 10));
        ray.setColorAt(0, QColor(255, 245, 170, 230));
        ray.setColorAt(1, QColor(255, 245, 170, 0));
        painter.setPen(QPen(QBrush(ray), 1.8, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(globe + direction * (radius + 2), globe + direction * (radius + 10));
    }

    // Glass: a globe narrowing into a neck.
    QPainterPath glass;
    glass.addEllipse(globe, radius, radius);
    QPainterPath neck;
    // The neck starts just inside the circle (0.78² + 0.62² is about 0.99), so the two shapes
    // overlap and merge without a gap. It ends 13 wide at y 59, where the screw base begins.
    neck.moveTo(globe.x() - radius * 0.78, globe.y() + radius * 0.62);
    neck.cubicTo(QPointF(globe.x() - 7, globe.y() + 16), QPointF(globe.x() - 6.5, globe.y() + 18),
                 QPointF(globe.x() - 6.5, globe.y() + 21));
    neck.lineTo(globe.x() + 6.5, globe.y() + 21);
    neck.cubicTo(QPointF(globe.x() + 6.5, globe.y() + 18), QPointF(globe.x() + 7, globe.y() + 16),
                 QPointF(globe.x() + radius * 0.78, globe.y() + radius * 0.62));
    neck.closeSubpath();
    // Merging the shapes removes the outlines inside the glass, so the pen traces only the outer
    // contour.
    glass = glass.united(neck);
    QRadialGradient light(globe - QPointF(3, 4), radius + 8);
    light.setColorAt(0, QColor(255, 255, 245));
    light.setColorAt(0.45, QColor(255, 244, 170));
    light.setColorAt(1, QColor(250, 196, 60));
    painter.setBrush(light);
    painter.setPen(QPen(QColor(255, 250, 220, 200), 0.8));
    painter.drawPath(glass);

    // Filament.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(230, 120, 20), 1.1));
    QPainterPath filament;
    filament.moveTo(globe.x() - 3, globe.y() + 20);
    filament.lineTo(globe.x() - 3, globe.y() + 4);
    for (int i = 0; i < 4; ++i) {
        // Four small arcs, each 1.5 wide, lead from x - 3 to x + 3. The control point alternates
        // above and below y + 4, which makes the wire zigzag.
        filament.quadTo(QPointF(globe.x() - 3 + i * 1.5 + 0.75, globe.y() + (i % 2 ? 6 : 1)),
                        QPointF(globe.x() - 3 + (i + 1) * 1.5, globe.y() + 4));
    }
    filament.lineTo(globe.x() + 3, globe.y() + 20);
    painter.drawPath(filament);

    // Highlight on the glass.
    painter.setPen(QPen(QColor(255, 255, 255, 210), 2, Qt::SolidLine, Qt::RoundCap));
    // Qt counts arc angles in sixteenths of a degree, anticlockwise from the right, so this runs
    // from 110 to 160 degrees, on the upper left of the glass.
    painter.drawArc(
        QRectF(globe.x() - radius + 3, globe.y() - radius + 3, 2 * radius - 6, 2 * radius - 6),
        110 * 16, 50 * 16);

    // Screw base: metal bands and a dark tip.
    const qreal baseTop = globe.y() + 21;
    for (int i = 0; i < 4; ++i) {
        // The last band is inset by 1.5 on both sides, 10 wide instead of 13, so the base tapers.
        // The four bands reach from y 59 to 69.4.
        const QRectF band(globe.x() - 6.5 + (i == 3 ? 1.5 : 0), baseTop + i * 2.6,
                          13 - (i == 3 ? 3 : 0), 2.6);
        QLinearGradient metal(band.topLeft(), band.topRight());
        metal.setColorAt(0, QColor(110, 110, 120));
        metal.setColorAt(0.4, QColor(225, 225, 232));
        metal.setColorAt(1, QColor(90, 90, 100));
        painter.setPen(Qt::NoPen);
        painter.setBrush(metal);
        painter.drawRoundedRect(band, 1, 1);
    }

    // The word, bold yellow with a dark rim so it reads over the glow.
    QFont font = canvas::sans(21, true);
    const QString word = QStringLiteral("Help");
    QPainterPath letters;
    const qreal advance = QFontMetricsF(font).horizontalAdvance(word);
    // Turning the word into a path lets it be stroked and filled separately. The baseline at 84
    // leaves 5 rows for the tail of the "p".
    letters.addText(QPointF(37 - advance / 2, 84), font, word);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(0x06, 0x14, 0x48), 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // The rim goes first: its 2.6 pixel stroke is centred on the outline, and the fill then covers
    // the inner half, leaving 1.3 pixels outside. In the reverse order the rim would eat into the
    // letters.
    painter.drawPath(letters);
    QLinearGradient gold(0, 68, 0, 84);
    gold.setColorAt(0, QColor(0xff, 0xf2, 0x40));
    gold.setColorAt(1, QColor(0xff, 0xc8, 0x00));
    painter.setPen(Qt::NoPen);
    painter.setBrush(gold);
    painter.drawPath(letters);
    return image;
}

} // namespace drawings
