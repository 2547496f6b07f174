// The library window against the sample service, driven as a user would:
// apply from the list and look at the applied component in the host, the
// hover preview under the real cursor, and a screenshot of a page.
#include <gtest/gtest.h>
#include <atlimage.h>
#include <algorithm>
#include <set>
#include "CNimbrelService.h"
#include "DlgBigPic.h"
#include "DlgNimbrelLib.h"
#include "NimbrelConfig.h"
#include "QnComponentList.h"
#include "QuarnNetTest.h"
#include "SampleServiceControl.h"
#include "lib_test_support.h"
#include "test_util.h"
#include "ui_harness.h"

using namespace uiwin;

namespace {

class LibraryUse : public LibraryTest {};

CString ApplyCaption(uih::UiThread& ui, CDlgNimbrelLib* dlg, int row)
{
    return ui.Call([&] {
        CLCColorButtonCtrl* cell =
            dynamic_cast<CLCColorButtonCtrl*>(dlg->GetList()->GetSubItem(row, dlg->curConfig->GetApplyColumn()));
        return cell ? cell->GetText() : CString("<no button>");
    });
}

TEST_F(LibraryUse, ApplyHandsTheFileToTheHostAndADeletedComponentIsReported)
{
    TestHost host;
    CNimbrelService svc(&host);
    uih::UiThread ui;
    WithLibrary(ui, svc, [&](CDlgNimbrelLib* dlg) {
        HWND listWnd = ui.Call([&] { return dlg->GetList()->GetSafeHwnd(); });
        HWND dlgWnd = dlg->GetSafeHwnd();
        const int row = 1;
        CompInfo comp = ui.Call([&] { return dlg->GetPage().compList[row]; });
        int applyCol = ui.Call([&] { return dlg->curConfig->GetApplyColumn(); });
        ASSERT_EQ(CString("应用"), ApplyCaption(ui, dlg, row));

        Service()->ClearLog();
        uih::ClickListCell(listWnd, row, applyCol);
        ASSERT_TRUE(uih::WaitUntil([&] { return ApplyCaption(ui, dlg, row) == "查看属性"; }, 30000))
            << ApplyCaption(ui, dlg, row).GetString();

        // Exactly one download, of this component's file, and the host got its bytes.
        std::vector<sampleservice::LoggedRequest> gets = Service()->ReadLog("get");
        ASSERT_EQ(1u, gets.size());
        std::string path = gets[0].Get("path");
        std::string name = path.substr(path.rfind('/') + 1);
        EXPECT_EQ(comp.componentFileInfo.alias, name.substr(0, name.rfind('.'))) << path;
        std::string file = testutil::ReadFile(testutil::ExeFolder() + "NimbrelSampleData\\files\\" + name);
        ASSERT_FALSE(file.empty()) << name;
        ASSERT_EQ(1u, host.applied.size());
        EXPECT_EQ((size_t)comp.componentFileInfo.size, file.size());
        EXPECT_TRUE(host.applied.begin()->second == file) << "the host got other bytes than " << name;
        ui.Run([&] {
            EXPECT_EQ(std::vector<std::string>{"insert"}, host.calls);
            EXPECT_EQ(CString(host.applied.begin()->first.c_str()), dlg->bean->GetAppliedName(comp.compKey));
        });

        // The host has dropped the component meanwhile: "查看属性" warns,
        // the cell goes back to "应用" and the component can be applied again.
        ui.Run([&] { host.applied.clear(); host.calls.clear(); });
        uih::ClickListCell(listWnd, row, applyCol);
        HWND box = uih::WaitForMessageBox(ui.ThreadId(), 15000);
        ASSERT_TRUE(box);
        EXPECT_EQ("该应用构件已被删除，请重新应用!", uih::MessageBoxText(box));
        EXPECT_EQ("Quarn钢筋", uih::Text(box));
        EXPECT_EQ(dlgWnd, ::GetWindow(box, GW_OWNER));
        // The warning icon, not the plain or the error one.
        HWND icon = ::GetDlgItem(box, 1088);
        ASSERT_TRUE(icon);
        EXPECT_EQ((LPARAM)::LoadIconA(nullptr, IDI_WARNING), ::SendMessageA(icon, STM_GETICON, 0, 0));
        uih::CloseDialog(box, IDOK);
        ASSERT_TRUE(uih::WaitUntil([&] { return ApplyCaption(ui, dlg, row) == "应用"; }, 15000))
            << ApplyCaption(ui, dlg, row).GetString();
        ui.Run([&] {
            EXPECT_EQ(std::vector<std::string>{"show:1"}, host.calls);
            EXPECT_TRUE(dlg->bean->GetAppliedName(comp.compKey).IsEmpty());
        });

        uih::ClickListCell(listWnd, row, applyCol);
        EXPECT_TRUE(uih::WaitUntil([&] { return ApplyCaption(ui, dlg, row) == "查看属性"; }, 30000));
        ui.Run([&] { EXPECT_EQ(1u, host.applied.size()); });
    });
}

// Where the picture of a cell is drawn: full height less a pixel at top
// and bottom, width by the bitmap's aspect (at most the cell less 6), centred.
RECT DrawnPicture(const RECT& cell, HBITMAP bmp)
{
    BITMAP info = {};
    ::GetObjectA(bmp, sizeof(info), &info);
    int h = (int)(cell.bottom - cell.top), cw = (int)(cell.right - cell.left);
    int w = std::min<int>(h * info.bmWidth / std::abs(info.bmHeight), cw - 6);
    int x = (int)cell.left + (cw - w) / 2;
    return RECT{x, cell.top + 1, x + w, cell.bottom - 1};
}

std::string Show(const RECT& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + "-" + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

TEST_F(LibraryUse, RestingOnAPictureShowsThePreviewBesideItAndLeavingHidesIt)
{
    TestHost host;
    CNimbrelService svc(&host);
    uih::UiThread ui;
    WithLibrary(ui, svc, [&](CDlgNimbrelLib* dlg) {
        HWND listWnd = ui.Call([&] { return dlg->GetList()->GetSafeHwnd(); });
        HWND popup = ui.Call([&] { return dlg->bigPic ? dlg->bigPic->GetSafeHwnd() : nullptr; });
        ASSERT_TRUE(::IsWindow(popup));
        EXPECT_FALSE(::IsWindowVisible(popup));
        int picCol = ui.Call([&] { return dlg->curConfig->GetPictureColumn(); });
        ASSERT_EQ(0, ui.Call([&] { return dlg->IsCompact(); }));
        const RECT work = {0, 0, 1600, 960};
        const int s = 300;
        // The scroll frame sizes the list a little after its rows arrive:
        // wait until the list keeps its size before measuring rows.
        RECT listClient = {};
        ASSERT_TRUE(uih::WaitUntil([&] {
            RECT before;
            ::GetClientRect(listWnd, &before);
            ui.Sync();
            ::Sleep(100);
            ui.Sync();
            ::GetClientRect(listWnd, &listClient);
            return ::EqualRect(&before, &listClient) && listClient.bottom > 0;
        }, 10000)) << "the list kept changing its size";

        // The first row: the preview to the picture's right, level with it.
        // The last row that shows in full: raised to end at the work area's bottom.
        int rows = ui.Call([&] { return dlg->GetList()->GetItemCount(); });
        int lastFull = 0;
        for (int r = 0; r < rows; ++r)
            if (uih::ListCellRect(listWnd, r, picCol).bottom <= listClient.bottom)
                lastFull = r;
        for (int row : {0, lastFull}) {
            SCOPED_TRACE("row " + std::to_string(row));
            RECT cell = uih::ListCellRect(listWnd, row, picCol);
            HBITMAP bmp = ui.Call([&] {
                return dynamic_cast<CQnCompPicCtrl*>(dlg->GetList()->GetSubItem(row, picCol))->bitmap;
            });
            RECT pic = DrawnPicture(cell, bmp);
            ::MapWindowPoints(listWnd, nullptr, reinterpret_cast<POINT*>(&pic), 2);
            RECT want = {pic.right + 2, pic.top, pic.right + 2 + s, pic.top + s};
            if (want.right > work.right)
                want = RECT{pic.left - 2 - s, want.top, pic.left - 2, want.bottom};
            if (want.bottom > work.bottom)
                want = RECT{want.left, work.bottom - s, want.right, work.bottom};
            if (row == lastFull)
                ASSERT_LT(work.bottom, pic.top + s) << "the last row should need raising";

            // Enter the cell beside the picture first, then the picture itself.
            uih::MoveCursorTo(listWnd, POINT{cell.left + 1, (cell.top + cell.bottom) / 2});
            ui.Sync();
            uih::MoveCursorTo(listWnd, uih::Center(cell));
            ASSERT_TRUE(uih::WaitUntil([&] { return ::IsWindowVisible(popup) != FALSE; }, 10000))
                << "no preview after the delay";
            RECT got;
            ::GetWindowRect(popup, &got);
            EXPECT_EQ(Show(want), Show(got));
            EXPECT_EQ(bmp, ui.Call([&] { return dlg->bigPic->bitmap; }));

            uih::MoveCursorAway();
            EXPECT_TRUE(uih::WaitUntil([&] { return !::IsWindowVisible(popup); }, 10000))
                << "the preview stays after the cursor left";
            // And it stays hidden: the timer was stopped with the leave.
            Sleep(1500);
            ui.Sync();
            EXPECT_FALSE(::IsWindowVisible(popup));
        }
    });
}

// The window as the user sees it with a page of pictures. The picture goes
// to the test folder; the README shows a copy.
TEST_F(LibraryUse, Screenshot)
{
    TestHost host;
    CNimbrelService svc(&host);
    uih::UiThread ui;
    std::string path = testutil::ExeFolder() + "library_page.png";
    ::DeleteFileA(path.c_str());
    WithLibrary(ui, svc, [&](CDlgNimbrelLib* dlg) {
        HWND dlgWnd = dlg->GetSafeHwnd();
        HWND listWnd = ui.Call([&] { return dlg->GetList()->GetSafeHwnd(); });
        int picCol = ui.Call([&] { return dlg->curConfig->GetPictureColumn(); });
        RECT window, cell;
        ::GetWindowRect(dlgWnd, &window);
        cell = uih::ListCellRect(listWnd, 0, picCol);
        HBITMAP bmp = ui.Call([&] {
            return dynamic_cast<CQnCompPicCtrl*>(dlg->GetList()->GetSubItem(0, picCol))->bitmap;
        });
        RECT pic = DrawnPicture(cell, bmp);
        ::MapWindowPoints(listWnd, nullptr, reinterpret_cast<POINT*>(&pic), 2);
        ::MapWindowPoints(listWnd, nullptr, reinterpret_cast<POINT*>(&cell), 2);
        ui.Run([&] {
            dlg->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
            ::GdiFlush();
        });
        ui.Sync();
        ASSERT_TRUE(uih::Screenshot(path, dlgWnd));

        CImage shot;
        ASSERT_EQ(S_OK, shot.Load(path.c_str()));
        ASSERT_EQ(window.right - window.left, shot.GetWidth());
        ASSERT_EQ(window.bottom - window.top, shot.GetHeight());
        HDC shotDC = shot.GetDC();
        auto at = [&](int x, int y) { return ::GetPixel(shotDC, x - window.left, y - window.top); };
        // The picture cell's margin shows the row's background; the picture
        // inside it is not that colour and has some detail.
        COLORREF margin = at(cell.left + 1, (cell.top + cell.bottom) / 2);
        std::set<COLORREF> seen;
        int unlike = 0, probes = 0;
        for (int y = pic.top + 2; y < pic.bottom - 2; y += 4)
            for (int x = pic.left + 2; x < pic.right - 2; x += 4) {
                COLORREF c = at(x, y);
                seen.insert(c);
                unlike += c != margin;
                ++probes;
            }
        ASSERT_GT(probes, 20);
        EXPECT_GT(unlike * 10, probes * 9) << "the picture is mostly background";
        EXPECT_GT(seen.size(), 3u) << "the picture cell is flat";
        // The title bar carries the skin's blue; the bottom band does not.
        auto bluish = [](COLORREF c) { return GetBValue(c) > GetRValue(c) + 60; };
        COLORREF title = at(window.left + 300, window.top + 15);
        EXPECT_TRUE(bluish(title)) << std::hex << title;
        COLORREF band = at(window.left + 100, window.bottom - 20);
        EXPECT_FALSE(bluish(band)) << std::hex << band;
        shot.ReleaseDC();
    });
}

} // namespace
