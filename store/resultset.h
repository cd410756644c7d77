#pragma once

#include "store/statements.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <memory>

namespace store {

class Connection;
namespace detail {
class RowSource;
}

/// A read-only result set: a snapshot of the rows its statement selected when it was opened.
/// The word lists are answered from an in-memory index of their language (read from the table at
/// the first statement that needs it, kept up to date with the rows added since), so opening one
/// costs little however large the table; their values are made as they are read.
///
/// Use it as every caller does: close(), setStatement(), open(), then read the current row,
/// which right after opening is the first row. Values read as text: numbers as their decimal
/// digits, null and "no row" as the empty text. The result set keeps its statement when it
/// closes; opening it again runs the same statement again.
class ResultSet final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ResultSet)

public:
    explicit ResultSet(Connection* connection = nullptr, QObject* parent = nullptr);
    ~ResultSet() override;

    /// The connection the statements run on; nullptr detaches (the set is closed first).
    void setConnection(Connection* connection);
    Connection* connection() const;

    /// Closes the set; closing a closed set changes nothing.
    void close();

    /// Gives the set its statement. Throws Error when the set is open.
    void setStatement(const Statement& statement);
    /// The statement it runs (the last one given).
    const Statement& statement() const { return m_statement; }

    /// Opens the connection if needed, runs the statement and fetches its rows; the first row
    /// becomes current. Throws Error (the set then stays closed) when there is no connection or
    /// statement, the connection cannot open, or the store rejects the statement.
    void open();
    bool isOpen() const { return m_open; }

    int rowCount() const { return m_open ? m_rowCount : 0; }
    int columnCount() const { return m_open ? static_cast<int>(m_columns.size()) : 0; }
    QString columnName(int column) const;
    /// The index of the column whose name equals `name` ignoring case, or -1.
    int columnIndex(const QString& name) const;

    /// The value at (row, column) as text; the empty text for null or out of range.
    QString value(int row, int column) const;

    /// The current row, -1 when closed or empty.
    int currentRow() const { return m_currentRow; }
    void setCurrentRow(int row);
    /// The value of `column` in the current row; empty when there is no current row.
    QString currentValue(int column = 0) const { return value(m_currentRow, column); }

signals:
    void aboutToChange(); ///< before close or open changes the rows
    void changed();       ///< after the rows changed (opened, or closed and empty)
    void opened();        ///< after a successful open ("after open")
    void currentRowChanged(int row);

private:
    void clearRows();
    std::shared_ptr<const detail::RowSource> fetchRows(QStringList& columns);

    QPointer<Connection> m_connection;
    Statement m_statement;
    bool m_hasStatement = false;
    bool m_open = false;
    QStringList m_columns;
    std::shared_ptr<const detail::RowSource> m_rows;
    int m_rowCount = 0;
    int m_currentRow = -1;
};

} // namespace store
