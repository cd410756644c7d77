// lexandor-makedict: builds a dictionary file (data.mdb) from its tab-separated source; the
// older name of `lexandor-db import --create --format tsv OUTPUT SOURCE`.
//
//   lexandor-makedict [--force] SOURCE.tsv OUTPUT.mdb
//
// An existing OUTPUT is never replaced unless --force is given: it may hold a user's own words.
#include "tools/db/cli.h"
#include "tools/db/importcommand.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

namespace {

int build(const QStringList& arguments) {
    QStringList args = arguments;
    tools::db::ImportRequest r;
    r.replace = args.removeAll(QStringLiteral("--force")) > 0;
    if (args.size() != 2 || args.at(0).startsWith(u'-') || args.at(1).startsWith(u'-')) {
        std::fprintf(stderr, "usage: lexandor-makedict [--force] SOURCE.tsv OUTPUT.mdb\n");
        return 2;
    }
    r.sources = {args.at(0)};
    r.dictionary = args.at(1);
    r.create = true;
    r.format = tools::db::Format::Tsv;
    tools::db::performImport(r);
    return 0;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    return tools::db::runGuarded(QStringLiteral("import"), build, app.arguments().mid(1));
}
