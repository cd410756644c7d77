#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <memory>

/// One run of the built lexandor-serve (`LEXANDOR_SERVE`) on port 0, stopped and waited for when
/// this goes (and with the test, should it die first).
class ServeProcess final {
public:
    /// Starts it with `arguments` (the dictionary or --database URI among them) and waits until
    /// it says where it listens. Throws std::runtime_error with its messages when it does not.
    /// `runAs`: a command that runs it (such as setpriv as another user), the server's path and
    /// arguments after it.
    explicit ServeProcess(
        const QStringList& arguments,
        const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment(),
        const QStringList& runAs = {});
    ~ServeProcess();
    ServeProcess(const ServeProcess&) = delete;
    ServeProcess& operator=(const ServeProcess&) = delete;

    quint16 port() const { return m_port; }
    bool running() const { return m_process.state() == QProcess::Running; }
    /// What it wrote to its standard error so far.
    QString errors();

private:
    QProcess m_process;
    QByteArray m_errors;
    quint16 m_port = 0;
};

/// A ServeProcess, or nullptr when it did not start (`why` then holds its messages).
std::unique_ptr<ServeProcess>
startServe(const QStringList& arguments, QString* why,
           const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment(),
           const QStringList& runAs = {});

/// Runs lexandor-serve with `arguments` to its end (at most 30 s): the exit code (-1 when it
/// crashed or was still running) and its standard error.
int runServeToEnd(const QStringList& arguments, QString* errors, const QStringList& runAs = {});

/// One answer of the server.
struct ServeReply {
    int status = 0; ///< 0 when no answer came
    QByteArray body;
    QJsonObject json() const;
};

/// A GET of `target` on a connection of its own.
ServeReply serveGet(quint16 port, const QByteArray& target);

/// The total of hits of /api/search for `query` ("q=...&lang=..."); -1 when the answer is no 200.
int hitTotal(quint16 port, const QByteArray& query);
