/*
 * Carries the store's failure messages and turns text into integers strictly. Both conversions
 * pass wellFormed() before Qt parses the text, and report a refusal or an overflow with the same
 * Error.
 */
#include "store/error.h"

namespace store {

Error::Error(const QString& message)
    : std::runtime_error(message.toUtf8().toStdString()), m_message(message) {}

namespace {

// QString::toInt accepts surrounding blanks and a leading '+'; a concept text is stricter.
bool wellFormed(const QString& text) {
    // The empty test comes first because front() and back() need at least one character.
    return !text.isEmpty() && !text.front().isSpace() && !text.back().isSpace() &&
           !text.startsWith(u'+');
}

Error notAnInteger(const QString& text) {
    return Error(QStringLiteral("'%1' is not a valid integer value").arg(text));
}

} // namespace

int toInt32(const QString& text) {
    bool ok = false;
    // A refused text leaves `ok` false, so the 0 is not returned. "2147483648" fails here by
    // overflow but passes toInt64().
    const int value = wellFormed(text) ? text.toInt(&ok, 10) : 0;
    if (!ok)
        throw notAnInteger(text);
    return value;
}

qint64 toInt64(const QString& text) {
    bool ok = false;
    const qint64 value = wellFormed(text) ? text.toLongLong(&ok, 10) : 0;
    if (!ok)
        throw notAnInteger(text);
    return value;
}

} // namespace store
