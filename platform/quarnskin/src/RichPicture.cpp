/*
 * Shows a still picture in a static control, stretched or centred over the parent's background.
 * Each loader first drops the old picture, then stores a premultiplied 32-bit GDI+ bitmap in
 * m_pPicture that depends on no file, stream or icon. The control owns that bitmap until UnLoad
 * deletes it. A failed load therefore leaves the control without a picture.
 */
#include "RichPicture.h"
#include "RichStatic.h"
#include <atlimage.h>
#include <string>

using namespace Gdiplus;

IMPLEMENT_DYNAMIC(CRichPicture, CStatic)

CRichPicture::CRichPicture() : m_pPicture(nullptr), m_bStretch(TRUE) {}
CRichPicture::~CRichPicture() { UnLoad(); }

void CRichPicture::UnLoad() {
    // The cast relies on every loader storing a Bitmap made with new; deleting null does nothing.
    delete static_cast<Bitmap*>(m_pPicture);
    m_pPicture = nullptr;
    if (m_hWnd)
        Invalidate();
}

// GDI+ needs the file or stream for as long as a bitmap decoded from it lives. Drawing into a
// fresh bitmap cuts that tie; the caller owns the result, which is null if decoding failed.
static Bitmap* OwnCopy(Bitmap& decoded) {
    if (decoded.GetLastStatus() != Ok)
        return nullptr;
    int w = (int)decoded.GetWidth(), h = (int)decoded.GetHeight();
    auto* own = new Bitmap(w, h, PixelFormat32bppPARGB);
    Graphics g(own);
    g.DrawImage(&decoded, 0, 0, w, h);
    return own;
}

BOOL CRichPicture::LoadFile(LPCSTR path) {
    UnLoad();
    if (!path || !*path || !AfxEnsureGdiplus())
        return FALSE;
    int n = ::MultiByteToWideChar(CP_ACP, 0, path, -1, nullptr, 0);
    std::wstring wide(n, L'\0');
    ::MultiByteToWideChar(CP_ACP, 0, path, -1, &wide[0], n);
    Bitmap* own = nullptr;
    {
        // Decoded into a copy so that the file is not kept open.
        Bitmap decoded(wide.c_str());
        own = OwnCopy(decoded);
    }
    m_pPicture = own;
    if (m_hWnd)
        Invalidate();
    return own != nullptr;
}

BOOL CRichPicture::LoadResource(HINSTANCE module, UINT id, LPCSTR type) {
    UnLoad();
    if (!AfxEnsureGdiplus())
        return FALSE;
    // A null type looks among resources of type "PNG".
    HRSRC res = ::FindResourceA(module, MAKEINTRESOURCEA(id), type ? type : "PNG");
    if (!res)
        return FALSE;
    DWORD size = ::SizeofResource(module, res);
    const void* bytes = ::LockResource(::LoadResource(module, res));
    if (!bytes || !size)
        return FALSE;
    HGLOBAL copy = ::GlobalAlloc(GMEM_MOVEABLE, size);
    if (!copy)
        return FALSE;
    memcpy(::GlobalLock(copy), bytes, size);
    ::GlobalUnlock(copy);
    IStream* stream = nullptr;
    // With TRUE the stream frees the memory on its last release, so it is freed by hand only when
    // there is no stream.
    if (FAILED(::CreateStreamOnHGlobal(copy, TRUE, &stream))) {
        ::GlobalFree(copy);
        return FALSE;
    }
    Bitmap* own = nullptr;
    {
        // The inner scope ends the decoded bitmap before the stream it reads from is released.
        Bitmap decoded(stream);
        own = OwnCopy(decoded);
    }
    stream->Release();
    m_pPicture = own;
    if (m_hWnd)
        Invalidate();
    return own != nullptr;
}

// Copies the icon's pixels; the icon remains the caller's to destroy.
BOOL CRichPicture::SetIconPicture(HICON icon) {
    UnLoad();
    if (!icon || !AfxEnsureGdiplus())
        return FALSE;
    // GetIconInfo creates new bitmaps for the caller, which is why both are deleted once the size
    // is known.
    ICONINFO info = {};
    if (!::GetIconInfo(icon, &info))
        return FALSE;
    BITMAP bm = {};
    ::GetObjectA(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof bm, &bm);
    // A monochrome icon has no colour bitmap, and its mask stacks two images: a mask 64 high means
    // an icon 32 high.
    int w = bm.bmWidth, h = info.hbmColor ? bm.bmHeight : bm.bmHeight / 2;
    if (info.hbmColor)
        ::DeleteObject(info.hbmColor);
    if (info.hbmMask)
        ::DeleteObject(info.hbmMask);
    if (w <= 0 || h <= 0)
        return FALSE;
    // Drawn into a 32-bit section over a clear background: alpha survives.
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = w;
    // A negative height puts the top row first in memory, matching the positive stride of w * 4
    // used below.
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP section = ::CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!section)
        return FALSE;
    HDC mem = ::CreateCompatibleDC(nullptr);
    HGDIOBJ old = ::SelectObject(mem, section);
    // All zero means fully transparent, so pixels the icon leaves untouched stay clear. A 32 by 32
    // icon takes 4096 bytes.
    memset(bits, 0, (size_t)w * h * 4);
    ::DrawIconEx(mem, 0, 0, icon, w, h, 0, nullptr, DI_NORMAL);
    ::SelectObject(mem, old);
    ::DeleteDC(mem);
    auto* own = new Bitmap(w, h, PixelFormat32bppPARGB);
    {
        // This bitmap only wraps the section's memory, so it must be gone before the section is
        // deleted; own holds a real copy.
        Bitmap drawn(w, h, w * 4, PixelFormat32bppPARGB, static_cast<BYTE*>(bits));
        Graphics g(own);
        g.DrawImage(&drawn, 0, 0, w, h);
    }
    ::DeleteObject(section);
    m_pPicture = own;
    if (m_hWnd)
        Invalidate();
    return TRUE;
}

void CRichPicture::SetStretch(BOOL stretch) {
    m_bStretch = stretch;
    if (m_hWnd)
        Invalidate();
}

int CRichPicture::GetPictureWidth() const { return m_pPicture ? (int)static_cast<Bitmap*>(m_pPicture)->GetWidth() : 0; }
int CRichPicture::GetPictureHeight() const {
    return m_pPicture ? (int)static_cast<Bitmap*>(m_pPicture)->GetHeight() : 0;
}

LRESULT CRichPicture::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // The paint below covers the whole client area, so erasing beforehand would only flicker.
    if (message == WM_ERASEBKGND)
        return 1;
    if (message != WM_PAINT)
        return CStatic::WindowProc(message, wParam, lParam);
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    RECT c;
    ::GetClientRect(m_hWnd, &c);
    int w = c.right - c.left, h = c.bottom - c.top;
    if (w > 0 && h > 0) {
        HDC mem = ::CreateCompatibleDC(dc);
        HBITMAP bmp = ::CreateCompatibleBitmap(dc, w, h);
        HGDIOBJ old = ::SelectObject(mem, bmp);
        // Goes in first so that the parent shows through the picture's transparent parts and
        // around it.
        QnPaintParentBackground(m_hWnd, mem);
        if (auto* pic = static_cast<Bitmap*>(m_pPicture)) {
            Graphics g(mem);
            int pw = (int)pic->GetWidth(), ph = (int)pic->GetHeight();
            // Unstretched, a picture 40 wide in a client 100 wide starts at 30; a larger one gets
            // a negative start and is cropped about equally on both sides.
            if (m_bStretch)
                g.DrawImage(pic, 0, 0, w, h);
            else
                g.DrawImage(pic, (w - pw) / 2, (h - ph) / 2, pw, ph);
        }
        ::BitBlt(dc, 0, 0, w, h, mem, 0, 0, SRCCOPY);
        ::SelectObject(mem, old);
        ::DeleteObject(bmp);
        ::DeleteDC(mem);
    }
    ::EndPaint(m_hWnd, &ps);
    return 0;
}
