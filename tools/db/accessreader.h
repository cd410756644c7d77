#pragma once

#include "tools/db/source.h"

#include <QByteArray>
#include <QString>

namespace tools::db {

/// What an Access file turned out to be, for the summary.
struct AccessInfo {
    QString version; ///< "Jet 3", "Jet 4", "ACE"
    QStringList tables;
};

/// Reads a Microsoft Access file (Jet 3, Jet 4; ACE where mdbtools reads it) through mdbtools,
/// opened read-only, in a child process (`program` run with the command accessChildCommand()):
/// the library does not survive every damaged file, and its failure must not take the import
/// with it. A child that fails gives InputError. Without `options.maps`, the seven tables of a
/// Lexandor dictionary
/// (`engl` ... `pols` with `connect` and the language's column, and `maxcon`), found by name
/// whatever their case. Each table's rows are grouped by their concept value: one concept per
/// value, in the order of the numbers. Jet 3 text is read in `options.encoding` (default
/// windows-1252). Throws InputError naming the file and the table or column it misses.
AccessInfo readAccess(const QString& path, const ReadOptions& options, ConceptSink& sink,
                      const QString& program);

/// The same in this process.
AccessInfo readAccessHere(const QString& path, const ReadOptions& options, ConceptSink& sink);

/// The hidden command line of the child: reads the file named by `arguments` and writes what it
/// read to standard output. Returns the exit code.
QString accessChildCommand();
int runAccessChild(const QStringList& arguments);

/// The same for a file's bytes held in memory (`name` for messages).
AccessInfo readAccessBuffer(QByteArray bytes, const QString& name, const ReadOptions& options,
                            ConceptSink& sink);

/// Whether the first bytes of a file are those of an Access (Jet or ACE) file.
bool looksLikeAccess(const QByteArray& head);

/// Reads a --map value TABLE:CONCEPT:WORD:LANG. Throws UsageError.
TableMap parseTableMap(const QString& text);

} // namespace tools::db
