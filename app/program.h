#pragma once

#include <memory>

namespace lookup {
class TForm1;
}
namespace help {
class TForm2;
}
namespace enlargement {
class TForm3;
}

namespace app {

/// The program's three windows, created once in this order: the main window, the help window
/// and the enlargement window; destroyed in the reverse order. No statement runs here, so the
/// program starts even without data.mdb.
class Program final {
public:
    Program();
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    /// Sets up what the windows need of the application (fonts, style); call before Program().
    static void prepareApplication();

    lookup::TForm1& mainWindow() { return *m_form1; }
    help::TForm2& helpWindow() { return *m_form2; }
    enlargement::TForm3& enlargementWindow() { return *m_form3; }

    /// Shows the main window as the event loop starts.
    void showMainWindow();

private:
    std::unique_ptr<lookup::TForm1> m_form1;
    std::unique_ptr<help::TForm2> m_form2;
    std::unique_ptr<enlargement::TForm3> m_form3;
};

} // namespace app
