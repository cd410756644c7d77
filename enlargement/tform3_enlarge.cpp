// Word Enlargement: choosing a language's word list by its flag and taking a listed word's
// concept as the one new words are stored under.
#include "enlargement/tform3.h"

#include "controls/datagrid.h"
#include "store/statements.h"

using store::language;
using store::LanguageCode;

void TForm3::ChooseListLanguage(const store::Language& l) {
    ADODataSet2.close();
    ADODataSet2.setStatement(store::listWordsForEnlargement(l));
    ADODataSet2.open();
    listLanguage = &l;
}

// The lookup goes by the word's text: a word filed under several concepts gives the concept of
// the first row the store returns. Without a list language the concept result runs again the
// statement it holds.
void TForm3::LookUpConcept() {
    ADODataSet1.close();
    if (listLanguage) {
        ADODataSet1.setStatement(
            store::findConceptOfWord(*listLanguage, ADODataSet2.currentValue(0)));
    }
    ADODataSet1.open();
    workingConcept = ADODataSet1.currentValue(0);
}

// List the Hungarian words.
void TForm3::BitBtn1Click() {
    ChooseListLanguage(language(LanguageCode::HU));
}

// List the English words.
void TForm3::BitBtn2Click() {
    ChooseListLanguage(language(LanguageCode::EN));
}

// List the German words.
void TForm3::BitBtn3Click() {
    ChooseListLanguage(language(LanguageCode::DE));
}

// List the French words.
void TForm3::BitBtn4Click() {
    ChooseListLanguage(language(LanguageCode::FR));
}

// List the Dutch words.
void TForm3::BitBtn5Click() {
    ChooseListLanguage(language(LanguageCode::NL));
}

// List the Polish words.
void TForm3::BitBtn6Click() {
    ChooseListLanguage(language(LanguageCode::PL));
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
