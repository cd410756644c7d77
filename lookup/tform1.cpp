// The main window's life: building, wiring the handlers, activation, showing the other windows.
#include "lookup/tform1.h"

#include "controls/datagrid.h"
#include "controls/glyphbutton.h"
#include "shell/guard.h"
#include "shell/windows.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

namespace lookup {

TForm1::TForm1(QWidget* parent) : QWidget(parent) {
    buildControls();
    wireHandlers();
}

TForm1::~TForm1() {
    // The grids and the edit read the result sets: let them go first.
    qDeleteAll(findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
}

void TForm1::setHelpWindow(QWidget* window) {
    m_helpWindow = window;
    window->installEventFilter(this);
}

void TForm1::setEnlargementWindow(QWidget* window) {
    m_enlargementWindow = window;
    window->installEventFilter(this);
}

// When the help or enlargement window goes while it has the focus, the focus comes back here
// at once: without a window manager nothing else would give it to any window, and typing would
// go nowhere.
bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Hide &&
        (watched == m_helpWindow || watched == m_enlargementWindow)) {
        const QWidget* active = QApplication::activeWindow();
        if ((!active || active == watched) && isVisible() && !isMinimized())
            activateWindow();
    }
    return QWidget::eventFilter(watched, event);
}

void TForm1::bindTranslationConnection(store::Connection* connection) {
    ADODataSet2.setConnection(connection);
    QObject::disconnect(m_translationWordsChanged);
    if (connection)
        m_translationWordsChanged = shell::wire(connection, &store::Connection::wordsChanged, this,
                                                &TForm1::TranslationWordsChanged);
}

void TForm1::wireHandlers() {
    using shell::wire;
    for (const LanguageControls& c : Languages)
        wire(this->*c.searchFlag, &QPushButton::clicked, this, c.searchFlagClick);
    wire(&ADODataSet1, &store::ResultSet::opened, this, &TForm1::ADODataSet1AfterOpen);
    wire(&ADOConnection1, &store::Connection::wordsChanged, this, &TForm1::HitListWordsChanged);
    // textChanged, not textEdited: a text the program sets searches too. Setting the text a box
    // already holds emits nothing, so it searches nothing.
    for (const LanguageControls& c : Languages)
        wire(this->*c.searchBox, &QLineEdit::textChanged, this, c.searchBoxChange);
    wire(Button3, &QPushButton::clicked, this, &TForm1::Button3Click);
    wire(Button4, &QPushButton::clicked, this, &TForm1::Button4Click);
    for (const LanguageControls& c : Languages)
        wire(this->*c.translationFlag, &QPushButton::clicked, this, c.translationFlagClick);
    wire(DBGrid1, &controls::DataGrid::cellClick, this, &TForm1::DBGrid1CellClick);
    wire(BitBtn13, &QPushButton::clicked, this, &TForm1::BitBtn13Click);
    wire(BitBtn14, &QPushButton::clicked, this, &TForm1::BitBtn14Click);
    wire(Button14, &QPushButton::clicked, this, &TForm1::Button14Click);
    connect(qApp, &QGuiApplication::focusWindowChanged, this, &TForm1::onFocusWindowChanged);
}

// The window is activated when the focus comes to it first, or from the help or enlargement
// window; focus coming back from another program, or from a message box, does not count.
void TForm1::onFocusWindowChanged(QWindow* window) {
    if (!window)
        return;
    if (window == windowHandle()) {
        if (m_lastActiveForm != this) {
            m_lastActiveForm = this;
            shell::guard([this] { FormActivate(); });
        }
    } else if (m_helpWindow && window == m_helpWindow->windowHandle()) {
        m_lastActiveForm = m_helpWindow;
    } else if (m_enlargementWindow && window == m_enlargementWindow->windowHandle()) {
        m_lastActiveForm = m_enlargementWindow;
    }
}

void TForm1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!m_centred) {
        m_centred = true;
        if (const QScreen* s = screen()) {
            // Exactly half the room each way: QRect::center() would round a pixel short.
            const QRect room = s->availableGeometry();
            const QSize frame = frameGeometry().size();
            move(room.x() + (room.width() - frame.width()) / 2,
                 room.y() + (room.height() - frame.height()) / 2);
        }
        GroupBox2->setFocus(Qt::ActiveWindowFocusReason);
    }
}

// Closing the main window ends the program, whichever other windows are open.
void TForm1::closeEvent(QCloseEvent* event) {
    event->accept();
    QCoreApplication::quit();
}

void TForm1::BitBtn13Click() {
    shell::showWindow(m_helpWindow);
}

void TForm1::BitBtn14Click() {
    shell::showWindow(m_enlargementWindow);
}

void TForm1::Button14Click() {
    close();
}

} // namespace lookup
