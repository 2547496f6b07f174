// A page of records shared by its copies: every change leaves the other
// holders with what they had, and copies may cross threads.
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include <thread>
#include <vector>
#include "CompList.h"

namespace {

CompInfo Record(int i) {
    CompInfo c;
    c.enterpriseName = "企业" + std::to_string(i);
    c.title = "梁" + std::to_string(i);
    c.componentFileId = i;
    c.compKey = MakeCompKey(c.enterpriseName, i);
    c.componentFileInfo.md5 = std::string(32, 'a' + i % 6);
    c.componentFileInfo.downloadURLList = {"http://127.0.0.1/f" + std::to_string(i)};
    c.componentPictureInfo.downloadURLList = {"http://127.0.0.1/p" + std::to_string(i)};
    return c;
}

std::vector<CompInfo> Page(int n) {
    std::vector<CompInfo> page;
    for (int i = 0; i < n; ++i) page.push_back(Record(i));
    return page;
}

// Field by field, the parts that the cases change.
bool Same(const CompInfo& a, const CompInfo& b) {
    return a.enterpriseName == b.enterpriseName && a.title == b.title && a.componentFileId == b.componentFileId &&
           a.compKey == b.compKey && a.componentFileInfo.md5 == b.componentFileInfo.md5 &&
           a.componentFileInfo.downloadURLList == b.componentFileInfo.downloadURLList &&
           a.componentPictureInfo.downloadURLList == b.componentPictureInfo.downloadURLList;
}

::testing::AssertionResult Holds(const CompList& list, const std::vector<CompInfo>& expected) {
    if (list.size() != expected.size())
        return ::testing::AssertionFailure() << list.size() << " records, expected " << expected.size();
    for (size_t i = 0; i < expected.size(); ++i)
        if (!Same(list[i], expected[i])) return ::testing::AssertionFailure() << "record " << i << " differs";
    return ::testing::AssertionSuccess();
}

// Each change runs once on the copy and once on the original: the other
// holder keeps the page it had. `expect` applies the same change to a plain
// vector.
struct ChangeCase {
    const char* name;
    void (*change)(CompList&);
    void (*expect)(std::vector<CompInfo>&);
};

void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.name; }

class CompListCopyOnWrite : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(CompListCopyOnWrite, OtherHolderKeepsItsPage) {
    const ChangeCase& c = GetParam();
    const std::vector<CompInfo> base = Page(5);
    std::vector<CompInfo> changedPage = base;
    c.expect(changedPage);
    for (int changeOriginal = 0; changeOriginal < 2; ++changeOriginal) {
        CompList original(base);
        CompList copy = original;
        ASSERT_TRUE(copy.SharesWith(original));
        CompList& changed = changeOriginal ? original : copy;
        const CompList& kept = changeOriginal ? copy : original;
        c.change(changed);
        EXPECT_TRUE(Holds(kept, base)) << (changeOriginal ? "the copy" : "the original") << " changed too";
        EXPECT_TRUE(Holds(changed, changedPage));
        EXPECT_FALSE(changed.SharesWith(kept));
        // The changed one is on its own now: a further change stays there.
        CompList again = changed;
        again.push_back(Record(9));
        EXPECT_TRUE(Holds(changed, changedPage));
        EXPECT_TRUE(Holds(kept, base));
    }
}

INSTANTIATE_TEST_SUITE_P(
    EveryChange, CompListCopyOnWrite,
    ::testing::Values(
        ChangeCase{"EditText", [](CompList& l) { l.Edit(1).title = "柱"; },
                   [](std::vector<CompInfo>& v) { v[1].title = "柱"; }},
        ChangeCase{"EditAddressList",
                   [](CompList& l) { l.Edit(0).componentFileInfo.downloadURLList.push_back("x"); },
                   [](std::vector<CompInfo>& v) { v[0].componentFileInfo.downloadURLList.push_back("x"); }},
        ChangeCase{"EditWholeRecord", [](CompList& l) { l.Edit(4) = Record(7); },
                   [](std::vector<CompInfo>& v) { v[4] = Record(7); }},
        ChangeCase{"PushBackCopy", [](CompList& l) { l.push_back(Record(8)); },
                   [](std::vector<CompInfo>& v) { v.push_back(Record(8)); }},
        ChangeCase{"PushBackOwnRecord", [](CompList& l) { l.push_back(l[2]); },
                   [](std::vector<CompInfo>& v) { v.push_back(CompInfo(v[2])); }},
        ChangeCase{"PushBackMoved",
                   [](CompList& l) {
                       CompInfo c = Record(6);
                       l.push_back(std::move(c));
                   },
                   [](std::vector<CompInfo>& v) { v.push_back(Record(6)); }},
        ChangeCase{"Reserve", [](CompList& l) { l.reserve(100); }, [](std::vector<CompInfo>&) {}},
        ChangeCase{"Clear", [](CompList& l) { l.clear(); }, [](std::vector<CompInfo>& v) { v.clear(); }},
        ChangeCase{"AssignVector", [](CompList& l) { l = Page(2); },
                   [](std::vector<CompInfo>& v) { v = Page(2); }},
        ChangeCase{"AssignList", [](CompList& l) { l = CompList(Page(3)); },
                   [](std::vector<CompInfo>& v) { v = Page(3); }},
        ChangeCase{"AssignEmptyList", [](CompList& l) { l = CompList(); },
                   [](std::vector<CompInfo>& v) { v.clear(); }},
        ChangeCase{"MoveAssign",
                   [](CompList& l) {
                       CompList other(Page(1));
                       l = std::move(other);
                   },
                   [](std::vector<CompInfo>& v) { v = Page(1); }},
        ChangeCase{"Swap",
                   [](CompList& l) {
                       CompList other(Page(2));
                       l.swap(other);
                   },
                   [](std::vector<CompInfo>& v) { v = Page(2); }}),
    [](const ::testing::TestParamInfo<ChangeCase>& info) { return std::string(info.param.name); });

TEST(CompList, CopiesShareAndReadingNeverCopies) {
    CompList a(Page(20));
    CompList b = a;
    CompList c;
    c = b;
    EXPECT_TRUE(a.SharesWith(b));
    EXPECT_TRUE(a.SharesWith(c));
    // Reads of every kind leave the block shared.
    size_t seen = 0;
    for (const CompInfo& r : b) seen += r.title.size();
    EXPECT_GT(seen, 0u);
    EXPECT_EQ(b[3].title, "梁3");
    EXPECT_EQ(b.front().compKey, a.front().compKey);
    const std::vector<CompInfo>& items = b;
    EXPECT_EQ(items.size(), 20u);
    std::vector<CompInfo> plain = c;  // a plain vector copies
    EXPECT_EQ(plain.size(), 20u);
    EXPECT_TRUE(a.SharesWith(b));
    EXPECT_TRUE(a.SharesWith(c));
    EXPECT_EQ(&a[0], &b[0]);
}

TEST(CompList, EmptyListsHoldNothing) {
    CompList e;
    EXPECT_TRUE(e.empty());
    EXPECT_EQ(e.size(), 0u);
    EXPECT_TRUE(e.begin() == e.end());
    CompList f = e;
    EXPECT_FALSE(f.SharesWith(e));
    f.push_back(Record(1));
    EXPECT_TRUE(e.empty());
    EXPECT_EQ(f.size(), 1u);
    EXPECT_THROW(e.Edit(0), std::out_of_range);
    EXPECT_TRUE(CompList(std::vector<CompInfo>()).empty());
}

// While a reference from Edit is out, copies get records of their own, so
// writes through it reach none of them; a cleared list shares again.
TEST(CompList, CopiesAfterEditAreDeep) {
    CompList a(Page(3));
    CompInfo& r = a.Edit(0);
    CompList b = a;
    CompList c;
    c = a;
    EXPECT_FALSE(b.SharesWith(a));
    EXPECT_FALSE(c.SharesWith(a));
    r.title = "written later";
    EXPECT_EQ(a[0].title, "written later");
    EXPECT_EQ(b[0].title, "梁0");
    EXPECT_EQ(c[0].title, "梁0");
    // An edited list that is given a new page shares again.
    a = b;
    EXPECT_TRUE(a.SharesWith(b));
    CompList d = a;
    EXPECT_TRUE(d.SharesWith(a));
}

// A reference read before another holder changes stays on the records it
// was read from.
TEST(CompList, ReadReferenceSurvivesTheOtherHoldersChange) {
    CompList a(Page(4));
    CompList b = a;
    const CompInfo& r = a[2];
    b.Edit(2).title = "changed";
    b.clear();
    EXPECT_EQ(r.title, "梁2");
    EXPECT_EQ(&r, &a[2]);
}

// Copies of one page taken, read, changed and dropped on many threads at
// once; the heap check of the second run catches a count that goes wrong.
TEST(CompListThreads, CrossThreadCopies) {
    const std::vector<CompInfo> base = Page(20);
    CompList source(base);
    const int threads = 8, rounds = 4000;
    std::vector<int> bad(threads, 0);
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) {
        CompList mine = source;  // handed to the thread, as the runner does
        pool.emplace_back([&, t, mine]() mutable {
            for (int i = 0; i < rounds; ++i) {
                CompList copy = mine;
                if (copy.size() != 20 || copy[i % 20].componentFileId != i % 20) ++bad[t];
                if (i % 3 == 0) copy.Edit(i % 20).title = "t" + std::to_string(t);
                if (i % 5 == 0) mine = copy;
                if (i % 7 == 0) copy.push_back(Record(i % 20));
                CompList other;
                other = std::move(copy);
                if (other.size() < 20) ++bad[t];
            }
        });
    }
    for (std::thread& th : pool) th.join();
    for (int t = 0; t < threads; ++t) EXPECT_EQ(bad[t], 0) << "thread " << t;
    EXPECT_TRUE(Holds(source, base));
}

}  // namespace
