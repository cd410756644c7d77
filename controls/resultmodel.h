#pragma once

#include "store/resultset.h"

#include <QAbstractTableModel>
#include <QPointer>

#include <functional>

namespace controls {

/// Shows a store::ResultSet to the grid: one column per result column, titled with its name.
/// Every row of the result is there at once (the scroll bar knows the whole length, Ctrl+End
/// reaches the last row); a value is made only when the grid paints its cell. Read-only.
class ResultModel final : public QAbstractTableModel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ResultModel)

public:
    explicit ResultModel(store::ResultSet* resultSet, QObject* parent = nullptr);

    /// Marks the current row in the vertical header (the row-indicator column).
    void setRowIndicator(bool on) { m_rowIndicator = on; }
    /// What the tooltip of a row's cells shows below the cell's text (empty: nothing more).
    void setRowToolTip(std::function<QString(int row)> more) { m_rowToolTip = std::move(more); }
    /// A close followed at once by an open (a new search) reaches the views as one reset, from
    /// the old rows to the new: Qt's row header keeps a record per row, which a reset to no rows
    /// drops and the next one makes again for each new row; one reset keeps those it can. If no
    /// open follows, the empty set is shown as soon as the event loop runs. The header keeps its
    /// columns too: for grids whose columns the user cannot size or move (DataGrid shows them
    /// again at their first width after each change).
    void setMergeReopen(bool on) { m_mergeReopen = on; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

protected:
    bool event(QEvent* event) override;

private:
    void endReset();

    QPointer<store::ResultSet> m_set;
    int m_markedRow = -1;
    bool m_rowIndicator = false;
    std::function<QString(int row)> m_rowToolTip;
    bool m_mergeReopen = false;
    bool m_resetting = false; // between beginResetModel() and endResetModel()
    bool m_endQueued = false; // a close's end of reset waits for the event loop
    bool m_noRows = false;    // the set's columns without its rows, for a moment
    int m_shownRows = 0;      // the rows the views were told of last
};

} // namespace controls
