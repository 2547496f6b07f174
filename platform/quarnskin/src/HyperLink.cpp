/*
 * Draws a static control as a link and opens its address through the shell when the left button is
 * released over it. The window text is what is shown and m_strUrl is what is opened, so the two
 * may differ. Mouse messages set the hover flag, which Paint turns into colour and underline. The
 * tooltip window is created on first need, and only once the control has a window;
 * PreSubclassWindow therefore applies whatever was set earlier.
 */
#include "HyperLink.h"
#include "RichStatic.h"
#include "SkinDraw.h"
#include <shellapi.h>
#include <string>

IMPLEMENT_DYNAMIC(CHyperLink, CStatic)

CHyperLink::CHyperLink()
    : m_nUnderline(1), m_nUnderlineInit(0), m_nToolTipType(0), m_nAutoSize(0), m_bHover(FALSE),
      m_bTracking(FALSE), m_crNormal(0xCC6600), m_crHover(0xFF8800), m_hToolTip(nullptr) {}

CHyperLink::~CHyperLink() {
    // The tip is owned by the control's window and is destroyed with it, so the handle may already
    // be dead here.
    if (m_hToolTip && ::IsWindow(m_hToolTip))
        ::DestroyWindow(m_hToolTip);
}

void CHyperLink::PreSubclassWindow() {
    CStatic::PreSubclassWindow();
    // Without SS_NOTIFY a static control is transparent to the mouse, and neither hover nor click
    // would arrive.
    ModifyStyle(0, SS_NOTIFY);
    UpdateToolTip();
}

void CHyperLink::SetURL(const CString& url) {
    m_strUrl = url;
    UpdateToolTip();
}

// The text is kept only in the window, so a call before the window exists stores nothing.
void CHyperLink::SetLinkText(const CString& text) {
    if (m_hWnd)
        CWnd::SetWindowText(text);
    UpdateToolTip();
    if (m_nAutoSize)
        FitToText();
    if (m_hWnd)
        Invalidate();
}

CString CHyperLink::GetLinkText() const {
    CString s;
    if (m_hWnd)
        CWnd::GetWindowText(s);
    return s;
}

void CHyperLink::SetUnderLineWhenInit(int underline) {
    m_nUnderlineInit = underline;
    if (m_hWnd)
        Invalidate();
}

void CHyperLink::SetToolTipType(int type) {
    m_nToolTipType = type;
    UpdateToolTip();
}

void CHyperLink::SetAutoSize(int autoSize) {
    m_nAutoSize = autoSize;
    if (autoSize)
        FitToText();
}

CSize CHyperLink::GetTextExtent() const {
    CSize size(0, 0);
    if (!m_hWnd)
        return size;
    CString text = GetLinkText();
    HDC dc = ::GetDC(m_hWnd);
    // Same size and weight as in Paint, so the measured width matches the drawn text.
    HGDIOBJ old = ::SelectObject(dc, skin::Font(12, FW_NORMAL, TRUE));
    SIZE s = {};
    ::GetTextExtentPoint32A(dc, text, text.GetLength(), &s);
    ::SelectObject(dc, old);
    ::ReleaseDC(m_hWnd, dc);
    size.cx = s.cx;
    size.cy = s.cy;
    return size;
}

void CHyperLink::FitToText() {
    if (!m_hWnd)
        return;
    CSize need = GetTextExtent();
    CRect r;
    GetWindowRect(&r);
    HWND parent = ::GetParent(m_hWnd);
    // SetWindowPos takes a child's position in parent coordinates; the rectangle is converted as
    // two points.
    if (parent)
        ::MapWindowPoints(nullptr, parent, (LPPOINT)&r, 2);
    // The height only grows while the width follows the text: an 80x15 text in a 120x20 control
    // gives 82x20.
    int h = r.Height() > need.cy ? r.Height() : need.cy;
    ::SetWindowPos(m_hWnd, nullptr, r.left, r.top, need.cx + 2, h, SWP_NOZORDER | SWP_NOACTIVATE);
    UpdateToolTip();
}

void CHyperLink::UpdateToolTip() {
    if (!m_hWnd)
        return;
    if (!m_hToolTip) {
        m_hToolTip = ::CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP, 0, 0, 0, 0,
                                       m_hWnd, nullptr, nullptr, nullptr);
        if (!m_hToolTip)
            return;
        // The tool is the control itself, named by its handle. TTF_SUBCLASS lets the tip watch the
        // mouse messages without relaying. The update below must use the same hwnd and uId to find
        // it.
        TOOLINFOA ti = {};
        ti.cbSize = sizeof(ti);
        ti.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        ti.hwnd = m_hWnd;
        ti.uId = (UINT_PTR)m_hWnd;
        ti.lpszText = const_cast<char*>("");
        ::SendMessageA(m_hToolTip, TTM_ADDTOOLA, 0, (LPARAM)&ti);
    }
    CString tip = m_nToolTipType == 1 ? GetLinkText() : m_strUrl;
    TOOLINFOA ti = {};
    ti.cbSize = sizeof(ti);
    ti.uFlags = TTF_IDISHWND;
    ti.hwnd = m_hWnd;
    ti.uId = (UINT_PTR)m_hWnd;
    ti.lpszText = const_cast<char*>((LPCSTR)tip);
    ::SendMessageA(m_hToolTip, TTM_UPDATETIPTEXTA, 0, (LPARAM)&ti);
}

BOOL CHyperLink::OpenLink() {
    if (m_strUrl.IsEmpty())
        return FALSE;
    // Only web addresses: the target comes from the server or a setting.
    CString lower = m_strUrl;
    lower.MakeLower();
    if (lower.Find("http://") != 0 && lower.Find("https://") != 0)
        return FALSE;
    HINSTANCE r = ::ShellExecuteA(nullptr, "open", m_strUrl, nullptr, nullptr, SW_SHOWNORMAL);
    // ShellExecute reports success with a value above 32.
    return (INT_PTR)r > 32;
}

void CHyperLink::Paint(HDC dc) {
    CRect c;
    GetClientRect(&c);
    QnPaintParentBackground(m_hWnd, dc);
    BOOL underline = m_nUnderlineInit || (m_bHover && m_nUnderline);
    CString text = GetLinkText();
    skin::Text(dc, text, c, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX | DT_VCENTER, m_bHover ? m_crHover : m_crNormal,
               skin::Font(12, FW_NORMAL, underline));
}

LRESULT CHyperLink::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = ::BeginPaint(m_hWnd, &ps);
        Paint(dc);
        ::EndPaint(m_hWnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND:
        // Paint covers the whole background itself; erasing first would flicker.
        return 1;
    case WM_SETCURSOR:
        ::SetCursor(::LoadCursor(nullptr, IDC_HAND));
        return TRUE;
    case WM_MOUSEMOVE:
        // A leave request is used up by one WM_MOUSELEAVE, which clears the flag so that the next
        // move asks again.
        if (!m_bTracking) {
            TRACKMOUSEEVENT tme = {sizeof(tme), TME_LEAVE, m_hWnd, 0};
            m_bTracking = ::TrackMouseEvent(&tme);
        }
        if (!m_bHover) {
            m_bHover = TRUE;
            Invalidate(FALSE);
        }
        break;
    case WM_MOUSELEAVE:
        m_bTracking = FALSE;
        m_bHover = FALSE;
        Invalidate(FALSE);
        break;
    case WM_LBUTTONUP: {
        LRESULT r = CStatic::WindowProc(message, wParam, lParam);
        OpenLink();
        return r;
    }
    case WM_SETTEXT: {
        LRESULT r = CStatic::WindowProc(message, wParam, lParam);
        // The base class may draw the new text at once in its own style; this brings back the
        // link's look.
        Invalidate();
        return r;
    }
    default:
        break;
    }
    return CStatic::WindowProc(message, wParam, lParam);
}
