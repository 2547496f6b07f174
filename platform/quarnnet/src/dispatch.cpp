// Main-thread dispatch: a message-only window made on the thread that loads
// the library receives one posted message per call, so calls also arrive
// inside modal loops and progress waits, and EnumWindows never lists it.
#include <atomic>
#include "internal.h"
#include "NetBase.h"

namespace {
const UINT WM_QN_DISPATCH = WM_APP + 1;
const char kDispatchClass[] = "QuarnNetDispatch";

HMODULE g_module = nullptr;
HWND g_dispatchWnd = nullptr;
DWORD g_mainThreadId = 0;

struct DispatchTask {
    int kind;   // 0 void, 1 int, 2 unsigned long
    void* proc;
    void* param;
    HMODULE pin;  // the file holding proc, kept loaded until the call has run
};

LRESULT CALLBACK DispatchWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_QN_DISPATCH) {
        DispatchTask* task = reinterpret_cast<DispatchTask*>(lp);
        if (task) {
            if (task->kind == 0) reinterpret_cast<QN_MAIN_PROC_VOID>(task->proc)(task->param);
            else if (task->kind == 1) reinterpret_cast<QN_MAIN_PROC_INT>(task->proc)(task->param);
            else reinterpret_cast<QN_MAIN_PROC_ULONG>(task->proc)(task->param);
            // May unload the caller's module; only our own code runs after.
            if (task->pin) FreeLibrary(task->pin);
            delete task;
        }
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
}

void CreateDispatchWindow() {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DispatchWndProc;
    wc.hInstance = g_module;
    wc.lpszClassName = kDispatchClass;
    RegisterClassA(&wc);
    g_dispatchWnd = CreateWindowExA(0, kDispatchClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, g_module, nullptr);
    g_mainThreadId = GetCurrentThreadId();
}

BOOL Post(int kind, void* proc, void* param) {
    if (!proc || !g_dispatchWnd) return FALSE;
    DispatchTask* task = new DispatchTask{kind, proc, param, nullptr};
    // A call still queued when its module is freed must find its code there.
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCSTR>(proc), &task->pin);
    if (!PostMessageA(g_dispatchWnd, WM_QN_DISPATCH, 0, reinterpret_cast<LPARAM>(task))) {
        if (task->pin) FreeLibrary(task->pin);
        delete task;
        return FALSE;
    }
    return TRUE;
}
}  // namespace

namespace qn {
HMODULE Module() { return g_module; }

std::string ModuleFolder() {
    char path[MAX_PATH * 2];
    DWORD n = GetModuleFileNameA(g_module, path, sizeof path);
    // Judged by the count: a full buffer may have no terminating zero.
    if (n == 0 || n >= sizeof path) return std::string();
    std::string s(path, n);
    size_t cut = std::string::npos;
    for (size_t i = 0; i < s.size(); ++i) {
        if (IsDBCSLeadByteEx(CP_ACP, (BYTE)s[i]) && i + 1 < s.size()) { ++i; continue; }
        if (s[i] == '\\' || s[i] == '/') cut = i;
    }
    return cut == std::string::npos ? std::string() : s.substr(0, cut + 1);
}
}  // namespace qn

BOOL CNetBase::DispatchProc2MainThread(QN_MAIN_PROC_VOID proc, void* param) {
    return Post(0, reinterpret_cast<void*>(proc), param);
}
BOOL CNetBase::DispatchProc2MainThread(QN_MAIN_PROC_INT proc, void* param) {
    return Post(1, reinterpret_cast<void*>(proc), param);
}
BOOL CNetBase::DispatchProc2MainThread(QN_MAIN_PROC_ULONG proc, void* param) {
    return Post(2, reinterpret_cast<void*>(proc), param);
}
DWORD CNetBase::GetMainThreadId() { return g_mainThreadId; }

BOOL WINAPI DllMain(HINSTANCE inst, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        g_module = inst;
        DisableThreadLibraryCalls(inst);
        // The loading thread is the host's user-interface thread.
        CreateDispatchWindow();
    }
    return TRUE;
}
