/*
 * Helpers for tests that run command-line tools as real processes and then look at the files
 * involved. runDb() does the running and importIntoNew() builds on it; sqliteRows() reads a
 * database and wordsByConcept() turns its rows into lines to compare. Tools and fixtures are found
 * through environment variables, which must be set beforehand.
 */
#include "tests/support/dbtool.h"
#include "tests/support/fixture.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>
#include <QtTest>

DbRun runDb(const QStringList& arguments, const QString& dir, const QString& program) {
    QProcess p;
    p.setWorkingDirectory(dir);
    p.setStandardInputFile(QProcess::nullDevice());
    QElapsedTimer t;
    t.start();
    // `program` names an environment variable that holds the tool's path, not the tool itself.
    p.start(qEnvironmentVariable(program.toLatin1().constData()), arguments);
    DbRun r;
    if (!p.waitForStarted(10000)) {
        qWarning("cannot start %s", qPrintable(program));
        return r;
    }
    if (!p.waitForFinished(60000)) {
        // The second wait lets the killed process end, so that its status and remaining output can
        // be read below; without a normal exit the code is -1.
        p.kill();
        p.waitForFinished();
        qWarning("%s %s did not end", qPrintable(program), qPrintable(arguments.join(u' ')));
    }
    r.ms = t.elapsed();
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

void addImportColumns() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QStringList>("expected");
}

DbRun importIntoNew(const QString& source, const QStringList& options, const QString& dir) {
    // "d.mdb" is relative and so lands in `dir`; a relative `source` is looked up there too.
    return runDb(QStringList{"import", "--create"} + options + QStringList{"d.mdb", source}, dir);
}

QString fixturePath(const QString& name) {
    return qEnvironmentVariable("LEXANDOR_SOURCE_DIR") + QStringLiteral("/tests/fixtures/") + name;
}

QString jetFixtures() {
    const QString dir = qEnvironmentVariable("LEXANDOR_JET_FIXTURES");
    return QFile::exists(dir + QStringLiteral("/jet4-types.mdb")) ? dir : QString();
}

QList<QStringList> sqliteRows(const QString& path, const QString& sql) {
    const QString name = QUuid::createUuid().toString();
    QList<QStringList> rows;
    {
        // The block destroys `db` and `q` before removeDatabase(), which needs the connection to
        // be out of use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (!db.open())
            qWarning("cannot open %s", qPrintable(path));
        QSqlQuery q(db);
        if (!q.exec(sql))
            qWarning("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
        rows = rowsOf(q);
    }
    QSqlDatabase::removeDatabase(name);
    return rows;
}

QStringList wordsByConcept(const QString& path, const QString& table, const QString& column) {
    QMap<QString, QStringList> byConcept;
    for (const QStringList& row : sqliteRows(
             path, QStringLiteral("SELECT connect, %1 FROM %2 ORDER BY rowid").arg(column, table)))
        byConcept[row.at(0)] << row.at(1);
    QStringList out;
    for (auto it = byConcept.begin(); it != byConcept.end(); ++it)
        out << it.key() + QStringLiteral(": ") + it.value().join(u'|');
    // The map orders by concept, not by line: "a" comes before "a b", but "a: x" comes after "a b:
    // y".
    out.sort();
    return out;
}

QByteArray fileHash(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex();
}

HeldJobs::HeldJobs(const char* point) {
    qputenv("LEXANDOR_DB_HOLD", point);
}

HeldJobs::~HeldJobs() {
    // The variable is unset, not put back to an earlier value, so only one such object should live
    // at a time.
    qunsetenv("LEXANDOR_DB_HOLD");
}
