// The enlargement window driven as a user drives it, on real dictionary files: its layout, the
// configurations of its controls, New word, Save word, Word Enlargement, the word pick and Close.
#include "controls/datagrid.h"
#include "controls/glyphbutton.h"
#include "enlargement/tform3.h"
#include "resources/pictures.h"
#include "store/connection.h"
#include "tests/support/enlargementdriver.h"
#include "tests/support/errorboxes.h"
#include "tests/support/faults.h"
#include "tests/support/fixture.h"
#include "tests/support/rows.h"
#include "tests/support/widgets.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QWindow>
#include <QtTest>

#include <memory>

namespace {

// Concept 9 comes first in the file and shares "tax" with concept 3; the highest English concept
// is 12, while maxcon's highest number is 20.
const QString Source = QStringLiteral(
    "id\tEN\tDE\tFR\tHU\tNL\tPL\n"
    "9\ttax\tSteuer\timpôt\tadó\tbelasting\tpodatek\n"
    "3\ttax\tAbgabe\ttaxe\tilleték\theffing\topłata\n"
    "12\tcustoms union\tZollunion\tunion douanière\tvámunió\tdouane-unie\tunia celna\n"
    "5\tMember State's right\tRecht des Mitgliedstaats\tdroit de l'État membre\ttagállami "
    "jog\trecht van de lidstaat\tprawo państwa członkowskiego\n");

// Callers keep the fixture in a local variable declared before the window's driver, so the
// dictionary outlives the window working on it. With 20 recorded in maxcon, the first New word
// opens concept 21, the number several checks below look for.
std::unique_ptr<DictionaryFixture> makeDictionary() {
    auto fixture = std::make_unique<DictionaryFixture>(Source);
    fixture->exec(QStringLiteral("insert into maxcon values (20)"));
    return fixture;
}

// References do not copy the driver's values at program start, when these might not be set up yet;
// the values are read once the tests run.
const QString& AtCreation = EnlargementDriver::AtCreation;
const QString& Editing = EnlargementDriver::Editing;
const QString& Picking = EnlargementDriver::Picking;
const QStringList& Edits = EnlargementDriver::Edits;

using Rows = QList<QStringList>;

// What Save word says while there is no concept to save under.
const QString NoConcept = QStringLiteral("Press New word or Word Enlargement first.");

} // namespace

// Tests of the file's content build a dictionary, a recorder for error boxes and a driver for the
// window, in this order. They press controls by object name and then compare what the window
// shows, which boxes appeared and what a query finds in the file. The working concept ties these
// together: New word, Word Enlargement and a picked word set it, and Save word files under it.
class TestEnlargement final : public QObject {
    Q_OBJECT

private slots:
    // Runs before each data row. SQLite waits for the busy timeout when the file is locked, so 200
    // ms lets the rows that hold a lock get their error box quickly.
    void init() { store::Connection::setBusyTimeoutMs(200); }
    // The timeout is set through the class and not through a window, so it would outlast the test
    // if it were not put back.
    void cleanup() { store::Connection::setBusyTimeoutMs(5000); }

    void controlsStandWhereDesigned_data() {
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("font"); // family/pixels/bold; empty: the window's
        QTest::addColumn<QString>("picture");
        // These follow the pattern family/pixels/bold that the test builds from the widget's font,
        // so they must match it letter for letter.
        const QString none, big = "MS Sans Serif/16/bold", button = "MS Sans Serif/15/bold";
        // Typed parameters let a row give its rectangle in plain braces; leaving the picture out
        // means that none is checked.
        auto row = [&](const char* name, QRect r, const QString& caption, const QString& font,
                       const QString& picture = QString()) {
            QTest::newRow(name) << r << caption << font << picture;
        };
        // A QLabel too, but its empty caption sends it to the exact comparison of size; the
        // caption is what tells the text labels apart.
        row("Image1", {0, 0, 737, 553}, none, none);
        row("Label7", {16, 24, 65, 20}, "English:", big);
        row("Label8", {16, 64, 70, 20}, "German:", big);
        row("Label9", {16, 104, 62, 20}, "French:", big);
        row("Label10", {16, 144, 89, 20}, "Hungarian:", big);
        row("Label11", {16, 184, 54, 20}, "Dutch:", big);
        row("Label12", {16, 224, 54, 20}, "Polish:", big);
        row("Label4", {40, 272, 212, 20}, "Select the word to enlarge", big);
        row("DBGrid1", {592, 152, 89, 41}, none, none);
        row("Button2", {616, 488, 105, 49}, "Close", button);
        row("Button1", {592, 24, 140, 49}, "New word", button);
        row("Button9", {592, 88, 140, 49}, "Word Enlargement", button);
        for (int i = 0; i < 6; ++i) {
            const int top = 24 + 40 * i;
            row(qPrintable(Edits.at(i)), {120, top, 280, 21}, none, none);
        }
        // The German line carries Button5, the French line Button4.
        const QStringList saveByLine = {"Button3", "Button5", "Button4",
                                        "Button6", "Button7", "Button8"};
        // The names are in the order of the lines on screen, so Button5 is expected at 64 and
        // Button4 at 104.
        for (int i = 0; i < 6; ++i)
            row(qPrintable(saveByLine.at(i)), {432, 24 + 40 * i, 81, 25}, "Save word", button);
        row("DBGrid2", {120, 296, 385, 249}, none, none);
        row("BitBtn2", {24, 320, 65, 41}, none, none, pictures::FlagEN);
        row("BitBtn4", {24, 368, 65, 41}, none, none, pictures::FlagFR);
        row("BitBtn3", {24, 416, 65, 41}, none, none, pictures::FlagDE);
        row("BitBtn1", {520, 328, 65, 41}, none, none, pictures::FlagHU);
        row("BitBtn5", {520, 376, 65, 41}, none, none, pictures::FlagNL);
        row("BitBtn6", {520, 424, 65, 41}, none, none, pictures::FlagPL);
    }
    void controlsStandWhereDesigned() {
        QFETCH(QRect, geometry);
        QFETCH(QString, caption);
        QFETCH(QString, font);
        QFETCH(QString, picture);
        // No dictionary is opened for this test: places, captions, fonts and pictures have to be
        // right without one.
        const EnlargementDriver window;
        // The name of the data row doubles as the object name of the widget, so a row cannot be
        // renamed freely.
        const QWidget* w = window.find(QString::fromLatin1(QTest::currentDataTag()));
        // Measured from the form's corner, because a widget's own position counts from its direct
        // parent, which need not be the form.
        const QRect placed(w->mapTo(&window.form(), QPoint(0, 0)), w->size());
        if (qobject_cast<const QLabel*>(w) && !caption.isEmpty()) {
            // Labels size themselves to their caption: the design's box, or wider.
            QCOMPARE(placed.topLeft(), geometry.topLeft());
            QCOMPARE(placed.height(), geometry.height());
            QVERIFY(placed.width() >= geometry.width());
        } else {
            QCOMPARE(placed, geometry);
        }
        if (const auto* label = qobject_cast<const QLabel*>(w))
            QCOMPARE(label->text(), caption);
        if (const auto* button = qobject_cast<const QPushButton*>(w))
            QCOMPARE(button->text(), caption);
        const QFont f = w->font();
        // The closing slash belongs to the text: the part for bold is empty at normal weight.
        const QString expected = font.isEmpty() ? QStringLiteral("MS Sans Serif/11/") : font;
        QCOMPARE(QStringLiteral("%1/%2/%3")
                     .arg(f.family())
                     .arg(f.pixelSize())
                     .arg(f.bold() ? "bold" : ""),
                 expected);
        // Images compare by content, so another picture of the same size would fail.
        if (!picture.isEmpty())
            QCOMPARE(qobject_cast<const controls::GlyphButton*>(w)->glyph(), QImage(picture));
    }

    // The window's frame, place, backdrop, focus, tab order, and what resizing does.
    void windowFrameFocusAndResizing() {
        const EnlargementDriver window;
        QCOMPARE(window.form().windowTitle(), QStringLiteral("Enlargement"));
        QCOMPARE(window.form().frameGeometry(), QRect(255, 102, 764, 588));
        QVERIFY(window.form().windowFlags() & Qt::WindowMaximizeButtonHint);
        QVERIFY(window.form().windowFlags() & Qt::WindowMinimizeButtonHint);
        // Equal limits would fix the window's size; differing ones leave it open to resizing.
        QVERIFY(window.form().minimumSize() != window.form().maximumSize());
        const auto* image = window.find<QLabel>("Image1");
        QVERIFY(image->hasScaledContents());
        // The picture itself stays 470 by 300; the label stretches it to its own 737 by 553 when
        // it paints.
        QCOMPARE(image->pixmap().size(), QSize(470, 300));
        QCOMPARE(window.configuration(), AtCreation);

        const QStringList tabOrder = {
            "Button2", "Button1", "Button3", "Edit1",   "Edit2",   "Edit3",   "Edit4",   "Edit5",
            "Edit6",   "Button4", "Button5", "Button6", "Button7", "Button8", "DBGrid1", "Button9",
            "DBGrid2", "BitBtn2", "BitBtn4", "BitBtn3", "BitBtn1", "BitBtn5", "BitBtn6"};
        QStringList chain;
        // The focus chain is a ring that also holds inner widgets, such as viewports and scroll
        // bars. The walk therefore notes the listed names alone, once each, and stops when it is
        // back at Button2.
        QWidget* w = window.find("Button2");
        do {
            if (tabOrder.contains(w->objectName()) && !chain.contains(w->objectName()))
                chain << w->objectName();
            w = w->nextInFocusChain();
        } while (w != window.find("Button2"));
        QCOMPARE(chain, tabOrder);

        // Close has the focus at once, so Space presses it.
        window.form().activateWindow();
        // Until the window is active the application may report no focus widget, and the checks
        // after this would meet a null pointer.
        QVERIFY(QTest::qWaitForWindowActive(&window.form()));
        QCOMPARE(QApplication::focusWidget(), window.find("Button2"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QVERIFY(window.form().isHidden());

        // Bigger: nothing moves or stretches. Smaller: scroll bars reach what is cut off.
        window.form().show();
        auto* scroller = window.form().findChild<QScrollArea*>();
        QVERIFY(scroller);
        window.form().resize(1100, 800);
        // Gives the event loop time to lay out the window again before places and scroll bars are
        // looked at.
        QTest::qWait(20);
        QCOMPARE(QRect(image->mapTo(&window.form(), QPoint(0, 0)), image->size()),
                 QRect(0, 0, 737, 553));
        QCOMPARE(window.find("Button2")->mapTo(&window.form(), QPoint(0, 0)), QPoint(616, 488));
        QVERIFY(!scroller->horizontalScrollBar()->isVisible());
        QVERIFY(!scroller->verticalScrollBar()->isVisible());
        window.form().resize(400, 300);
        QTest::qWait(20);
        QVERIFY(scroller->horizontalScrollBar()->isVisible());
        QVERIFY(scroller->verticalScrollBar()->isVisible());
        // At their ends the two bars bring the lower right corner of the contents into view. Close
        // spans 616 to 721 across and 488 to 537 down, within the picture's 737 by 553, so it has
        // to lie wholly inside the viewport.
        scroller->horizontalScrollBar()->setValue(scroller->horizontalScrollBar()->maximum());
        scroller->verticalScrollBar()->setValue(scroller->verticalScrollBar()->maximum());
        const QWidget* close = window.find("Button2");
        const QRect shown(close->mapTo(scroller->viewport(), QPoint(0, 0)), close->size());
        QVERIFY(scroller->viewport()->rect().contains(shown));
        // The button was reached by scrolling and not by squeezing the contents into the smaller
        // window.
        QCOMPARE(close->size(), QSize(105, 49));
    }

    // What each action leaves enabled and shown, switched before any work on the file.
    void controlsAfterEachAction_data() {
        QTest::addColumn<bool>("withFile");
        QTest::addColumn<QStringList>("presses");
        QTest::addColumn<QString>("expected");
        row("New word", true, QStringList{"Button1"}, Editing);
        row("Word Enlargement", true, QStringList{"Button9"}, Picking);
        // The flag between the two presses chooses a list first, so New word has to leave the
        // picking state with a list in use.
        row("New word after Word Enlargement", true, QStringList{"Button9", "BitBtn2", "Button1"},
            Editing);
        row("Close after New word", true, QStringList{"Button1", "Button2"}, AtCreation);
        row("Close after Word Enlargement", true, QStringList{"Button9", "Button2"}, AtCreation);
        row("New word without a dictionary", false, QStringList{"Button1"}, Editing);
        row("Word Enlargement without a dictionary", false, QStringList{"Button9"}, Picking);
    }
    void controlsAfterEachAction() {
        QFETCH(bool, withFile);
        QFETCH(QStringList, presses);
        QFETCH(QString, expected);
        // A fixture made without a source gives the window no dictionary, so its presses must run
        // into an error box.
        const auto fixture = withFile ? makeDictionary() : std::make_unique<DictionaryFixture>();
        // Set up before the first press, so that a box raised by any of the presses is in its
        // list.
        ErrorBoxRecorder boxes;
        const EnlargementDriver window;
        window.pressAll(presses);
        QCOMPARE(window.configuration(), expected);
        // One comparison serves both cases: with a file no box may appear, without one there must
        // be at least one.
        QCOMPARE(boxes.texts().isEmpty(), withFile);
    }

    // The next number is one above every concept in use, in maxcon or under any word.
    void newWordOpensTheNextNumber_data() {
        QTest::addColumn<QString>("change"); // made to the file first
        QTest::addColumn<int>("presses");
        QTest::addColumn<QString>("shown"); // DBGrid1: the number read, one below the first new one
        row("once", "", 1, "20");
        // Still 20, the number read by the first press, which opens 21; the second press reads 21
        // and opens 22.
        row("twice", "", 2, "20");
        // With maxcon empty the words decide: 12 is the highest concept in the source, so 13 is
        // opened.
        row("maxcon emptied: above the words", "delete from maxcon", 1, "12");
        row("a word above maxcon", "insert into hung values (30, 'x')", 1, "30");
        // The number is given as text. Compared as text, "9" would rank above "40", so the search
        // for the highest has to compare numbers.
        row("text concept above maxcon", "insert into pols values ('40', 'y')", 1, "40");
        // Both sources of numbers are emptied, maxcon and the six word tables. Nothing in use
        // counts as 0, which makes 1 the first concept.
        row("empty dictionary: concept 1",
            "delete from maxcon; delete from engl; delete from germ; delete from fren; "
            "delete from hung; delete from neth; delete from pols",
            1, "0");
    }
    void newWordOpensTheNextNumber() {
        QFETCH(QString, change);
        QFETCH(int, presses);
        QFETCH(QString, shown);
        const auto fixture = makeDictionary();
        // Runs the statements one by one; an empty change gives none. A word containing a
        // semicolon would be cut in two here, so the rows must avoid it.
        for (const QString& statement : change.split(u';', Qt::SkipEmptyParts))
            fixture->exec(statement);
        ErrorBoxRecorder boxes;
        const EnlargementDriver window;
        for (int i = 0; i < presses; ++i)
            window.press("Button1");
        QCOMPARE(boxes.texts(), QStringList());
        // Two presses from 20 give 21 as the first number opened and 22 as the last; with one
        // press both are 21.
        const int first = shown.toInt() + 1, last = first + presses - 1;
        Rows opened;
        for (int n = first; n <= last; ++n)
            opened << QStringList{QString::number(n)};
        // Looking above `shown` leaves out what was recorded before, such as the 20. A press must
        // have added one row and no more, or the lists differ.
        QCOMPARE(fixture->query(QStringLiteral("select connect from maxcon where connect > %1 "
                                               "order by connect")
                                    .arg(shown)),
                 opened);
        // The grid shows the number the last press read.
        QCOMPARE(window.conceptGrid()->model()->index(0, 0).data().toString(),
                 QString::number(last - 1));
        // Words go under the number opened last.
        window.typeInto("Edit1", QStringLiteral("excise duty"));
        window.press("Button3");
        QCOMPARE(fixture->query("select connect from engl where EN = 'excise duty'"),
                 Rows{{QString::number(last)}});
    }

    // Every line stores its own edit in its own language, exactly as typed, and again when
    // pressed again.
    void savedWordsAreStoredExactly_data() {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("word");
        // Pasted into the text of an SQL statement, the apostrophe would end the string early; the
        // word has to arrive whole.
        row("English, apostrophe", "Edit1", "Button3", "engl", "Council's vote");
        // The two blanks on either side must survive, so nothing may trim the word on its way to
        // the table.
        row("German, spaces around", "Edit2", "Button5", "germ", "  Zoll  ");
        row("French, accents", "Edit3", "Button4", "fren", "taxe ajoutée");
        row("Hungarian, double acute", "Edit4", "Button6", "hung", "tűrő ő");
        // An empty edit is a word like the others: it is stored as empty text and not refused or
        // turned into NULL.
        row("Dutch, empty word", "Edit5", "Button7", "neth", "");
        row("Polish, Ł and ż", "Edit6", "Button8", "pols", "Łódź żądanie");
    }
    void savedWordsAreStoredExactly() {
        QFETCH(QString, edit);
        QFETCH(QString, button);
        QFETCH(QString, table);
        QFETCH(QString, word);
        const auto fixture = makeDictionary();
        ErrorBoxRecorder boxes;
        const EnlargementDriver window;
        window.press("Button1");
        auto* box = window.find<QLineEdit>(edit);
        // The word is typed again for the second pass because a successful save empties the edit.
        // Both passes store a row, so the same word twice under one concept is not filtered out.
        for (int time = 0; time < 2; ++time) {
            typeText(box, word);
            window.press(button);
            QCOMPARE(box->text(), QString());
        }
        QCOMPARE(boxes.texts(), QStringList());
        // Maps the table to its word column, which the query needs by name; the last branch stands
        // for pols.
        const QString column = table == "engl"   ? "EN"
                               : table == "germ" ? "DE"
                               : table == "fren" ? "FR"
                               : table == "hung" ? "HU"
                               : table == "neth" ? "NL"
                                                 : "PL";
        // typeof() tells text from NULL or a blob, which could look the same once turned into
        // strings. Concept 21 is the one New word opened, one above the 20 in maxcon.
        const Rows rows = fixture->query(
            QStringLiteral("select connect, typeof(%1), %1 from %2 where connect = 21")
                .arg(column, table));
        QCOMPARE(rows, (Rows{{"21", "text", word}, {"21", "text", word}}));
        // After two saves the line is still ready for a further word under the same concept.
        QCOMPARE(window.find<QPushButton>(button)->isEnabled(), true);
    }

    void twoLinesUnderOneConcept() {
        const auto fixture = makeDictionary();
        ErrorBoxRecorder boxes;
        const EnlargementDriver window;
        window.press("Button1");
        const QStringList typed = {"anti-dumping duty",  "Antidumpingzoll",  "droit antidumping",
                                   "dömpingellenes vám", "antidumpingrecht", "cło antydumpingowe"};
        // All six lines are filled before the first save, so a save that read or cleared a
        // neighbour's edit would show.
        for (int i = 0; i < 6; ++i)
            window.typeInto(Edits.at(i), typed.at(i));
        // Button3 is the English line and Button4 the French one, the third on screen, so Edit1
        // and Edit3 are the two that end up empty.
        window.press("Button3");
        window.press("Button4");
        QCOMPARE(boxes.texts(), QStringList());
        QCOMPARE(window.texts(),
                 (QStringList{"", typed.at(1), "", typed.at(3), typed.at(4), typed.at(5)}));
        QCOMPARE(fixture->query("select connect, EN from engl where connect = 21"),
                 (Rows{{"21", typed.at(0)}}));
        QCOMPARE(fixture->query("select connect, FR from fren where connect = 21"),
                 (Rows{{"21", typed.at(2)}}));
        // The four words typed but not saved must not have slipped into their tables along with
        // the two that were.
        for (const char* other : {"germ", "hung", "neth", "pols"})
            QCOMPARE(fixture->query(QStringLiteral("select count(*) from %1 where connect = 21")
                                        .arg(QLatin1String(other))),
                     Rows{{"0"}});
    }

    // A failed New word records nothing and has already switched the controls; it leaves no
    // concept to save under, so no word meant for a new concept lands in the one chosen before.
    void newWordFailures_data() {
        // A key word that the test turns into a row in maxcon or a lock on the file, once the
        // window has a working concept.
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("message");
        // The value needs more than 32 bits. Cut down to them it would become 1215752191, which
        // looks like a valid number, so the size has to be checked before it is narrowed.
        row("highest is beyond the 32-bit range", "beyond",
            "No new concept can be opened: the highest concept number recorded, 99999999999, "
            "is beyond 2147483647, the largest a concept can have.");
        // This number is itself a valid concept, but one more would overflow a signed 32-bit
        // integer.
        row("highest is the largest 32-bit number", "largest",
            "No new concept can be opened: the highest concept number recorded, 2147483647, "
            "is the largest a concept can have.");
        row("another program locks the file", "locked",
            "The dictionary is locked by another program; try again in a moment (database "
            "is locked)");
    }
    void newWordFailures() {
        QFETCH(QString, fault);
        QFETCH(QString, message);
        const auto fixture = makeDictionary();
        ErrorBoxRecorder boxes;
        const EnlargementDriver window;
        // A concept is chosen first so that the failure has something to clear; otherwise the
        // empty working concept checked below would prove nothing.
        window.press("Button9"); // the working concept: 12, the highest English one
        if (fault == "beyond")
            fixture->exec("insert into maxcon values (99999999999)");
        if (fault == "largest")
            fixture->exec("insert into maxcon values (2147483647)");
        // Taken after the fault's own row went in, so that row is not mistaken for a number
        // recorded by New word.
        const Rows before = fixture->query("select connect from maxcon order by rowid");
        {
            // The inner block ends the lock's life before the queries and the save that follow.
            // For the other faults the pointer stays null and nothing is locked.
            std::unique_ptr<ExclusiveLock> lock;
            if (fault == "locked")
                lock = std::make_unique<ExclusiveLock>(fixture->dataFile());
            window.press("Button1");
        }
        QCOMPARE(boxes.texts(), QStringList{message});
        QCOMPARE(window.configuration(), Editing);
        QCOMPARE(fixture->query("select connect from maxcon order by rowid"), before);
        // Concept 12 must be gone: had it stayed, the German word typed next would be filed under
        // customs union.
        QCOMPARE(window.form().workingConcept(), QString());
        window.typeInto("Edit2", QStringLiteral("Verbrauchsteuer"));
        window.press("Button5");
        // The second box comes from Save word, which now refuses for want of a concept; the lock,
        // if there was one, has ended by then.
        QCOMPARE(boxes.texts(), (QStringList{message, NoConcept}));
        QCOMPARE(window.edit("Edit2")->text(), QStringLiteral("Verbrauchsteuer"));
        QCOMPARE(fixture->query("select count(*) from germ where DE = 'Verbrauchsteuer'"),
                 Rows{{"0"}});
    }

    // A word the store does not take stays in its edit, and the box says why.
    void failedSaveKeepsTheWord_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("message");
        row("no concept yet", "no concept", NoConcept);
        row("another program locks the file", "locked",
            "The dictionary is locked by another program; try again in a moment (database "
            "is locked)");
    }
    void failedSaveKeepsTheWord() {
        QFETCH(QString, fault);
        QFETCH(QString, message);
        const auto fixture = makeDictionary();
        // Without English words Word Enlargement finds no concept to take, which leaves Save word
        // without one. The Polish table is not touched, so the count at the end is the same for
        // both faults.
        if (fault == "no concept")
            fixture->exec("delete from engl");
        ErrorBoxRecorder boxes;
        const EnlargementDriver window;
        // In the locked case New word runs before the lock is taken, so concept 21 is open and the
        // save alone meets the lock.
        window.press(fault == "no concept" ? "Button9" : "Button1");
        // Drops what the preparation may have shown, so that the list compared below holds the box
        // of the save and no other.
        boxes.clear();
        window.typeInto("Edit6", QStringLiteral("akcyza"));
        {
            std::unique_ptr<ExclusiveLock> lock;
            if (fault == "locked")
                lock = std::make_unique<ExclusiveLock>(fixture->dataFile());
            window.press("Button8");
        }
        QCOMPARE(boxes.texts(), QStringList{message});
        QCOMPARE(window.edit("Edit6")->text(), QStringLiteral("akcyza"));
        // The source brought four Polish words; a fifth would be the one that was refused.
        QCOMPARE(fixture->query("select count(*) from pols"), Rows{{"4"}});
    }

    // Which concept Word Enlargement takes, shown by where the next Hungarian word goes.
    void wordEnlargementTakesAConcept_data() {
        QTest::addColumn<QString>("change"); // made to the file first
        QTest::addColumn<QStringList>("presses");
        QTest::addColumn<QString>("expectedConcept");
        // Highest, not first in the file: the source begins with concept 9.
        row("before any flag: the highest English concept", "", QStringList{"Button9"}, "12");
        row("before any flag, no English word: none", "delete from engl", QStringList{"Button9"},
            "");
        // New word raised the highest number to 21, and that concept is taken although no English
        // word stands under it yet.
        row("after New word: the number it recorded", "", QStringList{"Button1", "Button9"}, "21");
        // Together with the next row this separates two steps: the flag changes the list, and it
        // takes another press of Word Enlargement to adopt a concept from it.
        row("a flag alone changes nothing", "", QStringList{"Button9", "BitBtn3"}, "12");
        // The German list runs Abgabe (3), Recht des Mitgliedstaats (5), Steuer (9), Zollunion
        // (12), so its first word gives 3.
        row("after a flag: the first listed word", "", QStringList{"Button9", "BitBtn3", "Button9"},
            "3");
        // The Polish list begins with opłata, concept 3. Once a list has been chosen, its word
        // wins over the 21 that New word has just opened.
        row("New word keeps the list language", "",
            QStringList{"Button9", "BitBtn6", "Button1", "Button9"}, "3");
        // Empty text sorts before "Abgabe", so concept 30 leads the list. An empty first word must
        // not be taken for an empty list.
        row("after a flag: the empty word listed first", "insert into germ values (30, '')",
            QStringList{"Button9", "BitBtn3", "Button9"}, "30");
    }
    void wordEnlargementTakesAConcept() {
        QFETCH(QString, change);
        QFETCH(QStringList, presses);
        QFETCH(QString, expectedConcept);
        const auto fixture = makeDictionary();
        if (!change.isEmpty())
            fixture->exec(change);
        ErrorBoxRecorder boxes;
        const EnlargementDriver window;
        window.pressAll(presses);
        QCOMPARE(boxes.texts(), QStringList());
        QCOMPARE(window.form().workingConcept(), expectedConcept);
        window.typeInto("Edit4", QStringLiteral("jövedéki adó"));
        window.press("Button6");
        // An empty expectation means that Save word has to refuse; otherwise the table shows where
        // the word went.
        if (expectedConcept.isEmpty()) {
            QCOMPARE(boxes.texts(), QStringList{NoConcept});
        } else {
            QCOMPARE(fixture->query("select connect from hung where HU = 'jövedéki adó'"),
                     Rows{{expectedConcept}});
        }
    }

    // Picking a word takes the concept of the row clicked; titles and the row marker pick
    // nothing.
    void pickingAWord_data() {
        QTest::addColumn<QString>("where");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("expectedConcept");
        // The English list: customs union (12), Member State's right (5), tax (9), tax (3).
        row("the first 'tax'", "cell", 2, "9");
        // Two rows read "tax", so the text alone cannot tell which concept was meant; it has to
        // come from the row clicked.
        row("the second 'tax': its own concept", "cell", 3, "3");
        row("a word with an apostrophe", "cell", 1, "5");
        // This click and the next aim at the last row, concept 3, while 12 is the concept already
        // held. A pick made by mistake would therefore show as a 3.
        row("column title", "title", 3, "12");
        row("row marker", "marker", 3, "12");
    }
    void pickingAWord() {
        QFETCH(QString, where);
        QFETCH(int, row);
        QFETCH(QString, expectedConcept);
        const auto fixture = makeDictionary();
        ErrorBoxRecorder boxes;
        const EnlargementDriver window;
        window.pressAll({"Button9", "BitBtn2"});
        // Taken by the first press; the flag left it alone. It differs from the 9, 3 and 5 of the
        // cells clicked, so a pick that did nothing cannot pass.
        QCOMPARE(window.form().workingConcept(), QStringLiteral("12"));
        controls::DataGrid* list = window.wordList();
        QCOMPARE(list->model()->rowCount(), 4);
        QCOMPARE(list->model()->index(3, 0).data().toString(), QStringLiteral("tax"));
        QVERIFY(list->isColumnHidden(1)); // the concepts the user does not see
        QVERIFY(!list->isColumnHidden(0));
        // In the coordinates of the list's viewport, which is why the click on a cell is sent to
        // the viewport and not to the grid.
        const QRect cell = list->visualRect(list->model()->index(row, 0));
        if (where == "cell")
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
        // The header is a widget with coordinates of its own: across, the point lines up with the
        // cell; down, it is the middle of the header.
        if (where == "title")
            QTest::mouseClick(list->horizontalHeader()->viewport(), Qt::LeftButton, {},
                              {cell.center().x(), list->horizontalHeader()->height() / 2});
        // Here the height comes from the cell, so the click lands on the marker of that very row.
        if (where == "marker")
            QTest::mouseClick(list->verticalHeader()->viewport(), Qt::LeftButton, {},
                              {list->verticalHeader()->width() / 2, cell.center().y()});
        QCOMPARE(boxes.texts(), QStringList());
        QCOMPARE(window.form().workingConcept(), expectedConcept);
        window.typeInto("Edit2", QStringLiteral("Verbrauchsabgabe"));
        window.press("Button5");
        // The file has to agree with the window: the word saved next goes under the concept just
        // picked or kept.
        QCOMPARE(fixture->query("select connect from germ where DE = 'Verbrauchsabgabe'"),
                 Rows{{expectedConcept}});
    }

    // The word list is a snapshot: a word saved in its language shows once its flag is pressed
    // again, which also puts the current row back on the first word.
    void wordListShowsNewWordsWhenChosenAgain() {
        const auto fixture = makeDictionary();
        ErrorBoxRecorder boxes;
        const EnlargementDriver window;
        window.pressAll({"Button9", "BitBtn2"});
        controls::DataGrid* list = window.wordList();
        // Row 2 is the "tax" of concept 9. The click sets the working concept and also moves the
        // current row off the first word, which the later check of the current row needs.
        window.clickWord(2);
        window.typeInto("Edit1", QStringLiteral("anti-subsidy"));
        window.press("Button3");
        QCOMPARE(list->model()->rowCount(), 4);
        window.press("BitBtn2");
        QCOMPARE(list->model()->rowCount(), 5);
        // "anti-subsidy" sorts before "customs union", so the other rows move down by one.
        QCOMPARE(list->model()->index(0, 0).data().toString(), QStringLiteral("anti-subsidy"));
        QCOMPARE(list->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("EN"));
        // Had the current row stayed at 2, it would now be "Member State's right", and the next
        // press of Word Enlargement would take concept 5 instead of 9.
        QCOMPARE(list->currentIndex().row(), 0);
        window.press("Button9"); // looks the first word up: saved under the picked concept 9
        QCOMPARE(window.form().workingConcept(), QStringLiteral("9"));
        QCOMPARE(boxes.texts(), QStringList());
    }

    // Close puts the editing controls away; the title bar's close only hides. Neither ends the
    // program, and both keep the typed words, the concept and the list.
    void closingTheWindow_data() {
        QTest::addColumn<bool>("closeButton");
        QTest::addColumn<QString>("expected");
        row("Close", true, AtCreation);
        row("title bar", false, Picking);
    }
    void closingTheWindow() {
        QFETCH(bool, closeButton);
        QFETCH(QString, expected);
        const auto fixture = makeDictionary();
        ErrorBoxRecorder boxes;
        // Qt sends this signal when the last visible window is closed and by default ends the
        // program with it, so the count shows whether hiding this window could do so.
        QSignalSpy programEnds(qApp, &QGuiApplication::lastWindowClosed);
        const EnlargementDriver window;
        window.pressAll({"Button9", "BitBtn4"});
        window.typeInto("Edit3", QStringLiteral("accise"));
        // The French list runs droit de l'État membre (5), impôt (9), taxe (3), union douanière
        // (12); row 2 is therefore concept 3.
        window.clickWord(2);
        const QString picked = window.form().workingConcept();
        QCOMPARE(picked, QStringLiteral("3")); // "taxe"
        if (closeButton)
            window.press("Button2");
        else
            window.form().windowHandle()->close();
        QVERIFY(window.form().isHidden());
        QCOMPARE(programEnds.count(), 0);
        window.form().show();
        // The configuration includes what is shown, so the window has to be on screen again before
        // it is compared.
        QVERIFY(QTest::qWaitForWindowExposed(&window.form()));
        QCOMPARE(window.configuration(), expected);
        QCOMPARE(window.edit("Edit3")->text(), QStringLiteral("accise"));
        QCOMPARE(window.form().workingConcept(), picked);
        // Takes the concept from the list's current row. If closing had put the row back on the
        // first word, this would give 5 and not 3.
        window.press("Button9"); // the same list at the same row
        QCOMPARE(window.configuration(), Picking);
        QCOMPARE(window.form().workingConcept(), picked);
        QCOMPARE(boxes.texts(), QStringList());
    }
};

// Creates a QApplication, which widgets need, so unlike the tests of the command this one runs on
// a GUI platform.
QTEST_MAIN(TestEnlargement)
#include "tst_enlargement.moc"
