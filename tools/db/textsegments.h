#pragma once

#include <QString>

#include <vector>

namespace tools::db {

/// One piece of a text to look for terms in: a plain text whole, a line of a TSV file, a
/// segment of an XLIFF file.
struct TextSegment {
    QString id;      ///< XLIFF: the unit's id (and the segment's, "unit/segment"); else empty
    qint64 line = 1; ///< the line of the file its source begins on (plain text, TSV)
    QString source, target;
    bool hasTarget = false;
};

enum class TextFormat { Text, Xliff, Tsv };

/// A file read into its segments.
struct SegmentedText {
    TextFormat format = TextFormat::Text;
    std::vector<TextSegment> segments;
};

/// The format named by `--format` ("text", "xliff", "tsv"), or when `name` is empty the one the
/// file's name ends in (.xlf, .xliff, .tsv) or its first characters show (an XML declaration or
/// an <xliff> element), else plain text. Throws UsageError for an unknown name.
TextFormat textFormat(const QString& name, const QString& path, const QByteArray& start);

/// Reads `path` ("-": standard input): UTF-8 (a BOM allowed), with no NUL and nothing
/// ill-formed. XLIFF 1.2 (<trans-unit>) and 2.0 (<unit>, <segment>): each source and target's
/// text, inline markup's text kept and native codes (<ph>, <bpt>, <ept>, <it>) left out; no
/// DOCTYPE. TSV: each non-empty line is a segment, source TAB target (a first line of two
/// language tags is a heading and skipped). Throws InputError naming the file and line.
SegmentedText readSegments(const QString& path, const QString& formatName);

} // namespace tools::db
