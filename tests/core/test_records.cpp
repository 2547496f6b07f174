/*
 * Checks the plain records passed between the parts of the program: their default values,
 * equality, copying and keys. SampleRequest and SampleComp build filled records; the tests copy
 * them, change the copy and see whether the source stays as it was or the two now differ. The rest
 * covers how a component key is formed and read back, the access to a host's string array, and the
 * cloning of guide records.
 */
#include <gtest/gtest.h>
#include "CompRecords.h"
#include "GuideRecords.h"
#include "NimbrelService.h"

namespace {
// Each field has a value that the table in EachFieldTakesPartInEquality then changes, so a new
// field needs a value here and a row there.
COMP_QUERY_PARAM SampleRequest() {
    COMP_QUERY_PARAM p;
    p.enterpriseId = 7;
    p.bigTypeName = "柱";
    p.smallTypeName = "框架柱";
    p.title = "KZ";
    p.majorName = "钢筋";
    p.company = "Acme";
    p.productModel = "M1";
    p.page = 3;
    p.pageSize = 20;
    p.sortField = "title";
    p.ascending = true;
    return p;
}

// Its key comes out as "A+12". Each of the three URL lists holds one entry, so that an added,
// removed or changed entry in a copy can be told from the source.
CompInfo SampleComp() {
    CompInfo c;
    c.enterpriseName = "A";
    c.componentFileId = 12;
    c.compKey = MakeCompKey(c.enterpriseName, c.componentFileId);
    c.componentFileInfo.downloadURLList = {"http://127.0.0.1/f1"};
    c.componentPictureInfo.downloadURLList = {"http://127.0.0.1/p1"};
    c.componentSummaryInfo.downloadURLList = {"http://127.0.0.1/s1"};
    return c;
}
}

TEST(QueryParam, DefaultsOfANewRequest) {
    COMP_QUERY_PARAM p;
    EXPECT_EQ(p.enterpriseId, -1);
    EXPECT_EQ(p.page, 0);
    EXPECT_EQ(p.pageSize, 20);
    EXPECT_TRUE(p.ascending);
    EXPECT_TRUE(p.sortField.empty() && p.title.empty() && p.majorName.empty());
    COMP_QUERY_PARAM copy(p);
    EXPECT_EQ(copy.enterpriseId, -1);
    EXPECT_TRUE(copy == p);
}

TEST(QueryParam, EachFieldTakesPartInEquality) {
    struct Case {
        const char* what;
        // A plain function pointer is enough, as the lambdas below capture nothing.
        void (*change)(COMP_QUERY_PARAM&);
    };
    const Case cases[] = {
        {"enterpriseId", [](COMP_QUERY_PARAM& p) { p.enterpriseId = -1; }},
        {"bigTypeName", [](COMP_QUERY_PARAM& p) { p.bigTypeName = "梁"; }},
        {"smallTypeName", [](COMP_QUERY_PARAM& p) { p.smallTypeName += " "; }},
        {"title case", [](COMP_QUERY_PARAM& p) { p.title = "kz"; }},
        {"majorName", [](COMP_QUERY_PARAM& p) { p.majorName.clear(); }},
        {"company case", [](COMP_QUERY_PARAM& p) { p.company = "ACME"; }},
        {"productModel", [](COMP_QUERY_PARAM& p) { p.productModel = "M2"; }},
        {"page", [](COMP_QUERY_PARAM& p) { p.page = 4; }},
        {"pageSize", [](COMP_QUERY_PARAM& p) { p.pageSize = 21; }},
        {"sortField", [](COMP_QUERY_PARAM& p) { p.sortField.clear(); }},
        {"ascending", [](COMP_QUERY_PARAM& p) { p.ascending = false; }},
    };
    const COMP_QUERY_PARAM base = SampleRequest();
    for (const Case& c : cases) {
        COMP_QUERY_PARAM other = base;
        // Shows that the copy starts out equal, so the difference found next comes from the one
        // changed field. The rows also pin down that letter case and a trailing space count.
        ASSERT_TRUE(other == base) << c.what;
        c.change(other);
        EXPECT_FALSE(other == base) << c.what;
        EXPECT_TRUE(other != base) << c.what;
    }
}

TEST(CompInfoRecord, CopiesAreIndependent) {
    CompInfo source = SampleComp();
    CompInfo copy(source);
    // Adding, clearing and overwriting, one for each list: if copy and source shared a list, the
    // source would show it.
    copy.componentFileInfo.downloadURLList.push_back("http://127.0.0.1/f2");
    copy.componentPictureInfo.downloadURLList.clear();
    copy.componentSummaryInfo.downloadURLList[0] = "changed";
    EXPECT_EQ(source.componentFileInfo.downloadURLList.size(), 1u);
    EXPECT_EQ(source.componentPictureInfo.downloadURLList.size(), 1u);
    EXPECT_EQ(source.componentSummaryInfo.downloadURLList[0], "http://127.0.0.1/s1");

    CompInfo assigned;
    assigned = source;
    // Assigns the record to itself; key and URLs must survive that.
    assigned = *&assigned;
    EXPECT_EQ(assigned.compKey, "A+12");
    EXPECT_EQ(assigned.componentSummaryInfo.downloadURLList[0], "http://127.0.0.1/s1");
}

TEST(CompInfoRecord, SearchResultCopyIsIndependent) {
    SEARCH_COMP_RES res;
    res.total = 41;
    res.compList.push_back(SampleComp());
    SEARCH_COMP_RES copy = res;
    copy.compList[0].title = "changed";
    copy.compList.push_back(SampleComp());
    EXPECT_EQ(copy.total, 41);
    EXPECT_EQ(res.compList.size(), 1u);
    EXPECT_TRUE(res.compList[0].title.empty());
}

TEST(CompKey, FormedFromEnterpriseAndFileId) {
    struct Case {
        const char* enterprise;
        int id;
        const char* key;
    } cases[] = {
        {"A", 12, "A+12"},
        {"A", -5, "A+-5"},
        {"", 0, "+0"},
        {"Quarn运维", 2147483647, "Quarn运维+2147483647"},
    };
    // The key is the enterprise name, a plus sign and the decimal id, with nothing left out: a
    // negative id keeps its sign ("A+-5"), and an empty name still gives the plus sign ("+0").
    for (const Case& c : cases) {
        CompInfo comp;
        comp.enterpriseName = c.enterprise;
        comp.componentFileId = c.id;
        comp.compKey = MakeCompKey(comp.enterpriseName, comp.componentFileId);
        EXPECT_EQ(GetCompKey(comp), c.key);
    }
    // GetCompKey returns the stored key and does not build it from name and id, so whoever fills a
    // record must set compKey too.
    CompInfo stored;
    stored.compKey = "kept as filled";
    EXPECT_EQ(GetCompKey(stored), "kept as filled");
}

TEST(HostStrArray, AccessorCopiesItems) {
    std::string items[] = {"柱", "梁", ""};
    HOST_STR_ARRAY list = {items, 0, 3};
    EXPECT_EQ(GetHostStrItem(&list, 0), "柱");
    EXPECT_EQ(GetHostStrItem(&list, 1), "梁");
    std::string copy = GetHostStrItem(&list, 1);
    // The item changes after it was fetched; the fetched string must keep the old value.
    items[1] = "changed";
    EXPECT_EQ(copy, "梁");
    EXPECT_EQ(GetHostStrItem(&list, 2), "");
}

TEST(GuideRecords, WrapperCloneCopiesTheRecord) {
    CompInfoWrapper source(SampleComp());
    GenericType* clone = source.Clone();
    auto* wrapper = dynamic_cast<CompInfoWrapper*>(clone);
    ASSERT_NE(wrapper, nullptr);
    wrapper->comp.componentFileInfo.downloadURLList.clear();
    EXPECT_EQ(source.comp.componentFileInfo.downloadURLList.size(), 1u);
    EXPECT_EQ(wrapper->comp.compKey, "A+12");
    // The clone is a separate object that the caller owns and deletes through the base pointer.
    delete clone;

    NbGTipData tip;
    tip.title = "t";
    // Clone gives null for this type, so code that clones through GenericType must allow for that.
    // The copy constructor does work.
    EXPECT_EQ(tip.Clone(), nullptr);
    NbGTipData copy(tip);
    EXPECT_EQ(copy.title, "t");
}
