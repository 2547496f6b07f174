// The factory and the commands run the way the module runs them: through
// QuarnNet's CUserAction, against a loopback peer.
#include "ws_test_util.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "Log4C.h"
#include "NimbrelCommands.h"
#include "ProgressDeamonEx.h"
#include "QuarnNetTest.h"
#include "SoapCmdFactory.h"
#include "SoapHooks.h"
#include "SoapWorkGate.h"
#include "SilentServer.h"
#include "test_util.h"

using namespace wstest;

namespace {
// Log lines are checked below: keep them in a log file of this process's own.
const std::string kLogFolder = testutil::UsePrivateLogFolder();


// The type group and the enterprise share id 3, so the conversion can join them and the enterprise
// ends up with one big type holding one small type.
const char kTypeAnswer[] =
    "<ns1:getQNNimbrelTypeDataResponse><return>"
    "<QNCorpCompBigTypeInfoList><enterpriseId>3</enterpriseId><QNComponentBigTypeInfoList>"
    "<bigTypeInfo><amount>3</amount><typeCoding>B1</typeCoding><typeName>梁</typeName></bigTypeInfo>"
    "<QNComponentSmallTypeInfoList><smallTypeInfo><amount>2</amount><typeCoding>S1</typeCoding>"
    "<typeName>框架梁</typeName></smallTypeInfo></QNComponentSmallTypeInfoList>"
    "</QNComponentBigTypeInfoList></QNCorpCompBigTypeInfoList>"
    "<QNEnterpriseInfoList><enterpriseId>3</enterpriseId><enterpriseName>广联</enterpriseName></QNEnterpriseInfoList>"
    "</return></ns1:getQNNimbrelTypeDataResponse>";

// Points the service address at a test peer for the length of a scope. The destructor also runs
// when an ASSERT leaves the test early, so the setting does not leak into the next test. It clears
// the setting rather than restoring an earlier value, so these objects should not be nested.
struct ServiceBase {
    explicit ServiceBase(const std::string& base) { QNTest_SetSetting("ServiceBase", base.c_str()); }
    ~ServiceBase() { QNTest_SetSetting("ServiceBase", nullptr); }
};

std::string BaseOf(const LoopbackPeer& peer) { return "http://127.0.0.1:" + std::to_string(peer.Port()) + "/vornapp"; }

// The caller owns the returned response and, separately, its untyped result. The result has to be
// cast to the type that belongs to the kind, and arg must be of the type that kind expects.
ACTION_RESPONSE* RunAction(int kind, void* arg) {
    CUserAction action(CSoapCmdFactory::GetInstance()->CreateCmd(kind, arg));
    return action.SyncAction();
}

}  // namespace

TEST(WsFactory, KindsOutsideOneToSixGiveNull) {
    // 0 and 7 are the values right next to the valid range, so a bound that is off by one shows up
    // here.
    for (int kind : {0, 7, -1, 100})
        EXPECT_EQ(CSoapCmdFactory::GetInstance()->CreateCmd(kind, nullptr), nullptr) << kind;
    EXPECT_EQ(CSoapCmdFactory::GetInstance(), CSoapCmdFactory::GetInstance());
}

TEST(WsFactory, EachKindMakesItsClass) {
    COMP_QUERY_PARAM q;
    CString major;
    struct {
        int kind;
        void* arg;
        // The lambdas capture nothing, so they convert to plain function pointers. The checks for
        // the plain searches also rule out the advanced class, since an advanced command may pass
        // a cast to the plain one.
        bool (*is)(CSoapCommand*);
    } cases[] = {
        {CMD_RBR_QUERY_BIG_TYPE, (void*)0x1234, [](CSoapCommand* c) { return dynamic_cast<CRbrQueryNimbrelBigTypeCmd*>(c) != nullptr; }},
        {CMD_RBR_SEARCH, &q, [](CSoapCommand* c) { return dynamic_cast<CRbrSearchNimbrelCmd*>(c) && !dynamic_cast<CRbrAdvSearchNimbrelCmd*>(c); }},
        {CMD_RBR_ADV_SEARCH, &q, [](CSoapCommand* c) { return dynamic_cast<CRbrAdvSearchNimbrelCmd*>(c) != nullptr; }},
        {CMD_MEP_QUERY_BIG_TYPE, &major, [](CSoapCommand* c) { return dynamic_cast<CMepQueryNimbrelBigTypeCmd*>(c) != nullptr; }},
        {CMD_MEP_SEARCH, &q, [](CSoapCommand* c) { return dynamic_cast<CMepSearchNimbrelCmd*>(c) && !dynamic_cast<CMepAdvSearchNimbrelCmd*>(c); }},
        {CMD_MEP_ADV_SEARCH, &q, [](CSoapCommand* c) { return dynamic_cast<CMepAdvSearchNimbrelCmd*>(c) != nullptr; }},
    };
    for (const auto& c : cases) {
        CSoapCommand* cmd = CSoapCmdFactory::GetInstance()->CreateCmd(c.kind, c.arg);
        ASSERT_NE(cmd, nullptr) << c.kind;
        EXPECT_TRUE(c.is(cmd)) << c.kind;
        EXPECT_STREQ(cmd->GetServicePath(), "webservice/nimbrel/QNNimbrelWithEnterprise");
        // Only the pointer is compared. The first row passes an address with no object behind it,
        // so creating and deleting a command must not read through its argument.
        EXPECT_EQ(cmd->GetCommandArg(), c.arg);
        delete cmd;  // through the QuarnNet base: the whole command goes
    }
}

TEST(WsCommand, RunsThroughUserActionAtTheBaseAddress) {
    LoopbackPeer peer({HttpAnswer(Utf8(kTypeAnswer))});
    ServiceBase base(BaseOf(peer));
    std::unique_ptr<ACTION_RESPONSE> r(RunAction(CMD_RBR_QUERY_BIG_TYPE, nullptr));
    ASSERT_NE(r, nullptr);
    ASSERT_TRUE(r->success) << r->errorText.GetString();
    // Deleting the response does not free the untyped result, so it is taken over here, after
    // success has been asserted.
    std::unique_ptr<std::vector<CorpInfo>> corps(static_cast<std::vector<CorpInfo>*>(r->result));
    ASSERT_EQ(corps->size(), 1u);
    EXPECT_EQ((*corps)[0].enterpriseName, "广联");
    ASSERT_EQ((*corps)[0].bigTypes.size(), 1u);
    EXPECT_EQ((*corps)[0].bigTypes[0].typeName, "梁");
    EXPECT_EQ((*corps)[0].bigTypes[0].smallTypes[0].typeName, "框架梁");
    ASSERT_EQ(peer.Requests().size(), 1u);
    // Searching backwards from position 0 can only match at the start, so this is a test for the
    // prefix: the request line must be exactly the base path followed by the service path.
    EXPECT_EQ(peer.Requests()[0].rfind("POST /vornapp/webservice/nimbrel/QNNimbrelWithEnterprise HTTP/1.1\r\n", 0), 0u);
}

TEST(WsCommand, SearchThroughUserActionLeavesTheCallersRequest) {
    const std::string answer =
        "<ns1:getQNNimbrelInfoList4MepResponse><return><amount>25</amount>"
        "<componentInfoV2List><title>甲</title><enterpriseName>广联</enterpriseName><componentFileId>1</componentFileId></componentInfoV2List>"
        "<componentInfoV2List><title>乙</title></componentInfoV2List>"
        "<componentInfoV2List><title>丙</title></componentInfoV2List>"
        "</return></ns1:getQNNimbrelInfoList4MepResponse>";
    LoopbackPeer peer({HttpAnswer(Utf8(answer))});
    ServiceBase base(BaseOf(peer));
    COMP_QUERY_PARAM* q = new COMP_QUERY_PARAM;
    q->title = "阀门";
    q->company = "某厂";
    // A copy taken before the run, to show afterwards that the command left the caller's request
    // as it was.
    COMP_QUERY_PARAM before = *q;
    std::unique_ptr<ACTION_RESPONSE> r(RunAction(CMD_MEP_SEARCH, q));
    EXPECT_TRUE(*q == before);
    // The request is gone before the result is looked at, so nothing checked in the result may
    // point into it.
    delete q;
    ASSERT_NE(r, nullptr);
    ASSERT_TRUE(r->success);
    std::unique_ptr<SEARCH_COMP_RES> res(static_cast<SEARCH_COMP_RES*>(r->result));
    // The total is the amount sent by the service, 25, not the three entries in this answer.
    EXPECT_EQ(res->total, 25);
    ASSERT_EQ(res->compList.size(), 3u);
    EXPECT_EQ(res->compList[0].title, "甲");
    // The key is the enterprise name, a plus sign and the file id, here 广联 and 1.
    EXPECT_EQ(res->compList[0].compKey, "广联+1");
    EXPECT_EQ(res->compList[2].title, "丙");
    EXPECT_NE(BodyOf(peer.Requests()[0]).find(Utf8("<title>阀门</title>")), std::string::npos);
}

TEST(WsCommand, ServerFaultTextReachesTheResponse) {
    const std::string fault =
        "<SOAP-ENV:Fault><faultcode>SOAP-ENV:Server</faultcode>"
        "<faultstring>QNInfoTip::1005&amp;&amp;Nimbrel?&amp;&amp;NotFound&amp;&amp;没有找到构件</faultstring>"
        "</SOAP-ENV:Fault>";
    std::string env = Envelope(Utf8(fault));
    // The fault comes with status 500, as a SOAP server sends it over HTTP. The body must still be
    // read, or the fault text would be lost.
    LoopbackPeer peer({"HTTP/1.1 500 Internal Server Error\r\nContent-Type: text/xml; charset=utf-8\r\nContent-Length: " +
                       std::to_string(env.size()) + "\r\nConnection: close\r\n\r\n" + env});
    ServiceBase base(BaseOf(peer));
    COMP_QUERY_PARAM q;
    std::unique_ptr<ACTION_RESPONSE> r(RunAction(CMD_RBR_SEARCH, &q));
    ASSERT_NE(r, nullptr);
    EXPECT_FALSE(r->success);
    EXPECT_EQ(r->result, nullptr);
    EXPECT_STREQ(r->errorText, "QNInfoTip::1005&&Nimbrel?&&NotFound&&没有找到构件");
}

TEST(WsCommand, RefusedConnectFailsAndLogsThroughLog4C) {
    // No peer: the port is closed. The hooks' lines land in log4c.log.
    std::string endpoint = "http://127.0.0.1:" + std::to_string(ClosedLoopbackPort()) + "/vornapp/x";
    CSoapCommand* cmd = CSoapCmdFactory::GetInstance()->CreateCmd(CMD_RBR_QUERY_BIG_TYPE, nullptr);
    *cmd->GetEndpointSlot() = &endpoint[0];
    EXPECT_EQ(cmd->DoSoapCall(), nullptr);
    EXPECT_TRUE(cmd->GetServerFaultText().IsEmpty());  // no fault came from a server
    *cmd->GetEndpointSlot() = nullptr;
    delete cmd;
    ASSERT_EQ(kLogFolder + "log4c.log", CLog4C::GetInstance()->GetLogPath());
    std::string log = testutil::ReadFile(CLog4C::GetInstance()->GetLogPath());
    EXPECT_NE(log.find("[ERROR]: soap_connect(" + endpoint + ",) failed(28)!"), std::string::npos);
}

namespace {
// The replacement for connect is a plain function and cannot capture anything, so the address it
// sees is kept in a global.
sockaddr_in g_connectedTo;
int WSAAPI RecordAndRefuse(SOCKET, const sockaddr* addr, int) {
    memcpy(&g_connectedTo, addr, sizeof(g_connectedTo));
    // Callers of connect look up the reason through WSAGetLastError, so it is set along with the
    // SOCKET_ERROR result to resemble a real refusal.
    WSASetLastError(WSAECONNREFUSED);
    return SOCKET_ERROR;
}
}  // namespace

TEST(WsCommand, UnreachableServiceIsANetworkFailure) {
    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = inet_addr("127.0.0.1");
    bind(s, (sockaddr*)&a, sizeof(a));
    int len = sizeof(a);
    getsockname(s, (sockaddr*)&a, &len);
    closesocket(s);
    ServiceBase base("http://127.0.0.1:" + std::to_string(ntohs(a.sin_port)) + "/vornapp");
    // Here the refused connect goes through the user action, which must turn it into a response
    // with an error text instead of the bare null that the direct call gives.
    std::unique_ptr<ACTION_RESPONSE> r(RunAction(CMD_RBR_QUERY_BIG_TYPE, nullptr));
    ASSERT_NE(r, nullptr);
    EXPECT_FALSE(r->success);
    EXPECT_NE(r->errorText.Find("NoResponse"), -1) << r->errorText.GetString();
}

TEST(WsCommand, WithoutAnEndpointTheDefaultAddressIsUsed) {
    // The connect is recorded and refused, whatever listens on port 80.
    SoapSockets().connect = RecordAndRefuse;
    CSoapCommand* cmd = CSoapCmdFactory::GetInstance()->CreateCmd(CMD_RBR_QUERY_BIG_TYPE, nullptr);
    // A cast across the class hierarchy: the command object is also the gSOAP proxy, and its
    // connection fields are reachable only from that side.
    auto* proxy = dynamic_cast<QNNimbrelWebServiceServiceSoapBindingProxy*>(cmd);
    ASSERT_NE(proxy, nullptr);
    EXPECT_EQ(proxy->soap_endpoint, nullptr);
    // The call hands back an untyped pointer, so it is cast before deletion. If the refused call
    // returns null, deleting that does nothing.
    delete static_cast<std::vector<CorpInfo>*>(cmd->DoSoapCall());
    EXPECT_STREQ(proxy->soap_endpoint, NIMBREL_SOAP_DEFAULT_ENDPOINT);
    // The default address is a macro that a build can set differently, so host and port are
    // checked only when it has this value.
    if (std::string(NIMBREL_SOAP_DEFAULT_ENDPOINT) == "http://127.0.0.1/vornapp/webservice/nimbrel/QNNimbrelWithEnterprise") {
        // The built-in default: plain HTTP on port 80 of 127.0.0.1.
        EXPECT_STREQ(proxy->host, "127.0.0.1");
        EXPECT_EQ(proxy->port, 80);
        // The port in the socket address is in network byte order and has to be converted before
        // it is compared.
        EXPECT_EQ(ntohs(g_connectedTo.sin_port), 80);
        EXPECT_EQ(g_connectedTo.sin_addr.s_addr, inet_addr("127.0.0.1"));
    }
    delete cmd;
    // The table of socket calls is shared, so without this later tests would have their connects
    // refused as well.
    SoapResetSocketCalls();
}

// Many threads through the gate at once, some of them letting it go for a
// socket wait and nesting a second scope: never more than kAtOnce hold it,
// and every thread gets through.
TEST(WsWorkGate, NeverMoreThanAFewHoldTheGate) {
    const int threads = 16, rounds = 300;
    std::atomic<int> holding{0}, most{0}, finished{0};
    auto hold = [&] {
        int now = ++holding;
        for (int seen = most.load(); now > seen && !most.compare_exchange_weak(seen, now);) {
        }
        SwitchToThread();
        --holding;
    };
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&, t] {
            for (int i = 0; i < rounds; ++i) {
                CSoapWorkGate::Work work;
                hold();
                if ((i + t) % 3 == 0) {
                    CSoapWorkGate::SocketWait wait;  // not holding meanwhile
                    SwitchToThread();
                }
                if ((i + t) % 5 == 0) {
                    CSoapWorkGate::Work nested;  // takes no second place
                    hold();
                }
                hold();
            }
            ++finished;
        });
    for (std::thread& th : pool) th.join();
    EXPECT_EQ(threads, finished.load());
    EXPECT_LE(most.load(), CSoapWorkGate::kAtOnce);
    EXPECT_GE(most.load(), 1);
}

// Only a few commands do their SOAP work at once, but one that waits on its
// socket lets the others through: more commands than the gate takes, all
// stuck on a server that accepts and never answers, hold no other up.
TEST(WsWorkGate, CommandsWaitingOnASilentServerHoldNoOtherCommandUp) {
    const int stuck = CSoapWorkGate::kAtOnce + 2;
    std::vector<std::thread> workers;
    std::atomic<int> ended{0};
    std::atomic<int> result{-1};
    std::thread free;
    {
        beantest::SilentServer silent;
        ASSERT_GT(silent.Port(), 0);
        {
            ServiceBase base("http://127.0.0.1:" + std::to_string(silent.Port()) + "/vornapp");
            for (int i = 0; i < stuck; ++i)
                workers.emplace_back([&] {
                    COMP_QUERY_PARAM q;
                    CString error;
                    ExecSoapCommand(CMD_MEP_SEARCH, &q, CString(), nullptr, &error);
                    ++ended;
                });
            bool connected = false;
            for (int i = 0; i < 2000 && !connected; ++i) {
                connected = silent.Clients() == (size_t)stuck;
                if (!connected) Sleep(10);
            }
            ASSERT_TRUE(connected) << "the stuck commands did not all connect";
        }
        LoopbackPeer peer({HttpAnswer(Utf8(
            "<ns1:getQNNimbrelInfoList4MepResponse><return><amount>1</amount>"
            "<componentInfoV2List><title>甲</title></componentInfoV2List>"
            "</return></ns1:getQNNimbrelInfoList4MepResponse>"))});
        ServiceBase base(BaseOf(peer));
        free = std::thread([&] {
            COMP_QUERY_PARAM q;
            CString error;
            SEARCH_COMP_RES page;
            result = ExecSoapCommand(CMD_MEP_SEARCH, &q, CString(), &page, &error);
        });
        bool done = false;
        for (int i = 0; i < 2000 && !done; ++i) {
            done = result.load() != -1;
            if (!done) Sleep(10);
        }
        EXPECT_TRUE(done) << "a command was held up by commands waiting on a silent server";
    }  // the silent server closes its connections: the stuck commands end
    free.join();
    EXPECT_EQ(1, result.load());
    for (auto& w : workers) w.join();
    EXPECT_EQ(stuck, ended.load());
}
