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

namespace lookup {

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

    /// The lookup state, as the user sees it.
    const store::Language* searchLanguage() const { return m_searchLanguage; }
    const store::Language* targetLanguage() const { return m_targetLanguage; }
    SearchMode searchMode() const { return m_searchMode; }
    /// The concept whose words the translation list shows; empty: none.
    const QString& currentConcept() const { return m_currentConcept; }
    /// The concept of the hit picked last; empty: none.
    const QString& pickedConcept() const { return m_pickedConcept; }
    /// The concept number of the hit list's current row as text; empty when there is none.
    QString CurrentRowConcept() const;

    /// The data components: the connection, the hit list, the translation list and the pick.
    const store::Connection& connection() const { return ADOConnection1; }
    const store::ResultSet& hitList() const { return ADODataSet1; }
    const store::ResultSet& translationList() const { return ADODataSet2; }
    const store::ResultSet& hitPick() const { return ADODataSet3; }

    /// A language's search box, search flag and translation flag.
    QLineEdit* searchBox(const store::Language& l) const;
    controls::GlyphButton* searchFlag(const store::Language& l) const;
    controls::GlyphButton* translationFlag(const store::Language& l) const;
    /// Looks TEXT up as the user would: what L's search flag does, then TEXT into L's search box,
    /// so the lists follow it. Throws what the flag's part throws; the search reports its own.
    void LookUp(const store::Language& l, const QString& text);

    // Handlers. Those of a language's controls do the same for each language; which control and
    // handler is whose is the table in tform1_languages.cpp.
    void BitBtn1Click() { ChooseSearchLanguage(store::language(HU)); } ///< search in Hungarian
    void BitBtn2Click() { ChooseSearchLanguage(store::language(EN)); } ///< search in English
    void BitBtn3Click() { ChooseSearchLanguage(store::language(DE)); } ///< search in German
    void BitBtn4Click() { ChooseSearchLanguage(store::language(FR)); } ///< search in French
    void BitBtn5Click() { ChooseSearchLanguage(store::language(NL)); } ///< search in Dutch
    void BitBtn6Click() { ChooseSearchLanguage(store::language(PL)); } ///< search in Polish

    void ADODataSet1AfterOpen(); ///< hide the concept column: 1 pixel wide

    void Edit1Change() { RunSearch(store::language(EN)); } ///< search English as typed
    void Edit2Change() { RunSearch(store::language(DE)); } ///< search German as typed
    void Edit3Change() { RunSearch(store::language(FR)); } ///< search French as typed
    void Edit4Change() { RunSearch(store::language(HU)); } ///< search Hungarian as typed
    void Edit5Change() { RunSearch(store::language(NL)); } ///< search Dutch as typed
    void Edit6Change() { RunSearch(store::language(PL)); } ///< search Polish as typed

    void Button3Click(); ///< search by the beginning of words
    void Button4Click(); ///< search anywhere in words (compound terms)
    void FormActivate(); ///< back to searching by the beginning of words

    void BitBtn7Click() { ChooseTranslationLanguage(store::language(HU)); }  ///< into Hungarian
    void BitBtn8Click() { ChooseTranslationLanguage(store::language(EN)); }  ///< into English
    void BitBtn9Click() { ChooseTranslationLanguage(store::language(DE)); }  ///< into German
    void BitBtn10Click() { ChooseTranslationLanguage(store::language(FR)); } ///< into French
    void BitBtn11Click() { ChooseTranslationLanguage(store::language(NL)); } ///< into Dutch
    void BitBtn12Click() { ChooseTranslationLanguage(store::language(PL)); } ///< into Polish

    void DBGrid1CellClick(); ///< copy the clicked concept's word into the search box
    /// Another program changed a language's words: the lists that show them run again.
    void HitListWordsChanged(const store::Language* l);
    void TranslationWordsChanged(const store::Language* l);
    void BitBtn13Click(); ///< show the help window
    void BitBtn14Click(); ///< show the enlargement window
    void Button14Click(); ///< end the program

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    using enum store::LanguageCode;

    /// One language's controls in this window and the handlers wired to them.
    struct LanguageControls {
        store::LanguageCode language;
        QLineEdit* TForm1::*searchBox;
        controls::GlyphButton* TForm1::*searchFlag;
        controls::GlyphButton* TForm1::*translationFlag;
        void (TForm1::*searchBoxChange)();
        void (TForm1::*searchFlagClick)();
        void (TForm1::*translationFlagClick)();
    };
    static const std::array<LanguageControls, 6> Languages;
    static const LanguageControls& controlsOf(const store::Language& l);

    /// Makes L the search language and lists all its words.
    void ChooseSearchLanguage(const store::Language& l);
    /// The notes of a hit's concept (definitions, subject fields), a line each, for the
    /// tooltip of its row; empty when it has none or they cannot be read.
    QString hitNotes(int row);
    /// Re-runs the hit list for the text of L's search box and takes the current concept from it.
    void RunSearch(const store::Language& l);
    /// Makes L the translation language and lists the current concept's words in it.
    void ChooseTranslationLanguage(const store::Language& l);
    /// Re-runs the translation list; nothing while no translation language is chosen.
    void RefreshTranslationList();
    /// After a pick: the picked concept current, its row the hit list's current row where the
    /// list holds it (the one with the picked word first), its words in the translation list.
    void KeepPickedConcept(const QString& pickedWord);

    void buildControls();
    void wireHandlers();
    void showTermLook();
    void showCompoundLook();
    void onFocusWindowChanged(QWindow* window);

    QPointer<QWidget> m_helpWindow;
    QPointer<QWidget> m_enlargementWindow;
    QPointer<QWidget> m_lastActiveForm;
    QMetaObject::Connection m_translationWordsChanged;
    bool m_centred = false;

    // Data components.
    store::Connection ADOConnection1{QStringLiteral("main")};
    store::ResultSet ADODataSet1{&ADOConnection1}; ///< hit list
    store::ResultSet ADODataSet2;                  ///< translation list (enlargement connection)
    store::ResultSet ADODataSet3{&ADOConnection1}; ///< hit pick

    const store::Language* m_searchLanguage = nullptr;
    const store::Language* m_targetLanguage = nullptr;
    SearchMode m_searchMode = SearchMode::Term;
    QString m_currentConcept;
    QString m_pickedConcept;
};

} // namespace lookup
