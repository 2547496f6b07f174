// Apply and view against the sample service, as a matrix over the summary
// (the component file itself or not), the order (view or apply first), the
// host's answer and the tip criteria; the service's file downloads are the
// oracle. Then the view-data cache's bounds and the type text.
#include <thread>
#include "BeanServiceFixture.h"
#include "Log4C.h"
#include "NimbrelUtil.h"
#include "test_util.h"

namespace {
// Log lines are checked below: keep them in a log file of this process's own.
const std::string kLogFolder = testutil::UsePrivateLogFolder();


// Rebar components of enterprise 1: "KL2" has the component file as its
// summary, "KL1" a summary of its own.
const char kSelfTitle[] = "KL2 框架梁 250×500";
const char kOtherTitle[] = "KL1 框架梁 300×600";

// One row of the matrix: four switches, and the file downloads that the view and the apply may
// cause together.
struct ApplyCase {
    bool selfSummarising;
    bool viewFirst;
    bool hostAccepts;
    bool withTip;
    int expectedDownloads;
};

// Test names must be unique and made of letters, digits and underscores. The four switches alone
// give 16 different names; {true, true, false, false, 2} becomes "Self_ViewFirst_Refused_NoTip".
std::string CaseName(const ::testing::TestParamInfo<ApplyCase>& info) {
    const ApplyCase& c = info.param;
    return std::string(c.selfSummarising ? "Self" : "Separate") + (c.viewFirst ? "_ViewFirst" : "_ApplyFirst") +
           (c.hostAccepts ? "_Accepted" : "_Refused") + (c.withTip ? "_Tip" : "_NoTip");
}

// BeanServiceTest already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class ApplyMatrix : public BeanServiceTest, public ::testing::WithParamInterface<ApplyCase> {};

TEST_P(ApplyMatrix, DownloadsHandOverAndCache) {
    const ApplyCase& c = GetParam();
    CompInfo comp = FindComponent(1, "梁", c.selfSummarising ? kSelfTitle : kOtherTitle);
    // FindComponent reports a missing title as a non-fatal failure and returns an empty record, so
    // the test has to stop here itself.
    ASSERT_FALSE(comp.compKey.empty());
    // The expected counts hold only if the catalogue's record really is of the kind that this row
    // asks for.
    ASSERT_EQ(c.selfSummarising, comp.componentSummaryInfo.md5 == comp.componentFileInfo.md5);
    ASSERT_TRUE(Service().ClearLog());
    // Two refusals, because a refused cached buffer leads to a second insert. With only one, that
    // insert would be answered "applied-2" and the apply would succeed.
    if (!c.hostAccepts) host.insertAnswers = {"", ""};
    LOCATE_COMP_ARG tip;
    tip.enterpriseId = 1;
    tip.bigTypeName = "梁";
    tip.smallTypeName = "框架梁";
    tip.title = "框架";
    const LOCATE_COMP_ARG* tipArg = c.withTip ? &tip : nullptr;

    // The cached flag decides who owns the buffer: a cached one belongs to the bean and must not
    // be freed here, any other is the caller's to delete[]. An ASSERT in the lambda leaves only
    // the lambda, not the test.
    auto view = [&] {
        char* data = nullptr;
        bool cached = false;
        // No file has this size, so a call that forgets to set it fails the comparison below.
        int size = -1;
        ASSERT_TRUE(bean->GetViewData(comp, data, cached, &size));
        ASSERT_NE(nullptr, data);
        EXPECT_EQ(comp.componentSummaryInfo.size, size);
        EXPECT_EQ(c.selfSummarising, cached);
        // Both are char*, and EXPECT_EQ compares their addresses: the view must hand out the held
        // buffer itself, not a copy.
        if (cached) EXPECT_EQ(data, bean->GetCachedViewData(comp.compKey));
        else delete[] data;
    };
    if (c.viewFirst) view();
    bool applied = bean->ApplyComponent(comp, tipArg);
    if (!c.viewFirst) view();

    EXPECT_EQ(c.hostAccepts, applied);
    EXPECT_EQ(c.expectedDownloads, FileDownloads());
    ASSERT_FALSE(host.inserts.empty());
    for (const CTestHost::Insert& in : host.inserts) {
        EXPECT_EQ(comp.componentFileInfo.size, in.size);
        EXPECT_EQ((size_t)in.size, in.bytes.size());
        // The extended callback is used exactly when tip criteria were passed.
        EXPECT_EQ(c.withTip, in.ex);
        EXPECT_EQ("梁", in.bigType);
        EXPECT_EQ("框架梁", in.smallType);
        if (c.withTip) {
            EXPECT_EQ("梁", in.tipBigType);
            EXPECT_EQ("框架梁", in.tipSmallType);
            EXPECT_EQ("框架", in.tipTitle);
        }
    }
    // A refused cached buffer is downloaded and handed over once more.
    size_t expectedInserts = (!c.hostAccepts && c.selfSummarising && c.viewFirst) ? 2 : 1;
    EXPECT_EQ(expectedInserts, host.inserts.size());
    if (c.hostAccepts) EXPECT_EQ("applied-1", bean->GetAppliedName(comp.compKey));
    else EXPECT_TRUE(bean->GetAppliedName(comp.compKey).IsEmpty());
    // The view has run by now in either order, so the result depends only on the kind of summary,
    // not on the host's answer.
    bool cachedAfter = bean->GetCachedViewData(comp.compKey) != nullptr;
    EXPECT_EQ(c.selfSummarising, cachedAfter) << "a viewed self-summarising file stays cached";
}

// A separate summary costs 2 downloads in each row: one for the summary and one for the component
// file, even if refused. A self-summarising file costs 1 when accepted, because the second action
// reuses the first one's buffer. Refused, it costs 2: viewed first, the cached buffer is turned
// down and fetched afresh; applied first, the refused buffer is not kept and the view downloads
// again.
INSTANTIATE_TEST_SUITE_P(
    Cases, ApplyMatrix,
    ::testing::Values(ApplyCase{true, true, true, false, 1}, ApplyCase{true, true, true, true, 1},
                      ApplyCase{true, true, false, false, 2}, ApplyCase{true, true, false, true, 2},
                      ApplyCase{true, false, true, false, 1}, ApplyCase{true, false, true, true, 1},
                      ApplyCase{true, false, false, false, 2}, ApplyCase{true, false, false, true, 2},
                      ApplyCase{false, true, true, false, 2}, ApplyCase{false, true, true, true, 2},
                      ApplyCase{false, true, false, false, 2}, ApplyCase{false, true, false, true, 2},
                      ApplyCase{false, false, true, false, 2}, ApplyCase{false, false, true, true, 2},
                      ApplyCase{false, false, false, false, 2}, ApplyCase{false, false, false, true, 2}),
    CaseName);

using ApplyTest = BeanServiceTest;

TEST_F(ApplyTest, HostRefusingTheCachedBufferGetsAFreshDownload) {
    CompInfo comp = FindComponent(1, "梁", kSelfTitle);
    ASSERT_TRUE(Service().ClearLog());
    char* data = nullptr;
    bool cached = false;
    ASSERT_TRUE(bean->GetViewData(comp, data, cached));
    ASSERT_TRUE(cached);
    // The first answer refuses the cached buffer, the second accepts the fresh download.
    host.insertAnswers = {"", "第二次"};
    EXPECT_TRUE(bean->ApplyComponent(comp, nullptr));
    // One download for the view and one for the retry.
    EXPECT_EQ(2, FileDownloads());
    EXPECT_EQ("第二次", bean->GetAppliedName(comp.compKey));
    // An address comparison: the fresh download must not replace the held buffer, since the data
    // pointer handed out by the view still refers to it.
    EXPECT_EQ(data, bean->GetCachedViewData(comp.compKey)) << "the cached buffer stays";
    EXPECT_EQ(host.inserts[0].bytes, host.inserts[1].bytes);
}

TEST_F(ApplyTest, ViewComponentPreviewsWithTheHeldSize) {
    CompInfo comp = FindComponent(1, "梁", kOtherTitle);
    ASSERT_TRUE(bean->ViewComponent(comp));
    ASSERT_EQ(1u, host.previews.size());
    EXPECT_EQ(comp.componentSummaryInfo.size, host.previews[0].size);
    EXPECT_EQ((size_t)host.previews[0].size, host.previews[0].bytes.size());
    // This summary is not the component file, so holding it under the component's key would let a
    // later apply hand the host the wrong bytes.
    EXPECT_EQ(nullptr, bean->GetCachedViewData(comp.compKey));
}

TEST_F(ApplyTest, SameMd5ButOtherSizeIsNoSelfSummary) {
    CompInfo comp = FindComponent(1, "梁", kSelfTitle);
    // A summary record that names the component file's MD5 but another size
    // must not let the summary's buffer stand for the component file.
    comp.componentSummaryInfo.size = comp.componentFileInfo.size;
    // The MD5 values still agree and the sizes now differ by one byte, so the size alone has to
    // tell the two files apart.
    comp.componentFileInfo.size += 1;
    // Without an address the apply could succeed only from a cached buffer, which is exactly what
    // must not happen.
    comp.componentFileInfo.downloadURLList.clear();
    char* data = nullptr;
    // Starts as true so that the call has to clear it.
    bool cached = true;
    ASSERT_TRUE(bean->GetViewData(comp, data, cached));
    EXPECT_FALSE(cached);
    delete[] data;
    EXPECT_EQ(nullptr, bean->GetCachedViewData(comp.compKey));
    EXPECT_FALSE(bean->ApplyComponent(comp, nullptr)) << "no cached buffer, no address";
    EXPECT_TRUE(host.inserts.empty());
}

TEST_F(ApplyTest, HeldBufferOfAnotherSizeIsNoHit) {
    CompInfo comp = FindComponent(1, "梁", kSelfTitle);
    char* data = nullptr;
    bool cached = false;
    ASSERT_TRUE(bean->GetViewData(comp, data, cached));
    ASSERT_TRUE(cached);
    // A later answer names the same key for files of another size: the buffer
    // held is not theirs (the summary dialog hands the host the record's size).
    CompInfo changed = comp;
    // Both sizes grow by the same amount, so the changed record still counts as self-summarising.
    // Only the comparison with the held buffer's size can reject it.
    changed.componentFileInfo.size += 1000;
    changed.componentSummaryInfo.size += 1000;
    // With both address lists empty, a success below could come only from the held buffer.
    changed.componentFileInfo.downloadURLList.clear();
    changed.componentSummaryInfo.downloadURLList.clear();
    char* other = nullptr;
    bool otherCached = false;
    int size = 0;
    EXPECT_FALSE(bean->GetViewData(changed, other, otherCached, &size))
        << "a buffer of " << size << " bytes for a summary of " << changed.componentSummaryInfo.size;
    EXPECT_FALSE(bean->ApplyComponent(changed, nullptr));
    EXPECT_TRUE(host.inserts.empty()) << "the held buffer was applied for a file of another size";
    // A mismatch must not evict or free the buffer: the original record still matches it.
    EXPECT_EQ(data, bean->GetCachedViewData(comp.compKey)) << "the held buffer stays";
}

TEST_F(ApplyTest, FailedDownloadAppliesNothing) {
    CompInfo comp = FindComponent(1, "梁", kOtherTitle);
    // Set after FindComponent, so that the scenario is in place just before the apply's download.
    ASSERT_TRUE(Service().SetScenario("download", "corrupt", 1));
    EXPECT_FALSE(bean->ApplyComponent(comp, nullptr));
    EXPECT_TRUE(host.inserts.empty());
    EXPECT_TRUE(bean->GetAppliedName(comp.compKey).IsEmpty());
}

TEST_F(ApplyTest, CancelledDownloadIsFreedByItsWorker) {
    CompInfo comp = FindComponent(1, "梁", kOtherTitle);
    ASSERT_TRUE(Service().SetScenario("download", "delay", 1, 5000));
    // The counter is static and may already have been raised by earlier tests, so only the
    // difference from this value counts.
    int discarded = CNimbrelBean::DiscardedDownloads();
    // Cancels once the service holds the download back, not after a guess
    // at how long that takes.
    std::thread canceller([this] {
        // ApplyComponent blocks the test's own thread, so the cancel has to come from a second
        // one.
        EXPECT_TRUE(beantest::WaitUntil([this] { return FileDownloads() >= 1; }, 20000))
            << "the download never reached the service";
        // Polls until at least one wait was really cancelled, as the request may reach the service
        // before there is a wait to cancel.
        EXPECT_TRUE(beantest::WaitUntil([] { return QNTest_CancelProgressWaits() > 0; }, 20000))
            << "no progress wait to cancel";
    });
    EXPECT_FALSE(bean->ApplyComponent(comp, nullptr));
    // Joined before the bean goes: destroying a std::thread that is still joinable ends the
    // process.
    canceller.join();
    bean.reset();
    // The worker may outlive the cancelled call. Its block must be gone before the counter is
    // read, or a late discard would be missed.
    ASSERT_TRUE(beantest::WaitUntil([] { return GetLiveDeamonBlocks() == 0; }, 15000));
    // Giving the wait up stops the download; a buffer that arrived all the
    // same is freed by the worker.
    EXPECT_LE(CNimbrelBean::DiscardedDownloads(), discarded + 1);
    EXPECT_TRUE(host.inserts.empty());
}

TEST_F(ApplyTest, EmptyAddressListIsLoggedWithoutAWait) {
    CompInfo comp = FindComponent(1, "梁", kOtherTitle);
    comp.componentFileInfo.downloadURLList.clear();
    // Different aliases for the file and the summary let the log show which of the two actions
    // wrote each line.
    comp.componentFileInfo.alias = "无地址文件";
    comp.componentSummaryInfo.downloadURLList.clear();
    comp.componentSummaryInfo.alias = "无地址说明";
    ASSERT_TRUE(Service().ClearLog());
    EXPECT_FALSE(bean->ApplyComponent(comp, nullptr));
    char* data = nullptr;
    bool cached = false;
    EXPECT_FALSE(bean->GetViewData(comp, data, cached));
    EXPECT_EQ(nullptr, data);
    EXPECT_EQ(0, FileDownloads());
    // Makes sure that the log read below is this process's private one, where lines of another run
    // cannot satisfy the search.
    ASSERT_EQ(kLogFolder + "log4c.log", CLog4C::GetInstance()->GetLogPath());
    std::string log = testutil::ReadFile(CLog4C::GetInstance()->GetLogPath());
    EXPECT_NE(std::string::npos,
              log.find("[ERROR]: Apply Component URL LIST Empty, File Name:无地址文件"));
    EXPECT_NE(std::string::npos,
              log.find("[ERROR]: View Component URL LIST Empty, File Name:无地址说明"));
}

TEST_F(ApplyTest, RefusedApplyIsLoggedWithTheTitle) {
    CompInfo comp = FindComponent(1, "梁", kOtherTitle);
    // One refusal is enough: the buffer comes straight from a download, not from the cache, so it
    // is not fetched and offered again.
    host.insertAnswers = {""};
    EXPECT_FALSE(bean->ApplyComponent(comp, nullptr));
    ASSERT_EQ(kLogFolder + "log4c.log", CLog4C::GetInstance()->GetLogPath());
    std::string log = testutil::ReadFile(CLog4C::GetInstance()->GetLogPath());
    EXPECT_NE(std::string::npos,
              log.find(std::string("[ERROR]: Apply component faild, return string is empty , "
                                   "component name : ") + kOtherTitle + " ！"));
}

TEST_F(ApplyTest, ShowAppliedPassesTheAppliedName) {
    CompInfo comp = FindComponent(1, "梁", kOtherTitle);
    // Nothing has been applied yet, but the host is still asked, with an empty name; the result is
    // the host's own answer, true by default.
    ASSERT_TRUE(bean->ShowAppliedInHost(comp, 1));
    ASSERT_TRUE(bean->ApplyComponent(comp, nullptr));
    // From here on the host says no, which must come back as false although a name is now known.
    host.showPropertyAnswer = false;
    EXPECT_FALSE(bean->ShowAppliedInHost(comp, 0));
    ASSERT_EQ(2u, host.shownApplied.size());
    EXPECT_EQ("", host.shownApplied[0]);
    EXPECT_EQ("applied-1", host.shownApplied[1]);
    EXPECT_EQ(0, host.shownModes[1]);
    bean->ForgetAppliedName(comp.compKey);
    EXPECT_TRUE(bean->GetAppliedName(comp.compKey).IsEmpty());
    // Without a host there is nobody to ask, so the answer is false.
    CNimbrelBean hostless(nullptr);
    EXPECT_FALSE(hostless.ShowAppliedInHost(comp, 1));
}

// The view-data cache on its own.
TEST(ViewDataCache, HoldsAtMost51AndDropsTheSmallestKey) {
    // The cache works without a host or the sample service, so a plain TEST will do.
    CNimbrelBean bean(nullptr);
    for (int i = 0; i < 51; ++i) {
        char key[16];
        // Gives k10 to k60. With two digits throughout, the text order of the keys equals their
        // numeric order, so k10 is the smallest.
        snprintf(key, sizeof key, "k%02d", i + 10);
        // On true the cache takes over the buffer; on false it stays with the caller, who has to
        // free it, as with the refused one below.
        ASSERT_TRUE(bean.CacheViewData(key, new char[4], 4));
    }
    ASSERT_EQ(51u, bean.viewDataCache.size());
    char* kept = bean.GetCachedViewData("k30");
    char* refused = new char[4];
    EXPECT_FALSE(bean.CacheViewData("k30", refused, 4)) << "an existing key is never replaced";
    delete[] refused;
    EXPECT_EQ(kept, bean.GetCachedViewData("k30"));
    // The 52nd key: room is made by dropping k10, and the count stays at 51.
    ASSERT_TRUE(bean.CacheViewData("k99", new char[8], 8));
    EXPECT_EQ(51u, bean.viewDataCache.size());
    EXPECT_EQ(nullptr, bean.GetCachedViewData("k10")) << "the smallest key went first";
    int size = 0;
    // The size is kept with each entry: 8 for this buffer, where the others have 4.
    EXPECT_NE(nullptr, bean.GetCachedViewData("k99", &size));
    EXPECT_EQ(8, size);
}

struct TypeTextCase {
    const char* productId;
    const char* display;
    const char* expected;
};

// Needs no sample service, so it does not build on BeanServiceTest and has to reset the network
// library's settings itself.
class TypeText : public ::testing::TestWithParam<TypeTextCase> {};

TEST_P(TypeText, CutBeforeTheLastBracket) {
    const TypeTextCase& c = GetParam();
    // Set before the bean is created, so that it sees this product from the start.
    QNTest_SetSetting("ProductId", c.productId);
    CTestHost host;
    host.typeDisplayText = c.display;
    CNimbrelBean bean(&host);
    // The test host ignores the type name and returns the row's display text, so the argument does
    // not affect the result.
    EXPECT_EQ(c.expected, bean.GetTypeText("梁"));
    QNTest_ResetSettings();
}

// Only the last bracket counts: "梁(KL)(2)" loses "(2)" and keeps "(KL)". A text without a bracket
// stays whole, and one that begins with its only bracket becomes empty. Under product "5" the
// result is empty although the host does supply a text.
INSTANTIATE_TEST_SUITE_P(Texts, TypeText,
                         ::testing::Values(TypeTextCase{"2", "框架梁", "框架梁"},
                                           TypeTextCase{"2", "梁(KL)(2)", "梁(KL)"},
                                           TypeTextCase{"2", "(x)", ""},
                                           TypeTextCase{"5", "梁(KL)", ""}));

}  // namespace
