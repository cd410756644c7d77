#pragma once

#include <QPointer>

namespace store {

class Connection;

/// A write transaction on one connection: takes the file's write lock at once (other programs
/// then wait), commits on commit(), rolls back when destroyed uncommitted.
/// Throws Error when the lock cannot be had within the busy timeout or the commit fails.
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
};

} // namespace store
