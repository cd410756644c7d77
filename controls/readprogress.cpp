#include "controls/readprogress.h"

#include "store/progress.h"

#include <QApplication>
#include <QProgressDialog>

#include <algorithm>
#include <climits>

namespace controls {

ReadProgressIndicator::ReadProgressIndicator(QWidget* parent, int blinkMs)
    : QObject(parent), m_parent(parent), m_blinkMs(blinkMs) {
    store::setReadProgressHandler([this](const store::ReadProgress& p) { onProgress(p); });
}

ReadProgressIndicator::~ReadProgressIndicator() {
    store::setReadProgressHandler({});
    finish();
}

void ReadProgressIndicator::onProgress(const store::ReadProgress& p) {
    if (p.done == 0)
        m_clock.start();
    if (p.finished()) {
        finish();
        return;
    }
    if (!m_clock.isValid() || m_clock.elapsed() < m_blinkMs)
        return;
    if (!m_dialog) {
        const QString name = p.language ? p.language->name() : QString();
        m_dialog = new QProgressDialog(
            QStringLiteral("Reading the %1 words of the dictionary…").arg(name), QString(), 0,
            static_cast<int>(std::min<qint64>(p.total, INT_MAX)), m_parent);
        m_dialog->setWindowTitle(QCoreApplication::applicationName());
        // Not modal: a modal progress window would take keys and clicks meanwhile, and a
        // click into another window could then run a handler in the middle of this one.
        m_dialog->setWindowModality(Qt::NonModal);
        m_dialog->setMinimumDuration(0);
        m_dialog->setAutoClose(false);
        m_dialog->setAutoReset(false);
        m_dialog->show();
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_cursor = true;
    }
    m_dialog->setValue(static_cast<int>(std::min<qint64>(p.done, m_dialog->maximum())));
    // Paint, but leave keys and clicks queued until the statement has finished.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void ReadProgressIndicator::finish() {
    m_clock.invalidate();
    if (m_dialog) {
        m_dialog->hide();
        m_dialog->deleteLater();
        m_dialog = nullptr;
    }
    if (m_cursor) {
        QApplication::restoreOverrideCursor();
        m_cursor = false;
    }
}

} // namespace controls
