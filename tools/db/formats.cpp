#include "tools/db/formats.h"

#include "tools/db/accessreader.h"
#include "tools/db/errors.h"

#include <QFile>
#include <QFileInfo>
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

Format detectFormat(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw inputError(path, 0, file.errorString());
    const QByteArray head = file.read(64 * 1024);
    if (looksLikeAccess(head))
        return Format::Access;
    QByteArray text = head;
    if (text.startsWith("\xEF\xBB\xBF"))
        text.remove(0, 3);
    if (file.atEnd() && text.trimmed().isEmpty()) // of no format at all
        throw inputError(path, 0, QStringLiteral("the file is empty"));
    if (text.trimmed().startsWith('<')) {
        // The root element's name; the DTD is not read, entities not expanded.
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
    // UTF-16 text: look at its first line as text.
    if (text.startsWith("\xFF\xFE") || text.startsWith("\xFE\xFF")) {
        const bool little = text.startsWith("\xFF\xFE");
        for (qsizetype i = 2; i + 1 < text.size(); i += 2) {
            const char c = little ? text[i] : text[i + 1], other = little ? text[i + 1] : text[i];
            if (other == 0 && c == '\t')
                return Format::Tsv;
            if (other == 0 && c == '\n')
                break;
        }
        return Format::Csv;
    }
    // The first line that is not a comment decides.
    for (const QByteArray& line : text.split('\n'))
        if (!line.startsWith('#') && !line.trimmed().isEmpty())
            return line.contains('\t') ? Format::Tsv : Format::Csv;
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
