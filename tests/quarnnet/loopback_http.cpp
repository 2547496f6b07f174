#include "loopback_http.h"
#include <ws2tcpip.h>
#include <wincrypt.h>
#include <cstring>
#include <memory>

namespace {
// Has to run before the first socket call of the process, so both constructors and DeadAddress
// call it first. Nothing here undoes it: Winsock stays up until the process ends.
void StartWinsock() {
    static bool started = false;
    if (!started) {
        WSADATA d;
        WSAStartup(MAKEWORD(2, 2), &d);
        started = true;
    }
}

SOCKET LoopbackListener(int backlog, int& port) {
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    // The port stays 0, so bind picks a free one and getsockname reads back which. A fixed number
    // could collide with another program or a parallel run.
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, (sockaddr*)&addr, sizeof addr);
    int len = sizeof addr;
    getsockname(s, (sockaddr*)&addr, &len);
    port = ntohs(addr.sin_port);
    listen(s, backlog);
    return s;
}

std::string LoopbackUrl(int port, const std::string& path) {
    return "http://127.0.0.1:" + std::to_string(port) + path;
}

// The body bytes of a route, before any chunk framing.
struct BodySource {
    // Only a reference: the route must outlive this object. Serve sees to that by holding a
    // shared_ptr to it.
    const HttpRoute& route;
    // A generated size of 0 or more wins over the body text, so a route can serve 4 GiB without
    // holding it in memory.
    long long Size() const { return route.generated >= 0 ? route.generated : (long long)route.body.size(); }
    // The caller keeps at + n within Size(); nothing is checked here.
    void Copy(long long at, size_t n, char* out) const {
        if (route.generated < 0) {
            memcpy(out, route.body.data() + at, n);
            return;
        }
        // A byte depends on its offset alone, so the stream is the same whatever block size it is
        // cut into, and Md5OfGenerated can hash it separately.
        for (size_t i = 0; i < n; ++i) out[i] = GeneratedByte(at + (long long)i);
    }
};

// Hashes a stream with the system provider, one provider for the process
// (acquiring one loads the crypto libraries under Wine: milliseconds).
class Md5Stream {
public:
    Md5Stream() {
        // CRYPT_VERIFYCONTEXT asks for no stored key container, which hashing does not need. The
        // static is set up once, even if several threads get here together.
        static const HCRYPTPROV prov = [] {
            HCRYPTPROV p = 0;
            return CryptAcquireContextA(&p, nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT) ? p : 0;
        }();
        if (prov) CryptCreateHash(prov, CALG_MD5, 0, 0, &m_hash);
    }
    ~Md5Stream() {
        if (m_hash) CryptDestroyHash(m_hash);
    }
    void Add(const char* data, size_t n) { CryptHashData(m_hash, (const BYTE*)data, (DWORD)n, 0); }
    // Reading the hash value finishes the hash, so no Add may follow.
    std::string Hex() {
        BYTE digest[16];
        DWORD len = sizeof digest;
        CryptGetHashParam(m_hash, HP_HASHVAL, digest, &len, 0);
        std::string hex;
        char two[3];
        for (BYTE b : digest) {
            // The width of two keeps leading zeros: byte 10 becomes "0a", and the text is always
            // 32 characters long.
            snprintf(two, sizeof two, "%02x", b);
            hex += two;
        }
        return hex;
    }

private:
    HCRYPTHASH m_hash = 0;
};
}  // namespace

// The thread starts last because AcceptLoop uses m_listen at once. The socket already listens by
// then, so a client may connect as soon as the constructor returns.
LoopbackHttp::LoopbackHttp() : m_stopEvent(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {
    StartWinsock();
    m_listen = LoopbackListener(64, m_port);
    m_acceptThread = std::thread([this] { AcceptLoop(); });
}

LoopbackHttp::~LoopbackHttp() {
    Stop();
    CloseHandle(m_stopEvent);
}

void LoopbackHttp::Stop() {
    // Only the first call does the work. A test's TearDown calls Stop, and the destructor then
    // calls it again.
    if (m_stop.exchange(true)) return;
    SetEvent(m_stopEvent);
    // The accept thread goes first: after this join no worker can be added behind the swap below,
    // and nobody selects on m_listen when it is closed.
    m_acceptThread.join();
    closesocket(m_listen);
    std::vector<std::thread> workers;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        workers.swap(m_workers);
        // A client that stopped reading would hold a worker in send() for
        // ever; under Wine only a cancel wakes a blocked socket call.
        for (SOCKET c : m_live) {
            // A socket in m_live is still open, because Serve erases and closes it under this same
            // mutex. The handle cannot have passed to another connection.
            shutdown(c, SD_BOTH);
            CancelIoEx(reinterpret_cast<HANDLE>(c), nullptr);
        }
    }
    // Joined outside the lock: each worker needs m_mutex to take its socket off the list before it
    // ends, so joining under it would deadlock.
    for (auto& t : workers) t.join();
}

std::string LoopbackHttp::Url(const std::string& path) const { return LoopbackUrl(m_port, path); }

void LoopbackHttp::Set(const std::string& path, const HttpRoute& route) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // A new object replaces the old one instead of changing it, so a worker in the middle of an
    // answer keeps the route it started with.
    m_routes[path] = std::make_shared<const HttpRoute>(route);
}

// A request counts once its head has been read, before any delay. A path never asked for gives 0,
// and the lookup adds it to the map.
int LoopbackHttp::Hits(const std::string& path) {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_hits[path];
}

// Includes connections without a readable request line, which Serve counts under the empty path.
int LoopbackHttp::TotalHits() {
    std::lock_guard<std::mutex> lock(m_mutex);
    int n = 0;
    for (auto& h : m_hits) n += h.second;
    return n;
}

// Counts answers handed over completely, or up to their cutAfter, before holdMs begins. Tests use
// it to know that a body is out while the connection still stands.
int LoopbackHttp::Answered(const std::string& path) {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_answered[path];
}

int LoopbackHttp::Closed(const std::string& path) {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_closed[path];
}

void LoopbackHttp::AcceptLoop() {
    while (!m_stop) {
        fd_set set;
        FD_ZERO(&set);
        FD_SET(m_listen, &set);
        // 50 ms, so that m_stop is noticed soon even when nobody connects.
        timeval tv = {0, 50000};
        if (select(0, &set, nullptr, nullptr, &tv) <= 0) continue;
        SOCKET s = accept(m_listen, nullptr, nullptr);
        if (s == INVALID_SOCKET) continue;
        std::lock_guard<std::mutex> lock(m_mutex);
        m_live.insert(s);
        m_workers.emplace_back([this, s] { Serve(s); });
    }
}

// Returns true when the time has passed and false when the server is stopping. The event is
// manual-reset, so one SetEvent wakes all the sleepers, even from a ten-minute delay.
bool LoopbackHttp::Pause(int ms) {
    return ms <= 0 ? !m_stop.load() : WaitForSingleObject(m_stopEvent, (DWORD)ms) == WAIT_TIMEOUT;
}

bool LoopbackHttp::Send(SOCKET s, const char* data, size_t size, int trickleMs) {
    size_t sent = 0;
    while (sent < size) {
        if (m_stop) return false;
        // Trickling sends one byte per pause: 300 bytes at 2 ms take at least about 600 ms.
        // Otherwise pieces of up to 1 MiB go out, with m_stop checked between them.
        int piece = trickleMs > 0 ? 1 : (int)std::min<size_t>(size - sent, 1 << 20);
        int n = send(s, data + sent, piece, 0);
        if (n <= 0) return false;
        sent += (size_t)n;
        if (trickleMs > 0 && !Pause(trickleMs)) return false;
    }
    return true;
}

void LoopbackHttp::Serve(SOCKET s) {
    std::string req;
    char buf[4096];
    // Ends at the blank line after the headers, at 64 KiB, at a stop or when the client goes. A
    // client that never sends a blank line is simply waited for.
    while (req.find("\r\n\r\n") == std::string::npos && req.size() < 65536 && !m_stop) {
        fd_set set;
        FD_ZERO(&set);
        FD_SET(s, &set);
        timeval tv = {0, 50000};
        if (select(0, &set, nullptr, nullptr, &tv) == 0) continue;
        int n = recv(s, buf, sizeof buf, 0);
        if (n <= 0) break;
        req.append(buf, (size_t)n);
    }
    std::string path;
    // In "GET /p.jpg HTTP/1.1" the spaces are at 3 and 10, so the path is the 6 characters from 4.
    // Without two spaces it stays empty.
    size_t sp1 = req.find(' ');
    size_t sp2 = sp1 == std::string::npos ? sp1 : req.find(' ', sp1 + 1);
    if (sp2 != std::string::npos) path = req.substr(sp1 + 1, sp2 - sp1 - 1);
    std::shared_ptr<const HttpRoute> route;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_hits[path];
        auto it = m_routes.find(path);
        if (it != m_routes.end()) route = it->second;
    }
    if (!route) {
        HttpRoute missing;
        missing.status = 404;
        missing.body = "not found";
        route = std::make_shared<const HttpRoute>(missing);
    }
    const HttpRoute& r = *route;
    // This request is already in m_hits, so with waitForHits at 16 the sixteenth request releases
    // itself and the fifteen before it.
    bool ok = Pause(r.delayMs);
    while (ok && Hits(path) < r.waitForHits) ok = Pause(5);
    if (ok) {
        BodySource body{r};
        // A raw text replaces the whole head, and the body follows it as it is, even if the route
        // says chunked.
        const bool framed = r.raw.empty();
        std::string head = "HTTP/1.1 " + std::to_string(r.status) + (r.status == 200 ? " OK" : " Error") + "\r\n";
        head += "Connection: close\r\n";
        if (!r.location.empty()) head += "Location: " + r.location + "\r\n";
        if (r.chunked) {
            head += "Transfer-Encoding: chunked\r\n";
        } else if (!r.noLength) {
            long long len = r.declaredLength >= 0 ? r.declaredLength : body.Size();
            head += "Content-Length: " + std::to_string(len) + "\r\n";
        }
        head += "\r\n";
        if (!framed) head = r.raw;
        ok = Send(s, head.data(), head.size(), r.trickleMs);
        // The body goes out in blocks of about 1 MiB, framed on the way.
        const long long limit = r.cutAfter >= 0 ? r.cutAfter : -1;
        // Counts what follows the head, chunk size lines included, so cutAfter measures bytes on
        // the wire rather than decoded ones.
        long long framedSent = 0;
        bool cut = false;
        std::string out, data;
        auto flush = [&](bool last) {
            if (!ok || cut || (!last && out.size() < (1 << 20))) return;
            size_t n = out.size();
            // With cutAfter at 5 MiB and a 6 MiB body, five blocks go out whole. For the sixth n
            // is 0, which sets cut and ends the loop while ok stays true.
            if (limit >= 0) n = (size_t)std::max<long long>(0, std::min<long long>((long long)n, limit - framedSent));
            ok = Send(s, out.data(), n, r.trickleMs);
            framedSent += (long long)n;
            cut = n < out.size();
            out.clear();
        };
        const long long size = body.Size();
        const bool chunked = framed && r.chunked;
        // At least 1, since a chunk of 0 bytes would never move the loop forward.
        const size_t chunk = chunked ? (size_t)std::max(1, r.chunkSize) : (size_t)1 << 20;
        for (long long at = 0; ok && !cut && at < size;) {
            size_t n = (size_t)std::min<long long>((long long)chunk, size - at);
            data.resize(n);
            body.Copy(at, n, &data[0]);
            if (chunked) {
                char hex[24];
                // The size line is hexadecimal: 16384 bytes are announced as "4000".
                snprintf(hex, sizeof hex, "%zx\r\n", n);
                out += hex;
                out += data;
                out += "\r\n";
            } else {
                out += data;
            }
            at += (long long)n;
            flush(false);
        }
        // After a cut the final flush sends nothing, so a shortened chunked answer goes out
        // without this end mark.
        if (ok && chunked) out += "0\r\n\r\n";
        flush(true);
    }
    if (ok) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            ++m_answered[path];
        }
        Pause(r.holdMs);
    }
    // Tells the client that the body is over, which is the only end mark an answer without a
    // length has.
    shutdown(s, SD_SEND);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_live.erase(s);
    closesocket(s);
    ++m_closed[path];
}

StalledPort::StalledPort() {
    StartWinsock();
    m_listen = LoopbackListener(0, m_port);
    // Nobody accepts: once the queue is full, further connects stay pending.
    for (int i = 0; i < 8 && !m_ready; ++i) {
        SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        // Non-blocking, so that connect returns at once and the select below decides.
        u_long nonBlocking = 1;
        ioctlsocket(s, FIONBIO, &nonBlocking);
        sockaddr_in addr = {};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons((u_short)m_port);
        connect(s, (sockaddr*)&addr, sizeof addr);
        // Kept open: closing a filler could free its place in the queue.
        m_fillers.push_back(s);
        fd_set wr, ex;
        FD_ZERO(&wr);
        FD_ZERO(&ex);
        FD_SET(s, &wr);
        FD_SET(s, &ex);
        timeval tv = {0, 300000};
        // Neither connected nor refused within 300 ms: the queue is full, and later connects will
        // hang the same way.
        if (select(0, nullptr, &wr, &ex, &tv) == 0) m_ready = true;
    }
}

StalledPort::~StalledPort() {
    for (SOCKET s : m_fillers) closesocket(s);
    closesocket(m_listen);
}

std::string StalledPort::Url(const std::string& path) const { return LoopbackUrl(m_port, path); }

// Takes a port the system holds to be free and closes the socket without ever listening on it, so
// a connect finds nobody.
std::string DeadAddress(const std::string& path) {
    StartWinsock();
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, (sockaddr*)&addr, sizeof addr);
    int len = sizeof addr;
    getsockname(s, (sockaddr*)&addr, &len);
    closesocket(s);
    return LoopbackUrl(ntohs(addr.sin_port), path);
}

std::string Generated(long long size) {
    std::string s((size_t)size, '\0');
    for (long long i = 0; i < size; ++i) s[(size_t)i] = GeneratedByte(i);
    return s;
}

std::string Md5Of(const std::string& data) {
    Md5Stream md5;
    md5.Add(data.data(), data.size());
    return md5.Hex();
}

std::string Md5OfGenerated(long long size) {
    Md5Stream md5;
    std::string block;
    for (long long at = 0; at < size;) {
        // Blocks of 1 MiB keep memory small: a 128 MiB sum never holds the whole file.
        size_t n = (size_t)std::min<long long>(1 << 20, size - at);
        block.resize(n);
        for (size_t i = 0; i < n; ++i) block[i] = GeneratedByte(at + (long long)i);
        md5.Add(block.data(), n);
        at += (long long)n;
    }
    return md5.Hex();
}

std::string MakeBmp(int w, int h, unsigned char r, unsigned char g, unsigned char b) {
    // Rows are padded to a multiple of 4 bytes: 8 pixels need 24 and stay 24, while 5 pixels need
    // 15 and take 16.
    int stride = (w * 3 + 3) & ~3;
    int imageSize = stride * h;
    std::string out(54 + (size_t)imageSize, '\0');
    // Copied with memcpy because offsets such as 2 and 10 are not aligned for a 32-bit write.
    auto put32 = [&](size_t at, unsigned v) { memcpy(&out[at], &v, 4); };
    auto put16 = [&](size_t at, unsigned short v) { memcpy(&out[at], &v, 2); };
    out[0] = 'B';
    out[1] = 'M';
    put32(2, 54 + (unsigned)imageSize);
    put32(10, 54);
    put32(14, 40);
    put32(18, (unsigned)w);
    put32(22, (unsigned)h);
    put16(26, 1);
    put16(28, 24);
    put32(34, (unsigned)imageSize);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            size_t at = 54 + (size_t)y * stride + (size_t)x * 3;
            // BMP stores a pixel as blue, green, red.
            out[at] = (char)b;
            out[at + 1] = (char)g;
            out[at + 2] = (char)r;
        }
    return out;
}
