#include "ProgressDeamonEx.h"
#include <afxwin.h>
#include "NimbrelService.h"
#include "Log4C.h"
#include "NimbrelUtil.h"
#include "QuarnException.h"
#include <exception>
#include <new>

namespace deamon_detail {

static std::atomic<int> s_liveBlocks{0};

CBlockCounter::CBlockCounter() { ++s_liveBlocks; }
// A copy must count itself too, since its destructor will count down like any other.
CBlockCounter::CBlockCounter(const CBlockCounter&) { ++s_liveBlocks; }
CBlockCounter::~CBlockCounter() { --s_liveBlocks; }
int CBlockCounter::Live() { return s_liveBlocks.load(); }

static void ShowSessionFailed() {
    HWND owner = nullptr;
    if (CWnd* main = GetHostMainWnd()) {
        // Owned by the last active popup, so the message appears above a dialog that is already
        // open.
        if (main->GetSafeHwnd()) owner = ::GetLastActivePopup(main->GetSafeHwnd());
    }
    ::MessageBoxA(owner, "激活会话失败！", "Quarn软件", MB_OK);
}

// Returns 0 to try again and -1 to give up. The caller keeps count1002 across the attempts of one
// run: starting at 0, the first three handled 1002 failures give 0 and the fourth gives -1.
int DecideAfterFailure(const CString& errorText, int handleErrors, int exceptionFlag,
                       int retryOn1007, int handleUnknown, int& count1002) {
    // With error handling off, the other flags do not matter and the first failure is final.
    if (!handleErrors) return -1;
    CQuarnException ex(errorText, exceptionFlag);
    if (ex.IsUnknownException() && !handleUnknown) return -1;
    if (ex.HandleException(1)) {
        int code = ex.GetErrorCode();
        if (code == 1007 && !retryOn1007) return -1;
        if (code == 1002) {
            // A session that cannot be renewed in three tries will not be.
            ++count1002;
            return count1002 < 4 ? 0 : -1;
        }
        return 0;
    }
    if (ex.GetErrorCode() == 1002) ShowSessionFailed();
    return -1;
}

CString DescribeWorkerException() {
    CString what;
    CString text = "操作失败！";
    try {
        throw;
    } catch (const std::bad_alloc&) {
        what = "out of memory";
        text = "内存不足，操作失败！";
    } catch (const std::exception& e) {
        what = e.what();
    } catch (...) {
        what = "unknown exception";
    }
    NimbrelLog("[EXCEPTION]: worker failed: %s", what.GetString());
    return text;
}

HANDLE StartAttemptThread(LPTHREAD_START_ROUTINE proc, void* param, const CString& name) {
    return CreateNamedThread(proc, param, name);
}

}  // namespace deamon_detail
