#pragma once

#include "store/command.h"
#include "store/connection.h"
#include "store/language.h"
#include "store/resultset.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;

namespace controls {
class DataGrid;
class GlyphButton;
} // namespace controls

/// The enlargement window: open a new concept (New word) or take the concept of a word picked
/// from a language's list (Word Enlargement), then store words of the six languages under it.
/// Built once, hidden; hiding keeps every control, result set and the working concept.
class TForm3 final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TForm3)

public:
    explicit TForm3(QWidget* parent = nullptr);
    ~TForm3() override;

    // Controls, by their design names (see tform3_layout.cpp).
    QLabel* Image1 = nullptr;
    QLabel* Label7 = nullptr;
    QLabel* Label8 = nullptr;
    QLabel* Label9 = nullptr;
    QLabel* Label10 = nullptr;
    QLabel* Label11 = nullptr;
    QLabel* Label12 = nullptr;
    QLabel* Label4 = nullptr;
    controls::DataGrid* DBGrid1 = nullptr;
    QPushButton* Button2 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button3 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QLineEdit* Edit2 = nullptr;
    QLineEdit* Edit3 = nullptr;
    QLineEdit* Edit4 = nullptr;
    QLineEdit* Edit5 = nullptr;
    QLineEdit* Edit6 = nullptr;
    QPushButton* Button4 = nullptr;
    QPushButton* Button5 = nullptr;
    QPushButton* Button6 = nullptr;
    QPushButton* Button7 = nullptr;
    QPushButton* Button8 = nullptr;
    QPushButton* Button9 = nullptr;
    controls::DataGrid* DBGrid2 = nullptr;
    controls::GlyphButton* BitBtn2 = nullptr;
    controls::GlyphButton* BitBtn4 = nullptr;
    controls::GlyphButton* BitBtn3 = nullptr;
    controls::GlyphButton* BitBtn1 = nullptr;
    controls::GlyphButton* BitBtn5 = nullptr;
    controls::GlyphButton* BitBtn6 = nullptr;

    // Data components; every statement of this window runs on its own connection.
    store::Connection ADOConnection1{QStringLiteral("enlargement")};
    store::ResultSet ADODataSet1{&ADOConnection1}; ///< concept result, shown in DBGrid1
    store::ResultSet ADODataSet2{&ADOConnection1}; ///< word list, shown in DBGrid2
    store::Command ADOCommand1{&ADOConnection1};   ///< stores an English word
    store::Command ADOCommand2{&ADOConnection1};   ///< stores a French word
    store::Command ADOCommand3{&ADOConnection1};   ///< stores a German word
    store::Command ADOCommand4{&ADOConnection1};   ///< stores a Hungarian word
    store::Command ADOCommand5{&ADOConnection1};   ///< stores a Dutch word
    store::Command ADOCommand6{&ADOConnection1};   ///< stores a Polish word
    store::Command ADOCommand7{&ADOConnection1};   ///< records a new concept number

    // Editing state, kept for the whole run.
    QString workingConcept;                        ///< decimal text; empty: no concept yet
    const store::Language* listLanguage = nullptr; ///< language of the word list; none at first

    /// Enables the edits and Save word buttons when `editing`, the list flags and the word list
    /// when `picking`; everything else keeps its state.
    void SwitchControls(bool editing, bool picking);
    /// Stores `edit`'s text exactly as typed as a word of `l` under the working concept, and
    /// clears the edit once the row is in the file. Throws store::Error; the edit then keeps it.
    void SaveWord(const store::Language& l, QLineEdit* edit, store::Command& command);
    /// Fills the word list with every word of `l` and makes `l` the list language.
    void ChooseListLanguage(const store::Language& l);
    /// Re-runs the concept result (on the list's current word once a list language is chosen)
    /// and takes the working concept from its first row.
    void LookUpConcept();

    // Handlers.
    void Button1Click();     ///< open a new concept
    void Button3Click();     ///< save the English word
    void Button4Click();     ///< save the French word
    void Button5Click();     ///< save the German word
    void Button6Click();     ///< save the Hungarian word
    void Button7Click();     ///< save the Dutch word
    void Button8Click();     ///< save the Polish word
    void BitBtn1Click();     ///< list the Hungarian words
    void BitBtn2Click();     ///< list the English words
    void BitBtn3Click();     ///< list the German words
    void BitBtn4Click();     ///< list the French words
    void BitBtn5Click();     ///< list the Dutch words
    void BitBtn6Click();     ///< list the Polish words
    void Button9Click();     ///< enlarge an existing concept: show the word list, take a concept
    void DBGrid2CellClick(); ///< take the clicked word's concept
    void Button2Click();     ///< put the editing controls away and close the window

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildControls();
    void wireHandlers();

    QScrollArea* m_scroller = nullptr;
    QWidget* m_canvas = nullptr;
    bool m_placed = false;
};
