#pragma once

#include "store/connection.h"
#include "store/language.h"
#include "store/resultset.h"

#include <QPointer>
#include <QWidget>

#include <array>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWindow;

namespace controls {
class DataEdit;
class DataGrid;
class GlyphButton;
} // namespace controls

/// Whether the typed text must begin a word (Term) or may stand anywhere in it (Compound).
enum class SearchMode { Term, Compound };

/// The main window: pick a search language by its flag, type to narrow the hit list, pick a
/// translation language to see the current concept's words in it.
class TForm1 final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TForm1)

public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    /// The windows the Help and Enlargement buttons show.
    void setHelpWindow(QWidget* window);
    void setEnlargementWindow(QWidget* window);
    /// The translation list reads through the enlargement window's connection.
    void bindTranslationConnection(store::Connection* connection);

    // Controls, by their design names (see tform1_layout.cpp).
    QLabel* Image1 = nullptr;
    QLabel* Label6 = nullptr;
    QGroupBox* GroupBox2 = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    controls::DataGrid* DBGrid1 = nullptr;
    controls::DataGrid* DBGrid2 = nullptr;
    QPushButton* Button14 = nullptr;
    controls::DataEdit* DBEdit1 = nullptr;
    controls::GlyphButton* BitBtn13 = nullptr;
    QPushButton* BitBtn14 = nullptr;
    // search panel
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* Label7 = nullptr;
    QLabel* Image2 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QLineEdit* Edit2 = nullptr;
    QLineEdit* Edit3 = nullptr;
    QLineEdit* Edit4 = nullptr;
    QLineEdit* Edit5 = nullptr;
    QLineEdit* Edit6 = nullptr;
    controls::GlyphButton* BitBtn1 = nullptr;
    controls::GlyphButton* BitBtn2 = nullptr;
    controls::GlyphButton* BitBtn3 = nullptr;
    controls::GlyphButton* BitBtn4 = nullptr;
    controls::GlyphButton* BitBtn5 = nullptr;
    controls::GlyphButton* BitBtn6 = nullptr;
    QPushButton* Button3 = nullptr;
    QPushButton* Button4 = nullptr;
    // translation panel
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Image4 = nullptr;
    controls::GlyphButton* BitBtn7 = nullptr;
    controls::GlyphButton* BitBtn8 = nullptr;
    controls::GlyphButton* BitBtn9 = nullptr;
    controls::GlyphButton* BitBtn10 = nullptr;
    controls::GlyphButton* BitBtn11 = nullptr;
    controls::GlyphButton* BitBtn12 = nullptr;

    // Data components.
    store::Connection ADOConnection1{QStringLiteral("main")};
    store::ResultSet ADODataSet1{&ADOConnection1}; ///< hit list
    store::ResultSet ADODataSet2;                  ///< translation list (enlargement connection)
    store::ResultSet ADODataSet3{&ADOConnection1}; ///< hit pick

    // Lookup state.
    const store::Language* searchLanguage = nullptr;
    const store::Language* targetLanguage = nullptr;
    SearchMode searchMode = SearchMode::Term;
    QString currentConcept;
    QString pickedConcept;

    /// Makes L the search language and lists all its words.
    void ChooseSearchLanguage(const store::Language& l);
    /// The concept number of the hit list's current row as text; empty when there is none.
    QString CurrentRowConcept() const;
    /// Re-runs the hit list for the text of L's search box and takes the current concept from it.
    void RunSearch(const store::Language& l);
    /// Makes L the translation language and lists the current concept's words in it.
    void ChooseTranslationLanguage(const store::Language& l);
    /// Re-runs the translation list; nothing while no translation language is chosen.
    void RefreshTranslationList();

    /// The search box of a language.
    QLineEdit* searchBox(const store::Language& l) const;

    // Handlers.
    void BitBtn1Click();         ///< search in Hungarian
    void BitBtn2Click();         ///< search in English
    void BitBtn3Click();         ///< search in German
    void BitBtn4Click();         ///< search in French
    void BitBtn5Click();         ///< search in Dutch
    void BitBtn6Click();         ///< search in Polish
    void ADODataSet1AfterOpen(); ///< hide the concept column: 1 pixel wide
    void Edit1Change();          ///< search English as typed
    void Edit2Change();          ///< search German as typed
    void Edit3Change();          ///< search French as typed
    void Edit4Change();          ///< search Hungarian as typed
    void Edit5Change();          ///< search Dutch as typed
    void Edit6Change();          ///< search Polish as typed
    void Button3Click();         ///< search by the beginning of words
    void Button4Click();         ///< search anywhere in words (compound terms)
    void FormActivate();         ///< back to searching by the beginning of words
    void BitBtn7Click();         ///< translate into Hungarian
    void BitBtn8Click();         ///< translate into English
    void BitBtn9Click();         ///< translate into German
    void BitBtn10Click();        ///< translate into French
    void BitBtn11Click();        ///< translate into Dutch
    void BitBtn12Click();        ///< translate into Polish
    void DBGrid1CellClick();     ///< copy the clicked concept's word into the search box
    void BitBtn13Click();        ///< show the help window
    void BitBtn14Click();        ///< show the enlargement window
    void Button14Click();        ///< end the program

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    void wireHandlers();
    void showTermLook();
    void showCompoundLook();
    void onFocusWindowChanged(QWindow* window);

    QPointer<QWidget> m_helpWindow;
    QPointer<QWidget> m_enlargementWindow;
    QPointer<QWidget> m_lastActiveForm;
    bool m_centred = false;
};
