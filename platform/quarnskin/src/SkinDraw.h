// Drawing helpers shared by the skin's controls (not exported).
#pragma once
#include <windows.h>
#include <commctrl.h>

namespace skin {

// The skin's own module (for its picture resources).
HMODULE Module();

// Fonts by pixel height and weight, created once and kept for the process.
HFONT Font(int size, int weight = FW_NORMAL, BOOL underline = FALSE);

void Fill(HDC dc, const RECT& r, COLORREF c);
void Frame(HDC dc, const RECT& r, COLORREF c);
void HLine(HDC dc, int x0, int x1, int y, COLORREF c);
void VLine(HDC dc, int x, int y0, int y1, COLORREF c);
void Gradient(HDC dc, const RECT& r, COLORREF from, COLORREF to, bool vertical = true);
// An antialiased rounded rectangle; border CLR_NONE draws none.
void RoundRect(HDC dc, const RECT& r, int radius, COLORREF fill, COLORREF border);
// A small filled triangle pointing up, down or right, centred on (x, y).
enum Arrow { ARROW_UP, ARROW_DOWN, ARROW_RIGHT, ARROW_LEFT };
void Triangle(HDC dc, int x, int y, int size, Arrow dir, COLORREF c);
int Text(HDC dc, const char* text, const RECT& r, UINT format, COLORREF c, HFONT font);
int TextWidth(HDC dc, const char* text, HFONT font);
COLORREF Mix(COLORREF a, COLORREF b, int percentB);

// Paints a window's client area through an off-screen bitmap, so that it
// reaches the screen in one copy: paint(memoryDC, clientRect).
template <class PaintFn>
void PaintBuffered(HDC dc, HWND wnd, PaintFn paint) {
    RECT client;
    ::GetClientRect(wnd, &client);
    HDC mem = ::CreateCompatibleDC(dc);
    HBITMAP bmp = ::CreateCompatibleBitmap(dc, client.right > 1 ? client.right : 1, client.bottom > 1 ? client.bottom : 1);
    HGDIOBJ old = ::SelectObject(mem, bmp);
    paint(mem, client);
    ::BitBlt(dc, 0, 0, client.right, client.bottom, mem, 0, 0, SRCCOPY);
    ::SelectObject(mem, old);
    ::DeleteObject(bmp);
    ::DeleteDC(mem);
}

// Hover tracking shared by the skin's owner-drawn buttons. The button's
// window procedure asks first and then: HOVER_ERASED returns 1 (the button
// paints its whole face itself), HOVER_REDRAW_AFTER runs the base handling
// and repaints, HOVER_PASS runs the base handling only.
enum HoverStep { HOVER_PASS, HOVER_ERASED, HOVER_REDRAW_AFTER };
HoverStep TrackButtonHover(HWND button, BOOL& hover, BOOL& tracking, UINT message);

// A PNG picture decoded once through GDI+, drawn with its alpha.
class Picture {
public:
    Picture() = default;
    ~Picture();
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;
    BOOL LoadResource(HMODULE module, UINT id, const char* type);
    void Free();
    bool IsNull() const { return image == nullptr; }
    int Width() const { return width; }
    int Height() const { return height; }
    // Draws the source part (sx, sy, sw, sh) stretched into dst.
    void Draw(HDC dc, const RECT& dst, int sx, int sy, int sw, int sh) const;
    void Draw(HDC dc, const RECT& dst) const { Draw(dc, dst, 0, 0, width, height); }

private:
    void* image = nullptr;  // Gdiplus::Bitmap
    int width = 0, height = 0;
};

}  // namespace skin
