// The command runner.
#include <atomic>
#include <mutex>
#include <new>
#include "internal.h"
#include "NetBase.h"
#include "QuarnException.h"
#include "QuarnNetTest.h"
#include "SoapCommand.h"

namespace {
// Runs one service call and turns its outcome into an ACTION_RESPONSE that the caller receives.
// SyncAction uses up its command: it answers with an injected failure if one is pending, and
// otherwise runs Command. Command points the proxy's endpoint slot at the configured address,
// makes the call and puts the slot back. Failures travel as tip texts, from which CQuarnException
// reads the code. The injected failures are shared between threads under g_injectMutex.
std::mutex g_injectMutex;
std::string g_injectText;
int g_injectCount = 0;
std::atomic<int> g_runCount{0};

// Takes one of the pending failures. When none is left, `text` stays as it was.
bool TakeInjectedFailure(CString& text) {
    std::lock_guard<std::mutex> lock(g_injectMutex);
    if (g_injectCount <= 0) return false;
    --g_injectCount;
    text = g_injectText.c_str();
    return true;
}

// Leaves exactly one slash at the joint: "base//" and "/svc" become "base/svc".
std::string JoinAddress(const CString& base, const CString& path) {
    std::string b = base.GetString();
    std::string p = path.GetString();
    while (!b.empty() && b.back() == '/') b.pop_back();
    size_t i = 0;
    while (i < p.size() && p[i] == '/') ++i;
    return b + "/" + p.substr(i);
}

// The error text of a call that gave neither a result nor a server fault.
CString FailureText(const SOAP_FAILURE& failure) {
    CString message;
    switch (failure.kind) {
    case SOAP_FAILURE_HTTP_STATUS:
        if (failure.httpStatus >= 500 || failure.httpStatus == 408 || failure.httpStatus == 429) {
            message.Format("服务器出错（HTTP %d），请稍后再试！", failure.httpStatus);
            return CQuarnException::MakeText(QN_ERR_HTTP_SERVER, "Server", "HttpServerError", message);
        }
        if (failure.httpStatus >= 400)
            message.Format("服务器拒绝了请求（HTTP %d），请检查服务地址！", failure.httpStatus);
        else
            message.Format("服务器的应答无效（HTTP %d）！", failure.httpStatus);
        return CQuarnException::MakeText(QN_ERR_HTTP_STATUS, "Server", "HttpStatus", message);
    case SOAP_FAILURE_MALFORMED:
        return CQuarnException::MakeText(QN_ERR_BAD_ANSWER, "Server", "BadAnswer",
                                         "服务器的应答无法识别，请稍后再试！");
    case SOAP_FAILURE_TOO_LARGE:
        return CQuarnException::MakeText(QN_ERR_TOO_LARGE, "Server", "TooLarge", "服务器的应答过大，无法读取！");
    case SOAP_FAILURE_TYPE:
        return CQuarnException::MakeText(QN_ERR_TYPE, "Server", "TypeError", "服务器的应答数据有误，无法读取！");
    default:
        return CQuarnException::MakeText(QN_ERR_NETWORK, "Network", "NoResponse", "无法连接服务器，请检查网络连接！");
    }
}

// The code is read back out of the text, and is -1 when the text is not in the tip form.
ACTION_RESPONSE* Failure(const CString& text) {
    ACTION_RESPONSE* r = new ACTION_RESPONSE;
    r->success = 0;
    r->errorText = text;
    CQuarnException e(text);
    r->code = e.IsUnknownException() ? -1 : e.GetErrorCode();
    return r;
}
}  // namespace

CSoapCommand::CSoapCommand(const CString& servicePath, char** endpointSlot, void* arg)
    : m_servicePath(servicePath), m_endpointSlot(endpointSlot), m_commandArg(arg) {}

CSoapCommand::~CSoapCommand() {}

CSoapServerMgr* CSoapCommand::GetSoapServerMgr() { return nullptr; }

ACTION_RESPONSE* CSoapCommand::Command() {
    CString base = CNetBase::GetServiceBaseAddress();
    char* saved = m_endpointSlot ? *m_endpointSlot : nullptr;
    bool setEndpoint = m_endpointSlot && !base.IsEmpty();
    if (setEndpoint) {
        // The proxy reads the address through the slot during the call; the
        // text lives in this command.
        m_endpoint = JoinAddress(base, m_servicePath);
        *m_endpointSlot = &m_endpoint[0];
    }
    void* result = nullptr;
    bool crashed = false;
    SOAP_FAILURE failure;
    ++g_runCount;
    try {
        CopyParam();
        ArgCharsetConvert();
        result = DoSoapCall();
    } catch (const std::bad_alloc&) {
        crashed = true;
        failure.kind = SOAP_FAILURE_TOO_LARGE;
    } catch (...) {
        crashed = true;
    }
    // The endpoint text goes before the proxy part is destroyed.
    if (setEndpoint) *m_endpointSlot = saved;

    if (result) {
        ACTION_RESPONSE* r = new ACTION_RESPONSE;
        r->success = 1;
        r->result = result;
        return r;
    }
    CString fault = crashed ? CString() : GetServerFaultText();
    CString text;
    if (!fault.IsEmpty() && !CQuarnException(fault).IsUnknownException()) {
        text = fault;
    } else if (!fault.IsEmpty()) {
        text = CQuarnException::MakeText(QN_ERR_SERVER, "Server", "ServerFault", fault);
    } else {
        text = FailureText(crashed ? failure : GetFailure());
    }
    ACTION_RESPONSE* r = Failure(text);
    r->detail = fault;
    return r;
}

CUserAction::CUserAction(CSoapCommand* command) : m_command(command) {}

// Frees a command that was not run; SyncAction clears the pointer when it takes the command over.
CUserAction::~CUserAction() { delete m_command; }

void CUserAction::SetQNCustomTagVal(const CString& tag) { m_tag = tag; }

// Works once per action: a second call finds no command and returns the "NoCommand" failure.
ACTION_RESPONSE* CUserAction::SyncAction() {
    CSoapCommand* command = m_command;
    m_command = nullptr;
    if (!command)
        return Failure(CQuarnException::MakeText(QN_ERR_REQUEST, "Common", "NoCommand", "没有可执行的请求！"));
    // The tag must be set before Command copies and sends the parameters.
    if (!m_tag.IsEmpty()) command->SetCustomTag(m_tag);
    CString injected;
    ACTION_RESPONSE* r = TakeInjectedFailure(injected) ? Failure(injected) : command->Command();
    delete command;
    return r;
}

// Replaces the pending text and count. A null text becomes an empty one, which is reported with
// code -1.
extern "C" QNNETAPI void QNTest_InjectCommandFailure(const char* errorText, int count) {
    std::lock_guard<std::mutex> lock(g_injectMutex);
    g_injectText = errorText ? errorText : "";
    g_injectCount = count > 0 ? count : 0;
}

extern "C" QNNETAPI int QNTest_GetCommandRunCount() { return g_runCount.load(); }
