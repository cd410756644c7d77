#pragma once

#include <QList>
#include <QPair>
#include <QString>

#include <optional>

namespace store {

/// A PostgreSQL database named by a libpq connection URI or a service: the parts QPSQL takes.
/// It never holds a password: the password comes from libpq's own ~/.pgpass, PGPASSFILE or the
/// service file.
struct ServerAddress {
    QString host;   ///< a name, an address or a Unix socket folder; empty: libpq's default
    int port = -1;  ///< -1: libpq's default
    QString dbname; ///< empty: libpq's default (or the service's)
    QString user;   ///< empty: libpq's default (or the service's)
    /// Further libpq options (sslmode, service, connect_timeout, ...), as named in the URI.
    QList<QPair<QString, QString>> options;

    /// Reads `postgresql://[user@][host][:port][/dbname][?key=value&...]` (or `postgres://`).
    /// Throws Error for anything else, for an option libpq does not know or the store does not
    /// pass on, and for a URI holding a password; no message repeats the URI.
    static ServerAddress parse(const QString& uri);

    /// The QPSQL connect options: the further options, quoted for libpq, separated by ";".
    QString connectOptions() const;
    /// "lexandor on db.example.org:5433" or "the service team": for messages and nothing else.
    QString describe() const;
    /// A stable text naming the database, for keeping one word index per database.
    QString key() const;
};

/// The name of the file, in the working directory, that points the program at a server.
QString serverConfigFileName();

/// Sets the database the program uses whatever lexandor.conf says (`--database URI`); an empty
/// text goes back to lexandor.conf or data.mdb. Throws Error for a URI parse() refuses.
void setDatabaseOverride(const QString& uri);

/// The server the dictionary lives on: the override, else `database = URI` or `service = NAME`
/// in lexandor.conf in the working directory; std::nullopt means the file data.mdb.
/// Throws Error for a malformed or unreadable lexandor.conf and for a URI parse() refuses.
std::optional<ServerAddress> configuredServer();

/// Whether `where` names a PostgreSQL database (postgresql://..., postgres://...) rather than a
/// dictionary file.
bool isServerAddress(const QString& where);

} // namespace store
