// CImage: a DIB section decoded through GDI+ (PNG, JPEG, BMP, GIF).
//
// GDI+ is started once, lazily. A load decodes into a bitmap of our own
// and releases the GDI+ image at once, so the file is never left locked.
// Images with transparency are kept premultiplied and drawn with
// AlphaBlend.
#pragma once
#include "afxwin.h"
#include <objidl.h>
#include <gdiplus.h>

class MFCAPI CImage {
public:
    enum { createAlphaChannel = 0x01 };

    CImage();
    ~CImage();
    CImage(const CImage&) = delete;
    CImage& operator=(const CImage&) = delete;

    HRESULT Load(LPCSTR fileName);
    HRESULT Load(IStream* stream);
    // A BITMAP resource of the module.
    void LoadFromResource(HINSTANCE inst, UINT id);
    // The format follows the extension when none is given.
    HRESULT Save(LPCSTR fileName, REFGUID format = GUID_NULL) const;
    HRESULT Save(IStream* stream, REFGUID format) const;

    BOOL Create(int width, int height, int bpp, DWORD flags = 0);
    void Destroy();
    void Attach(HBITMAP bitmap);
    HBITMAP Detach();

    bool IsNull() const { return m_hBitmap == nullptr; }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    int GetBPP() const { return m_bpp; }
    int GetPitch() const { return m_pitch; }
    void* GetBits() { return m_bits; }
    const void* GetBits() const { return m_bits; }
    bool HasAlphaChannel() const { return m_hasAlpha; }
    void SetHasAlphaChannel(bool hasAlpha) { m_hasAlpha = hasAlpha && m_bpp == 32; }
    operator HBITMAP() const { return m_hBitmap; }
    COLORREF GetPixel(int x, int y) const;
    void SetPixel(int x, int y, COLORREF c);
    static BOOL IsTransparencySupported() { return TRUE; }

    // A memory DC with the image selected; pair each GetDC with ReleaseDC.
    HDC GetDC() const;
    void ReleaseDC() const;

    BOOL Draw(HDC dc, int x, int y) const { return Draw(dc, x, y, m_width, m_height, 0, 0, m_width, m_height); }
    BOOL Draw(HDC dc, int x, int y, int w, int h) const { return Draw(dc, x, y, w, h, 0, 0, m_width, m_height); }
    BOOL Draw(HDC dc, const RECT& dest) const {
        return Draw(dc, dest.left, dest.top, dest.right - dest.left, dest.bottom - dest.top, 0, 0, m_width, m_height);
    }
    BOOL Draw(HDC dc, const RECT& dest, const RECT& src) const {
        return Draw(dc, dest.left, dest.top, dest.right - dest.left, dest.bottom - dest.top, src.left, src.top,
                    src.right - src.left, src.bottom - src.top);
    }
    BOOL Draw(HDC dc, int x, int y, int w, int h, int sx, int sy, int sw, int sh) const;
    BOOL BitBlt(HDC dc, int x, int y, DWORD rop = SRCCOPY) const {
        return BitBlt(dc, x, y, m_width, m_height, 0, 0, rop);
    }
    BOOL BitBlt(HDC dc, int x, int y, int w, int h, int sx, int sy, DWORD rop = SRCCOPY) const;
    BOOL StretchBlt(HDC dc, int x, int y, int w, int h, DWORD rop = SRCCOPY) const {
        return StretchBlt(dc, x, y, w, h, 0, 0, m_width, m_height, rop);
    }
    BOOL StretchBlt(HDC dc, const RECT& dest, DWORD rop = SRCCOPY) const {
        return StretchBlt(dc, dest.left, dest.top, dest.right - dest.left, dest.bottom - dest.top, rop);
    }
    BOOL StretchBlt(HDC dc, int x, int y, int w, int h, int sx, int sy, int sw, int sh, DWORD rop = SRCCOPY) const;
    BOOL AlphaBlend(HDC dc, int x, int y, BYTE srcAlpha = 0xFF, BYTE op = AC_SRC_OVER) const {
        return AlphaBlend(dc, x, y, m_width, m_height, 0, 0, m_width, m_height, srcAlpha, op);
    }
    BOOL AlphaBlend(HDC dc, int x, int y, int w, int h, int sx, int sy, int sw, int sh, BYTE srcAlpha = 0xFF,
                    BYTE op = AC_SRC_OVER) const;
    BOOL TransparentBlt(HDC dc, int x, int y, int w, int h, UINT transparent) const;

private:
    HRESULT LoadFromGdiplus(void* gpBitmap);
    // A new bitmap with the pixels of a picture decoded before.
    HRESULT FromDecoded(const void* decodedPicture);
    // topDown: 1 rows run top to bottom, -1 bottom to top, 0 read it from
    // the bitmap (Wine reports every DIB section's height as positive).
    void SetFromDib(HBITMAP bitmap, int topDown = 0);

    HBITMAP m_hBitmap;
    void* m_bits;  // top row
    int m_width;
    int m_height;
    int m_bpp;
    int m_pitch;  // bytes from one row to the next (negative when bottom-up)
    bool m_hasAlpha;
    mutable HDC m_hDC;
    mutable int m_dcRefs;
    mutable HGDIOBJ m_oldBitmap;
};

// Starts GDI+ for the process if nobody has (used by CImage and tests).
MFCAPI bool AFXAPI AfxEnsureGdiplus();
