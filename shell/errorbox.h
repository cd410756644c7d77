#pragma once

#include <QString>

#include <functional>

class QMessageBox;

namespace shell {

/// The one way the program reports a failure: a box with the message, the application title as
/// caption, an error icon and OK, modal to the whole program.
class ErrorBox final {
public:
    /// The box text of a failure message: a "." is appended when the message is not empty and its
    /// last character sorts after "." (a letter, a digit, ":" or "?").
    static QString textFor(const QString& message);

    /// Shows the box and waits for OK.
    static void show(const QString& message);

    /// Tests observe the box through an interceptor: it receives the fully built box instead of
    /// the box being run, so no modal loop blocks the test. Pass an empty function to restore.
    using Interceptor = std::function<void(QMessageBox& box)>;
    static void setInterceptor(Interceptor interceptor);
};

} // namespace shell
