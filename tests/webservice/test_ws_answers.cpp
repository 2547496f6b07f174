// Hand-written answers read through the proxy from a string stream (no
// network), as the runtime reads them.
#include "ws_test_util.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>

#include "NimbrelCommands.h"
#include "SoapHooks.h"

using namespace wstest;

namespace {

// The context is large: keep it on the heap.
struct Reader {
    std::unique_ptr<QNNimbrelWebServiceServiceSoapBindingProxy> proxy{new QNNimbrelWebServiceServiceSoapBindingProxy};
    std::istringstream stream;
    // Setting `is` makes gSOAP read from the stream rather than from a socket. The proxy keeps
    // only a raw pointer to the member, so a Reader has to stay where it was built: moved
    // elsewhere, its proxy would still point at the old object's stream.
    explicit Reader(const std::string& text) : stream(text) {
        InstallSoapHooks(proxy.get());
        proxy->is = &stream;
    }
};

// The content is pasted in as it stands, so it must be well-formed XML in the source file's own
// encoding; the conversion to UTF-8 is applied once, to the finished envelope. The response
// element carries the ns1 prefix, while return and its children are unqualified.
std::string ListAnswer(const std::string& returnContent) {
    return Utf8(Envelope("<ns1:getQNNimbrelInfoListResponse><return>" + returnContent +
                         "</return></ns1:getQNNimbrelInfoListResponse>"));
}

const char kEntry[] =
    "<componentInfoList><author>张工</author><bigTypeName>梁</bigTypeName><componentCoding>KL01</componentCoding>"
    "<componentFileId>7</componentFileId><enterpriseName>广联</enterpriseName><smallTypeName>框架梁</smallTypeName>"
    "<title>KL-1</title><version>4.6.0</version></componentInfoList>";

// The same eight values as kEntry in exactly reversed order, so ExpectEntry can check both. A
// difference between the two results can then only come from the order of the children.
const char kEntryReordered[] =
    "<componentInfoList><version>4.6.0</version><title>KL-1</title><smallTypeName>框架梁</smallTypeName>"
    "<enterpriseName>广联</enterpriseName><componentFileId>7</componentFileId><componentCoding>KL01</componentCoding>"
    "<bigTypeName>梁</bigTypeName><author>张工</author></componentInfoList>";

// Texts stay in UTF-8 inside the proxy's records, so non-ASCII expectations go through Utf8 first.
// A failed ASSERT leaves only this function; the calling check carries on after it.
void ExpectEntry(const ns1__qnNimbrelInfo* e) {
    ASSERT_NE(e, nullptr);
    ASSERT_NE(e->title, nullptr);
    EXPECT_STREQ(e->author, Utf8("张工").c_str());
    EXPECT_STREQ(e->bigTypeName, Utf8("梁").c_str());
    EXPECT_STREQ(e->componentCoding, "KL01");
    // Numbers in these records are pointers, null when the element did not come, so the pointer is
    // tested before it is read. The string comparisons need no such guard: EXPECT_STREQ reports a
    // null as a mismatch.
    ASSERT_NE(e->componentFileId, nullptr);
    EXPECT_EQ(*e->componentFileId, 7);
    EXPECT_STREQ(e->enterpriseName, Utf8("广联").c_str());
    EXPECT_STREQ(e->smallTypeName, Utf8("框架梁").c_str());
    EXPECT_STREQ(e->title, "KL-1");
    EXPECT_STREQ(e->version, "4.6.0");
}

// One row of the table: the text to read, the code the receive call must return, and a look at the
// record. A row that expects an error has nullptr for check, which makes an empty std::function
// that must not be called.
struct AnswerCase {
    const char* name;
    std::string text;
    int expectedCode;
    std::function<void(const ns1__getQNNimbrelInfoListResponse&)> check;
};

// The checks use ASSERT macros, which return from the enclosing function, so each lambda must
// return void. A fatal failure ends that one check and the loop goes on to the next row.
std::vector<AnswerCase> Cases() {
    return {
        {"children in the order of the type", ListAnswer(std::string("<amount>25</amount>") + kEntry), SOAP_OK,
         [](const ns1__getQNNimbrelInfoListResponse& r) {
             ASSERT_NE(r.return_, nullptr);
             // Amount is read as a number of its own and not derived from the list: here it is 25
             // while one entry follows.
             EXPECT_EQ(*r.return_->amount, 25);
             ASSERT_EQ(r.return_->__sizecomponentInfoList, 1);
             ExpectEntry(r.return_->componentInfoList[0]);
         }},
        {"children in another order", ListAnswer(std::string(kEntryReordered) + "<amount>25</amount>"), SOAP_OK,
         [](const ns1__getQNNimbrelInfoListResponse& r) {
             ASSERT_NE(r.return_, nullptr);
             EXPECT_EQ(*r.return_->amount, 25);
             // The entry comes before amount in this row, and inside the entry the fields run
             // backwards, so order is varied at two levels at once.
             ASSERT_EQ(r.return_->__sizecomponentInfoList, 1);
             ExpectEntry(r.return_->componentInfoList[0]);
         }},
        {"unknown children with and without content",
         ListAnswer(std::string("<extra>x<deep>y</deep></extra><amount>3</amount><other/>") + kEntry), SOAP_OK,
         [](const ns1__getQNNimbrelInfoListResponse& r) {
             ASSERT_NE(r.return_, nullptr);
             // The unknown extra element holds both text and a nested child, and it has to be
             // skipped as a whole. If the reader stopped at the inner closing tag, it would lose
             // its place and miss the 3 that follows.
             EXPECT_EQ(*r.return_->amount, 3);
             ASSERT_EQ(r.return_->__sizecomponentInfoList, 1);
             ExpectEntry(r.return_->componentInfoList[0]);
         }},
        {"unknown child that must be understood",
         ListAnswer("<amount>3</amount><extra SOAP-ENV:mustUnderstand=\"1\">x</extra>"), SOAP_MUSTUNDERSTAND, nullptr},
        {"two amounts: the first wins", ListAnswer("<amount>4</amount><amount>9</amount>"), SOAP_OK,
         [](const ns1__getQNNimbrelInfoListResponse& r) {
             ASSERT_NE(r.return_, nullptr);
             // The second amount raises no error and does not overwrite the first: 4 stays and 9
             // is passed over.
             EXPECT_EQ(*r.return_->amount, 4);
         }},
        {"three entries and a nil one, in document order",
         ListAnswer("<amount>4</amount><componentInfoList><title>a</title></componentInfoList>"
                    "<componentInfoList xsi:nil=\"true\"/><componentInfoList><title>b</title></componentInfoList>"
                    "<componentInfoList><title>c</title></componentInfoList>"),
         SOAP_OK,
         [](const ns1__getQNNimbrelInfoListResponse& r) {
             ASSERT_NE(r.return_, nullptr);
             // A nil entry still takes a slot. The input a, nil, b, c gives size 4 with a null
             // pointer at index 1, so code that walks this list has to test each pointer before
             // using it.
             ASSERT_EQ(r.return_->__sizecomponentInfoList, 4);
             EXPECT_STREQ(r.return_->componentInfoList[0]->title, "a");
             EXPECT_EQ(r.return_->componentInfoList[1], nullptr);
             EXPECT_STREQ(r.return_->componentInfoList[2]->title, "b");
             EXPECT_STREQ(r.return_->componentInfoList[3]->title, "c");
         }},
        {"no return element",
         Utf8(Envelope("<ns1:getQNNimbrelInfoListResponse></ns1:getQNNimbrelInfoListResponse>")), SOAP_OK,
         [](const ns1__getQNNimbrelInfoListResponse& r) { EXPECT_EQ(r.return_, nullptr); }},
        {"amount 12abc", ListAnswer("<amount>12abc</amount>"), SOAP_TYPE, nullptr},
        {"amount with a foreign integer type", ListAnswer("<amount xsi:type=\"xsd:string\">12</amount>"), SOAP_TYPE,
         nullptr},
        {"record with an odd xsi:type", ListAnswer("<amount>5</amount><componentInfoList xsi:type=\"ns1:whatever\"><title>a</title></componentInfoList>"),
         SOAP_OK,
         [](const ns1__getQNNimbrelInfoListResponse& r) {
             // An unknown xsi:type does not stop a record from being read, whereas the row above
             // shows that a foreign type on the integer amount fails with SOAP_TYPE.
             ASSERT_NE(r.return_, nullptr);
             ASSERT_EQ(r.return_->__sizecomponentInfoList, 1);
             EXPECT_STREQ(r.return_->componentInfoList[0]->title, "a");
         }},
        {"forward href reference",
         Utf8(Envelope("<ns1:getQNNimbrelInfoListResponse><return><amount>1</amount>"
                       "<componentInfoList><title href=\"#t1\"/></componentInfoList></return>"
                       "</ns1:getQNNimbrelInfoListResponse><title id=\"t1\">KL-9</title>")),
         SOAP_OK,
         [](const ns1__getQNNimbrelInfoListResponse& r) {
             ASSERT_NE(r.return_, nullptr);
             ASSERT_EQ(r.return_->__sizecomponentInfoList, 1);
             // The title only refers to id t1, and the element with that id stands after the whole
             // response element in the body. The pointer can therefore be filled only once the
             // rest of the body has been read, which must happen before the receive call returns.
             EXPECT_STREQ(r.return_->componentInfoList[0]->title, "KL-9");
         }},
        {"file with three addresses",
         ListAnswer("<componentInfoList><componentFileInfo><downloadURLList>http://a/1</downloadURLList>"
                    "<md5>m</md5><downloadURLList>http://b/2</downloadURLList>"
                    "<downloadURLList>http://c/3</downloadURLList></componentFileInfo></componentInfoList>"),
         SOAP_OK,
         [](const ns1__getQNNimbrelInfoListResponse& r) {
             ASSERT_NE(r.return_, nullptr);
             ASSERT_EQ(r.return_->__sizecomponentInfoList, 1);
             const ns1__qnFileSimpleInfo* f = r.return_->componentInfoList[0]->componentFileInfo;
             ASSERT_NE(f, nullptr);
             // The repeated element is interrupted by md5 after the first address. All three must
             // still land in one array in document order, so the reader cannot assume that
             // repeated elements are adjacent.
             ASSERT_EQ(f->__sizedownloadURLList, 3);
             EXPECT_STREQ(f->downloadURLList[0], "http://a/1");
             EXPECT_STREQ(f->downloadURLList[1], "http://b/2");
             EXPECT_STREQ(f->downloadURLList[2], "http://c/3");
             EXPECT_STREQ(f->md5, "m");
         }},
        {"empty and nil texts", ListAnswer("<componentInfoList><author/><title xsi:nil=\"true\"/></componentInfoList>"),
         SOAP_OK,
         [](const ns1__getQNNimbrelInfoListResponse& r) {
             ASSERT_NE(r.return_, nullptr);
             ASSERT_EQ(r.return_->__sizecomponentInfoList, 1);
             // Empty and nil are kept apart: an empty element gives a zero-length string, a nil
             // one gives a null pointer. Code that uses these fields has to cope with both.
             EXPECT_STREQ(r.return_->componentInfoList[0]->author, "");
             EXPECT_EQ(r.return_->componentInfoList[0]->title, nullptr);
         }},
        // gSOAP 2.8 matches unqualified field tags only against unqualified
        // children: children qualified with the service prefix are skipped.
        {"qualified children are skipped", ListAnswer("<ns1:amount>6</ns1:amount><amount>2</amount>"), SOAP_OK,
         [](const ns1__getQNNimbrelInfoListResponse& r) {
             ASSERT_NE(r.return_, nullptr);
             ASSERT_NE(r.return_->amount, nullptr);
             // The qualified 6 comes first but does not count as the first amount, so the value is
             // 2. Were it matched, the rule that the first one wins would give 6.
             EXPECT_EQ(*r.return_->amount, 2);
         }},
        {"only qualified children", ListAnswer("<ns1:amount>6</ns1:amount>"), SOAP_OK,
         [](const ns1__getQNNimbrelInfoListResponse& r) {
             ASSERT_NE(r.return_, nullptr);
             // The call still succeeds although nothing was matched. SOAP_OK therefore does not
             // promise that amount is set.
             EXPECT_EQ(r.return_->amount, nullptr);
         }},
        {"answer with a header",
         Utf8(Envelope("<ns1:getQNNimbrelInfoListResponse><return><amount>1</amount></return></ns1:getQNNimbrelInfoListResponse>",
                       "<SOAP-ENV:Header><QNTag>t</QNTag><QNSessionId>s</QNSessionId><other>o</other></SOAP-ENV:Header>")),
         SOAP_OK,
         [](const ns1__getQNNimbrelInfoListResponse& r) {
             // The header has a child that is not one of the known fields. Without mustUnderstand
             // it is skipped, and the body after it is read as usual.
             ASSERT_NE(r.return_, nullptr);
             EXPECT_EQ(*r.return_->amount, 1);
         }},
    };
}

}  // namespace

TEST(WsAnswer, ReadThroughTheProxy) {
    for (const AnswerCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        // Each row gets a fresh proxy and stream, so an error code or unread input from one row
        // cannot affect the next.
        Reader reader(c.text);
        // The pointers that the receive call puts in here refer to memory managed by the reader's
        // context, so the response may be used only while the reader is alive.
        ns1__getQNNimbrelInfoListResponse response;
        int rc = reader.proxy->recv_getQNNimbrelInfoList(&response);
        EXPECT_EQ(rc, c.expectedCode);
        // The test is on the code that came back, not on the expected one. If a row that should
        // succeed fails, the mismatch is reported above and the check does not touch a record that
        // was never filled.
        if (rc == SOAP_OK && c.check)
            c.check(response);
    }
}

TEST(WsAnswer, HttpHeaderInFrontIsRead) {
    std::string body = ListAnswer("<amount>8</amount>");
    // The body is already UTF-8 at this point, so size() gives the byte count that Content-Length
    // needs. The same receive call handles the text with the HTTP header and, in the table above,
    // without it.
    Reader reader("HTTP/1.1 200 OK\r\nContent-Type: text/xml; charset=utf-8\r\nContent-Length: " +
                  std::to_string(body.size()) + "\r\n\r\n" + body);
    ns1__getQNNimbrelInfoListResponse response;
    ASSERT_EQ(reader.proxy->recv_getQNNimbrelInfoList(&response), SOAP_OK);
    ASSERT_NE(response.return_, nullptr);
    EXPECT_EQ(*response.return_->amount, 8);
}

TEST(WsAnswer, HeaderFieldsLiveInTheContext) {
    // 2.8's header reader fills the record from the context's memory; the
    // context frees it, and the begin-receive step leaves it alone.
    Reader reader(Utf8(Envelope("<ns1:getQNNimbrelInfoListResponse/>",
                                "<SOAP-ENV:Header><QNTag>t</QNTag><QNSessionId>s</QNSessionId></SOAP-ENV:Header>")));
    ns1__getQNNimbrelInfoListResponse response;
    ASSERT_EQ(reader.proxy->recv_getQNNimbrelInfoList(&response), SOAP_OK);
    // The answer itself is an empty response element, so the header is the only content here. It
    // is reached through the proxy and not through the response.
    ASSERT_NE(reader.proxy->header, nullptr);
    EXPECT_STREQ(reader.proxy->header->QNTag, "t");
    EXPECT_STREQ(reader.proxy->header->QNSessionId, "s");
}

TEST(WsAnswer, FaultKeepsItsRecord) {
    // 2.8 returns the fault code's own error: Server 2, Client 1, others 12.
    struct {
        const char* faultcode;
        int expected;
    } cases[] = {{"SOAP-ENV:Server", SOAP_SVR_FAULT}, {"SOAP-ENV:Client", SOAP_CLI_FAULT}, {"ns1:NotFound", SOAP_FAULT}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.faultcode);
        std::string text = Utf8(Envelope(
            std::string("<SOAP-ENV:Fault><faultcode>") + c.faultcode + "</faultcode>"
            "<faultstring>QNInfoTip::1005&amp;&amp;Nimbrel?&amp;&amp;NotFound&amp;&amp;没有找到构件</faultstring>"
            "</SOAP-ENV:Fault>"));
        // A new reader for each fault code keeps the fault record of the previous round out of
        // this one.
        Reader reader(text);
        ns1__getQNNimbrelInfoListResponse response;
        EXPECT_EQ(reader.proxy->recv_getQNNimbrelInfoList(&response), c.expected);
        ASSERT_NE(reader.proxy->soap_fault(), nullptr);
        // The entities are decoded on reading, so each escaped pair arrives as a plain double
        // ampersand, while the text itself remains UTF-8.
        EXPECT_STREQ(reader.proxy->soap_fault_string(), Utf8("QNInfoTip::1005&&Nimbrel?&&NotFound&&没有找到构件").c_str());
    }
}

TEST(WsAnswer, ForeignBodyElementIsNoSuccess) {
    // 2.8 hands a body element that is neither the answer nor a fault to
    // the fault reader, which returns the HTTP status instead of the
    // tag-mismatch code; either way the call fails.
    std::string body = Utf8(Envelope("<ns1:somethingElse><return/></ns1:somethingElse>"));
    Reader reader("HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: " + std::to_string(body.size()) +
                  "\r\n\r\n" + body);
    ns1__getQNNimbrelInfoListResponse response;
    int rc = reader.proxy->recv_getQNNimbrelInfoList(&response);
    // The 200 is the status from the first line of the text above. It is not SOAP_OK, so a caller
    // that compares with SOAP_OK treats the call as failed.
    EXPECT_EQ(rc, 200);
    EXPECT_EQ(response.return_, nullptr);
}

TEST(WsAnswer, TruncatedAnswerIsEof) {
    std::string body = ListAnswer("<amount>8</amount>");
    // Half of the bytes leaves the closing tags out, so the stream ends while elements are still
    // open. The result must be SOAP_EOF rather than a partly filled success.
    Reader reader(body.substr(0, body.size() / 2));
    ns1__getQNNimbrelInfoListResponse response;
    EXPECT_EQ(reader.proxy->recv_getQNNimbrelInfoList(&response), SOAP_EOF);
}

TEST(WsAnswer, MepRecordSkipsComponentCoding) {
    Reader reader(Utf8(Envelope(
        "<ns1:getQNNimbrelInfoList4MepResponse><return><amount>1</amount><componentInfoV2List>"
        "<componentCoding>X</componentCoding><company>广联</company><productModel>DN50</productModel>"
        "</componentInfoV2List></return></ns1:getQNNimbrelInfoList4MepResponse>")));
    ns1__getQNNimbrelInfoList4MepResponse response;
    ASSERT_EQ(reader.proxy->recv_getQNNimbrelInfoList4Mep(&response), SOAP_OK);
    ASSERT_NE(response.return_, nullptr);
    ASSERT_EQ(response.return_->__sizecomponentInfoV2List, 1);
    // The leading componentCoding is passed over without an error, and company and productModel
    // behind it must still reach their fields.
    EXPECT_STREQ(response.return_->componentInfoV2List[0]->company, Utf8("广联").c_str());
    EXPECT_STREQ(response.return_->componentInfoV2List[0]->productModel, "DN50");
}

TEST(WsAnswer, CategoryAnswerWithUnmatchedGroupIsRead) {
    Reader reader(Utf8(Envelope(
        "<ns1:getQNNimbrelTypeDataResponse><return>"
        "<QNCorpCompBigTypeInfoList><enterpriseId>9</enterpriseId><QNComponentBigTypeInfoList>"
        "<bigTypeInfo><amount>3</amount><typeCoding>B1</typeCoding><typeName>梁</typeName></bigTypeInfo>"
        "<QNComponentSmallTypeInfoList><smallTypeInfo><amount>2</amount><typeCoding>S1</typeCoding>"
        "<typeName>框架梁</typeName></smallTypeInfo></QNComponentSmallTypeInfoList>"
        "</QNComponentBigTypeInfoList></QNCorpCompBigTypeInfoList>"
        "<QNEnterpriseInfoList><enterpriseId>3</enterpriseId><enterpriseName>甲</enterpriseName></QNEnterpriseInfoList>"
        "</return></ns1:getQNNimbrelTypeDataResponse>")));
    ns1__getQNNimbrelTypeDataResponse response;
    ASSERT_EQ(reader.proxy->recv_getQNNimbrelTypeData(&response), SOAP_OK);
    ASSERT_NE(response.return_, nullptr);
    ASSERT_EQ(response.return_->__sizeQNCorpCompBigTypeInfoList, 1);
    // Groups nest as enterprise, big type, small type, and each level is an array of pointers.
    // Index 0 is used at each level because the answer holds one element there.
    const ns1__qnComponentBigTypeInfo* big = response.return_->QNCorpCompBigTypeInfoList[0]->QNComponentBigTypeInfoList[0];
    EXPECT_STREQ(big->bigTypeInfo->typeName, Utf8("梁").c_str());
    EXPECT_EQ(*big->QNComponentSmallTypeInfoList[0]->smallTypeInfo->amount, 2);
    // The converted vector belongs to the caller, hence the unique_ptr. It is built from the
    // enterprise list: the type group has id 9 and the only enterprise has id 3, so one entry
    // results and the group is attached to nothing.
    std::unique_ptr<std::vector<CorpInfo>> corps(ConvertTypeData(response.return_));
    ASSERT_EQ(corps->size(), 1u);
    // Compared with a plain literal, unlike the raw record above: the conversion also takes the
    // text out of UTF-8.
    EXPECT_EQ((*corps)[0].enterpriseName, "甲");
    EXPECT_TRUE((*corps)[0].bigTypes.empty());
}
