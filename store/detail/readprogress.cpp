/*
 * Keeps one process-wide progress listener in a function's static variable, which one function
 * replaces and the other lends out by reference.
 */
#include "store/detail/readprogress.h"

namespace store {
namespace {

ReadProgressHandler& progressHandler() {
    static ReadProgressHandler handler;
    return handler;
}

} // namespace

void setReadProgressHandler(ReadProgressHandler handler) {
    progressHandler() = std::move(handler);
}

namespace detail {

const ReadProgressHandler& readProgressHandler() {
    return progressHandler();
}

} // namespace detail
} // namespace store
