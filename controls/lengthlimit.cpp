#include "controls/lengthlimit.h"

#include <QLineEdit>
#include <QObject>
#include <QTimer>

namespace controls {
namespace {

// The edit takes one character more than allowed, so that a text too long, however it comes,
// arrives as a change to a text of that length: QLineEdit cuts whatever is set to its maximum
// length silently (setText, which the accessibility interface calls, reports nothing), and only
// typing and pasting report a cut. The last text that fitted is kept to go back to.
class LengthLimit final : public QObject {
public:
    LengthLimit(QLineEdit* edit, int maximum, std::function<void()> refused)
        : QObject(edit), m_edit(edit), m_maximum(maximum), m_refused(std::move(refused)) {
        edit->setMaxLength(maximum + 1);
        if (edit->text().size() > maximum)
            edit->setText(edit->text().left(maximum));
        m_last = edit->text();
        connect(edit, &QLineEdit::textChanged, this, [this](const QString& t) {
            if (t.size() <= m_maximum)
                m_last = t;
            else
                refuse();
        });
    }

private:
    void refuse() {
        if (m_refusing)
            return; // one refusal, one message
        m_refusing = true;
        QTimer::singleShot(0, this, [this] {
            if (m_edit->text() != m_last)
                m_edit->setText(m_last);
            m_refusing = false;
            m_refused();
        });
    }

    QLineEdit* m_edit;
    int m_maximum;
    std::function<void()> m_refused;
    QString m_last;
    bool m_refusing = false;
};

} // namespace

void refuseOverlongInput(QLineEdit* edit, int maximum, std::function<void()> refused) {
    new LengthLimit(edit, maximum, std::move(refused)); // owned by the edit
}

} // namespace controls
