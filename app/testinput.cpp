/*
 * Drives the running program from standard input, one command a line. Input is collected without
 * blocking, cut into whole lines and run strictly one after another, each command reaching its
 * widget by object name. Answers go to standard output, as do the texts of error boxes, which are
 * intercepted while this object lives.
 */
#include "app/testinput.h"

#include "shell/errorbox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QWidget>

#include <cstdio>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace {

// Flushed at once: standard output to a pipe is buffered in blocks, and a test waiting for its
// answer would hang.
void answer(const QString& line) {
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout);
    std::fflush(stdout);
}

void typeInto(QWidget* widget, const QString& text) {
    widget->setFocus(Qt::OtherFocusReason);
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(widget, &release);
    }
}

} // namespace

std::unique_ptr<TestInput> TestInput::fromEnvironment() {
    if (qgetenv("LEXANDOR_TEST_INPUT") != "1")
        return nullptr;
    // The constructor is private, so std::make_unique cannot reach it.
    return std::unique_ptr<TestInput>(new TestInput);
}

// readInput() reads until nothing is left; on a blocking descriptor that last read would freeze
// the event loop.
TestInput::TestInput() {
    ::fcntl(STDIN_FILENO, F_SETFL, ::fcntl(STDIN_FILENO, F_GETFL) | O_NONBLOCK);
    m_notifier = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TestInput::readInput);
    shell::ErrorBox::setInterceptor(
        [](QMessageBox& box) { answer(QStringLiteral("box\t") + box.text()); });
}

TestInput::~TestInput() {
    shell::ErrorBox::setInterceptor({});
}

void TestInput::readInput() {
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n > 0) {
            m_pending.append(buffer, n);
            continue;
        }
        // Standard input stays readable at its end, so the notifier would fire without pause if
        // left on. The leading newline completes a last command sent without one: "press
        // Form3.Button1" becomes that line followed by "quit".
        if (n == 0) { // the test has gone: so does the program
            m_notifier->setEnabled(false);
            m_pending.append("\nquit\n");
        }
        break;
    }
    // A click can open an event loop of its own, which may call this again. The inner call only
    // adds to m_pending, so commands never overlap and keep their order.
    if (m_running) // a handler that runs events of its own read this; the outer call goes on
        return;
    m_running = true;
    qsizetype end;
    while ((end = m_pending.indexOf('\n')) >= 0) {
        // The line is taken out before it runs, since running it may add to m_pending. An
        // unfinished line stays for the next read.
        const QByteArray line = m_pending.left(end);
        m_pending.remove(0, end + 1);
        if (!line.trimmed().isEmpty())
            run(line);
    }
    m_running = false;
}

// "Form3.Edit1": a window by its name, then a control inside it by its name.
QWidget* TestInput::control(const QString& path) {
    // "Form3.Edit1" gives the window "Form3" and the name "Edit1"; "Form3" alone leaves the name
    // empty and means the window itself.
    const QString window = path.section(u'.', 0, 0), name = path.section(u'.', 1);
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->objectName() != window)
            continue;
        if (name.isEmpty())
            return top;
        if (auto* w = top->findChild<QWidget*>(name))
            return w;
    }
    return nullptr;
}

void TestInput::run(const QByteArray& line) {
    const QString text = QString::fromUtf8(line);
    const QString verb = text.section(u' ', 0, 0), path = text.section(u' ', 1, 1);
    if (verb == QLatin1String("quit")) {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->objectName() == QLatin1String("Form1"))
                top->close();
        QCoreApplication::quit();
        return;
    }
    if (verb == QLatin1String("fail")) {
        // A failure that no handler's guard takes, only the program's last line around the
        // dispatch of every event.
        QMetaObject::invokeMethod(
            qApp, [] { throw std::runtime_error("A failure outside every handler"); },
            Qt::QueuedConnection);
        // The throw is queued, so this answer is out before the failure happens.
        answer(QStringLiteral("failing"));
        return;
    }
    QWidget* widget = control(path);
    if (!widget) {
        answer(QStringLiteral("unknown ") + path);
        return;
    }
    if (verb == QLatin1String("press")) {
        auto* button = qobject_cast<QAbstractButton*>(widget);
        // click() does nothing on a disabled button, so without this test the answer would claim a
        // press. A widget that is no button gets the same answer.
        if (!button || !button->isEnabled()) {
            answer(QStringLiteral("disabled ") + path);
            return;
        }
        button->click();
        answer(QStringLiteral("pressed ") + path);
    } else if (verb == QLatin1String("type")) {
        typeInto(widget, text.section(u' ', 2));
        answer(QStringLiteral("typed ") + path);
    } else if (verb == QLatin1String("text")) {
        auto* edit = qobject_cast<QLineEdit*>(widget);
        answer(QStringLiteral("text %1\t%2").arg(path, edit ? edit->text() : QString()));
    } else {
        answer(QStringLiteral("unknown ") + verb);
    }
}
