// Size, width, file-name and placement rules of the library window.
#include "NimbrelLibRules.h"
#include <gtest/gtest.h>

namespace {

RECT Area(int w, int h) { return RECT{0, 0, w, h}; }

// One work area with its expected results. The last two values depend on each other: windowHeight
// is right only for the rowHeight beside it, so a change to the row rule means working out both
// again.
struct SizeCase {
    int width, height;
    bool compact;
    int rowHeight;
    int windowHeight;
};

class LibWindowSize : public ::testing::TestWithParam<SizeCase> {};

TEST_P(LibWindowSize, RowHeightAndWindowHeightFollowTheWorkArea)
{
    const SizeCase& c = GetParam();
    RECT wa = Area(c.width, c.height);
    EXPECT_EQ(c.compact, IsCompactWorkArea(wa));
    int row = FitRowHeight(c.height, IsCompactWorkArea(wa));
    EXPECT_EQ(c.rowHeight, row);
    // The height is computed from the row height just found, not from the work area alone, so
    // FitRowHeight has to run first.
    int h = FitWindowHeight(wa, row);
    EXPECT_EQ(c.windowHeight, h);
    // The list band always holds whole rows.
    EXPECT_EQ(0, (h - 220) % row);
}

// For 1920x1040, 1040 - 219 = 821 and 821 % 91 = 2, the smallest remainder over 85..99, so rows
// are 91 high. Three quarters of 1040 is 780, (780 - 219) % 91 = 15, and 780 - 15 + 1 = 766, which
// is 220 plus six rows. For the two 728-pixel areas three quarters is 546, so 650 is used instead.
INSTANTIATE_TEST_SUITE_P(WorkAreas, LibWindowSize, ::testing::Values(
    SizeCase{1920, 1040, false, 91, 766},
    SizeCase{1366, 728, false, 99, 616},
    SizeCase{1024, 728, true, 46, 634}));

// A plain TEST can share the suite name because the parameterised cases register as
// WorkAreas/LibWindowSize.
TEST(LibWindowSize, CompactFlagTurnsAt1173Pixels)
{
    EXPECT_TRUE(IsCompactWorkArea(Area(1172, 800)));
    EXPECT_FALSE(IsCompactWorkArea(Area(1173, 800)));
    // The width is 1273 - 100 = 1173, so an area that does not start at 0 gets the same answer as
    // the one above.
    RECT shifted{100, 0, 100 + 1173, 800};
    EXPECT_FALSE(IsCompactWorkArea(shifted));
}

TEST(LibWindowSize, ThreeQuartersWithAFloorOf650)
{
    // 867 * 3 / 4 = 650 (not above 650), 868 gives 651.
    for (int row = 85; row <= 99; ++row) {
        // Taking the remainder off leaves 219 plus whole rows, and the added 1 makes it 220 plus
        // whole rows. With row 85, 431 % 85 = 6 gives 645 = 220 + 5 * 85.
        EXPECT_EQ(650 - ((650 - 219) % row) + 1, FitWindowHeight(Area(1600, 867), row));
        EXPECT_EQ(651 - ((651 - 219) % row) + 1, FitWindowHeight(Area(1600, 868), row));
    }
}

TEST(LibWindowSize, EveryHeightGivesAWholeNumberOfRows)
{
    // Steps of 7 reach every remainder modulo 4, so the rounding down in the three-quarters rule
    // is covered too.
    for (int height = 500; height <= 2200; height += 7) {
        for (bool compact : {false, true}) {
            int row = FitRowHeight(height, compact);
            EXPECT_GE(row, compact ? 40 : 85);
            EXPECT_LE(row, compact ? 54 : 99);
            // The width is chosen to agree with the compact flag, on either side of the 1173-pixel
            // limit.
            int h = FitWindowHeight(Area(compact ? 1000 : 1600, height), row);
            EXPECT_EQ(0, (h - 220) % row) << height;
        }
    }
}

TEST(LibWindowSize, RowHeightTieKeepsTheSmallerCandidate)
{
    // W - 219 = 1000: 99 leaves 10, 98 leaves 20 ... the smallest non-zero
    // remainder over 85..99 decides, the first one on a tie.
    int best = 85, rest = 100;
    for (int h = 85; h <= 99; ++h) {
        int r = 1000 % h;
        // The strict comparison settles the tie: 90 leaves 10 (11 * 90 = 990) and so does 99, and
        // 90 is kept because it comes first.
        if (r && r < rest) { best = h; rest = r; }
    }
    EXPECT_EQ(best, FitRowHeight(1219, false));
}

// When there are columns to share, first, all shares but one, and last add up to the usable width.
// The last column takes what the division leaves over.
struct WidthCase {
    int listWidth, listHeight, rowHeight, rows, n;
    bool messageRow;
    int first, share, last;
};

class ListColumnWidths : public ::testing::TestWithParam<WidthCase> {};

TEST_P(ListColumnWidths, SharesTheWidthAmongTheColumns)
{
    const WidthCase& c = GetParam();
    LIST_COLUMN_WIDTHS w = ComputeColumnWidths(c.listWidth, c.listHeight, c.rowHeight, c.rows, c.n, c.messageRow);
    EXPECT_EQ(c.first, w.first);
    EXPECT_EQ(c.share, w.share);
    EXPECT_EQ(c.last, w.last);
}

// In the first case 900 - 1 - 40 = 859, and 859 / 7 = 122 with 5 left over, so the last column
// gets 127 and the total is 899. When 20 rows of 90 overflow the 600-pixel list, the 20 pixels for
// the scroll bar replace that single pixel. With no columns the share is 0, so nothing may be
// divided by the count.
INSTANTIATE_TEST_SUITE_P(Cases, ListColumnWidths, ::testing::Values(
    // 900 wide, 7 columns, no overflow, no message row.
    WidthCase{900, 600, 90, 5, 7, false, 40, 122, 127},
    // More rows than the list holds: 20 pixels kept for the scroll bar.
    WidthCase{900, 600, 90, 20, 7, false, 40, (900 - 20 - 40) / 7, 840 - 6 * ((900 - 20 - 40) / 7)},
    // The message row widens column 0.
    WidthCase{900, 600, 90, 0, 8, true, 260, (900 - 1 - 260) / 8, 639 - 7 * ((900 - 1 - 260) / 8)},
    // No configured column: only the first.
    WidthCase{900, 600, 90, 0, 0, false, 40, 0, 0}));

struct NameCase {
    const char* alias;
    bool plain;
};

class HostilePictureNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(HostilePictureNames, OnlyPlainNamesAreAccepted)
{
    const NameCase& c = GetParam();
    EXPECT_EQ(c.plain, IsPlainPictureAlias(c.alias)) << c.alias;
    // A refused alias must give an empty file name, not a cleaned-up one, so a caller can tell
    // refusal from the result alone.
    EXPECT_EQ(c.plain ? std::string(c.alias) + ".jpg" : std::string(), PictureFileName(c.alias));
}

// A 0x5C byte is refused as a backslash but accepted as the second half of a double-byte
// character, so the name has to be read character by character, not byte by byte. Device names are
// refused in either letter case and also with an extension.
INSTANTIATE_TEST_SUITE_P(Names, HostilePictureNames, ::testing::Values(
    NameCase{"pic_0001", true},
    NameCase{"a-b.c", true},
    NameCase{"\xB9\xB9\xBC\xFE", true},      // GBK text
    NameCase{"\xB1\x5C", true},              // GBK character whose trail byte is '\'
    NameCase{"", false},
    NameCase{"..", false},
    NameCase{"../evil", false},
    NameCase{"..\\evil", false},
    NameCase{"a..b", false},
    NameCase{"sub/name", false},
    NameCase{"sub\\name", false},
    NameCase{"C:evil", false},
    NameCase{"C:\\Windows\\evil", false},
    NameCase{"\\\\server\\share\\x", false},
    NameCase{"name:stream", false},
    NameCase{"CON", false},
    NameCase{"con", false},
    NameCase{"nul.txt", false},
    NameCase{"COM1", false},
    NameCase{"lpt9", false},
    NameCase{"CONOUT$", false},
    NameCase{"x*y", false},
    NameCase{"x?y", false},
    NameCase{"a<b>", false},
    NameCase{"a|b", false},
    NameCase{"tab\there", false},
    NameCase{".hidden", false},
    NameCase{" lead", false},
    NameCase{"\xB1", false}                  // lead byte without its trail byte
));

TEST(HostilePictureNames, OverLongNamesAreRefused)
{
    // 120 bytes is the longest alias accepted.
    EXPECT_TRUE(IsPlainPictureAlias(std::string(120, 'a')));
    EXPECT_FALSE(IsPlainPictureAlias(std::string(121, 'a')));
    EXPECT_FALSE(IsPlainPictureAlias(std::string(5000, 'a')));
}

TEST(HostilePictureNames, NulInsideTheNameIsRefused)
{
    // The explicit length is needed: built from the bare literal, the string would end at the NUL
    // and hold just "ok".
    EXPECT_FALSE(IsPlainPictureAlias(std::string("ok\0..\\x", 8)));
}

TEST(TreeNodeKey, EnterpriseBigTypeAndSmallTypeKeys)
{
    // An empty middle part keeps its dash, so the key always has the same three positions.
    EXPECT_EQ("7--A", MakeTreeNodeKey(7, "", "A"));
    EXPECT_EQ("7-A-B", MakeTreeNodeKey(7, "A", "B"));
    EXPECT_EQ("7-B-C", MakeTreeNodeKey(7, "B", "C"));
    EXPECT_EQ("-1--X", MakeTreeNodeKey(-1, "", "X"));
}

struct PreviewCase {
    RECT pic;
    int size;
    RECT expected;
};

class PreviewPlacement : public ::testing::TestWithParam<PreviewCase> {};

TEST_P(PreviewPlacement, BesideThePictureInsideTheWorkArea)
{
    const PreviewCase& c = GetParam();
    RECT wa{0, 0, 1600, 1000};
    RECT r = PlacePreview(c.pic, wa, c.size);
    EXPECT_EQ(c.expected.left, r.left);
    EXPECT_EQ(c.expected.top, r.top);
    EXPECT_EQ(c.expected.right, r.right);
    EXPECT_EQ(c.expected.bottom, r.bottom);
}

// Each axis is adjusted on its own. In the last case 1500 + 2 + 200 passes 1600, so the left edge
// becomes 1400 - 2 - 200 = 1198, and 850 + 200 passes 1000, so the top becomes 800.
INSTANTIATE_TEST_SUITE_P(Cases, PreviewPlacement, ::testing::Values(
    PreviewCase{{100, 100, 200, 180}, 300, {202, 100, 502, 400}},
    // Near the right edge: to the left, 2 pixels away.
    PreviewCase{{1400, 100, 1500, 180}, 300, {1098, 100, 1398, 400}},
    // Near the bottom: bottom on the work area's edge.
    PreviewCase{{100, 900, 200, 980}, 300, {202, 700, 502, 1000}},
    // Compact size.
    PreviewCase{{1400, 850, 1500, 930}, 200, {1198, 800, 1398, 1000}}));

struct CentreCase {
    SIZE size;
    RECT on;
    RECT expected;
};

class DialogPlacement : public ::testing::TestWithParam<CentreCase> {};

TEST_P(DialogPlacement, CentredOnTheWindowAndInsideTheWorkArea)
{
    const CentreCase& c = GetParam();
    RECT wa{0, 0, 1600, 960};
    RECT r = PlaceCentred(c.size, c.on, wa);
    EXPECT_EQ(c.expected.left, r.left);
    EXPECT_EQ(c.expected.top, r.top);
    EXPECT_EQ(c.expected.right, r.right);
    EXPECT_EQ(c.expected.bottom, r.bottom);
}

// The first window's centre is (800, 480), so the dialog starts at 800 - 180 = 620 and 480 - 190 =
// 290. For the oversized dialog the left and top limits win over the right and bottom ones, and
// its size is not reduced.
INSTANTIATE_TEST_SUITE_P(Cases, DialogPlacement, ::testing::Values(
    CentreCase{{360, 380}, {300, 97, 1300, 863}, {620, 290, 980, 670}},
    // A window near the top-left corner: kept inside on the left and top.
    CentreCase{{360, 380}, {-500, -300, 100, 100}, {0, 0, 360, 380}},
    // Near the bottom-right corner: kept inside on the right and bottom.
    CentreCase{{360, 380}, {1400, 800, 2000, 1200}, {1240, 580, 1600, 960}},
    // Larger than the work area: its top-left corner stays visible.
    CentreCase{{1800, 1000}, {0, 0, 1600, 960}, {0, 0, 1800, 1000}}));

} // namespace
