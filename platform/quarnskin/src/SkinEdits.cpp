/*
 * Wraps a real edit or combo box in a window that paints the surrounding frame and behaves as one
 * control. Create builds the outer box and then calls CreateInner; InnerRect places the child, and
 * InnerHwnd is how the shared code reaches it. CSearchEdit and CQnComboBox supply their own
 * versions of some of these steps. Focus, enabling and text are passed inward, while the child's
 * notifications go out to the parent under the box's own id. The inner edit also shows a hint
 * while it is empty and unfocused.
 */
#include "SkinEdits.h"
#include "RichStatic.h"
#include "SkinDraw.h"
#include <string>

namespace {
const COLORREF kFrame = 0xC8C8C8;
// COLORREF values hold blue in the high byte: this one is red 0x3C, green 0x8D, blue 0xDE.
const COLORREF kFrameFocus = 0xDE8D3C;
const COLORREF kHint = 0xAAAAAA;
const int kIconWidth = 22;

// The redraw styles repaint the whole box on resizing, which the frame along its edges needs.
LPCSTR FrameClass() {
    return AfxRegisterWndClass(CS_HREDRAW | CS_VREDRAW, ::LoadCursor(nullptr, IDC_ARROW));
}
}  // namespace

// ---- CQnInnerEdit ----

IMPLEMENT_DYNAMIC(CQnInnerEdit, CEdit)

CQnInnerEdit::CQnInnerEdit() : m_crKillFocus(0x444444), m_crFocus(0x000000) {}
CQnInnerEdit::~CQnInnerEdit() {}

// The hint is kept apart from the window text, so reading the text never returns it.
void CQnInnerEdit::SetDefaultText(const CString& text) {
    m_strDefault = text;
    if (m_hWnd)
        Invalidate();
}

// Without the m_hWnd test, a control with no window would count as focused whenever GetFocus
// returns null.
BOOL CQnInnerEdit::HasFocus() const { return m_hWnd && ::GetFocus() == m_hWnd; }

COLORREF CQnInnerEdit::GetTextColor() const { return HasFocus() ? m_crFocus : m_crKillFocus; }

BOOL CQnInnerEdit::IsShowingDefaultText() const {
    return m_hWnd && !HasFocus() && !m_strDefault.IsEmpty() && GetWindowTextLength() == 0;
}

void CQnInnerEdit::PostNcDestroy() {
    // Owned by its box, which deletes it.
}

// Takes over ordinary typing: the key is dispatched here, then the characters it produced are
// fetched as UTF-16 and put into the ANSI edit in the system code page.
BOOL CQnInnerEdit::PreTranslateMessage(MSG* msg) {
    if (msg->message != WM_KEYDOWN || msg->hwnd != m_hWnd)
        return CEdit::PreTranslateMessage(msg);
    // Keys the dialogs and bars around act on, and shortcuts, go the usual way.
    UINT vk = (UINT)msg->wParam;
    if (vk == VK_RETURN || vk == VK_ESCAPE || vk == VK_TAB || (::GetKeyState(VK_CONTROL) & 0x8000) ||
        (::GetKeyState(VK_MENU) & 0x8000))
        return CEdit::PreTranslateMessage(msg);
    ::TranslateMessage(msg);
    ::DispatchMessageA(msg);
    MSG ch;
    // The window is checked on each round because handling a character may destroy it.
    while (::IsWindow(m_hWnd) && ::PeekMessageW(&ch, m_hWnd, WM_CHAR, WM_CHAR, PM_REMOVE)) {
        WCHAR w = (WCHAR)ch.wParam;
        // ASCII goes in as a normal WM_CHAR, so control characters such as backspace keep their
        // editing effect.
        if (w < 0x80) {
            ::SendMessageA(m_hWnd, WM_CHAR, w, ch.lParam);
            continue;
        }
        char text[8] = {};
        BOOL lost = FALSE;
        // One byte is held back so that the zeroed buffer always ends the string.
        int n = ::WideCharToMultiByte(CP_ACP, 0, &w, 1, text, sizeof(text) - 1, nullptr, &lost);
        // A character the code page cannot express is dropped instead of becoming a substitute.
        // The others replace the selection as one string, so the bytes of a double-byte character
        // stay together, and TRUE keeps the edit undoable.
        if (n > 0 && !lost)
            ::SendMessageA(m_hWnd, EM_REPLACESEL, TRUE, (LPARAM)text);
    }
    // TRUE reports the message as handled; otherwise the message loop would dispatch the same key
    // again.
    return TRUE;
}

LRESULT CQnInnerEdit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT: {
        // The base paints first, because it would otherwise erase the hint. EM_GETRECT then puts
        // the hint where typed text would start.
        LRESULT r = CEdit::WindowProc(message, wParam, lParam);
        if (IsShowingDefaultText()) {
            HDC dc = ::GetDC(m_hWnd);
            RECT rc;
            SendMessage(EM_GETRECT, 0, (LPARAM)&rc);
            HFONT font = (HFONT)SendMessage(WM_GETFONT);
            skin::Text(dc, m_strDefault, rc, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX | DT_TOP, kHint,
                       font ? font : skin::Font(12));
            ::ReleaseDC(m_hWnd, dc);
        }
        return r;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
        LRESULT r = CEdit::WindowProc(message, wParam, lParam);
        // The hint and text colour depend on focus here and the frame colour depends on it in the
        // parent, so both windows are repainted.
        Invalidate();
        if (HWND parent = ::GetParent(m_hWnd))
            ::InvalidateRect(parent, nullptr, FALSE);
        return r;
    }
    default:
        break;
    }
    return CEdit::WindowProc(message, wParam, lParam);
}

// ---- CQnEdit ----

IMPLEMENT_DYNAMIC(CQnEdit, CWnd)

CQnEdit::CQnEdit() : m_pInner(nullptr), m_nInnerId(0), m_crFrame(kFrame), m_crFrameFocus(kFrameFocus) {}

// The inner object does not delete itself when its window goes, so it is deleted here, after any
// window it still has is destroyed.
CQnEdit::~CQnEdit() {
    if (m_pInner) {
        if (m_pInner->GetSafeHwnd())
            m_pInner->DestroyWindow();
        delete m_pInner;
        m_pInner = nullptr;
    }
}

// The box takes ownership of inner and deletes the one it replaces; passing the same pointer again
// only changes the id. Call it before Create, since CreateInner makes a plain CQnInnerEdit if none
// is set.
void CQnEdit::SetInnerEdit(CQnInnerEdit* inner, UINT innerId) {
    if (m_pInner != inner)
        delete m_pInner;
    m_pInner = inner;
    m_nInnerId = innerId;
}

BOOL CQnEdit::Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                     CWnd* pParentWnd, UINT nID, void* pContext) {
    // WS_CLIPCHILDREN keeps DrawFrame's fill from painting over the inner control.
    if (!CWnd::Create(lpszClassName ? lpszClassName : FrameClass(), lpszWindowName,
                      dwStyle | WS_CLIPCHILDREN, rect, pParentWnd, nID, pContext))
        return FALSE;
    if (pParentWnd)
        SendMessage(WM_SETFONT, pParentWnd->SendMessage(WM_GETFONT), FALSE);
    return CreateInner();
}

BOOL CQnEdit::CreateInner() {
    if (!m_pInner)
        m_pInner = new CQnInnerEdit;
    CRect r = InnerRect();
    // The box's tab stop style is passed on to the edit, which is the window that takes the
    // typing.
    DWORD style = WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL | (GetStyle() & WS_TABSTOP);
    if (!m_pInner->Create(style, r, this, m_nInnerId))
        return FALSE;
    m_pInner->SendMessage(WM_SETFONT, (WPARAM)skin::Font(12), FALSE);
    return TRUE;
}

CRect CQnEdit::InnerRect() const {
    CRect c;
    GetClientRect(&c);
    // One text line, centred, inside the frame.
    int h = 16;
    // A client of 100 by 24 gives top 4 and the rectangle 5, 4, 95, 20. A height of 10 would give
    // -3, so top is raised to 1 to keep the upper frame line visible. At a width of 10 or less the
    // result has no width.
    int top = c.top + (c.Height() - h) / 2;
    if (top < c.top + 1)
        top = c.top + 1;
    return CRect(c.left + 5, top, c.right > c.left + 10 ? c.right - 5 : c.left + 5, top + h);
}

HWND CQnEdit::InnerHwnd() const { return m_pInner ? m_pInner->GetSafeHwnd() : nullptr; }

void CQnEdit::GetWindowText(CString& text) const { GetShownText(text); }

// Before the inner control exists, the box's own window text is returned.
void CQnEdit::GetShownText(CString& text) const {
    HWND h = InnerHwnd();
    if (!h) {
        CWnd::GetWindowText(text);
        return;
    }
    int n = ::GetWindowTextLengthA(h);
    // The extra character holds the terminator. The reported length can exceed the real one, so
    // the text is taken up to its first null.
    std::string buf(n + 1, '\0');
    ::GetWindowTextA(h, &buf[0], n + 1);
    text = buf.c_str();
}

CString CQnEdit::GetText() const {
    CString s;
    GetWindowText(s);
    return s;
}

void CQnEdit::SetWindowText(LPCSTR text) {
    if (HWND h = InnerHwnd())
        ::SetWindowTextA(h, text ? text : "");
    else
        CWnd::SetWindowText(text);
}

// Fills the whole client area as well as drawing the outline, which is why WM_ERASEBKGND can be
// skipped.
void CQnEdit::DrawFrame(HDC dc, const CRect& client) {
    bool focus = InnerHwnd() && (::GetFocus() == InnerHwnd() || ::IsChild(InnerHwnd(), ::GetFocus()));
    bool enabled = IsWindowEnabled() != 0;
    skin::Fill(dc, client, enabled ? 0xFFFFFF : 0xF0F0F0);
    skin::Frame(dc, client, focus ? m_crFrameFocus : m_crFrame);
}

// The parent gets the original notification code with the box's id and handle, so it can treat the
// box like a plain control and never sees the inner id.
BOOL CQnEdit::OnCommand(WPARAM wParam, LPARAM lParam) {
    // The inner control's notifications go on to the parent as ours.
    if ((HWND)lParam && (HWND)lParam == InnerHwnd()) {
        if (HWND parent = ::GetParent(m_hWnd))
            ::SendMessageA(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), HIWORD(wParam)), (LPARAM)m_hWnd);
        return TRUE;
    }
    return CWnd::OnCommand(wParam, lParam);
}

LRESULT CQnEdit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = ::BeginPaint(m_hWnd, &ps);
        CRect c;
        GetClientRect(&c);
        DrawFrame(dc, c);
        ::EndPaint(m_hWnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND:
        // Reports the background as erased; WM_PAINT covers it all, and erasing first would
        // flicker.
        return 1;
    case WM_SIZE: {
        LRESULT r = CWnd::WindowProc(message, wParam, lParam);
        // The test is needed because WM_SIZE already arrives while the box is being created,
        // before there is an inner control.
        if (HWND h = InnerHwnd()) {
            CRect ir = InnerRect();
            ::MoveWindow(h, ir.left, ir.top, ir.Width(), ir.Height(), TRUE);
        }
        Invalidate();
        return r;
    }
    // The box takes no typing itself, so focus set on it by a dialog or by tabbing moves on to the
    // inner control.
    case WM_SETFOCUS:
        if (HWND h = InnerHwnd())
            ::SetFocus(h);
        return 0;
    case WM_LBUTTONDOWN:
        if (HWND h = InnerHwnd())
            ::SetFocus(h);
        break;
    case WM_ENABLE:
        if (HWND h = InnerHwnd())
            ::EnableWindow(h, (BOOL)wParam);
        Invalidate();
        break;
    // A disabled or read-only edit asks for its colours with WM_CTLCOLORSTATIC, so both messages
    // are answered. The brushes are stock objects and need no deleting.
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
        if (m_pInner && (HWND)lParam == m_pInner->GetSafeHwnd()) {
            HDC dc = (HDC)wParam;
            ::SetTextColor(dc, m_pInner->GetTextColor());
            ::SetBkColor(dc, IsWindowEnabled() ? 0xFFFFFF : 0xF0F0F0);
            return (LRESULT)::GetStockObject(IsWindowEnabled() ? WHITE_BRUSH : LTGRAY_BRUSH);
        }
        break;
    default:
        break;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

// ---- CSearchEdit ----

IMPLEMENT_DYNAMIC(CSearchEdit, CQnEdit)

CSearchEdit::CSearchEdit() : m_bIcon(FALSE) {}

// This only repaints. The inner edit keeps its old width until UpdateLayout or the next WM_SIZE
// moves it clear of the icon.
void CSearchEdit::SetQnSkinIcon() {
    m_bIcon = TRUE;
    if (m_hWnd)
        Invalidate();
}

void CSearchEdit::UpdateLayout() {
    if (!m_hWnd)
        return;
    if (HWND h = InnerHwnd()) {
        CRect ir = InnerRect();
        ::MoveWindow(h, ir.left, ir.top, ir.Width(), ir.Height(), TRUE);
    }
    Invalidate();
}

// With the icon, a box 100 wide ends its edit at 95 - 22 = 73. If that would leave no width, the
// edit keeps its full size.
CRect CSearchEdit::InnerRect() const {
    CRect r = CQnEdit::InnerRect();
    if (m_bIcon && r.right - kIconWidth > r.left)
        r.right -= kIconWidth;
    return r;
}

void CSearchEdit::DrawFrame(HDC dc, const CRect& client) {
    CQnEdit::DrawFrame(dc, client);
    // A box less than 26 wide has no room for the icon and shows only the frame.
    if (!m_bIcon || client.Width() < kIconWidth + 4)
        return;
    // A magnifier: a ring and its handle.
    int cx = client.right - kIconWidth / 2 - 3, cy = client.top + client.Height() / 2 - 1;
    // For a client 100 wide cx is 86, so the ring starts at 81 and the handle runs to about 93.
    // The old pen must be selected back before this one can be deleted.
    HPEN pen = ::CreatePen(PS_SOLID, 2, 0x999999);
    HGDIOBJ oldPen = ::SelectObject(dc, pen);
    HGDIOBJ oldBrush = ::SelectObject(dc, ::GetStockObject(NULL_BRUSH));
    ::Ellipse(dc, cx - 5, cy - 5, cx + 4, cy + 4);
    ::MoveToEx(dc, cx + 3, cy + 3, nullptr);
    ::LineTo(dc, cx + 7, cy + 7);
    ::SelectObject(dc, oldBrush);
    ::SelectObject(dc, oldPen);
    ::DeleteObject(pen);
}

IMPLEMENT_DYNAMIC(CQnAdvEdit, CSearchEdit)
CQnAdvEdit::CQnAdvEdit() {}

// ---- CQnComboBox ----

IMPLEMENT_DYNAMIC(CQnComboBox, CQnEdit)

CQnComboBox::CQnComboBox() {}
CQnComboBox::~CQnComboBox() {
    if (m_combo.GetSafeHwnd())
        m_combo.DestroyWindow();
}

// Replaces the edit with a drop-down list, so m_pInner stays unused unless SetInnerEdit was
// called.
BOOL CQnComboBox::CreateInner() {
    CRect c;
    GetClientRect(&c);
    DWORD style = WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWNLIST | (GetStyle() & WS_TABSTOP);
    // The list part drops below the box.
    CRect r(c.left, c.top, c.right, c.top + 240);
    if (!m_combo.Create(style, r, this, 1001))
        return FALSE;
    m_combo.SendMessage(WM_SETFONT, (WPARAM)skin::Font(12), FALSE);
    // Index -1 means the closed field, not the list rows: a box 24 high gives 18, and one of 8 or
    // less takes 14.
    m_combo.SendMessage(CB_SETITEMHEIGHT, (WPARAM)-1, c.Height() > 8 ? c.Height() - 6 : 14);
    return TRUE;
}

// Must give the same 240 as CreateInner: WM_SIZE moves the combo to this rectangle, and a smaller
// height would shorten the dropped list.
CRect CQnComboBox::InnerRect() const {
    CRect c;
    GetClientRect(&c);
    return CRect(c.left, c.top, c.right, c.top + 240);
}

HWND CQnComboBox::InnerHwnd() const { return m_combo.GetSafeHwnd(); }

// No outline is drawn, since the combo spans the full width of the box and brings its own border.
void CQnComboBox::DrawFrame(HDC dc, const CRect& client) { skin::Fill(dc, client, 0xFFFFFF); }

int CQnComboBox::AddString(LPCSTR text) { return m_combo.AddString(text); }
void CQnComboBox::ResetContent() { m_combo.ResetContent(); }
int CQnComboBox::GetCount() const { return m_combo.GetCount(); }
int CQnComboBox::GetCurSel() const { return m_combo.GetCurSel(); }
int CQnComboBox::SetCurSel(int index) { return m_combo.SetCurSel(index); }
void CQnComboBox::GetLBText(int index, CString& text) const {
    int n = m_combo.GetLBTextLen(index);
    // A bad index gives CB_ERR, which is negative, and must not be used as a buffer size; the text
    // comes back empty.
    if (n < 0) {
        text.Empty();
        return;
    }
    std::string buf(n + 1, '\0');
    m_combo.GetLBText(index, &buf[0]);
    text = buf.c_str();
}

// Returns the selected entry, or empty text if nothing is selected or the combo does not exist
// yet. GetText and GetWindowText read the box through this.
void CQnComboBox::GetShownText(CString& text) const {
    int sel = m_combo.GetSafeHwnd() ? m_combo.GetCurSel() : CB_ERR;
    if (sel < 0)
        text.Empty();
    else
        GetLBText(sel, text);
}

