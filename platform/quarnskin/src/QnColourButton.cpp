/*
 * Draws a push button as a rounded box in one of three colour schemes over the parent's
 * background. The owner-draw style makes Windows ask the parent for the drawing, and MFC hands
 * that request back to OnChildNotify, which passes it to DrawItem. DrawItem takes disabled and
 * pressed from the request but hover from m_bHover, which the tracking in WindowProc serves.
 */
#include "QnColourButton.h"
#include "RichStatic.h"
#include "SkinDraw.h"
#include <algorithm>

IMPLEMENT_DYNAMIC(CQnColourButton, CButton)
BEGIN_MESSAGE_MAP(CQnColourButton, CButton)
END_MESSAGE_MAP()

CQnColourButton::CQnColourButton() : m_nColourType(0), m_bHover(FALSE), m_bTracking(FALSE) {}
CQnColourButton::~CQnColourButton() {}

void CQnColourButton::SetColourType(int type) {
    m_nColourType = type;
    if (m_hWnd)
        Invalidate(FALSE);
}

void CQnColourButton::PreSubclassWindow() {
    CButton::PreSubclassWindow();
    // The button type is one value, not a set of flags, so the old type is cleared as owner-draw
    // is set.
    ModifyStyle(BS_TYPEMASK, BS_OWNERDRAW);
}

LRESULT CQnColourButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (skin::TrackButtonHover(m_hWnd, m_bHover, m_bTracking, message)) {
    case skin::HOVER_ERASED:
        return 1;
    // The base class handles the message first, so that the repaint shows the state it leaves
    // behind.
    case skin::HOVER_REDRAW_AFTER: {
        LRESULT r = CButton::WindowProc(message, wParam, lParam);
        Invalidate(FALSE);
        return r;
    }
    default:
        return CButton::WindowProc(message, wParam, lParam);
    }
}

BOOL CQnColourButton::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    if (message == WM_DRAWITEM) {
        DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
        if (pResult)
            *pResult = TRUE;
        return TRUE;
    }
    return CButton::OnChildNotify(message, wParam, lParam, pResult);
}

void CQnColourButton::DrawItem(LPDRAWITEMSTRUCT dis) {
    if (!dis)
        return;
    RECT r = dis->rcItem;
    int w = r.right - r.left, h = r.bottom - r.top;
    if (w <= 0 || h <= 0)
        return;
    HDC mem = ::CreateCompatibleDC(dis->hDC);
    HBITMAP bmp = ::CreateCompatibleBitmap(dis->hDC, w, h);
    HGDIOBJ old = ::SelectObject(mem, bmp);
    // The parent's background goes in first because the rounded corners leave some of it
    // uncovered.
    QnPaintParentBackground(m_hWnd, mem);
    RECT box = {0, 0, w, h};
    bool disabled = (dis->itemState & ODS_DISABLED) != 0;
    bool down = (dis->itemState & ODS_SELECTED) != 0;
    COLORREF fill, border, text;
    // Disabled wins over every colour type, and pressed wins over hover.
    if (disabled) {
        fill = border = RGB(226, 228, 231);
        text = RGB(150, 154, 160);
    } else if (m_nColourType == 1) {
        // A dialog's default action: the primary blue with a darker edge.
        fill = down ? RGB(36, 92, 170) : m_bHover ? RGB(72, 138, 226) : RGB(47, 112, 204);
        border = RGB(30, 80, 150);
        text = RGB(255, 255, 255);
    } else if (m_nColourType == 2) {
        // A secondary action beside a default one: light, grey edge.
        fill = down ? RGB(226, 230, 236) : m_bHover ? RGB(240, 244, 250) : RGB(255, 255, 255);
        border = RGB(180, 186, 196);
        text = RGB(68, 68, 68);
    } else {
        fill = down ? RGB(44, 103, 186) : m_bHover ? RGB(84, 146, 230) : RGB(59, 125, 216);
        border = fill;
        text = RGB(255, 255, 255);
    }
    skin::RoundRect(mem, box, 4, fill, border);
    // A caption longer than 255 bytes is cut to fit, with its terminator.
    char caption[256] = {};
    ::GetWindowTextA(m_hWnd, caption, sizeof(caption));
    skin::Text(mem, caption, box, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX, text, skin::Font(12));
    ::BitBlt(dis->hDC, r.left, r.top, w, h, mem, 0, 0, SRCCOPY);
    ::SelectObject(mem, old);
    ::DeleteObject(bmp);
    ::DeleteDC(mem);
}
