/*
 * Writes the concepts a reader delivers as TBX or as CSV or tab-separated text, and counts what
 * was written. Both writers pull one concept at a time into a reused record, skip those with no
 * word in the chosen languages, and add the notes that belong to each. TBX goes through an XML
 * stream writer, the other through a line built in memory. Failures meet in writeFailed(), which
 * reads errno, so the code clears it before writing. Flushing the file is a separate step for the
 * caller.
 */
#include "tools/db/writers.h"

#include "tools/db/errors.h"
#include "tools/db/languagetags.h"

#include <QFileDevice>
#include <QSet>
#include <QXmlStreamWriter>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>

namespace tools::db {
namespace {

// Whether a spreadsheet would take a cell for a formula and run it ("=1+2", "+49", "-x", "@a").
bool formulaLike(const QByteArray& cell) {
    return !cell.isEmpty() && (cell[0] == '=' || cell[0] == '+' || cell[0] == '-' ||
                               cell[0] == '@' || cell[0] == '\t' || cell[0] == '\r');
}

// Quotes a cell where needed: say "hi" becomes "say ""hi""". The apostrophe goes on before the
// quoting and so ends up inside it: =1,2 becomes "'=1,2". Tab-separated cells get no apostrophe.
QByteArray field(const QString& text, char delimiter) {
    QByteArray bytes = text.toUtf8();
    if (delimiter == ',' && formulaLike(bytes)) // text, as the CSV-injection advice says
        bytes.prepend('\'');
    if (bytes.contains(delimiter) || bytes.contains('"') || bytes.contains('\n') ||
        bytes.contains('\r') || bytes.startsWith(' ') || bytes.endsWith(' ')) {
        // Doubled before the outer pair is added, which would otherwise be doubled as well.
        bytes.replace("\"", "\"\"");
        bytes = '"' + bytes + '"';
    }
    return bytes;
}

// Why `out` took no more: a write that filled the disk leaves no message on the device (the
// system's error is still in errno).
[[noreturn]] void writeFailed(QIODevice& out) {
    // Read first, since any later call may change it. Zero means that no system call has set it
    // since it was cleared.
    const int error = errno;
    const auto* file = qobject_cast<const QFileDevice*>(&out);
    // With no error on the file itself, the XML writer's refusal of the text is taken as the
    // cause.
    if (file && file->error() == QFileDevice::NoError)
        throw OutputError(QStringLiteral("the text could not be written as XML"));
    // errno is used only where the failure was one of writing or of resources, or where the device
    // is no file; otherwise the device's own message is given.
    if (error != 0 && (!file || file->error() == QFileDevice::WriteError ||
                       file->error() == QFileDevice::ResourceError))
        throw OutputError(QString::fromLocal8Bit(std::strerror(error)));
    throw OutputError(out.errorString());
}

// A term's text: a carriage return as a character reference, which an XML reader keeps (a raw
// one it turns into a line feed).
void writeTerm(QXmlStreamWriter& xml, const QString& word) {
    xml.writeStartElement(QStringLiteral("term"));
    // A word with a carriage return between "a" and "b" gives two parts with one reference between
    // them. At either end of a word it leaves an empty part, for which only the reference is
    // written.
    const QStringList parts = word.split(u'\r');
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i > 0)
            xml.writeEntityReference(QStringLiteral("#13"));
        if (!parts.at(i).isEmpty())
            xml.writeCharacters(parts.at(i));
    }
    xml.writeEndElement();
}

void write(QIODevice& out, const QByteArray& bytes) {
    // Cleared so that an error left by an earlier call is not reported as the reason for this one.
    errno = 0;
    if (out.write(bytes) != bytes.size())
        writeFailed(out);
}

QString placeOf(std::int64_t number, const store::Language& l) {
    return QStringLiteral("concept %1 (%2)").arg(number).arg(tagOf(l));
}

// Counts the ill-formed words of concept `c` in language `l`.
void countIllFormed(const store::ConceptWords& c, const store::Language& l, ExportCounts& counts) {
    const int n = c.illFormed[static_cast<std::size_t>(l.code)];
    // Must come before the count is raised: only while the total is 0 is this the first place.
    if (n > 0 && counts.illFormed == 0)
        counts.firstIllFormed = placeOf(c.number, l);
    counts.illFormed += n;
}

// Whether XML 1.0 can hold the character: not the C0 controls but tab and line breaks, nor
// U+FFFE and U+FFFF (a QString from UTF-8 holds no lone surrogate).
bool xmlCanHold(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 0x20 || u == '\t' || u == '\n' || u == '\r') && u != 0xFFFE && u != 0xFFFF;
}

// `text` with a space for each character XML cannot hold; whether there was any.
bool makeXmlText(QString& text) {
    // The test looks at UTF-16 units, and surrogates pass it, so a character beyond U+FFFF stays
    // whole.
    if (std::all_of(text.begin(), text.end(), xmlCanHold))
        return false;
    std::replace_if(text.begin(), text.end(), std::not_fn(xmlCanHold), u' ');
    return true;
}

} // namespace

// Language and word together choose the level: both empty for the concept's notes, an empty word
// for the language's, both given for those of one term. The match is exact, so the word must be
// passed as the dictionary stores it.
void writeTbxNotes(QXmlStreamWriter& xml, const QList<store::Note>& notes, const QString& language,
                   const QString& word) {
    // termNote first, as a term's section has them before its descrip and note.
    for (const store::Note& n : notes)
        if (n.language == language && n.word == word &&
            (n.kind == QLatin1String("termType") ||
             n.kind == QLatin1String("administrativeStatus"))) {
            xml.writeStartElement(QStringLiteral("termNote"));
            xml.writeAttribute(QStringLiteral("type"), n.kind);
            xml.writeCharacters(n.text);
            xml.writeEndElement();
        }
    for (const store::Note& n : notes) {
        if (n.language != language || n.word != word || n.kind == QLatin1String("termType") ||
            n.kind == QLatin1String("administrativeStatus"))
            continue;
        if (n.kind == QLatin1String("note")) {
            xml.writeTextElement(QStringLiteral("note"), n.text);
        } else {
            xml.writeStartElement(QStringLiteral("descrip"));
            xml.writeAttribute(QStringLiteral("type"), n.kind);
            xml.writeCharacters(n.text);
            xml.writeEndElement();
        }
    }
}

ExportCounts writeTbx(QIODevice& out, store::ConceptReader& reader,
                      const QList<const store::Language*>& languages, bool version3,
                      const QString& title, Progress& progress, const QString& idPrefix,
                      const ConceptNotes& notes) {
    // The XML writer writes to the device directly and not through write(), so errno is cleared
    // here, once for the whole export.
    errno = 0;
    QXmlStreamWriter xml(&out);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(1);
    xml.writeStartDocument();
    if (version3) {
        xml.writeStartElement(QStringLiteral("tbx"));
        xml.writeDefaultNamespace(QStringLiteral("urn:iso:std:iso:30042:ed-2"));
        xml.writeAttribute(QStringLiteral("type"), QStringLiteral("TBX-Basic"));
        xml.writeAttribute(QStringLiteral("style"), QStringLiteral("dca"));
    } else {
        // A document type has to stand before the root element.
        xml.writeDTD(QStringLiteral("<!DOCTYPE martif SYSTEM \"TBXcoreStructV02.dtd\">"));
        xml.writeStartElement(QStringLiteral("martif"));
        xml.writeAttribute(QStringLiteral("type"), QStringLiteral("TBX-Basic"));
    }
    xml.writeAttribute(QStringLiteral("xml:lang"), QStringLiteral("en"));
    xml.writeStartElement(version3 ? QStringLiteral("tbxHeader") : QStringLiteral("martifHeader"));
    xml.writeStartElement(QStringLiteral("fileDesc"));
    xml.writeStartElement(QStringLiteral("sourceDesc"));
    QString shownTitle = title; // it names the dictionary's file
    // A change to the title is not counted; counts.changed is for words alone.
    makeXmlText(shownTitle);
    xml.writeTextElement(QStringLiteral("p"), shownTitle);
    // These three close sourceDesc, fileDesc and the header, leaving the root open for the text.
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeStartElement(QStringLiteral("text"));
    xml.writeStartElement(QStringLiteral("body"));

    ExportCounts counts;
    store::ConceptWords c;
    while (reader.next(c)) {
        bool any = false;
        for (const store::Language* l : languages)
            any = any || !c.words[static_cast<std::size_t>(l->code)].isEmpty();
        // Decided before the entry is begun, as a started element cannot be taken back from the
        // stream.
        if (!any)
            continue;
        xml.writeStartElement(version3 ? QStringLiteral("conceptEntry")
                                       : QStringLiteral("termEntry"));
        xml.writeAttribute(QStringLiteral("id"), idPrefix + QString::number(c.number));
        // value() gives an empty list for a concept without notes, so nothing need be tested.
        const QList<store::Note> mine = notes.value(c.number);
        writeTbxNotes(xml, mine, QString(), QString());
        for (const store::Language* l : languages) {
            const QStringList& words = c.words[static_cast<std::size_t>(l->code)];
            if (words.isEmpty())
                continue;
            xml.writeStartElement(version3 ? QStringLiteral("langSec") : QStringLiteral("langSet"));
            xml.writeAttribute(QStringLiteral("xml:lang"), tagOf(*l));
            writeTbxNotes(xml, mine, tagOf(*l), QString());
            for (const QString& stored : words) {
                // Changed on a copy: the notes below are matched against the stored word and would
                // not be found by the altered one.
                QString w = stored;
                // The count goes up only when the word was altered, and the comparison sees the
                // value before that, so the place is noted once, for the first.
                if (makeXmlText(w) && counts.changed++ == 0)
                    counts.firstChanged = placeOf(c.number, *l);
                xml.writeStartElement(version3 ? QStringLiteral("termSec") : QStringLiteral("tig"));
                writeTerm(xml, w);
                writeTbxNotes(xml, mine, tagOf(*l), stored);
                xml.writeEndElement();
            }
            xml.writeEndElement();
            counts.words[static_cast<std::size_t>(l->code)] += words.size();
            countIllFormed(c, *l, counts);
        }
        xml.writeEndElement();
        ++counts.concepts;
        progress.update(reader.rowsRead(), reader.rows());
        // Tested after each entry, so a full disk ends the export early and not after the whole
        // dictionary has been read.
        if (xml.hasError())
            writeFailed(out);
    }
    // Closes the elements still open, body, text and the root. This writes too, hence one more
    // test for errors.
    xml.writeEndDocument();
    if (xml.hasError())
        writeFailed(out);
    return counts;
}

// The heading and each row must keep the same order of cells: the id, the languages as given, then
// the note columns.
ExportCounts writeDelimited(QIODevice& out, store::ConceptReader& reader,
                            const QList<const store::Language*>& languages, bool tabs,
                            Progress& progress, const ConceptNotes& notes) {
    const char delimiter = tabs ? '\t' : ',';
    const QByteArray end = tabs ? "\n" : "\r\n";
    // CSV starts with a byte order mark, by which spreadsheets recognise UTF-8, and ends its lines
    // with CRLF as is usual for it.
    QByteArray line = tabs ? QByteArray("id") : QByteArray("\xEF\xBB\xBFid");
    for (const store::Language* l : languages)
        line += delimiter + tagOf(*l).toLatin1();
    // A column for each kind of note the dictionary has: of the concept ("definition"), then of
    // each language's words ("definition (en)"); several notes of a cell one a line.
    QList<std::pair<QString, QString>> columns; // language, kind
    QSet<std::pair<QString, QString>> present;
    // All notes are looked through in advance, because the heading is written before the first
    // concept is read.
    for (const QList<store::Note>& list : notes)
        for (const store::Note& n : list)
            if (n.word.isEmpty()) // a word's notes have no column (TBX keeps them)
                present.insert({n.language, n.kind});
    // The empty tag stands for the concept's own notes and puts their columns first.
    QStringList tags{QString()};
    for (const store::Language* l : languages)
        tags << tagOf(*l);
    // With en and de exported, and definitions present for concepts and for de only, the heading
    // reads id, en, de, definition, definition (de). Notes in a language that is not exported get
    // no column.
    for (const QString& tag : tags)
        for (const QString& kind : store::noteKinds())
            if (present.contains({tag, kind})) {
                columns.append({tag, kind});
                line += delimiter +
                        (tag.isEmpty() ? kind : QStringLiteral("%1 (%2)").arg(kind, tag)).toUtf8();
            }
    write(out, line + end);
    ExportCounts counts;
    store::ConceptWords c;
    while (reader.next(c)) {
        line = QByteArray::number(c.number);
        bool any = false;
        for (const store::Language* l : languages) {
            const QStringList& words = c.words[static_cast<std::size_t>(l->code)];
            line += delimiter + field(words.join(u'|'), delimiter);
            counts.words[static_cast<std::size_t>(l->code)] += words.size();
            countIllFormed(c, *l, counts);
            any = any || !words.isEmpty();
        }
        // The row begun above is dropped unwritten; the next concept starts the line afresh.
        if (!any)
            continue;
        if (!columns.isEmpty()) {
            const QList<store::Note> mine = notes.value(c.number);
            for (const auto& [tag, kind] : columns) {
                QStringList texts;
                for (const store::Note& n : mine)
                    if (n.language == tag && n.kind == kind && n.word.isEmpty())
                        texts << n.text;
                // Written even when no note matches: the empty cell keeps the later columns in
                // their places.
                line += delimiter + field(texts.join(u'\n'), delimiter);
            }
        }
        write(out, line + end);
        ++counts.concepts;
        progress.update(reader.rowsRead(), reader.rows());
    }
    return counts;
}

// A file holds back written bytes in a buffer, so a full disk may show only here. Call it after
// the last write, before the output is taken as complete.
void flushFile(QFileDevice& out) {
    errno = 0;
    if (!out.flush())
        writeFailed(out);
}

} // namespace tools::db
