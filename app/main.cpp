// Lexandor: a terminology dictionary of European Union affairs in six languages.
#include "app/program.h"
#include "app/session.h"
#include "app/startup.h"
#include "app/testinput.h"
#include "shell/errorbox.h"
#include "shell/guard.h"

#include <QApplication>
#include <QMessageBox>

#include <exception>
#include <memory>
#include <optional>

namespace {

/// Nothing escapes an event handler into the event loop: a failure that slipped past a handler's
/// own guard still reaches the error box here.
class Application final : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override {
        bool handled = false;
        shell::guard([&] { handled = QApplication::notify(receiver, event); });
        return handled;
    }
};

} // namespace

int main(int argc, char* argv[]) {
    if (const std::optional<int> code = app::startup::answerInformation(argc, argv))
        return *code; // --help and --version need no display
    std::optional<GraphicalSessionCheck> session(std::in_place);
    Application app(argc, argv);
    session.reset();
    try {
        const std::unique_ptr<TestInput> input = TestInput::fromEnvironment();
        return app::startup::run();
    } catch (const std::exception& e) {
        QMessageBox box(QMessageBox::Critical, QStringLiteral("Application Error"),
                        QString::fromUtf8(e.what()), QMessageBox::Ok);
        box.setWindowModality(Qt::ApplicationModal);
        box.exec();
        return 1;
    }
}
