/*
 * Stretches one borrowed bitmap over the popup's client area when the background is erased, and
 * passes wheel turns to the component list found below the parent window.
 */
#include "DlgBigPic.h"

namespace {
// The library window's component list (it sits inside a scroll frame).
const int kComponentListId = 1560;
}

BEGIN_MESSAGE_MAP(CDlgBigPic, CDialog)
    ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

BOOL CDlgBigPic::OnEraseBkgnd(CDC* dc) {
    if (!bitmap)
        return TRUE;
    CRect client;
    GetClientRect(&client);
    CDC mem;
    if (!mem.CreateCompatibleDC(dc))
        return TRUE;
    HGDIOBJ old = mem.SelectObject(bitmap);
    BITMAP bm = {};
    ::GetObjectA(bitmap, sizeof(bm), &bm);
    // The popup is square; the picture's aspect ratio is not kept.
    dc->SetStretchBltMode(HALFTONE);
    // HALFTONE stretching needs the brush origin set again after the mode is chosen, or the brush
    // pattern can be misaligned.
    dc->SetBrushOrg(0, 0);
    dc->StretchBlt(0, 0, client.Width(), client.Height(), &mem, 0, 0, bm.bmWidth, bm.bmHeight, SRCCOPY);
    // The borrowed bitmap must be deselected before mem is destroyed.
    mem.SelectObject(old);
    return TRUE;
}

BOOL CDlgBigPic::PreTranslateMessage(MSG* msg) {
    if (msg->message == WM_MOUSEWHEEL) {
        CWnd* parent = GetParent();
        HWND list = parent ? CWnd::GetDescendantWindow(parent->m_hWnd, kComponentListId) : nullptr;
        if (list) {
            ::SendMessageA(list, WM_MOUSEWHEEL, msg->wParam, msg->lParam);
            ::SendMessageA(list, WM_MOUSEMOVE, 0, MAKELPARAM(cursorPos.x, cursorPos.y));
        }
    }
    return CDialog::PreTranslateMessage(msg);
}
