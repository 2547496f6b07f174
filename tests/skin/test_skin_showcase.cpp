// A library-like window built from every skin control, driven from a test
// thread through the UI harness; it leaves a screenshot in the temporary
// folder ("skin_showcase.png") for a look at the skin.
#include <gtest/gtest.h>
#include <atomic>
#include "QuarnSkin.h"
#include "skin_test_res.h"
#include "ui_harness.h"

namespace {

// The callbacks run on the UI thread that owns the windows while the test thread polls the totals,
// so the counters are atomic. lastCell starts at -1, which is no column's index.
struct Counts : IQnTreeCtrlNotify, IQnListCtrlNotify {
    std::atomic<int> treeChanges{0}, cellClicks{0}, rowClicks{0}, lastCell{-1};
    void OnTreeSelChanged(HTREEITEM, HTREEITEM, CQnTreeCtrl*) override { ++treeChanges; }
    void OnClickSubItem(int, int column, CQnListCtrl*) override {
        ++cellClicks;
        lastCell = column;
    }
    void OnClickItem(int, CQnListCtrl*) override { ++rowClicks; }
};

// All child controls are built in OnInitDialog, so they exist once Create has returned and the
// test can ask for their handles. The layout is fixed in pixels for a 1000 by 560 window.
class ShowcaseDlg : public CSkinDlgBase {
public:
    explicit ShowcaseDlg(Counts* counts)
        : CSkinDlgBase(IDD_SKIN_TEST, nullptr, "", 0, 0, 0, 0x80000), counts(counts) {
        m_dwSkinStyle |= WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
    }
    BOOL OnInitDialog() override {
        CSkinDlgBase::OnInitDialog();
        SetTitleHeight(80);
        SetShowTitleBarPic(::GetModuleHandleA(nullptr), IDB_TEST_LEFT, IDB_TEST_MIDDLE, IDB_TEST_RIGHT, "PNG");
        DisableMinBtn();
        // The child rectangles below depend on this size and on the title height: the tree and
        // list start at 80, under the title, and end at 515, which is 560 less the 45 pixels of
        // the bottom band.
        MoveWindow(40, 40, 1000, 560, FALSE);

        tree.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL, CRect(2, 80, 222, 515), this, 6845);
        treeFrame.Attach(&tree, 0);
        tree.SetNotify(counts);
        tree.SetToolTip(1);
        ::SendMessageA(tree, TVM_SETITEMHEIGHT, 35, 0);
        tree.SetBackgroundColor(0xF5F5F5);
        // Each node gets an item object of its own from new; the tree deletes it together with the
        // node, so one object must not be shared between nodes. The returned handle is kept
        // because the children and the later Expand need it.
        HTREEITEM corp = tree.InsertItem("Quarn构件", 128, TVI_ROOT, TVI_LAST, 12, 0x444444, 700, new CQnTreeItemNumber);
        HTREEITEM big = tree.InsertItem("柱", 40, corp, TVI_LAST, 12, 0x444444, 400, new CQnTreeItemNumber);
        tree.InsertItem("A1.矩形柱", 25, big, TVI_LAST, 12, 0x444444, 400, new CQnTreeItemNumber);
        tree.InsertItem("A2.圆形柱", 15, big, TVI_LAST, 12, 0x444444, 400, new CQnTreeItemNumber);
        tree.InsertItem("梁", 88, corp, TVI_LAST, 12, 0x444444, 400, new CQnTreeItemNumber);
        tree.InsertItem("Demo Corp", 7, TVI_ROOT, TVI_LAST, 12, 0x444444, 700, new CQnTreeItemNumber);
        // Eight more top-level nodes numbered 3, 6 and so on up to 24, which make the tree longer
        // than the hand-written nodes alone.
        for (int i = 1; i <= 8; ++i) {
            CString name;
            name.Format("企业 %d", i);
            tree.InsertItem(name, i * 3, TVI_ROOT, TVI_LAST, 12, 0x444444, 700, new CQnTreeItemNumber);
        }
        // Expanding comes after the inserts, since a node without children has nothing to expand.
        // It also brings 梁 into view as a row, which the test later clicks.
        tree.Expand(corp, TVE_EXPAND);
        tree.Expand(big, TVE_EXPAND);

        list.SetNotify(counts);
        header->SetHeight(34);
        // LVS_REPORT gives the list its columns and its header window. The header can therefore be
        // subclassed only after this call.
        list.CreateEx(0, WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL | LVS_OWNERDRAWFIXED,
                      CRect(223, 80, 998, 515), this, 1560);
        list.SubclassRichHeaderCtrl(header);
        listFrame.Attach(&list, 0);
        list.SetItemHeight(60);
        list.SetListBkColor(0xEEEEEE);
        list.SetNormalItemColor(0xF6F6F6, 0xF6F6F6);
        list.SetFocusItemColor(0xF6F6F6, 0xF6F6F6);
        const char* names[] = {"序号", "名称", "编码", "构件明细", "应用", "作者"};
        // The widths add up to 770, just inside the list's width of 775 (998 - 223), so the
        // columns fit without sideways scrolling.
        int widths[] = {40, 200, 140, 120, 130, 140};
        for (int c = 0; c < 6; ++c)
            list.InsertColumn(c, names[c], LVCFMT_CENTER, widths[c]);
        // Columns 1, 2 and 4 get a sort key, the others none. A key may be a field name or plain
        // text, and column 1 has its key before it is made the sort column.
        header->SetSortKey(1, "title");
        header->SetSortKey(2, "componentCoding");
        header->SetSortKey(4, "应用");
        list.SetSortColumn(1, TRUE, FALSE);
        const char* titles[] = {"矩形柱 KZ-1", "圆形柱 YZ-2", "框架梁 KL-3", "悬挑梁 XL-4"};
        // A row is inserted empty and its six cells are then filled one by one, so InsertItem has
        // to come first. The rows differ on purpose in which buttons are enabled, and the clicks
        // in the test rely on that.
        for (int r = 0; r < 4; ++r) {
            list.InsertItem(r, "");
            CString no;
            // The row number counts from 1 and also ends the code in column 2: r = 0 shows "1" and
            // "GJ-0001", r = 3 shows "4" and "GJ-0004".
            no.Format("%d", r + 1);
            list.ReplaceSubItemWithRichText(r, 0, 0, no, 0x444444, 12, 0, 0, 1, 0x8024);
            list.ReplaceSubItemWithRichText(r, 1, 0, titles[r], 0x444444, 12, 0, 0, 1, 0x8024);
            list.ReplaceSubItemWithRichText(r, 2, 0, "GJ-000" + no, 0xFF, 12, 0, 0, 1, 0x8024);
            // The preview button is enabled in rows 0 to 2 and disabled in row 3, where the test
            // clicks it and expects no cell click.
            list.ReplaceSubItemWithPicButton(r, 3, 0, ::GetModuleHandleA(nullptr), IDB_TEST_PREVIEW, "预览", r != 3,
                                             "PNG");
            // Column 4 shows each case once: row 0 an enabled 应用, row 1 an enabled 查看属性 with
            // another style value, row 2 a wider disabled version button, row 3 a disabled 应用.
            if (r == 2)
                list.ReplaceSubItemWithColorButton(r, 4, 0, "5.2及以上", 0, FALSE, 88, 26);
            else
                list.ReplaceSubItemWithColorButton(r, 4, 0, r == 1 ? "查看属性" : "应用", r == 1 ? 1 : 0, r != 3, 70,
                                                   26);
            list.ReplaceSubItemWithRichText(r, 5, 0, "Quarn运维", 0x444444, 12, 0, 0, 1, 0x8024);
        }

        hint.Create("", WS_CHILD | WS_VISIBLE, CRect(14, 527, 214, 548), this, 23000);
        hint.AddString("钢筋构件：", 0x444444, 12, 400, 0, 1, "");
        hint.AddString("柱", 0xD87D3B, 12, 700, 0, 1, "");
        pager.CreatePageOptCtrl(this);
        // The pager covers 517 to 558 vertically, so it stays within the bottom band, which ends
        // at 559.
        pager.MoveWindow(496, 517, 500, 41);
        pager.ShowWindow(SW_SHOWNORMAL);
        pager.SetContrlOption(3, 168, 20);
        return TRUE;
    }
    // The order matters: the base paints first, the band goes over its lower part, and the border
    // is drawn last so that the band can't cover it. For a rect of 1000 by 560 the band runs from
    // (2, 515) to (998, 559). TRUE reports the background as erased.
    BOOL OnEraseBkgndImpl(CDC* dc, CRect rect) override {
        CSkinDlgBase::OnEraseBkgndImpl(dc, rect);
        CRect band(rect.left + 2, rect.bottom - 45, rect.right - 2, rect.bottom - 1);
        dc->FillSolidRect(band.left, band.top - 1, band.Width(), 1, 0xDCDCDC);
        CGdiToolBox::DrawGraduateRect(dc, band, 0xFEFEFE, 0xECECEC);
        OnDrawBoder(dc, rect);
        return TRUE;
    }

    // Borrowed from the test, which must keep it alive as long as the controls can report to it.
    Counts* counts;
    CQnTreeCtrl tree;
    CSkinScrollWnd treeFrame, listFrame;
    CQnListCtrl list;
    // Created with the dialog object because its height is set before the list window exists; the
    // list's real header is attached to it later.
    CQnHeaderCtrl* header = new CQnHeaderCtrl;
    CRichStatic hint;
    CQnPageOptionDlg pager;
};

// The window is built, changed and destroyed on the UI thread, while the clicks come from the test
// thread. Every check after a click therefore waits for the counter instead of reading it at once.
TEST(SkinShowcase, GuaranteesHoldInAFullWindow) {
    // Declared first, so it is destroyed last and also covers the shutdown of the UI thread.
    uih::Watchdog watchdog(60000, "skin showcase");
    uih::UiThread ui;
    Counts counts;
    ShowcaseDlg* dlg = nullptr;
    ui.Run([&] {
        dlg = new ShowcaseDlg(&counts);
        ASSERT_TRUE(dlg->Create(IDD_SKIN_TEST, nullptr));
        dlg->ShowWindow(SW_SHOWNOACTIVATE);
        dlg->UpdateWindow();
    });
    // The CWnd objects are touched only on the UI thread. The plain window handles taken from them
    // can be used from the test thread.
    HWND tree = ui.Call([&] { return dlg->tree.GetSafeHwnd(); });
    HWND list = ui.Call([&] { return dlg->list.GetSafeHwnd(); });

    // Through the scroll frames the controls still report to their owner.
    HTREEITEM beam = uih::FindTreeItem(tree, "梁");
    ASSERT_NE(beam, nullptr);
    uih::ClickTreeItem(tree, beam);
    ASSERT_TRUE(uih::WaitUntil([&] { return counts.treeChanges == 1; }));
    // The root item is not the beam just clicked, so the selection really moves. The count must
    // still stay at 1, because a selection made by code is not reported.
    ui.Run([&] { dlg->tree.SelectItem(dlg->tree.GetRootItem()); });
    ui.Sync();
    EXPECT_EQ(counts.treeChanges, 1);

    uih::ClickListCell(list, 0, 4);
    ASSERT_TRUE(uih::WaitUntil([&] { return counts.cellClicks == 1; }));
    EXPECT_EQ(counts.lastCell, 4);
    uih::ClickListCell(list, 2, 4);  // the disabled version button
    uih::ClickListCell(list, 3, 3);  // a disabled preview button
    // All three clicks count as row clicks, but only the one on the enabled button in row 0 is a
    // cell click: 3 against 1. The result of the wait can be dropped, since the check below shows
    // the actual count if it falls short.
    uih::WaitUntil([&] { return counts.rowClicks == 3; });
    ui.Sync();
    EXPECT_EQ(counts.rowClicks, 3);
    EXPECT_EQ(counts.cellClicks, 1);

    // RDW_UPDATENOW paints before the call returns and RDW_ALLCHILDREN includes the controls, so
    // the screenshot doesn't catch a half-painted window.
    ui.Run([&] { dlg->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN); });
    // GetTempPathA returns a path that ends in a backslash, so the file name can be appended
    // directly.
    char temp[MAX_PATH];
    ::GetTempPathA(MAX_PATH, temp);
    HWND wnd = ui.Call([&] { return dlg->GetSafeHwnd(); });
    EXPECT_TRUE(uih::Screenshot(std::string(temp) + "skin_showcase.png", wnd));
    // Windows lets only the thread that created a window destroy it, so this can't be done from
    // the test thread.
    ui.Run([&] {
        dlg->DestroyWindow();
        delete dlg;
    });
}

}  // namespace

namespace {

TEST(SkinMessageBox, ShowsTextAndCaptionOwnedByTheTopWindow) {
    uih::Watchdog watchdog(30000, "skin message box");
    uih::UiThread ui;
    CWnd* top = nullptr;
    ui.Run([&] {
        top = new CWnd;
        LPCSTR cls = AfxRegisterWndClass(0);
        top->CreateEx(0, cls, "owner", WS_POPUP, 10, 10, 200, 100, nullptr, nullptr);
    });
    // The job holds its own reference, so the result has somewhere to go even if a failed
    // assertion ends the test early. It starts at 0, which is not IDOK, so an unset result is
    // noticed.
    auto result = std::make_shared<int>(0);
    // Posted instead of run, because the call returns only when the box is closed, and it is this
    // test thread that closes it.
    uih::JobPtr job = ui.Post([&, result] { *result = QNMessageBox(top, "Nimbrel库正在运行！", "Quarn软件", 0, -1); });
    HWND box = uih::WaitForMessageBox(ui.ThreadId());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(uih::MessageBoxText(box), "Nimbrel库正在运行！");
    EXPECT_EQ(uih::Text(box), "Quarn软件");
    EXPECT_EQ(::GetWindow(box, GW_OWNER), top->GetSafeHwnd());
    uih::CloseDialog(box, IDOK);
    // The job must be finished before the result is read and before the owner window is destroyed.
    job->WaitOrDie();
    EXPECT_EQ(*result, IDOK);
    ui.Run([&] {
        top->DestroyWindow();
        delete top;
    });
}

// The button's parent: counts clicks of control 4007.
class ButtonHost : public CDialog {
public:
    ButtonHost() : CDialog(IDD_SKIN_TEST) {}
    int clicks = 0;
    CQnColourButton button;

protected:
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        // Created as an ordinary push button on purpose: the test checks that subclassing turns it
        // into an owner-drawn one.
        HWND h = ::CreateWindowExA(0, "BUTTON", "查询", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 10, 10, 60, 26, m_hWnd,
                                   (HMENU)4007, nullptr, nullptr);
        button.SubclassWindow(h);
        return TRUE;
    }
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
        // The low word is the control's id and the high word the notification, so other
        // notifications of the same button are not counted. Everything else goes on to CDialog.
        if (LOWORD(wParam) == 4007 && HIWORD(wParam) == BN_CLICKED) {
            ++clicks;
            return TRUE;
        }
        return CDialog::OnCommand(wParam, lParam);
    }
};

TEST(SkinColourButton, DrawsItselfAndStillClicks) {
    uih::Watchdog watchdog(30000, "skin colour button");
    uih::UiThread ui;
    ButtonHost* host = nullptr;
    ui.Run([&] {
        host = new ButtonHost;
        ASSERT_TRUE(host->Create(IDD_SKIN_TEST, nullptr));
        host->MoveWindow(300, 300, 200, 100);
        host->ShowWindow(SW_SHOWNOACTIVATE);
        host->UpdateWindow();
    });
    HWND button = ui.Call([&] { return host->button.GetSafeHwnd(); });
    // The button type is a value in the low style bits, not a flag, so the mask is needed before
    // comparing.
    EXPECT_EQ(::GetWindowLongA(button, GWL_STYLE) & BS_TYPEMASK, BS_OWNERDRAW);
    ASSERT_TRUE(uih::ClickButton(button));
    // clicks is a plain int changed on the UI thread, so it is read there too, unlike the atomic
    // counters of the showcase.
    ASSERT_TRUE(uih::WaitUntil([&] { return ui.Call([&] { return host->clicks; }) == 1; }));
    // Its own drawing: the primary colour fills the middle of the button.
    COLORREF middle = ui.Call([&] {
        // Repaints at once, so the pixel read next comes from the button's current drawing.
        host->button.RedrawWindow();
        HDC dc = ::GetDC(button);
        // Half of the button's height of 26, four pixels in from its left edge.
        COLORREF c = ::GetPixel(dc, 4, 13);
        ::ReleaseDC(button, dc);
        return c;
    });
    // Asks for a clearly blue tone, not an exact colour: with red at 59, blue must be at least
    // 120. A failed GetPixel yields 255 for both and fails the check too.
    EXPECT_EQ(GetBValue(middle) > GetRValue(middle) + 60, true) << std::hex << middle;
    ui.Run([&] {
        host->DestroyWindow();
        delete host;
    });
}

}  // namespace
