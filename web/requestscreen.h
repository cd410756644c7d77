#pragma once

#include <QByteArray>
#include <QList>

#include <cstddef>
#include <optional>
#include <utility>

namespace web {

/// Reads a connection's requests from its bytes as they arrive, strictly: every prefix
/// must begin a well-formed GET or HEAD request without a body, or a POST to one of the paths
/// that take one with a body of the length its single Content-Length states, in the strict form
/// browsers and HTTP clients send (`GET /path?query HTTP/1.1`, CRLF line ends, token header
/// names, no folded lines, no Transfer-Encoding). A request that strays is refused at the first
/// byte that proves it, with the status to answer (a POST without Content-Length 411, with a
/// larger body than the cap 413). Pipelined requests are read one after another: each complete
/// one is handed out before a byte of the next is read, so every request before a bad one is
/// answered first.
class RequestScreen final {
public:
    struct Verdict {
        int status = 0; ///< 0 while acceptable; otherwise the status to refuse with
        const char* reason = nullptr;
    };

    /// A complete request as it came: GET, HEAD or POST, the target still percent-encoded.
    struct Request {
        enum class Method { Get, Head, Post };
        Method method = Method::Get;
        QByteArray target;
        bool http10 = false;
        QList<std::pair<QByteArray, QByteArray>> headers; ///< names lower-case, values trimmed
        QByteArray body;                                  ///< a POST's

        /// Whether the connection stays open after the answer: HTTP/1.1 unless it asks to
        /// close, HTTP/1.0 only when it asks to be kept alive.
        bool keepAlive() const;
    };

    /// `maxRequestBytes`: the most a request's line and headers take; `postPaths`: the paths (as
    /// sent, before any "?") that take POST, with a body of at most `maxBodyBytes`.
    explicit RequestScreen(std::size_t maxRequestBytes, QList<QByteArray> postPaths = {},
                           std::size_t maxBodyBytes = 0)
        : m_max(maxRequestBytes), m_postPaths(std::move(postPaths)), m_maxBody(maxBodyBytes) {}

    /// Takes the next bytes, up to the end of the next complete request at most; returns how
    /// many it took. Stops at the byte that proved a request wrong (see verdict()).
    std::size_t feed(const char* data, std::size_t size);
    /// The verdict once one byte proved a request wrong (kept after).
    Verdict verdict() const { return m_verdict; }
    /// The request the last feed completed, once; nothing while the next is incomplete.
    std::optional<Request> takeRequest();
    /// Whether the bytes so far ended in the middle of a request.
    bool midRequest() const { return m_state != State::Start || m_bytes > 0; }
    /// Whether the head of a POST that asked to hear before sending its body (`Expect:
    /// 100-continue`) has just been read; once.
    bool takeContinue() { return std::exchange(m_continue, false); }

private:
    enum class State {
        Start,
        Method,
        Target,
        Version,
        RequestLineEnd,
        HeaderStart,
        HeaderName,
        HeaderValue,
        HeaderLineEnd,
        HeadEnd,
        Body,
    };
    Verdict step(unsigned char c);
    Verdict refuse(int status, const char* reason);
    void headerNameDone();
    void headerLineDone();
    Verdict headDone();
    bool postPath() const;

    std::size_t m_max;
    QList<QByteArray> m_postPaths;
    std::size_t m_maxBody;
    std::size_t m_bytes = 0; ///< bytes of the current request so far
    State m_state = State::Start;
    QByteArray m_token; ///< the method, version or header name being read
    enum class Header { Other, ContentLength, Expect };
    Header m_header = Header::Other;
    std::optional<std::size_t> m_length; ///< a POST's Content-Length, once read
    bool m_expectContinue = false;
    bool m_continue = false;
    std::size_t m_bodyLeft = 0;
    Verdict m_verdict;
    Request m_request;  ///< the request being read
    QByteArray m_value; ///< the header value being read
    bool m_complete = false;
};

} // namespace web
