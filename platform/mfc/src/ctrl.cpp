// Standard controls: owner drawing comes back from the parent.
#include "afxwin.h"

// Routes owner-draw requests back to the control that needs painting, and reads list entries into
// strings. Windows sends WM_DRAWITEM and WM_MEASUREITEM to the parent; once passed back, they
// reach OnChildNotify here, which calls the control's DrawItem or MeasureItem and reports the
// message as handled. Anything else goes to CWnd.
IMPLEMENT_DYNAMIC(CStatic, CWnd)
IMPLEMENT_DYNAMIC(CButton, CWnd)
IMPLEMENT_DYNAMIC(CEdit, CWnd)
IMPLEMENT_DYNAMIC(CListBox, CWnd)
IMPLEMENT_DYNAMIC(CComboBox, CWnd)
IMPLEMENT_DYNAMIC(CScrollBar, CWnd)

BOOL CStatic::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    if (message != WM_DRAWITEM) return CWnd::OnChildNotify(message, wParam, lParam, pResult);
    DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
    if (pResult) *pResult = TRUE;
    return TRUE;
}

BOOL CButton::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    if (message != WM_DRAWITEM) return CWnd::OnChildNotify(message, wParam, lParam, pResult);
    DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
    if (pResult) *pResult = TRUE;
    return TRUE;
}

// List boxes also answer WM_MEASUREITEM, by filling in the structure behind lParam with the item
// size.
BOOL CListBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    if (message == WM_DRAWITEM) {
        DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
    } else if (message == WM_MEASUREITEM) {
        MeasureItem(reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam));
    } else {
        return CWnd::OnChildNotify(message, wParam, lParam, pResult);
    }
    if (pResult) *pResult = TRUE;
    return TRUE;
}

// Works like the list box version, for the combo box's own items.
BOOL CComboBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    if (message == WM_DRAWITEM) {
        DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
    } else if (message == WM_MEASUREITEM) {
        MeasureItem(reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam));
    } else {
        return CWnd::OnChildNotify(message, wParam, lParam, pResult);
    }
    if (pResult) *pResult = TRUE;
    return TRUE;
}

void CListBox::GetText(int i, CString& s) const {
    int n = GetTextLen(i);
    // An invalid index makes the length query return a negative error code, so s is emptied and no
    // buffer is requested.
    if (n < 0) {
        s.Empty();
        return;
    }
    // The reported length leaves out the terminator, hence n + 1: a 5-character entry needs 6.
    int got = GetText(i, s.GetBuffer(n + 1));
    s.ReleaseBuffer(got > 0 ? got : 0);
}

void CComboBox::GetLBText(int i, CString& s) const {
    int n = GetLBTextLen(i);
    if (n < 0) {
        s.Empty();
        return;
    }
    int got = GetLBText(i, s.GetBuffer(n + 1));
    // A negative error result is turned into length 0, leaving an empty string.
    s.ReleaseBuffer(got > 0 ? got : 0);
}
