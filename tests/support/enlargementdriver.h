#pragma once

#include "enlargement/tform3.h"

#include <QLineEdit>
#include <QString>
#include <QStringList>

#include <memory>

namespace controls {
class DataGrid;
}

/// The enlargement window on its own, shown as the user first sees it, with its controls found
/// by their names and pressed, typed into and clicked as the user does.
class EnlargementDriver {
public:
    /// Builds and shows the window (on the working directory's data.mdb, if any).
    EnlargementDriver();

    enlargement::TForm3& form() const { return *m_form; }

    template <typename T = QWidget> T* find(const QString& name) const {
        T* widget = m_form->findChild<T*>(name);
        if (!widget)
            qFatal("no control %s", qPrintable(name));
        return widget;
    }
    QLineEdit* edit(const QString& name) const { return find<QLineEdit>(name); }
    void press(const QString& name) const;
    void pressAll(const QStringList& names) const;
    /// Types into a line's edit, one key press per character.
    void typeInto(const QString& edit, const QString& text) const;
    /// The six edits' texts, Edit1 to Edit6.
    QStringList texts() const;
    /// Which controls are enabled and shown: "edits on, saves on, flags off, list off, others
    /// onon" (a group "mixed" when some of it is on).
    QString configuration() const;
    /// The concept result (DBGrid1) and the word list (DBGrid2).
    controls::DataGrid* conceptGrid() const;
    controls::DataGrid* wordList() const;
    /// Clicks a word of the word list.
    void clickWord(int row) const;

    /// The configurations the window's actions leave.
    static const QString AtCreation;
    static const QString Editing;
    static const QString Picking;
    /// The six edits, Edit1 to Edit6.
    static const QStringList Edits;

private:
    std::unique_ptr<enlargement::TForm3> m_form;
};
