/*
 * Works out how much memory and time the reader process may use on a file, applies the address
 * space bound inside that process, and measures a process's resident memory from /proc. Both sizes
 * come from the kernel's status file in kB and are converted here.
 */
#include "tools/db/readerlimits.h"

#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <sys/prctl.h>
#include <sys/resource.h>

namespace tools::db {
namespace {

constexpr qint64 MiB = 1 << 20;

// An unset, non-numeric, zero or negative value gives the default.
qint64 fromEnvironment(const char* name, qint64 otherwise) {
    bool ok = false;
    const qint64 n = qEnvironmentVariable(name).toLongLong(&ok);
    return ok && n > 0 ? n : otherwise;
}

// A field of /proc/PID/status in kB ("VmRSS:    1234 kB"); -1 when there is none.
qint64 statusKiB(const QString& process, const QByteArray& field) {
    QFile status(QStringLiteral("/proc/%1/status").arg(process));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

} // namespace

ReaderLimits readerLimits(const QString& path) {
    const qint64 fileMiB = QFileInfo(path).size() / MiB;
    // A file of 100 MiB gets 1024 + 400 = 1424 MiB and 400 seconds; one below 1 MiB counts as 0.
    return ReaderLimits{fromEnvironment("LEXANDOR_DB_READER_MIB", 1024 + 4 * fileMiB),
                        fromEnvironment("LEXANDOR_DB_READER_SECONDS", 300 + fileMiB)};
}

void limitThisReader(const ReaderLimits& limits) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
#ifndef __SANITIZE_ADDRESS__ // whose memory map a bound address space does not leave room for
    const qint64 now = statusKiB(QStringLiteral("self"), "VmSize");
    rlimit space{};
    if (now < 0 || ::getrlimit(RLIMIT_AS, &space) != 0)
        return;
    // Counted from what is already mapped: with 200 MiB mapped and a limit of 1024, the bound is
    // 200 + 4096 + 256 = 4552 MiB.
    const auto wanted = rlim_t(now * 1024 + 4 * limits.mib * MiB + 256 * MiB);
    if (wanted < space.rlim_cur) // never above a limit the user set
        space.rlim_cur = wanted;
    ::setrlimit(RLIMIT_AS, &space);
#else
    Q_UNUSED(limits);
#endif
}

qint64 residentMiB(qint64 pid) {
    const qint64 kib = statusKiB(QString::number(pid), "VmRSS");
    return kib < 0 ? -1 : kib / 1024;
}

} // namespace tools::db
