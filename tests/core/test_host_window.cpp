#include <gtest/gtest.h>
#include <vector>
#include "NimbrelService.h"

namespace {
const char kClass[] = "CoreTestTopLevel";

HWND Make(DWORD style, HWND owner = nullptr) {
    // The static's initialiser runs once per process; registering the same class name a second
    // time would fail.
    static bool registered = [] {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = kClass;
        return RegisterClassA(&wc) != 0;
    }();
    EXPECT_TRUE(registered);
    HWND h = CreateWindowExA(0, kClass, "t", style, 10, 10, 200, 100, owner, nullptr,
                             GetModuleHandleA(nullptr), nullptr);
    EXPECT_NE(h, nullptr);
    return h;
}

// What the lookup should find: the last qualifying window in EnumWindows order.
HWND LastQualifying() {
    struct Ctx {
        HWND last = nullptr;
    } ctx;
    EnumWindows(
        [](HWND h, LPARAM p) -> BOOL {
            DWORD pid = 0;
            GetWindowThreadProcessId(h, &pid);
            LONG style = GetWindowLongA(h, GWL_STYLE);
            if ((style & WS_VISIBLE) && !(style & WS_POPUP) && !GetWindow(h, GW_OWNER) &&
                pid == GetCurrentProcessId())
                reinterpret_cast<Ctx*>(p)->last = h;
            // TRUE keeps the enumeration going, so a later match overwrites an earlier one and the
            // last stays.
            return TRUE;
        },
        (LPARAM)&ctx);
    return ctx.last;
}

class HostMainWindow : public ::testing::Test {
protected:
    void SetUp() override { g_hHostMainWnd = nullptr; }
    void TearDown() override {
        // A test may have destroyed a window itself, and destroying an owner takes its owned
        // windows along, so some handles can be dead by now.
        for (HWND h : windows)
            if (IsWindow(h)) DestroyWindow(h);
        g_hHostMainWnd = nullptr;
    }
    HWND Keep(HWND h) {
        windows.push_back(h);
        return h;
    }
    std::vector<HWND> windows;
};
}

TEST_F(HostMainWindow, NoneWhenOnlyHiddenPopupOrOwnedWindows) {
    // The three windows here each miss one condition: this one is not visible, the next is a
    // popup, and the third has an owner.
    HWND owner = Keep(Make(WS_OVERLAPPEDWINDOW));  // hidden
    Keep(Make(WS_POPUP | WS_VISIBLE));
    Keep(Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, owner));
    EXPECT_EQ(GetHostMainWnd(), nullptr);
    EXPECT_EQ(GetModalParentWnd(), nullptr);
}

namespace {
void ToBottom(HWND h) { SetWindowPos(h, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE); }
}  // namespace

TEST_F(HostMainWindow, TwoQualifyingWindowsTheLastEnumeratedWinsAndIsCached) {
    // EnumWindows walks the Z order from the top down, so the lowest
    // qualifying window is the last one seen; either of the two may be it.
    for (int lowest = 0; lowest < 2; ++lowest) {
        g_hHostMainWnd = nullptr;
        HWND two[2] = {Keep(Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE)), Keep(Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE))};
        HWND popup = Keep(Make(WS_POPUP | WS_VISIBLE));
        ToBottom(two[lowest]);
        ToBottom(popup);  // lower still, but a popup never qualifies
        HWND expected = two[lowest];

        CWnd* found = GetHostMainWnd();
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->GetSafeHwnd(), expected) << "lowest " << lowest;
        EXPECT_EQ(g_hHostMainWnd, expected);

        // A newer qualifying window, even a lower one, does not replace the cached one.
        HWND newer = Keep(Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE));
        ToBottom(newer);
        EXPECT_EQ(GetHostMainWnd()->GetSafeHwnd(), expected);

        // Once the cached window is gone the lookup runs again.
        DestroyWindow(expected);
        EXPECT_EQ(GetHostMainWnd()->GetSafeHwnd(), newer);
        for (HWND h : windows)
            if (IsWindow(h)) DestroyWindow(h);
        windows.clear();
    }
}

TEST_F(HostMainWindow, ModalParentIsTheLastActivePopup) {
    HWND main = Keep(Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE));
    // Also fills g_hHostMainWnd, which the next line reads.
    ASSERT_EQ(GetHostMainWnd()->GetSafeHwnd(), LastQualifying());
    EXPECT_EQ(GetModalParentWnd()->GetSafeHwnd(), GetLastActivePopup(g_hHostMainWnd));
    (void)main;
}

TEST_F(HostMainWindow, ApplicationMainWindowComesFirst) {
    Keep(Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE));
    HWND appMain = Keep(Make(WS_OVERLAPPEDWINDOW));  // need not be visible
    {
        CWinApp app("test");
        CWnd wnd;
        wnd.Attach(appMain);
        app.m_pMainWnd = &wnd;
        EXPECT_EQ(GetHostMainWnd(), &wnd);
        // The window must outlive wnd, whose destructor would destroy a window still attached to
        // it. The last check needs appMain alive, to show that a hidden window is passed over once
        // the application object is gone.
        app.m_pMainWnd = nullptr;
        wnd.Detach();
    }
    EXPECT_NE(GetHostMainWnd()->GetSafeHwnd(), appMain);
}

TEST(ResourceHandleGuard, SwitchesToTheModuleAndBack) {
    HINSTANCE before = reinterpret_cast<HINSTANCE>(GetModuleHandleA("kernel32.dll"));
    AfxSetResourceHandle(before);
    {
        CResourceHandleGuard guard;
        EXPECT_EQ(AfxGetResourceHandle(), GetNimbrelResourceHandle());
        EXPECT_NE(GetNimbrelResourceHandle(), nullptr);
    }
    EXPECT_EQ(AfxGetResourceHandle(), before);
    // The guard must restore the handle during stack unwinding as well.
    try {
        CResourceHandleGuard guard;
        throw 1;
    } catch (int) {
    }
    EXPECT_EQ(AfxGetResourceHandle(), before);
}
