/*
 * Shows a tree view that paints its own rows and keeps one heap object per inserted node in
 * m_items, keyed by the tree's handle. Inserting hands the object to the control; deletion and
 * window destruction arrive as messages in WindowProc, which frees the objects there. Mouse
 * buttons and keys pass through UserInput, which asks m_pNotify first and reports to it
 * afterwards. Paint walks the visible nodes and looks up each object by handle for text, font and
 * colour. m_hHover is shared by mouse handling, deletion and painting, so it must be cleared
 * whenever its node goes.
 */
#include "QnTreeCtrl.h"
#include "SkinDraw.h"
#include <algorithm>
#include <vector>

IMPLEMENT_DYNAMIC(CQnTreeItem, CObject)
IMPLEMENT_DYNAMIC(CQnTreeItemNumber, CQnTreeItem)
IMPLEMENT_DYNAMIC(CQnTreeCtrl, CTreeCtrl)

BEGIN_MESSAGE_MAP(CQnTreeCtrl, CTreeCtrl)
END_MESSAGE_MAP()

namespace {
// Styles the window must end up with whether it is made by Create or attached by subclassing.
const DWORD kTreeStyles = TVS_HASBUTTONS | TVS_LINESATROOT | TVS_FULLROWSELECT | TVS_SHOWSELALWAYS | TVS_NOHSCROLL |
                          TVS_NONEVENHEIGHT;
const COLORREF kBlue = RGB(59, 125, 216);
}  // namespace

CQnTreeItem::CQnTreeItem() : hItem(nullptr), fontSize(12), textColour(RGB(0x44, 0x44, 0x44)), fontWeight(FW_NORMAL) {}
CQnTreeItem::~CQnTreeItem() {}

CQnTreeItemNumber::CQnTreeItemNumber() : number(0) {}

// A number of 5 gives "(5)" and zero still gives "(0)"; Paint draws the result in grey behind the
// node's text.
CString CQnTreeItemNumber::GetExtraText() const {
    CString s;
    s.Format("(%d)", number);
    return s;
}

CQnTreeCtrl::CQnTreeCtrl()
    : m_pNotify(nullptr), m_crBk(RGB(255, 255, 255)), m_hHover(nullptr), m_bTracking(FALSE), m_nInput(0) {}

// WM_DESTROY has normally emptied the map already; this frees the objects when that message did
// not pass through WindowProc.
CQnTreeCtrl::~CQnTreeCtrl() {
    for (auto& entry : m_items)
        delete entry.second;
    m_items.clear();
}

BOOL CQnTreeCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CTreeCtrl::Create(style | kTreeStyles, rect, parent, id);
}

// A tree from a dialog template does not come through Create, so the styles are added here.
// TVS_HASLINES goes at the same time because TVS_FULLROWSELECT has no effect together with it.
void CQnTreeCtrl::PreSubclassWindow() {
    CTreeCtrl::PreSubclassWindow();
    if ((GetStyle() & kTreeStyles) != kTreeStyles)
        ModifyStyle(TVS_HASLINES, kTreeStyles);
}

HTREEITEM CQnTreeCtrl::InsertItem(const CString& text, int number, HTREEITEM parent, HTREEITEM insertAfter,
                                  UINT fontSize, DWORD textColour, UINT fontWeight, CQnTreeItemNumber* item) {
    // The number can only live in a CQnTreeItemNumber supplied by the caller; with a null item it
    // is dropped and the other overload creates a plain CQnTreeItem.
    if (item)
        item->number = number;
    return InsertItem(text, parent, insertAfter, fontSize, textColour, fontWeight, item);
}

// Takes ownership of item whatever the outcome: it must come from new, must not serve two nodes,
// and is already deleted when null is returned.
HTREEITEM CQnTreeCtrl::InsertItem(const CString& text, HTREEITEM parent, HTREEITEM insertAfter, UINT fontSize,
                                  DWORD textColour, UINT fontWeight, CQnTreeItem* item) {
    if (!item)
        item = new CQnTreeItem;
    item->text = text;
    // Zero means the default here, size 12, and likewise FW_NORMAL for the weight below.
    item->fontSize = fontSize ? fontSize : 12;
    item->textColour = textColour;
    item->fontWeight = fontWeight ? fontWeight : FW_NORMAL;
    TVINSERTSTRUCTA ins = {};
    ins.hParent = parent;
    ins.hInsertAfter = insertAfter;
    ins.item.mask = TVIF_TEXT | TVIF_PARAM;
    ins.item.pszText = const_cast<char*>((const char*)text);
    ins.item.lParam = (LPARAM)item;
    HTREEITEM h = m_hWnd ? (HTREEITEM)::SendMessageA(m_hWnd, TVM_INSERTITEMA, 0, (LPARAM)&ins) : nullptr;
    if (!h) {
        delete item;
        return nullptr;
    }
    // The object enters the map only once the node exists; a paint before that falls back to the
    // text held by the tree.
    item->hItem = h;
    m_items[h] = item;
    return h;
}

// Goes by the map and not by the node's lParam, so a handle that was never inserted here or has
// been forgotten gives null.
CQnTreeItem* CQnTreeCtrl::GetQnItem(HTREEITEM item) const {
    auto it = m_items.find(item);
    return it == m_items.end() ? nullptr : it->second;
}

// Climbs parent by parent until there is none; a node at root level is returned itself.
HTREEITEM CQnTreeCtrl::GetTopParentItem(HTREEITEM item) const {
    if (!item || !m_hWnd)
        return nullptr;
    for (;;) {
        HTREEITEM parent = (HTREEITEM)::SendMessageA(m_hWnd, TVM_GETNEXTITEM, TVGN_PARENT, (LPARAM)item);
        if (!parent)
            return item;
        item = parent;
    }
}

void CQnTreeCtrl::RedarwItem(HTREEITEM item, BOOL erase) {
    if (!m_hWnd || !item)
        return;
    // TVM_GETITEMRECT expects the node's handle in the first bytes of the rectangle it is about to
    // fill. Paint uses the same convention.
    RECT r = {};
    *reinterpret_cast<HTREEITEM*>(&r) = item;
    // The message fails for a node that is not visible, such as one in a collapsed branch, and
    // then there is nothing to invalidate.
    if (::SendMessageA(m_hWnd, TVM_GETITEMRECT, FALSE, (LPARAM)&r)) {
        RECT client;
        ::GetClientRect(m_hWnd, &client);
        // Widened to the full client width because the selection and hover colours cover the whole
        // row, not just the label.
        r.left = client.left;
        r.right = client.right;
        ::InvalidateRect(m_hWnd, &r, erase);
    }
}

// Goes through the message so that the TVM_DELETEITEM case in WindowProc frees the objects too.
BOOL CQnTreeCtrl::DeleteAllItems() {
    return m_hWnd ? (BOOL)::SendMessageA(m_hWnd, TVM_DELETEITEM, 0, (LPARAM)TVI_ROOT) : FALSE;
}

// The window style is a negative one, so enabling tooltips means removing TVS_NOTOOLTIPS.
void CQnTreeCtrl::SetToolTip(int enable) {
    if (m_hWnd)
        ModifyStyle(enable ? TVS_NOTOOLTIPS : 0, enable ? 0 : TVS_NOTOOLTIPS);
}

void CQnTreeCtrl::SetBackgroundColor(COLORREF colour) {
    m_crBk = colour;
    if (m_hWnd) {
        ::SendMessageA(m_hWnd, TVM_SETBKCOLOR, 0, (LPARAM)colour);
        Invalidate();
    }
}

// Deletes the objects of a node and of everything below it. It reads the children from the tree,
// so for a single node it must run while the nodes still exist. TVI_ROOT or null clears the whole
// map without asking the tree.
void CQnTreeCtrl::Forget(HTREEITEM item) {
    if (item == TVI_ROOT || item == nullptr) {
        for (auto& entry : m_items)
            delete entry.second;
        m_items.clear();
        m_hHover = nullptr;
        return;
    }
    // An explicit stack replaces recursion. For A with children B and C: A is popped, B and C are
    // pushed, A's object is deleted, then C and B follow the same way.
    std::vector<HTREEITEM> stack{item};
    while (!stack.empty()) {
        HTREEITEM h = stack.back();
        stack.pop_back();
        for (HTREEITEM c = (HTREEITEM)::SendMessageA(m_hWnd, TVM_GETNEXTITEM, TVGN_CHILD, (LPARAM)h); c;
             c = (HTREEITEM)::SendMessageA(m_hWnd, TVM_GETNEXTITEM, TVGN_NEXT, (LPARAM)c))
            stack.push_back(c);
        auto it = m_items.find(h);
        if (it != m_items.end()) {
            delete it->second;
            m_items.erase(it);
        }
        // Otherwise the hover handle would outlive its node and be passed to RedarwItem on the
        // next mouse move.
        if (h == m_hHover)
            m_hHover = nullptr;
    }
}

// Mouse and keyboard input runs through here: a selection that changed
// while the tree handled it was made by the user.
LRESULT CQnTreeCtrl::UserInput(UINT message, WPARAM wParam, LPARAM lParam) {
    // The caret is the selected node; it is compared with the selection after the tree has handled
    // the message.
    HTREEITEM before = (HTREEITEM)::SendMessageA(m_hWnd, TVM_GETNEXTITEM, TVGN_CARET, 0);
    if (m_pNotify) {
        if (message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK || message == WM_RBUTTONDOWN) {
            TVHITTESTINFO hit = {};
            hit.pt.x = GET_X_LPARAM(lParam);
            hit.pt.y = GET_Y_LPARAM(lParam);
            HTREEITEM h = (HTREEITEM)::SendMessageA(m_hWnd, TVM_HITTEST, 0, (LPARAM)&hit);
            // A press on the expand button asks for permission to expand, one elsewhere on a node
            // for permission to select.
            int action = (hit.flags & TVHT_ONITEMBUTTON) ? TREE_ACTION_EXPAND : TREE_ACTION_SELECT;
            // A refusal swallows the message, so the tree neither selects nor expands. Presses
            // that hit no node are let through without asking.
            if (h && !m_pNotify->AllowTreeAction(action, h, this))
                return 0;
        } else if (message == WM_KEYDOWN) {
            // Keys are asked about with the current selection, which can be null; WM_CHAR reaches
            // the tree without a question.
            if (!m_pNotify->AllowTreeAction(TREE_ACTION_KEY, before, this))
                return 0;
        }
    }
    // Above zero while the tree itself handles input; a count and not a flag, so nested input
    // leaves it balanced.
    ++m_nInput;
    LRESULT r = CTreeCtrl::WindowProc(message, wParam, lParam);
    --m_nInput;
    // Handling the input can destroy the window, after which no more messages may be sent to it.
    if (!m_hWnd)
        return r;
    HTREEITEM after = (HTREEITEM)::SendMessageA(m_hWnd, TVM_GETNEXTITEM, TVGN_CARET, 0);
    // Read after the tree has run and then held, so the callbacks below go to one receiver even if
    // the first of them changes m_pNotify.
    IQnTreeCtrlNotify* notify = m_pNotify;
    if (!notify)
        return r;
    if (message == WM_LBUTTONDOWN) {
        TVHITTESTINFO hit = {};
        hit.pt.x = GET_X_LPARAM(lParam);
        hit.pt.y = GET_Y_LPARAM(lParam);
        // Tested again because the press may have scrolled or expanded the tree, moving another
        // node under the same point.
        HTREEITEM h = (HTREEITEM)::SendMessageA(m_hWnd, TVM_HITTEST, 0, (LPARAM)&hit);
        if (h)
            notify->OnTreeItemClick(h, this);
    } else if (message == WM_LBUTTONDBLCLK) {
        // Reports the selected node without a hit test, so it is null when nothing is selected.
        notify->OnTreeItemDbClick(after, this);
    } else if (message == WM_KEYDOWN) {
        notify->OnTreeKeyDown((UINT)wParam, this);
    }
    // Comes after the click or key callback, which may itself have destroyed the window, hence the
    // second check of m_hWnd.
    if (after != before && m_hWnd)
        notify->OnTreeSelChanged(after, before, this);
    return r;
}

LRESULT CQnTreeCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_KEYDOWN:
    case WM_CHAR:
        return UserInput(message, wParam, lParam);
    case TVM_SETITEMHEIGHT:
        // Odd heights are exact only with TVS_NONEVENHEIGHT.
        if (!(GetStyle() & TVS_NONEVENHEIGHT))
            ::SetWindowLongPtrA(m_hWnd, GWL_STYLE, GetStyle() | TVS_NONEVENHEIGHT);
        break;
    case TVM_DELETEITEM: {
        HTREEITEM item = (HTREEITEM)lParam;
        // Gather the subtree first; the objects go once the nodes are gone.
        std::map<HTREEITEM, CQnTreeItem*> keep;
        LRESULT r;
        if (item == TVI_ROOT || !item) {
            // The map is emptied before the tree deletes its nodes, so a lookup made in the
            // meantime finds null and not an object about to be freed.
            keep.swap(m_items);
            m_hHover = nullptr;
            r = CTreeCtrl::WindowProc(message, wParam, lParam);
            // If the tree refused, the nodes still stand and get their objects back.
            if (!r)
                keep.swap(m_items);
        } else {
            // Must come before the base call, since Forget finds the subtree by asking the tree
            // for children.
            Forget(item);
            r = CTreeCtrl::WindowProc(message, wParam, lParam);
        }
        for (auto& entry : keep)
            delete entry.second;
        return r;
    }
    case WM_DESTROY:
        Forget(TVI_ROOT);
        break;
    case TVM_EXPAND: {
        LRESULT r = CTreeCtrl::WindowProc(message, wParam, lParam);
        // Redrawn after the base class has changed the node's state, so the triangle points the
        // right way.
        RedarwItem((HTREEITEM)lParam, FALSE);
        return r;
    }
    case WM_MOUSEMOVE: {
        // Windows sends WM_MOUSELEAVE once per request, so tracking is asked for again after each
        // leave, where m_bTracking is reset.
        if (!m_bTracking) {
            TRACKMOUSEEVENT tme = {sizeof(tme), TME_LEAVE, m_hWnd, 0};
            m_bTracking = ::TrackMouseEvent(&tme);
        }
        TVHITTESTINFO hit = {};
        hit.pt.x = GET_X_LPARAM(lParam);
        hit.pt.y = GET_Y_LPARAM(lParam);
        HTREEITEM h = (HTREEITEM)::SendMessageA(m_hWnd, TVM_HITTEST, 0, (LPARAM)&hit);
        // Only the row left and the row entered are invalidated, and the callback comes once per
        // node entered, not with every mouse move.
        if (h != m_hHover) {
            RedarwItem(m_hHover, FALSE);
            m_hHover = h;
            RedarwItem(h, FALSE);
            if (h && m_pNotify)
                m_pNotify->OnTreeItemHover(h, this);
        }
        break;
    }
    case WM_MOUSELEAVE:
        m_bTracking = FALSE;
        RedarwItem(m_hHover, FALSE);
        m_hHover = nullptr;
        break;
    case WM_ERASEBKGND:
        // Paint fills the whole client area off screen; erasing first would only flicker.
        return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT: {
        PAINTSTRUCT ps = {};
        // WM_PRINTCLIENT brings its own device context in wParam, so BeginPaint and EndPaint
        // belong to WM_PAINT alone.
        HDC dc = message == WM_PAINT ? ::BeginPaint(m_hWnd, &ps) : (HDC)wParam;
        skin::PaintBuffered(dc, m_hWnd, [this](HDC mem, const RECT& client) { Paint(mem, client); });
        if (message == WM_PAINT)
            ::EndPaint(m_hWnd, &ps);
        return 0;
    }
    default:
        break;
    }
    return CTreeCtrl::WindowProc(message, wParam, lParam);
}

// Draws from the first visible node down to the first row starting below the client area, layer by
// layer: highlight, triangle, text, extra text.
void CQnTreeCtrl::Paint(HDC dc, const RECT& client) {
    skin::Fill(dc, client, m_crBk);
    HTREEITEM sel = (HTREEITEM)::SendMessageA(m_hWnd, TVM_GETNEXTITEM, TVGN_CARET, 0);
    int indent = (int)::SendMessageA(m_hWnd, TVM_GETINDENT, 0, 0);
    int itemHeight = (int)::SendMessageA(m_hWnd, TVM_GETITEMHEIGHT, 0, 0);
    for (HTREEITEM h = (HTREEITEM)::SendMessageA(m_hWnd, TVM_GETNEXTITEM, TVGN_FIRSTVISIBLE, 0); h;
         h = (HTREEITEM)::SendMessageA(m_hWnd, TVM_GETNEXTITEM, TVGN_NEXTVISIBLE, (LPARAM)h)) {
        RECT row = {};
        *reinterpret_cast<HTREEITEM*>(&row) = h;
        if (!::SendMessageA(m_hWnd, TVM_GETITEMRECT, FALSE, (LPARAM)&row))
            continue;
        if (row.top >= client.bottom)
            break;
        // The label rectangle leaves out the indentation, so its left edge tells how deep the node
        // sits; only that edge is used.
        RECT label = {};
        *reinterpret_cast<HTREEITEM*>(&label) = h;
        ::SendMessageA(m_hWnd, TVM_GETITEMRECT, TRUE, (LPARAM)&label);
        row.left = client.left;
        row.right = client.right;
        row.bottom = row.top + itemHeight;
        // Selection wins over hover when both fall on the same row.
        if (h == sel) {
            skin::Fill(dc, row, RGB(221, 234, 251));
            RECT bar = {row.left, row.top, row.left + 3, row.bottom};
            skin::Fill(dc, bar, kBlue);
        } else if (h == m_hHover) {
            skin::Fill(dc, row, skin::Mix(m_crBk, RGB(226, 236, 250), 70));
        }
        TVITEMA tvi = {};
        tvi.mask = TVIF_CHILDREN | TVIF_STATE;
        tvi.stateMask = TVIS_EXPANDED;
        tvi.hItem = h;
        ::SendMessageA(m_hWnd, TVM_GETITEMA, 0, (LPARAM)&tvi);
        // Asks for a real child, so a node merely flagged as having children gets no triangle.
        bool hasChildren = ::SendMessageA(m_hWnd, TVM_GETNEXTITEM, TVGN_CHILD, (LPARAM)h) != 0;
        int cy = (row.top + row.bottom) / 2;
        if (hasChildren) {
            // Centres the triangle in the indent step before the label: with label.left 60 and an
            // indent of 20 it sits at 50.
            int cx = label.left - indent / 2;
            bool open = (tvi.state & TVIS_EXPANDED) != 0;
            skin::Triangle(dc, cx, cy, 8, open ? skin::ARROW_DOWN : skin::ARROW_RIGHT, RGB(120, 128, 138));
        }
        CQnTreeItem* item = GetQnItem(h);
        CString text;
        COLORREF colour = RGB(0x44, 0x44, 0x44);
        HFONT font = skin::Font(12);
        if (item) {
            text = item->text;
            // Selection overrides the node's own colour.
            colour = h == sel ? kBlue : item->textColour;
            font = skin::Font((int)item->fontSize, (int)item->fontWeight);
        } else {
            // Without an object the text comes from the tree itself, cut to 255 characters by this
            // buffer.
            char buf[256] = {};
            TVITEMA t = {};
            t.mask = TVIF_TEXT;
            t.hItem = h;
            t.pszText = buf;
            t.cchTextMax = sizeof(buf);
            ::SendMessageA(m_hWnd, TVM_GETITEMA, 0, (LPARAM)&t);
            text = buf;
        }
        RECT t = {label.left + 2, row.top, client.right - 4, row.bottom};
        skin::Text(dc, text, t, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS, colour, font);
        CString extra = item ? item->GetExtraText() : CString();
        if (!extra.IsEmpty()) {
            int w = skin::TextWidth(dc, text, font);
            // With label.left 40 and text 80 wide, the text starts at 42 and the extra at 126. In
            // a client 120 wide the right limit is 116, so the extra is left out.
            RECT e = {t.left + w + 4, row.top, client.right - 4, row.bottom};
            if (e.left < e.right)
                skin::Text(dc, extra, e, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX, RGB(150, 156, 164),
                           skin::Font(12));
        }
    }
}
