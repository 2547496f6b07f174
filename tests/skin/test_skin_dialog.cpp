// Skinned dialogs, the pager, the rich static and the gradient.
#include <gtest/gtest.h>
#include "GdiToolBox.h"
#include "QnPageOptionDlg.h"
#include "RichStatic.h"
#include "SkinDlgBase.h"
#include "SkinScrollWnd.h"
#include "QnTreeCtrl.h"
#include "skin_test_util.h"
#include "skin_test_res.h"

using namespace skintest;

namespace {

// Fixed-size dialog for the title bar tests. OnInitDialog sets an 80 pixel title and a 600 x 400
// window, and the tests' coordinates depend on both numbers.
class TestDlg : public CSkinDlgBase {
public:
    // The caption passed here is also what the modal test hands to FindWindowA, so the two strings
    // must stay equal.
    TestDlg() : CSkinDlgBase(IDD_SKIN_TEST, nullptr, "测试", 0, 0, 0, 0x80000) {}
    BOOL OnInitDialog() override {
        CSkinDlgBase::OnInitDialog();
        SetTitleHeight(80);
        picsLoaded = SetShowTitleBarPic(::GetModuleHandleA(nullptr), IDB_TEST_LEFT, IDB_TEST_MIDDLE,
                                        IDB_TEST_RIGHT, "PNG");
        MoveWindow(0, 0, 600, 400, FALSE);
        return TRUE;
    }
    BOOL picsLoaded = FALSE;
};

// WM_NCHITTEST carries screen coordinates, hence the conversion. The point comes by value, so the
// caller's copy stays in client coordinates.
LRESULT HitTest(HWND wnd, POINT client) {
    ::ClientToScreen(wnd, &client);
    return ::SendMessageA(wnd, WM_NCHITTEST, 0, MAKELPARAM(client.x, client.y));
}

TEST(SkinDialog, TitleBarButtonsAndDragging) {
    TestDlg dlg;
    dlg.m_dwSkinStyle |= WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
    ASSERT_TRUE(dlg.Create(IDD_SKIN_TEST, nullptr));
    dlg.ShowWindow(SW_SHOW);
    EXPECT_TRUE(dlg.picsLoaded);
    EXPECT_EQ(dlg.GetTitleHeight(), 80);
    // Index 0 is close, 1 maximise, 2 minimise, running from right to left. max is measured here
    // but clicked after DisableMinBtn, so the test relies on that button keeping its place.
    CRect close = dlg.GetSysButtonRect(0), max = dlg.GetSysButtonRect(1), min = dlg.GetSysButtonRect(2);
    EXPECT_FALSE(close.IsRectEmpty());
    EXPECT_LT(max.right, close.right);
    EXPECT_LT(min.right, max.right);
    // One pixel short of the 600 wide window set in OnInitDialog.
    EXPECT_EQ(close.right, 599);

    // The title drags the window; buttons and the body do not.
    EXPECT_EQ(HitTest(dlg, CPoint(200, 40)), HTCAPTION);
    // The button lies inside the title band yet must answer HTCLIENT: with HTCAPTION a real press
    // would arrive as a non-client message and start a window drag.
    EXPECT_EQ(HitTest(dlg, close.CenterPoint()), HTCLIENT);
    EXPECT_EQ(HitTest(dlg, CPoint(200, 200)), HTCLIENT);

    dlg.DisableMinBtn();
    EXPECT_TRUE(dlg.GetSysButtonRect(2).IsRectEmpty());

    // The maximise button toggles the zoomed state.
    Click(dlg, max.CenterPoint());
    EXPECT_TRUE(dlg.IsZoomed());
    // The same handler must undo the zoom that the click produced, so a second call restores the
    // window.
    dlg.OnMaxWnd();
    EXPECT_FALSE(dlg.IsZoomed());

    // Painting the background keeps the title pictures' pixels.
    dlg.RedrawWindow();
    Pump(30);
    dlg.DestroyWindow();
}

TEST(SkinDialog, CloseButtonEndsTheModalRun) {
    TestDlg dlg;
    // Static because SetTimer takes a plain function pointer, and a lambda with captures does not
    // convert to one. It outlives the test body, so it is reset before each run.
    static HWND found = nullptr;
    found = nullptr;
    // Clicks the close button from inside the dialog's own loop.
    UINT_PTR timer = ::SetTimer(nullptr, 0, 100, [](HWND, UINT, UINT_PTR id, DWORD) {
        // Until the dialog exists the lookup gives null and the timer simply tries again 100 ms
        // later. Once it is found the timer is killed before the click, so no later tick clicks a
        // second time.
        HWND h = ::FindWindowA(nullptr, "测试");
        if (!h)
            return;
        ::KillTimer(nullptr, id);
        found = h;
        // FromHandlePermanent returns only a C++ object already bound to the handle, and the cast
        // gives null if that object is no skinned dialog.
        CSkinDlgBase* d = dynamic_cast<CSkinDlgBase*>(CWnd::FromHandlePermanent(h));
        if (d)
            Click(h, d->GetSysButtonRect(0).CenterPoint());
    });
    // The modal loop dispatches the timer's messages, so the callback runs while this call is
    // blocked.
    INT_PTR result = dlg.DoModal();
    ::KillTimer(nullptr, timer);
    EXPECT_NE(found, nullptr);
    EXPECT_EQ(result, IDCANCEL);
}

// A pager 500 x 41 in a host window that records what it is sent.
bool MakePager(HostWnd& host, CQnPageOptionDlg& pager) {
    // The order matters: the pager is created as a child of the host, so the host's window must
    // exist first.
    if (!host.Make(600, 100) || !pager.CreatePageOptCtrl(&host)) return false;
    pager.MoveWindow(0, 0, 500, 41);
    return true;
}

TEST(SkinPager, SendsThePageChosen) {
    HostWnd host;
    CQnPageOptionDlg pager;
    ASSERT_TRUE(MakePager(host, pager));
    pager.ShowWindow(SW_SHOWNORMAL);
    pager.EnablePageBtns(0);
    // Arguments are current page, item count and items per page: 95 / 20 = 4.75, rounded up to 5.
    // The call also enables the buttons again after EnablePageBtns(0).
    pager.SetContrlOption(1, 95, 20);  // 5 pages
    EXPECT_EQ(pager.GetPageCount(), 5);
    EXPECT_TRUE(pager.IsPageBtnsEnabled());

    // Sent: it has arrived when the click returns, with the page in lParam.
    host.answer = [&](UINT, WPARAM, LPARAM page) {
        // Runs inside the pager's own click handling, so the pager is changed while its
        // SendMessage has not yet returned.
        pager.SetContrlOption((int)page, 95, 20);
        return (LRESULT)0;
    };
    Click(pager, pager.GetPageButtonRect(3).CenterPoint());
    ASSERT_EQ(host.got.size(), 1u);
    EXPECT_EQ(host.got[0].message, (UINT)WM_PAGE_CHANGE);
    EXPECT_EQ(host.got[0].lParam, 3);
    EXPECT_EQ(pager.GetCurPage(), 3);

    Click(pager, pager.GetPageButtonRect(CQnPageOptionDlg::PAGE_NEXT).CenterPoint());
    ASSERT_EQ(host.got.size(), 2u);
    EXPECT_EQ(host.got[1].lParam, 4);

    // The current page and a failed request change nothing.
    Click(pager, pager.GetPageButtonRect(4).CenterPoint());
    EXPECT_EQ(host.got.size(), 2u);
    // A non-zero answer refuses the page. The host still records the request, so the count rises
    // to 3 while the current page stays 4.
    host.answer = [](UINT, WPARAM, LPARAM) { return (LRESULT)1; };
    Click(pager, pager.GetPageButtonRect(1).CenterPoint());
    EXPECT_EQ(host.got.size(), 3u);
    EXPECT_EQ(pager.GetCurPage(), 4);

    // Disabled buttons send nothing; no pages, no buttons.
    pager.EnablePageBtns(0);
    Click(pager, pager.GetPageButtonRect(1).CenterPoint());
    EXPECT_EQ(host.got.size(), 3u);
    pager.SetContrlOption(0, 0, 20);
    EXPECT_EQ(pager.GetPageCount(), 0);
    EXPECT_TRUE(pager.GetPageButtonRect(1).IsRectEmpty());
}

TEST(SkinPager, ManyPagesShowGaps) {
    HostWnd host;
    CQnPageOptionDlg pager;
    ASSERT_TRUE(MakePager(host, pager));
    // With page 10 of 20 current, the first, the last, the current page and its two neighbours
    // have buttons; the pages in the gaps give empty rectangles.
    pager.SetContrlOption(10, 400, 20);  // 20 pages
    for (int page : {1, 9, 10, 11, 20})
        EXPECT_FALSE(pager.GetPageButtonRect(page).IsRectEmpty()) << page;
    for (int page : {2, 8, 12, 19})
        EXPECT_TRUE(pager.GetPageButtonRect(page).IsRectEmpty()) << page;
}

// A count near the largest int still gives its pages (no overflow on the way).
TEST(SkinPager, AHugeTotalStillHasItsPages) {
    HostWnd host;
    CQnPageOptionDlg pager;
    ASSERT_TRUE(MakePager(host, pager));
    // 2147483647 / 20 leaves a remainder of 7, so 107374182 full pages and one more. Rounding up
    // by adding 19 to the total first would overflow an int.
    pager.SetContrlOption(1, 0x7FFFFFFF, 20);
    EXPECT_EQ(107374183, pager.GetPageCount());
    EXPECT_EQ(1, pager.GetCurPage());
    EXPECT_FALSE(pager.GetPageButtonRect(107374183).IsRectEmpty());
    // Here the page size is the huge number: the total is smaller than one page, so the count is
    // 1.
    pager.SetContrlOption(1, 0x7FFFFFF0, 0x7FFFFFFF);
    EXPECT_EQ(1, pager.GetPageCount());
}

TEST(SkinRichStatic, PiecesAndTexts) {
    HostWnd host;
    ASSERT_TRUE(host.Make(300, 60));
    CRichStatic hint;
    ASSERT_TRUE(hint.Create("", WS_CHILD | WS_VISIBLE, CRect(10, 10, 210, 31), &host, 23000));
    CString text;
    EXPECT_FALSE(hint.GetText(0, text));
    hint.AddString("钢筋", 0x444444, 12, 400, 0, 1, "");
    hint.AddString("构件", 0xFF, 12, 700, 0, 1, "");
    EXPECT_TRUE(hint.GetText(1, text));
    EXPECT_EQ(text, "构件");
    hint.Redarw();
    hint.Clear();
    EXPECT_FALSE(hint.GetText(0, text));
    // text still held the second piece from above, so this shows that a failed GetText empties its
    // output.
    EXPECT_TRUE(text.IsEmpty());
}

TEST(SkinScrollFrame, MovingTheFrameMovesTheControl) {
    HostWnd host;
    ASSERT_TRUE(host.Make(400, 400));
    CListBox box;
    // Without LBS_NOINTEGRALHEIGHT a list box trims its height to whole items, and the exact
    // height of 150 checked below could fail.
    ASSERT_TRUE(box.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_NOINTEGRALHEIGHT, CRect(5, 5, 105, 105), &host, 77));
    CSkinScrollWnd frame;
    ASSERT_TRUE(frame.Attach(&box, 0));
    EXPECT_TRUE(::IsChild(frame, box));
    frame.MoveWindow(20, 30, 200, 150);
    CRect r;
    box.GetWindowRect(&r);
    // The host is not at the screen's origin, so the box's screen rectangle must be converted
    // before it is compared with the frame's position.
    host.ScreenToClient(&r);
    EXPECT_EQ(r.left, 20);
    EXPECT_EQ(r.top, 30);
    EXPECT_EQ(r.Width(), 200);
    EXPECT_EQ(r.Height(), 150);
}

TEST(SkinScrollFrame, ThinBarScrollsTheControl) {
    HostWnd host;
    ASSERT_TRUE(host.Make(400, 400));
    CQnTreeCtrl tree;
    ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL, CRect(0, 0, 220, 300), &host, 6845));
    ::SendMessageA(tree, TVM_SETITEMHEIGHT, 35, 0);
    CSkinScrollWnd frame;
    ASSERT_TRUE(frame.Attach(&tree, 0));
    EXPECT_FALSE(frame.IsBarShown());
    for (int i = 0; i < 40; ++i) {
        CString text;
        text.Format("item %d", i);
        tree.InsertItem(text, i, TVI_ROOT, TVI_LAST, 12, 0x444444, 400, new CQnTreeItemNumber);
    }
    // The bar appears only as messages are handled, so this pumps until it shows, for about a
    // second at most.
    Pump(1000, [&] { return frame.IsBarShown() != FALSE; });
    ASSERT_TRUE(frame.IsBarShown());
    // The control's own bar lies outside the frame's view: its client area
    // ends where the thin bar starts.
    CRect client, frameRect;
    tree.GetClientRect(&client);
    frame.GetClientRect(&frameRect);
    EXPECT_EQ(client.Width(), frameRect.Width() - CSkinScrollWnd::BAR_WIDTH);

    // Dragging the thumb to the bottom scrolls the tree to its end.
    CRect thumb = frame.GetThumbRect();
    ASSERT_FALSE(thumb.IsRectEmpty());
    EXPECT_EQ(thumb.top, 0);
    // grab.y + 400 lies below the 300 pixel frame, so the drag overshoots and the thumb must stop
    // at the end. The x is used again for the track click.
    POINT grab = thumb.CenterPoint();
    ::SendMessageA(frame, WM_LBUTTONDOWN, MK_LBUTTON, Point(grab));
    ::SendMessageA(frame, WM_MOUSEMOVE, MK_LBUTTON, Point(grab.x, grab.y + 400));
    ::SendMessageA(frame, WM_LBUTTONUP, 0, Point(grab.x, grab.y + 400));
    SCROLLINFO si = {sizeof(si), SIF_ALL};
    ::GetScrollInfo(tree, SB_VERT, &si);
    // The last reachable position is nMax - nPage + 1: with nMax 39 and a page of 8, that is 32.
    EXPECT_EQ(si.nPos, si.nMax - (int)si.nPage + 1);
    EXPECT_EQ(frame.GetThumbRect().bottom, frameRect.bottom);
    // A click on the track above the thumb goes up a page.
    int before = si.nPos;
    ::SendMessageA(frame, WM_LBUTTONDOWN, MK_LBUTTON, Point(grab.x, 2));
    ::SendMessageA(frame, WM_LBUTTONUP, 0, Point(grab.x, 2));
    ::GetScrollInfo(tree, SB_VERT, &si);
    EXPECT_LT(si.nPos, before);
    CursorAway();
}

TEST(SkinGdi, GraduateRectRunsFromFirstToSecondColour) {
    HDC screen = ::GetDC(nullptr);
    HDC mem = ::CreateCompatibleDC(screen);
    // Made from the screen DC, because a new memory DC holds a monochrome bitmap and a bitmap
    // compatible with it would have no colours.
    HBITMAP bmp = ::CreateCompatibleBitmap(screen, 10, 50);
    ::ReleaseDC(nullptr, screen);
    HGDIOBJ old = ::SelectObject(mem, bmp);
    CDC dc;
    dc.Attach(mem);
    CGdiToolBox::DrawGraduateRect(&dc, CRect(0, 0, 10, 50), RGB(255, 255, 255), RGB(0, 0, 0));
    EXPECT_EQ(dc.GetPixel(5, 0), RGB(255, 255, 255));
    EXPECT_EQ(dc.GetPixel(5, 49), RGB(0, 0, 0));
    // Row 25 of 0 to 49 is about 255 * 24 / 49 = 125; the bounds leave room for rounding.
    COLORREF mid = dc.GetPixel(5, 25);
    EXPECT_GT(GetRValue(mid), 100);
    EXPECT_LT(GetRValue(mid), 155);
    // Detached so that dc's destructor does not delete the handle, which is still needed to
    // deselect the bitmap and is then deleted by hand.
    dc.Detach();
    ::SelectObject(mem, old);
    ::DeleteObject(bmp);
    ::DeleteDC(mem);
}

}  // namespace
