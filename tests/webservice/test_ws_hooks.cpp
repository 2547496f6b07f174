// The transport hooks, row by row, with the socket calls replaced where a
// failure has to be forced, and the exact log lines they write.
#include "ws_test_util.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>

#include "Log4C.h"
#include "NimbrelCommands.h"
#include "SoapHooks.h"

using namespace wstest;

namespace {

// Only a number with no real socket behind it. FakeSocket counts on from it, so its first call
// returns 0x7771 and the second 0x7772.
const SOCKET kFakeSocket = (SOCKET)0x7770;

// A socket bound to 127.0.0.1 on a port the system chose, and its address.
SOCKET BoundLoopback(sockaddr_in& a) {
    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = inet_addr("127.0.0.1");
    bind(s, (sockaddr*)&a, sizeof(a));
    int len = sizeof(a);
    getsockname(s, (sockaddr*)&a, &len);
    return s;
}

// State of the fake socket calls of one test.
struct Fake {
    std::vector<std::pair<int, int>> sends;  // (length, flags)
    std::string sentBytes;
    int sendCalls = 0;
    // Counted from 0 over all send calls, including the failing one. The default of -1 matches no
    // call.
    int failSendAt = -1;  // call index that fails
    int sendError = 0;
    std::vector<int> recvResults;  // per call: >0 bytes of 'x', 0 closed, <0 fail
    int recvError = 0;
    int recvCalls = 0;
    // Starts at -1 so that a test can tell "never called" from a call with flags 0.
    int lastRecvFlags = -1;
    bool failAlloc = false;
    int selectResult = 1;
    int selectError = 0;
    int selectCalls = 0;
    int lastError = 0;
    int socketCalls = 0;
    // Both must match for setsockopt to fail. Left at -1, no option is refused.
    int failOptionLevel = -1, failOptionName = -1;
    std::vector<int> connectErrors;  // per call; 0 = success
    int connectCalls = 0;
    // The error that getsockopt reports for a connect that was still in progress; 0 means it
    // succeeded.
    int pendingError = 0;
    std::string lookedUp;
    bool hostFound = false;
};
// The hooks reach the fakes through plain function pointers, which cannot carry an object, so the
// state has to be global. The fixture points it at its own Fake before a hook runs and clears it
// afterwards.
Fake* g_fake = nullptr;

int WSAAPI FakeLastError() { return g_fake->lastError; }
// A failing call leaves no trace in sends or sentBytes, so those hold just what was accepted.
// Every other call accepts the whole piece.
int WSAAPI FakeSend(SOCKET, const char* s, int n, int flags) {
    int call = g_fake->sendCalls++;
    if (call == g_fake->failSendAt) {
        g_fake->lastError = g_fake->sendError;
        return -1;
    }
    g_fake->sends.push_back({n, flags});
    g_fake->sentBytes.append(s, (size_t)n);
    return n;
}
int WSAAPI FakeRecv(SOCKET, char* s, int n, int flags) {
    g_fake->lastRecvFlags = flags;
    int call = g_fake->recvCalls++;
    // Once the list is used up its last entry repeats, so {-1, 40} fails once and then delivers,
    // while {-1} fails forever. The list must not be empty.
    int r = call < (int)g_fake->recvResults.size() ? g_fake->recvResults[call] : g_fake->recvResults.back();
    if (r < 0) {
        g_fake->lastError = g_fake->recvError;
        return -1;
    }
    // Never writes past the caller's buffer, even if a row asks for more bytes than fit.
    if (r > n)
        r = n;
    memset(s, 'x', (size_t)r);
    return r;
}
// Leaves the descriptor sets as the hook filled them, so after a positive result the socket still
// counts as ready. The last error changes only on a negative result.
int WSAAPI FakeSelect(int, fd_set*, fd_set*, fd_set*, PTIMEVAL) {
    ++g_fake->selectCalls;
    if (g_fake->selectResult < 0)
        g_fake->lastError = g_fake->selectError;
    return g_fake->selectResult;
}
void* FakeAlloc(size_t n) { return g_fake->failAlloc ? nullptr : malloc(n); }
int WSAAPI FakeStartupFails(WORD, LPWSADATA) { return WSASYSNOTREADY; }
SOCKET WSAAPI FakeSocket(int, int, int) {
    ++g_fake->socketCalls;
    // A new number per call, as a real system would give while the earlier socket is open.
    return kFakeSocket + (SOCKET)g_fake->socketCalls;
}
SOCKET WSAAPI FakeSocketFails(int, int, int) {
    g_fake->lastError = WSAEMFILE;
    return INVALID_SOCKET;
}
// Refuses one chosen option and accepts the others, so a test can stop the open hook at a
// particular step.
int WSAAPI FakeSetsockopt(SOCKET, int level, int name, const char*, int) {
    if (level == g_fake->failOptionLevel && name == g_fake->failOptionName) {
        g_fake->lastError = WSAENOPROTOOPT;
        return -1;
    }
    return 0;
}
int WSAAPI FakeGetsockopt(SOCKET, int, int, char* value, int* len) {
    // The call itself succeeds and returns the error as the option value, the way SO_ERROR reports
    // the outcome of a connect that did not finish at once.
    memcpy(value, &g_fake->pendingError, sizeof(int));
    *len = sizeof(int);
    return 0;
}
int WSAAPI FakeIoctl(SOCKET, long, u_long*) { return 0; }
int WSAAPI FakeConnect(SOCKET, const sockaddr*, int) {
    int call = g_fake->connectCalls++;
    // Repeats the last entry like FakeRecv, so {WSAEADDRINUSE, 0} fails once and then connects,
    // while a single error keeps failing.
    int err = call < (int)g_fake->connectErrors.size() ? g_fake->connectErrors[call] : g_fake->connectErrors.back();
    if (!err)
        return 0;
    g_fake->lastError = err;
    return -1;
}
hostent* WSAAPI FakeGethostbyname(const char* name) {
    // Recorded before the outcome is decided, so a test can see which name was asked for, or that
    // no lookup took place.
    g_fake->lookedUp = name;
    if (!g_fake->hostFound) {
        g_fake->lastError = WSAHOST_NOT_FOUND;
        return nullptr;
    }
    // Static, because the caller gets a pointer to the host record and reads it after the return;
    // the real gethostbyname also returns storage that the caller does not own.
    static in_addr addr;
    static char* list[2];
    static hostent host;
    addr.s_addr = inet_addr("10.1.2.3");
    list[0] = (char*)&addr;
    // The address list ends with a null pointer, as code that walks h_addr_list expects.
    list[1] = nullptr;
    host.h_addr_list = list;
    return &host;
}
// Stands in for the real close, which must not be handed the made-up socket numbers.
int FakeClose(struct soap*, SOAP_SOCKET) { return 0; }

class WsHooks : public ::testing::Test {
protected:
    void SetUp() override {
        g_fake = &fake;
        SoapResetSocketCalls();
        FreshContext();
        SoapSocketCalls& c = SoapSockets();
        c.lastError = FakeLastError;
        c.send = FakeSend;
        c.recv = FakeRecv;
        c.select = FakeSelect;
        c.allocBuffer = FakeAlloc;
        c.socket = FakeSocket;
        c.setsockopt = FakeSetsockopt;
        c.getsockopt = FakeGetsockopt;
        c.ioctlsocket = FakeIoctl;
        c.connect = FakeConnect;
        c.gethostbyname = FakeGethostbyname;
        fake.connectErrors = {0};
        fake.recvResults = {0};
    }
    void TearDown() override {
        soap->socket = SOAP_INVALID_SOCKET;
        proxy.reset();
        SoapResetSocketCalls();
        g_fake = nullptr;
    }
    // A context of its own for each answer: the shut-down line is written
    // once per answer.
    void FreshContext() {
        if (soap)
            soap->socket = SOAP_INVALID_SOCKET;
        proxy.reset(new QNNimbrelWebServiceServiceSoapBindingProxy);
        InstallSoapHooks(proxy.get());
        soap = proxy.get();
        soap->fclosesocket = FakeClose;
    }
    SOCKET Open(const char* host = "127.0.0.1", int port = 8080) {
        return SoapOpenHook(soap, "http://127.0.0.1:8080/x", host, port);
    }
    Fake fake;
    LogCapture log;
    std::unique_ptr<QNNimbrelWebServiceServiceSoapBindingProxy> proxy;
    struct soap* soap = nullptr;
};

}  // namespace

TEST_F(WsHooks, SendCutsDataIn500BytePiecesWithFlags0) {
    soap->socket = kFakeSocket;
    // A value other than 0 on purpose: the pieces must go out with flags 0 and not with the flags
    // of the soap context.
    soap->socket_flags = 0x4;
    std::string data(1200, 'a');
    EXPECT_EQ(SoapSendHook(soap, data.data(), data.size()), SOAP_OK);
    // 1200 bytes make two full pieces of 500 and a rest of 200.
    ASSERT_EQ(fake.sends.size(), 3u);
    EXPECT_EQ(fake.sends[0], std::make_pair(500, 0));
    EXPECT_EQ(fake.sends[1], std::make_pair(500, 0));
    EXPECT_EQ(fake.sends[2], std::make_pair(200, 0));
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(WsHooks, SendWaitsAfterWouldBlockAndSendsTheRestOnce) {
    soap->socket = kFakeSocket;
    std::string data;
    // Letters in a cycle of 26. Since 500 is not a multiple of 26, a piece sent twice, left out or
    // swapped changes the text.
    for (int i = 0; i < 1200; ++i)
        data += (char)('a' + i % 26);
    // The first 500 bytes go out and the second call is refused. After one select the hook sends
    // that piece again and then the last 200, so the bytes arrive complete and in order.
    fake.failSendAt = 1;
    fake.sendError = WSAEWOULDBLOCK;
    EXPECT_EQ(SoapSendHook(soap, data.data(), data.size()), SOAP_OK);
    EXPECT_EQ(fake.sentBytes, data);
    EXPECT_EQ(fake.selectCalls, 1);
    // The refused call is logged as an error although the send as a whole succeeds.
    EXPECT_EQ(log.Lines(), std::vector<std::string>{"[ERROR]: Send data to server failed!Error code:10035."});
}

// An error other than "would block" ends the send at once: the hook returns SOAP_EOF and leaves
// the socket error in errnum.
TEST_F(WsHooks, SendFailureEndsWithEofAndTheSocketError) {
    soap->socket = kFakeSocket;
    fake.failSendAt = 0;
    fake.sendError = WSAECONNRESET;
    EXPECT_EQ(SoapSendHook(soap, "abc", 3), SOAP_EOF);
    EXPECT_EQ(soap->errnum, WSAECONNRESET);
    EXPECT_EQ(log.Lines(), std::vector<std::string>{"[ERROR]: Send data to server failed!Error code:10054."});
}

TEST_F(WsHooks, ReceiveRows) {
    struct Row {
        const char* name;
        std::vector<int> results;
        int error;
        bool viaProxy;
        bool failAlloc;
        size_t expected;
        std::vector<std::string> lines;
    } rows[] = {
        {"closed by the server", {0}, 0, false, false, 0,
         {"[ERROR]: Server has shut down the connection when recving in gsoap!"}},
        {"closed by the proxy", {0}, 0, true, false, 0,
         {"[ERROR]: Proxy has shut down the connection when recving in gsoap!"}},
        {"reset", {-1}, WSAECONNRESET, false, false, 0,
         {"[ERROR]: Recving from server in gsoap failed!Error code:10054"}},
        {"reset behind a proxy", {-1}, WSAECONNRESET, true, false, 0,
         {"[ERROR]: Recving from proxy in gsoap failed!Error code:10054"}},
        {"would block, then data", {-1, 40}, WSAEWOULDBLOCK, false, false, 40,
         {"[ERROR]: Recving from server in gsoap failed!Error code:10035"}},
        {"no temporary buffer", {30}, 0, false, true, 30,
         {"[ERROR]: Malloc memory for custom recving failed!Try gsoap own recving method."}},
        {"data", {64}, 0, false, false, 64, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FreshContext();
        LogCapture rowLog;
        fake.recvCalls = 0;
        fake.recvResults = row.results;
        fake.recvError = row.error;
        fake.failAlloc = row.failAlloc;
        soap->socket = kFakeSocket;
        soap->socket_flags = 0x8;
        soap->proxy_host = row.viaProxy ? "10.0.0.1" : nullptr;
        char buf[64];
        EXPECT_EQ(SoapRecvHook(soap, buf, sizeof(buf)), row.expected);
        EXPECT_EQ(rowLog.Lines(), row.lines);
        if (row.error == WSAECONNRESET)
            EXPECT_EQ(soap->errnum, WSAECONNRESET);
        EXPECT_EQ(fake.lastRecvFlags, row.failAlloc ? 0x8 : 0);
    }
    soap->proxy_host = nullptr;
}

TEST_F(WsHooks, ShutDownLineOnceHoweverOftenTheCloseIsRead) {
    soap->socket = kFakeSocket;
    fake.recvResults = {0};
    char buf[16];
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(SoapRecvHook(soap, buf, sizeof(buf)), 0u);
    EXPECT_EQ(log.Lines(), std::vector<std::string>{"[ERROR]: Server has shut down the connection when recving in gsoap!"});
}

TEST_F(WsHooks, ReceiveGivesUpAfter100Retries) {
    soap->socket = kFakeSocket;
    fake.recvResults = {-1};
    fake.recvError = WSAEWOULDBLOCK;
    char buf[16];
    EXPECT_EQ(SoapRecvHook(soap, buf, sizeof(buf)), 0u);
    // The first call plus 100 retries. The limit is what ends the loop here, because the fake
    // would refuse forever.
    EXPECT_EQ(fake.recvCalls, 101);
}

TEST_F(WsHooks, ResolveTakesDottedAddressesAndDropsTheHttpPrefix) {
    in_addr addr = {};
    // The "http=" part is cut off before the text is read as an address. The same happens below
    // before a name is looked up.
    EXPECT_EQ(SoapResolveHook(soap, "http=127.0.0.1", &addr), SOAP_OK);
    EXPECT_EQ(addr.s_addr, inet_addr("127.0.0.1"));
    EXPECT_EQ(SoapResolveHook(soap, "127.0.0.2", &addr), SOAP_OK);
    EXPECT_EQ(addr.s_addr, inet_addr("127.0.0.2"));
    // Nothing was looked up so far: dotted addresses are parsed directly and never reach
    // gethostbyname.
    EXPECT_TRUE(fake.lookedUp.empty());

    fake.hostFound = true;
    EXPECT_EQ(SoapResolveHook(soap, "http=library.example", &addr), SOAP_OK);
    EXPECT_EQ(fake.lookedUp, "library.example");
    // The address comes from the host record that FakeGethostbyname fills.
    EXPECT_EQ(addr.s_addr, inet_addr("10.1.2.3"));

    fake.hostFound = false;
    EXPECT_EQ(SoapResolveHook(soap, "nowhere.example", &addr), SOAP_ERR);
    EXPECT_EQ(soap->errnum, WSAHOST_NOT_FOUND);
}

// Each row refuses one socket option and sets the context so that the hook gets as far as asking
// for it. The fault detail is the log line without its prefix and final dot.
TEST_F(WsHooks, OpenFailureRows) {
    // Only its address matters, as the context stores a pointer to it for the multicast interface
    // row.
    static in_addr multicastIf;
    struct Row {
        const char* name;
        int level, option;  // setsockopt that fails
        // SO_LINGER has a message of its own, while another flag such as SO_BROADCAST gets the
        // general one.
        int connectFlags;
        bool keepAlive;
        bool udp;
        const char* line;
        const char* detail;
    } rows[] = {
        {"linger", SOL_SOCKET, SO_LINGER, SO_LINGER, false, false,
         "[ERROR]: setsockopt SO_LINGER failed in tcp_connect().", "setsockopt SO_LINGER failed in tcp_connect()"},
        {"other flags", SOL_SOCKET, SO_BROADCAST, SO_BROADCAST, false, false,
         "[ERROR]: setsockopt failed in tcp_connect().", "setsockopt failed in tcp_connect()"},
        {"keep-alive", SOL_SOCKET, SO_KEEPALIVE, 0, true, false,
         "[ERROR]: setsockopt SO_KEEPALIVE failed in tcp_connect().", "setsockopt SO_KEEPALIVE failed in tcp_connect()"},
        {"send buffer", SOL_SOCKET, SO_SNDBUF, 0, false, false,
         "[ERROR]: setsockopt SO_SNDBUF failed in tcp_connect().", "setsockopt SO_SNDBUF failed in tcp_connect()"},
        {"receive buffer", SOL_SOCKET, SO_RCVBUF, 0, false, false,
         "[ERROR]: setsockopt SO_RCVBUF failed in tcp_connect().", "setsockopt SO_RCVBUF failed in tcp_connect()"},
        {"no delay", IPPROTO_TCP, TCP_NODELAY, 0, false, false,
         "[ERROR]: setsockopt TCP_NODELAY failed in tcp_connect().", "setsockopt TCP_NODELAY failed in tcp_connect()"},
        {"multicast ttl", IPPROTO_IP, IP_MULTICAST_TTL, 0, false, true,
         "[ERROR]: setsockopt IP_MULTICAST_TTL failed in tcp_connect().", "setsockopt IP_MULTICAST_TTL failed in tcp_connect()"},
        {"multicast interface", IPPROTO_IP, IP_MULTICAST_IF, 0, false, true,
         "[ERROR]: setsockopt IP_MULTICAST_IF failed in tcp_connect().", "setsockopt IP_MULTICAST_IF failed in tcp_connect()"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        LogCapture rowLog;
        fake.failOptionLevel = row.level;
        fake.failOptionName = row.option;
        soap->connect_flags = row.connectFlags;
        soap->keep_alive = row.keepAlive ? 1 : 0;
        // Set or cleared for every row, because the multicast options are requested only in UDP
        // mode and the context is shared by all rows.
        soap->omode = row.udp ? (soap->omode | SOAP_IO_UDP) : (soap->omode & ~SOAP_IO_UDP);
        soap->ipv4_multicast_ttl = row.udp ? 1 : 0;
        soap->ipv4_multicast_if = row.udp ? (char*)&multicastIf : nullptr;
        EXPECT_EQ(Open(), SOAP_INVALID_SOCKET);
        EXPECT_EQ(soap->error, SOAP_TCP_ERROR);
        // Replaces a missing detail with an empty text, so that the comparison fails with a
        // readable message.
        EXPECT_STREQ(*soap_faultdetail(soap) ? *soap_faultdetail(soap) : "", row.detail);
        // Exactly one line, so the hook stops at the first refused option.
        EXPECT_EQ(rowLog.Lines(), std::vector<std::string>{row.line});
    }
    soap->connect_flags = 0;
    soap->keep_alive = 0;
    soap->omode &= ~SOAP_IO_UDP;
    soap->ipv4_multicast_ttl = 0;
    soap->ipv4_multicast_if = nullptr;
}

TEST_F(WsHooks, OpenStartupAndSocketFailures) {
    SoapSockets().startup = FakeStartupFails;
    EXPECT_EQ(Open(), SOAP_INVALID_SOCKET);
    EXPECT_EQ(soap->error, SOAP_TCP_ERROR);
    EXPECT_EQ(log.Lines(), std::vector<std::string>{"[ERROR]: TCP init failed in tcp_connect()."});

    // Puts the real startup back; otherwise the second half would fail there again and never get
    // to the socket call.
    SoapSockets().startup = WSAStartup;
    SoapSockets().socket = FakeSocketFails;
    LogCapture second;
    EXPECT_EQ(Open(), SOAP_INVALID_SOCKET);
    EXPECT_EQ(soap->errnum, WSAEMFILE);
    EXPECT_EQ(second.Lines(), std::vector<std::string>{"[ERROR]: socket failed in tcp_connect()."});
}

TEST_F(WsHooks, OpenLookupFailures) {
    // A host that is not a dotted address forces a lookup, which fails because hostFound is false
    // by default. The 11001 in the line is WSAHOST_NOT_FOUND.
    EXPECT_EQ(Open("nowhere.example"), SOAP_INVALID_SOCKET);
    EXPECT_EQ(log.Lines(),
              std::vector<std::string>{"[ERROR]: Get host('nowhere.example') by name failed in gsoap!Error code:11001."});

    LogCapture second;
    // With a proxy set, the proxy's name is looked up. The default host of Open is a dotted
    // address, so it is not the cause of this failure.
    soap->proxy_host = "proxy.example";
    soap->proxy_port = 3128;
    EXPECT_EQ(Open(), SOAP_INVALID_SOCKET);
    EXPECT_STREQ(*soap_faultdetail(soap), "Get proxy host by name failed in tcp_connect()");
    EXPECT_EQ(second.Lines(),
              std::vector<std::string>{"[ERROR]: Get proxy host('proxy.example') by name failed in gsoap!Error code:11001."});
    soap->proxy_host = nullptr;
}

// Every connect that does not succeed at once writes the "Connect to server" or "Connect to proxy"
// line first, even when the attempt is only in progress. What follows depends on the error code.
TEST_F(WsHooks, ConnectRows) {
    struct Row {
        const char* name;
        std::vector<int> errors;
        // The rows that wait for an unfinished connect use 5; the others use 0.
        int connectTimeout;
        int selectResult, selectError, pending;
        bool viaProxy;
        bool connects;
        // Tells the two kinds of retry apart: "address in use" starts over with a new socket and
        // so needs 2, while an interrupted connect is repeated on the same one.
        int sockets;
        std::vector<std::string> lines;
    } rows[] = {
        {"refused", {WSAECONNREFUSED}, 0, 1, 0, 0, false, false, 1,
         {"[ERROR]: Connect to server('127.0.0.1:8080') in gSoap failed!Error code:10061.",
          "[ERROR]: Connect to '127.0.0.1:8080' failed in tcp_connect()!Error code: 10061,return."}},
        {"refused by the proxy", {WSAECONNREFUSED}, 0, 1, 0, 0, true, false, 1,
         {"[ERROR]: Connect to proxy('127.0.0.1:3128') in gSoap failed!Error code:10061.",
          "[ERROR]: Connect to '127.0.0.1:3128' failed in tcp_connect()!Error code: 10061,return."}},
        {"address in use, then connected", {WSAEADDRINUSE, 0}, 0, 1, 0, 0, false, true, 2,
         {"[ERROR]: Connect to server('127.0.0.1:8080') in gSoap failed!Error code:10048.",
          "[ERROR]: Goto again in tcp_connect() due to error code(10048)."}},
        {"interrupted, then connected", {WSAEINTR, 0}, 0, 1, 0, 0, false, true, 1,
         {"[ERROR]: Connect to server('127.0.0.1:8080') in gSoap failed!Error code:10004.",
          "[ERROR]: Connect to '127.0.0.1:8080' failed in tcp_connect()!Error code: 10004,retry."}},
        {"in progress, then writable", {WSAEWOULDBLOCK}, 5, 1, 0, 0, false, true, 1,
         {"[ERROR]: Connect to server('127.0.0.1:8080') in gSoap failed!Error code:10035."}},
        {"select times out", {WSAEWOULDBLOCK}, 5, 0, 0, 0, false, false, 1,
         {"[ERROR]: Connect to server('127.0.0.1:8080') in gSoap failed!Error code:10035.",
          "[ERROR]: Select timeout while connecting to '127.0.0.1:8080' in tcp_connect(),return."}},
        {"select fails", {WSAEWOULDBLOCK}, 5, -1, WSAENOTSOCK, 0, false, false, 1,
         {"[ERROR]: Connect to server('127.0.0.1:8080') in gSoap failed!Error code:10035.",
          "[ERROR]: Select error while connecting to '127.0.0.1:8080' in tcp_connect(),error code:10038,return."}},
        {"pending error after select", {WSAEWOULDBLOCK}, 5, 1, 0, WSAECONNREFUSED, false, false, 1,
         {"[ERROR]: Connect to server('127.0.0.1:8080') in gSoap failed!Error code:10035.",
          "[EXCEPTION]: Checked some error occur by getsockopt() after select(),error code:10061,return."}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        LogCapture rowLog;
        fake.connectCalls = 0;
        fake.socketCalls = 0;
        fake.connectErrors = row.errors;
        fake.selectResult = row.selectResult;
        fake.selectError = row.selectError;
        fake.pendingError = row.pending;
        soap->connect_timeout = row.connectTimeout;
        soap->proxy_host = row.viaProxy ? "127.0.0.1" : nullptr;
        // Set for every row but used only together with proxy_host: the direct rows log port 8080
        // and the proxy row logs 3128.
        soap->proxy_port = 3128;
        soap->error = SOAP_OK;
        SOCKET sk = Open();
        EXPECT_EQ(soap_valid_socket(sk), row.connects);
        if (!row.connects)
            EXPECT_EQ(soap->error, SOAP_TCP_ERROR);
        EXPECT_EQ(fake.socketCalls, row.sockets);
        EXPECT_EQ(rowLog.Lines(), row.lines);
        // Forgets the made-up socket, so that the next row does not begin with one that looks
        // open.
        soap->socket = SOAP_INVALID_SOCKET;
    }
    soap->connect_timeout = 0;
    soap->proxy_host = nullptr;
}

TEST_F(WsHooks, AddressInUseAndInterruptRetriesAreBounded) {
    for (int error : {WSAEADDRINUSE, WSAEINTR}) {
        SCOPED_TRACE(error);
        fake.connectCalls = 0;
        fake.connectErrors = {error};
        EXPECT_EQ(Open(), SOAP_INVALID_SOCKET);
        // The first attempt plus 10 retries, the same for both errors. The single entry in
        // connectErrors repeats, so only the limit ends the loop.
        EXPECT_EQ(fake.connectCalls, 11);
        soap->socket = SOAP_INVALID_SOCKET;
    }
}

// The connect step on real sockets, 127.0.0.1 only.
class WsConnectStep : public ::testing::Test {
protected:
    void SetUp() override {
        SoapResetSocketCalls();
        proxy.reset(new QNNimbrelWebServiceServiceSoapBindingProxy);
        InstallSoapHooks(proxy.get());
    }
    static int ClosedPort() { return ClosedLoopbackPort(); }
    std::unique_ptr<QNNimbrelWebServiceServiceSoapBindingProxy> proxy;
    LogCapture log;
};

// The host argument "ignored" appears in no line, since the peer is taken from the endpoint. The
// 28 in the last line is the value of SOAP_TCP_ERROR.
TEST_F(WsConnectStep, RefusedConnectWritesThreeLines) {
    int port = ClosedPort();
    std::string endpoint = "http://127.0.0.1:" + std::to_string(port) + "/vornapp/x";
    EXPECT_EQ(SoapConnectHook(proxy.get(), endpoint.c_str(), "ignored"), SOAP_TCP_ERROR);
    std::string peer = "127.0.0.1:" + std::to_string(port);
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{
                               "[ERROR]: Connect to server('" + peer + "') in gSoap failed!Error code:10061.",
                               "[ERROR]: Connect to '" + peer + "' failed in tcp_connect()!Error code: 10061,return.",
                               "[ERROR]: soap_connect(" + endpoint + ",) failed(28)!"}));
}

TEST_F(WsConnectStep, EveryAddressOfAListIsTriedOnce) {
    LoopbackPeer peer({HttpAnswer("")});
    int closed = ClosedPort();
    // Two addresses separated by a space, the first with nobody listening. The hook has to go on
    // to the second instead of giving up.
    std::string endpoint = "http://127.0.0.1:" + std::to_string(closed) + "/a " + peer.Endpoint();
    EXPECT_EQ(SoapConnectHook(proxy.get(), endpoint.c_str(), ""), SOAP_OK);
    std::vector<std::string> lines = log.Lines();
    // Two lines for the refused address and one for the success. A second try of the closed port
    // would add more.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2], "soap_try_connect_command end(ok).");
    // The context ends up with the port of the address that answered, not of the first in the
    // list.
    EXPECT_EQ(proxy->port, peer.Port());
    soap_closesock(proxy.get());
}

TEST_F(WsConnectStep, EndpointWithoutHostIsRefusedBeforeConnecting) {
    // The last entry holds a usable address, but the leading blank makes the first address of the
    // list empty, and that is enough to refuse it.
    for (const char* endpoint : {"", "http:///vornapp/x", "http://:80/x", "/vornapp/x", " http://127.0.0.1/x"}) {
        SCOPED_TRACE(endpoint);
        LogCapture rowLog;
        EXPECT_EQ(SoapConnectHook(proxy.get(), endpoint, ""), SOAP_TCP_ERROR);
        EXPECT_EQ(proxy->sendfd, -1);
        EXPECT_EQ(proxy->recvfd, -1);
        EXPECT_FALSE(soap_valid_socket(proxy->socket));
        // Just the final line and no "Connect to" line, which shows that no connection was
        // attempted.
        EXPECT_EQ(rowLog.Lines(), std::vector<std::string>{std::string("[ERROR]: soap_connect(") + endpoint + ",) failed(28)!"});
    }
    EXPECT_EQ(SoapConnectHook(proxy.get(), nullptr, ""), SOAP_TCP_ERROR);
}

TEST_F(WsConnectStep, BeginReceiveWithoutHeaderReleasesNothing) {
    std::istringstream in(Utf8(Envelope("<ns1:getQNNimbrelTypeDataResponse/>")));
    // The answer is read from this stream instead of a socket, so the test needs no connection.
    proxy->is = &in;
    EXPECT_EQ(proxy->header, nullptr);
    EXPECT_EQ(SoapBeginRecvHook(proxy.get()), SOAP_OK);
    EXPECT_EQ(proxy->header, nullptr);
    // Closes the receive that the hook began, while the stream it reads from still exists.
    soap_end_recv(proxy.get());
}

namespace {

// A connected pair of real loopback sockets.
struct SocketPair {
    SOCKET ours = INVALID_SOCKET, theirs = INVALID_SOCKET;
    SocketPair() {
        sockaddr_in a;
        SOCKET listener = BoundLoopback(a);
        listen(listener, 1);
        ours = socket(AF_INET, SOCK_STREAM, 0);
        connect(ours, (sockaddr*)&a, sizeof(a));
        theirs = accept(listener, nullptr, nullptr);
        closesocket(listener);
    }
    ~SocketPair() {
        closesocket(ours);
        closesocket(theirs);
    }
};

// Real calls, except that one call fails the way Winsock reports a full
// buffer: -1 with WSAEWOULDBLOCK as the thread's socket error.
int g_failCall = -1;
int g_calls = 0;
int WSAAPI SendOnceWouldBlock(SOCKET s, const char* data, int n, int flags) {
    if (g_calls++ == g_failCall) {
        WSASetLastError(WSAEWOULDBLOCK);
        return -1;
    }
    return ::send(s, data, n, flags);
}
int WSAAPI RecvOnceWouldBlock(SOCKET s, char* data, int n, int flags) {
    if (g_calls++ == g_failCall) {
        WSASetLastError(WSAEWOULDBLOCK);
        return -1;
    }
    return ::recv(s, data, n, flags);
}

std::vector<std::string> g_changingLines;
// A log line that, like opening a file, leaves another error behind.
void ChangingSink(const char* line) {
    g_changingLines.push_back(line);
    SetLastError(ERROR_ALREADY_EXISTS);
}

std::string ReadAll(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

// The error code the hooks act on is the one of the failed call, whatever
// the log line did to the thread's error: with the module's real log
// writer (its file already there, as after any earlier line) and with a
// sink that changes the error on purpose.
TEST(WsHooksRealErrors, WouldBlockIsWaitedOutWhateverTheLogLineDoes) {
    SoapResetSocketCalls();
    CLog4C* log = CLog4C::GetInstance();
    ASSERT_NE(log, nullptr);
    ASSERT_EQ(log->Write("[INFO]: transport hooks test: the log file exists", 3), 1);
    const std::string sendLine = "[ERROR]: Send data to server failed!Error code:10035.";
    const std::string recvLine = "[ERROR]: Recving from server in gsoap failed!Error code:10035";
    for (bool realLog : {true, false}) {
        SCOPED_TRACE(realLog ? "real log writer" : "log line that changes the error");
        SetSoapLogSink(realLog ? nullptr : ChangingSink);
        g_changingLines.clear();
        size_t logSize = ReadAll(log->GetLogPath()).size();
        std::unique_ptr<QNNimbrelWebServiceServiceSoapBindingProxy> proxy(new QNNimbrelWebServiceServiceSoapBindingProxy);
        InstallSoapHooks(proxy.get());
        SocketPair pair;
        proxy->socket = pair.ours;

        std::string data;
        for (int i = 0; i < 1200; ++i)
            data += (char)('a' + i % 26);
        SoapSockets().send = SendOnceWouldBlock;
        g_calls = 0;
        g_failCall = 1;
        EXPECT_EQ(SoapSendHook(proxy.get(), data.data(), data.size()), SOAP_OK);
        EXPECT_EQ(proxy->errnum, 0);
        std::string got;
        char buf[2048];
        while (got.size() < data.size()) {
            int r = ::recv(pair.theirs, buf, sizeof(buf), 0);
            if (r <= 0)
                break;
            got.append(buf, (size_t)r);
        }
        EXPECT_EQ(got, data);

        ASSERT_EQ(::send(pair.theirs, "answer", 6, 0), 6);
        SoapSockets().recv = RecvOnceWouldBlock;
        g_calls = 0;
        g_failCall = 0;
        EXPECT_EQ(SoapRecvHook(proxy.get(), buf, sizeof(buf)), 6u);
        EXPECT_EQ(proxy->errnum, 0);
        EXPECT_EQ(std::string(buf, 6), "answer");

        if (realLog) {
            std::string all = ReadAll(log->GetLogPath());
            std::string added = all.size() >= logSize ? all.substr(logSize) : all;  // another process may restart it
            EXPECT_NE(added.find(" " + sendLine + "\r\n"), std::string::npos) << added;
            EXPECT_NE(added.find(" " + recvLine + "\r\n"), std::string::npos) << added;
        } else {
            EXPECT_EQ(g_changingLines, (std::vector<std::string>{sendLine, recvLine}));
        }
        proxy->socket = SOAP_INVALID_SOCKET;
        SoapResetSocketCalls();
    }
    SetSoapLogSink(nullptr);
}

// The runtime's error classes as the network library's failure kinds.
TEST(WsFailureKinds, RuntimeErrorsMapToTheirKind) {
    std::unique_ptr<QNNimbrelWebServiceServiceSoapBindingProxy> proxy(new QNNimbrelWebServiceServiceSoapBindingProxy);
    struct soap* soap = proxy.get();
    const struct {
        const char* name;
        int error;
        int status;
        int kind;
        int httpStatus;
    } rows[] = {
        {"end of input", SOAP_EOF, 200, SOAP_FAILURE_CONNECTION, 0},
        {"TCP", SOAP_TCP_ERROR, 0, SOAP_FAILURE_CONNECTION, 0},
        {"not found", 404, 404, SOAP_FAILURE_HTTP_STATUS, 404},
        {"server error", 500, 500, SOAP_FAILURE_HTTP_STATUS, 500},
        {"redirect", 307, 307, SOAP_FAILURE_HTTP_STATUS, 307},
        {"another element in a 200 answer", 200, 200, SOAP_FAILURE_MALFORMED, 0},
        {"another element in a 202 answer", 202, 202, SOAP_FAILURE_HTTP_STATUS, 202},
        {"an answer read under status 201", SOAP_OK, 201, SOAP_FAILURE_HTTP_STATUS, 201},
        {"no result under status 200", SOAP_OK, 200, SOAP_FAILURE_MALFORMED, 0},
        {"syntax", SOAP_SYNTAX_ERROR, 200, SOAP_FAILURE_MALFORMED, 0},
        {"tag mismatch", SOAP_TAG_MISMATCH, 200, SOAP_FAILURE_MALFORMED, 0},
        {"no tag", SOAP_NO_TAG, 200, SOAP_FAILURE_MALFORMED, 0},
        {"stray text in a record", SOAP_END_TAG, 200, SOAP_FAILURE_MALFORMED, 0},
        {"namespace", SOAP_NAMESPACE, 200, SOAP_FAILURE_MALFORMED, 0},
        {"UTF-8", SOAP_UTF_ERROR, 200, SOAP_FAILURE_MALFORMED, 0},
        {"must understand", SOAP_MUSTUNDERSTAND, 200, SOAP_FAILURE_MALFORMED, 0},
        {"missing id", SOAP_MISSING_ID, 200, SOAP_FAILURE_MALFORMED, 0},
        {"chunk framing", SOAP_HTTP_ERROR, 200, SOAP_FAILURE_MALFORMED, 0},
        {"compression", SOAP_ZLIB_ERROR, 200, SOAP_FAILURE_MALFORMED, 0},
        {"type", SOAP_TYPE, 200, SOAP_FAILURE_TYPE, 0},
        {"past the answer checks' bound", 90, 200, SOAP_FAILURE_TOO_LARGE, 0},
        {"out of memory", SOAP_EOM, 200, SOAP_FAILURE_TOO_LARGE, 0},
        {"too many entries", SOAP_OCCURS, 200, SOAP_FAILURE_TOO_LARGE, 0},
        {"too long", SOAP_LENGTH, 200, SOAP_FAILURE_TOO_LARGE, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        soap->error = row.error;
        soap->status = row.status;
        SOAP_FAILURE f = ClassifySoapFailure(soap);
        EXPECT_EQ(f.kind, row.kind);
        EXPECT_EQ(f.httpStatus, row.httpStatus);
    }
    // Past the answer size limit the runtime reports only the end of input.
    soap->recv_maxlength = 1000;
    soap->count = 1001;
    soap->error = SOAP_EOF;
    EXPECT_EQ(ClassifySoapFailure(soap).kind, SOAP_FAILURE_TOO_LARGE);
    soap->count = 1000;
    EXPECT_EQ(ClassifySoapFailure(soap).kind, SOAP_FAILURE_CONNECTION);
    soap->error = SOAP_OK;
}
