// Looking up: the search language and hit list, the search box and its modes, the translation
// language and list, and picking a hit.
#include "lookup/tform1.h"

#include "controls/dataedit.h"
#include "controls/datagrid.h"
#include "controls/fonts.h"
#include "controls/glyphbutton.h"
#include "store/error.h"
#include "store/notes.h"
#include "store/statements.h"

#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>

namespace lookup {

using store::LanguageCode;

void TForm1::LookUp(const store::Language& l, const QString& text) {
    (this->*controlsOf(l).searchFlagClick)();
    QLineEdit* box = searchBox(l);
    // The flag listed every word: the box's old text, even when it is TEXT, must search again.
    if (box->text() == text)
        box->clear();
    box->setText(text);
}

void TForm1::ChooseSearchLanguage(const store::Language& l) {
    DBGrid1->show();
    for (const store::Language& each : store::languages())
        searchBox(each)->setReadOnly(false);
    ADODataSet1.close();
    ADODataSet1.setStatement(store::listLanguageWords(l));
    controls::setFontCharset(DBGrid1, l.gridCharset);
    ADODataSet1.open();
    for (const store::Language& each : store::languages())
        searchBox(each)->setVisible(&each == &l);
    m_searchLanguage = &l;
}

void TForm1::ADODataSet1AfterOpen() {
    // The concept column stays first and present (its value is read) but only words show.
    if (ADODataSet1.columnCount() > 0)
        DBGrid1->setColumnWidth(0, 1);
}

QString TForm1::CurrentRowConcept() const {
    return ADODataSet1.currentValue(0);
}

void TForm1::RunSearch(const store::Language& l) {
    const QString text = searchBox(l)->text();
    const QString pattern =
        m_searchMode == SearchMode::Term ? store::termPattern(text) : store::compoundPattern(text);
    ADODataSet1.close();
    ADODataSet1.setStatement(store::searchWords(l, pattern));
    ADODataSet1.open();
    m_currentConcept = CurrentRowConcept();
    RefreshTranslationList();
}

void TForm1::Button3Click() {
    m_searchMode = SearchMode::Term;
    showTermLook();
}

void TForm1::Button4Click() {
    m_searchMode = SearchMode::Compound;
    showCompoundLook();
}

// The caption follows the mode, so it always tells how the next keystroke searches. The look
// changes only when the Compound look is showing, so the caption keeps its first place until then.
void TForm1::FormActivate() {
    m_searchMode = SearchMode::Term;
    if (!Label7->text().isEmpty())
        showTermLook();
}

void TForm1::ChooseTranslationLanguage(const store::Language& l) {
    DBGrid2->show();
    controls::setFontCharset(DBGrid2, l.gridCharset);
    m_targetLanguage = &l;
    ADODataSet2.close();
    ADODataSet2.setStatement(store::listTranslations(l, m_currentConcept));
    ADODataSet2.open();
}

void TForm1::RefreshTranslationList() {
    if (!m_targetLanguage)
        return;
    ADODataSet2.close();
    ADODataSet2.setStatement(store::listTranslations(*m_targetLanguage, m_currentConcept));
    ADODataSet2.open();
}

// Another program changed L's words and the store read them afresh in the background: the hit
// list runs its statement again, and a search takes its first row's concept as it did.
void TForm1::HitListWordsChanged(const store::Language* l) {
    if (!ADODataSet1.isOpen() || ADODataSet1.statement().language != l)
        return;
    ADODataSet1.close();
    ADODataSet1.open();
    if (ADODataSet1.statement().id != store::StatementId::ListLanguageWords) {
        m_currentConcept = CurrentRowConcept();
        RefreshTranslationList();
    }
}

void TForm1::TranslationWordsChanged(const store::Language* l) {
    if (m_targetLanguage == l)
        RefreshTranslationList();
}

QString TForm1::hitNotes(int row) {
    bool ok = false;
    const qint64 number = ADODataSet1.value(row, 0).toLongLong(&ok);
    if (!ok)
        return {};
    QStringList lines;
    try { // a tooltip is no place for an error box
        for (const store::Note& n : store::notesOfConcept(ADOConnection1, number))
            lines << (n.language.isEmpty() ? n.kind
                      : n.word.isEmpty()
                          ? QStringLiteral("%1 (%2)").arg(n.kind, n.language)
                          : QStringLiteral("%1 (%2, %3)").arg(n.kind, n.language, n.word)) +
                         QStringLiteral(": ") + n.text;
    } catch (const store::Error&) {
        return {};
    }
    return lines.join(u'\n');
}

void TForm1::DBGrid1CellClick() {
    if (!m_searchLanguage)
        return;
    const store::Language& l = *m_searchLanguage;
    m_pickedConcept = CurrentRowConcept();
    const QString pickedWord = ADODataSet1.currentValue(1);
    ADODataSet3.close();
    ADODataSet3.setStatement(store::fetchConceptWord(l, m_pickedConcept));
    // The field names as the pick has always spelled them; they match without regard to case.
    static const char* const fieldNames[] = {"en", "FR", "de", "HU", "NL", "pl"};
    DBEdit1->setFieldName(QLatin1String(fieldNames[static_cast<int>(l.code)]));
    ADODataSet3.open();
    if (l.code == LanguageCode::EN)
        m_currentConcept = CurrentRowConcept();
    QLineEdit* box = searchBox(l);
    if (box->text() != DBEdit1->text()) {
        // The box's own search, run here so that a failure in it ends the pick as well.
        {
            const QSignalBlocker quiet(box);
            box->setText(DBEdit1->text());
        }
        RunSearch(l);
    }
    KeepPickedConcept(pickedWord);
}

// The re-run list may put another concept first (a longer word in Compound mode, the same word
// under another concept): the one clicked stays current, on its row where the list holds it.
void TForm1::KeepPickedConcept(const QString& pickedWord) {
    int row = -1;
    for (int r = 0; r < ADODataSet1.rowCount(); ++r) {
        if (ADODataSet1.value(r, 0) != m_pickedConcept)
            continue;
        if (row < 0)
            row = r;
        if (ADODataSet1.value(r, 1) == pickedWord) {
            row = r;
            break;
        }
    }
    if (row >= 0)
        ADODataSet1.setCurrentRow(row);
    // Asked of the list itself, not of the current concept: an English pick makes the clicked
    // row's concept current before this, and a search that did not run again left the list on
    // the concept of the list's first row.
    const bool translationBehind =
        !ADODataSet2.isOpen() || ADODataSet2.statement().conceptText != m_pickedConcept;
    m_currentConcept = m_pickedConcept;
    if (translationBehind)
        RefreshTranslationList();
}

} // namespace lookup
