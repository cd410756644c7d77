/*
 * Copies the text and settings of each box passed to the shell::ErrorBox interceptor into a list,
 * which stays readable after the box is gone.
 */
#include "tests/support/errorboxes.h"

#include "shell/errorbox.h"

ErrorBoxRecorder::ErrorBoxRecorder() {
    shell::ErrorBox::setInterceptor([this](QMessageBox& box) {
        m_boxes.append(Box{box.text(), box.windowTitle(), box.icon(), box.standardButtons(),
                           box.windowModality()});
    });
}

ErrorBoxRecorder::~ErrorBoxRecorder() {
    // An empty interceptor replaces the lambda, whose captured this is about to end.
    shell::ErrorBox::setInterceptor({});
}

QStringList ErrorBoxRecorder::texts() const {
    QStringList out;
    for (const Box& b : m_boxes)
        out << b.text;
    return out;
}
