/*
 * Parses a command's arguments, makes text fit for a terminal and turns failures into exit codes.
 * A command builds a CommandLine, adds its options, calls parse() and reads values only after
 * that; a wrong argument leaves through fail() as a UsageError. runGuarded() wraps the whole
 * command, catches what it throws and prints one line on stderr.
 */
#include "tools/db/cli.h"

#include "tools/db/errors.h"
#include "tools/db/stop.h"

#include "store/error.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cstdio>

namespace tools::db {

CommandLine::CommandLine(const QString& command, const QString& usage, const QString& about)
    : m_command(command), m_usage(usage), m_about(about) {
    // With this mode -help means --help instead of the letters h, e, l and p.
    m_parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    m_parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    m_parser.addOption(QCommandLineOption({QStringLiteral("h"), QStringLiteral("help")},
                                          QStringLiteral("Show this help and exit.")));
}

bool CommandLine::parse(const QStringList& arguments, int min, int max) {
    // QCommandLineParser takes the first entry for the program's name and skips it; without the
    // one put in front here, the first real argument would be lost.
    if (!m_parser.parse(QStringList{QStringLiteral("lexandor-db")} + arguments))
        fail(m_parser.errorText());
    // Help is tested before the count of positional arguments, so "check --help" works without a
    // DICTIONARY.
    if (m_parser.isSet(QStringLiteral("help"))) {
        QString help = m_parser.helpText();
        // Qt's first line names the program only; ours shows the whole synopsis.
        help = help.mid(help.indexOf(u'\n') + 1);
        std::printf("Usage: lexandor-db %s\n\n%s\n\n%s", qPrintable(m_usage), qPrintable(m_about),
                    qPrintable(help.trimmed() + u'\n'));
        return false;
    }
    const qsizetype n = m_parser.positionalArguments().size();
    if (n < min || (max >= 0 && n > max))
        fail(QStringLiteral("expects %1").arg(m_usage));
    return true;
}

// Both bounds are allowed values. Text that is no number, an empty value included, fails like one
// out of range.
int CommandLine::number(const QString& name, int min, int max) const {
    bool ok = false;
    const int n = m_parser.value(name).toInt(&ok);
    if (!ok || n < min || n > max)
        fail(QStringLiteral("--%1 takes a whole number from %2 to %3, not '%4'")
                 .arg(name)
                 .arg(min)
                 .arg(max)
                 .arg(m_parser.value(name)));
    return n;
}

// The two-argument arg() fills both places in one pass, so a "%1" typed by the user inside the
// message stays as it is.
void CommandLine::fail(const QString& message) const {
    throw UsageError(QStringLiteral("%1: %2 (see lexandor-db %1 --help)").arg(m_command, message));
}

QString printable(const QString& text) {
    const auto control = [](QChar c) { return c.category() == QChar::Other_Control; };
    if (std::none_of(text.begin(), text.end(), control))
        return text;
    QString shown;
    shown.reserve(text.size() + 8);
    for (const QChar c : text)
        if (control(c))
            shown += QStringLiteral("\\x") +
                     QString::number(c.unicode(), 16).toUpper().rightJustified(2, u'0');
        else
            shown += c;
    return shown;
}

QString withoutSecrets(const QString& text) {
    // The closing quote is optional, so an unfinished quoted password is masked to the end of the
    // text.
    static const QRegularExpression keyword(
        QStringLiteral("(\\bpassword\\s*=\\s*)('(?:[^'\\\\]|\\\\.)*'?|\\S*)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression userInfo(QStringLiteral("(://[^/@:\\s]*:)[^/@\\s]*@"));
    QString shown = text;
    shown.replace(keyword, QStringLiteral("\\1***")).replace(userInfo, QStringLiteral("\\1***@"));
    return shown;
}

void failNoDictionary(const QString& path, const QString& hint) {
    static const QRegularExpression keywords(QStringLiteral("^\\s*[A-Za-z_]+\\s*="));
    if (keywords.match(path).hasMatch() && !QFileInfo(path).isFile())
        throw Failure(QStringLiteral("there is no dictionary file of that name, and a connection "
                                     "string of keywords is not taken: name a database as "
                                     "postgresql://host:port/database (the password comes from "
                                     "~/.pgpass, PGPASSFILE or the service file)"));
    throw Failure(QStringLiteral("there is no dictionary %1%2").arg(path, hint));
}

int runGuarded(const QString& command, int (*run)(const QStringList&), const QStringList& args) {
    const QString prefix = QStringLiteral("lexandor-db %1: ").arg(command);
    QString message;
    try {
        return run(args);
    } catch (const UsageError& e) {
        // No command prefix here, because CommandLine::fail() has already put the command's name
        // into the message.
        message = QStringLiteral("lexandor-db: ") + e.message();
    } catch (const Failure& e) {
        message = prefix + e.message();
    } catch (const store::Error& e) {
        message = prefix + e.message();
    } catch (const std::exception& e) {
        message = prefix + QString::fromLocal8Bit(e.what());
    }
    // A signal also ends what it interrupted some other way (the Access reader's process, say):
    // the signal is what the user hears of.
    if (const int signal = stopSignal()) {
        std::fprintf(stderr, "%s\n", qPrintable(printable(prefix + Stopped(signal).message())));
        return stoppedExitCode(signal);
    }
    // The store's word for a window, which connects again at the user's next step; a command
    // has ended by then.
    message.replace(QLatin1String("; Lexandor connects again at the next step"), QString());
    // Masking comes before escaping: a control character turned into \xHH would no longer be white
    // space that ends a password.
    std::fprintf(stderr, "%s\n", qPrintable(printable(withoutSecrets(message))));
    return 2;
}

} // namespace tools::db
