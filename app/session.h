#pragma once

/// Lives around the creation of the application object. Without a graphical session (no display
/// named, or none that answers, or a windowing platform that does not start) the program says so
/// in one line on standard error and ends with exit code 1, instead of Qt's plug-in message and
/// an abort with a core dump.
class GraphicalSessionCheck final {
public:
    /// Ends the program at once when neither QT_QPA_PLATFORM, WAYLAND_DISPLAY nor DISPLAY names
    /// one; otherwise watches Qt's messages until the application object exists.
    GraphicalSessionCheck();
    /// Qt's messages go their usual way again.
    ~GraphicalSessionCheck();
    GraphicalSessionCheck(const GraphicalSessionCheck&) = delete;
    GraphicalSessionCheck& operator=(const GraphicalSessionCheck&) = delete;
};
