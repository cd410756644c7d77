// A connection to a shared dictionary on PostgreSQL: opening it, hearing of other clients'
// inserts, and keeping the word indexes up to date over the network.
#include "store/postgres/pglink.h"

#include "store/detail/indexswitches.h"
#include "store/detail/readprogress.h"
#include "store/detail/rowsource.h"
#include "store/detail/sqlerror.h"
#include "store/error.h"
#include "store/index/parallel.h"
#include "store/index/wordindex.h"
#include "store/postgres/pgsql.h"
#include "store/progress.h"
#include "store/sqlite/sqlitecall.h"
#include "store/sqlite/storesql.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <charconv>
#include <chrono>
#include <cstdlib>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace store::detail {

// One statement of a pipeline, with its parameters' text (null for SQL's null).
struct PipelineStep {
    QByteArray sql;
    std::vector<std::optional<QByteArray>> values;
};

namespace {

using Clock = std::chrono::steady_clock;

// One index per database and language, shared by this process's connections; `version` moves
// whenever one of them hears of (or makes) an insert into the table, or finds it changed
// otherwise. `stamp` is the table's (pgsql::signature) for the rows the index holds;
// `mustCheck`: a change other than added rows was heard of or counted, so the table is checked
// (and read afresh if its stamp moved) at the next statement.
struct Shared {
    std::weak_ptr<WordIndex> index;
    std::uint64_t version = 1;
    std::uint64_t stamp = 0;
    bool mustCheck = false;
    std::int64_t changesCounted = -1; ///< by the server's statistics at the last look
    Clock::time_point lookedAt{}, checkedAt{};
};

// How often the statistics of a table in use are looked at, and its stamp taken at the least
// (LEXANDOR_SERVER_CHECK_SECONDS, default 60; 0: at every statement).
constexpr auto LookEvery = std::chrono::seconds(1);
Clock::duration fullCheckEvery() {
    bool ok = false;
    const int seconds = qEnvironmentVariableIntValue("LEXANDOR_SERVER_CHECK_SECONDS", &ok);
    return std::chrono::seconds(ok && seconds >= 0 ? seconds : 60);
}

Shared& shared(const QString& key, const Language& l) {
    static std::map<QString, Shared> registry;
    return registry[key + u'\n' + QLatin1String(l.codeText)];
}

const Language* languageOfTable(const QString& table) {
    for (const Language& l : languages())
        if (table.compare(l.tableName(), Qt::CaseInsensitive) == 0)
            return &l;
    return nullptr;
}

// A failed libpq call: the connection lost, or a statement the server refused (SQL then runs
// the statement and reports it).
struct ServerFailure {
    bool lost = false;
};

// One libpq result, cleared when it goes.
class Result final {
public:
    Result(PGconn* conn, PGresult* r) : m_r(r) {
        const ExecStatusType s = PQresultStatus(r);
        if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK) {
            PQclear(r);
            throw ServerFailure{PQstatus(conn) != CONNECTION_OK};
        }
    }
    ~Result() { PQclear(m_r); }
    Result(const Result&) = delete;
    Result& operator=(const Result&) = delete;
    PGresult* get() const { return m_r; }
    int rows() const { return PQntuples(m_r); }
    bool isNull(int row, int column) const { return PQgetisnull(m_r, row, column); }
    const char* text(int row, int column) const { return PQgetvalue(m_r, row, column); }
    std::int64_t number(int row, int column) const {
        return isNull(row, column) ? 0 : std::strtoll(text(row, column), nullptr, 10);
    }

private:
    PGresult* m_r;
};

Result exec(PGconn* conn, const QString& sql) {
    return Result(conn, PQexec(conn, sql.toUtf8().constData()));
}

// The rows of `l`'s table changed in place or removed, as the server's statistics count them;
// -1 when they cannot be had (a server that refuses the statistics to this login: the stamp,
// taken at least once a minute, tells instead).
std::int64_t changesCounted(PGconn* conn, const Language& l) {
    try {
        return exec(conn, pgsql::changesCounted(l)).number(0, 0);
    } catch (const ServerFailure& f) {
        if (f.lost)
            throw;
        return -1;
    }
}

TableSignature signatureOf(PGconn* conn, const Language& l, std::uint64_t& stamp) {
    const Result r = exec(conn, pgsql::signature(l));
    stamp = static_cast<std::uint64_t>(r.number(0, 2));
    return TableSignature{r.number(0, 1), r.number(0, 0)};
}

using TableRow = WordIndex::TableRow;

// A field of COPY's text format as it was stored: its backslash escapes undone into `scratch`
// (PostgreSQL writes \b \f \n \r \t \v and \\; octal and \x forms are read as well).
std::string_view unescaped(std::string_view field, std::string& scratch) {
    if (field.find('\\') == std::string_view::npos)
        return field;
    scratch.clear();
    auto digits = [&](std::size_t& i, int base, int most) {
        int v = 0;
        for (int n = 0; n < most && i < field.size(); ++n, ++i) {
            const char c = field[i];
            const int d = c >= '0' && c <= '9'   ? c - '0'
                          : c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                 : 99;
            if (d >= base)
                break;
            v = v * base + d;
        }
        return static_cast<char>(v);
    };
    for (std::size_t i = 0; i < field.size();) {
        const char c = field[i++];
        if (c != '\\' || i == field.size()) {
            scratch.push_back(c);
            continue;
        }
        static constexpr std::string_view letters = "bfnrtv", controls = "\b\f\n\r\t\v";
        const char e = field[i];
        if (const std::size_t k = letters.find(e); k != std::string_view::npos) {
            scratch.push_back(controls[k]);
            ++i;
        } else if (e == 'x') {
            ++i;
            scratch.push_back(digits(i, 16, 2));
        } else if (e >= '0' && e <= '7') {
            scratch.push_back(digits(i, 8, 3));
        } else { // \\ and any other character as itself
            scratch.push_back(e);
            ++i;
        }
    }
    return scratch;
}

bool integer(std::string_view text, std::int64_t& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

// A concept as the server gives it: none, an integer, or something the index leaves to SQL.
void setConcept(TableRow& row, bool null, std::string_view text) {
    row.conceptKind = null                           ? TableRow::Concept::Null
                      : integer(text, row.conceptId) ? TableRow::Concept::Integer
                                                     : TableRow::Concept::Other;
}

// One line of COPY's text format (rowid, connect, word) as a row; false when it is not one.
bool parseLine(std::string_view line, TableRow& row, std::string& scratch) {
    if (!line.empty() && line.back() == '\n')
        line.remove_suffix(1);
    const std::size_t t1 = line.find('\t');
    const std::size_t t2 = t1 == std::string_view::npos ? t1 : line.find('\t', t1 + 1);
    if (t2 == std::string_view::npos || !integer(line.substr(0, t1), row.rowid))
        return false;
    const std::string_view conceptText = line.substr(t1 + 1, t2 - t1 - 1);
    const std::string_view word = line.substr(t2 + 1);
    setConcept(row, conceptText == "\\N", conceptText);
    row.nullWord = word == "\\N";
    row.word = row.nullWord ? std::string_view() : unescaped(word, scratch);
    return true;
}

// Runs a COPY ... TO STDOUT and hands each row to `add`; false when `add` refused one (the
// rest is read and dropped, so that the connection is ready again). Throws ServerFailure.
bool copyOut(PGconn* conn, const QString& copy, const WordIndex::AddRowFn& add) {
    PGresult* started = PQexec(conn, copy.toUtf8().constData());
    const bool copying = PQresultStatus(started) == PGRES_COPY_OUT;
    PQclear(started);
    if (!copying)
        throw ServerFailure{PQstatus(conn) != CONNECTION_OK};
    bool taken = true;
    TableRow row;
    std::string scratch;
    char* line = nullptr;
    int length;
    while ((length = PQgetCopyData(conn, &line, 0)) > 0) {
        if (taken)
            taken =
                parseLine(std::string_view(line, static_cast<std::size_t>(length)), row, scratch) &&
                add(row);
        PQfreemem(line);
    }
    bool failed = length != -1;
    while (PGresult* r = PQgetResult(conn)) {
        failed = failed || PQresultStatus(r) != PGRES_COMMAND_OK;
        PQclear(r);
    }
    if (failed)
        throw ServerFailure{PQstatus(conn) != CONNECTION_OK};
    return taken;
}

// The parameters a session was opened with, for opening more like it.
class SessionParameters final {
public:
    explicit SessionParameters(PGconn* conn) : m_options(PQconninfo(conn)) {
        for (PQconninfoOption* o = m_options; o && o->keyword; ++o)
            if (o->val && *o->val) {
                m_keys.push_back(o->keyword);
                m_values.push_back(o->val);
            }
        m_keys.push_back(nullptr);
        m_values.push_back(nullptr);
    }
    ~SessionParameters() { PQconninfoFree(m_options); }
    SessionParameters(const SessionParameters&) = delete;
    SessionParameters& operator=(const SessionParameters&) = delete;

    // Another session to the same database; null when it cannot be had (the server refuses
    // more connections, say).
    PGconn* connect() const {
        PGconn* other = PQconnectdbParams(m_keys.data(), m_values.data(), 0);
        if (PQstatus(other) == CONNECTION_OK)
            return other;
        PQfinish(other);
        return nullptr;
    }

private:
    PQconninfoOption* m_options;
    std::vector<const char*> m_keys, m_values;
};

// Large tables are read over this many sessions at once, each a run of rowids.
constexpr std::int64_t ReadInPartsFrom = 150000;
constexpr int MostSessions = 6;

// Reads the whole table within the caller's snapshot, straight into the index's buffers: a
// large table over several sessions at once, each importing that snapshot and copying a run of
// rowids (the first on `conn` itself), so that the rows are those one session would read.
std::shared_ptr<WordIndex> readWhole(PGconn* conn, const Language& l,
                                     const TableSignature& signature) {
    const ReadProgressHandler& handler = readProgressHandler();
    const bool large = signature.rows >= (fineSplitting() ? 64 : ReadInPartsFrom);
    const int parts =
        large ? std::min(MostSessions, piecesFor(static_cast<std::size_t>(signature.rows), 65536))
              : 1;
    QString snapshot;
    if (parts > 1)
        snapshot =
            QString::fromLatin1(exec(conn, QString::fromLatin1(pgsql::ExportSnapshot)).text(0, 0));
    const SessionParameters parameters(conn);
    const auto readPart = [&](std::int64_t lo, std::int64_t hi, const WordIndex::AddRowFn& add) {
        const QString copy = pgsql::copyRows(l, lo, hi);
        if (lo == std::numeric_limits<std::int64_t>::min())
            return copyOut(conn, copy, add);
        PGconn* other = parameters.connect();
        if (!other)
            throw ServerFailure{};
        const std::unique_ptr<PGconn, void (*)(PGconn*)> closing(other, PQfinish);
        exec(other, pgsql::beginInSnapshot(snapshot));
        return copyOut(other, copy, add);
    };
    auto index = WordIndex::build(l, signature, QStringLiteral("connect"), l.column(), parts,
                                  readPart, [&](std::int64_t done, std::int64_t total) {
                                      if (handler)
                                          handler(ReadProgress{&l, done, total});
                                  });
    if (index->usable() && index->signature() != signature)
        throw ServerFailure{}; // cannot be within one snapshot
    return index;
}

// The rows after the index's highest rowid, merged in, their part of the table's stamp with
// `stamp`; false when the index cannot take them.
bool appendAfter(PGconn* conn, const Language& l, WordIndex& index, std::uint64_t& stamp) {
    const QByteArray after = QByteArray::number(index.signature().maxRowid);
    const char* values[] = {after.constData()};
    const Result r(conn, PQexecParams(conn, pgsql::rowsAfter(l).toUtf8().constData(), 1, nullptr,
                                      values, nullptr, nullptr, 0));
    if (r.rows() == 0)
        return true;
    std::vector<TableRow> rows(static_cast<std::size_t>(r.rows()));
    std::uint64_t added = 0;
    for (int i = 0; i < r.rows(); ++i) {
        added ^= static_cast<std::uint64_t>(r.number(i, 3));
        TableRow& row = rows[static_cast<std::size_t>(i)];
        row.rowid = r.number(i, 0);
        setConcept(
            row, r.isNull(i, 1),
            std::string_view(r.text(i, 1), static_cast<std::size_t>(PQgetlength(r.get(), i, 1))));
        row.nullWord = r.isNull(i, 2);
        if (!row.nullWord)
            row.word = std::string_view(r.text(i, 2),
                                        static_cast<std::size_t>(PQgetlength(r.get(), i, 2)));
    }
    const TableSignature grown{rows.back().rowid,
                               index.signature().rows + static_cast<std::int64_t>(rows.size())};
    if (!index.appendRows(rows, grown))
        return false;
    stamp ^= added;
    return true;
}

Error lostError() {
    return Error(QStringLiteral("The connection to the dictionary server was lost; Lexandor "
                                "connects again at the next step"));
}

// libpq's message as one sentence or a few: its lines joined, the severity dropped.
QString firstLines(const QString& text) {
    QStringList lines;
    for (QString line : text.split(u'\n', Qt::SkipEmptyParts)) {
        line = line.simplified().replace(QLatin1String("FATAL: "), QString());
        if (line.isEmpty())
            continue;
        if (!lines.isEmpty() && !lines.back().endsWith(u'.') && !lines.back().endsWith(u'?'))
            lines.back() += u'.';
        lines << line;
    }
    return lines.join(u' ');
}

} // namespace

PGconn* connectionHandle(const QSqlDatabase& db) {
    const QVariant v = db.driver()->handle();
    if (!v.isValid() ||
        (qstrcmp(v.typeName(), "PGconn*") != 0 && qstrcmp(v.typeName(), "pg_conn*") != 0))
        throw Error(QStringLiteral("The PostgreSQL driver gave no connection handle"));
    return *static_cast<PGconn* const*>(v.constData());
}

QSqlDatabase openServer(const QString& name, const ServerAddress& address, bool requireTables) {
    if (QSqlDatabase::contains(name) &&
        QSqlDatabase::database(name, false).driverName() != QLatin1String("QPSQL"))
        QSqlDatabase::removeDatabase(name);
    QSqlDatabase db = QSqlDatabase::contains(name) ? QSqlDatabase::database(name, false)
                                                   : QSqlDatabase::addDatabase("QPSQL", name);
    if (!db.isValid())
        throw Error(QStringLiteral("The PostgreSQL driver for Qt is not installed (Debian "
                                   "package libqt6sql6-psql)"));
    db.setHostName(address.host);
    db.setPort(address.port);
    db.setDatabaseName(address.dbname);
    db.setUserName(address.user);
    db.setPassword(QString());
    QString options = address.connectOptions();
    bool timeout = false;
    for (const auto& option : address.options)
        timeout = timeout || option.first == QLatin1String("connect_timeout");
    if (!timeout) // a server that does not answer is reported, not waited for
        options +=
            QLatin1String(options.isEmpty() ? "" : ";") + QStringLiteral("connect_timeout=10");
    db.setConnectOptions(options + QStringLiteral(";application_name='Lexandor'"));
    const QString what = address.describe();
    if (!db.open()) {
        const QString why = firstLines(db.lastError().databaseText());
        db.close();
        QString hint;
        if (why.contains(QLatin1String("no password supplied")))
            hint = QStringLiteral("; put the password in ~/.pgpass (or the file PGPASSFILE "
                                  "names) or in the service file");
        throw Error(QStringLiteral("Cannot connect to the dictionary server (%1): %2%3")
                        .arg(what, why, hint));
    }
    if (!requireTables)
        return db;
    QSqlQuery q(db);
    if (!q.exec(QString::fromLatin1(pgsql::CountDictionaryTables)) || !q.next()) {
        const QString why = firstLines(q.lastError().databaseText());
        db.close();
        throw Error(QStringLiteral("Cannot read the dictionary (%1): %2").arg(what, why));
    }
    if (q.value(0).toInt() == 0) {
        db.close();
        throw Error(QStringLiteral("The %1 holds no Lexandor dictionary: none of the tables "
                                   "engl, fren, germ, hung, neth, pols and maxcon is in it")
                        .arg(what));
    }
    return db;
}

ServerLink::ServerLink(const QSqlDatabase& db, QString key)
    : m_db(db), m_conn(connectionHandle(db)), m_key(std::move(key)) {
    if (sqlite3_open_v2(":memory:", &m_echo, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        throw Error(QStringLiteral("Cannot open SQLite in memory"));
    QSqlDriver* driver = m_db.driver();
    if (!driver->subscribeToNotification(QString::fromLatin1(pgsql::Channel))) {
        sqlite3_close(m_echo);
        throw Error(QStringLiteral("Cannot listen for other clients' changes: %1")
                        .arg(firstLines(driver->lastError().databaseText())));
    }
    // Heard while the program waits for the user; alive() takes those that came meanwhile.
    m_listener = QObject::connect(driver, &QSqlDriver::notification, driver,
                                  [this](const QString& name, QSqlDriver::NotificationSource source,
                                         const QVariant& payload) {
                                      if (name == QLatin1String(pgsql::Channel) &&
                                          source != QSqlDriver::SelfSource)
                                          heard(payload.toString());
                                  });
}

ServerLink::~ServerLink() {
    QObject::disconnect(m_listener);
    sqlite3_close(m_echo);
}

void ServerLink::heard(const QString& payload) {
    // "engl": rows were added; "engl changed": rows were changed in place or removed.
    const QString table = payload.section(u' ', 0, 0);
    const Language* l = languageOfTable(table);
    if (!l)
        return;
    Shared& s = shared(m_key, *l);
    ++s.version;
    if (payload != table)
        s.mustCheck = s.mustCheck || payload == pgsql::changedPayload(table);
}

void ServerLink::look(const Language& l) {
    Shared& s = shared(m_key, l);
    const Clock::time_point now = Clock::now();
    bool changed = now - s.checkedAt >= fullCheckEvery();
    if (s.mustCheck || !s.index.lock() || (!changed && now - s.lookedAt < LookEvery))
        return;
    s.lookedAt = now;
    if (!changed) {
        const std::int64_t counted = changesCounted(m_conn, l);
        changed = counted != s.changesCounted;
    }
    if (changed) {
        s.mustCheck = true;
        ++s.version; // what was read from the index may be out of date
    }
}

void ServerLink::lookForChanges() {
    if (!indexedLookups() || inTransaction() || PQstatus(m_conn) != CONNECTION_OK)
        return;
    try {
        for (const Language& l : languages())
            look(l);
    } catch (const ServerFailure&) { // the next statement meets it
    }
}

bool ServerLink::alive() {
    if (PQstatus(m_conn) != CONNECTION_OK)
        return false;
    // Twice: a server that went away may have sent a last message before closing.
    PQconsumeInput(m_conn) && PQconsumeInput(m_conn);
    while (PGnotify* n = PQnotifies(m_conn)) {
        if (n->be_pid != PQbackendPID(m_conn))
            heard(QString::fromUtf8(n->extra));
        PQfreemem(n);
    }
    return PQstatus(m_conn) == CONNECTION_OK;
}

bool ServerLink::inTransaction() const {
    return !m_beginning.isEmpty() || !m_deferred.empty() ||
           PQtransactionStatus(m_conn) != PQTRANS_IDLE;
}

void ServerLink::beginWithNext() {
    m_beginning =
        QStringList{QString::fromLatin1(pgsql::Begin), QString::fromLatin1(pgsql::LockConcepts)};
}

QStringList ServerLink::takeBeginning() {
    return std::exchange(m_beginning, QStringList());
}

std::uint64_t ServerLink::insertsHeard() const {
    std::uint64_t sum = 0;
    for (const Language& l : languages())
        sum += shared(m_key, l).version;
    return sum;
}

void ServerLink::noteWrite(const Language& l) {
    ++shared(m_key, l).version;
}

// Checks the table as a file is checked: the same rows as the index (the same stamp), or only
// more of them; otherwise it is read afresh.
std::shared_ptr<WordIndex> ServerLink::checkedIndex(const Language& l,
                                                    std::shared_ptr<WordIndex> index) {
    Shared& s = shared(m_key, l);
    // Counted before the snapshot: a change the count misses is in the snapshot, and one after
    // it moves the count.
    s.changesCounted = changesCounted(m_conn, l);
    s.checkedAt = s.lookedAt = Clock::now();
    exec(m_conn, QString::fromLatin1(pgsql::BeginSnapshot));
    try {
        std::uint64_t stamp = 0;
        const TableSignature signature = signatureOf(m_conn, l, stamp);
        if (!index || index->signature() != signature || s.stamp != stamp) {
            const bool grown = index && index->usable() &&
                               signature.rows > index->signature().rows &&
                               signature.maxRowid > index->signature().maxRowid;
            std::uint64_t held = s.stamp;
            if (!(grown && appendAfter(m_conn, l, *index, held) &&
                  index->signature() == signature && held == stamp))
                index = readWhole(m_conn, l, signature);
            s.stamp = stamp;
        }
        exec(m_conn, QString::fromLatin1(pgsql::Commit));
    } catch (...) {
        if (PQstatus(m_conn) == CONNECTION_OK)
            PQclear(PQexec(m_conn, pgsql::Rollback));
        throw;
    }
    return index;
}

std::shared_ptr<const WordIndex> ServerLink::freshIndex(const Language& l) {
    if (!indexedLookups() || inTransaction())
        return nullptr;
    if (!alive())
        throw lostError();
    Binding& b = m_bindings[static_cast<std::size_t>(l.code)];
    Shared& s = shared(m_key, l);
    try {
        look(l);
        std::shared_ptr<WordIndex> index = s.index.lock();
        if (!(b.index && b.index == index && b.version == s.version)) {
            // Listening since it last saw this index: only the rows after it are new, unless a
            // change of another kind was heard of or counted.
            const bool heardAll = b.index && b.index == index && index->usable() && !s.mustCheck &&
                                  appendAfter(m_conn, l, *index, s.stamp);
            if (!heardAll) {
                s.mustCheck = false;
                const std::shared_ptr<WordIndex> checked = checkedIndex(l, index);
                if (index && checked != index)
                    ++s.version; // read afresh: what was read from the old one is out of date
                index = checked;
                s.index = index;
            }
            b = Binding{index, s.version};
        }
        return index->usable() ? index : nullptr;
    } catch (const ServerFailure& f) {
        b = Binding{};
        if (f.lost || PQstatus(m_conn) != CONNECTION_OK)
            throw lostError();
        return nullptr; // SQL runs the statement and reports what is wrong
    } catch (const SqliteFailure&) {
        b = Binding{};
        return nullptr;
    }
}

namespace {

// A failed statement as the store reports it (the server's message, or libpq's when the
// connection went).
Error serverError(PGconn* conn, const PGresult* r) {
    const char* primary = r ? PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    const char* state = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
    return sqlError(QSqlError(QStringLiteral("Unable to run the statement"),
                              QString::fromUtf8(primary ? primary : PQerrorMessage(conn)),
                              QSqlError::StatementError, QString::fromLatin1(state ? state : "")));
}

PipelineStep step(const QString& sql) {
    return PipelineStep{sql.toUtf8(), {}};
}

// Runs the steps in one round trip (libpq's pipeline). Throws Error for the first that failed
// (those after it are not run), `refused` instead when it failed with a division by zero: a
// checked insert (pgsql::checkedInsert) whose row the database did not keep.
void inOneRoundTrip(PGconn* conn, const std::vector<PipelineStep>& steps, const Error& refused) {
    if (!PQenterPipelineMode(conn))
        throw serverError(conn, nullptr);
    bool sent = true;
    for (const PipelineStep& s : steps) {
        std::vector<const char*> values;
        for (const auto& v : s.values)
            values.push_back(v ? v->constData() : nullptr);
        sent = sent && PQsendQueryParams(conn, s.sql.constData(), static_cast<int>(values.size()),
                                         nullptr, values.data(), nullptr, nullptr, 0);
    }
    sent = sent && PQpipelineSync(conn);
    std::optional<Error> failure;
    if (!sent)
        failure = serverError(conn, nullptr);
    // Every step's results and the end of each, then the sync (unless the connection went).
    for (std::size_t i = 0; sent && i < steps.size() && PQstatus(conn) == CONNECTION_OK; ++i)
        while (PGresult* r = PQgetResult(conn)) {
            const ExecStatusType st = PQresultStatus(r);
            const char* state = PQresultErrorField(r, PG_DIAG_SQLSTATE);
            if (st == PGRES_FATAL_ERROR && !failure)
                failure = state && qstrcmp(state, "22012") == 0 ? refused : serverError(conn, r);
            else if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK && !failure)
                failure = serverError(conn, nullptr);
            PQclear(r);
        }
    for (int ends = 0; sent && ends < 2 && PQstatus(conn) == CONNECTION_OK;) { // the sync
        PGresult* r = PQgetResult(conn);
        if (!r) {
            ++ends;
            continue;
        }
        const bool sync = PQresultStatus(r) == PGRES_PIPELINE_SYNC;
        PQclear(r);
        if (sync)
            break;
    }
    PQexitPipelineMode(conn);
    if (failure)
        throw *failure;
    if (PQstatus(conn) != CONNECTION_OK)
        throw serverError(conn, nullptr);
}

} // namespace

void ServerLink::runInsert(const QString& sql, const QVariantList& values, const QString& table) {
    QString numbered = sql; // $1, $2 ... for the ? of the store's texts (none is in a literal)
    for (int i = 1, at = 0; (at = static_cast<int>(numbered.indexOf(u'?', at))) >= 0; ++i)
        numbered.replace(at, 1, QStringLiteral("$%1").arg(i));
    PipelineStep insert{pgsql::checkedInsert(numbered).toUtf8(), {}};
    for (const QVariant& v : values)
        insert.values.push_back(v.isNull() ? std::nullopt
                                           : std::optional<QByteArray>(v.toString().toUtf8()));
    // Inside a write transaction the insert goes with its commit: maxcon is locked already
    // (WriteTransaction), or with the first statement, which may be this one.
    const bool own = !inTransaction();
    for (const QString& s : takeBeginning())
        m_deferred.push_back(step(s));
    if (own)
        m_deferred.push_back(step(QString::fromLatin1(pgsql::Begin)));
    if (own || table != QLatin1String("maxcon"))
        m_deferred.push_back(step(pgsql::lockForInsert(table)));
    m_deferred.push_back(std::move(insert));
    m_notifications << pgsql::notify(table);
    m_refusedTable = table;
    if (own) // all of it in one round trip
        commit();
}

void ServerLink::commit() {
    std::vector<PipelineStep> steps = std::exchange(m_deferred, {});
    for (const QString& n : std::exchange(m_notifications, {}))
        steps.push_back(step(n));
    takeBeginning(); // a transaction begun but never sent
    if (steps.empty() && PQtransactionStatus(m_conn) == PQTRANS_IDLE)
        return; // nothing to commit
    steps.push_back(step(QString::fromLatin1(pgsql::Commit)));
    try {
        inOneRoundTrip(m_conn, steps,
                       Error(QStringLiteral("The dictionary did not keep the row just added to "
                                            "%1; nothing was saved")
                                 .arg(m_refusedTable)));
    } catch (...) {
        rolledBack();
        throw;
    }
}

bool ServerLink::rolledBack() {
    m_deferred.clear();
    m_notifications.clear();
    m_beginning.clear();
    if (PQstatus(m_conn) != CONNECTION_OK || PQtransactionStatus(m_conn) == PQTRANS_IDLE)
        return false;
    PQclear(PQexec(m_conn, pgsql::Rollback));
    return true;
}

std::shared_ptr<const RowSource> ServerLink::selectAfter(const QStringList& statements,
                                                         const QString& select,
                                                         QStringList& columns) {
    // Given as one text, the server answers with the last statement's rows.
    PGresult* r =
        PQexec(m_conn, pgsql::together(QStringList(statements) << select).toUtf8().constData());
    if (PQresultStatus(r) != PGRES_TUPLES_OK) {
        const Error e = serverError(m_conn, r);
        PQclear(r);
        throw e;
    }
    const std::unique_ptr<PGresult, void (*)(PGresult*)> clearing(r, PQclear);
    columns.clear();
    for (int c = 0; c < PQnfields(r); ++c)
        columns << QString::fromUtf8(PQfname(r, c));
    std::vector<QString> cells;
    for (int row = 0; row < PQntuples(r); ++row)
        for (int c = 0; c < PQnfields(r); ++c)
            cells.push_back(PQgetisnull(r, row, c) ? QString()
                                                   : QString::fromUtf8(PQgetvalue(r, row, c)));
    return fetchedRows(std::move(cells), PQnfields(r));
}

} // namespace store::detail
