/*
 * Exercises the string class on GBK text, clamped ranges, tokenizing and formatting, then on
 * copies that share their bytes, first in one thread and then across eight. Two parameterised
 * suites take their data from tables: one checks searches, the other runs each listed mutation on
 * both holders of a shared text. SharesWith tells whether two strings still use the same bytes. A
 * pointer from GetBuffer must be given back with ReleaseBuffer, which sets the length anew and
 * lets later copies share again. A short part between them walks the list and map templates.
 */
#include <afx.h>
#include <gtest/gtest.h>
#include <ostream>
#include <string>

// "\xd5\x5c" is a GBK character whose trail byte is a backslash.
TEST(CString, FindSkipsTrailBytes) {
    // The bytes are a at 0, the GBK pair at 1 and 2, b at 3 and the real backslash at 4. The
    // literal is split because a hex escape takes every hex digit after it, so \x5cb would be read
    // as one character.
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
    // This holds when the compiler encodes narrow literals as GBK. In UTF-8 the character takes
    // three bytes, and the length assertion would stop the test before the bytes are compared.
    CString s("中");
    ASSERT_EQ(s.GetLength(), 2);
    // Without the cast a signed char would give -42 here, which does not equal 0xD6.
    EXPECT_EQ((unsigned char)s[0], 0xD6);
    EXPECT_EQ((unsigned char)s[1], 0xD0);
}

// Searches and edits step over whole characters. "\x81\x5c" and "\xd5\x5c"
// are GBK characters whose trail byte is a backslash; "\x81\x41" has 'A'.
struct DbcsCase {
    const char* text;
    const char* what;
    int find;     // Find(what)
    int reverse;  // ReverseFind(what[0]) for one-byte what
};

class CStringDbcs : public ::testing::TestWithParam<DbcsCase> {};

TEST_P(CStringDbcs, FindAndReverseFind) {
    const DbcsCase& c = GetParam();
    CString s(c.text);
    EXPECT_EQ(s.Find(c.what), c.find);
    // ReverseFind takes one character, so rows with a longer search text check Find alone and
    // their reverse value is not read.
    if (strlen(c.what) == 1) {
        EXPECT_EQ(s.Find(c.what[0]), c.find);
        EXPECT_EQ(s.ReverseFind(c.what[0]), c.reverse);
    }
}

// In the third row the pair fills 0 and 1, so the real backslashes stand at 2 and 4. In the fifth
// row a plain byte search would match at 2, in the middle of the pair; the expected -1 demands
// that a match start on a character boundary.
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
    // Three bytes here equal a backslash, but the first is a trail byte, so Replace must report 2
    // changes. Changing the trail byte would turn the GBK character into another one.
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
    // The negative start is raised to 0 and the count stays 2, so the result is ab and not an
    // empty text.
    EXPECT_STREQ(s.Mid(-2, 2), "ab");
    EXPECT_STREQ(s.Left(10), "abc");
    EXPECT_STREQ(s.Right(10), "abc");
    EXPECT_STREQ(s.Left(-1), "");
    EXPECT_EQ(s.Find("c", 10), -1);
    // Delete returns the length that remains. A start beyond the end removes nothing, which leaves
    // 3.
    EXPECT_EQ(s.Delete(10, 1), 3);
}

TEST(CString, TokenizeSkipsEmptyTokens) {
    CString s(",a,,b,");
    // Tokenize keeps its place in pos, so the same variable must go into each call. Leading and
    // doubled commas are skipped, and once only the last comma is left the call returns an empty
    // text and sets pos to -1. That -1 is the end mark for a loop.
    int pos = 0;
    EXPECT_STREQ(s.Tokenize(",", pos), "a");
    EXPECT_STREQ(s.Tokenize(",", pos), "b");
    EXPECT_STREQ(s.Tokenize(",", pos), "");
    EXPECT_EQ(pos, -1);
}

TEST(CString, FormatLongTextAndBuffers) {
    std::string big(5000, 'x');
    CString s;
    s.Format("%s-%d", big.c_str(), 7);
    EXPECT_EQ(s.GetLength(), 5002);
    char* p = s.GetBuffer(10);
    strcpy(p, "hi");
    // With no argument the length is measured up to the first zero byte, so it falls from 5002 to
    // 2 and the rest of the old x run no longer counts.
    s.ReleaseBuffer();
    EXPECT_STREQ(s, "hi");
    CString copy = s;
    copy.SetAt(0, 'H');
    EXPECT_STREQ(s, "hi");
    EXPECT_STREQ(copy, "Hi");
}

// Copies share their bytes until one side changes them. Each mutating member
// runs once on the copy and once on the original: the other side keeps the
// text it had, whichever of the two holders changes.
struct MutationCase {
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture anything.
    void (*mutate)(CString&);
    const char* expected;
};

// The text has spaces at both ends, letters in both cases, a pair with a backslash as trail byte
// and a real backslash, so trimming, case changes and replacing all find something to change. It
// holds 12 bytes and no zero among them, which lets strlen serve as the expected length.
const char kBase[] = "  Ab\x81\x5c" "c,d\\  ";

// GoogleTest finds this overload through the argument's type and prints the row's name in place of
// the raw bytes of the struct.
void PrintTo(const MutationCase& c, std::ostream* os) { *os << c.name; }

class CStringCopyOnWrite : public ::testing::TestWithParam<MutationCase> {};

TEST_P(CStringCopyOnWrite, CopyStaysIndependent) {
    const MutationCase& c = GetParam();
    for (int changeOriginal = 0; changeOriginal < 2; ++changeOriginal) {
        CString original(kBase);
        CString copy = original;
        // Sharing is the precondition: if the copy already had its own bytes, the checks below
        // would pass without testing the separation.
        ASSERT_TRUE(copy.SharesWith(original));
        CString& changed = changeOriginal ? original : copy;
        const CString& kept = changeOriginal ? copy : original;
        c.mutate(changed);
        EXPECT_STREQ(kept, kBase) << (changeOriginal ? "the copy" : "the original") << " changed too";
        EXPECT_EQ(kept.GetLength(), (int)strlen(kBase));
        EXPECT_STREQ(changed, c.expected);
        EXPECT_EQ(changed.GetLength(), (int)strlen(c.expected));
        // Sharing is an error only when the texts differ; two holders with equal text may go on
        // sharing.
        EXPECT_FALSE(changed.SharesWith(kept) && changed != kept);
        // The changed one is on its own now: a further change stays there.
        CString again = changed;
        again += "!";
        EXPECT_STREQ(changed, c.expected);
    }
}

// AssignOwnTail and FormatOwnText read from the very string they change, so the old bytes must
// stay readable until the new text is built. PlusItself has the same need: 12 bytes are appended
// to themselves and give 24.
INSTANTIATE_TEST_SUITE_P(
    EveryMutator, CStringCopyOnWrite,
    ::testing::Values(
        MutationCase{"AssignCString", [](CString& s) { s = CString("x"); }, "x"},
        MutationCase{"AssignText", [](CString& s) { s = "xy"; }, "xy"},
        MutationCase{"AssignOwnTail", [](CString& s) { s = (const char*)s + 2; }, "Ab\x81\x5c" "c,d\\  "},
        MutationCase{"AssignChar", [](CString& s) { s = 'z'; }, "z"},
        MutationCase{"MoveAssign", [](CString& s) { CString t("m"); s = std::move(t); }, "m"},
        MutationCase{"Empty", [](CString& s) { s.Empty(); }, ""},
        MutationCase{"SetAt", [](CString& s) { s.SetAt(2, 'a'); }, "  ab\x81\x5c" "c,d\\  "},
        MutationCase{"GetBufferWrite",
                     [](CString& s) {
                         // Even a request for 0 extra bytes must return a private buffer, because
                         // the next line writes through the pointer while the other holder still
                         // uses the old bytes.
                         char* p = s.GetBuffer(0);
                         p[0] = '#';
                         s.ReleaseBuffer();
                     },
                     "# Ab\x81\x5c" "c,d\\  "},
        MutationCase{"GetBufferGrow",
                     [](CString& s) {
                         strcpy(s.GetBuffer(40), "grown");
                         s.ReleaseBuffer();
                     },
                     "grown"},
        MutationCase{"GetBufferSetLength",
                     [](CString& s) {
                         // Cutting to 3 leaves two spaces and A; the write to the first byte then
                         // gives "- A".
                         s.GetBufferSetLength(3)[0] = '-';
                         s.ReleaseBuffer();
                     },
                     "- A"},
        MutationCase{"PlusCString", [](CString& s) { s += CString("+"); }, "  Ab\x81\x5c" "c,d\\  +"},
        MutationCase{"PlusItself", [](CString& s) { s += s; }, "  Ab\x81\x5c" "c,d\\    Ab\x81\x5c" "c,d\\  "},
        MutationCase{"PlusText", [](CString& s) { s += "+"; }, "  Ab\x81\x5c" "c,d\\  +"},
        MutationCase{"PlusChar", [](CString& s) { s += '+'; }, "  Ab\x81\x5c" "c,d\\  +"},
        MutationCase{"Append", [](CString& s) { s.Append("ef"); }, "  Ab\x81\x5c" "c,d\\  ef"},
        MutationCase{"AppendCount", [](CString& s) { s.Append("efg", 1); }, "  Ab\x81\x5c" "c,d\\  e"},
        MutationCase{"AppendChar", [](CString& s) { s.AppendChar('e'); }, "  Ab\x81\x5c" "c,d\\  e"},
        MutationCase{"Format", [](CString& s) { s.Format("%d-%s", 7, "q"); }, "7-q"},
        MutationCase{"FormatOwnText", [](CString& s) { s.Format("[%s]", (const char*)s); }, "[  Ab\x81\x5c" "c,d\\  ]"},
        MutationCase{"AppendFormat", [](CString& s) { s.AppendFormat("%02d", 5); }, "  Ab\x81\x5c" "c,d\\  05"},
        MutationCase{"ReplaceText", [](CString& s) { s.Replace("\\", "/"); }, "  Ab\x81\x5c" "c,d/  "},
        MutationCase{"ReplaceChar", [](CString& s) { s.Replace('\\', '|'); }, "  Ab\x81\x5c" "c,d|  "},
        MutationCase{"Remove", [](CString& s) { s.Remove(' '); }, "Ab\x81\x5c" "c,d\\"},
        MutationCase{"InsertText", [](CString& s) { s.Insert(2, "<>"); }, "  <>Ab\x81\x5c" "c,d\\  "},
        MutationCase{"InsertChar", [](CString& s) { s.Insert(0, '>'); }, ">  Ab\x81\x5c" "c,d\\  "},
        MutationCase{"Delete", [](CString& s) { s.Delete(0, 3); }, "b\x81\x5c" "c,d\\  "},
        MutationCase{"Trim", [](CString& s) { s.Trim(); }, "Ab\x81\x5c" "c,d\\"},
        MutationCase{"TrimLeft", [](CString& s) { s.TrimLeft(); }, "Ab\x81\x5c" "c,d\\  "},
        MutationCase{"TrimRight", [](CString& s) { s.TrimRight(); }, "  Ab\x81\x5c" "c,d\\"},
        MutationCase{"TrimSet", [](CString& s) { s.Trim(" \\"); }, "Ab\x81\x5c" "c,d"},
        MutationCase{"TrimLeftSet", [](CString& s) { s.TrimLeft(" A"); }, "b\x81\x5c" "c,d\\  "},
        MutationCase{"TrimRightSet", [](CString& s) { s.TrimRight(" \\"); }, "  Ab\x81\x5c" "c,d"},
        MutationCase{"MakeUpper", [](CString& s) { s.MakeUpper(); }, "  AB\x81\x5c" "C,D\\  "},
        MutationCase{"MakeLower", [](CString& s) { s.MakeLower(); }, "  ab\x81\x5c" "c,d\\  "}),
    [](const ::testing::TestParamInfo<MutationCase>& info) { return std::string(info.param.name); });

TEST(CString, CopiesShareUntilChanged) {
    CString a("shared text");
    CString b = a;
    CString c;
    c = b;
    EXPECT_TRUE(a.SharesWith(b));
    EXPECT_TRUE(a.SharesWith(c));
    // A count of 100 is clamped to the whole text, so the result can share. Mid(1) below starts
    // one byte later and needs bytes of its own.
    EXPECT_TRUE(a.Right(100).SharesWith(a));
    EXPECT_TRUE(a.Mid(0).SharesWith(a));
    EXPECT_FALSE(a.Mid(1).SharesWith(a));
    b.SetAt(0, 'S');
    EXPECT_FALSE(a.SharesWith(b));
    // The change to b takes only b out of the group; the other two holders stay together.
    EXPECT_TRUE(a.SharesWith(c));
    EXPECT_STREQ(a, "shared text");
    EXPECT_STREQ(b, "Shared text");
}

// While a GetBuffer pointer is out, a copy gets bytes of its own, so writes
// through the pointer never reach it.
TEST(CString, CopyOfLockedBufferIsDeep) {
    CString a("abc");
    char* p = a.GetBuffer(8);
    CString b = a;
    EXPECT_FALSE(b.SharesWith(a));
    strcpy(p, "xyz");
    a.ReleaseBuffer();
    EXPECT_STREQ(a, "xyz");
    EXPECT_EQ(b.GetLength(), 8);  // the locked length, zero-padded
    // This comparison stops at the first zero, so it sees abc although the length is 8.
    EXPECT_STREQ(b, "abc");
    CString c = a;  // released: shares again
    EXPECT_TRUE(c.SharesWith(a));
}

TEST(CString, GetBufferOnEmptyAndComparisons) {
    CString e;
    char* p = e.GetBuffer(0);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p[0], '\0');
    e.ReleaseBuffer();
    EXPECT_TRUE(e.IsEmpty());
    CString z("a\0b", 3);
    EXPECT_EQ(z.GetLength(), 3);
    EXPECT_NE(z, CString("a"));
    // The zero counts as a character: the texts agree in the first byte and the shorter one sorts
    // first. A comparison that stopped at the zero would call them equal.
    EXPECT_TRUE(CString("a") < z);
    EXPECT_TRUE(CString("ab") > CString("a"));
    EXPECT_TRUE(CString("\xd6\xd0") > CString("z"));  // bytes compare unsigned
    EXPECT_EQ(CString("x"), "x");
}

#include <afxtempl.h>

TEST(Collections, ListPositionsAndMapWalk) {
    CList<int, int> list;
    POSITION two = list.AddTail(2);
    list.AddHead(1);
    list.InsertAfter(two, 3);
    std::vector<int> seen;
    // GetNext returns the current element and moves p on; p becomes null after the tail, which
    // ends the loop.
    for (POSITION p = list.GetHeadPosition(); p;) seen.push_back(list.GetNext(p));
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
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
    for (POSITION p = map.GetStartPosition(); p;) {
        CString k;
        map.GetNextAssoc(p, k, v);
        keys += k.GetString();
    }
    // The key b was stored first, so this order shows that the walk does not follow insertion.
    EXPECT_EQ(keys, "ab");
}

#include <mutex>
#include <thread>

// Strings whose text says what it must be: "<n>:" then n letters of n.
CString MakeStamped(int n) {
    CString s;
    // For n = 45 the letter is t (45 % 26 = 19) and it is repeated 45 % 40 + 1 = 6 times:
    // "45:tttttt".
    s.Format("%d:", n);
    s += CString((char)('a' + n % 26), n % 40 + 1);
    return s;
}

bool IsStamped(const CString& s) {
    // atoi stops at the colon, and the text is rebuilt from that number and compared as a whole.
    // An empty string reads as 0 and fails against "0:a".
    int n = atoi(s);
    return s == MakeStamped(n);
}

bool AllHeapsValid() {
    HANDLE heaps[64];
    DWORD count = GetProcessHeaps(64, heaps);
    // GetProcessHeaps can return a count above 64, so the second bound keeps the index inside the
    // array.
    for (DWORD i = 0; i < count && i < 64; ++i)
        if (!HeapValidate(heaps[i], 0, nullptr)) return false;
    return true;
}

// Copies go from shared slots to other threads, where they are copied again,
// changed and dropped while other threads still hold the same bytes. Each
// slot object is used under its lock, one thread at a time; the shared count
// is not. Run under Wine's heap checks too.
TEST(CStringThreads, CopiesCrossThreadsWhileTheBytesAreShared) {
    const int kSlots = 16, kThreads = 8, kRounds = 4000;
    std::vector<CString> slots;
    for (int i = 0; i < kSlots; ++i) slots.push_back(MakeStamped(i));
    std::mutex lock;
    // Each thread writes only its own element and the sums are read after the join, so no lock is
    // needed.
    std::vector<int> bad(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            unsigned x = 2166136261u + (unsigned)t;
            std::vector<CString> held;
            for (int r = 0; r < kRounds; ++r) {
                x = x * 1103515245u + 12345u;
                // The slot comes from bits 8 and up, while the two lowest bits choose the action.
                // Multiplier and increment are odd, so bit 0 flips each round and a thread
                // replaces a slot every second round.
                int k = (int)((x >> 8) % kSlots);
                CString mine;
                {
                    std::lock_guard<std::mutex> g(lock);
                    mine = slots[(size_t)k];
                    if (x & 1) slots[(size_t)k] = MakeStamped((int)(x >> 12) % 1000);
                    else if (x & 2) slots[(size_t)k] = mine;  // share back
                }
                if (!IsStamped(mine)) ++bad[(size_t)t];
                // From here on the lock is free: the copy, the split in SetAt and the release run
                // while other threads may do the same with the same bytes.
                CString changed = mine;
                changed.SetAt(0, '#');
                changed += "tail";
                if (!IsStamped(mine) || changed.GetAt(0) != '#') ++bad[(size_t)t];
                held.push_back(mine);  // outlives the slot's next value
                if (held.size() > 8) {
                    if (!IsStamped(held.front())) ++bad[(size_t)t];
                    // Dropping the oldest text may release the last hold on bytes that another
                    // thread created.
                    held.erase(held.begin());
                }
            }
            for (const CString& h : held)
                if (!IsStamped(h)) ++bad[(size_t)t];
        });
    }
    for (std::thread& th : threads) th.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(bad[(size_t)t], 0) << "thread " << t << " saw broken texts";
    for (const CString& s : slots) EXPECT_TRUE(IsStamped(s)) << (const char*)s;
    // The slots are emptied first, so that the final releases are covered by the heap check too.
    slots.clear();
    EXPECT_TRUE(AllHeapsValid());
}
