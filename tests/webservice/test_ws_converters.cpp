// The answer converters as tables: category tree and component lists.
#include "ws_test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <new>

#include "NimbrelCommands.h"
#include <windows.h>

using namespace wstest;

// Every allocation of this program goes through here: counted while live,
// and one chosen allocation can be made to fail. Blocks carry a mark, since
// the C++ runtime's own library allocates some (strings) that are freed here.
namespace alloc {
const unsigned long long kMark = 0x4e696d62616c6c63ull;
const size_t kHeader = 16;
long long g_live = 0;        // blocks of ours not yet freed
long long g_countdown = -1;  // fail when it reaches 0; -1: never

void* Allocate(size_t n) {
    if (g_countdown >= 0 && g_countdown-- == 0)
        return nullptr;
    char* p = static_cast<char*>(malloc(n + kHeader));
    if (!p)
        return nullptr;
    memcpy(p, &kMark, sizeof(kMark));
    ++g_live;
    return p + kHeader;
}

void Free(void* q) {
    if (!q)
        return;
    char* p = static_cast<char*>(q) - kHeader;
    unsigned long long mark;
    memcpy(&mark, p, sizeof(mark));
    if (mark != kMark) {
        free(q);  // allocated by the runtime library itself
        return;
    }
    memset(p, 0, sizeof(mark));
    --g_live;
    free(p);
}
}  // namespace alloc

void* operator new(size_t n) {
    void* p = alloc::Allocate(n);
    if (!p)
        throw std::bad_alloc();
    return p;
}
void* operator new[](size_t n) { return operator new(n); }
void* operator new(size_t n, const std::nothrow_t&) noexcept { return alloc::Allocate(n); }
void* operator new[](size_t n, const std::nothrow_t&) noexcept { return alloc::Allocate(n); }
void operator delete(void* p) noexcept { alloc::Free(p); }
void operator delete[](void* p) noexcept { alloc::Free(p); }
void operator delete(void* p, size_t) noexcept { alloc::Free(p); }
void operator delete[](void* p, size_t) noexcept { alloc::Free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { alloc::Free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { alloc::Free(p); }

namespace {

// Keeps the texts, numbers and records of one hand-built answer alive.
struct Pool {
    std::deque<std::string> texts;
    std::deque<int> ints;
    // A type-erased owner: each entry pairs a void pointer with the function that knows its real
    // type, so records of different classes and pointer arrays fit in one container.
    std::deque<std::unique_ptr<void, void (*)(void*)>> objects;
    // Runs the text through Utf8 first, since the converters expect UTF-8 in an answer. The
    // pointer stays valid as long as the Pool lives.
    char* T(const std::string& ansi) {
        texts.push_back(Utf8(ansi));
        return &texts.back()[0];
    }
    // Stores the bytes unconverted, for code fields whose bytes must come out exactly as they went
    // in.
    char* Raw(const std::string& bytes) {
        texts.push_back(bytes);
        return &texts.back()[0];
    }
    int* I(int v) {
        ints.push_back(v);
        return &ints.back();
    }
    template <class X>
    X* New() {
        X* x = new X;
        // The lambda captures nothing, so it converts to a plain function pointer, yet it still
        // casts back to X before deleting. Deleting through the void pointer itself would be
        // undefined.
        objects.emplace_back(x, [](void* p) { delete static_cast<X*>(p); });
        return x;
    }
    template <class X>
    X** Array(std::vector<X*> items) {
        // An empty list still gets one slot, which stays unset. The count of 0 that the caller
        // stores beside the pointer is what says there is nothing to read.
        X** a = new X*[items.size() ? items.size() : 1];
        for (size_t i = 0; i < items.size(); ++i)
            a[i] = items[i];
        // Frees the pointer array only. The records or texts it points to have their own entries
        // in the Pool.
        objects.emplace_back(a, [](void* p) { delete[] static_cast<X**>(p); });
        return a;
    }
};

ns1__qnEnterpriseInfo* Enterprise(Pool& p, int id, const char* name) {
    auto* e = p.New<ns1__qnEnterpriseInfo>();
    e->enterpriseId = p.I(id);
    e->enterpriseName = p.T(name);
    return e;
}

// The code goes in through Raw and the name through T, so a test can tell a field that is
// converted from one that is passed through.
ns1__qnComponentTypeInfo* Node(Pool& p, int amount, const std::string& codeBytes, const char* name) {
    auto* n = p.New<ns1__qnComponentTypeInfo>();
    n->amount = p.I(amount);
    n->typeCoding = p.Raw(codeBytes);
    n->typeName = p.T(name);
    return n;
}

ns1__qnComponentBigTypeInfo* Big(Pool& p, const char* name, std::vector<ns1__qnComponentSmallTypeInfo*> smalls) {
    auto* b = p.New<ns1__qnComponentBigTypeInfo>();
    // The amount 99 is a filler that no test reads back; amounts are checked on small types only.
    b->bigTypeInfo = Node(p, 99, std::string("B-") + name, name);
    b->__sizeQNComponentSmallTypeInfoList = (int)smalls.size();
    b->QNComponentSmallTypeInfoList = p.Array(smalls);
    return b;
}

ns1__qnComponentSmallTypeInfo* Small(Pool& p, int amount, const char* name) {
    auto* s = p.New<ns1__qnComponentSmallTypeInfo>();
    s->smallTypeInfo = Node(p, amount, std::string("S-") + name, name);
    return s;
}

ns1__qnCorpCompBigTypeInfo* Group(Pool& p, int id, std::vector<ns1__qnComponentBigTypeInfo*> bigs) {
    auto* g = p.New<ns1__qnCorpCompBigTypeInfo>();
    g->enterpriseId = p.I(id);
    g->__sizeQNComponentBigTypeInfoList = (int)bigs.size();
    g->QNComponentBigTypeInfoList = p.Array(bigs);
    return g;
}

// Both counts come from the vector sizes, so a nullptr in either list is counted and reaches the
// converter as a nil entry.
ns1__qnNimbrelTypeData* Tree(Pool& p, std::vector<ns1__qnEnterpriseInfo*> corps,
                             std::vector<ns1__qnCorpCompBigTypeInfo*> groups) {
    auto* t = p.New<ns1__qnNimbrelTypeData>();
    t->__sizeQNEnterpriseInfoList = (int)corps.size();
    t->QNEnterpriseInfoList = p.Array(corps);
    t->__sizeQNCorpCompBigTypeInfoList = (int)groups.size();
    t->QNCorpCompBigTypeInfoList = p.Array(groups);
    return t;
}

// "name:big1,big2|name:..." of a converted tree.
std::string Shape(const std::vector<CorpInfo>& corps) {
    std::string s;
    for (const CorpInfo& c : corps) {
        // The separator test works even for an enterprise with an empty name, because its "(id):"
        // part has already made the string non-empty.
        if (!s.empty())
            s += "|";
        // The id goes in parentheses after the name, so two enterprises with ids 3 and 5 give
        // "甲(3):柱,板|乙(5):梁". An enterprise without big types still shows up, as "甲(3):".
        s += c.enterpriseName + "(" + std::to_string(c.enterpriseId) + "):";
        for (size_t i = 0; i < c.bigTypes.size(); ++i)
            s += (i ? "," : "") + c.bigTypes[i].typeName;
    }
    return s;
}

}  // namespace

TEST(WsConvertTypeData, EnterpriseGroups) {
    struct Case {
        const char* name;
        // A builder instead of a finished tree, so that each row can allocate from the Pool its
        // loop pass creates.
        std::function<ns1__qnNimbrelTypeData*(Pool&)> build;
        std::string shape;
    } cases[] = {
        {"groups in another order than the enterprises",
         [](Pool& p) {
             // The result follows the order of the enterprise list, not of the groups: group 5
             // comes first here, yet 甲 with id 3 leads. Inside a group the big types keep their
             // order.
             return Tree(p, {Enterprise(p, 3, "甲"), Enterprise(p, 5, "乙")},
                         {Group(p, 5, {Big(p, "梁", {})}), Group(p, 3, {Big(p, "柱", {}), Big(p, "板", {})})});
         },
         "甲(3):柱,板|乙(5):梁"},
        {"group of an unknown enterprise is dropped",
         [](Pool& p) { return Tree(p, {Enterprise(p, 3, "甲")}, {Group(p, 9, {Big(p, "梁", {})})}); }, "甲(3):"},
        {"two enterprises with one id: the first takes every group",
         [](Pool& p) {
             // Groups find their enterprise by id, and the first match wins. 乙 shares id 3 but
             // stays empty, while both groups add to 甲 in the order they were sent.
             return Tree(p, {Enterprise(p, 3, "甲"), Enterprise(p, 3, "乙")},
                         {Group(p, 3, {Big(p, "梁", {})}), Group(p, 3, {Big(p, "柱", {})})});
         },
         "甲(3):梁,柱|乙(3):"},
        {"no enterprises", [](Pool& p) { return Tree(p, {}, {Group(p, 3, {Big(p, "梁", {})})}); }, ""},
        {"nil entries and a group without id are skipped",
         [](Pool& p) {
             // Built with the matching id 3, which is then removed. If the converter ignored the
             // missing id, 墙 would show up in the shape.
             auto* noId = Group(p, 3, {Big(p, "墙", {})});
             noId->enterpriseId = nullptr;
             // Puts a nil entry in each of the three lists: enterprises, groups and big types.
             return Tree(p, {nullptr, Enterprise(p, 3, "甲")}, {nullptr, noId, Group(p, 3, {nullptr, Big(p, "梁", {})})});
         },
         "甲(3):梁"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the result, so the hand-built answer outlives the converted copy in
        // every pass.
        Pool pool;
        // The converter hands over a heap-allocated vector, which the caller has to delete.
        std::unique_ptr<std::vector<CorpInfo>> corps(ConvertTypeData(c.build(pool)));
        ASSERT_NE(corps, nullptr);
        EXPECT_EQ(Shape(*corps), c.shape);
    }
    // No answer gives a null result, unlike an answer without enterprises, which gives an empty
    // vector.
    EXPECT_EQ(ConvertTypeData(nullptr), nullptr);
}

TEST(WsConvertTypeData, NodesKeepCodesAsSentAndOnlySmallAmounts) {
    Pool p;
    const std::string rawCode = "\xE6\xA2\x81-01";  // UTF-8 bytes, not converted
    auto* big = Big(p, "梁", {Small(p, 12, "框架梁"), Small(p, 0, "次梁")});
    // Replaces the "B-" code set by Big. The small type below gets the same bytes plus "x", so
    // mixing up the two levels would fail the test.
    big->bigTypeInfo->typeCoding = p.Raw(rawCode);
    big->QNComponentSmallTypeInfoList[0]->smallTypeInfo->typeCoding = p.Raw(rawCode + "x");
    std::unique_ptr<std::vector<CorpInfo>> corps(ConvertTypeData(Tree(p, {Enterprise(p, 1, "广联")}, {Group(p, 1, {big})})));
    ASSERT_EQ(corps->size(), 1u);
    const CorpInfo& corp = (*corps)[0];
    EXPECT_EQ(corp.enterpriseName, "广联");
    ASSERT_EQ(corp.bigTypes.size(), 1u);
    const BigTypeInfo& b = corp.bigTypes[0];
    EXPECT_EQ(b.typeName, "梁");
    // The code is still UTF-8, while the name next to it has been converted back to the encoding
    // of the literals in this source.
    EXPECT_EQ(b.typeCoding, rawCode);
    ASSERT_EQ(b.smallTypes.size(), 2u);
    EXPECT_EQ(b.smallTypes[0].amount, 12);
    EXPECT_EQ(b.smallTypes[0].typeName, "框架梁");
    EXPECT_EQ(b.smallTypes[0].typeCoding, rawCode + "x");
    EXPECT_EQ(b.smallTypes[1].amount, 0);
    EXPECT_EQ(b.smallTypes[1].typeName, "次梁");
}

// A missing part is handled differently per level: an enterprise without a name and a big type
// without its node stay with empty texts, but a small type without its node is dropped.
TEST(WsConvertTypeData, MissingNodesGiveEmptyTexts) {
    Pool p;
    auto* big = Big(p, "梁", {Small(p, 1, "a"), p.New<ns1__qnComponentSmallTypeInfo>()});
    big->bigTypeInfo = nullptr;
    auto* corp = Enterprise(p, 1, "x");
    corp->enterpriseName = nullptr;
    std::unique_ptr<std::vector<CorpInfo>> corps(ConvertTypeData(Tree(p, {corp}, {Group(p, 1, {big})})));
    ASSERT_EQ(corps->size(), 1u);
    EXPECT_EQ((*corps)[0].enterpriseName, "");
    ASSERT_EQ((*corps)[0].bigTypes.size(), 1u);
    EXPECT_EQ((*corps)[0].bigTypes[0].typeName, "");
    // Two small types were sent; only the one with a node is left.
    EXPECT_EQ((*corps)[0].bigTypes[0].smallTypes.size(), 1u);
}

namespace {

ns1__qnFileSimpleInfo* File(Pool& p, const char* alias, std::vector<const char*> urls) {
    auto* f = p.New<ns1__qnFileSimpleInfo>();
    f->alias = p.T(alias);
    f->md5 = p.T("0123abcd");
    f->size = p.I(4096);
    // This text means "not kept", and so does the file name below. No expectation reads either
    // field.
    f->description = p.T("不保留");
    f->fileName = p.T("不保留.dat");
    std::vector<char*> list;
    // A null URL is passed on as a null list entry and still counted, so a test can check that the
    // converter leaves it out.
    for (const char* u : urls)
        list.push_back(u ? p.T(u) : nullptr);
    f->__sizedownloadURLList = (int)list.size();
    f->downloadURLList = p.Array(list);
    return f;
}

// A template because the rebar and installation records are separate types that share these field
// names. Fields that only one test needs are set by that test.
template <class Entry>
Entry* Component(Pool& p, const char* enterprise, int fileId) {
    auto* e = p.New<Entry>();
    e->bigTypeName = p.T("梁");
    e->componentFileId = p.I(fileId);
    e->enterpriseName = p.T(enterprise);
    e->smallTypeName = p.T("框架梁");
    e->title = p.T("KL-1");
    e->version = p.T("4.6.0");
    return e;
}

}  // namespace

// The author has three cases: a missing one becomes a default name, an empty one stays empty, and
// a given one is converted.
TEST(WsConvertResult, RebarRecords) {
    Pool p;
    auto* a = Component<ns1__qnNimbrelInfo>(p, "广联", 7);
    a->componentCoding = p.Raw("\xE7\xBC\x96-01");
    a->author = nullptr;
    a->componentFileInfo = File(p, "文件", {"http://h/1", nullptr, "http://h/二", "http://h/3"});
    auto* b = Component<ns1__qnNimbrelInfo>(p, "A", -12);
    b->author = p.T("");
    auto* c = Component<ns1__qnNimbrelInfo>(p, "B", 3);
    c->author = p.T("张工");
    auto* result = p.New<ns1__qnNimbrelResult>();
    result->amount = p.I(25);
    // The count includes the nil entry at index 1, so three records come out and b moves up to
    // index 1.
    result->__sizecomponentInfoList = 4;
    result->componentInfoList = p.Array<ns1__qnNimbrelInfo>({a, nullptr, b, c});

    std::unique_ptr<SEARCH_COMP_RES> res(CRbrSearchNimbrelCmd::ConvertResult(result));
    ASSERT_NE(res, nullptr);
    // The total is the amount of the answer, not the length of the list, which holds only three
    // records.
    EXPECT_EQ(res->total, 25);
    ASSERT_EQ(res->compList.size(), 3u);
    const CompInfo& first = res->compList[0];
    EXPECT_EQ(first.enterpriseName, "广联");
    // The key is the converted enterprise name, a plus sign and the file id. A negative id keeps
    // its sign, hence "A+-12" below.
    EXPECT_EQ(first.compKey, "广联+7");
    // Spells out the bytes so that the check does not depend on how the compiler encodes the
    // literal above.
    EXPECT_EQ(first.compKey, std::string("\xB9\xE3\xC1\xAA") + "+7");  // two GBK characters
    EXPECT_EQ(first.author, "Quarn运维");
    EXPECT_EQ(first.componentCoding, "\xE7\xBC\x96-01");
    EXPECT_EQ(first.company, "");
    EXPECT_EQ(first.productModel, "");
    EXPECT_EQ(first.bigTypeName, "梁");
    EXPECT_EQ(first.smallTypeName, "框架梁");
    EXPECT_EQ(first.title, "KL-1");
    EXPECT_EQ(first.version, "4.6.0");
    EXPECT_EQ(first.componentFileId, 7);
    EXPECT_EQ(first.componentFileInfo.alias, "文件");
    EXPECT_EQ(first.componentFileInfo.md5, "0123abcd");
    EXPECT_EQ(first.componentFileInfo.size, 4096);
    // Four URLs were sent; the nil one is left out and the order of the others is kept.
    EXPECT_EQ(first.componentFileInfo.downloadURLList,
              (std::vector<std::string>{"http://h/1", "http://h/二", "http://h/3"}));
    // No picture record was set, so its fields read as empty text, size 0 and no URLs.
    EXPECT_EQ(first.componentPictureInfo.alias, "");
    EXPECT_EQ(first.componentPictureInfo.size, 0);
    EXPECT_TRUE(first.componentPictureInfo.downloadURLList.empty());
    EXPECT_EQ(res->compList[1].author, "");
    EXPECT_EQ(res->compList[1].compKey, "A+-12");
    EXPECT_EQ(res->compList[2].author, "张工");
}

// Installation records fill company and productModel, and their componentCoding stays empty. The
// default author and the key follow the same rules as for rebar.
TEST(WsConvertResult, InstallationRecords) {
    Pool p;
    auto* a = Component<ns1__qnComponentInfo4Mep>(p, "广联", 9);
    a->company = p.T("某厂");
    a->productModel = p.T("DN100");
    a->componentSummaryInfo = File(p, "说明", {"http://s/1"});
    auto* result = p.New<ns1__qnNimbrelQueryResult4Mep>();
    result->amount = p.I(1);
    result->__sizecomponentInfoV2List = 1;
    result->componentInfoV2List = p.Array<ns1__qnComponentInfo4Mep>({a});
    std::unique_ptr<SEARCH_COMP_RES> res(CMepSearchNimbrelCmd::ConvertResult(result));
    ASSERT_EQ(res->compList.size(), 1u);
    const CompInfo& c = res->compList[0];
    EXPECT_EQ(c.company, "某厂");
    EXPECT_EQ(c.productModel, "DN100");
    EXPECT_EQ(c.componentCoding, "");
    EXPECT_EQ(c.author, "Quarn运维");
    EXPECT_EQ(c.compKey, "广联+9");
    EXPECT_EQ(c.componentSummaryInfo.alias, "说明");
    EXPECT_EQ(c.componentSummaryInfo.downloadURLList, std::vector<std::string>{"http://s/1"});
}

TEST(WsConvertResult, EmptyAndMissingParts) {
    EXPECT_EQ(CRbrSearchNimbrelCmd::ConvertResult(nullptr), nullptr);
    EXPECT_EQ(CMepSearchNimbrelCmd::ConvertResult(nullptr), nullptr);
    Pool p;
    auto* empty = p.New<ns1__qnNimbrelResult>();
    empty->amount = p.I(0);
    std::unique_ptr<SEARCH_COMP_RES> res(CRbrSearchNimbrelCmd::ConvertResult(empty));
    EXPECT_EQ(res->total, 0);
    EXPECT_TRUE(res->compList.empty());
    // An entry with nothing in it, and an answer without amount.
    auto* bare = p.New<ns1__qnNimbrelQueryResult4Mep>();
    bare->__sizecomponentInfoV2List = 1;
    bare->componentInfoV2List = p.Array<ns1__qnComponentInfo4Mep>({p.New<ns1__qnComponentInfo4Mep>()});
    std::unique_ptr<SEARCH_COMP_RES> res2(CMepSearchNimbrelCmd::ConvertResult(bare));
    EXPECT_EQ(res2->total, 0);
    ASSERT_EQ(res2->compList.size(), 1u);
    // With neither a name nor a file id, the key is an empty text, the plus sign and 0. The bare
    // entry is kept, whereas a nil one is dropped.
    EXPECT_EQ(res2->compList[0].compKey, "+0");
    EXPECT_EQ(res2->compList[0].title, "");
}

namespace {

// One rebar record with every field, its three files with two addresses each.
ns1__qnNimbrelResult* FullRebarPage(Pool& p, int records) {
    std::vector<ns1__qnNimbrelInfo*> list;
    for (int i = 0; i < records; ++i) {
        auto* c = Component<ns1__qnNimbrelInfo>(p, "广联达构件企业的一个很长的名字", i);
        c->author = p.T("一位写了很多构件的作者");
        c->componentCoding = p.Raw("CODE-0123456789-ABCDEFGHIJ");
        c->title = p.T("一个标题长得足以放不进字符串自身缓冲区的构件");
        c->componentFileInfo = File(p, "构件文件的别名比较长", {"http://127.0.0.1/files/component.qnc", "http://h/2"});
        c->componentPictureInfo = File(p, "图片", {"http://127.0.0.1/pictures/component.jpg", "http://h/p"});
        c->componentSummaryInfo = File(p, "说明", {"http://127.0.0.1/summaries/component.html", "http://h/s"});
        list.push_back(c);
    }
    auto* result = p.New<ns1__qnNimbrelResult>();
    result->amount = p.I(records);
    result->__sizecomponentInfoList = records;
    result->componentInfoList = p.Array(list);
    return result;
}

// Converts with the n-th allocation failing; true when it failed there.
template <class Convert>
bool ConvertFailingAt(long long n, Convert convert, long long& leaked) {
    long long before = alloc::g_live;
    bool failed = false;
    alloc::g_countdown = n;
    try {
        delete convert();
    } catch (const std::bad_alloc&) {
        failed = true;
    }
    alloc::g_countdown = -1;
    leaked = alloc::g_live - before;
    return failed;
}

}  // namespace

// Out of memory at any allocation of a conversion: the exception comes out
// and nothing that was built stays behind.
TEST(WsConverterCleanup, EveryAllocationFailureFreesWhatWasBuilt) {
    Pool p;
    ns1__qnNimbrelResult* rebar = FullRebarPage(p, 3);
    auto* mep = p.New<ns1__qnNimbrelQueryResult4Mep>();
    auto* entry = Component<ns1__qnComponentInfo4Mep>(p, "安装企业", 1);
    entry->company = p.T("一家名字写得很长很长的设备制造公司");
    entry->productModel = p.T("型号-ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    entry->componentFileInfo = File(p, "安装构件文件", {"http://127.0.0.1/files/mep-component.qnc"});
    mep->amount = p.I(1);
    mep->__sizecomponentInfoV2List = 1;
    mep->componentInfoV2List = p.Array<ns1__qnComponentInfo4Mep>({entry});
    ns1__qnNimbrelTypeData* tree =
        Tree(p, {Enterprise(p, 3, "甲企业的名字比较长一些"), Enterprise(p, 5, "乙")},
             {Group(p, 5, {Big(p, "一个很长的大类名称放不进缓冲", {Small(p, 1, "一个很长的小类名称放不进缓冲"), Small(p, 2, "小二")})}),
              Group(p, 3, {Big(p, "柱", {Small(p, 4, "框架柱")})})});

    const std::vector<std::pair<const char*, std::function<void*()>>> converters = {
        {"rebar list", [&] { return (void*)CRbrSearchNimbrelCmd::ConvertResult(rebar); }},
        {"installation list", [&] { return (void*)CMepSearchNimbrelCmd::ConvertResult(mep); }},
        {"category tree", [&] { return (void*)ConvertTypeData(tree); }},
    };
    for (const auto& c : converters) {
        SCOPED_TRACE(c.first);
        // void* deletes nothing; each converter's own type is deleted below.
        auto run = [&]() -> void* {
            void* r = c.second();
            if (c.first[0] == 'c')
                delete static_cast<std::vector<CorpInfo>*>(r);
            else
                delete static_cast<SEARCH_COMP_RES*>(r);
            return nullptr;
        };
        long long failures = 0;
        std::vector<long long> leaks;
        for (long long n = 0;; ++n) {
            long long leaked = 0;
            bool failed = ConvertFailingAt(n, [&] { return static_cast<char*>(run()); }, leaked);
            if (leaked)
                leaks.push_back(n);
            if (!failed)
                break;
            ++failures;
            ASSERT_LT(n, 100000) << "the conversion never got through";
        }
        EXPECT_GT(failures, 3);
        EXPECT_TRUE(leaks.empty()) << "left blocks behind when allocation " << leaks.front() << " failed ("
                                   << leaks.size() << " of " << failures << " failure points)";
    }
}

namespace {

// A text of n bytes of one ASCII letter.
std::string Filler(size_t n) { return std::string(n, 'u'); }

}  // namespace

// A reference lets one text or record stand many times in an answer; what
// the converters build from it is bounded by the answer's size.
TEST(WsConverterBound, ReferenceFanOutFailsWholeAndKeepsNothing) {
    Pool p;
    // 2,000 addresses that are all one 100 KiB text (an answer of 159 KB).
    char* url = p.Raw(Filler(100 * 1024));
    auto* file = p.New<ns1__qnFileSimpleInfo>();
    file->__sizedownloadURLList = 2000;
    file->downloadURLList = p.Array(std::vector<char*>(2000, url));
    auto* c = Component<ns1__qnNimbrelInfo>(p, "E", 1);
    c->componentFileInfo = file;
    auto* one = p.New<ns1__qnNimbrelResult>();
    one->__sizecomponentInfoList = 1;
    one->componentInfoList = p.Array<ns1__qnNimbrelInfo>({c});
    // 20,000 entries that are all one record with a 10 KB title (611 KB).
    auto* big = Component<ns1__qnNimbrelInfo>(p, "E", 2);
    big->title = p.Raw(Filler(10 * 1024));
    auto* many = p.New<ns1__qnNimbrelResult>();
    many->__sizecomponentInfoList = 20000;
    many->componentInfoList = p.Array(std::vector<ns1__qnNimbrelInfo*>(20000, big));

    const struct {
        const char* name;
        ns1__qnNimbrelResult* answer;
        size_t answerBytes;
    } cases[] = {{"2,000 addresses of one text", one, 159 * 1000}, {"20,000 entries of one record", many, 611 * 1000}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        long long before = alloc::g_live;
        EXPECT_THROW(CRbrSearchNimbrelCmd::ConvertResult(k.answer, ConversionBudget(k.answerBytes)),
                     ConversionBoundError);
        EXPECT_EQ(alloc::g_live, before);
        // Without references the same answer bytes hold far less; the same
        // records converted one by one stay well within the bound.
        std::unique_ptr<SEARCH_COMP_RES> unbounded(CRbrSearchNimbrelCmd::ConvertResult(k.answer, (size_t)-1));
        ASSERT_NE(unbounded, nullptr);
    }
    // A page of ordinary records fits in a bound of a fraction of its bytes.
    Pool q;
    ns1__qnNimbrelResult* page = FullRebarPage(q, 200);
    std::unique_ptr<SEARCH_COMP_RES> res(CRbrSearchNimbrelCmd::ConvertResult(page, ConversionBudget(0) + 200 * 1000));
    ASSERT_NE(res, nullptr);
    EXPECT_EQ(res->compList.size(), 200u);
    EXPECT_EQ(ConversionBudget(1000), 8000u + (4u << 20));
}

TEST(WsConverterBound, CategoryTreeFanOutIsBoundedToo) {
    Pool p;
    auto* group = Group(p, 1, {Big(p, "大类", {Small(p, 1, "小类")})});
    group->QNComponentBigTypeInfoList[0]->bigTypeInfo->typeName = p.Raw(Filler(10 * 1024));
    ns1__qnNimbrelTypeData* tree = Tree(p, {Enterprise(p, 1, "E")}, std::vector<ns1__qnCorpCompBigTypeInfo*>(20000, group));
    long long before = alloc::g_live;
    EXPECT_THROW(ConvertTypeData(tree, ConversionBudget(600 * 1000)), ConversionBoundError);
    EXPECT_EQ(alloc::g_live, before);
}

namespace {

// n enterprises and n groups, the groups in the reverse order, so that a
// search from the front of the list passes half of it on average.
ns1__qnNimbrelTypeData* WideTree(Pool& p, int n) {
    std::vector<ns1__qnEnterpriseInfo*> corps;
    std::vector<ns1__qnCorpCompBigTypeInfo*> groups;
    ns1__qnComponentBigTypeInfo* big = Big(p, "梁", {});
    for (int i = 0; i < n; ++i) {
        auto* e = p.New<ns1__qnEnterpriseInfo>();
        e->enterpriseId = p.I(i);
        corps.push_back(e);
    }
    for (int i = n - 1; i >= 0; --i) {
        auto* g = p.New<ns1__qnCorpCompBigTypeInfo>();
        g->enterpriseId = p.I(i);
        g->__sizeQNComponentBigTypeInfoList = 1;
        g->QNComponentBigTypeInfoList = p.Array<ns1__qnComponentBigTypeInfo>({big});
        groups.push_back(g);
    }
    return Tree(p, corps, groups);
}

// The thread's own processor time for `reps` conversions: unlike the
// clock, it does not grow while the thread waits for a processor on a
// loaded machine. Best of three.
double CpuSeconds(ns1__qnNimbrelTypeData* tree, size_t expected, int reps) {
    auto cpu = [] {
        FILETIME created, exited, kernel, user;
        GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user);
        auto ticks = [](const FILETIME& f) { return (uint64_t(f.dwHighDateTime) << 32) | f.dwLowDateTime; };
        return (ticks(kernel) + ticks(user)) / 1e7;
    };
    double best = 1e9;
    for (int round = 0; round < 3; ++round) {
        double start = cpu();
        for (int i = 0; i < reps; ++i) {
            std::unique_ptr<std::vector<CorpInfo>> corps(ConvertTypeData(tree));
            EXPECT_EQ(corps->size(), expected);
            EXPECT_EQ(corps->back().bigTypes.size(), 1u);
        }
        best = std::min(best, cpu() - start);
    }
    return best;
}

}  // namespace

// Ten times the enterprises and groups take about ten times as long, not a
// hundred: the groups find their enterprise without a search of the list.
// The small tree is converted ten times, so both sides do the same work if
// the lookup is linear; a search of the list makes the large side ten times
// dearer again.
TEST(WsConvertTypeData, GroupLookupGrowsLinearly) {
    Pool small, large;
    ns1__qnNimbrelTypeData* tenThousand = WideTree(small, 10000);
    ns1__qnNimbrelTypeData* hundredThousand = WideTree(large, 100000);
    double t10k = CpuSeconds(tenThousand, 10000, 10);
    double t100k = CpuSeconds(hundredThousand, 100000, 1);
    printf("category tree, processor time: 10 x (10,000 x 10,000) %.1f ms, 100,000 x 100,000 %.1f ms\n",
           t10k * 1000, t100k * 1000);
    // Linear gives about 1 (more with cache effects), quadratic about 10.
    EXPECT_LT(t100k, 4 * std::max(t10k, 0.02));
}
