#pragma once

#include <QPushButton>

namespace controls {

/// A push button with a picture (glyph). The glyph's bottom-left pixel names its transparent
/// colour. A glyph larger than the button is cut at the button's edges and covers its frame;
/// while the button is pressed the glyph shifts one pixel right and down; while it is disabled
/// the glyph is drawn greyed.
class GlyphButton final : public QPushButton {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GlyphButton)

public:
    explicit GlyphButton(QWidget* parent = nullptr);

    /// `vertical`: Qt::AlignVCenter centres the glyph, Qt::AlignBottom puts its bottom edge on the
    /// button's (a tall glyph then loses its top rows).
    void setGlyph(const QImage& glyph, Qt::Alignment vertical = Qt::AlignVCenter);
    QImage glyph() const { return m_glyph; }
    /// Where the glyph's top-left corner is drawn, in button coordinates, when not pressed.
    QPoint glyphOrigin() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_glyph;
    QPixmap m_normal;
    QPixmap m_disabled;
    Qt::Alignment m_vertical = Qt::AlignVCenter;
};

} // namespace controls
