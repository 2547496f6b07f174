/*
 * Checks in-place code page conversion and version comparison from tables of cases. A row is
 * converted from ANSI to UTF-8 and back in one string, so the second step works on the first one's
 * output, and then once more as a CString. The label in a message names the failing row.
 */
#include <gtest/gtest.h>
#include "NimbrelUtil.h"

namespace {
struct ConversionCase {
    const char* what;
    std::string ansi;  // code page 936
    std::string utf8;
};

const ConversionCase kRoundTrips[] = {
    {"ascii", "Column KZ-1 (300x300)", "Column KZ-1 (300x300)"},
    {"chinese", "框架柱-钢筋", u8"框架柱-钢筋"},
    {"mixed", "KZ1 柱 v4.6", u8"KZ1 柱 v4.6"},
    {"empty", "", ""},
};
}

TEST(CodePage, RoundTripsBothWays) {
    for (const ConversionCase& c : kRoundTrips) {
        std::string s = c.ansi;
        StrAnsiToUtf8(s);
        EXPECT_EQ(s, c.utf8) << c.what;
        StrUtf8ToAnsi(s);
        EXPECT_EQ(s, c.ansi) << c.what;

        CString cs(c.ansi);
        CStrAnsiToUtf8(cs);
        EXPECT_EQ(std::string(cs.GetString(), cs.GetLength()), c.utf8) << c.what;
    }
}

TEST(CodePage, UnconvertibleInputBecomesPlaceholders) {
    // The first literal is split because the b would otherwise be read as a hex digit of \xff. A
    // sequence cut after two of its three bytes gives one placeholder, not two.
    struct Case {
        const char* what;
        std::string utf8;
        std::string ansi;
    } cases[] = {
        {"invalid utf-8 byte", "a\xff" "b", "a?b"},
        {"cut multi-byte sequence", "x\xe6\xa1", "x?"},
        {"character missing from GBK", u8"a\u0e01b", "a?b"},
    };
    for (const Case& c : cases) {
        std::string s = c.utf8;
        StrUtf8ToAnsi(s);
        EXPECT_EQ(s, c.ansi) << c.what;
    }
}

TEST(CompareVersion, Table) {
    // Fields compare as numbers, so 4.10 exceeds 4.9. After an equal start the longer version
    // wins, even by a zero: 4 is below 4.0.
    struct Case {
        const char* a;
        const char* b;
        int expected;
    } cases[] = {
        {"4.6.0", "4.6.0", 0},
        {"4.10", "4.9", 1},
        {"4.6", "4.6.1", -1},
        {"4.6.1", "4.6", 1},
        {"4", "4.0", -1},
        {"1.2.0", "1.2", 1},
        {"4.6.2", "4.7", -1},
        {"4.7", "4.6.2", 1},
        {"5", "4.9.9", 1},
        {"4.9.9", "5", -1},
        {"10.0", "9.99", 1},
        {"", "", 0},
        {"4.x", "4.0", 0},
        {"3.2.1", "3.2.1", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CompareVersion(c.a, c.b), c.expected) << c.a << " vs " << c.b;
}
