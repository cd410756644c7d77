#include "store/error.h"

namespace store {

Error::Error(const QString& message)
    : std::runtime_error(message.toUtf8().toStdString()), m_message(message) {}

int toInt32(const QString& text) {
    bool ok = false;
    // QString::toInt accepts surrounding blanks and a leading '+'; a concept text is stricter.
    const bool wellFormed = !text.isEmpty() && !text.front().isSpace() && !text.back().isSpace() &&
                            !text.startsWith(u'+');
    const int value = wellFormed ? text.toInt(&ok, 10) : 0;
    if (!ok)
        throw Error(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return value;
}

} // namespace store
