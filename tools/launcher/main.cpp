// lexandor: starts Lexandor on the user's own dictionary, or hands a look-up to the one running.
//
// The working folder is $XDG_DATA_HOME/lexandor (~/.local/share/lexandor); the installed starter
// dictionary is copied there the first time, and never over a data.mdb that exists. A team's
// dictionary on a PostgreSQL server (--database) needs neither. Needs no display until it starts
// the window program (Lexandor, installed beside it).
#include "app/instance.h"
#include "store/error.h"
#include "store/serveraddress.h"
#include "tools/launcher/placement.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace {

// Printed to stdout by readCommandLine for --help. The option names, the language codes and the
// exit statuses are spelled out by hand here, so a change to the parser's options, to Languages or
// to the codes in Failure has to be repeated in this text.
const char* const HelpText =
    "Usage: lexandor [--workdir DIR | --dictionary PATH | --database URI] [--lookup TEXT "
    "[--lang CODE]]\n"
    "Starts Lexandor, the terminology dictionary of European Union affairs in English, German,\n"
    "French, Hungarian, Dutch and Polish, on your own copy of the dictionary.\n"
    "\n"
    "The working folder is $XDG_DATA_HOME/lexandor (by default ~/.local/share/lexandor). When it\n"
    "holds no data.mdb yet, the starter dictionary is copied there; an existing data.mdb holds\n"
    "your own words and is never replaced. One Lexandor runs per user and dictionary: started\n"
    "again, lexandor brings the running window to the front instead.\n"
    "\n"
    "Options:\n"
    "  --workdir DIR      use DIR as the working folder instead\n"
    "  --dictionary PATH  open the dictionary file PATH (nothing is copied)\n"
    "  --database URI     use the team's shared dictionary on a PostgreSQL server (nothing is\n"
    "                     copied): postgresql://host:port/database or\n"
    "                     postgresql:///database?service=NAME; the password comes from\n"
    "                     ~/.pgpass, PGPASSFILE or the service file, never from the URI\n"
    "  --lookup TEXT      look TEXT up: the window comes to the front (or starts) with TEXT in\n"
    "                     the search box of the language, its search flag pressed\n"
    "  --lang CODE        the language of --lookup: EN, DE, FR, HU, NL or PL (default: the\n"
    "                     language being searched, English at first)\n"
    "  -h, --help         show this help and exit\n"
    "  --version          show the version and exit\n"
    "\n"
    "Exit status: 0 when Lexandor runs or took the look-up, 1 on a failure, 2 on a wrong command\n"
    "line.\n";

// Upper case matters: readCommandLine raises the given code to upper case before comparing, so
// "de" matches "DE". The list also stands in the usage error for an unknown language.
const char* const Languages[] = {"EN", "DE", "FR", "HU", "NL", "PL"};

// Thrown to end the launcher with `code` as its exit status: 0 after --help or --version, 1 when
// something cannot be done, 2 for a wrong command line. It does not derive from std::exception, so
// handlers for that type let it pass and main needs its own.
struct Failure {
    int code;
    QString message;
};

// Goes to stderr, which leaves stdout to the output of --help and --version.
void say(const QString& message) {
    std::fprintf(stderr, "lexandor: %s\n", qPrintable(message));
}

// What the command line asks for, settled before any file is created or any process contacted.
// With --database, `workdir` and `dictionary` stay empty, and the later steps test `database` to
// skip the work on folders.
struct Plan {
    QString workdir;
    QString dictionary;         // absolute path of the file Lexandor opens
    bool ownDictionary = false; // --dictionary: nothing is copied, the file is named to Lexandor
    QString database;           // --database: the URI, handed to Lexandor as it was given
    QString instanceKey;        // what names the running Lexandor: the file, or the database
    app::instance::Request request;
};

// Turns the arguments into a Plan or throws Failure. The checks run from the general to the
// particular: syntax, help and version, stray arguments, options that exclude each other, the
// look-up, and last the one source of the dictionary, where each of the three branches returns its
// own plan.
Plan readCommandLine(const QStringList& arguments) {
    QCommandLineParser parser;
    // The descriptions are left empty because the parser's generated help is not used; HelpText
    // takes its place.
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QString());
    const QCommandLineOption version(QStringLiteral("version"), QString());
    const QCommandLineOption workdir(QStringLiteral("workdir"), QString(), QStringLiteral("DIR"));
    const QCommandLineOption dictionary(QStringLiteral("dictionary"), QString(),
                                        QStringLiteral("PATH"));
    const QCommandLineOption database(QStringLiteral("database"), QString(), QStringLiteral("URI"));
    const QCommandLineOption lookup(QStringLiteral("lookup"), QString(), QStringLiteral("TEXT"));
    const QCommandLineOption lang(QStringLiteral("lang"), QString(), QStringLiteral("CODE"));
    parser.addOptions({help, version, workdir, dictionary, database, lookup, lang});
    // Errors in the command line itself share status 2 and the hint at --help; a well-formed
    // command line naming a missing file gets status 1 instead.
    const auto usage = [](const QString& message) {
        return Failure{2, message + QStringLiteral(" (see lexandor --help)")};
    };
    // parse() reports an error back, where process() would print its own message and exit,
    // bypassing the exit statuses promised in HelpText.
    if (!parser.parse(arguments))
        throw usage(parser.errorText());
    // Tested before the rules on combinations, so that "lexandor --help stray" still shows the
    // help. An unknown option has already failed in parse() by then.
    if (parser.isSet(help)) {
        std::fputs(HelpText, stdout);
        throw Failure{0, {}};
    }
    if (parser.isSet(version)) {
        std::printf("lexandor %s\n", LEXANDOR_VERSION);
        throw Failure{0, {}};
    }
    if (!parser.positionalArguments().isEmpty())
        throw usage(QStringLiteral("unexpected argument %1; a look-up is --lookup TEXT")
                        .arg(parser.positionalArguments().first()));
    if (parser.isSet(workdir) && parser.isSet(dictionary))
        throw usage(QStringLiteral("--workdir and --dictionary exclude each other"));
    if (parser.isSet(database) && (parser.isSet(workdir) || parser.isSet(dictionary)))
        throw usage(QStringLiteral("--database names the dictionary on a server: give it without "
                                   "--%1")
                        .arg(parser.isSet(workdir) ? QStringLiteral("workdir")
                                                   : QStringLiteral("dictionary")));
    if (parser.isSet(lang) && !parser.isSet(lookup))
        throw usage(QStringLiteral("--lang names the language of --lookup"));

    Plan plan;
    // Kept apart from the text, because --lookup with an empty TEXT is still a look-up, while an
    // absent --lookup gives an empty text too.
    plan.request.lookup = parser.isSet(lookup);
    plan.request.text = parser.value(lookup);
    plan.request.language = parser.value(lang).toUpper();
    // Without the isSet test a missing --lang, whose value is empty, would be refused as unknown.
    // An explicit empty code matches nothing in the list and is refused.
    if (parser.isSet(lang) &&
        std::none_of(std::begin(Languages), std::end(Languages), [&](const char* code) {
            return plan.request.language == QLatin1String(code);
        }))
        throw usage(QStringLiteral("unknown language %1: use EN, DE, FR, HU, NL or PL")
                        .arg(parser.value(lang)));
    // The desktop's leave to bring a window forward (Wayland, then X11 startup notification).
    plan.request.activationToken = qgetenv("XDG_ACTIVATION_TOKEN");
    // A variable that is set but empty counts as absent, so the second one is tried then as well.
    if (plan.request.activationToken.isEmpty())
        plan.request.activationToken = qgetenv("DESKTOP_STARTUP_ID");

    if (parser.isSet(database)) {
        plan.database = parser.value(database);
        try {
            // The same name of the database as Lexandor's own, so a later start finds it.
            plan.instanceKey = store::ServerAddress::parse(plan.database).key();
        } catch (const store::Error& e) { // the message never repeats the URI (or a password)
            // A bad URI is a mistake in the command line, so it ends with status 2.
            throw usage(e.message());
        }
        return plan;
    }
    if (parser.isSet(dictionary)) {
        const QFileInfo file(parser.value(dictionary));
        // isFile() follows links and is false for folders, so a link to a dictionary is accepted
        // and a folder is not.
        if (!file.isFile())
            throw Failure{1, QStringLiteral("there is no dictionary file %1").arg(file.filePath())};
        // Made absolute while the current folder is still the user's: startProgram changes to
        // `workdir` before it starts the window program, and a relative "dicts/a.mdb" would then
        // be looked for in "dicts/dicts".
        plan.dictionary = file.absoluteFilePath();
        plan.workdir = file.absolutePath();
        plan.ownDictionary = true;
        plan.instanceKey = plan.dictionary;
        return plan;
    }
    // A relative DIR is resolved against the current folder here, which makes `dictionary` and the
    // instance key below independent of where the launcher was started.
    plan.workdir = parser.isSet(workdir)
                       ? QDir(parser.value(workdir)).absolutePath()
                       : QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                             QStringLiteral("/lexandor");
    plan.dictionary = QDir(plan.workdir).filePath(QStringLiteral("data.mdb"));
    plan.instanceKey = plan.dictionary;
    return plan;
}

// Asks the system without opening or changing the file. A path that does not exist counts as not
// writable.
bool writable(const QString& path) {
    return ::access(QFile::encodeName(path).constData(), W_OK) == 0;
}

// The working folder with a dictionary in it: the starter copied there the first time.
void prepareWorkdir(const Plan& plan, const QString& starter) {
    // mkpath() makes missing parent folders too and succeeds when the folder is already there.
    if (!QDir().mkpath(plan.workdir))
        throw Failure{1, QStringLiteral("cannot create the data folder %1: %2")
                             .arg(plan.workdir, QString::fromLocal8Bit(std::strerror(errno)))};
    // A dangling link at data.mdb counts as something, so it is left alone. The starter is looked
    // for only inside this branch: a user who has a dictionary can do without it.
    if (!tools::launcher::somethingAt(plan.dictionary)) {
        if (!QFileInfo(starter).isFile())
            throw Failure{1, QStringLiteral("%1 holds no data.mdb and there is no starter "
                                            "dictionary at %2 to copy there; name a dictionary "
                                            "with --dictionary PATH")
                                 .arg(plan.workdir, starter)};
        // Tested ahead of the copy, which needs to create a temporary file in this folder, so that
        // the message can name the ways out.
        if (!writable(plan.workdir))
            throw Failure{1, QStringLiteral("the data folder %1 is not writable, so the starter "
                                            "dictionary cannot be copied there; make it writable "
                                            "or choose another folder with --workdir DIR")
                                 .arg(plan.workdir)};
        try {
            // False means a data.mdb appeared since the test above; that file is kept, nothing is
            // announced, and the start goes on with it.
            if (tools::launcher::placeStarter(starter, plan.dictionary))
                say(QStringLiteral("starter dictionary copied to %1").arg(plan.dictionary));
        } catch (const std::exception& e) {
            throw Failure{1, QStringLiteral("cannot copy the starter dictionary to %1: %2")
                                 .arg(plan.dictionary, QString::fromLocal8Bit(e.what()))};
        }
    }
    // Words are added through a journal beside the file: both must be writable.
    if (!writable(plan.workdir) || !writable(plan.dictionary))
        say(QStringLiteral("%1 is not writable: you can look words up, but the enlargement window "
                           "cannot add any")
                .arg(writable(plan.workdir) ? plan.dictionary : plan.workdir));
}

// Replaces this process with the window program, in the working folder (on a server's
// dictionary, in the folder it was started in: no file of it is read).
[[noreturn]] void startProgram(const Plan& plan, const QString& program) {
    // The database test comes first because `workdir` is empty then, and chdir to an empty path
    // fails.
    if (plan.database.isEmpty() && ::chdir(QFile::encodeName(plan.workdir).constData()) != 0)
        throw Failure{1, QStringLiteral("cannot enter %1: %2")
                             .arg(plan.workdir, QString::fromLocal8Bit(std::strerror(errno)))};
    // The first entry is the program's own name, argv[0] by convention; the options follow it.
    QList<QByteArray> arguments{"Lexandor"};
    // For a working folder no path is passed: the current folder set above is all that points the
    // program to data.mdb.
    if (plan.ownDictionary)
        arguments << "--dictionary" << QFile::encodeName(plan.dictionary);
    if (!plan.database.isEmpty())
        arguments << "--database" << plan.database.toUtf8();
    if (plan.request.lookup) {
        // Joined with "=" into one argument, so that a text beginning with a dash, such as "-ism",
        // is not read as an option. "--lookup haus --lang de" is handed on as "--lookup=haus",
        // "--lang", "DE".
        arguments << "--lookup=" + plan.request.text.toUtf8();
        if (!plan.request.language.isEmpty())
            arguments << "--lang" << plan.request.language.toUtf8();
    }
    // These pointers lead into the byte arrays of `arguments`, which must stay alive and unchanged
    // until execv.
    std::vector<char*> argv;
    for (QByteArray& argument : arguments)
        argv.push_back(argument.data());
    // execv finds the end of the list by this null pointer.
    argv.push_back(nullptr);
    const QByteArray path = QFile::encodeName(program);
    ::execv(path.constData(), argv.data());
    // Reached only when execv failed, since on success it does not return.
    throw Failure{1, QStringLiteral("cannot start %1: %2")
                         .arg(program, QString::fromLocal8Bit(std::strerror(errno)))};
}

// The dictionary is put in place first, then a running Lexandor is asked, and only if none takes
// the request does this process become the window program. The request is sent without --lookup
// too, which is how a second start brings the window forward.
int run(const QStringList& arguments) {
    const Plan plan = readCommandLine(arguments);
    const QString here = QCoreApplication::applicationDirPath();
    if (!plan.ownDictionary && plan.database.isEmpty())
        prepareWorkdir(plan,
                       QDir::cleanPath(here + QStringLiteral("/" LEXANDOR_STARTER_FROM_BINDIR)));
    try {
        if (app::instance::send(app::instance::serverName(plan.instanceKey), plan.request, 2000))
            return 0; // the running Lexandor took it
    } catch (const std::exception& e) {
        // Not fatal: failing to reach another instance falls through to an ordinary start.
        say(QStringLiteral("cannot reach a running Lexandor (%1); starting one")
                .arg(QString::fromLocal8Bit(e.what())));
    }
    startProgram(plan, here + QStringLiteral("/Lexandor"));
}

} // namespace

// The application object must exist before run, which asks it for the arguments and for the folder
// of the executable, where the window program and the starter's relative path begin.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    try {
        return run(QCoreApplication::arguments());
    } catch (const Failure& failure) {
        // Empty after --help and --version, which have already printed their output.
        if (!failure.message.isEmpty())
            say(failure.message);
        return failure.code;
    } catch (const std::exception& e) {
        say(QString::fromLocal8Bit(e.what()));
        return 1;
    }
}
