#include "web/connectionguard.h"

#include <QTcpSocket>

#include <sys/socket.h>

namespace web::detail {
namespace {

// How long a refused connection may take to read its answer before it is cut.
constexpr int LingerMs = 2000;

// Drops what has arrived and is not read yet, the parser's unfinished transaction included.
void dropInput(QTcpSocket* socket) {
    if (socket->isTransactionStarted())
        socket->commitTransaction();
    socket->readAll();
}

// Sends the answer and closes: half-closed once the answer is out, then read on until the
// client closes (closing with unread bytes would reset the connection and could lose the answer),
// cut after LingerMs whatever the client does. `drain`: read and drop what still arrives.
void closeAfterAnswer(QTcpSocket* socket, const QByteArray& answer, bool drain) {
    if (drain)
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] { dropInput(socket); });
    auto halfClose = [socket] {
        if (socket->bytesToWrite() == 0 && socket->state() == QAbstractSocket::ConnectedState)
            ::shutdown(static_cast<int>(socket->socketDescriptor()), SHUT_WR);
    };
    QObject::connect(socket, &QTcpSocket::bytesWritten, socket, halfClose);
    QObject::connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
    socket->write(answer);
    socket->flush();
    halfClose();
    QTimer::singleShot(LingerMs, socket, [socket] {
        socket->abort();
        socket->deleteLater();
    });
}

} // namespace

QByteArray closingResponse(int status, const QByteArray& reason, const HttpHeaders& headers) {
    const QByteArray body = reason + '\n';
    QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\n";
    for (const auto& [name, value] : headers)
        out += name + ": " + value + "\r\n";
    if (status == 405)
        out += "Allow: GET, HEAD\r\n";
    out += "Content-Type: text/plain; charset=utf-8\r\nContent-Length: " +
           QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    return out;
}

ConnectionGuard::ConnectionGuard(QTcpSocket* socket, const HttpServerOptions& options,
                                 std::shared_ptr<const HttpHeaders> headers,
                                 std::shared_ptr<int> openConnections)
    : QObject(socket), m_socket(socket), m_timeoutMs(options.requestTimeoutMs),
      m_headers(std::move(headers)), m_open(std::move(openConnections)),
      m_screen(static_cast<std::size_t>(options.maxRequestBytes)) {
    ++*m_open;
    m_reading = connect(socket, &QTcpSocket::readyRead, this, &ConnectionGuard::onReadyRead);
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, &ConnectionGuard::onDeadline);
    m_deadline.start(m_timeoutMs);
}

ConnectionGuard::~ConnectionGuard() {
    --*m_open;
}

ConnectionGuard* ConnectionGuard::of(QTcpSocket* socket) {
    return socket ? socket->findChild<ConnectionGuard*>(QString(), Qt::FindDirectChildrenOnly)
                  : nullptr;
}

void ConnectionGuard::answered() {
    if (!m_refused)
        m_deadline.start(m_timeoutMs);
}

void ConnectionGuard::onReadyRead() {
    if (m_refused) {
        dropInput(m_socket); // the parser, whose handler runs next, finds nothing to read
        return;
    }
    // The parser reads inside a transaction: what it has not read yet is what just arrived.
    const QByteArray fresh = m_socket->peek(m_socket->bytesAvailable());
    const RequestScreen::Verdict verdict = m_screen.feed(fresh.constData(), fresh.size());
    if (verdict.status != 0)
        refuse(verdict.status, verdict.reason);
}

void ConnectionGuard::onDeadline() {
    // The parser drops its handlers from a socket it gave up on (and then never closes it);
    // the screen keeps that rare, and the deadline still ends such a connection.
    if (m_screen.midRequest() || !m_reading) {
        refuse(408, "The request did not arrive in time");
        return;
    }
    m_refused = true; // idle between requests: nothing to answer
    m_socket->abort();
    m_socket->deleteLater();
}

void ConnectionGuard::refuse(int status, const QByteArray& reason) {
    if (m_refused)
        return;
    m_refused = true;
    m_deadline.stop();
    dropInput(m_socket);
    // Connected first, the guard's own handler drops what comes before the parser can see it;
    // when the parser dropped every handler of the socket, the guard's comes back alone.
    if (!m_reading)
        m_reading = connect(m_socket, &QTcpSocket::readyRead, this, &ConnectionGuard::onReadyRead);
    closeAfterAnswer(m_socket, closingResponse(status, reason, *m_headers), false);
}

GuardedTcpServer::GuardedTcpServer(const HttpServerOptions& options, QObject* parent)
    : QTcpServer(parent), m_options(options),
      m_headers(std::make_shared<const HttpHeaders>(options.commonHeaders)) {}

void GuardedTcpServer::incomingConnection(qintptr descriptor) {
    auto* socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    if (*m_open >= m_options.maxConnections) {
        // Never handed to the HTTP server: answered here and closed.
        closeAfterAnswer(
            socket,
            closingResponse(503, "Too many connections; try again", m_options.commonHeaders), true);
        return;
    }
    new ConnectionGuard(socket, m_options, m_headers, m_open);
    addPendingConnection(socket);
}

} // namespace web::detail
