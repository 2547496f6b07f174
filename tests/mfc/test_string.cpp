/*
 * Checks CString on GBK text and plain text, then the list and map templates. Lengths and
 * positions are in bytes, yet searches and edits must step over whole characters, so a trail byte
 * that equals a backslash or a letter is not a match. The double-byte searches run from a table
 * that feeds both the string and the character form of Find. The remaining tests cover clamped
 * ranges, tokens, buffers and the independence of copies.
 */
#include <afx.h>
#include <gtest/gtest.h>

// "\xd5\x5c" is a GBK character whose trail byte is a backslash.
TEST(CString, FindSkipsTrailBytes) {
    // Byte offsets: a is 0, the double-byte character 1 and 2, b is 3 and the real backslash 4.
    // The literal is split because b would otherwise be read as another hex digit of the escape.
    CString s("a\xd5\x5c" "b\\c");
    EXPECT_EQ(s.Find('\\'), 4);
    EXPECT_EQ(s.ReverseFind('\\'), 4);
    EXPECT_EQ(CString("\xd5\x5c").Find('\\'), -1);
}

TEST(CString, FormatAndCopiesAreIndependent) {
    CString a;
    a.Format("%s+%d", "A", 12);
    CString b = a;
    // Appending to the copy must leave the source as it was.
    b += "x";
    EXPECT_STREQ(a, "A+12");
    EXPECT_STREQ(b, "A+12x");
}

TEST(CString, ChineseLiteralIsGbk) {
    CString s("中");
    ASSERT_EQ(s.GetLength(), 2);
    // The cast is needed where char is signed: the byte 0xD6 would otherwise compare as a negative
    // number.
    EXPECT_EQ((unsigned char)s[0], 0xD6);
    EXPECT_EQ((unsigned char)s[1], 0xD0);
}

// Searches and edits step over whole characters. "\x81\x5c" and "\xd5\x5c"
// are GBK characters whose trail byte is a backslash; "\x81\x41" has 'A'.
struct DbcsCase {
    const char* text;
    const char* what;
    // A byte offset, or -1 when there is no match on a character boundary.
    int find;     // Find(what)
    // Not checked when what is longer than one byte.
    int reverse;  // ReverseFind(what[0]) for one-byte what
};

class CStringDbcs : public ::testing::TestWithParam<DbcsCase> {};

TEST_P(CStringDbcs, FindAndReverseFind) {
    const DbcsCase& c = GetParam();
    CString s(c.text);
    EXPECT_EQ(s.Find(c.what), c.find);
    // ReverseFind takes a single character, so longer patterns are tried with Find alone.
    if (strlen(c.what) == 1) {
        EXPECT_EQ(s.Find(c.what[0]), c.find);
        EXPECT_EQ(s.ReverseFind(c.what[0]), c.reverse);
    }
}

// In the fifth row the pattern's bytes do occur at offset 2, but that is the second half of the
// character starting at 1, so the answer is -1. In the sixth, "ab" starts at 3, on a boundary, and
// is found.
INSTANTIATE_TEST_SUITE_P(
    Gbk, CStringDbcs,
    ::testing::Values(DbcsCase{"\x81\x5c", "\\", -1, -1},                     // only a trail byte
                      DbcsCase{"a\\\x81\x5c", "\\", 1, 1},                     // a real one before
                      DbcsCase{"\x81\x5c\\b\\", "\\", 2, 4},                   // after the character
                      DbcsCase{"\x81\x41" "A", "A", 2, 2},                     // trail byte is a letter
                      DbcsCase{"x\x81\x5c" "ab", "\x5c" "ab", -1, -1},         // substring from a trail
                      DbcsCase{"x\x81\x5c" "ab", "ab", 3, -1},
                      DbcsCase{"", "a", -1, -1}));

TEST(CString, EditsKeepDoubleByteCharactersWhole) {
    // Three backslash bytes, but the first is a trail byte, so two are replaced.
    CString s("\x81\x5c" "\\x\\");
    EXPECT_EQ(s.Replace("\\", "/"), 2);
    EXPECT_STREQ(s, "\x81\x5c" "/x/");
    CString t("\xd5\x5c\\");
    EXPECT_EQ(t.Remove('\\'), 1);
    EXPECT_STREQ(t, "\xd5\x5c");
    CString u("\x81\x5c\\\\");
    EXPECT_EQ(u.Replace('\\', '|'), 2);
    EXPECT_STREQ(u, "\x81\x5c||");
}

TEST(CString, RangesAreClamped) {
    CString s("abc");
    EXPECT_STREQ(s.Mid(5), "");
    // The start moves up to 0 while the count stays 2.
    EXPECT_STREQ(s.Mid(-2, 2), "ab");
    EXPECT_STREQ(s.Left(10), "abc");
    EXPECT_STREQ(s.Right(10), "abc");
    EXPECT_STREQ(s.Left(-1), "");
    EXPECT_EQ(s.Find("c", 10), -1);
    // Returns the resulting length; a start past the end deletes nothing, so it is still 3.
    EXPECT_EQ(s.Delete(10, 1), 3);
}

TEST(CString, TokenizeSkipsEmptyTokens) {
    CString s(",a,,b,");
    // Tokenize reads and advances this position, so it must start at 0 and be passed on unchanged
    // between calls.
    int pos = 0;
    EXPECT_STREQ(s.Tokenize(",", pos), "a");
    EXPECT_STREQ(s.Tokenize(",", pos), "b");
    // After the last comma nothing is left: the result is empty and the position becomes -1, which
    // marks the end.
    EXPECT_STREQ(s.Tokenize(",", pos), "");
    EXPECT_EQ(pos, -1);
}

TEST(CString, FormatLongTextAndBuffers) {
    std::string big(5000, 'x');
    CString s;
    s.Format("%s-%d", big.c_str(), 7);
    // 5000 letters plus "-7".
    EXPECT_EQ(s.GetLength(), 5002);
    // The text is written directly into the buffer, so the stored length is out of date until
    // ReleaseBuffer counts up to the terminating zero.
    char* p = s.GetBuffer(10);
    strcpy(p, "hi");
    s.ReleaseBuffer();
    EXPECT_STREQ(s, "hi");
    CString copy = s;
    copy.SetAt(0, 'H');
    EXPECT_STREQ(s, "hi");  // copies never share bytes
}

#include <afxtempl.h>

TEST(Collections, ListPositionsAndMapWalk) {
    CList<int, int> list;
    POSITION two = list.AddTail(2);
    list.AddHead(1);
    list.InsertAfter(two, 3);
    std::vector<int> seen;
    // GetNext returns the current element and moves p on, to null after the last.
    for (POSITION p = list.GetHeadPosition(); p;) seen.push_back(list.GetNext(p));
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
    // The position from AddTail is still good after the two insertions around it.
    list.RemoveAt(two);
    EXPECT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.GetTail(), 3);
    EXPECT_EQ(list.Find(3), list.GetTailPosition());
    EXPECT_EQ(list.Find(2), nullptr);

    CMap<CString, const char*, int, int> map;
    map.SetAt("b", 2);
    map["a"] = 1;
    int v = 0;
    EXPECT_TRUE(map.Lookup("b", v));
    EXPECT_EQ(v, 2);
    EXPECT_FALSE(map.Lookup("c", v));
    std::string keys;
    // GetNextAssoc fills k and v and advances p. The expected order "ab" is not the order of
    // insertion.
    for (POSITION p = map.GetStartPosition(); p;) {
        CString k;
        map.GetNextAssoc(p, k, v);
        keys += k.GetString();
    }
    EXPECT_EQ(keys, "ab");
}
