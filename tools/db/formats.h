#pragma once

#include <QString>

namespace tools::db {

/// The file formats the program reads and writes.
enum class Format {
    Access,
    Tbx,
    Tbx3,
    Csv,
    Tsv,
    OmegaT, ///< written only: OmegaT's tab-separated glossary
    Tab,    ///< written only: StarDict's tabfile lines
};

/// The format a --format value names; throws UsageError for any other.
Format parseFormat(const QString& name, bool forReading);
QString formatName(Format f);

/// The format of an input file by its content: an Access header, an XML root martif or tbx,
/// else a CSV/TSV header (tab-separated when its first line has a tab). Throws InputError when
/// the file cannot be read or is XML of another kind.
Format detectFormat(const QString& path);

/// The format of an output file by its name (.tbx, .csv, .tsv or .tab); throws UsageError
/// otherwise.
Format formatOfTarget(const QString& path);

} // namespace tools::db
