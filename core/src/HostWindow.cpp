// The host's main window, the parent rule of the module's modal windows and
// the resource switch around a modal run. User-interface thread only.
#include "Log4C.h"
#include "NimbrelService.h"

int g_bLibraryWndOpen = 0;
HWND g_hHostMainWnd = nullptr;

namespace {
// Receives this process's id as the enumeration parameter and leaves its finding in
// g_hHostMainWnd. Owned windows, popups and hidden windows are passed over, which rules out
// typical dialogs.
BOOL CALLBACK EnumMainWndProc(HWND hWnd, LPARAM processId) {
    LONG style = GetWindowLongA(hWnd, GWL_STYLE);
    DWORD owner = 0;
    GetWindowThreadProcessId(hWnd, &owner);
    if ((style & WS_VISIBLE) && !GetWindow(hWnd, GW_OWNER) && !(style & WS_POPUP) &&
        owner == (DWORD)processId)
        g_hHostMainWnd = hWnd;
    return TRUE;  // the last qualifying window wins
}

// FromHandle may return a temporary MFC wrapper, so callers should use the pointer at once and not
// store it.
CWnd* WrapHandle(HWND hWnd) {
    CWnd* wnd = CWnd::FromHandle(hWnd);
    if (!wnd) NimbrelLogText("[EXCEPTION]: FromHandle failed!");
    return wnd;
}
}

// Asks MFC first, then the remembered handle, and enumerates the top-level windows only when both
// fail.
CWnd* GetHostMainWnd() {
    CWinApp* app = AfxGetApp();
    if (app && app->GetMainWnd()) return app->GetMainWnd();
    if (g_hHostMainWnd) {
        if (IsWindow(g_hHostMainWnd)) return WrapHandle(g_hHostMainWnd);
        // Cleared before the enumeration, because the callback writes only on a match; otherwise a
        // dead handle would survive a search that finds nothing.
        g_hHostMainWnd = nullptr;
    }
    EnumWindows(EnumMainWndProc, (LPARAM)GetCurrentProcessId());
    return g_hHostMainWnd ? WrapHandle(g_hHostMainWnd) : nullptr;
}

CWnd* GetModalParentWnd() {
    CWnd* main = GetHostMainWnd();
    if (!main) return nullptr;
    // Yields the main window itself when it has no active popup, so a dialog opened from another
    // dialog gets that dialog as its parent.
    return CWnd::FromHandle(::GetLastActivePopup(main->GetSafeHwnd()));
}

HINSTANCE GetNimbrelResourceHandle() {
    HMODULE module = GetModuleHandleA("Nimbrel.dll");
    // Falls back to the module containing this function's address when no module of that name is
    // loaded. The reference count stays unchanged, so the handle must not be freed.
    if (!module)
        GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           reinterpret_cast<LPCSTR>(&GetNimbrelResourceHandle), &module);
    return module;
}

CResourceHandleGuard::CResourceHandleGuard() : m_saved(AfxGetResourceHandle()) {
    HINSTANCE own = GetNimbrelResourceHandle();
    if (own) AfxSetResourceHandle(own);
}

CResourceHandleGuard::~CResourceHandleGuard() { AfxSetResourceHandle(m_saved); }
