// The starter dictionary as it ships: data/eu-terms.tsv built into a real data.mdb, read through
// the program's own store and looked up in the real main window.
#include "app/program.h"
#include "controls/datagrid.h"
#include "controls/glyphbutton.h"
#include "lookup/tform1.h"
#include "store/connection.h"
#include "store/language.h"
#include "store/resultset.h"
#include "store/statements.h"
#include "tests/support/driver.h"
#include "tests/support/fixture.h"
#include "tests/support/rows.h"
#include "tools/dictbuilder.h"

#include <QLineEdit>
#include <QSet>
#include <QtTest>

#include <memory>

using namespace store;

namespace {

// With the variable unset the path becomes /data/eu-terms.tsv; initTestCase checks that the file
// exists and prints the path it tried.
QString sourcePath() {
    return qEnvironmentVariable("LEXANDOR_SOURCE_DIR") + QStringLiteral("/data/eu-terms.tsv");
}

// The closed set of field names. A concept with a name outside it fails, and so does a name here
// with fewer than 50 concepts.
const QStringList Fields = {"constitution", "economy", "legislation", "politics", "trade"};

// Gives a test one row per language. The code travels as text and the test turns it back into a
// Language with findLanguage, which succeeds because the codes come from languages() itself.
void addLanguageRows() {
    QTest::addColumn<QString>("code");
    for (const Language& l : languages())
        row(l.displayName, QString::fromLatin1(l.codeText));
}

// Every table's rows as (concept, word), in one order.
void addTableRows() {
    // Sorting by both columns makes the result independent of the order in which rows were stored,
    // so the lists from two files can be compared directly.
    QTest::addColumn<QString>("sql");
    // Table and column names cannot be bound as SQL parameters, so they are put into the text.
    // They come from the program's own language table and not from input.
    for (const Language& l : languages())
        row(l.table, QStringLiteral("select connect, %1 from %2 order by 1, 2")
                         .arg(l.column(), l.tableName()));
    // maxcon holds numbers without words. The empty second column gives its rows the same shape as
    // the others, so noDuplicateRows can read row.at(1) for every table.
    row("maxcon", QStringLiteral("select connect, '' from maxcon order by 1"));
}

// Types the way a keyboard does, one key press per character, so that letters outside
// Latin-1 (ő, ű, ł) arrive as typed text too.

} // namespace

// The source is parsed once and built once into a dictionary; the tests then compare what the
// store or the window returns with the parsed source. The tests share both objects and only read
// them, so their order does not matter. A Connection is given a name but no path, so the fixture
// has to stay alive for as long as tests open connections.
class TestStarterDictionary final : public QObject {
    Q_OBJECT

private slots:
    // A failed check here keeps QtTest from running any of the test functions, so they can rely on
    // a parsed source and a built dictionary. The file is checked before it is read, so a wrong
    // path is reported by name.
    void initTestCase() {
        app::Program::prepareApplication();
        QVERIFY2(QFileInfo::exists(sourcePath()), qPrintable(sourcePath()));
        m_source = tools::readSourceFile(sourcePath());
        m_fixture = std::make_unique<DictionaryFixture>();
        m_fixture->build(m_source);
    }
    // Runs after the last test. Resetting an empty pointer does nothing, so this also holds when
    // the fixture was not made.
    void cleanupTestCase() { m_fixture.reset(); }

    void conceptsNumberedWithoutGapsOverFiveFields() {
        QVERIFY2(m_source.concepts.size() >= 400,
                 qPrintable(QString::number(m_source.concepts.size())));
        // Comparing with the full list 1 to n catches gaps, repeats and wrong order in one step:
        // 1, 2, 4 would differ from 1, 2, 3 at the third place.
        QList<int> expected;
        for (int id = 1; id <= m_source.concepts.size(); ++id)
            expected << id;
        QCOMPARE(m_source.concepts, expected);

        // maxcon gets one row for each concept, so the two counts have to agree.
        const QList<QStringList> maxcon = m_fixture->query("select connect from maxcon");
        QCOMPARE(maxcon.size(), m_source.concepts.size());

        QMap<QString, int> perField;
        for (int id : std::as_const(m_source.concepts)) {
            // A concept without a field gives an empty text here, which is not in Fields, so it
            // fails like a misspelt one.
            const QString field = m_source.fields.value(id);
            QVERIFY2(Fields.contains(field),
                     qPrintable(QStringLiteral("concept %1: field '%2'").arg(id).arg(field)));
            ++perField[field];
        }
        // The loop runs over Fields and not over perField, so a field that no concept uses is seen
        // as 0 and fails.
        for (const QString& field : Fields)
            QVERIFY2(perField.value(field) >= 50, qPrintable(field));
    }

    // Every concept shows at least one word in every language's translation list.
    void everyConceptTranslatesIntoEachLanguage_data() { addLanguageRows(); }
    // First the whole word list of the language is compared in size with the source, then the
    // translations of each concept are read one after the other through the same result set.
    void everyConceptTranslatesIntoEachLanguage() {
        QFETCH(QString, code);
        const Language& l = *findLanguage(code);
        Connection c(QStringLiteral("test"));
        ResultSet rs(&c);
        rs.setStatement(listLanguageWords(l));
        rs.open();
        // Equal counts mean that the build neither lost a word of this language nor added one.
        QCOMPARE(rs.rowCount(), m_source.words.value(code).size());
        QCOMPARE(rs.columnName(1).toUpper(), code);

        for (int id : std::as_const(m_source.concepts)) {
            // A result set refuses a new statement while it is open, so it has to be closed before
            // each change of concept.
            rs.close();
            rs.setStatement(listTranslations(l, QString::number(id)));
            rs.open();
            QVERIFY2(rs.rowCount() >= 1, qPrintable(QStringLiteral("concept %1").arg(id)));
            for (int r = 0; r < rs.rowCount(); ++r) {
                const QString word = rs.value(r, 0);
                // Comparing the word with its trimmed form catches a blank at either end: "tax "
                // differs from "tax".
                QVERIFY2(!word.isEmpty() && word == word.trimmed() && !word.contains(u'|'),
                         qPrintable(QStringLiteral("concept %1: '%2'").arg(id).arg(word)));
            }
        }
    }

    // A word stands once per concept, whatever its letter case.
    void noDuplicateRows_data() { addTableRows(); }
    // The key joins the concept and the word in folded case, so "Recht" and "recht" under one
    // concept collide while the same word under two concepts does not. For maxcon the word part is
    // empty, so there the test demands that each number stands once.
    void noDuplicateRows() {
        QFETCH(QString, sql);
        const QList<QStringList> rows = m_fixture->query(sql);
        // With no rows the loop below would pass without having checked anything.
        QVERIFY(!rows.isEmpty());
        QSet<QString> seen;
        for (const QStringList& row : rows) {
            const QString key = row.at(0) + u'\t' + row.at(1).toCaseFolded();
            QVERIFY2(!seen.contains(key), qPrintable(row.join(u' ')));
            seen.insert(key);
        }
    }

    // The data.mdb the build ships holds exactly what its source says: not a stale build.
    void shippedFileMatchesSource_data() { addTableRows(); }
    // Runs the same query on the dictionary built in this test run and on the one the build
    // produced, and compares the rows one by one, including letter case.
    void shippedFileMatchesSource() {
        QFETCH(QString, sql);
        const QString shipped =
            qEnvironmentVariable("LEXANDOR_BUILD_DIR") + QStringLiteral("/data.mdb");
        QVERIFY2(QFileInfo::exists(shipped), qPrintable(shipped));
        const QList<QStringList> expected = m_fixture->query(sql);
        DictionaryFixture copy; // a copy, so the build's own file is never opened for writing
        // QFile::copy does not overwrite an existing file, so this needs a fixture that has no
        // data.mdb yet, as one made without a source is.
        QVERIFY(QFile::copy(shipped, copy.dataFile()));
        QCOMPARE(copy.query(sql), expected);
    }

    // A new concept gets maxcon's highest number plus one, so that number must lie above
    // every concept the words carry.
    void highestConceptCoversEveryWord_data() { addLanguageRows(); }
    // Two checks complement each other: the highest word concept may not exceed the recorded
    // highest, and each concept used by a word must itself be listed in maxcon.
    void highestConceptCoversEveryWord() {
        QFETCH(QString, code);
        const Language& l = *findLanguage(code);
        Connection c(QStringLiteral("test"));
        ResultSet rs(&c);
        rs.setStatement(readHighestConcept());
        rs.open();
        // An open result set stands on its first row, and this statement returns just one.
        const int highest = rs.currentValue().toInt();
        // The concepts run from 1 to n without gaps, so the highest number equals their count.
        QCOMPARE(highest, m_source.concepts.size());
        const QList<QStringList> top =
            m_fixture->query(QStringLiteral("select max(connect) from %1").arg(l.tableName()));
        QVERIFY(top.at(0).at(0).toInt() <= highest);
        // The maximum alone would miss a hole: with 1, 2 and 4 in maxcon, a word under 3 passes
        // the check above but shows up here.
        const QList<QStringList> unlisted =
            m_fixture->query(QStringLiteral("select distinct connect from %1 where connect not in "
                                            "(select connect from maxcon)")
                                 .arg(l.tableName()));
        QCOMPARE(unlisted, QList<QStringList>());
    }

    // Terms settled by review against the EU's own wording: the concept holds exactly these
    // words, so a replaced form (even one differing only in letter case) is gone.
    void reviewedTerms_data() {
        // The column words is the complete set expected for the concept, in any order. The column
        // gone holds a replaced form that must no longer appear, or is empty when there is none to
        // check.
        QTest::addColumn<int>("conceptId");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<QString>("gone");
        row("tax evasion, HU", 185, "HU", QStringList{"adókijátszás"}, "adócsalás");
        row("tax evasion, FR", 185, "FR", QStringList{"fraude fiscale"}, "évasion fiscale");
        row("GATS, HU", 580, "HU",
            QStringList{"Általános egyezmény a szolgáltatások kereskedelméről",
                        "szolgáltatások kereskedelméről szóló általános egyezmény"},
            "Szolgáltatáskereskedelmi Általános Egyezmény");
        // Old and new form differ just in their capitals, so the comparison has to respect letter
        // case, unlike the searches of the program.
        row("College of Commissioners, PL", 96, "PL", QStringList{"kolegium komisarzy"},
            "Kolegium Komisarzy");
        row("area of freedom, security and justice, HU", 129, "HU",
            QStringList{"szabadságon, a biztonságon és a jog érvényesülésén alapuló térség"},
            "szabadságon, biztonságon és a jog érvényesülésén alapuló térség");
        row("customs declaration, HU", 523, "HU",
            QStringList{"vám-árunyilatkozat", "vámáru-nyilatkozat"}, "");
        row("export declaration, HU", 524, "HU",
            QStringList{"kiviteli vám-árunyilatkozat", "kiviteli árunyilatkozat"}, "");
        row("Southern Neighbourhood, DE", 468, "DE", QStringList{"südliche Nachbarschaft"},
            "Südliche Nachbarschaft");
        row("diplomatic and consular protection, PL", 62, "PL",
            QStringList{"ochrona dyplomatyczna i konsularna", "opieka dyplomatyczna i konsularna"},
            "");
        row("minimum reserves, HU", 255, "HU",
            QStringList{"kötelező tartalék", "kötelező tartalékok"}, "");
        row("minimum reserves, PL", 255, "PL",
            QStringList{"rezerwa obowiązkowa", "rezerwy obowiązkowe"}, "");
        row("banking supervision, FR", 250, "FR",
            QStringList{"supervision bancaire", "surveillance bancaire"}, "");
        row("State liability, HU", 356, "HU",
            QStringList{"állami felelősség", "tagállami kárfelelősség"}, "");
        row("euro area, DE", 122, "DE", QStringList{"Euro-Währungsgebiet", "Euroraum", "Eurozone"},
            "");
        row("right to vote, NL", 48, "NL", QStringList{"kiesrecht", "stemrecht"}, "");
    }
    void reviewedTerms() {
        QFETCH(int, conceptId);
        QFETCH(QString, code);
        QFETCH(QStringList, words);
        QFETCH(QString, gone);
        Connection c(QStringLiteral("test"));
        ResultSet rs(&c);
        rs.setStatement(listTranslations(*findLanguage(code), QString::number(conceptId)));
        rs.open();
        QStringList found;
        for (int r = 0; r < rs.rowCount(); ++r)
            found << rs.value(r, 0);
        // The statement returns the words in the store's own order and the rows above are written
        // by hand, so both sides are sorted the same way before they are compared.
        found.sort();
        words.sort();
        QCOMPARE(found, words);
        QVERIFY2(gone.isEmpty() || !found.contains(gone), qPrintable(gone));
    }

    // Looked up as a user does: search flag, typing, translation flag.
    void lookupInMainWindow_data() {
        // The widgets are given by object name. A search flag belongs with the edit box of the
        // same language: BitBtn2 with Edit1 for English, BitBtn1 with Edit4 for Hungarian. The
        // translations stand in the order the grid shows them, since the test compares them
        // unsorted.
        QTest::addColumn<QString>("searchFlag");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("translationFlag");
        QTest::addColumn<QStringList>("translations");
        row("English into German", "BitBtn2", "Edit1", "European Commission", "BitBtn9",
            QStringList{"Europäische Kommission", "Kommission"});
        row("English into Polish", "BitBtn2", "Edit1", "European Commission", "BitBtn12",
            QStringList{"Komisja", "Komisja Europejska"});
        row("Hungarian with ő into English", "BitBtn1", "Edit4", "Számvevőszék", "BitBtn8",
            QStringList{"Court of Auditors", "European Court of Auditors"});
        row("Hungarian with ű into German", "BitBtn1", "Edit4", "többnyelvűség", "BitBtn9",
            QStringList{"Mehrsprachigkeit"});
        row("Polish with ł into English", "BitBtn6", "Edit6", "protokół", "BitBtn8",
            QStringList{"protocol"});
        row("Hungarian with á and ó into English", "BitBtn1", "Edit4", "adókijátszás", "BitBtn8",
            QStringList{"tax evasion"});
        row("Polish with ś and ż into Hungarian", "BitBtn6", "Edit6", "tożsamość narodowa",
            "BitBtn7", QStringList{"nemzeti identitás"});
        // The apostrophe has to reach the search as an ordinary character and must not end a
        // quoted text in the statement.
        row("French with apostrophe into Dutch", "BitBtn4", "Edit3", "Cour de justice de l'Union",
            "BitBtn11", QStringList{"Hof van Justitie van de Europese Unie"});
        row("German with ß into French", "BitBtn3", "Edit2", "Verhältnismäßigkeitsprinzip",
            "BitBtn10", QStringList{"principe de proportionnalité"});
    }
    // Follows one lookup through the window: the search flag fills the left grid with the whole
    // language, typing narrows it, and the translation flag fills the second grid for the current
    // hit. The recorder is in place from the start, so an error box at any step shows in the last
    // check.
    void lookupInMainWindow() {
        QFETCH(QString, searchFlag);
        QFETCH(QString, box);
        QFETCH(QString, typed);
        QFETCH(QString, translationFlag);
        QFETCH(QStringList, translations);
        ErrorBoxRecorder boxes;
        app::Program program;
        lookup::TForm1& form = program.mainWindow();
        program.showMainWindow();
        QVERIFY(QTest::qWaitForWindowExposed(&form));

        QTest::mouseClick(form.findChild<controls::GlyphButton*>(searchFlag), Qt::LeftButton);
        // Checked before it is used, as the next check reads the language code through this
        // pointer.
        QVERIFY(form.searchLanguage());
        // Column 1 of the grid holds the words. Before anything is typed all words of the language
        // must be listed.
        QCOMPARE(gridColumn(form.DBGrid1, 1).size(),
                 m_source.words.value(QString::fromLatin1(form.searchLanguage()->codeText)).size());
        auto* edit = form.findChild<QLineEdit*>(box);
        QVERIFY(edit->isVisible());
        typeText(edit, typed);
        // Equal text shows that every key press arrived, including letters outside Latin-1;
        // otherwise a wrong hit list could be blamed on the search.
        QCOMPARE(edit->text(), typed);
        const QStringList hits = gridColumn(form.DBGrid1, 1);
        // The list is tested for being empty first, because first() needs at least one element.
        QVERIFY2(!hits.isEmpty() && hits.first().startsWith(typed), qPrintable(hits.join(u'|')));

        // No row is clicked in between, so the translations belong to the row that typing left
        // current.
        QTest::mouseClick(form.findChild<controls::GlyphButton*>(translationFlag), Qt::LeftButton);
        QVERIFY(form.DBGrid2->isVisible());
        QCOMPARE(gridColumn(form.DBGrid2, 0), translations);
        QCOMPARE(boxes.texts(), QStringList());
    }

private:
    // The parsed source, which serves as the reference for what the dictionary must contain.
    tools::Source m_source;
    // Owns the data.mdb built from m_source; created in initTestCase and released in
    // cleanupTestCase.
    std::unique_ptr<DictionaryFixture> m_fixture;
};

// The lookups need real widgets, so this macro makes a QApplication, where tst_store gets by
// without one.
QTEST_MAIN(TestStarterDictionary)
#include "tst_starter_dictionary.moc"
