/*
 * Downloads a file of known size over plain HTTP into memory and accepts it only if its MD5
 * matches. Download tries its addresses in turn through FetchVerified, which checks what HttpGet
 * returns; HttpGet parses the address, follows redirects and has GetOnce make one request per hop.
 * A Connection owns the non-blocking socket of that request and waits in short slices, so that
 * timeouts and cancelling are noticed. Transfers share the two atomic timeouts and the one-time
 * Winsock start; a CancelToken, where given, lets another thread stop them.
 */
#include "http_client.h"
#include <ws2tcpip.h>
#include <wincrypt.h>
#include <cstring>
#include "QuarnException.h"
#include "QuarnHttpFile.h"
#include "QuarnNetTest.h"

namespace {
const int kDefaultConnectMs = 5000;
const int kDefaultReadMs = 15000;
// Passed to select as microseconds: 100 * 1000 is a tenth of a second. It also sets how far a
// timeout can overrun its limit.
const DWORD kSliceMs = 100;   // how often a blocked transfer looks at its cancel flag
// Checked between reads of up to 16 KB, so the buffer can pass this limit by one read before the
// response is refused.
const size_t kMaxHeaderBytes = 64 * 1024;
// Counts the redirects followed, so one download makes at most four requests.
const int kMaxRedirects = 3;

// Atomic because QNTest_SetHttpTimeouts may write them while transfers read them; a waiting
// transfer reads the value anew in each slice.
std::atomic<int> g_connectMs{kDefaultConnectMs};
std::atomic<int> g_readMs{kDefaultReadMs};

// Gives the errors of this file one common area, Download; kind tells the cases apart and message
// is the text for the user.
CString Error(int code, const char* kind, const char* message) {
    return CQuarnException::MakeText(code, "Download", kind, message);
}

// Winsock calls fail before WSAStartup. With call_once, workers arriving together all wait until
// the first has finished it.
void StartWinsock() {
    static std::once_flag once;
    std::call_once(once, [] {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
    });
}

struct Url {
    std::string host;
    std::string port = "80";
    std::string target;   // path and query, percent-encoded where needed
};

// Plain http only; anything that could change the request line is refused.
bool ParseUrl(const std::string& url, Url& out) {
    // The array counts its terminating zero, hence sizeof scheme - 1, which is 7.
    const char scheme[] = "http://";
    if (url.size() < sizeof scheme - 1 || _strnicmp(url.c_str(), scheme, sizeof scheme - 1) != 0) return false;
    std::string rest = url.substr(sizeof scheme - 1);
    size_t end = rest.find_first_of("/?#");
    std::string authority = rest.substr(0, end);
    std::string tail = end == std::string::npos ? std::string("/") : rest.substr(end);
    // User names before '@' and bracketed IPv6 addresses are not supported.
    if (authority.empty() || authority.find('@') != std::string::npos || authority[0] == '[') return false;
    size_t colon = authority.find(':');
    out.host = authority.substr(0, colon);
    // Without a colon the port keeps the value it had, so out must be a fresh Url, as HttpGet
    // makes for each hop.
    if (colon != std::string::npos) {
        out.port = authority.substr(colon + 1);
        // Five digits at most keeps atoi far from overflow before the range check below.
        if (out.port.empty() || out.port.size() > 5) return false;
        for (char c : out.port)
            if (c < '0' || c > '9') return false;
        int p = atoi(out.port.c_str());
        if (p < 1 || p > 65535) return false;
    }
    for (char c : out.host)
        if (!(isalnum((unsigned char)c) || c == '.' || c == '-')) return false;
    if (out.host.empty()) return false;
    // A fragment is for the client only and is not sent. If nothing but a fragment followed the
    // host, the tail becomes empty and then "/"; likewise "?x=1" becomes "/?x=1".
    size_t hash = tail.find('#');
    if (hash != std::string::npos) tail.resize(hash);
    if (tail.empty() || tail[0] != '/') tail = "/" + tail;
    static const char hex[] = "0123456789ABCDEF";
    out.target.clear();
    for (unsigned char c : tail) {
        // Spaces, control characters and bytes from 0x7F up are encoded, so a line break cannot
        // end the request line early: a space becomes %20, byte 0xD6 becomes %D6. A '%' passes
        // unchanged, so an address already encoded is not encoded twice.
        if (c < 0x21 || c >= 0x7F) {
            out.target += '%';
            out.target += hex[c >> 4];
            out.target += hex[c & 15];
        } else {
            out.target += (char)c;
        }
    }
    return true;
}

// Owns one socket for one request. Open must succeed before SendAll and Receive are used; a
// failing call fills error, and the destructor cleans up after a failed Open too.
class Connection {
public:
    explicit Connection(qn::CancelToken* cancel) : m_cancel(cancel) {}
    ~Connection() {
        if (m_socket != INVALID_SOCKET) {
            // Must come before closesocket: Windows may give the same handle value to a new
            // socket, and Cancel would then shut down a stranger's connection.
            if (m_cancel) m_cancel->Remove(m_socket);
            closesocket(m_socket);
        }
    }

    bool Open(const Url& url, CString& error) {
        addrinfo hints = {};
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        if (getaddrinfo(url.host.c_str(), url.port.c_str(), &hints, &found) != 0 || !found) {
            error = Error(QN_ERR_NETWORK, "HostNotFound", "无法找到下载服务器！");
            return false;
        }
        m_socket = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        if (m_socket == INVALID_SOCKET) {
            freeaddrinfo(found);
            error = Error(QN_ERR_NETWORK, "ConnectFailed", "无法连接下载服务器！");
            return false;
        }
        // Registered before connecting, so that Cancel also reaches a connection still being made.
        if (m_cancel) m_cancel->Add(m_socket);
        u_long nonBlocking = 1;
        ioctlsocket(m_socket, FIONBIO, &nonBlocking);
        int rc = connect(m_socket, found->ai_addr, (int)found->ai_addrlen);
        freeaddrinfo(found);
        // On a non-blocking socket WSAEWOULDBLOCK only means that the connection is under way; the
        // loop below waits for its outcome.
        if (rc != 0 && WSAGetLastError() != WSAEWOULDBLOCK) {
            error = Error(QN_ERR_NETWORK, "ConnectFailed", "无法连接下载服务器！");
            return false;
        }
        if (rc != 0) {
            DWORD startTick = GetTickCount();
            for (;;) {
                if (Cancelled(error)) return false;
                fd_set wr, ex;
                FD_ZERO(&wr);
                FD_ZERO(&ex);
                FD_SET(m_socket, &wr);
                FD_SET(m_socket, &ex);
                timeval tv = {0, (long)kSliceMs * 1000};
                int n = select(0, nullptr, &wr, &ex, &tv);
                // Winsock reports a failed connection in the exception set, not in the write set,
                // so both are watched.
                if (n < 0 || FD_ISSET(m_socket, &ex)) {
                    error = Error(QN_ERR_NETWORK, "ConnectFailed", "无法连接下载服务器！");
                    return false;
                }
                if (n > 0 && FD_ISSET(m_socket, &wr)) break;
                // The unsigned difference stays right when the tick counter wraps: from 0xFFFFFFF0
                // to 0x10 it gives 32 ms.
                if (GetTickCount() - startTick >= (DWORD)g_connectMs.load()) {
                    error = Error(QN_ERR_TIMEOUT, "ConnectTimeout", "连接下载服务器超时！");
                    return false;
                }
            }
            // Being writable is not taken as proof of success; the socket's own error decides.
            int soError = 0;
            int len = sizeof soError;
            getsockopt(m_socket, SOL_SOCKET, SO_ERROR, (char*)&soError, &len);
            if (soError != 0) {
                error = Error(QN_ERR_NETWORK, "ConnectFailed", "无法连接下载服务器！");
                return false;
            }
        }
        return true;
    }

    // One send may take only part of the data, so sent marks where to go on. The read timeout
    // applies here as well, counted from the last progress and not from the start.
    bool SendAll(const std::string& data, CString& error) {
        size_t sent = 0;
        DWORD last = GetTickCount();
        while (sent < data.size()) {
            if (Cancelled(error)) return false;
            int n = send(m_socket, data.data() + sent, (int)(data.size() - sent), 0);
            if (n > 0) {
                sent += (size_t)n;
                last = GetTickCount();
                continue;
            }
            if (WSAGetLastError() != WSAEWOULDBLOCK) {
                error = Error(QN_ERR_NETWORK, "SendFailed", "下载连接已断开！");
                return false;
            }
            if (!WaitReady(false, last, error)) return false;
        }
        return true;
    }

    // Appends what arrives; returns 0 at the end of the stream, -1 on error.
    int Receive(std::string& into, CString& error) {
        // Each call starts its own clock, so the read timeout limits silence between arrivals and
        // not the length of the whole transfer.
        DWORD last = GetTickCount();
        for (;;) {
            if (Cancelled(error)) return -1;
            char buf[16384];
            int n = recv(m_socket, buf, sizeof buf, 0);
            if (n > 0) {
                into.append(buf, (size_t)n);
                return n;
            }
            if (n == 0) return 0;
            if (WSAGetLastError() != WSAEWOULDBLOCK) {
                error = Error(QN_ERR_NETWORK, "ReceiveFailed", "下载连接已断开！");
                return -1;
            }
            if (!WaitReady(true, last, error)) return -1;
        }
    }

private:
    bool Cancelled(CString& error) {
        if (m_cancel && m_cancel->IsCancelled()) {
            error = Error(QN_ERR_NETWORK, "Cancelled", "下载已取消！");
            return true;
        }
        return false;
    }

    // Waits until the socket can be read or written, or until the read timeout has passed since
    // the tick given. The caller then repeats its send or recv, as readiness alone moves no data.
    bool WaitReady(bool forRead, DWORD since, CString& error) {
        for (;;) {
            if (Cancelled(error)) return false;
            fd_set set;
            FD_ZERO(&set);
            FD_SET(m_socket, &set);
            timeval tv = {0, (long)kSliceMs * 1000};
            int n = select(0, forRead ? &set : nullptr, forRead ? nullptr : &set, nullptr, &tv);
            if (n > 0) return true;
            if (n < 0) {
                error = Error(QN_ERR_NETWORK, "ReceiveFailed", "下载连接已断开！");
                return false;
            }
            if (GetTickCount() - since >= (DWORD)g_readMs.load()) {
                error = Error(QN_ERR_TIMEOUT, "ReadTimeout", "下载超时！");
                return false;
            }
        }
    }

    qn::CancelToken* m_cancel;
    SOCKET m_socket = INVALID_SOCKET;
};

std::string Lower(std::string s) {
    for (char& c : s) c = (char)tolower((unsigned char)c);
    return s;
}

// A contentLength of -1 means that the server named none, which differs from a declared length of
// 0.
struct Response {
    int status = 0;
    long long contentLength = -1;
    bool chunked = false;
    std::string location;
};

// Expects the head without its closing blank line. Fails on a missing HTTP/ prefix, a status that
// is not positive or a bad Content-Length; lines without a colon are skipped, and of a repeated
// header the last one counts.
bool ParseHead(const std::string& head, Response& r) {
    if (head.compare(0, 5, "HTTP/") != 0) return false;
    size_t sp = head.find(' ');
    if (sp == std::string::npos) return false;
    // Reads the number after the first space, 200 in "HTTP/1.1 200 OK"; atoi stops at the reason
    // text.
    r.status = atoi(head.c_str() + sp + 1);
    size_t pos = head.find("\r\n");
    while (pos != std::string::npos && pos + 2 < head.size()) {
        size_t next = head.find("\r\n", pos + 2);
        std::string line = head.substr(pos + 2, (next == std::string::npos ? head.size() : next) - pos - 2);
        size_t colon = line.find(':');
        if (colon != std::string::npos) {
            // Header names are case-insensitive in HTTP, so they are compared in lower case.
            std::string name = Lower(line.substr(0, colon));
            std::string value = line.substr(colon + 1);
            while (!value.empty() && (value[0] == ' ' || value[0] == '\t')) value.erase(0, 1);
            while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.pop_back();
            if (name == "content-length") {
                char* end = nullptr;
                long long v = strtoll(value.c_str(), &end, 10);
                // The whole value must be a number: "12abc" leaves end on 'a' and is refused, as
                // is a negative length.
                if (value.empty() || (end && *end) || v < 0) return false;
                r.contentLength = v;
            } else if (name == "transfer-encoding") {
                r.chunked = Lower(value).find("chunked") != std::string::npos;
            } else if (name == "location") {
                r.location = value;
            }
        }
        pos = next;
    }
    return r.status > 0;
}

// Decodes a chunked body; false when it is malformed or not complete yet
// (`complete` tells which).
bool DecodeChunked(const std::string& raw, std::string& out, bool& complete) {
    // Decoding starts anew on each call, so raw must hold the body from its first byte and out is
    // rebuilt.
    out.clear();
    complete = false;
    size_t pos = 0;
    for (;;) {
        size_t eol = raw.find("\r\n", pos);
        // A true result with complete still false asks for more bytes; false is kept for a size
        // line that cannot be read.
        if (eol == std::string::npos) return true;
        char* end = nullptr;
        std::string sizeText = raw.substr(pos, eol - pos);
        unsigned long long n = strtoull(sizeText.c_str(), &end, 16);
        // A chunk size may be followed by an extension after ';', which is ignored.
        if (sizeText.empty() || (end && *end && *end != ';')) return false;
        if (n == 0) {
            complete = true;
            return true;
        }
        if (raw.size() < eol + 2 + n + 2) return true;
        out.append(raw, eol + 2, (size_t)n);
        // Skips the size line, the data and the line break after it. For "5", CRLF, "hello", CRLF,
        // eol is 1 and the next chunk starts at 1 + 2 + 5 + 2 = 10.
        pos = eol + 2 + (size_t)n + 2;
    }
}

// Makes one request without following redirects. True means that a valid head arrived: the body is
// read and checked against expectedSize only for status 200, so the caller must look at
// resp.status first.
bool GetOnce(const Url& url, long long expectedSize, std::string& body, Response& resp, CString& error,
             qn::CancelToken* cancel) {
    Connection conn(cancel);
    if (!conn.Open(url, error)) return false;
    std::string request = "GET " + url.target + " HTTP/1.1\r\nHost: " + url.host +
                          (url.port == "80" ? std::string() : ":" + url.port) +
                          "\r\nUser-Agent: QuarnNet/1.0\r\nAccept: */*\r\nConnection: close\r\n\r\n";
    if (!conn.SendAll(request, error)) return false;

    std::string raw;
    size_t headEnd;
    for (;;) {
        headEnd = raw.find("\r\n\r\n");
        if (headEnd != std::string::npos) break;
        if (raw.size() > kMaxHeaderBytes) {
            error = Error(QN_ERR_SERVER, "BadResponse", "下载服务器的应答无效！");
            return false;
        }
        int n = conn.Receive(raw, error);
        if (n < 0) return false;
        if (n == 0) {
            error = Error(QN_ERR_NETWORK, "ConnectionClosed", "下载连接已断开！");
            return false;
        }
    }
    if (!ParseHead(raw.substr(0, headEnd), resp)) {
        error = Error(QN_ERR_SERVER, "BadResponse", "下载服务器的应答无效！");
        return false;
    }
    if (resp.status != 200) return true;   // the caller decides on the status
    const CString sizeError = Error(QN_ERR_DATA, "SizeMismatch", "下载的文件大小不正确！");
    // Refuses a wrong length before the body is read. With chunked encoding a Content-Length is
    // ignored, as the chunks decide the size.
    if (!resp.chunked && resp.contentLength >= 0 && resp.contentLength != expectedSize) {
        error = sizeError;
        return false;
    }
    // The last read of the head may already have brought part of the body, which starts after the
    // four bytes of the blank line.
    std::string data = raw.substr(headEnd + 4);
    // Never hold more than one byte beyond the declared size.
    const size_t limit = (size_t)expectedSize + 1;
    for (;;) {
        if (resp.chunked) {
            bool complete = false;
            if (!DecodeChunked(data, body, complete)) {
                error = Error(QN_ERR_SERVER, "BadResponse", "下载服务器的应答无效！");
                return false;
            }
            if (complete) break;
            if (body.size() > limit) break;
        } else if (resp.contentLength >= 0 ? data.size() >= (size_t)resp.contentLength : data.size() > limit) {
            break;
        }
        int n = conn.Receive(data, error);
        if (n < 0) return false;
        if (n == 0) {
            // A chunked body must end with its zero chunk, so closing earlier is an error. For the
            // other kinds the size check after the loop decides.
            if (resp.chunked) {
                error = sizeError;
                return false;
            }
            break;
        }
    }
    if (!resp.chunked) body.swap(data);
    // Catches what the loop lets through: a stream closed too early, extra bytes after the body,
    // and a body cut off at the limit.
    if ((long long)body.size() != expectedSize) {
        error = sizeError;
        return false;
    }
    return true;
}
}  // namespace

namespace qn {
void CancelToken::Cancel() {
    // Set before the sockets are shut down, so a transfer that registers its socket after the walk
    // still finds the flag at its next check.
    m_cancelled = true;
    std::lock_guard<std::mutex> lock(m_mutex);
    // Wakes transfers blocked on these sockets; their owners close them.
    for (SOCKET s : m_sockets) shutdown(s, SD_BOTH);
}

void CancelToken::Add(SOCKET s) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_sockets.push_back(s);
}

void CancelToken::Remove(SOCKET s) {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (size_t i = 0; i < m_sockets.size(); ++i)
        if (m_sockets[i] == s) {
            m_sockets.erase(m_sockets.begin() + (long long)i);
            break;
        }
}

// On success body holds exactly expectedSize bytes; after a failure its content has no meaning.
// The upper limit of 0x7FFFFFFF lets callers convert the size to int or DWORD without loss.
bool HttpGet(const std::string& address, long long expectedSize, std::string& body, CString& errorText,
             CancelToken* cancel) {
    StartWinsock();
    body.clear();
    if (expectedSize < 0 || expectedSize > 0x7FFFFFFF) {
        errorText = Error(QN_ERR_DATA, "SizeMismatch", "下载的文件大小不正确！");
        return false;
    }
    std::string current = address;
    // Hops 0 to 3 are the first request and three redirects; a redirect in answer to hop 3 ends
    // the loop with TooManyRedirects.
    for (int hop = 0; hop <= kMaxRedirects; ++hop) {
        Url url;
        if (!ParseUrl(current, url)) {
            errorText = Error(QN_ERR_ADDRESS, "BadAddress", "不支持的下载地址！");
            return false;
        }
        Response resp;
        if (!GetOnce(url, expectedSize, body, resp, errorText, cancel)) return false;
        if (resp.status == 200) return true;
        if ((resp.status == 301 || resp.status == 302 || resp.status == 303 || resp.status == 307) &&
            !resp.location.empty()) {
            // The new address passes through ParseUrl like the first one, so a redirect to another
            // scheme ends as BadAddress.
            current = resp.location;
            body.clear();
            continue;
        }
        body.clear();
        if (resp.status == 404 || resp.status == 410)
            errorText = Error(QN_ERR_NOT_FOUND, "NotFound", "下载的文件不存在！");
        else if (resp.status >= 500)
            errorText = Error(QN_ERR_SERVER, "ServerError", "下载服务器出错，请稍后再试！");
        else
            errorText = Error(QN_ERR_REQUEST, "Refused", "下载服务器拒绝了请求！");
        return false;
    }
    errorText = Error(QN_ERR_ADDRESS, "TooManyRedirects", "下载地址转向过多！");
    return false;
}

// Writes 32 lower-case digits, two per byte, high half first: 0x3F becomes "3f". On failure hex is
// left untouched.
bool Md5Hex(const std::string& data, std::string& hex) {
    HCRYPTPROV prov = 0;
    // CRYPT_VERIFYCONTEXT asks for no stored key container, which hashing does not need.
    if (!CryptAcquireContextA(&prov, nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT)) return false;
    HCRYPTHASH hash = 0;
    bool ok = false;
    if (CryptCreateHash(prov, CALG_MD5, 0, 0, &hash)) {
        BYTE digest[16];
        DWORD len = sizeof digest;
        if (CryptHashData(hash, reinterpret_cast<const BYTE*>(data.data()), (DWORD)data.size(), 0) &&
            CryptGetHashParam(hash, HP_HASHVAL, digest, &len, 0) && len == 16) {
            static const char digits[] = "0123456789abcdef";
            hex.clear();
            for (BYTE b : digest) {
                hex += digits[b >> 4];
                hex += digits[b & 15];
            }
            ok = true;
        }
        // The hash belongs to the provider, so it is destroyed before the provider is released.
        CryptDestroyHash(hash);
    }
    CryptReleaseContext(prov, 0);
    return ok;
}

bool FetchVerified(const std::string& url, const CString& md5, long long expectedSize, std::string& body,
                   CString& errorText, CancelToken* cancel) {
    if (!HttpGet(url, expectedSize, body, errorText, cancel)) return false;
    std::string hex;
    // Compared without regard to case, as Md5Hex writes lower case and the expected value may use
    // capitals. A hash that could not be computed counts as a mismatch.
    if (!Md5Hex(body, hex) || lstrcmpiA(hex.c_str(), md5.GetString()) != 0) {
        body.clear();
        errorText = Error(QN_ERR_DATA, "Md5Mismatch", "下载的文件校验失败！");
        return false;
    }
    return true;
}
}  // namespace qn

// Returns 1 with a new[] buffer that the caller must free with delete[], or 0 with data null and
// the error of the last address tried. dataSize is set only on success.
int CQuarnHttpFile::Download(const std::vector<std::string>& urls, const CString& md5, int expectedSize,
                             bool reserved, char*& data, int& dataSize, CString& errorText) {
    (void)reserved;
    // Taken first: callers may pass one variable as expected and received size.
    const int expected = expectedSize;
    data = nullptr;
    if (urls.empty()) {
        errorText = Error(QN_ERR_ADDRESS, "NoAddress", "没有可用的下载地址！");
        return 0;
    }
    CString lastError;
    for (const std::string& url : urls) {
        std::string body;
        // No cancel token is passed, so a transfer from here ends only by finishing, failing or
        // timing out.
        if (qn::FetchVerified(url, md5, expected, body, lastError, nullptr)) {
            // An empty file still gets a one-byte buffer, while dataSize reports 0.
            data = new char[body.size() ? body.size() : 1];
            memcpy(data, body.data(), body.size());
            dataSize = (int)body.size();
            return 1;
        }
    }
    errorText = lastError;
    return 0;
}

// Values of 0 or less restore the defaults, so passing 0, 0 undoes an earlier change. The setting
// holds for the whole process, transfers already running included.
extern "C" QNNETAPI void QNTest_SetHttpTimeouts(int connectMs, int readMs) {
    g_connectMs = connectMs > 0 ? connectMs : kDefaultConnectMs;
    g_readMs = readMs > 0 ? readMs : kDefaultReadMs;
}
