// The shell: the application title, the error box and its "." rule, failures that end a handler
// and leave the program running, showing and hiding the windows, and the end of the program.
#include "app/program.h"
#include "enlargement/tform3.h"
#include "help/tform2.h"
#include "lookup/tform1.h"
#include "shell/apptitle.h"
#include "shell/errorbox.h"
#include "shell/guard.h"
#include "store/connection.h"
#include "tests/support/errorboxes.h"
#include "tests/support/fixture.h"
#include "tests/support/rows.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

namespace {

// Two concepts under a header that names the id and the languages. The English list built from it
// has two rows, which startsWithoutDictionaryAndRecovers counts, so a concept added here changes
// that test too.
const QString Source = QStringLiteral("id\tEN\tDE\n1\ttax\tSteuer\n2\tcourt\tGericht\n");

// Looks a button up by object name through all the descendants of the window, so one inside a
// panel is found as well. The clicks below depend on these names and not on captions.
QPushButton* button(QWidget* window, const char* name) {
    auto* b = window->findChild<QPushButton*>(QLatin1String(name));
    Q_ASSERT(b);
    return b;
}

} // namespace

// Each test that needs windows makes its own app::Program, so nothing shown or opened in one test
// carries over to the next. Where a dictionary fixture is used it is declared before the program,
// so it is destroyed after it and the file outlasts the windows that read it.
class TestShell final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { app::Program::prepareApplication(); }

    // The last character alone decides: a stop is added when it sorts after '.', which is 0x2E.
    // The colon (0x3A), the digit 5 (0x35) and ő lie above it and get one; ')' (0x29), '!' (0x21)
    // and the quote (0x27) lie below and get none. Quotes at the start play no part.
    void boxText_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("text");
        row("letter gets a full stop", "File not found", "File not found.");
        row("digit gets a full stop", "Error 5", "Error 5.");
        row("colon sorts after the stop", "Reason:", "Reason:.");
        row("question mark too", "Why?", "Why?.");
        row("full stop stays single", "Done.", "Done.");
        row("closing parenthesis sorts before", "(see log)", "(see log)");
        row("exclamation sorts before", "Stop!", "Stop!");
        row("quote sorts before", "'' is not a valid integer value",
            "'' is not a valid integer value.");
        row("ends in a quote", "Bad value ''", "Bad value ''");
        row("accented letter", "Hiba: ő", "Hiba: ő.");
        row("empty stays empty", "", "");
    }
    void boxText() {
        QFETCH(QString, message);
        QFETCH(QString, text);
        QCOMPARE(shell::ErrorBox::textFor(message), text);
    }

    // The title is the file name up to its first dot, with the first letter left alone and the
    // rest in lower case: /opt/LEX.v2.exe gives LEX and then Lex. Lowering must know accented
    // letters, or SZÓTÁR would not become Szótár.
    void title_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("title");
        row("plain", "/usr/bin/Lexandor", "Lexandor");
        row("extension dropped", "C:/Programs/Lexandor.exe", "Lexandor");
        row("from the first dot", "/opt/LEX.v2.exe", "Lex");
        row("rest lower case", "/x/LEXANDOR", "Lexandor");
        row("first kept as is", "/x/lexandor", "lexandor");
        row("accented", "/x/SZÓTÁR", "Szótár");
    }
    void title() {
        QFETCH(QString, path);
        QFETCH(QString, title);
        QCOMPARE(shell::titleFromExecutable(path), title);
    }

    // The exception must stop at guard: if it went further, this test function would end there and
    // no check below would run.
    void failingHandlerShowsTheBoxAndSkipsTheRest() {
        ErrorBoxRecorder boxes;
        bool restRan = false;
        shell::guard([&] {
            throw std::runtime_error("Something went wrong");
            restRan = true;
        });
        QVERIFY(!restRan);
        QCOMPARE(boxes.boxes().size(), 1);
        const auto& box = boxes.boxes().first();
        // The text went through the full stop rule on its way to the box, so it differs from the
        // thrown message by the final stop.
        QCOMPARE(box.text, QStringLiteral("Something went wrong."));
        QCOMPARE(box.caption, shell::applicationTitle());
        QCOMPARE(box.icon, QMessageBox::Critical);
        QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QCOMPARE(box.modality, Qt::ApplicationModal);
    }

    void startsWithoutDictionaryAndRecovers() {
        DictionaryFixture fixture; // no data.mdb
        ErrorBoxRecorder boxes;
        app::Program program;
        program.showMainWindow();
        QVERIFY(QTest::qWaitForWindowExposed(&program.mainWindow()));
        // Nothing opened at start-up.
        QVERIFY(!program.mainWindow().connection().isOpen());
        QVERIFY(!program.enlargementWindow().connection().isOpen());
        QVERIFY(!program.helpWindow().isVisible());
        QVERIFY(!program.enlargementWindow().isVisible());

        // The dictionary is first needed here, so this click brings the error box, and the main
        // window has to survive it.
        QTest::mouseClick(button(&program.mainWindow(), "BitBtn2"), Qt::LeftButton);
        QCOMPARE(boxes.boxes().size(), 1);
        QVERIFY(boxes.texts().first().contains("data.mdb"));
        QVERIFY(program.mainWindow().isVisible());

        // The file appears while the program is running. The same button must now work without a
        // restart, so the failed attempt may leave nothing behind that blocks a second one.
        fixture.build(Source);
        QTest::mouseClick(button(&program.mainWindow(), "BitBtn2"), Qt::LeftButton);
        // Still one box: it is the one from the first click, and the second click added none.
        QCOMPARE(boxes.boxes().size(), 1);
        QCOMPARE(program.mainWindow().hitList().rowCount(), 2);
    }

    void helpAndEnlargementShowAndHide() {
        DictionaryFixture fixture(Source);
        app::Program program;
        program.showMainWindow();
        QVERIFY(QTest::qWaitForWindowExposed(&program.mainWindow()));

        QTest::mouseClick(button(&program.mainWindow(), "BitBtn13"), Qt::LeftButton);
        QVERIFY(program.helpWindow().isVisible());
        QTest::mouseClick(button(&program.mainWindow(), "BitBtn13"), Qt::LeftButton);
        // The help button was pressed twice. topLevelWidgets also lists hidden windows, so a count
        // of one shows that the second press reused the window instead of making another.
        const QWidgetList tops = QApplication::topLevelWidgets();
        QCOMPARE(
            std::count_if(tops.begin(), tops.end(),
                          [](QWidget* w) { return qobject_cast<help::TForm2*>(w) != nullptr; }),
            1);
        QTest::mouseClick(button(&program.helpWindow(), "Button1"), Qt::LeftButton);
        QVERIFY(!program.helpWindow().isVisible());

        QTest::mouseClick(button(&program.mainWindow(), "BitBtn14"), Qt::LeftButton);
        QVERIFY(program.enlargementWindow().isVisible());
        QVERIFY(program.mainWindow().isEnabled()); // not modal
        program.enlargementWindow().close();       // title-bar close only hides
        QVERIFY(!program.enlargementWindow().isVisible());
        QVERIFY(program.mainWindow().isVisible());
        // Showing the window again after its title bar closed it proves that closing did not
        // destroy it.
        QTest::mouseClick(button(&program.mainWindow(), "BitBtn14"), Qt::LeftButton);
        QVERIFY(program.enlargementWindow().isVisible());
        QTest::mouseClick(button(&program.enlargementWindow(), "Button2"), Qt::LeftButton);
        QVERIFY(!program.enlargementWindow().isVisible());
    }

    // The addresses are compared, so the list in the main window must use the very same connection
    // object as the enlargement window, not a second one on the same file.
    void translationListUsesTheEnlargementConnection() {
        DictionaryFixture fixture(Source);
        app::Program program;
        QCOMPARE(program.mainWindow().translationList().connection(),
                 &program.enlargementWindow().connection());
    }

    void exitEndsTheProgramWithCodeZero_data() {
        QTest::addColumn<bool>("byCloseBox");
        row("Exit button", false);
        row("close box", true);
    }
    void exitEndsTheProgramWithCodeZero() {
        QFETCH(bool, byCloseBox);
        DictionaryFixture fixture(Source);
        app::Program program;
        program.showMainWindow();
        QVERIFY(QTest::qWaitForWindowExposed(&program.mainWindow()));
        // Help and enlargement are open when the main window goes, so the program has to end
        // although other windows are still showing.
        QTest::mouseClick(button(&program.mainWindow(), "BitBtn13"), Qt::LeftButton);
        QTest::mouseClick(button(&program.mainWindow(), "BitBtn14"), Qt::LeftButton);
        // The zero timer fires once exec is running its event loop. Closing the window directly
        // here would come too early, as a quit before exec has no effect on the loop started
        // later.
        QTimer::singleShot(0, &program.mainWindow(), [&] {
            if (byCloseBox)
                program.mainWindow().close();
            else
                QTest::mouseClick(button(&program.mainWindow(), "Button14"), Qt::LeftButton);
        });
        // If the loop does not end by itself, this ends it after ten seconds with code 99, and the
        // comparison with 0 fails instead of the test hanging.
        QTimer watchdog;
        watchdog.setSingleShot(true);
        connect(&watchdog, &QTimer::timeout, qApp, [] { QCoreApplication::exit(99); });
        watchdog.start(10000);
        QCOMPARE(QApplication::exec(), 0);
        QVERIFY(!program.mainWindow().isVisible());
    }
};

QTEST_MAIN(TestShell)
#include "tst_shell.moc"
