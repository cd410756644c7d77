#pragma once

#include <QCommandLineParser>
#include <QString>
#include <QStringList>

namespace tools::db {

/// One command's command line: its options, its positional arguments and its help text.
class CommandLine final {
public:
    /// `usage`: the synopsis after "lexandor-db"; `about`: what the command does.
    CommandLine(const QString& command, const QString& usage, const QString& about);

    void addOption(const QCommandLineOption& option) { m_parser.addOption(option); }

    /// Parses `arguments` (without the program and command names). Returns false when --help
    /// was asked for (the help is then printed). Throws UsageError for unknown options or a
    /// wrong number of positional arguments (`min` to `max`, -1 for no limit).
    bool parse(const QStringList& arguments, int min, int max);

    bool isSet(const QString& name) const { return m_parser.isSet(name); }
    QString value(const QString& name) const { return m_parser.value(name); }
    QStringList values(const QString& name) const { return m_parser.values(name); }
    QStringList positional() const { return m_parser.positionalArguments(); }
    /// An option's value as a whole number within [min, max]. Throws UsageError.
    int number(const QString& name, int min, int max) const;
    /// A UsageError for this command: the message and where to find help.
    [[noreturn]] void fail(const QString& message) const;

private:
    QString m_command, m_usage, m_about;
    QCommandLineParser m_parser;
};

/// `text` as a terminal may show it: every control character (C0, DEL, C1: a word may hold
/// them, and they would move the cursor, clear the screen or set the window's title) as
/// "\xHH". Everything the commands print of words, names and messages goes through it.
QString printable(const QString& text);

/// `text` with the secrets a user may have typed into a dictionary's name (a libpq keyword/value
/// string's password=..., a URI's user:password@) masked. Every message goes through it.
QString withoutSecrets(const QString& text);

/// Fails with "there is no dictionary PATH" (and `hint`); a libpq keyword/value string
/// ("host=... dbname=...") is not echoed but answered with how to name a database.
[[noreturn]] void failNoDictionary(const QString& path, const QString& hint = {});

/// The commands; each returns the exit code.
int runImport(const QStringList& arguments);
int runExport(const QStringList& arguments);
int runLookup(const QStringList& arguments);
int runConvert(const QStringList& arguments);
int runCheck(const QStringList& arguments);
int runClearCache(const QStringList& arguments);
int runCopy(const QStringList& arguments);
int runTerms(const QStringList& arguments);
int runQa(const QStringList& arguments);
int runEdit(const QStringList& arguments);
int runRemove(const QStringList& arguments);
int runMove(const QStringList& arguments);

/// Runs a command, turning every failure into its one-line message on stderr and exit code 2;
/// a command stopped by a signal (see stop.h) ends with stoppedExitCode().
int runGuarded(const QString& command, int (*run)(const QStringList&), const QStringList& args);

} // namespace tools::db
