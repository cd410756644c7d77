/*
 * Reports a failure in a modal box, or passes the finished box to an installed interceptor, which
 * is kept in one static slot for the whole process.
 */
#include "shell/errorbox.h"

#include "shell/apptitle.h"

#include <QApplication>
#include <QMessageBox>
#include <QWidget>

namespace shell {
namespace {

ErrorBox::Interceptor& interceptor() {
    static ErrorBox::Interceptor i;
    return i;
}

} // namespace

QString ErrorBox::textFor(const QString& message) {
    // Compares UTF-16 values: "Disk full" gains a full stop, while "Done!" keeps its ending
    // because "!" (0x21) sorts below "." (0x2E).
    if (!message.isEmpty() && message.back().unicode() > u'.')
        return message + QLatin1Char('.');
    return message;
}

void ErrorBox::show(const QString& message) {
    // A drag or selection in progress would otherwise keep the mouse while the box is up.
    if (QWidget* grabber = QWidget::mouseGrabber())
        grabber->releaseMouse();
    QWidget* previous = QApplication::activeWindow();
    QMessageBox box(QMessageBox::Critical, applicationTitle(), textFor(message), QMessageBox::Ok,
                    previous);
    box.setWindowModality(Qt::ApplicationModal);
    if (interceptor()) {
        interceptor()(box);
        return;
    }
    box.exec();
    if (previous)
        previous->activateWindow();
}

void ErrorBox::setInterceptor(Interceptor i) {
    interceptor() = std::move(i);
}

} // namespace shell
