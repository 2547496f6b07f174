// CRichGif's loading and CPicCtrl's paint: the picture stretched to
// drawRect, nothing painted without a picture, and the paint always
// validated.
#include <gtest/gtest.h>
#include <atlimage.h>
#include "PicCtrl.h"
#include "gdi_probe.h"
#include "test_util.h"

namespace {
// These colours differ from one another, so a single pixel read tells the quadrants and the host's
// bare grey apart.
const COLORREF kRed = RGB(255, 0, 0), kBlue = RGB(0, 0, 255), kGreen = RGB(0, 255, 0),
               kYellow = RGB(255, 255, 0), kGrey = RGB(90, 90, 90);

// A 20 x 10 PNG of four quadrants.
std::string WriteQuadrantPng(const std::string& folder) {
    CImage image;
    // The CImage takes over the bitmap and deletes it when it goes out of scope. Red is top left,
    // blue top right, green bottom left and yellow bottom right.
    image.Attach(MakeQuadrantBitmap(20, 10, kRed, kBlue, kGreen, kYellow));
    std::string path = folder + "quadrants.png";
    EXPECT_EQ(S_OK, image.Save(path.c_str()));
    return path;
}

LRESULT CALLBACK GreyProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_ERASEBKGND) {
        RECT r;
        ::GetClientRect(h, &r);
        HBRUSH b = ::CreateSolidBrush(kGrey);
        ::FillRect((HDC)w, &r, b);
        ::DeleteObject(b);
        // Nonzero tells Windows the background is done, so no further erase is requested.
        return 1;
    }
    return ::DefWindowProcA(h, m, w, l);
}

class PicCtrlTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = testutil::MakeTempFolder("picctrl");
        WNDCLASSA wc = {};
        wc.lpfnWndProc = GreyProc;
        wc.hInstance = ::GetModuleHandleA(nullptr);
        wc.lpszClassName = "PicCtrlTestHost";
        ::RegisterClassA(&wc);
        // Topmost keeps other windows from covering the pixels that ScreenAt reads, and
        // WS_CLIPCHILDREN keeps the grey erase off the control's area.
        top = ::CreateWindowExA(WS_EX_TOPMOST, "PicCtrlTestHost", "", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 40,
                                40, 200, 120,
                                nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(nullptr, top);
        ASSERT_TRUE(pic.Create("Pic", WS_CHILD | WS_VISIBLE, CRect(10, 10, 110, 60), CWnd::FromHandle(top), 6542));
        ::UpdateWindow(top);
        Pump(200);
    }
    // Lets the window's first exposures arrive and be painted.
    static void Pump(DWORD ms) {
        DWORD end = ::GetTickCount() + ms;
        MSG msg;
        // The signed difference stays right when the tick count wraps past zero between the start
        // and the end.
        while ((int)(end - ::GetTickCount()) > 0) {
            while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageA(&msg);
            ::Sleep(10);
        }
    }
    // Destroying the host takes the child control's window with it, before the pic member itself
    // is destroyed.
    void TearDown() override { ::DestroyWindow(top); }
    // The control's pixel, read from the screen.
    COLORREF ScreenAt(int x, int y) {
        POINT p = {x, y};
        ::ClientToScreen(pic.m_hWnd, &p);
        HDC screen = ::GetDC(nullptr);
        COLORREF c = ::GetPixel(screen, p.x, p.y);
        ::ReleaseDC(nullptr, screen);
        return c;
    }
    void Repaint() {
        // RDW_UPDATENOW has WM_PAINT handled before the call returns; the flush and the pumping
        // then let the result reach the screen.
        pic.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        ::GdiFlush();
        Pump(150);
    }
    std::string folder;
    HWND top = nullptr;
    CPicCtrl pic;
};

TEST_F(PicCtrlTest, LoadReportsFramesAndSize) {
    EXPECT_EQ(0, pic.Load((folder + "missing.png").c_str()));
    EXPECT_FALSE(pic.IsLoaded());
    EXPECT_EQ(nullptr, pic.GetPictureDC());
    testutil::WriteFile(folder + "broken.png", "\x89PNG not really");
    EXPECT_EQ(0, pic.Load((folder + "broken.png").c_str()));
    // The same control loads a good file after two failures, so a failed load must not block a
    // later one. A still picture counts as one frame.
    EXPECT_EQ(1, pic.Load(WriteQuadrantPng(folder).c_str()));
    EXPECT_TRUE(pic.IsLoaded());
    EXPECT_EQ(20, pic.GetPictureWidth());
    EXPECT_EQ(10, pic.GetPictureHeight());
    ASSERT_NE(nullptr, pic.GetPictureDC());
    EXPECT_EQ(kBlue, pic.GetPictureDC()->GetPixel(15, 2));
    // The file is not held open.
    EXPECT_TRUE(::DeleteFileA((folder + "quadrants.png").c_str()));
}

TEST_F(PicCtrlTest, PaintStretchesThePictureToDrawRect) {
    ASSERT_EQ(1, pic.Load(WriteQuadrantPng(folder).c_str()));
    pic.drawRect = {10, 10, 70, 40};  // 60 x 30: three times the picture
    ASSERT_TRUE(pic.Draw());
    Repaint();
    // Points count from the control's own corner, not from drawRect's. At 60 x 30 the quadrants
    // meet at (30, 15), so (28, 13) is still red and (32, 2) already blue.
    EXPECT_EQ(kRed, ScreenAt(2, 2));
    EXPECT_EQ(kRed, ScreenAt(28, 13));
    EXPECT_EQ(kBlue, ScreenAt(32, 2));
    EXPECT_EQ(kGreen, ScreenAt(2, 17));
    EXPECT_EQ(kYellow, ScreenAt(57, 27));
    CRect update;
    EXPECT_FALSE(::GetUpdateRect(pic.m_hWnd, &update, FALSE));
}

TEST_F(PicCtrlTest, WithoutAPicturePaintsNothingAndValidates) {
    EXPECT_EQ(0, pic.Load((folder + "missing.png").c_str()));
    pic.drawRect = {0, 0, 60, 30};
    // Whatever is on the screen where the control lies stays there.
    const COLORREF kMagenta = RGB(255, 0, 255);
    HDC dc = ::GetDC(pic.m_hWnd);
    RECT all = {0, 0, 100, 50};
    HBRUSH b = ::CreateSolidBrush(kMagenta);
    ::FillRect(dc, &all, b);
    ::DeleteObject(b);
    ::ReleaseDC(pic.m_hWnd, dc);
    // FALSE asks for no erase, which would wipe the magenta. UpdateWindow then sends WM_PAINT
    // directly, without the message loop.
    pic.Invalidate(FALSE);
    pic.UpdateWindow();
    CRect update;
    EXPECT_FALSE(::GetUpdateRect(pic.m_hWnd, &update, FALSE));
    // Nothing queued: no WM_PAINT comes back.
    MSG msg;
    // Windows keeps producing WM_PAINT while a window has an invalid area, so a paint that skipped
    // validation would show up here.
    EXPECT_FALSE(::PeekMessageA(&msg, pic.m_hWnd, WM_PAINT, WM_PAINT, PM_NOREMOVE));
    ::GdiFlush();
    Pump(150);  // the window's drawing reaches the screen from the message loop
    // Both points lie inside the 60 x 30 drawRect, where a picture would have covered the magenta.
    EXPECT_EQ(kMagenta, ScreenAt(5, 5));
    EXPECT_EQ(kMagenta, ScreenAt(50, 25));
}
// Two 1 x 1 frames (red, then blue), 100 ms each, looping.
std::string TwoFrameGif() {
    const unsigned char bytes[] = {
        'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0xF0, 0, 0,        // screen, 2-colour table
        0xFF, 0, 0, 0, 0, 0xFF,                                       // red, blue
        0x21, 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1, 0, 0, 0,
        0x21, 0xF9, 4, 0, 10, 0, 0, 0,                                // 100 ms
        0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 0x01, 0,         // index 0
        0x21, 0xF9, 4, 0, 10, 0, 0, 0,
        0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x4C, 0x01, 0,         // index 1
        0x3B};
    // The length is passed because the data holds zero bytes, at which a plain C string would end.
    return std::string((const char*)bytes, sizeof bytes);
}

TEST_F(PicCtrlTest, AGifAnimatesThroughItsFrames) {
    std::string path = folder + "two.gif";
    ASSERT_TRUE(testutil::WriteFile(path, TwoFrameGif()));
    ASSERT_EQ(2, pic.Load(path.c_str()));
    EXPECT_EQ(kRed, pic.GetPictureDC()->GetPixel(0, 0));
    ASSERT_TRUE(pic.Draw());
    // A generous limit for a 100 ms frame: a slow machine still passes, and an animation that
    // never advances fails instead of hanging.
    DWORD end = ::GetTickCount() + 3000;
    while (pic.GetCurrentFrame() != 1 && (int)(end - ::GetTickCount()) > 0) Pump(20);
    ASSERT_EQ(1, pic.GetCurrentFrame());
    EXPECT_EQ(kBlue, pic.GetPictureDC()->GetPixel(0, 0));
    pic.Stop();
    int frame = pic.GetCurrentFrame();
    // 300 ms is three frame times. An odd number of changes would leave a running animation on the
    // other frame, while 200 ms could bring it back to the same one unnoticed.
    Pump(300);
    EXPECT_EQ(frame, pic.GetCurrentFrame());
}
}  // namespace
