#pragma once

#include <memory>

class TForm1;
class TForm2;
class TForm3;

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

    TForm1& mainWindow() { return *m_form1; }
    TForm2& helpWindow() { return *m_form2; }
    TForm3& enlargementWindow() { return *m_form3; }

    /// Shows the main window as the event loop starts.
    void showMainWindow();

private:
    std::unique_ptr<TForm1> m_form1;
    std::unique_ptr<TForm2> m_form2;
    std::unique_ptr<TForm3> m_form3;
};
