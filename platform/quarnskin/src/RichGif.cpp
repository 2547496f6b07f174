/*
 * Shows a picture in a static control and plays it if it has several frames. Loading turns each
 * frame into a screen bitmap of its own, so playing only means selecting the next bitmap into
 * pictureDC and repainting. Load comes first, then Draw, which starts the timer; OnTimer steps on
 * with each frame's own delay and OnPaint copies from pictureDC. bkColour is baked into the frames
 * while loading, so a later change shows only around the picture.
 */
#include "RichGif.h"
#include <atlimage.h>
#include <string>

using namespace Gdiplus;
using namespace Gdiplus::DllExports;

namespace {
const UINT kDefaultDelayMs = 100;
const UINT kMinDelayMs = 20;
const PROPID kFrameDelayTag = 0x5100;

std::wstring Widen(LPCSTR s) {
    // The count includes the terminator: "a.gif" gives 6 and the final resize brings the string
    // back to 5. If the conversion fails, the result is empty.
    int n = ::MultiByteToWideChar(CP_ACP, 0, s, -1, nullptr, 0);
    std::wstring w(n > 0 ? n : 1, L'\0');
    if (n > 0) ::MultiByteToWideChar(CP_ACP, 0, s, -1, &w[0], n);
    w.resize(wcslen(w.c_str()));
    return w;
}

// Frame delays of an animated GIF, in milliseconds (GDI+ gives hundredths).
std::vector<UINT> FrameDelays(GpImage* image, UINT count) {
    // Every frame starts with the default, which stays when the image has no delay property or
    // lists fewer delays than frames.
    std::vector<UINT> delays(count, kDefaultDelayMs);
    UINT size = 0;
    if (GdipGetPropertyItemSize(image, kFrameDelayTag, &size) != Ok || size < sizeof(PropertyItem))
        return delays;
    // item->value points into this same buffer, so the buffer must live until the delays have been
    // read.
    std::vector<BYTE> buf(size);
    PropertyItem* item = reinterpret_cast<PropertyItem*>(buf.data());
    if (GdipGetPropertyItem(image, kFrameDelayTag, size, item) != Ok || !item->value)
        return delays;
    UINT n = item->length / sizeof(LONG);
    for (UINT i = 0; i < count && i < n; ++i) {
        // A stored 5 becomes 50 ms; a stored 1 becomes 10 ms, which is under kMinDelayMs and is
        // replaced by 100.
        UINT ms = (UINT)((LONG*)item->value)[i] * 10;
        delays[i] = ms < kMinDelayMs ? kDefaultDelayMs : ms;
    }
    return delays;
}
}  // namespace

BEGIN_MESSAGE_MAP(CRichGif, CStatic)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_TIMER()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CRichGif::CRichGif()
    : oldBitmap(nullptr), width(0), height(0), current(0), animating(false),
      bkColour(::GetSysColor(COLOR_BTNFACE)), fillBk(nullptr), fillBkParam(nullptr) {}

CRichGif::~CRichGif() { UnLoad(); }

// Each load starts with this, so a failed one leaves the control empty and not with the old
// picture.
void CRichGif::UnLoad() {
    Stop();
    if (pictureDC.GetSafeHdc()) {
        // A bitmap cannot be deleted while selected into a device context, so the original one
        // goes back in before the frames are deleted.
        pictureDC.SelectObject(oldBitmap);
        pictureDC.DeleteDC();
    }
    oldBitmap = nullptr;
    for (Frame& f : frames)
        ::DeleteObject(f.bitmap);
    frames.clear();
    width = height = 0;
    current = 0;
}

int CRichGif::Load(LPCSTR path) {
    UnLoad();
    if (!path || !*path || !AfxEnsureGdiplus())
        return 0;
    GpImage* image = nullptr;
    if (GdipLoadImageFromFile(Widen(path).c_str(), &image) != Ok || !image)
        return 0;
    return LoadFrames(image);
}

int CRichGif::Load(IStream* stream) {
    UnLoad();
    if (!stream || !AfxEnsureGdiplus())
        return 0;
    GpImage* image = nullptr;
    if (GdipLoadImageFromStream(stream, &image) != Ok || !image)
        return 0;
    return LoadFrames(image);
}

// Renders every frame over the background colour into a bitmap of its own
// and lets the GDI+ image go, so the file is not held open.
int CRichGif::LoadFrames(void* gp) {
    GpImage* image = static_cast<GpImage*>(gp);
    UINT w = 0, h = 0;
    GdipGetImageWidth(image, &w);
    GdipGetImageHeight(image, &h);
    UINT count = 1;
    GUID dimension = FrameDimensionTime;
    // An image without a time dimension counts as one frame.
    if (GdipImageGetFrameCount(image, &dimension, &count) != Ok || count == 0)
        count = 1;
    std::vector<UINT> delays = FrameDelays(image, count);
    HDC screen = ::GetDC(nullptr);
    bool ok = w > 0 && h > 0;
    for (UINT i = 0; ok && i < count; ++i) {
        // A frame that cannot be selected ends the loop but keeps those before it, while a failed
        // GDI allocation below discards them all.
        if (count > 1 && GdipImageSelectActiveFrame(image, &dimension, i) != Ok)
            break;
        HBITMAP bmp = ::CreateCompatibleBitmap(screen, (int)w, (int)h);
        HDC mem = ::CreateCompatibleDC(screen);
        if (!bmp || !mem) {
            if (bmp) ::DeleteObject(bmp);
            if (mem) ::DeleteDC(mem);
            ok = false;
            break;
        }
        HGDIOBJ old = ::SelectObject(mem, bmp);
        RECT r = {0, 0, (LONG)w, (LONG)h};
        HBRUSH brush = ::CreateSolidBrush(bkColour);
        ::FillRect(mem, &r, brush);
        ::DeleteObject(brush);
        GpGraphics* g = nullptr;
        if (GdipCreateFromHDC(mem, &g) == Ok) {
            GdipDrawImageRectI(g, image, 0, 0, (INT)w, (INT)h);
            GdipDeleteGraphics(g);
        }
        ::SelectObject(mem, old);
        ::DeleteDC(mem);
        frames.push_back({bmp, delays[i]});
    }
    ::ReleaseDC(nullptr, screen);
    GdipDisposeImage(image);
    if (!ok || frames.empty()) {
        UnLoad();
        return 0;
    }
    width = (int)w;
    height = (int)h;
    pictureDC.Attach(::CreateCompatibleDC(nullptr));
    // The bitmap the context came with is kept for UnLoad to put back.
    oldBitmap = pictureDC.SelectObject(frames[0].bitmap);
    current = 0;
    return (int)frames.size();
}

void CRichGif::ShowFrame(int index) {
    if (!IsLoaded())
        return;
    // Wraps round, so with 3 frames index 3 shows frame 0; the index must not be negative.
    current = index % (int)frames.size();
    pictureDC.SelectObject(frames[current].bitmap);
    if (m_hWnd)
        Invalidate(FALSE);
}

// Starts again from the first frame. A single frame, or a control without a window, needs no timer
// and still returns TRUE.
BOOL CRichGif::Draw() {
    if (!IsLoaded())
        return FALSE;
    Stop();
    ShowFrame(0);
    if (frames.size() > 1 && m_hWnd) {
        animating = true;
        SetTimer(kAnimationTimer, frames[0].delayMs);
    }
    return TRUE;
}

void CRichGif::Stop() {
    if (animating && m_hWnd)
        KillTimer(kAnimationTimer);
    animating = false;
}

void CRichGif::OnTimer(UINT_PTR id) {
    // A timer message already queued when Stop ran must not move the picture on.
    if (id != kAnimationTimer || !animating) {
        CStatic::OnTimer(id);
        return;
    }
    ShowFrame(current + 1);
    // Setting the same timer id replaces the running timer, which gives each frame its own delay.
    SetTimer(kAnimationTimer, frames[current].delayMs);
}

void CRichGif::OnDestroy() {
    Stop();
    CStatic::OnDestroy();
}

BOOL CRichGif::OnEraseBkgnd(CDC*) {
    return TRUE;  // painted whole in OnPaint
}

void CRichGif::OnPaint() {
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    if (fillBk)
        fillBk(&dc, client, fillBkParam);
    else
        dc.FillSolidRect(&client, bkColour);
    // Copied unscaled to the top left corner. The frames are opaque, so what fillBk draws stays
    // visible only around them.
    if (IsLoaded())
        dc.BitBlt(0, 0, width, height, &pictureDC, 0, 0, SRCCOPY);
}
