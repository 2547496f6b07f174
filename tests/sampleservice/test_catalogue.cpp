// The catalogue as the service loads it, and the list and tree queries
// over it (texts UTF-8, as on the wire).
#include "catalogue.h"
#include "query.h"
#include "test_util.h"
#include <gtest/gtest.h>
#include <set>

using namespace sample;

namespace {

const Catalogue& Data() {
    static Catalogue* c = [] {
        auto* cat = new Catalogue;
        std::string error;
        EXPECT_TRUE(cat->Load(testutil::ExeFolder() + "NimbrelSampleData\\", error)) << error;
        return cat;
    }();
    return *c;
}

std::vector<const Component*> All(const std::string& edition) {
    std::vector<const Component*> out;
    for (const Component& c : Data().Components())
        if (c.edition == edition) out.push_back(&c);
    return out;
}

ListQuery Query(const std::string& edition) {
    ListQuery q;
    q.edition = edition;
    q.page = 1;
    q.pageSize = 200;
    return q;
}

std::vector<int> Ids(const ListAnswer& a) {
    std::vector<int> ids;
    for (const Component* c : a.rows) ids.push_back(c->fileId);
    return ids;
}

}

TEST(SampleCatalogue, HoldsBothEditionsWithWhatTheModuleNeeds) {
    auto rbr = All(kEditionRebar), mep = All(kEditionInstallation);
    EXPECT_GE(rbr.size(), 40u);
    EXPECT_GE(mep.size(), 40u);
    int absentAuthor = 0, emptyAuthor = 0, selfSummary = 0, noSummary = 0, noPicture = 0;
    std::set<std::string> keys, enterprises;
    for (const Component& c : Data().Components()) {
        if (!c.author) ++absentAuthor;
        else if (c.author->empty()) ++emptyAuthor;
        ASSERT_TRUE(c.file) << c.fileId;
        EXPECT_EQ(c.file->md5.size(), 32u);
        EXPECT_GT(c.file->size, 0);
        if (!c.summary) ++noSummary;
        else if (c.summary->md5 == c.file->md5 && c.summary->size == c.file->size) ++selfSummary;
        if (!c.picture) ++noPicture;
        EXPECT_FALSE(c.title.empty());
        EXPECT_FALSE(c.version.empty());
        enterprises.insert(c.enterpriseName);
        EXPECT_TRUE(keys.insert(c.enterpriseName + "+" + std::to_string(c.fileId)).second) << "component keys are unique";
        if (c.edition == kEditionRebar) EXPECT_FALSE(c.coding.empty()) << c.fileId;
        else EXPECT_FALSE(c.company.empty() || c.productModel.empty()) << c.fileId;
    }
    EXPECT_GT(absentAuthor, 0);
    EXPECT_GT(emptyAuthor, 0);
    EXPECT_GT(selfSummary, 0);
    EXPECT_GT(noSummary, 0);
    EXPECT_GT(noPicture, 0);
    EXPECT_GE(enterprises.size(), 4u);
}

TEST(SampleCatalogue, PictureIsARealJpeg) {
    const Component* c = All(kEditionRebar).front();
    ASSERT_TRUE(c->picture);
    std::string bytes = testutil::ReadFile(testutil::ExeFolder() + "NimbrelSampleData\\pictures\\" + c->picture->fileName);
    ASSERT_GT(bytes.size(), 100u);
    EXPECT_EQ(bytes.substr(0, 3), "\xFF\xD8\xFF");
    EXPECT_EQ((int)bytes.size(), c->picture->size);
    EXPECT_EQ(Md5Hex(bytes), c->picture->md5);
    EXPECT_EQ(c->picture->alias + ".jpg", c->picture->fileName);
}

TEST(SampleQuery, EnterpriseIdBelowOneMeansAny) {
    size_t total = All(kEditionRebar).size();
    for (int id : {-1, 0}) {
        ListQuery q = Query(kEditionRebar);
        q.enterpriseId = id;
        ListAnswer a;
        ASSERT_EQ(RunListQuery(Data(), q, a), QueryOutcome::Ok);
        EXPECT_EQ((size_t)a.amount, total) << id;
    }
    ListQuery q = Query(kEditionRebar);
    q.enterpriseId = 3;
    ListAnswer a;
    ASSERT_EQ(RunListQuery(Data(), q, a), QueryOutcome::Ok);
    ASSERT_FALSE(a.rows.empty());
    for (const Component* c : a.rows) EXPECT_EQ(c->enterpriseId, 3);
    EXPECT_LT((size_t)a.amount, total);
}

struct FilterCase {
    const char* name;
    const char* edition;
    void (*set)(ListQuery&);
    bool (*keeps)(const Component&);
};

const FilterCase kFilters[] = {
    {"bigType", "rbr", [](ListQuery& q) { q.bigTypeName = u8"梁"; },
     [](const Component& c) { return c.bigTypeName == u8"梁"; }},
    {"smallType", "rbr", [](ListQuery& q) { q.smallTypeName = u8"框架梁"; },
     [](const Component& c) { return c.smallTypeName == u8"框架梁"; }},
    {"bigAndSmallOfOneEnterprise", "rbr",
     [](ListQuery& q) { q.enterpriseId = 1; q.bigTypeName = u8"梁"; q.smallTypeName = u8"框架梁"; },
     [](const Component& c) { return c.enterpriseId == 1 && c.smallTypeName == u8"框架梁"; }},
    {"titleSubstring", "rbr", [](ListQuery& q) { q.title = u8"框架"; },
     [](const Component& c) { return c.title.find(u8"框架") != std::string::npos; }},
    {"titleAsciiWithoutCase", "rbr", [](ListQuery& q) { q.title = "kl"; },
     [](const Component& c) { return c.title.find("KL") != std::string::npos; }},
    {"emptyTextsFilterNothing", "mep",
     [](ListQuery& q) { q.bigTypeName = ""; q.smallTypeName = ""; q.title = ""; q.company = ""; q.productModel = ""; q.majorName = ""; },
     [](const Component&) { return true; }},
    {"major", "mep", [](ListQuery& q) { q.majorName = u8"暖通"; },
     [](const Component& c) { return c.major.empty() || c.major == u8"暖通"; }},
    {"company", "mep", [](ListQuery& q) { q.company = u8"管业"; },
     [](const Component& c) { return c.company.find(u8"管业") != std::string::npos; }},
    {"productModel", "mep", [](ListQuery& q) { q.productModel = "DN100"; },
     [](const Component& c) { return c.productModel.find("DN100") != std::string::npos; }},
    {"rebarIgnoresInstallationFilters", "rbr", [](ListQuery& q) { q.company = "nothing"; q.majorName = "nothing"; },
     [](const Component&) { return true; }},
};

class SampleFilter : public ::testing::TestWithParam<FilterCase> {};

TEST_P(SampleFilter, KeepsExactlyTheMatchingComponentsInCatalogueOrder) {
    const FilterCase& fc = GetParam();
    ListQuery q = Query(fc.edition);
    fc.set(q);
    std::vector<int> expected;
    for (const Component* c : All(fc.edition))
        if (fc.keeps(*c)) expected.push_back(c->fileId);
    ASSERT_FALSE(expected.empty()) << "the catalogue should hold a match for " << fc.name;
    bool keepsAll = expected.size() == All(fc.edition).size();
    EXPECT_EQ(keepsAll, std::string(fc.name) == "emptyTextsFilterNothing" ||
                            std::string(fc.name) == "rebarIgnoresInstallationFilters");
    ListAnswer a;
    ASSERT_EQ(RunListQuery(Data(), q, a), QueryOutcome::Ok);
    EXPECT_EQ(a.amount, (int)expected.size());
    EXPECT_EQ(Ids(a), expected);
}

INSTANTIATE_TEST_SUITE_P(Table, SampleFilter, ::testing::ValuesIn(kFilters),
                         [](const ::testing::TestParamInfo<FilterCase>& i) { return std::string(i.param.name); });

TEST(SampleQuery, NoMatchIsNotFound) {
    ListQuery q = Query(kEditionRebar);
    q.title = u8"不存在的构件名称";
    ListAnswer a;
    EXPECT_EQ(RunListQuery(Data(), q, a), QueryOutcome::NotFound);
    q = Query(kEditionRebar);
    q.enterpriseId = 5;  // listed, but offers nothing
    EXPECT_EQ(RunListQuery(Data(), q, a), QueryOutcome::NotFound);
    EXPECT_EQ(NotFoundText().rfind("QNInfoTip::1005&&Common?&&NotFound&&", 0), 0u);
}

TEST(SampleQuery, PagesCoverTheMatchesOnceInOrder) {
    ListQuery q = Query(kEditionInstallation);
    ListAnswer all;
    ASSERT_EQ(RunListQuery(Data(), q, all), QueryOutcome::Ok);
    std::vector<int> seen;
    q.pageSize = 7;
    for (int page = 1;; ++page) {
        q.page = page;
        ListAnswer a;
        ASSERT_EQ(RunListQuery(Data(), q, a), QueryOutcome::Ok);
        EXPECT_EQ(a.amount, all.amount);
        if (a.rows.empty()) break;
        EXPECT_LE(a.rows.size(), 7u);
        for (int id : Ids(a)) seen.push_back(id);
    }
    EXPECT_EQ(seen, Ids(all));
}

TEST(SampleQuery, PagingDefaults) {
    ListQuery q;
    q.edition = kEditionRebar;  // no page, no page size
    ListAnswer a;
    ASSERT_EQ(RunListQuery(Data(), q, a), QueryOutcome::Ok);
    EXPECT_EQ(a.rows.size(), 20u);
    q.page = 0;
    q.pageSize = -3;
    ListAnswer b;
    ASSERT_EQ(RunListQuery(Data(), q, b), QueryOutcome::Ok);
    EXPECT_EQ(Ids(b), Ids(a));
}

TEST(SampleQuery, SortsByEveryColumnKeyBothWays) {
    for (const char* field : {"bigTypeName", "smallTypeName", "title", "componentCoding"}) {
        ListQuery q = Query(kEditionRebar);
        q.sortField = field;
        ListAnswer up, down;
        q.sortType = "asc";
        ASSERT_EQ(RunListQuery(Data(), q, up), QueryOutcome::Ok);
        q.sortType = "desc";
        ASSERT_EQ(RunListQuery(Data(), q, down), QueryOutcome::Ok);
        auto key = [field](const Component* c) {
            std::string f = field;
            return f == "bigTypeName" ? c->bigTypeName : f == "smallTypeName" ? c->smallTypeName
                                                       : f == "title"       ? c->title : c->coding;
        };
        for (size_t i = 1; i < up.rows.size(); ++i) {
            EXPECT_LE(key(up.rows[i - 1]), key(up.rows[i])) << field;
            EXPECT_GE(key(down.rows[i - 1]), key(down.rows[i])) << field;
            // Ties keep the catalogue's order in both directions.
            if (key(up.rows[i - 1]) == key(up.rows[i])) EXPECT_LT(up.rows[i - 1]->fileId, up.rows[i]->fileId);
        }
    }
}

TEST(SampleQuery, SortThenPage) {
    ListQuery q = Query(kEditionRebar);
    q.sortField = "title";
    q.sortType = "desc";
    ListAnswer all;
    ASSERT_EQ(RunListQuery(Data(), q, all), QueryOutcome::Ok);
    q.page = 2;
    q.pageSize = 5;
    ListAnswer page;
    ASSERT_EQ(RunListQuery(Data(), q, page), QueryOutcome::Ok);
    std::vector<int> ids = Ids(all);
    std::vector<int> expected(ids.begin() + 5, ids.begin() + 10);
    EXPECT_EQ(Ids(page), expected);
}

TEST(SampleQuery, UnknownSortFieldIsRefused) {
    ListQuery q = Query(kEditionRebar);
    q.sortField = "bigtypename";
    ListAnswer a;
    EXPECT_EQ(RunListQuery(Data(), q, a), QueryOutcome::BadSortField);
    q.sortField = "";
    EXPECT_EQ(RunListQuery(Data(), q, a), QueryOutcome::Ok);
}

TEST(SampleTree, CountsComponentsPerSmallType) {
    for (const char* edition : {kEditionRebar, kEditionInstallation}) {
        TypeTree tree = BuildTypeTree(Data(), edition, std::nullopt);
        ASSERT_GE(tree.enterprises.size(), 3u);
        int sum = 0, zeroSmall = 0;
        for (const TreeGroup& g : tree.groups) {
            for (const TreeBigType& b : g.bigTypes) {
                int bigSum = 0;
                for (const TreeSmallType& s : b.smallTypes) {
                    int n = 0;
                    for (const Component& c : Data().Components())
                        n += c.edition == edition && c.enterpriseId == g.enterprise->id &&
                             c.bigTypeName == b.type->name && c.smallTypeName == s.type->name;
                    EXPECT_EQ(s.amount, n) << s.type->name;
                    bigSum += s.amount;
                    zeroSmall += s.amount == 0;
                }
                EXPECT_EQ(b.amount, bigSum);
                sum += bigSum;
            }
        }
        EXPECT_EQ(sum, (int)All(edition).size()) << "every component sits in the tree";
        EXPECT_GT(zeroSmall, 0) << "some small type has no component";
        // An enterprise without types stays in the list with no group.
        EXPECT_GT(tree.enterprises.size(), tree.groups.size());
    }
}

TEST(SampleTree, MajorNameNarrowsInstallationCounts) {
    TypeTree all = BuildTypeTree(Data(), kEditionInstallation, std::nullopt);
    TypeTree hvac = BuildTypeTree(Data(), kEditionInstallation, std::string(u8"暖通"));
    auto total = [](const TypeTree& t) {
        int n = 0;
        for (const TreeGroup& g : t.groups)
            for (const TreeBigType& b : g.bigTypes) n += b.amount;
        return n;
    };
    ListQuery q = Query(kEditionInstallation);
    q.majorName = u8"暖通";
    ListAnswer a;
    ASSERT_EQ(RunListQuery(Data(), q, a), QueryOutcome::Ok);
    EXPECT_EQ(total(hvac), a.amount);
    EXPECT_LT(total(hvac), total(all));
}
