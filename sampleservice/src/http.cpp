/*
 * Reads one HTTP request from a socket and builds and sends the answer. ReadHttpRequest gathers
 * bytes in raw until the head is complete, parses it, then reads the body either chunked or by its
 * declared length. Both ways continue from raw, because body bytes may arrive together with the
 * head. Malformed or oversized input and a lost connection all give a plain false.
 */
#include "http.h"
#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace sample {

namespace {

// Tested before each receive, so the head can exceed this by up to one receive buffer.
const size_t kMaxHead = 64 * 1024;
// Applies to the decoded body, in both the chunked and the declared-length form.
const size_t kMaxBody = 16 * 1024 * 1024;

bool EqualNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (tolower((unsigned char)a[i]) != tolower((unsigned char)b[i])) return false;
    return true;
}

std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return std::string();
    size_t e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

// Receives until `have` holds at least `want` bytes.
bool ReceiveAtLeast(SOCKET s, std::string& have, size_t want) {
    char buf[16384];
    while (have.size() < want) {
        // Zero means the peer closed, and a negative value an error or a timeout. One call may
        // bring more than was asked for, and the surplus stays in `have` for the next step.
        int n = recv(s, buf, sizeof(buf), 0);
        if (n <= 0) return false;
        have.append(buf, n);
    }
    return true;
}

// Decodes a chunked body starting at `at`; receives more as needed.
bool ReadChunked(SOCKET s, std::string& raw, size_t at, std::string& body) {
    for (;;) {
        size_t eol;
        while ((eol = raw.find("\r\n", at)) == std::string::npos) {
            // Asking for one byte more than is held forces at least one receive. A size line with
            // no end after 1024 bytes is refused.
            if (raw.size() - at > 1024 || !ReceiveAtLeast(s, raw, raw.size() + 1)) return false;
        }
        char* end = nullptr;
        unsigned long size = strtoul(raw.substr(at, eol - at).c_str(), &end, 16);
        if (end == raw.c_str() + at || size > kMaxBody || body.size() + size > kMaxBody) return false;
        at = eol + 2;
        if (size == 0) {
            // Trailers end with an empty line.
            for (;;) {
                while ((eol = raw.find("\r\n", at)) == std::string::npos)
                    if (!ReceiveAtLeast(s, raw, raw.size() + 1)) return false;
                bool empty = eol == at;
                at = eol + 2;
                if (empty) return true;
            }
        }
        // The extra 2 covers the CRLF after the chunk's data. For "5\r\nhello\r\n0\r\n\r\n" the
        // data starts at 3, so 10 bytes are needed, and the next size line starts at 10.
        if (!ReceiveAtLeast(s, raw, at + size + 2)) return false;
        body.append(raw, at, size);
        at += size + 2;
    }
}

}

// The first match wins. A missing header and an empty one look the same to the caller.
std::string HttpRequest::Header(const std::string& name) const {
    for (const auto& h : headers)
        if (EqualNoCase(h.first, name)) return h.second;
    return std::string();
}

bool ReadHttpRequest(SOCKET s, HttpRequest& r) {
    r = HttpRequest();
    size_t headEnd;
    while ((headEnd = r.raw.find("\r\n\r\n")) == std::string::npos) {
        if (r.raw.size() > kMaxHead || !ReceiveAtLeast(s, r.raw, r.raw.size() + 1)) return false;
    }
    std::string head = r.raw.substr(0, headEnd);
    size_t lineEnd = head.find("\r\n");
    std::string requestLine = head.substr(0, lineEnd);
    size_t sp1 = requestLine.find(' ');
    size_t sp2 = requestLine.rfind(' ');
    // The target lies between the first and the last blank: in "GET /a HTTP/1.1" these are at 3
    // and 6, which leaves "/a". A single blank means a part is missing.
    if (sp1 == std::string::npos || sp2 == sp1) return false;
    r.method = requestLine.substr(0, sp1);
    r.target = requestLine.substr(sp1 + 1, sp2 - sp1 - 1);
    if (requestLine.compare(sp2 + 1, 5, "HTTP/") != 0) return false;
    size_t q = r.target.find('?');
    // Without a '?' q is npos and the whole target becomes the path. The path is still
    // percent-encoded here.
    r.path = r.target.substr(0, q);
    r.query = q == std::string::npos ? std::string() : r.target.substr(q + 1);
    size_t at = lineEnd == std::string::npos ? head.size() : lineEnd + 2;
    while (at < head.size()) {
        size_t e = head.find("\r\n", at);
        std::string line = head.substr(at, e == std::string::npos ? std::string::npos : e - at);
        at = e == std::string::npos ? head.size() : e + 2;
        size_t colon = line.find(':');
        if (colon == std::string::npos) return false;
        r.headers.emplace_back(Trim(line.substr(0, colon)), Trim(line.substr(colon + 1)));
    }
    size_t bodyStart = headEnd + 4;
    // Chunked encoding takes precedence, and a Content-Length is then ignored.
    if (EqualNoCase(r.Header("Transfer-Encoding"), "chunked")) {
        if (!ReadChunked(s, r.raw, bodyStart, r.body)) return false;
    } else {
        std::string length = r.Header("Content-Length");
        // No Content-Length means no body.
        unsigned long n = length.empty() ? 0 : strtoul(length.c_str(), nullptr, 10);
        if (n > kMaxBody || !ReceiveAtLeast(s, r.raw, bodyStart + n)) return false;
        r.body = r.raw.substr(bodyStart, n);
        // Drops bytes received beyond the declared body, so raw holds exactly this request.
        r.raw.resize(bodyStart + n);
    }
    return true;
}

// send may accept fewer bytes than offered, so the loop resumes after what was taken. Pieces of at
// most 1 MiB keep the length within an int.
bool SendAll(SOCKET s, const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        int chunk = (int)std::min<size_t>(bytes.size() - sent, 1 << 20);
        int n = send(s, bytes.data() + sent, chunk, 0);
        if (n <= 0) return false;
        sent += (size_t)n;
    }
    return true;
}

const char* HttpReason(int status) {
    switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    default: return "Status";
    }
}

// The length counts bytes, not characters. "Connection: close" matches ServeConnection, which
// serves one request per connection.
std::string MakeHttpResponse(int status, const std::string& contentType, const std::string& body) {
    std::string out = "HTTP/1.1 " + std::to_string(status) + " " + HttpReason(status) + "\r\n";
    out += "Server: NimbrelSampleService\r\n";
    out += "Content-Type: " + contentType + "\r\n";
    out += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    out += "Connection: close\r\n\r\n";
    return out + body;
}

}
