// Which database the program uses, and how a libpq URI maps onto QPSQL's options.
#include "store/serveraddress.h"

#include "store/error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <QUrlQuery>

namespace store {
namespace {

// The libpq options passed on as they are. The password is not among them on purpose.
const char* const passedOptions[] = {
    "sslmode",          "sslrootcert",
    "sslcert",          "sslkey",
    "sslcrl",           "service",
    "connect_timeout",  "hostaddr",
    "application_name", "target_session_attrs",
    "gssencmode",       "keepalives",
    "keepalives_idle",  "keepalives_interval",
    "keepalives_count", "passfile",
    "channel_binding",  "requiressl",
};

// Compares exactly, case included: "sslmode" passes, "SSLMode" does not and parse() then refuses
// it as unknown.
bool isPassed(const QString& key) {
    for (const char* k : passedOptions)
        if (key == QLatin1String(k))
            return true;
    return false;
}

// Returns the error for the caller to throw. `where` names the place only (the address, or a line
// of the file), so the password itself is not repeated in the message.
Error refusedPassword(const QString& where) {
    return Error(QStringLiteral("%1 holds a password; a password never goes there: put it in "
                                "~/.pgpass (or the file PGPASSFILE names) or in the service file")
                     .arg(where));
}

// libpq's quoting of a connect-string value.
QString quoted(const QString& value) {
    // Backslashes are doubled before quotes are escaped; the other way round, the backslash put
    // before a quote would be doubled too and the quote would end the value. The text a'b\c
    // becomes 'a\'b\\c'.
    QString v = value;
    v.replace(u'\\', QLatin1String("\\\\")).replace(u'\'', QLatin1String("\\'"));
    return u'\'' + v + u'\'';
}

// The override as text, empty when lexandor.conf decides. configuredServer() parses it afresh at
// each call.
std::optional<QString> g_override;

} // namespace

// Takes the URI apart, then lets the options after '?' overwrite what stood before it:
// db:5433/words?host=db2&sslmode=require, after the scheme, gives host db2, port 5433, database
// words and one further option, sslmode. Parts not given keep the value that means libpq's
// default.
ServerAddress ServerAddress::parse(const QString& uri) {
    const QString where = QStringLiteral("The database address");
    const QUrl url(uri, QUrl::StrictMode);
    const QString scheme = url.scheme();
    if (!url.isValid() ||
        (scheme != QLatin1String("postgresql") && scheme != QLatin1String("postgres")))
        throw Error(QStringLiteral("The database address is not a PostgreSQL URI; write it as "
                                   "postgresql://host:port/database or "
                                   "postgresql:///database?service=name"));
    // The look for ':' also catches a user name followed by a colon and an empty password, which
    // password() alone would not show.
    if (!url.password().isEmpty() || url.userInfo().contains(u':'))
        throw refusedPassword(where);
    if (!url.fragment().isEmpty())
        throw Error(QStringLiteral("The database address may not end in a #fragment"));

    ServerAddress a;
    a.host = url.host(QUrl::FullyDecoded);
    a.port = url.port(-1);
    a.user = url.userName(QUrl::FullyDecoded);
    // The path begins with '/', which mid(1) drops: "/words" gives "words", and both "/" and an
    // empty path give an empty name.
    a.dbname = url.path(QUrl::FullyDecoded).mid(1);
    if (a.dbname.contains(u'/'))
        throw Error(QStringLiteral("The database address names its database after one '/' only"));
    const QUrlQuery query(url);
    for (const auto& [key, encoded] : query.queryItems(QUrl::FullyDecoded)) {
        const QString value = encoded;
        if (key == QLatin1String("password"))
            throw refusedPassword(where);
        // connectOptions() joins the options with ';', and a ';' within a value would split it
        // there.
        if (value.contains(u';'))
            throw Error(
                QStringLiteral("The option %1 of the database address holds a ';'").arg(key));
        // The connection's main parts have fields of their own, where a repeated key leaves the
        // last value. Options on the passed list are appended in the order given, repeats
        // included.
        if (key == QLatin1String("host"))
            a.host = value;
        else if (key == QLatin1String("port")) {
            bool ok = false;
            // toInt() gives 0 and sets ok to false for text that is no number. The range check
            // also keeps out 0 and negatives, so -1 can only mean that no port was given.
            a.port = value.toInt(&ok);
            if (!ok || a.port <= 0 || a.port > 65535)
                throw Error(QStringLiteral("The port of the database address is no port number"));
        } else if (key == QLatin1String("dbname"))
            a.dbname = value;
        else if (key == QLatin1String("user"))
            a.user = value;
        else if (isPassed(key))
            a.options.append({key, value});
        else
            throw Error(QStringLiteral("The database address names the option '%1', which "
                                       "libpq does not know or Lexandor does not pass on")
                            .arg(key));
    }
    return a;
}

// sslmode=require and connect_timeout=5 become sslmode='require';connect_timeout='5'. With no
// options the text is empty.
QString ServerAddress::connectOptions() const {
    QStringList parts;
    for (const auto& [key, value] : options)
        parts << key + u'=' + quoted(value);
    return parts.join(u';');
}

// Builds the text from the parts that are set: database words, host db and port 5433 give
// "database words on db:5433", while a service alone gives "the default database of the service
// team". The user and the other options are left out.
QString ServerAddress::describe() const {
    QString service;
    for (const auto& [key, value] : options)
        if (key == QLatin1String("service"))
            service = value;
    QString where = host.isEmpty() ? QString() : host;
    if (port > 0)
        where += u':' + QString::number(port);
    QString text = dbname.isEmpty() ? QStringLiteral("the default database")
                                    : QStringLiteral("database %1").arg(dbname);
    if (!where.isEmpty())
        text += QStringLiteral(" on %1").arg(where);
    if (!service.isEmpty())
        text += QStringLiteral(" of the service %1").arg(service);
    return text;
}

// Each field has its own line, so the same text in two different fields gives two different keys.
// The options count in their order: the same ones written in another order make another key.
QString ServerAddress::key() const {
    return QStringLiteral("pg\n%1\n%2\n%3\n%4\n%5")
        .arg(host)
        .arg(port)
        .arg(dbname, user, connectOptions());
}

QString serverConfigFileName() {
    return QStringLiteral("lexandor.conf");
}

// A URI that parse() refuses throws before g_override is assigned, so the earlier override stays
// in force.
void setDatabaseOverride(const QString& uri) {
    if (uri.isEmpty()) {
        g_override.reset();
        return;
    }
    ServerAddress::parse(uri); // refuse it now, not at the first statement
    g_override = uri;
}

// The override wins without the file being looked at. A lexandor.conf that is absent means the
// local dictionary file, but one that exists must name a database: an empty one is an error, not a
// way back to the file.
std::optional<ServerAddress> configuredServer() {
    if (g_override)
        return ServerAddress::parse(*g_override);
    const QString path = QDir::current().absoluteFilePath(serverConfigFileName());
    if (!QFileInfo::exists(path))
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        throw Error(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
    std::optional<ServerAddress> address;
    int number = 0;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        // Counted before blank lines and comments are skipped, so the number in a message is the
        // line's place in the file.
        ++number;
        if (line.isEmpty() || line.startsWith(u'#') || line.startsWith(u';') ||
            line.startsWith(u'['))
            continue;
        // Splits at the first '=', so a URI keeps those in its own options. Without any '=' the
        // position is -1 and key and value both become the whole line; the test of eq below
        // refuses that before either is used.
        const qsizetype eq = line.indexOf(u'=');
        const QString key = line.left(eq).trimmed().toLower();
        const QString value = line.mid(eq + 1).trimmed();
        const QString where = QStringLiteral("Line %1 of %2").arg(number).arg(path);
        if (eq < 0 || value.isEmpty())
            throw Error(
                QStringLiteral("%1 is not of the form database = postgresql://...").arg(where));
        if (key == QLatin1String("password"))
            throw refusedPassword(where);
        if (key == QLatin1String("database")) {
            try {
                address = ServerAddress::parse(value);
            } catch (const Error& e) {
                // Throws the message again with the line it came from, since parse() knows nothing
                // of the file.
                throw Error(QStringLiteral("%1: %2").arg(where, e.message()));
            }
        } else if (key == QLatin1String("service")) {
            if (value.contains(u';'))
                throw Error(QStringLiteral("%1: the service name holds a ';'").arg(where));
            ServerAddress a;
            a.options.append({QStringLiteral("service"), value});
            // Each setting replaces the whole address, so the last one in the file counts: a
            // service line after a database line drops the database, and the two are not merged.
            address = a;
        } else {
            throw Error(QStringLiteral("%1 names the setting '%2'; lexandor.conf knows only "
                                       "database and service")
                            .arg(where, key));
        }
    }
    if (!address)
        throw Error(QStringLiteral("%1 names no database (database = postgresql://...)").arg(path));
    return address;
}

// Looks at the beginning only and does not check the rest; parse() does that.
bool isServerAddress(const QString& where) {
    return where.startsWith(QLatin1String("postgresql:")) ||
           where.startsWith(QLatin1String("postgres:"));
}

} // namespace store
