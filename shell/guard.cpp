/*
 * Turns whatever a handler throws into an error box, reading what() as UTF-8 and using a fixed
 * text for other types.
 */
#include "shell/guard.h"

#include "shell/errorbox.h"

namespace shell {

void guard(const std::function<void()>& handler) noexcept {
    try {
        handler();
    } catch (const std::exception& e) {
        ErrorBox::show(QString::fromUtf8(e.what()));
    } catch (...) {
        ErrorBox::show(QStringLiteral("An unknown failure ended the operation"));
    }
}

} // namespace shell
