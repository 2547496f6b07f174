/*
 * Draws pieces of text, each with its own font and colour, one after another on a single line over
 * the parent's background. AddString and Clear only change m_pieces; Redarw brings the change to
 * the screen. The background helper here also serves the picture and button controls.
 */
#include "RichStatic.h"
#include "SkinDraw.h"
#include <algorithm>

IMPLEMENT_DYNAMIC(CRichStatic, CStatic)
BEGIN_MESSAGE_MAP(CRichStatic, CStatic)
END_MESSAGE_MAP()

void QnPaintParentBackground(HWND child, HDC dc) {
    // Lets the parent erase into the child's context, which makes the child look transparent.
    // Without a parent the button face colour is used.
    HWND parent = ::GetParent(child);
    RECT client;
    ::GetClientRect(child, &client);
    if (!parent) {
        skin::Fill(dc, client, ::GetSysColor(COLOR_BTNFACE));
        return;
    }
    // A child at (30, 20) in its parent moves the viewport by (-30, -20), so the parent's point
    // (30, 20) lands on the child's corner.
    POINT origin = {0, 0};
    ::MapWindowPoints(child, parent, &origin, 1);
    POINT old;
    ::OffsetViewportOrgEx(dc, -origin.x, -origin.y, &old);
    ::SendMessageA(parent, WM_ERASEBKGND, (WPARAM)dc, 0);
    ::SetViewportOrgEx(dc, old.x, old.y, nullptr);
}

CRichStatic::CRichStatic() {}
CRichStatic::~CRichStatic() {}

void CRichStatic::AddString(const char* text, COLORREF colour, int fontSize, int fontWeight, BOOL underline,
                            BOOL vcenter, const char*) {
    Piece p;
    p.text = text;
    p.colour = colour;
    // Zero or negative sizes and weights mean the defaults.
    p.fontSize = fontSize > 0 ? fontSize : 12;
    p.fontWeight = fontWeight > 0 ? fontWeight : FW_NORMAL;
    p.underline = underline;
    p.vcenter = vcenter;
    m_pieces.push_back(p);
}

void CRichStatic::Clear() { m_pieces.clear(); }

void CRichStatic::Redarw() {
    if (m_hWnd) {
        Invalidate();
        UpdateWindow();
    }
}

BOOL CRichStatic::GetText(int index, CString& text) const {
    // An index out of range empties text, so the caller never keeps an old value.
    if (index < 0 || (size_t)index >= m_pieces.size()) {
        text.Empty();
        return FALSE;
    }
    text = m_pieces[(size_t)index].text;
    return TRUE;
}

LRESULT CRichStatic::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = ::BeginPaint(m_hWnd, &ps);
        skin::PaintBuffered(dc, m_hWnd, [this](HDC mem, const RECT&) { Paint(mem); });
        ::EndPaint(m_hWnd, &ps);
        return 0;
    }
    default:
        break;
    }
    return CStatic::WindowProc(message, wParam, lParam);
}

void CRichStatic::Paint(HDC dc) {
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    QnPaintParentBackground(m_hWnd, dc);
    int x = client.left;
    for (const Piece& p : m_pieces) {
        HFONT font = skin::Font(p.fontSize, p.fontWeight, p.underline);
        int w = skin::TextWidth(dc, p.text, font);
        // A piece 50 wide at x 0 gets a rectangle up to 51, though the next piece starts at 50. In
        // a client 40 wide it is cut to 40, takes the ellipsis and ends the loop.
        RECT r = {x, client.top, std::min<LONG>(client.right, x + w + 1), client.bottom};
        UINT fmt = DT_LEFT | DT_SINGLELINE | DT_NOPREFIX | (p.vcenter ? DT_VCENTER : DT_TOP);
        if (r.right >= client.right)
            fmt |= DT_END_ELLIPSIS;
        skin::Text(dc, p.text, r, fmt, p.colour, font);
        x += w;
        if (x >= client.right)
            break;
    }
}
