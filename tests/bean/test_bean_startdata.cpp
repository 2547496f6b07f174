// Start data (library window and locate run) and refresh against the sample
// service: hidden big types, the default selection, the two not-found texts,
// the help links, and what a refresh keeps.
#include "BeanServiceFixture.h"

namespace {

using StartDataTest = BeanServiceTest;

// The pointer refers into the caller's vector and is good only until that vector changes. An
// unknown id gives null.
const CorpInfo* FindCorp(const std::vector<CorpInfo>& corps, int id) {
    for (const CorpInfo& c : corps)
        if (c.enterpriseId == id) return &c;
    return nullptr;
}

bool HasBigType(const CorpInfo& corp, const std::string& name) {
    for (const BigTypeInfo& b : corp.bigTypes)
        if (b.typeName == name) return true;
    return false;
}

TEST_F(StartDataTest, LoadsTreeLinksAndTheDefaultPage) {
    QNTest_SetSetting("Link1Text", "帮助一");
    QNTest_SetSetting("Link1Url", "http://127.0.0.1/one");
    QNTest_SetSetting("Link2Text", "帮助二");
    QNTest_SetSetting("Link2Url", "http://127.0.0.1/two");
    host.majorName = "土建";
    // Starting in keyword mode shows that the load itself switches the bean to advanced mode.
    bean->advanced = 0;
    std::vector<CorpInfo> corps;
    LINK_TEXTS links;
    ASSERT_NE(0, bean->GetInitUIData(corps, links));
    EXPECT_EQ("帮助一", links.link1Text);
    EXPECT_EQ("http://127.0.0.1/one", links.link1Url);
    EXPECT_EQ("帮助二", links.link2Text);
    EXPECT_EQ("http://127.0.0.1/two", links.link2Url);
    ASSERT_FALSE(corps.empty());
    EXPECT_EQ(1, bean->advanced);
    EXPECT_EQ(1, bean->searchArg.enterpriseId);
    EXPECT_EQ("梁", bean->searchArg.bigTypeName);
    EXPECT_EQ(1, bean->searchArg.page);
    EXPECT_EQ(20, bean->searchArg.pageSize);
    EXPECT_EQ("土建", bean->searchArg.majorName);
    // The load also runs the default search, and its page is cached under the criteria now held by
    // the bean. One type request and one advanced request are the whole traffic.
    ASSERT_EQ(1u, bean->advPageCache.size());
    EXPECT_TRUE(bean->advPageCache.front().searchArg == bean->searchArg);
    EXPECT_GT(bean->advPageCache.front().total, 0);
    EXPECT_EQ(1, SoapCount(kTypeOp));
    EXPECT_EQ(1, SoapCount(kAdvOp));
    EXPECT_EQ(1, host.hiddenGets);
    EXPECT_EQ(0, host.hiddenFrees) << "nothing hidden, nothing to give back";
}

// Hiding 梁 takes away the type that is the default when nothing is hidden. The selection moves on
// to 柱 in the same enterprise, which shows that the filter runs before the default is chosen.
TEST_F(StartDataTest, HiddenBigTypesAreDroppedBeforeTheDefaultSelection) {
    host.hidden = {"梁", "钢结构"};
    std::vector<CorpInfo> corps;
    LINK_TEXTS links;
    ASSERT_NE(0, bean->GetInitUIData(corps, links));
    // The host's list is given back once, yet the names can still be read from hiddenBigTypes
    // afterwards, so the bean keeps its own copy.
    EXPECT_EQ(1, host.hiddenFrees);
    ASSERT_EQ(2, bean->hiddenBigTypes.GetSize());
    EXPECT_EQ("梁", bean->hiddenBigTypes[0]);
    for (const CorpInfo& c : corps) {
        EXPECT_FALSE(HasBigType(c, "梁")) << c.enterpriseName;
        EXPECT_FALSE(HasBigType(c, "钢结构")) << c.enterpriseName;
    }
    EXPECT_EQ(1, bean->searchArg.enterpriseId);
    EXPECT_EQ("柱", bean->searchArg.bigTypeName);
}

// Enterprise 1 stays in the tree with no types left, and the default selection passes over it. In
// enterprise 2 the first type that is not hidden is 基础.
TEST_F(StartDataTest, EnterpriseWhoseTypesAreAllHiddenStaysEmpty) {
    host.hidden = {"梁", "柱", "板", "构件组", "墙"};
    std::vector<CorpInfo> corps;
    LINK_TEXTS links;
    ASSERT_NE(0, bean->GetInitUIData(corps, links));
    const CorpInfo* first = FindCorp(corps, 1);
    ASSERT_NE(nullptr, first);
    EXPECT_TRUE(first->bigTypes.empty());
    EXPECT_EQ(2, bean->searchArg.enterpriseId);
    EXPECT_EQ("基础", bean->searchArg.bigTypeName);
}

// One row per way to end up without a default selection: the service sends an empty tree, or the
// tree has types but the host hides them all. The two must give different texts.
struct NotFoundCase {
    const char* name;
    const char* scenario;            // for the category query, or null
    std::vector<std::string> hidden;
    const char* message;
};

class StartDataNotFound : public BeanServiceTest,
                          public ::testing::WithParamInterface<NotFoundCase> {};

TEST_P(StartDataNotFound, FailsWithTheMatchingText) {
    const NotFoundCase& c = GetParam();
    // A null scenario leaves the service's normal tree in place, so that row fails through the
    // hidden names alone.
    if (c.scenario) ASSERT_TRUE(Service().SetScenario(kTypeOp, c.scenario, 1));
    host.hidden = c.hidden;
    std::vector<CorpInfo> corps;
    LINK_TEXTS links;
    EXPECT_EQ(0, bean->GetInitUIData(corps, links));
    EXPECT_TRUE(corps.empty());
    EXPECT_TRUE(PresentedContains(c.message)) << "presented: " << Presented().size();
    EXPECT_EQ(1, SoapCount(kTypeOp)) << "not-found is not retried";
    // Without a default selection there is nothing to search for, so the page request is not sent.
    EXPECT_EQ(0, SoapCount(kAdvOp));
    EXPECT_TRUE(bean->advPageCache.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Texts, StartDataNotFound,
    ::testing::Values(NotFoundCase{"EmptyTree", "emptytree", {}, "企业构件分类为空！"},
                      NotFoundCase{"NothingSelectable",
                                   nullptr,
                                   {"梁", "柱", "板", "构件组", "墙", "基础", "楼梯", "钢结构"},
                                   "默认企业构件为空！"}),
    [](const ::testing::TestParamInfo<NotFoundCase>& info) { return std::string(info.param.name); });

// The links are checked before the category request, hence the empty log. Although just the second
// link is incomplete, the first is not handed out either, so the caller never sees half a set.
TEST_F(StartDataTest, MissingHelpLinkFailsBeforeAnyRequest) {
    QNTest_SetSetting("Link2Url", "");
    std::vector<CorpInfo> corps;
    LINK_TEXTS links;
    EXPECT_EQ(0, bean->GetInitUIData(corps, links));
    EXPECT_EQ(0, SoapCount());
    EXPECT_TRUE(links.link1Text.IsEmpty()) << "the caller's links stay as they were";
}

TEST_F(StartDataTest, SecondLoadKeepsCompanyAndProductModel) {
    std::vector<CorpInfo> corps;
    LINK_TEXTS links;
    ASSERT_NE(0, bean->GetInitUIData(corps, links));
    // These values all differ from what a load sets, which separates the fields that survive from
    // those that are replaced. Company and product model are kept; enterprise, title and page go
    // back to the default selection.
    bean->searchArg.enterpriseId = 3;
    bean->searchArg.company = "甲公司";
    bean->searchArg.productModel = "M-1";
    bean->searchArg.title = "框架";
    bean->searchArg.page = 4;
    ASSERT_NE(0, bean->GetInitUIData(corps, links));
    EXPECT_EQ("甲公司", bean->searchArg.company);
    EXPECT_EQ("M-1", bean->searchArg.productModel);
    EXPECT_EQ(1, bean->searchArg.enterpriseId) << "replaced by the default selection";
    EXPECT_TRUE(bean->searchArg.title.empty());
    EXPECT_EQ(1, bean->searchArg.page);
    EXPECT_EQ(1u, bean->advPageCache.size());
}

// The criteria of the tip take the place of the default selection, and the first page is searched
// with them. The title narrows the result to one component, so a total of 1 shows that it reached
// the service.
TEST_F(StartDataTest, LocateRunSearchesTheTipsCriteria) {
    LOCATE_COMP_ARG tip;
    tip.enterpriseId = 2;
    tip.bigTypeName = "梁";
    tip.smallTypeName = "框架梁";
    tip.title = "KL-A";
    std::vector<CorpInfo> corps;
    LINK_TEXTS links;
    ASSERT_NE(0, bean->GetGuideInitData(corps, links, &tip));
    EXPECT_EQ(2, bean->searchArg.enterpriseId);
    EXPECT_EQ("框架梁", bean->searchArg.smallTypeName);
    EXPECT_EQ("KL-A", bean->searchArg.title);
    EXPECT_EQ(1, bean->searchArg.page);
    ASSERT_EQ(1u, bean->advPageCache.size());
    EXPECT_EQ(1, bean->advPageCache.front().total);
    EXPECT_FALSE(corps.empty());
    EXPECT_FALSE(links.link1Url.IsEmpty());
}

// An empty tree makes GetInitUIData fail because it finds no default selection. A locate run has
// its criteria from the tip, so the same answer just leaves corps empty and the search still goes
// out.
TEST_F(StartDataTest, LocateRunWithEmptyTreeStillSearches) {
    ASSERT_TRUE(Service().SetScenario(kTypeOp, "emptytree", 1));
    LOCATE_COMP_ARG tip;
    tip.enterpriseId = 1;
    tip.bigTypeName = "柱";
    std::vector<CorpInfo> corps;
    LINK_TEXTS links;
    ASSERT_NE(0, bean->GetGuideInitData(corps, links, &tip));
    EXPECT_TRUE(corps.empty());
    EXPECT_EQ(1, SoapCount(kAdvOp));
    EXPECT_EQ("柱", bean->searchArg.bigTypeName);
}

TEST_F(StartDataTest, LocateRunWhosePageIsNotFoundFails) {
    ASSERT_TRUE(Service().SetScenario(kAdvOp, "notfound", 1));
    LOCATE_COMP_ARG tip;
    tip.enterpriseId = 1;
    tip.bigTypeName = "梁";
    tip.title = "无此构件";
    std::vector<CorpInfo> corps;
    LINK_TEXTS links;
    EXPECT_EQ(0, bean->GetGuideInitData(corps, links, &tip));
    EXPECT_TRUE(corps.empty()) << "the caller's tree stays as it was";
    EXPECT_TRUE(links.link1Url.IsEmpty());
    EXPECT_EQ(1, SoapCount(kAdvOp)) << "not-found is not retried";
    EXPECT_TRUE(bean->advPageCache.empty());
    EXPECT_TRUE(bean->pageCache.empty());
}

// Gives each refresh test a bean that has already loaded its start data: default criteria are set
// and one page is in advPageCache. The tests below rely on that page to see whether a refresh
// clears the caches.
class RefreshTest : public BeanServiceTest {
protected:
    void SetUp() override {
        BeanServiceTest::SetUp();
        std::vector<CorpInfo> corps;
        LINK_TEXTS links;
        ASSERT_NE(0, bean->GetInitUIData(corps, links));
        // Clearing the log keeps the requests of the load out of the counts, so the tests count
        // the refresh alone.
        ASSERT_TRUE(Service().ClearLog());
    }
    // Page and title stay at their defaults unless a test sets them itself.
    REFRESH_SELECTION Selection(int enterpriseId, const char* bigType, const char* smallType,
                                int advanced) {
        REFRESH_SELECTION sel;
        sel.cond.enterpriseId = enterpriseId;
        sel.cond.bigTypeName = bigType;
        sel.cond.smallTypeName = smallType;
        sel.advanced = advanced;
        return sel;
    }
};

// The small type is still in the new tree, so the selection is used as given and ends up both in
// the result and in the bean.
TEST_F(RefreshTest, KeepsASelectionThatStillExists) {
    REFRESH_RES res;
    ASSERT_NE(0, bean->Refresh(Selection(2, "梁", "连梁", 1), res));
    EXPECT_EQ(2, res.searchArg.enterpriseId);
    EXPECT_EQ("连梁", res.searchArg.smallTypeName);
    EXPECT_TRUE(bean->searchArg == res.searchArg);
    EXPECT_EQ(2, res.total);
    EXPECT_FALSE(res.corps.empty());
    EXPECT_EQ(1, SoapCount(kTypeOp));
    EXPECT_EQ(1, SoapCount(kAdvOp));
    // The host's counter is not reset with the log. It stands at 1 from the load in SetUp, and 1 -
    // 1 = 0 means that no further call was made.
    EXPECT_EQ(0, host.hiddenGets - 1) << "the refresh does not reload the hidden names";
    ASSERT_EQ(1u, bean->advPageCache.size());
}

// One missing small type discards the whole selection, including title and company, and the
// default of enterprise 1 and 梁 takes over. Page 3 is set on the bean rather than in the
// selection, so the surviving number comes from the bean.
TEST_F(RefreshTest, VanishedSmallTypeFallsBackToTheDefaultAndKeepsThePage) {
    bean->searchArg.page = 3;
    host.majorName = "土建";
    REFRESH_SELECTION sel = Selection(2, "梁", "不存在的小类", 1);
    sel.cond.title = "KL";
    sel.cond.company = "甲";
    REFRESH_RES res;
    ASSERT_NE(0, bean->Refresh(sel, res));
    EXPECT_EQ(1, res.searchArg.enterpriseId);
    EXPECT_EQ("梁", res.searchArg.bigTypeName);
    EXPECT_TRUE(res.searchArg.smallTypeName.empty());
    EXPECT_TRUE(res.searchArg.title.empty());
    // The host does have a major name at this point, but the fallback criteria do not pick it up.
    EXPECT_TRUE(res.searchArg.majorName.empty());
    EXPECT_TRUE(res.searchArg.company.empty());
    EXPECT_EQ(3, res.searchArg.page) << "the page number stays";
    EXPECT_TRUE(res.compList.empty()) << "page 3 of a small category is empty";
    EXPECT_TRUE(bean->advPageCache.empty()) << "an empty page is not cached by a refresh";
}

// A keyword search needs no category, so an empty tree is no obstacle. The page that SetUp left in
// advPageCache is gone afterwards, and the new one is stored in pageCache.
TEST_F(RefreshTest, KeywordModeWithEmptyTreeIsNoError) {
    ASSERT_TRUE(Service().SetScenario(kTypeOp, "emptytree", 1));
    REFRESH_SELECTION sel = Selection(-1, "", "", 0);
    sel.cond.title = "框架";
    REFRESH_RES res;
    ASSERT_NE(0, bean->Refresh(sel, res));
    EXPECT_EQ(0, bean->advanced);
    EXPECT_TRUE(res.corps.empty());
    EXPECT_GT(res.total, 0);
    EXPECT_EQ(1, SoapCount(kListOp));
    EXPECT_TRUE(bean->advPageCache.empty());
    EXPECT_EQ(1u, bean->pageCache.size());
}

// The category request succeeds and just the page is not found. The refresh still counts as done,
// so the old cached page is dropped even though no new one replaces it.
TEST_F(RefreshTest, NotFoundPageIsASuccessWithItsMessage) {
    ASSERT_TRUE(Service().SetScenario(kAdvOp, "notfound", 1));
    REFRESH_RES res;
    ASSERT_NE(0, bean->Refresh(Selection(1, "梁", "", 1), res));
    EXPECT_FALSE(res.message.IsEmpty());
    EXPECT_TRUE(res.compList.empty());
    EXPECT_TRUE(bean->advPageCache.empty()) << "both caches emptied, nothing cached";
    EXPECT_TRUE(bean->pageCache.empty());
}

// The session error uses up its first attempt and three retries, 4 requests. The criteria and the
// page cached by SetUp must both survive, so a refresh may change the bean only once its requests
// have succeeded.
TEST_F(RefreshTest, FailedRefreshLeavesTheBeanAlone) {
    ASSERT_TRUE(Service().SetScenario(kTypeOp, "session", 0));
    QNTest_SetExceptionAnswer(1002, IDRETRY);
    COMP_QUERY_PARAM before = bean->searchArg;
    REFRESH_RES res;
    EXPECT_EQ(0, bean->Refresh(Selection(2, "梁", "", 1), res));
    EXPECT_EQ(4, SoapCount(kTypeOp));
    EXPECT_TRUE(bean->searchArg == before);
    EXPECT_EQ(1u, bean->advPageCache.size());
}

struct KeepCase {
    const char* name;
    int enterpriseId;
    const char* bigType;
    const char* smallType;
    int advanced;
    // The condition the page search goes out with.
    int wantEnterprise;
    const char* wantBig;
    const char* wantSmall;
    const char* wantTitle;
};

void PrintTo(const KeepCase& c, std::ostream* os) { *os << c.name; }

class RefreshKeep : public RefreshTest, public ::testing::WithParamInterface<KeepCase> {};

// The selection is tested against the new tree only in advanced mode with
// an enterprise; a selection that is gone gives way to the default (1, 梁)
// as a whole, the title included.
TEST_P(RefreshKeep, KeepsOrReplacesTheSelection) {
    const KeepCase& c = GetParam();
    REFRESH_SELECTION sel = Selection(c.enterpriseId, c.bigType, c.smallType, c.advanced);
    sel.cond.title = "框";
    REFRESH_RES res;
    ASSERT_NE(0, bean->Refresh(sel, res));
    EXPECT_EQ(c.wantEnterprise, res.searchArg.enterpriseId);
    EXPECT_EQ(c.wantBig, res.searchArg.bigTypeName);
    EXPECT_EQ(c.wantSmall, res.searchArg.smallTypeName);
    EXPECT_EQ(c.wantTitle, res.searchArg.title);
    EXPECT_TRUE(bean->searchArg == res.searchArg);
    EXPECT_EQ(c.advanced, bean->advanced);
    std::vector<sampleservice::LoggedRequest> searches = Service().ReadLog("soap");
    ASSERT_EQ(2u, searches.size());
    EXPECT_EQ(c.advanced ? kAdvOp : kListOp, searches[1].op);
    EXPECT_EQ(c.wantBig, searches[1].Get("arg0.bigTypeName"));
    EXPECT_EQ(c.wantSmall, searches[1].Get("arg0.smallTypeName"));
}

INSTANTIATE_TEST_SUITE_P(
    Selections, RefreshKeep,
    ::testing::Values(
        KeepCase{"SmallTypeStillThere", 2, "梁", "连梁", 1, 2, "梁", "连梁", "框"},
        KeepCase{"BigTypeStillThere", 2, "基础", "", 1, 2, "基础", "", "框"},
        KeepCase{"BothNamesEmpty", 2, "", "", 1, 2, "", "", "框"},
        KeepCase{"EnterpriseGone", 99, "梁", "", 1, 1, "梁", "", ""},
        KeepCase{"BigTypeGone", 2, "墙", "", 1, 1, "梁", "", ""},
        KeepCase{"SmallTypeGone", 2, "梁", "次梁", 1, 1, "梁", "", ""},
        KeepCase{"AdvancedWithoutEnterprise", -1, "不存在的大类", "", 1, -1, "不存在的大类", "", "框"},
        KeepCase{"KeywordModeIsNotTested", 99, "不存在的大类", "", 0, 99, "不存在的大类", "", "框"}),
    [](const ::testing::TestParamInfo<KeepCase>& info) { return std::string(info.param.name); });

}  // namespace
