#pragma once

#include <QByteArray>
#include <QList>

#include <cstddef>
#include <optional>
#include <utility>

namespace web {

/// Reads a connection's requests from its bytes as they arrive, strictly: every prefix
/// must begin a well-formed GET or HEAD request without a body, in the strict form browsers and
/// HTTP clients send (`GET /path?query HTTP/1.1`, CRLF line ends, token header names, no folded
/// lines). A request that strays is refused at the first byte that proves it, with the status
/// to answer. Pipelined requests are read one after another: each complete one is handed out
/// before a byte of the next is read, so every request before a bad one is answered first.
class RequestScreen final {
public:
    struct Verdict {
        int status = 0; ///< 0 while acceptable; otherwise the status to refuse with
        const char* reason = nullptr;
    };

    /// A complete request as it came: GET or HEAD, the target still percent-encoded.
    struct Request {
        bool head = false;
        QByteArray target;
        bool http10 = false;
        QList<std::pair<QByteArray, QByteArray>> headers; ///< names lower-case, values trimmed

        /// Whether the connection stays open after the answer: HTTP/1.1 unless it asks to
        /// close, HTTP/1.0 only when it asks to be kept alive.
        bool keepAlive() const;
    };

    explicit RequestScreen(std::size_t maxRequestBytes) : m_max(maxRequestBytes) {}

    /// Takes the next bytes, up to the end of the next complete request at most; returns how
    /// many it took. Stops at the byte that proved a request wrong (see verdict()).
    std::size_t feed(const char* data, std::size_t size);
    /// The verdict once one byte proved a request wrong (kept after).
    Verdict verdict() const { return m_verdict; }
    /// The request the last feed completed, once; nothing while the next is incomplete.
    std::optional<Request> takeRequest();
    /// Whether the bytes so far ended in the middle of a request.
    bool midRequest() const { return m_state != State::Start || m_bytes > 0; }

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
    };
    Verdict step(unsigned char c);
    Verdict refuse(int status, const char* reason);
    void headerNameDone();
    void headerLineDone();

    std::size_t m_max;
    std::size_t m_bytes = 0; ///< bytes of the current request so far
    State m_state = State::Start;
    QByteArray m_token; ///< the method, version or header name being read
    enum class Header { Other, ContentLength };
    Header m_header = Header::Other;
    Verdict m_verdict;
    Request m_request;  ///< the request being read
    QByteArray m_value; ///< the header value being read
    bool m_complete = false;
};

} // namespace web
