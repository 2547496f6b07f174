/*
 * Draws a bitmap in a list cell and reports hovering over it. DrawItemCtrl records the drawn
 * rectangle in m_rcCtrl, and OnMouseMove tests the cursor against it, so hit testing follows the
 * latest drawing. ReplaceSubItemWithPicture creates the cell and gives it the bitmap and the owner
 * that Report sends to.
 */
#include "QnComponentList.h"
#include <algorithm>

CQnCompPicCtrl::CQnCompPicCtrl() : CLCBaseCtrl(0), bitmap(nullptr), owner(nullptr), hover(false) {}

// Copies share the bitmap handle, so no cell may delete it.
CQnCompPicCtrl::CQnCompPicCtrl(const CQnCompPicCtrl& other)
    : CLCBaseCtrl(other), bitmap(other.bitmap), owner(other.owner), hover(other.hover) {}

CQnCompPicCtrl& CQnCompPicCtrl::operator=(const CQnCompPicCtrl& other) {
    CLCBaseCtrl::operator=(other);
    bitmap = other.bitmap;
    owner = other.owner;
    hover = other.hover;
    return *this;
}

CQnCompPicCtrl::~CQnCompPicCtrl() {}

void CQnCompPicCtrl::DrawItemCtrl(CDC* dc, const CRect& cell) {
    if (!dc || !dc->GetSafeHdc() || !bitmap)
        return;
    BITMAP info = {};
    // A zero height would divide by zero in the width calculation below.
    if (!::GetObjectA(bitmap, sizeof(info), &info) || info.bmHeight == 0)
        return;
    int W = info.bmWidth, H = std::abs(info.bmHeight);
    int h = cell.bottom - cell.top;
    int cw = cell.right - cell.left;
    // A 200 x 100 bitmap in a cell 120 wide and 85 high would need 170, so it is capped at 114;
    // the height is not reduced with it.
    int w = std::min(h * W / H, cw - 6);
    if (w <= 0) {
        // Too narrow for the margins: nothing drawn, nothing to hover.
        m_rcCtrl.SetRectEmpty();
        return;
    }
    int x = cell.left + (cw - w) / 2;
    m_rcCtrl = CRect(x, cell.top + 1, x + w, cell.bottom - 1);
    HDC target = dc->GetSafeHdc();
    HDC mem = ::CreateCompatibleDC(target);
    HGDIOBJ old = ::SelectObject(mem, bitmap);
    // HALFTONE requires the brush origin to be set again afterwards. Both are restored below
    // because the DC belongs to the caller.
    int oldMode = ::SetStretchBltMode(target, HALFTONE);
    POINT oldOrg;
    ::SetBrushOrgEx(target, 0, 0, &oldOrg);
    ::StretchBlt(target, m_rcCtrl.left, m_rcCtrl.top, m_rcCtrl.Width(), m_rcCtrl.Height(), mem, 0, 0, W, H,
                 SRCCOPY);
    ::SetStretchBltMode(target, oldMode);
    ::SetBrushOrgEx(target, oldOrg.x, oldOrg.y, nullptr);
    ::SelectObject(mem, old);
    ::DeleteDC(mem);
}

void CQnCompPicCtrl::Report(PIC_HOVER_INFO& info) {
    // Only a live owner hears of it: the window may be gone already.
    HWND to = owner ? owner->GetSafeHwnd() : nullptr;
    // Sent rather than posted, because info lives on the calling handler's stack.
    if (to && ::IsWindow(to))
        ::SendMessageA(to, WM_COMP_PIC_HOVER, (WPARAM)&info, 0);
}

void CQnCompPicCtrl::OnMouseMove(void* mouseEvent) {
    const LC_MOUSE_EVENT* event = static_cast<const LC_MOUSE_EVENT*>(mouseEvent);
    // The hover flag limits this to one report per entry; further moves stay silent until
    // OnMouseLeave clears it.
    if (!event || hover || !m_rcCtrl.PtInRect(event->point))
        return;
    hover = true;
    PIC_HOVER_INFO info = {};
    info.show = true;
    info.bitmap = bitmap;
    info.picRect = m_rcCtrl;
    CQnListCtrl* list = GetListCtrl();
    // Converts the rectangle's two corners from list client to screen coordinates; the cursor
    // below stays in client coordinates.
    if (list && list->GetSafeHwnd())
        ::MapWindowPoints(list->GetSafeHwnd(), nullptr, reinterpret_cast<POINT*>(&info.picRect), 2);
    info.cursor = event->point;
    Report(info);
}

// Reports even when the cursor never touched the picture, so the owner must accept a hide without
// an earlier show.
void CQnCompPicCtrl::OnMouseLeave() {
    hover = false;
    PIC_HOVER_INFO info = {};
    info.show = false;
    Report(info);
}

// The empty overrides keep the base's button handling from running for a picture cell.
void CQnCompPicCtrl::OnLButtonDown(void*) {}
void CQnCompPicCtrl::OnLButtonUp(void*) {}

IMPLEMENT_DYNAMIC(CQnComponentList, CQnListCtrl)
BEGIN_MESSAGE_MAP(CQnComponentList, CQnListCtrl)
END_MESSAGE_MAP()

CQnComponentList::CQnComponentList() {}
CQnComponentList::~CQnComponentList() {}

int CQnComponentList::ReplaceSubItemWithPicture(int row, int col, BOOL redraw, HBITMAP bitmap, CWnd* owner) {
    CLCItem* item = GetItem(row);
    if (!item)
        return 0;
    if (row < 0 || col < 0)
        return 0;
    if (col >= GetColumnCount())
        return 0;
    CQnCompPicCtrl* cell = new CQnCompPicCtrl;
    cell->bitmap = bitmap;
    cell->owner = owner;
    item->InsertSubItemCtrl(col, cell);
    if (redraw)
        RedarwSubItem(row, col);
    return 1;
}
