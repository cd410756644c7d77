// lexandor-db convert: an old Access data.mdb turned into a Lexandor dictionary in its place.
#include "tools/db/accessreader.h"
#include "tools/db/cli.h"
#include "tools/db/errors.h"
#include "tools/db/files.h"
#include "tools/db/importcommand.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace tools::db {
namespace {

// Keeps the Access file under its new name while the old name still holds it: a hard link,
// or where there are none a rename, never over an existing file.
void keepOriginal(const QString& path, const QString& kept) {
    const QByteArray from = QFile::encodeName(path), to = QFile::encodeName(kept);
    // link() fails when the new name exists instead of replacing that file. On success both names
    // hold the same data, so the old name is never vacant before the new dictionary takes it.
    if (::link(from.constData(), to.constData()) == 0)
        return;
    // A taken name is final, so it is reported at once. Any other error, such as a file system
    // without hard links, goes on to the rename. errno has to be read before another call can
    // change it.
    if (errno == EEXIST)
        throw Failure(QStringLiteral("%1 exists; it is not replaced").arg(kept));
    if (!renameNoReplace(path, kept))
        throw Failure(QStringLiteral("%1 exists; it is not replaced").arg(kept));
}

// Undoes keepOriginal() when the new file did not take the Access file's place: the original is
// then under its own name only, as before.
void giveBackOriginal(const QString& path, const QString& kept) {
    const QByteArray from = QFile::encodeName(kept), to = QFile::encodeName(path);
    struct stat original {};
    struct stat there {};
    if (::lstat(from.constData(), &original) != 0)
        return;
    if (::lstat(to.constData(), &there) != 0) { // renamed away: back under its name
        try {
            renameNoReplace(kept, path);
        } catch (const Failure&) { // the first failure is the one to tell
        }
        return;
    }
    if (there.st_dev == original.st_dev && there.st_ino == original.st_ino)
        ::unlink(from.constData()); // a second name of the same file
}

} // namespace

int runConvert(const QStringList& arguments) {
    CommandLine cl(
        QStringLiteral("convert"),
        QStringLiteral("convert [--encoding NAME] [--fix-hungarian] "
                       "[--map TABLE:CONCEPT:WORD:LANG]... DATA.mdb"),
        QStringLiteral(
            "Turns the Microsoft Access dictionary DATA.mdb into a Lexandor dictionary\n"
            "of the same name: imports it into a new file beside it, keeps the original\n"
            "as DATA.mdb.access (refusing when that exists), and puts the new file in its\n"
            "place only when the import succeeded."));
    cl.addOption({QStringLiteral("encoding"),
                  QStringLiteral("Text encoding of a Jet 3 file (default windows-1252)."),
                  QStringLiteral("NAME")});
    cl.addOption({QStringLiteral("fix-hungarian"),
                  QStringLiteral("Read õ Õ û Û in Hungarian words as ő Ő ű Ű.")});
    cl.addOption({QStringLiteral("map"),
                  QStringLiteral("Read words from other tables (see import --help)."),
                  QStringLiteral("TABLE:CONCEPT:WORD:LANG")});
    if (!cl.parse(arguments, 1, 1))
        return 0;
    const QString path = cl.positional().at(0);
    const QString kept = path + QStringLiteral(".access");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw inputError(path, 0, file.errorString());
    const QByteArray head = file.read(100);
    file.close();
    if (!looksLikeAccess(head))
        throw inputError(path, 0,
                         head.startsWith("SQLite format 3")
                             ? QStringLiteral("is a Lexandor dictionary already")
                             : QStringLiteral("is not a Microsoft Access file"));
    if (QFileInfo::exists(kept))
        throw Failure(QStringLiteral("%1 exists; it is not replaced, so %2 is left as it is")
                          .arg(kept, path));

    ImportRequest r;
    r.dictionary = path;
    r.sources = {path};
    r.create = true;
    r.replace = true; // the new file takes the Access file's place, kept as .access first
    r.format = Format::Access;
    r.read.encoding = cl.value(QStringLiteral("encoding"));
    for (const QString& m : cl.values(QStringLiteral("map")))
        r.read.maps << parseTableMap(m);
    r.import.fixHungarian = cl.isSet(QStringLiteral("fix-hungarian"));
    bool keptOriginal = false;
    r.beforePlacing = [&] {
        keepOriginal(path, kept);
        keptOriginal = true;
    };
    try {
        performImport(r);
    } catch (...) {
        if (keptOriginal)
            giveBackOriginal(path, kept);
        throw;
    }
    std::printf("%s: the Access original is kept as %s\n", qPrintable(printable(path)),
                qPrintable(printable(kept)));
    return 0;
}

} // namespace tools::db
