// Files over HTTP GET: every catalogued file with its MD5 and size, hostile
// paths refused, and the download scenarios.
#include "catalogue.h"
#include "service_fixture.h"
#include "test_util.h"

sampleservice::SampleService* RunningService::service_ = nullptr;

namespace {

const sample::Catalogue& Data() {
    static sample::Catalogue* c = [] {
        auto* cat = new sample::Catalogue;
        std::string error;
        EXPECT_TRUE(cat->Load(testutil::ExeFolder() + "NimbrelSampleData\\", error)) << error;
        return cat;
    }();
    return *c;
}

std::string HeaderValue(const std::string& headers, const std::string& name) {
    size_t at = headers.find(name + ": ");
    if (at == std::string::npos) return std::string();
    size_t end = headers.find("\r\n", at);
    return headers.substr(at + name.size() + 2, end == std::string::npos ? std::string::npos : end - at - name.size() - 2);
}

}

using Downloads = RunningService;

TEST_F(Downloads, EveryCataloguedFileComesWithItsMd5AndSize) {
    int files = 0;
    for (const sample::Component& c : Data().Components()) {
        for (const auto* rec : {&c.file, &c.summary, &c.picture}) {
            if (!*rec) continue;
            const sample::FileRecord& f = **rec;
            int status = 0;
            std::string headers, body;
            ASSERT_TRUE(Exchange(RawGet("/" + f.folder + "/" + f.fileName), status, headers, body)) << f.fileName;
            ASSERT_EQ(status, 200) << f.fileName;
            EXPECT_EQ((int)body.size(), f.size) << f.fileName;
            EXPECT_EQ(sample::Md5Hex(body), f.md5) << f.fileName;
            EXPECT_EQ(HeaderValue(headers, "Content-Length"), std::to_string(f.size));
            EXPECT_EQ(HeaderValue(headers, "Content-Type"), f.folder == "pictures" ? "image/jpeg" : "application/octet-stream");
            ++files;
        }
    }
    EXPECT_GT(files, 200);
    // Known bytes of one committed picture.
    const sample::Component& first = Data().Components().front();
    EXPECT_EQ(first.picture->md5, "c26de6a92bab37e898c3a28bf396d10f");
}

TEST_F(Downloads, DownloadsAreLogged) {
    int status = 0;
    std::string headers, body;
    ASSERT_TRUE(Exchange(RawGet("/files/comp_1001.qcf"), status, headers, body));
    ASSERT_TRUE(Exchange(RawGet("/files/nothing.qcf"), status, headers, body));
    auto log = Service().ReadLog("get");
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].Get("path"), "/files/comp_1001.qcf");
    EXPECT_EQ(log[0].Get("status"), "200");
    EXPECT_EQ(log[0].Get("bytes"), std::to_string(Data().Components().front().file->size));
    EXPECT_EQ(log[1].Get("status"), "404");
    EXPECT_LT(log[0].seq, log[1].seq);
}

TEST_F(Downloads, HostilePathsNeverReachAFile) {
    const char* targets[] = {
        "/files/../components.tsv",
        "/files/..%2fcomponents.tsv",
        "/files/..%5ccomponents.tsv",
        "/files/%2e%2e%5c%2e%2e%5cNimbrelSampleService.exe",
        "/pictures/..%5c..%5cNimbrelSampleService.exe",
        "/files/..\\..\\NimbrelSampleService.exe",
        "/files/C:%5cwindows%5cwin.ini",
        "/files/C:/windows/win.ini",
        "/files/%5c%5c127.0.0.1%5cshare%5cx",
        "/files/comp_1001.qcf%00.jpg",
        "/files/CON",
        "/files/nul.jpg",
        "/files/comp_1001.qcf::$DATA",
        "/files/",
        "/../NimbrelSampleData/components.tsv",
        "/NimbrelSampleData/files/comp_1001.qcf",
        "/components.tsv",
        "http://127.0.0.1/files/../components.tsv",
        "/files/%252e%252e%255ccomponents.tsv",
    };
    std::string secret = testutil::ReadFile(testutil::ExeFolder() + "NimbrelSampleData\\components.tsv");
    ASSERT_FALSE(secret.empty());
    for (const char* target : targets) {
        int status = 0;
        std::string headers, body;
        ASSERT_TRUE(Exchange(RawGet(target), status, headers, body)) << target;
        EXPECT_EQ(status, 404) << target;
        EXPECT_LT(body.size(), 100u) << target;
        EXPECT_EQ(body.find("enterpriseId"), std::string::npos) << target;
    }
    for (const auto& r : Service().ReadLog("get")) EXPECT_EQ(r.Get("status"), "404") << r.Get("path");
}

TEST_F(Downloads, ScenariosChangeTheNextDownloadsOnly) {
    const sample::FileRecord& f = *Data().Components().front().file;
    const std::string get = RawGet("/files/" + f.fileName);
    ASSERT_TRUE(Service().SetScenario(sampleservice::kDownload, "corrupt", 2));
    ASSERT_TRUE(Service().SetScenario(sampleservice::kDownload, "truncate"));
    ASSERT_TRUE(Service().SetScenario(sampleservice::kDownload, "http500"));
    ASSERT_TRUE(Service().SetScenario(sampleservice::kDownload, "http404"));
    int status = 0;
    std::string headers, body;
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(Exchange(get, status, headers, body));
        EXPECT_EQ(status, 200);
        EXPECT_EQ((int)body.size(), f.size);
        EXPECT_NE(sample::Md5Hex(body), f.md5);
    }
    ASSERT_TRUE(Exchange(get, status, headers, body));
    EXPECT_EQ(status, 200);
    EXPECT_EQ(HeaderValue(headers, "Content-Length"), std::to_string(f.size));
    EXPECT_LT((int)body.size(), f.size);
    ASSERT_TRUE(Exchange(get, status, headers, body));
    EXPECT_EQ(status, 500);
    ASSERT_TRUE(Exchange(get, status, headers, body));
    EXPECT_EQ(status, 404);
    ASSERT_TRUE(Exchange(get, status, headers, body));
    EXPECT_EQ(status, 200);
    EXPECT_EQ(sample::Md5Hex(body), f.md5);
    auto log = Service().ReadLog("get");
    ASSERT_EQ(log.size(), 6u);
    EXPECT_EQ(log[0].Get("scenario"), "corrupt");
    EXPECT_EQ(log[2].Get("scenario"), "truncate");
    EXPECT_EQ(log[5].Get("scenario"), "normal");
}

TEST_F(Downloads, CloseSendsNothingAndDelayWaits) {
    ASSERT_TRUE(Service().SetScenario(sampleservice::kDownload, "close"));
    std::string response;
    EXPECT_FALSE(sampleservice::HttpExchange(Service().Port(), RawGet("/files/comp_1001.qcf"), response));
    EXPECT_TRUE(response.empty());

    ASSERT_TRUE(Service().SetScenario(sampleservice::kDownload, "delay", 1, 400));
    DWORD start = GetTickCount();
    int status = 0;
    std::string headers, body;
    ASSERT_TRUE(Exchange(RawGet("/pictures/pic_1001.jpg"), status, headers, body));
    EXPECT_EQ(status, 200);
    EXPECT_GE(GetTickCount() - start, 350u);
}
