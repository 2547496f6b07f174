/*
 * Draws a push button itself: from a strip of state pictures if one is loaded, else the built-in
 * refresh symbol, else a plain rounded box. Being owner-drawn, it has its parent receive
 * WM_DRAWITEM, which MFC hands back to OnChildNotify and so to DrawItem. WindowProc keeps the
 * hover state up to date, and GetDrawState combines it with the state Windows reports. m_pPicture,
 * m_nBuiltin and m_nStates belong together and are set together.
 */
#include "SkinButton.h"
#include "RichStatic.h"
#include "SkinDraw.h"

IMPLEMENT_DYNAMIC(CSkinButton, CButton)

CSkinButton::CSkinButton()
    : m_pPicture(nullptr), m_nStates(0), m_nBuiltin(-1), m_bHover(FALSE), m_bTracking(FALSE), m_hToolTip(nullptr) {}

CSkinButton::~CSkinButton() {
    FreePicture();
    // The tooltip is owned by the button's window and is normally destroyed with it, so the handle
    // is checked first.
    if (m_hToolTip && ::IsWindow(m_hToolTip))
        ::DestroyWindow(m_hToolTip);
}

void CSkinButton::FreePicture() {
    delete static_cast<skin::Picture*>(m_pPicture);
    m_pPicture = nullptr;
}

void CSkinButton::PreSubclassWindow() {
    CButton::PreSubclassWindow();
    // Button types are values within a mask and not separate flags, so the old type is cleared
    // before owner-draw is set.
    ModifyStyle(BS_TYPEMASK, BS_OWNERDRAW);
}

// The picture holds its states side by side in equal widths. On failure the previous picture is
// gone as well, and the button falls back to the plain box.
BOOL CSkinButton::SetPngPictures(HINSTANCE module, UINT id, LPCSTR type, int states) {
    FreePicture();
    m_nBuiltin = -1;
    auto* pic = new skin::Picture;
    if (states < 1 || !pic->LoadResource(module, id, type)) {
        delete pic;
        m_nStates = 0;
        return FALSE;
    }
    m_pPicture = pic;
    m_nStates = states;
    if (m_hWnd)
        Invalidate();
    return TRUE;
}

BOOL CSkinButton::LoadQnSkinBtnPic(int index) {
    // The skin draws its own pictures; 0 is the refresh button.
    if (index != 0)
        return FALSE;
    FreePicture();
    m_nBuiltin = index;
    m_nStates = 4;
    if (m_hWnd)
        Invalidate();
    return TRUE;
}

void CSkinButton::SetToolTipText(const CString& text) {
    m_strTip = text;
    // Before the window exists the text is only stored.
    if (!m_hWnd)
        return;
    if (!m_hToolTip) {
        m_hToolTip = ::CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP, 0, 0, 0, 0,
                                       m_hWnd, nullptr, nullptr, nullptr);
        if (!m_hToolTip)
            return;
        TOOLINFOA ti = {};
        ti.cbSize = sizeof(ti);
        // TTF_SUBCLASS lets the tooltip watch the button's mouse messages by itself, so WindowProc
        // need not relay them.
        ti.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        ti.hwnd = m_hWnd;
        ti.uId = (UINT_PTR)m_hWnd;
        ti.lpszText = const_cast<char*>((LPCSTR)m_strTip);
        ::SendMessageA(m_hToolTip, TTM_ADDTOOLA, 0, (LPARAM)&ti);
        return;
    }
    TOOLINFOA ti = {};
    ti.cbSize = sizeof(ti);
    ti.uFlags = TTF_IDISHWND;
    ti.hwnd = m_hWnd;
    // Window and id must equal those given when the tool was added, or the tooltip finds nothing
    // to update.
    ti.uId = (UINT_PTR)m_hWnd;
    ti.lpszText = const_cast<char*>((LPCSTR)m_strTip);
    ::SendMessageA(m_hToolTip, TTM_UPDATETIPTEXTA, 0, (LPARAM)&ti);
}

// Disabled comes before pressed, pressed before hover and hover before focus. A state the picture
// has no image for is drawn as normal.
int CSkinButton::GetDrawState(UINT itemState) const {
    int s = STATE_NORMAL;
    if (itemState & ODS_DISABLED)
        s = STATE_DISABLED;
    else if (itemState & ODS_SELECTED)
        s = STATE_PRESSED;
    else if (m_bHover)
        s = STATE_HOVER;
    else if (itemState & ODS_FOCUS)
        s = STATE_FOCUS;
    return s < m_nStates ? s : STATE_NORMAL;
}

LRESULT CSkinButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (skin::TrackButtonHover(m_hWnd, m_bHover, m_bTracking, message)) {
    case skin::HOVER_ERASED:
        return 1;
    case skin::HOVER_REDRAW_AFTER: {
        // The base class goes first, so the redraw shows the state it leaves behind.
        LRESULT r = CButton::WindowProc(message, wParam, lParam);
        Invalidate(FALSE);
        return r;
    }
    default:
        return CButton::WindowProc(message, wParam, lParam);
    }
}

BOOL CSkinButton::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    if (message == WM_DRAWITEM) {
        DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
        if (pResult)
            *pResult = TRUE;
        return TRUE;
    }
    return CButton::OnChildNotify(message, wParam, lParam, pResult);
}

static void DrawRefreshPicture(HDC dc, const RECT& r, int state) {
    // COLORREF keeps blue in the high byte: 0xDE8D3C is red 3C, green 8D, blue DE, a blue tone.
    COLORREF c = state == CSkinButton::STATE_DISABLED ? 0xBBBBBB
                 : state == CSkinButton::STATE_PRESSED ? 0x9A5A1E
                 : state == CSkinButton::STATE_HOVER   ? 0xF0A55A
                                                       : 0xDE8D3C;
    int w = r.right - r.left, h = r.bottom - r.top;
    // A 24 by 20 button gives d 16 and a radius of 8. A height of 9 gives 5, too small to draw.
    int d = (w < h ? w : h) - 4;
    if (d < 6)
        return;
    int cx = r.left + w / 2, cy = r.top + h / 2;
    HPEN pen = ::CreatePen(PS_SOLID, 2, c);
    HGDIOBJ oldPen = ::SelectObject(dc, pen);
    HGDIOBJ oldBrush = ::SelectObject(dc, ::GetStockObject(NULL_BRUSH));
    // By default GDI draws arcs counter-clockwise, here from the upper right round to the right
    // middle. That leaves a small gap, and the triangle sits at its upper end as the arrow head.
    int rad = d / 2;
    ::Arc(dc, cx - rad, cy - rad, cx + rad, cy + rad, cx + rad, cy - rad / 2, cx + rad, cy);
    ::SelectObject(dc, oldBrush);
    ::SelectObject(dc, oldPen);
    ::DeleteObject(pen);
    skin::Triangle(dc, cx + rad, cy - rad / 2 - 1, 6, skin::ARROW_UP, c);
}

void CSkinButton::DrawItem(LPDRAWITEMSTRUCT dis) {
    if (!dis)
        return;
    RECT r = dis->rcItem;
    int w = r.right - r.left, h = r.bottom - r.top;
    if (w <= 0 || h <= 0)
        return;
    // Composed off screen at (0, 0) and copied to the item's place in one go, so no half-drawn
    // button shows.
    HDC mem = ::CreateCompatibleDC(dis->hDC);
    HBITMAP bmp = ::CreateCompatibleBitmap(dis->hDC, w, h);
    HGDIOBJ old = ::SelectObject(mem, bmp);
    QnPaintParentBackground(m_hWnd, mem);
    RECT box = {0, 0, w, h};
    int state = GetDrawState(dis->itemState);
    auto* pic = static_cast<skin::Picture*>(m_pPicture);
    if (pic && m_nStates > 0) {
        // A strip 96 wide with 4 states gives 24 per state, so state 2 starts at 48. The width
        // should divide evenly, as a remainder is dropped.
        int sw = pic->Width() / m_nStates;
        pic->Draw(mem, box, sw * state, 0, sw, pic->Height());
    } else if (m_nBuiltin == 0) {
        DrawRefreshPicture(mem, box, state);
    } else {
        skin::RoundRect(mem, box, 3, state == STATE_PRESSED ? 0xE0E0E0 : 0xF8F8F8, 0xC8C8C8);
    }
    CString text;
    // The caption is drawn over whichever picture was chosen.
    CWnd::GetWindowText(text);
    if (!text.IsEmpty())
        skin::Text(mem, text, box, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX,
                   state == STATE_DISABLED ? 0xAAAAAA : 0x444444, skin::Font(12));
    ::BitBlt(dis->hDC, r.left, r.top, w, h, mem, 0, 0, SRCCOPY);
    ::SelectObject(mem, old);
    ::DeleteObject(bmp);
    ::DeleteDC(mem);
}
