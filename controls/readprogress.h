#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>

class QProgressDialog;
class QWidget;

namespace store {
struct ReadProgress;
}

namespace controls {

/// Tells the user that a word list is on its way while the store reads a language into memory
/// for the first time (a large dictionary takes a moment): once the read has taken longer than
/// a blink, the wait cursor and a small progress window over `parent` show how far it has got;
/// both go when the read is done. The window is painted but takes no input meanwhile: the
/// statement runs to its end first, as every statement does. One per program; it hears every
/// read while it lives.
class ReadProgressIndicator final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ReadProgressIndicator)

public:
    /// `blinkMs`: how long a read may take before anything is shown.
    explicit ReadProgressIndicator(QWidget* parent, int blinkMs = 150);
    ~ReadProgressIndicator() override;

private:
    void onProgress(const store::ReadProgress& p);
    void finish();

    QPointer<QWidget> m_parent;
    int m_blinkMs;
    QElapsedTimer m_clock;
    QPointer<QProgressDialog> m_dialog;
    bool m_cursor = false;
};

} // namespace controls
