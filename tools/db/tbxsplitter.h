#pragma once

#include <QByteArray>
#include <QIODevice>

#include <string>
#include <vector>

namespace tools::db {

/// A piece of a TBX file that an XML reader can read on its own: the start tags of the elements
/// open where the piece begins (copied from the file, namespace declarations and all), the
/// file's bytes from one entry's start to another's, and the end tags of the elements still
/// open there. The first piece holds the file's beginning (declaration, DOCTYPE, root), the last
/// its end.
struct TbxPiece {
    QByteArray text;
    qint64 end = 0; ///< where in the file the piece's own bytes end
};

/// Cuts a TBX file into pieces of about `pieceBytes` at the starts of its entries (`termEntry`,
/// `conceptEntry`), reading it once from where the device stands. It looks only at the markup:
/// comments, CDATA sections, processing instructions and quoted attribute values are passed
/// over, so a "<termEntry" inside them is no cut. A file it cannot be sure of is left whole
/// (Unsplittable): an encoding other than UTF-8, a DOCTYPE with an internal subset (its
/// declarations would apply to every piece), an entry inside an entry, end tags that do not
/// match, a piece that grows beyond 16 MiB without an entry's start. Pieces of a file that is
/// not well-formed may fail to read where the whole file would fail; whoever reads them then
/// reads the whole file for its message.
class TbxSplitter final {
public:
    TbxSplitter(QIODevice& device, qsizetype pieceBytes);

    enum class Result { Piece, End, Unsplittable };
    /// The next piece into `piece`; End after the last.
    Result next(TbxPiece& piece);

private:
    enum class Step { Token, Cut, More, GiveUp };
    struct Open {
        std::string name; // qualified, as the end tag repeats it
        std::string tag;  // the whole start tag
    };
    Step step();
    Step startTag(std::size_t at);
    Step endTag(std::size_t at);
    Step declaration(std::size_t at);
    Step checkEncoding();
    bool readMore();
    QByteArray openTags() const;
    QByteArray endTags() const;

    QIODevice& m_device;
    std::size_t m_pieceBytes;
    std::string m_buffer;      // the current piece's bytes from its start, and what follows
    std::size_t m_scanned = 0; // where in m_buffer the markup is not looked at yet
    qint64 m_bufferAt = 0;     // where m_buffer starts in the file
    std::vector<Open> m_open;  // the elements open outside any entry
    QByteArray m_pieceOpen;    // their start tags where the current piece begins
    int m_inEntry = 0;         // elements open in the current entry, the entry included
    bool m_rootSeen = false, m_ended = false, m_done = false, m_encodingChecked = false;
};

} // namespace tools::db
