#pragma once

#include <QLineEdit>

namespace store {
class ResultSet;
}

namespace controls {

/// A single-line edit that shows one field of a result set's current row, named by its field
/// name (matched without regard to case); empty when the set has no row or no such field.
class DataEdit final : public QLineEdit {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DataEdit)

public:
    explicit DataEdit(QWidget* parent = nullptr);

    void setResultSet(store::ResultSet* resultSet);
    void setFieldName(const QString& name);
    QString fieldName() const { return m_field; }

private:
    void refresh();

    store::ResultSet* m_set = nullptr;
    QString m_field;
};

} // namespace controls
