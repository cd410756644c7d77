// The main window among the program's windows: its first place on the screen, and the focus
// coming back to it when the help or the enlargement window goes, so typing goes on in the
// search box with no window manager to hand the focus on. Runs on the offscreen platform with a
// 1280 x 1024 screen, and again on a bare X server (Xvfb, no window manager) where one is at hand.
#include "app/program.h"
#include "enlargement/tform3.h"
#include "help/tform2.h"
#include "lookup/tform1.h"
#include "shell/windows.h"
#include "tests/support/driver.h"

#include <QDir>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QWindow>
#include <QtTest>

namespace {

const QString Source =
    QStringLiteral("id\tEN\tDE\n1\ttax\tSteuer\n2\ttax base\tBemessungsgrundlage\n"
                   "3\tharmonised tax base\tharmonisierte Bemessungsgrundlage\n");

bool onX11() {
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

// A key as the keyboard sends it: to whichever window has the focus. On X it goes through the
// X server itself, so only a window the server gave the focus to receives it.
void pressKey(char key) {
    const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
    if (onX11() && !xdotool.isEmpty()) {
        QProcess::execute(xdotool, {QStringLiteral("key"), QString(QLatin1Char(key))});
        QTest::qWait(100);
        return;
    }
    if (QWindow* w = QGuiApplication::focusWindow())
        QTest::keyClick(w, key);
}

} // namespace

class TestWindows final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { app::Program::prepareApplication(); }

    void firstPlaceIsExactlyCentred() {
        MainWindowDriver app(Source);
        QVERIFY(app.start());
        const QRect room = app.form().screen()->availableGeometry();
        QCOMPARE(room.size(), QSize(1280, 1024));
        const QRect frame = app.form().frameGeometry();
        QCOMPARE(frame.topLeft() - room.topLeft(),
                 QPoint((room.width() - frame.width()) / 2, (room.height() - frame.height()) / 2));
    }

    void focusComesBackWhenAWindowGoes_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("how");
        QTest::newRow("help, Close") << "help"
                                     << "Button1";
        QTest::newRow("enlargement, Close") << "enlargement"
                                            << "Button2";
        QTest::newRow("enlargement, close request") << "enlargement"
                                                    << "close";
    }
    void focusComesBackWhenAWindowGoes() {
        QFETCH(QString, window);
        QFETCH(QString, how);
        MainWindowDriver app(Source);
        QVERIFY(app.start());
        app.click("BitBtn2");
        app.typeInto("Edit1", "ta");
        app.click("Button4"); // Compound terms; coming back searches by prefix again
        app.box("Edit1")->setFocus();
        QWidget& other = window == "help" ? static_cast<QWidget&>(app.program->helpWindow())
                                          : app.program->enlargementWindow();
        shell::showWindow(&other);
        QVERIFY(QTest::qWaitForWindowActive(&other));

        if (how == "close")
            other.windowHandle()->close();
        else
            QTest::mouseClick(other.findChild<QPushButton*>(how), Qt::LeftButton);
        QVERIFY(!other.isVisible());

        QVERIFY(QTest::qWaitForWindowActive(&app.form()));
        QCOMPARE(app.form().searchMode(), lookup::SearchMode::Term);
        pressKey('x');
        QTRY_COMPARE(app.box("Edit1")->text(), QStringLiteral("tax"));
        QCOMPARE(app.hits(), (QStringList{"tax", "tax base"}));
    }
};

// The offscreen platform's screen is 800 x 600 unless told otherwise: give it the size of a
// common desktop, so the main window fits it.
int main(int argc, char* argv[]) {
    QTemporaryFile screens(QDir::tempPath() + QStringLiteral("/lexandor-screens-XXXXXX.json"));
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen" && screens.open()) {
        screens.write(R"({"screens": [{"name": "desktop", "x": 0, "y": 0, "width": 1280,
                          "height": 1024, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
        screens.flush();
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(screens.fileName()));
    }
    QApplication app(argc, argv);
    TestWindows test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_windows.moc"
