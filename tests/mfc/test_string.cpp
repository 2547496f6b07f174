#include <afx.h>
#include <gtest/gtest.h>

// "\xd5\x5c" is a GBK character whose trail byte is a backslash.
TEST(CString, FindSkipsTrailBytes) {
    CString s("a\xd5\x5c" "b\\c");
    EXPECT_EQ(s.Find('\\'), 4);
    EXPECT_EQ(s.ReverseFind('\\'), 4);
    EXPECT_EQ(CString("\xd5\x5c").Find('\\'), -1);
}

TEST(CString, FormatAndCopiesAreIndependent) {
    CString a;
    a.Format("%s+%d", "A", 12);
    CString b = a;
    b += "x";
    EXPECT_STREQ(a, "A+12");
    EXPECT_STREQ(b, "A+12x");
}

TEST(CString, ChineseLiteralIsGbk) {
    CString s("中");
    ASSERT_EQ(s.GetLength(), 2);
    EXPECT_EQ((unsigned char)s[0], 0xD6);
    EXPECT_EQ((unsigned char)s[1], 0xD0);
}
