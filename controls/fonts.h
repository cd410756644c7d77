#pragma once

#include <QFont>
#include <QString>

class QWidget;

namespace controls {

/// The design's two font families, by their design names.
inline const QString SansSerif = QStringLiteral("MS Sans Serif");
inline const QString Arial = QStringLiteral("Arial");

/// Makes the design fonts available: "MS Sans Serif" and "Arial" are drawn with Liberation Sans
/// (metric-compatible with Arial; MS Sans Serif has no free metric twin). Call once per process,
/// before the windows are built.
void installFontSubstitutions();

/// A design font: family, character height in pixels, style. The family keeps its design name
/// ("MS Sans Serif"); the substitution decides what draws it.
QFont designFont(const QString& family, int pixelSize, bool bold = false, bool italic = false);

/// The desktop font character set of a widget's font (0 ANSI, 1 DEFAULT, 77 MAC, 178 ARABIC,
/// 238 EASTEUROPE). Qt draws all text in Unicode, so it changes nothing on screen; it is kept
/// because the windows set and read it.
enum Charset {
    AnsiCharset = 0,
    DefaultCharset = 1,
    MacCharset = 77,
    ArabicCharset = 178,
    EastEuropeCharset = 238
};
void setFontCharset(QWidget* widget, int charset);
int fontCharset(const QWidget* widget);

} // namespace controls
