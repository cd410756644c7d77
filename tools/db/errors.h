#pragma once

#include <QString>

#include <stdexcept>

namespace tools::db {

/// A failure the program reports in one line and ends with exit code 2: bad usage or bad input.
/// The message names the file and, where it can, the line or element.
class Failure : public std::runtime_error {
public:
    explicit Failure(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};

/// The command line is wrong: the message ends with where to find help.
class UsageError : public Failure {
public:
    using Failure::Failure;
};

/// An input file is not what it must be.
class InputError : public Failure {
public:
    using Failure::Failure;
};

/// A file being written cannot take the data: the message is the cause ("No space left on
/// device"); whoever knows the file's name tells it.
class OutputError : public Failure {
public:
    using Failure::Failure;
};

/// "FILE:LINE: message", or "FILE: message" when the line is not known (0).
inline InputError inputError(const QString& file, qint64 line, const QString& message) {
    return InputError(line > 0 ? QStringLiteral("%1:%2: %3").arg(file).arg(line).arg(message)
                               : QStringLiteral("%1: %2").arg(file, message));
}

} // namespace tools::db
