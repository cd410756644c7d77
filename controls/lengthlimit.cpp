#include "controls/lengthlimit.h"

#include <QLineEdit>
#include <QObject>
#include <QTimer>

namespace controls {
namespace {

// Remembers the edit's last text: when input is refused, the edit holds the part that fitted
// already, while the text before it is still here (the change is announced only afterwards).
class LengthLimit final : public QObject {
public:
    LengthLimit(QLineEdit* edit, std::function<void()> refused)
        : QObject(edit), m_edit(edit), m_refused(std::move(refused)), m_last(edit->text()) {
        connect(edit, &QLineEdit::textChanged, this, [this](const QString& t) { m_last = t; });
        connect(edit, &QLineEdit::inputRejected, this, [this] {
            const QString before = m_last;
            QTimer::singleShot(0, this, [this, before] {
                if (m_edit->text() != before)
                    m_edit->setText(before);
                m_refused();
            });
        });
    }

private:
    QLineEdit* m_edit;
    std::function<void()> m_refused;
    QString m_last;
};

} // namespace

void refuseOverlongInput(QLineEdit* edit, std::function<void()> refused) {
    new LengthLimit(edit, std::move(refused)); // owned by the edit
}

} // namespace controls
