/*
 * Keeps a fetched result as one flat vector of strings and hands it out as a shared read-only row
 * source.
 */
#include "store/detail/rowsource.h"

namespace store::detail {
namespace {

class FetchedRows final : public RowSource {
public:
    FetchedRows(std::vector<QString> cells, int columns)
        : m_cells(std::move(cells)), m_columns(columns) {}
    int rowCount() const override {
        // No columns means no rows, not a division by zero.
        return m_columns > 0 ? static_cast<int>(m_cells.size() / m_columns) : 0;
    }
    QString value(int row, int column) const override {
        // With 3 columns, row 2 and column 1 give cell 7.
        return m_cells[static_cast<std::size_t>(row) * m_columns + column];
    }

private:
    std::vector<QString> m_cells;
    int m_columns;
};

} // namespace

std::shared_ptr<const RowSource> fetchedRows(std::vector<QString> cells, int columns) {
    return std::make_shared<FetchedRows>(std::move(cells), columns);
}

} // namespace store::detail
