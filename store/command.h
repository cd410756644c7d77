#pragma once

#include "store/statements.h"

#include <QObject>
#include <QPointer>

namespace store {

class Connection;

/// A statement that returns no rows (the inserts), run to completion on one connection.
class Command final {
public:
    explicit Command(Connection* connection = nullptr) : m_connection(connection) {}

    void setConnection(Connection* connection) { m_connection = connection; }

    /// Opens the connection if needed and runs the statement; it has finished (and its row is
    /// stored) when the call returns. Throws Error when it fails; nothing is then added.
    void execute(const Statement& statement);

private:
    QPointer<Connection> m_connection;
};

} // namespace store
