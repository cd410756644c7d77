#pragma once

#include "web/http.h"
#include "web/requestscreen.h"

#include <QObject>
#include <QTcpServer>
#include <QTimer>

#include <memory>

class QTcpSocket;

namespace web::detail {

/// What the HTTP parser lacks, per connection: the request screen (only well-formed GET and
/// HEAD requests without a body, no larger than the cap, ever reach the parser), a deadline for
/// the next complete request, and closing the connection with a plain answer when one fails.
/// Lives as a child of its socket; its readyRead handler is connected before the parser's, so it
/// sees every byte first.
class ConnectionGuard final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ConnectionGuard)

public:
    ConnectionGuard(QTcpSocket* socket, const HttpServerOptions& options,
                    std::shared_ptr<const HttpHeaders> headers,
                    std::shared_ptr<int> openConnections);
    ~ConnectionGuard() override;

    /// The guard of a socket that the guarded server accepted; nullptr for any other.
    static ConnectionGuard* of(QTcpSocket* socket);

    /// A request on this connection was answered: the next one has the whole time again.
    void answered();
    /// Answers `status` with `reason` as plain text and closes the connection; nothing more is
    /// read from it.
    void refuse(int status, const QByteArray& reason);

private:
    void onReadyRead();
    void onDeadline();

    QTcpSocket* m_socket;
    int m_timeoutMs;
    std::shared_ptr<const HttpHeaders> m_headers;
    std::shared_ptr<int> m_open;
    RequestScreen m_screen;
    QTimer m_deadline;
    QMetaObject::Connection m_reading;
    bool m_refused = false;
};

/// A TCP server whose every accepted socket gets a ConnectionGuard, and that turns away
/// connections beyond the cap before the HTTP server sees them.
class GuardedTcpServer final : public QTcpServer {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GuardedTcpServer)

public:
    GuardedTcpServer(const HttpServerOptions& options, QObject* parent = nullptr);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    HttpServerOptions m_options;
    std::shared_ptr<const HttpHeaders> m_headers; ///< shared by the guards, which may outlive it
    std::shared_ptr<int> m_open = std::make_shared<int>(0);
};

/// The bytes of a complete response that closes its connection.
QByteArray closingResponse(int status, const QByteArray& reason, const HttpHeaders& headers);

} // namespace web::detail
