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
    enum class Method { Get, Head, Other };
    Method method = Method::Get;
    QString path; ///< percent-decoded
    /// The query's name=value pairs in their order, decoded ("+" is a space, %XX its byte, the
    /// bytes read as UTF-8).
    QList<std::pair<QString, QString>> query;
    HttpHeaders headers; ///< names lower-case

    /// The first value of query parameter `name`, and whether there was one.
    QString parameter(const QString& name, bool* present = nullptr) const;
};

/// A complete response; the HTTP layer adds Content-Length (and for HEAD leaves out the body).
struct HttpResponse {
    int status = 200;
    QByteArray contentType;
    QByteArray body;
    HttpHeaders headers;
};

using HttpHandler = std::function<HttpResponse(const HttpRequest&)>;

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

/// The server over Qt Network's TCP server: requests read strictly (only GET and HEAD, no
/// body), answered one at a time in the order they came, HTTP/1.0 and 1.1 keep-alive.
std::unique_ptr<HttpServer> makeHttpServer(HttpHandler handler, HttpServerOptions options);

/// The reason phrase of a status code the site uses ("Not Found").
QByteArray reasonPhrase(int status);

} // namespace web
