/*
 * Runs a program in a child process on a pseudo terminal and gathers what it writes in m_output.
 * The constructor forks; waitFor() and finish() then take the output in through readSome(), in
 * slices of 10 ms, so that a deadline is noticed soon after it passes. Once finish() has reaped
 * the child, m_ended keeps signal() and the destructor from using a pid that may belong to another
 * process by then.
 */
#include "tests/support/terminal.h"

#include <QDeadlineTimer>
#include <QFile>

#include <csignal>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

TerminalRun::TerminalRun(const QStringList& arguments, const QString& dir, const QString& program) {
    // Everything the child needs is made before the fork: after it only exec may run.
    const QByteArray path = QFile::encodeName(qEnvironmentVariable(program.toLatin1().constData()));
    const QByteArray where = QFile::encodeName(dir);
    std::vector<QByteArray> args{path};
    for (const QString& a : arguments)
        args.push_back(a.toUtf8());
    std::vector<char*> argv;
    for (QByteArray& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    struct winsize size = {24, 100, 0, 0};
    m_pid = forkpty(&m_master, nullptr, nullptr, &size);
    if (m_pid == 0) {
        if (chdir(where.constData()) == 0)
            execv(path.constData(), argv.data());
        // _exit() skips the exit handlers and stdio buffers the child copied from the test.
        _exit(127);
    }
}

TerminalRun::~TerminalRun() {
    if (m_pid > 0 && !m_ended) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
    if (m_master >= 0)
        close(m_master);
}

bool TerminalRun::readSome(int ms) {
    pollfd p{m_master, POLLIN, 0};
    if (poll(&p, 1, ms) <= 0)
        return true;
    char buffer[4096];
    const ssize_t n = read(m_master, buffer, sizeof buffer);
    if (n <= 0)
        return false; // the program and every process holding the terminal are gone
    m_output.append(buffer, n);
    return true;
}

QRegularExpressionMatch TerminalRun::waitFor(const QRegularExpression& pattern, int ms) {
    const QDeadlineTimer deadline(ms);
    for (;;) {
        // The whole output is matched again, as a match may span two reads.
        QRegularExpressionMatch m = pattern.match(output());
        if (m.hasMatch() || deadline.hasExpired() || !readSome(10))
            return m.hasMatch() ? m : pattern.match(output());
    }
}

void TerminalRun::signal(int number) {
    if (m_pid > 0 && !m_ended)
        kill(m_pid, number);
}

int TerminalRun::finish(int ms) {
    const QDeadlineTimer deadline(ms);
    while (!m_ended && !deadline.hasExpired()) {
        // Reading goes on during the wait: a program that fills the terminal's buffer would block
        // and not end.
        readSome(10);
        if (waitpid(m_pid, &m_status, WNOHANG) == m_pid)
            m_ended = true;
    }
    if (!m_ended)
        return -1000;
    for (;;) { // what is still in the terminal
        pollfd p{m_master, POLLIN, 0};
        if (poll(&p, 1, 0) <= 0 || !readSome(0))
            break;
    }
    return WIFEXITED(m_status) ? WEXITSTATUS(m_status) : -WTERMSIG(m_status);
}
