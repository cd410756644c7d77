#pragma once

#include "store/detail/filekey.h"
#include "store/language.h"

#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

struct sqlite3;

namespace store::detail {

class ServerLink;
class WordIndex;
struct TableSignature;
struct TableFingerprint;

/// Before a connection to the file at `path` opens for a statement on `l`'s words: unless an
/// index of `l` is in memory already, starts checking the one a previous program saved, so that
/// the check runs while the connection opens.
void prepareFirstStatement(const QString& path, const Language& l);

/// What the store keeps for one open connection: its raw handle and, per language, the word
/// index it last found up to date. Indexes are shared by all connections to the same file.
class ConnectionState final {
public:
    ConnectionState(sqlite3* handle, FileKey file);
    /// A connection to a PostgreSQL database: the link keeps its indexes.
    explicit ConnectionState(std::unique_ptr<ServerLink> server);
    ~ConnectionState();
    ConnectionState(const ConnectionState&) = delete;
    ConnectionState& operator=(const ConnectionState&) = delete;

    sqlite3* handle() const { return m_handle; }
    /// The file this connection opened.
    const FileKey& file() const { return m_file; }
    /// The PostgreSQL side of the connection; nullptr for data.mdb.
    ServerLink* server() const { return m_server.get(); }
    /// False when the connection to the server is lost (always true for a file).
    bool alive() const;

    /// An index of `l`'s table holding every row this connection sees now: rows another
    /// connection or program committed since are read first. nullptr when the statement is to
    /// run in SQL instead: indexes switched off, a transaction open on this connection, a table
    /// the index does not represent, or an SQLite failure other than a lock (SQL then reports
    /// it). Throws Error when the file is locked by another program.
    std::shared_ptr<const WordIndex> freshIndex(const Language& l);

    /// Notes that this connection added rows to `l`'s table.
    void noteWrite(const Language& l);

    /// Called, from the event loop, when `l`'s table was read afresh in the background: lists
    /// of `l` answered before are out of date.
    void onWordsRenewed(std::function<void(const Language&)> listener) {
        m_onWordsRenewed = std::move(listener);
    }
    /// How many times a table read afresh in the background has replaced an index this
    /// connection answers from (what was read from the old one is out of date).
    std::uint64_t renewals() const { return m_renewals; }

private:
    static std::vector<ConnectionState*>& open();
    static void takeFreshRead(const FileKey& file, const Language& l, bool tell);
    sqlite3* openReader() const;
    // The index of `l`'s table as the last program saved it, when the file is provably
    // unchanged since, else read afresh (and saved for the next).
    // `signature` is the table's as it stands when `counted`, else counted here; `fingerprint`
    // likewise when known, else Method::None: it is then read unless the saved index brings it.
    std::shared_ptr<WordIndex> savedOrBuilt(const Language& l, TableSignature& signature,
                                            bool counted, TableFingerprint& fingerprint);
    void readAfresh(const Language& l);

    struct Binding {
        std::shared_ptr<WordIndex> index;
        std::int64_t dataVersion = -1;
        std::uint64_t writes = 0;
    };

    sqlite3* m_handle;
    FileKey m_file;
    std::unique_ptr<ServerLink> m_server;
    std::array<Binding, 6> m_bindings;
    std::function<void(const Language&)> m_onWordsRenewed;
    std::uint64_t m_renewals = 0;
};

} // namespace store::detail
