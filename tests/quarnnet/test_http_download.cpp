// Whole-file downloads against a loopback server of the test.
#include <gtest/gtest.h>
#include "loopback_http.h"
#include "QuarnNet.h"
#include "QuarnNetTest.h"

namespace {
// Sizes below are in bytes, taken from size(), because the non-ASCII tail takes more than one byte
// per character.
const std::string kBody = std::string(5000, 'x') + "构件数据";

struct DownloadOutcome {
    int ok;
    std::string data;
    CString error;
};

// Download hands back an array that the caller must free with delete[]; copying it into a string
// here spares the tests that duty. A null pointer leaves out.data empty, which the failure tests
// check.
DownloadOutcome Fetch(const std::vector<std::string>& urls, const std::string& md5, int size) {
    char* data = nullptr;
    int received = size;
    DownloadOutcome out;
    out.ok = CQuarnHttpFile::Download(urls, md5.c_str(), size, false, data, received, out.error);
    if (data) {
        out.data.assign(data, (size_t)received);
        delete[] data;
    }
    return out;
}

class HttpDownload : public ::testing::Test {
protected:
    void SetUp() override {
        // Both values lie below the 3000 ms delay of /slow, so that route runs into a time-out.
        QNTest_SetHttpTimeouts(2000, 500);
        HttpRoute good;
        good.body = kBody;
        server.Set("/good", good);
        server.Set("/good2", good);
        HttpRoute chunked = good;
        chunked.chunked = true;
        server.Set("/chunked", chunked);
        HttpRoute longer = good;
        // The header promises 10 bytes more than the expected size.
        longer.declaredLength = (long long)kBody.size() + 10;
        server.Set("/declared-longer", longer);
        HttpRoute cut = good;
        // Here the header is right, but the connection closes after 100 bytes.
        cut.declaredLength = (long long)kBody.size();
        cut.cutAfter = 100;
        server.Set("/cut", cut);
        HttpRoute extra = good;
        // Without a length header the body ends at close, so the 4 surplus bytes can be noticed
        // only by counting what arrives.
        extra.body = kBody + "tail";
        extra.noLength = true;
        server.Set("/extra", extra);
        HttpRoute broken = good;
        // One byte changes and the length stays the same, so only the MD5 can tell this body from
        // the good one.
        broken.body[10] = 'y';
        server.Set("/corrupt", broken);
        HttpRoute failing;
        failing.status = 500;
        failing.body = "oops";
        server.Set("/error", failing);
        HttpRoute slow = good;
        slow.delayMs = 3000;
        server.Set("/slow", slow);
    }
    // The limits are not part of the fixture; without this call the short ones would still apply
    // to later tests in the process.
    void TearDown() override { QNTest_SetHttpTimeouts(0, 0); }

    LoopbackHttp server;
    const std::string md5 = Md5Of(kBody);
    const int size = (int)kBody.size();
};

// Turns an error text back into its code by letting CQuarnException parse it.
int CodeOf(const CString& text) { return CQuarnException(text).GetErrorCode(); }
}  // namespace

TEST_F(HttpDownload, GoodFileComesBackAsArray) {
    for (const char* path : {"/good", "/chunked"}) {
        DownloadOutcome r = Fetch({server.Url(path)}, md5, size);
        EXPECT_EQ(r.ok, 1) << path << " " << r.error.GetString();
        EXPECT_EQ(r.data, kBody) << path;
    }
}

TEST_F(HttpDownload, Md5ComparesWithoutCase) {
    std::string upper = md5;
    for (char& c : upper) c = (char)toupper((unsigned char)c);
    EXPECT_EQ(Fetch({server.Url("/good")}, upper, size).ok, 1);
}

// One variable serves as expected size and as output, so storing the received count must not
// disturb the size check.
TEST_F(HttpDownload, SameVariableForExpectedAndReceivedSize) {
    char* data = nullptr;
    int n = size;
    CString error;
    ASSERT_EQ(CQuarnHttpFile::Download({server.Url("/good")}, md5.c_str(), n, false, data, n, error), 1);
    EXPECT_EQ(n, size);
    delete[] data;
}

// The first three addresses fail in different ways: no listener, no such route, wrong MD5. The
// fourth works, so /good2 must get no request.
TEST_F(HttpDownload, AddressesAreTriedInOrderUntilOneWorks) {
    DownloadOutcome r = Fetch({DeadAddress("/x"), server.Url("/missing"), server.Url("/corrupt"), server.Url("/good"),
                             server.Url("/good2")},
                            md5, size);
    EXPECT_EQ(r.ok, 1);
    EXPECT_EQ(server.Hits("/missing"), 1);
    EXPECT_EQ(server.Hits("/corrupt"), 1);
    EXPECT_EQ(server.Hits("/good"), 1);
    EXPECT_EQ(server.Hits("/good2"), 0);
}

// One row per failure. The path "dead" is a marker that the loop replaces with an address where
// nothing listens; other paths are put on the test server.
struct FailureCase {
    const char* name;
    std::vector<std::string> paths;   // on the server, or a full address
    int expectedCode;
    const char* kind;
};

TEST_F(HttpDownload, FailuresGiveTheirErrorText) {
    // With several addresses the error of the last one is reported: /corrupt followed by "dead"
    // gives ConnectFailed, not Md5Mismatch. An empty list has its own kind, NoAddress.
    const FailureCase cases[] = {
        {"declared size differs", {"/declared-longer"}, QN_ERR_DATA, "SizeMismatch"},
        {"connection cut short", {"/cut"}, QN_ERR_DATA, "SizeMismatch"},
        {"more bytes than declared", {"/extra"}, QN_ERR_DATA, "SizeMismatch"},
        {"wrong md5", {"/corrupt"}, QN_ERR_DATA, "Md5Mismatch"},
        {"not found", {"/missing"}, QN_ERR_NOT_FOUND, "NotFound"},
        {"server error", {"/error"}, QN_ERR_SERVER, "ServerError"},
        {"read time-out", {"/slow"}, QN_ERR_TIMEOUT, "ReadTimeout"},
        {"server gone", {"dead"}, QN_ERR_NETWORK, "ConnectFailed"},
        {"last address decides", {"/corrupt", "dead"}, QN_ERR_NETWORK, "ConnectFailed"},
        {"no address", {}, QN_ERR_ADDRESS, "NoAddress"},
    };
    for (const FailureCase& c : cases) {
        std::vector<std::string> urls;
        for (const std::string& p : c.paths) urls.push_back(p == "dead" ? DeadAddress("/x") : server.Url(p));
        DownloadOutcome r = Fetch(urls, md5, size);
        EXPECT_EQ(r.ok, 0) << c.name;
        EXPECT_TRUE(r.data.empty()) << c.name;
        CQuarnException e(r.error);
        // The text must parse back into a known exception, since code, kind and message are all
        // read from it.
        EXPECT_FALSE(e.IsUnknownException()) << c.name << ": " << r.error.GetString();
        EXPECT_EQ(e.GetErrorCode(), c.expectedCode) << c.name;
        EXPECT_EQ(e.GetErrorKind(), c.kind) << c.name;
        EXPECT_FALSE(e.GetErrorMsg().IsEmpty()) << c.name;
    }
}

// Most of these carry the real port of the running server, so a lenient parser could reach it and
// raise the hit count. Port 99999 is above the maximum of 65535, and the line break would put an
// extra header line into the request.
TEST_F(HttpDownload, OtherSchemesAreRefusedWithoutAConnection) {
    const std::string port = std::to_string(server.Port());
    const std::string refused[] = {
        "https://127.0.0.1:" + port + "/good",
        "ftp://127.0.0.1:" + port + "/good",
        "file:///c:/windows/win.ini",
        "127.0.0.1:" + port + "/good",
        "http://user@127.0.0.1:" + port + "/good",
        "http://127.0.0.1:" + port + "\r\nX: y/good",
        "http://127.0.0.1:99999/good",
        "",
    };
    for (const std::string& url : refused) {
        DownloadOutcome r = Fetch({url}, md5, size);
        EXPECT_EQ(r.ok, 0) << url;
        EXPECT_EQ(CodeOf(r.error), QN_ERR_ADDRESS) << url;
    }
    EXPECT_EQ(server.TotalHits(), 0);
}

TEST_F(HttpDownload, EmptyMd5IsNoMatch) {
    EXPECT_EQ(Fetch({server.Url("/good")}, "", size).ok, 0);
}
