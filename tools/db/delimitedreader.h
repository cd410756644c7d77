#pragma once

#include "tools/db/source.h"

#include <QIODevice>
#include <QString>

namespace tools::db {

/// What a CSV/TSV file turned out to be, for the summary.
struct DelimitedInfo {
    QString encoding;
    char delimiter = ',';
};

/// Reads a CSV or TSV file (RFC 4180: fields in double quotes may hold delimiters, quotes
/// doubled and line breaks; lines end in CRLF, LF or a CR alone, a CR inside quotes being
/// text). Lines starting with '#' before the header are comments. The header names the columns:
/// language tags (one column per language), an optional `id` column of concept numbers, and
/// other columns, which are skipped. The delimiter is `delimiter` when not 0, else the header's:
/// tab, semicolon or comma. Every other line is one concept; a blank line is skipped.
/// Throws InputError naming `name` and the line: bad UTF-8 (or bytes that are no text in
/// `options.encoding`), a line with another number of cells than the header, a language named
/// twice, an id that is no whole number, a quote left open.
DelimitedInfo readDelimited(QIODevice& device, const QString& name, const ReadOptions& options,
                            char delimiter, ConceptSink& sink);

/// The delimiter a header line uses: tab, then semicolon or comma, whichever is more frequent
/// outside quotes; comma when there is none.
char detectDelimiter(std::string_view headerLine);

} // namespace tools::db
