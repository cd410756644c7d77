#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

/// What one run of the real lexandor-db printed and returned.
struct DbRun {
    int exitCode = -1;
    QString out, err;
    qint64 ms = 0; ///< how long it ran
};

/// Runs the built lexandor-db (or another tool named by `program`) with `arguments` in `dir`, its
/// standard input closed and its output captured; fails the test when it does not end in 60 s.
DbRun runDb(const QStringList& arguments, const QString& dir,
            const QString& program = QStringLiteral("LEXANDOR_DB"));

/// The columns of a table of imports into a new dictionary: the source file, the options, and the
/// table and word column whose words by concept (see wordsByConcept) are expected.
void addImportColumns();

/// Runs `lexandor-db import --create OPTIONS d.mdb SOURCE` in `dir`.
DbRun importIntoNew(const QString& source, const QStringList& options, const QString& dir);

/// A file of tests/fixtures.
QString fixturePath(const QString& name);

/// The shared Jet fixtures' folder, or empty when it is not there.
QString jetFixtures();

/// Each row of `sql` on the SQLite file `path` (read-only), values as text, null as "<null>".
QList<QStringList> sqliteRows(const QString& path, const QString& sql);

/// The words of one table by concept: "concept: word|word" lines, sorted, as a set to compare.
QStringList wordsByConcept(const QString& path, const QString& table, const QString& column);

/// A SHA-256 of the file's bytes, to show it unchanged.
QByteArray fileHash(const QString& path);

/// While it lives, the lexandor-db jobs this test starts are held at `point` ("bar", "stop",
/// "placing": see tools/db/hold.h), so a test meets them there however quick the machine is.
class HeldJobs final {
public:
    explicit HeldJobs(const char* point);
    ~HeldJobs();
    HeldJobs(const HeldJobs&) = delete;
    HeldJobs& operator=(const HeldJobs&) = delete;
};
