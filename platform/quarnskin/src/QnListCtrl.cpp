// The skinned header and report list.
#include "QnListCtrl.h"
#include "SkinDraw.h"
#include <algorithm>

namespace {
const COLORREF kText = RGB(0x44, 0x44, 0x44);
const COLORREF kBlue = RGB(59, 125, 216);
const COLORREF kRowLine = RGB(227, 229, 232);
}  // namespace

// ---------------------------------------------------------------------------
// Header

CQnHeaderCtrl::CQnHeaderCtrl() : m_nHeight(0), m_nSortColumn(-1), m_bAscending(TRUE), m_pNotify(nullptr) {}
CQnHeaderCtrl::~CQnHeaderCtrl() {}

// A height of 0 or less keeps the system height, because the HDM_LAYOUT handler overrides only for
// positive values.
void CQnHeaderCtrl::SetHeight(int height) {
    m_nHeight = height;
    // The list lays its header out again when its frame changes.
    if (m_hWnd) {
        HWND list = ::GetParent(m_hWnd);
        ::SetWindowPos(list, nullptr, 0, 0, 0, 0,
                       SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    }
}

// Columns without a key hold an empty string, which marks them as not sortable. Setting column 3
// first grows the vector to four entries and leaves 0 to 2 empty.
void CQnHeaderCtrl::SetSortKey(int column, const CString& key) {
    if (column < 0)
        return;
    if ((size_t)column >= m_sortKeys.size())
        m_sortKeys.resize((size_t)column + 1);
    m_sortKeys[(size_t)column] = key;
}

CString CQnHeaderCtrl::GetSortKey(int column) const {
    if (column < 0 || (size_t)column >= m_sortKeys.size())
        return CString();
    return m_sortKeys[(size_t)column];
}

// Drops the keys together with the arrow, so clicks no longer sort until keys are set again.
void CQnHeaderCtrl::ClearSortKey() {
    m_sortKeys.clear();
    m_nSortColumn = -1;
    m_bAscending = TRUE;
    if (m_hWnd)
        Invalidate(FALSE);
}

// Changes the arrow without telling the listener; CQnListCtrl::SetSortColumn adds the report when
// asked. Negative columns are stored as -1, which matches no column in PaintHeader.
void CQnHeaderCtrl::SetSortColumn(int column, BOOL ascending) {
    m_nSortColumn = column < 0 ? -1 : column;
    m_bAscending = ascending;
    if (m_hWnd)
        Invalidate(FALSE);
}

// The plain click is reported even for columns that cannot sort. The key is read after that
// report, so a key set by the listener already counts for this click.
void CQnHeaderCtrl::HandleItemClick(int column) {
    if (m_pNotify)
        m_pNotify->OnHeaderClick(column);
    CString key = GetSortKey(column);
    if (key.IsEmpty())
        return;
    // A new column starts ascending and a repeated click flips it: column 2 clicked twice gives
    // ascending, then descending. The state changes before OnHeaderSortChanged, so the listener
    // can read the new order back.
    if (column == m_nSortColumn)
        m_bAscending = !m_bAscending;
    else {
        m_nSortColumn = column;
        m_bAscending = TRUE;
    }
    if (m_hWnd)
        Invalidate(FALSE);
    if (m_pNotify)
        m_pNotify->OnHeaderSortChanged(column, key, m_bAscending != FALSE);
}

int CQnHeaderCtrl::HandleDividerDblClick(int column) {
    // Zero means not handled, and the list then lets the default column sizing run.
    return m_pNotify ? m_pNotify->OnHeaderDividerDblClick(column) : 0;
}

LRESULT CQnHeaderCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case HDM_LAYOUT: {
        HDLAYOUT* layout = reinterpret_cast<HDLAYOUT*>(lParam);
        // The default handler shrinks this rectangle to make room for its own header height, so
        // the original top is kept before calling it.
        RECT area = layout && layout->prc ? *layout->prc : RECT{};
        LRESULT r = CHeaderCtrl::WindowProc(message, wParam, lParam);
        if (r && m_nHeight > 0 && layout->pwpos) {
            // Both results must agree: the header takes m_nHeight and the rows start right below
            // it. With a top of 0 and a height of 30, cy is 30 and the list area begins at 30.
            layout->pwpos->cy = m_nHeight;
            layout->prc->top = area.top + m_nHeight;
        }
        return r;
    }
    case WM_ERASEBKGND:
        // PaintHeader covers the whole client area with its gradient, so erasing first would just
        // add flicker.
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = ::BeginPaint(m_hWnd, &ps);
        skin::PaintBuffered(dc, m_hWnd, [this](HDC mem, const RECT&) { PaintHeader(mem); });
        ::EndPaint(m_hWnd, &ps);
        return 0;
    }
    default:
        break;
    }
    return CHeaderCtrl::WindowProc(message, wParam, lParam);
}

void CQnHeaderCtrl::PaintHeader(HDC dc) {
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    skin::Gradient(dc, client, RGB(252, 252, 253), RGB(236, 239, 243));
    skin::HLine(dc, client.left, client.right, client.bottom - 1, RGB(212, 217, 224));
    int count = (int)::SendMessageA(m_hWnd, HDM_GETITEMCOUNT, 0, 0);
    HFONT font = skin::Font(12, FW_BOLD);
    for (int i = 0; i < count; ++i) {
        RECT r = {};
        ::SendMessageA(m_hWnd, HDM_GETITEMRECT, i, (LPARAM)&r);
        char text[256] = {};
        HDITEMA item = {};
        item.mask = HDI_TEXT | HDI_FORMAT;
        item.pszText = text;
        item.cchTextMax = sizeof(text);
        ::SendMessageA(m_hWnd, HDM_GETITEMA, i, (LPARAM)&item);
        // The last column gets no divider at its right edge.
        if (i + 1 < count)
            skin::VLine(dc, r.right - 1, r.top + 9, r.bottom - 9, RGB(218, 222, 228));
        RECT t = {r.left + 6, r.top, r.right - 6, r.bottom - 1};
        bool sorted = i == m_nSortColumn;
        // Room for the sort arrow is taken from the text, so a long caption is cut short instead
        // of running under it.
        if (sorted)
            t.right -= 12;
        UINT align = (item.fmt & HDF_JUSTIFYMASK) == HDF_RIGHT ? DT_RIGHT
                     : (item.fmt & HDF_JUSTIFYMASK) == HDF_CENTER ? DT_CENTER
                                                                   : DT_LEFT;
        skin::Text(dc, text, t, align | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX,
                   sorted ? kBlue : kText, font);
        if (sorted) {
            // A caption cut by the ellipsis measures wider than its box, so the width is limited
            // before the arrow is placed. For a column from 100 to 200 the text box is 106 to 182;
            // a 40 pixel caption puts the arrow at 154 when left-aligned, 172 when centred and 188
            // when right-aligned.
            int w = std::min(skin::TextWidth(dc, text, font), (int)(t.right - t.left));
            int x = align == DT_CENTER ? (t.left + t.right + w) / 2 + 8 : align == DT_RIGHT ? t.right + 6 : t.left + w + 8;
            skin::Triangle(dc, x, (r.top + r.bottom) / 2, 8, m_bAscending ? skin::ARROW_UP : skin::ARROW_DOWN, kBlue);
        }
    }
}

// ---------------------------------------------------------------------------
// List

IMPLEMENT_DYNAMIC(CQnListCtrl, CListCtrl)

BEGIN_MESSAGE_MAP(CQnListCtrl, CListCtrl)
END_MESSAGE_MAP()

CQnListCtrl::CQnListCtrl()
    : m_pNotify(nullptr), m_pHeader(nullptr), m_pHoverCell(nullptr), m_pPressedCell(nullptr), m_nHoverRow(-1),
      m_bTracking(FALSE), m_nItemHeight(0), m_crBk(RGB(255, 255, 255)), m_crEven(RGB(255, 255, 255)),
      m_crOdd(RGB(250, 251, 252)), m_crFocusBk(RGB(232, 241, 252)), m_crFocusFrame(RGB(232, 241, 252)),
      m_nDownRow(-1), m_nDownColumn(-1) {}

// The list owns the attached header object. Its window may still exist here, so it gets its former
// window procedure back before the object goes.
CQnListCtrl::~CQnListCtrl() {
    ClearRows();
    if (m_pHeader) {
        if (m_pHeader->GetSafeHwnd())
            m_pHeader->UnsubclassWindow();
        delete m_pHeader;
        m_pHeader = nullptr;
    }
}

void CQnListCtrl::PreSubclassWindow() {
    CListCtrl::PreSubclassWindow();
    ::SendMessageA(m_hWnd, LVM_SETBKCOLOR, 0, (LPARAM)m_crBk);
}

// Needs an existing list window with a header. On success the list takes ownership of the object
// and deletes it later; on FALSE it stays with the caller.
BOOL CQnListCtrl::SubclassRichHeaderCtrl(CQnHeaderCtrl* header) {
    if (!header || !m_hWnd)
        return FALSE;
    HWND hwnd = (HWND)::SendMessageA(m_hWnd, LVM_GETHEADER, 0, 0);
    if (!hwnd || !header->SubclassWindow(hwnd))
        return FALSE;
    if (m_pHeader && m_pHeader != header)
        delete m_pHeader;
    m_pHeader = header;
    // From here on, header clicks come back through the OnHeader methods below, which pass them to
    // the list's own listener.
    header->SetNotify(this);
    RemeasureRows();
    return TRUE;
}

// Does nothing until a header object is attached. With notify set, the report takes the same path
// as a click, but it is sent even when the column has no sort key.
void CQnListCtrl::SetSortColumn(int column, BOOL ascending, BOOL notify) {
    if (!m_pHeader)
        return;
    m_pHeader->SetSortColumn(column, ascending);
    if (notify && column >= 0)
        OnHeaderSortChanged(column, m_pHeader->GetSortKey(column), ascending != FALSE);
}

void CQnListCtrl::SetItemHeight(int height) {
    m_nItemHeight = height;
    RemeasureRows();
}

void CQnListCtrl::RemeasureRows() {
    // An owner-drawn report list asks WM_MEASUREITEM again when its
    // position changes; a frame change is enough to trigger it.
    if (!m_hWnd)
        return;
    RECT r;
    ::GetWindowRect(m_hWnd, &r);
    // The size comes from the window rectangle, frame included, because that is what SetWindowPos
    // expects.
    int w = r.right - r.left, h = r.bottom - r.top;
    // Setting the same size would not count as a change, so the window grows by one pixel and
    // shrinks back. SWP_NOREDRAW hides the step, which is why the whole list is invalidated by
    // hand afterwards.
    const UINT flags = SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW;
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, w, h + 1, flags);
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, w, h, flags);
    ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

// This colour belongs to the area outside the rows, since DrawRow fills rows with the even, odd or
// focus colour. The control keeps its own copy, which must be updated along with m_crBk.
void CQnListCtrl::SetListBkColor(COLORREF colour) {
    m_crBk = colour;
    if (m_hWnd) {
        ::SendMessageA(m_hWnd, LVM_SETBKCOLOR, 0, (LPARAM)colour);
        Invalidate();
    }
}

void CQnListCtrl::SetNormalItemColor(COLORREF even, COLORREF odd) {
    m_crEven = even;
    m_crOdd = odd;
    if (m_hWnd)
        Invalidate(FALSE);
}

// The frame is drawn just when it differs from the background, so passing the same colour twice
// gives a selected row without one.
void CQnListCtrl::SetFocusItemColor(COLORREF background, COLORREF frame) {
    m_crFocusBk = background;
    m_crFocusFrame = frame;
    if (m_hWnd)
        Invalidate(FALSE);
}

int CQnListCtrl::GetColumnCount() const {
    if (!m_hWnd)
        return 0;
    // Asks the list view for its header window rather than using m_pHeader, so the count is right
    // before a skinned header is attached.
    HWND header = (HWND)::SendMessageA(m_hWnd, LVM_GETHEADER, 0, 0);
    return header ? (int)::SendMessageA(header, HDM_GETITEMCOUNT, 0, 0) : 0;
}

// m_rows runs parallel to the rows of the list view, index for index, and WindowProc keeps the two
// in step. Out-of-range rows, including the -1 from a missed hit test, give null.
CLCItem* CQnListCtrl::GetItem(int row) const {
    if (row < 0 || (size_t)row >= m_rows.size())
        return nullptr;
    return m_rows[(size_t)row];
}

CLCBaseCtrl* CQnListCtrl::GetSubItem(int row, int column) const {
    CLCItem* item = GetItem(row);
    return item ? item->GetSubItemCtrl(column) : nullptr;
}

// Adds up column widths from the left edge of the row, in column index order. That edge moves with
// horizontal scrolling: at -50 with widths 80 and 100, column 1 spans 30 to 130. Painting and hit
// testing both use this result, so they agree on where a cell is. Failure gives an empty
// rectangle.
CRect CQnListCtrl::GetCellRect(int row, int column) const {
    CRect cell(0, 0, 0, 0);
    if (!m_hWnd || row < 0 || column < 0 || column >= GetColumnCount())
        return cell;
    RECT rowRect = {};
    // LVM_GETITEMRECT reads the wanted part from the left field before overwriting the rectangle.
    rowRect.left = LVIR_BOUNDS;
    if (!::SendMessageA(m_hWnd, LVM_GETITEMRECT, row, (LPARAM)&rowRect))
        return cell;
    int x = rowRect.left;
    for (int c = 0; c < column; ++c)
        x += (int)::SendMessageA(m_hWnd, LVM_GETCOLUMNWIDTH, c, 0);
    int w = (int)::SendMessageA(m_hWnd, LVM_GETCOLUMNWIDTH, column, 0);
    return CRect(x, rowRect.top, x + w, rowRect.bottom);
}

void CQnListCtrl::RedarwSubItem(int row, int column) {
    CRect r = GetCellRect(row, column);
    // An empty rectangle means an invalid cell or a column of zero width, so there is nothing to
    // repaint.
    if (!r.IsRectEmpty())
        ::InvalidateRect(m_hWnd, &r, FALSE);
}

template <class T>
T* CQnListCtrl::PutCell(int row, int column, T* ctrl, BOOL redraw) {
    CLCItem* item = GetItem(row);
    // The cell was allocated by the caller and has no owner yet, so a bad position must delete it
    // here. The pointer returned is therefore either held by the row or null.
    if (!item || column < 0) {
        delete ctrl;
        return nullptr;
    }
    item->InsertSubItemCtrl(column, ctrl);
    // Callers that fill many cells can pass FALSE and repaint once at the end.
    if (redraw)
        RedarwSubItem(row, column);
    return ctrl;
}

CLCTextCtrl* CQnListCtrl::ReplaceSubItemWithRichText(int row, int column, BOOL redraw, const char* text,
                                                     COLORREF colour, int fontSize, int fontWeight, BOOL underline,
                                                     BOOL singleLine, UINT format) {
    if (singleLine)
        format |= DT_SINGLELINE;
    return PutCell(row, column, new CLCTextCtrl(text, colour, fontSize, fontWeight, underline, format), redraw);
}

CLCColorButtonCtrl* CQnListCtrl::ReplaceSubItemWithColorButton(int row, int column, BOOL redraw, const char* text,
                                                               int colourType, BOOL enabled, int width, int height) {
    return PutCell(row, column, new CLCColorButtonCtrl(text, colourType, enabled, width, height), redraw);
}

CLCPicButtonCtrl* CQnListCtrl::ReplaceSubItemWithPicButton(int row, int column, BOOL redraw, HMODULE module,
                                                           UINT pictureId, const char* text, BOOL enabled,
                                                           const char* type) {
    // PutCell makes the same check, but only after the button is constructed; testing here avoids
    // constructing a picture button for a position that does not exist.
    if (!GetItem(row) || column < 0)
        return nullptr;
    return PutCell(row, column, new CLCPicButtonCtrl(module, pictureId, text, enabled, type), redraw);
}

CLCHideCtrl* CQnListCtrl::ReplaceSubItemWithHide(int row, int column, BOOL redraw) {
    return PutCell(row, column, new CLCHideCtrl, redraw);
}

// The header knows nothing of the list's listener, so this and the next two methods forward its
// reports and add the list as the sender.
void CQnListCtrl::OnHeaderClick(int column) {
    if (m_pNotify)
        m_pNotify->OnClickHeader(column, this);
}

void CQnListCtrl::OnHeaderSortChanged(int column, const CString& sortKey, bool ascending) {
    if (m_pNotify)
        m_pNotify->OnClickSortColumn(column, sortKey, ascending, this);
}

int CQnListCtrl::OnHeaderDividerDblClick(int column) {
    return m_pNotify ? m_pNotify->OnDbClickDivider(column, this) : 0;
}

// Makes the list forget a cell that is about to go. It must run before the row is deleted, or the
// hover and pressed pointers would outlive the cell. The hover pointer is cleared before
// OnMouseLeave, so a nested call does not report the same leave again.
void CQnListCtrl::ReleaseCell(CLCBaseCtrl* ctrl) {
    if (!ctrl)
        return;
    if (ctrl == m_pPressedCell)
        m_pPressedCell = nullptr;
    if (ctrl == m_pHoverCell) {
        m_pHoverCell = nullptr;
        ctrl->m_bHover = FALSE;
        ctrl->OnMouseLeave();
    }
}

void CQnListCtrl::ClearRows() {
    // Rows leave the vector one by one, so a leave report that reaches back
    // into the list sees a consistent state.
    while (!m_rows.empty()) {
        CLCItem* item = m_rows.back();
        m_rows.pop_back();
        item->m_pList = this;
        for (CLCBaseCtrl* ctrl : item->m_cells)
            ReleaseCell(ctrl);
        delete item;
    }
    // These are row indices, not pointers, and mean nothing once the rows are gone.
    m_nHoverRow = -1;
    m_nDownRow = m_nDownColumn = -1;
}

// Finds the row through the list view, then the column through GetCellRect. FALSE can still leave
// row set with column at -1, when the point is on a row but in no column; OnMouse depends on that
// to report the row.
BOOL CQnListCtrl::HitCell(CPoint pt, int& row, int& column) const {
    row = column = -1;
    LVHITTESTINFO hit = {};
    hit.pt = pt;
    if (::SendMessageA(m_hWnd, LVM_SUBITEMHITTEST, 0, (LPARAM)&hit) < 0 || hit.iItem < 0)
        return FALSE;
    row = hit.iItem;
    int count = GetColumnCount();
    for (int c = 0; c < count; ++c) {
        if (GetCellRect(row, c).PtInRect(pt)) {
            column = c;
            return TRUE;
        }
    }
    return FALSE;
}

void CQnListCtrl::SetHoverCell(CLCBaseCtrl* ctrl) {
    if (ctrl == m_pHoverCell)
        return;
    CLCBaseCtrl* old = m_pHoverCell;
    // The new cell is recorded before the old one hears of the leave, so ReleaseCell, if called
    // from that report, does not send a second one.
    m_pHoverCell = ctrl;
    if (old) {
        old->m_bHover = FALSE;
        old->OnMouseLeave();
        // The leave report may have changed the list; look the cell up again.
        for (CLCItem* item : m_rows)
            for (CLCBaseCtrl* c : item->m_cells)
                if (c == old)
                    old->Redraw();
    }
    if (ctrl) {
        ctrl->m_bHover = TRUE;
        ctrl->Redraw();
    }
}

// Turns raw mouse messages into calls on the cell under the pointer and reports to the listener. A
// point outside the rows gives row and column -1, which the branches below test before reporting.
void CQnListCtrl::OnMouse(UINT message, WPARAM wParam, LPARAM lParam) {
    CPoint pt(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
    int row, column;
    HitCell(pt, row, column);
    CLCBaseCtrl* ctrl = GetSubItem(row, column);
    LC_MOUSE_EVENT event = {pt, (UINT)wParam, row, column};
    switch (message) {
    case WM_MOUSEMOVE: {
        // Leave tracking works once per request, so it is armed on the first move and again after
        // WM_MOUSELEAVE has cleared the flag.
        if (!m_bTracking) {
            TRACKMOUSEEVENT tme = {sizeof(tme), TME_LEAVE, m_hWnd, 0};
            m_bTracking = ::TrackMouseEvent(&tme);
        }
        // The hover tint covers a whole row, so both the row left and the row entered need
        // repainting. Moving between cells of one row skips this and sends no new OnHoverItem.
        if (row != m_nHoverRow) {
            int old = m_nHoverRow;
            m_nHoverRow = row;
            RECT r = {};
            r.left = LVIR_BOUNDS;
            if (old >= 0 && ::SendMessageA(m_hWnd, LVM_GETITEMRECT, old, (LPARAM)&r))
                ::InvalidateRect(m_hWnd, &r, FALSE);
            // The previous request overwrote this field, so the part code has to be set again.
            r.left = LVIR_BOUNDS;
            if (row >= 0 && ::SendMessageA(m_hWnd, LVM_GETITEMRECT, row, (LPARAM)&r))
                ::InvalidateRect(m_hWnd, &r, FALSE);
            if (row >= 0 && m_pNotify)
                m_pNotify->OnHoverItem(row, this);
        }
        SetHoverCell(ctrl);
        if (ctrl && ctrl == m_pHoverCell)
            ctrl->OnMouseMove(&event);
        break;
    }
    case WM_LBUTTONDOWN:
        // The position is kept even over an empty or disabled cell, because the click is judged on
        // release by comparing the two positions.
        m_nDownRow = row;
        m_nDownColumn = column;
        if (ctrl && ctrl->IsCtrlEnabled()) {
            m_pPressedCell = ctrl;
            ctrl->m_bPressed = TRUE;
            ctrl->OnLButtonDown(&event);
        }
        break;
    case WM_LBUTTONUP: {
        // The cell that took the press gets the release wherever the pointer is now, so it can
        // leave its pressed state. The event carries the release position.
        CLCBaseCtrl* pressed = m_pPressedCell;
        m_pPressedCell = nullptr;
        if (pressed) {
            pressed->m_bPressed = FALSE;
            pressed->OnLButtonUp(&event);
        }
        // A click needs press and release in the same cell. Pressing at row 2, column 1 and
        // releasing at column 3 ends the press but reports no click.
        bool sameCell = row >= 0 && row == m_nDownRow && column == m_nDownColumn;
        m_nDownRow = m_nDownColumn = -1;
        if (!sameCell || !m_pNotify)
            break;
        // A disabled cell reports no click; the row still does.
        bool cellClick = !ctrl || ctrl->IsCtrlEnabled();
        IQnListCtrlNotify* notify = m_pNotify;
        notify->OnClickItem(row, this);
        // OnClickItem may have removed rows, so the index is checked again before the cell click
        // is reported.
        if (cellClick && GetItem(row))
            notify->OnClickSubItem(row, column, this);
        break;
    }
    case WM_LBUTTONDBLCLK:
        // The button release that follows a double click then finds no press position and reports
        // no further click.
        m_nDownRow = m_nDownColumn = -1;
        if (row < 0)
            break;
        if (ctrl && ctrl->IsCtrlEnabled())
            ctrl->OnLButtonDblClk(&event);
        if (m_pNotify) {
            IQnListCtrlNotify* notify = m_pNotify;
            notify->OnDbClickItem(row, this);
            // The row report may have replaced or removed the cell, so the old pointer is not used
            // again.
            ctrl = GetSubItem(row, column);
            if (!ctrl || ctrl->IsCtrlEnabled())
                notify->OnDbClickSubItem(row, column, this);
        }
        break;
    case WM_RBUTTONUP:
        if (row >= 0 && m_pNotify)
            m_pNotify->OnRClickItem(row, this);
        break;
    default:
        break;
    }
}

// Watches the list view's own messages, so m_rows follows insertions and deletions however they
// are sent. Header notifications and mouse input also pass through here.
LRESULT CQnListCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case LVM_INSERTITEMA:
    case LVM_INSERTITEMW: {
        // The control goes first because it decides the final index and may fail. Asking for index
        // 10 in a list of three rows returns 3, and the mirror row is added there; a negative
        // result adds nothing.
        LRESULT r = CListCtrl::WindowProc(message, wParam, lParam);
        if (r >= 0) {
            size_t at = std::min((size_t)r, m_rows.size());
            m_rows.insert(m_rows.begin() + (ptrdiff_t)at, new CLCItem(this));
        }
        return r;
    }
    case LVM_DELETEITEM: {
        int row = (int)wParam;
        if (row >= 0 && (size_t)row < m_rows.size()) {
            CLCItem* item = m_rows[(size_t)row];
            // Hover and pressed pointers into this row are dropped while its cells still exist.
            for (CLCBaseCtrl* ctrl : item->m_cells)
                ReleaseCell(ctrl);
            m_rows.erase(m_rows.begin() + row);
            delete item;
            if (m_nHoverRow == row)
                m_nHoverRow = -1;
        }
        return CListCtrl::WindowProc(message, wParam, lParam);
    }
    case LVM_DELETEALLITEMS:
        ClearRows();
        return CListCtrl::WindowProc(message, wParam, lParam);
    case LVM_INSERTCOLUMNA:
    case LVM_INSERTCOLUMNW: {
        LRESULT r = CListCtrl::WindowProc(message, wParam, lParam);
        // Existing rows get a slot at the index the control chose, so cells to the right stay with
        // their columns.
        if (r >= 0)
            for (CLCItem* item : m_rows)
                item->InsertColumnSlot((int)r);
        return r;
    }
    case LVM_DELETECOLUMN: {
        LRESULT r = CListCtrl::WindowProc(message, wParam, lParam);
        // The slots are removed just when the control really deleted the column; otherwise cells
        // and columns would drift apart.
        if (r)
            for (CLCItem* item : m_rows)
                item->RemoveColumnSlot((int)wParam);
        if (m_pHeader)
            m_pHeader->Invalidate(FALSE);
        return r;
    }
    // The header sends its notifications to the list as its parent. Both the ANSI and the wide
    // codes are accepted, and iItem sits at the same place in either structure.
    case WM_NOTIFY: {
        NMHDR* hdr = reinterpret_cast<NMHDR*>(lParam);
        if (m_pHeader && hdr && hdr->hwndFrom == m_pHeader->GetSafeHwnd()) {
            NMHEADERA* nm = reinterpret_cast<NMHEADERA*>(lParam);
            switch (hdr->code) {
            case HDN_ITEMCLICKA:
            case HDN_ITEMCLICKW:
                m_pHeader->HandleItemClick(nm->iItem);
                // The list view does not see the click, so its parent gets no LVN_COLUMNCLICK; the
                // listener is told instead.
                return 0;
            case HDN_DIVIDERDBLCLICKA:
            case HDN_DIVIDERDBLCLICKW:
                if (m_pHeader->HandleDividerDblClick(nm->iItem))
                    return 0;
                break;
            case HDN_ENDTRACKA:
            case HDN_ENDTRACKW:
            case HDN_ITEMCHANGEDA:
            case HDN_ITEMCHANGEDW: {
                // The new width has to be applied first. Cells to the right move with it, so the
                // whole list is repainted.
                LRESULT r = CListCtrl::WindowProc(message, wParam, lParam);
                Invalidate(FALSE);
                return r;
            }
            default:
                break;
            }
        }
        break;
    }
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONUP:
        OnMouse(message, wParam, lParam);
        return CListCtrl::WindowProc(message, wParam, lParam);
    case WM_LBUTTONUP:
        // Our reports first: the list view's own click notice may refill us.
        OnMouse(message, wParam, lParam);
        return CListCtrl::WindowProc(message, wParam, lParam);
    case WM_MOUSELEAVE: {
        // Windows has ended the tracking request by now, so the next move must arm it again.
        m_bTracking = FALSE;
        SetHoverCell(nullptr);
        int old = m_nHoverRow;
        m_nHoverRow = -1;
        RECT r = {};
        r.left = LVIR_BOUNDS;
        if (old >= 0 && ::SendMessageA(m_hWnd, LVM_GETITEMRECT, old, (LPARAM)&r))
            ::InvalidateRect(m_hWnd, &r, FALSE);
        return CListCtrl::WindowProc(message, wParam, lParam);
    }
    case WM_DESTROY:
        // Rows go while the window handle is still valid, so a leave report can still use the
        // list. The call in the destructor then finds nothing left to clear.
        ClearRows();
        break;
    default:
        break;
    }
    return CListCtrl::WindowProc(message, wParam, lParam);
}

// The parent reflects owner-draw messages here. TRUE marks them as handled and keeps the base
// class from processing them.
BOOL CQnListCtrl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    if (message == WM_DRAWITEM) {
        DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
        if (pResult)
            *pResult = TRUE;
        return TRUE;
    }
    if (message == WM_MEASUREITEM) {
        MeasureItem(reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam));
        if (pResult)
            *pResult = TRUE;
        return TRUE;
    }
    return CListCtrl::OnChildNotify(message, wParam, lParam, pResult);
}

void CQnListCtrl::MeasureItem(LPMEASUREITEMSTRUCT mis) {
    // Without a positive height the value Windows filled in stays.
    if (mis && m_nItemHeight > 0)
        mis->itemHeight = (UINT)m_nItemHeight;
}

void CQnListCtrl::DrawItem(LPDRAWITEMSTRUCT dis) {
    // An itemID of -1 stands for no item, and the cast makes it testable as negative.
    if (!dis || (int)dis->itemID < 0)
        return;
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    RECT row = dis->rcItem;
    // The row is widened to the client area so its background and line continue past the last
    // column.
    row.right = std::max(row.right, client.right);
    row.left = std::min(row.left, client.left);
    int w = row.right - row.left, h = row.bottom - row.top;
    if (w <= 0 || h <= 0)
        return;
    // Rows are drawn into a buffer and copied once, so nothing flickers.
    HDC mem = ::CreateCompatibleDC(dis->hDC);
    // The bitmap must match the target DC; a new memory DC holds a monochrome bitmap, and one made
    // from it would lose the colours.
    HBITMAP bmp = ::CreateCompatibleBitmap(dis->hDC, w, h);
    // The origin is then shifted by the row's corner, so DrawRow can use list coordinates: a row
    // whose top is 60 lands at 0 in the bitmap.
    HGDIOBJ old = ::SelectObject(mem, bmp);
    ::SetViewportOrgEx(mem, -row.left, -row.top, nullptr);
    BOOL selected = (dis->itemState & ODS_SELECTED) != 0;
    DrawRow(mem, (int)dis->itemID, row, selected);
    ::SetViewportOrgEx(mem, 0, 0, nullptr);
    ::BitBlt(dis->hDC, row.left, row.top, w, h, mem, 0, 0, SRCCOPY);
    ::SelectObject(mem, old);
    ::DeleteObject(bmp);
    ::DeleteDC(mem);
}

// Paints background, row line and selection mark first, then the cells on top. Rows count from 0,
// so the first row takes the even colour. A selected row shows no hover tint.
void CQnListCtrl::DrawRow(HDC dc, int row, const RECT& rowRect, BOOL selected) {
    COLORREF bk = selected ? m_crFocusBk : (row % 2 ? m_crOdd : m_crEven);
    if (!selected && row == m_nHoverRow)
        bk = skin::Mix(bk, RGB(255, 255, 255), 70);
    skin::Fill(dc, rowRect, bk);
    if (selected && m_crFocusFrame != m_crFocusBk)
        skin::Frame(dc, rowRect, m_crFocusFrame);
    skin::HLine(dc, rowRect.left, rowRect.right, rowRect.bottom - 1, kRowLine);
    if (selected)
        skin::VLine(dc, rowRect.left, rowRect.top, rowRect.bottom - 1, RGB(59, 125, 216));

    // Cell controls draw through an MFC CDC, so the raw handle is wrapped for the length of the
    // loop.
    CDC cdc;
    cdc.Attach(dc);
    int count = GetColumnCount();
    CLCItem* item = GetItem(row);
    for (int c = 0; c < count; ++c) {
        CRect cell = GetCellRect(row, c);
        cell.bottom -= 1;  // keep the row line
        if (cell.IsRectEmpty())
            continue;
        // Clipping is saved and restored for each cell, so one cell cannot paint over its
        // neighbour or pass its clip on to the next.
        int saved = ::SaveDC(dc);
        ::IntersectClipRect(dc, cell.left, cell.top, cell.right, cell.bottom);
        CLCBaseCtrl* ctrl = item ? item->GetSubItemCtrl(c) : nullptr;
        if (ctrl) {
            ctrl->DrawItemCtrl(&cdc, cell);
        } else {
            char text[512] = {};
            LVITEMA lvi = {};
            lvi.iSubItem = c;
            lvi.pszText = text;
            lvi.cchTextMax = sizeof(text);
            ::SendMessageA(m_hWnd, LVM_GETITEMTEXTA, row, (LPARAM)&lvi);
            // Plain text is centred in its cell whatever alignment the column header has.
            RECT t = {cell.left + 6, cell.top, cell.right - 6, cell.bottom};
            skin::Text(dc, text, t, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX, kText,
                       skin::Font(12));
        }
        ::RestoreDC(dc, saved);
    }
    // Without detaching, the CDC destructor would delete the memory DC that DrawItem still has to
    // copy from.
    cdc.Detach();
}
