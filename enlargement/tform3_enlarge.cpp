// Word Enlargement: choosing a language's word list by its flag and taking a listed word's
// concept as the one new words are stored under.
#include "enlargement/tform3.h"

#include "controls/datagrid.h"
#include "store/statements.h"

namespace enlargement {

void TForm3::ChooseListLanguage(const store::Language& l) {
    ADODataSet2.close();
    ADODataSet2.setStatement(store::listWordsForEnlargement(l));
    ADODataSet2.open();
    m_listLanguage = &l;
}

// The lookup takes the current row's own concept, which the list carries beside each word, as
// the file holds it now; a list without it goes by the word's text, where a word filed under
// several concepts gives the first row the store returns. Without a list language the concept
// result runs again the statement it holds.
void TForm3::LookUpConcept() {
    ADODataSet1.close();
    if (m_listLanguage) {
        const QString word = ADODataSet2.currentValue(0);
        const int conceptColumn = ADODataSet2.columnIndex(QStringLiteral("connect"));
        ADODataSet1.setStatement(
            conceptColumn > 0 ? store::findConceptOfListedWord(
                                    *m_listLanguage, word, ADODataSet2.currentValue(conceptColumn))
                              : store::findConceptOfWord(*m_listLanguage, word));
    }
    ADODataSet1.open();
    m_workingConcept = ADODataSet1.currentValue(0);
}

// The concept column stays in the list, where the pick reads it, but only the words show.
void TForm3::ADODataSet2AfterOpen() {
    for (int c = 1; c < ADODataSet2.columnCount(); ++c)
        DBGrid2->setColumnHidden(c, true);
}

// Word Enlargement: offer the word list and take a concept to add words to.
void TForm3::Button9Click() {
    SwitchControls(true, true);
    LookUpConcept();
}

// A click on a listed word takes that word's concept.
void TForm3::DBGrid2CellClick() {
    LookUpConcept();
}

} // namespace enlargement
