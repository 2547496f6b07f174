// An attempt the runner gives up on ends: against a server that accepts and
// never answers, a cancelled run and a run that reaches its wait limit shut
// the attempt's connection down, so its thread returns from the receive.
#include <winsock2.h>
#include <gtest/gtest.h>
#include "BeanTestUtil.h"
#include "ProgressDeamonEx.h"
#include "QuarnNetTest.h"
#include "SilentServer.h"
#include "SoapCmdFactory.h"

namespace {

class AbandonTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_GT(server.Port(), 0);
        QNTest_ResetSettings();
        QNTest_SetSetting("ProductId", "2");
        QNTest_SetSetting("ServiceBase", server.BaseAddress().c_str());
    }
    void TearDown() override {
        EXPECT_TRUE(beantest::WaitUntil([] { return GetLiveDeamonBlocks() == 0; }, 10000))
            << "the abandoned attempt did not free its block";
        QNTest_ResetSettings();
    }
    // A guide-style search run: no retry, no window, the given wait limit.
    static int Search(CProgressDeamonEx<SEARCH_COMP_ARG, SEARCH_COMP_RES>& runner, int waitLimitMs) {
        runner.handleErrors = 0;
        runner.waitArg1 = -1;
        runner.waitArg2 = waitLimitMs;
        COMP_QUERY_PARAM q;
        q.page = 1;
        q.pageSize = 2;
        SEARCH_COMP_RES res;
        return runner.ExecSoapAsDeamon("abandon", CMD_RBR_ADV_SEARCH, &q, &res);
    }
    beantest::SilentServer server;
};

TEST_F(AbandonTest, CancelledRunEndsItsAttemptThread) {
    CProgressDeamonEx<SEARCH_COMP_ARG, SEARCH_COMP_RES> runner;
    int r;
    {
        // Cancels once the request has reached the server, where it blocks.
        beantest::CancelWhenSignalled cancel(server.Accepted());
        r = Search(runner, 0);
    }
    EXPECT_EQ(0, r);
    EXPECT_EQ(1, runner.cancelled);
    ASSERT_NE(nullptr, runner.hThread);
    EXPECT_EQ((DWORD)WAIT_OBJECT_0, WaitForSingleObject(runner.hThread, 1000))
        << "the attempt thread still blocks on the silent server a second after the cancel";
    EXPECT_TRUE(beantest::WaitUntil([this] { return server.AllPeersGone(); }, 1000))
        << "the attempt's connection was not shut down";
}

TEST_F(AbandonTest, RunAtItsWaitLimitEndsItsAttemptThread) {
    CProgressDeamonEx<SEARCH_COMP_ARG, SEARCH_COMP_RES> runner;
    // The request normally reaches the server well within the limit; if it
    // has not, the given-up attempt must not connect at all.
    EXPECT_EQ(0, Search(runner, 2000));
    ASSERT_NE(nullptr, runner.hThread);
    EXPECT_EQ((DWORD)WAIT_OBJECT_0, WaitForSingleObject(runner.hThread, 1000))
        << "the attempt thread still blocks on the silent server a second after the wait limit";
}

}  // namespace
