#pragma once

#include <QPointer>

namespace store {

class Connection;

/// A write transaction on one connection: takes the file's write lock at once (other programs
/// then wait), commits on commit(), rolls back when destroyed uncommitted. Inside a transaction
/// already open on the connection it is a savepoint of that one: commit() keeps its statements
/// for the outer transaction, and destroyed uncommitted it undoes only its own.
/// Throws Error when the lock cannot be had within the busy timeout, when the file was found
/// damaged earlier in this run (nothing more is written to it), or when the commit fails.
class WriteTransaction final {
public:
    explicit WriteTransaction(Connection& connection);
    ~WriteTransaction();
    WriteTransaction(const WriteTransaction&) = delete;
    WriteTransaction& operator=(const WriteTransaction&) = delete;

    void commit();

private:
    QPointer<Connection> m_connection;
    bool m_active = false;
    bool m_nested = false;
};

} // namespace store
