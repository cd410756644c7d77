#pragma once

// What the tests of saved indexes share: a cache folder of their own, and another program's
// change the file's header and time do not show.
#include "store/detail/indexcache.h"
#include "store/detail/indexswitches.h"
#include "tests/support/fixture.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdint>

#include <fcntl.h>
#include <sys/stat.h>

/// A saved-index folder of its own, where even small tables are saved; both as before after.
struct SavedIndexFolder {
    QTemporaryDir dir;
    const QByteArray previous = qgetenv("XDG_CACHE_HOME");
    const bool hadPrevious = qEnvironmentVariableIsSet("XDG_CACHE_HOME");
    SavedIndexFolder() {
        qputenv("XDG_CACHE_HOME", QFile::encodeName(dir.path()));
        store::detail::setSavedIndexMinimumRows(0);
    }
    ~SavedIndexFolder() {
        store::detail::setSavedIndexMinimumRows(20000);
        if (hadPrevious)
            qputenv("XDG_CACHE_HOME", previous);
        else
            qunsetenv("XDG_CACHE_HOME");
    }
    SavedIndexFolder(const SavedIndexFolder&) = delete;
    SavedIndexFolder& operator=(const SavedIndexFolder&) = delete;
    QString path() const { return dir.path(); }
};

/// Another program's change that leaves the file's size and header (its change counter) as they
/// were, and its modification time moved by `laterNs` (0: as it was): only the time, or only
/// the table's rows, can tell.
inline void changeBehindTheHeader(const DictionaryFixture& fixture, const QString& sql,
                                  std::int64_t laterNs = 0) {
    const QByteArray name = QFile::encodeName(fixture.dataFile());
    struct stat before {};
    QCOMPARE(::stat(name.constData(), &before), 0);
    QFile f(fixture.dataFile());
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray header = f.read(100);
    f.close();
    fixture.exec(sql);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QCOMPARE(f.size(), static_cast<qint64>(before.st_size));
    QVERIFY(f.seek(24) && f.write(header.mid(24, 4)) == 4); // the change counter
    QVERIFY(f.seek(92) && f.write(header.mid(92, 8)) == 8); // and the version it is valid for
    f.close();
    timespec modified = before.st_mtim;
    const std::int64_t ns = modified.tv_nsec + laterNs;
    modified.tv_sec += static_cast<time_t>(ns / 1000000000);
    modified.tv_nsec = static_cast<long>(ns % 1000000000);
    const timespec times[2] = {before.st_atim, modified};
    QCOMPARE(::utimensat(AT_FDCWD, name.constData(), times, 0), 0);
}
