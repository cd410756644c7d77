#pragma once

#include <QByteArray>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <sys/types.h>

/// A program run as from a terminal window: its standard input, output and error on a pseudo
/// terminal of its own, what it writes there read by the test. Killed if still running when
/// this goes.
class TerminalRun final {
public:
    /// Starts the program an environment variable names (as runDb()) with `arguments` in `dir`.
    TerminalRun(const QStringList& arguments, const QString& dir,
                const QString& program = QStringLiteral("LEXANDOR_DB"));
    ~TerminalRun();
    TerminalRun(const TerminalRun&) = delete;
    TerminalRun& operator=(const TerminalRun&) = delete;

    bool started() const { return m_pid > 0; }
    /// Reads until `pattern` matches what was written since the start (its first match then,
    /// else empty) or the program ends or `ms` pass.
    QRegularExpressionMatch waitFor(const QRegularExpression& pattern, int ms);
    void signal(int number);
    /// Waits up to `ms` for the end: the exit code; -N when signal N ended it; -1000 when it
    /// did not end (it is killed then).
    int finish(int ms);
    /// Everything written so far.
    QString output() const { return QString::fromUtf8(m_output); }

private:
    bool readSome(int ms); // false once the terminal is closed
    pid_t m_pid = -1;
    int m_master = -1;
    QByteArray m_output;
    int m_status = 0;
    bool m_ended = false;
};
