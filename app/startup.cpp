/*
 * Takes a start of the program to one of two ends: its request is handed to a program already
 * running on the same dictionary, or the windows open and the event loop runs. run() leads: it
 * parses the options, passes the dictionary file and the database override to the store, and
 * derives the socket name from the dictionary they lead to. Both settings must be in place before
 * the first connection is made, because that connection decides the name. Lookups from this
 * command line and from later starts both end in answer().
 */
#include "app/startup.h"

#include "app/program.h"
#include "lookup/tform1.h"
#include "shell/guard.h"
#include "shell/windows.h"
#include "store/connection.h"
#include "store/language.h"
#include "store/serveraddress.h"
#include "terms/selection.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDeadlineTimer>
#include <QDir>
#include <QIcon>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace app::startup {
namespace {

const char* const HelpText =
    "Usage: Lexandor [--dictionary PATH | --database URI] [--lookup TEXT [--lang CODE]]\n"
    "The Lexandor window: a terminology dictionary of European Union affairs in English, German,\n"
    "French, Hungarian, Dutch and Polish, on the file data.mdb in the working directory.\n"
    "Desktop users start it through the launcher `lexandor`, which keeps a dictionary of their "
    "own.\n"
    "\n"
    "One window per user and dictionary file: started again on the same file, the program brings\n"
    "the running window to the front and hands it the lookup instead.\n"
    "\n"
    "Options:\n"
    "  --dictionary PATH  open the dictionary file PATH instead of ./data.mdb\n"
    "  --database URI     use the team's shared dictionary on a PostgreSQL server:\n"
    "                     postgresql://host:port/database or postgresql:///database?service=NAME\n"
    "                     (as `database = URI` in lexandor.conf in the working directory does);\n"
    "                     the password comes from ~/.pgpass, PGPASSFILE or the service file\n"
    "  --lookup TEXT      look TEXT up: press the search flag of the language and put TEXT into\n"
    "                     its search box (of a sentence, the longest dictionary word in it)\n"
    "  --lang CODE        the language of --lookup: EN, DE, FR, HU, NL or PL (default: the\n"
    "                     language being searched, English at first)\n"
    "  -h, --help         show this help and exit\n"
    "  --version          show the version and exit\n";

// How long a later start waits for the running program to take its request.
constexpr int HandOverMs = 5000;

void warn(const QString& message) {
    std::fprintf(stderr, "Lexandor: %s\n", qPrintable(message));
}

// Hands the request to the program holding the name; it may be just starting, so ask again
// for a while.
bool handOver(const QString& name, const instance::Request& request) {
    // The deadline is looked at between tries, so a try begun just before 5000 ms may still run
    // its own 1000 ms. The pause below keeps a send that fails at once from turning into a busy
    // loop.
    const QDeadlineTimer deadline(HandOverMs);
    while (!deadline.hasExpired()) {
        if (instance::send(name, request, 1000))
            return true;
        QThread::msleep(100);
    }
    return false;
}

} // namespace

// Compares whole arguments in the order given, so the first match decides what is printed. The
// caller ends the program with the returned 0; nullopt means the start goes on.
std::optional<int> answerInformation(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const QByteArray argument(argv[i]);
        if (argument == "--help" || argument == "-h") {
            std::fputs(HelpText, stdout);
            return 0;
        }
        if (argument == "--version") {
            std::printf("Lexandor %s\n", LEXANDOR_VERSION);
            return 0;
        }
    }
    return std::nullopt;
}

// Uses QCommandLineParser::parse(), which reports a bad option through its return value, where
// process() would print and exit by itself. Each failure therefore reaches run() as a UsageError.
// The descriptions stay empty because HelpText is the help that is shown.
Options parse(const QStringList& arguments) {
    QCommandLineParser parser;
    const QCommandLineOption dictionary(QStringLiteral("dictionary"), QString(),
                                        QStringLiteral("PATH"));
    const QCommandLineOption database(QStringLiteral("database"), QString(), QStringLiteral("URI"));
    const QCommandLineOption lookup(QStringLiteral("lookup"), QString(), QStringLiteral("TEXT"));
    const QCommandLineOption lang(QStringLiteral("lang"), QString(), QStringLiteral("CODE"));
    parser.addOptions({dictionary, database, lookup, lang});
    if (!parser.parse(arguments))
        throw UsageError(parser.errorText().toStdString());
    if (!parser.positionalArguments().isEmpty())
        throw UsageError("unexpected argument " +
                         parser.positionalArguments().first().toStdString());
    Options options;
    options.dictionary = parser.value(dictionary);
    options.database = parser.value(database);
    if (parser.isSet(dictionary) && parser.isSet(database))
        throw UsageError("--dictionary and --database each name the dictionary: give one");
    // Being given decides, not the text: --lookup "" is still a lookup, with an empty text.
    options.request.lookup = parser.isSet(lookup);
    options.request.text = parser.value(lookup);
    options.request.language = parser.value(lang);
    if (parser.isSet(lang) && !options.request.lookup)
        throw UsageError("--lang names the language of --lookup");
    // Checked before the request can be handed over, so a wrong code ends this start with exit
    // code 2 instead of raising an error box in the running program.
    if (parser.isSet(lang) && !store::findLanguage(options.request.language))
        throw UsageError("unknown language " + options.request.language.toStdString() +
                         ": use EN, DE, FR, HU, NL or PL");
    return options;
}

// Each return below leaves the lambda, not just a branch of it. The window is shown before the
// language is checked and the text looked up, so a failing lookup still leaves the window in
// front.
void answer(Program& program, const instance::Request& request) {
    shell::guard([&] {
        // Wayland lets a window come forward only with the token the desktop gave the start.
        if (!request.activationToken.isEmpty() &&
            QGuiApplication::platformName() == QLatin1String("wayland"))
            qputenv("XDG_ACTIVATION_TOKEN", request.activationToken);
        lookup::TForm1& form = program.mainWindow();
        shell::showWindow(&form);
        if (!request.lookup)
            return;
        // A null result has two meanings, told apart below: a code that is not empty is unknown
        // and throws, while an empty one falls back to the language being searched, or to English
        // when there is none.
        const store::Language* l = store::findLanguage(request.language);
        if (!l && !request.language.isEmpty())
            throw std::runtime_error("There is no language " + request.language.toStdString());
        if (!l)
            l = form.searchLanguage() ? form.searchLanguage()
                                      : &store::language(store::LanguageCode::EN);
        // A selection from another program may span lines: look up its words, or of a
        // sentence the longest dictionary word in it.
        const QString text = request.text.simplified();
        store::Connection connection(QStringLiteral("selection"));
        const QString term = terms::longestTermIn(connection, *l, text);
        // When no dictionary word is found in the text, the whole of it, with its white space
        // simplified, goes to the search.
        form.LookUp(*l, term.isEmpty() ? text : term);
    });
}

// Exit codes: 2 for a command line that cannot be followed, 0 after a successful hand-over,
// otherwise what the event loop returns.
int run() {
    Options options;
    try {
        options = parse(QCoreApplication::arguments());
    } catch (const UsageError& e) {
        warn(QString::fromUtf8(e.what()) + QStringLiteral(" (see Lexandor --help)"));
        return 2;
    }
    store::Connection::setFileName(options.dictionary);
    try {
        store::setDatabaseOverride(options.database);
    } catch (const std::exception& e) { // a password on the command line: refused, not shown
        warn(QString::fromUtf8(e.what()));
        return 2;
    }
    Program::prepareApplication();
    // The desktop ties the windows to the menu entry and its icon by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral(LEXANDOR_APP_ID));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral(LEXANDOR_APP_ID)));

    // Stays null when no socket name can be made, and is reset when the start fails or the other
    // program does not answer. The program then opens its window without taking requests from
    // later starts.
    std::unique_ptr<instance::Server> server;
    try {
        // One window per user and dictionary, on a file or on a server.
        const store::Connection probe(QStringLiteral("probe"));
        const std::optional<store::ServerAddress> database = probe.server();
        // A relative file name is made absolute first: data.mdb started in /a and /a/data.mdb
        // started elsewhere must give the same name, or two windows would open on one file.
        const QString dictionary =
            database ? database->key()
                     : QDir::current().absoluteFilePath(store::Connection::fileName());
        server = std::make_unique<instance::Server>(instance::serverName(dictionary));
    } catch (const std::exception& e) {
        warn(QStringLiteral("running without a look-up socket: %1")
                 .arg(QString::fromUtf8(e.what())));
    }
    if (server) {
        switch (server->start()) {
        case instance::Server::Start::Listening:
            break;
        case instance::Server::Start::OtherRunning:
            // Returns before Program is constructed, so a start that hands over its request shows
            // no window of its own.
            if (handOver(server->name(), options.request))
                return 0;
            warn(QStringLiteral("the Lexandor already running on this dictionary does not answer; "
                                "opening another window"));
            server.reset();
            break;
        case instance::Server::Start::Failed:
            warn(QStringLiteral("running without a look-up socket: %1").arg(server->errorString()));
            server.reset();
            break;
        }
    }

    // Declared after the server, so the windows are destroyed first. The lambda below holds a
    // reference to them, which is sound because requests are delivered from the event loop, and
    // that has ended by then.
    Program program;
    if (server)
        QObject::connect(
            server.get(), &instance::Server::requested,
            [&program](const instance::Request& request) { answer(program, request); });
    program.showMainWindow();
    // The zero timer puts the lookup off until the event loop runs, after the window was shown.
    // Capturing by reference works because both locals outlive exec().
    if (options.request.lookup)
        QTimer::singleShot(0, [&] { answer(program, options.request); });
    return QApplication::exec();
}

} // namespace app::startup
