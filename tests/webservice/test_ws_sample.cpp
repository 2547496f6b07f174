// Every command against the sample component service in its own process,
// through QuarnNet's command runner: the module's records come back with
// their Chinese texts intact in the ANSI code page.
#include "ws_test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <thread>

#include "NimbrelCommands.h"
#include "QuarnNetTest.h"
#include "SampleServiceControl.h"
#include "SoapCmdFactory.h"

using sampleservice::SampleService;

namespace {
// The failures below would otherwise fill the log file other test
// processes read.
wstest::LogCapture g_quietLog;
}  // namespace

namespace {

// One service process is shared by all tests of the suite, since starting it per test would be
// costly; SetUp clears what one test could leave behind for the next.
SampleService* g_service = nullptr;

class WsSample : public ::testing::Test {
protected:
    // Googletest calls this once before the suite's first test. The setting is written after Start
    // has succeeded, and from then on the module's commands go to the sample service.
    static void SetUpTestSuite() {
        g_service = new SampleService;
        std::string error;
        ASSERT_TRUE(g_service->Start(&error)) << error;
        QNTest_SetSetting("ServiceBase", g_service->BaseAddress().c_str());
    }
    // The setting is removed before the service goes away, so later tests in this process are not
    // sent to an address where nothing listens.
    static void TearDownTestSuite() {
        QNTest_SetSetting("ServiceBase", nullptr);
        delete g_service;
        g_service = nullptr;
    }
    // Tests count log entries and expect exact numbers, so requests and scenarios from an earlier
    // test must be gone.
    void SetUp() override {
        ASSERT_NE(g_service, nullptr);
        g_service->ClearScenarios();
        g_service->ClearLog();
    }

    // Holds the response of one command. A call counts as ok when there is a response, it reports
    // success and it carries a result; error gives a printable text even when there is no response
    // at all.
    struct Outcome {
        std::unique_ptr<ACTION_RESPONSE> response;
        bool ok() const { return response && response->success && response->result; }
        std::string error() const { return response ? response->errorText.GetString() : std::string("no response"); }
    };
    // The action lives just for this call, while the response it returns is owned by the Outcome
    // and outlives it.
    static Outcome RunKind(int kind, void* arg) {
        CUserAction action(CSoapCmdFactory::GetInstance()->CreateCmd(kind, arg));
        Outcome o;
        o.response.reset(action.SyncAction());
        return o;
    }
    // Takes ownership of the result, or gives null for a failed call. The pointer in the response
    // is not cleared, so call this once per Outcome; a second call would make two owners of one
    // object. The cast is right for the four search kinds alone.
    static std::unique_ptr<SEARCH_COMP_RES> TakeSearch(Outcome& o) {
        return std::unique_ptr<SEARCH_COMP_RES>(o.ok() ? static_cast<SEARCH_COMP_RES*>(o.response->result) : nullptr);
    }
    // The counterpart for the two category kinds, under the same rule of one call per Outcome.
    static std::unique_ptr<std::vector<CorpInfo>> TakeTree(Outcome& o) {
        return std::unique_ptr<std::vector<CorpInfo>>(o.ok() ? static_cast<std::vector<CorpInfo>*>(o.response->result)
                                                              : nullptr);
    }
    // A query that the sample data answers with several rows, among them the KL titles the tests
    // look up. Title and sort field stay empty.
    static COMP_QUERY_PARAM RebarBeams() {
        COMP_QUERY_PARAM q;
        q.enterpriseId = 1;
        q.bigTypeName = "梁";
        q.smallTypeName = "框架梁";
        q.page = 1;
        q.pageSize = 20;
        return q;
    }
    // The returned pointer points into the given result, so it is valid as long as that result
    // lives. Null means that no row has the title.
    static const CompInfo* ByTitle(const SEARCH_COMP_RES& r, const std::string& title) {
        for (const CompInfo& c : r.compList)
            if (c.title == title)
                return &c;
        return nullptr;
    }
};

// Looks an enterprise up by name, so the tests do not depend on the order of the tree. The pointer
// belongs to the given vector.
const CorpInfo* Corp(const std::vector<CorpInfo>& corps, const std::string& name) {
    for (const CorpInfo& c : corps)
        if (c.enterpriseName == name)
            return &c;
    return nullptr;
}

}  // namespace

TEST_F(WsSample, RebarCategoryTree) {
    Outcome o = RunKind(CMD_RBR_QUERY_BIG_TYPE, nullptr);
    auto tree = TakeTree(o);
    ASSERT_NE(tree, nullptr) << o.error();
    const CorpInfo* corp = Corp(*tree, "夸恩标准构件库");
    ASSERT_NE(corp, nullptr);
    EXPECT_EQ(corp->enterpriseId, 1);
    EXPECT_EQ(Corp(*tree, "北辰机电安装集团"), nullptr);  // an installation-only enterprise
    // Each level is searched by name, and the assertion after it ends the test before an end
    // iterator could be dereferenced.
    auto big = std::find_if(corp->bigTypes.begin(), corp->bigTypes.end(), [](const BigTypeInfo& b) { return b.typeName == "梁"; });
    ASSERT_NE(big, corp->bigTypes.end());
    EXPECT_EQ(big->typeCoding, "L-01");
    auto small = std::find_if(big->smallTypes.begin(), big->smallTypes.end(),
                              [](const SmallTypeInfo& s) { return s.typeName == "框架梁"; });
    ASSERT_NE(small, big->smallTypes.end());
    EXPECT_EQ(small->typeCoding, "L-01.KL");
    // A lower bound, so the sample data can gain components without breaking the test.
    EXPECT_GE(small->amount, 5);
    auto log = g_service->ReadLog("soap");
    // A single entry also shows that the command did not repeat its request.
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].op, sampleservice::kGetTypeData);
    EXPECT_EQ(log[0].Get("header.SOAPAction"), "\"\"");
}

TEST_F(WsSample, InstallationCategoryTreeSendsTheMajor) {
    CString major = "给排水";
    Outcome o = RunKind(CMD_MEP_QUERY_BIG_TYPE, &major);
    auto tree = TakeTree(o);
    ASSERT_NE(tree, nullptr) << o.error();
    // This enterprise is absent from the rebar tree and present here, so mixing up the two
    // category commands would fail one of the tests.
    EXPECT_NE(Corp(*tree, "北辰机电安装集团"), nullptr);
    EXPECT_EQ(Corp(*tree, "鲁班钢构有限公司"), nullptr);
    auto log = g_service->ReadLog("soap");
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].op, sampleservice::kGetTypeData4Mep);
    EXPECT_EQ(log[0].Get("arg0"), "给排水");
    EXPECT_EQ(major, "给排水");
}

TEST_F(WsSample, RebarSearchComesBackInAnsi) {
    for (int kind : {CMD_RBR_SEARCH, CMD_RBR_ADV_SEARCH}) {
        SCOPED_TRACE(kind);
        // Both kinds run within one test, so the log is cleared per pass to keep the count at one.
        g_service->ClearLog();
        COMP_QUERY_PARAM q = RebarBeams();
        q.ascending = false;
        Outcome o = RunKind(kind, &q);
        auto res = TakeSearch(o);
        ASSERT_NE(res, nullptr) << o.error();
        EXPECT_GE(res->total, 5);
        const CompInfo* kl1 = ByTitle(*res, "KL1 框架梁 300×600");
        ASSERT_NE(kl1, nullptr);
        EXPECT_EQ(kl1->enterpriseName, "夸恩标准构件库");
        EXPECT_EQ(kl1->author, "张工");
        EXPECT_EQ(kl1->componentCoding, "KL-001");
        EXPECT_EQ(kl1->version, "5.1");
        // The key joins enterprise name and file id with a plus sign: 广联 with id 7 would give
        // 广联+7. The name part must already be in ANSI for this to match.
        EXPECT_EQ(kl1->compKey, kl1->enterpriseName + "+" + std::to_string(kl1->componentFileId));
        EXPECT_FALSE(kl1->componentFileInfo.downloadURLList.empty());
        EXPECT_FALSE(kl1->componentFileInfo.md5.empty());
        EXPECT_GT(kl1->componentFileInfo.size, 0);
        ASSERT_NE(ByTitle(*res, "KL5 弧形框架梁"), nullptr);
        // A missing author element gets a default name, whereas an empty element stays empty. The
        // next check pins the other half of this difference.
        EXPECT_EQ(ByTitle(*res, "KL5 弧形框架梁")->author, "Quarn运维");  // no author element
        ASSERT_NE(ByTitle(*res, "KL3 加腋框架梁"), nullptr);
        EXPECT_EQ(ByTitle(*res, "KL3 加腋框架梁")->author, "");  // an empty one
        auto log = g_service->ReadLog("soap");
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0].op, kind == CMD_RBR_SEARCH ? sampleservice::kGetInfoList : sampleservice::kGetInfoList4Advanced);
        EXPECT_EQ(log[0].Get("arg0.bigTypeName"), "梁");
        EXPECT_EQ(log[0].Get("arg0.smallTypeName"), "框架梁");
        // The query leaves the title empty, yet the element must still be sent; productId and
        // majorName must be missing altogether.
        EXPECT_TRUE(log[0].Has("arg0.title"));
        EXPECT_FALSE(log[0].Has("arg0.productId"));
        EXPECT_FALSE(log[0].Has("arg0.majorName"));
        EXPECT_EQ(log[0].Get("arg1.sortType"), "desc");
        EXPECT_EQ(log[0].Get("arg1.page"), "1");
        EXPECT_EQ(log[0].Get("arg2"), "1");
    }
}

TEST_F(WsSample, InstallationSearchSendsAllSixTexts) {
    for (int kind : {CMD_MEP_SEARCH, CMD_MEP_ADV_SEARCH}) {
        SCOPED_TRACE(kind);
        g_service->ClearLog();
        // The enterprise is left at its default, which is why arg2 is expected to be -1 below.
        COMP_QUERY_PARAM q;
        q.bigTypeName = "管道";
        q.smallTypeName = "给水管";
        q.majorName = "给排水";
        q.page = 1;
        Outcome o = RunKind(kind, &q);
        auto res = TakeSearch(o);
        ASSERT_NE(res, nullptr) << o.error();
        const CompInfo* pipe = ByTitle(*res, "PPR给水管 DN32");
        ASSERT_NE(pipe, nullptr);
        EXPECT_EQ(pipe->company, "金牛管业");
        EXPECT_EQ(pipe->productModel, "DN32");
        EXPECT_EQ(pipe->componentCoding, "");
        auto log = g_service->ReadLog("soap");
        ASSERT_EQ(log.size(), 1u);
        // Company, productModel and title are empty in this query, so presence is tested here and
        // not the value.
        for (const char* field : {"arg0.bigTypeName", "arg0.company", "arg0.majorName", "arg0.productModel",
                                  "arg0.smallTypeName", "arg0.title"})
            EXPECT_TRUE(log[0].Has(field)) << field;
        EXPECT_EQ(log[0].Get("arg0.majorName"), "给排水");
        EXPECT_EQ(log[0].Get("arg2"), "-1");
        EXPECT_EQ(log[0].Get("arg1.sortType"), "asc");
    }
}

TEST_F(WsSample, ChunkedAnswerGivesTheSameRecordsAndGzipIsRefused) {
    COMP_QUERY_PARAM q = RebarBeams();
    Outcome plain = RunKind(CMD_RBR_SEARCH, &q);
    auto expected = TakeSearch(plain);
    ASSERT_NE(expected, nullptr) << plain.error();
    // The client asks for no compression and reads none.
    g_service->SetScenario(sampleservice::kGetInfoList, "gzip", 1);
    Outcome gz = RunKind(CMD_RBR_SEARCH, &q);
    ASSERT_NE(gz.response, nullptr);
    EXPECT_FALSE(gz.response->success);
    EXPECT_EQ(gz.response->result, nullptr);
    for (const char* scenario : {"chunked"}) {
        SCOPED_TRACE(scenario);
        g_service->SetScenario(sampleservice::kGetInfoList, scenario, 1);
        Outcome o = RunKind(CMD_RBR_SEARCH, &q);
        auto res = TakeSearch(o);
        ASSERT_NE(res, nullptr) << o.error();
        EXPECT_EQ(res->total, expected->total);
        ASSERT_EQ(res->compList.size(), expected->compList.size());
        for (size_t i = 0; i < res->compList.size(); ++i) {
            EXPECT_EQ(res->compList[i].title, expected->compList[i].title);
            EXPECT_EQ(res->compList[i].compKey, expected->compList[i].compKey);
        }
        auto log = g_service->ReadLog("soap");
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log.back().Get("scenario"), scenario);
    }
}

TEST_F(WsSample, FaultsAndBrokenAnswers) {
    struct {
        const char* scenario;
        const char* errorPrefix;  // of the response's error text; null: any failure
    } cases[] = {
        {"notfound", "QNInfoTip::1005&&"},
        {"session", "QNInfoTip::1002&&"},
        {"http500", nullptr},
        {"truncate", nullptr},
        {"close", nullptr},
    };
    // A SOAP fault must arrive as a specific tip code at the start of the error text, while for a
    // broken exchange any text will do. In both groups the runner must still return a response,
    // marked as failed and without a result.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scenario);
        g_service->SetScenario(sampleservice::kAnyOperation, c.scenario, 1);
        COMP_QUERY_PARAM q = RebarBeams();
        Outcome o = RunKind(CMD_RBR_SEARCH, &q);
        ASSERT_NE(o.response, nullptr);
        EXPECT_FALSE(o.response->success);
        EXPECT_EQ(o.response->result, nullptr);
        if (c.errorPrefix)
            EXPECT_EQ(o.error().rfind(c.errorPrefix, 0), 0u) << o.error();
    }
    // The same fault on a category query must give the same tip code as on a search.
    g_service->SetScenario(sampleservice::kGetTypeData, "notfound", 1);
    Outcome o = RunKind(CMD_RBR_QUERY_BIG_TYPE, nullptr);
    EXPECT_FALSE(o.response->success);
    EXPECT_EQ(o.error().rfind("QNInfoTip::1005&&", 0), 0u) << o.error();
}

TEST_F(WsSample, TwoThousandRows) {
    g_service->SetScenario(sampleservice::kGetInfoList4Mep, "rows2000", 1);
    // The page size stays at its default of 20, so the 2000 rows also show that the client does
    // not cut an answer to the size it asked for.
    COMP_QUERY_PARAM q;
    q.page = 1;
    Outcome o = RunKind(CMD_MEP_SEARCH, &q);
    auto res = TakeSearch(o);
    ASSERT_NE(res, nullptr) << o.error();
    EXPECT_EQ(res->total, 2000);
    EXPECT_EQ(res->compList.size(), 2000u);
}

TEST_F(WsSample, EightCommandsAtOnce) {
    const int kinds[8] = {CMD_RBR_QUERY_BIG_TYPE, CMD_RBR_SEARCH, CMD_RBR_ADV_SEARCH, CMD_MEP_QUERY_BIG_TYPE,
                          CMD_MEP_SEARCH, CMD_MEP_ADV_SEARCH, CMD_RBR_SEARCH, CMD_MEP_SEARCH};
    bool ok[8] = {};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        // The index is captured by value because the loop goes on changing it while the thread
        // runs; the arrays are captured by reference and outlive the joins.
        threads.emplace_back([&, t] {
            // Query and major belong to the thread, so no two commands share an argument.
            COMP_QUERY_PARAM q;
            q.page = 1;
            CString major = "给排水";
            void* arg = kinds[t] == CMD_MEP_QUERY_BIG_TYPE ? (void*)&major : (void*)&q;
            Outcome o = RunKind(kinds[t], arg);
            // Each thread writes its own element, so no lock is needed, and the main thread reads
            // them after the joins. For searches, the && keeps TakeSearch from being dereferenced
            // when the call failed, since it would then be null.
            ok[t] = o.ok();
            if (kinds[t] == CMD_RBR_QUERY_BIG_TYPE || kinds[t] == CMD_MEP_QUERY_BIG_TYPE)
                TakeTree(o);
            else
                ok[t] = ok[t] && !TakeSearch(o)->compList.empty();
        });
    }
    for (std::thread& t : threads)
        t.join();
    for (int t = 0; t < 8; ++t)
        EXPECT_TRUE(ok[t]) << t;
    EXPECT_EQ(g_service->ReadLog("soap").size(), 8u);
}
