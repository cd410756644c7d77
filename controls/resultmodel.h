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

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    QPointer<store::ResultSet> m_set;
    int m_markedRow = -1;
    bool m_rowIndicator = false;
    std::function<QString(int row)> m_rowToolTip;
};

} // namespace controls
