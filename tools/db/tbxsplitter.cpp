/*
 * Cuts a TBX stream at entry starts by a light scan of its markup, without parsing it as XML.
 * next() drives a loop over one buffer: the encoding is settled first, then each step consumes one
 * token, asks for more bytes, reports a cut or gives up. Elements open outside entries are kept on
 * a stack, whose tags are closed behind one piece and repeated before the next; inside an entry
 * only a depth is counted. Once a call has returned Unsplittable, the caller has to read the file
 * another way, as readTbx() does.
 */
#include "tools/db/tbxsplitter.h"

#include <algorithm>
#include <string_view>

namespace tools::db {
namespace {

constexpr std::size_t npos = std::string::npos;
constexpr std::size_t LargestPiece = std::size_t{16} << 20;
// Each piece repeats the start tags of these elements, so the limit also bounds how many tags are
// copied in front of it.
constexpr std::size_t DeepestNesting = 64; // of the elements around the entries
constexpr std::size_t LongestDeclaration = 4096;

// Only the part after the last colon counts, so "x:termEntry" is an entry too; the prefix is not
// resolved to a namespace.
bool isEntryName(std::string_view qualified) {
    const std::size_t colon = qualified.rfind(':');
    const std::string_view local = colon == npos ? qualified : qualified.substr(colon + 1);
    return local == "termEntry" || local == "conceptEntry";
}

bool isXmlSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Where the name that starts at `from` ends: at white space, '/' or '>'.
std::size_t nameEnd(const std::string& s, std::size_t from, std::size_t limit) {
    std::size_t i = from;
    while (i < limit && !isXmlSpace(s[i]) && s[i] != '/' && s[i] != '>')
        ++i;
    return i;
}

// The '>' that ends the tag starting at `from`, quoted attribute values passed over; npos when
// the buffer ends first.
std::size_t tagEnd(const std::string& s, std::size_t from) {
    // Inside quotes only the same quote character ends the value: in <a b="x>y'z"> the first '>'
    // and the apostrophe are passed over, and the last '>' is found.
    for (std::size_t i = from;;) {
        const std::size_t j = s.find_first_of("\"'>", i);
        if (j == npos || s[j] == '>')
            return j;
        const std::size_t close = s.find(s[j], j + 1);
        if (close == npos)
            return npos;
        i = close + 1;
    }
}

// The value of the pseudo-attribute `encoding` in an XML declaration, or empty.
std::string_view declaredEncoding(std::string_view declaration) {
    std::size_t i = declaration.find("encoding");
    if (i == npos)
        return {};
    // Steps over the 8 letters of "encoding", then over spaces and '='. The result is a view into
    // the argument, valid only while the buffer behind it is unchanged.
    i += 8;
    while (i < declaration.size() && (isXmlSpace(declaration[i]) || declaration[i] == '='))
        ++i;
    if (i >= declaration.size() || (declaration[i] != '"' && declaration[i] != '\''))
        return {};
    const std::size_t close = declaration.find(declaration[i], i + 1);
    return close == npos ? std::string_view{} : declaration.substr(i + 1, close - i - 1);
}

bool isUtf8Name(std::string_view name) {
    // The length is compared first because std::equal reads as many characters of the literal as
    // the name has. "UTF-8" and "utf-8" match; "UTF8", with 4 characters, does not.
    return name.size() == 5 && std::equal(name.begin(), name.end(), "utf-8", [](char a, char b) {
               return (a >= 'A' && a <= 'Z' ? a - 'A' + 'a' : a) == b;
           });
}

} // namespace

// A piece size below 1 is raised to 1: after a cut the entry's tag stands at offset 0, and with a
// size of 0 startTag() would cut there forever. Positions count from where the device stands, so
// piece.end is a place in the file.
TbxSplitter::TbxSplitter(QIODevice& device, qsizetype pieceBytes)
    : m_device(device), m_pieceBytes(static_cast<std::size_t>(std::max<qsizetype>(pieceBytes, 1))),
      m_bufferAt(device.pos()) {}

TbxSplitter::Result TbxSplitter::next(TbxPiece& piece) {
    if (m_done)
        return Result::End;
    for (;;) {
        switch (m_encodingChecked ? step() : checkEncoding()) {
        case Step::Token:
            break;
        case Step::GiveUp:
            return Result::Unsplittable;
        case Step::Cut:
            // With martif, text and body open, this piece ends in </body></text></martif> and the
            // next begins with their three start tags. Both come from the same m_open, which a cut
            // leaves as it is. The entry's own tag stays in the buffer and is scanned again from
            // offset 0.
            piece.text = m_pieceOpen;
            piece.text.append(m_buffer.data(), static_cast<qsizetype>(m_scanned));
            piece.text += endTags();
            piece.end = m_bufferAt + static_cast<qint64>(m_scanned);
            m_pieceOpen = openTags();
            m_bufferAt = piece.end;
            m_buffer.erase(0, m_scanned);
            m_scanned = 0;
            return Result::Piece;
        case Step::More:
            // Tested before reading, so the buffer can pass the limit by one read. Pieces of 8 MiB
            // raise the limit to 32 MiB.
            if (m_buffer.size() > std::max(LargestPiece, 4 * m_pieceBytes))
                return Result::Unsplittable;
            if (readMore())
                break;
            if (!m_ended)
                return Result::Unsplittable; // a read failure: the whole file's reader says it
            // The end of the file (or of a token it leaves unfinished): the last piece.
            piece.text = m_pieceOpen;
            // No end tags are added here: the file's own bytes should close its elements, and if
            // they do not, the XML reader has to fail on this piece.
            piece.text.append(m_buffer.data(), static_cast<qsizetype>(m_buffer.size()));
            piece.end = m_bufferAt + static_cast<qint64>(m_buffer.size());
            m_done = true;
            return Result::Piece;
        }
    }
}

bool TbxSplitter::readMore() {
    if (m_ended)
        return false;
    const std::size_t had = m_buffer.size();
    // Grown by a full read and then shrunk to what arrived, since a device may give fewer bytes
    // than asked. Zero bytes is taken as the end, a negative count as a failure.
    m_buffer.resize(had + m_pieceBytes);
    const qint64 n = m_device.read(m_buffer.data() + had, static_cast<qint64>(m_pieceBytes));
    m_buffer.resize(had + static_cast<std::size_t>(std::max<qint64>(n, 0)));
    if (n > 0)
        return true;
    m_ended = n == 0;
    m_done = n < 0;
    return false;
}

// The pieces are read as UTF-8, which the file must then be: a UTF-8 BOM or none, and no
// XML declaration naming another encoding.
TbxSplitter::Step TbxSplitter::checkEncoding() {
    const std::string_view b = m_buffer;
    const std::size_t at = b.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
    // Six bytes after the BOM let "<?xml" and the character behind it be tested without running
    // past the buffer.
    if (b.size() < at + 6)
        return Step::More;
    if (b.substr(0, at + 4).find('\0') != npos)
        return Step::GiveUp; // UTF-16 or UTF-32
    if (b.substr(at, 5) == "<?xml" && isXmlSpace(b[at + 5])) {
        const std::size_t end = b.find("?>", at);
        if (end == npos)
            return b.size() > LongestDeclaration ? Step::GiveUp : Step::More;
        const std::string_view encoding = declaredEncoding(b.substr(at, end - at));
        if (!encoding.empty() && !isUtf8Name(encoding))
            return Step::GiveUp;
    } else if (b[at] != '<' && !isXmlSpace(b[at])) {
        return Step::GiveUp; // a BOM of another encoding, or no XML
    }
    // m_scanned has not moved, so step() still passes over the declaration as an ordinary
    // processing instruction.
    m_encodingChecked = true;
    return Step::Token;
}

TbxSplitter::Step TbxSplitter::step() {
    const std::size_t lt = m_buffer.find('<', m_scanned);
    if (lt == npos) {
        // Text without a '<' need not be searched again when more bytes come.
        m_scanned = m_buffer.size();
        return Step::More;
    }
    m_scanned = lt; // looked at again from here when the token is not all in the buffer yet
    if (lt + 1 >= m_buffer.size())
        return Step::More;
    switch (m_buffer[lt + 1]) {
    case '/':
        return endTag(lt);
    case '!':
        return declaration(lt);
    case '?': {
        const std::size_t end = m_buffer.find("?>", lt + 2);
        if (end == npos)
            return Step::More;
        m_scanned = end + 2;
        return Step::Token;
    }
    default:
        return startTag(lt);
    }
}

TbxSplitter::Step TbxSplitter::startTag(std::size_t at) {
    const std::size_t end = tagEnd(m_buffer, at + 1);
    if (end == npos)
        return Step::More;
    const std::size_t nameStop = nameEnd(m_buffer, at + 1, end);
    if (nameStop == at + 1)
        return Step::GiveUp; // not a tag: the XML reader says what it is
    const std::string_view name(m_buffer.data() + at + 1, nameStop - at - 1);
    const bool empty = m_buffer[end - 1] == '/';
    const bool entry = isEntryName(name);
    if (m_inEntry > 0) {
        if (entry)
            return Step::GiveUp;
        // An empty element such as <a/> has no end tag to lower the depth again, so it must not
        // raise it.
        m_inEntry += empty ? 0 : 1;
    } else if (entry && !m_open.empty()) {
        // An entry starting before the piece size stays in this piece: at a size of 1000, one at
        // 990 is kept and the next, at 1400, makes the cut. Pieces therefore run over the size
        // rather than under it, except the last.
        if (at >= m_pieceBytes)
            return Step::Cut;
        m_inEntry = empty ? 0 : 1;
    } else {
        if (m_rootSeen && m_open.empty())
            return Step::GiveUp; // a second root
        if (m_open.size() >= DeepestNesting)
            return Step::GiveUp;
        m_rootSeen = true;
        if (!empty)
            m_open.push_back({std::string(name), m_buffer.substr(at, end + 1 - at)});
    }
    m_scanned = end + 1;
    return Step::Token;
}

TbxSplitter::Step TbxSplitter::endTag(std::size_t at) {
    const std::size_t end = m_buffer.find('>', at + 2);
    if (end == npos)
        return Step::More;
    if (m_inEntry > 0) {
        // Names are not compared inside an entry; a mismatch there is left to the XML reader of
        // the piece.
        --m_inEntry;
    } else {
        const std::string_view name(m_buffer.data() + at + 2,
                                    nameEnd(m_buffer, at + 2, end) - at - 2);
        if (m_open.empty() || m_open.back().name != name)
            return Step::GiveUp;
        m_open.pop_back();
    }
    m_scanned = end + 1;
    return Step::Token;
}

// A comment, a CDATA section, or the DOCTYPE (without an internal subset).
TbxSplitter::Step TbxSplitter::declaration(std::size_t at) {
    const std::string_view rest = std::string_view(m_buffer).substr(at);
    const auto skipTo = [&](std::string_view close, std::size_t from) {
        const std::size_t end = m_buffer.find(close, at + from);
        if (end == npos)
            return Step::More;
        m_scanned = end + close.size();
        return Step::Token;
    };
    // Nine characters are the length of both "<![CDATA[" and "<!DOCTYPE", so the comparisons below
    // see a whole keyword.
    if (rest.size() < 9)
        return Step::More;
    // The search starts behind the opening four characters, so the dashes of "<!-->" do not close
    // the comment they open.
    if (rest.substr(0, 4) == "<!--")
        return skipTo("-->", 4);
    if (rest.substr(0, 9) == "<![CDATA[")
        return m_open.empty() && m_inEntry == 0 ? Step::GiveUp : skipTo("]]>", 9);
    if (rest.substr(0, 9) != "<!DOCTYPE" || m_rootSeen)
        return Step::GiveUp;
    for (std::size_t i = at + 9;;) {
        // Quoted identifiers are passed over, so a '[' or '>' inside one neither refuses nor ends
        // the DOCTYPE.
        const std::size_t j = m_buffer.find_first_of("\"'[>", i);
        if (j == npos)
            return Step::More;
        if (m_buffer[j] == '[')
            return Step::GiveUp;
        if (m_buffer[j] == '>') {
            m_scanned = j + 1;
            return Step::Token;
        }
        const std::size_t close = m_buffer.find(m_buffer[j], j + 1);
        if (close == npos)
            return Step::More;
        i = close + 1;
    }
}

QByteArray TbxSplitter::openTags() const {
    QByteArray tags;
    for (const Open& o : m_open)
        tags.append(o.tag.data(), static_cast<qsizetype>(o.tag.size()));
    return tags;
}

QByteArray TbxSplitter::endTags() const {
    QByteArray tags;
    // Innermost first, the reverse of openTags(), so that the elements close in proper nesting.
    for (auto it = m_open.rbegin(); it != m_open.rend(); ++it)
        tags.append("</").append(it->name.data(), static_cast<qsizetype>(it->name.size())) += '>';
    return tags;
}

} // namespace tools::db
