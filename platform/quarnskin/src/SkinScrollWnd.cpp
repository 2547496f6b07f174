/*
 * Replaces a control's native vertical scroll bar with a drawn one by wrapping the control in two
 * windows. Attach puts a frame where the control stood, a clip window in the frame and the control
 * in the clip; Layout makes the control wider than the clip, so its native bar is cut off and a
 * strip of the frame shows instead. The control still owns the scroll position: a timer copies it
 * into m_last, from which the thumb is computed and painted, and mouse input on the strip goes
 * back to the control as scroll messages.
 */
#include "SkinScrollWnd.h"
#include "SkinDraw.h"
#include <algorithm>

// The map is empty because WindowProc is overridden and sees the messages before any map lookup.
IMPLEMENT_DYNAMIC(CSkinScrollWnd, CWnd)
BEGIN_MESSAGE_MAP(CSkinScrollWnd, CWnd)
END_MESSAGE_MAP()

namespace {
const UINT_PTR kPollTimer = 1;

bool IsControlNotice(UINT message) {
    return message == WM_NOTIFY || message == WM_COMMAND || message == WM_DRAWITEM || message == WM_MEASUREITEM ||
           message == WM_DELETEITEM || message == WM_COMPAREITEM ||
           (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC);
}

// The clip window between frame and control passes the control's notices on.
LRESULT CALLBACK ClipProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Sent rather than posted, because the result (a WM_CTLCOLOR brush, the answer to a WM_NOTIFY)
    // has to get back to the control.
    if (IsControlNotice(message))
        return ::SendMessageA(::GetParent(hwnd), message, wParam, lParam);
    if (message == WM_ERASEBKGND)
        return 1;
    return ::DefWindowProcA(hwnd, message, wParam, lParam);
}

const char* ClipClass() {
    // The static initialiser registers the class on the first call only. A failure is kept as
    // well: later calls then return null, and Attach goes on without a clip window.
    static ATOM atom = [] {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = ClipProc;
        wc.hInstance = skin::Module();
        wc.hCursor = ::LoadCursor(nullptr, IDC_ARROW);
        wc.lpszClassName = "QnSkinScrollClip";
        return ::RegisterClassA(&wc);
    }();
    return atom ? "QnSkinScrollClip" : nullptr;
}
}  // namespace

CSkinScrollWnd::CSkinScrollWnd()
    : m_hControl(nullptr), m_hClip(nullptr), m_bBar(FALSE), m_last{}, m_bDragging(FALSE), m_nDragOffset(0),
      m_bHot(FALSE), m_bTracking(FALSE) {}

CSkinScrollWnd::~CSkinScrollWnd() {
    // Destroyed here, while the object is still of this class, so that the WindowProc override
    // sees WM_NCDESTROY. The wrapped control is a child by now and its window goes too.
    if (m_hWnd)
        DestroyWindow();
}

// Fails without a control window or when this object already has a window, so one object wraps one
// control at a time. The second argument is ignored.
BOOL CSkinScrollWnd::Attach(CWnd* control, int) {
    HWND ctrl = control ? control->GetSafeHwnd() : nullptr;
    if (!ctrl || m_hWnd)
        return FALSE;
    HWND parent = ::GetParent(ctrl);
    RECT r;
    ::GetWindowRect(ctrl, &r);
    ::MapWindowPoints(nullptr, parent, (LPPOINT)&r, 2);
    LPCSTR cls = AfxRegisterWndClass(0, ::LoadCursor(nullptr, IDC_ARROW));
    // The frame takes over the control's visibility, so a control hidden at this point stays
    // hidden. CreateEx may already send WM_SIZE; Layout returns early then because m_hControl is
    // still null.
    DWORD style = WS_CHILD | WS_CLIPCHILDREN | (::GetWindowLongA(ctrl, GWL_STYLE) & WS_VISIBLE);
    if (!CreateEx(0, cls, "", style, r.left, r.top, r.right - r.left, r.bottom - r.top, parent, nullptr))
        return FALSE;
    // Keep the frame where the control was in the tab and z order.
    ::SetWindowPos(m_hWnd, ctrl, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // Without a clip window the control goes straight into the frame, and Layout then keeps the
    // native bar.
    m_hClip = ::CreateWindowExA(0, ClipClass(), "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0,
                                r.right - r.left, r.bottom - r.top, m_hWnd, nullptr, skin::Module(), nullptr);
    m_hControl = ctrl;
    ::SetParent(ctrl, m_hClip ? m_hClip : m_hWnd);
    // Must follow SetParent, since Layout positions the control in its new parent's coordinates.
    Layout();
    ::SetTimer(m_hWnd, kPollTimer, 60, nullptr);
    return TRUE;
}

// True when the control has a vertical bar and more content than one page: nMin 0, nMax 99, nPage
// 20 gives 100 > 20. The values read are handed out through info even when the answer is false.
bool CSkinScrollWnd::NeedsBar(SCROLLINFO* info) const {
    SCROLLINFO si = {sizeof(si), SIF_ALL};
    bool need = m_hControl && (::GetWindowLongA(m_hControl, GWL_STYLE) & WS_VSCROLL) &&
                ::GetScrollInfo(m_hControl, SB_VERT, &si) && si.nPage > 0 && si.nMax - si.nMin + 1 > (int)si.nPage;
    if (info)
        *info = si;
    return need;
}

void CSkinScrollWnd::Layout() {
    if (!m_hWnd || !m_hControl)
        return;
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    int w = client.right, h = client.bottom;
    // NeedsBar stands first so that m_last is refreshed whatever the other two conditions say. A
    // frame of three bar widths or less keeps the native bar.
    m_bBar = NeedsBar(&m_last) && m_hClip && w > BAR_WIDTH * 3;
    if (m_bBar) {
        // The control gets the clip's width plus that of a native bar, which puts its own bar just
        // beyond the clip's right edge.
        int clipW = w - BAR_WIDTH;
        ::MoveWindow(m_hClip, 0, 0, clipW, h, TRUE);
        ::MoveWindow(m_hControl, 0, 0, clipW + ::GetSystemMetrics(SM_CXVSCROLL), h, TRUE);
    } else {
        if (m_hClip)
            ::MoveWindow(m_hClip, 0, 0, w, h, TRUE);
        ::MoveWindow(m_hControl, 0, 0, w, h, TRUE);
    }
    RECT bar = {w - BAR_WIDTH, 0, w, h};
    ::InvalidateRect(m_hWnd, &bar, FALSE);
}

// Derives the thumb from m_last, in frame coordinates; empty when no bar is shown. With h 200,
// range 100, nPage 20 and nPos 40 the thumb is 200 * 20 / 100 = 40 high, span is 80 and top is 160
// * 40 / 80 = 80.
CRect CSkinScrollWnd::GetThumbRect() const {
    CRect none(0, 0, 0, 0);
    if (!m_hWnd || !m_bBar)
        return none;
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    int h = client.bottom;
    int range = m_last.nMax - m_last.nMin + 1;
    if (range <= 0)
        return none;
    // At least 24 pixels, so that a very long list still leaves something to grab; the next line
    // keeps it inside a frame lower than that.
    int thumbH = std::max(24, (int)(h * (long long)m_last.nPage / range));
    thumbH = std::min(thumbH, h);
    int span = range - (int)m_last.nPage;
    int top = span > 0 ? (int)((h - thumbH) * (long long)(m_last.nPos - m_last.nMin) / span) : 0;
    return CRect(client.right - BAR_WIDTH + 1, top, client.right - 1, top + thumbH);
}

void CSkinScrollWnd::PaintBar(HDC dc) {
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    RECT track = {client.right - BAR_WIDTH, 0, client.right, client.bottom};
    COLORREF bk = m_hControl ? (COLORREF)::SendMessageA(m_hControl, LVM_GETBKCOLOR, 0, 0) : CLR_NONE;
    char cls[32] = {};
    if (m_hControl)
        ::GetClassNameA(m_hControl, cls, sizeof(cls));
    if (lstrcmpiA(cls, WC_LISTVIEWA) != 0) {
        bk = m_hControl ? (COLORREF)::SendMessageA(m_hControl, TVM_GETBKCOLOR, 0, 0) : CLR_NONE;
    }
    // A tree view answers -1 while it uses the system colour, which is no colour to fill with;
    // white takes its place.
    if (bk == CLR_NONE || bk == (COLORREF)-1)
        bk = RGB(255, 255, 255);
    skin::Fill(dc, track, bk);
    CRect thumb = GetThumbRect();
    if (!thumb.IsRectEmpty())
        skin::RoundRect(dc, thumb, 3, m_bDragging ? RGB(140, 148, 158) : m_bHot ? RGB(160, 167, 176) : RGB(196, 201, 208),
                        CLR_NONE);
}

void CSkinScrollWnd::ScrollTo(int pos) {
    SCROLLINFO si = {sizeof(si), SIF_ALL};
    if (!m_hControl || !::GetScrollInfo(m_hControl, SB_VERT, &si))
        return;
    // The last valid position leaves one full page in view: nMax 99 and nPage 20 stop at 80. When
    // the page is larger than the range, the outer max yields nMin.
    pos = std::max(si.nMin, std::min(pos, si.nMax - (int)si.nPage + 1));
    if (pos == si.nPos)
        return;
    char cls[32] = {};
    ::GetClassNameA(m_hControl, cls, sizeof(cls));
    if (lstrcmpiA(cls, WC_LISTVIEWA) == 0) {
        // A report list scrolls by pixels; its positions are rows.
        RECT row = {};
        // LVM_GETITEMRECT reads the wanted part of the item from left before it fills the
        // rectangle.
        row.left = LVIR_BOUNDS;
        // Row 0 stands for the height of all rows. With rows 17 high, going from position 10 to 30
        // scrolls by 20 * 17 = 340 pixels.
        int rowH = ::SendMessageA(m_hControl, LVM_GETITEMRECT, 0, (LPARAM)&row) ? row.bottom - row.top : 1;
        ::SendMessageA(m_hControl, LVM_SCROLL, 0, (pos - si.nPos) * rowH);
    } else {
        ::SendMessageA(m_hControl, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, pos), 0);
        ::SendMessageA(m_hControl, WM_VSCROLL, SB_ENDSCROLL, 0);
    }
}

LRESULT CSkinScrollWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SIZE:
        Layout();
        break;
    case WM_TIMER:
        if (wParam == kPollTimer) {
            SCROLLINFO si;
            bool need = NeedsBar(&si);
            // A bar that has to appear or vanish needs a new layout; a mere change of position,
            // page or maximum only repaints the strip.
            if (need != (m_bBar != FALSE)) {
                Layout();
            } else if (m_bBar && (si.nPos != m_last.nPos || si.nPage != m_last.nPage || si.nMax != m_last.nMax)) {
                m_last = si;
                RECT client;
                ::GetClientRect(m_hWnd, &client);
                RECT bar = {client.right - BAR_WIDTH, 0, client.right, client.bottom};
                ::InvalidateRect(m_hWnd, &bar, FALSE);
            }
            return 0;
        }
        break;
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // BeginPaint and EndPaint run even without a bar, because they validate the region;
        // otherwise WM_PAINT would keep coming.
        HDC dc = ::BeginPaint(m_hWnd, &ps);
        if (m_bBar)
            PaintBar(dc);
        ::EndPaint(m_hWnd, &ps);
        return 0;
    }
    case WM_LBUTTONDOWN: {
        if (!m_bBar)
            break;
        CPoint pt(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        CRect thumb = GetThumbRect();
        if (thumb.IsRectEmpty())
            break;
        // Only y is tested, since the clip window covers the frame left of the strip.
        if (pt.y >= thumb.top && pt.y < thumb.bottom) {
            m_bDragging = TRUE;
            // Remembers where the thumb was gripped, so that it doesn't jump to the pointer on the
            // first move.
            m_nDragOffset = pt.y - thumb.top;
            ::SetCapture(m_hWnd);
            Invalidate(FALSE);
        } else {
            ::SendMessageA(m_hControl, WM_VSCROLL, pt.y < thumb.top ? SB_PAGEUP : SB_PAGEDOWN, 0);
            ::SendMessageA(m_hControl, WM_VSCROLL, SB_ENDSCROLL, 0);
        }
        return 0;
    }
    case WM_MOUSEMOVE: {
        CPoint pt(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        // A TME_LEAVE request is used up by one WM_MOUSELEAVE, which clears the flag so that the
        // next move asks again.
        if (!m_bTracking) {
            TRACKMOUSEEVENT tme = {sizeof(tme), TME_LEAVE, m_hWnd, 0};
            m_bTracking = ::TrackMouseEvent(&tme);
        }
        if (!m_bHot) {
            m_bHot = TRUE;
            Invalidate(FALSE);
        }
        if (m_bDragging) {
            RECT client;
            ::GetClientRect(m_hWnd, &client);
            CRect thumb = GetThumbRect();
            int travel = client.bottom - thumb.Height();
            int range = m_last.nMax - m_last.nMin + 1 - (int)m_last.nPage;
            if (travel > 0 && range > 0) {
                // Reverses GetThumbRect: pixel offset back to position, rounded to the nearest.
                // With travel 160 and range 80, top 81 gives (6480 + 80) / 160 = 41.
                int top = std::max(0, std::min(travel, (int)pt.y - m_nDragOffset));
                ScrollTo(m_last.nMin + (int)((long long)top * range + travel / 2) / travel);
                // Reads the position back at once, so that the thumb shows where the control
                // really went without waiting for the timer.
                NeedsBar(&m_last);
                Invalidate(FALSE);
            }
        }
        return 0;
    }
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED:
        if (m_bDragging) {
            // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED straight back into this
            // case. The GetCapture test leaves alone a capture that another window has taken.
            m_bDragging = FALSE;
            if (::GetCapture() == m_hWnd)
                ::ReleaseCapture();
            Invalidate(FALSE);
        }
        if (message == WM_LBUTTONUP)
            return 0;
        break;
    case WM_MOUSELEAVE:
        m_bTracking = FALSE;
        m_bHot = FALSE;
        Invalidate(FALSE);
        return 0;
    case WM_MOUSEWHEEL:
        if (m_hControl)
            return ::SendMessageA(m_hControl, message, wParam, lParam);
        break;
    case WM_SETREDRAW: {
        LRESULT r = CWnd::WindowProc(message, wParam, lParam);
        if (m_hControl)
            ::SendMessageA(m_hControl, WM_SETREDRAW, wParam, lParam);
        return r;
    }
    case WM_NCDESTROY:
        // The handles are dropped before the base class finishes the teardown, so later calls find
        // no control to send to.
        m_hControl = nullptr;
        m_hClip = nullptr;
        m_bBar = FALSE;
        break;
    default:
        if (IsControlNotice(message))
            // Notices of the control go on to the window it was made for.
            return ::SendMessageA(::GetParent(m_hWnd), message, wParam, lParam);
        break;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}
