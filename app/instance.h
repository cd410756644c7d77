#pragma once

#include <QByteArray>
#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class QLocalServer;
class QLocalSocket;

// One program per user and dictionary file: the first one started on a file answers on a local
// socket, and every later start hands it its request (come to the front, look a text up) instead
// of opening a second window on the same file. Qt Core and Network only: the launcher uses it too.
namespace app::instance {

/// What a start asks of the running program.
struct Request {
    bool lookup = false;        ///< false: only come to the front
    QString text;               ///< the text to look up
    QString language;           ///< its language's code ("HU"); empty: the language being searched
    QByteArray activationToken; ///< the desktop's leave to bring a window to the front

    QByteArray encode() const;
    /// The request in one line of text; nothing for a line that holds none.
    static std::optional<Request> decode(const QByteArray& line);
};

/// The socket of the program on a dictionary file for this user: a file in the user's private
/// runtime folder, named by a digest of the user and the file's canonical path. Throws
/// std::runtime_error when no private folder can be had.
QString serverName(const QString& dictionaryPath);

/// Hands a request to the program listening on `name`; false when none takes it within
/// `timeoutMs` (none is running, or it does not answer).
bool send(const QString& name, const Request& request, int timeoutMs);

/// The running program's side: holds a lock on its name for its whole life and answers.
class Server final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Server)

public:
    explicit Server(QString name, QObject* parent = nullptr);
    ~Server() override;

    enum class Start { Listening, OtherRunning, Failed };
    /// Takes the lock and listens. OtherRunning: another program holds the name (hand it the
    /// request). Failed: neither (errorString() says why); the program then runs on its own.
    Start start();
    QString name() const { return m_name; }
    QString errorString() const { return m_error; }

signals:
    /// A request from a later start, delivered from the event loop once its sender has its answer.
    void requested(const app::instance::Request& request);

private:
    void onNewConnection();
    void onReadyRead(QLocalSocket* socket);

    QString m_name;
    QLockFile m_lock;
    std::unique_ptr<QLocalServer> m_server;
    QString m_error;
};

} // namespace app::instance
