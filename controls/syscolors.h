#pragma once

#include <QColor>

class QWidget;

namespace controls {

/// The desktop's system colours the windows are designed in, each with one fixed value here.
enum class SystemColor {
    BtnFace,       ///< button face and window ground
    Window,        ///< window background: white
    WindowText,    ///< window text: black
    HotLight,      ///< hot-tracking blue, the colour of the main window's panels
    ActiveCaption, ///< active title bar blue
    Menu,          ///< menu background, a light grey
    Highlight,     ///< selection highlight blue
    InfoText,      ///< tooltip text: black
    WindowFrame,   ///< window frame: black
    Light3D,       ///< light edge of 3-D elements, a light grey
};

QColor systemColor(SystemColor c);

/// Gives a control its text colour (window, button and edit text alike) and, when `ground` is
/// valid, an opaque ground of that colour.
void setColours(QWidget* widget, QColor text, QColor ground = QColor());

} // namespace controls
