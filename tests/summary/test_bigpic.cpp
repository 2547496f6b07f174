// The hover preview popup: the picture stretched over its client area and
// wheel turns handed on to the component list.
#include <gtest/gtest.h>
#include <vector>
#include "DlgBigPic.h"
#include "gdi_probe.h"

namespace {
// Each channel is either 0 or 255, so the pixels read back can be compared exactly.
const COLORREF kRed = RGB(255, 0, 0), kBlue = RGB(0, 0, 255), kGreen = RGB(0, 255, 0),
               kYellow = RGB(255, 255, 0), kWhite = RGB(255, 255, 255);

struct Received {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};
// Global because the window procedure is a free function. It outlives the single test, so SetUp
// clears it.
std::vector<Received> g_listMessages;

// Records only the two kinds of message the popup is expected to hand on, and still gives every
// message its default handling.
LRESULT CALLBACK RecordingProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_MOUSEWHEEL || m == WM_MOUSEMOVE)
        g_listMessages.push_back({m, w, l});
    return ::DefWindowProcA(h, m, w, l);
}

// A library window stand-in: a top-level window whose component list (id
// 1560) sits inside a frame, as the real one sits in its scroll frame.
class FakeLibraryWindow {
public:
    FakeLibraryWindow() {
        // Each test builds this window anew. From the second time on the registration fails
        // because the class already exists, which does no harm as the first one stays in force.
        WNDCLASSA wc = {};
        wc.lpfnWndProc = RecordingProc;
        wc.hInstance = ::GetModuleHandleA(nullptr);
        wc.lpszClassName = "SummaryTestList";
        ::RegisterClassA(&wc);
        top = ::CreateWindowExA(0, "STATIC", "lib", WS_OVERLAPPEDWINDOW, 0, 0, 600, 400, nullptr, nullptr,
                                nullptr, nullptr);
        // The frame makes the list a grandchild of the top window, so looking up id 1560 among the
        // direct children would not find it.
        frame = ::CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 10, 10, 400, 300, top, (HMENU)77,
                                  nullptr, nullptr);
        list = ::CreateWindowExA(0, "SummaryTestList", "", WS_CHILD | WS_VISIBLE, 0, 0, 400, 300, frame,
                                 (HMENU)1560, nullptr, nullptr);
        // A temporary wrapper that belongs to MFC, so it is not deleted here.
        wnd = CWnd::FromHandle(top);
    }
    // Destroys the frame and the list as well, since they are its descendants.
    ~FakeLibraryWindow() { ::DestroyWindow(top); }
    HWND top, frame, list;
    CWnd* wnd;
};

// The fake window is a member, so it exists before SetUp and goes only after TearDown. The popup
// is thus destroyed before the window it was created on.
class BigPicTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_listMessages.clear();
        pic = new CDlgBigPic(lib.wnd);
        ASSERT_TRUE(pic->Create(IDD_BIG_PIC, lib.wnd));
        ASSERT_FALSE(pic->IsWindowVisible());
        EXPECT_EQ(nullptr, pic->bitmap);
        // Fixes the size that the drawing tests use for their targets and probe points.
        pic->MoveWindow(0, 0, 300, 300, FALSE);
    }
    void TearDown() override {
        pic->DestroyWindow();
        delete pic;
    }
    FakeLibraryWindow lib;
    CDlgBigPic* pic = nullptr;
};

TEST_F(BigPicTest, StretchesTheBitmapOverTheWholePopup) {
    CRect client;
    pic->GetClientRect(&client);
    // The client area must equal the window size, so the popup has no border; otherwise the seams
    // would not lie at 150.
    ASSERT_EQ(CRect(0, 0, 300, 300), client);
    // The picture is stretched by different factors, 200 to 300 across and 100 to 300 down, so one
    // that kept its proportions would fail. The quadrants meet at (150, 150), and the nearest
    // probes stay 10 pixels off the seams.
    HBITMAP bmp = MakeQuadrantBitmap(200, 100, kRed, kBlue, kGreen, kYellow);
    pic->bitmap = bmp;
    DibTarget dib(300, 300, kWhite);
    // WM_ERASEBKGND carries the device context in wParam, so the popup can be made to paint into
    // the bitmap while it is hidden.
    EXPECT_EQ(TRUE, (BOOL)pic->SendMessage(WM_ERASEBKGND, (WPARAM)dib.hdc));
    struct Probe {
        int x, y;
        COLORREF colour;
    } probes[] = {
        {10, 10, kRed}, {140, 140, kRed}, {290, 10, kBlue}, {160, 140, kBlue},
        {10, 290, kGreen}, {140, 160, kGreen}, {290, 290, kYellow}, {160, 160, kYellow},
    };
    for (const Probe& p : probes)
        EXPECT_EQ(p.colour, dib.At(p.x, p.y)) << p.x << "," << p.y;
    // The test made the bitmap and deletes it, so the popup must first let go of the handle.
    pic->bitmap = nullptr;
    ::DeleteObject(bmp);
}

TEST_F(BigPicTest, WithoutABitmapPaintsNothing) {
    DibTarget dib(300, 300, kWhite);
    // Still TRUE: the erase counts as handled although the target keeps its white fill.
    EXPECT_EQ(TRUE, (BOOL)pic->SendMessage(WM_ERASEBKGND, (WPARAM)dib.hdc));
    EXPECT_EQ(kWhite, dib.At(10, 10));
    EXPECT_EQ(kWhite, dib.At(150, 150));
}

TEST_F(BigPicTest, WheelGoesToTheListThenAMoveAtTheRememberedPoint) {
    pic->cursorPos = {33, 44};
    // One wheel notch backwards. The cast keeps the bits of -120 (0xFF88) in the high word.
    MSG msg = {pic->m_hWnd, WM_MOUSEWHEEL, MAKEWPARAM(MK_SHIFT, (WORD)-120), MAKELPARAM(321, 234)};
    MSG copy = msg;
    // The base class is asked with a copy, so the message stays untouched for the real call. Its
    // answer is what the popup must return as well.
    BOOL expected = pic->CDialog::PreTranslateMessage(&copy);
    g_listMessages.clear();
    EXPECT_EQ(expected, pic->PreTranslateMessage(&msg));
    // No messages are pumped before this check, so both must have reached the list by the time the
    // call returned.
    ASSERT_EQ(2u, g_listMessages.size());
    EXPECT_EQ((UINT)WM_MOUSEWHEEL, g_listMessages[0].message);
    EXPECT_EQ(msg.wParam, g_listMessages[0].wParam);
    EXPECT_EQ(msg.lParam, g_listMessages[0].lParam);
    EXPECT_EQ((UINT)WM_MOUSEMOVE, g_listMessages[1].message);
    EXPECT_EQ(0u, g_listMessages[1].wParam);
    // The move carries the remembered point (33, 44), not the wheel's own position (321, 234).
    EXPECT_EQ(MAKELPARAM(33, 44), g_listMessages[1].lParam);
}

TEST_F(BigPicTest, OtherMessagesAreNotHandedOn) {
    // The recorder would note a mouse move, so an empty list shows that the popup kept it to
    // itself.
    MSG msg = {pic->m_hWnd, WM_MOUSEMOVE, 0, MAKELPARAM(5, 5)};
    pic->PreTranslateMessage(&msg);
    MSG key = {pic->m_hWnd, WM_KEYDOWN, VK_DOWN, 0};
    pic->PreTranslateMessage(&key);
    EXPECT_TRUE(g_listMessages.empty());
}

// Through the application's pre-translate walk, as a message loop does it.
TEST_F(BigPicTest, WheelReachesTheListThroughTheMessageLoopWalk) {
    pic->cursorPos = {7, 8};
    MSG msg = {pic->m_hWnd, WM_MOUSEWHEEL, MAKEWPARAM(0, 120), MAKELPARAM(100, 100)};
    // The walk starts at the message's window and goes up through its parents. Exactly two
    // messages mean that the wheel was handed on once and not again on the way up.
    AfxPreTranslateMessage(&msg);
    ASSERT_EQ(2u, g_listMessages.size());
    EXPECT_EQ(MAKELPARAM(7, 8), g_listMessages[1].lParam);
}
}  // namespace
