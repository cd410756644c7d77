/*
 * Puts a test's surroundings into states that are hard to reach: a SQLite file locked by a second
 * connection, a pipe whose reader gets a writer, a thread without root's file rights, a damaged
 * table. The three classes hold their state from constructor to destructor, so the object's scope
 * sets how long it lasts. damageTable changes the file for good, and it shares with integrityCheck
 * the helper firstColumn, which opens and drops a connection of its own per call.
 */
#include "tests/support/faults.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <stdexcept>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString uniqueName(const char* what) {
    return QStringLiteral("%1-%2").arg(QLatin1String(what), QUuid::createUuid().toString());
}

// The inner block ends the query and the database handle before removeDatabase, which must not
// find the connection still in use.
QStringList firstColumn(const QString& path, const QString& sql) {
    const QString name = uniqueName("probe");
    QStringList out;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        if (!db.open())
            throw std::runtime_error(db.lastError().text().toStdString());
        QSqlQuery q(db);
        if (!q.exec(sql))
            throw std::runtime_error((sql + ": " + q.lastError().text()).toStdString());
        while (q.next())
            out << q.value(0).toString();
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return out;
}

} // namespace

// The connection stays registered under m_name after the local handle goes, and keeps its
// transaction and lock until the destructor looks it up by that name.
ExclusiveLock::ExclusiveLock(const QString& file) : m_name(uniqueName("other-program")) {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    db.setDatabaseName(file);
    if (!db.open() || !QSqlQuery(db).exec(QStringLiteral("BEGIN EXCLUSIVE")))
        qFatal("cannot lock %s", qPrintable(file));
}

ExclusiveLock::~ExclusiveLock() {
    {
        QSqlDatabase db = QSqlDatabase::database(m_name);
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        db.close();
    }
    QSqlDatabase::removeDatabase(m_name);
}

PipeReleaser::PipeReleaser(const QByteArray& path) {
    if (path.isEmpty())
        return;
    m_thread = std::thread([this, path] {
        while (!m_done) {
            // Opening for writing without waiting succeeds only while a reader has it open.
            // (Whatever else takes the name meanwhile is left alone.)
            const int fd = ::open(path.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            // An ordinary file opens for writing without any reader, so only a real pipe counts as
            // released and gets the byte.
            struct stat info {};
            if (fd >= 0 && ::fstat(fd, &info) == 0 && S_ISFIFO(info.st_mode)) {
                m_released = true;
                (void)!::write(fd, "x", 1);
            }
            if (fd >= 0)
                ::close(fd);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
}

PipeReleaser::~PipeReleaser() {
    m_done = true;
    // The thread uses this object's members, so it must end before they go; for an empty path none
    // was started.
    if (m_thread.joinable())
        m_thread.join();
}

AsOrdinaryUser::AsOrdinaryUser() {
    constexpr uid_t nobody = 65534;
    if (::geteuid() != 0)
        return;
    // The file system identity alone, and of this thread alone: root's rights over file modes
    // go with it and come back when it is set to root again.
    ::setfsgid(nobody);
    ::setfsuid(nobody);
    m_switched = true;
}

AsOrdinaryUser::~AsOrdinaryUser() {
    if (!m_switched)
        return;
    ::setfsuid(0);
    ::setfsgid(0);
}

// SQLite numbers pages from 1: with 4096-byte pages, root page 5 starts at 4 * 4096 = 16384, where
// one byte is overwritten. An unknown table gives 0 and page 1 starts with the file's own header,
// so both are refused.
void damageTable(const QString& path, const QString& table) {
    const int pageSize = firstColumn(path, QStringLiteral("PRAGMA page_size")).value(0).toInt();
    const int page = firstColumn(path, QStringLiteral("SELECT rootpage FROM sqlite_master WHERE "
                                                      "name = '%1'")
                                           .arg(table))
                         .value(0)
                         .toInt();
    if (pageSize <= 0 || page <= 1)
        throw std::runtime_error("no such table page");
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite) || !f.seek(qint64(page - 1) * pageSize) ||
        f.write(QByteArray(1, '\x7f')) != 1)
        throw std::runtime_error("cannot damage the file");
}

QString integrityCheck(const QString& path) {
    return firstColumn(path, QStringLiteral("PRAGMA integrity_check")).join(u'\n');
}

qint64 peakMemoryMiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // The value is in kB: "VmHWM: 20480 kB" gives 20.
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() / 1024;
    return -1;
}
