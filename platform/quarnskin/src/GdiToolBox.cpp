/*
 * Null-checks the arguments, then hands over to the skin's gradient painter or the system message
 * box.
 */
#include "GdiToolBox.h"
#include "SkinDraw.h"

void CGdiToolBox::DrawGraduateRect(CDC* dc, const CRect& rect, COLORREF from, COLORREF to, BOOL vertical) {
    if (!dc || !dc->GetSafeHdc() || rect.IsRectEmpty())
        return;
    skin::Gradient(*dc, rect, from, to, vertical != FALSE);
}

int QNMessageBox(CWnd* parent, const char* text, const char* caption, UINT type, int) {
    // Owned by the top-level window, so it is modal to the whole dialog.
    HWND owner = parent ? parent->GetSafeHwnd() : nullptr;
    if (owner) {
        HWND top = ::GetAncestor(owner, GA_ROOT);
        if (top)
            owner = top;
    }
    // MB_ICONMASK covers the icon bits, so a caller's icon is kept and plain MB_OK gets the
    // information icon.
    if (!(type & MB_ICONMASK))
        type |= MB_ICONINFORMATION;
    return ::MessageBoxA(owner, text ? text : "", caption ? caption : "", type);
}
