#include "controls/resultmodel.h"

#include "controls/longtext.h"
#include "store/resultset.h"

namespace controls {

ResultModel::ResultModel(store::ResultSet* resultSet, QObject* parent)
    : QAbstractTableModel(parent), m_set(resultSet) {
    connect(resultSet, &store::ResultSet::aboutToChange, this, [this] { beginResetModel(); });
    connect(resultSet, &store::ResultSet::changed, this, [this] { endResetModel(); });
    connect(resultSet, &store::ResultSet::currentRowChanged, this, [this](int row) {
        // Only the rows that lost and gained the marker are painted again.
        if (m_rowIndicator && m_markedRow >= 0 && m_markedRow < rowCount())
            emit headerDataChanged(Qt::Vertical, m_markedRow, m_markedRow);
        m_markedRow = row;
        if (m_rowIndicator && row >= 0)
            emit headerDataChanged(Qt::Vertical, row, row);
    });
}

int ResultModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() || !m_set ? 0 : m_set->rowCount();
}

int ResultModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() || !m_set ? 0 : m_set->columnCount();
}

QVariant ResultModel::data(const QModelIndex& index, int role) const {
    if (!m_set || !index.isValid() ||
        (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::ToolTipRole))
        return {};
    const QString shown = shownText(m_set->value(index.row(), index.column()));
    if (role == Qt::ToolTipRole && m_rowToolTip)
        if (const QString more = m_rowToolTip(index.row()); !more.isEmpty())
            return shown + u'\n' + more;
    return shown;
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

} // namespace controls
