// The word lists answered from memory give exactly what SQL gives: the same rows in the same
// order, on a generated dictionary full of accents, case pairs, wildcard characters, apostrophes,
// synonyms, missing words and concepts; and rows added or removed elsewhere show at once.
#include "store/command.h"
#include "store/compoundindex.h"
#include "store/connection.h"
#include "store/detail/indexcache.h"
#include "store/detail/indexcounters.h"
#include "store/detail/indexswitches.h"
#include "store/index/foldedtext.h"
#include "store/index/parallel.h"
#include "store/index/savedindex.h"
#include "store/language.h"
#include "store/progress.h"
#include "store/resultset.h"
#include "store/sqlite/tablefingerprint.h"
#include "store/statements.h"
#include "store/transaction.h"
#include "tests/support/fixture.h"
#include "tests/support/rows.h"
#include "tests/support/savedindex.h"
#include "tools/seededrandom.h"

#include <QtTest>

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>

using namespace store;

namespace {

using Random = SeededRandom;

// Letters of each language, the ones that need care among them.
QStringList lettersOf(const QString& code) {
    const QString base = QStringLiteral("abcdefghijklmnoprstuvz");
    static const QMap<QString, QString> extra{
        {"EN", "éïôç"},         {"DE", "äöüßÄÖÜẞ"}, {"FR", "éèêàçôœÉÈ"},
        {"HU", "áéíóöőúüűÁŐŰ"}, {"NL", "ëïéĳ"},     {"PL", "ąćęłńóśźżŁŚŻ"},
    };
    QStringList out;
    for (QChar c : base + extra.value(code))
        out << QString(c);
    // Hungarian digraphs and their doubled forms, which its collation treats as letters.
    if (code == "HU")
        out << "cs"
            << "ccs"
            << "dzs"
            << "gy"
            << "ggy"
            << "sz"
            << "ssz"
            << "zs"
            << "ny";
    return out;
}

QString makeWord(Random& r, const QStringList& letters) {
    QString w;
    const int length = 1 + r.below(7);
    for (int i = 0; i < length; ++i)
        w += r.pick(letters);
    return w;
}

// A term: one to four words, sometimes capitalised, with the characters users type and
// databases hold: apostrophes, hyphens, "%" and "_" as letters, a decomposed accent.
QString makeTerm(Random& r, const QStringList& letters) {
    QString t;
    const int words = 1 + r.below(4);
    for (int i = 0; i < words; ++i) {
        if (i > 0)
            t += QStringList{" ", " ", " ", "-", "'", " d'"}.at(r.below(6));
        t += makeWord(r, letters);
    }
    switch (r.below(14)) {
    case 0:
        t = t.toUpper();
        break;
    case 1:
        t[0] = t[0].toUpper();
        break;
    case 2:
        t += QStringLiteral(" 50%");
        break;
    case 3:
        t.insert(r.below(t.size() + 1), u'_');
        break;
    case 4:
        t += QStringLiteral("e\u0301"); // e and a combining acute: equal to é for ICU
        break;
    case 5:
        t = QStringLiteral(" ") + t;
        break;
    default:
        break;
    }
    return t;
}

// About 2500 words per language under 2000 concepts: synonyms, words shared by concepts,
// case pairs, empty words, rows without a word or a concept.
tools::Source generatedSource() {
    tools::Source source;
    Random r(20240611);
    for (const Language& l : languages()) {
        const QStringList letters = lettersOf(l.column());
        QList<tools::WordRow>& rows = source.words[l.column()];
        QStringList earlier;
        for (int c = 1; c <= 2000; ++c) {
            const int count = r.below(10) == 0 ? 0 : 1 + (r.below(4) == 0);
            for (int k = 0; k < count; ++k) {
                QString w = makeTerm(r, letters);
                const int odd = r.below(40);
                if (odd == 0 && !earlier.isEmpty())
                    w = r.pick(earlier); // the same word under another concept
                else if (odd == 1 && !earlier.isEmpty())
                    w = r.pick(earlier).toUpper(); // a case pair
                else if (odd == 2)
                    w.clear();
                tools::WordRow row{c, w, false};
                if (odd == 3)
                    row.nullWord = true;
                if (odd == 4)
                    row.conceptId.reset();
                rows << row;
                earlier << w;
            }
        }
    }
    for (int c = 1; c <= 2000; ++c)
        source.concepts << c;
    return source;
}

// Every row of a result set, all columns joined, so a comparison shows the first difference.
QStringList rowsOf(ResultSet& rs) {
    QStringList out;
    for (int row = 0; row < rs.rowCount(); ++row) {
        QStringList cells;
        for (int c = 0; c < rs.columnCount(); ++c)
            cells << rs.value(row, c);
        out << cells.join(u'\t');
    }
    return out;
}

QStringList run(Connection& c, const Statement& s) {
    ResultSet rs(&c);
    rs.setStatement(s);
    rs.open();
    return QStringList{rs.columnName(0) + u'|' + rs.columnName(1)} + rowsOf(rs);
}

// What SQL answered on the generated dictionary, which the cases that only read it share: each
// statement runs in SQL once however many ways of reading it from memory are checked against it.
using SqlAnswers = QHash<QString, QStringList>;

QString keyOf(const Statement& s) {
    return QStringList{QString::number(int(s.id)), s.language ? s.language->column() : QString(),
                       s.text.isNull() ? QStringLiteral("<null>") : s.text, s.conceptText,
                       QString::number(s.number)}
        .join(u'\n');
}

QStringList runInSql(Connection& c, const Statement& s, SqlAnswers* answers) {
    if (answers) {
        const auto known = answers->constFind(keyOf(s));
        if (known != answers->constEnd())
            return *known;
    }
    detail::setIndexedLookups(false);
    const QStringList sql = run(c, s);
    detail::setIndexedLookups(true);
    if (answers)
        answers->insert(keyOf(s), sql);
    return sql;
}

// Runs the statement with the indexes and in plain SQL; the first difference, or the empty
// text. `indexed`: the first run must have been answered from memory. `answers`: SQL's answers
// on this same file so far (none: SQL runs every statement).
QString differenceFromSql(Connection& c, const Statement& s, const QString& what,
                          bool indexed = true, SqlAnswers* answers = nullptr) {
    detail::setIndexedLookups(true);
    const std::uint64_t answered = detail::indexedAnswers();
    const QStringList fast = run(c, s);
    if (indexed != (detail::indexedAnswers() > answered))
        return what + (indexed ? QStringLiteral(": not answered from memory")
                               : QStringLiteral(": answered from memory"));
    const QStringList sql = runInSql(c, s, answers);
    if (fast == sql)
        return QString();
    int i = 0;
    while (i < fast.size() && i < sql.size() && fast.at(i) == sql.at(i))
        ++i;
    return QStringLiteral("%1: %2 rows from memory, %3 from SQL; row %4 is '%5' from memory, "
                          "'%6' from SQL")
        .arg(what)
        .arg(fast.size() - 1)
        .arg(sql.size() - 1)
        .arg(i)
        .arg(fast.value(i), sql.value(i));
}

#define COMPARE_WITH_SQL(...)                                                                      \
    do {                                                                                           \
        const QString difference = differenceFromSql(__VA_ARGS__);                                 \
        QVERIFY2(difference.isEmpty(), qPrintable(difference));                                    \
    } while (false)

// Texts a user could type, cut from the dictionary's own words, and some made up.
QStringList searchTexts(const tools::Source& source, const Language& l, int count) {
    Random r(qHash(l.column()));
    const QList<tools::WordRow>& rows = source.words.value(l.column());
    QStringList texts{"", "a", "%", "_", "'", " ", "-", "50%", "e\u0301", "xyzzy"};
    while (texts.size() < count) {
        const QString w = r.pick(rows).word;
        if (w.isEmpty())
            continue;
        const int from = r.below(w.size());
        QString t = w.mid(from, 1 + r.below(std::min<int>(10, w.size() - from)));
        switch (r.below(6)) {
        case 0:
            t = t.toUpper();
            break;
        case 1:
            t.insert(r.below(t.size() + 1), r.below(2) ? u'_' : u'%');
            break;
        default:
            break;
        }
        texts << t;
    }
    return texts;
}

} // namespace

class TestStoreScale final : public QObject {
    Q_OBJECT

    // The generated dictionary, made once; each case works on a copy of its own.
    tools::Source m_source;
    QTemporaryDir m_generated;
    SqlAnswers m_sqlAnswers;

    QString generatedFile() const { return m_generated.filePath(QStringLiteral("data.mdb")); }

private slots:
    void initTestCase() {
        QVERIFY(m_generated.isValid());
        m_source = generatedSource();
        tools::buildDictionary(generatedFile(), m_source, tools::BuildOptions{});
    }

    void init() {
        detail::setIndexedLookups(true);
        detail::setFineSplitting(false);
    }
    void cleanup() {
        detail::setFineSplitting(false);
        setCompoundIndex(false);
    }

    void searchGivesWhatSqlGives_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("inPieces"); // read and searched in many parts at once
        QTest::addColumn<bool>("runs");     // texts inside words found by their runs of three
        for (const Language& l : languages())
            for (const char* mode : {"Term", "Compound", "exact", "suffix"})
                for (bool inPieces : {false, true})
                    for (bool runs : {false, true})
                        if (!runs || mode == QLatin1String("Compound"))
                            row(qPrintable(QStringLiteral("%1 %2%3%4")
                                               .arg(l.column(), mode, inPieces ? " in pieces" : "",
                                                    runs ? " by runs" : "")),
                                l.column(), QString::fromLatin1(mode), inPieces, runs);
    }
    void searchGivesWhatSqlGives() {
        QFETCH(QString, code);
        QFETCH(QString, mode);
        QFETCH(bool, inPieces);
        QFETCH(bool, runs);
        detail::setFineSplitting(inPieces);
        setCompoundIndex(runs);
        DictionaryFixture fixture;
        fixture.install(generatedFile());
        Connection c("test");
        const Language& l = *findLanguage(code);
        for (const QString& t : searchTexts(m_source, l, 120)) {
            const QString pattern = mode == "Term"       ? t + u'%'
                                    : mode == "Compound" ? u'%' + t + u'%'
                                    : mode == "suffix"   ? u'%' + t
                                                         : t;
            COMPARE_WITH_SQL(c, searchWords(l, pattern),
                             QStringLiteral("pattern '%1'").arg(pattern), true, &m_sqlAnswers);
        }
    }

    // One letter anywhere: in words of every length up to past two hundred bytes, at either end
    // of a word and on both sides of every 64th byte of it, small and capital, after letters of
    // two bytes, in most words or in few, alone or in a pattern, beside rows without a word.
    void oneLetterInsideGivesWhatSqlGives_data() {
        QTest::addColumn<bool>("inPieces");
        QTest::newRow("whole") << false;
        QTest::newRow("in pieces") << true;
    }
    void oneLetterInsideGivesWhatSqlGives() {
        QFETCH(bool, inPieces);
        detail::setFineSplitting(inPieces);
        QString source = QStringLiteral("id\tEN\n");
        const int places[] = {0, 1, 62, 63, 64, 65, 127, 128, 191, 192};
        for (int i = 1; i <= 6000; ++i) {
            const int length = i % 230;
            QString w(length, i % 4 ? u'b' : u'\u00e9');
            if (length > 0 && i % 9) {
                const int at = i % 11 == 0 ? length - 1 : places[i % 10] % length;
                w[at] = i % 2 ? u'q' : u'Q';
            }
            source += QStringLiteral("%1\t%2\n").arg(i).arg(i % 13 ? w : QString());
        }
        DictionaryFixture fixture(source);
        Connection c("test");
        for (const QString pattern : {"%q%", "%Q%", "%b%", "%z%", "%b_q%", "%q%b%"})
            COMPARE_WITH_SQL(c, searchWords(language(LanguageCode::EN), pattern), pattern);
    }

    // Typed one letter after another, each compound search looks among the rows the shorter
    // text found; a word another program adds meanwhile is found too. Typed from its end, the
    // shorter text lies inside the longer one after the letter typed.
    void compoundTypingGivesWhatSqlGives_data() {
        QTest::addColumn<bool>("inPieces");   // the first scan's rows gathered from many parts
        QTest::addColumn<bool>("runs");       // found by their runs of three characters
        QTest::addColumn<bool>("fromTheEnd"); // each letter typed before the others
        for (bool fromTheEnd : {false, true}) {
            const char* const end = fromTheEnd ? ", from the end" : "";
            QTest::addRow("whole%s", end) << false << false << fromTheEnd;
            QTest::addRow("in pieces%s", end) << true << false << fromTheEnd;
            QTest::addRow("whole, by runs%s", end) << false << true << fromTheEnd;
            QTest::addRow("in pieces, by runs%s", end) << true << true << fromTheEnd;
        }
    }
    void compoundTypingGivesWhatSqlGives() {
        QFETCH(bool, inPieces);
        QFETCH(bool, runs);
        QFETCH(bool, fromTheEnd);
        detail::setFineSplitting(inPieces);
        setCompoundIndex(runs);
        DictionaryFixture fixture;
        fixture.install(generatedFile());
        Connection c("test");
        for (const Language& l : languages()) {
            const QStringList words = searchTexts(m_source, l, 30).mid(10);
            for (qsizetype w = 0; w < words.size(); ++w) {
                const QString word = words.at(w).toLower();
                for (qsizetype n = 1; n <= word.size(); ++n) {
                    if (w == 5 && n == 2)
                        fixture.exec(QStringLiteral("insert into %1 values (9, '%2')")
                                         .arg(l.tableName(), QString(word).replace(u'\'', "''")));
                    const QString pattern =
                        u'%' + (fromTheEnd ? word.right(n) : word.left(n)) + u'%';
                    COMPARE_WITH_SQL(c, searchWords(l, pattern),
                                     QStringLiteral("pattern '%1'").arg(pattern));
                }
            }
        }
    }

    void listsGiveWhatSqlGives_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("inPieces");
        for (const Language& l : languages())
            for (bool inPieces : {false, true})
                QTest::newRow(qPrintable(l.column() + (inPieces ? " in pieces" : "")))
                    << l.column() << inPieces;
    }
    void listsGiveWhatSqlGives() {
        QFETCH(QString, code);
        QFETCH(bool, inPieces);
        detail::setFineSplitting(inPieces);
        DictionaryFixture fixture;
        fixture.install(generatedFile());
        Connection c("test");
        const Language& l = *findLanguage(code);
        SqlAnswers* const answers = &m_sqlAnswers;
        COMPARE_WITH_SQL(c, listLanguageWords(l), "every word", true, answers);
        COMPARE_WITH_SQL(c, listWordsForEnlargement(l), "the enlargement list", true, answers);
        COMPARE_WITH_SQL(c, searchWords(l, QString()), "a null pattern", true, answers);
        for (const QString& conceptText :
             QStringList{"", "0", "-1", "1", "17", "999", "1999", "2000", "2001"})
            COMPARE_WITH_SQL(c, listTranslations(l, conceptText), "concept " + conceptText, true,
                             answers);
        for (int conceptNumber = 1; conceptNumber <= 2000; conceptNumber += 7)
            COMPARE_WITH_SQL(c, listTranslations(l, QString::number(conceptNumber)),
                             QStringLiteral("concept %1").arg(conceptNumber), true, answers);
    }

    // Word Enlargement's lookup: equal without regard to letter case as the collation sees it
    // (ß and ss, a decomposed accent, Hungarian doubled digraphs), the first row by rowid.
    void conceptOfWordIsWhatSqlGives_data() {
        QTest::addColumn<QString>("code");
        for (const Language& l : languages())
            QTest::newRow(qPrintable(l.column())) << l.column();
    }
    void conceptOfWordIsWhatSqlGives() {
        QFETCH(QString, code);
        const tools::Source source = generatedSource();
        DictionaryFixture fixture;
        fixture.build(source);
        Connection c("test");
        const Language& l = *findLanguage(code);
        QStringList words{"", "xyzzy", "STRASSE", "straße", "e\u0301", "é", "cscs", "ccs", "ŁÓDŹ"};
        Random r(7);
        const QList<tools::WordRow>& rows = source.words.value(l.column());
        for (int i = 0; i < 60; ++i) {
            const QString w = r.pick(rows).word;
            words << w << w.toUpper() << w.toLower() << w + u' ';
        }
        for (const QString& w : words)
            COMPARE_WITH_SQL(c, findConceptOfWord(l, w), "word '" + w + "'");
    }

    void conceptOfWordGoesToSqlWhenAnIndexMayOrderTheScan() {
        DictionaryFixture fixture;
        fixture.exec("create table engl (connect, EN)");
        fixture.exec("create table maxcon (connect)");
        fixture.exec("insert into engl values (2, 'Tax'), (1, 'tax'), (3, 'TAX')");
        fixture.exec("create index engl_both on engl (EN, connect)");
        Connection c("test");
        const Language& en = language(LanguageCode::EN);
        COMPARE_WITH_SQL(c, listLanguageWords(en), "every word");
        COMPARE_WITH_SQL(c, findConceptOfWord(en, "tax"), "the concept of tax", false);
    }

    // The index folds straight from UTF-8; it must fold exactly as the LIKE, which reads the
    // text as Qt does, also for ill-formed bytes.
    void foldingFromUtf8IsFoldingThroughQt_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("ascii") << QByteArray("Zoll AB-12_%");
        QTest::newRow("accents") << QByteArray("ŐRZÉS Łódź ÄÖÜ ẞ ß");
        QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBF"
                                                       "Abc");
        QTest::newRow("noncharacter") << QByteArray("a\xEF\xBF\xBE"
                                                    "b");
        QTest::newRow("beyond the BMP") << QByteArray("\xF0\x90\x90\x80"
                                                      "x\xF0\x9D\x84\x9E");
        QTest::newRow("dotted I, final sigma") << QByteArray("İ Σ ς");
        QTest::newRow("stray continuation") << QByteArray("a\x80"
                                                          "b");
        QTest::newRow("cut sequence") << QByteArray("ab\xC5");
        QTest::newRow("overlong") << QByteArray("a\xC0\xAF"
                                                "b\xE0\x80\xAF");
        QTest::newRow("surrogate") << QByteArray("a\xED\xA0\x80"
                                                 "b");
        QTest::newRow("beyond U+10FFFF") << QByteArray("a\xF4\x90\x80\x80"
                                                       "b");
        QTest::newRow("NUL inside") << QByteArray("a\0B", 3);
    }
    void foldingFromUtf8IsFoldingThroughQt() {
        QFETCH(QByteArray, bytes);
        std::string expected;
        for (char32_t c : QString::fromUtf8(bytes).toUcs4())
            expected += QString::fromUcs4(std::u32string(1, QChar::toCaseFolded(c)).c_str(), 1)
                            .toUtf8()
                            .toStdString();
        QCOMPARE(QByteArray::fromStdString(
                     detail::foldedUtf8(std::string_view(bytes.constData(), bytes.size()))),
                 QByteArray::fromStdString(expected));
    }

    // A second program on the same file takes the index the first saved, only while the file is
    // provably unchanged; a changed file, a damaged or foreign saved file and a write-ahead log
    // all mean a fresh read; every answer is what SQL gives.
    void savedIndexIsTrustedOnlyForTheSameFile_data() {
        QTest::addColumn<QString>("between"); // what happens between the two programs
        QTest::addColumn<bool>("loaded");     // whether the second takes the saved index
        QTest::newRow("nothing") << "" << true;
        QTest::newRow("a word changed in place")
            << "update hung set HU = 'zzz' where rowid = 7" << false;
        QTest::newRow("a row added") << "insert into hung values (3, 'új szó')" << false;
        QTest::newRow("a row removed and another added")
            << "delete from hung where rowid = 9; insert into hung values (4, 'más')" << false;
        QTest::newRow("saved file damaged") << "damage" << false;
        QTest::newRow("saved file cut short") << "truncate" << false;
        QTest::newRow("saved file foreign") << "foreign" << false;
        QTest::newRow("saved file emptied") << "empty" << false;
        QTest::newRow("write-ahead log") << "wal" << false;
        // Only the row count tells: the file's size, time and header are as they were.
        QTest::newRow("a row removed, the file's header and time put back") << "behind" << false;
        // The saved file checked ahead of the statement, the file changed in between.
        QTest::newRow("a word changed after the check ahead") << "ahead" << false;
        // The checksum matches, yet an array would lead an answer out of bounds.
        QTest::newRow("a word's offset beyond the words") << "forge 2 beyond" << false;
        QTest::newRow("two words' offsets out of order") << "forge 2 swap" << false;
        QTest::newRow("a word without its NUL") << "forge 1 nul" << false;
        QTest::newRow("a differing word's offset beyond them") << "forge 8 beyond" << false;
        QTest::newRow("a row id beyond the rows") << "forge 9 beyond" << false;
        QTest::newRow("a position beyond the rows") << "forge 10 beyond" << false;
        QTest::newRow("a row id by concept beyond the rows") << "forge 11 beyond" << false;
    }
    void savedIndexIsTrustedOnlyForTheSameFile() {
        QFETCH(QString, between);
        QFETCH(bool, loaded);
        const SavedIndexFolder cache;
        DictionaryFixture fixture;
        fixture.build(generatedSource());
        if (between == "wal")
            fixture.query("pragma journal_mode=wal");
        const Language& hu = language(LanguageCode::HU);
        const QList<Statement> statements{listLanguageWords(hu), searchWords(hu, "a%"),
                                          searchWords(hu, "%sz%"), listTranslations(hu, "17"),
                                          findConceptOfWord(hu, "ZZZ")};
        {
            Connection first("first");
            COMPARE_WITH_SQL(first, listLanguageWords(hu), "the first program");
        }
        detail::waitForSavedIndexes(); // the first program saves in the background
        const QDir folder(cache.path() + QStringLiteral("/lexandor"));
        const QStringList saved = folder.entryList({"*.idx"}, QDir::Files);
        QCOMPARE(saved.size(), between == "wal" ? 0 : 1);
        if (!saved.isEmpty()) {
            QFile f(folder.filePath(saved.first()));
            const qint64 size = f.size();
            if (between == "damage") {
                QVERIFY(f.open(QIODevice::ReadWrite));
                f.seek(size / 2);
                f.write("\xFF\x00\x7F");
            } else if (between == "truncate") {
                QVERIFY(f.resize(size - 5));
            } else if (between == "foreign" || between == "empty") {
                QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
                if (between == "foreign")
                    f.write(QByteArray(4096, 'x'));
            }
        }
        if (between.startsWith("forge")) {
            const QStringList how = between.split(u' ');
            QVERIFY(detail::changeSavedArray(
                folder.filePath(saved.first()), how.at(1).toInt(), [&](char* data, std::size_t n) {
                    if (how.at(2) == "nul") {
                        *std::find(data, data + n, '\0') = 'x';
                        return;
                    }
                    QVERIFY(n >= 5 * sizeof(std::uint32_t));
                    auto* values = reinterpret_cast<std::uint32_t*>(data);
                    if (how.at(2) == "swap")
                        std::swap(values[3], values[4]);
                    else
                        values[n / sizeof(std::uint32_t) / 2] = 0xFFFFFFF0u;
                }));
        }
        if (between == "ahead") {
            detail::checkSavedIndexAhead(fixture.dataFile(), hu);
            fixture.exec("update hung set HU = 'zzz' where rowid = 7");
        }
        if (between == "behind")
            changeBehindTheHeader(fixture, "delete from hung where rowid = 9");
        if (between.startsWith("update") || between.startsWith("insert") ||
            between.startsWith("delete"))
            for (const QString& sql : between.split(u';'))
                fixture.exec(sql);
        if (between == "wal")
            fixture.exec("insert into hung values (5, 'zzz')");
        const std::uint64_t loadsBefore = detail::savedIndexLoads();
        {
            Connection second("second");
            for (const Statement& s : statements)
                COMPARE_WITH_SQL(second, s, "the second program");
        }
        QCOMPARE(detail::savedIndexLoads() > loadsBefore, loaded);
    }

    // An index used where it lies in its saved file changes like any other when another
    // program then adds rows or changes one: each answer is still what SQL gives.
    void savedIndexTakesLaterChanges_data() {
        QTest::addColumn<QString>("change");
        QTest::newRow("rows added") << "insert into hung values (3, 'új szó'), (4, 'ab')";
        QTest::newRow("a word changed") << "update hung set HU = 'zzz' where rowid = 7";
        QTest::newRow("a row removed") << "delete from hung where rowid = 9";
    }
    void savedIndexTakesLaterChanges() {
        QFETCH(QString, change);
        const SavedIndexFolder cache;
        DictionaryFixture fixture;
        fixture.build(generatedSource());
        const Language& hu = language(LanguageCode::HU);
        {
            Connection first("first");
            COMPARE_WITH_SQL(first, listLanguageWords(hu), "the first program");
        }
        detail::waitForSavedIndexes();
        const std::uint64_t loadsBefore = detail::savedIndexLoads();
        {
            Connection second("second");
            COMPARE_WITH_SQL(second, searchWords(hu, "a%"), "from the saved index");
            QCOMPARE(detail::savedIndexLoads(), loadsBefore + 1);
            fixture.exec(change);
            for (const Statement& s : {listLanguageWords(hu), searchWords(hu, "a%"),
                                       searchWords(hu, "%sz%"), listTranslations(hu, "17")})
                COMPARE_WITH_SQL(second, s, "after the change");
        }
    }

    void firstReadReportsProgress() {
        DictionaryFixture fixture;
        fixture.install(generatedFile());
        const qint64 rows = fixture.query("select count(*) from hung").at(0).at(0).toLongLong();
        QList<ReadProgress> reports;
        setReadProgressHandler([&](const ReadProgress& p) { reports << p; });
        Connection c("test");
        ResultSet rs(&c);
        rs.setStatement(searchWords(language(LanguageCode::HU), "a%"));
        rs.open();
        rs.close();
        rs.setStatement(searchWords(language(LanguageCode::HU), "b%"));
        rs.open(); // read once only
        setReadProgressHandler({});
        QVERIFY(reports.size() >= 2);
        QCOMPARE(reports.first().done, 0);
        QCOMPARE(reports.last().done, rows);
        QVERIFY(reports.last().finished());
        for (const ReadProgress& p : reports) {
            QCOMPARE(p.language, &language(LanguageCode::HU));
            QCOMPARE(p.total, rows);
        }
    }

    void changesShowAtTheNextStatement_data() {
        QTest::addColumn<QString>("writer");
        QTest::addColumn<QStringList>("changes"); // SQL another program runs; empty: none
        QTest::addColumn<QStringList>("words");   // words the store adds through `writer`
        row("another program adds rows", "program",
            QStringList{"insert into neth values (5, 'aardappel')",
                        "insert into neth values (NULL, 'Aardbei'), (6, NULL)",
                        "insert into neth values (7, 'ÄÄRD')"},
            QStringList{});
        row("another program removes and adds rows", "program",
            QStringList{"delete from neth where rowid % 3 = 0",
                        "insert into neth values (8, 'aarde')"},
            QStringList{});
        row("another program empties the table", "program", QStringList{"delete from neth"},
            QStringList{});
        row("many rows at once", "program",
            QStringList{"insert into neth select connect + 5000, NL || 'x' from neth"},
            QStringList{});
        row("the other connection saves words", "other", QStringList{},
            QStringList{"aarde", "Aa", "zee"});
        row("the same connection saves words", "same", QStringList{},
            QStringList{"aarde", "AARDE", ""});
        row("another program changes a word in place", "program",
            QStringList{"update neth set NL = 'aa' || substr(NL, 3) where rowid = 40"},
            QStringList{});
        row("another program moves a word to another concept", "program",
            QStringList{"update neth set connect = 5 where rowid = 41"}, QStringList{});
        row("another program removes the last row and adds one with its rowid", "program",
            QStringList{"delete from neth where rowid = (select max(rowid) from neth)",
                        "insert into neth values (1, 'aanvulling')"},
            QStringList{});
    }
    void changesShowAtTheNextStatement() {
        QFETCH(QString, writer);
        QFETCH(QStringList, changes);
        QFETCH(QStringList, words);
        DictionaryFixture fixture;
        fixture.install(generatedFile());
        Connection main("main"), enlargement("enlargement");
        const Language& nl = language(LanguageCode::NL);
        const QList<Statement> statements{searchWords(nl, "aa%"), searchWords(nl, "%aa%"),
                                          listLanguageWords(nl), listTranslations(nl, "5"),
                                          listTranslations(nl, "1")};
        for (const Statement& s : statements) { // both connections have read the table
            COMPARE_WITH_SQL(main, s, "before");
            COMPARE_WITH_SQL(enlargement, s, "before");
        }
        for (const QString& sql : changes)
            fixture.exec(sql);
        const int ofConcept = run(enlargement, listTranslations(nl, "5")).size();
        Connection& by = writer == "same" ? main : enlargement;
        for (const QString& w : words)
            Command(&by).execute(insertWord(nl, "5", w));
        for (const Statement& s : statements) {
            COMPARE_WITH_SQL(main, s, "after, main connection");
            COMPARE_WITH_SQL(enlargement, s, "after, enlargement connection");
        }
        if (!words.isEmpty())
            QCOMPARE(run(main, listTranslations(nl, "5")).size(), ofConcept + words.size());
    }

    // Found by their runs of three characters, words with more different letters than the runs
    // tell apart (Greek and Cyrillic beside the Latin ones) still give what SQL gives: a run with
    // a rare letter stands for several, and its rows are matched one by one.
    void compoundByRunsWithRareLettersGivesWhatSqlGives() {
        setCompoundIndex(true);
        DictionaryFixture fixture;
        fixture.exec("create table engl (connect, EN)");
        fixture.exec("create table maxcon (connect)");
        QString letters;
        for (char16_t c = u'a'; c <= u'z'; ++c)
            letters += QChar(c);
        for (char16_t c = u'\u03b1'; c <= u'\u03c9'; ++c) // Greek
            letters += QChar(c);
        for (char16_t c = u'\u0430'; c <= u'\u044f'; ++c) // Cyrillic
            letters += QChar(c);
        Random r(7);
        QStringList words;
        for (int i = 0; i < 3000; ++i) {
            QString w;
            for (int k = 2 + r.below(8); k > 0; --k)
                w += letters.at(r.below(static_cast<int>(letters.size())));
            words << w;
            fixture.exec(QStringLiteral("insert into engl values (%1, '%2')").arg(i).arg(w));
        }
        Connection c("test");
        const Language& en = language(LanguageCode::EN);
        for (int i = 0; i < 60; ++i) {
            const QString& w = words.at(i);
            for (qsizetype n = 3; n <= std::min<qsizetype>(5, w.size()); ++n) {
                const QString pattern = u'%' + w.mid(w.size() - n).toUpper() + u'%';
                COMPARE_WITH_SQL(c, searchWords(en, pattern), "pattern " + pattern);
            }
        }
    }

    // Thousands of hits, more than are listed and sorted at once: a prefix's rows (one stretch of
    // the display order) and a text's (spread over it) come in the order SQL gives, read to the
    // end.
    void manyHitsComeInDisplayOrder_data() {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<bool>("inPieces");
        for (bool inPieces : {false, true}) {
            const char* const pieces = inPieces ? ", in pieces" : "";
            row(qPrintable(QStringLiteral("a prefix%1").arg(pieces)), QStringLiteral("zoll%"),
                inPieces);
            row(qPrintable(QStringLiteral("a prefix in capitals%1").arg(pieces)),
                QStringLiteral("ZOLLE%"), inPieces);
            row(qPrintable(QStringLiteral("a text inside%1").arg(pieces)), QStringLiteral("%oll%"),
                inPieces);
            row(qPrintable(QStringLiteral("a pattern%1").arg(pieces)), QStringLiteral("%o_l%e%"),
                inPieces);
        }
    }
    void manyHitsComeInDisplayOrder() {
        QFETCH(QString, pattern);
        QFETCH(bool, inPieces);
        detail::setFineSplitting(inPieces);
        DictionaryFixture fixture;
        fixture.install(generatedFile());
        fixture.exec(
            "insert into germ select connect, 'Zolle' || DE from germ where DE is not null");
        fixture.exec(
            "insert into germ select connect, 'zöll' || DE from germ where DE is not null");
        Connection c("test");
        const Statement s = searchWords(language(LanguageCode::DE), pattern);
        QVERIFY(run(c, s).size() >= 2048);
        COMPARE_WITH_SQL(c, s, pattern);
        setCompoundIndex(true); // the texts inside words found by their runs of three
        COMPARE_WITH_SQL(c, s, pattern + " by runs");
    }

    // The fingerprint of a table, read from its pages or, with a write-ahead log, from its rows,
    // tells every change another program makes: rows only added, or anything else.
    void fingerprintTellsHowATableChanged_data() {
        QTest::addColumn<QString>("journal");
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("expected"); // detail::TableChange
        const QList<std::pair<const char*, const char*>> changes{
            {"another table written", "insert into germ values (1, 'Steuer')"},
            {"rows added", "insert into engl values (7, 'levy'), (8, 'duty')"},
            {"a word changed in place, same length", "update engl set EN = 'term 0421 b' "
                                                     "where EN = 'term 0421 a'"},
            {"a concept changed", "update engl set connect = 9999 where rowid = 300"},
            {"the last row gone, its rowid given to another",
             "delete from engl where rowid = (select max(rowid) from engl); "
             "insert into engl values (5, 'reused')"},
            {"a row gone", "delete from engl where rowid = 17"},
            {"a long word changed at its end", "update engl set EN = substr(EN, 1, 5999) || 'y' "
                                               "where length(EN) = 6000"},
        };
        const int expected[] = {0, 1, 2, 2, 2, 2, 2};
        for (const char* journal : {"delete", "wal"})
            for (int i = 0; i < changes.size(); ++i)
                QTest::addRow("%s, %s", journal, changes[i].first)
                    << journal << changes[i].second << expected[i];
    }
    void fingerprintTellsHowATableChanged() {
        QFETCH(QString, journal);
        QFETCH(QString, change);
        QFETCH(int, expected);
        QString source = QStringLiteral("id\tEN\tDE\n");
        for (int i = 1; i <= 900; ++i)
            source +=
                QStringLiteral("%1\tterm %2 a\tBegriff %1\n").arg(i).arg(i, 4, 10, QChar(u'0'));
        DictionaryFixture fixture(source);
        fixture.exec("insert into engl values (901, '" + QString(5999, u'x') + "z')");
        fixture.exec("pragma journal_mode = " + journal);
        sqlite3* handle = nullptr;
        QCOMPARE(sqlite3_open_v2(QFile::encodeName(fixture.dataFile()).constData(), &handle,
                                 SQLITE_OPEN_READONLY, nullptr),
                 SQLITE_OK);
        const Language& en = language(LanguageCode::EN);
        auto take = [&](std::int64_t upTo) {
            sqlite3_exec(handle, "BEGIN", nullptr, nullptr, nullptr);
            const detail::TableFingerprint f = detail::fingerprintOf(handle, en, upTo);
            sqlite3_exec(handle, "COMMIT", nullptr, nullptr, nullptr);
            return f;
        };
        auto untouched = [&](const detail::TableFingerprint& f) {
            sqlite3_exec(handle, "BEGIN", nullptr, nullptr, nullptr);
            const bool same = detail::unchangedSince(handle, f);
            sqlite3_exec(handle, "COMMIT", nullptr, nullptr, nullptr);
            return same;
        };
        const detail::TableFingerprint before = take(0);
        QCOMPARE(untouched(before), journal != "wal"); // the change counter tells, in the file
        QCOMPARE(int(before.method),
                 int(journal == "wal" ? detail::TableFingerprint::Method::Rows
                                      : detail::TableFingerprint::Method::Pages));
        QCOMPARE(before.rows, 901);
        QCOMPARE(int(detail::changeBetween(before, take(before.maxRowid))),
                 int(detail::TableChange::None));
        for (const QString& sql : change.split(QStringLiteral("; ")))
            fixture.exec(sql);
        QVERIFY(!untouched(before)); // any commit moves the counter
        const detail::TableFingerprint after = take(before.maxRowid);
        detail::setFineSplitting(true); // the pages hashed in many parts at once: the same sums
        const detail::TableFingerprint inParts = take(before.maxRowid);
        detail::setFineSplitting(false);
        sqlite3_close(handle);
        QCOMPARE(int(detail::changeBetween(before, after)), expected);
        QCOMPARE(int(detail::changeBetween(after, inParts)), int(detail::TableChange::None));
        QCOMPARE(inParts.sumUpTo, after.sumUpTo);
    }

    void rowsOfAnUnfinishedTransactionShowOnlyToItsConnection() {
        DictionaryFixture fixture;
        fixture.install(generatedFile());
        Connection main("main"), enlargement("enlargement");
        const Statement s = searchWords(language(LanguageCode::PL), "żółw%");
        QCOMPARE(run(main, s).size(), 1); // the title only
        {
            WriteTransaction t(enlargement);
            Command(&enlargement).execute(insertWord(language(LanguageCode::PL), "3", "żółw"));
            QCOMPARE(run(enlargement, s).size(), 2);
            QCOMPARE(run(main, s).size(), 1);
        } // rolled back
        QCOMPARE(run(enlargement, s).size(), 1);
        QCOMPARE(run(main, s).size(), 1);
    }

    void tablesTheIndexDoesNotHoldStillWork_data() {
        QTest::addColumn<QString>("change");
        row("a number as word", "insert into engl values (3, 112)");
        row("a concept as text", "insert into engl values ('x3', 'tax')");
        row("a concept beyond 32 bits", "insert into engl values (5000000000, 'tax')");
        row("a blob as word", "insert into engl values (4, x'41')");
    }
    void tablesTheIndexDoesNotHoldStillWork() {
        QFETCH(QString, change);
        DictionaryFixture fixture;
        fixture.exec("create table engl (connect, EN)");
        fixture.exec("create table maxcon (connect)");
        fixture.exec("insert into engl values (2, 'Zoll'), (1, 'tax'), (3, 'TAX'), (4, '1x')");
        fixture.exec(change);
        Connection c("test");
        const Language& en = language(LanguageCode::EN);
        for (const QString& p : QStringList{"%", "t%", "%1%", "_"})
            COMPARE_WITH_SQL(c, searchWords(en, p), "pattern " + p, false);
        COMPARE_WITH_SQL(c, listLanguageWords(en), "every word", false);
        COMPARE_WITH_SQL(c, listTranslations(en, "3"), "concept 3", false);
    }
};

QTEST_GUILESS_MAIN(TestStoreScale)
#include "tst_store_scale.moc"
