// Small helpers of the skin tests: a host window and message pumping.
#pragma once
#include <afxwin.h>
#include <functional>
#include <vector>

namespace skintest {

// Runs the thread's messages for ms milliseconds, or until done() holds.
inline void Pump(DWORD ms, const std::function<bool()>& done = nullptr) {
    DWORD end = ::GetTickCount() + ms;
    for (;;) {
        MSG msg;
        while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageA(&msg);
        }
        if (done && done())
            return;
        if ((int)(::GetTickCount() - end) >= 0)
            return;
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

inline LPARAM Point(int x, int y) { return MAKELPARAM(x, y); }
inline LPARAM Point(const POINT& p) { return MAKELPARAM(p.x, p.y); }

// A click as the controls see it: down and up at a client point.
inline void Click(HWND wnd, POINT p) {
    ::SendMessageA(wnd, WM_MOUSEMOVE, 0, Point(p));
    ::SendMessageA(wnd, WM_LBUTTONDOWN, MK_LBUTTON, Point(p));
    ::SendMessageA(wnd, WM_LBUTTONUP, 0, Point(p));
}

// Puts the real cursor on a client point of wnd and lets wnd see the move.
inline void HoverAt(HWND wnd, POINT p) {
    POINT s = p;
    ::ClientToScreen(wnd, &s);
    ::SetCursorPos(s.x, s.y);
    ::SendMessageA(wnd, WM_MOUSEMOVE, 0, Point(p));
}

// Moves the real cursor away from every test window.
inline void CursorAway() { ::SetCursorPos(1590, 5); }

// A top-level window of the mini-MFC that records the messages it gets.
class HostWnd : public CWnd {
public:
    BOOL Make(int width, int height) {
        LPCSTR cls = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursor(nullptr, IDC_ARROW),
                                         (HBRUSH)::GetStockObject(WHITE_BRUSH));
        // Shown without activation: destroying an active window waits for
        // a focus change that never comes without a window manager.
        // Topmost and off the usual spots, so that windows of tests running
        // beside come neither under nor over the real cursor's path.
        if (!CreateEx(WS_EX_TOPMOST, cls, "skin test", WS_POPUP | WS_CLIPCHILDREN, 820, 420, width, height,
                      nullptr, nullptr))
            return FALSE;
        ::ShowWindow(m_hWnd, SW_SHOWNOACTIVATE);
        return TRUE;
    }
    ~HostWnd() override {
        if (m_hWnd)
            DestroyWindow();
    }
    // Messages of interest: every WM_APP..0xBFFF and WM_USER range message.
    struct Got {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };
    std::vector<Got> got;
    std::function<LRESULT(UINT, WPARAM, LPARAM)> answer;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message >= WM_USER && message < 0xC000) {
            got.push_back({message, wParam, lParam});
            return answer ? answer(message, wParam, lParam) : 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

}  // namespace skintest
