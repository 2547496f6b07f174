// Common controls: the wrappers that take more than one line.
#include "afxcmn.h"

// Turns method calls on header, list, tree and tooltip controls into the window messages those
// controls understand. A typical method zeroes a Win32 structure, fills in its arguments, sets
// mask bits for the fields that count, and sends it; the shorter insert overloads funnel into the
// one that takes a full mask. The controls own the item data, so nothing about items is cached
// here. Image list setters return the previous list through a small per-thread pool of temporary
// objects, and owner-draw messages for headers and lists arrive through OnChildNotify and go on to
// DrawItem.
IMPLEMENT_DYNAMIC(CHeaderCtrl, CWnd)
IMPLEMENT_DYNAMIC(CListCtrl, CWnd)
IMPLEMENT_DYNAMIC(CTreeCtrl, CWnd)
IMPLEMENT_DYNAMIC(CToolTipCtrl, CWnd)
IMPLEMENT_DYNAMIC(CProgressCtrl, CWnd)

namespace {
// A temporary image list object for a handle a control returns.
CImageList* TempImageList(HIMAGELIST h) {
    if (!h) return nullptr;
    // Four wrappers per thread are used in rotation, so the caller frees nothing but must not keep
    // the pointer: the fifth call on a thread reuses the object handed out by the first.
    thread_local CImageList* slot[4] = {};
    thread_local int next = 0;
    // A reference to the slot, so that the object created on first use is stored in the pool.
    // Masking with 3 turns the counter into 0, 1, 2, 3, 0 and so on.
    CImageList*& l = slot[next++ & 3];
    if (!l) l = new CImageList;
    // The wrapper lets go of its earlier handle before taking the new one, since that image list
    // is not the pool's to destroy.
    l->Detach();
    l->Attach(h);
    return l;
}
}  // namespace

// The message answers with the list that was set before, which is what the caller gets; null means
// there was none.
CImageList* CHeaderCtrl::SetImageList(CImageList* list) {
    return TempImageList((HIMAGELIST)SendMessage(HDM_SETIMAGELIST, 0, (LPARAM)list->GetSafeHandle()));
}

// The parent's WM_DRAWITEM ends up here, so a derived class only has to override DrawItem.
// Returning TRUE marks the message as handled, and *pResult carries the answer for the sender when
// one is wanted.
BOOL CHeaderCtrl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    if (message != WM_DRAWITEM) return CWnd::OnChildNotify(message, wParam, lParam, pResult);
    DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
    if (pResult) *pResult = TRUE;
    return TRUE;
}

// ---------------------------------------------------------------------------
// CListCtrl

int CListCtrl::InsertColumn(int col, LPCSTR heading, int format, int width, int subItem) {
    LVCOLUMNA c = {};
    c.mask = LVCF_TEXT | LVCF_FMT;
    c.fmt = format;
    c.pszText = const_cast<LPSTR>(heading);
    // A width of -1 means "not given": the mask bit stays off and the control ignores cx. The same
    // convention holds for subItem below.
    if (width != -1) {
        c.mask |= LVCF_WIDTH;
        c.cx = width;
    }
    if (subItem != -1) {
        c.mask |= LVCF_SUBITEM;
        c.iSubItem = subItem;
    }
    return InsertColumn(col, &c);
}

BOOL CListCtrl::GetColumnOrderArray(LPINT out, int n) {
    // A negative count asks for all columns, taken from the header control, or 0 when there is no
    // header. The caller's array must have room for that many entries.
    if (n < 0) n = GetHeaderCtrl() ? GetHeaderCtrl()->GetItemCount() : 0;
    return (BOOL)SendMessage(LVM_GETCOLUMNORDERARRAY, n, (LPARAM)out);
}

int CListCtrl::InsertItem(int i, LPCSTR text) { return InsertItem(LVIF_TEXT, i, text, 0, 0, 0, 0); }

int CListCtrl::InsertItem(int i, LPCSTR text, int image) {
    return InsertItem(LVIF_TEXT | LVIF_IMAGE, i, text, 0, 0, image, 0);
}

// The fields are all copied, but the control reads only those named in mask; this is why the short
// overloads can pass zeros for the rest. The result is the new item's index, or -1 on failure, and
// in a sorted list it can differ from i.
int CListCtrl::InsertItem(UINT mask, int i, LPCSTR text, UINT state, UINT stateMask, int image, LPARAM lParam) {
    LVITEMA item = {};
    item.mask = mask;
    item.iItem = i;
    item.pszText = const_cast<LPSTR>(text);
    item.state = state;
    item.stateMask = stateMask;
    item.iImage = image;
    item.lParam = lParam;
    return InsertItem(&item);
}

BOOL CListCtrl::SetItem(int i, int sub, UINT mask, LPCSTR text, int image, UINT state, UINT stateMask,
                        LPARAM lParam) {
    LVITEMA item = {};
    item.mask = mask;
    item.iItem = i;
    item.iSubItem = sub;
    item.pszText = const_cast<LPSTR>(text);
    item.iImage = image;
    item.state = state;
    item.stateMask = stateMask;
    item.lParam = lParam;
    return SetItem(&item);
}

// This message takes the item index in wParam and needs no mask. It returns the number of
// characters copied, without the terminator.
int CListCtrl::GetItemText(int i, int sub, LPSTR buf, int len) const {
    LVITEMA item = {};
    item.iSubItem = sub;
    item.pszText = buf;
    item.cchTextMax = len;
    return (int)SendMessage(LVM_GETITEMTEXTA, i, (LPARAM)&item);
}

CString CListCtrl::GetItemText(int i, int sub) const {
    // Grow until the text fits.
    for (int len = 256;; len *= 2) {
        CString s;
        int got = GetItemText(i, sub, s.GetBuffer(len), len);
        // The length is passed explicitly, so a failed or empty read yields an empty string
        // whatever the buffer holds.
        s.ReleaseBuffer(got > 0 ? got : 0);
        // A completely filled buffer may mean the text was cut. With len = 256, a result of 254 is
        // accepted, but 255 triggers another round at 512, even if the text is exactly that long.
        // Growth ends at 1 << 20, where the text is returned as it is.
        if (got < len - 1 || len >= (1 << 20)) return s;
    }
}

BOOL CListCtrl::SetItemText(int i, int sub, LPCSTR text) {
    LVITEMA item = {};
    item.iSubItem = sub;
    item.pszText = const_cast<LPSTR>(text);
    return (BOOL)SendMessage(LVM_SETITEMTEXTA, i, (LPARAM)&item);
}

// A failed lookup returns 0, which looks the same as an item whose stored value is 0.
DWORD_PTR CListCtrl::GetItemData(int i) const {
    LVITEMA item = {};
    item.mask = LVIF_PARAM;
    item.iItem = i;
    return GetItem(&item) ? (DWORD_PTR)item.lParam : 0;
}

BOOL CListCtrl::SetItemData(int i, DWORD_PTR data) {
    return SetItem(i, 0, LVIF_PARAM, nullptr, 0, 0, 0, (LPARAM)data);
}

// Only the state bits set in mask change. An index of -1 applies the change to every item.
BOOL CListCtrl::SetItemState(int i, UINT state, UINT mask) {
    LVITEMA item = {};
    item.state = state;
    item.stateMask = mask;
    return (BOOL)SendMessage(LVM_SETITEMSTATE, i, (LPARAM)&item);
}

// Returns the index of the item under p, or -1 if there is none. The flags tell which part was hit
// and may be left out by passing null; p is in client coordinates.
int CListCtrl::HitTest(CPoint p, UINT* flags) const {
    LVHITTESTINFO info = {};
    info.pt = p;
    int i = HitTest(&info);
    if (flags) *flags = info.flags;
    return i;
}

CImageList* CListCtrl::SetImageList(CImageList* list, int kind) {
    return TempImageList((HIMAGELIST)SendMessage(LVM_SETIMAGELIST, kind, (LPARAM)list->GetSafeHandle()));
}

BOOL CListCtrl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    if (message != WM_DRAWITEM) return CWnd::OnChildNotify(message, wParam, lParam, pResult);
    DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
    if (pResult) *pResult = TRUE;
    return TRUE;
}

// ---------------------------------------------------------------------------
// CTreeCtrl

HTREEITEM CTreeCtrl::InsertItem(LPCSTR text, HTREEITEM parent, HTREEITEM after) {
    return InsertItem(TVIF_TEXT, text, 0, 0, 0, 0, 0, parent, after);
}

HTREEITEM CTreeCtrl::InsertItem(LPCSTR text, int image, int selImage, HTREEITEM parent, HTREEITEM after) {
    return InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE, text, image, selImage, 0, 0, 0, parent, after);
}

// Position comes from parent and after, which the control reads regardless of mask; mask governs
// only the fields inside is.item.
HTREEITEM CTreeCtrl::InsertItem(UINT mask, LPCSTR text, int image, int selImage, UINT state, UINT stateMask,
                                LPARAM lParam, HTREEITEM parent, HTREEITEM after) {
    TVINSERTSTRUCTA is = {};
    is.hParent = parent;
    is.hInsertAfter = after;
    is.item.mask = mask;
    is.item.pszText = const_cast<LPSTR>(text);
    is.item.iImage = image;
    is.item.iSelectedImage = selImage;
    is.item.state = state;
    is.item.stateMask = stateMask;
    is.item.lParam = lParam;
    return InsertItem(&is);
}

CString CTreeCtrl::GetItemText(HTREEITEM h) const {
    for (int len = 256;; len *= 2) {
        CString s;
        TVITEMA item = {};
        item.hItem = h;
        item.mask = TVIF_TEXT;
        item.pszText = s.GetBuffer(len);
        item.cchTextMax = len;
        BOOL ok = GetItem(&item);
        // Unlike the list control's text message, this request reports only success, so the length
        // is found by scanning for the terminator.
        s.ReleaseBuffer();
        if (!ok) return CString();
        // The doubling rule is the same as for list items: a string that fills the buffer is read
        // again with twice the room.
        if (s.GetLength() < len - 1 || len >= (1 << 20)) return s;
    }
}

BOOL CTreeCtrl::SetItemText(HTREEITEM h, LPCSTR text) {
    TVITEMA item = {};
    item.hItem = h;
    item.mask = TVIF_TEXT;
    item.pszText = const_cast<LPSTR>(text);
    return SetItem(&item);
}

DWORD_PTR CTreeCtrl::GetItemData(HTREEITEM h) const {
    TVITEMA item = {};
    item.hItem = h;
    item.mask = TVIF_PARAM;
    return GetItem(&item) ? (DWORD_PTR)item.lParam : 0;
}

BOOL CTreeCtrl::SetItemData(HTREEITEM h, DWORD_PTR data) {
    TVITEMA item = {};
    item.hItem = h;
    item.mask = TVIF_PARAM;
    item.lParam = (LPARAM)data;
    return SetItem(&item);
}

// The mask parameter selects state bits, while TVIF_STATE tells the control that the state field
// is in use at all; both are needed for a change.
BOOL CTreeCtrl::SetItemState(HTREEITEM h, UINT state, UINT mask) {
    TVITEMA item = {};
    item.hItem = h;
    item.mask = TVIF_STATE;
    item.state = state;
    item.stateMask = mask;
    return SetItem(&item);
}

// On failure both output arguments keep their old values.
BOOL CTreeCtrl::GetItemImage(HTREEITEM h, int& image, int& selImage) const {
    TVITEMA item = {};
    item.hItem = h;
    item.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    if (!GetItem(&item)) return FALSE;
    image = item.iImage;
    selImage = item.iSelectedImage;
    return TRUE;
}

BOOL CTreeCtrl::SetItemImage(HTREEITEM h, int image, int selImage) {
    TVITEMA item = {};
    item.hItem = h;
    item.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    item.iImage = image;
    item.iSelectedImage = selImage;
    return SetItem(&item);
}

HTREEITEM CTreeCtrl::HitTest(CPoint p, UINT* flags) const {
    TVHITTESTINFO info = {};
    info.pt = p;
    HTREEITEM h = HitTest(&info);
    if (flags) *flags = info.flags;
    return h;
}

CImageList* CTreeCtrl::SetImageList(CImageList* list, int kind) {
    return TempImageList((HIMAGELIST)SendMessage(TVM_SETIMAGELIST, kind, (LPARAM)list->GetSafeHandle()));
}

// ---------------------------------------------------------------------------
// CToolTipCtrl

BOOL CToolTipCtrl::Create(CWnd* parent, DWORD style) {
    // TTS_NOPREFIX keeps ampersands in tip texts from being stripped as accelerator marks.
    return CWnd::CreateEx(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_NOPREFIX | style, CW_USEDEFAULT,
                          CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, parent->GetSafeHwnd(), nullptr);
}

// Builds the identity by which the control finds a tool, so adding, updating and deleting must use
// the same wnd and id. An id of 0 makes the whole window the tool, identified by its handle; any
// other id names a rectangle inside the window. TTF_SUBCLASS lets the tooltip watch the window's
// mouse messages itself, so no relaying is needed.
void CToolTipCtrl::FillTool(TTTOOLINFOA& ti, CWnd* wnd, UINT_PTR id) const {
    ti = {};
    ti.cbSize = sizeof(ti);
    ti.hwnd = wnd->GetSafeHwnd();
    if (id == 0) {
        ti.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        ti.uId = (UINT_PTR)wnd->GetSafeHwnd();
    } else {
        ti.uFlags = TTF_SUBCLASS;
        ti.uId = id;
    }
}

BOOL CToolTipCtrl::AddTool(CWnd* wnd, LPCSTR text, LPCRECT r, UINT_PTR id) {
    TTTOOLINFOA ti;
    FillTool(ti, wnd, id);
    ti.lpszText = const_cast<LPSTR>(text);
    // A rectangle tool without a given area covers the client area as it is now; it does not
    // follow later resizing, which needs SetToolRect. A whole-window tool needs no rectangle.
    if (r) ti.rect = *r;
    else if (id != 0) ::GetClientRect(wnd->GetSafeHwnd(), &ti.rect);
    return (BOOL)SendMessage(TTM_ADDTOOLA, 0, (LPARAM)&ti);
}

void CToolTipCtrl::DelTool(CWnd* wnd, UINT_PTR id) {
    TTTOOLINFOA ti;
    FillTool(ti, wnd, id);
    SendMessage(TTM_DELTOOLA, 0, (LPARAM)&ti);
}

void CToolTipCtrl::UpdateTipText(LPCSTR text, CWnd* wnd, UINT_PTR id) {
    TTTOOLINFOA ti;
    FillTool(ti, wnd, id);
    ti.lpszText = const_cast<LPSTR>(text);
    SendMessage(TTM_UPDATETIPTEXTA, 0, (LPARAM)&ti);
}

// Meant for tools added with a nonzero id; r is dereferenced and must not be null.
void CToolTipCtrl::SetToolRect(CWnd* wnd, UINT_PTR id, LPCRECT r) {
    TTTOOLINFOA ti;
    FillTool(ti, wnd, id);
    ti.rect = *r;
    SendMessage(TTM_NEWTOOLRECTA, 0, (LPARAM)&ti);
}
