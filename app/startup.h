#pragma once

#include "app/instance.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>

namespace app {
class Program;
}

namespace app::startup {

/// A command line the program cannot follow; its message says why.
class UsageError final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// What the command line asks for.
struct Options {
    QString dictionary;        ///< empty: data.mdb in the working directory
    QString database;          ///< a PostgreSQL URI; empty: lexandor.conf's, or the file
    instance::Request request; ///< what to do once the window shows (or the running program does)
};

/// Answers --help and --version from the raw command line, before any display is needed:
/// the exit code when one of them was given.
std::optional<int> answerInformation(int argc, char** argv);

/// The program's own options, after Qt took its own from the command line. Throws UsageError.
Options parse(const QStringList& arguments);

/// Brings the main window to the front and looks up what the request asks, under the guard:
/// a failure reaches the error box.
void answer(Program& program, const instance::Request& request);

/// Start-up on the command line: hands the request to a program already running on the same
/// dictionary, or opens the windows and runs the event loop. Returns the exit code.
int run();

} // namespace app::startup
