#pragma once

#include "store/error.h"

#include <QSqlError>

namespace store::detail {

/// Turns a QSqlError into the store's Error with a message a user can act on.
Error sqlError(const QSqlError& error);

} // namespace store::detail
