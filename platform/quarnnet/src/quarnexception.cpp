// Error texts "QNInfoTip::<code>&&<area>?&&<kind>&&<message>" and their
// presentation.
#include <map>
#include <mutex>
#include <vector>
#include <cstring>
#include "internal.h"
#include "QuarnException.h"
#include "QuarnNetTest.h"

namespace {
// Parses tip texts into code, area, kind and message, and decides from the code whether the caller
// may try again. A text that does not fit the form stays "unknown": its code is -1 and it is shown
// whole. HandleException records the message, then takes a scripted answer if there is one and
// otherwise asks with a message box. MakeText builds the same form in the other direction. g_mutex
// guards the scripted answers and the recorded messages.
const char kPrefix[] = "QNInfoTip::";
const char kCaption[] = "Quarn软件";

std::mutex g_mutex;
std::map<int, int> g_answers;   // code -> scripted answer; 0 = any code
std::vector<std::string> g_presented;

// Returns the scripted answer for `code`, or 0 when none is set.
int ScriptedAnswer(int code) {
    // An answer for the exact code goes before the one stored under 0.
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = g_answers.find(code);
    if (it != g_answers.end()) return it->second;
    it = g_answers.find(0);
    return it != g_answers.end() ? it->second : 0;
}

// A plain byte search is safe: '&' and '?' lie below 0x40, so they are
// never the trail byte of a double-byte character.
size_t FindToken(const std::string& s, const char* token, size_t from) {
    return s.find(token, from);
}
}  // namespace

namespace qn {
void RecordPresented(const std::string& text) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_presented.push_back(text);
}
}  // namespace qn

// The fields are filled only after the whole text has been matched, so a half-matching text
// remains unknown. "QNInfoTip::12&&Server?&&Fault&&Busy" gives 12, "Server", "Fault" and "Busy".
CQuarnException::CQuarnException(const CString& text, int flag) : m_text(text), m_flag(flag), m_code(-1) {
    std::string s = text.GetString();
    size_t plen = strlen(kPrefix);
    if (s.compare(0, plen, kPrefix) != 0) return;
    size_t i = plen, digits = 0;
    long long code = 0;
    // Nine digits at most keep the value within an int. A tenth digit then fails the "&&" check
    // below and the text counts as unknown.
    while (i < s.size() && s[i] >= '0' && s[i] <= '9' && digits < 9) {
        code = code * 10 + (s[i] - '0');
        ++i;
        ++digits;
    }
    if (digits == 0 || s.compare(i, 2, "&&") != 0) return;
    size_t areaStart = i + 2;
    size_t areaEnd = FindToken(s, "?&&", areaStart);
    if (areaEnd == std::string::npos) return;
    size_t kindStart = areaEnd + 3;
    size_t kindEnd = FindToken(s, "&&", kindStart);
    if (kindEnd == std::string::npos) return;
    m_code = (int)code;
    m_area = s.substr(areaStart, areaEnd - areaStart).c_str();
    m_kind = s.substr(kindStart, kindEnd - kindStart).c_str();
    // The message is all that remains, so it may itself contain "&&".
    m_message = s.substr(kindEnd + 2).c_str();
}

CQuarnException::~CQuarnException() {}

int CQuarnException::IsUnknownException() const { return m_code < 0 ? 1 : 0; }
int CQuarnException::GetErrorCode() const { return m_code; }
CString CQuarnException::GetErrorMsg() const { return m_code < 0 ? m_text : m_message; }
CString CQuarnException::GetErrorArea() const { return m_area; }
CString CQuarnException::GetErrorKind() const { return m_kind; }

bool CQuarnException::IsRetryable() const {
    switch (m_code) {
    case QN_ERR_NETWORK:
    case QN_ERR_SESSION:
    case QN_ERR_SERVER:
    case QN_ERR_DATA:
    case QN_ERR_TIMEOUT:
    case QN_ERR_HTTP_SERVER:
    case QN_ERR_BAD_ANSWER:
        return true;
    default:
        return false;
    }
}

// Returns 1 when the caller should repeat the request. With `present` 0 nothing is shown or
// recorded, and a retryable error answers 1 without asking.
int CQuarnException::HandleException(int present) {
    bool retryable = IsRetryable();
    if (!present) return retryable ? 1 : 0;
    CString msg = GetErrorMsg();
    if (msg.IsEmpty()) msg = "操作失败！";
    qn::RecordPresented(msg.GetString());
    // Unknown errors are looked up under -1, because 0 already stands for any code.
    int answer = ScriptedAnswer(m_code < 0 ? -1 : m_code);
    if (answer == 0) {
        HWND owner = GetActiveWindow();
        UINT type = MB_SETFOREGROUND | (retryable ? (MB_RETRYCANCEL | MB_ICONWARNING) : (MB_OK | MB_ICONINFORMATION));
        answer = MessageBoxA(owner, msg, kCaption, type);
    }
    // A scripted IDRETRY has no effect on an error that is not retryable.
    return (retryable && answer == IDRETRY) ? 1 : 0;
}

// Null parts become empty ones. The area must not contain "?&&" nor the kind "&&", or the
// constructor would split the text too early.
CString CQuarnException::MakeText(int code, const char* area, const char* kind, const char* message) {
    CString s;
    s.Format("%s%d&&%s?&&%s&&%s", kPrefix, code, area ? area : "", kind ? kind : "", message ? message : "");
    return s;
}

// An answer of 0 removes the entry, as 0 means "not set" in ScriptedAnswer.
extern "C" QNNETAPI void QNTest_SetExceptionAnswer(int code, int answer) {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (answer) g_answers[code] = answer;
    else g_answers.erase(code);
}

extern "C" QNNETAPI void QNTest_ClearExceptionAnswers() {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_answers.clear();
}

extern "C" QNNETAPI int QNTest_GetPresentedCount() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return (int)g_presented.size();
}

extern "C" QNNETAPI BOOL QNTest_GetPresentedMessage(int index, char* buffer, int size) {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (index < 0 || index >= (int)g_presented.size() || !buffer || size <= 0) return FALSE;
    // Cuts the text to size - 1 bytes and ends it with a null.
    lstrcpynA(buffer, g_presented[(size_t)index].c_str(), size);
    return TRUE;
}

extern "C" QNNETAPI void QNTest_ClearPresented() {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_presented.clear();
}
