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

// The lookup goes by the word's text: a word filed under several concepts gives the concept of
// the first row the store returns. Without a list language the concept result runs again the
// statement it holds.
void TForm3::LookUpConcept() {
    ADODataSet1.close();
    if (m_listLanguage) {
        ADODataSet1.setStatement(
            store::findConceptOfWord(*m_listLanguage, ADODataSet2.currentValue(0)));
    }
    ADODataSet1.open();
    m_workingConcept = ADODataSet1.currentValue(0);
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
