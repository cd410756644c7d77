#pragma once

#include "web/http.h"
#include "web/requestscreen.h"

#include <QObject>
#include <QTcpServer>
#include <QTimer>

#include <functional>
#include <memory>

class QTcpSocket;

namespace web::detail {

/// Hands over the bytes of a request's whole answer, at once or later; after the connection has
/// gone it does nothing.
using AnswerDone = std::function<void(const QByteArray& answer)>;
/// Answers one complete request through `done`. `close`: the connection ends after it (the
/// answer says so).
using Answerer =
    std::function<void(const RequestScreen::Request&, bool close, const AnswerDone& done)>;

/// One HTTP connection: its bytes go through the request screen (only well-formed GET and HEAD
/// requests without a body, and POSTs to the paths that take them, no larger than the caps, are
/// answered), each complete request is answered in the order it came, one at a time (nothing
/// more is read while an answer is awaited), and a deadline ends a connection whose next
/// request has not arrived whole in time. A bad request is refused after the answers to those
/// before it, and ends the connection. While the client leaves answers unread, no more of its
/// requests are read. Lives as a child of its socket.
class ConnectionGuard final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ConnectionGuard)

public:
    ConnectionGuard(QTcpSocket* socket, const HttpServerOptions& options,
                    std::shared_ptr<const HttpHeaders> headers,
                    std::shared_ptr<int> openConnections, std::shared_ptr<const Answerer> answerer);
    ~ConnectionGuard() override;

    /// Answers `status` with `reason` as plain text and closes the connection; nothing more is
    /// read from it.
    void refuse(int status, const QByteArray& reason);

private:
    void pump();
    void answered(const QByteArray& answer, bool close, bool fromPump);
    void onDeadline();
    void finish(const QByteArray& answer);

    QTcpSocket* m_socket;
    int m_timeoutMs;
    std::shared_ptr<const HttpHeaders> m_headers;
    std::shared_ptr<int> m_open;
    std::shared_ptr<const Answerer> m_answerer;
    RequestScreen m_screen;
    QTimer m_deadline;
    bool m_closing = false;
    bool m_awaiting = false; ///< a request's answer has not come yet
};

/// A TCP server whose every accepted socket gets a ConnectionGuard, and that turns away
/// connections beyond the cap.
class GuardedTcpServer final : public QTcpServer {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GuardedTcpServer)

public:
    GuardedTcpServer(const HttpServerOptions& options, Answerer answerer,
                     QObject* parent = nullptr);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    HttpServerOptions m_options;
    std::shared_ptr<const HttpHeaders> m_headers; ///< shared by the guards, which may outlive it
    std::shared_ptr<int> m_open = std::make_shared<int>(0);
    std::shared_ptr<const Answerer> m_answerer;
};

/// The bytes of a response: the status line, `headers`, Content-Length, and `body` unless
/// `withBody` is false (HEAD: the length of the body it leaves out).
QByteArray responseBytes(int status, const HttpHeaders& headers, const QByteArray& body,
                         bool withBody);

/// The bytes of a complete plain-text response that closes its connection.
QByteArray closingResponse(int status, const QByteArray& reason, const HttpHeaders& headers);

} // namespace web::detail
