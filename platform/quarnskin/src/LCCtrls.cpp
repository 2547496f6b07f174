// The list's cell controls and rows.
#include "QnListCtrl.h"
#include "SkinDraw.h"
#include <algorithm>

namespace {
const COLORREF kText = RGB(0x44, 0x44, 0x44);
const COLORREF kBlue = RGB(59, 125, 216);
const COLORREF kBlueHover = RGB(84, 146, 230);
const COLORREF kBluePressed = RGB(44, 103, 186);
const COLORREF kDisabledFill = RGB(226, 228, 231);
const COLORREF kDisabledText = RGB(150, 154, 160);
}  // namespace

// ---------------------------------------------------------------------------
CLCBaseCtrl::CLCBaseCtrl(int type)
    : m_rcCtrl(0, 0, 0, 0), m_nCtrlType(type), m_bEnabled(TRUE), m_pItem(nullptr), m_nColumn(-1),
      m_bHover(FALSE), m_bPressed(FALSE) {}

CLCBaseCtrl::~CLCBaseCtrl() {}

// Null until InsertSubItemCtrl has put the control into a row, which makes Redraw a no-op before
// then.
CQnListCtrl* CLCBaseCtrl::GetListCtrl() const { return m_pItem ? m_pItem->GetListCtrl() : nullptr; }

void CLCBaseCtrl::Redraw() {
    CQnListCtrl* list = GetListCtrl();
    if (list && list->GetSafeHwnd())
        list->RedarwSubItem(m_pItem->GetIndex(), m_nColumn);
}

void CLCBaseCtrl::EnableCtrl(BOOL enable) {
    if (m_bEnabled == enable)
        return;
    m_bEnabled = enable;
    Redraw();
}

// The base control takes up the whole cell; the buttons override this and store a smaller
// rectangle.
void CLCBaseCtrl::DrawItemCtrl(CDC*, const CRect& cell) { m_rcCtrl = cell; }
void CLCBaseCtrl::OnMouseMove(void*) {}
void CLCBaseCtrl::OnMouseLeave() {}
void CLCBaseCtrl::OnLButtonDown(void*) {}
void CLCBaseCtrl::OnLButtonDblClk(void*) {}
void CLCBaseCtrl::OnLButtonUp(void*) {}
BOOL CLCBaseCtrl::OnShowToolTip(CString&) { return FALSE; }

// ---------------------------------------------------------------------------
CLCTextCtrl::CLCTextCtrl(const char* text, COLORREF colour, int fontSize, int fontWeight, BOOL underline,
                         UINT format)
    : CLCBaseCtrl(LC_CTRL_TEXT), m_strText(text), m_crText(colour), m_nFontSize(fontSize > 0 ? fontSize : 12),
      m_nFontWeight(fontWeight > 0 ? fontWeight : FW_NORMAL), m_bUnderline(underline),
      m_nFormat(format ? format : DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS) {}

void CLCTextCtrl::DrawItemCtrl(CDC* dc, const CRect& cell) {
    m_rcCtrl = cell;
    if (!dc || !dc->GetSafeHdc())
        return;
    // The text is inset by 6 pixels on both sides; CalacTextWidth adds the same 12.
    RECT r = {cell.left + 6, cell.top, cell.right - 6, cell.bottom};
    skin::Text(*dc, m_strText, r, m_nFormat | DT_NOPREFIX, m_crText,
               skin::Font(m_nFontSize, m_nFontWeight, m_bUnderline));
}

BOOL CLCTextCtrl::OnShowToolTip(CString& text) {
    text = m_strText;
    return !m_strText.IsEmpty();
}

int CLCTextCtrl::CalacTextWidth(CDC* dc) const {
    if (!dc || !dc->GetSafeHdc())
        return 0;
    // A text 50 pixels wide needs a column of 62.
    return skin::TextWidth(*dc, m_strText, skin::Font(m_nFontSize, m_nFontWeight, m_bUnderline)) + 12;
}

// ---------------------------------------------------------------------------
CLCColorButtonCtrl::CLCColorButtonCtrl(const char* text, int colourType, BOOL enabled, int width, int height)
    : CLCBaseCtrl(LC_CTRL_COLOR_BUTTON), m_strText(text), m_nColourType(colourType), m_nWidth(width),
      m_nHeight(height) {
    // Set directly, not through EnableCtrl: there is no row to redraw yet.
    m_bEnabled = enabled;
}

void CLCColorButtonCtrl::DrawItemCtrl(CDC* dc, const CRect& cell) {
    // A size of 0 or less means the cell less 8 pixels, and a given size is capped at the cell
    // less 4. In a 100x30 cell, 0x0 gives a 92x22 button at offset (4, 4), and a width of 120
    // becomes 96.
    int w = std::min(m_nWidth > 0 ? m_nWidth : cell.Width() - 8, cell.Width() - 4);
    int h = std::min(m_nHeight > 0 ? m_nHeight : cell.Height() - 8, cell.Height() - 4);
    CRect r(cell.left + (cell.Width() - w) / 2, cell.top + (cell.Height() - h) / 2, 0, 0);
    r.right = r.left + w;
    r.bottom = r.top + h;
    // Stored before the DC check, so the rectangle is right even when nothing can be drawn.
    m_rcCtrl = r;
    if (!dc || !dc->GetSafeHdc() || w <= 0 || h <= 0)
        return;
    // The pressed look needs both flags, so a held button without hover is drawn normal.
    bool down = m_bPressed && m_bHover;
    COLORREF fill, border, text;
    // Disabled wins over the colour type. Type 1 is a white button with blue border and text;
    // other types are solid blue.
    if (!m_bEnabled) {
        fill = kDisabledFill;
        border = kDisabledFill;
        text = kDisabledText;
    } else if (m_nColourType == 1) {
        fill = down ? RGB(214, 230, 250) : m_bHover ? RGB(235, 243, 253) : RGB(255, 255, 255);
        border = kBlue;
        text = kBlue;
    } else {
        fill = down ? kBluePressed : m_bHover ? kBlueHover : kBlue;
        border = fill;
        text = RGB(255, 255, 255);
    }
    skin::RoundRect(*dc, r, 4, fill, border);
    skin::Text(*dc, m_strText, r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS, text,
               skin::Font(12));
}

// The look comes from m_bPressed and m_bHover at paint time, so the handler only has to repaint.
void CLCColorButtonCtrl::OnLButtonDown(void*) { Redraw(); }
void CLCColorButtonCtrl::OnLButtonUp(void*) { Redraw(); }

// ---------------------------------------------------------------------------
CLCPicButtonCtrl::CLCPicButtonCtrl(HMODULE module, UINT pictureId, const char* text, BOOL enabled, const char* type)
    : CLCBaseCtrl(LC_CTRL_PIC_BUTTON), m_strText(text), m_pPicture(new skin::Picture) {
    m_bEnabled = enabled;
    // The load result is not kept; HasPicture and the drawing ask the picture itself.
    static_cast<skin::Picture*>(m_pPicture)->LoadResource(module, pictureId, type);
}

// The member is a void pointer, so the cast is needed for the picture's destructor to run.
CLCPicButtonCtrl::~CLCPicButtonCtrl() { delete static_cast<skin::Picture*>(m_pPicture); }

BOOL CLCPicButtonCtrl::HasPicture() const { return !static_cast<skin::Picture*>(m_pPicture)->IsNull(); }

void CLCPicButtonCtrl::DrawItemCtrl(CDC* dc, const CRect& cell) {
    if (!dc || !dc->GetSafeHdc()) {
        // The text cannot be measured without a DC, so the whole cell stands in as the rectangle.
        m_rcCtrl = cell;
        return;
    }
    const skin::Picture* pic = static_cast<skin::Picture*>(m_pPicture);
    HFONT font = skin::Font(12);
    int textW = skin::TextWidth(*dc, m_strText, font);
    int picW = pic->IsNull() ? 0 : pic->Width(), picH = pic->IsNull() ? 0 : pic->Height();
    // The gap is there only when picture and text both take up room.
    int gap = picW && textW ? 4 : 0;
    int contentW = picW + gap + textW;
    int h = std::min(26, cell.Height() - 4);
    // The content is centred with 8 pixels of padding on both sides. In a 100x30 cell, a 16 pixel
    // picture and 40 pixel text make 60 of content, so the button runs from 12 to 88 and is 26
    // high.
    CRect r(cell.left + (cell.Width() - contentW) / 2 - 8, cell.top + (cell.Height() - h) / 2, 0, 0);
    r.right = r.left + contentW + 16;
    r.bottom = r.top + h;
    m_rcCtrl = r;
    if (m_bEnabled && m_bHover)
        skin::RoundRect(*dc, r, 4, m_bPressed ? RGB(214, 230, 250) : RGB(232, 241, 252), CLR_NONE);
    // Continuing that example, the picture starts at 20 and the text at 40.
    int x = r.left + 8;
    if (picW) {
        RECT p = {x, r.top + (h - picH) / 2, x + picW, r.top + (h - picH) / 2 + picH};
        pic->Draw(*dc, p);
        x += picW + gap;
    }
    RECT t = {x, r.top, r.right, r.bottom};
    skin::Text(*dc, m_strText, t, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX,
               m_bEnabled ? RGB(47, 111, 196) : kDisabledText, font);
}

void CLCPicButtonCtrl::OnLButtonDown(void*) { Redraw(); }
void CLCPicButtonCtrl::OnLButtonUp(void*) { Redraw(); }

// ---------------------------------------------------------------------------
CLCItem::CLCItem(CQnListCtrl* list) : m_pList(list) {}

// The row owns its cell controls. The list is told through ReleaseCell while the control is still
// alive, then it is deleted.
CLCItem::~CLCItem() {
    for (CLCBaseCtrl*& ctrl : m_cells) {
        if (ctrl) {
            if (m_pList)
                m_pList->ReleaseCell(ctrl);
            delete ctrl;
            ctrl = nullptr;
        }
    }
}

// Takes ownership of ctrl in every case, even for a negative column, where it is deleted at once.
// A null ctrl empties the cell.
void CLCItem::InsertSubItemCtrl(int column, CLCBaseCtrl* ctrl) {
    if (column < 0) {
        delete ctrl;
        return;
    }
    // The row grows on demand: column 3 in a row of one cell makes four, with 1 and 2 left null.
    if ((size_t)column >= m_cells.size())
        m_cells.resize((size_t)column + 1, nullptr);
    CLCBaseCtrl* old = m_cells[(size_t)column];
    // Putting the same control back must stop here, or it would be deleted and then stored.
    if (old == ctrl)
        return;
    if (old) {
        if (m_pList)
            m_pList->ReleaseCell(old);
        delete old;
    }
    m_cells[(size_t)column] = ctrl;
    if (ctrl) {
        // These back links are what Redraw uses to find the list, the row and the column.
        ctrl->m_pItem = this;
        ctrl->m_nColumn = column;
    }
}

// Null means either an empty cell or a column beyond what this row has stored.
CLCBaseCtrl* CLCItem::GetSubItemCtrl(int column) const {
    if (column < 0 || (size_t)column >= m_cells.size())
        return nullptr;
    return m_cells[(size_t)column];
}

int CLCItem::GetIndex() const {
    if (!m_pList)
        return -1;
    // The index is searched for on each call, not stored, so it stays right when rows move; the
    // cost grows with the number of rows.
    auto it = std::find(m_pList->m_rows.begin(), m_pList->m_rows.end(), this);
    return it == m_pList->m_rows.end() ? -1 : (int)(it - m_pList->m_rows.begin());
}

void CLCItem::InsertColumnSlot(int column) {
    // A row that ends before the column has nothing to shift, and its absent cells already read as
    // null.
    if (column < 0 || (size_t)column >= m_cells.size())
        return;
    m_cells.insert(m_cells.begin() + column, nullptr);
    // Shifted controls must learn their new column, or Redraw would repaint the wrong cell. With
    // three cells, a slot at 1 moves the old 1 and 2 to 2 and 3.
    for (size_t i = (size_t)column + 1; i < m_cells.size(); ++i)
        if (m_cells[i])
            m_cells[i]->m_nColumn = (int)i;
}

void CLCItem::RemoveColumnSlot(int column) {
    if (column < 0 || (size_t)column >= m_cells.size())
        return;
    // Releases and deletes the control first, since erase drops only the pointer.
    InsertSubItemCtrl(column, nullptr);
    m_cells.erase(m_cells.begin() + column);
    // Starts at column itself, because the next cell has moved into its place.
    for (size_t i = (size_t)column; i < m_cells.size(); ++i)
        if (m_cells[i])
            m_cells[i]->m_nColumn = (int)i;
}
