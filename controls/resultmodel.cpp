#include "controls/resultmodel.h"

#include "controls/longtext.h"
#include "store/resultset.h"

#include <algorithm>

namespace controls {

ResultModel::ResultModel(store::ResultSet* resultSet, QObject* parent)
    : QAbstractTableModel(parent), m_set(resultSet) {
    connect(resultSet, &store::ResultSet::aboutToChange, this, [this] { beginResetModel(); });
    connect(resultSet, &store::ResultSet::changed, this, [this] {
        m_shownRows = std::min(m_set->rowCount(), BatchSize);
        endResetModel();
    });
    connect(resultSet, &store::ResultSet::currentRowChanged, this, [this] {
        if (m_rowIndicator && m_shownRows > 0)
            emit headerDataChanged(Qt::Vertical, 0, m_shownRows - 1);
    });
}

int ResultModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() || !m_set ? 0 : m_shownRows;
}

int ResultModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() || !m_set ? 0 : m_set->columnCount();
}

QVariant ResultModel::data(const QModelIndex& index, int role) const {
    if (!m_set || !index.isValid() ||
        (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::ToolTipRole))
        return {};
    return shownText(m_set->value(index.row(), index.column()));
}

QVariant ResultModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (!m_set || role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return m_set->columnName(section);
    if (m_rowIndicator && section == m_set->currentRow())
        return QStringLiteral("\u25B6");
    return QString();
}

bool ResultModel::canFetchMore(const QModelIndex& parent) const {
    return !parent.isValid() && m_set && m_shownRows < m_set->rowCount();
}

void ResultModel::fetchMore(const QModelIndex& parent) {
    if (!canFetchMore(parent))
        return;
    const int more = std::min(BatchSize, m_set->rowCount() - m_shownRows);
    beginInsertRows(QModelIndex(), m_shownRows, m_shownRows + more - 1);
    m_shownRows += more;
    endInsertRows();
}

} // namespace controls
