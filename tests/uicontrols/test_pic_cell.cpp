// The picture cell: its rectangle rule, its hover reports and the list's
// picture setter.
#include <gtest/gtest.h>
#include "QnComponentList.h"
#include "../skin/skin_test_util.h"

using namespace skintest;

namespace {

// A memory DC over a white canvas, and a solid red bitmap of a given size.
struct Canvas {
    Canvas(int w, int h) {
        HDC screen = ::GetDC(nullptr);
        mem = ::CreateCompatibleDC(screen);
        // Made from the screen DC, not from mem: a new memory DC holds a monochrome bitmap, and a
        // bitmap compatible with it could not show red.
        bmp = ::CreateCompatibleBitmap(screen, w, h);
        ::ReleaseDC(nullptr, screen);
        // The previous bitmap is kept so that the destructor can select it back; a bitmap should
        // not be deleted while it is selected into a DC.
        old = ::SelectObject(mem, bmp);
        RECT r = {0, 0, w, h};
        ::FillRect(mem, &r, (HBRUSH)::GetStockObject(WHITE_BRUSH));
        dc.Attach(mem);
    }
    ~Canvas() {
        // Must come before DeleteDC. The CDC member is destroyed after this body and would
        // otherwise delete the same handle again.
        dc.Detach();
        ::SelectObject(mem, old);
        ::DeleteObject(bmp);
        ::DeleteDC(mem);
    }
    // GetPixel returns CLR_INVALID outside the bitmap, which equals neither red nor white, so
    // tests have to sample points within the canvas.
    COLORREF At(int x, int y) { return ::GetPixel(mem, x, y); }
    HDC mem;
    HBITMAP bmp;
    HGDIOBJ old;
    CDC dc;
};

// Returns a bitmap that the caller owns and must delete. It is deselected before the return,
// because a bitmap can be selected into only one DC at a time and the cell needs it in its own.
HBITMAP RedBitmap(int w, int h) {
    HDC screen = ::GetDC(nullptr);
    HDC mem = ::CreateCompatibleDC(screen);
    HBITMAP bmp = ::CreateCompatibleBitmap(screen, w, h);
    ::ReleaseDC(nullptr, screen);
    HGDIOBJ old = ::SelectObject(mem, bmp);
    RECT r = {0, 0, w, h};
    HBRUSH red = ::CreateSolidBrush(RGB(255, 0, 0));
    ::FillRect(mem, &r, red);
    ::DeleteObject(red);
    ::SelectObject(mem, old);
    ::DeleteDC(mem);
    return bmp;
}

struct RectCase {
    int bmpW, bmpH;
    RECT cell;
    RECT drawn;  // empty: nothing drawn
};

class PicCellRect : public ::testing::TestWithParam<RectCase> {};

TEST_P(PicCellRect, DrawsIntoTheRuleRectangle) {
    const RectCase& c = GetParam();
    Canvas canvas(400, 200);
    HBITMAP bmp = RedBitmap(c.bmpW, c.bmpH);
    CQnCompPicCtrl cell;
    cell.bitmap = bmp;
    cell.DrawItemCtrl(&canvas.dc, CRect(c.cell));
    EXPECT_EQ(cell.m_rcCtrl, CRect(c.drawn));
    if (!::IsRectEmpty(&c.drawn)) {
        // RECT leaves out its right and bottom edges, so the last painted pixel is at right - 1
        // and bottom - 1, while the pixel at right must still be white. The drawn rectangles start
        // at least one pixel inside the canvas, so left - 1 and top - 1 are valid points too.
        EXPECT_EQ(canvas.At(c.drawn.left, c.drawn.top), RGB(255, 0, 0));
        EXPECT_EQ(canvas.At(c.drawn.right - 1, c.drawn.bottom - 1), RGB(255, 0, 0));
        EXPECT_EQ(canvas.At(c.drawn.left - 1, c.drawn.top), RGB(255, 255, 255));
        EXPECT_EQ(canvas.At(c.drawn.right, c.drawn.top), RGB(255, 255, 255));
        EXPECT_EQ(canvas.At(c.drawn.left, c.drawn.top - 1), RGB(255, 255, 255));
    } else {
        for (int x = c.cell.left; x < c.cell.right; ++x)
            EXPECT_EQ(canvas.At(x, (c.cell.top + c.cell.bottom) / 2), RGB(255, 255, 255));
    }
    // The bitmap stays the caller's.
    BITMAP info;
    // GetObject returns 0 for a handle that has been deleted, so a non-zero result shows that
    // drawing did not free the bitmap.
    EXPECT_NE(::GetObjectA(bmp, sizeof(info), &info), 0);
    ::DeleteObject(bmp);
}

// The expected width is the cell height times the bitmap's width over its height, at most the cell
// width less 6, and centred. The height is the cell height less one pixel above and below. For 50
// x 100 in a cell of 101 x 90 the width is 90 * 50 / 100 = 45, the left edge (101 - 45) / 2 = 28
// and the right edge 73. A cell 6 wide leaves a width of 0.
INSTANTIATE_TEST_SUITE_P(
    Table, PicCellRect,
    ::testing::Values(
        // 100 x 50 in 108 x 90: 180 wide capped at 102, from left + 3.
        RectCase{100, 50, {10, 20, 118, 110}, {13, 21, 115, 109}},
        // Narrow picture: centred, the odd pixel to the right margin.
        RectCase{50, 100, {0, 0, 101, 90}, {28, 1, 73, 89}},
        RectCase{40, 90, {0, 0, 100, 90}, {30, 1, 70, 89}},
        // Width from the full cell height, not the drawn height.
        RectCase{30, 30, {5, 5, 205, 65}, {75, 6, 135, 64}},
        // Exactly the margin, and narrower: nothing drawn.
        RectCase{100, 50, {0, 0, 6, 90}, {0, 0, 0, 0}},
        RectCase{100, 50, {0, 0, 4, 90}, {0, 0, 0, 0}}));

TEST(PicCell, NothingWithoutBitmapOrTarget) {
    Canvas canvas(100, 100);
    CQnCompPicCtrl cell;
    // A marker rectangle that no drawing would produce. It has to survive all three calls that
    // cannot draw: no bitmap, a null CDC, and a CDC with no handle attached.
    cell.m_rcCtrl = CRect(1, 2, 3, 4);
    cell.DrawItemCtrl(&canvas.dc, CRect(0, 0, 90, 90));
    EXPECT_EQ(cell.m_rcCtrl, CRect(1, 2, 3, 4));
    HBITMAP bmp = RedBitmap(10, 10);
    cell.bitmap = bmp;
    cell.DrawItemCtrl(nullptr, CRect(0, 0, 90, 90));
    CDC empty;
    cell.DrawItemCtrl(&empty, CRect(0, 0, 90, 90));
    EXPECT_EQ(cell.m_rcCtrl, CRect(1, 2, 3, 4));
    EXPECT_EQ(canvas.At(45, 45), RGB(255, 255, 255));
    ::DeleteObject(bmp);
}

TEST(PicCell, CopiesMemberWise) {
    CQnCompPicCtrl a;
    // A made-up handle is enough, since the test only compares it and never draws with it.
    a.bitmap = (HBITMAP)0x1234;
    a.hover = true;
    a.m_rcCtrl = CRect(1, 2, 3, 4);
    CQnCompPicCtrl b(a);
    EXPECT_EQ(b.bitmap, a.bitmap);
    EXPECT_TRUE(b.hover);
    EXPECT_EQ(b.m_rcCtrl, a.m_rcCtrl);
    CQnCompPicCtrl c;
    c = a;
    EXPECT_EQ(c.bitmap, a.bitmap);
    EXPECT_EQ(c.GetCtrlType(), 0);
}

// A list page with one picture cell, owned by a window that records the
// hover reports.
class PicHover : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(host.Make(700, 400));
        host.answer = [this](UINT message, WPARAM wParam, LPARAM) {
            if (message == WM_COMP_PIC_HOVER) {
                const PIC_HOVER_INFO* info = reinterpret_cast<const PIC_HOVER_INFO*>(wParam);
                // Copied at once, since wParam only points to the report and nothing here keeps
                // that memory alive after the handler returns.
                reports.push_back(*info);
            }
            return (LRESULT)0;
        };
        ASSERT_TRUE(list.CreateEx(0, WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL | LVS_OWNERDRAWFIXED,
                                  CRect(0, 0, 600, 360), &host, 1560));
        ASSERT_TRUE(list.SubclassRichHeaderCtrl(new CQnHeaderCtrl));
        list.SetItemHeight(90);
        list.InsertColumn(0, "序号", LVCFMT_CENTER, 40);
        list.InsertColumn(1, "图形", LVCFMT_CENTER, 300);
        list.InsertItem(0, "");
        bmp = RedBitmap(100, 50);
        ASSERT_EQ(list.ReplaceSubItemWithPicture(0, 1, TRUE, bmp, &host), 1);
        // Paints immediately. The cell gets its m_rcCtrl from drawing, and the tests aim the
        // cursor by that rectangle.
        list.RedrawWindow();
        Pump(30);
        cell = dynamic_cast<CQnCompPicCtrl*>(list.GetSubItem(0, 1));
        ASSERT_NE(cell, nullptr);
    }
    void TearDown() override {
        // The cursor leaves and the queue is emptied while list and owner still exist, so a late
        // leave report reaches live windows and the next test starts with the cursor outside. The
        // bitmap goes last because the cells use it without owning it.
        CursorAway();
        Pump(50);
        list.DestroyWindow();
        ::DeleteObject(bmp);
    }
    int Count(bool show) {
        int n = 0;
        for (const PIC_HOVER_INFO& r : reports)
            n += r.show == show;
        return n;
    }

    // Declared before the list and therefore destroyed after it, so the owner outlives the cells
    // that report to it.
    HostWnd host;
    CQnComponentList list;
    HBITMAP bmp = nullptr;
    CQnCompPicCtrl* cell = nullptr;
    std::vector<PIC_HOVER_INFO> reports;
};

TEST_F(PicHover, EnterReportedOnceLeaveAlways) {
    CRect pic = cell->m_rcCtrl;
    ASSERT_FALSE(pic.IsRectEmpty());
    CRect cellRect = list.GetCellRect(0, 1);
    // Inside the cell but beside the picture: nothing.
    HoverAt(list, CPoint(cellRect.left + 2, pic.CenterPoint().y));
    EXPECT_TRUE(reports.empty());
    // Into the picture twice: one enter.
    CPoint inside(pic.left + 5, pic.top + 5);
    HoverAt(list, inside);
    HoverAt(list, pic.CenterPoint());
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(reports[0].show);
    EXPECT_EQ(reports[0].bitmap, bmp);
    EXPECT_EQ(reports[0].cursor.x, inside.x);
    EXPECT_EQ(reports[0].cursor.y, inside.y);
    // The two parts of a report use different coordinates: the cursor is relative to the list's
    // client area, the picture rectangle to the screen.
    CRect screen = pic;
    list.ClientToScreen(&screen);
    EXPECT_EQ(CRect(reports[0].picRect), screen);
    EXPECT_TRUE(cell->hover);

    // The real cursor leaves: one leave.
    CursorAway();
    // The leave comes through the message queue some time after the cursor has moved, so the test
    // pumps until it arrives, with a time limit.
    Pump(3000, [&] { return reports.size() >= 2; });
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_FALSE(reports[1].show);
    EXPECT_FALSE(cell->hover);

    // A leave without an enter is still reported.
    HoverAt(list, CPoint(cellRect.left + 2, pic.CenterPoint().y));
    CursorAway();
    Pump(3000, [&] { return reports.size() >= 3; });
    // The second visit only touched the cell beside the picture, so it adds a leave but no enter.
    // An owner must therefore accept a leave it has seen no enter for.
    EXPECT_EQ(Count(true), 1);
    EXPECT_EQ(Count(false), 2);
}

TEST_F(PicHover, DeletingTheHoveredRowReportsTheLeave) {
    HoverAt(list, cell->m_rcCtrl.CenterPoint());
    ASSERT_EQ(Count(true), 1);
    list.DeleteAllItems();
    // Counted without pumping in between, so the report has to be sent during the deletion itself.
    EXPECT_EQ(Count(false), 1);
    EXPECT_FALSE(reports.back().show);
}

TEST_F(PicHover, NoReportToAWindowThatIsGone) {
    HostWnd other;
    ASSERT_TRUE(other.Make(50, 50));
    int otherGot = 0;
    other.answer = [&](UINT, WPARAM, LPARAM) {
        ++otherGot;
        return (LRESULT)0;
    };
    ASSERT_EQ(list.ReplaceSubItemWithPicture(0, 1, FALSE, bmp, &other), 1);
    list.RedrawWindow();
    Pump(30);
    // Fetched again because the replacement puts a new cell in place; the pointer from SetUp no
    // longer stands for this position.
    auto* moved = dynamic_cast<CQnCompPicCtrl*>(list.GetSubItem(0, 1));
    ASSERT_NE(moved, nullptr);
    // Only the window goes; the C++ object lives to the end of the test, so the cell's owner
    // pointer stays valid but has no window handle.
    other.DestroyWindow();
    HoverAt(list, moved->m_rcCtrl.CenterPoint());
    EXPECT_TRUE(moved->hover);
    list.DeleteAllItems();  // the leave has nowhere to go either
    EXPECT_EQ(otherGot, 0);
}

// The list has one row and two columns, so row 1 and column 2 are the first values out of range. A
// refused call returns 0 and leaves the existing cell object in place.
TEST_F(PicHover, ReplaceNeedsARowAndAColumn) {
    struct Case {
        int row, col;
    };
    for (Case c : {Case{-1, 1}, Case{1, 1}, Case{5, 1}, Case{0, -1}, Case{0, 2}, Case{0, 9}}) {
        EXPECT_EQ(list.ReplaceSubItemWithPicture(c.row, c.col, TRUE, bmp, &host), 0) << c.row << "," << c.col;
    }
    EXPECT_EQ(list.GetSubItem(0, 1), cell);
    EXPECT_EQ(list.GetSubItem(0, 2), nullptr);
    EXPECT_EQ(list.GetItemCount(), 1);
    // Column 0 is accepted like the others, so a picture can also stand in the item's own column.
    ASSERT_EQ(list.ReplaceSubItemWithPicture(0, 0, FALSE, bmp, &host), 1);
    auto* zero = dynamic_cast<CQnCompPicCtrl*>(list.GetSubItem(0, 0));
    ASSERT_NE(zero, nullptr);
    EXPECT_EQ(zero->bitmap, bmp);
    EXPECT_EQ(zero->owner, &host);
    EXPECT_FALSE(zero->hover);
}

}  // namespace
