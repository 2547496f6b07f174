// The command runner: step order, endpoint, response, failures, ownership.
#include <gtest/gtest.h>
#include <atomic>
#include <memory>
#include <new>
#include <thread>
#include <string>
#include <vector>
#include "QuarnNet.h"
#include "QuarnNetTest.h"

namespace {
// What a command did, kept outside it because the action deletes the command before the test
// looks.
struct Trace {
    std::vector<std::string> steps;
    std::string endpointDuringCall;
    int deleted = 0;
    std::string tag;
};

// Stands where a gSOAP proxy's soap_endpoint would be.
struct FakeProxy {
    const char* soap_endpoint = "http://default.example/vornapp/webservice";
};

// The proxy base comes first because bases are constructed in that order: soap_endpoint must have
// its default before CSoapCommand receives its address. Through that address the runner can
// replace the endpoint before the call.
class FakeCommand : public FakeProxy, public CSoapCommand {
public:
    FakeCommand(Trace* t, void* result, const char* fault)
        : CSoapCommand("webservice/nimbrel/QNNimbrelWithEnterprise", const_cast<char**>(&soap_endpoint), nullptr),
          m_trace(t), m_result(result), m_fault(fault) {}
    ~FakeCommand() override { ++m_trace->deleted; }
    void* DoSoapCall() override {
        m_trace->steps.push_back("call");
        // Copies the characters, not the pointer, so the endpoint can still be compared after the
        // command is deleted.
        m_trace->endpointDuringCall = soap_endpoint ? soap_endpoint : "";
        m_trace->tag = GetCustomTag().GetString();
        return m_result;
    }
    void CopyParam() override { m_trace->steps.push_back("copy"); }
    void ArgCharsetConvert() override { m_trace->steps.push_back("convert"); }
    // Matters when DoSoapCall returned null: a text here means the server reported a fault, an
    // empty one that no answer came.
    CString GetServerFaultText() override { return m_fault; }

private:
    Trace* m_trace;
    void* m_result;
    const char* m_fault;
};

class UserAction : public ::testing::Test {
protected:
    // Settings are shared by the whole process, so a ServiceBase left behind would redirect
    // commands in later tests.
    void TearDown() override { QNTest_ResetSettings(); }
};
}  // namespace

TEST_F(UserAction, RunsEachStepOnceInOrderAndDeletesTheCommand) {
    // This base ends with a slash and the command's path has none in front, so they join with
    // exactly one.
    QNTest_SetSetting("ServiceBase", "http://127.0.0.1:8080/");
    Trace t;
    // The response carries the command's result pointer itself, which is why the test compares
    // addresses and not values.
    int result = 5;
    CUserAction action(new FakeCommand(&t, &result, ""));
    action.SetQNCustomTagVal("tag-1");
    // The caller owns the response and frees it, here through unique_ptr.
    std::unique_ptr<ACTION_RESPONSE> r(action.SyncAction());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->success, 1);
    EXPECT_EQ(r->result, &result);
    EXPECT_TRUE(r->errorText.IsEmpty());
    EXPECT_EQ(t.steps, (std::vector<std::string>{"copy", "convert", "call"}));
    EXPECT_EQ(t.endpointDuringCall, "http://127.0.0.1:8080/webservice/nimbrel/QNNimbrelWithEnterprise");
    EXPECT_EQ(t.tag, "tag-1");
    // The action is still in scope here, so it was SyncAction that deleted the command, not the
    // action's destructor.
    EXPECT_EQ(t.deleted, 1);
}

TEST_F(UserAction, WithoutBaseAddressTheProxyDefaultStays) {
    // An empty base leaves soap_endpoint untouched, and the command's own path is not appended to
    // the default.
    QNTest_SetSetting("ServiceBase", "");
    Trace t;
    int result = 0;
    CUserAction action(new FakeCommand(&t, &result, ""));
    std::unique_ptr<ACTION_RESPONSE> r(action.SyncAction());
    EXPECT_EQ(t.endpointDuringCall, "http://default.example/vornapp/webservice");
}

TEST_F(UserAction, BaseAddressWithoutSlashJoinsCleanly) {
    // Without a slash at the end one is added: "/root" and "webservice/..." become
    // "/root/webservice/...".
    QNTest_SetSetting("ServiceBase", "http://127.0.0.1:9/root");
    Trace t;
    int result = 0;
    CUserAction action(new FakeCommand(&t, &result, ""));
    std::unique_ptr<ACTION_RESPONSE> r(action.SyncAction());
    EXPECT_EQ(t.endpointDuringCall, "http://127.0.0.1:9/root/webservice/nimbrel/QNNimbrelWithEnterprise");
}

// A fault text and the error expected from it. The message is null where the runner supplies its
// own wording, which the test leaves open.
struct FailureCase {
    const char* fault;
    int code;
    const char* message;   // expected GetErrorMsg, or null to skip
};

TEST_F(UserAction, FailureTextsComeInTheInfoTipForm) {
    const FailureCase cases[] = {
        // The server's own text in the form is passed through.
        {"QNInfoTip::1005&&Common?&&NotFound&&没有找到构件！", 1005, "没有找到构件！"},
        {"QNInfoTip::1002&&Session?&&Expired&&会话已过期", 1002, "会话已过期"},
        // Another fault text is wrapped as a server fault.
        {"Internal server error", QN_ERR_SERVER, "Internal server error"},
        // No fault at all: no answer came back.
        {"", QN_ERR_NETWORK, nullptr},
    };
    for (const FailureCase& c : cases) {
        Trace t;
        // The null result is what makes each run fail; the fault text only decides which error is
        // reported.
        CUserAction action(new FakeCommand(&t, nullptr, c.fault));
        std::unique_ptr<ACTION_RESPONSE> r(action.SyncAction());
        ASSERT_TRUE(r);
        EXPECT_EQ(r->success, 0) << c.fault;
        EXPECT_EQ(r->result, nullptr);
        CQuarnException e(r->errorText);
        // Whatever the cause, errorText has to parse in the QNInfoTip form, so that callers can
        // always get a code from it.
        EXPECT_FALSE(e.IsUnknownException()) << r->errorText.GetString();
        EXPECT_EQ(e.GetErrorCode(), c.code) << c.fault;
        if (c.message) EXPECT_EQ(e.GetErrorMsg(), c.message);
        EXPECT_EQ(t.deleted, 1);
    }
}

namespace {
// A command whose call fails for the reason given, or throws.
class FailingCommand : public FakeCommand {
public:
    FailingCommand(Trace* t, SOAP_FAILURE failure, int throwKind = 0)
        : FakeCommand(t, nullptr, ""), m_failure(failure), m_throw(throwKind) {}
    void* DoSoapCall() override {
        if (m_throw == 1) throw std::bad_alloc();
        if (m_throw == 2) throw 42;
        return FakeCommand::DoSoapCall();
    }
    SOAP_FAILURE GetFailure() override { return m_failure; }

private:
    SOAP_FAILURE m_failure;
    int m_throw;
};

SOAP_FAILURE Failed(int kind, int status = 0) {
    SOAP_FAILURE f;
    f.kind = kind;
    f.httpStatus = status;
    return f;
}
}  // namespace

// Only a failed connection reads as one; every other failure has a code and
// a text of its own, and a retry is offered where it can help.
TEST_F(UserAction, EachKindOfFailureHasItsOwnCode) {
    const struct {
        const char* name;
        SOAP_FAILURE failure;
        int throwKind;
        int code;
        const char* message;
        bool retry;
    } cases[] = {
        {"nothing known", Failed(SOAP_FAILURE_NONE), 0, 1001, "无法连接服务器，请检查网络连接！", true},
        {"connection", Failed(SOAP_FAILURE_CONNECTION), 0, 1001, "无法连接服务器，请检查网络连接！", true},
        {"HTTP 500", Failed(SOAP_FAILURE_HTTP_STATUS, 500), 0, 1009, "服务器出错（HTTP 500），请稍后再试！", true},
        {"HTTP 503", Failed(SOAP_FAILURE_HTTP_STATUS, 503), 0, 1009, "服务器出错（HTTP 503），请稍后再试！", true},
        {"HTTP 429", Failed(SOAP_FAILURE_HTTP_STATUS, 429), 0, 1009, "服务器出错（HTTP 429），请稍后再试！", true},
        {"HTTP 404", Failed(SOAP_FAILURE_HTTP_STATUS, 404), 0, 1010, "服务器拒绝了请求（HTTP 404），请检查服务地址！",
         false},
        {"HTTP 201", Failed(SOAP_FAILURE_HTTP_STATUS, 201), 0, 1010, "服务器的应答无效（HTTP 201）！", false},
        {"HTTP 302", Failed(SOAP_FAILURE_HTTP_STATUS, 302), 0, 1010, "服务器的应答无效（HTTP 302）！", false},
        {"not an envelope", Failed(SOAP_FAILURE_MALFORMED), 0, 1011, "服务器的应答无法识别，请稍后再试！", true},
        {"past a bound", Failed(SOAP_FAILURE_TOO_LARGE), 0, 1012, "服务器的应答过大，无法读取！", false},
        {"type error", Failed(SOAP_FAILURE_TYPE), 0, 1013, "服务器的应答数据有误，无法读取！", false},
        {"out of memory in the call", Failed(SOAP_FAILURE_NONE), 1, 1012, "服务器的应答过大，无法读取！", false},
        {"other exception", Failed(SOAP_FAILURE_MALFORMED), 2, 1001, "无法连接服务器，请检查网络连接！", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Trace t;
        CUserAction action(new FailingCommand(&t, c.failure, c.throwKind));
        std::unique_ptr<ACTION_RESPONSE> r(action.SyncAction());
        ASSERT_TRUE(r);
        EXPECT_EQ(r->success, 0);
        EXPECT_EQ(r->code, c.code);
        CQuarnException e(r->errorText);
        EXPECT_EQ(e.GetErrorCode(), c.code);
        EXPECT_EQ(e.GetErrorMsg(), c.message);
        EXPECT_EQ(e.IsRetryable(), c.retry);
        EXPECT_EQ(t.deleted, 1);
    }
}

TEST_F(UserAction, InjectedFailureSkipsTheCall) {
    // The second argument is the number of runs to fail. The given text becomes errorText
    // unchanged.
    QNTest_InjectCommandFailure("QNInfoTip::1002&&Session?&&Expired&&会话失效", 1);
    Trace t;
    int result = 1;
    CUserAction first(new FakeCommand(&t, &result, ""));
    std::unique_ptr<ACTION_RESPONSE> r(first.SyncAction());
    EXPECT_EQ(r->success, 0);
    EXPECT_EQ(r->errorText, "QNInfoTip::1002&&Session?&&Expired&&会话失效");
    // Copying and converting the arguments are skipped too, not just the call, yet the command is
    // still deleted.
    EXPECT_TRUE(t.steps.empty());
    EXPECT_EQ(t.deleted, 1);
    // Only one run was failed.
    CUserAction second(new FakeCommand(&t, &result, ""));
    std::unique_ptr<ACTION_RESPONSE> r2(second.SyncAction());
    EXPECT_EQ(r2->success, 1);
}

// If SyncAction was not called, the action's destructor deletes the command. An action without a
// command still returns a response, with success 0, so callers need not expect null.
TEST_F(UserAction, ActionThatNeverRanStillDeletesItsCommand) {
    Trace t;
    { CUserAction action(new FakeCommand(&t, nullptr, "")); }
    EXPECT_EQ(t.deleted, 1);
    CUserAction empty(nullptr);
    std::unique_ptr<ACTION_RESPONSE> r(empty.SyncAction());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->success, 0);
}

// Walks through the order of precedence: a test value wins over the environment, and the
// environment over the file. The product id goes 5, 2, 7 and back to 2 as the sources are added
// and removed.
TEST(NetBase, SettingsFromTestValuesEnvironmentAndFile) {
    QNTest_ResetSettings();
    char ini[MAX_PATH];
    GetTempPathA(MAX_PATH, ini);
    std::string path = std::string(ini) + "qn_settings_test.ini";
    WritePrivateProfileStringA("QuarnNet", "ProductId", "5", path.c_str());
    WritePrivateProfileStringA("QuarnNet", "ProductVersion", "6.2.0.1", path.c_str());
    WritePrivateProfileStringA("QuarnNet", "Link1Text", "文件帮助", path.c_str());
    SetEnvironmentVariableA("QUARNNET_SETTINGS_FILE", path.c_str());
    // Comes after the file is written and named in the environment, since the reads below expect
    // its values.
    QNTest_ResetSettings();
    EXPECT_EQ(CNetBase::GetProductId(), 5);
    EXPECT_EQ(CNetBase::GetProductFullVer(), "6.2.0.1");
    SetEnvironmentVariableA("QUARNNET_PRODUCT_ID", "2");
    EXPECT_EQ(CNetBase::GetProductId(), 2);   // the environment over the file
    QNTest_SetSetting("ProductId", "7");
    EXPECT_EQ(CNetBase::GetProductId(), 7);   // a test value over both
    // Null removes the test value, so the environment's 2 shows again, not the file's 5. An empty
    // string is different: it counts as a value, as Link2Url shows further down.
    QNTest_SetSetting("ProductId", nullptr);
    EXPECT_EQ(CNetBase::GetProductId(), 2);

    QNLinkInfo link;
    // The file gives only the text of link 1, so its address has to come from a default.
    EXPECT_EQ(CNetBase::GetQNLinkInfo(1, 1, link, 0), 1);
    EXPECT_EQ(link.linkText, "文件帮助");
    EXPECT_FALSE(link.linkUrl.IsEmpty());
    QNTest_SetSetting("Link2Text", "编码");
    QNTest_SetSetting("Link2Url", "http://127.0.0.1/code");
    // Passes the link by pointer where the other calls pass it by reference, so both forms are
    // covered.
    EXPECT_EQ(CNetBase::GetQNLinkInfo(2, 1, &link, 0), 1);
    EXPECT_EQ(link.linkText, "编码");
    EXPECT_EQ(link.linkUrl, "http://127.0.0.1/code");
    QNTest_SetSetting("Link2Url", "");
    EXPECT_EQ(CNetBase::GetQNLinkInfo(2, 1, link, 0), 0);   // no address: not available
    EXPECT_EQ(CNetBase::GetQNLinkInfo(3, 1, link, 0), 0);

    // The variables belong to the process. They are removed before the last reset so that later
    // tests do not pick up this file or product id.
    SetEnvironmentVariableA("QUARNNET_PRODUCT_ID", nullptr);
    SetEnvironmentVariableA("QUARNNET_SETTINGS_FILE", nullptr);
    DeleteFileA(path.c_str());
    QNTest_ResetSettings();
}

// Four readers run against one writer that keeps switching the product id between 2 and 5;
// anything else a reader sees counts as bad.
TEST(NetBase, SettingsAreSafeToReadWhileTheyChange) {
    std::atomic<bool> stop{false};
    std::atomic<int> bad{0};
    std::vector<std::thread> readers;
    for (int i = 0; i < 4; ++i)
        readers.emplace_back([&] {
            while (!stop) {
                int id = CNetBase::GetProductId();
                // Readers may start before the first write, so the id without a test value must
                // also be 2 or 5.
                if (id != 2 && id != 5) ++bad;
                QNLinkInfo link;
                CNetBase::GetQNLinkInfo(1, 1, link, 0);
            }
        });
    for (int i = 0; i < 2000; ++i) QNTest_SetSetting("ProductId", i % 2 ? "2" : "5");
    stop = true;
    // All readers have to end before the count is final and before the settings are reset.
    for (auto& t : readers) t.join();
    EXPECT_EQ(bad.load(), 0);
    QNTest_ResetSettings();
}
