// lexandor-makedict: builds a dictionary file (data.mdb) from its plain-text source.
//
//   lexandor-makedict [--force] SOURCE.tsv OUTPUT.mdb
//
// An existing OUTPUT is never replaced unless --force is given: it may hold a user's own words.
#include "tools/dictbuilder.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>
#include <exception>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    tools::BuildOptions options;
    if (args.removeAll(QStringLiteral("--force")) > 0)
        options.overwrite = true;
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: lexandor-makedict [--force] SOURCE.tsv OUTPUT.mdb\n");
        return 2;
    }
    try {
        const tools::Source source = tools::readSourceFile(args.at(0));
        tools::buildDictionary(args.at(1), source, options);
        std::printf("%s: %lld concepts\n", qPrintable(args.at(1)),
                    static_cast<long long>(source.concepts.size()));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "lexandor-makedict: %s\n", e.what());
        return 1;
    }
    return 0;
}
