/*
 * Draws a dialog's title bar, system buttons and border inside the client area and makes them
 * respond to the mouse. WM_ERASEBKGND goes from WindowProc to OnEraseBkgndImpl, which paints
 * background, title bar and border in that order. Painting and mouse handling both take button
 * rectangles from GetSysButtonRect, so a button is hit exactly where it is drawn. The mouse
 * branches change the hot and pressed indexes through SetHotButton, and DrawTitleBar turns them
 * into a picture state. Buttons are numbered from the right: 0 close, 1 maximise or restore, 2
 * minimise.
 */
#include "SkinDlgBase.h"
#include "SkinDraw.h"
#include "resource.h"
#include <algorithm>

namespace {
const int kButtonW = 36;
const int kButtonH = 28;
const COLORREF kTitleTop = RGB(59, 125, 216);
const COLORREF kTitleBottom = RGB(42, 99, 179);
const COLORREF kBackground = RGB(250, 250, 251);
const COLORREF kBorder = RGB(42, 99, 179);

// The pictures are shared by all dialogs and loaded on first use. A failed load leaves the slot
// null, so the next paint tries again.
skin::Picture& SysButtonPicture(int button, bool zoomed) {
    static skin::Picture pics[4];
    static const UINT ids[4] = {IDB_SKIN_SYSBTN_CLOSE, IDB_SKIN_SYSBTN_MAX, IDB_SKIN_SYSBTN_MIN,
                                IDB_SKIN_SYSBTN_RESTORE};
    // Slot 3 holds the restore picture and stands in for button 1 only while the window is
    // maximised; buttons 0 and 2 keep their own slots.
    int index = button == 1 && zoomed ? 3 : button;
    if (pics[index].IsNull())
        pics[index].LoadResource(skin::Module(), ids[index], "PNG");
    return pics[index];
}
}  // namespace

IMPLEMENT_DYNAMIC(CQnDlgBase, CDialog)
BEGIN_MESSAGE_MAP(CQnDlgBase, CDialog)
END_MESSAGE_MAP()

CQnDlgBase::CQnDlgBase(UINT templateId, CWnd* parent) : CDialog(templateId, parent), m_nTemplateId(templateId) {}
CQnDlgBase::~CQnDlgBase() {}

// The id given here replaces the constructor's, so m_nTemplateId names the template the window is
// really built from.
BOOL CQnDlgBase::Create(UINT templateId, CWnd* parent) {
    m_nTemplateId = templateId;
    return CDialog::Create(templateId, parent);
}

IMPLEMENT_DYNAMIC(CSkinDlgBase, CQnDlgBase)
BEGIN_MESSAGE_MAP(CSkinDlgBase, CQnDlgBase)
    ON_WM_SIZE()
END_MESSAGE_MAP()

CSkinDlgBase::CSkinDlgBase(UINT templateId, CWnd* parent, const char* title, int, int, int, DWORD style)
    : CQnDlgBase(templateId, parent), m_dwSkinStyle(style), m_strTitle(title), m_nTitleHeight(32),
      m_bMinDisabled(FALSE), m_pTitlePics{}, m_nHotButton(-1), m_nPressedButton(-1), m_bTracking(FALSE) {}

// The slots are void pointers, so the cast is needed for the Picture destructor to run and release
// its bitmap.
CSkinDlgBase::~CSkinDlgBase() {
    for (void*& p : m_pTitlePics) {
        delete static_cast<skin::Picture*>(p);
        p = nullptr;
    }
}

// A negative height becomes 0. At 0 DrawTitleBar draws nothing and the button rectangles have no
// height, so no button can be hit.
void CSkinDlgBase::SetTitleHeight(int height) {
    m_nTitleHeight = std::max(0, height);
    if (m_hWnd)
        Invalidate();
}

// Can be called again to change the pictures, since existing Picture objects are reused.
// DrawTitleBar uses them only when all three are loaded; otherwise it falls back to the gradient.
BOOL CSkinDlgBase::SetShowTitleBarPic(HMODULE module, UINT leftId, UINT middleId, UINT rightId, const char* type) {
    const UINT ids[3] = {leftId, middleId, rightId};
    BOOL ok = TRUE;
    for (int i = 0; i < 3; ++i) {
        auto* pic = static_cast<skin::Picture*>(m_pTitlePics[i]);
        if (!pic)
            m_pTitlePics[i] = pic = new skin::Picture;
        // LoadResource stands left of && so that it runs even after an earlier failure: if the
        // first picture is missing, the other two are still loaded and the result is FALSE.
        ok = pic->LoadResource(module, ids[i], type) && ok;
    }
    if (m_hWnd)
        Invalidate();
    return ok;
}

// Before the window exists the text is only stored, and OnInitDialog applies it later. Afterwards
// only the title strip is repainted.
void CSkinDlgBase::SetTitle(const char* title) {
    m_strTitle = title;
    if (m_hWnd) {
        SetWindowText(title);
        CRect r(0, 0, 0, 0);
        GetClientRect(&r);
        r.bottom = r.top + m_nTitleHeight;
        InvalidateRect(&r);
    }
}

void CSkinDlgBase::DisableMinBtn() {
    m_bMinDisabled = TRUE;
    if (m_hWnd)
        Invalidate();
}

void CSkinDlgBase::OnMaxWnd() {
    if (!m_hWnd)
        return;
    ShowWindow(IsZoomed() ? SW_RESTORE : SW_MAXIMIZE);
    Invalidate();
}

// Gives an empty rectangle for a hidden button, a bad index or a missing window. With a client 400
// wide and all buttons shown, close spans 363 to 399, maximise 327 to 363 and minimise 291 to 327.
// A hidden button leaves no gap: without maximise, minimise moves to 327 to 363.
CRect CSkinDlgBase::GetSysButtonRect(int button) const {
    CRect none(0, 0, 0, 0);
    if (!m_hWnd)
        return none;
    bool shown[3] = {(m_dwSkinStyle & WS_SYSMENU) != 0, (m_dwSkinStyle & WS_MAXIMIZEBOX) != 0,
                     (m_dwSkinStyle & WS_MINIMIZEBOX) != 0 && !m_bMinDisabled};
    if (button < 0 || button > 2 || !shown[button])
        return none;
    CRect client;
    GetClientRect(&client);
    int right = client.right - 1;
    for (int b = 0; b < button; ++b)
        if (shown[b])
            right -= kButtonW;
    return CRect(right - kButtonW, client.top + 1, right, client.top + 1 + std::min(kButtonH, m_nTitleHeight));
}

// Hidden buttons need no test of their own, because an empty rectangle contains no point. The
// result is -1 when no button is hit.
int CSkinDlgBase::HitSysButton(CPoint pt) const {
    for (int b = 0; b < 3; ++b)
        if (GetSysButtonRect(b).PtInRect(pt))
            return b;
    return -1;
}

// An empty title leaves the caption from the dialog template in place.
BOOL CSkinDlgBase::OnInitDialog() {
    CQnDlgBase::OnInitDialog();
    if (!m_strTitle.IsEmpty())
        SetWindowText(m_strTitle);
    return TRUE;
}

BOOL CSkinDlgBase::PreTranslateMessage(MSG* msg) { return CQnDlgBase::PreTranslateMessage(msg); }

void CSkinDlgBase::OnSize(UINT type, int cx, int cy) {
    CQnDlgBase::OnSize(type, cx, cy);
    // The title bar and border stretch with the window.
    if (m_hWnd)
        Invalidate();
}

// The background covers the whole rectangle and so must come first; the border comes last so that
// it lies over the title bar's edges. FALSE sends WindowProc on to the default erasing.
BOOL CSkinDlgBase::OnEraseBkgndImpl(CDC* dc, CRect rect) {
    if (!dc || !dc->GetSafeHdc())
        return FALSE;
    skin::Fill(*dc, rect, kBackground);
    DrawTitleBar(*dc, rect);
    OnDrawBoder(dc, rect);
    return TRUE;
}

void CSkinDlgBase::OnDrawBoder(CDC* dc, CRect rect) {
    if (dc && dc->GetSafeHdc() && !IsZoomed())
        skin::Frame(*dc, rect, kBorder);
}

void CSkinDlgBase::DrawTitleBar(HDC dc, const CRect& client) {
    if (m_nTitleHeight <= 0)
        return;
    CRect bar(client.left, client.top, client.right, client.top + m_nTitleHeight);
    auto* left = static_cast<skin::Picture*>(m_pTitlePics[0]);
    auto* middle = static_cast<skin::Picture*>(m_pTitlePics[1]);
    auto* right = static_cast<skin::Picture*>(m_pTitlePics[2]);
    if (left && middle && right && !left->IsNull() && !middle->IsNull() && !right->IsNull()) {
        // The left picture gets its width first and the right one what remains. In a bar 50 wide
        // with pictures of 40 and 30, lw is 40, rw is 10 and the middle gets nothing.
        int lw = std::min(left->Width(), bar.Width());
        int rw = std::min(right->Width(), std::max(0, bar.Width() - lw));
        RECT l = {bar.left, bar.top, bar.left + lw, bar.bottom};
        left->Draw(dc, l, 0, 0, lw, left->Height());
        RECT m = {bar.left + lw, bar.top, bar.right - rw, bar.bottom};
        // The middle picture is repeated at its own width: stretched, its
        // edge columns blend with what lies outside it and leave a seam.
        int mw = middle->Width();
        // The last piece is cut to fit: 100 pixels with a picture 30 wide give pieces of 30, 30,
        // 30 and 10. The mw > 0 test prevents an endless loop.
        for (int x = m.left; mw > 0 && x < m.right; x += mw) {
            int step = std::min(mw, (int)m.right - x);
            RECT piece = {x, m.top, x + step, m.bottom};
            middle->Draw(dc, piece, 0, 0, step, middle->Height());
        }
        // When there is too little room the right picture loses its left part, so its outer edge
        // still meets the window's edge.
        RECT r = {bar.right - rw, bar.top, bar.right, bar.bottom};
        right->Draw(dc, r, right->Width() - rw, 0, rw, right->Height());
    } else {
        // Only this branch writes m_strTitle. The 120 pixels kept free on the right hold three
        // buttons of 36 and their 1 pixel margin.
        skin::Gradient(dc, bar, kTitleTop, kTitleBottom);
        RECT t = {bar.left + 14, bar.top, bar.right - 120, bar.bottom};
        skin::Text(dc, m_strTitle, t, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS,
                   RGB(255, 255, 255), skin::Font(14, FW_BOLD));
    }
    bool zoomed = IsZoomed() != FALSE;
    for (int b = 0; b < 3; ++b) {
        CRect r = GetSysButtonRect(b);
        if (r.IsRectEmpty())
            continue;
        skin::Picture& pic = SysButtonPicture(b, zoomed);
        // The pressed look shows only while the pointer is over the button that was pressed. The
        // picture holds three equal frames side by side, normal, hot and pressed: at 108 wide, the
        // pressed frame starts at 72.
        int state = b == m_nPressedButton && b == m_nHotButton ? 2 : b == m_nHotButton ? 1 : 0;
        int sw = pic.Width() / 3;
        pic.Draw(dc, r, sw * state, 0, sw, std::min(pic.Height(), r.Height()));
    }
}

// Mouse moves call this constantly, so unchanged values return before anything is invalidated.
void CSkinDlgBase::SetHotButton(int hot, int pressed) {
    if (hot == m_nHotButton && pressed == m_nPressedButton)
        return;
    m_nHotButton = hot;
    m_nPressedButton = pressed;
    CRect r(0, 0, 0, 0);
    GetClientRect(&r);
    r.bottom = r.top + m_nTitleHeight;
    // Three buttons and the margin take 109 pixels, so a strip of 110 at the right covers them
    // without repainting the rest of the title.
    r.left = std::max(r.left, r.right - 3 * kButtonW - 2);
    InvalidateRect(&r);
}

LRESULT CSkinDlgBase::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_ERASEBKGND: {
        CRect client;
        GetClientRect(&client);
        CDC dc;
        dc.Attach((HDC)wParam);
        BOOL done = OnEraseBkgndImpl(&dc, client);
        // The DC belongs to the sender of the message. Without Detach, the CDC destructor would
        // delete it.
        dc.Detach();
        if (done)
            return TRUE;
        break;
    }
    case WM_NCHITTEST: {
        LRESULT hit = CQnDlgBase::WindowProc(message, wParam, lParam);
        if (hit != HTCLIENT || IsZoomed())
            return hit;
        CPoint pt(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        ScreenToClient(&pt);
        // Answering HTCAPTION lets Windows drag the dialog by its painted title. Buttons and
        // visible child controls are left out so that they still get their clicks.
        if (pt.y >= 0 && pt.y < m_nTitleHeight && HitSysButton(pt) < 0) {
            HWND child = ::ChildWindowFromPointEx(m_hWnd, pt, CWP_SKIPINVISIBLE | CWP_SKIPTRANSPARENT);
            if (!child || child == m_hWnd)
                return HTCAPTION;
        }
        return hit;
    }
    // The hit test above reports the painted title as caption, so its double-click arrives here.
    // Returning 0 keeps the default handling from acting on it as well.
    case WM_NCLBUTTONDBLCLK:
        if (wParam == HTCAPTION) {
            if (m_dwSkinStyle & WS_MAXIMIZEBOX)
                OnMaxWnd();
            return 0;
        }
        break;
    case WM_MOUSEMOVE: {
        CPoint pt(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        // Each request yields a single WM_MOUSELEAVE, so the flag is cleared there and the next
        // move asks again.
        if (!m_bTracking) {
            TRACKMOUSEEVENT tme = {sizeof(tme), TME_LEAVE, m_hWnd, 0};
            m_bTracking = ::TrackMouseEvent(&tme);
        }
        SetHotButton(HitSysButton(pt), m_nPressedButton);
        break;
    }
    case WM_MOUSELEAVE:
        m_bTracking = FALSE;
        SetHotButton(-1, m_nPressedButton);
        break;
    case WM_LBUTTONDOWN: {
        CPoint pt(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        int b = HitSysButton(pt);
        // Capture brings the button release here even when the pointer has left the window.
        if (b >= 0) {
            ::SetCapture(m_hWnd);
            SetHotButton(b, b);
            return 0;
        }
        break;
    }
    case WM_LBUTTONUP: {
        if (m_nPressedButton < 0)
            break;
        CPoint pt(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        // Kept in a local because SetHotButton resets the member before the comparison below.
        int pressed = m_nPressedButton;
        int b = HitSysButton(pt);
        if (::GetCapture() == m_hWnd)
            ::ReleaseCapture();
        SetHotButton(b, -1);
        // Releasing the mouse away from the pressed button cancels the click.
        if (b == pressed) {
            // Closing is posted, so this handler has returned before the dialog begins to close.
            if (b == 0)
                PostMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
            else if (b == 1)
                OnMaxWnd();
            else if (b == 2)
                ShowWindow(SW_MINIMIZE);
        }
        return 0;
    }
    case WM_LBUTTONDBLCLK: {
        // A maximised window keeps its title in the client area.
        CPoint pt(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        if (IsZoomed() && pt.y < m_nTitleHeight && HitSysButton(pt) < 0 && (m_dwSkinStyle & WS_MAXIMIZEBOX)) {
            OnMaxWnd();
            return 0;
        }
        break;
    }
    default:
        break;
    }
    return CQnDlgBase::WindowProc(message, wParam, lParam);
}
