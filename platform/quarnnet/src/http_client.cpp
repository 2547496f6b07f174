// Downloads through WinINet in its asynchronous mode, so that every wait is
// ours: a cancel, the silence time-out and the overall deadline end it at
// once. (Under Wine a blocked synchronous WinINet call does not return when
// its handle is closed from another thread.)
//
// Reads ask WinINet not to wait (IRF_NO_WAIT): a read returns what has
// arrived, straight into the result buffer, or goes pending and then only
// fills WinINet's own buffer. So a transfer given up while a call is
// pending leaves nothing of ours behind but the status callback.
#include "http_client.h"
#include <wininet.h>
#include <wincrypt.h>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <vector>
#include "QuarnException.h"
#include "QuarnHttpFile.h"
#include "QuarnNetTest.h"

namespace {
const int kDefaultConnectMs = 5000;
const int kDefaultReadMs = 15000;
// Overall limit for one address: a fixed part plus the file at a slow rate.
const long long kDeadlineBaseMs = 60000;
const long long kDeadlineBytesPerSecond = 16 * 1024;
const DWORD kReadBlock = 1 << 20;
// Counts the redirects followed, so one download makes at most four requests.
const int kMaxRedirects = 3;

std::atomic<int> g_connectMs{kDefaultConnectMs};
std::atomic<int> g_readMs{kDefaultReadMs};
std::atomic<int> g_deadlineMs{0};   // set by tests: a fixed overall limit
std::atomic<int> g_hashJobDelayMs{0};   // set by tests
std::atomic<int> g_hashJobs{0};         // submitted and not yet ended, for tests

CString Error(int code, const char* kind, const char* message) {
    return CQuarnException::MakeText(code, "Download", kind, message);
}
CString SizeError() { return Error(QN_ERR_DATA, "SizeMismatch", "下载的文件大小不正确！"); }
CString CancelError() { return Error(QN_ERR_NETWORK, "Cancelled", "下载已取消！"); }
CString BadResponseError() { return Error(QN_ERR_SERVER, "BadResponse", "下载服务器的应答无效！"); }

CString TransportError(DWORD code, bool connected) {
    switch (code) {
    case ERROR_INTERNET_NAME_NOT_RESOLVED:
        return Error(QN_ERR_NETWORK, "HostNotFound", "无法找到下载服务器！");
    case ERROR_INTERNET_TIMEOUT:
    case WSAETIMEDOUT:
        return connected ? Error(QN_ERR_TIMEOUT, "ReadTimeout", "下载超时！")
                         : Error(QN_ERR_TIMEOUT, "ConnectTimeout", "连接下载服务器超时！");
    case ERROR_INTERNET_SEC_CERT_DATE_INVALID:
    case ERROR_INTERNET_SEC_CERT_CN_INVALID:
    case ERROR_INTERNET_INVALID_CA:
    case ERROR_INTERNET_SEC_CERT_ERRORS:
    case ERROR_INTERNET_SEC_CERT_REV_FAILED:
    case ERROR_INTERNET_SECURITY_CHANNEL_ERROR:
    case ERROR_INTERNET_SEC_INVALID_CERT:
    case ERROR_INTERNET_SEC_CERT_REVOKED:
    case ERROR_INTERNET_CLIENT_AUTH_CERT_NEEDED:
        return Error(QN_ERR_NETWORK, "SecureFailed", "无法与下载服务器建立安全连接！");
    case ERROR_HTTP_INVALID_SERVER_RESPONSE:
    case ERROR_HTTP_INVALID_HEADER:
        return BadResponseError();
    default:
        return connected ? Error(QN_ERR_NETWORK, "ReceiveFailed", "下载连接已断开！")
                         : Error(QN_ERR_NETWORK, "ConnectFailed", "无法连接下载服务器！");
    }
}

struct Url {
    bool secure = false;
    std::string host;
    INTERNET_PORT port = 80;
    std::string target;   // path and query, percent-encoded where needed
};

// http and https; anything that could change the request line is refused.
bool ParseUrl(const std::string& url, Url& out) {
    static const struct {
        const char* prefix;
        INTERNET_PORT port;
        bool secure;
    } schemes[] = {{"http://", 80, false}, {"https://", 443, true}};
    size_t skip = 0;
    for (const auto& s : schemes) {
        size_t n = strlen(s.prefix);
        if (url.size() >= n && _strnicmp(url.c_str(), s.prefix, n) == 0) {
            skip = n;
            out.port = s.port;
            out.secure = s.secure;
        }
    }
    if (!skip) return false;
    std::string rest = url.substr(skip);
    size_t end = rest.find_first_of("/?#");
    std::string authority = rest.substr(0, end);
    std::string tail = end == std::string::npos ? std::string("/") : rest.substr(end);
    if (authority.empty() || authority.find('@') != std::string::npos || authority[0] == '[') return false;
    size_t colon = authority.find(':');
    out.host = authority.substr(0, colon);
    if (colon != std::string::npos) {
        std::string port = authority.substr(colon + 1);
        if (port.empty() || port.size() > 5) return false;
        for (char c : port)
            if (c < '0' || c > '9') return false;
        int p = atoi(port.c_str());
        if (p < 1 || p > 65535) return false;
        out.port = (INTERNET_PORT)p;
    }
    for (char c : out.host)
        if (!(isalnum((unsigned char)c) || c == '.' || c == '-')) return false;
    if (out.host.empty()) return false;
    size_t hash = tail.find('#');
    if (hash != std::string::npos) tail.resize(hash);
    if (tail.empty() || tail[0] != '/') tail = "/" + tail;
    static const char hex[] = "0123456789ABCDEF";
    out.target.clear();
    for (unsigned char c : tail) {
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

bool IsLoopback(const std::string& host) {
    return _stricmp(host.c_str(), "localhost") == 0 || host.compare(0, 4, "127.") == 0;
}

DWORD DeadlineMs(long long size) {
    int fixed = g_deadlineMs.load();
    if (fixed > 0) return (DWORD)fixed;
    long long ms = kDeadlineBaseMs + size * 1000 / kDeadlineBytesPerSecond;
    return (DWORD)std::min<long long>(ms, 0x7FFFFFFF);
}

// What the status callback reports for one transfer.
struct Slot {
    HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    bool done = false;
    bool ok = false;
    DWORD error = 0;
    bool connected = false;
    DWORD connectedAt = 0;
};

std::mutex g_slotMutex;
std::map<DWORD_PTR, Slot*> g_slots;
DWORD_PTR g_lastSlot = 0;

void CALLBACK OnStatus(HINTERNET, DWORD_PTR context, DWORD status, LPVOID info, DWORD) {
    if (status != INTERNET_STATUS_REQUEST_COMPLETE && status != INTERNET_STATUS_CONNECTED_TO_SERVER) return;
    std::lock_guard<std::mutex> lock(g_slotMutex);
    auto it = g_slots.find(context);
    if (it == g_slots.end()) return;   // a transfer given up
    Slot& s = *it->second;
    if (status == INTERNET_STATUS_CONNECTED_TO_SERVER) {
        // No wake: a waiter still connecting looks again within the silence limit.
        s.connected = true;
        s.connectedAt = GetTickCount();
        return;
    }
    const INTERNET_ASYNC_RESULT* r = static_cast<const INTERNET_ASYNC_RESULT*>(info);
    s.done = true;
    s.ok = r && r->dwResult != 0;
    s.error = s.ok ? 0 : (r ? r->dwError : (DWORD)ERROR_INTERNET_INTERNAL_ERROR);
    SetEvent(s.event);
}

// One session per kind for the process: loopback addresses never go
// through a proxy, the others use the system's settings.
HINTERNET Session(bool direct) {
    static std::mutex mutex;
    static HINTERNET sessions[2] = {nullptr, nullptr};
    std::lock_guard<std::mutex> lock(mutex);
    HINTERNET& s = sessions[direct ? 1 : 0];
    if (s) return s;
    static bool prepared = false;
    if (!prepared) {
        // WinINet may still call back after a transfer was given up, so
        // this library stays loaded from its first download on.
        HMODULE self = nullptr;
        GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                           reinterpret_cast<LPCSTR>(&OnStatus), &self);
        // A page's pictures come from one server at once.
        DWORD conns = 16;
        InternetSetOptionA(nullptr, INTERNET_OPTION_MAX_CONNS_PER_SERVER, &conns, sizeof conns);
        InternetSetOptionA(nullptr, INTERNET_OPTION_MAX_CONNS_PER_1_0_SERVER, &conns, sizeof conns);
        prepared = true;
    }
    s = InternetOpenA("QuarnNet/1.0", direct ? INTERNET_OPEN_TYPE_DIRECT : INTERNET_OPEN_TYPE_PRECONFIG, nullptr,
                      nullptr, INTERNET_FLAG_ASYNC);
    if (s) InternetSetStatusCallbackA(s, OnStatus);
    return s;
}

// The process's one hash provider.
HCRYPTPROV Provider() {
    static std::mutex mutex;
    static HCRYPTPROV prov = 0;
    std::lock_guard<std::mutex> lock(mutex);
    if (!prov && !CryptAcquireContextA(&prov, nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT)) prov = 0;
    return prov;
}

class Md5 {
public:
    Md5() {
        HCRYPTPROV prov = Provider();
        if (!prov || !CryptCreateHash(prov, CALG_MD5, 0, 0, &m_hash)) m_hash = 0;
    }
    ~Md5() {
        if (m_hash) CryptDestroyHash(m_hash);
    }
    Md5(const Md5&) = delete;
    Md5& operator=(const Md5&) = delete;
    // A failure shows as a digest that matches nothing.
    void Add(const char* data, size_t size) {
        m_ok = m_ok && m_hash && CryptHashData(m_hash, reinterpret_cast<const BYTE*>(data), (DWORD)size, 0);
    }
    // Whether the digest is `expected` (hex, any case); an empty text never matches.
    bool Matches(const CString& expected) {
        BYTE digest[16];
        DWORD len = sizeof digest;
        if (!m_ok || !m_hash || !CryptGetHashParam(m_hash, HP_HASHVAL, digest, &len, 0) || len != 16) return false;
        static const char digits[] = "0123456789abcdef";
        char hex[33];
        for (int i = 0; i < 16; ++i) {
            hex[2 * i] = digits[digest[i] >> 4];
            hex[2 * i + 1] = digits[digest[i] & 15];
        }
        hex[32] = 0;
        return lstrcmpiA(hex, expected.GetString()) == 0;
    }

private:
    HCRYPTHASH m_hash = 0;
    bool m_ok = true;
};

// Hashes the result buffer behind the receive. For big files the received
// bytes go to the process's thread pool, one job at a time so that they are
// hashed in order: WinINet's asynchronous calls already keep a pool worker,
// idle while reads complete at once, so no thread of ours lives during the
// download (under Wine each thread adds about 1 MiB to the working set).
// Small files, and a pool that takes no job, are hashed on this thread.
class BufferHasher {
public:
    BufferHasher(const char* base, size_t size) : m_base(base) {
        if (size >= kOverlapBytes) m_work = CreateThreadpoolWork(Job, this, nullptr);
    }
    // The job reads the buffer: it ends before the buffer may go.
    ~BufferHasher() {
        if (!m_work) return;
        WaitForThreadpoolWorkCallbacks(m_work, FALSE);
        CloseThreadpoolWork(m_work);
    }
    BufferHasher(const BufferHasher&) = delete;
    BufferHasher& operator=(const BufferHasher&) = delete;

    // Bytes [0, total) of the buffer are in place. While the last job runs
    // the new bytes wait for the next one: the receive never waits here.
    void Received(size_t total) {
        m_received.store(total, std::memory_order_release);
        if (m_running.load(std::memory_order_acquire)) return;
        if (!m_work) {
            Hash(total);
            return;
        }
        // The job has ended; this wait returns once its worker counts as
        // idle again, so that the pool hands the next job to that worker
        // rather than starting a thread for it.
        WaitForThreadpoolWorkCallbacks(m_work, FALSE);
        m_running.store(true, std::memory_order_relaxed);
        ++g_hashJobs;
        SubmitThreadpoolWork(m_work);
    }

    bool Matches(const CString& md5) {
        if (m_work) WaitForThreadpoolWorkCallbacks(m_work, FALSE);
        const size_t received = m_received.load(std::memory_order_relaxed);
        if (received > m_hashed) Hash(received);   // what came as the last job ended
        return m_md5.Matches(md5);
    }

private:
    static const size_t kOverlapBytes = 4 << 20;

    void Hash(size_t to) {
        m_md5.Add(m_base + m_hashed, to - m_hashed);
        m_hashed = to;
    }
    // Hashes what has arrived until it has caught up with the receive.
    static void CALLBACK Job(PTP_CALLBACK_INSTANCE, void* p, PTP_WORK) {
        BufferHasher* self = static_cast<BufferHasher*>(p);
        if (int ms = g_hashJobDelayMs.load()) Sleep((DWORD)ms);
        for (;;) {
            const size_t to = self->m_received.load(std::memory_order_acquire);
            if (to == self->m_hashed) break;
            self->Hash(to);
        }
        --g_hashJobs;
        self->m_running.store(false, std::memory_order_release);
    }

    Md5 m_md5;
    const char* m_base;
    PTP_WORK m_work = nullptr;
    std::atomic<size_t> m_received{0};
    std::atomic<bool> m_running{false};
    size_t m_hashed = 0;   // by the job while one runs, else by the receiving thread
};

// The buffer a known-size body is received into. A fresh buffer's pages
// are mapped on first touch, one fault per page: under Wine with the hash
// job running beside the receive that costs more than the transfer itself
// (16 MiB: about 20 ms of faults, 6 ms of receiving). The pages are touched
// while the request waits for the server's first byte, when this thread is
// idle anyway; whatever is left is faulted by the receive as before.
// The size is only the record's claim until the server answers, so the
// pages touched ahead of an answer are bounded for the whole process.
class BodyBuffer {
public:
    explicit BodyBuffer(long long size) : m_size(size ? (size_t)size : 1) {}
    ~BodyBuffer() { g_touchedAhead -= m_touched; }
    BodyBuffer(const BodyBuffer&) = delete;
    BodyBuffer& operator=(const BodyBuffer&) = delete;

    char* Get() {
        if (!m_data && !m_failed) {
            m_data.reset(new (std::nothrow) char[m_size]);
            m_failed = !m_data;
        }
        return m_data.get();
    }
    std::unique_ptr<char[]> Release() { return std::move(m_data); }

    // Touches the next slice; false once there is nothing (more) to do or
    // the process has touched its bound ahead of answers.
    bool TouchSome() {
        if (m_size < kWorthTouching || m_touched >= m_size) return false;
        const size_t end = std::min(m_size, m_touched + kSlice);
        const size_t slice = end - m_touched;
        size_t ahead = g_touchedAhead.load();
        do {
            if (ahead + slice > kTouchAheadLimit) return false;
        } while (!g_touchedAhead.compare_exchange_weak(ahead, ahead + slice));
        if (!Get()) {
            g_touchedAhead -= slice;
            return false;
        }
        volatile char* p = m_data.get();
        for (size_t i = m_touched; i < end; i += kPage) p[i] = 0;
        m_touched = end;
        return true;
    }

private:
    static const size_t kWorthTouching = 1 << 20;
    static const size_t kSlice = 1 << 20;
    static const size_t kPage = 4096;
    // As much as the biggest answer the module takes.
    static const size_t kTouchAheadLimit = 64 << 20;
    static std::atomic<size_t> g_touchedAhead;   // by the buffers alive now
    std::unique_ptr<char[]> m_data;
    size_t m_size;
    size_t m_touched = 0;
    bool m_failed = false;
};
std::atomic<size_t> BodyBuffer::g_touchedAhead{0};

// Closing a request whose answer was not read to its end makes WinINet read
// the rest first, to keep the connection: that happens on a thread of its
// own, so giving a transfer up never waits for the server.
DWORD WINAPI CloseProc(LPVOID p) {
    HINTERNET* handles = static_cast<HINTERNET*>(p);
    for (int i = 0; i < 2; ++i)
        if (handles[i]) InternetCloseHandle(handles[i]);
    delete[] handles;
    return 0;
}

void CloseHandles(HINTERNET request, HINTERNET connect, bool answerRead) {
    HINTERNET* handles = new HINTERNET[2]{request, connect};
    if (request && !answerRead) {
        HANDLE t = CreateThread(nullptr, 64 * 1024, CloseProc, handles, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
        if (t) {
            CloseHandle(t);
            return;
        }
    }
    CloseProc(handles);
}

// One request and its waits. Every wait ends at the first of: the call
// completing, the cancel, the silence limit, the overall deadline.
class Transfer {
public:
    Transfer(qn::CancelToken* cancel, DWORD deadline) : m_cancel(cancel), m_deadline(deadline) {
        std::lock_guard<std::mutex> lock(g_slotMutex);
        m_id = ++g_lastSlot;
        g_slots[m_id] = &m_slot;
    }
    ~Transfer() {
        // Closing a handle may call back on this thread: no lock held here.
        CloseHandles(m_request, m_connect, m_answerRead);
        {
            std::lock_guard<std::mutex> lock(g_slotMutex);
            g_slots.erase(m_id);
        }
        CloseHandle(m_slot.event);
    }
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    // `body`, when given, is prepared while the answer is awaited.
    bool Send(const Url& url, CString& error, BodyBuffer* body = nullptr) {
        HINTERNET session = m_slot.event ? Session(IsLoopback(url.host)) : nullptr;
        if (session)
            m_connect = InternetConnectA(session, url.host.c_str(), url.port, nullptr, nullptr, INTERNET_SERVICE_HTTP,
                                         0, m_id);
        const DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_PRAGMA_NOCACHE |
                            INTERNET_FLAG_NO_COOKIES | INTERNET_FLAG_NO_UI | INTERNET_FLAG_NO_AUTO_REDIRECT |
                            INTERNET_FLAG_KEEP_CONNECTION | (url.secure ? INTERNET_FLAG_SECURE : 0);
        static const char* accept[] = {"*/*", nullptr};
        if (m_connect)
            m_request = HttpOpenRequestA(m_connect, "GET", url.target.c_str(), "HTTP/1.1", nullptr, accept, flags, m_id);
        if (!m_request) {
            error = TransportError(GetLastError(), false);
            return false;
        }
        // WinINet's own limits come later than ours, so that ours decide and
        // WinINet's only end a call left pending after we gave it up.
        DWORD connectMs = Later(g_connectMs.load()), readMs = Later(g_readMs.load());
        InternetSetOptionA(m_request, INTERNET_OPTION_CONNECT_TIMEOUT, &connectMs, sizeof connectMs);
        InternetSetOptionA(m_request, INTERNET_OPTION_RECEIVE_TIMEOUT, &readMs, sizeof readMs);
        InternetSetOptionA(m_request, INTERNET_OPTION_SEND_TIMEOUT, &readMs, sizeof readMs);
        const DWORD start = GetTickCount();
        if (Cancelled(error)) return false;
        if (HttpSendRequestA(m_request, nullptr, 0, nullptr, 0)) return true;
        DWORD e = GetLastError();
        if (e != ERROR_IO_PENDING) {
            error = TransportError(e, Connected());
            return false;
        }
        return Await(true, start, error, body);
    }

    static DWORD Later(int ms) { return (DWORD)std::min<long long>((long long)ms + 5000, 0x7FFFFFFF); }

    int Status() {
        DWORD status = 0, len = sizeof status;
        if (!HttpQueryInfoA(m_request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &len, nullptr))
            return 0;
        return (int)status;
    }

    bool Header(DWORD query, std::string& value) {
        std::vector<char> buf(1024);
        for (;;) {
            DWORD len = (DWORD)buf.size() - 1;
            if (HttpQueryInfoA(m_request, query, buf.data(), &len, nullptr)) {
                value.assign(buf.data(), len);
                return true;
            }
            if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || len <= buf.size() - 1 || len > (1 << 20)) return false;
            buf.resize((size_t)len + 1);
        }
    }

    // Receives the body of a 200 answer: exactly `size` bytes whose MD5 is `md5`.
    bool ReceiveVerified(long long size, const CString& md5, BodyBuffer& buffer, std::unique_ptr<char[]>& body,
                         CString& error) {
        // A declared size other than the expected one: refused before any byte.
        std::string declared;
        if (Header(HTTP_QUERY_CONTENT_LENGTH, declared)) {
            char* end = nullptr;
            unsigned long long n = strtoull(declared.c_str(), &end, 10);
            if (declared.empty() || declared[0] == '-' || (end && *end)) {
                error = BadResponseError();
                return false;
            }
            if (n != (unsigned long long)size) {
                error = SizeError();
                return false;
            }
        }
        char* data = buffer.Get();
        if (!data) {
            error = Error(QN_ERR_DATA, "NoMemory", "内存不足，无法下载文件！");
            return false;
        }
        BufferHasher hash(data, (size_t)size);
        if (!Receive(data, (size_t)size, hash, error)) return false;
        if (!hash.Matches(md5)) {
            error = Error(QN_ERR_DATA, "Md5Mismatch", "下载的文件校验失败！");
            return false;
        }
        body = buffer.Release();
        return true;
    }

private:
    bool Receive(char* into, size_t size, BufferHasher& hash, CString& error) {
        size_t total = 0;
        char beyond[64];   // takes any byte past the expected size, which is refused
        DWORD last = GetTickCount();
        for (;;) {
            if (Cancelled(error) || PastDeadline(error)) return false;
            const bool full = total == size;
            INTERNET_BUFFERSA ib = {};
            ib.dwStructSize = sizeof ib;
            ib.lpvBuffer = full ? beyond : into + total;
            ib.dwBufferLength = full ? (DWORD)sizeof beyond : (DWORD)std::min<size_t>(kReadBlock, size - total);
            Arm();
            if (InternetReadFileExA(m_request, &ib, IRF_NO_WAIT, m_id)) {
                const DWORD got = ib.dwBufferLength;
                if (got == 0) {   // the end of the body
                    m_answerRead = true;
                    break;
                }
                if (full) {
                    error = SizeError();
                    return false;
                }
                total += got;
                hash.Received(total);
                last = GetTickCount();
                continue;
            }
            const DWORD e = GetLastError();
            if (e != ERROR_IO_PENDING) {
                error = TransportError(e, true);
                return false;
            }
            // Nothing there yet: WinINet waits for more in its own buffer.
            if (!Await(false, last, error)) return false;
            last = GetTickCount();
        }
        if (total != size) {
            error = SizeError();
            return false;
        }
        return true;
    }

    void Arm() {
        std::lock_guard<std::mutex> lock(g_slotMutex);
        m_slot.done = false;
    }

    bool Connected() {
        std::lock_guard<std::mutex> lock(g_slotMutex);
        return m_slot.connected;
    }

    bool Cancelled(CString& error) {
        if (!m_cancel || !m_cancel->IsCancelled()) return false;
        error = CancelError();
        return true;
    }

    bool PastDeadline(CString& error) {
        if ((LONG)(m_deadline - GetTickCount()) > 0) return false;
        error = Error(QN_ERR_TIMEOUT, "TooSlow", "下载速度过慢，已超时！");
        return true;
    }

    // Waits for the pending call. While sending, the connect limit runs
    // from `since` until the connection stands, then the silence limit;
    // while receiving, the silence limit runs from `since`. With `idle`,
    // its pages are touched one slice at a time between looks.
    bool Await(bool sending, DWORD since, CString& error, BodyBuffer* idle = nullptr) {
        for (;;) {
            bool done, ok, connected;
            DWORD code, connectedAt;
            {
                std::lock_guard<std::mutex> lock(g_slotMutex);
                done = m_slot.done;
                ok = m_slot.ok;
                code = m_slot.error;
                connected = m_slot.connected;
                connectedAt = m_slot.connectedAt;
                m_slot.done = false;
            }
            if (done) {
                if (ok) return true;
                error = TransportError(code, connected || !sending);
                return false;
            }
            if (Cancelled(error) || PastDeadline(error)) return false;
            const bool connecting = sending && !connected;
            const DWORD from = sending && connected && (LONG)(connectedAt - since) > 0 ? connectedAt : since;
            const DWORD limit = from + (DWORD)(connecting ? g_connectMs.load() : g_readMs.load());
            const DWORD now = GetTickCount();
            LONG left = (LONG)(limit - now);
            if (left <= 0) {
                error = TransportError(ERROR_INTERNET_TIMEOUT, !connecting);
                return false;
            }
            left = std::min<LONG>(left, (LONG)(m_deadline - now));
            // The connection is not announced: looking again within one
            // silence limit still ends a silent server on time.
            if (connecting) left = std::min<LONG>(left, g_readMs.load());
            if (idle && idle->TouchSome()) left = 0;
            HANDLE handles[2] = {m_slot.event, m_cancel ? m_cancel->Event() : nullptr};
            WaitForMultipleObjects(m_cancel ? 2 : 1, handles, FALSE, (DWORD)std::max<LONG>(left, 0));
        }
    }

    qn::CancelToken* m_cancel;
    const DWORD m_deadline;
    DWORD_PTR m_id = 0;
    Slot m_slot;
    HINTERNET m_connect = nullptr;
    HINTERNET m_request = nullptr;
    bool m_answerRead = false;
};

bool IsRedirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The address a Location value names, relative ones resolved against `base`.
bool ResolveLocation(const std::string& base, const std::string& location, std::string& out) {
    std::vector<char> buf(base.size() + location.size() + 64);
    for (int attempt = 0; attempt < 2; ++attempt) {
        DWORD len = (DWORD)buf.size();
        if (InternetCombineUrlA(base.c_str(), location.c_str(), buf.data(), &len, ICU_NO_ENCODE)) {
            out.assign(buf.data(), strnlen(buf.data(), buf.size()));
            return true;
        }
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return false;
        buf.resize((size_t)len + 1);
    }
    return false;
}

// Downloads of a thread, so that giving up its progress wait cancels them.
// An entry outlives its download only when cancelled, in case the thread
// starts another; the creation time tells a reused thread id apart.
struct ThreadEntry {
    ULONGLONG created = 0;
    qn::CancelToken* token = nullptr;
    bool cancelled = false;
};
std::mutex g_threadMutex;
std::map<DWORD, ThreadEntry> g_threads;

ULONGLONG CreationTime(HANDLE thread) {
    FILETIME created, exited, kernel, user;
    if (!GetThreadTimes(thread, &created, &exited, &kernel, &user)) return 0;
    return ((ULONGLONG)created.dwHighDateTime << 32) | created.dwLowDateTime;
}

ThreadEntry& EntryFor(DWORD id, ULONGLONG created) {
    if (g_threads.size() > 256) {
        for (auto it = g_threads.begin(); it != g_threads.end();)
            it = it->second.token ? std::next(it) : g_threads.erase(it);
    }
    ThreadEntry& e = g_threads[id];
    if (e.created != created) e = ThreadEntry{created, nullptr, false};
    return e;
}

class ThreadCancelScope {
public:
    explicit ThreadCancelScope(qn::CancelToken& token) : m_token(token), m_id(GetCurrentThreadId()) {
        std::lock_guard<std::mutex> lock(g_threadMutex);
        ThreadEntry& e = EntryFor(m_id, CreationTime(GetCurrentThread()));
        if (e.cancelled) m_token.Cancel();
        e.token = &m_token;
    }
    ~ThreadCancelScope() {
        std::lock_guard<std::mutex> lock(g_threadMutex);
        auto it = g_threads.find(m_id);
        if (it == g_threads.end() || it->second.token != &m_token) return;
        if (it->second.cancelled) it->second.token = nullptr;
        else g_threads.erase(it);
    }
    ThreadCancelScope(const ThreadCancelScope&) = delete;
    ThreadCancelScope& operator=(const ThreadCancelScope&) = delete;

private:
    qn::CancelToken& m_token;
    DWORD m_id;
};
}  // namespace

namespace qn {
CancelToken::CancelToken() : m_event(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}
CancelToken::~CancelToken() { CloseHandle(m_event); }

void CancelToken::Cancel() {
    m_cancelled = true;
    SetEvent(m_event);
}

bool FetchVerified(const std::string& url, const CString& md5, long long expectedSize,
                   std::unique_ptr<char[]>& body, CString& errorText, CancelToken* cancel) {
    body.reset();
    if (expectedSize < 0 || expectedSize > 0x7FFFFFFF) {
        errorText = SizeError();
        return false;
    }
    const DWORD deadline = GetTickCount() + DeadlineMs(expectedSize);
    BodyBuffer buffer(expectedSize);
    std::string current = url;
    for (int hop = 0; hop <= kMaxRedirects; ++hop) {
        Url parsed;
        if (!ParseUrl(current, parsed)) {
            errorText = Error(QN_ERR_ADDRESS, "BadAddress", "不支持的下载地址！");
            return false;
        }
        Transfer transfer(cancel, deadline);
        if (!transfer.Send(parsed, errorText, &buffer)) return false;
        const int status = transfer.Status();
        if (status == 200) return transfer.ReceiveVerified(expectedSize, md5, buffer, body, errorText);
        std::string location;
        if (IsRedirect(status) && transfer.Header(HTTP_QUERY_LOCATION, location) && !location.empty() &&
            ResolveLocation(current, location, current))
            continue;
        if (status == 404 || status == 410)
            errorText = Error(QN_ERR_NOT_FOUND, "NotFound", "下载的文件不存在！");
        else if (status >= 500)
            errorText = Error(QN_ERR_SERVER, "ServerError", "下载服务器出错，请稍后再试！");
        else if (status == 0)
            errorText = BadResponseError();
        else
            errorText = Error(QN_ERR_REQUEST, "Refused", "下载服务器拒绝了请求！");
        return false;
    }
    errorText = Error(QN_ERR_ADDRESS, "TooManyRedirects", "下载地址转向过多！");
    return false;
}

void CancelThreadDownloads(HANDLE thread) {
    const DWORD id = GetThreadId(thread);
    if (!id) return;
    std::lock_guard<std::mutex> lock(g_threadMutex);
    ThreadEntry& e = EntryFor(id, CreationTime(thread));
    e.cancelled = true;
    if (e.token) e.token->Cancel();
}
}  // namespace qn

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
    qn::CancelToken cancel;
    ThreadCancelScope scope(cancel);
    CString lastError;
    for (const std::string& url : urls) {
        if (cancel.IsCancelled()) {
            lastError = CancelError();
            break;
        }
        std::unique_ptr<char[]> body;
        if (qn::FetchVerified(url, md5, expected, body, lastError, &cancel)) {
            data = body.release();
            dataSize = expected;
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

extern "C" QNNETAPI void QNTest_SetHttpDeadline(int ms) { g_deadlineMs = ms > 0 ? ms : 0; }

extern "C" QNNETAPI void QNTest_SetHashJobDelay(int ms) { g_hashJobDelayMs = ms > 0 ? ms : 0; }

extern "C" QNNETAPI int QNTest_GetHashJobCount() { return g_hashJobs.load(); }
