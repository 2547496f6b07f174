#include "SkinScrollWnd.h"

IMPLEMENT_DYNAMIC(CSkinScrollWnd, CWnd)
BEGIN_MESSAGE_MAP(CSkinScrollWnd, CWnd)
END_MESSAGE_MAP()

CSkinScrollWnd::CSkinScrollWnd() : m_hControl(nullptr) {}

CSkinScrollWnd::~CSkinScrollWnd() {
    if (m_hWnd)
        DestroyWindow();
}

BOOL CSkinScrollWnd::Attach(CWnd* control, int) {
    HWND ctrl = control ? control->GetSafeHwnd() : nullptr;
    if (!ctrl || m_hWnd)
        return FALSE;
    HWND parent = ::GetParent(ctrl);
    RECT r;
    ::GetWindowRect(ctrl, &r);
    ::MapWindowPoints(nullptr, parent, (LPPOINT)&r, 2);
    LPCSTR cls = AfxRegisterWndClass(0, ::LoadCursor(nullptr, IDC_ARROW));
    DWORD style = WS_CHILD | WS_CLIPCHILDREN | (::GetWindowLongA(ctrl, GWL_STYLE) & WS_VISIBLE);
    if (!CreateEx(0, cls, "", style, r.left, r.top, r.right - r.left, r.bottom - r.top, parent, nullptr))
        return FALSE;
    // Keep the frame where the control was in the tab and z order.
    ::SetWindowPos(m_hWnd, ctrl, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    m_hControl = ctrl;
    ::SetParent(ctrl, m_hWnd);
    ::MoveWindow(ctrl, 0, 0, r.right - r.left, r.bottom - r.top, FALSE);
    return TRUE;
}

LRESULT CSkinScrollWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SIZE:
        if (m_hControl && ::IsWindow(m_hControl))
            ::MoveWindow(m_hControl, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
        break;
    case WM_ERASEBKGND:
        return 1;
    case WM_NCDESTROY:
        m_hControl = nullptr;
        break;
    case WM_SETREDRAW: {
        LRESULT r = CWnd::WindowProc(message, wParam, lParam);
        if (m_hControl)
            ::SendMessageA(m_hControl, WM_SETREDRAW, wParam, lParam);
        return r;
    }
    case WM_NOTIFY:
    case WM_COMMAND:
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
        // Notices of the control go on to the window it was made for.
        return ::SendMessageA(::GetParent(m_hWnd), message, wParam, lParam);
    default:
        break;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}
