#include "controls/resultmodel.h"

#include "controls/longtext.h"
#include "store/resultset.h"

#include <QCoreApplication>
#include <QEvent>

namespace controls {
namespace {

// Ends a reset held over a close: posted ahead of everything else waiting, so nothing is painted
// or clicked meanwhile with the old rows' places and no rows.
const QEvent::Type EndResetEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

} // namespace

ResultModel::ResultModel(store::ResultSet* resultSet, QObject* parent)
    : QAbstractTableModel(parent), m_set(resultSet) {
    connect(resultSet, &store::ResultSet::aboutToChange, this, [this] {
        if (m_resetting) // an open right after a close: the same reset goes on
            return;
        m_resetting = true;
        beginResetModel();
    });
    connect(resultSet, &store::ResultSet::changed, this, [this] {
        if (m_mergeReopen && m_set && !m_set->isOpen()) {
            if (!m_endQueued) {
                m_endQueued = true;
                QCoreApplication::postEvent(this, new QEvent(EndResetEvent), Qt::HighEventPriority);
            }
            return;
        }
        endReset();
    });
    connect(resultSet, &store::ResultSet::currentRowChanged, this, [this](int row) {
        // Only the rows that lost and gained the marker are painted again.
        if (m_rowIndicator && m_markedRow >= 0 && m_markedRow < rowCount())
            emit headerDataChanged(Qt::Vertical, m_markedRow, m_markedRow);
        m_markedRow = row;
        if (m_rowIndicator && row >= 0)
            emit headerDataChanged(Qt::Vertical, row, row);
    });
}

void ResultModel::endReset() {
    if (!m_resetting)
        return;
    m_resetting = false;
    const int rows = m_set ? m_set->rowCount() : 0;
    if (rows > 0 && rows < m_shownRows) {
        // Fewer rows: the row header drops those past the new end one by one, slower than it
        // makes the new ones after dropping all. The columns stay as they are.
        m_noRows = true;
        endResetModel();
        m_noRows = false;
        beginResetModel();
    }
    m_shownRows = rows;
    endResetModel();
}

bool ResultModel::event(QEvent* event) {
    if (event->type() != EndResetEvent)
        return QAbstractTableModel::event(event);
    m_endQueued = false;
    endReset();
    return true;
}

int ResultModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() || !m_set || m_noRows ? 0 : m_set->rowCount();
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
