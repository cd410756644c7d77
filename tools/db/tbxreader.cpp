#include "tools/db/tbxreader.h"

#include "tools/db/errors.h"
#include "tools/db/tbxsplitter.h"

#include <QXmlStreamReader>

#include <cstring>
#include <deque>
#include <future>
#include <limits>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

namespace tools::db {
namespace {

const QString XmlNamespace = QStringLiteral("http://www.w3.org/XML/1998/namespace");

bool isEntry(QStringView n) {
    return n == u"termEntry" || n == u"conceptEntry";
}
bool isLanguage(QStringView n) {
    return n == u"langSet" || n == u"langSec";
}
bool isTermGroup(QStringView n) {
    return n == u"tig" || n == u"ntig" || n == u"termSec";
}
// Elements that only hold others: passed through, never counted.
bool isStructure(QStringView n) {
    return n == u"termGrp" || n == u"descripGrp" || n == u"transacGrp" || n == u"adminGrp" ||
           n == u"termNoteGrp" || n == u"noteGrp" || n == u"termCompList";
}

bool isDeprecated(const QString& status) {
    const QString s = status.trimmed().toLower();
    return s.startsWith(QLatin1String("deprecated")) || s.startsWith(QLatin1String("superseded"));
}

// A reliability code: 1 to 10; anything else counts as none.
int reliabilityOf(const QString& text) {
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    return ok ? n : -1;
}

// An entry's id as a concept number: a whole number of 1 to 10 digits ("12"), after "c" as this
// program writes it ("c12") or "IATE-" as the EU's term base does ("IATE-84"), white space
// around it allowed. Other labels ("treaty-2") are no numbers.
std::optional<std::int64_t> entryNumber(QStringView id) {
    id = id.trimmed();
    if (id.startsWith(QLatin1String("IATE-"), Qt::CaseInsensitive))
        id = id.mid(5);
    else if (id.startsWith(u'c', Qt::CaseInsensitive))
        id = id.mid(1);
    if (id.isEmpty() || id.size() > 10)
        return std::nullopt;
    std::int64_t n = 0;
    for (const QChar ch : id) {
        if (ch < u'0' || ch > u'9')
            return std::nullopt;
        n = n * 10 + (ch.unicode() - u'0');
    }
    if (n < 1 || n > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return n;
}

// A term's text (or any element's) is read up to this many UTF-16 units; a longer one is far
// longer than any word, and is left out whole (SourceTerm::tooLong) however the file is read.
constexpr qsizetype MaxTextUnits = qsizetype{1} << 18;

// What the reader of a whole file is given: the file without the indentation of its elements
// (the white space between a line break and the next '<': a fifth of a typical export, which the
// XML reader then need not build strings of; a run is shortened to its line break, never
// removed, and the text of a term only loses white space its simplification drops anyway), and
// with every run of character data (and of a comment's, CDATA section's or processing
// instruction's text) cut after MaxRunBytes, so that the XML reader, which holds such a run
// whole, never holds more of it. The cut keeps an entity or character reference and
// a UTF-8 sequence whole, and every line break, so line numbers stay as they were. A run that
// long yields a text of at least MaxTextUnits, which is left out whole. A UTF-16 file is
// followed unit by unit (MaxRunBytes of them), its indentation kept.
class TextFilter final : public QIODevice {
public:
    TextFilter(QIODevice& source, bool dropIndentation)
        : m_source(source), m_dropIndentation(dropIndentation) {
        open(ReadOnly);
    }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* data, qint64 maxSize) override {
        while (m_taken == m_out.size()) {
            if (m_ended)
                return -1;
            refill();
        }
        const auto n =
            std::min<std::size_t>(static_cast<std::size_t>(maxSize), m_out.size() - m_taken);
        std::memcpy(data, m_out.data() + m_taken, n);
        m_taken += n;
        return static_cast<qint64>(n);
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    static constexpr std::size_t MaxRunBytes = std::size_t{1} << 20;
    // Where the bytes are: character data, or inside markup (a tag, comment, CDATA section,
    // processing instruction or declaration), which ends at `m_close`.
    enum class Place { Text, Open, Markup };
    // What ends the markup: '>' (outside quotes and, in a declaration, brackets), "-->", "]]>",
    // "?>".
    enum class Close { Tag, Comment, Cdata, Instruction };

    void refill() {
        m_out.clear();
        m_taken = 0;
        QByteArray in = m_source.read(1 << 20);
        if (in.isEmpty()) {
            m_out = std::move(m_indent);
            m_out += m_carry; // half a UTF-16 unit: the XML reader says what is wrong
            m_ended = true;
            return;
        }
        if (!m_started) {
            m_started = true;
            m_utf16 = in.startsWith("\xFF\xFE") || in.startsWith("\xFE\xFF") ||
                      (in.size() > 1 && (in[0] == 0 || in[1] == 0));
            m_little = in.startsWith("\xFF\xFE") || (in.size() > 1 && in[1] == 0 && in[0] != 0);
        }
        if (m_utf16) {
            in.prepend(m_carry.data(), static_cast<qsizetype>(m_carry.size()));
            m_carry.clear();
            if (in.size() % 2)
                m_carry.assign(1, in.back());
            for (qsizetype i = 0; i + 1 < in.size(); i += 2) {
                m_unit = in.constData() + i;
                const auto lo = static_cast<unsigned char>(in[m_little ? i : i + 1]);
                const auto hi = static_cast<unsigned char>(in[m_little ? i + 1 : i]);
                const char16_t u = static_cast<char16_t>(hi << 8 | lo);
                // ASCII as itself, a low surrogate as a continuation byte (never cut before),
                // anything else as a lead byte
                take(u < 0x80                     ? static_cast<char>(u)
                     : u >= 0xDC00 && u <= 0xDFFF ? '\x80'
                                                  : '\xC0');
            }
            return;
        }
        for (const char c : in) {
            if (m_dropIndentation && m_lineStart) {
                if (c == ' ' || c == '\t') {
                    m_indent.push_back(c);
                    continue;
                }
                if (c != '<')
                    m_out += m_indent;
                m_indent.clear();
                m_lineStart = false;
            }
            m_lineStart = c == '\n';
            take(c);
        }
    }

    // Passes on the character `c` stands for (in UTF-16, the unit at m_unit).
    void put(char c) {
        if (m_utf16)
            m_out.append(m_unit, 2);
        else
            m_out.push_back(c);
    }
    // Passes on ASCII text of the reader's own, in the file's encoding.
    void putAscii(std::string_view text) {
        for (const char c : text) {
            if (m_utf16 && !m_little)
                m_out.push_back('\0');
            m_out.push_back(c);
            if (m_utf16 && m_little)
                m_out.push_back('\0');
        }
    }

    // Passes `c` on, or not where a run is cut.
    void take(char c) {
        if (!markup(c))
            return keepText(c);
        const bool closed = std::exchange(m_closed, false);
        if (m_close != Close::Tag && (m_place == Place::Markup || closed))
            keepMarkupText(c, closed);
        else
            put(c);
        if (closed) // the character data after it is a run of its own
            m_run = 0, m_cut = false;
    }

    // Follows the markup; whether `c` is markup (false: character data).
    bool markup(char c) {
        switch (m_place) {
        case Place::Text:
            if (c != '<')
                return false;
            m_place = Place::Open;
            m_opened = 1;
            m_run = 0;
            m_reference = m_cut = false;
            return true;
        case Place::Open: // what kind of markup: decided by its first bytes
            if (m_opened < sizeof m_opening)
                m_opening[m_opened] = c;
            ++m_opened;
            if (opens("<!--"))
                enter(Close::Comment);
            else if (opens("<![CDATA["))
                enter(Close::Cdata);
            else if (m_opened == 2 && c == '?')
                enter(Close::Instruction);
            else if (m_opened == 2 && c != '!')
                enter(Close::Tag, true); // a start or end tag
            else if (m_opened >= sizeof m_opening || (m_opened == 3 && c != '-' && c != '['))
                enter(Close::Tag, true, true); // a declaration (DOCTYPE, ...)
            else
                return true;
            markupByte(c);
            return true;
        case Place::Markup:
            markupByte(c);
            return true;
        }
        return true;
    }
    bool opens(const char (&start)[5]) const { return matches(start, 4); }
    bool opens(const char (&start)[10]) const { return matches(start, 9); }
    bool matches(const char* start, std::size_t length) const {
        return m_opened == length && std::memcmp(m_opening + 1, start + 1, length - 1) == 0;
    }
    void enter(Close close, bool quotes = false, bool brackets = false) {
        m_place = Place::Markup;
        m_close = close;
        m_quotes = quotes;
        m_brackets = brackets;
        m_quote = 0;
        m_depth = 0;
        m_last = m_beforeLast = 0;
        m_run = 0;
        m_cut = false;
    }
    void markupByte(char c) {
        if (m_quote) {
            m_quote = c == m_quote ? 0 : m_quote;
            return;
        }
        if (m_quotes && (c == '"' || c == '\'')) {
            m_quote = c;
            return;
        }
        if (m_brackets && (c == '[' || c == ']')) {
            m_depth += c == '[' ? 1 : -1;
            return;
        }
        const bool closes =
            c == '>' && m_depth <= 0 &&
            (m_close == Close::Tag || (m_close == Close::Instruction && m_last == '?') ||
             (m_close == Close::Comment && m_last == '-' && m_beforeLast == '-') ||
             (m_close == Close::Cdata && m_last == ']' && m_beforeLast == ']'));
        m_beforeLast = m_last;
        m_last = c;
        if (closes) {
            m_place = Place::Text;
            m_closed = true;
        }
    }

    // Whether the run may be cut before `c`: past its length, not inside a UTF-8 sequence.
    bool cutsBefore(char c) const {
        return m_run > MaxRunBytes && (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }

    // Character data.
    void keepText(char c) {
        ++m_run;
        // A reference is never cut (unless it is far longer than any: the file is not XML).
        const bool inReference = m_reference && m_run <= MaxRunBytes + 64;
        m_cut = m_cut || (cutsBefore(c) && !inReference);
        if (m_cut) {
            if (c == '\n')
                put(c);
            return;
        }
        if (c == '&')
            m_reference = true;
        else if (c == ';')
            m_reference = false;
        put(c);
    }

    // The text of a comment, CDATA section or processing instruction (markupByte() has seen
    // `c`): cut as character data is, its end written whole. A comment is not cut after a '-'
    // (its end would make "--").
    void keepMarkupText(char c, bool closed) {
        ++m_run;
        if (!m_cut && !closed && cutsBefore(c) &&
            !(m_close == Close::Comment && m_beforeLast == '-'))
            m_cut = true;
        if (!m_cut || c == '\n') {
            put(c);
        } else if (closed) {
            putAscii(m_close == Close::Comment ? "-->" : m_close == Close::Cdata ? "]]>" : "?>");
            m_cut = false;
        }
    }

    QIODevice& m_source;
    bool m_dropIndentation;
    std::string m_out, m_indent;
    std::size_t m_taken = 0;
    bool m_lineStart = false, m_ended = false, m_started = false, m_utf16 = false;
    bool m_little = false;        // UTF-16LE
    std::string m_carry;          // the first byte of a UTF-16 unit split between reads
    const char* m_unit = nullptr; // the current UTF-16 unit's bytes
    Place m_place = Place::Text;
    Close m_close = Close::Tag;
    char m_opening[9] = {'<'}; // the first bytes of the markup
    std::size_t m_opened = 0;  // how many of them
    bool m_quotes = false, m_brackets = false, m_reference = false, m_cut = false;
    char m_quote = 0, m_last = 0, m_beforeLast = 0;
    bool m_closed = false; // the byte markupByte() saw last ended the markup
    int m_depth = 0;
    std::size_t m_run = 0;
};

// The same in place, for a piece of a file in memory.
void dropIndentation(QByteArray& text) {
    char* out = text.data();
    const char* in = out;
    const char* const end = in + text.size();
    while (in < end) {
        const auto* lineEnd = static_cast<const char*>(std::memchr(in, '\n', end - in));
        const char* next = lineEnd ? lineEnd + 1 : end;
        std::memmove(out, in, static_cast<std::size_t>(next - in));
        out += next - in;
        in = next;
        const char* p = in;
        while (p < end && (*p == ' ' || *p == '\t'))
            ++p;
        if (p < end && *p == '<')
            in = p;
    }
    text.truncate(out - text.data());
}

// Takes the concepts and forgets them.
class Discard final : public ConceptSink {
public:
    void take(const SourceConcept&) override {}
};

// Hands on what a reader gives after its first `skip` concepts, which were handed on already.
class After final : public ConceptSink {
public:
    After(ConceptSink& sink, qint64 skip) : m_sink(sink), m_skip(skip) {}
    void take(const SourceConcept& c) override {
        if (m_skip > 0)
            --m_skip;
        else
            m_sink.take(c);
    }
    void recordedNumber(std::int64_t n) override { m_sink.recordedNumber(n); }
    void progress(qint64 done, qint64 total) override { m_sink.progress(done, total); }

private:
    ConceptSink& m_sink;
    qint64 m_skip;
};

class TbxParser {
public:
    /// Reads `input`, telling the progress through `file`'s position.
    TbxParser(QIODevice& input, QIODevice& file, const QString& name, const ReadOptions& options,
              ConceptSink& sink)
        : m_reader(&input), m_device(&file), m_name(name), m_options(options), m_sink(&sink) {}
    /// Reads a piece of a file (see TbxSplitter), keeping its concepts in `into`.
    TbxParser(const QByteArray& piece, const ReadOptions& options, std::vector<SourceConcept>& into)
        : m_reader(piece), m_options(options), m_keep(&into) {}

    /// Whether the failure thrown was the XML reader's (not well-formed).
    bool malformed() const { return m_malformed; }

    TbxStyle run() {
        bool rootSeen = false;
        while (!m_reader.atEnd()) {
            switch (m_reader.readNext()) {
            case QXmlStreamReader::DTD:
                if (!m_reader.entityDeclarations().isEmpty())
                    fail(QStringLiteral("the DOCTYPE declares entities, which are refused "
                                        "(a TBX file needs none)"));
                break;
            case QXmlStreamReader::EntityReference:
                refuseEntity();
            case QXmlStreamReader::StartElement:
                if (!rootSeen) {
                    rootSeen = true;
                    root();
                } else {
                    start();
                }
                break;
            case QXmlStreamReader::EndElement:
                end();
                break;
            default:
                break;
            }
            if (m_reader.hasError())
                break;
        }
        m_malformed = m_reader.hasError();
        if (m_reader.hasError())
            fail(QStringLiteral("not well-formed XML: %1 (column %2)")
                     .arg(m_reader.errorString())
                     .arg(m_reader.columnNumber()));
        if (!rootSeen)
            fail(QStringLiteral("no XML element in the file"));
        return m_style;
    }

private:
    [[noreturn]] void fail(const QString& message) {
        const QString where =
            m_inEntry ? QStringLiteral("%1 %2: ").arg(m_style == TbxStyle::Tbx3
                                                          ? QLatin1String("conceptEntry")
                                                          : QLatin1String("termEntry"),
                                                      m_entryLabel)
                      : QString();
        throw inputError(m_name, m_reader.lineNumber(), where + message);
    }

    void root() {
        const QStringView n = m_reader.name();
        if (n == u"martif")
            m_style = TbxStyle::Tbx2008;
        else if (n == u"tbx")
            m_style = TbxStyle::Tbx3;
        else
            fail(QStringLiteral("not a TBX file: its root element is <%1>, not <martif> or <tbx>")
                     .arg(n));
    }

    QString languageAttribute() const {
        const QXmlStreamAttributes a = m_reader.attributes();
        if (a.hasAttribute(XmlNamespace, QStringLiteral("lang")))
            return a.value(XmlNamespace, QStringLiteral("lang")).toString();
        return a.value(QStringLiteral("lang")).toString();
    }

    // The text of the current element and of those inside it, up to its end, or its first
    // MaxTextUnits and `tooLong` set when it is longer; entity references refused here too.
    QString readText(bool* tooLong = nullptr) {
        QString text;
        for (int depth = 0; !m_reader.atEnd();) {
            switch (m_reader.readNext()) {
            case QXmlStreamReader::Characters:
                if (text.size() < MaxTextUnits)
                    text += m_reader.text().left(MaxTextUnits - text.size() + 1);
                if (text.size() > MaxTextUnits && tooLong)
                    *tooLong = true;
                break;
            case QXmlStreamReader::EntityReference:
                refuseEntity();
                break;
            case QXmlStreamReader::StartElement:
                ++depth;
                break;
            case QXmlStreamReader::EndElement:
                if (depth-- == 0)
                    return text;
                break;
            default:
                break;
            }
        }
        m_malformed = true;
        fail(QStringLiteral("not well-formed XML: %1").arg(m_reader.errorString()));
    }

    [[noreturn]] void refuseEntity() {
        fail(QStringLiteral("reference to the entity &%1; refused (only the five of XML and "
                            "character references are read)")
                 .arg(m_reader.name()));
    }

    void start() {
        const QStringView n = m_reader.name();
        if (isEntry(n)) {
            m_inEntry = true;
            m_concept = SourceConcept{};
            const QString id = m_reader.attributes().value(QStringLiteral("id")).toString();
            m_entryLabel = id.isEmpty() ? QStringLiteral("at line %1").arg(m_reader.lineNumber())
                                        : QStringLiteral("'%1'").arg(id.left(80));
            m_concept.number = entryNumber(id);
            m_entryReliability = m_languageReliability = -1;
            return;
        }
        if (!m_inEntry)
            return; // the header and anything outside the entries
        if (isLanguage(n)) {
            m_language = languageAttribute();
            m_inLanguage = true;
            m_languageReliability = -1;
            if (m_language.isEmpty())
                fail(QStringLiteral("<%1> without xml:lang").arg(n));
            return;
        }
        if (isTermGroup(n)) {
            m_inGroup = true;
            m_groupTerms.clear();
            m_groupNotes.clear();
            m_groupReliability = -1;
            m_groupDeprecated = false;
            return;
        }
        if (n == u"term") {
            if (!m_inLanguage)
                fail(QStringLiteral("<term> outside a language section"));
            bool tooLong = false;
            QString text = readText(&tooLong);
            if (tooLong)
                text.clear();
            if (m_inGroup)
                m_groupTerms.push_back({text, tooLong});
            else
                addTerm({text, tooLong}, m_languageReliability, false);
            return;
        }
        if (isStructure(n))
            return;
        // A data category: by its type attribute (DCA style) or its own name (DCT style).
        const QString type = m_reader.attributes().value(QStringLiteral("type")).toString();
        const QString category = type.isEmpty() ? n.toString() : type;
        const QString value = readText();
        if (category == QLatin1String("reliabilityCode") && m_options.minReliability > 0) {
            const int r = reliabilityOf(value);
            (m_inGroup      ? m_groupReliability
             : m_inLanguage ? m_languageReliability
                            : m_entryReliability) = r;
        }
        if ((category == QLatin1String("administrativeStatus") ||
             category == QLatin1String("normativeAuthorization")) &&
            m_options.skipDeprecated && m_inGroup)
            m_groupDeprecated = m_groupDeprecated || isDeprecated(value);
        if (const QString kind = noteKind(category); !kind.isEmpty()) {
            if (value.trimmed().isEmpty())
                return;
            if (m_inGroup) // the terms' notes: given to each term at the group's end
                m_groupNotes.push_back(SourceNote{m_language, kind, value.trimmed(), {}});
            else
                m_concept.notes.push_back(
                    SourceNote{m_inLanguage ? m_language : QString(), kind, value.trimmed(), {}});
            return;
        }
        if (category == QLatin1String("reliabilityCode") ||
            ((category == QLatin1String("administrativeStatus") ||
              category == QLatin1String("normativeAuthorization")) &&
             m_options.skipDeprecated))
            return; // read for the filters above

        m_concept.unkept << category;
    }

    // The kind of note a data category is, as the dictionary keeps it; empty for the others.
    static QString noteKind(const QString& category) {
        if (category == QLatin1String("definition") || category == QLatin1String("subjectField") ||
            category == QLatin1String("note") || category == QLatin1String("reliabilityCode") ||
            category == QLatin1String("termType") ||
            category == QLatin1String("administrativeStatus"))
            return category;
        return {};
    }

    struct Term {
        QString text;
        bool tooLong = false;
    };

    void addTerm(const Term& term, int reliability, bool deprecated) {
        if (reliability < 0)
            reliability = m_languageReliability >= 0 ? m_languageReliability : m_entryReliability;
        const bool unreliable =
            m_options.minReliability > 0 && reliability < m_options.minReliability;
        m_concept.terms.push_back(SourceTerm{m_language, term.text.toStdString(),
                                             unreliable || deprecated, term.tooLong});
    }

    void end() {
        const QStringView n = m_reader.name();
        if (!m_inEntry)
            return;
        if (isTermGroup(n) && m_inGroup) {
            for (const Term& t : std::as_const(m_groupTerms)) {
                addTerm(t, m_groupReliability, m_groupDeprecated);
                for (SourceNote note : m_groupNotes) {
                    note.word = t.text;
                    m_concept.notes.push_back(std::move(note));
                }
            }
            m_inGroup = false;
        } else if (isLanguage(n)) {
            m_inLanguage = false;
        } else if (isEntry(n)) {
            m_inEntry = false;
            if (m_keep)
                m_keep->push_back(std::move(m_concept)); // made anew at the next entry
            else
                m_sink->take(m_concept);
            if (m_device && ++m_entries % 1024 == 0)
                m_sink->progress(m_device->pos(), m_device->size());
        }
    }

    QXmlStreamReader m_reader;
    QIODevice* m_device = nullptr;
    QString m_name;
    const ReadOptions& m_options;
    ConceptSink* m_sink = nullptr;
    std::vector<SourceConcept>* m_keep = nullptr;
    TbxStyle m_style = TbxStyle::Tbx2008;

    SourceConcept m_concept;
    QString m_entryLabel, m_language;
    std::vector<Term> m_groupTerms;
    std::vector<SourceNote> m_groupNotes;
    bool m_inEntry = false, m_inLanguage = false, m_inGroup = false, m_groupDeprecated = false;
    bool m_malformed = false;
    qint64 m_entries = 0;
    int m_entryReliability = -1, m_languageReliability = -1, m_groupReliability = -1;
};

// One piece read on a worker thread: its concepts, or none when it failed.
struct PieceRead {
    std::vector<SourceConcept> concepts;
    TbxStyle style = TbxStyle::Tbx2008;
    qint64 end = 0;
    bool read = false;
};

PieceRead readPiece(TbxPiece piece, const ReadOptions& options) {
    PieceRead r;
    r.end = piece.end;
    dropIndentation(piece.text);
    try {
        r.style = TbxParser(piece.text, options, r.concepts).run();
        r.read = true;
    } catch (const InputError&) {
        r.concepts.clear(); // the whole file is read again for the message
    }
    return r;
}

// Reads the file in pieces, `workers` at a time and no more bytes at once than `workers` pieces of
// the usual size (and one larger piece), and hands their concepts on in the file's order,
// counting them in `handedOn`. Nothing when the file cannot be cut or a piece fails to read.
std::optional<TbxStyle> readInPieces(QIODevice& device, const ReadOptions& options,
                                     ConceptSink& sink, const TbxReading& how, int workers,
                                     qint64& handedOn) {
    TbxSplitter splitter(device, how.pieceBytes);
    std::deque<std::future<PieceRead>> reading; // waited for by their destructors
    std::deque<qsizetype> sizes;                // theirs
    qsizetype inMemory = 0;
    const qsizetype budget = workers * how.pieceBytes;
    std::optional<TbxStyle> style;
    for (bool more = true;;) {
        while (more && reading.size() < static_cast<std::size_t>(workers) && inMemory < budget) {
            TbxPiece piece;
            switch (splitter.next(piece)) {
            case TbxSplitter::Result::Piece:
                sizes.push_back(piece.text.size());
                inMemory += piece.text.size();
                reading.push_back(std::async(std::launch::async, readPiece, std::move(piece),
                                             std::cref(options)));
                break;
            case TbxSplitter::Result::End:
                more = false;
                break;
            case TbxSplitter::Result::Unsplittable:
                return std::nullopt;
            }
        }
        if (reading.empty())
            return style;
        const PieceRead r = reading.front().get();
        reading.pop_front();
        inMemory -= sizes.front();
        sizes.pop_front();
        if (!r.read)
            return std::nullopt;
        style = r.style;
        for (const SourceConcept& c : r.concepts) {
            sink.take(c);
            ++handedOn;
        }
        sink.progress(r.end, device.size());
    }
}

TbxStyle readWhole(QIODevice& device, const QString& name, const ReadOptions& options,
                   ConceptSink& sink) {
    TextFilter filtered(device, true);
    TbxParser parser(filtered, device, name, options, sink);
    try {
        return parser.run();
    } catch (const InputError&) {
        // A file that is not well-formed is read again as it is, for the column of the fault.
        if (!parser.malformed() || !device.seek(0))
            throw;
        Discard discard;
        TextFilter asWritten(device, false);
        TbxParser(asWritten, device, name, options, discard).run();
        throw;
    }
}

} // namespace

int TbxReading::machineWorkers() {
    const unsigned threads = std::thread::hardware_concurrency();
    return threads < 2 ? 0 : static_cast<int>(std::min(threads, 8U));
}

TbxStyle readTbx(QIODevice& device, const QString& name, const ReadOptions& options,
                 ConceptSink& sink, const TbxReading& how) {
    const qint64 start = device.pos();
    const int workers = how.workers < 0 ? TbxReading::machineWorkers() : how.workers;
    if (workers == 0 || device.isSequential() || device.size() - start <= how.pieceBytes)
        return readWhole(device, name, options, sink);
    qint64 handedOn = 0;
    if (const std::optional<TbxStyle> style =
            readInPieces(device, options, sink, how, workers, handedOn))
        return *style;
    // Read as a whole where it cannot be cut, and for the message of a piece that failed.
    if (!device.seek(start))
        throw inputError(name, 0, device.errorString());
    After rest(sink, handedOn);
    return readWhole(device, name, options, rest);
}

} // namespace tools::db
