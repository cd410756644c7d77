#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <utility>

namespace web {

using HttpHeaders = QList<std::pair<QByteArray, QByteArray>>;

/// A request as the site sees it, whatever HTTP layer parsed it.
struct HttpRequest {
    enum class Method { Get, Head, Post, Other };
    Method method = Method::Get;
    QString path; ///< percent-decoded
    /// The query's name=value pairs in their order, decoded ("+" is a space, %XX its byte, the
    /// bytes read as UTF-8).
    QList<std::pair<QString, QString>> query;
    HttpHeaders headers; ///< names lower-case
    QByteArray body;     ///< a POST's body, as it came (HttpServerOptions::postPaths)

    /// The first value of query parameter `name`, and whether there was one.
    QString parameter(const QString& name, bool* present = nullptr) const;
    /// The value of header `name` (lower-case), empty when there is none.
    QByteArray header(const QByteArray& name) const;
};

/// The name=value pairs of a query or of an `application/x-www-form-urlencoded` body, in their
/// order ("+" is a space, %XX its byte, the bytes read as UTF-8).
QList<std::pair<QString, QString>> decodeForm(const QByteArray& encoded);

/// A complete response; the HTTP layer adds Content-Length (and for HEAD leaves out the body).
struct HttpResponse {
    int status = 200;
    QByteArray contentType;
    QByteArray body;
    HttpHeaders headers;
};

/// Sends the response to one request, on the server's thread, once: at once or later. After the
/// connection has gone it does nothing.
using HttpReply = std::function<void(HttpResponse)>;

/// Answers every request through `reply`, before it returns or later (when the answer waits for
/// work done elsewhere). The connection reads none of its next requests meanwhile, so answers
/// keep their order; other connections are served as usual.
using HttpHandler = std::function<void(const HttpRequest&, const HttpReply& reply)>;

/// What the HTTP layer enforces on every connection, before and around the handler.
struct HttpServerOptions {
    /// A connection's next complete request must arrive within this time after it connected or
    /// got its last answer; otherwise it is closed (with 408 when it had sent part of one).
    int requestTimeoutMs = 10000;
    /// A request larger than this (request line, headers and body) is answered 431 and its
    /// connection closed, before more of it is held in memory.
    qint64 maxRequestBytes = 16 * 1024;
    /// Connections beyond this many open at once are answered 503 and closed.
    int maxConnections = 512;
    /// The paths (as sent, before any "?") that also take POST with a body of a stated
    /// Content-Length of at most maxBodyBytes (411 without one, 413 beyond it); every other path
    /// answers POST 405.
    QList<QByteArray> postPaths;
    qint64 maxBodyBytes = 0;
    /// Sent with every response, the HTTP layer's own refusals included.
    HttpHeaders commonHeaders;
};

/// An HTTP/1.1 server that hands every complete request to one handler, on the thread that
/// created it. The site above it never sees the HTTP library, so the library can change.
class HttpServer {
public:
    virtual ~HttpServer() = default;
    /// Starts listening; false when the address or port cannot be had (see errorString()).
    /// Port 0 takes any free port.
    virtual bool listen(const QHostAddress& address, quint16 port) = 0;
    /// The port listened on, once listening.
    virtual quint16 port() const = 0;
    virtual QString errorString() const = 0;
};

/// The server over Qt Network's TCP server: requests read strictly (GET and HEAD without a body,
/// POST to the postPaths with one), answered one at a time in the order they came, HTTP/1.0
/// and 1.1 keep-alive.
std::unique_ptr<HttpServer> makeHttpServer(HttpHandler handler, HttpServerOptions options);

/// The reason phrase of a status code the site uses ("Not Found").
QByteArray reasonPhrase(int status);

} // namespace web
