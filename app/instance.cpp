/*
 * Lets one program per user and dictionary own a local socket, and later starts pass it a request.
 * Both sides work out the same socket path from the dictionary's path, so they meet without any
 * other arrangement. The sender writes one line of JSON and waits for a short answer; the server
 * decodes the line, answers, and only then passes the request on. The lock, not the socket file,
 * decides who owns the name, so it must be held before that file is touched.
 */
#include "app/instance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace app::instance {
namespace {

// A request is one line; anything longer is no request of ours.
constexpr qint64 MaxRequestBytes = 1 << 20;

// lstat() looks at the entry itself, so a symbolic link fails S_ISDIR even when it leads to a
// private folder. No bit for group or others may be set: 0700 & 077 is 0 and passes, 0750 & 077 is
// 050 and fails.
bool isPrivateFolder(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
           st.st_uid == ::getuid() && (st.st_mode & 077) == 0;
}

// The user's runtime folder, or a private folder of ours in the temporary folder: nobody else
// may create, replace or listen on our socket.
QString runtimeFolder() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (QDir::isAbsolutePath(runtime) && isPrivateFolder(runtime))
        return runtime;
    const QString own = QDir::tempPath() + QStringLiteral("/lexandor-%1").arg(::getuid());
    if (::mkdir(QFile::encodeName(own).constData(), 0700) != 0 && errno != EEXIST)
        throw std::runtime_error("Cannot create the folder " + own.toStdString() + ": " +
                                 std::strerror(errno));
    if (!isPrivateFolder(own))
        throw std::runtime_error(own.toStdString() + " is not a private folder of this user");
    return own;
}

// The same file reached through another spelling or a link is the same program.
QString canonicalPath(const QString& path) {
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    if (!canonical.isEmpty())
        return canonical;
    // A file that does not exist has no canonical path, so only its folder is resolved and its
    // name is kept as given.
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return (folder.isEmpty() ? info.absolutePath() : folder) + u'/' + info.fileName();
}

} // namespace

QByteArray Request::encode() const {
    QJsonObject o{{QStringLiteral("lookup"), lookup},
                  {QStringLiteral("text"), text},
                  {QStringLiteral("language"), language},
                  {QStringLiteral("token"), QString::fromUtf8(activationToken)}};
    // JSON writes a line break inside a string as an escape, so the newline added here is the only
    // one and marks the end of the request.
    return QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n';
}

std::optional<Request> Request::decode(const QByteArray& line) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(line, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject o = document.object();
    const auto lookup = o.value(QStringLiteral("lookup"));
    const auto text = o.value(QStringLiteral("text"));
    const auto language = o.value(QStringLiteral("language"));
    const auto token = o.value(QStringLiteral("token"));
    if (!lookup.isBool() || !text.isString() || !language.isString() || !token.isString())
        return std::nullopt;
    return Request{lookup.toBool(), text.toString(), language.toString(),
                   token.toString().toUtf8()};
}

QString serverName(const QString& dictionaryPath) {
    const QByteArray key =
        QByteArray::number(::getuid()) + ':' + QFile::encodeName(canonicalPath(dictionaryPath));
    // Of the 64 hex digits 24 go into the name, as a Unix socket's path must fit in about a
    // hundred bytes.
    const QByteArray digest = QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex();
    return runtimeFolder() +
           QStringLiteral("/lexandor-%1.socket").arg(QLatin1String(digest.left(24)));
}

bool send(const QString& name, const Request& request, int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(request.encode());
    if (!socket.waitForBytesWritten(int(deadline.remainingTime())))
        return false;
    QByteArray answer;
    // The answer may come in pieces. A timeout or a closed connection ends the loop, and what has
    // come so far is judged below.
    while (!answer.contains('\n') && answer.size() < 64) {
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(int(deadline.remainingTime())))
            break;
        answer += socket.readAll();
    }
    return answer.startsWith("ok\n");
}

Server::Server(QString name, QObject* parent)
    : QObject(parent), m_name(std::move(name)), m_lock(m_name + QStringLiteral(".lock")) {
    // Held for the program's life: only a dead holder makes the lock stale, never its age.
    m_lock.setStaleLockTime(0);
}

Server::~Server() {
    // This runs before the members are destroyed, so the socket file goes while the lock is still
    // held; the other way round, it could be the new socket of a program that had just taken the
    // lock.
    if (m_server)
        m_server->close(); // removes the socket file
}

Server::Start Server::start() {
    // The lock comes first because removeServer() below deletes the socket file: without the lock,
    // that could cut off a program still listening there.
    if (!m_lock.tryLock(0)) {
        if (m_lock.error() == QLockFile::LockFailedError)
            return Start::OtherRunning;
        m_error = QStringLiteral("Cannot take the lock %1").arg(m_lock.fileName());
        return Start::Failed;
    }
    // A socket file left by a program that ended without closing it answers nobody.
    QLocalServer::removeServer(m_name);
    m_server = std::make_unique<QLocalServer>();
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_name)) {
        m_error = QStringLiteral("Cannot listen on %1: %2").arg(m_name, m_server->errorString());
        m_server.reset();
        // Given up so that another start can take the name while this program runs without a
        // socket.
        m_lock.unlock();
        return Start::Failed;
    }
    connect(m_server.get(), &QLocalServer::newConnection, this, &Server::onNewConnection);
    return Start::Listening;
}

void Server::onNewConnection() {
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
    }
}

void Server::onReadyRead(QLocalSocket* socket) {
    // Part of a line stays in the socket's buffer until the next readyRead; a sender that passes
    // the limit without a newline is cut off.
    if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > MaxRequestBytes)
            socket->abort();
        return;
    }
    const std::optional<Request> request = Request::decode(socket->readLine(MaxRequestBytes));
    socket->write(request ? "ok\n" : "not a request\n");
    socket->flush();
    socket->disconnectFromServer();
    // The sender has its answer before the request runs: a window or an error box shown for it
    // keeps no other program waiting.
    if (request)
        QMetaObject::invokeMethod(
            this, [this, r = *request] { emit requested(r); }, Qt::QueuedConnection);
}

} // namespace app::instance
