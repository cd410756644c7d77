#pragma once

#include <QStringList>

namespace help {

/// The help window's text, one entry per memo line (164 lines): the dictionary's history,
/// partners and editors, then installing and running it, looking words up, adding words, and
/// what it needs of the computer. Lines may hold tabs; none holds a line break.
QStringList helpTextLines();

} // namespace help
