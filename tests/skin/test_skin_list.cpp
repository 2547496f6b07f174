// The skinned list and header in real windows.
#include <gtest/gtest.h>
#include <string>
#include "QnListCtrl.h"
#include "skin_test_util.h"

using namespace skintest;

namespace {

// Records what the list reports.
struct Recorder : IQnListCtrlNotify {
    // Each callback adds one line of text, so a test can compare the order and arguments of all
    // notifications with a single list.
    std::vector<std::string> events;
    // Returned to the list after a divider double click; nonzero says that the owner has fitted
    // the column itself. The width is applied only when fitWidth is set too.
    int dividerAnswer = 0;
    int fitWidth = 0;
    void OnClickSortColumn(int column, const CString& key, bool ascending, CQnListCtrl*) override {
        events.push_back("sort " + std::to_string(column) + " " + std::string(key) + (ascending ? " asc" : " desc"));
    }
    int OnDbClickDivider(int column, CQnListCtrl* list) override {
        events.push_back("divider " + std::to_string(column));
        if (dividerAnswer && fitWidth)
            list->SetColumnWidth(column, fitWidth);
        return dividerAnswer;
    }
    void OnClickSubItem(int row, int column, CQnListCtrl*) override {
        events.push_back("cell " + std::to_string(row) + "," + std::to_string(column));
    }
    void OnClickItem(int row, CQnListCtrl*) override { events.push_back("row " + std::to_string(row)); }
};

// A cell that writes down what the list tells it.
struct ProbeCell : CLCBaseCtrl {
    explicit ProbeCell(std::vector<std::string>* log) : log(log) {}
    // Writing from the destructor makes the moment of deletion visible in the log, which is why
    // the vector must live longer than the cell.
    ~ProbeCell() override { log->push_back("deleted"); }
    void OnMouseMove(void*) override {
        // Only the first move after entering is logged, so the expected lists do not depend on how
        // many mouse messages arrive. OnMouseLeave arms it again.
        if (!entered)
            log->push_back("move");
        entered = true;
    }
    void OnMouseLeave() override {
        log->push_back("leave");
        entered = false;
    }
    std::vector<std::string>* log;
    bool entered = false;
};

// Builds a list with four columns and three rows in a real window. Members are destroyed in
// reverse order, so the list and its cells go before the host window and the log they use.
class SkinList : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(host.Make(700, 400));
        list.SetNotify(&notify);
        ASSERT_TRUE(list.CreateEx(0, WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL | LVS_OWNERDRAWFIXED,
                                  CRect(0, 0, 600, 360), &host, 1560));
        // The height is given to the header before the list takes it over, and the tests find the
        // first row directly below those 34 pixels.
        header->SetHeight(34);
        ASSERT_TRUE(list.SubclassRichHeaderCtrl(header));
        list.SetItemHeight(40);
        const char* names[] = {"序号", "名称", "编码", "应用"};
        for (int c = 0; c < 4; ++c)
            list.InsertColumn(c, names[c], LVCFMT_CENTER, 120);
        // Three rows of 40 below a header of 34 end at 154, well inside the height of 360, so no
        // cell used by the tests has to be scrolled into view.
        for (int r = 0; r < 3; ++r)
            list.InsertItem(r, "");
    }
    POINT CellCentre(int row, int column) { return list.GetCellRect(row, column).CenterPoint(); }

    std::vector<std::string> log;  // outlives the list's cells
    HostWnd host;
    CQnListCtrl list;
    CQnHeaderCtrl* header = new CQnHeaderCtrl;  // owned by the list once subclassed
    Recorder notify;
};

TEST_F(SkinList, HeaderHasItsHeightAndRowsTheirs) {
    CRect hr;
    header->GetWindowRect(&hr);
    EXPECT_EQ(hr.Height(), 34);
    CRect row;
    ASSERT_TRUE(list.GetItemRect(0, &row, LVIR_BOUNDS));
    // Row rectangles are in the list's client area, which includes the header, so row 0 starts at
    // 34 and not at 0.
    EXPECT_EQ(row.top, 34);
    EXPECT_EQ(row.Height(), 40);
}

// Windows asks for an owner-drawn list's row height when the control is set up, so a later change
// needs more than storing the number. The heights go down as well as up.
TEST_F(SkinList, RowHeightSetAfterCreationTakesEffect) {
    for (int height : {91, 46, 99}) {
        list.SetItemHeight(height);
        CRect row;
        ASSERT_TRUE(list.GetItemRect(1, &row, LVIR_BOUNDS));
        EXPECT_EQ(row.Height(), height);
        // Row 1 starts one row below the header: at height 91 that is 34 + 91 = 125.
        EXPECT_EQ(row.top, 34 + height);
    }
}

TEST_F(SkinList, DisabledCellReportsNoClick) {
    list.ReplaceSubItemWithColorButton(0, 2, 0, "应用", 0, TRUE, 70, 26);
    list.ReplaceSubItemWithColorButton(0, 3, 0, "5.2及以上", 0, FALSE, 88, 26);
    list.ReplaceSubItemWithPicButton(1, 3, 0, nullptr, 1, "预览", FALSE, "PNG");
    Click(list, CellCentre(0, 2));
    Click(list, CellCentre(0, 3));
    Click(list, CellCentre(1, 3));
    Click(list, CellCentre(2, 1));  // a plain cell
    // A click reports its row first and then the cell. For the two cells created with FALSE the
    // cell event is missing, so (0,3) leaves only "row 0" and (1,3) only "row 1".
    std::vector<std::string> want = {"row 0", "cell 0,2", "row 0", "row 1", "row 2", "cell 2,1"};
    EXPECT_EQ(notify.events, want);
}

TEST_F(SkinList, ClickNeedsDownAndUpInTheSameCell) {
    POINT a = CellCentre(0, 1), b = CellCentre(0, 2);
    ::SendMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON, Point(a));
    ::SendMessageA(list, WM_LBUTTONUP, 0, Point(b));
    // Both cells are in row 0, so this also shows that a press and release in different cells do
    // not report the row.
    EXPECT_TRUE(notify.events.empty());
}

// The order matters because the list keeps a pointer to the hovered cell: a leave sent after the
// deletion would reach a destroyed object.
TEST_F(SkinList, HoveredCellHearsTheLeaveBeforeItIsDeleted) {
    // Deleting all rows, one row and replacing the cell: each time the
    // hovered cell is told first.
    for (int way = 0; way < 3; ++way) {
        log.clear();
        // The first two rounds leave the list without rows: the first deletes all three, and the
        // second deletes the one inserted here. The next round then needs a fresh row 0.
        if (list.GetItemCount() == 0)
            list.InsertItem(0, "");
        list.GetItem(0)->InsertSubItemCtrl(1, new ProbeCell(&log));
        HoverAt(list, CellCentre(0, 1));
        // If the hover has not registered, no leave can be expected, so the test stops here.
        ASSERT_EQ(list.GetHoverCell(), list.GetSubItem(0, 1));
        if (way == 0)
            list.DeleteAllItems();
        else if (way == 1)
            list.DeleteItem(0);
        else
            list.ReplaceSubItemWithHide(0, 1, TRUE);
        std::vector<std::string> want = {"move", "leave", "deleted"};
        EXPECT_EQ(log, want) << "way " << way;
        // The hover pointer must be cleared as well, or the next mouse move would use the deleted
        // cell.
        EXPECT_EQ(list.GetHoverCell(), nullptr);
    }
    CursorAway();
}

// Hovering twice over the same cell must not cause a leave in between; it would show up in the
// shared log.
TEST_F(SkinList, LeaveComesWhenTheRealCursorLeaves) {
    list.GetItem(0)->InsertSubItemCtrl(1, new ProbeCell(&log));
    HoverAt(list, CellCentre(0, 1));
    HoverAt(list, CellCentre(0, 1));
    CursorAway();
    // The leave arrives through the message queue after the cursor has gone, so this waits for up
    // to three seconds and stops as soon as two entries are there.
    Pump(3000, [&] { return log.size() >= 2; });
    std::vector<std::string> want = {"move", "leave"};
    EXPECT_EQ(log, want);
    // Moving to another cell leaves the first.
    log.clear();
    list.GetItem(1)->InsertSubItemCtrl(1, new ProbeCell(&log));
    HoverAt(list, CellCentre(0, 1));
    HoverAt(list, CellCentre(1, 1));
    // Both cells write to the same log, so the sequence shows that the first cell is left before
    // the second one hears its move.
    want = {"move", "leave", "move"};
    EXPECT_EQ(log, want);
    CursorAway();
    // Waits for the fourth entry, the second cell's leave, so that it is delivered while the list
    // still exists.
    Pump(3000, [&] { return log.size() >= 4; });
}

// A column sorts only if it has a key. The first click on it sorts ascending, a second one
// reverses the order, and a click on another column starts ascending again.
TEST_F(SkinList, HeaderSortProtocol) {
    header->SetSortKey(1, "title");
    header->SetSortKey(2, "componentCoding");
    CRect r1, r2, r0;
    header->GetItemRect(1, &r1);
    header->GetItemRect(2, &r2);
    header->GetItemRect(0, &r0);
    Click(*header, r1.CenterPoint());
    Click(*header, r1.CenterPoint());
    Click(*header, r2.CenterPoint());
    Click(*header, r0.CenterPoint());  // no key: no sort
    std::vector<std::string> want = {"sort 1 title asc", "sort 1 title desc", "sort 2 componentCoding asc"};
    EXPECT_EQ(notify.events, want);
    // The click on column 0, which has no key, must also leave the existing mark on column 2.
    EXPECT_EQ(header->GetSortColumn(), 2);
    EXPECT_TRUE(header->IsAscending());

    // Clearing the mark from code reports nothing; the next click starts over.
    notify.events.clear();
    list.SetSortColumn(-1, 1, 0);
    EXPECT_EQ(header->GetSortColumn(), -1);
    Click(*header, r2.CenterPoint());
    // Column 2 was already ascending, so without the clearing this click would have reported
    // "desc".
    want = {"sort 2 componentCoding asc"};
    EXPECT_EQ(notify.events, want);

    header->ClearSortKey();
    notify.events.clear();
    Click(*header, r2.CenterPoint());
    EXPECT_TRUE(notify.events.empty());
    // ClearSortKey removes the mark together with the keys, so the header does not show a sort
    // that can no longer be clicked.
    EXPECT_EQ(header->GetSortColumn(), -1);
}

TEST_F(SkinList, DividerDoubleClick) {
    list.ReplaceSubItemWithRichText(0, 1, 0, "a rather long component name", 0x444444, 12, 0, 0, 1, 0x8024);
    CRect r1;
    header->GetItemRect(1, &r1);
    // One pixel inside the column's right edge is close enough to count as the divider and not as
    // the column's title.
    POINT divider = {r1.right - 1, r1.CenterPoint().y};
    // The owner fits the column itself.
    notify.dividerAnswer = 1;
    notify.fitWidth = 77;
    ::SendMessageA(*header, WM_LBUTTONDBLCLK, MK_LBUTTON, Point(divider));
    ::SendMessageA(*header, WM_LBUTTONUP, 0, Point(divider));
    std::vector<std::string> want = {"divider 1"};
    EXPECT_EQ(notify.events, want);
    // The recorder set 77 and answered 1. The width is still 77 afterwards, so the list did not
    // fit the column to the long text in row 0 on top of that.
    EXPECT_EQ(list.GetColumnWidth(1), 77);
}

// The setters return null for a row that does not exist, here 5 and -1 with rows 0 to 2. Otherwise
// they return the new cell, which stays the same object while rows and columns shift around it.
TEST_F(SkinList, CellSettersNeedARow) {
    EXPECT_EQ(list.ReplaceSubItemWithRichText(5, 1, 0, "x", 0, 12, 0, 0, 1, 0), nullptr);
    EXPECT_EQ(list.ReplaceSubItemWithHide(-1, 1, 0), nullptr);
    CLCColorButtonCtrl* button = list.ReplaceSubItemWithColorButton(2, 3, 1, "查看属性", 1, TRUE, 70, 26);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(list.GetSubItem(2, 3), button);
    EXPECT_EQ(button->GetText(), "查看属性");
    EXPECT_EQ(button->GetItem(), list.GetItem(2));
    EXPECT_EQ(button->GetListCtrl(), &list);
    // Inserting a row above moves the cells with their row.
    list.InsertItem(0, "");
    // The row inserted at 0 pushes the button's row from 2 to 3, and the item's own index must
    // follow.
    EXPECT_EQ(list.GetSubItem(3, 3), button);
    EXPECT_EQ(button->GetItem()->GetIndex(), 3);
    // Deleting a column shifts the cells right of it.
    list.DeleteColumn(1);
    // With column 1 gone, column 3 becomes column 2, and the cell's stored column number has to
    // change with it.
    EXPECT_EQ(list.GetSubItem(3, 2), button);
    EXPECT_EQ(button->GetColumn(), 2);
}

TEST_F(SkinList, PaintsWithoutTrouble) {
    list.ReplaceSubItemWithRichText(0, 0, 0, "1", 0x444444, 12, 0, 0, 1, 0x8024);
    list.ReplaceSubItemWithColorButton(0, 3, 0, "应用", 0, TRUE, 70, 26);
    list.RedrawWindow();
    Pump(50);
    // The button's rectangle is recorded where it was drawn: centred, 70 x 26.
    CRect cell = list.GetCellRect(0, 3);
    // m_rcCtrl is filled in by drawing, so it is read only after the redraw and the pumping above.
    CRect drawn = list.GetSubItem(0, 3)->m_rcCtrl;
    EXPECT_EQ(drawn.Width(), 70);
    EXPECT_EQ(drawn.Height(), 26);
    // One pixel of tolerance covers the rounding when the space left over is halved.
    EXPECT_NEAR(drawn.CenterPoint().x, cell.CenterPoint().x, 1);
}

}  // namespace
