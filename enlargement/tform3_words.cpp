// New word and the six Save word buttons: opening a concept number and storing words under it.
#include "enlargement/tform3.h"

#include "store/error.h"
#include "store/statements.h"
#include "store/transaction.h"

#include <QLineEdit>

#include <limits>

namespace enlargement {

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
    m_workingConcept = QString::number(next);
}

void TForm3::SaveWord(const store::Language& l) {
    const LanguageControls& c = controlsOf(l);
    QLineEdit* edit = this->*c.edit;
    // An empty edit stores the empty word (the store never binds a word as null).
    (this->*c.command).execute(store::insertWord(l, m_workingConcept, edit->text()));
    edit->clear();
}

} // namespace enlargement
