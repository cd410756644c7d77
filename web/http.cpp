// The HTTP layer: requests read and screened by the connection guard (one at a time, in their
// order), decoded for the site, and answered with the bytes written here: HEAD without a body,
// the common headers on every answer, "Connection: close" or "keep-alive" as the request asks.
#include "web/http.h"

#include "web/connectionguard.h"

#include <cstdio>

namespace web {
namespace {

// Decodes one query component: "+" is a space, %XX a byte, the bytes UTF-8.
QString decodeComponent(QByteArray part) {
    // Plus signs are replaced first, since a literal plus sent as %2B would otherwise become a
    // space as well: "a%2Bb+c" gives "a+b c".
    part.replace('+', ' ');
    return QString::fromUtf8(QByteArray::fromPercentEncoding(part));
}

// Splits the target while it is still encoded and decodes the pieces afterwards, so an escaped
// separator stays data: "/a%3Fb?x=1" gives the path "/a?b" and the one pair x=1. A plus sign in
// the path stays a plus.
HttpRequest requestOf(const RequestScreen::Request& raw) {
    HttpRequest out;
    using M = RequestScreen::Request::Method;
    out.method = raw.method == M::Head   ? HttpRequest::Method::Head
                 : raw.method == M::Post ? HttpRequest::Method::Post
                                         : HttpRequest::Method::Get;
    QByteArray target = raw.target;
    // Cut before the question mark is looked for, so one behind the "#" starts no query.
    if (const qsizetype fragment = target.indexOf('#'); fragment >= 0)
        target.truncate(fragment);
    const qsizetype mark = target.indexOf('?');
    out.path =
        QString::fromUtf8(QByteArray::fromPercentEncoding(mark < 0 ? target : target.left(mark)));
    out.query = decodeForm(mark < 0 ? QByteArray() : target.mid(mark + 1));
    out.headers = raw.headers;
    out.body = raw.body;
    return out;
}

// Joins the guarded TCP server to the site's handler: a screened request is decoded by
// requestOf(), and the handler's response goes back through bytesOf() and the guard's callback.
class TcpHttpServer final : public HttpServer {
public:
    TcpHttpServer(HttpHandler handler, HttpServerOptions options)
        : m_handler(std::move(handler)), m_options(std::move(options)) {}

    bool listen(const QHostAddress& address, quint16 port) override {
        m_tcp = std::make_unique<detail::GuardedTcpServer>(
            m_options, [this](const RequestScreen::Request& raw, bool close,
                              const detail::AnswerDone& done) { answer(raw, close, done); });
        if (!m_tcp->listen(address, port)) {
            // Copied before the reset, which destroys the object holding the message.
            m_error = m_tcp->errorString();
            m_tcp.reset();
            return false;
        }
        m_port = m_tcp->serverPort();
        return true;
    }

    quint16 port() const override { return m_port; }
    QString errorString() const override { return m_error; }

private:
    // The HttpRequest made here ends when this returns, so a handler that replies later must copy
    // what it still needs.
    void answer(const RequestScreen::Request& raw, bool close,
                const detail::AnswerDone& done) const {
        const HttpRequest r = requestOf(raw);
        const bool head = r.method == HttpRequest::Method::Head;
        // Once only, however the handler goes on after answering.
        auto answered = std::make_shared<bool>(false);
        const HttpReply reply = [this, done, close, head, http10 = raw.http10,
                                 answered](HttpResponse response) {
            // The flag is set by the first reply, so when a handler replies and then throws, its
            // own answer goes out and the 500 below is dropped.
            if (!std::exchange(*answered, true))
                done(bytesOf(std::move(response), close, head, http10));
        };
        // Until a reply comes the guard reads nothing more and has no deadline, so a handler that
        // throws must still lead to an answer. Failures in work done after the handler has
        // returned are not caught here.
        try {
            m_handler(r, reply);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "lexandor-serve: %s\n", e.what());
            reply(HttpResponse{500, "text/plain; charset=utf-8", "Internal error\n", {}});
        } catch (...) {
            reply(HttpResponse{500, "text/plain; charset=utf-8", "Internal error\n", {}});
        }
    }

    QByteArray bytesOf(HttpResponse response, bool close, bool head, bool http10) const {
        if (reasonPhrase(response.status).isEmpty())
            response.status = 500; // a status without a reason phrase is none the site means
        HttpHeaders headers = m_options.commonHeaders;
        headers += response.headers;
        if (!response.contentType.isEmpty())
            headers.append(std::pair<QByteArray, QByteArray>("Content-Type", response.contentType));
        // HTTP/1.1 keeps a connection open unless told otherwise, so only an HTTP/1.0 client is
        // told that it stays open.
        if (close)
            headers.append(std::pair<QByteArray, QByteArray>("Connection", "close"));
        else if (http10)
            headers.append(std::pair<QByteArray, QByteArray>("Connection", "keep-alive"));
        // HEAD: the same headers as GET, Content-Length included, and no body.
        return detail::responseBytes(response.status, headers, response.body, !head);
    }

    HttpHandler m_handler;
    HttpServerOptions m_options;
    // Declared after the handler and the options, so it is destroyed before them, together with
    // the sockets and guards below it.
    std::unique_ptr<detail::GuardedTcpServer> m_tcp;
    quint16 m_port = 0;
    QString m_error;
};

} // namespace

// `present` tells "?q=" (there, but empty) from a query without q; the returned text is empty in
// both cases.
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

// Compares exactly and takes the first match, so it relies on the stored names being lower-case.
QByteArray HttpRequest::header(const QByteArray& name) const {
    for (const auto& [key, value] : headers)
        if (key == name)
            return value;
    return QByteArray();
}

// Splits before decoding, and only at an item's first "=": "a=1%262&&b" gives a with "1&2" and b
// with an empty value, and "a=b=c" gives a with "b=c".
QList<std::pair<QString, QString>> decodeForm(const QByteArray& encoded) {
    QList<std::pair<QString, QString>> out;
    for (const QByteArray& item : encoded.split('&')) {
        if (item.isEmpty())
            continue;
        const qsizetype eq = item.indexOf('=');
        out.append({decodeComponent(eq < 0 ? item : item.left(eq)),
                    eq < 0 ? QString() : decodeComponent(item.mid(eq + 1))});
    }
    return out;
}

// Also the list of statuses that can be sent: bytesOf() turns one without a phrase here into 500,
// so a new status needs its case first.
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
    case 411:
        return "Length Required";
    case 413:
        return "Content Too Large";
    case 415:
        return "Unsupported Media Type";
    case 417:
        return "Expectation Failed";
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
    return std::make_unique<TcpHttpServer>(std::move(handler), std::move(options));
}

} // namespace web
