// lexandor-db: dictionaries in and out from the command line.
//
//   lexandor-db import | export | lookup | convert | check | clear-cache | copy | terms | qa ...
#include "tools/db/accessreader.h"
#include "tools/db/cli.h"

#include <QCoreApplication>

#include <cstdio>

namespace {

// One row of the command table: the word typed, the function that gets the arguments after it, and
// its line in the help.
struct Command {
    const char* name;
    int (*run)(const QStringList&);
    const char* about;
};

// Both the help and the dispatch in main read this table, so a new row is enough to add a command;
// the help lists the rows in this order.
const Command commands[] = {
    {"import", tools::db::runImport,
     "add the words of Access, TBX, CSV or TSV files to a dictionary"},
    {"export", tools::db::runExport,
     "write a dictionary as TBX, CSV, TSV or a CAT tool's glossary"},
    {"lookup", tools::db::runLookup, "look a word up and show its translations"},
    {"convert", tools::db::runConvert,
     "turn an Access data.mdb into a Lexandor dictionary in its place"},
    {"check", tools::db::runCheck, "check a dictionary for damage and inconsistencies"},
    {"clear-cache", tools::db::runClearCache, "forget the word indexes saved for a quick start"},
    {"copy", tools::db::runCopy, "copy a dictionary between a file and a PostgreSQL database"},
    {"terms", tools::db::runTerms, "find every dictionary word of a text, inflected forms too"},
    {"qa", tools::db::runQa, "find the terms a translation does not translate as the dictionary"},
    {"edit", tools::db::runEdit, "correct a stored word"},
    {"remove", tools::db::runRemove, "remove a stored word from its concept"},
    {"move", tools::db::runMove, "move a stored word to another concept"},
};

void printHelp(std::FILE* to) {
    std::fprintf(to, "Usage: lexandor-db COMMAND [OPTIONS] ARGUMENTS\n\nCommands:\n");
    // The name column is 11 wide to fit "clear-cache", the longest name; a longer one would push
    // its description out of line.
    for (const Command& c : commands)
        std::fprintf(to, "  %-11s %s\n", c.name, c.about);
    std::fprintf(to, "\nEvery command but convert and clear-cache takes a dictionary file or a "
                     "PostgreSQL\ndatabase's URI (postgresql://host:port/database). lexandor-db "
                     "COMMAND --help tells\nmore. Exit codes: 0 done, 1 nothing found (lookup, "
                     "terms) or problems found\n(check, qa), 2 bad usage or bad input, 128 + the "
                     "signal's number (130, 143, 129)\nwhen SIGINT, SIGTERM or SIGHUP stopped an "
                     "import, export or copy.\n");
}

// The handler that was in place before main installed quietAfterLoss. It is null until then, and
// quietAfterLoss falls back to plain stderr whenever it is null.
QtMessageHandler g_previous = nullptr;

// Once a server connection is lost, Qt's PostgreSQL driver still tries to free each prepared
// statement and complains on stderr; the command's own one-line message already says what
// happened, so that note is dropped. Every other message goes on as before.
void quietAfterLoss(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    // Both the type and the start of the text must match, so the same text at another level, or
    // another warning, still gets through.
    if (type == QtWarningMsg && message.startsWith(QLatin1String("Unable to free statement:")))
        return;
    if (g_previous)
        g_previous(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(message));
}

} // namespace

int main(int argc, char* argv[]) {
    // Has to exist before app.arguments() is read below.
    QCoreApplication app(argc, argv);
    g_previous = qInstallMessageHandler(quietAfterLoss);
    QCoreApplication::setApplicationName(QStringLiteral("lexandor-db"));
    // Drops the program's own name, so the first entry is the command.
    const QStringList args = app.arguments().mid(1);
    // No command at all is bad usage: the help goes to stderr with exit code 2, whereas help asked
    // for goes to stdout with 0, so it can be piped.
    if (args.isEmpty()) {
        printHelp(stderr);
        return 2;
    }
    const QString name = args.first();
    if (name == QLatin1String("--help") || name == QLatin1String("-h") ||
        name == QLatin1String("help")) {
        printHelp(stdout);
        return 0;
    }
    // Tested before the table and not listed in it, so the help does not show this command, and it
    // runs without runGuarded, which wraps the commands of the table.
    if (name == tools::db::accessChildCommand()) // the Access reader's own process
        return tools::db::runAccessChild(args.mid(1));
    // Names must match exactly, letter case included; "Import" falls through to the error below.
    for (const Command& c : commands)
        if (name == QLatin1String(c.name))
            return tools::db::runGuarded(name, c.run, args.mid(1));
    std::fprintf(stderr, "lexandor-db: '%s' is not a command (see lexandor-db --help)\n",
                 qPrintable(name));
    return 2;
}
