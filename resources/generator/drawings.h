#pragma once

// One function per picture; each returns the finished image at its final size.

#include <QByteArray>
#include <QImage>

namespace drawings {

enum class Flag { English, French, German, Hungarian, Dutch, Polish };

// A language glyph: the flag in rows 0..49 and a grey (#808080) transparent-colour row below it.
QImage flag(Flag which);

QImage sponsor();
QImage credits();
QImage helpGlyph();
QImage wave();
QImage europeanFlag();

// The application icon at a size in pixels (square, transparent corners), and as SVG.
QImage appIcon(int pixels);
QByteArray appIconSvg();

} // namespace drawings
