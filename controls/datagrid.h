#pragma once

#include <QTableView>

#include <functional>

namespace store {
class ResultSet;
} // namespace store

namespace controls {

class ResultModel;

/// A read-only grid over a result set: one column per result column, titled with its name.
/// The grid's current row and the result set's current row follow each other.
class DataGrid final : public QTableView {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DataGrid)

public:
    struct Options {
        bool rowIndicator = false; ///< a narrow column at the left marking the current row
        bool rowSelect = true;     ///< a click selects the whole row (else one cell)
        bool multiSelect = true;   ///< several rows with the usual modifier keys
        bool tabLeavesGrid = true; ///< Tab moves the focus on (else steps from cell to cell)
        bool userSizesColumns = false;
    };

    DataGrid(QWidget* parent, const Options& options);

    void setResultSet(store::ResultSet* resultSet);
    /// What a row's tooltip shows below the cell's text (see ResultModel::setRowToolTip).
    void setRowToolTip(std::function<QString(int row)> more);

    /// Readies memory for a first list of up to `rows` rows, on a thread of its own: a grid keeps
    /// 8 bytes per row in its row header, which for a million rows would otherwise be fresh
    /// memory faulted in page by page on the main thread while the user waits for the list.
    /// Does nothing for short lists.
    static void prepareForRows(qint64 rows);

signals:
    /// The left button was released over a data cell (not a title or the row indicator).
    void cellClick(int column);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void resetColumnWidths();
    void syncCurrentRow();
    void followCurrentRow(int row);

    store::ResultSet* m_set = nullptr;
    ResultModel* m_model = nullptr;
    bool m_rowIndicator = false;
    bool m_mergeReopen = false; // a search's close and open reach the grid as one change
    bool m_pressedOnCell = false;
};

} // namespace controls
