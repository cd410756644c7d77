// lexandor-db clear-cache: forgets the word indexes saved for a quick second start.
#include "tools/db/cli.h"

#include "store/savedindexes.h"

#include <cstdio>

namespace tools::db {

int runClearCache(const QStringList& arguments) {
    CommandLine cl(
        QStringLiteral("clear-cache"), QStringLiteral("clear-cache"),
        QStringLiteral("Removes the word indexes Lexandor saved in its cache folder\n"
                       "($XDG_CACHE_HOME/lexandor, else ~/.cache/lexandor) so that the next start\n"
                       "reads every language afresh. The dictionaries are not touched. Saving is\n"
                       "switched off altogether with the environment LEXANDOR_INDEX_CACHE=off."));
    if (!cl.parse(arguments, 0, 0))
        return 0;
    const QString folder = store::savedIndexFolder();
    if (folder.isEmpty()) {
        std::printf("saving indexes is switched off (LEXANDOR_INDEX_CACHE=off)\n");
        return 0;
    }
    const int removed = store::clearSavedIndexes();
    std::printf("%s: %d saved indexes removed\n", qPrintable(printable(folder)), removed);
    return 0;
}

} // namespace tools::db
