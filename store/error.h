#pragma once

#include <QString>
#include <stdexcept>

namespace store {

/// A failure of the store: the message is what the error box shows the user.
/// `what()` returns the same message in UTF-8.
class Error : public std::runtime_error {
public:
    explicit Error(const QString& message);
    QString message() const { return m_message; }

private:
    QString m_message;
};

/// Reads text as a 32-bit signed decimal integer (digits with an optional leading minus).
/// Throws Error "'<text>' is not a valid integer value" for anything else, the empty text included.
int toInt32(const QString& text);
/// The same for a 64-bit signed integer.
qint64 toInt64(const QString& text);

} // namespace store
