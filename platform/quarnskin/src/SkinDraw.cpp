/*
 * Supplies the GDI and GDI+ drawing used by the skin's windows, along with cached fonts and
 * resource pictures. Plain shapes all come down to Fill, while RoundRect, Triangle and Picture go
 * through GDI+, which EnsureGdiplus starts before first use. Picture::LoadResource looks in a
 * process-wide store of decoded bitmaps, decodes the resource only if it finds none, and then adds
 * a copy to the store. Separate locks guard the font map and the picture store. The drawing
 * functions put back the DC settings they change.
 */
#include "SkinDraw.h"
#include <algorithm>
#include <map>
#include <mutex>
#include <string>
#include <tuple>
using std::max;
using std::min;
#include <gdiplus.h>
#include <objidl.h>

namespace skin {

// Only the address matters: it lies inside this module, which is how Module finds the handle.
static char moduleAnchor;

// The reference count is left unchanged, so callers must not free the handle.
HMODULE Module() {
    HMODULE m = nullptr;
    ::GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                         &moduleAnchor, &m);
    return m;
}

// The handles are shared by all callers with the same size, weight and underline, so a caller must
// never delete one.
HFONT Font(int size, int weight, BOOL underline) {
    static std::mutex lock;
    static std::map<std::tuple<int, int, BOOL>, HFONT> fonts;
    std::lock_guard<std::mutex> hold(lock);
    // A new key starts as a null handle. If creation fails it stays null, and the next call tries
    // again.
    HFONT& f = fonts[std::make_tuple(size, weight, underline)];
    if (!f) {
        // A negative height asks for the character height; a positive one would mean the cell
        // height, which includes internal leading.
        f = ::CreateFontA(-size, 0, 0, 0, weight, FALSE, underline, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                          CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, DEFAULT_PITCH | FF_SWISS, "Microsoft YaHei");
    }
    return f;
}

// An opaque text call with no text fills the rectangle in the background colour, so there is no
// brush to create or delete.
void Fill(HDC dc, const RECT& r, COLORREF c) {
    COLORREF old = ::SetBkColor(dc, c);
    ::ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
    ::SetBkColor(dc, old);
}

// Right and bottom lie outside the rectangle, hence the - 1: for 0 to 10 the lines fall on 0 and
// 9.
void Frame(HDC dc, const RECT& r, COLORREF c) {
    HLine(dc, r.left, r.right, r.top, c);
    HLine(dc, r.left, r.right, r.bottom - 1, c);
    VLine(dc, r.left, r.top, r.bottom, c);
    VLine(dc, r.right - 1, r.top, r.bottom, c);
}

void HLine(HDC dc, int x0, int x1, int y, COLORREF c) {
    RECT r = {x0, y, x1, y + 1};
    Fill(dc, r, c);
}

void VLine(HDC dc, int x, int y0, int y1, COLORREF c) {
    RECT r = {x, y0, x + 1, y1};
    Fill(dc, r, c);
}

// p is a percentage from 0, all a, to 100, all b. Division rounds down: 59 and 42 at 50 percent
// give 5050 / 100 = 50.
COLORREF Mix(COLORREF a, COLORREF b, int p) {
    return RGB((GetRValue(a) * (100 - p) + GetRValue(b) * p) / 100, (GetGValue(a) * (100 - p) + GetGValue(b) * p) / 100,
               (GetBValue(a) * (100 - p) + GetBValue(b) * p) / 100);
}

void Gradient(HDC dc, const RECT& r, COLORREF from, COLORREF to, bool vertical) {
    int n = vertical ? r.bottom - r.top : r.right - r.left;
    for (int i = 0; i < n; ++i) {
        int p = n > 1 ? i * 100 / (n - 1) : 0;
        RECT line = vertical ? RECT{r.left, r.top + i, r.right, r.top + i + 1}
                             : RECT{r.left + i, r.top, r.left + i + 1, r.bottom};
        Fill(dc, line, Mix(from, to, p));
    }
}

// GDI+ is started once, even with several threads, and is never shut down here, so bitmaps may
// live until the process ends.
static void EnsureGdiplus() {
    static std::once_flag once;
    std::call_once(once, [] {
        ULONG_PTR token = 0;
        Gdiplus::GdiplusStartupInput input;
        Gdiplus::GdiplusStartup(&token, &input, nullptr);
    });
}

// COLORREF and GDI+ order their colour bytes differently, so the channels are passed one by one.
static Gdiplus::Color GpColor(COLORREF c, BYTE a = 255) {
    return Gdiplus::Color(a, GetRValue(c), GetGValue(c), GetBValue(c));
}

void RoundRect(HDC dc, const RECT& r, int radius, COLORREF fill, COLORREF border) {
    EnsureGdiplus();
    Gdiplus::Graphics g(dc);
    g.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
    Gdiplus::GraphicsPath path;
    // The half pixel puts the path on pixel centres, which keeps a 1 pixel border sharp and inside
    // r: for 0 to 20 the path runs from 0.5 to 19.5.
    float x = (float)r.left + 0.5f, y = (float)r.top + 0.5f;
    float w = (float)(r.right - r.left) - 1.0f, h = (float)(r.bottom - r.top) - 1.0f;
    float d = (float)(radius * 2);
    // The corner diameter cannot exceed either side. Radius 20 in a 30 by 20 rectangle starts at
    // 40, drops to 29 and ends at 19, giving rounded ends.
    if (d > w) d = w;
    if (d > h) d = h;
    path.AddArc(x, y, d, d, 180, 90);
    path.AddArc(x + w - d, y, d, d, 270, 90);
    path.AddArc(x + w - d, y + h - d, d, d, 0, 90);
    path.AddArc(x, y + h - d, d, d, 90, 90);
    path.CloseFigure();
    if (fill != CLR_NONE) {
        Gdiplus::SolidBrush brush(GpColor(fill));
        g.FillPath(&brush, &path);
    }
    if (border != CLR_NONE) {
        Gdiplus::Pen pen(GpColor(border), 1.0f);
        g.DrawPath(&pen, &path);
    }
}

void Triangle(HDC dc, int x, int y, int s, Arrow dir, COLORREF c) {
    EnsureGdiplus();
    Gdiplus::Graphics g(dc);
    g.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
    // The base is s long and the height half of that: size 8 pointing down at (10, 10) gives (6,
    // 8), (14, 8) and (10, 12).
    float h = s / 2.0f, fx = (float)x, fy = (float)y;
    Gdiplus::PointF p[3];
    switch (dir) {
    case ARROW_UP: p[0] = {fx - h, fy + h / 2}; p[1] = {fx + h, fy + h / 2}; p[2] = {fx, fy - h / 2}; break;
    case ARROW_DOWN: p[0] = {fx - h, fy - h / 2}; p[1] = {fx + h, fy - h / 2}; p[2] = {fx, fy + h / 2}; break;
    case ARROW_RIGHT: p[0] = {fx - h / 2, fy - h}; p[1] = {fx - h / 2, fy + h}; p[2] = {fx + h / 2, fy}; break;
    case ARROW_LEFT: p[0] = {fx + h / 2, fy - h}; p[1] = {fx + h / 2, fy + h}; p[2] = {fx - h / 2, fy}; break;
    }
    Gdiplus::SolidBrush brush(GpColor(c));
    g.FillPolygon(&brush, p, 3);
}

int Text(HDC dc, const char* text, const RECT& r, UINT format, COLORREF c, HFONT font) {
    // DrawText may write to its rectangle, for instance with DT_CALCRECT, so it works on a copy
    // and the caller gets only the returned height.
    RECT box = r;
    HGDIOBJ old = ::SelectObject(dc, font);
    int oldMode = ::SetBkMode(dc, TRANSPARENT);
    COLORREF oldColour = ::SetTextColor(dc, c);
    int h = ::DrawTextA(dc, text ? text : "", -1, &box, format);
    ::SetTextColor(dc, oldColour);
    ::SetBkMode(dc, oldMode);
    ::SelectObject(dc, old);
    return h;
}

// The font must be selected while measuring, or the width would be that of whatever font the DC
// held. Null text measures 0.
int TextWidth(HDC dc, const char* text, HFONT font) {
    HGDIOBJ old = ::SelectObject(dc, font);
    SIZE size = {};
    ::GetTextExtentPoint32A(dc, text ? text : "", text ? (int)strlen(text) : 0, &size);
    ::SelectObject(dc, old);
    return size.cx;
}

Picture::~Picture() { Free(); }

// Clearing the pointer and sizes makes the picture null again, so it can be freed twice or loaded
// anew.
void Picture::Free() {
    delete static_cast<Gdiplus::Bitmap*>(image);
    image = nullptr;
    width = height = 0;
}

// Resource pictures decoded once for the process: windows are made anew at
// every opening and list cells at every refill, each with the same PNGs.
// Known by the module's file, the id, the type and the size; kept until the
// process ends. Each picture gets its own copy of the pixels.
namespace {
using DecodedKey = std::tuple<std::string, UINT, std::string, DWORD>;
// Held while copying from a stored bitmap too, because a GDI+ object must not be used by two
// threads at once.
std::mutex decodedLock;
std::map<DecodedKey, Gdiplus::Bitmap*>& DecodedPictures() {
    // Allocated and never deleted, so no destructor touches the bitmaps while the process shuts
    // down.
    static auto* pictures = new std::map<DecodedKey, Gdiplus::Bitmap*>;
    return *pictures;
}
// The caller owns the result. A failed copy comes back as null, never as a bitmap in an error
// state.
Gdiplus::Bitmap* CopyOf(Gdiplus::Bitmap* source) {
    int w = (int)source->GetWidth(), h = (int)source->GetHeight();
    Gdiplus::Bitmap* copy = source->Clone(0, 0, w, h, PixelFormat32bppPARGB);
    if (copy && copy->GetLastStatus() != Gdiplus::Ok) {
        delete copy;
        copy = nullptr;
    }
    return copy;
}
}  // namespace

// The old picture is dropped first, so after a failure the object is null and Draw does nothing. A
// null type means PNG.
BOOL Picture::LoadResource(HMODULE module, UINT id, const char* type) {
    Free();
    EnsureGdiplus();
    HRSRC res = ::FindResourceA(module, MAKEINTRESOURCEA(id), type ? type : "PNG");
    if (!res)
        return FALSE;
    DWORD size = ::SizeofResource(module, res);
    char file[MAX_PATH] = {};
    DWORD fileLen = ::GetModuleFileNameA(module, file, MAX_PATH);
    DecodedKey key(std::string(file, fileLen < MAX_PATH ? fileLen : 0), id, type ? type : "PNG", size);
    // A path that is missing or fills the buffer cannot identify the module, so such a picture is
    // decoded each time and never stored.
    if (fileLen && fileLen < MAX_PATH) {
        std::lock_guard<std::mutex> lock(decodedLock);
        auto known = DecodedPictures().find(key);
        if (known != DecodedPictures().end()) {
            // If the copy fails, control falls through to a fresh decode.
            if (Gdiplus::Bitmap* copy = CopyOf(known->second)) {
                image = copy;
                width = (int)copy->GetWidth();
                height = (int)copy->GetHeight();
                return TRUE;
            }
        }
    }
    const void* bytes = ::LockResource(::LoadResource(module, res));
    if (!bytes || !size)
        return FALSE;
    // CreateStreamOnHGlobal needs movable global memory. With TRUE the stream owns the block and
    // frees it on release; if no stream is made, the block must be freed here.
    HGLOBAL copy = ::GlobalAlloc(GMEM_MOVEABLE, size);
    if (!copy)
        return FALSE;
    memcpy(::GlobalLock(copy), bytes, size);
    ::GlobalUnlock(copy);
    IStream* stream = nullptr;
    if (FAILED(::CreateStreamOnHGlobal(copy, TRUE, &stream))) {
        ::GlobalFree(copy);
        return FALSE;
    }
    // Decode, then copy into a bitmap of our own so the stream can go.
    BOOL ok = FALSE;
    {
    // GDI+ reads from the stream for as long as this bitmap lives, so the block must end before
    // stream->Release().
    Gdiplus::Bitmap decoded(stream);
    if (decoded.GetLastStatus() == Gdiplus::Ok) {
        int w = (int)decoded.GetWidth(), h = (int)decoded.GetHeight();
        auto* own = new Gdiplus::Bitmap(w, h, PixelFormat32bppPARGB);
        {
            Gdiplus::Graphics g(own);
            // The explicit size keeps one source pixel to one target pixel, whatever resolution
            // the picture declares.
            g.DrawImage(&decoded, 0, 0, w, h);
        }
        image = own;
        width = w;
        height = h;
        ok = TRUE;
    }
    }
    stream->Release();
    if (ok && fileLen && fileLen < MAX_PATH) {
        std::lock_guard<std::mutex> lock(decodedLock);
        // The lock was not held while decoding, so another thread may have stored the same picture
        // meanwhile; overwriting it would leak that bitmap. The stored copy is separate because
        // this Picture deletes its own.
        if (!DecodedPictures().count(key))
            if (Gdiplus::Bitmap* master = CopyOf(static_cast<Gdiplus::Bitmap*>(image)))
                DecodedPictures()[key] = master;
    }
    return ok;
}

void Picture::Draw(HDC dc, const RECT& dst, int sx, int sy, int sw, int sh) const {
    if (!image)
        return;
    Gdiplus::Graphics g(dc);
    // Nearest neighbour takes whole source pixels, so a frame cut from a strip does not blend with
    // its neighbours when stretched.
    g.SetInterpolationMode(Gdiplus::InterpolationModeNearestNeighbor);
    g.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
    Gdiplus::Rect to(dst.left, dst.top, dst.right - dst.left, dst.bottom - dst.top);
    g.DrawImage(static_cast<Gdiplus::Bitmap*>(image), to, sx, sy, sw, sh, Gdiplus::UnitPixel);
}

// Keeps its state in the caller's two flags, one pair for each button. A repaint is asked for when
// the pointer enters or leaves, not on every move.
HoverStep TrackButtonHover(HWND button, BOOL& hover, BOOL& tracking, UINT message) {
    switch (message) {
    case WM_MOUSEMOVE:
        if (!tracking) {
            TRACKMOUSEEVENT tme = {sizeof(tme), TME_LEAVE, button, 0};
            tracking = ::TrackMouseEvent(&tme);
        }
        if (!hover) {
            hover = TRUE;
            ::InvalidateRect(button, nullptr, FALSE);
        }
        return HOVER_PASS;
    case WM_MOUSELEAVE:
        tracking = FALSE;
        hover = FALSE;
        ::InvalidateRect(button, nullptr, FALSE);
        return HOVER_PASS;
    case WM_ERASEBKGND:
        return HOVER_ERASED;
    // The standard button may draw itself while handling these, so the caller must repaint after
    // the base handling, not before.
    case WM_ENABLE:
    case WM_SETTEXT:
        return HOVER_REDRAW_AFTER;
    default:
        return HOVER_PASS;
    }
}

}  // namespace skin
