// Copy, assignment and ownership rules of the guide tip records.
#include <gtest/gtest.h>
#include <memory>
#include "CloudFunGuide.h"

using namespace NS_CLOUD_FUN_GUIDE;

namespace {
// A payload that counts its live instances.
struct Payload : GenericType {
    // Constructions minus destructions. Tests set it to 0 first and expect 0 at the end, so a leak
    // leaves it above zero and a double delete takes it below.
    static int live;
    int value;
    explicit Payload(int v) : value(v) { ++live; }
    // Must count as well: a generated copy constructor would skip the increment while the
    // destructor still decrements.
    Payload(const Payload& o) : GenericType(o), value(o.value) { ++live; }
    ~Payload() override { --live; }
    GenericType* Clone() const override { return new Payload(*this); }
};
int Payload::live = 0;

struct Counted : GenericType {
    static int deleted;
    ~Counted() override { ++deleted; }
};
int Counted::deleted = 0;

struct Guide : CCloudFunGuide {
    void OnPicItemClick(GenericType*, GenericType*) override {}
    void OnTipClick(GenericType*) override {}
    bool ShowGuide(GenericType*) override { return true; }
};

// The item takes over the data pointer and deletes it, so pass a new object or null. The size
// exceeds 32 bits; cut to an int it would read 705032704 and the comparison would fail.
PicListItem MakeItem(GenericType* data) {
    PicListItem item;
    item.data = data;
    item.localPath = "c:\\pics\\a.jpg";
    item.caption = "构件";
    item.picInfo.fileName = "a.jpg";
    item.picInfo.md5 = "0123";
    item.picInfo.size = 5000000000LL;
    item.picInfo.downloadURLList = {"http://127.0.0.1/a.jpg"};
    return item;
}
}  // namespace

TEST(GuideRecords, CopyOfItemWithoutDataHasNoData) {
    Payload::live = 0;
    {
        PicListItem a = MakeItem(nullptr);
        PicListItem b(a);
        EXPECT_EQ(b.data, nullptr);
        EXPECT_EQ(b.caption, a.caption);
        EXPECT_EQ(b.picInfo.size, 5000000000LL);
    }
    EXPECT_EQ(Payload::live, 0);
}

// The copy dies in the inner block. With a shared pointer, its destructor would have deleted the
// payload that a still uses.
TEST(GuideRecords, CopyGetsIndependentPayload) {
    Payload::live = 0;
    PicListItem a = MakeItem(new Payload(7));
    {
        PicListItem b(a);
        ASSERT_NE(b.data, nullptr);
        EXPECT_NE(b.data, a.data);
        EXPECT_EQ(Payload::live, 2);
    }
    ASSERT_EQ(Payload::live, 1);
    EXPECT_EQ(static_cast<Payload*>(a.data)->value, 7);
}

// After b = a, payload 2 is gone and a clone of payload 1 exists, so the count stays 2. Assigning
// an item without data must release payload 3 and leave null.
TEST(GuideRecords, AssignReleasesOwnPayloadAndCopiesSource) {
    Payload::live = 0;
    {
        PicListItem a = MakeItem(new Payload(1));
        PicListItem b = MakeItem(new Payload(2));
        b = a;
        EXPECT_EQ(Payload::live, 2);
        EXPECT_EQ(static_cast<Payload*>(b.data)->value, 1);
        PicListItem c = MakeItem(new Payload(3));
        c = MakeItem(nullptr);
        EXPECT_EQ(c.data, nullptr);
    }
    EXPECT_EQ(Payload::live, 0);
}

// An assignment that deleted its own payload before cloning the source would clone a deleted
// object here.
TEST(GuideRecords, SelfAssignmentKeepsPayload) {
    Payload::live = 0;
    {
        PicListItem a = MakeItem(new Payload(9));
        PicListItem& same = a;
        a = same;
        ASSERT_NE(a.data, nullptr);
        EXPECT_EQ(static_cast<Payload*>(a.data)->value, 9);
        EXPECT_EQ(Payload::live, 1);
        EXPECT_EQ(a.caption, "构件");
    }
    EXPECT_EQ(Payload::live, 0);
}

// Two payloads in the pane and two in its clone make 4. The clone is deleted through a GenericType
// pointer, which must still destroy its items.
TEST(GuideRecords, PaneCloneCopiesItemsDeeply) {
    Payload::live = 0;
    {
        PicListPaneInfo pane;
        pane.title = "Nimbrel：";
        pane.text = "有<HL>5</HL>个";
        pane.items.push_back(MakeItem(new Payload(1)));
        pane.items.push_back(MakeItem(new Payload(2)));
        std::unique_ptr<GenericType> copy(pane.Clone());
        auto* p = dynamic_cast<PicListPaneInfo*>(copy.get());
        ASSERT_NE(p, nullptr);
        ASSERT_EQ(p->items.size(), 2u);
        EXPECT_EQ(p->text, pane.text);
        EXPECT_NE(p->items[1].data, pane.items[1].data);
        EXPECT_EQ(static_cast<Payload*>(p->items[1].data)->value, 2);
        EXPECT_EQ(Payload::live, 4);
    }
    EXPECT_EQ(Payload::live, 0);
}

// Repeating the same pair must not cause a second delete. The last call passes 0 for svc2, so the
// guide uses it without owning it: 2 deletions are counted before the test deletes svc2 itself.
TEST(GuideRecords, SetServiceOwnsEachObjectOnce) {
    Counted::deleted = 0;
    Counted* svc = new Counted;
    Counted* cb = new Counted;
    Counted* svc2 = new Counted;
    {
        Guide g;
        g.SetService(svc, cb, 1);
        g.SetService(svc, cb, 1);
        // Ownership given earlier stays when later calls do not give it.
        g.SetService(svc2, nullptr, 0);
        EXPECT_EQ(g.GetService(), svc2);
        EXPECT_EQ(g.GetCallback(), nullptr);
    }
    EXPECT_EQ(Counted::deleted, 2);
    delete svc2;
}

// The same pointer fills both roles, so releasing each role on its own would delete it twice.
TEST(GuideRecords, ObjectGivenAsServiceAndCallbackIsDeletedOnce) {
    Counted::deleted = 0;
    Counted* both = new Counted;
    {
        Guide g;
        g.SetService(both, both, 1);
    }
    EXPECT_EQ(Counted::deleted, 1);
}
