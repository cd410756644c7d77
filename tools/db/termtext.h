#pragma once

#include <QString>

#include <string>
#include <string_view>
#include <vector>

namespace tools::db {

/// What TermText::words() found besides the words.
struct TermPieces {
    int empty = 0;        ///< pieces that held no word
    int withControls = 0; ///< words that held control characters (read as spaces)
};

/// Turns the text of one term (UTF-8) into the words the dictionary keeps: split at any of the
/// synonym separators, white space collapsed and trimmed as QString::simplified() does, control
/// characters (C0, DEL, C1: no terminal, XML file or window shows them) read as white space, in
/// Unicode NFC. Works on the bytes themselves; only text that needs it (separators beyond ASCII,
/// white space or controls beyond ASCII, text not in NFC) goes through QString.
class TermText final {
public:
    explicit TermText(const QString& split = {}) { setSplit(split); }
    void setSplit(const QString& split);

    /// Appends the words of `utf8` to `out`.
    TermPieces words(std::string_view utf8, std::vector<std::string>& out) const;
    /// How many words so far held a no-break or other white space beyond ASCII within them,
    /// which they keep as a plain space (as the search takes a typed space).
    qint64 plainSpaces() const { return m_plainSpaces; }

private:
    void addPiece(std::string_view piece, std::vector<std::string>& out, TermPieces& found) const;

    QString m_split;
    std::string m_asciiSplit; // m_split when it is ASCII, which UTF-8 can be split at byte by byte
    bool m_asciiOnly = true;
    mutable qint64 m_plainSpaces = 0;
};

/// Whether `utf8` holds anything but white space.
bool hasText(std::string_view utf8);

/// õ Õ û Û → ő Ő ű Ű in place (each pair is two bytes in UTF-8); whether anything changed.
bool fixHungarian(std::string& utf8);

} // namespace tools::db
