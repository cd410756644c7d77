#pragma once

#include "app/program.h"
#include "lookup/tform1.h"
#include "tests/support/errorboxes.h"
#include "tests/support/fixture.h"
#include "tests/support/widgets.h"

#include <QAbstractItemView>
#include <QLabel>
#include <QLineEdit>
#include <QString>
#include <QStringList>

#include <memory>

/// The running program on a fixture dictionary, its main window shown and active, with the
/// controls found by their names.
class MainWindowDriver {
public:
    explicit MainWindowDriver(const QString& source) : fixture(source) {}

    /// Starts the program; false when its main window does not become active.
    bool start();

    lookup::TForm1& form() const { return program->mainWindow(); }

    template <typename T = QWidget> T* find(const char* name) const {
        T* widget = form().findChild<T*>(QLatin1String(name));
        if (!widget)
            qFatal("no control %s", name);
        return widget;
    }
    void click(const char* name) const;
    QLineEdit* box(const char* name) const { return find<QLineEdit>(name); }
    /// Clicks into the search box and types.
    void typeInto(const char* name, const QString& text) const;
    QAbstractItemView* hitList() const { return find<QAbstractItemView>("DBGrid1"); }
    QAbstractItemView* translationList() const { return find<QAbstractItemView>("DBGrid2"); }
    QStringList hits() const { return gridColumn(hitList(), 1); }
    QStringList hitConcepts() const { return gridColumn(hitList(), 0); }
    QStringList translations() const { return gridColumn(translationList(), 0); }
    QString pickedWord() const { return find<QLineEdit>("DBEdit1")->text(); }
    QLabel* label(const char* name) const { return find<QLabel>(name); }
    /// A click on a cell of the hit list, as the user makes it.
    void clickHit(int row, int column = 1, Qt::MouseButton button = Qt::LeftButton) const;

    DictionaryFixture fixture;
    std::unique_ptr<app::Program> program;
};
