#pragma once

#include <QByteArray>

#include <cstddef>

namespace web {

/// Checks a connection's bytes as they arrive, before the HTTP parser sees them: every prefix
/// must begin a well-formed GET or HEAD request without a body, in the strict form browsers and
/// HTTP clients send (`GET /path?query HTTP/1.1`, CRLF line ends, token header names, no folded
/// lines). A request that strays is refused at the first byte that proves it, with the status
/// to answer; the parser behind never sees it. Pipelined requests are checked one after another.
class RequestScreen final {
public:
    struct Verdict {
        int status = 0; ///< 0 while acceptable; otherwise the status to refuse with
        const char* reason = nullptr;
    };

    explicit RequestScreen(std::size_t maxRequestBytes) : m_max(maxRequestBytes) {}

    /// Takes the next bytes; the verdict once one byte proved the request wrong (kept after).
    Verdict feed(const char* data, std::size_t size);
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

    std::size_t m_max;
    std::size_t m_bytes = 0; ///< bytes of the current request so far
    State m_state = State::Start;
    QByteArray m_token; ///< the method, version or header name being read
    enum class Header { Other, ContentLength };
    Header m_header = Header::Other;
    Verdict m_verdict;
};

} // namespace web
