// The help window as the user meets it: the full help text line by line, Tab and Enter in the
// memo, typed text surviving Close and Help, one window however often Help is pressed, and a
// title bar without buttons.
#include "app/program.h"
#include "help/tform2.h"
#include "lookup/tform1.h"
#include "tests/support/rows.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QtTest>

namespace {

// The whole memo in lines, blank ones included. It equals the sum of the section lengths in
// manualSections, 72 + 12 + 43 + 25 + 12 = 164, so adding or removing a help line means changing
// this number as well as the section that holds the line.
constexpr int HelpLineCount = 164;

// One run of consecutive memo lines. The name is a plain C string because it goes straight into
// the %s of a test row's name. Item i of lines is expected at memo line firstLine + i, so blank
// lines have to be listed too or everything after them in the section would be compared one line
// off.
struct Section {
    const char* name;
    int firstLine; // memo line number (1-based) of the section's heading
    QStringList lines;
};

// The help text section by section: our own first lines, then the installation, usage and
// requirements sections exactly as the editors wrote them. „ is written \u201E and ” is \u201D.
QList<Section> manualSections() {
    // The sections stand in memo order and join without a gap: each firstLine is the previous one
    // plus the number of lines before it, 1 + 72 = 73, 73 + 12 = 85, 85 + 43 = 128, 128 + 25 =
    // 153, and the last section ends at 164. A line added to one section moves the firstLine of
    // the sections after it. Only a comma ends an item: neighbouring literals without one join
    // into a single memo line. Tabs, double blanks, spelling slips and trailing spaces belong to
    // the expected text, because the comparison is exact.
    return {
        // The title, the history, the partners and the editors: our own words, pinned so that
        // a change to them is a deliberate one.
        {"I-III",
         1,
         {
             "",
             "LEXANDOR - European Union terms in six languages: English, German, French, "
             "Hungarian, Dutch and Polish",
             "A dictionary of European Constitution, economy, legislation, politics and trade",
             "",
             "Lexandor HELP",
             "",
             "I. History",
             "",
             "The first edition of the Lexandor was made in four languages: English, German, "
             "French and Hungarian.",
             "It was compiled by a secondary school in cooperation with two partner schools, in a "
             "school partnership project",
             "supported by a European Union education programme.",
             "Its aim was to give students, teachers and translators a reliable collection of the "
             "terms of European affairs,",
             "in the subject areas of constitution, economy, legislation, politics and trade.",
             "Any of its languages can be the starting point of a search.",
             "",
             "The second edition extended the dictionary to six languages: Dutch and Polish were "
             "added when two further",
             "partner schools joined the work.",
             "Both editions hold the terms collected and checked by the students and teachers of "
             "the partner schools.",
             "",
             "The dictionary can also be reached online through the home pages of the partner "
             "schools.",
             "",
             "",
             "II Partners",
             "",
             "The coordinating school (Hungary)",
             "\tcoordinator of the project, compiler of the Hungarian part, publisher of both "
             "editions",
             "\tcontact: through the coordinating school",
             "",
             "Partner school of the first edition, German part",
             "\tcompiler of the German terms",
             "\tcontact: through the coordinating school",
             "",
             "Partner school of the first edition, French part",
             "\tcompiler of the French terms",
             "\tcontact: through the coordinating school",
             "",
             "Partner school of the second edition, Dutch part",
             "\tcompiler of the Dutch terms",
             "\tcontact: through the coordinating school",
             "",
             "Partner school of the second edition, Polish part",
             "\tcompiler of the Polish terms",
             "\tcontact: through the coordinating school",
             "",
             "The English part was compiled by all partner schools together.",
             "",
             "III. Edition, proofreading",
             "",
             "Chief editor: the project coordinator of the coordinating school",
             "Publisher: the coordinating school",
             "",
             "English",
             "\teditors: the English teachers of the partner schools",
             "\tproofreading: a native speaker of English",
             "German",
             "\teditors: the teachers and students of the partner school for the German part",
             "\tproofreading: a teacher of German",
             "French",
             "\teditors: the teachers and students of the partner school for the French part",
             "\tproofreading: a teacher of French",
             "Hungarian",
             "\teditors: the teachers and students of the coordinating school",
             "\tproofreading: a teacher of Hungarian",
             "Dutch",
             "\teditors: the teachers and students of the partner school for the Dutch part",
             "\tproofreading: a teacher of Dutch",
             "Polish",
             "\teditors: the teachers and students of the partner school for the Polish part",
             "\tproofreading: a teacher of Polish",
             "",
             "Every term was checked by the editors and the proofreader of its language before it "
             "was taken into the dictionary.",
             "",
         }},
        {"IV",
         73,
         {
             "IV. Downloading from the Internet and running the Lexandor",
             "",
             "1.\tDownload the archived material from the Internet",
             "2.\tExpand the files to your chosen hard drive",
             QString::fromUtf8("3.\tTo run: click on \u201ELexandor. exe\u201D"),
             "4.\tUnder SEARCH LANGUAGE, select the flag representing your language of choice",
             "5.\tClick on the term for which you wish to search, or write in your desired "
             "search word",
             "6.\tUnder TRANSLATION LANGUAGE click on the flag representing the language into "
             "which you wish to ",
             "translate",
             "7.\tIf you want to know all the compounds of a word existing in the Lexandor, first "
             "click on COMPOUND ",
             "TERMS, then write in he word you search",
             "",
         }},
        {"V",
         85,
         {
             "V. How to run the Lexandor from CD\t",
             "",
             "The Lexandor has been edited in two versions:",
             "1.\t\tRun from CD (Autorun)",
             "\t",
             "\ta/ Insert the Disc into your chosen hard drive",
             "\t",
             "\tb/ After about 5-20 seconds - depending on the capacity of your PC - the picture "
             "of the dictionary ",
             "will appear",
             "\t",
             "\tc/ Under SEARCH LANGUAGE /left/, select the flag representing your language of "
             "choice",
             "\t",
             "\td/ Click on the term for which you wish to search, or write in your desired "
             "search word",
             "\t",
             "\t e/ Under TRANSLATION LANGUAGE / right/ click on the flag representing the "
             "language into which ",
             "you wish to translate",
             "\t",
             "\tf/ If you want to know all the compounds of a word existing in the Lexandor, "
             "first click on ",
             "COMPOUND TERMS, then write in he word you search",
             "",
             "\tg/ To finish, click on Exit",
             "",
             QString::fromUtf8("If your PC does not recognize \u201ERun from CD\u201D then choose"),
             "",
             "2.\tInstall Software (Copyable)",
             "\t",
             "\tInsert the Disc",
             "\ta/ Click on Install Software and follow the instructions",
             "\t\t\t\tor",
             "\tb/ Copy all the files of the Install Software from the disc into your chosen "
             "Directory",
             "",
             "\tc/ Under SEARCH LANGUAGE, select the flag representing your language of choice",
             "\t",
             "\td/ Click on the term for which you wish to search, or write in your desired "
             "search word",
             "\t",
             "\t e/ Under TRANSLATION LANGUAGE click on the flag representing the language into "
             "which you ",
             "wish to translate",
             "\t",
             "\tf/ If you want to know all the compounds of a word existing in the Lexandor, "
             "first click on ",
             "COMPOUND TERMS, then write in he word you search",
             "",
             "\tg/ To finish, click on Exit",
             "",
         }},
        {"VI",
         128,
         {
             "VI. Word enlargement and/or new word",
             "",
             "You may want to change, to complete the content of words or terms, or, to add new "
             "words, expressions.",
             "",
             "New words",
             "This is executable with the Install Software - from now COPYABLE- version.",
             " \ta/ Run the Copyable version",
             "\tb/ Click on Enlargement in the upper searchfield",
             "\tc/ Click on New Word",
             "\td/ Write in the new word into the rubric of the chosen language",
             "\te/ Click on Save Word .",
             "\tf/ Repeat the steps under d/ and e/ for all the languages you want to complete",
             "\t\t(Warning: you can execute these changes in two, three or more languages, not "
             "\t\t",
             QString::fromUtf8("necessarily in six ones .Be careful, don't click unnecessary "
                               "\u201ESave\u201D on empty lines, this may disrupt the "),
             "conformity of code numbers of the words concerned. Don't click repeatedly on New "
             "Word)",
             "",
             "Word Enlargement",
             "\ta/ Run the Copyable version",
             "\tb/ Click on Enlargement",
             "\tc/ Choose the flag of the language from which you want to start int he lower "
             "searchfield ",
             "\td/ click on the word - or write it into the rubric of the upper searchfield -you "
             "want to complete\t\t",
             "\te/ Click on Save Word at the end of the line",
             "\tf/ The enlarged word will appear in the columns you have applied.",
             "",
             "",
         }},
        {"VII",
         153,
         {
             "VII.Technical requirements",
             "",
             "* Microsoft XP",
             "* Pc with 300 megahertz or higher processor clock speed recommended; 233 MHz "
             "minimum required (single or dual ",
             "processor system); Intel Pentium/Celeron family, or AMD K6/Athlon/Duron family, or "
             "compatible processor ",
             "recommended",
             "* 128 megabytes (MB) of RAM recommended",
             "* 8 megabytes (MB) of available hard disc place",
             "* Super VGA (1024x768) or higher-resolution video adapter and monitor",
             "* CD-ROM or DVD drive",
             "* Keyboard and Microsoft Mouse or compatible pointing device",
             "",
         }},
    };
}

// Gives the memo as a zero-based list, so memo line n is item n - 1. The text uses one line feed
// between paragraphs and split keeps empty parts, so blank lines count and a text ending in a line
// feed yields a last, empty item. Lines wrapped on the screen are not split, since wrapping adds
// no line feed to the plain text.
QStringList memoLines(const help::TForm2& form) {
    return form.Memo1->toPlainText().split(QLatin1Char('\n'));
}

// Finds the main window's Help button by object name, so renaming the widget breaks the tests that
// press it. The assertion stops a debug build right here; a build without assertions would hand
// the null pointer on to the mouse click.
QPushButton* helpButton(lookup::TForm1& form) {
    auto* button = form.findChild<QPushButton*>(QStringLiteral("BitBtn13"));
    Q_ASSERT(button);
    return button;
}

// Collects the help windows in the whole application, not just the one a program hands out. The
// list of top-level widgets includes hidden ones, so a second window that was created but is not
// on screen would still be counted.
QList<help::TForm2*> helpWindows() {
    QList<help::TForm2*> found;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* form = qobject_cast<help::TForm2*>(w))
            found << form;
    return found;
}

} // namespace

// Tests of the text alone build a TForm2 directly; those about the Help button or about keeping
// the window go through app::Program, which owns the path from the main window to the help window.
// Qt Test pairs each slot with the one of the same name ending in _data and runs it once for each
// row.
class TestHelp final : public QObject {
    Q_OBJECT

private slots:
    // Runs once, before the first test creates a window. QTEST_MAIN has already built the
    // QApplication by then.
    void initTestCase() { app::Program::prepareApplication(); }

    void memoHoldsTheWholeText() {
        help::TForm2 form;
        const QStringList lines = memoLines(form);
        // The size comes first because QCOMPARE leaves the test on failure, and the fixed indices
        // below would otherwise reach past the end of a shorter text.
        QCOMPARE(lines.size(), HelpLineCount);
        QCOMPARE(lines[0], QString());
        // Only the presence of a title line is asked for here; its wording is pinned by the second
        // row of the first section.
        QVERIFY(!lines[1].isEmpty());
        QCOMPARE(lines[2],
                 QStringLiteral("A dictionary of European Constitution, economy, legislation, "
                                "politics and trade"));
        QCOMPARE(lines[3], QString());
        QCOMPARE(lines[4], QStringLiteral("Lexandor HELP"));
        QCOMPARE(lines[5], QString());
        // Headings are compared by their beginning, so this test survives a trailing blank or an
        // addition after the heading; the exact form is left to the row for that line.
        QVERIFY(lines[6].startsWith(QStringLiteral("I. History")));
        QVERIFY(lines[22].startsWith(QStringLiteral("II Partners")));
        QVERIFY(lines[46].startsWith(QStringLiteral("III. Edition, proofreading")));
    }

    // Turns each help line into a row of its own, so one wrong line fails alone and is named in
    // the report. The row name counts within the section while the column counts within the memo:
    // the third line of section IV has i = 2, is called IV.3 and carries line number 73 + 2 = 75.
    void manualLineIsExact_data() {
        QTest::addColumn<int>("lineNumber");
        QTest::addColumn<QString>("expected");
        int total = 0;
        for (const Section& section : manualSections()) {
            for (int i = 0; i < section.lines.size(); ++i)
                QTest::addRow("%s.%d", section.name, i + 1)
                    << section.firstLine + i << section.lines[i];
            total += int(section.lines.size());
        }
        // Guards the table itself in a debug build: a line dropped from a section, or two literals
        // joined by a missing comma, changes the total. The terms are the lengths of the five
        // sections in order. It does not look at firstLine; a wrong value there shows up as
        // failing rows.
        Q_ASSERT(total == 72 + 12 + 43 + 25 + 12);
    }
    // Each row builds a fresh form, so nothing a previous row did can leak into the text it reads.
    void manualLineIsExact() {
        QFETCH(int, lineNumber);
        QFETCH(QString, expected);
        help::TForm2 form;
        const QStringList lines = memoLines(form);
        QVERIFY(lineNumber <= lines.size());
        QCOMPARE(lines[lineNumber - 1], expected);
    }

    // The two keys a text box could treat either way. Tab has to leave the memo for the Close
    // button and insert nothing, and Enter has to stay in the memo and insert a line feed rather
    // than press a button. The last column is the text expected in front of the old text.
    void keyInMemo_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("focusedName");
        QTest::addColumn<QString>("inserted");
        row("Tab moves to Close", int(Qt::Key_Tab), "Button1", "");
        row("Enter starts a new line", int(Qt::Key_Return), "Memo1", "\n");
    }
    // Needs a window that is really active, because QApplication::focusWidget is null while no
    // window of the application has the keyboard focus. On a platform where windows cannot be
    // activated the wait fails before any key is sent.
    void keyInMemo() {
        QFETCH(int, key);
        QFETCH(QString, focusedName);
        QFETCH(QString, inserted);
        help::TForm2 form;
        form.show();
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        // The memo has the focus as soon as the window is first active.
        QCOMPARE(QApplication::focusWidget(), form.Memo1);
        // Taken before the key press, so the check afterwards shows the change made by the key
        // alone.
        const QString before = form.Memo1->toPlainText();

        // The event is sent to the memo itself. The cursor of a fresh memo stands at the very
        // start, which is why an inserted character is expected before the old text and not at its
        // end.
        QTest::keyClick(form.Memo1, Qt::Key(key));

        // Tab could leave no widget focused at all; this turns that into a failed check instead of
        // a null pointer in the next line.
        QVERIFY(QApplication::focusWidget());
        QCOMPARE(QApplication::focusWidget()->objectName(), focusedName);
        QCOMPARE(form.Memo1->toPlainText(), inserted + before);
    }

    // The two ways of putting the window away. They reach it by different routes, a click on its
    // own button and a close request such as a window manager sends, and both have to keep the
    // window's contents.
    void typedTextSurvivesHidingAndShowing_data() {
        QTest::addColumn<bool>("byCloseButton");
        row("Close button", true);
        row("close request", false);
    }
    void typedTextSurvivesHidingAndShowing() {
        QFETCH(bool, byCloseButton);
        // Declared outside the block because it is compared twice: with the window reopened inside
        // the block, and with a second program after the first one is gone.
        QString original;
        {
            app::Program program;
            program.showMainWindow();
            // This reference is used again after the window has been put away and shown once more,
            // so the test relies on hiding the window, not destroying it. Asking for the window
            // must not show it, as the visibility check below confirms.
            help::TForm2& help = program.helpWindow();
            original = help.Memo1->toPlainText();
            QVERIFY(!help.isVisible());

            QTest::mouseClick(helpButton(program.mainWindow()), Qt::LeftButton);
            QVERIFY(help.isVisible());
            // Wait for activation before typing, so that a focus change still on its way cannot
            // fall between the keys.
            QVERIFY(QTest::qWaitForWindowActive(&help));
            // The typing goes in at the start of the text, where the cursor stands, so the note is
            // expected before the original text further down.
            QTest::keyClicks(help.Memo1, QStringLiteral("my own note "));
            // The position is set after typing, because typing scrolls the memo to the cursor and
            // would undo it. The same scroll bar pointer is read after reopening, which again
            // relies on the memo staying alive.
            QScrollBar* scroll = help.Memo1->verticalScrollBar();
            // Makes the position worth checking: with a maximum of 11 the middle is 5, clearly
            // away from the top. With a maximum of 0 the middle would be 0 too, and a memo that
            // jumped back to the top would pass unnoticed.
            QVERIFY(scroll->maximum() > 10);
            scroll->setValue(scroll->maximum() / 2);
            // Read back from the bar rather than calculated, so the later comparison uses the
            // position the bar really took.
            const int scrolledTo = scroll->value();

            if (byCloseButton)
                QTest::mouseClick(help.findChild<QPushButton*>("Button1"), Qt::LeftButton);
            else
                QVERIFY(help.close());
            // Checked before Help is pressed again; if the window had stayed open, the rest would
            // show nothing about hiding and reopening.
            QVERIFY(!help.isVisible());

            QTest::mouseClick(helpButton(program.mainWindow()), Qt::LeftButton);
            QVERIFY(help.isVisible());
            // The note must be there exactly once and the original text must follow it unchanged,
            // so a text filled in again or a second copy added on showing fails here.
            QCOMPARE(help.Memo1->toPlainText(), QStringLiteral("my own note ") + original);
            QCOMPARE(scroll->value(), scrolledTo);
        }
        // A new start shows the text as it was built, without the note.
        app::Program again;
        // The first program was destroyed at the end of the block above, so this window belongs to
        // a new one. The note lives only as long as its program; text saved somewhere and loaded
        // again would fail this comparison.
        QCOMPARE(again.helpWindow().Memo1->toPlainText(), original);
    }

    // Covers the case where the help window is already open but lies behind the main window.
    // Pressing Help has to bring that same window forward instead of making another or doing
    // nothing.
    void helpPressedTwiceLeavesOneWindowInFront() {
        app::Program program;
        program.showMainWindow();
        // Activation is up to the window system and arrives later through events, so every change
        // of the active window in this test is waited for before the next click.
        QVERIFY(QTest::qWaitForWindowActive(&program.mainWindow()));
        QTest::mouseClick(helpButton(program.mainWindow()), Qt::LeftButton);
        QVERIFY(QTest::qWaitForWindowActive(&program.helpWindow()));

        // Puts the main window in front while the help window stays open. Without this step the
        // help window would still be active from the first press, and the wait after the second
        // press would succeed even if that press did nothing.
        program.mainWindow().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&program.mainWindow()));
        QTest::mouseClick(helpButton(program.mainWindow()), Qt::LeftButton);

        // Becoming active again is the evidence that the second press raised the window.
        QVERIFY(QTest::qWaitForWindowActive(&program.helpWindow()));
        const QList<help::TForm2*> windows = helpWindows();
        // The count is checked first, so that first() is never called on an empty list. The next
        // line then makes sure the single window is the program's own and not a replacement.
        QCOMPARE(windows.size(), 1);
        QCOMPARE(windows.first(), &program.helpWindow());
        QVERIFY(program.helpWindow().isVisible());
        QVERIFY(program.mainWindow().isVisible());
    }

    // The flags are read from the native window, which is why the form is shown first:
    // windowHandle() gives null until the native window has been created.
    void titleBarHasNoButtons() {
        help::TForm2 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(form.windowTitle(), QStringLiteral("Help"));
        const Qt::WindowFlags flags = form.windowHandle()->flags();
        // The window type shares the flag word with the hints, so it has to be cut out with the
        // mask before it is compared.
        QCOMPARE(flags & Qt::WindowType_Mask, Qt::Dialog);
        // This hint turns off the platform's default title bar decorations, so that only the hints
        // named explicitly apply. The title hint then has to be set as well, or the caption would
        // go with the buttons.
        QVERIFY(flags.testFlag(Qt::CustomizeWindowHint));
        QVERIFY(flags.testFlag(Qt::WindowTitleHint));
        // One loop tests the four hints that would put a button or a system menu on the title bar.
        // On failure the message is the flag in hexadecimal, for example 8000000 for the close
        // button.
        for (Qt::WindowType button : {Qt::WindowCloseButtonHint, Qt::WindowSystemMenuHint,
                                      Qt::WindowMinimizeButtonHint, Qt::WindowMaximizeButtonHint})
            QVERIFY2(!flags.testFlag(button), qPrintable(QString::number(int(button), 16)));
        // Fixed size: the frame cannot be dragged to another size.
        QCOMPARE(form.minimumSize(), QSize(594, 502));
        // Equal to the minimum above; it is the pair that fixes the size, since either limit alone
        // would leave one direction free.
        QCOMPARE(form.maximumSize(), QSize(594, 502));
    }
};

// Creates the QApplication that widgets need, then runs the slots in the order they are declared.
QTEST_MAIN(TestHelp)
#include "tst_help.moc"
