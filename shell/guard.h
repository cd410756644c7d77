#pragma once

#include <QObject>

#include <functional>

namespace shell {

/// Runs a handler; a failure that leaves it ends it there and is shown in the error box, and the
/// program goes on. Nothing escapes into Qt's event loop.
void guard(const std::function<void()>& handler) noexcept;

/// Connects a signal to a handler that takes no arguments, run under guard().
template <typename Sender, typename Signal, typename Receiver>
QMetaObject::Connection wire(Sender* sender, Signal signal, Receiver* receiver,
                             void (Receiver::*handler)()) {
    return QObject::connect(sender, signal, receiver,
                            [receiver, handler] { guard([&] { (receiver->*handler)(); }); });
}

/// Connects a signal to a handler that takes the signal's arguments, run under guard().
template <typename Sender, typename Signal, typename Receiver, typename... Args>
QMetaObject::Connection wire(Sender* sender, Signal signal, Receiver* receiver,
                             void (Receiver::*handler)(Args...)) {
    return QObject::connect(sender, signal, receiver, [receiver, handler](Args... args) {
        guard([&] { (receiver->*handler)(args...); });
    });
}

} // namespace shell
