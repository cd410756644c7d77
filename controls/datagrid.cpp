#include "controls/datagrid.h"

#include "controls/resultmodel.h"
#include "store/resultset.h"

#include <QHeaderView>
#include <QMouseEvent>

namespace controls {

DataGrid::DataGrid(QWidget* parent, const Options& options)
    : QTableView(parent), m_rowIndicator(options.rowIndicator) {
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(options.rowSelect ? SelectRows : SelectItems);
    setSelectionMode(options.multiSelect ? ExtendedSelection : SingleSelection);
    setTabKeyNavigation(!options.tabLeavesGrid);
    setShowGrid(true);
    setWordWrap(false);
    verticalHeader()->setVisible(options.rowIndicator);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    verticalHeader()->setMinimumSectionSize(1);
    if (options.rowIndicator)
        verticalHeader()->setFixedWidth(12);
    horizontalHeader()->setMinimumSectionSize(1);
    horizontalHeader()->setSectionsMovable(options.userSizesColumns);
    horizontalHeader()->setSectionResizeMode(options.userSizesColumns ? QHeaderView::Interactive
                                                                      : QHeaderView::Fixed);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setDefaultSectionSize(64);
    // The last column (the words) takes the grid's remaining width, so terms are not cut short
    // at a narrow default; a term longer still shows whole in its tooltip.
    horizontalHeader()->setStretchLastSection(true);
}

void DataGrid::setResultSet(store::ResultSet* resultSet) {
    m_set = resultSet;
    m_model = new ResultModel(resultSet, this);
    m_model->setRowIndicator(m_rowIndicator);
    setModel(m_model);
    connect(resultSet, &store::ResultSet::changed, this, &DataGrid::syncCurrentRow);
    connect(resultSet, &store::ResultSet::currentRowChanged, this, &DataGrid::followCurrentRow);
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (current.isValid())
                    m_set->setCurrentRow(current.row());
            });
}

// After the set opens its first row is current; the grid shows that without selecting it.
void DataGrid::syncCurrentRow() {
    if (!m_set || m_set->currentRow() < 0)
        return;
    const QModelIndex index = m_model->index(m_set->currentRow(), 0);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
}

// The program moved the set's current row: the grid shows it there, selected and in view.
void DataGrid::followCurrentRow(int row) {
    if (row < 0 || currentIndex().row() == row)
        return;
    const QModelIndex index = m_model->index(row, 0);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                 QItemSelectionModel::Rows);
    scrollTo(index);
}

void DataGrid::mousePressEvent(QMouseEvent* event) {
    m_pressedOnCell = event->button() == Qt::LeftButton && indexAt(event->pos()).isValid();
    QTableView::mousePressEvent(event);
}

// The second press of a double click arrives here instead; its release is a click too.
void DataGrid::mouseDoubleClickEvent(QMouseEvent* event) {
    m_pressedOnCell = event->button() == Qt::LeftButton && indexAt(event->pos()).isValid();
    QTableView::mouseDoubleClickEvent(event);
}

void DataGrid::mouseReleaseEvent(QMouseEvent* event) {
    const QModelIndex index = indexAt(event->pos());
    const bool click = event->button() == Qt::LeftButton && m_pressedOnCell && index.isValid();
    m_pressedOnCell = false;
    QTableView::mouseReleaseEvent(event);
    if (click)
        emit cellClick(index.column());
}

} // namespace controls
