// The HTTP layer over Qt's HTTP server module. The module parses requests and writes the
// response through its responder; routing is the site's own (one handler takes every request,
// so HEAD, 405 and 404 answer the same way whatever the library). What the module leaves out is
// added here and in the connection guard: HEAD without a body, "Connection: close", a deadline
// for slow and half-open clients, a cap on the request size and on the connections.
#include "web/http.h"

#include "web/connectionguard.h"

#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QTcpSocket>
#include <QUrl>

#include <cstdio>

namespace web {
namespace {

// Decodes one query component: "+" is a space, %XX a byte, the bytes UTF-8.
QString decodeComponent(QByteArray part) {
    part.replace('+', ' ');
    return QString::fromUtf8(QByteArray::fromPercentEncoding(part));
}

HttpRequest requestOf(const QHttpServerRequest& r) {
    HttpRequest out;
    switch (r.method()) {
    case QHttpServerRequest::Method::Get:
        out.method = HttpRequest::Method::Get;
        break;
    case QHttpServerRequest::Method::Head:
        out.method = HttpRequest::Method::Head;
        break;
    default:
        out.method = HttpRequest::Method::Other;
    }
    const QUrl url = r.url();
    out.path = url.path(QUrl::FullyDecoded);
    const QByteArray query = url.query(QUrl::FullyEncoded).toLatin1();
    for (const QByteArray& item : query.split('&')) {
        if (item.isEmpty())
            continue;
        const qsizetype eq = item.indexOf('=');
        out.query.append({decodeComponent(eq < 0 ? item : item.left(eq)),
                          eq < 0 ? QString() : decodeComponent(item.mid(eq + 1))});
    }
    for (const auto& [name, value] : r.headers())
        out.headers.append({name.toLower(), value});
    return out;
}

bool wantsClose(const HttpRequest& r) {
    for (const auto& [name, value] : r.headers)
        if (name == "connection" && value.toLower().contains("close"))
            return true;
    return false;
}

class QtHttpServer final : public HttpServer {
public:
    QtHttpServer(HttpHandler handler, HttpServerOptions options)
        : m_handler(std::move(handler)), m_options(std::move(options)) {
        m_server.setMissingHandler(
            [this](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
                answer(request, std::move(responder));
            });
    }

    bool listen(const QHostAddress& address, quint16 port) override {
        auto* tcp = new detail::GuardedTcpServer(m_options);
        if (!tcp->listen(address, port)) {
            m_error = tcp->errorString();
            delete tcp;
            return false;
        }
        m_port = tcp->serverPort();
        m_server.bind(tcp); // the HTTP server takes it as its child
        return true;
    }

    quint16 port() const override { return m_port; }
    QString errorString() const override { return m_error; }

private:
    void answer(const QHttpServerRequest& request, QHttpServerResponder&& responder) {
        const HttpRequest r = requestOf(request);
        HttpResponse response;
        try {
            response = m_handler(r);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "lexandor-serve: %s\n", e.what());
            response = HttpResponse{500, "text/plain; charset=utf-8", "Internal error\n", {}};
        } catch (...) {
            response = HttpResponse{500, "text/plain; charset=utf-8", "Internal error\n", {}};
        }
        if (reasonPhrase(response.status).isEmpty())
            response.status = 500; // the responder knows the standard codes only
        const bool close = wantsClose(r);
        write(responder, r, response, close);
        QTcpSocket* socket = responder.socket();
        if (close)
            socket->disconnectFromHost();
        else if (detail::ConnectionGuard* guard = detail::ConnectionGuard::of(socket))
            guard->answered();
    }

    void write(QHttpServerResponder& responder, const HttpRequest& r, const HttpResponse& out,
               bool close) {
        responder.writeStatusLine(static_cast<QHttpServerResponder::StatusCode>(out.status));
        for (const auto& [name, value] : m_options.commonHeaders)
            responder.writeHeader(name, value);
        for (const auto& [name, value] : out.headers)
            responder.writeHeader(name, value);
        if (!out.contentType.isEmpty())
            responder.writeHeader("Content-Type", out.contentType);
        responder.writeHeader("Content-Length", QByteArray::number(out.body.size()));
        if (close)
            responder.writeHeader("Connection", "close");
        // HEAD: the same headers as GET, Content-Length included, and no body.
        if (r.method == HttpRequest::Method::Head)
            responder.writeBody("", 0);
        else
            responder.writeBody(out.body);
    }

    HttpHandler m_handler;
    HttpServerOptions m_options;
    QHttpServer m_server;
    quint16 m_port = 0;
    QString m_error;
};

} // namespace

QString HttpRequest::parameter(const QString& name, bool* present) const {
    for (const auto& [key, value] : query)
        if (key == name) {
            if (present)
                *present = true;
            return value;
        }
    if (present)
        *present = false;
    return QString();
}

QByteArray reasonPhrase(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 408:
        return "Request Timeout";
    case 431:
        return "Request Header Fields Too Large";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    }
    return QByteArray();
}

std::unique_ptr<HttpServer> makeHttpServer(HttpHandler handler, HttpServerOptions options) {
    return std::make_unique<QtHttpServer>(std::move(handler), std::move(options));
}

} // namespace web
