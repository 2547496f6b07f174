// The skinned tree in a real window.
#include <gtest/gtest.h>
#include "QnTreeCtrl.h"
#include "skin_test_util.h"

using namespace skintest;

namespace {

// Plain members are enough, since the tree and the test share one thread. Setting allow to FALSE
// makes the recorder refuse the actions the tree asks about.
struct TreeRecorder : IQnTreeCtrlNotify {
    int changes = 0;
    HTREEITEM last = nullptr;
    BOOL allow = TRUE;
    void OnTreeSelChanged(HTREEITEM item, HTREEITEM, CQnTreeCtrl*) override {
        ++changes;
        last = item;
    }
    BOOL AllowTreeAction(int, HTREEITEM, CQnTreeCtrl*) override { return allow; }
};

// Counts itself in and out through the shared counter, so a test can see when the tree deletes an
// item object.
struct CountedItem : CQnTreeItemNumber {
    explicit CountedItem(int* alive) : alive(alive) { ++*alive; }
    ~CountedItem() override { --*alive; }
    int* alive;
};

// Each test starts with three nodes, a with its child a1 and then b, all with counted objects, so
// alive is 3. Nothing is expanded or selected by the setup.
class SkinTree : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(host.Make(300, 400));
        ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL, CRect(0, 0, 220, 380), &host, 6845));
        tree.SetNotify(&notify);
        ::SendMessageA(tree, TVM_SETITEMHEIGHT, 35, 0);
        a = tree.InsertItem("企业A", 12, TVI_ROOT, TVI_LAST, 12, 0x444444, 700, new CountedItem(&alive));
        a1 = tree.InsertItem("大类1", 5, a, TVI_LAST, 12, 0x444444, 400, new CountedItem(&alive));
        b = tree.InsertItem("企业B", 0, TVI_ROOT, TVI_LAST, 12, 0x444444, 700, new CountedItem(&alive));
    }
    // A click as the tree takes it: it waits for the button to come up.
    void ClickItem(HTREEITEM item) {
        CRect r;
        // TRUE asks for the rectangle of the text alone, so its centre lies on the label. The
        // button-up is posted before the button-down is sent: the send doesn't return until the
        // tree has seen the up, so the reverse order would leave it waiting.
        tree.GetItemRect(item, &r, TRUE);
        POINT p = r.CenterPoint();
        ::PostMessageA(tree, WM_LBUTTONUP, 0, Point(p));
        ::SendMessageA(tree, WM_LBUTTONDOWN, MK_LBUTTON, Point(p));
        Pump(20);
    }

    HostWnd host;
    CQnTreeCtrl tree;
    TreeRecorder notify;
    int alive = 0;
    HTREEITEM a, a1, b;
};

TEST_F(SkinTree, ItemHeightOfThirtyFiveIsExact) {
    // A standard tree view rounds an odd height down to an even one unless its style allows odd
    // heights, so 35 shows that the style is in place.
    EXPECT_EQ((int)::SendMessageA(tree, TVM_GETITEMHEIGHT, 0, 0), 35);
    // Rows follow each other at that pitch.
    CRect ra, rb;
    // FALSE gives the whole row. Node a is collapsed here, so b is the very next row; with a1
    // showing, the distance would be 70.
    tree.GetItemRect(a, &ra, FALSE);
    tree.GetItemRect(b, &rb, FALSE);
    EXPECT_EQ(rb.top - ra.top, 35);
}

TEST_F(SkinTree, ItemsCarryTheirObjectsAndNumbers) {
    CQnTreeItemNumber* item = dynamic_cast<CQnTreeItemNumber*>(tree.GetQnItem(a1));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->hItem, a1);
    EXPECT_EQ(item->number, 5);
    EXPECT_EQ(item->text, "大类1");
    EXPECT_EQ(item->fontWeight, 400u);
    EXPECT_EQ(tree.GetTopParentItem(a1), a);
    EXPECT_EQ(tree.GetTopParentItem(b), b);
    EXPECT_EQ(tree.GetQnItem(nullptr), nullptr);
}

TEST_F(SkinTree, SelectionByCodeIsNotReported) {
    tree.SelectItem(b);
    tree.SelectItem(a1);
    // Collapsing a hides the selected a1, and the tree view then moves the selection to a by
    // itself. That change must not be reported either.
    tree.Expand(a, TVE_COLLAPSE);
    Pump(20);
    EXPECT_EQ(notify.changes, 0);
}

TEST_F(SkinTree, SelectionByUserIsReported) {
    // Selected by code, so the count is still 0 when the first click arrives.
    tree.SelectItem(a);
    ClickItem(b);
    EXPECT_EQ(notify.changes, 1);
    EXPECT_EQ(notify.last, b);
    EXPECT_EQ(tree.GetSelectedItem(), b);
    // Clicking the selected item again changes nothing.
    ClickItem(b);
    EXPECT_EQ(notify.changes, 1);
    // The keyboard counts as the user.
    ::SendMessageA(tree, WM_KEYDOWN, VK_HOME, 0);
    EXPECT_EQ(notify.changes, 2);
    EXPECT_EQ(notify.last, a);
}

TEST_F(SkinTree, RefusedActionChangesNothing) {
    tree.SelectItem(a);
    notify.allow = FALSE;
    // Without the refusal both the click and the End key would move the selection from a to b, the
    // last visible row.
    ClickItem(b);
    ::SendMessageA(tree, WM_KEYDOWN, VK_END, 0);
    EXPECT_EQ(notify.changes, 0);
    EXPECT_EQ(tree.GetSelectedItem(), a);
}

TEST_F(SkinTree, DeletingNodesDeletesTheirObjects) {
    EXPECT_EQ(alive, 3);
    // Takes a1 along, so the count drops from 3 to 1, and the old handle of a1 no longer finds an
    // object.
    tree.DeleteItem(a);  // with its child
    EXPECT_EQ(alive, 1);
    EXPECT_EQ(tree.GetQnItem(a1), nullptr);
    tree.DeleteAllItems();
    EXPECT_EQ(alive, 0);
    // A new node after the tree was emptied, to check that destroying the window also deletes the
    // objects still in it.
    tree.InsertItem("x", 1, TVI_ROOT, TVI_LAST, 12, 0, 400, new CountedItem(&alive));
    tree.DestroyWindow();
    EXPECT_EQ(alive, 0);
}

TEST_F(SkinTree, PaintsWithoutTrouble) {
    tree.Expand(a, TVE_EXPAND);
    tree.SelectItem(a1);
    tree.SetBackgroundColor(0xF5F5F5);
    tree.RedrawWindow();
    Pump(30);
    // The tree's background is ours below the last item.
    CClientDC dc(&tree);
    // The three visible rows end at 3 * 35 = 105, so y = 370 is well below them and still inside
    // the 380 high tree.
    EXPECT_EQ(::GetPixel(dc, 100, 370), (COLORREF)0xF5F5F5);
}

}  // namespace
