#include "controls/datagrid.h"

#include "controls/resultmodel.h"
#include "store/resultset.h"

#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QStyledItemDelegate>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <thread>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace controls {
namespace {

// Paints each cell as the style does, but lays out no text in a cell too narrow to show any of
// it (the concept column, kept at a pixel for its values): the style would shape and elide its
// text for every row in view, to draw it outside the cell, where it is cut off.
class CellPainter final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const QWidget* widget = option.widget;
        const QStyle* style = widget ? widget->style() : QApplication::style();
        // The text begins this far inside the cell's side it is aligned to, and a glyph may
        // reach a pixel or two before its place.
        const int inset = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
        if (option.rect.width() + 2 > inset) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem cell = option;
        initStyleOption(&cell, index);
        const Qt::Alignment side = QStyle::visualAlignment(cell.direction, cell.displayAlignment);
        if (!(side & Qt::AlignLeft) || (side & Qt::AlignHCenter)) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        cell.text.clear();
        cell.features &= ~QStyleOptionViewItem::HasDisplay;
        style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, widget);
    }
};

} // namespace

DataGrid::DataGrid(QWidget* parent, const Options& options)
    : QTableView(parent), m_rowIndicator(options.rowIndicator),
      m_mergeReopen(!options.userSizesColumns) {
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setItemDelegate(new CellPainter(this));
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

void DataGrid::prepareForRows([[maybe_unused]] qint64 rows) {
#if defined(__GLIBC__)
    constexpr qint64 BytesPerRow = 8, Least = qint64(1) << 20, Most = qint64(32) << 20;
    const qint64 bytes = std::min(rows * BytesPerRow, Most);
    if (bytes < Least)
        return;
    // Blocks up to Most come from the heap and stay there when freed (the store's own rule
    // between its reads), so the first long list reuses the pages touched here. Taken on this
    // thread, so from the heap this thread allocates from, and touched on another.
    mallopt(M_MMAP_THRESHOLD, static_cast<int>(Most));
    mallopt(M_TRIM_THRESHOLD, static_cast<int>(Most));
    void* block = std::malloc(static_cast<std::size_t>(bytes));
    if (!block)
        return;
    try {
        std::thread([block, bytes] {
            std::memset(block, 0, static_cast<std::size_t>(bytes));
            std::free(block);
        }).detach();
    } catch (const std::system_error&) { // no thread to be had: the list faults its pages in
        std::free(block);
    }
#endif
}

void DataGrid::setRowToolTip(std::function<QString(int row)> more) {
    if (m_model)
        m_model->setRowToolTip(std::move(more));
}

void DataGrid::setResultSet(store::ResultSet* resultSet) {
    m_set = resultSet;
    m_model = new ResultModel(resultSet, this);
    m_model->setRowIndicator(m_rowIndicator);
    m_model->setMergeReopen(m_mergeReopen);
    setModel(m_model);
    if (m_mergeReopen) // the columns shown and as wide as new after every search, as before
        connect(m_model, &QAbstractItemModel::modelReset, this, &DataGrid::resetColumnWidths);
    connect(resultSet, &store::ResultSet::changed, this, &DataGrid::syncCurrentRow);
    connect(resultSet, &store::ResultSet::currentRowChanged, this, &DataGrid::followCurrentRow);
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (current.isValid())
                    m_set->setCurrentRow(current.row());
            });
}

void DataGrid::resetColumnWidths() {
    QHeaderView* header = horizontalHeader();
    for (int c = 0; c < header->count(); ++c)
        if (header->isSectionHidden(c))
            header->showSection(c);
    const int last = header->count() - (header->stretchLastSection() ? 1 : 0);
    for (int c = 0; c < last; ++c)
        if (header->sectionSize(c) != header->defaultSectionSize())
            header->resizeSection(c, header->defaultSectionSize());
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
