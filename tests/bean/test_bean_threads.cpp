// Thread starts around the bean's answers: a page from the cache is answered
// on the calling thread, a search runs exactly one worker.
#include "BeanServiceFixture.h"
#include "ThreadStarts.h"

namespace {

class ThreadStartTest : public BeanServiceTest {};

TEST_F(ThreadStartTest, CountsAThreadStartedHere) {
    LONG before = threadstarts::Count();
    HANDLE t = CreateThread(nullptr, 0, [](LPVOID) -> DWORD { return 0; }, nullptr, 0, nullptr);
    ASSERT_NE(t, nullptr);
    WaitForSingleObject(t, 10000);
    CloseHandle(t);
    EXPECT_EQ(threadstarts::Count() - before, 1);
}

TEST_F(ThreadStartTest, CachedAnswersStartNoThreadAndASearchStartsOne) {
    bean->searchArg = Query(1, "梁");
    SEARCH_RESULT first;
    LONG beforeSearch = threadstarts::Count();
    bean->QueryCurrentPage(first);
    ASSERT_EQ(first.status, 0);
    ASSERT_GT(first.total, 0);
    EXPECT_EQ(threadstarts::Count() - beforeSearch, 1) << "threads started by one search";
    ASSERT_EQ(SoapCount(), 1);

    LONG beforeCached = threadstarts::Count();
    for (int i = 0; i < 50; ++i) {
        SEARCH_RESULT r;
        bean->QueryCurrentPage(r);
        ASSERT_EQ(r.compList.size(), first.compList.size());
        SEARCH_RESULT found;
        ASSERT_TRUE(bean->FindCachedPage(bean->advPageCache, bean->searchArg, found));
    }
    EXPECT_EQ(threadstarts::Count() - beforeCached, 0) << "threads started by 100 cached answers";
    EXPECT_EQ(SoapCount(), 1);

    // A page that is cached but asked again through SearchCompList is a search.
    LONG beforeAgain = threadstarts::Count();
    SEARCH_RESULT again;
    bean->SearchCompList(bean->searchArg, again);
    EXPECT_EQ(threadstarts::Count() - beforeAgain, 1) << "threads started by a repeated search";
}

}  // namespace
