// The main window among the program's windows: its first place on the screen, the focus coming
// back to it when the help or the enlargement window goes, so typing goes on in the search box
// with no window manager to hand the focus on, and a pick in the hit list made with the mouse.
// Runs on the offscreen platform with a 1280 x 1024 screen, and again on a bare X server (Xvfb,
// no window manager) where one is at hand, the keys and clicks then going through the X server.
#include "app/program.h"
#include "enlargement/tform3.h"
#include "help/tform2.h"
#include "lookup/tform1.h"
#include "shell/windows.h"
#include "tests/support/driver.h"
#include "tests/support/widgets.h"

#include <QDir>
#include <QFileInfo>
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

QString xdotool() {
    return onX11() ? QStandardPaths::findExecutable(QStringLiteral("xdotool")) : QString();
}

// A left click at a point of a widget, as the mouse makes it: on X through the X server, which
// moves the pointer there and sends the press and the release to the window under it.
void clickAt(QWidget* widget, QPoint point) {
    if (const QString tool = xdotool(); !tool.isEmpty()) {
        const QPoint global = widget->mapToGlobal(point);
        QProcess::execute(tool, {QStringLiteral("mousemove"), QString::number(global.x()),
                                 QString::number(global.y()), QStringLiteral("click"),
                                 QStringLiteral("1")});
        return;
    }
    QTest::mouseClick(widget, Qt::LeftButton, {}, point);
}

void clickWidget(QWidget* widget) {
    clickAt(widget, widget->rect().center());
}

// Text typed on the keyboard into whichever window has the focus.
void typeKeys(const QString& text) {
    if (const QString tool = xdotool(); !tool.isEmpty()) {
        QProcess::execute(tool, {QStringLiteral("type"), text});
        return;
    }
    if (QWidget* w = QApplication::focusWidget())
        typeText(w, text);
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
        QTRY_COMPARE_WITH_TIMEOUT(app.box("Edit1")->text(), QStringLiteral("tax"), 30000);
        QCOMPARE(app.hits(), (QStringList{"tax", "tax base"}));
    }

    // Compound terms on the starter dictionary: the typed text is a whole word of one concept
    // and part of a longer one that the list puts first. The click on the shorter word makes
    // its concept current, with its words in the translation list, whether the translation
    // flag was pressed before typing or after.
    void compoundPickShowsTheClickedConcept_data() {
        QTest::addColumn<bool>("flagFirst");
        QTest::newRow("translation flag before typing") << true;
        QTest::newRow("translation flag after typing") << false;
    }
    void compoundPickShowsTheClickedConcept() {
        QFETCH(bool, flagFirst);
        const QString starter = qEnvironmentVariable("LEXANDOR_BUILD_DIR") + "/data.mdb";
        QVERIFY2(QFileInfo::exists(starter), qPrintable(starter));
        MainWindowDriver app{QString()};
        app.fixture.install(starter);
        QVERIFY(app.start());
        lookup::TForm1& form = app.form();

        clickWidget(app.find("BitBtn2")); // search in English
        QTRY_VERIFY_WITH_TIMEOUT(
            form.searchLanguage() && form.searchLanguage()->code == store::LanguageCode::EN, 30000);
        if (flagFirst) {
            clickWidget(app.find("BitBtn9")); // into German
            QTRY_VERIFY_WITH_TIMEOUT(form.targetLanguage(), 30000);
        }
        clickWidget(app.find("Button4")); // Compound terms
        QTRY_COMPARE_WITH_TIMEOUT(form.searchMode(), lookup::SearchMode::Compound, 30000);
        clickWidget(app.box("Edit1"));
        QTRY_VERIFY_WITH_TIMEOUT(app.box("Edit1")->hasFocus(), 30000);
        typeKeys(QStringLiteral("tax base"));
        QTRY_COMPARE_WITH_TIMEOUT(app.box("Edit1")->text(), QStringLiteral("tax base"), 30000);
        if (!flagFirst) {
            clickWidget(app.find("BitBtn9"));
            QTRY_VERIFY_WITH_TIMEOUT(form.targetLanguage(), 30000);
        }
        QCOMPARE(app.hits(), (QStringList{"common consolidated corporate tax base", "tax base"}));
        QCOMPARE(app.hitConcepts(), (QStringList{"177", "180"}));
        QCOMPARE(app.translations(),
                 QStringList{"gemeinsame konsolidierte Körperschaftsteuer-Bemessungsgrundlage"});

        QAbstractItemView* grid = app.hitList();
        clickAt(grid->viewport(), grid->visualRect(grid->model()->index(1, 1)).center());
        QTRY_COMPARE_WITH_TIMEOUT(form.pickedConcept(), QStringLiteral("180"), 30000);
        QCOMPARE(app.pickedWord(), QStringLiteral("tax base"));
        QCOMPARE(form.currentConcept(), QStringLiteral("180"));
        QCOMPARE(form.hitList().currentRow(), 1);
        QCOMPARE(grid->currentIndex().row(), 1);
        QStringList words = app.translations();
        words.sort();
        QCOMPARE(words, (QStringList{"Bemessungsgrundlage", "Steuerbemessungsgrundlage"}));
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
