#pragma once

#include "store/connection.h"
#include "store/serveraddress.h" // isServerAddress()

#include <QString>

#include <array>
#include <functional>

namespace store {

/// Points `connection` at `where`: the PostgreSQL database a URI names, or the file a path
/// names. Throws Error for a URI ServerAddress::parse() refuses.
void pointAt(Connection& connection, const QString& where);

/// What a copy carried: maxcon's numbers and each language's words (catalogue order).
struct CopyCounts {
    qint64 concepts = 0;
    std::array<qint64, 6> words{};
};

/// Called while copying: rows copied so far and rows in all.
using CopyProgress = std::function<void(qint64 done, qint64 total)>;

/// Copies the whole dictionary at `source` (a file or a PostgreSQL URI) into `target` (either),
/// every row in the order it was added, in one transaction on each side: the source read in one
/// state, nothing in the target until everything is. The target is an empty dictionary: with
/// `create`, a file that does not exist yet or a database without the seven tables, which are
/// then made (and on failure nothing is left); without, one whose seven tables are empty.
/// Throws Error with a message for the user; the target is then as it was.
CopyCounts copyDictionary(const QString& source, const QString& target, bool create,
                          const CopyProgress& progress = {});

} // namespace store
