#pragma once

#include <QString>

#include <memory>
#include <vector>

namespace store::detail {

/// The rows of an open result set, however they were obtained.
class RowSource {
public:
    virtual ~RowSource() = default;
    virtual int rowCount() const = 0;
    /// The value at (row, column) as text; row and column are in range.
    virtual QString value(int row, int column) const = 0;
};

/// Rows fetched from SQL, held as text, row after row.
std::shared_ptr<const RowSource> fetchedRows(std::vector<QString> cells, int columns);

} // namespace store::detail
