// Common controls: thin wrappers over the list view, header, tree view,
// tooltip and image list messages.
#pragma once
#include "afxwin.h"

// Wraps the Windows common controls in classes whose methods mostly pack their arguments into
// wParam and lParam, send one message and cast the reply back. The control classes derive from
// CWnd and declare no data of their own: items, text and selection live in the control window, so
// Create must succeed before the other calls have anything to talk to. CImageList works
// differently, since it owns a handle that enters through Attach, leaves through Detach and is
// destroyed with the object. Richer overloads and the child-notify handlers are declared here and
// defined elsewhere.
class MFCAPI CImageList : public CObject {
public:
    CImageList() : m_hImageList(nullptr) {}
    ~CImageList() override { DeleteImageList(); }
    // Copying is disabled because two objects holding the same handle would both destroy it.
    CImageList(const CImageList&) = delete;
    CImageList& operator=(const CImageList&) = delete;

    HIMAGELIST m_hImageList;
    HIMAGELIST GetSafeHandle() const { return this ? m_hImageList : nullptr; }
    operator HIMAGELIST() const { return GetSafeHandle(); }
    // ImageList_Create runs first and its handle goes to Attach, which turns a null result into
    // FALSE. Attach also refuses while a list is already held, so delete or detach the old list
    // before calling this again.
    BOOL Create(int cx, int cy, UINT flags, int initial, int grow) {
        return Attach(ImageList_Create(cx, cy, flags, initial, grow));
    }
    BOOL Attach(HIMAGELIST h) {
        if (!h || m_hImageList) return FALSE;
        m_hImageList = h;
        return TRUE;
    }
    // The caller takes over the handle and must destroy it; the destructor then finds null and
    // does nothing.
    HIMAGELIST Detach() {
        HIMAGELIST h = m_hImageList;
        m_hImageList = nullptr;
        return h;
    }
    // Detach clears the member before the list is destroyed, so a second call, or the destructor
    // after an explicit call, finds null and returns FALSE without using the old handle again.
    BOOL DeleteImageList() {
        if (!m_hImageList) return FALSE;
        return ImageList_Destroy(Detach());
    }
    int GetImageCount() const { return ImageList_GetImageCount(m_hImageList); }
    // The cast picks the HBITMAP conversion and gives both arms of the conditional one type; a
    // null mask means no mask bitmap. The image list copies the pixels, so both bitmaps still
    // belong to the caller.
    int Add(CBitmap* bitmap, CBitmap* mask) {
        return ImageList_Add(m_hImageList, *bitmap, mask ? (HBITMAP)*mask : nullptr);
    }
    // Derives the mask from a colour instead of a second bitmap: pixels equal to mask become the
    // transparent ones.
    int Add(CBitmap* bitmap, COLORREF mask) { return ImageList_AddMasked(m_hImageList, *bitmap, mask); }
    int Add(HICON icon) { return ImageList_AddIcon(m_hImageList, icon); }
    BOOL Replace(int i, CBitmap* bitmap, CBitmap* mask) {
        return ImageList_Replace(m_hImageList, i, *bitmap, mask ? (HBITMAP)*mask : nullptr);
    }
    // Images after i move down by one, so indexes stored in items go stale. Passing -1 removes all
    // images.
    BOOL Remove(int i) { return ImageList_Remove(m_hImageList, i); }
    BOOL Draw(CDC* dc, int i, POINT p, UINT style) { return ImageList_Draw(m_hImageList, i, *dc, p.x, p.y, style); }
    COLORREF SetBkColor(COLORREF c) { return ImageList_SetBkColor(m_hImageList, c); }
    BOOL GetImageInfo(int i, IMAGEINFO* info) const { return ImageList_GetImageInfo(m_hImageList, i, info); }
    BOOL SetImageCount(UINT n) { return ImageList_SetImageCount(m_hImageList, n); }
};

class MFCAPI CHeaderCtrl : public CWnd {
    DECLARE_DYNAMIC(CHeaderCtrl)
public:
    BOOL Create(DWORD style, const RECT& r, CWnd* parent, UINT id) {
        return CWnd::Create(WC_HEADERA, nullptr, style, r, parent, id);
    }
    int GetItemCount() const { return (int)SendMessage(HDM_GETITEMCOUNT); }
    // The caller fills item->mask first, because it tells the control which fields to return; for
    // text, pszText and cchTextMax must describe a buffer as well.
    BOOL GetItem(int i, HDITEMA* item) const { return (BOOL)SendMessage(HDM_GETITEMA, i, (LPARAM)item); }
    BOOL SetItem(int i, HDITEMA* item) { return (BOOL)SendMessage(HDM_SETITEMA, i, (LPARAM)item); }
    int InsertItem(int i, HDITEMA* item) { return (int)SendMessage(HDM_INSERTITEMA, i, (LPARAM)item); }
    BOOL DeleteItem(int i) { return (BOOL)SendMessage(HDM_DELETEITEM, i); }
    BOOL GetItemRect(int i, LPRECT r) const { return (BOOL)SendMessage(HDM_GETITEMRECT, i, (LPARAM)r); }
    // Moves no window: the control works out its own position inside the caller's rectangle,
    // writes it to the WINDOWPOS and shrinks the rectangle by the header's height. The caller then
    // applies both.
    BOOL Layout(HDLAYOUT* layout) { return (BOOL)SendMessage(HDM_LAYOUT, 0, (LPARAM)layout); }
    int HitTest(HDHITTESTINFO* info) { return (int)SendMessage(HDM_HITTEST, 0, (LPARAM)info); }
    // Order counts columns from left to right as shown, while an index stays with its column when
    // the user drags it. If column 2 has been dragged to the front, OrderToIndex(0) returns 2.
    int OrderToIndex(int order) const { return (int)SendMessage(HDM_ORDERTOINDEX, order); }
    BOOL GetOrderArray(LPINT out, int n) const { return (BOOL)SendMessage(HDM_GETORDERARRAY, n, (LPARAM)out); }
    BOOL SetOrderArray(int n, LPINT order) { return (BOOL)SendMessage(HDM_SETORDERARRAY, n, (LPARAM)order); }
    CImageList* SetImageList(CImageList* list);
    virtual void DrawItem(LPDRAWITEMSTRUCT) {}
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
};

class MFCAPI CListCtrl : public CWnd {
    DECLARE_DYNAMIC(CListCtrl)
public:
    BOOL Create(DWORD style, const RECT& r, CWnd* parent, UINT id) {
        return CWnd::Create(WC_LISTVIEWA, nullptr, style, r, parent, id);
    }
    // WS_CHILD is added here, so callers may leave it out. The using-declaration below keeps
    // CWnd's own CreateEx overloads visible, which this one would otherwise hide.
    BOOL CreateEx(DWORD exStyle, DWORD style, const RECT& r, CWnd* parent, UINT id) {
        return CWnd::CreateEx(exStyle, WC_LISTVIEWA, nullptr, style | WS_CHILD, r, parent, id);
    }
    using CWnd::CreateEx;

    // Columns.
    int InsertColumn(int col, const LVCOLUMNA* c) { return (int)SendMessage(LVM_INSERTCOLUMNA, col, (LPARAM)c); }
    int InsertColumn(int col, LPCSTR heading, int format = LVCFMT_LEFT, int width = -1, int subItem = -1);
    BOOL DeleteColumn(int col) { return (BOOL)SendMessage(LVM_DELETECOLUMN, col); }
    BOOL GetColumn(int col, LVCOLUMNA* c) const { return (BOOL)SendMessage(LVM_GETCOLUMNA, col, (LPARAM)c); }
    BOOL SetColumn(int col, const LVCOLUMNA* c) { return (BOOL)SendMessage(LVM_SETCOLUMNA, col, (LPARAM)c); }
    int GetColumnWidth(int col) const { return (int)SendMessage(LVM_GETCOLUMNWIDTH, col); }
    // The width travels in the low word, so a special value such as LVSCW_AUTOSIZE (-1) is sent as
    // 0xFFFF.
    BOOL SetColumnWidth(int col, int cx) { return (BOOL)SendMessage(LVM_SETCOLUMNWIDTH, col, MAKELPARAM(cx, 0)); }
    BOOL GetColumnOrderArray(LPINT out, int n = -1);
    BOOL SetColumnOrderArray(int n, LPINT order) { return (BOOL)SendMessage(LVM_SETCOLUMNORDERARRAY, n, (LPARAM)order); }
    // The control is asked for its header's handle on each call, so no header pointer is cached
    // here that could go stale.
    CHeaderCtrl* GetHeaderCtrl() const {
        return static_cast<CHeaderCtrl*>(CWnd::FromHandle((HWND)SendMessage(LVM_GETHEADER)));
    }

    // Items.
    int GetItemCount() const { return (int)SendMessage(LVM_GETITEMCOUNT); }
    int InsertItem(const LVITEMA* item) { return (int)SendMessage(LVM_INSERTITEMA, 0, (LPARAM)item); }
    int InsertItem(int i, LPCSTR text);
    int InsertItem(int i, LPCSTR text, int image);
    int InsertItem(UINT mask, int i, LPCSTR text, UINT state, UINT stateMask, int image, LPARAM lParam);
    BOOL DeleteItem(int i) { return (BOOL)SendMessage(LVM_DELETEITEM, i); }
    BOOL DeleteAllItems() { return (BOOL)SendMessage(LVM_DELETEALLITEMS); }
    // The row and column are read from iItem and iSubItem inside the structure, which is why
    // wParam is 0. Set mask before calling.
    BOOL GetItem(LVITEMA* item) const { return (BOOL)SendMessage(LVM_GETITEMA, 0, (LPARAM)item); }
    BOOL SetItem(const LVITEMA* item) { return (BOOL)SendMessage(LVM_SETITEMA, 0, (LPARAM)item); }
    BOOL SetItem(int i, int sub, UINT mask, LPCSTR text, int image, UINT state, UINT stateMask, LPARAM lParam);
    CString GetItemText(int i, int sub) const;
    int GetItemText(int i, int sub, LPSTR buf, int len) const;
    BOOL SetItemText(int i, int sub, LPCSTR text);
    DWORD_PTR GetItemData(int i) const;
    BOOL SetItemData(int i, DWORD_PTR data);
    UINT GetItemState(int i, UINT mask) const { return (UINT)SendMessage(LVM_GETITEMSTATE, i, mask); }
    BOOL SetItemState(int i, UINT state, UINT mask);
    // The control changes just the bits named in item->stateMask. An index of -1 applies the
    // change to all items.
    BOOL SetItemState(int i, LVITEMA* item) { return (BOOL)SendMessage(LVM_SETITEMSTATE, i, (LPARAM)item); }
    BOOL SetItemCount(int n) { return (BOOL)SendMessage(LVM_SETITEMCOUNT, n); }
    // The flags go in lParam and matter to a virtual (LVS_OWNERDATA) list; the default keeps the
    // control from repainting everything when the count changes.
    BOOL SetItemCountEx(int n, DWORD flags = LVSICF_NOINVALIDATEALL) {
        return (BOOL)SendMessage(LVM_SETITEMCOUNT, n, flags);
    }
    // The rectangle doubles as input: the message reads the wanted part, such as LVIR_BOUNDS, from
    // left and then overwrites all four fields with the result.
    BOOL GetItemRect(int i, LPRECT r, UINT code) const {
        r->left = (LONG)code;
        return (BOOL)SendMessage(LVM_GETITEMRECT, i, (LPARAM)r);
    }
    // Same scheme as GetItemRect, with two inputs: top carries the one-based subitem index and
    // left the wanted part. Both must be set before sending, and any earlier contents of r are
    // lost.
    BOOL GetSubItemRect(int i, int sub, int area, CRect& r) const {
        r.top = sub;
        r.left = area;
        return (BOOL)SendMessage(LVM_GETSUBITEMRECT, i, (LPARAM)(LPRECT)r);
    }
    BOOL GetItemPosition(int i, LPPOINT p) const { return (BOOL)SendMessage(LVM_GETITEMPOSITION, i, (LPARAM)p); }
    int HitTest(LVHITTESTINFO* info) const { return (int)SendMessage(LVM_HITTEST, 0, (LPARAM)info); }
    int HitTest(CPoint p, UINT* flags = nullptr) const;
    int SubItemHitTest(LVHITTESTINFO* info) { return (int)SendMessage(LVM_SUBITEMHITTEST, 0, (LPARAM)info); }
    // The search begins after item i, so -1 starts at the first item and a result of -1 means
    // there is no further match.
    int GetNextItem(int i, int flags) const { return (int)SendMessage(LVM_GETNEXTITEM, i, MAKELPARAM(flags, 0)); }
    // A position is the item index plus one, so that item 0 differs from a null position. With
    // nothing selected, GetNextItem gives -1 and the result is 1 - 1 = 0, which ends the caller's
    // loop.
    POSITION GetFirstSelectedItemPosition() const {
        return (POSITION)(INT_PTR)(1 + GetNextItem(-1, LVNI_SELECTED));
    }
    // Returns the item pos stands for and moves pos to the next selected one. With items 2 and 5
    // selected, pos starts at 3; the first call returns 2 and sets pos to 6, the second returns 5
    // and sets pos to 0. Do not call it with a null pos.
    int GetNextSelectedItem(POSITION& pos) const {
        int i = (int)(INT_PTR)pos - 1;
        pos = (POSITION)(INT_PTR)(1 + GetNextItem(i, LVNI_SELECTED));
        return i;
    }
    UINT GetSelectedCount() const { return (UINT)SendMessage(LVM_GETSELECTEDCOUNT); }
    int GetSelectionMark() const { return (int)SendMessage(LVM_GETSELECTIONMARK); }
    int SetSelectionMark(int i) { return (int)SendMessage(LVM_SETSELECTIONMARK, 0, i); }
    BOOL EnsureVisible(int i, BOOL partialOk) { return (BOOL)SendMessage(LVM_ENSUREVISIBLE, i, partialOk); }
    int GetTopIndex() const { return (int)SendMessage(LVM_GETTOPINDEX); }
    int GetCountPerPage() const { return (int)SendMessage(LVM_GETCOUNTPERPAGE); }
    BOOL Scroll(CSize s) { return (BOOL)SendMessage(LVM_SCROLL, s.cx, s.cy); }
    BOOL RedrawItems(int first, int last) { return (BOOL)SendMessage(LVM_REDRAWITEMS, first, last); }
    BOOL Update(int i) { return (BOOL)SendMessage(LVM_UPDATE, i); }
    // The callback receives the lParam values of two items, not their indexes, so each item needs
    // distinct, meaningful item data before sorting. The data argument reaches the callback as its
    // third parameter.
    BOOL SortItems(PFNLVCOMPARE compare, DWORD_PTR data) {
        return (BOOL)SendMessage(LVM_SORTITEMS, data, (LPARAM)compare);
    }
    int GetStringWidth(LPCSTR s) const { return (int)SendMessage(LVM_GETSTRINGWIDTHA, 0, (LPARAM)s); }

    // Looks.
    DWORD GetExtendedStyle() const { return (DWORD)SendMessage(LVM_GETEXTENDEDLISTVIEWSTYLE); }
    // The zero wParam means no mask, so the whole extended style is replaced. To add one bit,
    // combine it with GetExtendedStyle() first.
    DWORD SetExtendedStyle(DWORD ex) { return (DWORD)SendMessage(LVM_SETEXTENDEDLISTVIEWSTYLE, 0, ex); }
    COLORREF GetBkColor() const { return (COLORREF)SendMessage(LVM_GETBKCOLOR); }
    BOOL SetBkColor(COLORREF c) { return (BOOL)SendMessage(LVM_SETBKCOLOR, 0, c); }
    BOOL SetTextColor(COLORREF c) { return (BOOL)SendMessage(LVM_SETTEXTCOLOR, 0, c); }
    BOOL SetTextBkColor(COLORREF c) { return (BOOL)SendMessage(LVM_SETTEXTBKCOLOR, 0, c); }
    // A list view destroys its image lists along with itself unless it has LVS_SHAREIMAGELISTS, so
    // decide whether the control or the CImageList is to own the handle.
    CImageList* SetImageList(CImageList* list, int kind);
    HIMAGELIST GetImageList(int kind) const { return (HIMAGELIST)SendMessage(LVM_GETIMAGELIST, kind); }
    DWORD SetHoverTime(DWORD ms = (DWORD)-1) { return (DWORD)SendMessage(LVM_SETHOVERTIME, 0, ms); }

    // Draws nothing by default; an owner-drawn list needs a derived class that overrides it.
    virtual void DrawItem(LPDRAWITEMSTRUCT) {}
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
};

class MFCAPI CTreeCtrl : public CWnd {
    DECLARE_DYNAMIC(CTreeCtrl)
public:
    BOOL Create(DWORD style, const RECT& r, CWnd* parent, UINT id) {
        return CWnd::Create(WC_TREEVIEWA, nullptr, style, r, parent, id);
    }
    HTREEITEM InsertItem(LPTVINSERTSTRUCTA is) { return (HTREEITEM)SendMessage(TVM_INSERTITEMA, 0, (LPARAM)is); }
    HTREEITEM InsertItem(LPCSTR text, HTREEITEM parent = TVI_ROOT, HTREEITEM after = TVI_LAST);
    HTREEITEM InsertItem(LPCSTR text, int image, int selImage, HTREEITEM parent = TVI_ROOT, HTREEITEM after = TVI_LAST);
    HTREEITEM InsertItem(UINT mask, LPCSTR text, int image, int selImage, UINT state, UINT stateMask, LPARAM lParam,
                         HTREEITEM parent, HTREEITEM after);
    BOOL DeleteItem(HTREEITEM h) { return (BOOL)SendMessage(TVM_DELETEITEM, 0, (LPARAM)h); }
    // Deleting TVI_ROOT removes the whole tree, as deleting an item also deletes its children.
    BOOL DeleteAllItems() { return (BOOL)SendMessage(TVM_DELETEITEM, 0, (LPARAM)TVI_ROOT); }
    BOOL Expand(HTREEITEM h, UINT code) { return (BOOL)SendMessage(TVM_EXPAND, code, (LPARAM)h); }
    // The navigation getters below all go through this one message, with code choosing the
    // relation. The root, caret, first-visible and drop-target lookups concern the whole tree, so
    // they pass a null item. A null result means there is no such item.
    HTREEITEM GetNextItem(HTREEITEM h, UINT code) const { return (HTREEITEM)SendMessage(TVM_GETNEXTITEM, code, (LPARAM)h); }
    HTREEITEM GetChildItem(HTREEITEM h) const { return GetNextItem(h, TVGN_CHILD); }
    HTREEITEM GetNextSiblingItem(HTREEITEM h) const { return GetNextItem(h, TVGN_NEXT); }
    HTREEITEM GetPrevSiblingItem(HTREEITEM h) const { return GetNextItem(h, TVGN_PREVIOUS); }
    HTREEITEM GetParentItem(HTREEITEM h) const { return GetNextItem(h, TVGN_PARENT); }
    HTREEITEM GetRootItem() const { return GetNextItem(nullptr, TVGN_ROOT); }
    HTREEITEM GetSelectedItem() const { return GetNextItem(nullptr, TVGN_CARET); }
    HTREEITEM GetFirstVisibleItem() const { return GetNextItem(nullptr, TVGN_FIRSTVISIBLE); }
    HTREEITEM GetNextVisibleItem(HTREEITEM h) const { return GetNextItem(h, TVGN_NEXTVISIBLE); }
    HTREEITEM GetPrevVisibleItem(HTREEITEM h) const { return GetNextItem(h, TVGN_PREVIOUSVISIBLE); }
    HTREEITEM GetDropHilightItem() const { return GetNextItem(nullptr, TVGN_DROPHILITE); }
    // Uses the same TVGN codes as GetNextItem, so each wrapper below sets what the matching getter
    // reads. A null item with TVGN_DROPHILITE clears the drop highlight.
    BOOL Select(HTREEITEM h, UINT code) { return (BOOL)SendMessage(TVM_SELECTITEM, code, (LPARAM)h); }
    BOOL SelectItem(HTREEITEM h) { return Select(h, TVGN_CARET); }
    BOOL SelectSetFirstVisible(HTREEITEM h) { return Select(h, TVGN_FIRSTVISIBLE); }
    BOOL SelectDropTarget(HTREEITEM h) { return Select(h, TVGN_DROPHILITE); }
    BOOL GetItem(TVITEMA* item) const { return (BOOL)SendMessage(TVM_GETITEMA, 0, (LPARAM)item); }
    BOOL SetItem(TVITEMA* item) { return (BOOL)SendMessage(TVM_SETITEMA, 0, (LPARAM)item); }
    CString GetItemText(HTREEITEM h) const;
    BOOL SetItemText(HTREEITEM h, LPCSTR text);
    DWORD_PTR GetItemData(HTREEITEM h) const;
    BOOL SetItemData(HTREEITEM h, DWORD_PTR data);
    UINT GetItemState(HTREEITEM h, UINT mask) const {
        return (UINT)SendMessage(TVM_GETITEMSTATE, (WPARAM)h, mask);
    }
    BOOL SetItemState(HTREEITEM h, UINT state, UINT mask);
    BOOL GetItemImage(HTREEITEM h, int& image, int& selImage) const;
    BOOL SetItemImage(HTREEITEM h, int image, int selImage);
    // The item handle is written over the start of the rectangle, where the control reads it
    // before storing the result there. The caller's rectangle therefore needs no setup.
    BOOL GetItemRect(HTREEITEM h, LPRECT r, BOOL textOnly) const {
        *(HTREEITEM*)r = h;
        return (BOOL)SendMessage(TVM_GETITEMRECT, textOnly, (LPARAM)r);
    }
    // Looks for an inserted child, so an item that merely shows an expand button through cChildren
    // still gives FALSE.
    BOOL ItemHasChildren(HTREEITEM h) const { return GetChildItem(h) != nullptr; }
    HTREEITEM HitTest(TVHITTESTINFO* info) const { return (HTREEITEM)SendMessage(TVM_HITTEST, 0, (LPARAM)info); }
    HTREEITEM HitTest(CPoint p, UINT* flags = nullptr) const;
    UINT GetCount() const { return (UINT)SendMessage(TVM_GETCOUNT); }
    UINT GetVisibleCount() const { return (UINT)SendMessage(TVM_GETVISIBLECOUNT); }
    SHORT GetItemHeight() const { return (SHORT)SendMessage(TVM_GETITEMHEIGHT); }
    SHORT SetItemHeight(SHORT h) { return (SHORT)SendMessage(TVM_SETITEMHEIGHT, h); }
    UINT GetIndent() const { return (UINT)SendMessage(TVM_GETINDENT); }
    void SetIndent(UINT n) { SendMessage(TVM_SETINDENT, n); }
    COLORREF SetBkColor(COLORREF c) { return (COLORREF)SendMessage(TVM_SETBKCOLOR, 0, c); }
    COLORREF SetTextColor(COLORREF c) { return (COLORREF)SendMessage(TVM_SETTEXTCOLOR, 0, c); }
    COLORREF SetLineColor(COLORREF c) { return (COLORREF)SendMessage(TVM_SETLINECOLOR, 0, c); }
    // A tree view does not destroy its image lists, so the list must outlive its use by the
    // control and be freed by its owner.
    CImageList* SetImageList(CImageList* list, int kind);
    BOOL EnsureVisible(HTREEITEM h) { return (BOOL)SendMessage(TVM_ENSUREVISIBLE, 0, (LPARAM)h); }
    BOOL SortChildren(HTREEITEM h) { return (BOOL)SendMessage(TVM_SORTCHILDREN, 0, (LPARAM)h); }
    BOOL GetCheck(HTREEITEM h) const { return ((GetItemState(h, TVIS_STATEIMAGEMASK) >> 12) - 1) > 0; }
    // The check box is a state image: 1 is unchecked and 2 is checked. The index sits in bits 12
    // to 15, so checking sends 0x2000 and unchecking 0x1000, and the mask leaves the other state
    // bits alone.
    BOOL SetCheck(HTREEITEM h, BOOL check = TRUE) {
        return SetItemState(h, INDEXTOSTATEIMAGEMASK(check ? 2 : 1), TVIS_STATEIMAGEMASK);
    }
};

class MFCAPI CToolTipCtrl : public CWnd {
    DECLARE_DYNAMIC(CToolTipCtrl)
public:
    BOOL Create(CWnd* parent, DWORD style = 0);
    // The default text is the callback marker, which makes the tooltip ask for its text by
    // notification each time it is about to show.
    BOOL AddTool(CWnd* wnd, LPCSTR text = LPSTR_TEXTCALLBACKA, LPCRECT r = nullptr, UINT_PTR id = 0);
    void DelTool(CWnd* wnd, UINT_PTR id = 0);
    void UpdateTipText(LPCSTR text, CWnd* wnd, UINT_PTR id = 0);
    void SetToolRect(CWnd* wnd, UINT_PTR id, LPCRECT r);
    void Activate(BOOL on) { SendMessage(TTM_ACTIVATE, on); }
    // For tools that do not let the tooltip subclass their window, the mouse messages must be
    // passed on here, or the tooltip does not notice the pointer.
    void RelayEvent(LPMSG msg) { SendMessage(TTM_RELAYEVENT, 0, (LPARAM)msg); }
    // TTDT_AUTOMATIC derives the initial, autopop and reshow delays from this one value; the
    // two-argument overload sets one of them.
    void SetDelayTime(UINT ms) { SendMessage(TTM_SETDELAYTIME, TTDT_AUTOMATIC, ms); }
    void SetDelayTime(DWORD which, int ms) { SendMessage(TTM_SETDELAYTIME, which, ms); }
    // Setting a width is also what allows a tip to break into several lines; -1 removes the limit.
    int SetMaxTipWidth(int w) { return (int)SendMessage(TTM_SETMAXTIPWIDTH, 0, w); }
    // The tooltip takes its colours in wParam, unlike the list and tree view setters, which use
    // lParam.
    void SetTipBkColor(COLORREF c) { SendMessage(TTM_SETTIPBKCOLOR, c); }
    void SetTipTextColor(COLORREF c) { SendMessage(TTM_SETTIPTEXTCOLOR, c); }
    void Pop() { SendMessage(TTM_POP); }
    int GetToolCount() const { return (int)SendMessage(TTM_GETTOOLCOUNT); }

private:
    void FillTool(TTTOOLINFOA& ti, CWnd* wnd, UINT_PTR id) const;
};

class MFCAPI CProgressCtrl : public CWnd {
    DECLARE_DYNAMIC(CProgressCtrl)
public:
    BOOL Create(DWORD style, const RECT& r, CWnd* parent, UINT id) {
        return CWnd::Create(PROGRESS_CLASSA, nullptr, style, r, parent, id);
    }
    // The 32-bit message keeps bounds that would not fit in 16 bits, such as 100000.
    void SetRange(int lower, int upper) { SendMessage(PBM_SETRANGE32, lower, upper); }
    int SetPos(int pos) { return (int)SendMessage(PBM_SETPOS, pos); }
    int GetPos() const { return (int)SendMessage(PBM_GETPOS); }
    // Advances by the amount given to SetStep and starts again from the low end once the range is
    // passed. Returns the previous position, as SetPos does.
    int StepIt() { return (int)SendMessage(PBM_STEPIT); }
    int SetStep(int step) { return (int)SendMessage(PBM_SETSTEP, step); }
};
