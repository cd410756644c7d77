// lexandor-db check: what is wrong with a dictionary, if anything.
#include "tools/db/cli.h"
#include "tools/db/errors.h"

#include "store/copy.h"
#include "store/dictionarycheck.h"

#include <QFileInfo>

#include <cstdio>

namespace tools::db {

// Returns 0 for a clean result or after help and 1 when there are findings; failures are thrown,
// and runGuarded() makes them 2.
int runCheck(const QStringList& arguments) {
    CommandLine cl(
        QStringLiteral("check"), QStringLiteral("check DICTIONARY"),
        QStringLiteral(
            "Checks DICTIONARY without changing it: SQLite's integrity check, the seven\n"
            "tables, concept numbers above the highest in maxcon, the same word twice\n"
            "in one concept, empty words, words without a concept number, words that are\n"
            "not UTF-8 or hold control characters, concepts with words in one language only. Exit "
            "code 1 when anything is found. DICTIONARY is a\n"
            "file or a PostgreSQL database's URI (postgresql://host:port/database)."));
    if (!cl.parse(arguments, 1, 1))
        return 0;
    const QString path = cl.positional().at(0);
    // A server address names no file, so the test for existence applies to paths only; a missing
    // file ends here, before the check starts.
    if (!store::isServerAddress(path) && !QFileInfo::exists(path))
        failNoDictionary(path);
    const QList<store::CheckFinding> findings = store::checkDictionary(path);
    if (findings.isEmpty()) {
        std::printf("%s: no problems found\n", qPrintable(printable(path)));
        return 0;
    }
    // This number counts the findings, one for each kind; how often each occurs follows in its own
    // line.
    std::printf("%s: %lld kinds of problems found\n", qPrintable(printable(path)),
                static_cast<long long>(findings.size()));
    for (const store::CheckFinding& f : findings) {
        std::printf("  %s: %lld\n", qPrintable(f.what), f.count);
        for (const QString& s : f.samples)
            std::printf("    %s\n", qPrintable(printable(s)));
        // The samples may be fewer than the count: with 12 cases and 5 samples, five lines and the
        // dots are printed. Without samples there are no dots.
        if (f.count > f.samples.size() && !f.samples.isEmpty())
            std::printf("    ...\n");
    }
    return 1;
}

} // namespace tools::db
