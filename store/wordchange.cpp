// Corrections of stored words, on a file or a server, each in one write transaction.
#include "store/wordchange.h"

#include "store/accents.h"
#include "store/connection.h"
#include "store/copy.h"
#include "store/detail/sqlerror.h"
#include "store/error.h"
#include "store/postgres/pglink.h"
#include "store/postgres/pgsql.h"
#include "store/serveraddress.h"
#include "store/sqlite/storesql.h"
#include "store/statements.h"
#include "store/transaction.h"

#include <QSqlDriver>
#include <QSqlQuery>

#include <limits>
#include <memory>

namespace store {
namespace {

// A row as it was read before the change. The rowid names it in the statements that follow, so
// rows with the same word and concept can still be changed and checked one by one.
struct Row {
    qint64 rowid = 0;
    qint64 conceptNo = 0;
    QString word;
};

// One write transaction on a file (through a connection, with its collations and damage checks)
// or on a server (its own session, the tables locked as the inserts lock them).
class Writing final {
public:
    // Opens the store and its transaction before any row is read, so that what rowsToChange and
    // conceptHas find still holds when the change is written. A server gets a session under a
    // fixed connection name, a file a Connection with a WriteTransaction on it.
    Writing(const QString& where, const Language& l) : m_table(l.tableName()) {
        if (isServerAddress(where)) {
            m_name = QStringLiteral("lexandor-word-change");
            m_db = detail::openServer(m_name, ServerAddress::parse(where));
            // A constructor that throws gets no destructor call, so the session opened above has
            // to be closed here or its connection name would stay registered.
            try {
                run(QString::fromLatin1(detail::pgsql::Begin));
                // Set once Begin has succeeded, so that close() sends a rollback if one of the
                // locks fails, and none if Begin itself did.
                m_open = true;
                run(QString::fromLatin1(detail::pgsql::LockConcepts)); // in New word's order
                run(detail::pgsql::lockForInsert(m_table));
            } catch (...) {
                close();
                throw;
            }
            return;
        }
        m_file = std::make_unique<Connection>(QStringLiteral("word-change"));
        pointAt(*m_file, where);
        m_write = std::make_unique<WriteTransaction>(*m_file);
        m_db = m_file->database();
    }
    ~Writing() { close(); }
    Writing(const Writing&) = delete;
    Writing& operator=(const Writing&) = delete;

    // Runs one statement and hands back its result. prepareStatement binds the parameters the
    // Statement carries; the values given here follow them by position, so their order must be
    // that of the statement's entry in StatementId.
    QSqlQuery query(const Statement& s, const QVariantList& values = {}) {
        QSqlQuery q(m_db);
        q.setForwardOnly(true);
        prepareStatement(q, s);
        for (const QVariant& v : values)
            q.addBindValue(v);
        if (!q.exec())
            throw detail::sqlError(q.lastError());
        return q;
    }
    void commit() {
        if (m_write) {
            m_write->commit();
            return;
        }
        // Sent inside the transaction: PostgreSQL delivers a notification when the transaction
        // commits, so a rollback tells the clients nothing. If this or the commit throws, m_open
        // is still true and close() rolls back.
        run(detail::pgsql::notifyChanged(m_table)); // the clients read the table afresh
        run(QString::fromLatin1(detail::pgsql::Commit));
        m_open = false;
    }

private:
    // Serves the destructor and the constructor's failure path. The order matters: the transaction
    // ends first, then the database handle is let go, and the connection goes last.
    void close() {
        m_write.reset(); // rolled back unless committed
        // The braces end the query's life before the connection is closed and removed below.
        if (m_open) {
            QSqlQuery q(m_db);
            q.exec(QString::fromLatin1(detail::pgsql::Rollback));
            m_open = false;
        }
        if (!m_name.isEmpty()) {
            m_db.close();
            // Qt wants no handle on a connection left when it is removed by name, so the member is
            // emptied first.
            m_db = QSqlDatabase();
            QSqlDatabase::removeDatabase(m_name);
            m_name.clear();
        }
        m_db = QSqlDatabase(); // before the connection that holds it goes
        m_file.reset();
    }
    void run(const QString& sql) {
        QSqlQuery q(m_db);
        if (!q.exec(sql))
            throw detail::sqlError(q.lastError());
    }

    // m_name is set for a server session and stays empty for a file, which is how close() knows
    // whether there is a connection to remove.
    QString m_table, m_name;
    QSqlDatabase m_db;
    std::unique_ptr<Connection> m_file;
    std::unique_ptr<WriteTransaction> m_write;
    // True while a server transaction is open; a file's transaction is tracked by m_write instead.
    bool m_open = false;
};

QString tag(const Language& l) {
    return QString::fromLatin1(l.codeText).toLower();
}

QString quoted(const QString& word) {
    return u'"' + word + u'"';
}

// The distinct concept numbers in the order first met: rows of concepts 4, 9 and 4 give "4, 9".
// rowsToChange also relies on the separator, since a comma in the result means more than one
// concept.
QString conceptList(const QList<Row>& rows) {
    QStringList numbers;
    for (const Row& r : rows)
        if (!numbers.contains(QString::number(r.conceptNo)))
            numbers << QString::number(r.conceptNo);
    return numbers.join(QLatin1String(", "));
}

// The rows the change is about: equal to the word as the search compares (its exact spelling,
// if any row has it; the collation's equality finds them, simple case folding decides), of
// the concept named, one concept and one spelling.
QList<Row> rowsToChange(Writing& w, const WordChange& c) {
    const Language& l = *c.language;
    QList<Row> all, exact;
    const std::string folded = caseFolded(c.word.toStdString());
    QSqlQuery q = w.query(listRowsOfWord(l, c.word));
    while (q.next()) {
        Row r{q.value(0).toLongLong(), q.value(1).toLongLong(), q.value(2).toString()};
        // A null would otherwise read as concept 0 and pass for a real number.
        if (q.value(1).isNull())
            continue; // a word without a concept is no word of any concept
        if (caseFolded(r.word.toStdString()) != folded)
            continue; // equal to the collation ("ß" and "ss"), not to the search
        (r.word == c.word ? exact : all) << r;
    }
    // With "Haus" in concept 4 and "HAUS" in concept 9, asking for "Haus" gives the first row
    // alone, while "haus" gives both and goes on to the checks below.
    QList<Row> rows = exact.isEmpty() ? all : exact;
    const QString what = QStringLiteral("%1 word %2").arg(tag(l), quoted(c.word));
    if (c.conceptNo) {
        QList<Row> of;
        for (const Row& r : rows)
            if (r.conceptNo == *c.conceptNo)
                of << r;
        if (of.isEmpty())
            throw Error(rows.isEmpty()
                            ? QStringLiteral("There is no %1").arg(what)
                            : QStringLiteral("Concept %1 has no %2 (concepts %3 have it)")
                                  .arg(*c.conceptNo)
                                  .arg(what, conceptList(rows)));
        rows = of;
    }
    if (rows.isEmpty())
        throw Error(QStringLiteral("There is no %1").arg(what));
    if (conceptList(rows).contains(u','))
        throw Error(QStringLiteral("The %1 is a word of concepts %2; --concept N says which")
                        .arg(what, conceptList(rows)));
    // Rows spelled alike all stay in the list, so a word stored twice in a concept is changed in
    // both rows. Differing spellings are refused because a single old word is reported for the
    // whole change.
    for (const Row& r : rows)
        if (r.word != rows.first().word)
            throw Error(QStringLiteral("Concept %1 has both %2 and %3; write the word exactly "
                                       "as it is stored")
                            .arg(rows.first().conceptNo)
                            .arg(quoted(rows.first().word), quoted(r.word)));
    return rows;
}

// Whether concept `conceptNo` has the word `word` (exactly) in a row other than those being
// changed.
bool conceptHas(Writing& w, const Language& l, qint64 conceptNo, const QString& word) {
    // The rows being changed need no filter here: changeWord has already ruled out an edit to the
    // same spelling and a move to the same concept. The comparison is exact, so "haus" can be
    // edited to "Haus".
    Statement s = statement(StatementId::FetchConceptWord, &l);
    s.conceptText = QString::number(conceptNo);
    QSqlQuery q = w.query(s);
    while (q.next())
        if (q.value(0).toString() == word)
            return true;
    return false;
}

// Counts a surrogate pair once, by its high half: "a" followed by U+1F600 is three QChars but two
// characters.
qsizetype characterCount(const QString& text) {
    qsizetype n = 0;
    for (const QChar ch : text)
        n += !ch.isLowSurrogate();
    return n;
}

// The new word reaches SetWordText as a plain bound value, not through a Statement's text, so
// parameterValues does not see its length and the limit is checked here. Trimming serves the test
// for emptiness alone; the word is stored with its outer blanks.
void checkNewWord(const QString& word) {
    if (word.trimmed().isEmpty())
        throw Error(QStringLiteral("The new word is empty (remove takes a word away)"));
    for (const QChar ch : word)
        if (ch.category() == QChar::Other_Control)
            throw Error(QStringLiteral("The new word holds a control character (U+%1)")
                            .arg(QString::number(ch.unicode(), 16)
                                     .toUpper()
                                     .rightJustified(4, QLatin1Char('0'))));
    if (const qsizetype n = characterCount(word); n > MaxWordLength)
        throw Error(QStringLiteral("The new word is %1 characters long, and a word can have at "
                                   "most %2")
                        .arg(n)
                        .arg(MaxWordLength));
}

// Reads a changed row back: the file's own triggers may have taken the change back.
void confirm(Writing& w, const Language& l, const Row& r, const std::optional<Row>& expected) {
    // Without an expected row the change was a removal, and the rowid must be gone. The read runs
    // before the commit, so throwing here lets Writing's destructor undo the rows already changed
    // too.
    QSqlQuery q = w.query(statement(StatementId::ReadWordRow, &l), {r.rowid});
    const bool there = q.next();
    const bool kept = expected ? there && q.value(0).toLongLong() == expected->conceptNo &&
                                     q.value(1).toString() == expected->word
                               : !there;
    if (!kept)
        throw Error(QStringLiteral("The dictionary did not keep the change of %1 (a trigger of "
                                   "its own took it back); nothing was changed")
                        .arg(l.tableName()));
}

} // namespace

WordChangeDone changeWord(const QString& where, const WordChange& c) {
    Q_ASSERT(c.language);
    const Language& l = *c.language;
    if (c.kind == WordChange::Kind::Edit)
        checkNewWord(c.newWord);
    // The range is checked before the store is opened: 0 and 2147483648 are both refused without
    // taking a lock.
    if (c.kind == WordChange::Kind::Move &&
        (c.toConcept < 1 || c.toConcept > std::numeric_limits<qint32>::max()))
        throw Error(QStringLiteral("A concept number is a whole number from 1 to %1")
                        .arg(std::numeric_limits<qint32>::max()));
    // From here on, leaving by an exception or an early return rolls everything back, since the
    // commit is the last step.
    Writing w(where, l);
    const QList<Row> rows = rowsToChange(w, c);
    // The first row can speak for all, because rowsToChange returns at least one and they share
    // concept and spelling.
    WordChangeDone done{rows.first().conceptNo, rows.first().word, static_cast<int>(rows.size()),
                        false};
    switch (c.kind) {
    case WordChange::Kind::Edit:
        if (c.newWord == done.word)
            return done; // nothing to change
        if (conceptHas(w, l, done.conceptNo, c.newWord))
            throw Error(QStringLiteral("Concept %1 already has the %2 word %3 (remove takes %4 "
                                       "away)")
                            .arg(done.conceptNo)
                            .arg(tag(l), quoted(c.newWord), quoted(done.word)));
        for (const Row& r : rows) {
            w.query(statement(StatementId::SetWordText, &l), {c.newWord, r.rowid});
            confirm(w, l, r, Row{r.rowid, r.conceptNo, c.newWord});
        }
        break;
    case WordChange::Kind::Remove:
        for (const Row& r : rows) {
            w.query(statement(StatementId::RemoveWordRow, &l), {r.rowid});
            confirm(w, l, r, std::nullopt);
        }
        break;
    case WordChange::Kind::Move: {
        if (c.toConcept == done.conceptNo)
            throw Error(
                QStringLiteral("The word is a word of concept %1 already").arg(c.toConcept));
        if (conceptHas(w, l, c.toConcept, done.word))
            throw Error(QStringLiteral("Concept %1 already has the %2 word %3")
                            .arg(c.toConcept)
                            .arg(tag(l), quoted(done.word)));
        // CountConceptRows binds the number once for maxcon and once for each of the six word
        // tables.
        QVariantList seven;
        for (int i = 0; i < 7; ++i)
            seven << c.toConcept;
        QSqlQuery used = w.query(statement(StatementId::CountConceptRows), seven);
        if (!used.next() || used.value(0).toLongLong() == 0) {
            // An unused number is accepted if it lies above the highest in use. With a highest of
            // 120, an unused 57 is refused, while 121 or 500 gets a maxcon row and becomes a new
            // concept.
            QSqlQuery highest = w.query(statement(StatementId::ReadHighestConceptInUse));
            const qint64 top = highest.next() ? highest.value(0).toLongLong() : 0;
            if (c.toConcept <= top)
                throw Error(QStringLiteral("No word and no maxcon row has concept %1; a new "
                                           "concept takes a number above %2")
                                .arg(c.toConcept)
                                .arg(top));
            // Part of the same transaction, so the new maxcon row goes again if moving a word
            // fails afterwards.
            w.query(statement(StatementId::AddConcept), {c.toConcept});
            done.newConcept = true;
        }
        for (const Row& r : rows) {
            w.query(statement(StatementId::SetWordConcept, &l), {c.toConcept, r.rowid});
            confirm(w, l, r, Row{r.rowid, c.toConcept, r.word});
        }
        break;
    }
    }
    w.commit();
    return done;
}

} // namespace store
