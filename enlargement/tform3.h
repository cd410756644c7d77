#pragma once

#include "store/command.h"
#include "store/connection.h"
#include "store/language.h"
#include "store/resultset.h"

#include <QWidget>

#include <array>

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;

namespace controls {
class DataGrid;
class GlyphButton;
} // namespace controls

namespace enlargement {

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

    /// The concept new words are stored under, as decimal text; empty: no concept yet.
    const QString& workingConcept() const { return m_workingConcept; }
    /// The connection every statement of this window runs on; the main window's translation
    /// list reads through it too.
    store::Connection& sharedConnection() { return ADOConnection1; }
    const store::Connection& connection() const { return ADOConnection1; }

    // Handlers. Those of a language's controls do the same for each language; which control and
    // handler is whose is the table in tform3_languages.cpp.
    void Button1Click(); ///< open a new concept

    void Button3Click() { SaveWord(store::language(EN)); } ///< save the English word
    void Button4Click() { SaveWord(store::language(FR)); } ///< save the French word
    void Button5Click() { SaveWord(store::language(DE)); } ///< save the German word
    void Button6Click() { SaveWord(store::language(HU)); } ///< save the Hungarian word
    void Button7Click() { SaveWord(store::language(NL)); } ///< save the Dutch word
    void Button8Click() { SaveWord(store::language(PL)); } ///< save the Polish word

    void BitBtn1Click() { ChooseListLanguage(store::language(HU)); } ///< list the Hungarian words
    void BitBtn2Click() { ChooseListLanguage(store::language(EN)); } ///< list the English words
    void BitBtn3Click() { ChooseListLanguage(store::language(DE)); } ///< list the German words
    void BitBtn4Click() { ChooseListLanguage(store::language(FR)); } ///< list the French words
    void BitBtn5Click() { ChooseListLanguage(store::language(NL)); } ///< list the Dutch words
    void BitBtn6Click() { ChooseListLanguage(store::language(PL)); } ///< list the Polish words

    void Button9Click();     ///< enlarge an existing concept: show the word list, take a concept
    void DBGrid2CellClick(); ///< take the clicked word's concept
    void ADODataSet2AfterOpen(); ///< hide the word list's concept column
    void Button2Click();         ///< put the editing controls away and close the window

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    using enum store::LanguageCode;

    /// One language's controls and command in this window and the handlers wired to them.
    struct LanguageControls {
        store::LanguageCode language;
        QLineEdit* TForm3::*edit;
        QPushButton* TForm3::*saveButton;
        controls::GlyphButton* TForm3::*listFlag;
        store::Command TForm3::*command;
        void (TForm3::*saveButtonClick)();
        void (TForm3::*listFlagClick)();
    };
    static const std::array<LanguageControls, 6> Languages;
    static const LanguageControls& controlsOf(const store::Language& l);

    /// Enables the edits and Save word buttons when `editing`, the list flags and the word list
    /// when `picking`; everything else keeps its state.
    void SwitchControls(bool editing, bool picking);
    /// Stores the text of `l`'s edit exactly as typed as a word of `l` under the working concept,
    /// and clears the edit once the row is in the file. Throws store::Error, also when there is
    /// no working concept; the edit then keeps its text.
    void SaveWord(const store::Language& l);
    /// Fills the word list with every word of `l` and makes `l` the list language.
    void ChooseListLanguage(const store::Language& l);
    /// Re-runs the concept result (on the list's current row once a list language is chosen)
    /// and takes the working concept from its first row.
    void LookUpConcept();

    void buildControls();
    void wireHandlers();

    QScrollArea* m_scroller = nullptr;
    QWidget* m_canvas = nullptr;
    bool m_placed = false;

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
    QString m_workingConcept;
    const store::Language* m_listLanguage = nullptr;
};

} // namespace enlargement
