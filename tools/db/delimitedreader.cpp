/*
 * Turns text with tab, comma or semicolon between its cells into concepts, one for each record,
 * and hands them to a ConceptSink. readDelimited() passes over leading comments and blank lines,
 * settles the delimiter, and feeds the rest in pieces to RecordParser, which calls back with each
 * complete record. The first record becomes the Header unless the options name the columns, and
 * the header decides how the cells of later records are read. One SourceConcept is refilled for
 * each record, so the sink must take what it needs before take() returns. Bad input ends the
 * reading with an exception, when earlier concepts have already gone to the sink.
 */
#include "tools/db/delimitedreader.h"

#include "tools/db/errors.h"
#include "tools/db/languagetags.h"
#include "tools/db/textinput.h"

#include <QRegularExpression>
#include <QSet>

#include <limits>
#include <string>
#include <vector>

namespace tools::db {
namespace {

constexpr std::size_t MaxFieldBytes = 1 << 20; // longer than any term: a quote left open

// Term is a column headed by any language, also one the dictionary does not hold; of a Skip column
// only the heading is passed on, where a cell has something in it.
enum class Column { Skip, Id, Term, Note };

// Kinds and names have an entry for each column. Notes reaches only as far as the last Note
// column, so it may be indexed for columns of that kind alone.
struct Header {
    std::vector<Column> kinds;
    std::vector<std::pair<QString, QString>> notes; // of a Note column: language tag, kind
    QStringList names;                              // as written
};

// Splits UTF-8 text into records and fields, piece by piece, keeping where each record began.
class RecordParser {
public:
    RecordParser(const QString& name, char delimiter) : m_name(name), m_delimiter(delimiter) {}

    // Feeds bytes; calls `record(fields, line)` for every complete record.
    template <typename F> void feed(std::string_view bytes, bool last, F&& record) {
        // All state is in members, so a piece may end anywhere, even inside a CRLF or between the
        // two halves of a doubled quote.
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            const char c = bytes[i];
            // Kept apart from m_line, which moves on inside a quoted field of several lines, while
            // errors and callbacks name the line where the record began.
            if (m_atRecordStart) {
                m_recordLine = m_line;
                m_atRecordStart = false;
            }
            switch (m_state) {
            case State::FieldStart:
                // Only a quote that is the first byte of a field opens a quoted one. Later in a
                // plain field it is text, so 5" pipe stays as written.
                if (c == '"') {
                    m_state = State::Quoted;
                    m_quotedField = true;
                    m_raw.assign(1, '"');
                    continue;
                }
                // The byte itself is still to be handled, and may already be the delimiter or line
                // end that closes an empty field.
                m_state = State::Plain;
                [[fallthrough]];
            case State::Plain:
                if (const std::size_t run = ordinaryRun(bytes, i); run > 0) {
                    append(bytes.substr(i, run)); // the bytes up to the next that matters
                    i += run - 1;
                } else if (c == m_delimiter) {
                    endField();
                } else if (c == '\n') {
                    endRecord(record);
                } else if (c == '\r') {
                    // The record is not ended yet, as an LF that belongs to this CR may be the
                    // first byte of the next piece.
                    m_state = State::CarriageReturn;
                } else {
                    append(c);
                }
                break;
            case State::CarriageReturn: // CRLF, or a CR alone as old Mac files end lines
                endRecord(record);
                // In "a\rb" the record "a" ends when "b" is seen, and the step back has "b" read
                // again as the start of the next. At the first byte of a piece the index wraps
                // below 0, and the loop's increment brings it back to 0.
                if (c != '\n')
                    --i; // the first byte of the next record
                break;
            case State::Quoted:
                // This may be the closing quote or the first half of a doubled one; the next byte
                // tells.
                if (c == '"') {
                    m_state = State::QuoteInQuoted;
                    m_raw.push_back(c);
                } else if (const std::size_t run = quotedRun(bytes, i); run > 0) {
                    append(bytes.substr(i, run));
                    m_raw.append(bytes.substr(i, run));
                    i += run - 1;
                } else {
                    // The run above stops at line ends so that each is counted here; without it
                    // later errors would name too low a line.
                    if (c == '\n')
                        ++m_line;
                    append(c);
                    m_raw.push_back(c);
                }
                break;
            case State::QuoteInQuoted:
                // A doubled quote puts one quote in the field and both in m_raw: "a ""b""" becomes
                // a "b".
                if (c == '"') {
                    append('"');
                    m_raw.push_back(c);
                    m_state = State::Quoted;
                } else if (c == m_delimiter) {
                    endField();
                } else if (c == '\n') {
                    endRecord(record);
                } else if (c == '\r') {
                    m_state = State::CarriageReturn;
                } else if (m_delimiter == '\t' && m_raw.find('\n') == std::string::npos) {
                    // TSV: a cell that only begins with a quote ("four freedoms" (informal)) is
                    // text as it stands, quotes and all.
                    m_field = m_raw;
                    // The field goes on as a plain one, and the byte that showed this is read
                    // again. With "four" (x) the field is "four" with its quotes, then the rest is
                    // added up to the next tab. A cell that already ran over a line end is not
                    // treated so and is an error.
                    m_quotedField = false;
                    m_state = State::Plain;
                    --i;
                } else {
                    throw inputError(m_name, m_recordLine,
                                     QStringLiteral("text after the closing quote of a field "
                                                    "(a quote inside a quoted field is doubled)"));
                }
                break;
            }
        }
        // The last line may lack its line end, so an unfinished record is closed here. A last
        // record of just "" has an empty field, and only m_quotedField shows that there is one.
        if (last) {
            if (m_state == State::Quoted)
                throw inputError(m_name, m_recordLine,
                                 QStringLiteral("a quoted field is never closed"));
            if (!m_atRecordStart && (!m_fields.empty() || !m_field.empty() || m_quotedField))
                endRecord(record);
        }
    }

    qint64 line() const { return m_line; }

private:
    enum class State { FieldStart, Plain, CarriageReturn, Quoted, QuoteInQuoted };

    // How many bytes from `i` on are ordinary field text (no delimiter, line end or quote).
    std::size_t ordinaryRun(std::string_view bytes, std::size_t i) const {
        std::size_t j = i;
        while (j < bytes.size() && bytes[j] != m_delimiter && bytes[j] != '\n' && bytes[j] != '\r')
            ++j;
        return j - i;
    }
    static std::size_t quotedRun(std::string_view bytes, std::size_t i) {
        std::size_t j = i;
        while (j < bytes.size() && bytes[j] != '"' && bytes[j] != '\n')
            ++j;
        return j - i;
    }
    void append(std::string_view run) {
        // Tested before the bytes are added, so an open quote in a large file stops at 1048576
        // bytes instead of taking in the rest of the file.
        if (m_field.size() + run.size() > MaxFieldBytes)
            throw inputError(m_name, m_recordLine,
                             QStringLiteral("a field longer than %1 bytes (a quote left open?)")
                                 .arg(MaxFieldBytes));
        m_field.append(run);
    }
    void append(char c) { append(std::string_view(&c, 1)); }
    void endField() {
        m_fields.push_back(std::move(m_field));
        // A string that was moved from has no certain content, so it is emptied before the next
        // field is added to it.
        m_field.clear();
        m_quotedField = false;
        m_state = State::FieldStart;
    }
    template <typename F> void endRecord(F&& record) {
        // The last field has no delimiter after it and is closed here, so a record has at least
        // one field; a blank line gives one empty field.
        endField();
        // The callback gets the fields themselves and may move text out of them, as they are
        // cleared right after.
        record(m_fields, m_recordLine);
        m_fields.clear();
        ++m_line;
        m_atRecordStart = true;
    }

    QString m_name;
    char m_delimiter;
    State m_state = State::FieldStart;
    std::string m_field;
    std::string m_raw; // a quoted field's bytes as they stand, quotes and all
    std::vector<std::string> m_fields;
    bool m_quotedField = false;
    bool m_atRecordStart = true;
    qint64 m_line = 1;
    qint64 m_recordLine = 1;
};

// A CSV cell that a spreadsheet's formula sign follows a quote in ("'=1+2"): the quote is what
// the export (and the CSV-injection advice) put there to keep the cell text.
bool isFormulaGuard(const std::string& cell) {
    // A lone quote is a cell of its own and stays. "'-5" has a guard, "'tis" has none.
    return cell.size() > 1 && cell[0] == '\'' &&
           (cell[1] == '=' || cell[1] == '+' || cell[1] == '-' || cell[1] == '@' ||
            cell[1] == '\t' || cell[1] == '\r');
}

QString cellText(const std::string& cell) {
    return QString::fromUtf8(cell.data(), static_cast<qsizetype>(cell.size()));
}

// The encoding a spreadsheet most likely wrote a cell of this column in: Central European for
// Hungarian and Polish, Western for the other languages; either when the column is not known.
QString likelyEncoding(const Header* header, std::size_t column) {
    // The heading of a Term column is a language tag even if the file gave the language's name,
    // because readHeader() puts the tag in its place. A language the dictionary does not hold
    // falls through to the answer that names both.
    if (header && column < header->kinds.size() && header->kinds[column] == Column::Term)
        if (const store::Language* l =
                languageOfTag(header->names.at(static_cast<qsizetype>(column))))
            return l->code == store::LanguageCode::HU || l->code == store::LanguageCode::PL
                       ? QStringLiteral("windows-1250")
                       : QStringLiteral("windows-1252");
    return QStringLiteral("windows-1252 (Western European) or windows-1250 (Central European)");
}

void checkUtf8(const QString& name, qint64 line, const std::vector<std::string>& fields,
               const TextInput& input, const Header* header) {
    // The message asks for the file's encoding, so the test is made only where the input counts as
    // UTF-8.
    if (!input.isUtf8())
        return;
    for (std::size_t f = 0; f < fields.size(); ++f) {
        // The first bad byte of the cell is shown in hex with the cell counted from 1, so a byte
        // E9 in the second cell reads "0xe9 in cell 2". The cast is needed because char may be
        // signed.
        const std::size_t bad = firstInvalidUtf8(fields[f]);
        if (bad != std::string::npos)
            throw inputError(
                name, line,
                QStringLiteral("not UTF-8 (byte 0x%1 in cell %2); name the file's encoding, "
                               "e.g. --encoding %3")
                    .arg(static_cast<unsigned char>(fields[f][bad]), 2, 16, QLatin1Char('0'))
                    .arg(f + 1)
                    .arg(likelyEncoding(header, f)));
        // NUL is valid UTF-8 and passes the test above, yet plain Latin text in UTF-16 has one in
        // every other byte.
        if (fields[f].find('\0') != std::string::npos)
            throw inputError(name, line,
                             QStringLiteral("a NUL byte in cell %1: this is no text file, or "
                                            "UTF-16 without a byte order mark")
                                 .arg(f + 1));
    }
}

// A column of notes: "definition", "note", "domain", "subject" or "subjectField", of the concept
// or, with a language's tag after it ("definition (en)", "note-de"), of that language's words.
// Its language tag and kind; the kind empty for any other column.
std::pair<QString, QString> noteColumn(const QString& cell) {
    // Group 1 is the kind, group 2 a tag in brackets, group 3 a tag after a space, hyphen or
    // underscore. "definition (en-GB)" fills group 2 and "note-de" group 3; only the form in
    // brackets takes a tag with further parts.
    static const QRegularExpression pattern(
        QStringLiteral("^(definition|note|domain|subject|subjectfield)(?:\\s*[(\\[]\\s*([A-Za-z]"
                       "{2,3}(?:[-_][A-Za-z0-9]{2,8})*)\\s*[)\\]]|[\\s_-]+([A-Za-z]{2,3}))?$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = pattern.match(cell);
    if (!m.hasMatch())
        return {};
    const QString word = m.captured(1).toLower();
    const QString kind = word == QLatin1String("definition") ? QStringLiteral("definition")
                         : word == QLatin1String("note")     ? QStringLiteral("note")
                                                             : QStringLiteral("subjectField");
    // With neither group filled the tag is empty, which marks a note of the concept as a whole.
    const QString tag = m.captured(2).isEmpty() ? m.captured(3) : m.captured(2);
    return {tag, kind};
}

// The order of the tests decides: "id" is also the language tag of Indonesian, so it is tried
// before tags, and names of languages come after them. Each cell adds exactly one kind, which
// later lets a cell's index in a record find its column.
Header readHeader(const QString& name, qint64 line, const std::vector<std::string>& fields) {
    Header h;
    QSet<QString> languages;
    bool haveId = false, haveOurs = false;
    for (const std::string& f : fields) {
        const QString cell = cellText(f).trimmed();
        h.names << cell;
        if (cell.compare(QLatin1String("id"), Qt::CaseInsensitive) == 0) {
            if (haveId)
                throw inputError(name, line, QStringLiteral("the header names 'id' twice"));
            haveId = true;
            h.kinds.push_back(Column::Id);
        } else if (const auto note = noteColumn(cell); !note.second.isEmpty()) {
            h.kinds.push_back(Column::Note);
            // Resized to the column just added, so the last entry has this column's index and the
            // columns between get empty pairs. For id, en, note the pair is at index 2.
            h.notes.resize(h.kinds.size());
            h.notes.back() = note;
        } else if (looksLikeLanguageTag(cell)) {
            const store::Language* l = languageOfTag(cell);
            // The dictionary's languages are compared by their column, so two tags for one
            // language count as a repetition; other tags are compared as written, letter case
            // aside.
            const QString key = l ? l->column() : cell.toLower();
            if (languages.contains(key))
                throw inputError(
                    name, line,
                    QStringLiteral("the header names the language of '%1' twice").arg(cell));
            languages << key;
            // Columns of other languages are terms too, but a header with nothing else is refused
            // below.
            haveOurs = haveOurs || l;
            h.kinds.push_back(Column::Term);
        } else if (bool conflict = false;
                   const store::Language* l = languageOfName(cell, &conflict)) {
            if (languages.contains(l->column()))
                throw inputError(
                    name, line,
                    QStringLiteral("the header names the language of '%1' twice").arg(cell));
            languages << l->column();
            haveOurs = true;
            // The name gives way to the tag, so terms from this column carry a tag like those of
            // columns headed by one.
            h.names.back() = tagOf(*l);
            h.kinds.push_back(Column::Term);
        } else if (conflict) {
            // The flag belongs to the condition before and is still in scope here; it is looked at
            // only when no language was found.
            throw inputError(name, line,
                             QStringLiteral("the header cell '%1' names two languages").arg(cell));
        } else {
            h.kinds.push_back(Column::Skip);
        }
    }
    if (!haveOurs)
        throw inputError(name, line,
                         QStringLiteral("the header names none of the languages en, de, fr, hu, "
                                        "nl, pl (it reads: %1)")
                             .arg(h.names.join(QLatin1String(" | ")).left(200)));
    return h;
}

std::optional<std::int64_t> conceptNumber(const QString& name, qint64 line, const QString& cell) {
    const QString t = cell.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    bool ok = false;
    const qlonglong n = t.toLongLong(&ok);
    // Takes an optional sign and digits only. A number too long for 64 bits fails the conversion
    // and is reported as no concept number, while 3000000000 passes here and is refused as too
    // large below.
    static const QRegularExpression digits(QStringLiteral("^[-+]?[0-9]+$"));
    if (!ok || !digits.match(t).hasMatch())
        throw inputError(name, line,
                         QStringLiteral("'%1' is not a concept number (the id column holds "
                                        "whole numbers)")
                             .arg(t.left(80)));
    if (n > std::numeric_limits<std::int32_t>::max())
        throw inputError(name, line,
                         QStringLiteral("concept number %1 is larger than a dictionary holds "
                                        "(2147483647)")
                             .arg(n));
    if (n <= 0)
        return std::nullopt; // 0 and below number no concept: a new number is given
    return n;
}

// The common case, plain digits of a number that fits, read from the bytes; anything else
// (signs, spaces, other text, overflow) as conceptNumber() reads it.
std::optional<std::int64_t> conceptNumber(const QString& name, qint64 line,
                                          const std::string& cell) {
    // Nine digits make at most 999999999, below 2147483647, so neither overflow nor range needs a
    // test. Ten digits may be too large and go the slower way.
    if (!cell.empty() && cell.size() <= 9 &&
        cell.find_first_not_of("0123456789") == std::string::npos) {
        std::int64_t n = 0;
        for (char c : cell)
            n = n * 10 + (c - '0');
        return n > 0 ? std::optional<std::int64_t>(n) : std::nullopt;
    }
    // The text is a QString, so this calls the other overload and not itself.
    return conceptNumber(name, line, cellText(cell));
}

// Blank means spaces and tabs only, in all fields; a record of several empty cells is blank too,
// which is why the caller also looks at their number.
bool isBlank(const std::vector<std::string>& fields) {
    for (const std::string& f : fields)
        if (f.find_first_not_of(" \t") != std::string::npos)
            return false;
    return true;
}

} // namespace

// Counts only outside quotes. One tab is enough for TSV; otherwise semicolons must outnumber
// commas, and a tie, also a line with neither, gives a comma. In id;en;"a,b" there are two
// semicolons and no comma that counts.
char detectDelimiter(std::string_view line) {
    int tabs = 0, semicolons = 0, commas = 0;
    bool quoted = false;
    for (char c : line) {
        if (c == '"')
            quoted = !quoted;
        else if (!quoted)
            tabs += c == '\t', semicolons += c == ';', commas += c == ',';
    }
    if (tabs > 0)
        return '\t';
    return semicolons > commas ? ';' : ',';
}

// A delimiter of 0 is chosen from the first line that is neither blank nor a comment; any other is
// used as given. The one used is returned with the input's name.
DelimitedInfo readDelimited(QIODevice& device, const QString& name, const ReadOptions& options,
                            char delimiter, ConceptSink& sink) {
    TextInput input(device, options.encoding);
    const qint64 total = device.size();
    std::string buffer;
    qint64 line = 1;
    bool more = true;
    // The search for the header calls this with unread text still in the buffer and goes on from
    // start, so new text must be added behind it; the feeding loop empties the buffer first.
    auto fill = [&] {
        try {
            more = input.read(buffer);
        } catch (const InputError& e) {
            throw inputError(name, line, e.message());
        }
    };

    // Comments and blank lines before the header, then the header line, to choose the delimiter.
    // A line ends in LF, CRLF or CR alone.
    std::size_t start = 0;
    for (;;) {
        std::size_t eol = buffer.find_first_of("\r\n", start);
        // A CR that ends what was read may be the first half of a CRLF.
        while ((eol == std::string::npos || (buffer[eol] == '\r' && eol + 1 == buffer.size())) &&
               more) {
            // The buffer is empty at first, so this loop does the first read as well.
            fill();
            eol = buffer.find_first_of("\r\n", start);
        }
        const std::string_view text(buffer.data() + start,
                                    (eol == std::string::npos ? buffer.size() : eol) - start);
        if (text.empty() && eol == std::string::npos)
            throw inputError(name, 0, QStringLiteral("the file holds no header line"));
        // A line that begins with # is a comment only up to here; after the first line that
        // counts, such lines are records like others.
        if (!text.empty() && text[0] != '#' && text.find_first_not_of(" \t") != text.npos) {
            if (!delimiter)
                delimiter = detectDelimiter(text);
            break;
        }
        if (eol == std::string::npos) // comments to the end
            throw inputError(name, 0, QStringLiteral("the file holds no header line"));
        start = eol + 1;
        // Passes the LF of a CRLF as well, which would otherwise look like a blank line and be
        // counted.
        if (buffer[eol] == '\r' && start < buffer.size() && buffer[start] == '\n')
            ++start;
        ++line;
    }
    // The line found stays in the buffer, as the parser reads it again: as the header, or as the
    // first record when the options name the columns.
    buffer.erase(0, start);

    RecordParser parser(name, delimiter);
    Header header;
    bool haveHeader = false;
    if (!options.columns.isEmpty()) { // the file has no header line: the options name them
        std::vector<std::string> names;
        for (const QString& column : options.columns)
            names.push_back(column.toStdString());
        header = readHeader(name, 0, names);
        haveHeader = true;
    }
    SourceConcept c; // reused from line to line
    auto record = [&](std::vector<std::string>& fields, qint64 at) {
        const qint64 where = at + line - 1;
        // Comes before the header is read, so its names are made from tested text; there is no
        // header yet to suggest an encoding from.
        checkUtf8(name, where, fields, input, haveHeader ? &header : nullptr);
        if (!haveHeader) {
            header = readHeader(name, where, fields);
            haveHeader = true;
            return;
        }
        // An empty line is one blank field. A line of delimiters alone has more, and goes on to
        // the count of cells like any record.
        if (isBlank(fields) && fields.size() <= 1)
            return;
        // Short records are not filled up: a missing cell would leave open which column the others
        // belong to.
        if (fields.size() != header.kinds.size())
            throw inputError(name, where,
                             QStringLiteral("%1 cells where the header names %2")
                                 .arg(fields.size())
                                 .arg(header.kinds.size()));
        // Everything is reset because the object is reused; a number left over would put this
        // record's terms into the concept before.
        c.number.reset();
        c.terms.clear();
        c.unkept.clear();
        c.line = where;
        c.notes.clear();
        for (std::size_t i = 0; i < fields.size(); ++i) {
            switch (header.kinds[i]) {
            case Column::Id:
                c.number = conceptNumber(name, where, fields[i]);
                break;
            case Column::Term: // an empty cell holds no term
                // Taken off in CSV only; in TSV the quote stays as text. "'=1+2" becomes "=1+2".
                if (delimiter != '\t' && isFormulaGuard(fields[i]))
                    fields[i].erase(0, 1);
                // The test only looks for something besides blanks; the term goes on with the
                // spaces around it. Its text can be moved out because the parser clears the fields
                // after this call.
                if (fields[i].find_first_not_of(" \t") != std::string::npos)
                    c.terms.push_back(SourceTerm{header.names.at(static_cast<qsizetype>(i)),
                                                 std::move(fields[i])});
                break;
            case Column::Note: // a note a line
                // A quoted cell may hold several lines, and each becomes a note with the column's
                // tag and kind. Trimming also takes off the CR that a CRLF leaves.
                for (const QString& text : cellText(fields[i]).split(u'\n', Qt::SkipEmptyParts)) {
                    if (!text.trimmed().isEmpty())
                        c.notes.push_back(SourceNote{
                            header.notes[i].first, header.notes[i].second, text.trimmed(), {}});
                }
                break;
            case Column::Skip:
                // Only columns with content in this record are named, so the sink can tell what
                // was not kept.
                if (!fields[i].empty())
                    c.unkept << header.names.at(static_cast<qsizetype>(i));
                break;
            }
        }
        sink.take(c);
    };
    for (;;) {
        // The first turn feeds what the search for the header left in the buffer. Last is set when
        // no more can be read, so the parser closes the final record exactly once.
        parser.feed(buffer, !more, record);
        buffer.clear();
        sink.progress(input.position(), total);
        if (!more)
            break;
        fill();
    }
    if (!haveHeader)
        throw inputError(name, 0, QStringLiteral("the file holds no header line"));
    return DelimitedInfo{input.name(), delimiter};
}

} // namespace tools::db
