#pragma once

#include <QIODevice>
#include <QString>

#include <memory>
#include <string>

struct UConverter;

namespace tools::db {

/// Reads a text file in pieces as UTF-8, whatever its encoding: UTF-8 with or without BOM and
/// UTF-16 with BOM are recognised; any other encoding must be named (an ICU converter name such
/// as "windows-1250"). UTF-8 input is passed on unchecked: the reader checks it where it can
/// name the line (see firstInvalidUtf8()).
class TextInput final {
public:
    /// `encoding` empty: UTF-8 unless a BOM says otherwise. Throws UsageError for an encoding
    /// that is not known.
    TextInput(QIODevice& device, const QString& encoding);
    ~TextInput();
    TextInput(const TextInput&) = delete;
    TextInput& operator=(const TextInput&) = delete;

    /// Appends the next piece to `out`; false at the end. Throws InputError for a read failure.
    bool read(std::string& out);
    /// Whether the UTF-8 passed on needs checking (it came in as UTF-8).
    bool isUtf8() const { return m_kind == Kind::Utf8; }
    /// The encoding as the summary names it.
    QString name() const;
    /// Bytes of the file read so far.
    qint64 position() const { return m_position; }

private:
    enum class Kind { Utf8, Utf16LE, Utf16BE, Legacy };
    QIODevice& m_device;
    Kind m_kind = Kind::Utf8;
    QString m_encoding;
    UConverter* m_converter = nullptr;
    std::string m_pending; // bytes read to find the BOM
    std::string m_carry;   // the first byte of a UTF-16 unit split between pieces
    qint64 m_position = 0;
    bool m_started = false;
};

/// The offset of the first byte of `text` that is not well-formed UTF-8, or npos.
std::size_t firstInvalidUtf8(std::string_view text);

} // namespace tools::db
