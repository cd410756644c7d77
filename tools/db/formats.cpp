#include "tools/db/formats.h"

#include "tools/db/accessreader.h"
#include "tools/db/errors.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QXmlStreamReader>

namespace tools::db {

Format parseFormat(const QString& name, bool forReading) {
    const QString n = name.toLower();
    if (n == QLatin1String("tbx"))
        return Format::Tbx;
    if (n == QLatin1String("csv"))
        return Format::Csv;
    if (n == QLatin1String("tsv"))
        return Format::Tsv;
    if (forReading && n == QLatin1String("access"))
        return Format::Access;
    if (!forReading && n == QLatin1String("tbx3"))
        return Format::Tbx3;
    if (!forReading && n == QLatin1String("omegat"))
        return Format::OmegaT;
    if (!forReading && n == QLatin1String("tab"))
        return Format::Tab;
    throw UsageError(
        QStringLiteral("'%1' is not a format; %2")
            .arg(name, forReading
                           ? QStringLiteral("import reads access, tbx, csv, tsv")
                           : QStringLiteral("export writes tbx, tbx3, csv, tsv, omegat, tab")));
}

QString formatName(Format f) {
    switch (f) {
    case Format::Access:
        return QStringLiteral("Access");
    case Format::Tbx:
        return QStringLiteral("TBX");
    case Format::Tbx3:
        return QStringLiteral("TBX v3");
    case Format::Csv:
        return QStringLiteral("CSV");
    case Format::Tsv:
        return QStringLiteral("TSV");
    case Format::OmegaT:
        return QStringLiteral("OmegaT glossary");
    case Format::Tab:
        return QStringLiteral("tabfile");
    }
    return {};
}

namespace {

// The beginning of a text file as text: UTF-8 (a BOM dropped) or UTF-16 with a BOM, or without
// one when it starts with an ASCII character (every other byte NUL).
QString textOfHead(const QByteArray& head) {
    const bool littleMark = head.startsWith("\xFF\xFE"), bigMark = head.startsWith("\xFE\xFF");
    const bool little = littleMark || (head.size() >= 2 && head[0] != 0 && head[1] == 0);
    const bool big = bigMark || (head.size() >= 2 && head[0] == 0 && head[1] != 0);
    if (!little && !big)
        return QString::fromUtf8(head.startsWith("\xEF\xBB\xBF") ? head.mid(3) : head);
    QString text;
    for (qsizetype i = littleMark || bigMark ? 2 : 0; i + 1 < head.size(); i += 2) {
        const auto lo = static_cast<unsigned char>(head[little ? i : i + 1]);
        const auto hi = static_cast<unsigned char>(head[little ? i + 1 : i]);
        text += QChar(static_cast<char16_t>(hi << 8 | lo));
    }
    return text;
}

} // namespace

Format detectFormat(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw inputError(path, 0, file.errorString());
    const QByteArray head = file.read(64 * 1024);
    if (looksLikeAccess(head))
        return Format::Access;
    const QString text = textOfHead(head);
    if (file.atEnd() && text.trimmed().isEmpty()) // of no format at all
        throw inputError(path, 0, QStringLiteral("the file is empty"));
    if (text.trimmed().startsWith(u'<')) {
        // The root element's name; the DTD is not read, entities not expanded. The XML reader
        // finds the encoding itself (a BOM, or the bytes of "<?xml").
        QXmlStreamReader reader(head);
        while (!reader.atEnd()) {
            const auto token = reader.readNext();
            if (token == QXmlStreamReader::StartElement) {
                if (reader.name() == u"martif" || reader.name() == u"tbx")
                    return Format::Tbx;
                throw inputError(path, reader.lineNumber(),
                                 QStringLiteral("XML whose root element is <%1>, not a TBX file")
                                     .arg(reader.name()));
            }
            if (token == QXmlStreamReader::DTD || reader.hasError())
                break;
        }
        return Format::Tbx; // the TBX reader names what is wrong with it
    }
    // The first line that is not a comment decides; a line ends in LF, CRLF or CR alone.
    for (const QString& line : text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n"))))
        if (!line.startsWith(u'#') && !line.trimmed().isEmpty())
            return line.contains(u'\t') ? Format::Tsv : Format::Csv;
    return Format::Csv;
}

Format formatOfTarget(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("tbx"))
        return Format::Tbx;
    if (suffix == QLatin1String("csv"))
        return Format::Csv;
    if (suffix == QLatin1String("tsv") || suffix == QLatin1String("tab"))
        return Format::Tsv;
    throw UsageError(QStringLiteral("cannot tell the format of %1 from its name; name it .tbx, "
                                    ".csv, .tsv or .tab (TSV), or give --format (omegat and tab "
                                    "write the glossaries of OmegaT and StarDict's tabfile)")
                         .arg(path));
}

} // namespace tools::db
