// The task runner with workers of the test's own: argument and result
// copies, the retry rules per error code, the session message, and a cancel
// whose worker runs on.
#include <gtest/gtest.h>
#include <atomic>
#include <new>
#include <string>
#include "BeanTestUtil.h"
#include "NimbrelBean.h"
#include "ProgressDeamonEx.h"
#include "QuarnException.h"
#include "QuarnNetTest.h"

namespace {

// The test points original at its own struct. A worker that finds a different address there knows
// that it was given a copy.
struct TestArg {
    std::string text;
    const TestArg* original = nullptr;
};
// The start value marks the caller's record: the worker sees it if the record was copied in, and
// the test sees it if nothing was written back.
struct TestRes {
    std::string value = "caller";
    int seenByWorker = 0;
};

// What the worker of the current test does.
struct Script {
    // Atomic because the worker's thread counts while the test's thread reads.
    std::atomic<int> attempts{0};
    int failures = 0;           // attempts that fail before one succeeds (-1: all)
    CString errorText;
    HANDLE started = nullptr;   // set when the worker runs
    HANDLE release = nullptr;   // the worker waits for it when set
};
// The worker is a plain function without a context parameter, so its script has to be global. A
// worker left over from one test would therefore disturb the next, which is why TearDown waits for
// it.
Script g_script;

// Each attempt counts itself, signals started, waits for release if there is one, and then fails
// or succeeds by its number. With failures = 2, attempts 1 and 2 fail and attempt 3 returns 1.
int TestWorker(TestArg* arg, TestRes* res, CString* errorText) {
    int n = ++g_script.attempts;
    if (g_script.started) SetEvent(g_script.started);
    // The time limit lets the thread end even if a test never sets the event.
    if (g_script.release) WaitForSingleObject(g_script.release, 20000);
    // The worker gets its own copy of the argument and of the caller's result.
    res->seenByWorker = (arg && arg->original != arg && res->value == "caller") ? 1 : 0;
    if (g_script.failures < 0 || n <= g_script.failures) {
        *errorText = g_script.errorText;
        return 0;
    }
    res->value = arg ? arg->text + "-done" : "no-arg";
    return 1;
}

// Throws what the script says once it has been released, as a worker does
// that runs out of memory on a large answer.
int ThrowingWorker(TestArg*, TestRes* res, CString*) {
    ++g_script.attempts;
    if (g_script.started) SetEvent(g_script.started);
    if (g_script.release) WaitForSingleObject(g_script.release, 20000);
    res->value = "half-written";
    throw std::bad_alloc();
}

// Follows the same events as TestWorker. The buffer is allocated after the release, so in a
// cancelled run it comes into being when the caller has already gone.
int DownloadWorker(CNimbrelBean::Download_Param*, CNimbrelBean::Download_Result* res, CString*) {
    ++g_script.attempts;
    if (g_script.started) SetEvent(g_script.started);
    if (g_script.release) WaitForSingleObject(g_script.release, 20000);
    res->data = new char[16];
    res->size = 16;
    return 1;
}

class RunnerTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_script.attempts = 0;
        g_script.failures = 0;
        g_script.errorText = CString();
        g_script.started = g_script.release = nullptr;
        QNTest_ClearExceptionAnswers();
        QNTest_ClearPresented();
    }
    void TearDown() override {
        // The order matters: release the worker, wait until its block is gone, and only then close
        // the handles it uses. If the wait fails, the assertion leaves TearDown early and the
        // handles stay open for the worker still running.
        if (g_script.release) SetEvent(g_script.release);
        ASSERT_TRUE(beantest::WaitUntil([] { return GetLiveDeamonBlocks() == 0; }, 10000));
        if (g_script.started) CloseHandle(g_script.started);
        if (g_script.release) CloseHandle(g_script.release);
        g_script.started = g_script.release = nullptr;
        QNTest_ClearExceptionAnswers();
    }
};

// Covers both directions of the copying: seenByWorker is 1 only if the argument lay at another
// address and the result still carried the caller's value. The block is already freed when the
// call returns.
TEST_F(RunnerTest, WorkerGetsCopiesAndResultComesBack) {
    TestArg arg;
    arg.text = "request";
    arg.original = &arg;
    TestRes res;
    CProgressDeamonEx<TestArg, TestRes> runner;
    EXPECT_EQ(1, runner.ExecAsDeamon(&TestWorker, &arg, &res, "TestWorker", "wait", 1000, -1, 1));
    EXPECT_EQ("request-done", res.value);
    EXPECT_EQ(1, res.seenByWorker);
    EXPECT_EQ(1, g_script.attempts.load());
    EXPECT_NE(nullptr, runner.hThread);
    EXPECT_EQ(0, runner.cancelled);
    EXPECT_EQ(0, GetLiveDeamonBlocks());
}

TEST_F(RunnerTest, NullArgumentReachesWorkerAsNull) {
    TestRes res;
    CProgressDeamonEx<TestArg, TestRes> runner;
    EXPECT_EQ(1, runner.ExecAsDeamon(&TestWorker, nullptr, &res, "TestWorker", "wait", 1000, -1, 1));
    EXPECT_EQ("no-arg", res.value);
}

// One row of the retry rules: the error the worker reports, how the exception is answered, the
// runner's switches, and the attempts and result that must follow.
struct RetryCase {
    const char* name;
    int code;             // error code in the worker's text; 0: a text of no known form
    int answer;           // scripted answer of the exception for that code
    int failures;         // failing attempts before success (-1: every attempt)
    int handleErrors, retryOn1007, handleUnknown;
    int expectedAttempts;
    int expectedResult;
};

class RetryRules : public RunnerTest, public ::testing::WithParamInterface<RetryCase> {};

TEST_P(RetryRules, AttemptsAndResult) {
    const RetryCase& c = GetParam();
    g_script.failures = c.failures;
    g_script.errorText = c.code ? CQuarnException::MakeText(c.code, "Common", "Test", "测试错误")
                                : CString("no known form");
    // A text of no known form is scripted under code 0.
    QNTest_SetExceptionAnswer(c.code ? c.code : 0, c.answer);
    TestArg arg;
    arg.text = "x";
    TestRes res;
    CProgressDeamonEx<TestArg, TestRes> runner;
    runner.handleErrors = c.handleErrors;
    runner.handleUnknown = c.handleUnknown;
    int result = runner.ExecAsDeamon(&TestWorker, &arg, &res, "TestWorker", "wait", 1000, -1,
                                     c.retryOn1007);
    EXPECT_EQ(c.expectedResult, result);
    EXPECT_EQ(c.expectedAttempts, g_script.attempts.load());
    if (result) {
        EXPECT_EQ("x-done", res.value);
    } else {
        // The worker's record is copied back on success only, and the text of the last failure
        // stays available in lastError.
        EXPECT_EQ("caller", res.value) << "a failed run leaves the caller's record alone";
        EXPECT_EQ(g_script.errorText, runner.lastError);
    }
    if (!c.handleErrors) EXPECT_EQ(0, QNTest_GetPresentedCount()) << "nothing is shown";
}

// Attempts are the failures plus the one that succeeds, unless a rule stops the run first. Session
// errors stop at 1 + 3 = 4, while code 1003 goes through 7 failures to attempt 8. Code 1005 and
// the unknown text end after one attempt despite IDRETRY, and code 1007 is repeated only while
// retryOn1007 is on.
INSTANTIATE_TEST_SUITE_P(
    Codes, RetryRules,
    ::testing::Values(
        RetryCase{"Session_AtMostThreeRetries", 1002, IDRETRY, -1, 1, 1, 1, 4, 0},
        RetryCase{"Session_ThirdAttemptSucceeds", 1002, IDRETRY, 2, 1, 1, 1, 3, 1},
        RetryCase{"Server_RetriedWithoutLimit", 1003, IDRETRY, 7, 1, 1, 1, 8, 1},
        RetryCase{"Timeout_EndsWhenRetryOff", 1007, IDRETRY, -1, 1, 0, 1, 1, 0},
        RetryCase{"Timeout_RetriedWhenOn", 1007, IDRETRY, 2, 1, 1, 1, 3, 1},
        RetryCase{"Server_NotHandled", 1003, IDCANCEL, -1, 1, 1, 1, 1, 0},
        RetryCase{"NotFound_NeverRetried", 1005, IDRETRY, -1, 1, 1, 1, 1, 0},
        RetryCase{"NoErrorHandling_OneAttempt", 1003, IDRETRY, -1, 0, 1, 1, 1, 0},
        RetryCase{"UnknownText_EndsWhenNotHandled", 0, IDRETRY, -1, 1, 1, 0, 1, 0},
        RetryCase{"UnknownText_NotRetried", 0, IDRETRY, -1, 1, 1, 1, 1, 0}),
    [](const ::testing::TestParamInfo<RetryCase>& info) { return std::string(info.param.name); });

// A session error that cannot be handled ends the run at the first attempt and puts up a message
// box. The closer runs beforehand because the box blocks this thread.
TEST_F(RunnerTest, UnhandledSessionErrorShowsMessageAndFails) {
    g_script.failures = -1;
    g_script.errorText = CQuarnException::MakeText(1002, "Common", "SessionError", "会话过期");
    QNTest_SetExceptionAnswer(1002, IDCANCEL);
    beantest::MessageBoxCloser closer(GetCurrentThreadId());
    TestRes res;
    CProgressDeamonEx<TestArg, TestRes> runner;
    EXPECT_EQ(0, runner.ExecAsDeamon(&TestWorker, nullptr, &res, "TestWorker", "wait", 1000, -1, 1));
    closer.Stop();
    EXPECT_EQ(1, g_script.attempts.load());
    ASSERT_EQ(1u, closer.Seen().size());
    EXPECT_EQ("激活会话失败！", closer.Seen()[0].text);
    EXPECT_EQ("Quarn软件", closer.Seen()[0].caption);
}

// The counterpart to the test above: any other code that is not handled fails without the session
// box.
TEST_F(RunnerTest, UnhandledOtherErrorShowsNoSessionMessage) {
    g_script.failures = -1;
    g_script.errorText = CQuarnException::MakeText(1003, "Common", "Server", "服务器错误");
    QNTest_SetExceptionAnswer(1003, IDCANCEL);
    beantest::MessageBoxCloser closer(GetCurrentThreadId());
    TestRes res;
    CProgressDeamonEx<TestArg, TestRes> runner;
    EXPECT_EQ(0, runner.ExecAsDeamon(&TestWorker, nullptr, &res, "TestWorker", "wait", 1000, -1, 1));
    closer.Stop();
    EXPECT_TRUE(closer.Seen().empty());
}

TEST_F(RunnerTest, CancelReturnsAtOnceAndWorkerFreesItsBlock) {
    // Both events are manual-reset, so they stay signalled however late a thread comes to wait on
    // them.
    g_script.started = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    g_script.release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    // The cancel waits for started, so it cannot arrive before the worker is running.
    beantest::CancelWhenSignalled canceller(g_script.started);
    TestArg arg;
    arg.text = "late";
    TestRes res;
    {
        // The runner is destroyed at the end of this scope while the worker still waits for
        // release. The worker's block must therefore not depend on the runner.
        CProgressDeamonEx<TestArg, TestRes> runner;
        EXPECT_EQ(0, runner.ExecAsDeamon(&TestWorker, &arg, &res, "TestWorker", "wait", 1000, -1, 1));
        EXPECT_EQ(1, runner.cancelled);
    }
    EXPECT_EQ(1, GetLiveDeamonBlocks()) << "the worker still holds its block";
    SetEvent(g_script.release);
    ASSERT_TRUE(beantest::WaitUntil([] { return GetLiveDeamonBlocks() == 0; }, 10000));
    EXPECT_EQ("caller", res.value) << "nothing is written after a cancel";
    EXPECT_EQ(1, g_script.attempts.load());
}

// After a cancel nobody collects the downloaded buffer, so the cleanup of the worker's block has
// to delete it. The discard counter makes that visible.
TEST_F(RunnerTest, CancelledDownloadBufferIsFreedByWorker) {
    g_script.started = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    g_script.release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    beantest::CancelWhenSignalled canceller(g_script.started);
    // The counter runs on across tests, so only the difference is compared.
    int discardedBefore = CNimbrelBean::DiscardedDownloads();
    CNimbrelBean::Download_Param param;
    CNimbrelBean::Download_Result res;
    {
        CProgressDeamonEx<CNimbrelBean::Download_Param, CNimbrelBean::Download_Result> runner;
        EXPECT_EQ(0, runner.ExecAsDeamon(&DownloadWorker, &param, &res, "get_Component_data",
                                         "正在下载...", 1000, -1, 1));
    }
    SetEvent(g_script.release);
    ASSERT_TRUE(beantest::WaitUntil([] { return GetLiveDeamonBlocks() == 0; }, 10000));
    EXPECT_EQ(nullptr, res.data);
    EXPECT_EQ(discardedBefore + 1, CNimbrelBean::DiscardedDownloads());
}

// On success the buffer passes to the caller, who must release it with delete[]; the block's own
// cleanup must then leave it alone, so the discard count does not move.
TEST_F(RunnerTest, FinishedDownloadBufferGoesToCaller) {
    int discardedBefore = CNimbrelBean::DiscardedDownloads();
    CNimbrelBean::Download_Param param;
    CNimbrelBean::Download_Result res;
    CProgressDeamonEx<CNimbrelBean::Download_Param, CNimbrelBean::Download_Result> runner;
    ASSERT_EQ(1, runner.ExecAsDeamon(&DownloadWorker, &param, &res, "get_Component_data",
                                     "正在下载...", 1000, -1, 1));
    ASSERT_NE(nullptr, res.data);
    EXPECT_EQ(16, res.size);
    delete[] res.data;
    EXPECT_EQ(discardedBefore, CNimbrelBean::DiscardedDownloads());
}

// A worker that throws is a failed attempt: 0 with an error text, the
// caller's record untouched, one attempt, and its block freed.
TEST_F(RunnerTest, WorkerThatThrowsFailsTheRun) {
    struct Case {
        int handleErrors;
        int handleUnknown;
    };
    for (Case c : {Case{1, 1}, Case{1, 0}, Case{0, 1}}) {
        SCOPED_TRACE(c.handleErrors * 10 + c.handleUnknown);
        g_script.attempts = 0;
        QNTest_SetExceptionAnswer(0, IDOK);
        TestArg arg;
        arg.text = "big";
        TestRes res;
        CProgressDeamonEx<TestArg, TestRes> runner;
        runner.handleErrors = c.handleErrors;
        runner.handleUnknown = c.handleUnknown;
        EXPECT_EQ(0, runner.ExecAsDeamon(&ThrowingWorker, &arg, &res, "TestWorker", "wait", 1000, -1, 1));
        EXPECT_EQ(0, runner.cancelled);
        EXPECT_FALSE(runner.lastError.IsEmpty());
        EXPECT_EQ("caller", res.value);
        EXPECT_EQ(1, g_script.attempts.load()) << "not retried";
        EXPECT_EQ(0, GetLiveDeamonBlocks());
    }
}

// Cancelled, then the worker throws: its block is still freed, once.
TEST_F(RunnerTest, WorkerThatThrowsAfterTheCancelStillFreesItsBlock) {
    g_script.started = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    g_script.release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    beantest::CancelWhenSignalled canceller(g_script.started);
    TestRes res;
    {
        CProgressDeamonEx<TestArg, TestRes> runner;
        EXPECT_EQ(0, runner.ExecAsDeamon(&ThrowingWorker, nullptr, &res, "TestWorker", "wait", 1000, -1, 1));
        EXPECT_EQ(1, runner.cancelled);
    }
    EXPECT_EQ(1, GetLiveDeamonBlocks());
    SetEvent(g_script.release);
    ASSERT_TRUE(beantest::WaitUntil([] { return GetLiveDeamonBlocks() == 0; }, 10000))
        << "the worker that threw did not free its block";
    EXPECT_EQ("caller", res.value);
}

}  // namespace
