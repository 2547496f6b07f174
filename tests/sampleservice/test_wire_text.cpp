// The text forms shared by the service and its control helper.
#include "wire_text.h"
#include <gtest/gtest.h>

using namespace sampletext;

// Sends all 256 byte values, the zero byte included, through the encoder and back. Plus and space
// are outside the permitted set, so both must go out as % escapes.
TEST(WireText, PercentRoundTripOfEveryByte) {
    std::string all;
    for (int i = 0; i < 256; ++i) all += (char)i;
    std::string encoded = PercentEncode(all);
    EXPECT_EQ(encoded.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~%"),
              std::string::npos);
    EXPECT_EQ(PercentDecode(encoded, false), all);
}

TEST(WireText, MalformedEscapesAreKeptAndReported) {
    bool ok = true;
    EXPECT_EQ(PercentDecode("a%2", false, &ok), "a%2");
    EXPECT_FALSE(ok);
    // Decoding goes on after a bad escape: %zz stays as it is, while %41 still becomes A.
    EXPECT_EQ(PercentDecode("%zz%41", false, &ok), "%zzA");
    EXPECT_FALSE(ok);
    // ok is still false from the call before, so a clean decode has to set it to true.
    EXPECT_EQ(PercentDecode("a+b", true, &ok), "a b");
    EXPECT_TRUE(ok);
    EXPECT_EQ(PercentDecode("a+b", false), "a+b");
}

TEST(WireText, Query) {
    // Pairs are split before they are decoded: %26%26 becomes && inside the text value and starts
    // no new pair.
    auto q = ParseQuery("op=get&kind=fault&text=QNInfoTip%3A%3A1002%26%26x&flag&count=");
    EXPECT_EQ(q["op"], "get");
    EXPECT_EQ(q["text"], "QNInfoTip::1002&&x");
    EXPECT_TRUE(q.count("flag"));
    EXPECT_EQ(q["count"], "");
}

TEST(WireText, LogLineKeepsOrderEmptyValuesAndAwkwardBytes) {
    LogLine line;
    line.seq = 12;
    line.kind = "soap";
    line.fields = {{"op", "getQNNimbrelInfoList"}, {"arg0.title", ""}, {"arg0.bigTypeName", "\xE6\xA2\x81\t=\n%"}};
    std::string text = FormatLogLine(line);
    // The newline in the last value must be escaped, so that one record stays on one line.
    EXPECT_EQ(text.find('\n'), std::string::npos);
    LogLine back;
    ASSERT_TRUE(ParseLogLine(text, back));
    EXPECT_EQ(back.seq, 12);
    EXPECT_EQ(back.kind, "soap");
    EXPECT_EQ(back.fields, line.fields);
    EXPECT_FALSE(ParseLogLine("", back));
    EXPECT_FALSE(ParseLogLine("x\tsoap", back));
}
