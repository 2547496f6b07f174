// The harness against real common controls: list cells, tree items, header
// dividers, hover with the real cursor, screenshots.
#include <afxcmn.h>
#include <atlimage.h>
#include <gtest/gtest.h>
#include "test_util.h"
#include "ui_harness.h"

namespace {
const int kList = 50, kTree = 60, kHover = 70;

class CHeader : public CHeaderCtrl {
public:
    int dividerColumn = -1;
    void OnDivider(NMHDR* hdr, LRESULT* result) {
        // Serves both the A and the W notification: the two structures differ only in the type
        // behind the item pointer, and iItem lies at the same offset. The header notifies its
        // parent, the list, and MFC reflects the message back to this class.
        dividerColumn = reinterpret_cast<NMHEADERA*>(hdr)->iItem;
        *result = TRUE;
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CHeader, CHeaderCtrl)
    ON_NOTIFY_REFLECT(HDN_DIVIDERDBLCLICKA, &CHeader::OnDivider)
    ON_NOTIFY_REFLECT(HDN_DIVIDERDBLCLICKW, &CHeader::OnDivider)
END_MESSAGE_MAP()

class CHoverWnd : public CWnd {
public:
    int enters = 0, leaves = 0;
    bool tracking = false;
    // Counts an enter on the first move only. Windows drops a TME_LEAVE request once it has posted
    // the leave, so each visit has to ask anew. If the request fails, tracking stays false and the
    // next move tries again, counting another enter.
    void OnMouseMove(UINT, CPoint) {
        if (tracking) return;
        TRACKMOUSEEVENT tme = {sizeof(tme), TME_LEAVE, m_hWnd, 0};
        tracking = ::TrackMouseEvent(&tme) != FALSE;
        ++enters;
    }
    void OnMouseLeave() {
        tracking = false;
        ++leaves;
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CHoverWnd, CWnd)
    ON_WM_MOUSEMOVE()
    ON_WM_MOUSELEAVE()
END_MESSAGE_MAP()

class CHostWnd : public CWnd {
public:
    CListCtrl list;
    CHeader header;
    CTreeCtrl tree;
    CHoverWnd hover;
    // Starts at -2 because a list reports -1 for a click that hits no item, so the two cases can
    // be told apart.
    int clickedRow = -2, clickedCol = -2;
    void OnListClick(NMHDR* hdr, LRESULT*) {
        auto* ia = reinterpret_cast<NMITEMACTIVATE*>(hdr);
        clickedRow = ia->iItem;
        clickedCol = ia->iSubItem;
    }
    bool Build() {
        // A popup without caption or border, so the whole window is exactly 600 x 400, the size
        // the screenshot test expects.
        if (!CreateEx(0, nullptr, "harness", WS_POPUP | WS_VISIBLE, 0, 0, 600, 400, nullptr, nullptr)) return false;
        list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(0, 0, 300, 200), this, kList);
        list.SetExtendedStyle(LVS_EX_FULLROWSELECT);
        list.InsertColumn(0, "name", LVCFMT_LEFT, 100);
        list.InsertColumn(1, "code", LVCFMT_LEFT, 80);
        list.InsertColumn(2, "size", LVCFMT_LEFT, 60);
        for (int i = 0; i < 5; ++i) {
            CString s;
            s.Format("row %d", i);
            list.InsertItem(i, s);
            list.SetItemText(i, 1, "c");
        }
        // Attaches the CHeader object to the header the list has made for itself, so this can only
        // follow the list's creation.
        header.SubclassWindow(list.GetHeaderCtrl()->m_hWnd);
        tree.Create(WS_CHILD | WS_VISIBLE | TVS_HASLINES | TVS_SHOWSELALWAYS, CRect(310, 0, 590, 200), this, kTree);
        HTREEITEM a = tree.InsertItem("甲");
        tree.InsertItem("乙", a);
        tree.InsertItem("丙");
        // Comes after the child's insertion, since an item without children cannot expand. It
        // makes 乙 visible for the click test.
        tree.Expand(a, TVE_EXPAND);
        // For a child window the menu argument carries the control id; INT_PTR widens it to
        // pointer size first.
        hover.CreateEx(0, nullptr, nullptr, WS_CHILD | WS_VISIBLE, 0, 250, 200, 100, m_hWnd, (HMENU)(INT_PTR)kHover);
        return true;
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CHostWnd, CWnd)
    ON_NOTIFY(NM_CLICK, kList, &CHostWnd::OnListClick)
END_MESSAGE_MAP()

struct Harness : ::testing::Test {
    // Declared before the host, so the UI thread is still there when the host object is destroyed.
    uih::UiThread ui;
    CHostWnd host;
    void SetUp() override { ASSERT_TRUE(ui.Call([this] { return host.Build(); })); }
    void TearDown() override {
        // Windows lets only the thread that created a window destroy it, so this runs on the same
        // thread as Build.
        ui.Run([this] { host.DestroyWindow(); });
    }
};
}  // namespace

TEST_F(Harness, ClickOnAListCellSelectsTheRowAndNotifies) {
    uih::ClickListCell(host.list.m_hWnd, 3, 1);
    ui.Sync();
    // The handlers write these fields on the UI thread, so they are read there too and the test
    // thread does not race with them.
    EXPECT_EQ(ui.Call([this] { return host.clickedRow; }), 3);
    EXPECT_EQ(ui.Call([this] { return host.clickedCol; }), 1);
    EXPECT_EQ(ui.Call([this] { return host.list.GetNextItem(-1, LVNI_SELECTED); }), 3);
}

TEST_F(Harness, ClickOnATreeItemSelectsIt) {
    HWND tree = host.tree.m_hWnd;
    HTREEITEM child = uih::FindTreeItem(tree, "乙");
    ASSERT_NE(child, nullptr);
    uih::ClickTreeItem(tree, child);
    ui.Sync();
    EXPECT_EQ(ui.Call([this] { return host.tree.GetSelectedItem(); }), child);
    EXPECT_EQ(uih::FindTreeItem(tree, "丁"), nullptr);
}

TEST_F(Harness, DoubleClickOnAHeaderDividerReachesTheHeader) {
    HWND header = uih::ListHeader(host.list.m_hWnd);
    // The lookup from handle to object yields the fixture's own header, which shows that the
    // subclassing in Build took effect.
    EXPECT_EQ(uih::Object<CHeader>(header), &host.header);
    uih::DoubleClickHeaderDivider(header, 1);
    ui.Sync();
    EXPECT_EQ(ui.Call([this] { return host.header.dividerColumn; }), 1);
}

TEST_F(Harness, HoverWithTheRealCursorEntersAndLeaves) {
    // Starts from outside, so the next move really enters the window wherever the cursor was
    // before.
    uih::MoveCursorAway();
    uih::MoveCursorTo(host.hover.m_hWnd, POINT{50, 50});
    EXPECT_TRUE(uih::WaitUntil([this] { return ui.Call([this] { return host.hover.enters; }) >= 1; }, 5000));
    uih::MoveCursorAway();
    EXPECT_TRUE(uih::WaitUntil([this] { return ui.Call([this] { return host.hover.leaves; }) >= 1; }, 5000));
}

TEST_F(Harness, ButtonsAreClickedOnlyWhenUsable) {
    CButton* b = ui.Call([this] {
        auto* btn = new CButton;
        btn->Create("ok", WS_CHILD | WS_VISIBLE, CRect(220, 250, 300, 280), &host, 80);
        return btn;
    });
    ui.Run([&] { b->EnableWindow(FALSE); });
    EXPECT_FALSE(uih::ClickButton(b->m_hWnd));
    ui.Run([&] { b->EnableWindow(TRUE); });
    EXPECT_TRUE(uih::ClickButton(b->m_hWnd));
    // Deleted on the UI thread because the CButton destructor also destroys the window, which
    // belongs to that thread.
    ui.Run([&] { delete b; });
}

TEST_F(Harness, ScreenshotOfAWindow) {
    // The folder is joined to the file name as it is, so it has to end with a separator.
    std::string path = testutil::MakeTempFolder("shot") + "host.png";
    ASSERT_TRUE(uih::Screenshot(path, host.m_hWnd));
    CImage img;
    ASSERT_EQ(img.Load(path.c_str()), S_OK);
    EXPECT_EQ(img.GetWidth(), 600);
    EXPECT_EQ(img.GetHeight(), 400);
}

TEST(HarnessFinders, MessageBoxOnTheUiThread) {
    uih::UiThread ui;
    int answer = 0;
    // Posted, not called: MessageBoxA blocks the UI thread until the box closes, and this thread
    // must stay free to find and answer it.
    auto job = ui.Post([&] { answer = ::MessageBoxA(nullptr, "文本", "标题", MB_YESNO); });
    HWND box = uih::WaitForMessageBox(ui.ThreadId());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(uih::MessageBoxText(box), "文本");
    EXPECT_EQ(uih::Text(box), "标题");
    uih::CloseDialog(box, IDNO);
    // The answer is written only after the box has closed, and the job refers to this local
    // variable, so the test must wait before it reads the value or returns.
    job->WaitOrDie();
    EXPECT_EQ(answer, IDNO);
}
