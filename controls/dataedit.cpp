/*
 * Mirrors one field of a result set's current row: both setters and both of the set's signals lead
 * to refresh(), so set and field name may come in either order.
 */
#include "controls/dataedit.h"

#include "controls/longtext.h"
#include "store/resultset.h"

namespace controls {

DataEdit::DataEdit(QWidget* parent) : QLineEdit(parent) {
    setMaxLength(static_cast<int>(ShownLength));
}

void DataEdit::setResultSet(store::ResultSet* resultSet) {
    m_set = resultSet;
    connect(resultSet, &store::ResultSet::changed, this, &DataEdit::refresh);
    connect(resultSet, &store::ResultSet::currentRowChanged, this, &DataEdit::refresh);
    refresh();
}

void DataEdit::setFieldName(const QString& name) {
    m_field = name;
    refresh();
}

void DataEdit::refresh() {
    // A negative column stands for no set, no name or no such field, and empties the edit.
    const int column = m_set && !m_field.isEmpty() ? m_set->columnIndex(m_field) : -1;
    setText(column >= 0 ? shownBeginning(m_set->currentValue(column)) : QString());
}

} // namespace controls
