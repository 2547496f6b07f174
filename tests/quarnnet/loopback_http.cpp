/*
 * Runs a small HTTP server on the loopback address that answers from a table of routes, and builds
 * addresses, hashes and bitmaps for use with it. One thread accepts connections and starts a
 * worker for each; the worker reads a request, counts it, copies its route and sends the reply.
 * Routes, hit counts and the worker list share one mutex, while a stop flag ends the accept loop
 * and cuts delays short. A route can delay, chunk, mislabel or cut off its reply, which lets a
 * client meet broken transfers.
 */
#include "loopback_http.h"
#include <ws2tcpip.h>
#include <wincrypt.h>
#include <cstring>

namespace {
// Later calls do nothing. It runs before the first socket call, both in the server's constructor
// and in DeadAddress.
void StartWinsock() {
    static bool started = false;
    if (!started) {
        WSADATA d;
        WSAStartup(MAKEWORD(2, 2), &d);
        started = true;
    }
}

// send may take just part of the data, so the loop goes on from the first unsent byte. On an
// error, such as a client that has hung up, it gives up quietly.
void SendAll(SOCKET s, const std::string& data) {
    size_t sent = 0;
    while (sent < data.size()) {
        int n = send(s, data.data() + sent, (int)(data.size() - sent), 0);
        if (n <= 0) return;
        sent += (size_t)n;
    }
}
}  // namespace

LoopbackHttp::LoopbackHttp() {
    StartWinsock();
    m_listen = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free one; getsockname then tells which.
    addr.sin_port = 0;
    bind(m_listen, (sockaddr*)&addr, sizeof addr);
    int len = sizeof addr;
    getsockname(m_listen, (sockaddr*)&addr, &len);
    m_port = ntohs(addr.sin_port);
    listen(m_listen, 64);
    // Started last, when the socket is already listening. A client may connect as soon as the
    // constructor returns, because the connection waits in the queue.
    m_acceptThread = std::thread([this] { AcceptLoop(); });
}

LoopbackHttp::~LoopbackHttp() { Stop(); }

void LoopbackHttp::Stop() {
    // The exchange lets the first caller through and turns later ones away, so the destructor may
    // follow an explicit Stop.
    if (m_stop.exchange(true)) return;
    // The accept thread ends first: after that no worker is added and nobody waits on the
    // listening socket.
    m_acceptThread.join();
    closesocket(m_listen);
    std::vector<std::thread> workers;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The workers are taken out under the lock but joined without it. A worker needs the same
        // mutex to look up its route, so joining while holding it could deadlock.
        workers.swap(m_workers);
    }
    for (auto& t : workers) t.join();
}

std::string LoopbackHttp::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

// May be called while the server runs. A request that has already copied its route keeps the old
// one.
void LoopbackHttp::Set(const std::string& path, const HttpRoute& route) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_routes[path] = route;
}

int LoopbackHttp::Hits(const std::string& path) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // A path not asked for yet gets an entry of 0, which does not change the total. Requests
    // answered with 404 are counted too.
    return m_hits[path];
}

int LoopbackHttp::TotalHits() {
    std::lock_guard<std::mutex> lock(m_mutex);
    int n = 0;
    for (auto& h : m_hits) n += h.second;
    return n;
}

void LoopbackHttp::AcceptLoop() {
    while (!m_stop) {
        fd_set set;
        FD_ZERO(&set);
        FD_SET(m_listen, &set);
        // Wakes every 50 milliseconds to look at the stop flag, even when nobody connects.
        timeval tv = {0, 50000};
        if (select(0, &set, nullptr, nullptr, &tv) <= 0) continue;
        SOCKET s = accept(m_listen, nullptr, nullptr);
        if (s == INVALID_SOCKET) continue;
        // The new thread may start at once; it then waits at its own lock until this one is
        // released.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_workers.emplace_back([this, s] { Serve(s); });
    }
}

void LoopbackHttp::Serve(SOCKET s) {
    std::string req;
    char buf[4096];
    // Reads up to the blank line that ends the headers, since one recv may bring only a part. A
    // closed connection or 64 KB without a blank line ends it as well.
    while (req.find("\r\n\r\n") == std::string::npos && req.size() < 65536) {
        int n = recv(s, buf, sizeof buf, 0);
        if (n <= 0) break;
        req.append(buf, (size_t)n);
    }
    std::string path;
    size_t sp1 = req.find(' ');
    size_t sp2 = sp1 == std::string::npos ? sp1 : req.find(' ', sp1 + 1);
    // For "GET /a.bin HTTP/1.1" the spaces are at 3 and 10, so the path is the 6 characters from
    // 4. Without two spaces it stays empty and is counted under that name.
    if (sp2 != std::string::npos) path = req.substr(sp1 + 1, sp2 - sp1 - 1);
    HttpRoute route;
    bool found;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_hits[path];
        auto it = m_routes.find(path);
        found = it != m_routes.end();
        // Copied so that the delay and the sending run without the lock.
        if (found) route = it->second;
    }
    if (!found) {
        route.status = 404;
        route.body = "not found";
    }
    // Sleeps in steps of 20 to notice a stop soon; a delay of 50 takes three steps, 60
    // milliseconds.
    for (int waited = 0; waited < route.delayMs && !m_stop; waited += 20) Sleep(20);
    if (!m_stop) {
        std::string head = "HTTP/1.1 " + std::to_string(route.status) + (route.status == 200 ? " OK" : " Error") + "\r\n";
        head += "Connection: close\r\n";
        std::string body = route.body;
        if (route.chunked) {
            head += "Transfer-Encoding: chunked\r\n";
            std::string c;
            // A body of 2500 bytes becomes chunks of 1000, 1000 and 500, headed 3e8, 3e8 and 1f4,
            // followed by the closing zero chunk.
            for (size_t i = 0; i < body.size(); i += 1000) {
                size_t n = std::min<size_t>(1000, body.size() - i);
                char hex[16];
                snprintf(hex, sizeof hex, "%zx\r\n", n);
                c += hex + body.substr(i, n) + "\r\n";
            }
            body = c + "0\r\n\r\n";
        } else if (!route.noLength) {
            // A declared length of 0 or more replaces the true one, so header and body can
            // disagree.
            long long len = route.declaredLength >= 0 ? route.declaredLength : (long long)body.size();
            head += "Content-Length: " + std::to_string(len) + "\r\n";
        }
        head += "\r\n";
        // Cut after the headers are built, so they still promise the full body. For a chunked
        // reply the limit counts the chunk headers too.
        if (route.cutAfter >= 0 && (size_t)route.cutAfter < body.size()) body.resize((size_t)route.cutAfter);
        SendAll(s, head + body);
    }
    shutdown(s, SD_SEND);
    closesocket(s);
}

// Binds to a free port to learn its number and closes the socket without listening, so a
// connection to the address finds no server as long as nobody else takes the port.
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
    return "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + path;
}

std::string Md5Of(const std::string& data) {
    HCRYPTPROV prov = 0;
    HCRYPTHASH hash = 0;
    BYTE digest[16];
    DWORD len = sizeof digest;
    // A verify context needs no stored key container, and hashing uses no key.
    CryptAcquireContextA(&prov, nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT);
    CryptCreateHash(prov, CALG_MD5, 0, 0, &hash);
    CryptHashData(hash, (const BYTE*)data.data(), (DWORD)data.size(), 0);
    CryptGetHashParam(hash, HP_HASHVAL, digest, &len, 0);
    CryptDestroyHash(hash);
    CryptReleaseContext(prov, 0);
    std::string hex;
    // Two hex digits and the terminating zero.
    char two[3];
    for (BYTE b : digest) {
        snprintf(two, sizeof two, "%02x", b);
        hex += two;
    }
    return hex;
}

std::string MakeBmp(int w, int h, unsigned char r, unsigned char g, unsigned char b) {
    // Rows are padded to a multiple of 4 bytes: width 3 gives 9, rounded up to 12; width 4 gives
    // 12 and stays 12.
    int stride = (w * 3 + 3) & ~3;
    int imageSize = stride * h;
    // 54 is the 14-byte file header plus the 40-byte info header. The zero fill also serves the
    // row padding and the header fields not set below.
    std::string out(54 + (size_t)imageSize, '\0');
    // Copied bytewise because offsets such as 2 and 10 are not aligned for a 4-byte store.
    auto put32 = [&](size_t at, unsigned v) { memcpy(&out[at], &v, 4); };
    auto put16 = [&](size_t at, unsigned short v) { memcpy(&out[at], &v, 2); };
    out[0] = 'B';
    out[1] = 'M';
    put32(2, 54 + (unsigned)imageSize);
    put32(10, 54);
    put32(14, 40);
    put32(18, (unsigned)w);
    // A positive height means that the bottom row comes first; with a single colour the order
    // makes no difference.
    put32(22, (unsigned)h);
    put16(26, 1);
    put16(28, 24);
    put32(34, (unsigned)imageSize);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            size_t at = 54 + (size_t)y * stride + (size_t)x * 3;
            // Pixels are stored blue, green, red.
            out[at] = (char)b;
            out[at + 1] = (char)g;
            out[at + 2] = (char)r;
        }
    return out;
}
