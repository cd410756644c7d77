#include "app/session.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

QtMessageHandler g_previous = nullptr;

QByteArray variable(const char* name) {
    return qgetenv(name).trimmed();
}

// What the program tried to reach, for the one line it prints.
QByteArray attempted() {
    if (!variable("QT_QPA_PLATFORM").isEmpty())
        return "the windowing platform '" + variable("QT_QPA_PLATFORM") + "' did not start";
    if (!variable("WAYLAND_DISPLAY").isEmpty())
        return "the display '" + variable("WAYLAND_DISPLAY") + "' could not be opened";
    if (!variable("DISPLAY").isEmpty())
        return "the display '" + variable("DISPLAY") + "' could not be opened";
    return "no display is set (DISPLAY and WAYLAND_DISPLAY are empty)";
}

[[noreturn]] void endWithoutSession() {
    const QByteArray line = "Lexandor needs a graphical session: " + attempted() +
                            ". To run it without one, as the tests do, set "
                            "QT_QPA_PLATFORM=offscreen.\n";
    std::fputs(line.constData(), stderr);
    std::fflush(stderr);
    _exit(1); // no abort, no core dump, no half-built application object to take down
}

// While the platform starts, its own complaints are replaced by the one line above.
void watch(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtFatalMsg)
        endWithoutSession();
    const bool platform = context.category && qstrncmp(context.category, "qt.qpa", 6) == 0;
    if (!platform && g_previous)
        g_previous(type, context, message);
    else if (!platform)
        std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
}

} // namespace

GraphicalSessionCheck::GraphicalSessionCheck() {
    if (variable("QT_QPA_PLATFORM").isEmpty() && variable("WAYLAND_DISPLAY").isEmpty() &&
        variable("DISPLAY").isEmpty())
        endWithoutSession();
    g_previous = qInstallMessageHandler(watch);
}

GraphicalSessionCheck::~GraphicalSessionCheck() {
    qInstallMessageHandler(g_previous);
}
