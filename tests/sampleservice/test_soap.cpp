// The six operations over plain HTTP: filters, paging, sorting and the
// enterprise id reach the catalogue; records, faults and scenarios look as
// the module expects. Requests are written by hand, as the module's client
// sends them; texts are UTF-8 (u8 literals) as on the wire.
#include "catalogue.h"
#include "query.h"
#include "service_fixture.h"
#include "soap_text.h"
#include "test_util.h"
#include <atomic>
#include <optional>
#include <set>
#include <thread>

using namespace soaptext;

// Storage for the fixture's static pointer. It starts null, and this file never assigns it.
sampleservice::SampleService* RunningService::service_ = nullptr;

namespace {

// The catalogue the tests compare against. It is loaded on the first call and shared by the later
// ones, so expected values come from the sample data and not from literals. The initialising
// lambda returns a value, which rules out ASSERT: a failed load is recorded with its error text
// and the tests go on with whatever was loaded.
const sample::Catalogue& Data() {
    static sample::Catalogue* c = [] {
        auto* cat = new sample::Catalogue;
        std::string error;
        EXPECT_TRUE(cat->Load(testutil::ExeFolder() + "NimbrelSampleData\\", error)) << error;
        return cat;
    }();
    return *c;
}

// Searches both editions for a file id. The result points into the shared catalogue and is null
// when no component has the id, so callers assert on it before they read through it.
const sample::Component* Find(int fileId) {
    for (const sample::Component& c : Data().Components())
        if (c.fileId == fileId) return &c;
    return nullptr;
}

using OptText = std::optional<std::string>;
using OptInt = std::optional<int>;

// Keeps absent and empty apart: nullopt writes nothing, while an empty string writes
// <title></title>. The text is put in unescaped, so a value holding & or < would break the
// request.
std::string El(const char* tag, const OptText& v) { return v ? "<" + std::string(tag) + ">" + *v + "</" + tag + ">" : ""; }
// Numbers take the same path as text: a page of 2 becomes <page>2</page> and nullopt leaves the
// element out. The explicit OptText selects the string overload.
std::string El(const char* tag, const OptInt& v) { return v ? El(tag, OptText(std::to_string(*v))) : ""; }

// One list request in two forms: Body() is what goes over the wire, Query() is the same question
// put directly to the catalogue code. A field added to one must be added to the other, or the
// comparison of the two answers loses its meaning. By default the texts are sent as empty
// elements, not left out.
struct ListRequest {
    std::string op = "getQNNimbrelInfoList";
    OptText bigTypeName = std::string(), smallTypeName = std::string(), title = std::string();
    OptText majorName = std::string(), company = std::string(), productModel = std::string();  // installation
    OptInt page = 1, pageSize = 20;
    OptText sortField = std::string(), sortType = std::string("asc");
    OptInt enterpriseId = -1;

    // Tells the editions apart by the operation name: both installation operations contain "Mep",
    // the two rebar ones do not.
    bool Mep() const { return op.find("Mep") != std::string::npos; }
    std::string Body() const {
        // Installation operations send six texts in arg0, rebar ones three. A majorName, company
        // or productModel set on a rebar request is therefore not sent.
        std::string arg0 = Mep() ? El("bigTypeName", bigTypeName) + El("company", company) + El("majorName", majorName) +
                                       El("productModel", productModel) + El("smallTypeName", smallTypeName) +
                                       El("title", title)
                                 : El("bigTypeName", bigTypeName) + El("smallTypeName", smallTypeName) + El("title", title);
        return "<ns1:" + op + "><arg0>" + arg0 + "</arg0><arg1>" + El("page", page) + El("pageSize", pageSize) +
               El("sortField", sortField) + El("sortType", sortType) + "</arg1>" + El("arg2", enterpriseId) + "</ns1:" +
               op + ">";
    }
    // Builds the query that should give the same rows as Body(). Optional fields are copied as
    // they are, so an element left out of the request is also unset here.
    sample::ListQuery Query() const {
        sample::ListQuery q;
        q.edition = Mep() ? sample::kEditionInstallation : sample::kEditionRebar;
        q.bigTypeName = bigTypeName;
        q.smallTypeName = smallTypeName;
        q.title = title;
        // Body() leaves these three out for rebar, so the query has to leave them unset as well.
        if (Mep()) {
            q.majorName = majorName;
            q.company = company;
            q.productModel = productModel;
        }
        q.page = page;
        q.pageSize = pageSize;
        q.sortField = sortField;
        q.sortType = sortType;
        q.enterpriseId = enterpriseId;
        return q;
    }
};

struct Answer {
    int status = 0;
    std::string headers, body;
};

// Value of a response header, or an empty string when it is missing. The name is matched
// case-sensitively.
std::string Header(const std::string& headers, const std::string& name) {
    size_t at = headers.find(name + ": ");
    if (at == std::string::npos) return std::string();
    size_t end = headers.find("\r\n", at);
    // Cuts between the ": " and the line end. For "Content-Encoding: gzip" at offset 0 the name
    // has 16 characters, so the value starts at 18; with the line end at 22 the length is 22 - 0 -
    // 16 - 2 = 4. A last header without a line end runs to the end of the text.
    return headers.substr(at + name.size() + 2, end == std::string::npos ? std::string::npos : end - at - name.size() - 2);
}

// File ids of the rows in the order sent. The two editions name their row element differently, so
// both names are read and callers need not know which edition answered.
std::vector<int> RowIds(const std::string& body) {
    std::vector<int> ids;
    for (const std::string& row : All(body, "componentInfoList")) ids.push_back(atoi(First(row, "componentFileId").c_str()));
    for (const std::string& row : All(body, "componentInfoV2List")) ids.push_back(atoi(First(row, "componentFileId").c_str()));
    return ids;
}

}

class Soap : public RunningService {
protected:
    Answer Call(const std::string& body, const std::string& extraHeaders = std::string()) {
        Answer a;
        // EXPECT, because a function that returns a value cannot use ASSERT. After a failed
        // exchange the test continues, which is why callers assert the status before they look at
        // the body.
        EXPECT_TRUE(Exchange(Post(Envelope(body), "/vornapp/webservice/nimbrel/QNNimbrelWithEnterprise", extraHeaders),
                             a.status, a.headers, a.body));
        return a;
    }
    Answer Call(const ListRequest& r) { return Call(r.Body()); }
};

// Sends 28 requests, eight for each rebar operation and six for each installation one, and runs
// the same query locally. Row ids, their order and the amount must agree.
TEST_F(Soap, ListQueriesOfBothEditionsFollowEveryRequestField) {
    std::vector<ListRequest> table;
    // Starts from a fresh default request for each entry, so an entry shows just the fields in
    // which it differs and nothing carries over from the one before.
    auto add = [&](const char* op, auto set) {
        ListRequest r;
        r.op = op;
        set(r);
        table.push_back(r);
    };
    for (const char* op : {"getQNNimbrelInfoList", "getQNNimbrelInfoList4Advanced"}) {
        add(op, [](ListRequest&) {});
        add(op, [](ListRequest& r) { r.enterpriseId = 1; r.bigTypeName = u8"梁"; });
        add(op, [](ListRequest& r) { r.enterpriseId = 1; r.bigTypeName = u8"梁"; r.smallTypeName = u8"框架梁"; });
        add(op, [](ListRequest& r) { r.enterpriseId = 3; });
        // Second page at two rows a page, so the third and fourth match are expected.
        add(op, [](ListRequest& r) { r.enterpriseId = 0; r.title = u8"框架"; r.pageSize = 2; r.page = 2; });
        add(op, [](ListRequest& r) { r.sortField = "componentCoding"; r.sortType = "desc"; r.pageSize = 7; r.page = 3; });
        // Leaves both paging elements out of the request, which is different from sending the
        // defaults 1 and 20.
        add(op, [](ListRequest& r) { r.sortField = "title"; r.page = std::nullopt; r.pageSize = std::nullopt; });
        // arg0 ends up empty and arg2 is missing; what remains is the paging and the sort fields.
        add(op, [](ListRequest& r) { r.bigTypeName = std::nullopt; r.smallTypeName = std::nullopt; r.title = std::nullopt; r.enterpriseId = std::nullopt; });
    }
    for (const char* op : {"getQNNimbrelInfoList4Mep", "getQNNimbrelInfoListAdvance4Mep"}) {
        add(op, [](ListRequest&) {});
        add(op, [](ListRequest& r) { r.majorName = u8"给排水"; r.enterpriseId = 1; });
        add(op, [](ListRequest& r) { r.company = u8"管业"; r.sortField = "productModel"; });
        add(op, [](ListRequest& r) { r.productModel = "DN100"; r.sortField = "smallTypeName"; r.sortType = "desc"; });
        add(op, [](ListRequest& r) { r.enterpriseId = 4; r.bigTypeName = u8"设备"; r.smallTypeName = u8"水泵"; });
        add(op, [](ListRequest& r) { r.pageSize = 2; r.page = 2; r.title = "led"; });
    }
    for (const ListRequest& r : table) {
        // Adds the request text to a failure message, which is how a failing table entry is
        // recognised.
        SCOPED_TRACE(r.Body());
        sample::ListAnswer expected;
        // An entry must be a query that finds something. One without matches belongs in the fault
        // test below.
        ASSERT_EQ(sample::RunListQuery(Data(), r.Query(), expected), sample::QueryOutcome::Ok);
        Answer a = Call(r);
        ASSERT_EQ(a.status, 200);
        std::string ret = First(a.body, "return");
        EXPECT_TRUE(Has(a.body, "ns1:" + r.op + "Response"));
        EXPECT_EQ(First(ret, "amount"), std::to_string(expected.amount));
        std::vector<int> ids;
        for (const sample::Component* c : expected.rows) ids.push_back(c->fileId);
        EXPECT_EQ(RowIds(ret), ids);
        // Two empty lists would also be equal, so an entry that returns no rows has to fail here.
        EXPECT_FALSE(ids.empty());
    }
}

// Looks at what the returned records say instead of comparing them with RunListQuery, so a filter
// mistake that both sides of the previous test share would still show.
TEST_F(Soap, FiltersKeepOnlyMatchingRecordsOfTheEdition) {
    ListRequest r;
    r.enterpriseId = 1;
    r.bigTypeName = u8"柱";
    // Large enough to bring the matches back on one page, so that the amount can be compared with
    // the number of rows at the end.
    r.pageSize = 100;
    Answer a = Call(r);
    ASSERT_EQ(a.status, 200);
    std::vector<std::string> rows = All(a.body, "componentInfoList");
    // Without rows the loop below would check nothing and still pass.
    ASSERT_FALSE(rows.empty());
    for (const std::string& row : rows) {
        EXPECT_EQ(First(row, "bigTypeName"), u8"柱");
        EXPECT_EQ(First(row, "enterpriseName"), u8"夸恩标准构件库");
        EXPECT_TRUE(Has(row, "componentCoding"));
        // Company and model belong to installation records. A rebar row must not carry even an
        // empty element for them.
        EXPECT_FALSE(Has(row, "company"));
        EXPECT_FALSE(Has(row, "productModel"));
    }
    EXPECT_EQ(First(a.body, "amount"), std::to_string(rows.size()));

    ListRequest m;
    m.op = "getQNNimbrelInfoList4Mep";
    m.majorName = u8"暖通";
    m.pageSize = 100;
    a = Call(m);
    ASSERT_EQ(a.status, 200);
    rows = All(a.body, "componentInfoV2List");
    ASSERT_FALSE(rows.empty());
    for (const std::string& row : rows) {
        const sample::Component* c = Find(atoi(First(row, "componentFileId").c_str()));
        ASSERT_TRUE(c);
        EXPECT_EQ(c->edition, "mep");
        // A component without a major passes the filter too, so both cases are accepted for a
        // request that names 暖通.
        EXPECT_TRUE(c->major.empty() || c->major == u8"暖通");
        // The reverse of the rebar check: the coding appears in rebar rows and not in installation
        // rows.
        EXPECT_FALSE(Has(row, "componentCoding"));
        EXPECT_EQ(First(row, "company"), c->company);
        EXPECT_EQ(First(row, "productModel"), c->productModel);
    }
}

TEST_F(Soap, SortingAscendingAndDescendingByTitle) {
    ListRequest r;
    r.sortField = "title";
    r.pageSize = 100;
    // Holds r by reference and changes just its sort type, so both calls ask for the same rows in
    // opposite order.
    auto titles = [&](const char* type) {
        r.sortType = type;
        std::vector<std::string> out;
        for (const std::string& row : All(Call(r).body, "componentInfoList")) out.push_back(First(row, "title"));
        return out;
    };
    std::vector<std::string> up = titles("asc"), down = titles("desc");
    // The default page holds 20 rows, so more than 20 shows that the page size sent was used. It
    // also gives the order checks enough rows to mean something.
    ASSERT_GT(up.size(), 20u);
    // Compares bytes. For UTF-8 that is code point order, not a dictionary order of the Chinese
    // titles.
    EXPECT_TRUE(std::is_sorted(up.begin(), up.end()));
    // A descending list read backwards must ascend. Equal titles may stand in either order, so the
    // list is not required to be the exact reverse of the ascending one.
    EXPECT_TRUE(std::is_sorted(down.rbegin(), down.rend()));
}

// Finds the catalogue component for each row by its file id and compares the two field by field.
// The rebar components listed must have a file in the catalogue, since c->file is read without a
// check.
TEST_F(Soap, RecordsCarryTheCatalogueTextsFilesAndAuthors) {
    ListRequest r;
    r.pageSize = 100;
    Answer a = Call(r);
    ASSERT_EQ(a.status, 200);
    // Count how often the special cases turn up. The checks after the loop fail if the sample data
    // no longer contains them, because the comparisons would then pass without having tested them.
    int absentAuthor = 0, emptyAuthor = 0, selfSummary = 0;
    for (const std::string& row : All(a.body, "componentInfoList")) {
        const sample::Component* c = Find(atoi(First(row, "componentFileId").c_str()));
        ASSERT_TRUE(c);
        bool hasAuthor = false;
        // The text alone cannot tell a missing author from an empty one, so the flag reports
        // whether the element was there.
        std::string author = First(row, "author", &hasAuthor);
        EXPECT_EQ(hasAuthor, c->author.has_value()) << c->fileId;
        if (c->author) EXPECT_EQ(author, *c->author);
        absentAuthor += !hasAuthor;
        emptyAuthor += hasAuthor && author.empty();
        // Titles may hold characters that XML escapes, so the title is unescaped before it is
        // compared.
        EXPECT_EQ(Unescape(First(row, "title")), c->title);
        EXPECT_EQ(First(row, "componentCoding"), c->coding);
        EXPECT_EQ(First(row, "version"), c->version);
        EXPECT_EQ(First(row, "smallTypeName"), c->smallTypeName);
        std::string file = First(row, "componentFileInfo");
        EXPECT_EQ(First(file, "md5"), c->file->md5);
        EXPECT_EQ(First(file, "size"), std::to_string(c->file->size));
        EXPECT_EQ(First(file, "alias"), c->file->alias);
        EXPECT_EQ(All(file, "downloadURLList").size(), 1u);
        EXPECT_EQ(Has(row, "componentSummaryInfo"), c->summary.has_value());
        EXPECT_EQ(Has(row, "componentPictureInfo"), c->picture.has_value());
        // A summary with the component file's own md5 is the same content, so both blocks must
        // announce the same size.
        if (c->summary && c->summary->md5 == c->file->md5) {
            ++selfSummary;
            EXPECT_EQ(First(First(row, "componentSummaryInfo"), "size"), First(file, "size"));
        }
    }
    EXPECT_GT(absentAuthor, 0);
    EXPECT_GT(emptyAuthor, 0);
    EXPECT_GT(selfSummary, 0);
}

// Follows the addresses given in three records and checks that the bytes served have the md5 and
// size announced beside them.
TEST_F(Soap, DownloadAddressesServeTheAnnouncedBytes) {
    ListRequest r;
    r.op = "getQNNimbrelInfoList4Mep";
    r.pageSize = 3;
    Answer a = Call(r);
    ASSERT_EQ(a.status, 200);
    int checked = 0;
    for (const std::string& row : All(a.body, "componentInfoV2List")) {
        for (const char* which : {"componentFileInfo", "componentPictureInfo", "componentSummaryInfo"}) {
            std::string info = First(row, which);
            // A record may lack a picture or a summary; a block that is not there is skipped.
            if (info.empty()) continue;
            std::string url = First(info, "downloadURLList");
            std::string prefix = Service().HostAddress();
            // Get() is given a path without the host. The address must start with the host
            // address, or the substr below would cut in the wrong place.
            ASSERT_EQ(url.compare(0, prefix.size(), prefix), 0) << url;
            int status = 0;
            std::string body;
            ASSERT_TRUE(Service().Get(url.substr(prefix.size()), status, body));
            EXPECT_EQ(status, 200);
            EXPECT_EQ(sample::Md5Hex(body), First(info, "md5"));
            EXPECT_EQ(std::to_string(body.size()), First(info, "size"));
            ++checked;
        }
    }
    // Three rows have at most nine files between them. Component files alone would make three, so
    // six means that pictures or summaries were fetched as well.
    EXPECT_GE(checked, 6);
}

// Compares the rebar tree level by level and by position, so order counts as well as content. At
// each level the sizes are asserted first, which keeps the indexes into the local tree in range.
TEST_F(Soap, CategoryTreesOfBothEditions) {
    Answer a = Call("<ns1:getQNNimbrelTypeData/>");
    ASSERT_EQ(a.status, 200);
    sample::TypeTree tree = sample::BuildTypeTree(Data(), sample::kEditionRebar, std::nullopt);
    std::vector<std::string> ents = All(a.body, "QNEnterpriseInfoList");
    ASSERT_EQ(ents.size(), tree.enterprises.size());
    for (size_t i = 0; i < ents.size(); ++i) {
        EXPECT_EQ(First(ents[i], "enterpriseId"), std::to_string(tree.enterprises[i]->id));
        EXPECT_EQ(First(ents[i], "enterpriseName"), tree.enterprises[i]->name);
    }
    std::vector<std::string> groups = All(a.body, "QNCorpCompBigTypeInfoList");
    ASSERT_EQ(groups.size(), tree.groups.size());
    for (size_t g = 0; g < groups.size(); ++g) {
        std::vector<std::string> bigs = All(groups[g], "QNComponentBigTypeInfoList");
        ASSERT_EQ(bigs.size(), tree.groups[g].bigTypes.size());
        for (size_t b = 0; b < bigs.size(); ++b) {
            const sample::TreeBigType& big = tree.groups[g].bigTypes[b];
            // The small types lie inside the same element, so name and code are read from the big
            // type's own node, where a small type's name cannot be picked up instead.
            std::string node = First(bigs[b], "bigTypeInfo");
            EXPECT_EQ(First(node, "typeName"), big.type->name);
            EXPECT_EQ(First(node, "typeCoding"), big.type->code);
            std::vector<std::string> smalls = All(bigs[b], "QNComponentSmallTypeInfoList");
            ASSERT_EQ(smalls.size(), big.smallTypes.size());
            for (size_t s = 0; s < smalls.size(); ++s)
                EXPECT_EQ(First(smalls[s], "amount"), std::to_string(big.smallTypes[s].amount));
        }
    }

    // The installation tree counts by the major sent.
    Answer all = Call("<ns1:getQNNimbrelTypeData4Mep><arg0></arg0></ns1:getQNNimbrelTypeData4Mep>");
    Answer hvac = Call(std::string("<ns1:getQNNimbrelTypeData4Mep><arg0>") + u8"暖通" + "</arg0></ns1:getQNNimbrelTypeData4Mep>");
    ASSERT_EQ(all.status, 200);
    ASSERT_EQ(hvac.status, 200);
    // Adds up the amounts of the small types over the whole answer.
    auto sum = [](const std::string& body) {
        int n = 0;
        for (const std::string& s : All(body, "smallTypeInfo")) n += atoi(First(s, "amount").c_str());
        return n;
    };
    // With an empty major the amounts must add up to the number of installation components. A
    // component left out or counted twice would show here.
    EXPECT_EQ(sum(all.body), (int)std::count_if(Data().Components().begin(), Data().Components().end(),
                                                 [](const sample::Component& c) { return c.edition == "mep"; }));
    // Naming a major must drop some components but not all of them; either extreme would mean that
    // the argument was ignored or matched nothing.
    EXPECT_LT(sum(hvac.body), sum(all.body));
    EXPECT_GT(sum(hvac.body), 0);
    EXPECT_EQ(First(hvac.body, "QNEnterpriseInfoList").empty(), false);
}

// A SOAP fault travels with HTTP status 500. Its faultstring joins code, scope, name and message
// with "&&", which is escaped in XML, so it is unescaped before comparing.
TEST_F(Soap, NotFoundAndRefusedSortAnswerWithTheModulesFaultForm) {
    ListRequest r;
    r.title = u8"根本没有这个构件";
    Answer a = Call(r);
    EXPECT_EQ(a.status, 500);
    EXPECT_EQ(First(a.body, "faultcode"), "SOAP-ENV:Server");
    EXPECT_EQ(Unescape(First(a.body, "faultstring")), u8"QNInfoTip::1005&&Common?&&NotFound&&没有找到符合条件的构件！");

    r = ListRequest();
    r.enterpriseId = 5;  // an enterprise without components
    // rfind with position 0 succeeds only if the text starts with the prefix. The code is checked
    // and the message after it is left open.
    EXPECT_EQ(Unescape(First(Call(r).body, "faultstring")).rfind("QNInfoTip::1005&&", 0), 0u);

    r = ListRequest();
    // A sort field that is not a plain field name must be refused with code 1006, neither ignored
    // nor answered as "not found".
    r.sortField = "author ; drop";
    a = Call(r);
    EXPECT_EQ(a.status, 500);
    EXPECT_EQ(Unescape(First(a.body, "faultstring")).rfind("QNInfoTip::1006&&Common?&&InvalidParam&&", 0), 0u);
}

// Sets scenarios on three operations before the first request, then shows that each one affects
// its own operation and ends after the number of requests given.
TEST_F(Soap, FaultScenarios) {
    ASSERT_TRUE(Service().SetScenario(sampleservice::kGetInfoList, "session", 2));
    // Here the test supplies the fault text, and the same text must come back in the faultstring
    // at the end.
    ASSERT_TRUE(Service().SetScenario(sampleservice::kGetTypeData, "fault", 1, 0, "QNInfoTip::1007&&Common?&&Busy&&服务器忙"));
    ASSERT_TRUE(Service().SetScenario(sampleservice::kGetInfoList4Mep, "notfound"));
    ListRequest r;
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(Unescape(First(Call(r).body, "faultstring")), u8"QNInfoTip::1002&&Common?&&SessionError&&会话已失效，请重新登录！");
    EXPECT_EQ(Call(r).status, 200) << "two requests only";
    r.op = "getQNNimbrelInfoListAdvance4Mep";
    EXPECT_EQ(Call(r).status, 200) << "another operation is not touched";
    r.op = "getQNNimbrelInfoList4Mep";
    EXPECT_EQ(Unescape(First(Call(r).body, "faultstring")).rfind("QNInfoTip::1005&&", 0), 0u);
    EXPECT_EQ(Unescape(First(Call("<ns1:getQNNimbrelTypeData/>").body, "faultstring")),
              u8"QNInfoTip::1007&&Common?&&Busy&&服务器忙");
}

TEST_F(Soap, TransportScenarios) {
    ListRequest r;
    // The undisturbed answer. The gzip and chunked answers must be identical to it, byte for byte,
    // once decoded.
    Answer plain = Call(r);
    ASSERT_EQ(plain.status, 200);

    // Each scenario is set just before the call it is meant for, so the order of these blocks
    // matters, also for the log positions checked at the end.
    ASSERT_TRUE(Service().SetScenario(sampleservice::kAnyOperation, "gzip"));
    Answer gz = Call(r.Body(), "Accept-Encoding: gzip,deflate\r\n");
    EXPECT_EQ(Header(gz.headers, "Content-Encoding"), "gzip");
    std::string xml;
    ASSERT_TRUE(Gunzip(gz.body, xml));
    EXPECT_EQ(xml, plain.body);

    ASSERT_TRUE(Service().SetScenario(sampleservice::kGetInfoList, "chunked"));
    Answer ch = Call(r);
    EXPECT_EQ(Header(ch.headers, "Transfer-Encoding"), "chunked");
    ASSERT_TRUE(Dechunk(ch.body, xml));
    EXPECT_EQ(xml, plain.body);

    ASSERT_TRUE(Service().SetScenario(sampleservice::kGetInfoList, "http500"));
    Answer e = Call(r);
    EXPECT_EQ(e.status, 500);
    // A bare HTTP error without an envelope, unlike a SOAP fault, which has status 500 too.
    EXPECT_FALSE(Has(e.body, "SOAP-ENV:Envelope"));

    ASSERT_TRUE(Service().SetScenario(sampleservice::kGetInfoList, "truncate"));
    Answer t = Call(r);
    EXPECT_EQ(t.status, 200);
    // The header promises more bytes than arrive; that is how a client can notice the cut.
    EXPECT_LT(t.body.size(), (size_t)atoi(Header(t.headers, "Content-Length").c_str()));
    // The cut may fall before or inside the envelope. What must not be found is an envelope that
    // is also closed.
    EXPECT_FALSE(Has(t.body, "SOAP-ENV:Envelope") && t.body.find("</SOAP-ENV:Envelope>") != std::string::npos);

    ASSERT_TRUE(Service().SetScenario(sampleservice::kGetInfoList, "close"));
    std::string response;
    // Calls HttpExchange directly, because Call() expects the exchange to succeed and would report
    // the closed connection as a failure.
    EXPECT_FALSE(sampleservice::HttpExchange(Service().Port(), Post(Envelope(r.Body())), response));

    auto log = Service().ReadLog(sampleservice::kGetInfoList);
    // The plain call and the five scenarios make six entries, so gzip is at index 1 and close at
    // index 5. The request that got no answer is logged too.
    ASSERT_EQ(log.size(), 6u);
    EXPECT_EQ(log[1].Get("scenario"), "gzip");
    EXPECT_EQ(log[5].Get("scenario"), "close");
}

// The largest and the emptiest answers the module has to cope with, produced by scenarios and not
// by the catalogue.
TEST_F(Soap, BigAndEmptyAnswers) {
    ASSERT_TRUE(Service().SetScenario(sampleservice::kGetInfoListAdvance4Mep, "rows2000"));
    ListRequest r;
    r.op = "getQNNimbrelInfoListAdvance4Mep";
    Answer big = Call(r);
    ASSERT_EQ(big.status, 200);
    std::vector<int> ids = RowIds(big.body);
    // The request still asks for 20 rows; the scenario overrides that. The set below shows that no
    // id is repeated.
    EXPECT_EQ(ids.size(), 2000u);
    EXPECT_EQ(std::set<int>(ids.begin(), ids.end()).size(), 2000u);
    EXPECT_EQ(First(big.body, "amount"), "2000");

    ASSERT_TRUE(Service().SetScenario(sampleservice::kGetInfoList, "emptylist"));
    Answer empty = Call(ListRequest());
    ASSERT_EQ(empty.status, 200);
    // An empty list is a normal answer with status 200 and amount 0, unlike a search without
    // matches, which is answered with fault 1005.
    EXPECT_EQ(First(empty.body, "amount"), "0");
    EXPECT_TRUE(RowIds(empty.body).empty());

    ASSERT_TRUE(Service().SetScenario(sampleservice::kGetTypeData4Mep, "emptytree"));
    Answer tree = Call("<ns1:getQNNimbrelTypeData4Mep><arg0/></ns1:getQNNimbrelTypeData4Mep>");
    ASSERT_EQ(tree.status, 200);
    // The return element stays even when the tree has nothing in it.
    EXPECT_TRUE(Has(tree.body, "return"));
    EXPECT_FALSE(Has(tree.body, "QNEnterpriseInfoList"));
}

// Makes four calls and reads them back from the log in the order sent, checking that absent, empty
// and filled fields remain distinguishable.
TEST_F(Soap, LogHoldsEveryRequestFieldAsSent) {
    ListRequest r;
    r.title = u8"框架";
    r.sortField = std::nullopt;
    r.enterpriseId = 1;
    Call(r);
    ListRequest m;
    m.op = "getQNNimbrelInfoListAdvance4Mep";
    m.company = u8"东方管业";
    Call(m);
    Call(std::string("<ns1:getQNNimbrelTypeData4Mep><arg0>") + u8"给排水" + "</arg0></ns1:getQNNimbrelTypeData4Mep>");
    Call("<ns1:getQNNimbrelTypeData/>");

    auto log = Service().ReadLog("soap");
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[0].op, "getQNNimbrelInfoList");
    // A plain literal, although the request was sent as u8. The comparison holds only if this
    // source is compiled with the matching execution character set.
    EXPECT_EQ(log[0].Get("arg0.title"), "框架") << "texts come back in the ANSI code page";
    // Sent as an empty element, so it must be present with an empty value.
    EXPECT_TRUE(log[0].Has("arg0.bigTypeName"));
    EXPECT_EQ(log[0].Get("arg0.bigTypeName"), "");
    EXPECT_FALSE(log[0].Has("arg0.productId"));
    // Was nullopt in the request, so it must be missing from the log and not just empty.
    EXPECT_FALSE(log[0].Has("arg1.sortField"));
    EXPECT_EQ(log[0].Get("arg1.sortType"), "asc");
    EXPECT_EQ(log[0].Get("arg1.page"), "1");
    EXPECT_EQ(log[0].Get("arg1.pageSize"), "20");
    EXPECT_EQ(log[0].Get("arg2"), "1");
    // The header's value is a pair of quotation marks, not an empty string.
    EXPECT_EQ(log[0].Get("header.SOAPAction"), "\"\"");
    EXPECT_EQ(log[0].Get("path"), sampleservice::kDefaultPath);
    EXPECT_EQ(log[1].op, "getQNNimbrelInfoListAdvance4Mep");
    EXPECT_EQ(log[1].Get("arg0.company"), "东方管业");
    // Left at their defaults, and therefore sent as empty elements that the log must show.
    for (const char* f : {"arg0.majorName", "arg0.productModel", "arg0.smallTypeName", "arg0.title", "arg0.bigTypeName"})
        EXPECT_TRUE(log[1].Has(f)) << f;
    EXPECT_EQ(log[1].Get("arg2"), "-1");
    EXPECT_EQ(log[2].op, "getQNNimbrelTypeData4Mep");
    EXPECT_EQ(log[2].Get("arg0"), "给排水");
    EXPECT_EQ(log[3].op, "getQNNimbrelTypeData");
    EXPECT_FALSE(log[3].Has("arg0"));
}

// The service path must match from a slash onwards. With no folder before it the answer is 200;
// another last name, or "/xwebservice", which merely ends in the same letters, gives 404.
TEST_F(Soap, AnyPathEndingInTheServicePathIsTheService) {
    int status = 0;
    std::string headers, body;
    ListRequest r;
    ASSERT_TRUE(Exchange(Post(Envelope(r.Body()), "/webservice/nimbrel/QNNimbrelWithEnterprise"), status, headers, body));
    EXPECT_EQ(status, 200);
    ASSERT_TRUE(Exchange(Post(Envelope(r.Body()), "/vornapp/webservice/nimbrel/Other"), status, headers, body));
    EXPECT_EQ(status, 404);
    ASSERT_TRUE(Exchange(Post(Envelope(r.Body()), "/xwebservice/nimbrel/QNNimbrelWithEnterprise"), status, headers, body));
    EXPECT_EQ(status, 404);
    ASSERT_TRUE(Exchange(Post("<not xml"), status, headers, body));
    // Malformed XML and an unknown operation must be refused, but the exact status is left open.
    EXPECT_GE(status, 400);
    ASSERT_TRUE(Exchange(Post(Envelope("<ns1:noSuchOperation/>")), status, headers, body));
    EXPECT_GE(status, 400);
}

TEST_F(Soap, ConnectionsAreServedConcurrently) {
    // A delayed answer does not hold up the others.
    ASSERT_TRUE(Service().SetScenario(sampleservice::kGetTypeData, "delay", 1, 5000));
    std::atomic<bool> slowDone{false};
    std::thread slow([&] {
        int status = 0;
        std::string headers, body;
        EXPECT_TRUE(Exchange(Post(Envelope("<ns1:getQNNimbrelTypeData/>")), status, headers, body));
        EXPECT_EQ(status, 200);
        slowDone = true;
    });
    // Wait until the slow request has been taken.
    for (int i = 0; i < 200 && Service().ReadLog(sampleservice::kGetTypeData).empty(); ++i) Sleep(20);
    std::vector<std::thread> quick;
    std::atomic<int> ok{0};
    for (int i = 0; i < 8; ++i) {
        // i is copied, because the loop changes it while the threads run. The rest is shared by
        // reference, which works because the threads are joined before those variables go out of
        // scope.
        quick.emplace_back([&, i] {
            ListRequest r;
            r.page = i + 1;
            r.pageSize = 5;
            int status = 0;
            std::string headers, body;
            if (Exchange(Post(Envelope(r.Body())), status, headers, body) && status == 200) ++ok;
        });
    }
    for (auto& t : quick) t.join();
    EXPECT_EQ(ok, 8);
    // Has to be read before slow.join(), since after the join the flag is set in either case.
    EXPECT_FALSE(slowDone) << "eight answers came while the delayed one was still waiting";
    slow.join();
    EXPECT_TRUE(slowDone);
}

// Of two addresses the first answers 404 and the second serves the file, so a client has to try
// the next one.
TEST_F(Soap, TwoAddressesOfWhichTheFirstFails) {
    ASSERT_TRUE(Service().SetScenario(sampleservice::kGetInfoList, "twourls"));
    ListRequest r;
    // One row, so the first componentFileInfo in the answer is the only one.
    r.pageSize = 1;
    Answer a = Call(r);
    ASSERT_EQ(a.status, 200);
    std::vector<std::string> urls = All(First(a.body, "componentFileInfo"), "downloadURLList");
    ASSERT_EQ(urls.size(), 2u);
    const std::string prefix = Service().HostAddress();
    int status = 0;
    std::string body;
    ASSERT_TRUE(Service().Get(urls[0].substr(prefix.size()), status, body));
    EXPECT_EQ(status, 404);
    ASSERT_TRUE(Service().Get(urls[1].substr(prefix.size()), status, body));
    EXPECT_EQ(status, 200);
    EXPECT_EQ(sample::Md5Hex(body), First(First(a.body, "componentFileInfo"), "md5"));
    // The same request again gets a single address, because the scenario has been used up.
    EXPECT_EQ(All(First(Call(r).body, "componentFileInfo"), "downloadURLList").size(), 1u) << "for one request only";
}
