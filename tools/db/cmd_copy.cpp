// lexandor-db copy: a whole dictionary from a file to a PostgreSQL database, or back.
#include "tools/db/cli.h"
#include "tools/db/errors.h"
#include "tools/db/files.h"
#include "tools/db/hold.h"
#include "tools/db/progress.h"
#include "tools/db/stop.h"

#include "store/copy.h"
#include "store/error.h"
#include "store/language.h"

#include <QFileInfo>

#include <cstdio>
#include <memory>

namespace tools::db {

// Copies one dictionary into another through store::copyDictionary, either side being a file or a
// server address, and then prints how much was copied. With --create, a target file is built under
// the temporary path of a PendingFile and gets its own name only once the copy has returned and no
// stop was asked for; any other target is handed to the copy directly. Trouble leaves as an
// exception, with store::Error turned into Failure on the way, so the function returns only 0.
int runCopy(const QStringList& arguments) {
    CommandLine cl(
        QStringLiteral("copy"), QStringLiteral("copy [--create] SOURCE TARGET"),
        QStringLiteral(
            "Copies every row of the dictionary SOURCE into the empty dictionary TARGET, in the\n"
            "order the rows were added, in one transaction: nothing is in TARGET unless all of\n"
            "it is. Each is a dictionary file or a PostgreSQL database named by a URI\n"
            "(postgresql://host:port/database, postgresql:///database?service=NAME); the\n"
            "password comes from ~/.pgpass, PGPASSFILE or the service file, never from the\n"
            "command line. Without --create TARGET's seven tables exist and are empty.\n"
            "Stopped by SIGINT (Ctrl-C), SIGTERM or SIGHUP, it leaves TARGET as it was; the exit\n"
            "code is then 128 + the signal's number (130, 143, 129)."));
    cl.addOption({QStringLiteral("create"),
                  QStringLiteral("Make TARGET: a new file, or the seven tables in a database "
                                 "without them.")});
    if (!cl.parse(arguments, 2, 2))
        return 0;
    const QString source = cl.positional().at(0), target = cl.positional().at(1);
    const StopOnSignals stopping; // the copy stops at its next progress step, undone
    const bool create = cl.isSet(QStringLiteral("create"));
    QString into = target;
    // A new file is made under a temporary name and renamed into place when it is whole.
    std::unique_ptr<PendingFile> pending;
    if (create && !store::isServerAddress(target)) {
        // exists() follows symbolic links and calls a link to nothing missing, so isSymLink() is
        // asked too; otherwise the new file could take the place of such a link.
        if (QFileInfo::exists(target) || QFileInfo(target).isSymLink())
            throw Failure(QStringLiteral("%1 exists; --create never replaces a file").arg(target));
        pending = std::make_unique<PendingFile>(target);
        into = pending->path();
    }
    Progress progress(QStringLiteral("copying"));
    store::CopyCounts counts;
    try {
        counts = store::copyDictionary(
            source, into, create, [&](qint64 done, qint64 total) { progress.update(done, total); });
    } catch (const store::Error& e) { // the file being made is the target to the user
        // pending is null for a server and for a copy into an existing file; the store's message
        // then goes out unchanged.
        throw Failure(pending ? pending->told(e.message()) : e.message());
    }
    progress.finish();
    if (pending) {
        holdBeforePlacing();
        // A signal after the copy's last progress step is noticed here, the last point at which
        // the target's name is still untouched.
        throwIfStopped();
        pending->place(false);
    }
    QStringList words;
    // The counts are indexed by language code, not by position, so the order of store::languages()
    // decides only the order of the printed list.
    for (const store::Language& l : store::languages())
        words << QStringLiteral("%1 %2")
                     .arg(l.column())
                     .arg(counts.words[static_cast<std::size_t>(l.code)]);
    std::printf("%s: %lld concepts, words %s\n", qPrintable(target), counts.concepts,
                qPrintable(words.join(QLatin1String(", "))));
    return 0;
}

} // namespace tools::db
