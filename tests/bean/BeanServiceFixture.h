// A fixture that runs the sample component service for a whole suite and
// points the network library at it. Every test starts with an empty request
// log, no scenarios and no error presentation left from another test.
#pragma once
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>
#include "BeanTestUtil.h"
#include "NimbrelBean.h"
#include "QuarnNetTest.h"
#include "SampleServiceControl.h"
#include "TestHost.h"

class BeanServiceTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_service = new sampleservice::SampleService;
        std::string error;
        ASSERT_TRUE(s_service->Start(&error)) << error;
    }
    static void TearDownTestSuite() {
        delete s_service;
        s_service = nullptr;
        QNTest_ResetSettings();
    }
    void SetUp() override {
        ASSERT_NE(nullptr, s_service);
        QNTest_ResetSettings();
        QNTest_SetSetting("ProductId", "2");
        QNTest_SetSetting("ServiceBase", s_service->BaseAddress().c_str());
        QNTest_ClearExceptionAnswers();
        // No test waits on a message box of the error presentation.
        QNTest_SetExceptionAnswer(0, IDCANCEL);
        QNTest_ClearPresented();
        ASSERT_TRUE(s_service->ClearScenarios());
        ASSERT_TRUE(s_service->ClearLog());
        bean.reset(new CNimbrelBean(&host));
    }
    void TearDown() override {
        bean.reset();
        EXPECT_TRUE(beantest::WaitUntil([] { return GetLiveDeamonBlocks() == 0; }, 15000));
        QNTest_ClearExceptionAnswers();
        s_service->ClearScenarios();
    }

    sampleservice::SampleService& Service() { return *s_service; }
    // SOAP requests of one operation (or all with an empty name).
    int SoapCount(const std::string& op = std::string()) {
        int n = 0;
        for (const auto& r : s_service->ReadLog("soap"))
            if (op.empty() || r.op == op) ++n;
        return n;
    }
    // File downloads (component and summary files, not pictures).
    int FileDownloads() {
        int n = 0;
        for (const auto& r : s_service->ReadLog("get"))
            if (r.Get("path").compare(0, 7, "/files/") == 0) ++n;
        return n;
    }
    std::vector<std::string> Presented() {
        std::vector<std::string> out;
        for (int i = 0; i < QNTest_GetPresentedCount(); ++i) {
            char buf[1024] = {};
            if (QNTest_GetPresentedMessage(i, buf, sizeof buf)) out.push_back(buf);
        }
        return out;
    }
    bool PresentedContains(const std::string& text) {
        for (const auto& m : Presented())
            if (m.find(text) != std::string::npos) return true;
        return false;
    }
    // A query for one enterprise and big type of the rebar catalogue.
    static COMP_QUERY_PARAM Query(int enterpriseId, const char* bigType, int page = 1) {
        COMP_QUERY_PARAM q;
        q.enterpriseId = enterpriseId;
        q.bigTypeName = bigType;
        q.page = page;
        q.pageSize = 20;
        return q;
    }
    // Finds one component of the rebar catalogue by its title.
    CompInfo FindComponent(int enterpriseId, const char* bigType, const std::string& title) {
        CNimbrelBean finder(&host);
        SEARCH_RESULT result;
        finder.SearchCompList(Query(enterpriseId, bigType), result);
        for (const CompInfo& c : result.compList)
            if (c.title == title) return c;
        ADD_FAILURE() << "no component " << title;
        return CompInfo();
    }

    CTestHost host;
    std::unique_ptr<CNimbrelBean> bean;
    static sampleservice::SampleService* s_service;
};

inline sampleservice::SampleService* BeanServiceTest::s_service = nullptr;

extern const char kAdvOp[];   // the rebar advanced search
extern const char kListOp[];  // the rebar keyword search
extern const char kTypeOp[];  // the rebar category query
