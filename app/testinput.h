#pragma once

#include <QByteArray>
#include <QObject>

#include <memory>

class QSocketNotifier;
class QWidget;

/// A test's hands on the running program, for tests that must drive the real executable from
/// outside (kill it in the middle of its work, run several at once). Off unless the environment
/// sets LEXANDOR_TEST_INPUT=1; then the program reads commands from standard input, one a line
/// in UTF-8, and answers each on standard output once the handlers it ran have returned:
///
///     press Form3.Button1        -> pressed Form3.Button1   (or: disabled ..., unknown ...)
///     type Form3.Edit1 some text -> typed Form3.Edit1        (one key press per character)
///     text Form3.Edit1           -> text Form3.Edit1<TAB>the edit's text
///     fail                       -> failing   (then a failure outside every handler's guard)
///     quit                       -> the main window closes and the program ends
///
/// An error box is answered "box<TAB>its text" instead of being shown, before the command's own
/// answer. The end of standard input ends the program too.
class TestInput final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TestInput)

public:
    /// The input when the environment asks for it, else nullptr.
    static std::unique_ptr<TestInput> fromEnvironment();
    ~TestInput() override;

private:
    TestInput();
    void readInput();
    void run(const QByteArray& line);
    static QWidget* control(const QString& path);

    QSocketNotifier* m_notifier = nullptr;
    QByteArray m_pending;
    bool m_running = false;
};
