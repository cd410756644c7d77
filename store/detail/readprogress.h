#pragma once

#include "store/progress.h"

namespace store::detail {

/// The listener setReadProgressHandler() installed (maybe empty).
const ReadProgressHandler& readProgressHandler();

} // namespace store::detail
