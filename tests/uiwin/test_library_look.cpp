// The library window and the dialogs it opens as they reach the screen:
// rows and header after maximise and restore, the title bar without a seam,
// no needless scroll bars, the advanced dialogs' titles, buttons and place,
// and the add-component dialog's lines.
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <sstream>
#include <vector>
#include "CNimbrelService.h"
#include "DlgNimbrelLib.h"
#include "NimbrelConfig.h"
#include "QnCompTree.h"
#include "QnComponentList.h"
#include "QuarnNetTest.h"
#include "SampleServiceControl.h"
#include "SearchBarIds.h"
#include "lib_test_support.h"
#include "test_util.h"
#include "ui_harness.h"

using namespace uiwin;

namespace {

// A rectangle of the screen as it is now.
class ScreenGrab {
public:
    explicit ScreenGrab(const RECT& r) : m_rect(r)
    {
        int w = r.right - r.left, h = r.bottom - r.top;
        if (w <= 0 || h <= 0)
            return;
        BITMAPINFO bi = {};
        bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
        bi.bmiHeader.biWidth = w;
        bi.bmiHeader.biHeight = -h;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        HDC screen = ::GetDC(nullptr);
        HDC mem = ::CreateCompatibleDC(screen);
        HBITMAP bmp = ::CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        HGDIOBJ old = ::SelectObject(mem, bmp);
        ::BitBlt(mem, 0, 0, w, h, screen, r.left, r.top, SRCCOPY);
        ::GdiFlush();
        m_pixels.assign((const DWORD*)bits, (const DWORD*)bits + w * h);
        ::SelectObject(mem, old);
        ::DeleteObject(bmp);
        ::DeleteDC(mem);
        ::ReleaseDC(nullptr, screen);
    }
    int Width() const { return m_rect.right - m_rect.left; }
    int Height() const { return m_rect.bottom - m_rect.top; }
    // RGB of a point relative to the grabbed rectangle.
    COLORREF At(int x, int y) const
    {
        DWORD p = m_pixels[y * Width() + x];
        return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    }
    bool Empty() const { return m_pixels.empty(); }
    bool operator==(const ScreenGrab& o) const { return m_pixels == o.m_pixels; }
    int Count(const std::function<bool(COLORREF)>& pred) const
    {
        int n = 0;
        for (int y = 0; y < Height(); ++y)
            for (int x = 0; x < Width(); ++x)
                n += pred(At(x, y)) ? 1 : 0;
        return n;
    }

private:
    RECT m_rect;
    std::vector<DWORD> m_pixels;
};

bool IsDark(COLORREF c) { return GetRValue(c) < 0x90 && GetGValue(c) < 0x90 && GetBValue(c) < 0x90; }
bool IsWhite(COLORREF c) { return GetRValue(c) > 0xF0 && GetGValue(c) > 0xF0 && GetBValue(c) > 0xF0; }

RECT ToScreen(HWND h, RECT r)
{
    ::MapWindowPoints(h, nullptr, (POINT*)&r, 2);
    return r;
}

RECT WindowRect(HWND h)
{
    RECT r = {};
    ::GetWindowRect(h, &r);
    return r;
}

// The windows are read from the screen: the pictures need not be in.
class LibraryLook : public LibraryTest {
protected:
    void WithLibrary(uih::UiThread& ui, CNimbrelService& svc, const std::function<void(CDlgNimbrelLib*)>& body)
    {
        LibraryTest::WithLibrary(ui, svc, body, false);
    }
};

// The rows wholly inside the list's client area.
int VisibleRows(HWND list)
{
    RECT client;
    ::GetClientRect(list, &client);
    int n = (int)::SendMessageA(list, LVM_GETITEMCOUNT, 0, 0), rows = 0;
    for (int i = 0; i < n; ++i) {
        RECT r = {LVIR_BOUNDS};
        ::SendMessageA(list, LVM_GETITEMRECT, i, (LPARAM)&r);
        if (r.top >= 0 && r.bottom <= client.bottom)
            ++rows;
    }
    return rows;
}

// Column 0 of each visible row (its row number) and of the header, as on
// the screen now.
std::vector<ScreenGrab> GrabNumberColumn(HWND list)
{
    std::vector<ScreenGrab> cells;
    HWND header = uih::ListHeader(list);
    RECT h = {};
    ::SendMessageA(header, HDM_GETITEMRECT, 0, (LPARAM)&h);
    cells.emplace_back(ToScreen(header, h));
    for (int row = 0, n = VisibleRows(list); row < n; ++row)
        cells.emplace_back(ToScreen(list, uih::ListCellRect(list, row, 0)));
    return cells;
}

// Waits until the header and every visible row show what they showed
// before (their row number cells), and rows that were not visible then
// show their number; describes what is missing otherwise.
std::string WaitForRowsDrawn(HWND list, const std::vector<ScreenGrab>& before)
{
    std::string missing;
    uih::WaitUntil([&] {
        std::vector<ScreenGrab> now = GrabNumberColumn(list);
        std::ostringstream out;
        for (size_t i = 0; i < now.size(); ++i) {
            const char* what = i == 0 ? "the header" : "row ";
            bool drawn = i < before.size() ? now[i] == before[i] : now[i].Count(IsDark) > 0;
            if (!drawn)
                out << what << (i == 0 ? std::string() : std::to_string(i - 1)) << " is not drawn; ";
        }
        missing = out.str();
        return missing.empty();
    }, 5000);
    return missing;
}

TEST_F(LibraryLook, MaximiseAndRestoreRedrawEveryVisibleRowAndTheHeader)
{
    TestHost host;
    CNimbrelService svc(&host);
    uih::UiThread ui;
    WithLibrary(ui, svc, [&](CDlgNimbrelLib* dlg) {
        HWND list = ui.Call([&] { return dlg->GetList()->GetSafeHwnd(); });
        std::vector<ScreenGrab> before;
        ASSERT_TRUE(uih::WaitUntil([&] {
            before = GrabNumberColumn(list);
            return before.size() > 1 && before[1].Count(IsDark) > 0 && before[0].Count(IsDark) > 0;
        }, 10000)) << "the first page did not reach the screen";

        ui.Run([&] { dlg->OnMaxWnd(); });
        ASSERT_TRUE(ui.Call([&] { return dlg->IsZoomed() != FALSE; }));
        EXPECT_GT(VisibleRows(list), (int)before.size() - 1) << "the maximised list shows no more rows";
        EXPECT_EQ("", WaitForRowsDrawn(list, before)) << "after maximise";
        // The search bar's buttons, laid out again at the new width, stay drawn.
        HWND bar = ui.Call([&] { return dlg->searchBar->GetWnd()->GetSafeHwnd(); });
        HWND query = uih::FindChild(bar, IDC_BTN_QUERY);
        ASSERT_TRUE(query);
        int blue = 0;
        uih::WaitUntil([&] {
            blue = ScreenGrab(WindowRect(query)).Count([](COLORREF c) { return GetBValue(c) > GetRValue(c) + 60; });
            return blue > 0;
        }, 5000);
        EXPECT_GT(blue, 0) << "查询 is not drawn after maximise";
        ui.Run([&] { dlg->OnMaxWnd(); });
        ASSERT_FALSE(ui.Call([&] { return dlg->IsZoomed() != FALSE; }));
        EXPECT_EQ("", WaitForRowsDrawn(list, before)) << "after restore";
    });
}

// The middle title picture repeats from the left picture's end to the
// right picture's start: every column there equals the one 7 pixels left.
std::string TitleSeams(HWND dlg)
{
    RECT w = WindowRect(dlg);
    RECT bar = {w.left, w.top, w.right, w.top + 80};
    ScreenGrab grab(bar);
    std::ostringstream out;
    for (int y : {5, 30, 60, 75})
        for (int x = 360 + 7; x < grab.Width() - 260; ++x)
            if (grab.At(x, y) != grab.At(x - 7, y)) {
                out << "(" << x << "," << y << ") ";
                break;
            }
    return out.str();
}

TEST_F(LibraryLook, TheTitleBarHasNoSeamAtEitherSize)
{
    TestHost host;
    CNimbrelService svc(&host);
    uih::UiThread ui;
    WithLibrary(ui, svc, [&](CDlgNimbrelLib* dlg) {
        HWND h = dlg->GetSafeHwnd();
        std::string seams;
        uih::WaitUntil([&] { return (seams = TitleSeams(h)).empty(); }, 3000);
        EXPECT_EQ("", seams) << "at 1000 pixels";
        ui.Run([&] { dlg->OnMaxWnd(); });
        ASSERT_TRUE(ui.Call([&] { return dlg->IsZoomed() != FALSE; }));
        uih::WaitUntil([&] { return (seams = TitleSeams(h)).empty(); }, 3000);
        EXPECT_EQ("", seams) << "maximised";
        ui.Run([&] { dlg->OnMaxWnd(); });
    });
}

struct Bars {
    bool horizontal;  // the list's own horizontal bar
    bool vertical;    // the skin's vertical bar beside the list
};

Bars ListBars(uih::UiThread& ui, CDlgNimbrelLib* dlg)
{
    return ui.Call([&] {
        HWND list = dlg->GetList()->GetSafeHwnd();
        Bars b;
        b.horizontal = (::GetWindowLongA(list, GWL_STYLE) & WS_HSCROLL) != 0;
        b.vertical = dlg->listScroll.IsBarShown() != FALSE;
        return b;
    });
}

// The bars once the scroll frame has followed the list's rows (it looks
// at them every 60 ms).
Bars SettledBars(uih::UiThread& ui, CDlgNimbrelLib* dlg, bool vertical)
{
    Bars b = {};
    uih::WaitUntil([&] {
        b = ListBars(ui, dlg);
        return b.vertical == vertical && !b.horizontal;
    }, 3000);
    ui.Sync();
    return ListBars(ui, dlg);
}

TEST_F(LibraryLook, AFittingPageHasNoScrollBarAndAnOverflowingOneOnlyTheVertical)
{
    TestHost host;
    CNimbrelService svc(&host);
    uih::UiThread ui;
    WithLibrary(ui, svc, [&](CDlgNimbrelLib* dlg) {
        // Ten rows of 梁 overflow the five-row list of a 960-pixel work area.
        ASSERT_EQ(10, ui.Call([&] { return dlg->GetList()->GetItemCount(); }));
        Bars b = SettledBars(ui, dlg, true);
        EXPECT_FALSE(b.horizontal) << "overflowing page";
        EXPECT_TRUE(b.vertical) << "overflowing page";

        // 框架梁: five rows, which fit.
        Service()->ClearLog();
        ui.Run([&] {
            HTREEITEM item = uih::FindTreeItem(dlg->GetTree()->GetSafeHwnd(), "L-01.KL.框架梁");
            ASSERT_TRUE(item);
            ::SendMessageA(dlg->GetTree()->GetSafeHwnd(), TVM_SELECTITEM, TVGN_CARET, (LPARAM)item);
            dlg->OnTreeSelChanged(item, nullptr, dlg->GetTree());
        });
        ASSERT_TRUE(uih::WaitUntil([&] { return ui.Call([&] { return dlg->GetList()->GetItemCount() == 5; }); },
                                   30000));
        b = SettledBars(ui, dlg, false);
        EXPECT_FALSE(b.horizontal) << "fitting page";
        EXPECT_FALSE(b.vertical) << "fitting page";

        // The message row fits as well.
        ui.Run([&] { dlg->ShowMessageRow("没有找到符合条件的构件"); });
        b = SettledBars(ui, dlg, false);
        EXPECT_FALSE(b.horizontal) << "message row";
        EXPECT_FALSE(b.vertical) << "message row";

        // Each column still ends at the list's right edge: the last takes the rest.
        ui.Run([&] {
            HWND list = dlg->GetList()->GetSafeHwnd();
            RECT client;
            ::GetClientRect(list, &client);
            int sum = 0, n = dlg->GetList()->GetColumnCount();
            for (int c = 0; c < n; ++c)
                sum += (int)::SendMessageA(list, LVM_GETCOLUMNWIDTH, c, 0);
            EXPECT_LE(sum, client.right);
            EXPECT_GE(sum, client.right - 2);
        });
    });
}

// A dialog of this thread with this caption, once visible.
HWND WaitForDialog(uih::UiThread& ui, const char* caption)
{
    return uih::WaitFor([&] { return uih::FindTopWindow(ui.ThreadId(), nullptr, caption); }, 10000);
}

// The dialog's centre lies on the library window's centre and the dialog
// inside the work area.
void ExpectCentredOnLibrary(HWND dlg, HWND lib)
{
    RECT d = WindowRect(dlg), l = WindowRect(lib), area;
    ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
    EXPECT_NEAR((l.left + l.right) / 2, (d.left + d.right) / 2, 1);
    EXPECT_NEAR((l.top + l.bottom) / 2, (d.top + d.bottom) / 2, 1);
    EXPECT_GE(d.left, area.left);
    EXPECT_GE(d.top, area.top);
    EXPECT_LE(d.right, area.right);
    EXPECT_LE(d.bottom, area.bottom);
}

struct AdvCase {
    const char* productId;
};

class AdvancedDialogLook : public LibraryLook, public ::testing::WithParamInterface<AdvCase> {};

TEST_P(AdvancedDialogLook, DrawsItsTitleOpensCentredAndItsDefaultButtonLooksEnabled)
{
    QNTest_SetSetting("ProductId", GetParam().productId);
    TestHost host;
    CNimbrelService svc(&host);
    uih::UiThread ui;
    WithLibrary(ui, svc, [&](CDlgNimbrelLib* lib) {
        HWND bar = ui.Call([&] { return lib->searchBar->GetWnd()->GetSafeHwnd(); });
        ASSERT_TRUE(uih::ClickButton(uih::FindChild(bar, IDC_BTN_ADV_QUERY)));
        HWND dlg = WaitForDialog(ui, "高级搜索");
        ASSERT_TRUE(dlg) << uih::DescribeWindows();
        ui.Run([&] {
            ::SetWindowPos(dlg, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
            ::RedrawWindow(dlg, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        });
        ExpectCentredOnLibrary(dlg, lib->GetSafeHwnd());

        // The title text is white on the blue title bar.
        RECT w = WindowRect(dlg);
        RECT title = {w.left + 10, w.top + 5, w.left + 120, w.top + 40};
        int white = 0;
        uih::WaitUntil([&] { return (white = ScreenGrab(title).Count(IsWhite)) > 20; }, 3000);
        EXPECT_GT(white, 20) << "no title text in the title bar";

        // 查询 is filled with a strong colour, not white like a disabled outline.
        HWND ok = uih::FindChild(dlg, IDC_BTN_SEARCH_OK);
        ASSERT_TRUE(ok);
        RECT r;
        ::GetClientRect(ok, &r);
        RECT edge = ToScreen(ok, RECT{3, 3, 8, r.bottom - 3});
        int strong = 0;
        uih::WaitUntil([&] {
            strong = ScreenGrab(edge).Count([](COLORREF c) { return GetBValue(c) > GetRValue(c) + 60; });
            return strong > 0;
        }, 3000);
        EXPECT_EQ(5 * (r.bottom - 6), strong) << "查询 is not filled";
        EXPECT_TRUE(::IsWindowEnabled(ok));

        // The rebar dialog's 提示 links open their sample picture centred too.
        if (std::string(GetParam().productId) == "2") {
            HWND link = uih::FindChild(dlg, IDC_LINK_TIP_FOLD);
            ASSERT_TRUE(link);
            RECT lr;
            ::GetClientRect(link, &lr);
            uih::Click(link, uih::Center(lr));
            HWND tip = WaitForDialog(ui, "什么是折数");
            ASSERT_TRUE(tip) << uih::DescribeWindows();
            ExpectCentredOnLibrary(tip, lib->GetSafeHwnd());
            uih::CloseDialog(tip, IDCANCEL);
            EXPECT_TRUE(uih::WaitUntil([&] { return !::IsWindow(tip); }, 10000));
        }

        uih::ClickDlgButton(dlg, IDC_BTN_CANCEL);
        EXPECT_TRUE(uih::WaitUntil([&] { return !::IsWindow(dlg); }, 10000));
    });
}

INSTANTIATE_TEST_SUITE_P(BothEditions, AdvancedDialogLook, ::testing::Values(AdvCase{"2"}, AdvCase{"5"}));

TEST_F(LibraryLook, EveryLineOfTheAddComponentDialogFitsItsLabel)
{
    TestHost host;
    CNimbrelService svc(&host);
    uih::UiThread ui;
    WithLibrary(ui, svc, [&](CDlgNimbrelLib* lib) {
        HWND bar = ui.Call([&] { return lib->searchBar->GetWnd()->GetSafeHwnd(); });
        ASSERT_TRUE(uih::ClickButton(uih::FindChild(bar, IDC_BTN_ADD_COMP)));
        HWND dlg = WaitForDialog(ui, "Quarn软件");
        ASSERT_TRUE(dlg) << uih::DescribeWindows();
        ExpectCentredOnLibrary(dlg, lib->GetSafeHwnd());
        // The lines' font as the skin makes it (size 14).
        HFONT font = ::CreateFontA(-14, 0, 0, 0, 400, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                   CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, DEFAULT_PITCH | FF_SWISS,
                                   "Microsoft YaHei");
        HDC dc = ::GetDC(dlg);
        HGDIOBJ old = ::SelectObject(dc, font);
        for (int i = 0; i < 6; ++i) {
            HWND line = uih::FindChild(dlg, 4122 + i);
            ASSERT_TRUE(line);
            CString text = ui.Call([&] {
                CString t;
                uih::Object<CRichStatic>(line)->GetText(0, t);
                return t;
            });
            EXPECT_FALSE(text.IsEmpty()) << "line " << i + 1;
            SIZE extent = {};
            ::GetTextExtentPoint32A(dc, text, text.GetLength(), &extent);
            RECT r;
            ::GetClientRect(line, &r);
            EXPECT_LE(extent.cx, r.right) << "line " << i + 1 << ": " << text.GetString();
        }
        ::SelectObject(dc, old);
        ::ReleaseDC(dlg, dc);
        ::DeleteObject(font);
        uih::ClickDlgButton(dlg, IDOK);
        EXPECT_TRUE(uih::WaitUntil([&] { return !::IsWindow(dlg); }, 10000));
    });
}

// Starts an X program of this machine (Wine runs Linux programs too); it
// cannot be waited on, so the caller waits for its effect.
bool StartLinuxProgram(const std::wstring& commandLine)
{
    std::wstring cmd = commandLine;
    STARTUPINFOW si = {sizeof(si)};
    PROCESS_INFORMATION pi = {};
    if (!::CreateProcessW(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return false;
    ::CloseHandle(pi.hThread);
    ::CloseHandle(pi.hProcess);
    return true;
}

std::string Hex(const std::string& s)
{
    std::ostringstream out;
    for (unsigned char c : s)
        out << std::hex << (int)c << ' ';
    return out.str();
}

TEST_F(LibraryLook, ChineseTypedAtTheKeyboardReachesTheSearchRequest)
{
    TestHost host;
    CNimbrelService svc(&host);
    uih::UiThread ui;
    WithLibrary(ui, svc, [&](CDlgNimbrelLib* lib) {
        HWND box = uih::FindChild(lib->GetSafeHwnd(), IDC_EDIT_SEARCH);
        HWND inner = box ? ::GetDlgItem(box, IDC_EDIT_SEARCH_INNER) : nullptr;
        ASSERT_TRUE(inner);
        ui.Run([&] {
            ::SetForegroundWindow(lib->GetSafeHwnd());
            ::SetFocus(inner);
        });
        ASSERT_TRUE(uih::WaitUntil([&] { return ui.Call([&] { return ::GetFocus() == inner; }); }, 5000))
            << "the search box did not get the keyboard focus";
        Service()->ClearLog();
        // Key events through the X server, as a keyboard gives them. xdotool
        // types a character by mapping a spare key to it; the mapping change
        // can reach Wine after the key itself, so each character is typed
        // until the box shows it, the box put back to what it held before.
        auto type = [&](const wchar_t* ch, const std::string& before, const std::string& after) {
            for (int attempt = 0; attempt < 6; ++attempt) {
                if (!StartLinuxProgram(std::wstring(L"/usr/bin/xdotool type ") + ch))
                    return false;
                if (uih::WaitUntil([&] { return uih::Text(inner) == after; }, 3000))
                    return true;
                ui.Run([&] {
                    ::SetWindowTextA(inner, before.c_str());
                    ::SendMessageA(inner, EM_SETSEL, before.size(), before.size());
                });
            }
            return false;
        };
        ASSERT_TRUE(type(L"\u6846", "", "框")) << "the box holds " << Hex(uih::Text(inner));
        ASSERT_TRUE(type(L"\u67b6", "框", "框架")) << "the box holds " << Hex(uih::Text(inner));
        ASSERT_TRUE(StartLinuxProgram(L"/usr/bin/xdotool key Return"));
        bool sent = uih::WaitUntil([&] {
            for (const auto& r : Service()->ReadLog(sampleservice::kGetInfoList))
                if (r.Get("arg0.title") == "框架")
                    return true;
            return false;
        }, 20000);
        EXPECT_TRUE(sent) << "no search request carries 框架";
    });
}

}  // namespace

namespace {

// Waits until the window's rectangle on the screen stops changing.
void WaitStill(HWND h)
{
    std::unique_ptr<ScreenGrab> last;
    uih::WaitUntil([&] {
        std::unique_ptr<ScreenGrab> now(new ScreenGrab(WindowRect(h)));
        bool same = last && *last == *now;
        last = std::move(now);
        if (!same)
            ::Sleep(200);
        return same;
    }, 5000);
}

// The README's pictures, not a check: made only when NIMBREL_SCREENSHOT_DIR
// names a folder (scripts/screenshots.sh). NIMBREL_SCREENSHOT_COMPACT makes
// the small-screen one instead.
TEST_F(LibraryLook, Screenshots)
{
    const char* dir = getenv("NIMBREL_SCREENSHOT_DIR");
    if (!dir || !*dir)
        GTEST_SKIP() << "NIMBREL_SCREENSHOT_DIR is not set";
    bool compact = getenv("NIMBREL_SCREENSHOT_COMPACT") != nullptr;
    auto shot = [&](HWND h, const char* name) {
        ::SetWindowPos(h, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        WaitStill(h);
        std::string path = std::string(dir) + "\\" + name;
        EXPECT_TRUE(uih::Screenshot(path, h)) << path;
    };
    int sw = ::GetSystemMetrics(SM_CXSCREEN), sh = ::GetSystemMetrics(SM_CYSCREEN);
    SetWorkArea(sw, sh - 40);
    TestHost host;
    if (compact) {
        CNimbrelService svc(&host);
        uih::UiThread ui;
        LibraryTest::WithLibrary(ui, svc, [&](CDlgNimbrelLib* lib) { shot(lib->GetSafeHwnd(), "compact-1024x768.png"); });
        return;
    }
    {
        CNimbrelService svc(&host);
        uih::UiThread ui;
        LibraryTest::WithLibrary(ui, svc, [&](CDlgNimbrelLib* lib) {
            HWND libWnd = lib->GetSafeHwnd();
            shot(libWnd, "library-window.png");
            HWND bar = ui.Call([&] { return lib->searchBar->GetWnd()->GetSafeHwnd(); });
            ASSERT_TRUE(uih::ClickButton(uih::FindChild(bar, IDC_BTN_ADV_QUERY)));
            HWND adv = WaitForDialog(ui, "高级搜索");
            ASSERT_TRUE(adv);
            shot(adv, "rebar-advanced-search.png");
            uih::ClickDlgButton(adv, IDC_BTN_CANCEL);
            uih::WaitUntil([&] { return !::IsWindow(adv); }, 10000);

            ASSERT_TRUE(uih::ClickButton(uih::FindChild(bar, IDC_BTN_ADD_COMP)));
            HWND add = WaitForDialog(ui, "Quarn软件");
            ASSERT_TRUE(add);
            shot(add, "add-component.png");
            uih::ClickDlgButton(add, IDOK);
            uih::WaitUntil([&] { return !::IsWindow(add); }, 10000);

            ui.Run([&] { lib->OnMaxWnd(); });
            shot(libWnd, "library-maximised.png");
            ui.Run([&] { lib->OnMaxWnd(); });
        });
    }
    {
        QNTest_SetSetting("ProductId", "5");
        CNimbrelService svc(&host);
        uih::UiThread ui;
        LibraryTest::WithLibrary(ui, svc, [&](CDlgNimbrelLib* lib) {
            shot(lib->GetSafeHwnd(), "installation-edition.png");
            HWND bar = ui.Call([&] { return lib->searchBar->GetWnd()->GetSafeHwnd(); });
            ASSERT_TRUE(uih::ClickButton(uih::FindChild(bar, IDC_BTN_ADV_QUERY)));
            HWND adv = WaitForDialog(ui, "高级搜索");
            ASSERT_TRUE(adv);
            shot(adv, "installation-advanced-search.png");
            uih::ClickDlgButton(adv, IDC_BTN_CANCEL);
            uih::WaitUntil([&] { return !::IsWindow(adv); }, 10000);
        });
    }
}

}  // namespace
