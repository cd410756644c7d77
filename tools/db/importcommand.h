#pragma once

#include "tools/db/formats.h"
#include "tools/db/importer.h"
#include "tools/db/source.h"

#include <QStringList>

#include <functional>
#include <optional>

namespace tools::db {

/// One import as the command line asks for it.
struct ImportRequest {
    QString dictionary;
    QStringList sources;
    bool create = false;  ///< make the dictionary; it must not exist
    bool replace = false; ///< with create: replace an existing file (lexandor-makedict --force)
    std::optional<Format> format;
    std::optional<QString> split; ///< unset: '|' for CSV/TSV, none for the others
    ReadOptions read;
    ImportOptions import;
    QSet<store::LanguageCode> merge;     ///< --merge: join concepts equal in these languages
    bool dryRun = false;                 ///< --dry-run: everything but the commit
    bool update = false;                 ///< --update: the source's numbers over the dictionary's
    bool prune = false;                  ///< --prune: with update, concepts the source lacks go
    std::function<void()> beforePlacing; ///< with create: runs before the new file is placed
};

/// Runs an import in one write transaction and prints its summary. Throws Failure or
/// store::Error; the dictionary is then as it was, and a new one is not made.
void performImport(const ImportRequest& request);

} // namespace tools::db
