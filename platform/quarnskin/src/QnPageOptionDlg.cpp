/*
 * Paints a row of page buttons and turns a click into a message to the owner. The row is not
 * stored: painting, mouse handling and rectangle queries each have Layout build it afresh from the
 * page, total and page size. The hot and pressed entries are indices into that row, so they hold
 * only while those numbers stay the same. A click goes from WindowProc to Choose, whose send may
 * lead back into SetContrlOption or even the destructor before it returns.
 */
#include "QnPageOptionDlg.h"
#include "RichStatic.h"
#include "SkinDraw.h"
#include <algorithm>

IMPLEMENT_DYNAMIC(CQnPageOptionDlg, CWnd)
BEGIN_MESSAGE_MAP(CQnPageOptionDlg, CWnd)
END_MESSAGE_MAP()

namespace {
const int kButtonW = 28;
const int kButtonH = 26;
const int kGap = 4;
const COLORREF kBlue = RGB(59, 125, 216);
const COLORREF kText = RGB(0x44, 0x44, 0x44);
}  // namespace

CQnPageOptionDlg::CQnPageOptionDlg()
    : m_hOwner(nullptr), m_nPage(0), m_nTotal(0), m_nPageSize(20), m_bEnabled(TRUE), m_nHot(-1), m_nPressed(-1),
      m_bTracking(FALSE), m_pDeleted(nullptr) {}

CQnPageOptionDlg::~CQnPageOptionDlg() {
    if (m_pDeleted)
        *m_pDeleted = true;
    // Destroyed here, while the object is still a whole CQnPageOptionDlg, so messages sent during
    // destruction still reach this class's WindowProc.
    if (m_hWnd)
        DestroyWindow();
}

BOOL CQnPageOptionDlg::CreatePageOptCtrl(CWnd* owner, UINT id) {
    if (!owner || !owner->GetSafeHwnd())
        return FALSE;
    m_hOwner = owner->GetSafeHwnd();
    // With CS_DBLCLKS the second of two quick clicks arrives as WM_LBUTTONDBLCLK, which WindowProc
    // treats as another press.
    LPCSTR cls = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursor(nullptr, IDC_ARROW));
    // The window starts with no size and not visible; the owner has to place and show it.
    return CreateEx(0, cls, "", WS_CHILD | WS_CLIPSIBLINGS, 0, 0, 0, 0, m_hOwner, (HMENU)(UINT_PTR)id);
}

void CQnPageOptionDlg::EnablePageBtns(BOOL enable) {
    m_bEnabled = enable;
    if (m_hWnd)
        Invalidate();
}

void CQnPageOptionDlg::SetContrlOption(int page, int total, int pageSize) {
    // Page size and total are set before GetPageCount reads them. With 45 rows of 20 there are 3
    // pages, so page 9 becomes 3 and page 0 becomes 1.
    m_nPageSize = pageSize > 0 ? pageSize : 20;
    m_nTotal = std::max(0, total);
    int pages = GetPageCount();
    m_nPage = pages == 0 ? 0 : std::min(std::max(page, 1), pages);
    // This replaces whatever EnablePageBtns set before.
    m_bEnabled = pages > 0;
    m_nHot = m_nPressed = -1;
    if (m_hWnd)
        Invalidate();
}

int CQnPageOptionDlg::GetPageCount() const {
    // Wide enough for a total near the largest int.
    return (int)(((long long)m_nTotal + m_nPageSize - 1) / m_nPageSize);
}

std::vector<CQnPageOptionDlg::Button> CQnPageOptionDlg::Layout(HDC dc) const {
    std::vector<Button> buttons;
    int pages = GetPageCount();
    std::vector<int> shown;  // page numbers, 0 for a gap
    if (pages <= 7) {
        for (int p = 1; p <= pages; ++p)
            shown.push_back(p);
    } else {
        // Beyond 7 pages the row has seven entries wherever the current page is. Of 20 pages, page
        // 10 gives 1 ... 9 10 11 ... 20, page 2 gives 1 2 3 4 5 ... 20 and page 19 gives 1 ... 16
        // 17 18 19 20.
        int from = std::max(2, m_nPage - 1), to = std::min(pages - 1, m_nPage + 1);
        if (m_nPage <= 3) {
            from = 2;
            to = 5;
        } else if (m_nPage >= pages - 2) {
            from = pages - 4;
            to = pages - 1;
        }
        shown.push_back(1);
        if (from > 2)
            shown.push_back(0);
        for (int p = from; p <= to; ++p)
            shown.push_back(p);
        if (to < pages - 1)
            shown.push_back(0);
        shown.push_back(pages);
    }
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    int top = (client.bottom - kButtonH) / 2;
    int n = (int)shown.size() + 2;
    // A first guess that takes all n buttons, the two arrows included, as kButtonW wide; the shift
    // at the end corrects it for wider ones.
    int x = client.right - 8 - n * kButtonW - (n - 1) * kGap;
    auto add = [&](int target, int kind, const CString& label, int width) {
        Button b;
        b.rect = CRect(x, top, x + width, top + kButtonH);
        b.target = target;
        b.kind = kind;
        b.label = label;
        buttons.push_back(b);
        x += width + kGap;
    };
    // At either end an arrow's target falls outside 1 to the page count. The arrow stays in the
    // row, Paint greys it and Choose ignores it.
    add(m_nPage - 1, 1, "", kButtonW);
    for (int p : shown) {
        CString label;
        if (p)
            label.Format("%d", p);
        else
            label = "...";
        int w = std::max(kButtonW, skin::TextWidth(dc, label, skin::Font(12)) + 12);
        add(p, p ? 0 : 3, label, w);
    }
    add(m_nPage + 1, 2, "", kButtonW);
    // Widths of long page numbers push the row left; keep it right-aligned.
    int shift = buttons.back().rect.right - (client.right - 8);
    for (Button& b : buttons)
        b.rect.OffsetRect(-shift, 0);
    return buttons;
}

CRect CQnPageOptionDlg::GetPageButtonRect(int page) const {
    CRect none(0, 0, 0, 0);
    if (!m_hWnd)
        return none;
    HDC dc = ::GetDC(m_hWnd);
    std::vector<Button> buttons = Layout(dc);
    ::ReleaseDC(m_hWnd, dc);
    for (const Button& b : buttons) {
        // The kind has to be compared too, since an arrow shares its target with a page button: on
        // page 3 both the next arrow and button 4 lead to 4.
        if ((page == PAGE_PREV && b.kind == 1) || (page == PAGE_NEXT && b.kind == 2) ||
            (page > 0 && b.kind == 0 && b.target == page))
            return b.rect;
    }
    return none;
}

void CQnPageOptionDlg::Choose(int page) {
    int pages = GetPageCount();
    if (!m_bEnabled || page < 1 || page > pages || page == m_nPage || !::IsWindow(m_hOwner))
        return;
    int before = m_nPage;
    // The owner's answer waits in a nested loop, in which the owner may be
    // destroyed and this object deleted with it: nothing of it is touched
    // after the send then.
    bool deleted = false;
    // The owner may cause another Choose while it answers. The destructor sets only the innermost
    // flag, so each call passes the news on to the one around it and restores the pointer
    // otherwise.
    bool* outer = m_pDeleted;
    m_pDeleted = &deleted;
    // Sent, so the owner has answered (and usually set us) when it returns.
    LRESULT failed = ::SendMessageA(m_hOwner, WM_PAGE_CHANGE, 0, (LPARAM)page);
    if (deleted) {
        if (outer)
            *outer = true;
        return;
    }
    m_pDeleted = outer;
    // A reply of zero with the page unchanged means the owner did not set the pager, so it moves
    // by itself. A nonzero reply leaves the page as it is.
    if (!failed && m_nPage == before && m_hWnd) {
        m_nPage = page;
        Invalidate();
    }
}

LRESULT CQnPageOptionDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_ERASEBKGND:
        // Paint covers the whole background, so erasing first would only add flicker.
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = ::BeginPaint(m_hWnd, &ps);
        skin::PaintBuffered(dc, m_hWnd, [this](HDC mem, const RECT&) { Paint(mem); });
        ::EndPaint(m_hWnd, &ps);
        return 0;
    }
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_LBUTTONUP: {
        // Windows reports one leave per request, so tracking is asked for again on the first move
        // after WM_MOUSELEAVE.
        if (message == WM_MOUSEMOVE && !m_bTracking) {
            TRACKMOUSEEVENT tme = {sizeof(tme), TME_LEAVE, m_hWnd, 0};
            m_bTracking = ::TrackMouseEvent(&tme);
        }
        CPoint pt(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        HDC dc = ::GetDC(m_hWnd);
        std::vector<Button> buttons = Layout(dc);
        ::ReleaseDC(m_hWnd, dc);
        int hit = -1;
        for (size_t i = 0; i < buttons.size(); ++i)
            if (buttons[i].kind != 3 && buttons[i].rect.PtInRect(pt))
                hit = (int)i;
        if (message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK) {
            m_nPressed = hit;
        } else if (message == WM_LBUTTONUP) {
            int pressed = m_nPressed;
            m_nPressed = -1;
            // A click counts only when press and release hit the same entry; leaving the window in
            // between cancels it.
            if (hit >= 0 && hit == pressed) {
                // The repaint is requested before Choose, and no member is used after it, because
                // the object may be gone by then.
                Invalidate();
                Choose(buttons[(size_t)hit].target);
                return 0;
            }
        }
        // Moves within one button cause no repaint.
        if (hit != m_nHot || message != WM_MOUSEMOVE) {
            m_nHot = hit;
            Invalidate();
        }
        return 0;
    }
    case WM_MOUSELEAVE:
        m_bTracking = FALSE;
        m_nHot = m_nPressed = -1;
        Invalidate();
        return 0;
    default:
        break;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

void CQnPageOptionDlg::Paint(HDC dc) {
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    QnPaintParentBackground(m_hWnd, dc);
    std::vector<Button> buttons = Layout(dc);
    int pages = GetPageCount();
    CString total;
    total.Format("共 %d 条", m_nTotal);
    // The total ends 12 pixels left of the row. There is a first button even with no pages, as
    // Layout adds both arrows regardless.
    RECT t = {client.left, client.top, buttons.front().rect.left - 12, client.bottom};
    skin::Text(dc, total, t, DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX, RGB(120, 126, 134),
               skin::Font(12));
    for (size_t i = 0; i < buttons.size(); ++i) {
        const Button& b = buttons[i];
        bool usable = m_bEnabled && b.target >= 1 && b.target <= pages && b.kind != 3;
        bool current = b.kind == 0 && b.target == m_nPage;
        bool hot = usable && (int)i == m_nHot && !current;
        COLORREF fill = current ? kBlue : hot ? RGB(235, 243, 253) : RGB(255, 255, 255);
        COLORREF border = current ? kBlue : hot ? kBlue : RGB(214, 218, 224);
        COLORREF ink = current ? RGB(255, 255, 255) : usable ? kText : RGB(180, 184, 190);
        if (b.kind == 3) {
            skin::Text(dc, b.label, b.rect, DT_CENTER | DT_VCENTER | DT_SINGLELINE, RGB(150, 156, 164),
                       skin::Font(12));
            continue;
        }
        // The current page keeps its blue only while the buttons are enabled.
        if (!m_bEnabled && current) {
            fill = RGB(226, 228, 231);
            border = fill;
            ink = RGB(150, 154, 160);
        }
        skin::RoundRect(dc, b.rect, 4, fill, border);
        if (b.kind == 0)
            skin::Text(dc, b.label, b.rect, DT_CENTER | DT_VCENTER | DT_SINGLELINE, ink, skin::Font(12));
        else
            skin::Triangle(dc, b.rect.CenterPoint().x, b.rect.CenterPoint().y, 8,
                           b.kind == 1 ? skin::ARROW_LEFT : skin::ARROW_RIGHT, ink);
    }
}
