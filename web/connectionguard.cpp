#include "web/connectionguard.h"

#include <QPointer>
#include <QTcpSocket>

#include <algorithm>

#include <sys/socket.h>

namespace web::detail {
namespace {

// How long a closing connection may take to read the rest of its answer once it is all sent.
constexpr int LingerMs = 2000;
// Answers not yet taken by the client, beyond which no more of its requests are read.
constexpr qint64 MaxUnsentBytes = qint64(1) << 20;
// What the socket holds of the client's bytes before the kernel keeps the rest.
constexpr qint64 ReadBufferBytes = 64 * 1024;

// Sends the last answer and closes: half-closed once the answer is out, then read on (and drop)
// until the client closes, since closing with unread bytes would reset the connection and could
// lose the answer. Cut `writeMs` after now when the answer never goes out, LingerMs after it
// went, whatever the client does.
void closeAfterAnswer(QTcpSocket* socket, const QByteArray& answer, int writeMs) {
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] { socket->readAll(); });
    auto* cut = new QTimer(socket);
    cut->setSingleShot(true);
    QObject::connect(cut, &QTimer::timeout, socket, [socket] {
        socket->abort();
        socket->deleteLater();
    });
    auto halfClose = [socket, cut] {
        if (socket->bytesToWrite() == 0 && socket->state() == QAbstractSocket::ConnectedState) {
            ::shutdown(static_cast<int>(socket->socketDescriptor()), SHUT_WR);
            cut->start(LingerMs);
        }
    };
    QObject::connect(socket, &QTcpSocket::bytesWritten, socket, halfClose);
    QObject::connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
    socket->readAll();
    socket->write(answer);
    socket->flush();
    halfClose();
    if (!cut->isActive())
        cut->start(writeMs);
}

} // namespace

QByteArray responseBytes(int status, const HttpHeaders& headers, const QByteArray& body,
                         bool withBody) {
    QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\n";
    for (const auto& [name, value] : headers)
        out += name + ": " + value + "\r\n";
    out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n";
    if (withBody)
        out += body;
    return out;
}

QByteArray closingResponse(int status, const QByteArray& reason, const HttpHeaders& headers) {
    HttpHeaders all = headers;
    if (status == 405)
        all.append(std::pair<QByteArray, QByteArray>("Allow", "GET, HEAD"));
    all.append(std::pair<QByteArray, QByteArray>("Content-Type", "text/plain; charset=utf-8"));
    all.append(std::pair<QByteArray, QByteArray>("Connection", "close"));
    return responseBytes(status, all, reason + '\n', true);
}

ConnectionGuard::ConnectionGuard(QTcpSocket* socket, const HttpServerOptions& options,
                                 std::shared_ptr<const HttpHeaders> headers,
                                 std::shared_ptr<int> openConnections,
                                 std::shared_ptr<const Answerer> answerer)
    : QObject(socket), m_socket(socket), m_timeoutMs(options.requestTimeoutMs),
      m_headers(std::move(headers)), m_open(std::move(openConnections)),
      m_answerer(std::move(answerer)),
      m_screen(static_cast<std::size_t>(options.maxRequestBytes), options.postPaths,
               static_cast<std::size_t>(std::max<qint64>(options.maxBodyBytes, 0))) {
    ++*m_open;
    socket->setReadBufferSize(ReadBufferBytes);
    connect(socket, &QTcpSocket::readyRead, this, &ConnectionGuard::pump);
    // Answers the client has taken make room for the next ones.
    connect(socket, &QTcpSocket::bytesWritten, this, &ConnectionGuard::pump);
    connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, &ConnectionGuard::onDeadline);
    m_deadline.start(m_timeoutMs);
}

ConnectionGuard::~ConnectionGuard() {
    --*m_open;
}

// Reads what has arrived one request at a time and answers each before a byte of the next is
// looked at, so answers go out in order and a bad request is refused only after them.
void ConnectionGuard::pump() {
    while (!m_closing && !m_awaiting && m_socket->bytesToWrite() < MaxUnsentBytes) {
        const QByteArray fresh =
            m_socket->peek(std::min<qint64>(m_socket->bytesAvailable(), ReadBufferBytes));
        if (fresh.isEmpty())
            return;
        const std::size_t taken =
            m_screen.feed(fresh.constData(), static_cast<std::size_t>(fresh.size()));
        m_socket->read(static_cast<qint64>(taken));
        if (const RequestScreen::Verdict verdict = m_screen.verdict(); verdict.status != 0) {
            refuse(verdict.status, verdict.reason);
            return;
        }
        if (m_screen.takeContinue())
            m_socket->write("HTTP/1.1 100 Continue\r\n\r\n");
        const std::optional<RequestScreen::Request> request = m_screen.takeRequest();
        if (!request)
            continue;
        const bool close = !request->keepAlive();
        // The answer may come later (its work done elsewhere): until it has, the connection
        // has no deadline and nothing more of it is read.
        m_awaiting = true;
        m_deadline.stop();
        const auto inPump = std::make_shared<bool>(true);
        (*m_answerer)(*request, close,
                      [self = QPointer<ConnectionGuard>(this), close, inPump](const QByteArray& a) {
                          if (self)
                              self->answered(a, close, *inPump);
                      });
        *inPump = false;
    }
}

void ConnectionGuard::answered(const QByteArray& answer, bool close, bool fromPump) {
    if (!m_awaiting || m_closing)
        return;
    m_awaiting = false;
    if (close) {
        finish(answer);
        return;
    }
    m_socket->write(answer);
    m_deadline.start(m_timeoutMs); // the next request has the whole time again
    if (!fromPump)                 // read on once whoever answered has finished
        QTimer::singleShot(0, this, &ConnectionGuard::pump);
}

void ConnectionGuard::onDeadline() {
    if (m_closing)
        return;
    if (m_screen.midRequest()) {
        refuse(408, "The request did not arrive in time");
        return;
    }
    m_closing = true; // idle between requests: nothing to answer
    m_socket->abort();
    m_socket->deleteLater();
}

void ConnectionGuard::refuse(int status, const QByteArray& reason) {
    if (!m_closing)
        finish(closingResponse(status, reason, *m_headers));
}

void ConnectionGuard::finish(const QByteArray& answer) {
    m_closing = true;
    m_deadline.stop();
    closeAfterAnswer(m_socket, answer, std::max(m_timeoutMs, LingerMs));
}

GuardedTcpServer::GuardedTcpServer(const HttpServerOptions& options, Answerer answerer,
                                   QObject* parent)
    : QTcpServer(parent), m_options(options),
      m_headers(std::make_shared<const HttpHeaders>(options.commonHeaders)),
      m_answerer(std::make_shared<const Answerer>(std::move(answerer))) {}

void GuardedTcpServer::incomingConnection(qintptr descriptor) {
    auto* socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    if (*m_open >= m_options.maxConnections) {
        closeAfterAnswer(
            socket,
            closingResponse(503, "Too many connections; try again", m_options.commonHeaders),
            LingerMs);
        return;
    }
    new ConnectionGuard(socket, m_options, m_headers, m_open, m_answerer);
}

} // namespace web::detail
