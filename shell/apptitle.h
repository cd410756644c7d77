#pragma once

#include <QString>

namespace shell {

/// The application title from an executable's path: the directory and everything from the
/// first "." of the name on are dropped, and every letter after the first is lower case.
QString titleFromExecutable(const QString& path);

/// The title of this process (from QCoreApplication::applicationFilePath()).
QString applicationTitle();

} // namespace shell
