/*
 * Reads a whole file or standard input and cuts it into segments of source and target text.
 * readSegments() loads the bytes, settles the format from the option, the file's name or its first
 * bytes, checks and decodes the text, and then passes it to the branch for that format. Plain text
 * becomes one segment, TSV one per line kept, and XLIFF goes through a streaming parser. Bad input
 * ends the reading with an exception, so a caller never gets part of a file.
 */
#include "tools/db/textsegments.h"

#include "tools/db/errors.h"
#include "tools/db/languagetags.h"
#include "tools/db/textinput.h"

#include <QFile>
#include <QXmlStreamReader>

#include <cstdio>

namespace tools::db {
namespace {

// What a file may be at most here: well past any document a translator checks.
constexpr qint64 MaxBytes = qint64{512} << 20;

QByteArray readAll(const QString& path) {
    QFile file;
    // The comma expression sets the name before the file is opened; for "-" the name stays empty
    // and the standard stream is used.
    const bool ok = path == QLatin1String("-")
                        ? file.open(stdin, QIODevice::ReadOnly)
                        : (file.setFileName(path), file.open(QIODevice::ReadOnly));
    if (!ok)
        throw InputError(QStringLiteral("%1: cannot be read: %2").arg(path, file.errorString()));
    QByteArray bytes;
    for (;;) {
        const QByteArray piece = file.read(1 << 20);
        // An empty piece means the end or a failure alike, which is why error() is looked at after
        // the loop.
        if (piece.isEmpty())
            break;
        bytes += piece;
        // Tested after each piece of at most 1 MiB, so input without a known size, such as a pipe,
        // is stopped soon after the limit.
        if (bytes.size() > MaxBytes)
            throw InputError(
                QStringLiteral("%1: larger than %2 MiB").arg(path).arg(MaxBytes >> 20));
    }
    if (file.error() != QFileDevice::NoError)
        throw InputError(QStringLiteral("%1: cannot be read: %2").arg(path, file.errorString()));
    return bytes;
}

qint64 lineOf(const QByteArray& bytes, qsizetype offset) {
    return 1 + bytes.left(offset).count('\n');
}

QString decodeChecked(const QString& path, const QByteArray& bytes) {
    const std::string_view view(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    // This must come before fromUtf8(), which would put replacement characters for ill-formed
    // bytes without a word. NUL is valid UTF-8 and so needs its own test below.
    const std::size_t bad = firstInvalidUtf8(view);
    if (bad != std::string_view::npos)
        throw inputError(path, lineOf(bytes, static_cast<qsizetype>(bad)),
                         QStringLiteral("not UTF-8 text"));
    const qsizetype nul = bytes.indexOf('\0');
    if (nul >= 0)
        throw inputError(path, lineOf(bytes, nul),
                         QStringLiteral("holds a NUL character, which no text has"));
    QString text = QString::fromUtf8(bytes);
    // A mark left in place would count as part of the first segment's text.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

// Walks the XML once as a stream. run() hands the tags to start() and end(), which keep track of
// the open segment; for a source or target of that segment start() calls readInline(), which reads
// on through its end tag, so run() does not see what is inside. An object serves for one run, as
// the segments are moved out at the end.
class XliffParser {
public:
    XliffParser(const QString& path, const QString& text) : m_path(path), m_reader(text) {}

    std::vector<TextSegment> run() {
        bool root = false;
        while (!m_reader.atEnd()) {
            switch (m_reader.readNext()) {
            // fail() and refuseEntity() do not return, so these cases need no break.
            case QXmlStreamReader::DTD:
                fail(QStringLiteral("has a DOCTYPE, which XLIFF files have none of"));
            case QXmlStreamReader::EntityReference:
                refuseEntity();
            case QXmlStreamReader::StartElement:
                if (!root) {
                    root = true;
                    if (m_reader.name() != QLatin1String("xliff"))
                        fail(
                            QStringLiteral("is not XLIFF (its root is <%1>)").arg(m_reader.name()));
                }
                start();
                break;
            case QXmlStreamReader::EndElement:
                end();
                break;
            default:
                break;
            }
        }
        // atEnd() is also true after an error, so the loop ends in the same way for broken or
        // cut-off XML and for a complete document.
        if (m_reader.hasError())
            fail(QStringLiteral("not well-formed XML: %1").arg(m_reader.errorString()));
        if (!root)
            fail(QStringLiteral("is not XLIFF (no element)"));
        return std::move(m_segments);
    }

private:
    [[noreturn]] void fail(const QString& message) const {
        throw inputError(m_path, m_reader.lineNumber(), message);
    }
    [[noreturn]] void refuseEntity() const {
        fail(QStringLiteral("reference to the entity &%1; refused (only the five of XML and "
                            "character references are read)")
                 .arg(m_reader.name()));
    }

    QString id() const { return m_reader.attributes().value(QStringLiteral("id")).toString(); }

    void start() {
        const QStringView n = m_reader.name();
        if (n == QLatin1String("trans-unit") || n == QLatin1String("unit")) {
            // A <trans-unit> is itself a segment and is opened at once; a <unit> only lends its id
            // to the <segment> elements inside it.
            m_unit = id();
            m_segmentInUnit = 0;
            if (n == QLatin1String("trans-unit"))
                open(m_unit);
        } else if (n == QLatin1String("alt-trans")) {
            ++m_alternatives; // a suggestion's source and target, not the unit's
        } else if (n == QLatin1String("segment")) {
            const QString segment = id();
            ++m_segmentInUnit;
            // Unit "u1" with segment "s2" gives "u1/s2". Segments without an id take the unit's
            // alone, so several may share it.
            open(segment.isEmpty() ? m_unit : m_unit + u'/' + segment);
        } else if (m_alternatives) {
        } else if (m_open && n == QLatin1String("source")) {
            // Taken before readInline(), which moves the reader on to the end tag, perhaps lines
            // further down.
            m_segments.back().line = m_reader.lineNumber();
            m_segments.back().source = readInline();
        } else if (m_open && n == QLatin1String("target")) {
            m_segments.back().target = readInline();
            // Set for an empty <target> too, which keeps it apart from a segment that has none.
            m_segments.back().hasTarget = true;
        }
    }

    void end() {
        const QStringView n = m_reader.name();
        // Once closed, a <source> outside the segments, as in an <ignorable>, is passed over.
        if (n == QLatin1String("trans-unit") || n == QLatin1String("segment"))
            m_open = false;
        else if (n == QLatin1String("alt-trans") && m_alternatives)
            --m_alternatives;
    }

    void open(const QString& segmentId) {
        TextSegment s;
        // The position stands in for a missing id: the third segment opened becomes "3".
        s.id = segmentId.isEmpty() ? QString::number(m_segments.size() + 1) : segmentId;
        m_segments.push_back(std::move(s));
        m_open = true;
    }

    // The text of a <source> or <target>: characters, those of inline markup, a <cp>'s
    // character; native codes and placeholders left out.
    QString readInline() {
        QString text;
        int skipping = 0; // depth inside a native code
        // Depth counts the elements open inside the source or target. In a<g>b</g><ph>x</ph>c the
        // <g> raises only the depth, the <ph> raises skipping as well, and the result is "abc".
        for (int depth = 0; !m_reader.atEnd();) {
            switch (m_reader.readNext()) {
            case QXmlStreamReader::Characters:
                if (!skipping)
                    text += m_reader.text();
                break;
            case QXmlStreamReader::EntityReference:
                refuseEntity();
            case QXmlStreamReader::StartElement: {
                ++depth;
                const QStringView n = m_reader.name();
                // Inside a native code each nested element raises skipping too, so that it falls
                // back to 0 only at the end tag of the outermost one.
                if (skipping || n == QLatin1String("ph") || n == QLatin1String("bpt") ||
                    n == QLatin1String("ept") || n == QLatin1String("it") ||
                    n == QLatin1String("sub"))
                    ++skipping;
                else if (n == QLatin1String("cp"))
                    text += codePoint();
                break;
            }
            case QXmlStreamReader::EndElement:
                // The comparison uses the depth before it is lowered: an end tag met at 0 is that
                // of the source or target itself.
                if (depth-- == 0)
                    return text;
                if (skipping)
                    --skipping;
                break;
            default:
                break;
            }
        }
        fail(QStringLiteral("not well-formed XML: %1").arg(m_reader.errorString()));
    }

    QString codePoint() const {
        bool ok = false;
        const uint c = m_reader.attributes().value(QStringLiteral("hex")).toUInt(&ok, 16);
        // A missing attribute is an empty string, which toUInt() refuses through ok. Surrogates
        // are no characters by themselves, and NUL is refused here as it is in the raw bytes.
        if (!ok || c == 0 || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            fail(QStringLiteral("<cp> with no character a text may hold"));
        const char32_t cp = c;
        return QString::fromUcs4(&cp, 1);
    }

    QString m_path;
    QXmlStreamReader m_reader;
    std::vector<TextSegment> m_segments;
    QString m_unit;
    int m_segmentInUnit = 0;
    int m_alternatives = 0;
    bool m_open = false;
};

// Ids and line numbers count the lines of the file, skipped ones included: with a blank second
// line, the third line's segment has the id "3".
std::vector<TextSegment> tsvSegments(const QString& text) {
    std::vector<TextSegment> segments;
    const QStringList lines = text.split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString line = lines.at(i);
        // Splitting at the line feed leaves the carriage return of a CRLF ending on the line,
        // where it would become part of the last field.
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (line.trimmed().isEmpty())
            continue;
        TextSegment s;
        s.line = i + 1;
        s.id = QString::number(i + 1);
        const qsizetype tab = line.indexOf(u'\t');
        s.source = tab < 0 ? line : line.left(tab);
        if (tab >= 0) {
            s.hasTarget = true;
            const qsizetype next = line.indexOf(u'\t', tab + 1);
            // For "a\tb\tc" tab is 1 and next is 3, so one character from 2 is taken, "b"; further
            // columns are ignored. A length of -1 takes the rest of the line.
            s.target = line.mid(tab + 1, next < 0 ? -1 : next - tab - 1);
        }
        // Holds until a first segment is kept, so blank lines may come before the heading. Further
        // down, the same two tags are ordinary text.
        if (segments.empty() && s.hasTarget && languageOfTag(s.source.trimmed()) &&
            languageOfTag(s.target.trimmed()))
            continue; // a heading: "en<TAB>de"
        segments.push_back(std::move(s));
    }
    return segments;
}

} // namespace

// A named format wins over the file's ending, and the ending over the content.
TextFormat textFormat(const QString& name, const QString& path, const QByteArray& start) {
    if (name == QLatin1String("text"))
        return TextFormat::Text;
    if (name == QLatin1String("xliff"))
        return TextFormat::Xliff;
    if (name == QLatin1String("tsv"))
        return TextFormat::Tsv;
    if (!name.isEmpty())
        throw UsageError(QStringLiteral("--format '%1' is none of text, xliff, tsv").arg(name));
    const QString lower = path.toLower();
    if (lower.endsWith(QLatin1String(".xlf")) || lower.endsWith(QLatin1String(".xliff")))
        return TextFormat::Xliff;
    if (lower.endsWith(QLatin1String(".tsv")))
        return TextFormat::Tsv;
    // Trimmed again after the byte order mark, as white space may stand on either side of it. A
    // file that begins with anything else, an XML comment for instance, counts as plain text.
    QByteArray head = start.left(512).trimmed();
    if (head.startsWith("\xEF\xBB\xBF"))
        head = head.mid(3).trimmed();
    if (head.startsWith("<?xml") || head.startsWith("<xliff"))
        return TextFormat::Xliff;
    return TextFormat::Text;
}

SegmentedText readSegments(const QString& path, const QString& formatName) {
    const QByteArray bytes = readAll(path);
    SegmentedText out;
    // Works on the raw bytes before they are checked, so an unknown format name is reported ahead
    // of any fault in the text.
    out.format = textFormat(formatName, path, bytes);
    const QString text = decodeChecked(path, bytes);
    switch (out.format) {
    case TextFormat::Text: {
        TextSegment whole;
        whole.source = text;
        out.segments.push_back(std::move(whole));
        break;
    }
    case TextFormat::Xliff:
        out.segments = XliffParser(path, text).run();
        break;
    case TextFormat::Tsv:
        out.segments = tsvSegments(text);
        break;
    }
    return out;
}

} // namespace tools::db
