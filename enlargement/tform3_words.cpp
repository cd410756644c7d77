// New word and the six Save word buttons: opening a concept number and storing words under it.
#include "enlargement/tform3.h"

#include "store/error.h"
#include "store/statements.h"
#include "store/transaction.h"

#include <QLineEdit>

#include <limits>

using store::language;
using store::LanguageCode;

// Opens a new concept: the highest number handed out so far, plus one. Reading the highest and
// recording the next happen under one write lock, so programs sharing the file never get the
// same number; the working concept changes only once its number is in the file.
void TForm3::Button1Click() {
    SwitchControls(true, false);
    ADODataSet1.close();
    ADODataSet1.setStatement(store::readHighestConcept());
    store::WriteTransaction allocation(ADOConnection1);
    ADODataSet1.open();
    const int highest = store::toInt32(ADODataSet1.currentValue(0));
    if (highest == std::numeric_limits<int>::max())
        throw store::Error(QStringLiteral("No new concept can be opened: the highest concept "
                                          "number recorded, %1, is the largest a concept can have")
                               .arg(highest));
    const int next = highest + 1;
    ADOCommand7.execute(store::recordConcept(next));
    allocation.commit();
    workingConcept = QString::number(next);
}

void TForm3::SaveWord(const store::Language& l, QLineEdit* edit, store::Command& command) {
    // An empty edit stores the empty word (the store never binds a word as null).
    command.execute(store::insertWord(l, workingConcept, edit->text()));
    edit->clear();
}

// Save word on the English line.
void TForm3::Button3Click() {
    SaveWord(language(LanguageCode::EN), Edit1, ADOCommand1);
}

// Save word on the German line (its button is Button5, its command ADOCommand3).
void TForm3::Button5Click() {
    SaveWord(language(LanguageCode::DE), Edit2, ADOCommand3);
}

// Save word on the French line (its button is Button4, its command ADOCommand2).
void TForm3::Button4Click() {
    SaveWord(language(LanguageCode::FR), Edit3, ADOCommand2);
}

// Save word on the Hungarian line.
void TForm3::Button6Click() {
    SaveWord(language(LanguageCode::HU), Edit4, ADOCommand4);
}

// Save word on the Dutch line.
void TForm3::Button7Click() {
    SaveWord(language(LanguageCode::NL), Edit5, ADOCommand5);
}

// Save word on the Polish line.
void TForm3::Button8Click() {
    SaveWord(language(LanguageCode::PL), Edit6, ADOCommand6);
}
