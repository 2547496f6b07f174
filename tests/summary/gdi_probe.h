// A 32-bit DIB selected into a memory DC: a drawing target whose pixels the
// tests read back without a screen.
#pragma once
#include <afxwin.h>

class DibTarget {
public:
    DibTarget(int w, int h, COLORREF fill) : width(w), height(h) {
        BITMAPINFO bi = {};
        bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
        bi.bmiHeader.biWidth = w;
        bi.bmiHeader.biHeight = -h;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        bitmap = ::CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, (void**)&bits, nullptr, 0);
        hdc = ::CreateCompatibleDC(nullptr);
        old = ::SelectObject(hdc, bitmap);
        RECT r = {0, 0, w, h};
        HBRUSH b = ::CreateSolidBrush(fill);
        ::FillRect(hdc, &r, b);
        ::DeleteObject(b);
    }
    ~DibTarget() {
        ::SelectObject(hdc, old);
        ::DeleteDC(hdc);
        ::DeleteObject(bitmap);
    }
    // The colour at a device pixel, as a COLORREF.
    COLORREF At(int x, int y) const {
        ::GdiFlush();
        DWORD v = bits[y * width + x];
        return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
    }
    int width, height;
    HDC hdc;
    HBITMAP bitmap;
    DWORD* bits = nullptr;

private:
    HGDIOBJ old;
};

// A bitmap of four solid quadrants (top-left, top-right, bottom-left,
// bottom-right), made on the screen's format.
inline HBITMAP MakeQuadrantBitmap(int w, int h, COLORREF tl, COLORREF tr, COLORREF bl, COLORREF br) {
    HDC screen = ::GetDC(nullptr);
    HBITMAP bmp = ::CreateCompatibleBitmap(screen, w, h);
    HDC mem = ::CreateCompatibleDC(screen);
    HGDIOBJ old = ::SelectObject(mem, bmp);
    const COLORREF colours[4] = {tl, tr, bl, br};
    for (int i = 0; i < 4; ++i) {
        RECT r = {(i % 2) * w / 2, (i / 2) * h / 2, (i % 2 + 1) * w / 2, (i / 2 + 1) * h / 2};
        HBRUSH b = ::CreateSolidBrush(colours[i]);
        ::FillRect(mem, &r, b);
        ::DeleteObject(b);
    }
    ::SelectObject(mem, old);
    ::DeleteDC(mem);
    ::ReleaseDC(nullptr, screen);
    return bmp;
}
