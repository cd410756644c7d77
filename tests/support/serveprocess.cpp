/*
 * Starts the server program as a child process and talks to it over plain HTTP. ServeProcess
 * returns from its constructor only once the child has printed its address, so the port it learned
 * can be passed straight to serveGet() and hitTotal(). runServeToEnd() instead waits for the child
 * to exit and reports its code. Both prepare the command through aim().
 */
#include "tests/support/serveprocess.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTcpSocket>

#include <stdexcept>

#include <signal.h>
#include <sys/prctl.h>

namespace {

// Aims `p` at lexandor-serve with `arguments` on port 0, through `runAs`.
void aim(QProcess& p, const QStringList& arguments, const QStringList& runAs) {
    // The first item of the joined list becomes the program: with an empty `runAs` that is the
    // server itself, otherwise the launcher, which gets the server's path as an argument.
    QStringList all =
        runAs + QStringList{qEnvironmentVariable("LEXANDOR_SERVE"), "--port", "0"} + arguments;
    p.setProgram(all.takeFirst());
    p.setArguments(all);
}

} // namespace

ServeProcess::ServeProcess(const QStringList& arguments, const QProcessEnvironment& environment,
                           const QStringList& runAs) {
    aim(m_process, arguments, runAs);
    m_process.setProcessEnvironment(environment);
    // Runs in the child before the program is loaded, and has the kernel send SIGTERM if the
    // parent dies without reaching the destructor.
    m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    m_process.start();
    if (!m_process.waitForStarted(10000))
        throw std::runtime_error("lexandor-serve does not start");
    const QRegularExpression address(QStringLiteral("http://127\\.0\\.0\\.1:(\\d+)/"));
    QByteArray output;
    QElapsedTimer t;
    t.start();
    // The address may arrive in pieces, so the output is gathered and searched as a whole each
    // time. The loop also ends when the child exits or after 120 seconds, leaving the port 0.
    while (m_port == 0 && t.elapsed() < 120000 && m_process.state() == QProcess::Running) {
        m_process.waitForReadyRead(200);
        output += m_process.readAllStandardOutput();
        const QRegularExpressionMatch m = address.match(QString::fromUtf8(output));
        if (m.hasMatch())
            m_port = static_cast<quint16>(m.captured(1).toUInt());
    }
    if (m_port == 0)
        throw std::runtime_error("lexandor-serve did not say where it listens: " +
                                 errors().toStdString());
}

ServeProcess::~ServeProcess() {
    if (m_process.state() == QProcess::NotRunning)
        return;
    // Asks first and waits up to 10 seconds for an orderly end before killing the process.
    m_process.terminate();
    if (!m_process.waitForFinished(10000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

// Reading drains the pipe, so the text is gathered in m_errors and every call returns all of it so
// far.
QString ServeProcess::errors() {
    m_errors += m_process.readAllStandardError();
    return QString::fromUtf8(m_errors);
}

std::unique_ptr<ServeProcess> startServe(const QStringList& arguments, QString* why,
                                         const QProcessEnvironment& environment,
                                         const QStringList& runAs) {
    try {
        return std::make_unique<ServeProcess>(arguments, environment, runAs);
    } catch (const std::exception& e) {
        *why = QString::fromUtf8(e.what());
        return nullptr;
    }
}

int runServeToEnd(const QStringList& arguments, QString* errors, const QStringList& runAs) {
    QProcess p;
    aim(p, arguments, runAs);
    p.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    p.start();
    const bool ended = p.waitForFinished(30000);
    if (!ended) {
        p.kill();
        p.waitForFinished(5000);
    }
    if (errors)
        *errors = QString::fromUtf8(p.readAllStandardError());
    // A crash or a run over 30 seconds gives -1, apart from any exit code of a normal end.
    return ended && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

QJsonObject ServeReply::json() const {
    return QJsonDocument::fromJson(body).object();
}

ServeReply serveGet(quint16 port, const QByteArray& target) {
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    ServeReply reply;
    if (!socket.waitForConnected(5000))
        return reply;
    // "Connection: close" makes the server hang up after its answer, which is how the loop below
    // knows the reply is complete.
    socket.write("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    QByteArray raw;
    QElapsedTimer t;
    t.start();
    while (socket.state() == QAbstractSocket::ConnectedState && t.elapsed() < 60000) {
        socket.waitForReadyRead(100);
        raw += socket.readAll();
    }
    // Takes what arrived together with the hang-up, after the last read in the loop.
    raw += socket.readAll();
    const qsizetype end = raw.indexOf("\r\n\r\n");
    if (end < 0)
        return reply;
    // "HTTP/1.1 200 OK" splits into three parts, the second being the status 200. The body starts
    // 4 bytes after `end`, past the blank line.
    const QList<QByteArray> status = raw.left(raw.indexOf("\r\n")).split(' ');
    reply.status = status.size() > 1 ? status[1].toInt() : 0;
    reply.body = raw.mid(end + 4);
    return reply;
}

// `query` must already be percent-encoded. -1 marks a failed request, while a JSON answer without
// "total" counts as 0.
int hitTotal(quint16 port, const QByteArray& query) {
    const ServeReply r = serveGet(port, "/api/search?" + query);
    return r.status == 200 ? r.json().value("total").toInt() : -1;
}
