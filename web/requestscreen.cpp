/*
 * Reads HTTP requests byte by byte with a state machine. feed() passes the bytes of a head to
 * step(), which moves m_state from the request line through the headers to headDone(), and copies
 * a body in blocks instead. A refusal is recorded in m_verdict, which is not reset, so a refused
 * connection takes no more bytes. A finished request sets m_complete, and feed() then takes
 * nothing until takeRequest() has fetched it; the caller feeds the rest of its buffer after that.
 */
#include "web/requestscreen.h"

#include <algorithm>
#include <cstring>

namespace web {
namespace {

// strchr() also finds the terminating NUL, so without the test for 0 a NUL byte would pass as a
// token character.
bool isTokenChar(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           (c != 0 && std::strchr("!#$%&'*+-.^_`|~", c) != nullptr);
}

// Visible ASCII: what a request target may hold once its other bytes are percent-encoded.
bool isTargetChar(unsigned char c) {
    return c >= 0x21 && c <= 0x7E;
}

// Bytes from 0x80 up pass, so a value may hold text beyond ASCII; control characters other than
// the tab do not.
bool isValueChar(unsigned char c) {
    return c == '\t' || (c >= 0x20 && c != 0x7F);
}

// Whether `prefix` can still grow into one of the words: "HE" can become HEAD, "HX" nothing. A
// whole word counts as its own prefix.
bool startsAnyOf(const QByteArray& prefix, std::initializer_list<const char*> words) {
    for (const char* w : words)
        if (QByteArray(w).startsWith(prefix))
            return true;
    return false;
}

} // namespace

RequestScreen::Verdict RequestScreen::refuse(int status, const char* reason) {
    m_verdict = Verdict{status, reason};
    return m_verdict;
}

bool RequestScreen::Request::keepAlive() const {
    bool close = false, keep = false;
    for (const auto& [name, value] : headers)
        if (name == "connection")
            for (const QByteArray& option : value.split(',')) {
                const QByteArray o = option.trimmed().toLower();
                close = close || o == "close";
                keep = keep || o == "keep-alive";
            }
    // close wins over keep-alive: HTTP/1.1 with "keep-alive, close" gives false, HTTP/1.0 with
    // "Keep-Alive" gives true.
    return !close && (!http10 || keep);
}

std::size_t RequestScreen::feed(const char* data, std::size_t size) {
    std::size_t i = 0;
    while (i < size && m_verdict.status == 0 && !m_complete) {
        if (m_state != State::Body) {
            step(static_cast<unsigned char>(data[i++]));
            continue;
        }
        // m_bodyLeft is above 0 in this state, since headDone() skips it for an empty body, so a
        // pass takes at least one byte. With 10 bytes left and 4 at hand it takes 4 and leaves 6
        // for the next call; bytes beyond the body stay with the caller.
        const std::size_t n = std::min(m_bodyLeft, size - i);
        m_request.body.append(data + i, static_cast<qsizetype>(n));
        i += n;
        m_bodyLeft -= n;
        if (m_bodyLeft == 0) {
            m_state = State::Start;
            m_bytes = 0;
            m_complete = true;
        }
    }
    return i;
}

std::optional<RequestScreen::Request> RequestScreen::takeRequest() {
    if (!m_complete)
        return std::nullopt;
    m_complete = false;
    return std::exchange(m_request, Request{});
}

// Runs at the colon. Lower-casing first lets the comparisons here and in keepAlive() ignore case.
// Transfer-Encoding is refused by its name, before its value is read.
void RequestScreen::headerNameDone() {
    m_token = m_token.toLower();
    m_header = m_token == "content-length" ? Header::ContentLength
               : m_token == "expect"       ? Header::Expect
                                           : Header::Other;
    if (m_token == "transfer-encoding")
        refuse(400, m_request.method == Request::Method::Post
                        ? "A body is read here only by its Content-Length"
                        : "GET and HEAD requests carry no body here");
    m_value.clear();
}

// Stores the header for any method, but acts on Content-Length and Expect just for a POST. It
// returns nothing: a refusal shows in m_verdict, which feed() tests before the next byte.
void RequestScreen::headerLineDone() {
    const QByteArray value = m_value.trimmed();
    m_request.headers.append({m_token, value});
    if (m_request.method != Request::Method::Post)
        return;
    if (m_header == Header::ContentLength) {
        // A second Content-Length is refused even when it repeats the first number, so the body
        // has one possible end.
        if (m_length) {
            refuse(400, "A request may state its Content-Length once");
            return;
        }
        // Digits and blanks only (checked as they came); more than nine digits is beyond any cap.
        bool number = false;
        // Fails for an empty value and for blanks between digits ("1 2"), which the check of
        // single characters lets through.
        const qulonglong length = value.toULongLong(&number);
        if (!number) {
            refuse(400, "Content-Length must be a number");
            return;
        }
        if (value.size() > 9) {
            refuse(413, "The request's body is too large");
            return;
        }
        m_length = static_cast<std::size_t>(length);
        if (*m_length > m_maxBody)
            refuse(413, "The request's body is too large");
    } else if (m_header == Header::Expect) {
        if (value.toLower() != "100-continue")
            refuse(417, "Only Expect: 100-continue is understood");
        else
            m_expectContinue = true;
    }
}

RequestScreen::Verdict RequestScreen::headDone() {
    // The count covers one head. Left standing, it would make midRequest() true after a complete
    // request and be charged to the next one.
    m_bytes = 0;
    if (m_request.method == Request::Method::Post) {
        if (!m_length)
            return refuse(411, "A POST must state its Content-Length");
        // A POST of length 0 is complete here; in the Body state it would not complete until
        // further bytes came. Its Expect is dropped too, as there is no body to wait for.
        if (*m_length > 0) {
            m_state = State::Body;
            m_bodyLeft = *m_length;
            m_continue = m_expectContinue;
            return {};
        }
    }
    m_state = State::Start; // the next request may follow at once
    m_complete = true;
    return {};
}

// Compares the path byte for byte, still percent-encoded: "/terms?lang=en" matches "/terms",
// "/%74erms" does not.
bool RequestScreen::postPath() const {
    const qsizetype mark = m_request.target.indexOf('?');
    return m_postPaths.contains(mark < 0 ? m_request.target : m_request.target.left(mark));
}

RequestScreen::Verdict RequestScreen::step(unsigned char c) {
    // Counted before the test: with a limit of 100 the 100th byte passes and the 101st is refused.
    if (++m_bytes > m_max)
        return refuse(431, "The request is too large");
    switch (m_state) {
    case State::Start: // blank lines before a request are allowed, as the parser allows them
        if (c == '\r' || c == '\n') {
            m_bytes = 0;
            return {};
        }
        m_state = State::Method;
        m_token.clear();
        m_request = Request{};
        // A length kept from an earlier POST would make this request's Content-Length look like a
        // second one.
        m_length.reset();
        m_expectContinue = false;
        // The byte that left Start is already the first letter of the method.
        [[fallthrough]];
    case State::Method:
        if (c == ' ') {
            if (m_token != "GET" && m_token != "HEAD" &&
                (m_token != "POST" || m_postPaths.isEmpty()))
                return refuse(405, "Only GET and HEAD are served");
            m_request.method = m_token == "HEAD"   ? Request::Method::Head
                               : m_token == "POST" ? Request::Method::Post
                                                   : Request::Method::Get;
            m_state = State::Target;
            m_token.clear();
            return {};
        }
        m_token += static_cast<char>(c);
        // An upper-case letter may belong to another method, so "GEX" gets 405; "get" or "GE1"
        // gets 400.
        if (!startsAnyOf(m_token, {"GET", "HEAD", "POST"}))
            return refuse(c >= 'A' && c <= 'Z' ? 405 : 400, "Only GET and HEAD are served");
        return {};
    case State::Target:
        if (m_request.target.isEmpty() && c != '/')
            return refuse(400, "The request target must be a path");
        if (c == ' ' && !m_request.target.isEmpty()) {
            // The path is whole only at the space that ends the target, so a POST to another
            // address can be refused no sooner.
            if (m_request.method == Request::Method::Post && !postPath())
                return refuse(405, "Only GET and HEAD are served at this address");
            m_state = State::Version;
            m_token.clear();
            return {};
        }
        if (!isTargetChar(c))
            return refuse(400, "The request target holds a character that must be encoded");
        m_request.target += static_cast<char>(c);
        return {};
    case State::Version:
        // A CR after an unfinished version ("HTTP/1.") goes on to the prefix test below and is
        // refused there.
        if (c == '\r' && (m_token == "HTTP/1.1" || m_token == "HTTP/1.0")) {
            m_request.http10 = m_token == "HTTP/1.0";
            m_state = State::RequestLineEnd;
            return {};
        }
        if (c == '\n')
            return refuse(400, "Lines must end in CR LF");
        m_token += static_cast<char>(c);
        if (!startsAnyOf(m_token, {"HTTP/1.1", "HTTP/1.0"}))
            return refuse(400, "Only HTTP/1.0 and HTTP/1.1 are spoken here");
        return {};
    case State::RequestLineEnd:
    case State::HeaderLineEnd:
        if (c != '\n')
            return refuse(400, "Lines must end in CR LF");
        m_state = State::HeaderStart;
        return {};
    case State::HeaderStart:
        if (c == '\r') {
            m_state = State::HeadEnd;
            return {};
        }
        // A blank here would fold the previous line and a colon would leave the name empty;
        // neither is a token character.
        if (!isTokenChar(c))
            return refuse(400, "A header line is malformed");
        m_state = State::HeaderName;
        m_token = QByteArray(1, static_cast<char>(c));
        return {};
    case State::HeaderName:
        if (c == ':') {
            headerNameDone();
            m_state = State::HeaderValue;
            // Not {}: headerNameDone() may just have refused the header.
            return m_verdict;
        }
        if (!isTokenChar(c))
            return refuse(400, "A header name is malformed");
        m_token += static_cast<char>(c);
        return {};
    case State::HeaderValue:
        if (c == '\r') {
            headerLineDone();
            m_state = State::HeaderLineEnd;
            return {};
        }
        if (!isValueChar(c))
            return refuse(400, "A header value holds a control character");
        // GET and HEAD may state a length of 0 and no other: "0" passes, "10" is refused at its 1.
        if (m_header == Header::ContentLength && c != ' ' && c != '\t') {
            if (m_request.method != Request::Method::Post && c != '0')
                return refuse(400, "GET and HEAD requests carry no body here");
            if (c < '0' || c > '9')
                return refuse(400, "Content-Length must be a number");
        }
        m_value += static_cast<char>(c);
        return {};
    case State::HeadEnd:
        if (c != '\n')
            return refuse(400, "Lines must end in CR LF");
        return headDone();
    case State::Body: // read by feed()
        return {};
    }
    return {};
}

} // namespace web
