// Looking up: the search language and hit list, the search box and its modes, the translation
// language and list, and picking a hit.
#include "lookup/tform1.h"

#include "controls/dataedit.h"
#include "controls/datagrid.h"
#include "controls/fonts.h"
#include "controls/glyphbutton.h"
#include "store/statements.h"

#include <QLabel>
#include <QLineEdit>

using store::language;
using store::LanguageCode;

QLineEdit* TForm1::searchBox(const store::Language& l) const {
    switch (l.code) {
    case LanguageCode::EN:
        return Edit1;
    case LanguageCode::DE:
        return Edit2;
    case LanguageCode::FR:
        return Edit3;
    case LanguageCode::HU:
        return Edit4;
    case LanguageCode::NL:
        return Edit5;
    case LanguageCode::PL:
        return Edit6;
    }
    return nullptr;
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
    searchLanguage = &l;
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
    const QString pattern = searchMode == SearchMode::Term ? text + u'%' : u'%' + text + u'%';
    ADODataSet1.close();
    ADODataSet1.setStatement(store::searchWords(l, pattern));
    ADODataSet1.open();
    currentConcept = CurrentRowConcept();
    RefreshTranslationList();
}

void TForm1::Button3Click() {
    searchMode = SearchMode::Term;
    showTermLook();
}

void TForm1::Button4Click() {
    searchMode = SearchMode::Compound;
    showCompoundLook();
}

// The caption follows the mode, so it always tells how the next keystroke searches. The look
// changes only when the Compound look is showing, so the caption keeps its first place until then.
void TForm1::FormActivate() {
    searchMode = SearchMode::Term;
    if (!Label7->text().isEmpty())
        showTermLook();
}

void TForm1::ChooseTranslationLanguage(const store::Language& l) {
    DBGrid2->show();
    controls::setFontCharset(DBGrid2, l.gridCharset);
    targetLanguage = &l;
    ADODataSet2.close();
    ADODataSet2.setStatement(store::listTranslations(l, currentConcept));
    ADODataSet2.open();
}

void TForm1::RefreshTranslationList() {
    if (!targetLanguage)
        return;
    ADODataSet2.close();
    ADODataSet2.setStatement(store::listTranslations(*targetLanguage, currentConcept));
    ADODataSet2.open();
}

void TForm1::DBGrid1CellClick() {
    if (!searchLanguage)
        return;
    const store::Language& l = *searchLanguage;
    pickedConcept = CurrentRowConcept();
    ADODataSet3.close();
    ADODataSet3.setStatement(store::fetchConceptWord(l, pickedConcept));
    // The field names as the pick has always spelled them; they match without regard to case.
    static const char* const fieldNames[] = {"en", "FR", "de", "HU", "NL", "pl"};
    DBEdit1->setFieldName(QLatin1String(fieldNames[static_cast<int>(l.code)]));
    ADODataSet3.open();
    if (l.code == LanguageCode::EN)
        currentConcept = CurrentRowConcept();
    searchBox(l)->setText(DBEdit1->text());
}

void TForm1::BitBtn1Click() {
    ChooseSearchLanguage(language(LanguageCode::HU));
}
void TForm1::BitBtn2Click() {
    ChooseSearchLanguage(language(LanguageCode::EN));
}
void TForm1::BitBtn3Click() {
    ChooseSearchLanguage(language(LanguageCode::DE));
}
void TForm1::BitBtn4Click() {
    ChooseSearchLanguage(language(LanguageCode::FR));
}
void TForm1::BitBtn5Click() {
    ChooseSearchLanguage(language(LanguageCode::NL));
}
void TForm1::BitBtn6Click() {
    ChooseSearchLanguage(language(LanguageCode::PL));
}

void TForm1::Edit1Change() {
    RunSearch(language(LanguageCode::EN));
}
void TForm1::Edit2Change() {
    RunSearch(language(LanguageCode::DE));
}
void TForm1::Edit3Change() {
    RunSearch(language(LanguageCode::FR));
}
void TForm1::Edit4Change() {
    RunSearch(language(LanguageCode::HU));
}
void TForm1::Edit5Change() {
    RunSearch(language(LanguageCode::NL));
}
void TForm1::Edit6Change() {
    RunSearch(language(LanguageCode::PL));
}

void TForm1::BitBtn7Click() {
    ChooseTranslationLanguage(language(LanguageCode::HU));
}
void TForm1::BitBtn8Click() {
    ChooseTranslationLanguage(language(LanguageCode::EN));
}
void TForm1::BitBtn9Click() {
    ChooseTranslationLanguage(language(LanguageCode::DE));
}
void TForm1::BitBtn10Click() {
    ChooseTranslationLanguage(language(LanguageCode::FR));
}
void TForm1::BitBtn11Click() {
    ChooseTranslationLanguage(language(LanguageCode::NL));
}
void TForm1::BitBtn12Click() {
    ChooseTranslationLanguage(language(LanguageCode::PL));
}
