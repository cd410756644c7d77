// The store on real dictionary files: every statement per language, Unicode case-insensitivity,
// wildcards, the reading rules, and every kind of wrong file.
#include "store/command.h"
#include "store/compoundindex.h"
#include "store/connection.h"
#include "store/detail/indexcache.h"
#include "store/detail/indexcounters.h"
#include "store/detail/indexswitches.h"
#include "store/error.h"
#include "store/index/savedindex.h"
#include "store/language.h"
#include "store/resultset.h"
#include "store/sqlite/dictionaryfile.h"
#include "store/sqlite/freshread.h"
#include "store/sqlite/unicodetext.h"
#include "store/statements.h"
#include "tests/support/faults.h"
#include "tests/support/fixture.h"
#include "tests/support/rows.h"
#include "tests/support/savedindex.h"
#include "tools/seededrandom.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QtTest>

#include <sqlite3.h>

#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace store;

namespace {

// Synonyms, a word under two concepts, capitals and accents, an apostrophe (fixture.h).
const QString Source = storeSampleSource();

// Rows are taken in the order the result set holds them, so comparing the returned list checks
// order and number as well as content. A result set with no rows gives an empty list.
QStringList column(const ResultSet& rs, int c) {
    QStringList out;
    for (int r = 0; r < rs.rowCount(); ++r)
        out << rs.value(r, c);
    return out;
}

// A new result set is opened on the caller's connection for each call, so a test can run several
// statements in turn over one connection. An Error from open() is not caught here and passes to
// the caller.
QStringList run(Connection& c, const Statement& s, int col = 0) {
    // Column `col` counts from 0. Which column holds the word depends on the statement:
    // searchWords has it in column 1, listWordsForEnlargement in column 0.
    ResultSet rs(&c);
    rs.setStatement(s);
    rs.open();
    return column(rs, col);
}

// A Unix socket bound at `path` (the socket file stays when the descriptor is closed).
bool bindSocket(const QByteArray& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    // The braces fill the whole address with zeros. With strncpy held to one byte less than
    // sun_path below, the path is then sure to end in a zero byte.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.constData(), sizeof address.sun_path - 1);
    // It is bind() that makes the socket file, so no listen() is needed. A failure is handed back
    // as false for the test to check.
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return bound;
}

// Every row of `s`, its two columns joined.
QStringList rowsOf(Connection& c, const Statement& s) {
    // Both columns count in a comparison: two rows with the word "tax" under concepts 1 and 7
    // differ here. Statements with a single column, such as listTranslations, come through here
    // too, so value() has to accept column 1 for them.
    ResultSet rs(&c);
    rs.setStatement(s);
    rs.open();
    QStringList out;
    for (int r = 0; r < rs.rowCount(); ++r)
        out << rs.value(r, 0) + u'\t' + rs.value(r, 1);
    return out;
}

// The first difference between the rows of `s` answered from memory (which they must be) and
// those SQL gives; empty when there is none.
QString differenceFromSql(Connection& c, const Statement& s) {
    // The counter is read before and after the first run. If it has not moved, that run was not
    // answered from memory, and going on would compare SQL with SQL and prove nothing.
    const std::uint64_t answered = detail::indexedAnswers();
    const QStringList fast = rowsOf(c, s);
    if (detail::indexedAnswers() == answered)
        return QStringLiteral("not answered from memory");
    // The switch is off for the second run only. It has to be on again before returning, because
    // the next call starts by demanding an answer from memory.
    detail::setIndexedLookups(false);
    const QStringList sql = rowsOf(c, s);
    detail::setIndexedLookups(true);
    // Stops at the first unequal row, or at the end of the shorter list. With "a", "b" from memory
    // and "a", "b", "c" from SQL, i ends at 2, and value(2) reports an empty text against "c"
    // where at() would run past the end.
    qsizetype i = 0;
    while (i < fast.size() && i < sql.size() && fast.at(i) == sql.at(i))
        ++i;
    // The two row texts go into one arg() call, which replaces both places at once. In two calls,
    // a percent sign with a digit in the first text could be taken for the place of the second.
    return fast == sql ? QString()
                       : QStringLiteral("%1 rows from memory, %2 from SQL; row %3 is '%4' from "
                                        "memory, '%5' from SQL")
                             .arg(fast.size())
                             .arg(sql.size())
                             .arg(i)
                             .arg(fast.value(i), sql.value(i));
}

// A macro and not a function, because QVERIFY2 returns from the function it stands in: a
// difference has to end the test itself. The do/while makes it one statement, so it can be the
// unbraced body of a loop.
#define COMPARE_WITH_SQL(connection, statement, what)                                              \
    do {                                                                                           \
        const QString difference = differenceFromSql(connection, statement);                       \
        QVERIFY2(difference.isEmpty(),                                                             \
                 qPrintable(QString(what) + QStringLiteral(": ") + difference));                   \
    } while (false)

// Turns an expected failure into a text to compare. Other exception types are not caught and end
// the test as unexpected. The marker returned for success keeps it apart from an Error whose
// message is empty.
QString failureOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const Error& e) {
        return e.message();
    }
    return QStringLiteral("<no failure>");
}

} // namespace

// Qt Test runs the private slots as tests. A slot whose name ends in _data fills a table, and the
// slot without that ending runs once for each row of it. Tests that need a dictionary build their
// own DictionaryFixture, so they do not depend on what an earlier one left in the file.
class TestStore final : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this slot by its name after each test function and each data row, also when a
    // failed check returned early. The compound index switched on by one test therefore cannot
    // stay on for the next.
    void cleanup() { setCompoundIndex(false); }

    void listLanguageWordsOrdersByWord_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QStringList>("words");
        // Accented letters are filed with their base letter: "élément" comes before "Member",
        // where plain code order would put it after "VAT". Case decides only between otherwise
        // equal words, so "value added tax" precedes "VAT" because l comes before t.
        row("English, case only between equal words", "EN",
            QStringList{"élément", "ÉLÉMENT", "Member State's right", "tax", "tax", "tax base",
                        "value added tax", "VAT"});
        row("German, Ü with U", "DE",
            QStringList{"Abgabe", "Bemessungsgrundlage", "Mehrwertsteuer", "Mitgliedstaat",
                        "Steuer", "überwachung", "ÜBERWACHUNG"});
        // É is filed with e, between "droit" and "impôt", and a word comes before a longer one
        // that begins with it: "taxe", then "taxe sur la valeur ajoutée".
        row("French, apostrophe and accents", "FR",
            QStringList{"assiette fiscale", "droit d'établissement", "élément", "ÉLÉMENT", "impôt",
                        "taxe", "taxe sur la valeur ajoutée"});
        // Á is filed with a here, so "árvíztűrő" follows "adóalap" by its second letter and still
        // comes before "csatlakozás".
        row("Hungarian", "HU",
            QStringList{"adó", "adóalap", "árvíztűrő", "ÁRVÍZTŰRŐ", "csatlakozás",
                        "hozzáadottérték-adó", "illeték"});
        row("Dutch", "NL",
            QStringList{"belasting", "belasting over de toegevoegde waarde", "belastinggrondslag",
                        "heffing", "lidstaat", "vrijheid", "VRIJHEID"});
        // In Polish ł is a letter of its own after l, so "łódź" stands before "opłata". By code
        // order it would come after every word that begins with a plain letter.
        row("Polish, ł after l, ż last", "PL",
            QStringList{"łódź", "ŁÓDŹ", "opłata", "podatek", "podatek od towarów i usług",
                        "podstawa opodatkowania", "żądanie"});
    }
    void listLanguageWordsOrdersByWord() {
        QFETCH(QString, code);
        QFETCH(QStringList, words);
        // The fixture is declared before the connection and is therefore destroyed after it. Keep
        // that order, so that the dictionary outlives the connection that reads it.
        DictionaryFixture fixture(Source);
        Connection c("test");
        ResultSet rs(&c);
        rs.setStatement(listLanguageWords(*findLanguage(code)));
        rs.open();
        QCOMPARE(rs.columnCount(), 2);
        // Column names are compared without regard to case: the concept column is "connect", and
        // the word column carries the language code.
        QCOMPARE(rs.columnName(0).toLower(), QStringLiteral("connect"));
        QCOMPARE(rs.columnName(1).toUpper(), code);
        QCOMPARE(column(rs, 1), words);
        // Opening a set that has rows puts the current row on the first one. A set without rows
        // has current row -1, as nullAndNoRowReadAsEmpty checks.
        QCOMPARE(rs.currentRow(), 0);
        // The same words, one column, in the enlargement window's list.
        QCOMPARE(run(c, listWordsForEnlargement(*findLanguage(code))), words);
        // The concepts are compared as well, since the words alone cannot tell the two "tax" rows
        // apart. In this statement the columns are the other way round: the word is column 0 and
        // the concept column 1.
        QCOMPARE(run(c, listWordsForEnlargement(*findLanguage(code)), 1), column(rs, 0));
    }

    void searchWordsMatchesLike_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QStringList>("words");
        row("prefix", "EN", "tax%", QStringList{"tax", "tax", "tax base"});
        row("substring", "EN", "%tax%", QStringList{"tax", "tax", "tax base", "value added tax"});
        // The blank and the B belong to the pattern, so the two plain "tax" rows drop out and only
        // "tax base" is left.
        row("upper-case pattern", "EN", "TAX B%", QStringList{"tax base"});
        // A lone percent sign matches every word, so the result must be the full Hungarian list in
        // the same order as listLanguageWords gives it.
        row("empty text lists all", "HU", "%",
            QStringList{"adó", "adóalap", "árvíztűrő", "ÁRVÍZTŰRŐ", "csatlakozás",
                        "hozzáadottérték-adó", "illeték"});
        row("Hungarian capitals match small letters", "HU", "ÁRVÍZ%",
            QStringList{"árvíztűrő", "ÁRVÍZTŰRŐ"});
        row("Hungarian small letters match capitals", "HU", "%tűrő%",
            QStringList{"árvíztűrő", "ÁRVÍZTŰRŐ"});
        // Only case is levelled, not accents: "arviz" does not find "árvíztűrő", although the two
        // are filed close together when sorted. Sorting and matching follow different rules.
        row("accent counts", "HU", "arviz%", QStringList{});
        row("Polish Ł and ł", "PL", "Łó%", QStringList{"łódź", "ŁÓDŹ"});
        row("Polish ż", "PL", "%ŻĄ%", QStringList{"żądanie"});
        row("German Ü", "DE", "über%", QStringList{"überwachung", "ÜBERWACHUNG"});
        row("French É", "FR", "ÉL%", QStringList{"élément", "ÉLÉMENT"});
        row("Dutch ij", "NL", "%IJ%", QStringList{"vrijheid", "VRIJHEID"});
        // The apostrophe has to reach the comparison as a plain character; put unescaped into an
        // SQL text it would end the literal.
        row("apostrophe is a character", "EN", "Member State's%",
            QStringList{"Member State's right"});
        row("apostrophe in French", "FR", "%d'é%", QStringList{"droit d'établissement"});
        // The underscore takes the "a" of "tax" and the percent sign takes whatever follows, which
        // may be nothing, so both "tax" rows match along with "tax base".
        row("underscore is one character", "EN", "t_x%", QStringList{"tax", "tax", "tax base"});
        // "VAT" fits as v, then "A" for the first percent sign, then T and an empty rest. "value
        // added tax" fits because its run "alue added " may be of any length. "tax" fails at the
        // first letter.
        row("percent in the middle", "EN", "v%t%", QStringList{"value added tax", "VAT"});
        // Without a percent sign the length is fixed: three characters fit "tax" but not "tax
        // base".
        row("underscore at the end", "EN", "ta_", QStringList{"tax", "tax"});
        row("no match", "EN", "xyz%", QStringList{});
    }
    void searchWordsMatchesLike() {
        QFETCH(QString, code);
        QFETCH(QString, pattern);
        QFETCH(QStringList, words);
        DictionaryFixture fixture(Source);
        Connection c("test");
        QCOMPARE(run(c, searchWords(*findLanguage(code), pattern), 1), words);
    }

    void listTranslationsByConcept_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("conceptText");
        QTest::addColumn<QStringList>("words");
        row("one word", "DE", "1", QStringList{"Steuer"});
        // Concept 2 has two English words, which come back in word order and not in the order they
        // were added.
        row("synonyms ordered by word", "EN", "2", QStringList{"value added tax", "VAT"});
        // Empty text counts as concept 0, which the sample does not use, so the list is empty and
        // nothing fails. emptyConceptFindsConceptZero adds a word there to show that 0 is really
        // the number looked up.
        row("empty concept is 0", "PL", "", QStringList{});
        row("unknown concept", "HU", "99", QStringList{});
        row("negative number", "NL", "-5", QStringList{});
    }
    void listTranslationsByConcept() {
        QFETCH(QString, code);
        QFETCH(QString, conceptText);
        QFETCH(QStringList, words);
        DictionaryFixture fixture(Source);
        Connection c("test");
        ResultSet rs(&c);
        rs.setStatement(listTranslations(*findLanguage(code), conceptText));
        rs.open();
        QCOMPARE(rs.columnCount(), 1);
        QCOMPARE(column(rs, 0), words);
        // words.value(0) is an empty text when no word is expected, so this also checks that
        // currentValue() reads as empty without a row.
        QCOMPARE(rs.currentValue(), words.value(0));
    }

    void conceptTextThatIsNoNumberFails_data() {
        QTest::addColumn<QString>("conceptText");
        row("letters", "abc");
        // The whole text has to be a number. An SQL cast would take the leading digits and quietly
        // look up concept 12.
        row("digits and letters", "12a");
        // A blank is not the same as empty text: empty text counts as 0, while a single space is
        // refused.
        row("blank", " ");
        row("an injection", "1 or 1=1");
    }
    void conceptTextThatIsNoNumberFails() {
        QFETCH(QString, conceptText);
        DictionaryFixture fixture(Source);
        Connection c("test");
        ResultSet rs(&c);
        // Making and setting the statement stands outside failureOf, so it must succeed even with
        // bad text. The failure is expected from open().
        rs.setStatement(listTranslations(language(LanguageCode::EN), conceptText));
        QCOMPARE(failureOf([&] { rs.open(); }),
                 QStringLiteral("'%1' is not a valid integer value").arg(conceptText));
        // A failed open must leave the set closed and without rows, so that nothing half read can
        // be shown.
        QVERIFY(!rs.isOpen());
        QCOMPARE(rs.rowCount(), 0);
    }

    void emptyConceptFindsConceptZero() {
        DictionaryFixture fixture(Source);
        // The sample has no concept 0, so this row is the only one that an empty concept text can
        // find.
        fixture.exec("insert into fren values (0, 'zéro')");
        Connection c("test");
        QCOMPARE(run(c, listTranslations(language(LanguageCode::FR), "")), QStringList{"zéro"});
        QCOMPARE(run(c, fetchConceptWord(language(LanguageCode::FR), "")), QStringList{"zéro"});
    }

    void findConceptOfWordIgnoresCase_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("word");
        QTest::addColumn<QStringList>("concepts");
        // "tax" stands under two concepts, and both come back in the order their rows were added:
        // 1, then 7.
        row("two concepts, first added first", "EN", "tax", QStringList{"1", "7"});
        row("capitals find small letters", "EN", "TAX BASE", QStringList{"3"});
        // The two spellings that differ only in case stand under concepts 4 and 5, and either
        // spelling must find both. The rows after this one ask with small letters, with capitals
        // and with a mixture.
        row("Hungarian case pair", "HU", "árvíztűrő", QStringList{"4", "5"});
        row("Polish case pair", "PL", "ŁÓDŹ", QStringList{"4", "5"});
        row("German case pair", "DE", "Überwachung", QStringList{"4", "5"});
        row("French case pair", "FR", "élément", QStringList{"4", "5"});
        row("apostrophe", "EN", "member state's right", QStringList{"6"});
        row("accents count", "HU", "arvizturo", QStringList{});
        // Unlike a search pattern, the word must match from end to end: "ta" does not find "tax".
        row("whole word only", "EN", "ta", QStringList{});
    }
    void findConceptOfWordIgnoresCase() {
        QFETCH(QString, code);
        QFETCH(QString, word);
        QFETCH(QStringList, concepts);
        DictionaryFixture fixture(Source);
        Connection c("test");
        QCOMPARE(run(c, findConceptOfWord(*findLanguage(code), word)), concepts);
    }

    // The concept of one listed row, as long as the file still holds it so.
    void findConceptOfListedWord_data() {
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("listed");
        QTest::addColumn<QStringList>("concepts");
        // "tax" is listed twice, under 1 and under 7. The concept beside the chosen row decides,
        // so 7 comes back alone and not the first concept found for the word.
        QTest::newRow("the second of two concepts") << "tax"
                                                    << "7" << QStringList{"7"};
        // The word is still compared without regard to case, even though the concept is fixed.
        QTest::newRow("capitals") << "TAX"
                                  << "1" << QStringList{"1"};
        // Concept 3 exists, but its English word is "tax base". Word and concept have to match in
        // the same row, otherwise nothing comes back.
        QTest::newRow("a concept the word is not under") << "tax"
                                                         << "3" << QStringList{};
        // Without a listed concept the answer is empty; it must not fall back on the first concept
        // of the word.
        QTest::newRow("no concept listed") << "tax"
                                           << "" << QStringList{};
        QTest::newRow("apostrophe") << "Member State's right"
                                    << "6" << QStringList{"6"};
    }
    void findConceptOfListedWord() {
        QFETCH(QString, word);
        QFETCH(QString, listed);
        QFETCH(QStringList, concepts);
        DictionaryFixture fixture(Source);
        Connection c("test");
        // The store:: prefix is needed. Inside the class the plain name means this test slot,
        // which hides the function of the same name.
        QCOMPARE(run(c, store::findConceptOfListedWord(language(LanguageCode::EN), word, listed)),
                 concepts);
    }

    void fetchConceptWordReadsTheFieldByAnyCase() {
        DictionaryFixture fixture(Source);
        Connection c("test");
        ResultSet rs(&c);
        rs.setStatement(fetchConceptWord(language(LanguageCode::PL), "4"));
        rs.open();
        // The column is found under "pl" and "PL" alike, so callers need not know how the
        // dictionary's table spells its column.
        QCOMPARE(rs.columnIndex("pl"), 0);
        QCOMPARE(rs.columnIndex("PL"), 0);
        QCOMPARE(rs.currentValue(rs.columnIndex("pl")), QStringLiteral("łódź"));
    }

    void highestConcepts() {
        DictionaryFixture fixture(Source);
        Connection c("test");
        ResultSet rs(&c);
        rs.setStatement(readHighestConcept());
        rs.open();
        QCOMPARE(rs.currentValue(), QStringLiteral("7"));
        // The set has to be closed before it takes another statement;
        // statementCannotChangeWhileOpen checks that rule.
        rs.close();
        rs.setStatement(readHighestEnglishConcept());
        rs.open();
        QCOMPARE(rs.columnName(0), QStringLiteral("MaxOfConnect"));
        QCOMPARE(rs.currentValue(), QStringLiteral("7"));
    }

    void highestConceptsAreNumbersInTextColumns() {
        // As the sqlite3 shell's CSV import makes a file: every column text.
        DictionaryFixture fixture;
        fixture.exec("create table engl (connect TEXT, EN TEXT)");
        fixture.exec("create table maxcon (connect TEXT)");
        // Compared as text, '9' would be the highest of these three. The expected 10 appears only
        // if the values are compared as numbers.
        fixture.exec("insert into maxcon values ('9'), ('10'), ('2')");
        fixture.exec("insert into engl values ('9', 'nine'), ('10', 'ten')");
        Connection c("test");
        QCOMPARE(run(c, readHighestConcept()), QStringList{"10"});
        QCOMPARE(run(c, readHighestEnglishConcept()), QStringList{"10"});
        // recordConcept writes the number 11 into a text column. The next read must rank it above
        // the texts '9' and '10'.
        Command(&c).execute(recordConcept(11));
        QCOMPARE(run(c, readHighestConcept()), QStringList{"11"});
        // A concept kept as the text '10' must also be found when it is asked for by number.
        QCOMPARE(run(c, listTranslations(language(LanguageCode::EN), "10")), QStringList{"ten"});
    }

    // The highest concept in use, wherever it is; tables the file lacks count for nothing.
    void highestConceptOfEveryTable_data() {
        QTest::addColumn<QStringList>("statements");
        QTest::addColumn<QString>("highest");
        // Two statements in one text, which the test splits at the semicolon. A word containing a
        // semicolon could therefore not be used in these rows.
        const QString tables = "create table maxcon (connect); create table engl (connect, EN)";
        QTest::newRow("nothing at all") << QStringList{tables} << "0";
        QTest::newRow("maxcon highest") << QStringList{tables, "insert into maxcon values (7)",
                                                       "insert into engl values (3, 'a')"}
                                        << "7";
        QTest::newRow("a word above maxcon") << QStringList{tables, "insert into maxcon values (7)",
                                                            "insert into engl values (9, 'a')"}
                                             << "9";
        // maxcon and engl are empty here, so 12 can come only from pols. The tables for the other
        // four languages do not exist and must not make the statement fail.
        QTest::newRow("a word table of its own")
            << QStringList{tables, "create table pols (connect, PL)",
                           "insert into pols values (12, 'b')"}
            << "12";
        // The text '10' counts as the number 10 and so beats the 7 in maxcon.
        QTest::newRow("text beside numbers") << QStringList{tables, "insert into maxcon values (7)",
                                                            "insert into engl values ('10', 'a')"}
                                             << "10";
        // The answer does not go below 0: with -4 as the only concept it is the same as for an
        // empty dictionary.
        QTest::newRow("only negative concepts")
            << QStringList{tables, "insert into engl values (-4, 'a')"} << "0";
        QTest::newRow("null concepts") << QStringList{tables, "insert into maxcon values (NULL)",
                                                      "insert into engl values (NULL, 'a')"}
                                       << "0";
        // 99999999999 is larger than 2147483647, the most a signed 32-bit number can hold, so the
        // value must pass through unshortened.
        QTest::newRow("beyond 32 bits")
            << QStringList{tables, "insert into maxcon values (99999999999)"} << "99999999999";
    }
    void highestConceptOfEveryTable() {
        QFETCH(QStringList, statements);
        QFETCH(QString, highest);
        DictionaryFixture fixture;
        for (const QString& statement : statements)
            for (const QString& part : statement.split(u';'))
                fixture.exec(part);
        Connection c("test");
        QCOMPARE(run(c, readHighestConcept()), QStringList{highest});
    }

    void nullAndNoRowReadAsEmpty() {
        // A source of one header line gives the language tables without any words, including those
        // for languages the header does not name: pols takes a row next, and germ is read further
        // down.
        DictionaryFixture fixture(QStringLiteral("id\tEN\n"));
        fixture.exec("insert into pols values (NULL, 'bez pojęcia')");
        Connection c("test");
        ResultSet rs(&c);
        rs.setStatement(readHighestConcept()); // no concept anywhere: one row, 0
        rs.open();
        QCOMPARE(rs.rowCount(), 1);
        QCOMPARE(rs.currentValue(), QStringLiteral("0"));
        rs.close();
        // The maximum over no rows is NULL in SQL, and NULL reads as empty text. The statement
        // before this one gives 0 in the same situation, so the two must not be swapped.
        rs.setStatement(readHighestEnglishConcept()); // engl has no row
        rs.open();
        QCOMPARE(rs.currentValue(), QString());
        rs.close();
        // The one Polish row has NULL as its concept. It is still listed, with an empty concept
        // beside its word.
        rs.setStatement(listLanguageWords(language(LanguageCode::PL)));
        rs.open();
        QCOMPARE(rs.currentValue(0), QString());
        QCOMPARE(rs.currentValue(1), QStringLiteral("bez pojęcia"));
        rs.close();
        rs.setStatement(listLanguageWords(language(LanguageCode::DE))); // empty table
        rs.open();
        QCOMPARE(rs.rowCount(), 0);
        // Without rows there is no current row, shown as -1, and asking for a value gives empty
        // text instead of failing.
        QCOMPARE(rs.currentRow(), -1);
        QCOMPARE(rs.currentValue(0), QString());
    }

    void insertWordStoresExactly_data() {
        QTest::addColumn<QString>("word");
        row("apostrophe", "Member State's");
        row("spaces kept", "  spaced  ");
        row("empty word", "");
        // A null QString bound to a query could end up as NULL in the table. The row must hold an
        // empty text, the same as for "".
        QTest::newRow("null text is the empty word") << QString();
        row("Hungarian", "őrzés ű");
        // If the word were pasted into the SQL text, its quote and bracket would close the insert
        // and the rest would run as a statement. It must be stored letter for letter.
        row("quotes and semicolon", "x'); drop table engl; --");
    }
    void insertWordStoresExactly() {
        QFETCH(QString, word);
        DictionaryFixture fixture(Source);
        Connection c("test");
        Command insert(&c);
        insert.execute(insertWord(language(LanguageCode::EN), "42", word));
        QCOMPARE(fixture.query("select EN from engl where connect = 42"),
                 QList<QStringList>{{word.isNull() ? QStringLiteral("") : word}});
        // Finding the row again by its word also covers the empty word: in SQL, NULL equals
        // nothing, so a row stored that way would not match.
        QCOMPARE(run(c, findConceptOfWord(language(LanguageCode::EN), word)), QStringList{"42"});
        // The sample has 8 English rows, and one more makes 9. This also shows that the table is
        // still there after the word with the drop statement in it.
        QCOMPARE(fixture.query("select count(*) from engl"), QList<QStringList>{{"9"}});
    }

    void insertWordWithoutConceptAddsNothing_data() {
        QTest::addColumn<QString>("conceptText");
        // Empty text is refused here, although the reading statements take it as concept 0.
        // Otherwise a word added without a concept would land under 0.
        row("empty", "");
        row("not a number", "1x");
    }
    void insertWordWithoutConceptAddsNothing() {
        QFETCH(QString, conceptText);
        DictionaryFixture fixture(Source);
        Connection c("test");
        Command insert(&c);
        QCOMPARE(failureOf([&] {
                     insert.execute(insertWord(language(LanguageCode::HU), conceptText, "szó"));
                 }),
                 QStringLiteral("'%1' is not a valid integer value").arg(conceptText));
        // The sample has 7 Hungarian words, and the refused insert must leave that number as it
        // was.
        QCOMPARE(fixture.query("select count(*) from hung"), QList<QStringList>{{"7"}});
    }

    void recordConceptAddsToMaxcon() {
        DictionaryFixture fixture(Source);
        Connection c("test");
        Command(&c).execute(recordConcept(8));
        // The sample's highest concept is 7, so a maximum of 8 shows that a new row went into
        // maxcon.
        QCOMPARE(fixture.query("select max(connect) from maxcon"), QList<QStringList>{{"8"}});
    }

    void twoConnectionsShareTheFile() {
        DictionaryFixture fixture(Source);
        Connection main("main"), enlargement("enlargement");
        // This first search matters beyond its count: `main` has now read the table once, and
        // whatever it kept from that must not hide the rows added below.
        QCOMPARE(run(main, searchWords(language(LanguageCode::NL), "vrij%"), 1).size(), 2);
        Command(&enlargement).execute(insertWord(language(LanguageCode::NL), "8", "vrijhandel"));
        // The word inserted through the other connection appears at once and in its sorted place:
        // "vrijhandel" before "vrijheid", since a comes before e.
        QCOMPARE(run(main, searchWords(language(LanguageCode::NL), "vrij%"), 1),
                 (QStringList{"vrijhandel", "vrijheid", "VRIJHEID"}));
        // Another program's row shows at the next statement too.
        fixture.exec("insert into neth values (9, 'vrijstelling')");
        // Three words from before and "vrijstelling" make four.
        QCOMPARE(run(main, searchWords(language(LanguageCode::NL), "vrij%"), 1).size(), 4);
    }

    void statementCannotChangeWhileOpen() {
        DictionaryFixture fixture(Source);
        Connection c("test");
        ResultSet rs(&c);
        rs.setStatement(readHighestConcept());
        rs.open();
        // Any message will do; the check is only that changing the statement of an open set fails.
        QVERIFY(failureOf([&] { rs.setStatement(readHighestEnglishConcept()); }) != "<no failure>");
        rs.close();
        rs.open(); // the same statement again
        QCOMPARE(rs.currentValue(), QStringLiteral("7"));
    }

    void wrongFileGivesClearErrorAndStaysUntouched_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("message");
        // The rest of this file is zeros, and only the first 19 bytes identify it: four lead bytes
        // and the 15 letters of the name. The length is given outright because the literal
        // contains zero bytes, and without it the text would end at the first one.
        QByteArray jet(2048, '\0');
        jet.replace(0, 19, QByteArray("\x00\x01\x00\x00Standard Jet DB", 19));
        QByteArray ace(2048, '\0');
        ace.replace(0, 19, QByteArray("\x00\x01\x00\x00Standard ACE DB", 19));
        row("empty file", QByteArray(), "is empty");
        row("text file", QByteArray("connect;EN\n1;tax\n"), "not an SQLite database");
        row("Access 97-2003 file", jet, "is a Microsoft Access database");
        row("Access 2007 file", ace, "is a Microsoft Access database");
        // The first 16 bytes are a correct SQLite header, its closing zero included, and 4080
        // bytes of rubbish fill it up to 4096. A look at the header alone cannot refuse this file,
        // so only the file's name is required in the message.
        row("SQLite header, rubbish after",
            QByteArray("SQLite format 3\0", 16) + QByteArray(4080, '\x5a'), "data.mdb");
    }
    void wrongFileGivesClearErrorAndStaysUntouched() {
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        DictionaryFixture fixture;
        {
            // The inner block closes the file, which writes its content out before the connection
            // looks at it.
            QFile f(fixture.dataFile());
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        Connection c("test");
        ResultSet rs(&c);
        rs.setStatement(listLanguageWords(language(LanguageCode::EN)));
        const QString failure = failureOf([&] { rs.open(); });
        QVERIFY2(failure.contains(message), qPrintable(failure));
        // A refused file must not leave the connection open. The two checks after this one show
        // that the refusal changed no byte and left no journal beside the file.
        QVERIFY(!c.isOpen());
        QCOMPARE(fileBytes(fixture.dataFile()), content);
        QCOMPARE(QDir(fixture.dir()).entryList(QDir::Files), QStringList{"data.mdb"});
    }

    // Only a regular file is read, after following links; nothing else is opened in a way that
    // could wait, and nothing is created or changed.
    void specialFilesAreRefusedAtOnce_data() {
        // The kind is a keyword that the test turns into a real pipe, socket or link. An empty
        // message stands for the one row that must open normally.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("named pipe") << "fifo"
                                    << "data.mdb is a named pipe, not a dictionary file";
        QTest::newRow("socket") << "socket"
                                << "data.mdb is a socket, not a dictionary file";
        QTest::newRow("link to a device") << "device"
                                          << "data.mdb is a device, not a dictionary file";
        QTest::newRow("link to itself") << "loop"
                                        << "data.mdb is a link that leads nowhere: its links go "
                                           "round in a circle";
        QTest::newRow("link to a missing file")
            << "dangling"
            << "data.mdb is a link that leads nowhere: the file it names is missing";
        QTest::newRow("link to a folder") << "folder link"
                                          << "data.mdb is a folder, not a dictionary file";
        QTest::newRow("link to a dictionary") << "good link"
                                              << "";
    }
    void specialFilesAreRefusedAtOnce() {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        DictionaryFixture fixture;
        const QByteArray file = QFile::encodeName(fixture.dataFile());
        const QString other = QDir(fixture.dir()).filePath("other");
        if (kind == "fifo")
            QCOMPARE(::mkfifo(file.constData(), 0644), 0);
        if (kind == "socket")
            QVERIFY(bindSocket(file));
        // QFile::link takes the target first and the name of the link second.
        if (kind == "device")
            QVERIFY(QFile::link("/dev/zero", fixture.dataFile()));
        if (kind == "loop")
            QVERIFY(QFile::link(fixture.dataFile(), fixture.dataFile()));
        // "other" is not made in this case, so the link has no target. The listing at the end of
        // the test would show it if opening had created the file through the link.
        if (kind == "dangling")
            QVERIFY(QFile::link(other, fixture.dataFile()));
        if (kind == "folder link") {
            QVERIFY(QDir(fixture.dir()).mkdir("other"));
            QVERIFY(QFile::link(other, fixture.dataFile()));
        }
        // The dictionary is built under its usual name, moved to "other" and linked back, so it
        // can be reached as data.mdb only by following the link.
        if (kind == "good link") {
            fixture.build(Source);
            QVERIFY(QFile::rename(fixture.dataFile(), other));
            QVERIFY(QFile::link(other, fixture.dataFile()));
        }
        // Should the open wait on the pipe, a writer lets it go at once and tells, so the test
        // fails on that instead of hanging (and however slow the machine, never otherwise).
        const PipeReleaser writer(kind == "fifo" ? file : QByteArray());
        QElapsedTimer clock;
        clock.start();
        Connection c("test");
        ResultSet rs(&c);
        rs.setStatement(listLanguageWords(language(LanguageCode::EN)));
        const QString failure = failureOf([&] { rs.open(); });
        QVERIFY2(!writer.released(), "the open waited on the named pipe");
        // Reading a device such as /dev/zero never ends: the minute only names that fault, it
        // is no limit on how quick a sound open must be.
        QVERIFY2(clock.elapsed() < 60000, qPrintable(QString::number(clock.elapsed())));
        // The good link ends here: it opens without failure, gives all 8 English rows, and skips
        // the checks for refused files.
        if (message.isEmpty()) {
            QCOMPARE(failure, QStringLiteral("<no failure>"));
            QCOMPARE(rs.rowCount(), 8);
            return;
        }
        // The expected message starts with the file's name, so joining it to the folder gives the
        // full path followed by the rest of the sentence.
        QCOMPARE(failure, QDir(fixture.dir()).filePath(message));
        QVERIFY(!c.isOpen());
        // Nothing was created beside it (no journal, no file at the end of a link).
        const auto entries = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System;
        // QDir::System is in the filter because Qt leaves pipes, sockets and broken links out of a
        // listing without it. Only the folder case has "other" beside data.mdb.
        QCOMPARE(QDir(fixture.dir()).entryList(entries), kind == "folder link"
                                                             ? QStringList({"data.mdb", "other"})
                                                             : QStringList({"data.mdb"}));
    }

    void missingFileIsNotCreatedAndLaterFound() {
        DictionaryFixture fixture;
        Connection c("test");
        ResultSet rs(&c);
        rs.setStatement(listLanguageWords(language(LanguageCode::EN)));
        const QString failure = failureOf([&] { rs.open(); });
        QVERIFY2(failure.contains("Cannot find the dictionary file"), qPrintable(failure));
        QVERIFY(!QFile::exists(fixture.dataFile()));
        // The same result set and connection are used again after the failure, so a missing file
        // must not be remembered as missing.
        fixture.build(Source); // the file is put in place: the next statement finds it
        rs.open();
        QCOMPARE(rs.rowCount(), 8);
    }

    // The open itself never creates the file: not when it was removed after the check, nor when
    // it is called on a name with no file at all.
    void theOpenNeverCreatesTheFile_data() {
        // readOnly is handed on to the open. checkedFirst chooses between a file that passes the
        // check and then disappears, and a name that never had a file.
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<bool>("checkedFirst");
        QTest::newRow("removed after the check") << false << true;
        QTest::newRow("removed after the check, read-only") << true << true;
        QTest::newRow("never there") << false << false;
    }
    void theOpenNeverCreatesTheFile() {
        QFETCH(bool, readOnly);
        QFETCH(bool, checkedFirst);
        DictionaryFixture fixture(Source);
        const QString path = checkedFirst ? fixture.dataFile() : fixture.dir() + "/other.mdb";
        if (checkedFirst) {
            // The check has to run while the file still exists. Removing it straight afterwards
            // gives the open the very case it must stand up to: a path that was good a moment ago.
            // SQLite's usual way of opening would make a new empty file there.
            detail::checkDictionaryFile(path);
            QVERIFY(QFile::remove(path));
        }
        {
            // The inner block destroys `db` before removeDatabase is called. Qt warns that the
            // connection is still in use if a QSqlDatabase object for it is alive at that point.
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "open-test");
            const QString failure =
                failureOf([&] { detail::openExistingFile(db, path, readOnly, 100); });
            QVERIFY2(failure.startsWith("Cannot open the dictionary file"), qPrintable(failure));
            QVERIFY(!db.isOpen());
        }
        QSqlDatabase::removeDatabase("open-test");
        QVERIFY(!QFile::exists(path));
    }

    void folderNamedDataMdb() {
        DictionaryFixture fixture;
        QVERIFY(QDir(fixture.dir()).mkdir("data.mdb"));
        Connection c("test");
        ResultSet rs(&c);
        rs.setStatement(readHighestConcept());
        QVERIFY(failureOf([&] { rs.open(); }).contains("is a folder"));
    }

    void databaseWithoutTheTables() {
        DictionaryFixture fixture(Source);
        for (const char* t : {"engl", "fren", "germ", "hung", "neth", "pols", "maxcon"})
            fixture.exec(QStringLiteral("drop table %1").arg(t));
        // With a table of another name the file is still a proper SQLite database with content, so
        // it is refused for the tables it lacks and not for being empty.
        fixture.exec("create table other (x)");
        // The bytes are taken after the fixture's own changes, so the comparison at the end covers
        // only what the failed open did.
        const QByteArray before = fileBytes(fixture.dataFile());
        Connection c("test");
        ResultSet rs(&c);
        rs.setStatement(readHighestConcept());
        QVERIFY(failureOf([&] { rs.open(); }).contains("holds no Lexandor dictionary"));
        QCOMPARE(fileBytes(fixture.dataFile()), before);
    }

    void missingTableIsNamed() {
        DictionaryFixture fixture(Source);
        fixture.exec("drop table pols");
        Connection c("test");
        ResultSet rs(&c);
        rs.setStatement(listLanguageWords(language(LanguageCode::PL)));
        QCOMPARE(failureOf([&] { rs.open(); }),
                 QStringLiteral("The dictionary has no table 'pols'"));
        // The failed open left the set closed, so it can take another statement straight away. One
        // missing table must not stop the languages whose tables are present.
        rs.setStatement(listLanguageWords(language(LanguageCode::EN))); // the rest still works
        rs.open();
        QCOMPARE(rs.rowCount(), 8);
    }

    void fileMadeByOtherTools() {
        // Plain TEXT columns, no index, no declared collation: the program's rules still hold.
        DictionaryFixture fixture;
        fixture.exec("create table engl (connect, EN)");
        fixture.exec("create table maxcon (connect)");
        // Byte order would give "Zoll" first and "ÁRVÍZ" after "b", and SQLite's own NOCASE levels
        // only the letters A to Z. The order and the case match expected below must therefore come
        // from the program's rules and not from the table.
        fixture.exec("insert into engl values (2, 'Zoll'), (1, 'árvíz'), (3, 'ÁRVÍZ'), (4, 'b')");
        Connection c("test");
        QCOMPARE(run(c, listWordsForEnlargement(language(LanguageCode::EN))),
                 (QStringList{"árvíz", "ÁRVÍZ", "b", "Zoll"}));
        QCOMPARE(run(c, findConceptOfWord(language(LanguageCode::EN), "ÁrVíZ")),
                 (QStringList{"1", "3"}));
    }

    // Typed from its end, a text holds the one typed before it after its first letter: the
    // rows that text found are narrowed by the runs of three before it as well as after it. Few
    // letters, so that each run of three is in many words.
    void compoundTypedFromTheEndGivesWhatSqlGives() {
        // Off by default in these tests: cleanup() switches it off again after each of them, so it
        // has to be turned on here before the first search.
        setCompoundIndex(true);
        DictionaryFixture fixture;
        fixture.exec("create table engl (connect, EN)");
        fixture.exec("create table maxcon (connect)");
        const QString letters = QStringLiteral("abklmvç-");
        // A fixed seed gives the same words on each run, so a failing pattern can be repeated.
        SeededRandom r(32);
        QStringList words, rows;
        for (int i = 0; i < 400; ++i) {
            QString w;
            // Word lengths start at 4, so each word has at least two runs of three letters: "abkl"
            // has "abk" and "bkl".
            for (int k = 4 + r.below(6); k > 0; --k)
                w += letters.at(r.below(static_cast<int>(letters.size())));
            words << w;
            rows << QStringLiteral("(%1, '%2')").arg(i).arg(w);
        }
        // None of the letters is an apostrophe, so the words can stand between quotes as they are.
        // None is a percent sign or an underscore either, so they mean only themselves in the
        // patterns below.
        fixture.exec("insert into engl values " + rows.join(u','));
        Connection c("test");
        const Language& en = language(LanguageCode::EN);
        for (int i = 0; i < 40; ++i) {
            const QString& w = words.at(i);
            // The order matters, since each search builds on the rows of the one before. For
            // "abkl" the patterns are %l%, %kl%, %bkl% and %abkl%.
            for (qsizetype n = 1; n <= w.size(); ++n) {
                const QString pattern = u'%' + w.right(n) + u'%';
                COMPARE_WITH_SQL(c, searchWords(en, pattern), "pattern " + pattern);
            }
        }
    }

    // A second program takes the index the first one saved only for the file in the state it
    // was saved in, for the language it was saved for, and only when every row id in it is a
    // row of the table; otherwise it reads the table afresh. Every answer is what SQL gives.
    void savedIndexIsTakenOnlyForItsOwnFileAndTable_data() {
        QTest::addColumn<QString>("between"); // what happens between the two programs
        QTest::addColumn<bool>("loaded");     // whether the second takes the saved index
        row("nothing", "", true);
        // The test for German's 7 rows writes 7 into place 3 of the array. Counted from 0 the last
        // row is 6, so 7 is the smallest number that is out of range and catches a check that is
        // off by one.
        row("a row id equal to the row count", "row id", false);
        // The new word is as long as the old one and the header is as before, so the changed time
        // is what is left to tell that the saved index no longer fits.
        row("a word changed in place, the header put back, the new time left", "time", false);
        row("the French file in the German one's place", "language", false);
    }
    void savedIndexIsTakenOnlyForItsOwnFileAndTable() {
        QFETCH(QString, between);
        QFETCH(bool, loaded);
        const SavedIndexFolder cache;
        DictionaryFixture fixture(Source);
        const Language &de = language(LanguageCode::DE), &fr = language(LanguageCode::FR);
        {
            Connection first("first");
            // Each comparison also demands an answer from memory, so both languages have an index
            // by now that can be saved.
            COMPARE_WITH_SQL(first, listLanguageWords(de), "the first program, German");
            COMPARE_WITH_SQL(first, listLanguageWords(fr), "the first program, French");
        }
        detail::waitForSavedIndexes(); // the first program saves in the background
        const QDir folder(cache.path() + QStringLiteral("/lexandor"));
        const QStringList german = folder.entryList({"*-DE.idx"}, QDir::Files),
                          french = folder.entryList({"*-FR.idx"}, QDir::Files);
        // Exactly one file per language is expected, since the steps below take the first name of
        // each list.
        QCOMPARE(german.size(), 1);
        QCOMPARE(french.size(), 1);
        const QString germanFile = folder.filePath(german.first());
        if (between == "row id") {
            // QVERIFY inside this function leaves only the function itself. It stands before the
            // write, because with an empty array there would be no element to change.
            QVERIFY(detail::changeSavedArray(germanFile, 9, [](char* data, std::size_t bytes) {
                const std::size_t rows = bytes / sizeof(std::uint32_t); // one row id a row
                QVERIFY(rows > 0);
                reinterpret_cast<std::uint32_t*>(data)[rows / 2] = static_cast<std::uint32_t>(rows);
            }));
        } else if (between == "time") {
            changeBehindTheHeader(fixture,
                                  QStringLiteral("update %1 set DE = 'Zbgabe' where DE = 'Abgabe'")
                                      .arg(de.tableName()),
                                  1000000000);
        } else if (between == "language") {
            // First makes sure that the German and French tables agree in row count and highest
            // row id. Otherwise the swapped file could be refused for those numbers, and the test
            // would not show that the language is checked.
            const QString counts = QStringLiteral("select count(*), max(rowid) from %1");
            QCOMPARE(fixture.query(counts.arg(de.tableName())),
                     fixture.query(counts.arg(fr.tableName())));
            // QFile::copy does not overwrite, so the German file has to go before the French one
            // can take its name.
            QVERIFY(QFile::remove(germanFile));
            QVERIFY(QFile::copy(folder.filePath(french.first()), germanFile));
        }
        // Taken just before the second connection starts, so that only its own loads are counted.
        const std::uint64_t loadsBefore = detail::savedIndexLoads();
        {
            Connection second("second");
            // "zbgabe" exists only after the change in the "time" case. An index taken over from
            // before that change would find nothing where SQL finds a concept.
            for (const Statement& s : {listLanguageWords(de), searchWords(de, "%steuer%"),
                                       listTranslations(de, "7"), findConceptOfWord(de, "zbgabe")})
                COMPARE_WITH_SQL(second, s, "the second program");
        }
        // Checks both directions: the index is loaded when nothing came between, and not loaded in
        // the other cases, where right answers alone would not show that it had been refused.
        QCOMPARE(detail::savedIndexLoads() > loadsBefore, loaded);
    }

    // The parts of a table are read through handles of their own beside the one holding the
    // read transaction; they see what it sees only while that keeps writers out, which a
    // write-ahead log does not.
    void partReaderOnlyBesideARollbackJournal_data() {
        QTest::addColumn<QString>("journal");
        QTest::addColumn<bool>("taken");
        row("rollback journal", "delete", true);
        row("write-ahead log", "wal", false);
    }
    void partReaderOnlyBesideARollbackJournal() {
        QFETCH(QString, journal);
        QFETCH(bool, taken);
        DictionaryFixture fixture(Source);
        fixture.query("pragma journal_mode = " + journal);
        sqlite3* handle = nullptr;
        QCOMPARE(sqlite3_open_v2(QFile::encodeName(fixture.dataFile()).constData(), &handle,
                                 SQLITE_OPEN_READONLY, nullptr),
                 SQLITE_OK);
        // BEGIN alone takes no lock in SQLite; the read transaction starts with the first read.
        // Without the SELECT there would be no transaction for the second handle to stand beside.
        QCOMPARE(
            sqlite3_exec(handle, "BEGIN; SELECT count(*) FROM germ", nullptr, nullptr, nullptr),
            SQLITE_OK);
        sqlite3* part = detail::openPartReader(handle, detail::fileKeyOf(fixture.dataFile()));
        // The outcome is kept as a bool because the handle is closed before it is checked.
        // sqlite3_close accepts a null pointer, so the refused case needs no branch.
        const bool opened = part != nullptr;
        sqlite3_close(part);
        sqlite3_exec(handle, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(handle);
        // Checked last, since a failed QCOMPARE returns at once and would leave both handles open.
        QCOMPARE(opened, taken);
    }

    void likeMatcher_data() {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("match");
        row("exact", "abc", "abc", true);
        row("case", "ŐRZÉS", "őrzés", true);
        // The percent sign may stand for nothing at all, so "a%b" matches "ab".
        row("percent empty run", "a%b", "ab", true);
        // The first percent sign is empty, then a, "X" for the second, b, and the third has to
        // stretch over "YaZb" until the c at the end fits.
        row("percent backtracks", "%a%b%c", "aXbYaZbc", true);
        row("underscore needs one", "a_", "a", false);
        // This character lies beyond the first 65536 and takes two QChars. Stepping one QChar at a
        // time would leave half of it over, and the match would fail.
        row("surrogate pair is one character", "_", QString::fromUcs4(U"\U0001D11E"), true);
        // The pattern has to use up the whole text; here the "c" is left over.
        row("trailing text", "ab", "abc", false);
    }
    void likeMatcher() {
        QFETCH(QString, pattern);
        QFETCH(QString, text);
        QFETCH(bool, match);
        QCOMPARE(detail::likeMatch(pattern, text), match);
    }
};

// Gives a main() with a QCoreApplication, so the tests run without a display. The .moc file is
// included after it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestStore)
#include "tst_store.moc"
