// lexandor-db clear-cache: forgets the word indexes saved for a quick second start.
#include "tools/db/cli.h"

#include "store/savedindexes.h"
#include "terms/savedstems.h"

#include <cstdio>

namespace tools::db {

int runClearCache(const QStringList& arguments) {
    CommandLine cl(
        QStringLiteral("clear-cache"), QStringLiteral("clear-cache"),
        QStringLiteral("Removes the word indexes Lexandor saved in its cache folder\n"
                       "($XDG_CACHE_HOME/lexandor, else ~/.cache/lexandor) so that the next start\n"
                       "reads every language afresh, and the stems terms and qa saved there. The\n"
                       "dictionaries are not touched. Saving is switched off altogether with the\n"
                       "environment LEXANDOR_INDEX_CACHE=off."));
    // No positional argument is taken, so a stray word throws UsageError before anything is
    // removed.
    if (!cl.parse(arguments, 0, 0))
        return 0;
    const QString folder = store::savedIndexFolder();
    // An empty folder name stands for saving switched off; the command then ends with success, and
    // neither the indexes nor the stems are cleared.
    if (folder.isEmpty()) {
        std::printf("saving indexes is switched off (LEXANDOR_INDEX_CACHE=off)\n");
        return 0;
    }
    const int removed = store::clearSavedIndexes();
    std::printf("%s: %d saved indexes removed\n", qPrintable(printable(folder)), removed);
    // The stems are a separate store with its own count. Their line appears only when something
    // was removed, while the line for indexes is printed even for 0.
    if (const int stems = terms::clearSavedStems())
        std::printf("%s/stems: %d files of saved stems removed\n", qPrintable(printable(folder)),
                    stems);
    return 0;
}

} // namespace tools::db
