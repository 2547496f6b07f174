// Download paths: only plain names of catalogued files resolve, and only
// inside the data folder.
#include "catalogue.h"
#include "file_server.h"
#include "test_util.h"
#include <gtest/gtest.h>

using namespace sample;

struct NameCase {
    const char* name;
    bool plain;
};

const NameCase kNames[] = {
    {"comp_1001.qcf", true}, {"pic_1001.jpg", true}, {"a b.txt", true}, {"\xE6\x9E\x84.jpg", true},
    {"", false}, {".", false}, {"..", false}, {"../x", false}, {"..\\x", false}, {"a/b", false},
    {"a\\b", false}, {"C:evil", false}, {"C:\\windows\\win.ini", false}, {"\\\\server\\share", false},
    {"file.txt:stream", false}, {"CON", false}, {"con.txt", false}, {"NUL", false}, {"aux.jpg", false},
    {"COM1", false}, {"lpt9.qcf", false}, {"CONOUT$", false}, {"name.", false}, {"name ", false},
    {"a*b", false}, {"a?b", false}, {"a\"b", false}, {"a<b", false}, {"a|b", false}, {"tab\there", false},
    {"new\nline", false},
};

class PlainName : public ::testing::TestWithParam<NameCase> {};

TEST_P(PlainName, IsJudged) { EXPECT_EQ(IsPlainFileName(GetParam().name), GetParam().plain) << GetParam().name; }

INSTANTIATE_TEST_SUITE_P(Table, PlainName, ::testing::ValuesIn(kNames));

TEST(PlainName, EmbeddedNulIsRefused) { EXPECT_FALSE(IsPlainFileName(std::string("ok.jpg\0.txt", 11))); }

TEST(DownloadPath, ResolvesOnlyCataloguedFilesInsideTheirFolder) {
    const std::string data = testutil::ExeFolder() + "NimbrelSampleData\\";
    Catalogue cat;
    std::string error;
    ASSERT_TRUE(cat.Load(data, error)) << error;
    std::string full, type;
    ASSERT_TRUE(ResolveDownload(cat, data, "/files/comp_1001.qcf", full, type));
    EXPECT_EQ(type, "application/octet-stream");
    EXPECT_NE(full.find("NimbrelSampleData\\files\\comp_1001.qcf"), std::string::npos);
    ASSERT_TRUE(ResolveDownload(cat, data, "/pictures/pic_1001.jpg", full, type));
    EXPECT_EQ(type, "image/jpeg");
    ASSERT_TRUE(ResolveDownload(cat, data, "/files/comp_%31001.qcf", full, type)) << "escapes are decoded";

    const char* refused[] = {
        "/files/components.tsv",            // exists one level up
        "/files/../components.tsv", "/files/..%2fcomponents.tsv", "/files/..%5ccomponents.tsv",
        "/files/%2e%2e%5ccomponents.tsv", "/files/%2E%2E/components.tsv", "/pictures/../files/comp_1001.qcf",
        "/files/pic_1001.jpg",              // a picture is not in files/
        "/pictures/comp_1001.qcf", "/files/C:%5cwindows%5cwin.ini", "/files/%5c%5cserver%5cshare",
        "/files/comp_1001.qcf%00.jpg", "/files/comp_1001.qcf%", "/files/comp_1001.qcf%zz", "/files/",
        "/files/.", "/files/con", "/files/NUL", "/files//comp_1001.qcf", "/files/./comp_1001.qcf",
        "/FILES/comp_1001.qcf", "/components.tsv", "/", "/files/comp_1001.qcf/", "/files/COMP_1001.QCF.",
        "/files/comp_1001.qcf::$DATA",
    };
    for (const char* path : refused) EXPECT_FALSE(ResolveDownload(cat, data, path, full, type)) << path;
}
