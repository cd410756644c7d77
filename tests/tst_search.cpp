// Searching as you type in the main window and translating the hit: the search boxes, the two
// search modes and their caption, activation, the translation flags and list, and failures,
// all through the real windows on a real dictionary file.
#include "app/program.h"
#include "controls/fonts.h"
#include "enlargement/tform3.h"
#include "help/tform2.h"
#include "lookup/tform1.h"
#include "tests/support/driver.h"
#include "tests/support/fixture.h"
#include "tests/support/rows.h"

#include <QAbstractItemView>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <memory>

namespace {

// Synonyms listed against their order, one English word under two concepts, one German word
// under two concepts, accents and capitals of every language, an apostrophe and a "%".
const QString Source = QStringLiteral(
    "id\tEN\tDE\tFR\tHU\tNL\tPL\n"
    "1\ttax\tSteuer\timpôt\tadó\tbelasting\tpodatek\n"
    "2\tVAT|value added tax\tMehrwertsteuer\ttaxe sur la valeur ajoutée\thozzáadottérték-adó\t"
    "belasting over de toegevoegde waarde\tpodatek od towarów i usług\n"
    "3\ttax base\tBemessungsgrundlage\tassiette fiscale\tadóalap\tbelastinggrondslag\t"
    "podstawa opodatkowania\n"
    "4\ttaxation\tBesteuerung\timposition\tadózás\tbelastingheffing\topodatkowanie\n"
    "5\tharmonised tax base\tharmonisierte Bemessungsgrundlage\tassiette harmonisée\t"
    "harmonizált adóalap\tgeharmoniseerde grondslag\tzharmonizowana podstawa\n"
    "6\tMember State's right\tRecht des Mitgliedstaats\tdroit de l'État membre\ttagállami jog\t"
    "recht van de lidstaat\tprawo państwa członkowskiego\n"
    "7\ttax\tGebühr|Abgabe\ttaxe\tilleték\theffing\topłata\n"
    "8\tÉlément\tElement\télément\telem\telement\telement\n"
    "9\t100% owned\thundertprozentig\tdétenu à 100%\t100%-os\tvolledig\tstuprocentowy\n"
    "10\ttariff\tZoll\ttarif\tvám\ttarief\tcło\n"
    "11\tinch\tZoll\tpouce\thüvelyk\tduim\tcal\n"
    "12\tguard service\tWachdienst\tservice de garde\tőrszolgálat\tbewakingsdienst\t"
    "służba wartownicza\n");

// All 13 English words of the fixture in the order the hit list gives them: 12 concepts, with two
// words under concept 2. Case is ignored, so "value added tax" comes before "VAT", and "É" sorts
// as "e", between "100% owned" and "guard service". "tax" appears twice because concepts 1 and 7
// both have it, and the list shows one row per word and concept.
const QStringList AllEnglish = {"100% owned",
                                "Élément",
                                "guard service",
                                "harmonised tax base",
                                "inch",
                                "Member State's right",
                                "tariff",
                                "tax",
                                "tax",
                                "tax base",
                                "taxation",
                                "value added tax",
                                "VAT"};

// The running program on this file's fixture dictionary.
class Lookup final : public MainWindowDriver {
public:
    // Tests that pass no source get the table above, so the concept numbers and words they expect
    // can be looked up there.
    explicit Lookup(const QString& source = Source) : MainWindowDriver(source) {}
};

} // namespace

// The class has no fields: a test constructs its own Lookup and works on that. A table renamed or
// a row inserted through app.fixture therefore belongs to that one run, and a data row can't pass
// on its mode, language or box text to the next.
class TestSearch final : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the first test, when QTEST_MAIN has already created the application object.
    void initTestCase() { app::Program::prepareApplication(); }

    // The two "AfterEachKey" lists run parallel to the characters of "typed": entry i is what the
    // window must show once i + 1 characters are in the box. "hits" and "currentConcept" describe
    // the state after the last key.
    void typingNarrowsTheListAndTheTranslationFollows_data() {
        QTest::addColumn<QString>("flag");
        QTest::addColumn<QString>("box");
        QTest::addColumn<bool>("compound");
        QTest::addColumn<QString>("translationFlag");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("firstHitAfterEachKey");
        QTest::addColumn<QStringList>("translationAfterEachKey");
        QTest::addColumn<QStringList>("hits");
        QTest::addColumn<QString>("currentConcept");

        // "t" and "ta" put "tariff" (concept 10, "Zoll") first. "tax" drops it, so the first of
        // the two "tax" rows leads, which is concept 1, "Steuer". "taxa" leaves "taxation",
        // concept 4.
        row("English, Term: by prefix", "BitBtn2", "Edit1", false, "BitBtn9", "taxa",
            QStringList{"tariff", "tariff", "tax", "taxation"},
            QStringList{"Zoll", "Zoll", "Steuer", "Besteuerung"}, QStringList{"taxation"}, "4");
        // With "t" the first word holding the letter anywhere is "Élément", since "100% owned" has
        // none. "ta" drops it, and "harmonised tax base" leads from then on, ahead of "Member
        // State's right", which also holds "ta" and goes with the third key.
        row("English, Compound terms: anywhere in the word", "BitBtn2", "Edit1", true, "BitBtn9",
            "tax", QStringList{"Élément", "harmonised tax base", "harmonised tax base"},
            QStringList{"Element", "harmonisierte Bemessungsgrundlage",
                        "harmonisierte Bemessungsgrundlage"},
            QStringList{"harmonised tax base", "tax", "tax", "tax base", "taxation",
                        "value added tax"},
            "5");
        // "harmonisierte Bemessungsgrundlage" holds the same letters but doesn't start with them,
        // so the prefix search leaves it out.
        row("German", "BitBtn3", "Edit2", false, "BitBtn8", "Be",
            QStringList{"Bemessungsgrundlage", "Bemessungsgrundlage"},
            QStringList{"tax base", "tax base"}, QStringList{"Bemessungsgrundlage", "Besteuerung"},
            "3");
        row("French, accented letters sort with their base letter", "BitBtn4", "Edit3", false,
            "BitBtn11", "imp", QStringList{"imposition", "imposition", "imposition"},
            QStringList{"belastingheffing", "belastingheffing", "belastingheffing"},
            QStringList{"imposition", "impôt"}, "4");
        // The box must keep the capitals as typed; the comparison with the dictionary word is what
        // ignores case.
        row("Hungarian capital Ő typed, small ő found", "BitBtn1", "Edit4", false, "BitBtn8", "ŐR",
            QStringList{"őrszolgálat", "őrszolgálat"},
            QStringList{"guard service", "guard service"}, QStringList{"őrszolgálat"}, "12");
        // The source lists "Gebühr" before "Abgabe", and the translation list has to return them
        // sorted. The test joins the list with "|", so two synonyms make one expected string.
        row("Dutch, translated into two German synonyms", "BitBtn5", "Edit5", false, "BitBtn9",
            "heff", QStringList{"heffing", "heffing", "heffing", "heffing"},
            QStringList{"Abgabe|Gebühr", "Abgabe|Gebühr", "Abgabe|Gebühr", "Abgabe|Gebühr"},
            QStringList{"heffing"}, "7");
        // After "S" alone both "służba wartownicza" and "stuprocentowy" match. The first comes out
        // on top because "ł" sorts with "l", before "t"; sorted after "z" it would come second.
        row("Polish capital Ł typed", "BitBtn6", "Edit6", false, "BitBtn10", "SŁU",
            QStringList{"służba wartownicza", "służba wartownicza", "służba wartownicza"},
            QStringList{"service de garde", "service de garde", "service de garde"},
            QStringList{"służba wartownicza"}, "12");
    }
    // Types one character at a time and checks both lists after each, so a search that ran late,
    // or only for the finished text, would fail at the key where it went wrong.
    void typingNarrowsTheListAndTheTranslationFollows() {
        QFETCH(QString, flag);
        QFETCH(QString, box);
        QFETCH(bool, compound);
        QFETCH(QString, translationFlag);
        QFETCH(QString, typed);
        QFETCH(QStringList, firstHitAfterEachKey);
        QFETCH(QStringList, translationAfterEachKey);
        QFETCH(QStringList, hits);
        QFETCH(QString, currentConcept);
        // The loop below indexes this list by key, so a row with too few entries must stop here
        // and not read past its end.
        QCOMPARE(firstHitAfterEachKey.size(), typed.size());

        Lookup app;
        QVERIFY(app.start());
        ErrorBoxRecorder errors;
        // The translation language is chosen before any search, so that the translation list has
        // something to show from the first key on.
        app.click(qPrintable(translationFlag));
        app.click(qPrintable(flag));
        // Pressed after the language flag, and for Term rows as well, so the mode comes from the
        // row and not from the state at start.
        app.click(compound ? "Button4" : "Button3");
        QLineEdit* edit = app.box(qPrintable(box));
        // Edit boxes lie on top of each other; the flag must have brought this one out before it
        // is clicked and typed into.
        QVERIFY(edit->isVisible());
        QTest::mouseClick(edit, Qt::LeftButton);
        for (int i = 0; i < typed.size(); ++i) {
            typeText(edit, typed.at(i));
            QCOMPARE(edit->text(), typed.left(i + 1));
            // Guards first() on the next line, which may not be called on an empty list.
            QVERIFY(!app.hits().isEmpty());
            QCOMPARE(app.hits().first(), firstHitAfterEachKey.at(i));
            QCOMPARE(app.translations().join(u'|'), translationAfterEachKey.at(i));
        }
        QCOMPARE(app.hits(), hits);
        QCOMPARE(app.form().currentConcept(), currentConcept);
        // Partial texts must not raise an error box either, so the recorder was created before the
        // first click.
        QVERIFY(errors.boxes().isEmpty());
    }

    // The two rows reach the empty text differently: three Backspaces pass through "ta" and "t",
    // while select all and Delete goes from "tax" to nothing in one change.
    void emptyingTheBoxListsEveryWordAgain_data() {
        QTest::addColumn<bool>("compound");
        QTest::addColumn<bool>("selectAll");
        row("Term, Backspace to the start", false, false);
        row("Compound terms, select all and Delete", true, true);
    }
    // An empty text must match every word in both modes, and the concept and translation must move
    // to the new first row instead of staying with the last typed word.
    void emptyingTheBoxListsEveryWordAgain() {
        QFETCH(bool, compound);
        QFETCH(bool, selectAll);
        Lookup app;
        QVERIFY(app.start());
        app.click("BitBtn2");
        app.click(compound ? "Button4" : "Button3");
        app.click("BitBtn9");
        app.typeInto("Edit1", "tax");
        // The starting point depends on the mode: by prefix "tax" of concept 1 is first, anywhere
        // in the word it is "harmonised tax base" of concept 5. Neither is the concept expected at
        // the end, so the later check can't pass on an old value.
        QCOMPARE(app.form().currentConcept(), QString::fromLatin1(compound ? "5" : "1"));
        QLineEdit* edit = app.box("Edit1");
        if (selectAll) {
            QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(edit, Qt::Key_Delete);
        } else {
            // One Backspace for each letter of "tax".
            for (int i = 0; i < 3; ++i)
                QTest::keyClick(edit, Qt::Key_Backspace);
        }
        QCOMPARE(edit->text(), QString());
        QCOMPARE(app.hits(), AllEnglish);
        // "100% owned" heads the full list, and its concept is 9.
        QCOMPARE(app.form().currentConcept(), QStringLiteral("9"));
        QCOMPARE(app.translations(), QStringList{"hundertprozentig"});
    }

    // Quotes are plain characters; the store's wildcards typed by the user stay wildcards.
    void typedCharactersEnterThePatternUnchanged_data() {
        QTest::addColumn<QString>("flag");
        QTest::addColumn<QString>("box");
        QTest::addColumn<bool>("compound");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("hits");
        QTest::addColumn<QString>("currentConcept");
        QTest::addColumn<QStringList>("translations");

        // With no first row to take a concept from, currentConcept is the empty string and the
        // translation list is empty too.
        row("nothing matches: title row only, concept 0", "BitBtn2", "Edit1", false, "xyz",
            QStringList{}, "", QStringList{});
        row("apostrophe, English", "BitBtn2", "Edit1", false, "Member State's",
            QStringList{"Member State's right"}, "6", QStringList{"Recht des Mitgliedstaats"});
        // The apostrophe stands in the middle of a word here, and "É" follows it, so quoting and
        // accents are tested in a single pattern.
        row("apostrophe, French, Compound terms", "BitBtn4", "Edit3", true, "l'É",
            QStringList{"droit de l'État membre"}, "6", QStringList{"Recht des Mitgliedstaats"});
        // A prefix search for "t%n" needs a "t" first and an "n" somewhere later. "taxation" has
        // both; "tariff", "tax" and "tax base" have no "n".
        row("typed % matches any run", "BitBtn2", "Edit1", false, "t%n", QStringList{"taxation"},
            "4", QStringList{"Besteuerung"});
        // "_" stands for exactly one character, so "t_x" fits the start of "tax" but not "tar" in
        // "tariff".
        row("typed _ matches one character", "BitBtn2", "Edit1", false, "t_x",
            QStringList{"tax", "tax", "tax base", "taxation"}, "1", QStringList{"Steuer"});
        // The "%" after the "0" matches any run, and a real "%" is such a run. "100% owned" is the
        // one English word with a "0", so it is the single hit.
        row("typed % matches itself too", "BitBtn2", "Edit1", true, "0%", QStringList{"100% owned"},
            "9", QStringList{"hundertprozentig"});
        row("accents and capitals fold", "BitBtn2", "Edit1", false, "éLÉ", QStringList{"Élément"},
            "8", QStringList{"Element"});
    }
    // The language flag, mode and German translation flag are all set before typing, so the hits,
    // the concept and the translations checked below come from the typed text.
    void typedCharactersEnterThePatternUnchanged() {
        QFETCH(QString, flag);
        QFETCH(QString, box);
        QFETCH(bool, compound);
        QFETCH(QString, typed);
        QFETCH(QStringList, hits);
        QFETCH(QString, currentConcept);
        QFETCH(QStringList, translations);
        Lookup app;
        QVERIFY(app.start());
        ErrorBoxRecorder errors;
        app.click(qPrintable(flag));
        app.click(compound ? "Button4" : "Button3");
        app.click("BitBtn9");
        app.typeInto(qPrintable(box), typed);
        QCOMPARE(app.hits(), hits);
        // Two columns, concept and word, must be there even when no row is.
        QCOMPARE(app.hitList()->model()->columnCount(), 2); // the title row stays
        QCOMPARE(app.form().currentConcept(), currentConcept);
        QCOMPARE(app.translations(), translations);
        QCOMPARE(app.translationList()->model()->columnCount(), 1);
        // Comparing the texts, not their number, prints the message itself when a box did appear.
        QCOMPARE(errors.texts(), QStringList{});
    }

    // A text the program sets searches like a typed one; the text the box already holds does not.
    void settingTheSameTextSearchesNothing() {
        Lookup app;
        QVERIFY(app.start());
        ErrorBoxRecorder errors;
        app.click("BitBtn2");
        QLineEdit* edit = app.box("Edit1");
        // setText goes round the keyboard, yet the hits and the concept must follow as they do for
        // a key press.
        edit->setText(QStringLiteral("taxa"));
        QCOMPARE(app.hits(), QStringList{"taxation"});
        QCOMPARE(app.form().currentConcept(), QStringLiteral("4"));
        // Without the table any search would fail and say so.
        app.fixture.exec(QStringLiteral("alter table engl rename to gone"));
        // QLineEdit signals a change only when the new text differs from the old one. With the
        // table gone, a search started here would add an error box and spoil the hit list.
        edit->setText(QStringLiteral("taxa"));
        QCOMPARE(errors.texts(), QStringList{});
        QCOMPARE(app.hits(), QStringList{"taxation"});
        // The counterpart to the step above: a different text does search, and the missing table
        // is reported once. Without this, an empty error list could simply mean that failures go
        // unrecorded.
        edit->setText(QStringLiteral("tax"));
        QCOMPARE(errors.boxes().size(), 1);
    }

    // Follows one text through both modes. A mode button changes the mode and the two caption
    // labels at once, while the hits change at the next edit of the box.
    void modeButtonsSetTheModeAndItsCaption() {
        Lookup app;
        QVERIFY(app.start());
        QLabel* label5 = app.label("Label5");
        QLabel* label7 = app.label("Label7");
        // pos() is relative to the parent, so the coordinates below mean something only while the
        // label sits in this group box.
        QCOMPARE(label5->parentWidget(), app.find("GroupBox1"));
        app.click("BitBtn2");
        app.typeInto("Edit1", "tax");
        const QStringList byPrefix = {"tax", "tax", "tax base", "taxation"};
        QCOMPARE(app.hits(), byPrefix);

        app.click("Button4");
        QCOMPARE(app.form().searchMode(), lookup::SearchMode::Compound);
        QCOMPARE(label5->text(), QStringLiteral("Search"));
        QCOMPARE(label5->pos(), QPoint(4, 58));
        QCOMPARE(label7->text(), QStringLiteral("(Compound term):"));
        QCOMPARE(label7->pos(), QPoint(4, 75));
        QCOMPARE(app.hits(), byPrefix); // the button searches nothing
        // The space turns the text into "tax " and starts a search in the new mode. "harmonised
        // tax base" and "tax base" contain it; "value added tax" ends at the "x" and drops out.
        // The space must reach the pattern, since "tax" without it would also find "taxation".
        typeText(app.box("Edit1"), " ");
        QCOMPARE(app.hits(), (QStringList{"harmonised tax base", "tax base"}));
        QCOMPARE(app.form().currentConcept(), QStringLiteral("5"));

        app.click("Button3");
        QCOMPARE(app.form().searchMode(), lookup::SearchMode::Term);
        QCOMPARE(label5->text(), QStringLiteral("Search(Term):"));
        QCOMPARE(label5->pos(), QPoint(4, 72));
        // In Term mode the whole caption is in Label5; Label7 is emptied and moved as well, so
        // both its text and its place have to be restored.
        QCOMPARE(label7->text(), QString());
        QCOMPARE(label7->pos(), QPoint(4, 23));
        // Hits and concept still belong to the Compound search, as no text has changed since.
        QCOMPARE(app.hits(), (QStringList{"harmonised tax base", "tax base"}));
        QCOMPARE(app.form().currentConcept(), QStringLiteral("5"));
        // Removing the space brings back "tax", searched by prefix this time, so the list from the
        // start of the test returns.
        QTest::keyClick(app.box("Edit1"), Qt::Key_Backspace);
        QCOMPARE(app.hits(), byPrefix);
        QCOMPARE(app.form().currentConcept(), QStringLiteral("1"));
    }

    // Coming back to the main window from the help or enlargement window searches by prefix
    // again, and the caption says so; focus from any other window changes nothing.
    void activationResetsTheModeAndTheCaption_data() {
        QTest::addColumn<QString>("visit");
        QTest::addColumn<bool>("resets");
        row("help window open, click into the main window", "help", true);
        row("help window closed", "help closed", true);
        row("enlargement window closed", "enlargement closed", true);
        row("another window", "other", false);
    }
    // Sets Compound mode, leaves the main window in the way the row says, comes back, and checks
    // the mode, the caption and finally a search, which shows that the mode reported is also the
    // mode used.
    void activationResetsTheModeAndTheCaption() {
        QFETCH(QString, visit);
        QFETCH(bool, resets);
        Lookup app;
        QVERIFY(app.start());
        lookup::TForm1& form = app.form();
        QLabel* label5 = app.label("Label5");
        QLabel* label7 = app.label("Label7");
        QCOMPARE(form.searchMode(), lookup::SearchMode::Term);
        QCOMPARE(label5->text(), QStringLiteral("Search(Term):"));
        QCOMPARE(label5->pos(), QPoint(4, 72));
        QCOMPARE(label7->text(), QString());

        app.click("BitBtn2");
        app.typeInto("Edit1", "tax");
        // Compound has to be set before leaving: the program starts in Term mode, so without this
        // a reset would look the same as no change.
        app.click("Button4");
        // Declared outside the branch so that this window still exists when the main window is
        // activated again. Destroyed at the end of the branch, it would take the focus away by
        // itself.
        QWidget other;
        if (visit == "other") {
            other.show();
            other.activateWindow();
            // The window system activates windows asynchronously; without the wait the main window
            // might never have lost the focus before it is activated again.
            QVERIFY(QTest::qWaitForWindowActive(&other));
        } else {
            // The two windows have different classes, and a conditional expression needs one
            // common type, hence the cast to QWidget&.
            QWidget& window = visit.startsWith("help")
                                  ? static_cast<QWidget&>(app.program->helpWindow())
                                  : app.program->enlargementWindow();
            app.click(visit.startsWith("help") ? "BitBtn13" : "BitBtn14");
            QVERIFY(QTest::qWaitForWindowActive(&window));
            if (visit.endsWith("closed")) {
                // The closing button is "Button1" in the help window and "Button2" in the
                // enlargement window.
                QTest::mouseClick(window.findChild<QPushButton*>(
                                      visit.startsWith("help") ? "Button1" : "Button2"),
                                  Qt::LeftButton);
                QVERIFY(!window.isVisible());
            }
        }
        // Done for every row, including the one where the help window is still open; the wait that
        // follows makes sure the activation has been handled before the mode is read.
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));

        QCOMPARE(form.searchMode(),
                 resets ? lookup::SearchMode::Term : lookup::SearchMode::Compound);
        QCOMPARE(label5->text(), QString::fromLatin1(resets ? "Search(Term):" : "Search"));
        QCOMPARE(label5->pos(), resets ? QPoint(4, 72) : QPoint(4, 58));
        QCOMPARE(label7->text(), QString::fromLatin1(resets ? "" : "(Compound term):"));
        QCOMPARE(label7->pos(), resets ? QPoint(4, 23) : QPoint(4, 75));
        // "tax " tells the modes apart: by prefix it finds "tax base", anywhere in the word also
        // "harmonised tax base".
        typeText(app.box("Edit1"), " ");
        QCOMPARE(app.hits(), resets ? QStringList{"tax base"}
                                    : (QStringList{"harmonised tax base", "tax base"}));
    }

    // A search whose statement fails reports it and leaves the state of the last good search;
    // the next change tries again.
    void aFailingSearchKeepsThePreviousState_data() {
        // The rows differ in how far the search gets. Without "engl" the hit list is empty, and
        // concept 10 and "Zoll" stay from "ta". Without "germ" the hit list and the concept move
        // on to "tax", concept 1, and the translation list ends up empty.
        QTest::addColumn<QString>("table");
        QTest::addColumn<QStringList>("hits");
        QTest::addColumn<QString>("currentConcept");
        QTest::addColumn<QStringList>("translations");
        row("hit list's table gone", "engl", QStringList{}, "10", QStringList{"Zoll"});
        row("translation list's table gone", "germ",
            QStringList{"tax", "tax", "tax base", "taxation"}, "1", QStringList{});
    }
    void aFailingSearchKeepsThePreviousState() {
        QFETCH(QString, table);
        QFETCH(QStringList, hits);
        QFETCH(QString, currentConcept);
        QFETCH(QStringList, translations);
        Lookup app;
        QVERIFY(app.start());
        ErrorBoxRecorder errors;
        app.click("BitBtn2");
        app.click("BitBtn9");
        // Good starting state: "tariff" is first for "ta", so the concept is 10 and the
        // translation "Zoll".
        app.typeInto("Edit1", "ta");
        QCOMPARE(app.form().currentConcept(), QStringLiteral("10"));
        QCOMPARE(app.translations(), QStringList{"Zoll"});

        // Renaming keeps the rows, so the table can be put back further down with its contents
        // unchanged.
        app.fixture.exec(QStringLiteral("alter table %1 rename to gone").arg(table));
        typeText(app.box("Edit1"), "x");
        QCOMPARE(errors.boxes().size(), 1);
        // The message must name the table that is missing; the second argument prints the text
        // received if it doesn't.
        QVERIFY2(errors.texts().first().contains(table), qPrintable(errors.texts().first()));
        // The failure must not undo the key: the box holds the new text even where the lists don't
        // match it.
        QCOMPARE(app.box("Edit1")->text(), QStringLiteral("tax"));
        QCOMPARE(app.hits(), hits);
        QCOMPARE(app.form().currentConcept(), currentConcept);
        QCOMPARE(app.translations(), translations);

        app.fixture.exec(QStringLiteral("alter table gone rename to %1").arg(table));
        // Goes back to "ta" with the table restored. The count staying at 1 shows that this search
        // succeeded and that the failure left nothing blocked.
        QTest::keyClick(app.box("Edit1"), Qt::Key_Backspace);
        QCOMPARE(errors.boxes().size(), 1);
        QCOMPARE(app.hits(), (QStringList{"tariff", "tax", "tax", "tax base", "taxation"}));
        QCOMPARE(app.form().currentConcept(), QStringLiteral("10"));
        QCOMPARE(app.translations(), QStringList{"Zoll"});
    }

    // The translation list works before any search and before the enlargement window was ever
    // shown: it reads through that window's connection, which its first statement opens.
    void translationFlagBeforeAnySearch_data() {
        QTest::addColumn<QString>("flag");
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("charset");
        row("Hungarian", "BitBtn7", "HU", 0);
        row("English", "BitBtn8", "EN", 0);
        row("German", "BitBtn9", "DE", 0);
        row("French", "BitBtn10", "FR", 0);
        row("Dutch", "BitBtn11", "NL", 0);
        row("Polish", "BitBtn12", "PL", 238);
    }
    // Presses one translation flag in a fresh program, with no search language chosen and no text
    // typed.
    void translationFlagBeforeAnySearch() {
        QFETCH(QString, flag);
        QFETCH(QString, code);
        QFETCH(int, charset);
        Lookup app;
        QVERIFY(app.start());
        ErrorBoxRecorder errors;
        QVERIFY(!app.translationList()->isVisible());
        app.click(qPrintable(flag));
        QCOMPARE(errors.texts(), QStringList{});
        QVERIFY(app.translationList()->isVisible());
        // No concept has been taken yet, so the list opens with its title and no rows, and this
        // counts as success, not as an error.
        QCOMPARE(app.translations(), QStringList{});
        const QAbstractItemModel* model = app.translationList()->model();
        QCOMPARE(model->columnCount(), 1);
        // The column title is compared without regard to case.
        QCOMPARE(model->headerData(0, Qt::Horizontal).toString().toUpper(), code);
        QCOMPARE(controls::fontCharset(app.translationList()), charset);
        // Checked before the next line follows the pointer, which is null while no language is
        // chosen.
        QVERIFY(app.form().targetLanguage());
        QCOMPARE(QString::fromLatin1(app.form().targetLanguage()->codeText), code);
        QCOMPARE(app.form().currentConcept(), QString());
        QVERIFY(app.program->enlargementWindow().connection().isOpen());
        QVERIFY(!app.program->enlargementWindow().isVisible());
        // The main window's own connection is still closed, which shows that the statement really
        // went through the other window's.
        QVERIFY(!app.form().connection().isOpen());
    }

    void translationFlagListsTheConceptsWords_data() {
        QTest::addColumn<QString>("flag");
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<int>("charset");
        row("Hungarian", "BitBtn7", QStringList{"hozzáadottérték-adó"}, 0);
        // The source has "VAT" first; the list sorts by word, so "value added tax" leads. The word
        // that was searched for is not left out.
        row("English, the searched word among its synonyms, by word", "BitBtn8",
            QStringList{"value added tax", "VAT"}, 0);
        row("German", "BitBtn9", QStringList{"Mehrwertsteuer"}, 0);
        row("French", "BitBtn10", QStringList{"taxe sur la valeur ajoutée"}, 0);
        row("Dutch", "BitBtn11", QStringList{"belasting over de toegevoegde waarde"}, 0);
        row("Polish", "BitBtn12", QStringList{"podatek od towarów i usług"}, 238);
    }
    void translationFlagListsTheConceptsWords() {
        QFETCH(QString, flag);
        QFETCH(QStringList, words);
        QFETCH(int, charset);
        Lookup app;
        QVERIFY(app.start());
        app.click("BitBtn2");
        // "value" finds "value added tax" alone, which makes concept 2 current.
        app.typeInto("Edit1", "value");
        QCOMPARE(app.form().currentConcept(), QStringLiteral("2"));
        // Polish first, as it is the one language here that expects 238. The flag under test must
        // then set the list's value back to 0; pressed on a fresh list, a flag that left the font
        // alone would pass.
        app.click("BitBtn12");
        QCOMPARE(controls::fontCharset(app.translationList()), 238);
        app.click(qPrintable(flag));
        QCOMPARE(app.translations(), words);
        QCOMPARE(controls::fontCharset(app.translationList()), charset);
    }

    // A translation flag whose statement fails still chooses the language; every later search
    // tries the list again.
    void aFailingTranslationFlagStillChoosesTheLanguage() {
        Lookup app;
        QVERIFY(app.start());
        ErrorBoxRecorder errors;
        app.click("BitBtn2");
        app.typeInto("Edit1", "ta");
        app.fixture.exec(QStringLiteral("alter table pols rename to gone"));
        // Fails while reading "pols", but the list is shown, its font set and the language
        // recorded all the same.
        app.click("BitBtn12");
        QCOMPARE(errors.boxes().size(), 1);
        QVERIFY(errors.texts().first().contains(QStringLiteral("pols")));
        QVERIFY(app.translationList()->isVisible());
        QCOMPARE(app.translations(), QStringList{});
        QCOMPARE(QString::fromLatin1(app.form().targetLanguage()->codeText), QStringLiteral("PL"));
        QCOMPARE(controls::fontCharset(app.translationList()), 238);

        // The search itself works, so the hits and the concept move on to "tax". The second box
        // comes from the translation list, which is read again for the new concept.
        typeText(app.box("Edit1"), "x");
        QCOMPARE(errors.boxes().size(), 2);
        QCOMPARE(app.hits(), (QStringList{"tax", "tax", "tax base", "taxation"}));
        QCOMPARE(app.form().currentConcept(), QStringLiteral("1"));
        app.fixture.exec(QStringLiteral("alter table gone rename to pols"));
        // "taxa" leads to "taxation", concept 4. The list fills without the flag being pressed
        // again, and no third box appears.
        typeText(app.box("Edit1"), "a");
        QCOMPARE(errors.boxes().size(), 2);
        QCOMPARE(app.translations(), QStringList{"opodatkowanie"});
    }

    // Only a translation flag or a search re-runs the translation list.
    void translationListRerunsOnFlagOrSearchOnly() {
        Lookup app;
        QVERIFY(app.start());
        app.click("BitBtn2");
        app.typeInto("Edit1", "tax");
        app.click("BitBtn9");
        QCOMPARE(app.translations(), QStringList{"Steuer"});
        // Added behind the program's back, the new word works as a probe: it becomes visible only
        // when the list is read again.
        app.fixture.exec(QStringLiteral("insert into germ values (1, 'Abgabensteuer')"));
        app.click("BitBtn3"); // search in German
        app.click("Button4");
        app.click("Button3");
        QCOMPARE(app.translations(), QStringList{"Steuer"});
        QCOMPARE(app.form().currentConcept(), QStringLiteral("1"));
        // The same flag again is enough to re-read the list, though neither the language nor the
        // concept has changed.
        app.click("BitBtn9");
        QCOMPARE(app.translations(), (QStringList{"Abgabensteuer", "Steuer"}));
        app.fixture.exec(QStringLiteral("insert into germ values (4, 'Besteuerungsrecht')"));
        // Returns to the English box, which still holds "tax", so the next key makes it "taxa" and
        // selects concept 4 with the word just inserted.
        app.click("BitBtn2");
        typeText(app.box("Edit1"), "a");
        QCOMPARE(app.translations(), (QStringList{"Besteuerung", "Besteuerungsrecht"}));
    }
};

// The include after this line brings in the moc output, needed here because the Q_OBJECT class is
// defined in a .cpp file.
QTEST_MAIN(TestSearch)
#include "tst_search.moc"
