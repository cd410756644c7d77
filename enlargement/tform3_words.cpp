// New word and the six Save word buttons: opening a concept number and storing words under it.
#include "enlargement/tform3.h"

#include "shell/waitcursor.h"
#include "store/error.h"
#include "store/statements.h"
#include "store/transaction.h"

#include <QLineEdit>

#include <limits>

namespace enlargement {

// Opens a new concept: the highest number in use so far (in maxcon or under any word), plus one.
// Reading the highest and recording the next happen under one write lock, so programs sharing
// the file never get the same number; the working concept is the new number only once it is in
// the file. Until then there is none: a failure below must not send words meant for a new
// concept to the one chosen before.
void TForm3::Button1Click() {
    SwitchControls(true, false);
    m_workingConcept.clear();
    ADODataSet1.close();
    ADODataSet1.setStatement(store::readHighestConcept());
    const shell::WaitCursor waiting; // the write lock may take a moment
    store::WriteTransaction allocation(ADOConnection1);
    ADODataSet1.open();
    const qint64 highest = store::toInt64(ADODataSet1.currentValue(0));
    constexpr qint64 largest = std::numeric_limits<int>::max();
    if (highest >= largest)
        throw store::Error(QStringLiteral("No new concept can be opened: the highest concept "
                                          "number recorded, %1, is %2 a concept can have")
                               .arg(highest)
                               .arg(highest == largest
                                        ? QStringLiteral("the largest")
                                        : QStringLiteral("beyond %1, the largest").arg(largest)));
    const int next = static_cast<int>(highest) + 1;
    ADOCommand7.execute(store::recordConcept(next));
    allocation.commit();
    m_workingConcept = QString::number(next);
}

void TForm3::SaveWord(const store::Language& l) {
    const LanguageControls& c = controlsOf(l);
    QLineEdit* edit = this->*c.edit;
    // Said plainly, rather than as the empty concept text that does not convert to a number.
    if (m_workingConcept.isEmpty())
        throw store::Error(QStringLiteral("Press New word or Word Enlargement first"));
    // An empty edit stores the empty word (the store never binds a word as null).
    const shell::WaitCursor waiting; // the write lock may take a moment
    (this->*c.command).execute(store::insertWord(l, m_workingConcept, edit->text()));
    edit->clear();
}

} // namespace enlargement
