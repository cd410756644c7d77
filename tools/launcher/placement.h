#pragma once

#include <QString>

namespace tools::launcher {

/// Puts a copy of the starter dictionary at `target` unless something is there already (a file,
/// a folder, a link, even a dangling one): the user's own dictionary is never replaced. The copy
/// is written under a temporary name and linked into place, so there is never a half-copied file
/// and never one that appeared meanwhile replaced. It gets the mode of any new file of the user
/// (0666 less the umask). Returns true when it placed the copy, false when `target` existed.
/// Throws std::runtime_error with the reason when the copy cannot be made; nothing is left behind.
bool placeStarter(const QString& starter, const QString& target);

/// Whether something (even a dangling link) is at `path`.
bool somethingAt(const QString& path);

} // namespace tools::launcher
