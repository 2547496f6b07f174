// Standard controls and menus (included by afxwin.h): thin wrappers over
// the control messages. Owner-drawn controls get their WM_DRAWITEM and
// WM_MEASUREITEM back from the parent through OnChildNotify.
#pragma once

// Wraps the window classes built into Windows, plus menus. The control classes derive from CWnd,
// create their window under a fixed class name and forward their calls as messages, so state such
// as text, selection and check marks stays in the window and Create comes first. Owner drawing
// ends in the virtual DrawItem and MeasureItem methods, which are empty until a derived class
// overrides them. CMenu is no window: it owns a menu handle from Attach to Detach or destruction.
// Two CWnd menu methods are defined at the end because they need the complete CMenu type.
class MFCAPI CStatic : public CWnd {
    DECLARE_DYNAMIC(CStatic)
public:
    BOOL Create(LPCSTR text, DWORD style, const RECT& r, CWnd* parent, UINT id = 0xFFFF) {
        return CWnd::Create("STATIC", text, style, r, parent, id);
    }
    // Returns the bitmap shown before. The control does not free the handles given to it, so the
    // caller keeps track of both.
    HBITMAP SetBitmap(HBITMAP b) { return (HBITMAP)SendMessage(STM_SETIMAGE, IMAGE_BITMAP, (LPARAM)b); }
    HBITMAP GetBitmap() const { return (HBITMAP)SendMessage(STM_GETIMAGE, IMAGE_BITMAP, 0); }
    // The icon message carries its handle in wParam, whereas the bitmap message puts the image
    // type there and the handle in lParam.
    HICON SetIcon(HICON i) { return (HICON)SendMessage(STM_SETICON, (WPARAM)i, 0); }
    HICON GetIcon() const { return (HICON)SendMessage(STM_GETICON, 0, 0); }
    virtual void DrawItem(LPDRAWITEMSTRUCT) {}
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
};

class MFCAPI CButton : public CWnd {
    DECLARE_DYNAMIC(CButton)
public:
    BOOL Create(LPCSTR text, DWORD style, const RECT& r, CWnd* parent, UINT id) {
        return CWnd::Create("BUTTON", text, style, r, parent, id);
    }
    int GetCheck() const { return (int)SendMessage(BM_GETCHECK); }
    // Sets the mark without simulating a click, so the parent gets no BN_CLICKED.
    void SetCheck(int check) { SendMessage(BM_SETCHECK, check); }
    UINT GetState() const { return (UINT)SendMessage(BM_GETSTATE); }
    void SetState(BOOL highlight) { SendMessage(BM_SETSTATE, highlight); }
    // Button styles occupy the low 16 bits and window styles the high ones. A visible child check
    // box with style 0x50010003 gives 0x0003, BS_AUTOCHECKBOX.
    UINT GetButtonStyle() const { return (UINT)GetStyle() & 0xFFFF; }
    void SetButtonStyle(UINT style, BOOL redraw = TRUE) { SendMessage(BM_SETSTYLE, style, redraw); }
    HBITMAP SetBitmap(HBITMAP b) { return (HBITMAP)SendMessage(BM_SETIMAGE, IMAGE_BITMAP, (LPARAM)b); }
    HICON SetIcon(HICON i) { return (HICON)SendMessage(BM_SETIMAGE, IMAGE_ICON, (LPARAM)i); }
    virtual void DrawItem(LPDRAWITEMSTRUCT) {}
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
};

class MFCAPI CEdit : public CWnd {
    DECLARE_DYNAMIC(CEdit)
public:
    BOOL Create(DWORD style, const RECT& r, CWnd* parent, UINT id) {
        return CWnd::Create("EDIT", nullptr, style, r, parent, id);
    }
    // EM_SETSEL does not scroll, so the second message brings the caret into view unless noScroll
    // is set. SetSel(0, -1) selects all the text, and a start of -1 removes the selection.
    void SetSel(int start, int end, BOOL noScroll = FALSE) {
        SendMessage(EM_SETSEL, start, end);
        if (!noScroll) SendMessage(EM_SCROLLCARET);
    }
    // The positions are fetched through pointers because the message's return value packs them
    // into 16 bits each, too few for a position such as 70000. Start equals end when nothing is
    // selected.
    void GetSel(int& start, int& end) const {
        DWORD s = 0, e = 0;
        SendMessage(EM_GETSEL, (WPARAM)&s, (LPARAM)&e);
        start = (int)s;
        end = (int)e;
    }
    // Replaces the selection, or inserts at the caret when it is empty. With canUndo FALSE the
    // user cannot undo the change.
    void ReplaceSel(LPCSTR text, BOOL canUndo = FALSE) { SendMessage(EM_REPLACESEL, canUndo, (LPARAM)text); }
    // Zero asks for the largest limit the control supports. The limit restrains typing and
    // pasting, not text set by the program.
    void LimitText(int max = 0) { SendMessage(EM_LIMITTEXT, max); }
    void SetLimitText(UINT max) { SendMessage(EM_SETLIMITTEXT, max); }
    UINT GetLimitText() const { return (UINT)SendMessage(EM_GETLIMITTEXT); }
    BOOL SetReadOnly(BOOL ro = TRUE) { return (BOOL)SendMessage(EM_SETREADONLY, ro); }
    // The BYTE cast stops a character above 0x7F from being sign-extended: 0xB7 is sent as 0xB7,
    // not as 0xFFFFFFB7 or wider. Zero shows the plain text again.
    void SetPasswordChar(char ch) { SendMessage(EM_SETPASSWORDCHAR, (BYTE)ch); }
    // Both margins go in one value, left in the low word and right in the high word: 4 and 6
    // become 0x00060004.
    void SetMargins(UINT left, UINT right) { SendMessage(EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELONG(left, right)); }
    void SetRect(LPCRECT r) { SendMessage(EM_SETRECT, 0, (LPARAM)r); }
    void GetRect(LPRECT r) const { SendMessage(EM_GETRECT, 0, (LPARAM)r); }
    int GetLineCount() const { return (int)SendMessage(EM_GETLINECOUNT); }
    BOOL GetModify() const { return (BOOL)SendMessage(EM_GETMODIFY); }
    void SetModify(BOOL m = TRUE) { SendMessage(EM_SETMODIFY, m); }
    BOOL Undo() { return (BOOL)SendMessage(EM_UNDO); }
    void Clear() { SendMessage(WM_CLEAR); }
    void Copy() { SendMessage(WM_COPY); }
    void Cut() { SendMessage(WM_CUT); }
    void Paste() { SendMessage(WM_PASTE); }
};

class MFCAPI CListBox : public CWnd {
    DECLARE_DYNAMIC(CListBox)
public:
    BOOL Create(DWORD style, const RECT& r, CWnd* parent, UINT id) {
        return CWnd::Create("LISTBOX", nullptr, style, r, parent, id);
    }
    int GetCount() const { return (int)SendMessage(LB_GETCOUNT); }
    // Returns the index the string landed at, which in a sorted list need not be the end.
    int AddString(LPCSTR s) { return (int)SendMessage(LB_ADDSTRING, 0, (LPARAM)s); }
    // Inserts at exactly i, even in a sorted list; -1 appends.
    int InsertString(int i, LPCSTR s) { return (int)SendMessage(LB_INSERTSTRING, i, (LPARAM)s); }
    // Later items move down by one, so a loop that deletes several should run from the highest
    // index to the lowest.
    int DeleteString(UINT i) { return (int)SendMessage(LB_DELETESTRING, i); }
    void ResetContent() { SendMessage(LB_RESETCONTENT); }
    int GetCurSel() const { return (int)SendMessage(LB_GETCURSEL); }
    // Pass -1 to clear the selection. The parent gets no LBN_SELCHANGE for a change made this way.
    int SetCurSel(int i) { return (int)SendMessage(LB_SETCURSEL, i); }
    // The buffer must hold GetTextLen(i) + 1 characters, since the message takes no buffer size.
    int GetText(int i, LPSTR buf) const { return (int)SendMessage(LB_GETTEXT, i, (LPARAM)buf); }
    void GetText(int i, CString& s) const;
    int GetTextLen(int i) const { return (int)SendMessage(LB_GETTEXTLEN, i); }
    // An error gives LB_ERR (-1), which looks the same as stored data of -1.
    DWORD_PTR GetItemData(int i) const { return (DWORD_PTR)SendMessage(LB_GETITEMDATA, i); }
    int SetItemData(int i, DWORD_PTR d) { return (int)SendMessage(LB_SETITEMDATA, i, (LPARAM)d); }
    int SetItemHeight(int i, UINT h) { return (int)SendMessage(LB_SETITEMHEIGHT, i, MAKELONG(h, 0)); }
    int GetItemHeight(int i) const { return (int)SendMessage(LB_GETITEMHEIGHT, i); }
    // The search starts after item start and wraps round, so -1 covers the list from the top.
    int FindStringExact(int start, LPCSTR s) const { return (int)SendMessage(LB_FINDSTRINGEXACT, start, (LPARAM)s); }
    int GetTopIndex() const { return (int)SendMessage(LB_GETTOPINDEX); }
    int SetTopIndex(int i) { return (int)SendMessage(LB_SETTOPINDEX, i); }
    virtual void DrawItem(LPDRAWITEMSTRUCT) {}
    // Empty by default; a variable-height owner-drawn list overrides it to fill in itemHeight.
    virtual void MeasureItem(LPMEASUREITEMSTRUCT) {}
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
};

class MFCAPI CComboBox : public CWnd {
    DECLARE_DYNAMIC(CComboBox)
public:
    BOOL Create(DWORD style, const RECT& r, CWnd* parent, UINT id) {
        return CWnd::Create("COMBOBOX", nullptr, style, r, parent, id);
    }
    int GetCount() const { return (int)SendMessage(CB_GETCOUNT); }
    int AddString(LPCSTR s) { return (int)SendMessage(CB_ADDSTRING, 0, (LPARAM)s); }
    int InsertString(int i, LPCSTR s) { return (int)SendMessage(CB_INSERTSTRING, i, (LPARAM)s); }
    int DeleteString(UINT i) { return (int)SendMessage(CB_DELETESTRING, i); }
    void ResetContent() { SendMessage(CB_RESETCONTENT); }
    int GetCurSel() const { return (int)SendMessage(CB_GETCURSEL); }
    // As with the list box, -1 clears the selection and the parent gets no notification.
    int SetCurSel(int i) { return (int)SendMessage(CB_SETCURSEL, i); }
    // The buffer needs GetLBTextLen(i) + 1 characters.
    int GetLBText(int i, LPSTR buf) const { return (int)SendMessage(CB_GETLBTEXT, i, (LPARAM)buf); }
    void GetLBText(int i, CString& s) const;
    int GetLBTextLen(int i) const { return (int)SendMessage(CB_GETLBTEXTLEN, i); }
    DWORD_PTR GetItemData(int i) const { return (DWORD_PTR)SendMessage(CB_GETITEMDATA, i); }
    int SetItemData(int i, DWORD_PTR d) { return (int)SendMessage(CB_SETITEMDATA, i, (LPARAM)d); }
    int FindString(int start, LPCSTR s) const { return (int)SendMessage(CB_FINDSTRING, start, (LPARAM)s); }
    int FindStringExact(int start, LPCSTR s) const { return (int)SendMessage(CB_FINDSTRINGEXACT, start, (LPARAM)s); }
    // Finds an item beginning with s and selects it, unlike FindString, which just returns the
    // index.
    int SelectString(int start, LPCSTR s) { return (int)SendMessage(CB_SELECTSTRING, start, (LPARAM)s); }
    void ShowDropDown(BOOL show = TRUE) { SendMessage(CB_SHOWDROPDOWN, show); }
    BOOL GetDroppedState() const { return (BOOL)SendMessage(CB_GETDROPPEDSTATE); }
    void GetDroppedControlRect(LPRECT r) const { SendMessage(CB_GETDROPPEDCONTROLRECT, 0, (LPARAM)r); }
    int SetDroppedWidth(UINT w) { return (int)SendMessage(CB_SETDROPPEDWIDTH, w); }
    // An index of -1 sets the height of the selection field rather than that of a list item.
    int SetItemHeight(int i, UINT h) { return (int)SendMessage(CB_SETITEMHEIGHT, i, h); }
    int GetItemHeight(int i) const { return (int)SendMessage(CB_GETITEMHEIGHT, i); }
    BOOL LimitText(int max) { return (BOOL)SendMessage(CB_LIMITTEXT, max); }
    // Start goes in the low word and end in the high word, so positions are limited to 16 bits.
    // SetEditSel(0, -1) selects all the text.
    BOOL SetEditSel(int start, int end) { return (BOOL)SendMessage(CB_SETEDITSEL, 0, MAKELONG(start, end)); }
    int SetMinVisibleItems(int n) { return (int)SendMessage(CB_SETMINVISIBLE, n); }
    // The caller must set info->cbSize first. The :: is needed because this member hides the API
    // function of the same name.
    BOOL GetComboBoxInfo(PCOMBOBOXINFO info) const { return ::GetComboBoxInfo(m_hWnd, info); }
    virtual void DrawItem(LPDRAWITEMSTRUCT) {}
    virtual void MeasureItem(LPMEASUREITEMSTRUCT) {}
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
};

class MFCAPI CScrollBar : public CWnd {
    DECLARE_DYNAMIC(CScrollBar)
public:
    BOOL Create(DWORD style, const RECT& r, CWnd* parent, UINT id) {
        return CWnd::Create("SCROLLBAR", nullptr, style, r, parent, id);
    }
    // SB_CTL addresses this window as a scroll bar control, not a bar on the edge of another
    // window. Without ::, the name would resolve to this member and not match its arguments.
    int GetScrollPos() const { return ::GetScrollPos(m_hWnd, SB_CTL); }
    int SetScrollPos(int pos, BOOL redraw = TRUE) { return ::SetScrollPos(m_hWnd, SB_CTL, pos, redraw); }
    void GetScrollRange(LPINT minPos, LPINT maxPos) const { ::GetScrollRange(m_hWnd, SB_CTL, minPos, maxPos); }
    void SetScrollRange(int minPos, int maxPos, BOOL redraw = TRUE) { ::SetScrollRange(m_hWnd, SB_CTL, minPos, maxPos, redraw); }
    // The CWnd:: prefix reaches the inherited version that takes a bar argument; this overload
    // hides it.
    BOOL GetScrollInfo(LPSCROLLINFO info, UINT mask = SIF_ALL) { return CWnd::GetScrollInfo(SB_CTL, info, mask); }
    BOOL SetScrollInfo(LPSCROLLINFO info, BOOL redraw = TRUE) { return CWnd::SetScrollInfo(SB_CTL, info, redraw); }
    int GetScrollLimit() { return CWnd::GetScrollLimit(SB_CTL); }
    void ShowScrollBar(BOOL show = TRUE) { ::ShowScrollBar(m_hWnd, SB_CTL, show); }
    BOOL EnableScrollBar(UINT arrows = ESB_ENABLE_BOTH) { return ::EnableScrollBar(m_hWnd, SB_CTL, arrows); }
};

class MFCAPI CMenu : public CObject {
public:
    CMenu() : m_hMenu(nullptr) {}
    ~CMenu() override { DestroyMenu(); }
    CMenu(const CMenu&) = delete;
    CMenu& operator=(const CMenu&) = delete;

    HMENU m_hMenu;
    HMENU GetSafeHmenu() const { return this ? m_hMenu : nullptr; }
    operator HMENU() const { return GetSafeHmenu(); }
    static CMenu* FromHandle(HMENU h);
    // Refuses a null handle, so a failed create call comes out as FALSE, and refuses to replace a
    // menu already held. Destroy or detach the old one first.
    BOOL Attach(HMENU h) {
        if (!h || m_hMenu) return FALSE;
        m_hMenu = h;
        return TRUE;
    }
    HMENU Detach() {
        HMENU h = m_hMenu;
        m_hMenu = nullptr;
        return h;
    }
    BOOL CreateMenu() { return Attach(::CreateMenu()); }
    BOOL CreatePopupMenu() { return Attach(::CreatePopupMenu()); }
    BOOL LoadMenu(UINT id);
    // Destroys submenus too. A menu assigned to a window is destroyed with that window, so Detach
    // it from its CMenu to leave a single owner.
    BOOL DestroyMenu() {
        if (!m_hMenu) return FALSE;
        return ::DestroyMenu(Detach());
    }
    // With MF_POPUP, id carries the submenu's handle, and the parent menu then owns it; detach it
    // from its own CMenu.
    BOOL AppendMenu(UINT flags, UINT_PTR id = 0, LPCSTR text = nullptr) { return ::AppendMenuA(m_hMenu, flags, id, text); }
    BOOL InsertMenu(UINT pos, UINT flags, UINT_PTR id = 0, LPCSTR text = nullptr) {
        return ::InsertMenuA(m_hMenu, pos, flags, id, text);
    }
    // Destroys a submenu attached to the item, whereas RemoveMenu unhooks it and leaves its handle
    // valid. For both, flags decide whether pos is a position or a command id.
    BOOL DeleteMenu(UINT pos, UINT flags) { return ::DeleteMenu(m_hMenu, pos, flags); }
    BOOL RemoveMenu(UINT pos, UINT flags) { return ::RemoveMenu(m_hMenu, pos, flags); }
    UINT EnableMenuItem(UINT id, UINT enable) { return ::EnableMenuItem(m_hMenu, id, enable); }
    UINT CheckMenuItem(UINT id, UINT check) { return (UINT)::CheckMenuItem(m_hMenu, id, check); }
    UINT GetMenuItemCount() const { return (UINT)::GetMenuItemCount(m_hMenu); }
    // An item that opens a submenu has no command id and yields (UINT)-1.
    UINT GetMenuItemID(int pos) const { return ::GetMenuItemID(m_hMenu, pos); }
    CMenu* GetSubMenu(int pos) const { return FromHandle(::GetSubMenu(m_hMenu, pos)); }
    // The position is in screen coordinates. With TPM_RETURNCMD in flags the result is the chosen
    // command id, or 0 if none was chosen, rather than plain success.
    BOOL TrackPopupMenu(UINT flags, int x, int y, CWnd* wnd, LPCRECT r = nullptr) {
        return ::TrackPopupMenu(m_hMenu, flags, x, y, 0, wnd->GetSafeHwnd(), r);
    }
};
inline CMenu* CWnd::GetMenu() const { return CMenu::FromHandle(::GetMenu(m_hWnd)); }
// The window's former menu is not destroyed, so its owner must still free it.
inline BOOL CWnd::SetMenu(CMenu* menu) { return ::SetMenu(m_hWnd, menu->GetSafeHmenu()); }
