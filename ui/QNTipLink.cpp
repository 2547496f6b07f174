#include "QNTipLink.h"
#include <commctrl.h>

BEGIN_MESSAGE_MAP(QNTipLink, CHyperLink)
    ON_CONTROL_REFLECT(STN_CLICKED, OnClicked)
    ON_WM_MOUSEMOVE()
    ON_WM_MOUSELEAVE()
END_MESSAGE_MAP()

QNTipLink::QNTipLink() : linkId(0), notify(nullptr) {}

void QNTipLink::PreSubclassWindow() {
    // Without SS_NOTIFY a static reports no clicks.
    ModifyStyle(0, SS_NOTIFY);
    CHyperLink::PreSubclassWindow();
}

LRESULT QNTipLink::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
        // Straight to our message map: the base would track or open a target.
        return CStatic::WindowProc(message, wParam, lParam);
    default:
        // WM_MOUSELEAVE included: the base clears its tracking and hover flags.
        return CHyperLink::WindowProc(message, wParam, lParam);
    }
}

void QNTipLink::OnClicked() {
    if (notify) notify->OnTipLinkClick(linkId);
    UpdateToolTip();
}

void QNTipLink::OnMouseMove(UINT, CPoint) {
    Default();
    if (m_bTracking) return;
    TRACKMOUSEEVENT tme = {sizeof(tme), TME_LEAVE, m_hWnd, 0};
    ::TrackMouseEvent(&tme);
    m_bTracking = TRUE;
    m_bHover = TRUE;
    ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    if (m_hToolTip) ::SendMessageA(m_hToolTip, TTM_UPDATE, 0, 0);
}

void QNTipLink::OnMouseLeave() { Default(); }
