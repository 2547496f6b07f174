// Transport steps the module puts on every gSOAP context.
#include "SoapHooks.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <atomic>
#include <mutex>
#include <new>
#include <string>

#include "AttemptConnections.h"
#include "SoapAnswerCheck.h"
#include "SoapWorkGate.h"
#include "soapH.h"

namespace {

const size_t kSendPiece = 500;       // the most one send call hands to TCP
// Counts retries, not calls: the first receive comes on top, so at most 101 are made for one
// request.
const int kRecvRetries = 100;        // retries of a receive that would block
// One budget for both kinds of failure within a single open, so four address-in-use errors leave
// six retries for interrupted connects.
const int kConnectRetries = 10;      // address-in-use and interrupted connects
const int kSocketBuffer = 65536;

void* DefaultAlloc(size_t n) { return malloc(n); }
void DefaultFree(void* p) { free(p); }
int WSAAPI LastSocketError() { return WSAGetLastError(); }

SoapSocketCalls SystemCalls() {
    SoapSocketCalls c;
    c.startup = WSAStartup;
    c.socket = ::socket;
    c.setsockopt = ::setsockopt;
    c.getsockopt = ::getsockopt;
    c.ioctlsocket = ::ioctlsocket;
    c.connect = ::connect;
    c.send = ::send;
    c.recv = ::recv;
    c.select = ::select;
    c.gethostbyname = ::gethostbyname;
    c.lastError = LastSocketError;
    c.allocBuffer = DefaultAlloc;
    c.freeBuffer = DefaultFree;
    return c;
}

// The hooks reach the socket functions through this table, so replacing an entry changes all
// contexts at once. No lock guards it; entries are to be changed while no hook is running.
SoapSocketCalls g_calls = SystemCalls();
std::atomic<SoapLogSink> g_logSink{nullptr};

// The runtime's own send and receive, for streams, files and UDP.
std::atomic<int (*)(struct soap*, const char*, size_t)> g_runtimeSend{nullptr};
// Both pointers are filled by the first InstallSoapHooks call, and the hooks call them without a
// null check.
std::atomic<size_t (*)(struct soap*, char*, size_t)> g_runtimeRecv{nullptr};

std::mutex g_startupMutex;
bool g_started = false;

// The flag is set only after a successful startup, so a failure is tried again on the next open.
// The lock keeps two threads opening at the same time from both starting the library.
bool StartSockets() {
    std::lock_guard<std::mutex> lock(g_startupMutex);
    if (g_started)
        return true;
    WSADATA data;
    if (g_calls.startup(MAKEWORD(1, 1), &data) != 0)
        return false;
    g_started = true;
    return true;
}

timeval ToTimeval(int timeout) {
    // gSOAP convention: positive seconds, negative microseconds.
    timeval tv;
    // For example, 5 gives 5 seconds, -10000 gives 10 milliseconds and -2500000 gives 2 seconds
    // plus 500000 microseconds. Zero gives an empty interval, which makes select a mere poll.
    if (timeout > 0) {
        tv.tv_sec = timeout;
        tv.tv_usec = 0;
    } else {
        tv.tv_sec = (-timeout) / 1000000;
        tv.tv_usec = (-timeout) % 1000000;
    }
    return tv;
}

// Waits until the socket is writable (or readable); >0 ready, 0 timed out,
// <0 failed (lastError tells why).
int WaitSocket(SOCKET sk, bool forWrite, int timeout) {
    // select overwrites its sets and the sets are built anew on each call, so callers can simply
    // call again. The error set counts towards the result too: a positive value may mean a failed
    // connect rather than a writable socket.
    fd_set set, err;
    FD_ZERO(&set);
    FD_ZERO(&err);
    FD_SET(sk, &set);
    FD_SET(sk, &err);
    timeval tv = ToTimeval(timeout);
    if (forWrite)
        return g_calls.select((int)sk + 1, nullptr, &set, &err, &tv);
    return g_calls.select((int)sk + 1, &set, nullptr, &err, &tv);
}

SOCKET SendSocket(struct soap* soap) {
    return soap_valid_socket(soap->sendsk) ? soap->sendsk : soap->socket;
}

// Callers set errnum beforehand, as the fault text is made from it. The socket field is reset
// after closing so that the next open does not close the same handle again. Returns the invalid
// socket, ready to be passed on.
SOCKET FailOpen(struct soap* soap, SOCKET sk, const char* detail) {
    snprintf(soap->msgbuf, sizeof(soap->msgbuf), "TCP/IP error %d", soap->errnum);
    soap_set_receiver_error(soap, soap->msgbuf, detail, SOAP_TCP_ERROR);
    if (soap_valid_socket(sk))
        soap->fclosesocket(soap, sk);
    return soap->socket = SOAP_INVALID_SOCKET;
}

bool SetOption(struct soap* soap, SOCKET sk, int level, int name, const void* value, int size) {
    if (g_calls.setsockopt(sk, level, name, (const char*)value, size) == 0)
        return true;
    // Fetched at once, before the caller logs or closes anything, since later calls may change the
    // last error.
    soap->errnum = g_calls.lastError();
    return false;
}

// The host of one address as soap_set_endpoint cuts it.
bool AddressHasHost(const char* begin, const char* end) {
    const char* s = begin;
    for (const char* p = begin; p + 2 < end; ++p) {
        if (*p == '/')
            break;
        if (p[0] == ':' && p[1] == '/' && p[2] == '/') {
            s = p + 3;
            break;
        }
    }
    return s < end && *s != '/' && *s != ':' && *s != '?';
}

// Every address of a blank-separated list, split as soap_connect_command
// splits it, must name a host: without one the runtime would talk to
// standard input and output.
bool EndpointHasHosts(const char* endpoint) {
    if (!endpoint || !*endpoint)
        return false;
    // Blanks at the end are accepted, and several in a row count as one separator. A leading blank
    // makes the first address empty, so the whole list is refused.
    const char* s = strchr(endpoint, ' ');
    if (!s)
        return AddressHasHost(endpoint, endpoint + strlen(endpoint));
    const char* start = endpoint;
    for (;;) {
        if (!AddressHasHost(start, s))
            return false;
        while (*s == ' ')
            ++s;
        if (!*s)
            return true;
        start = s;
        s = strchr(start, ' ');
        if (!s)
            s = start + strlen(start);
    }
}

// What the hooks know of the answer being read on one context, kept as a
// runtime plug-in so that it lives and dies with the context.
const char kStateId[] = "nimbrel-transport";
const int kDrainSeconds = 2;              // how long the close may lag behind an answer
const size_t kDrainBytes = 1024 * 1024;   // what may follow an answer before we stop reading

struct AnswerState {
    bool reading = false;     // between the start of receiving and closing the socket
    bool closeLogged = false; // the shut-down line of this answer is written
};

void DeleteState(struct soap*, struct soap_plugin* p) { delete static_cast<AnswerState*>(p->data); }

int CopyState(struct soap*, struct soap_plugin* dst, struct soap_plugin* src) {
    dst->data = new (std::nothrow) AnswerState(*static_cast<AnswerState*>(src->data));
    return dst->data ? SOAP_OK : SOAP_EOM;
}

int CreateState(struct soap*, struct soap_plugin* p, void*) {
    p->id = kStateId;
    p->data = new (std::nothrow) AnswerState;
    p->fcopy = CopyState;
    p->fdelete = DeleteState;
    return p->data ? SOAP_OK : SOAP_EOM;
}

AnswerState* StateOf(struct soap* soap) {
    return soap->plugins ? static_cast<AnswerState*>(soap_lookup_plugin(soap, kStateId)) : nullptr;
}

std::atomic<int (*)(struct soap*)> g_runtimeClose{nullptr};

}  // namespace

SoapSocketCalls& SoapSockets() { return g_calls; }
void SoapResetSocketCalls() {
    // Puts the system's own functions back in the table; the started flag is cleared under the
    // lock that StartSockets takes.
    g_calls = SystemCalls();
    std::lock_guard<std::mutex> lock(g_startupMutex);
    g_started = false;  // the next connect starts the socket library again (counted by Winsock)
}

void SetSoapLogSink(SoapLogSink sink) { g_logSink = sink; }

void WriteLog4C(const char* line);  // SoapLog4C.cpp

void SoapLog(const char* format, ...) {
    char line[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    // Read once into a local, so that a sink removed by another thread between the test and the
    // call does not lead to a call through null. Without a sink the line goes to the module's log.
    SoapLogSink sink = g_logSink;
    if (sink)
        sink(line);
    else
        WriteLog4C(line);
}

namespace {

// The answer checks' own code for an answer past their size or depth bound;
// no code of the runtime has this value.
const int kAnswerPastItsBound = kSoapAnswerTooLarge;

// Once per answer, however often the runtime reads past the close.
void LogShutDown(struct soap* soap) {
    AnswerState* state = StateOf(soap);
    if (state && state->closeLogged)
        return;
    if (state)
        state->closeLogged = true;
    SoapLog(soap->proxy_host ? "[ERROR]: Proxy has shut down the connection when recving in gsoap!"
                             : "[ERROR]: Server has shut down the connection when recving in gsoap!");
}

// The runtime stops reading at the envelope's end tag, or earlier on an
// error, so whether it meets the server's close depends on how the bytes
// came in. Reading on to the close (briefly, and only so much) makes the
// shut-down line as certain as the close itself.
void ReadToTheClose(struct soap* soap) {
    char buffer[4096];
    size_t total = 0;
    DWORD start = GetTickCount();
    while (total < kDrainBytes) {
        DWORD spent = GetTickCount() - start;
        if (spent >= (DWORD)kDrainSeconds * 1000)
            return;
        if (WaitSocket(soap->socket, false, -(int)((kDrainSeconds * 1000 - spent) * 1000)) <= 0)
            return;
        int r = g_calls.recv(soap->socket, buffer, (int)sizeof(buffer), 0);
        if (r == 0) {
            LogShutDown(soap);
            return;
        }
        if (r < 0)
            return;  // reset or failed: no orderly shut-down to report
        total += (size_t)r;
    }
}

int SoapCloseHook(struct soap* soap) {
    AnswerState* state = StateOf(soap);
    if (state && state->reading) {
        state->reading = false;
        // A connection the runner gave up on is shut down: nothing to wait for.
        if (!state->closeLogged && !soap->is && soap_valid_socket(soap->socket) && !(soap->omode & SOAP_IO_UDP) &&
            !CAttemptConnections::CurrentAbandoned()) {
            CSoapWorkGate::SocketWait wait;
            ReadToTheClose(soap);
        }
    }
    int (*close)(struct soap*) = g_runtimeClose.load();
    return close ? close(soap) : SOAP_OK;
}

}  // namespace

int SoapSendHook(struct soap* soap, const char* s, size_t n) {
    soap->errnum = 0;
    SOCKET sk = SendSocket(soap);
    if (soap->os || !soap_valid_socket(sk) || (soap->omode & SOAP_IO_UDP))
        return g_runtimeSend.load()(soap, s, n);
    while (n) {
        if (soap->send_timeout) {
            for (;;) {
                int r = WaitSocket(sk, true, soap->send_timeout);
                if (r > 0)
                    break;
                if (r == 0)
                    return SOAP_EOF;
                int err = g_calls.lastError();
                if (err != WSAEINTR && err != WSAEWOULDBLOCK) {
                    soap->errnum = err;
                    return SOAP_EOF;
                }
            }
        }
        int piece = (int)(n < kSendPiece ? n : kSendPiece);
        int sent = g_calls.send(sk, s, piece, 0);
        if (sent > 0) {
            s += sent;
            n -= (size_t)sent;
            continue;
        }
        if (sent == 0)
            continue;
        int err = g_calls.lastError();  // before the log line, which may touch it
        SoapLog("[ERROR]: Send data to server failed!Error code:%d.", err);
        if (err == WSAEWOULDBLOCK) {
            int r = WaitSocket(sk, true, soap->send_timeout ? soap->send_timeout : -10000);
            if (r == 0 && soap->send_timeout)
                return SOAP_EOF;
            if (r < 0 && g_calls.lastError() != WSAEINTR)
                return SOAP_EOF;
        } else if (err != 0 && err != WSAEINTR) {
            soap->errnum = err;
            return SOAP_EOF;
        }
    }
    return SOAP_OK;
}

size_t SoapRecvHook(struct soap* soap, char* s, size_t n) {
    soap->errnum = 0;
    if (soap->is || !soap_valid_socket(soap->socket) || (soap->omode & SOAP_IO_UDP))
        return g_runtimeRecv.load()(soap, s, n);
    const bool viaProxy = soap->proxy_host != nullptr;
    for (int attempt = 0;; ++attempt) {
        CSoapWorkGate::SocketWait wait;
        if (soap->recv_timeout) {
            for (;;) {
                int r = WaitSocket(soap->socket, false, soap->recv_timeout);
                if (r > 0)
                    break;
                if (r == 0)
                    return 0;
                int err = g_calls.lastError();
                if (err != WSAEINTR && err != WSAEWOULDBLOCK)
                    return 0;
            }
        }
        int r;
        char* buffer = (char*)g_calls.allocBuffer(n);
        if (buffer) {
            memset(buffer, 0, n);
            r = g_calls.recv(soap->socket, buffer, (int)n, 0);
            if (r > 0)
                memcpy(s, buffer, (size_t)r);
            g_calls.freeBuffer(buffer);
        } else {
            SoapLog("[ERROR]: Malloc memory for custom recving failed!Try gsoap own recving method.");
            r = g_calls.recv(soap->socket, s, (int)n, soap->socket_flags);
        }
        if (r == 0) {
            LogShutDown(soap);
            return 0;
        }
        if (r > 0)
            return (size_t)r;
        int err = g_calls.lastError();  // before the log line, which may touch it
        SoapLog(viaProxy ? "[ERROR]: Recving from proxy in gsoap failed!Error code:%d"
                         : "[ERROR]: Recving from server in gsoap failed!Error code:%d",
                err);
        if (err != WSAEINTR && err != WSAEWOULDBLOCK) {
            soap->errnum = err;
            return 0;
        }
        if (attempt >= kRecvRetries)
            return 0;
        int w = WaitSocket(soap->socket, false, soap->recv_timeout ? soap->recv_timeout : 5);
        if (w == 0 && soap->recv_timeout)
            return 0;
        if (w < 0) {
            int werr = g_calls.lastError();
            if (werr != WSAEINTR && werr != WSAEWOULDBLOCK)
                return 0;
        }
    }
}

int SoapResolveHook(struct soap* soap, const char* addr, struct in_addr* inaddr) {
    if (!addr)
        addr = "";
    if (strncmp(addr, "http=", 5) == 0)
        addr += 5;
    unsigned long ip = inet_addr(addr);
    // inet_addr returns INADDR_NONE both for text that is no address and for the broadcast
    // address, so the latter is recognised by its text. Everything else goes to the name lookup.
    if (ip != INADDR_NONE || strcmp(addr, "255.255.255.255") == 0) {
        inaddr->s_addr = ip;
        return SOAP_OK;
    }
    hostent* host = g_calls.gethostbyname(addr);
    if (!host || !host->h_addr_list || !host->h_addr_list[0]) {
        soap->errnum = g_calls.lastError();
        return SOAP_ERR;
    }
    // The host entry belongs to Winsock and may be overwritten by a later lookup, so the address
    // is copied out. Only the first address of a host is used.
    memcpy(inaddr, host->h_addr_list[0], sizeof(struct in_addr));
    return SOAP_OK;
}

SOCKET SoapOpenHook(struct soap* soap, const char* endpoint, const char* host, int port) {
    soap->errnum = 0;
    soap->errmode = 0;
    const bool udp = (soap->omode & SOAP_IO_UDP) != 0;
    if (soap_valid_socket(soap->socket)) {
        soap->fclosesocket(soap, soap->socket);
        soap->socket = SOAP_INVALID_SOCKET;
    }
    if (!StartSockets()) {
        SoapLog("[ERROR]: TCP init failed in tcp_connect().");
        soap->errmode = 1;
        soap_set_receiver_error(soap, "WSAStartup failed", "TCP init failed in tcp_connect()", SOAP_TCP_ERROR);
        return SOAP_INVALID_SOCKET;
    }
    int retries = kConnectRetries;
    SOCKET sk;
again:
    sk = soap->socket = g_calls.socket(AF_INET, udp ? SOCK_DGRAM : SOCK_STREAM, 0);
    if (!soap_valid_socket(sk)) {
        soap->errnum = g_calls.lastError();
        SoapLog("[ERROR]: socket failed in tcp_connect().");
        return FailOpen(soap, SOAP_INVALID_SOCKET, "socket failed in tcp_connect()");
    }
    // The runner may give this attempt up; it then shuts the socket down.
    if (!CAttemptConnections::Register(sk)) {
        soap->errnum = WSAECONNABORTED;
        return FailOpen(soap, sk, "connect failed in tcp_connect()");
    }
    {
        int on = 1;
        if (soap->connect_flags & SO_LINGER) {
            linger lg;
            lg.l_onoff = 1;
            lg.l_linger = (u_short)soap->linger_time;
            if (!SetOption(soap, sk, SOL_SOCKET, SO_LINGER, &lg, sizeof(lg))) {
                SoapLog("[ERROR]: setsockopt SO_LINGER failed in tcp_connect().");
                return FailOpen(soap, sk, "setsockopt SO_LINGER failed in tcp_connect()");
            }
        }
        if ((soap->connect_flags & ~SO_LINGER) &&
            !SetOption(soap, sk, SOL_SOCKET, soap->connect_flags & ~SO_LINGER, &on, sizeof(on))) {
            SoapLog("[ERROR]: setsockopt failed in tcp_connect().");
            return FailOpen(soap, sk, "setsockopt failed in tcp_connect()");
        }
        if ((soap->keep_alive || soap->tcp_keep_alive) &&
            !SetOption(soap, sk, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof(on))) {
            SoapLog("[ERROR]: setsockopt SO_KEEPALIVE failed in tcp_connect().");
            return FailOpen(soap, sk, "setsockopt SO_KEEPALIVE failed in tcp_connect()");
        }
        int size = kSocketBuffer;
        if (!SetOption(soap, sk, SOL_SOCKET, SO_SNDBUF, &size, sizeof(size))) {
            SoapLog("[ERROR]: setsockopt SO_SNDBUF failed in tcp_connect().");
            return FailOpen(soap, sk, "setsockopt SO_SNDBUF failed in tcp_connect()");
        }
        if (!SetOption(soap, sk, SOL_SOCKET, SO_RCVBUF, &size, sizeof(size))) {
            SoapLog("[ERROR]: setsockopt SO_RCVBUF failed in tcp_connect().");
            return FailOpen(soap, sk, "setsockopt SO_RCVBUF failed in tcp_connect()");
        }
        if (!udp && !SetOption(soap, sk, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on))) {
            SoapLog("[ERROR]: setsockopt TCP_NODELAY failed in tcp_connect().");
            return FailOpen(soap, sk, "setsockopt TCP_NODELAY failed in tcp_connect()");
        }
        if (udp && soap->ipv4_multicast_ttl) {
            unsigned char ttl = soap->ipv4_multicast_ttl;
            if (!SetOption(soap, sk, IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof(ttl))) {
                SoapLog("[ERROR]: setsockopt IP_MULTICAST_TTL failed in tcp_connect().");
                return FailOpen(soap, sk, "setsockopt IP_MULTICAST_TTL failed in tcp_connect()");
            }
        }
        if (udp && soap->ipv4_multicast_if && !soap->ipv6_multicast_if) {
            if (!SetOption(soap, sk, IPPROTO_IP, IP_MULTICAST_IF, soap->ipv4_multicast_if, sizeof(in_addr))) {
                SoapLog("[ERROR]: setsockopt IP_MULTICAST_IF failed in tcp_connect().");
                return FailOpen(soap, sk, "setsockopt IP_MULTICAST_IF failed in tcp_connect()");
            }
        }
    }
    soap->peerlen = sizeof(soap->peer.in);
    memset(&soap->peer.in, 0, sizeof(soap->peer.in));
    soap->peer.in.sin_family = AF_INET;
    soap->errmode = 2;
    int peerPort;
    if (soap->proxy_host) {
        if (soap->fresolve(soap, soap->proxy_host, &soap->peer.in.sin_addr)) {
            SoapLog("[ERROR]: Get proxy host('%s') by name failed in gsoap!Error code:%d.", soap->proxy_host,
                    g_calls.lastError());
            return FailOpen(soap, sk, "Get proxy host by name failed in tcp_connect()");
        }
        peerPort = soap->proxy_port;
    } else {
        if (soap->fresolve(soap, host, &soap->peer.in.sin_addr)) {
            SoapLog("[ERROR]: Get host('%s') by name failed in gsoap!Error code:%d.", host ? host : "",
                    g_calls.lastError());
            return FailOpen(soap, sk, "get host by name failed in tcp_connect()");
        }
        peerPort = port;
    }
    soap->peer.in.sin_port = htons((u_short)peerPort);
    soap->errmode = 0;
    if (udp)
        return sk;
    {
        u_long nonBlocking = soap->connect_timeout ? 1 : 0;
        g_calls.ioctlsocket(sk, FIONBIO, &nonBlocking);
    }
    const char* peer = inet_ntoa(soap->peer.in.sin_addr);
    std::string peerText = peer ? peer : "";
    for (;;) {
        int connected;
        {
            CSoapWorkGate::SocketWait wait;
            connected = g_calls.connect(sk, &soap->peer.addr, sizeof(soap->peer.in));
        }
        if (connected == 0)
            break;
        int err = g_calls.lastError();
        SoapLog(soap->proxy_host ? "[ERROR]: Connect to proxy('%s:%d') in gSoap failed!Error code:%d."
                                 : "[ERROR]: Connect to server('%s:%d') in gSoap failed!Error code:%d.",
                peerText.c_str(), peerPort, err);
        if (err == WSAEADDRINUSE && retries > 0) {
            --retries;
            SoapLog("[ERROR]: Goto again in tcp_connect() due to error code(%d).", err);
            soap->fclosesocket(soap, sk);
            goto again;
        }
        if ((err == 0 || err == WSAEINTR) && retries > 0) {
            --retries;
            SoapLog("[ERROR]: Connect to '%s:%d' failed in tcp_connect()!Error code: %d,retry.", peerText.c_str(),
                    peerPort, err);
            continue;
        }
        if (soap->connect_timeout && (err == WSAEINPROGRESS || err == WSAEWOULDBLOCK)) {
            for (;;) {
                int r = WaitSocket(sk, true, soap->connect_timeout);
                if (r > 0)
                    break;
                if (r == 0) {
                    SoapLog("[ERROR]: Select timeout while connecting to '%s:%d' in tcp_connect(),return.",
                            peerText.c_str(), peerPort);
                    soap_set_receiver_error(soap, "Timeout", "connect failed in tcp_connect()", SOAP_TCP_ERROR);
                    soap->fclosesocket(soap, sk);
                    return soap->socket = SOAP_INVALID_SOCKET;
                }
                int werr = soap->errnum = g_calls.lastError();
                if (werr != WSAEINTR) {
                    SoapLog("[ERROR]: Select error while connecting to '%s:%d' in tcp_connect(),error code:%d,return.",
                            peerText.c_str(), peerPort, werr);
                    return FailOpen(soap, sk, "connect failed in tcp_connect()");
                }
            }
            int pending = 0;
            int len = sizeof(pending);
            if (g_calls.getsockopt(sk, SOL_SOCKET, SO_ERROR, (char*)&pending, &len) == 0 && pending == 0)
                break;
            soap->errnum = pending ? pending : g_calls.lastError();
            SoapLog("[EXCEPTION]: Checked some error occur by getsockopt() after select(),error code:%d,return.",
                    soap->errnum);
            return FailOpen(soap, sk, "connect failed in tcp_connect()");
        }
        SoapLog("[ERROR]: Connect to '%s:%d' failed in tcp_connect()!Error code: %d,return.", peerText.c_str(),
                peerPort, err);
        soap->errnum = err;
        return FailOpen(soap, sk, "connect failed in tcp_connect()");
    }
    if (soap->connect_timeout) {
        u_long blocking = 0;
        g_calls.ioctlsocket(sk, FIONBIO, &blocking);
    }
    soap->imode &= ~SOAP_ENC_SSL;
    soap->omode &= ~SOAP_ENC_SSL;
    if (endpoint && !soap_tag_cmp(endpoint, "https:*")) {
        soap_set_receiver_error(soap, "SSL/TLS support not available", "https endpoint in tcp_connect()",
                                SOAP_SSL_ERROR);
        soap->fclosesocket(soap, sk);
        return soap->socket = SOAP_INVALID_SOCKET;
    }
    return sk;
}

int SoapCloseSocketHook(struct soap* soap, SOCKET sk) {
    (void)soap;
    CAttemptConnections::Unregister(sk);  // before the handle can be reused
    return closesocket(sk);
}

int SoapConnectHook(struct soap* soap, const char* endpoint, const char* action) {
    (void)action;  // the service takes an empty SOAPAction on every operation
    const char* const emptyAction = "";
    if (!EndpointHasHosts(endpoint)) {
        // With no descriptors set, the runtime cannot fall back to standard input and output after
        // the refusal.
        soap->sendfd = soap->recvfd = -1;
        soap_set_sender_error(soap, "Endpoint without a host", "soap_connect refused the endpoint", SOAP_TCP_ERROR);
    } else if (strchr(endpoint, ' ')) {
        soap_connect_command(soap, SOAP_POST, endpoint, emptyAction);
        SoapLog("soap_try_connect_command end(ok).");
    } else {
        soap_connect_command(soap, SOAP_POST, endpoint, emptyAction);
    }
    if (soap->error)
        SoapLog("[ERROR]: soap_connect(%s,%s) failed(%d)!", endpoint ? endpoint : "", emptyAction, soap->error);
    return soap->error;
}

int SoapBeginRecvHook(struct soap* soap) {
    if (AnswerState* state = StateOf(soap)) {
        state->reading = true;
        state->closeLogged = false;
    }
    // A header belongs to the context's memory (2.8's reader allocates its
    // texts there), so nothing is released here.
    return soap_begin_recv(soap);
}

void InstallSoapHooks(struct soap* soap) {
    if (!g_runtimeSend.load())
        g_runtimeSend = soap->fsend;
    if (!g_runtimeRecv.load())
        g_runtimeRecv = soap->frecv;
    if (!g_runtimeClose.load() && soap->fclose != SoapCloseHook)
        g_runtimeClose = soap->fclose;
    if (!StateOf(soap))
        soap_register_plugin_arg(soap, CreateState, nullptr);
    soap->fsend = SoapSendHook;
    soap->frecv = SoapRecvHook;
    soap->fresolve = SoapResolveHook;
    soap->fopen = SoapOpenHook;
    soap->fclosesocket = SoapCloseSocketHook;
    soap->fclose = SoapCloseHook;
    soap->sendfd = soap->recvfd = -1;
    soap_set_imode(soap, SOAP_C_UTFSTRING);
    soap_set_omode(soap, SOAP_C_UTFSTRING);
    InstallSoapAnswerChecks(soap);
}

SOAP_FAILURE ClassifySoapFailure(const struct soap* soap) {
    SOAP_FAILURE failure;
    failure.kind = SOAP_FAILURE_CONNECTION;
    // Past the answer size limit the runtime only reports the end of input.
    if (soap->recv_maxlength && soap->count > soap->recv_maxlength) {
        failure.kind = SOAP_FAILURE_TOO_LARGE;
        return failure;
    }
    const int error = soap->error;
    if (error == SOAP_OK || (error >= 200 && error <= 299)) {
        // A call without an error but no result, or a body that held
        // something else: an envelope that is no answer, unless the status
        // itself was wrong.
        if (soap->status != 0 && soap->status != 200) {
            failure.kind = SOAP_FAILURE_HTTP_STATUS;
            failure.httpStatus = soap->status;
        } else {
            failure.kind = SOAP_FAILURE_MALFORMED;
        }
        return failure;
    }
    if (error >= 100 && error < 600) {
        failure.kind = SOAP_FAILURE_HTTP_STATUS;
        failure.httpStatus = error;
        return failure;
    }
    switch (error) {
    case kAnswerPastItsBound:
    case SOAP_EOM:
    case SOAP_OCCURS:
    case SOAP_LENGTH:
        failure.kind = SOAP_FAILURE_TOO_LARGE;
        break;
    case SOAP_TYPE:
    case SOAP_NULL:
        failure.kind = SOAP_FAILURE_TYPE;
        break;
    case SOAP_TAG_MISMATCH:
    case SOAP_SYNTAX_ERROR:
    case SOAP_END_TAG:
    case SOAP_NO_TAG:
    case SOAP_MUSTUNDERSTAND:
    case SOAP_NAMESPACE:
    case SOAP_NO_DATA:
    case SOAP_DUPLICATE_ID:
    case SOAP_MISSING_ID:
    case SOAP_HREF:
    case SOAP_HTTP_ERROR:
    case SOAP_ZLIB_ERROR:
    case SOAP_DIME_ERROR:
    case SOAP_DIME_HREF:
    case SOAP_DIME_MISMATCH:
    case SOAP_DIME_END:
    case SOAP_MIME_ERROR:
    case SOAP_MIME_HREF:
    case SOAP_MIME_END:
    case SOAP_VERSIONMISMATCH:
    case SOAP_UTF_ERROR:
    case SOAP_FIXED:
    case SOAP_EMPTY:
    case SOAP_REQUIRED:
    case SOAP_PROHIBITED:
        failure.kind = SOAP_FAILURE_MALFORMED;
        break;
    default:
        break;  // end of input, TCP and socket errors: the connection
    }
    return failure;
}
