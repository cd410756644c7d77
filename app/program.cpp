#include "app/program.h"

#include "controls/datagrid.h"
#include "controls/fonts.h"
#include "controls/readprogress.h"
#include "enlargement/tform3.h"
#include "help/tform2.h"
#include "lookup/tform1.h"
#include "shell/apptitle.h"
#include "store/connection.h"

#include <QApplication>
#include <QFileInfo>
#include <QStyleFactory>

namespace app {

void Program::prepareApplication() {
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QCoreApplication::setApplicationName(shell::applicationTitle());
    controls::installFontSubstitutions();
    // The main window alone decides when the program ends.
    QApplication::setQuitOnLastWindowClosed(false);
}

Program::Program() {
    m_form1 = std::make_unique<lookup::TForm1>();
    m_form2 = std::make_unique<help::TForm2>();
    m_form3 = std::make_unique<enlargement::TForm3>();
    m_form1->setHelpWindow(m_form2.get());
    m_form1->setEnlargementWindow(m_form3.get());
    // The translation list names the enlargement window's connection; it is bound once that
    // window exists.
    m_form1->bindTranslationConnection(&m_form3->sharedConnection());
    // A large dictionary's language takes a moment to read the first time: say so over the
    // main window.
    new controls::ReadProgressIndicator(m_form1.get()); // owned by the main window
    // A language's table takes some 40 bytes of the file a row, six of them: the hit list's
    // first list of a large dictionary finds its memory ready.
    controls::DataGrid::prepareForRows(QFileInfo(store::Connection::fileName()).size() / 240);
}

Program::~Program() {
    m_form3.reset();
    m_form2.reset();
    m_form1.reset();
}

void Program::showMainWindow() {
    if (m_form1->windowState() & Qt::WindowMaximized)
        m_form1->showMaximized();
    else
        m_form1->show();
    m_form1->activateWindow();
}

} // namespace app
