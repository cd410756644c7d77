/*
 * Brings the bytes of a device into UTF-8, one piece per call of read(). The constructor picks the
 * encoding by name, and a byte order mark in the first piece can overrule it. UTF-8 is then passed
 * through, UTF-16 is decoded by hand, and other encodings go through an ICU converter. Characters
 * cut by the end of a piece wait in m_carry for UTF-16 or inside the converter, so the result
 * depends on reading the pieces in order up to the end. firstInvalidUtf8() is the check that
 * read() leaves to its caller.
 */
#include "tools/db/textinput.h"

#include "tools/db/errors.h"

#include <unicode/ucnv.h>

namespace tools::db {
namespace {

constexpr qint64 PieceSize = 1 << 20;

// "UTF-8", "utf_8" and "Utf8" all reduce to "utf8" and need no converter.
bool isUtf8Name(const QString& name) {
    QString n = name.toLower();
    n.remove(u'-').remove(u'_');
    return n == QLatin1String("utf8");
}

} // namespace

TextInput::TextInput(QIODevice& device, const QString& encoding)
    : m_device(device), m_encoding(encoding) {
    if (!encoding.isEmpty() && !isUtf8Name(encoding)) {
        UErrorCode status = U_ZERO_ERROR;
        m_converter = ucnv_open(encoding.toLatin1().constData(), &status);
        if (U_FAILURE(status) || !m_converter)
            throw UsageError(QStringLiteral("'%1' is not an encoding this program knows "
                                            "(try windows-1250, windows-1252, iso-8859-2)")
                                 .arg(encoding));
        // Bytes the encoding has no character for stop the import rather than turn into
        // substitutes silently.
        ucnv_setToUCallBack(m_converter, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr,
                            &status);
        m_kind = Kind::Legacy;
    }
}

TextInput::~TextInput() {
    // The converter stays open even when a byte order mark has moved m_kind away from Legacy, so
    // it is closed by pointer and not by kind.
    if (m_converter)
        ucnv_close(m_converter);
}

QString TextInput::name() const {
    switch (m_kind) {
    case Kind::Utf8:
        return QStringLiteral("UTF-8");
    case Kind::Utf16LE:
        return QStringLiteral("UTF-16LE");
    case Kind::Utf16BE:
        return QStringLiteral("UTF-16BE");
    case Kind::Legacy:
        return m_encoding;
    }
    return {};
}

bool TextInput::read(std::string& out) {
    std::string bytes = m_device.read(PieceSize).toStdString();
    // An empty read alone may just be the end; it is a failure only when the device does not
    // report its end.
    if (bytes.empty() && m_device.bytesAvailable() <= 0 && !m_device.atEnd())
        throw InputError(m_device.errorString());
    m_position += static_cast<qint64>(bytes.size());
    if (!m_started) {
        m_started = true;
        // compare() looks at no more bytes than there are, so a file shorter than the mark simply
        // does not match.
        if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
            bytes.erase(0, 3);
            m_kind = Kind::Utf8; // the mark decides, whatever --encoding said
        } else if (bytes.compare(0, 2, "\xFF\xFE") == 0) {
            bytes.erase(0, 2);
            m_kind = Kind::Utf16LE;
        } else if (bytes.compare(0, 2, "\xFE\xFF") == 0) {
            bytes.erase(0, 2);
            m_kind = Kind::Utf16BE;
        }
    }
    // With bytes still in m_carry the switch runs once more, so half a character at the end is
    // reported rather than dropped.
    if (bytes.empty() && m_carry.empty())
        return false;
    switch (m_kind) {
    case Kind::Utf8:
        out += bytes;
        break;
    case Kind::Utf16LE:
    case Kind::Utf16BE: {
        bytes.insert(0, m_carry);
        m_carry.clear();
        // Five bytes make two units; the fifth waits in m_carry for its other half.
        if (bytes.size() % 2) {
            m_carry = bytes.substr(bytes.size() - 1);
            bytes.pop_back();
            if (m_device.atEnd())
                throw InputError(QStringLiteral("the UTF-16 text ends in half a character"));
        }
        // Surrogate pairs split between pieces: keep a lone high surrogate for the next one.
        QString text(reinterpret_cast<const QChar*>(bytes.data()),
                     static_cast<qsizetype>(bytes.size() / 2));
        // The units were read in little-endian order. A big-endian 'A', 00 41, arrives as 0x4100
        // and is swapped to 0x0041.
        if (m_kind == Kind::Utf16BE)
            for (QChar& c : text)
                c = QChar(static_cast<char16_t>((c.unicode() >> 8) | (c.unicode() << 8)));
        if (!text.isEmpty() && text.back().isHighSurrogate() && !m_device.atEnd()) {
            const char16_t last = text.back().unicode();
            text.chop(1);
            // The carry holds bytes as they stand in the file, so a big-endian unit is swapped
            // back; the next call will swap it again.
            const char16_t unit =
                m_kind == Kind::Utf16LE ? last : static_cast<char16_t>((last >> 8) | (last << 8));
            // The surrogate came before an odd byte already carried, hence the insert at the
            // front. The carry can hold three bytes.
            m_carry.insert(0, reinterpret_cast<const char*>(&unit), 2);
        }
        // toUtf8() would replace a lone surrogate silently, so pairs are checked first. A high
        // surrogate at the very end of the file also lands here.
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text.at(i);
            if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
                ++i;
            else if (c.isSurrogate())
                throw InputError(QStringLiteral("the UTF-16 text holds half a character"));
        }
        const QByteArray utf8 = text.toUtf8();
        out.append(utf8.constData(), static_cast<std::size_t>(utf8.size()));
        break;
    }
    case Kind::Legacy: {
        std::u16string units(bytes.size() + 16, u'\0');
        UChar* target = reinterpret_cast<UChar*>(units.data());
        const char* source = bytes.data();
        UErrorCode status = U_ZERO_ERROR;
        // The flush argument is true only at the end of the device. Before that the converter
        // keeps an unfinished multi-byte character for the next call; at the end it reports it as
        // an error.
        ucnv_toUnicode(m_converter, &target, target + units.size(), &source, source + bytes.size(),
                       nullptr, m_device.atEnd(), &status);
        if (U_FAILURE(status))
            throw InputError(QStringLiteral("bytes that are no text in %1").arg(m_encoding));
        const QString text(reinterpret_cast<const QChar*>(units.data()),
                           target - reinterpret_cast<UChar*>(units.data()));
        const QByteArray utf8 = text.toUtf8();
        out.append(utf8.constData(), static_cast<std::size_t>(utf8.size()));
        break;
    }
    }
    return true;
}

std::size_t firstInvalidUtf8(std::string_view s) {
    std::size_t i = 0;
    const std::size_t n = s.size();
    while (i < n) {
        const auto b0 = static_cast<unsigned char>(s[i]);
        if (b0 < 0x80) {
            ++i;
            continue;
        }
        std::size_t length;
        char32_t c;
        // C0 and C1 could only start overlong forms of ASCII, so two-byte leads begin at C2.
        if (b0 >= 0xC2 && b0 <= 0xDF) {
            length = 2;
            c = b0 & 0x1F;
        } else if ((b0 & 0xF0) == 0xE0) {
            length = 3;
            c = b0 & 0x0F;
        } else if (b0 >= 0xF0 && b0 <= 0xF4) {
            length = 4;
            c = b0 & 0x07;
        } else {
            return i;
        }
        // A character cut off by the end of the text counts as invalid, so the caller has to pass
        // whole characters.
        if (i + length > n)
            return i;
        for (std::size_t k = 1; k < length; ++k) {
            const auto b = static_cast<unsigned char>(s[i + k]);
            if ((b & 0xC0) != 0x80)
                return i;
            // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
            c = (c << 6) | (b & 0x3F);
        }
        // Refuses overlong forms, surrogates and values above U+10FFFF. Two-byte forms need no
        // test, since C2 already starts at U+0080.
        if ((length == 3 && (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF))) ||
            (length == 4 && (c < 0x10000 || c > 0x10FFFF)))
            return i;
        i += length;
    }
    return std::string_view::npos;
}

} // namespace tools::db
