// List queries against the sample service: the page caches, the not-found
// answer, the retry rules of the runner and a cancel followed at once by the
// bean's deletion. The service's request log is the oracle.
#include "BeanServiceFixture.h"
#include "ProgressDeamonEx.h"
#include "QuarnException.h"
#include "SoapCmdFactory.h"

namespace {

using QueryTest = BeanServiceTest;

// Only the first of the two equal queries reaches the service, so the log shows one request and
// both results match key by key. The empty pageCache shows that a page asked in advanced mode goes
// into advPageCache alone.
TEST_F(QueryTest, RepeatedPageIsAnsweredFromTheCache) {
    bean->advanced = 1;
    bean->searchArg = Query(1, "梁");
    SEARCH_RESULT first, second;
    bean->QueryCurrentPage(first);
    ASSERT_EQ(0, first.status);
    // A total above zero is needed for the test to mean anything, since a cached page whose total
    // is 0 is asked again.
    ASSERT_GT(first.total, 0);
    bean->QueryCurrentPage(second);
    EXPECT_EQ(1, SoapCount(kAdvOp));
    EXPECT_EQ(first.total, second.total);
    ASSERT_EQ(first.compList.size(), second.compList.size());
    for (size_t i = 0; i < first.compList.size(); ++i)
        EXPECT_EQ(first.compList[i].compKey, second.compList[i].compKey);
    EXPECT_EQ(1u, bean->advPageCache.size());
    EXPECT_TRUE(bean->pageCache.empty());
}

// Answers share the cached page's records instead of copying them; whatever
// a caller then does to its answer, the cache keeps the page as served.
TEST_F(QueryTest, ChangesToAnAnswerNeverReachTheCachedPage) {
    struct Change {
        const char* name;
        void (*apply)(CompList&);
    };
    const Change changes[] = {
        {"edit a text", [](CompList& l) { l.Edit(0).title = "changed"; }},
        {"edit an address list", [](CompList& l) { l.Edit(1).componentFileInfo.downloadURLList.clear(); }},
        {"replace a record", [](CompList& l) { l.Edit(2) = CompInfo(); }},
        {"append", [](CompList& l) { l.push_back(l[0]); }},
        {"clear", [](CompList& l) { l.clear(); }},
        {"assign", [](CompList& l) { l = std::vector<CompInfo>(1); }},
        {"swap", [](CompList& l) {
             CompList other(std::vector<CompInfo>(2));
             l.swap(other);
         }},
    };
    auto sameAsServed = [](const CompList& got, const std::vector<CompInfo>& served) {
        if (got.size() != served.size()) return false;
        for (size_t i = 0; i < served.size(); ++i)
            if (got[i].title != served[i].title || got[i].compKey != served[i].compKey ||
                got[i].componentFileInfo.downloadURLList != served[i].componentFileInfo.downloadURLList)
                return false;
        return true;
    };
    bean->advanced = 1;
    bean->searchArg = Query(1, "梁");
    SEARCH_RESULT first;
    bean->QueryCurrentPage(first);
    ASSERT_EQ(0, first.status);
    ASSERT_GE(first.compList.size(), 3u);
    ASSERT_EQ(1u, bean->advPageCache.size());
    const std::vector<CompInfo> served = first.compList;
    EXPECT_TRUE(first.compList.SharesWith(bean->advPageCache.front().compList)) << "the searched page";
    for (const Change& c : changes) {
        SCOPED_TRACE(c.name);
        for (int fromSearch = 0; fromSearch < 2; ++fromSearch) {
            SEARCH_RESULT answer;
            if (fromSearch) bean->SearchCompList(bean->searchArg, answer);
            else bean->QueryCurrentPage(answer);
            ASSERT_EQ(0, answer.status);
            if (!fromSearch)
                EXPECT_TRUE(answer.compList.SharesWith(bean->advPageCache.front().compList))
                    << "a cached answer shares the page";
            c.apply(answer.compList);
            EXPECT_FALSE(sameAsServed(answer.compList, served)) << "the change took";
            SEARCH_RESULT next;
            bean->QueryCurrentPage(next);
            EXPECT_TRUE(sameAsServed(next.compList, served));
            EXPECT_TRUE(sameAsServed(bean->advPageCache.front().compList, served));
            EXPECT_TRUE(sameAsServed(first.compList, served)) << "an earlier answer";
        }
    }
    EXPECT_EQ(1 + (int)(sizeof changes / sizeof changes[0]), SoapCount(kAdvOp));
    EXPECT_EQ(1u, bean->advPageCache.size());
}

// Unlike QueryCurrentPage, SearchCompList sends its request even when the page is already cached.
// Two equal searches therefore log 2 requests, yet the cache still holds 1 entry for them.
TEST_F(QueryTest, SearchAlwaysAsksButCachesAPageOnce) {
    bean->advanced = 1;
    SEARCH_RESULT a, b;
    bean->SearchCompList(Query(1, "梁"), a);
    bean->SearchCompList(Query(1, "梁"), b);
    EXPECT_EQ(2, SoapCount(kAdvOp));
    EXPECT_EQ(1u, bean->advPageCache.size());
}

// The criteria stay the same and just the mode changes. The second query must still miss, because
// a page stored in one mode is not looked up in the other.
TEST_F(QueryTest, TheTwoModesKeepSeparateCaches) {
    bean->advanced = 1;
    bean->searchArg = Query(1, "梁");
    SEARCH_RESULT a, b;
    bean->QueryCurrentPage(a);
    bean->advanced = 0;
    bean->QueryCurrentPage(b);
    EXPECT_EQ(1, SoapCount(kAdvOp));
    EXPECT_EQ(1, SoapCount(kListOp));
    EXPECT_EQ(1u, bean->advPageCache.size());
    EXPECT_EQ(1u, bean->pageCache.size());
}

// Pages 1 to 52 are 52 different keys for 51 places. Storing page 52 pushes out page 1, which
// leaves 52 at the front and 2 at the back.
TEST_F(QueryTest, CacheHoldsAtMost51PagesAndDropsTheOldest) {
    bean->advanced = 1;
    for (int page = 1; page <= 52; ++page) {
        bean->searchArg = Query(1, "梁", page);
        SEARCH_RESULT r;
        bean->QueryCurrentPage(r);
        ASSERT_EQ(0, r.status) << page;
        EXPECT_LE(bean->advPageCache.size(), 51u);
    }
    EXPECT_EQ(52, SoapCount(kAdvOp));
    EXPECT_EQ(51u, bean->advPageCache.size());
    EXPECT_EQ(52, bean->advPageCache.front().searchArg.page) << "newest at the front";
    EXPECT_EQ(2, bean->advPageCache.back().searchArg.page) << "page 1 was dropped";

    // Both ends of the cache are probed by request count: page 52 is a hit and leaves it at 52,
    // while the dropped page 1 raises it to 53.
    SEARCH_RESULT r;
    bean->searchArg = Query(1, "梁", 52);
    bean->QueryCurrentPage(r);
    EXPECT_EQ(52, SoapCount(kAdvOp)) << "page 52 is still cached";
    bean->searchArg = Query(1, "梁", 1);
    bean->QueryCurrentPage(r);
    EXPECT_EQ(53, SoapCount(kAdvOp)) << "page 1 is asked again";
}

// The scenario covers just the first request. Its empty page is stored, but a stored total of 0
// does not count as a hit, so the second query goes out and gets real data. The old entry is not
// replaced by that answer.
TEST_F(QueryTest, PageWithTotalZeroIsNeverAnsweredFromTheCache) {
    ASSERT_TRUE(Service().SetScenario(kAdvOp, "emptylist", 1));
    bean->advanced = 1;
    bean->searchArg = Query(1, "梁");
    SEARCH_RESULT first;
    bean->QueryCurrentPage(first);
    ASSERT_EQ(0, first.status);
    EXPECT_EQ(0, first.total);
    ASSERT_EQ(1u, bean->advPageCache.size()) << "an empty page is cached too";

    SEARCH_RESULT second;
    bean->QueryCurrentPage(second);
    EXPECT_EQ(2, SoapCount(kAdvOp));
    EXPECT_GT(second.total, 0);
    ASSERT_EQ(1u, bean->advPageCache.size());
    EXPECT_EQ(0, bean->advPageCache.front().total) << "the cached entry keeps its old data";
}

// Not-found is an answer, not a failure: the status is 0 and the text arrives in message. The
// single request shows that the runner does not repeat it.
TEST_F(QueryTest, NotFoundBecomesAMessageAndIsNotCached) {
    ASSERT_TRUE(Service().SetScenario(kAdvOp, "notfound", 1));
    bean->advanced = 1;
    SEARCH_RESULT r;
    bean->SearchCompList(Query(1, "梁"), r);
    EXPECT_EQ(0, r.status);
    EXPECT_FALSE(r.message.IsEmpty());
    EXPECT_EQ(0, r.total);
    EXPECT_TRUE(r.compList.empty());
    EXPECT_TRUE(bean->advPageCache.empty());
    EXPECT_EQ(1, SoapCount(kAdvOp));
}

// The query copies the host's major name into searchArg, where it is part of the cache key. The
// second call misses although the test itself leaves searchArg alone.
TEST_F(QueryTest, ChangedMajorNameMakesEqualRequestsMiss) {
    bean->advanced = 1;
    bean->searchArg = Query(1, "梁");
    host.majorName = "土建";
    SEARCH_RESULT a, b;
    bean->QueryCurrentPage(a);
    host.majorName = "钢筋";
    bean->QueryCurrentPage(b);
    EXPECT_EQ(2, SoapCount(kAdvOp));
    EXPECT_EQ("钢筋", bean->searchArg.majorName);
}

// The search starts on page 3 with types filled in, so that each reset made by Sort can be seen.
TEST_F(QueryTest, SortAsksForPageOneAndDropsTypesInKeywordMode) {
    bean->advanced = 0;
    bean->searchArg = Query(1, "梁", 3);
    bean->searchArg.smallTypeName = "框架梁";
    SEARCH_RESULT r;
    bean->Sort("title", false, r);
    EXPECT_EQ(1, bean->searchArg.page);
    EXPECT_EQ("title", bean->searchArg.sortField);
    EXPECT_FALSE(bean->searchArg.ascending);
    EXPECT_TRUE(bean->searchArg.bigTypeName.empty());
    EXPECT_TRUE(bean->searchArg.smallTypeName.empty());
    EXPECT_EQ(1, SoapCount(kListOp));
    ASSERT_EQ(1u, bean->pageCache.size());
    // The page is stored under the criteria as the sort changed them, not under those held before
    // it.
    EXPECT_TRUE(bean->pageCache.front().searchArg == bean->searchArg);
}

// A scenario count of 0 keeps the fault on for every request. IDRETRY makes the error count as
// handled, so the first attempt is followed by three retries, 4 requests in all, and nothing is
// cached.
TEST_F(QueryTest, HandledSessionErrorGivesExactlyFourRequests) {
    ASSERT_TRUE(Service().SetScenario(kAdvOp, "session", 0));
    QNTest_SetExceptionAnswer(1002, IDRETRY);
    bean->advanced = 1;
    SEARCH_RESULT r;
    bean->SearchCompList(Query(1, "梁"), r);
    EXPECT_EQ(1, r.status);
    EXPECT_EQ(4, SoapCount(kAdvOp));
    EXPECT_TRUE(bean->advPageCache.empty());
}

TEST_F(QueryTest, SessionErrorThatCannotBeHandledShowsTheMessage) {
    ASSERT_TRUE(Service().SetScenario(kAdvOp, "session", 0));
    QNTest_SetExceptionAnswer(1002, IDCANCEL);
    // The closer must exist before the search, because the message box would otherwise hold up
    // this thread with nobody to dismiss it.
    beantest::MessageBoxCloser closer(GetCurrentThreadId());
    bean->advanced = 1;
    SEARCH_RESULT r;
    bean->SearchCompList(Query(1, "梁"), r);
    closer.Stop();
    EXPECT_EQ(1, r.status);
    EXPECT_EQ(1, SoapCount(kAdvOp));
    ASSERT_EQ(1u, closer.Seen().size());
    EXPECT_EQ("激活会话失败！", closer.Seen()[0].text);
    EXPECT_EQ("Quarn软件", closer.Seen()[0].caption);
}

// Five faults and then a good answer make 6 requests. That is more than the 4 a session error
// gets, so the limit of three retries does not apply to this code.
TEST_F(QueryTest, OtherHandledErrorsAreRetriedUntilTheyPass) {
    ASSERT_TRUE(Service().SetScenario(
        kAdvOp, "fault", 5, 0,
        (const char*)CQuarnException::MakeText(1003, "Common", "Server", "服务器忙")));
    QNTest_SetExceptionAnswer(1003, IDRETRY);
    bean->advanced = 1;
    SEARCH_RESULT r;
    bean->SearchCompList(Query(1, "梁"), r);
    EXPECT_EQ(0, r.status);
    EXPECT_GT(r.total, 0);
    EXPECT_EQ(6, SoapCount(kAdvOp));
}

TEST_F(QueryTest, CancelDuringSlowRequestThenDeleteTheBean) {
    ASSERT_TRUE(Service().SetScenario(kAdvOp, "delay", 1, 6000));
    beantest::CancelWhenSignalled canceller(nullptr, 300);
    bean->advanced = 1;
    SEARCH_RESULT r;
    r.message = "untouched";
    bean->SearchCompList(Query(1, "梁"), r);
    // At once: the cancel shut the attempt's connection down, so its worker
    // is ending by now, and may be gone already on a busy machine; the
    // outcome is the same either way.
    bean.reset();
    EXPECT_EQ(1, r.status);
    EXPECT_GE(1, GetLiveDeamonBlocks()) << "one worker at most";
    ASSERT_TRUE(beantest::WaitUntil([] { return GetLiveDeamonBlocks() == 0; }, 15000)) << "the worker never ended";
    EXPECT_EQ(0, r.total) << "nothing is written after the cancel";
    EXPECT_TRUE(r.compList.empty());
    EXPECT_EQ("untouched", r.message);
    EXPECT_EQ(1, SoapCount(kAdvOp));
}

TEST_F(QueryTest, GuideSearchRunsOnceWithoutMessages) {
    ASSERT_TRUE(Service().SetScenario(kAdvOp, "session", 0));
    QNTest_SetExceptionAnswer(1002, IDRETRY);
    CProgressDeamonEx<SEARCH_COMP_ARG, SEARCH_COMP_RES> runner;
    // With error handling off, the scripted IDRETRY has no effect: the session error ends the run
    // after one request and presents nothing.
    runner.handleErrors = 0;
    runner.waitArg1 = -1;
    COMP_QUERY_PARAM q = Query(1, "梁");
    SEARCH_COMP_RES res;
    EXPECT_EQ(0, runner.ExecSoapAsDeamon("正在获取", CMD_RBR_ADV_SEARCH, &q, &res));
    EXPECT_EQ(1, SoapCount(kAdvOp));
    EXPECT_EQ(0, QNTest_GetPresentedCount());

    // The same runner and result are used again, so a failed run must not spoil the next one.
    ASSERT_TRUE(Service().ClearScenarios());
    EXPECT_EQ(1, runner.ExecSoapAsDeamon("正在获取", CMD_RBR_ADV_SEARCH, &q, &res));
    EXPECT_GT(res.total, 0);
    EXPECT_FALSE(res.compList.empty());
}

}  // namespace
