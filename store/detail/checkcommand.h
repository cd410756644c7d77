#pragma once

#include <QString>

namespace store::detail {

/// A path as one word of a POSIX shell command line, for messages that name a command to run.
QString shellQuoted(const QString& path);

/// "lexandor-db check PATH": the command that tells what is wrong with a damaged file.
QString checkCommand(const QString& path);

} // namespace store::detail
