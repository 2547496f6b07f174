// Hand-written answers read through the proxy from a string stream (no
// network), as the runtime reads them.
#include "ws_test_util.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <sstream>

#include "NimbrelCommands.h"
#include "SoapAnswerCheck.h"
#include "SoapHooks.h"

using namespace wstest;

namespace {
// The refused answers below would otherwise fill the log file other test
// processes read.
wstest::LogCapture g_quietLog;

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

std::vector<AnswerCase> Cases() {
    return {
        {"children in the order of the type", ListAnswer(std::string("<amount>25</amount>") + kEntry), SOAP_OK,
         [](const ns1__getQNNimbrelInfoListResponse& r) {
             ASSERT_NE(r.return_, nullptr);
             EXPECT_EQ(*r.return_->amount, 25);
             ASSERT_EQ(r.return_->__sizecomponentInfoList, 1);
             ExpectEntry(r.return_->componentInfoList[0]);
         }},
        {"children in another order", ListAnswer(std::string(kEntryReordered) + "<amount>25</amount>"), SOAP_OK,
         [](const ns1__getQNNimbrelInfoListResponse& r) {
             ASSERT_NE(r.return_, nullptr);
             EXPECT_EQ(*r.return_->amount, 25);
             ASSERT_EQ(r.return_->__sizecomponentInfoList, 1);
             ExpectEntry(r.return_->componentInfoList[0]);
         }},
        {"unknown children with and without content",
         ListAnswer(std::string("<extra>x<deep>y</deep></extra><amount>3</amount><other/>") + kEntry), SOAP_OK,
         [](const ns1__getQNNimbrelInfoListResponse& r) {
             ASSERT_NE(r.return_, nullptr);
             EXPECT_EQ(*r.return_->amount, 3);
             ASSERT_EQ(r.return_->__sizecomponentInfoList, 1);
             ExpectEntry(r.return_->componentInfoList[0]);
         }},
        {"unknown child that must be understood",
         ListAnswer("<amount>3</amount><extra SOAP-ENV:mustUnderstand=\"1\">x</extra>"), SOAP_MUSTUNDERSTAND, nullptr},
        {"two amounts: the first wins", ListAnswer("<amount>4</amount><amount>9</amount>"), SOAP_OK,
         [](const ns1__getQNNimbrelInfoListResponse& r) {
             ASSERT_NE(r.return_, nullptr);
             EXPECT_EQ(*r.return_->amount, 4);
         }},
        {"three entries and a nil one, in document order",
         ListAnswer("<amount>4</amount><componentInfoList><title>a</title></componentInfoList>"
                    "<componentInfoList xsi:nil=\"true\"/><componentInfoList><title>b</title></componentInfoList>"
                    "<componentInfoList><title>c</title></componentInfoList>"),
         SOAP_OK,
         [](const ns1__getQNNimbrelInfoListResponse& r) {
             ASSERT_NE(r.return_, nullptr);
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
             EXPECT_STREQ(r.return_->componentInfoList[0]->author, "");
             EXPECT_EQ(r.return_->componentInfoList[0]->title, nullptr);
         }},
        {"qualified children are read the same", ListAnswer(std::string("<ns1:amount>6</ns1:amount>") +
                                                            "<ns1:componentInfoList><ns1:title>KL-1</ns1:title>"
                                                            "<ns1:componentFileId>7</ns1:componentFileId>"
                                                            "</ns1:componentInfoList>"),
         SOAP_OK,
         [](const ns1__getQNNimbrelInfoListResponse& r) {
             ASSERT_NE(r.return_, nullptr);
             ASSERT_NE(r.return_->amount, nullptr);
             EXPECT_EQ(*r.return_->amount, 6);
             ASSERT_EQ(r.return_->__sizecomponentInfoList, 1);
             EXPECT_STREQ(r.return_->componentInfoList[0]->title, "KL-1");
             EXPECT_EQ(*r.return_->componentInfoList[0]->componentFileId, 7);
         }},
        {"qualified and unqualified entries in one list, in document order",
         ListAnswer("<componentInfoList><title>a</title></componentInfoList>"
                    "<ns1:componentInfoList><title>b</title></ns1:componentInfoList>"
                    "<componentInfoList><ns1:title>c</ns1:title></componentInfoList>"),
         SOAP_OK,
         [](const ns1__getQNNimbrelInfoListResponse& r) {
             ASSERT_NE(r.return_, nullptr);
             ASSERT_EQ(r.return_->__sizecomponentInfoList, 3);
             EXPECT_STREQ(r.return_->componentInfoList[0]->title, "a");
             EXPECT_STREQ(r.return_->componentInfoList[1]->title, "b");
             EXPECT_STREQ(r.return_->componentInfoList[2]->title, "c");
         }},
        {"qualified first amount wins over a later unqualified one",
         ListAnswer("<ns1:amount>6</ns1:amount><amount>2</amount>"), SOAP_OK,
         [](const ns1__getQNNimbrelInfoListResponse& r) {
             ASSERT_NE(r.return_, nullptr);
             EXPECT_EQ(*r.return_->amount, 6);
         }},
        {"children in a default namespace",
         ListAnswer("<amount xmlns=\"urn:other\">7</amount><componentInfoList xmlns=\"urn:other\"><title>t</title>"
                    "</componentInfoList>"),
         SOAP_OK,
         [](const ns1__getQNNimbrelInfoListResponse& r) {
             ASSERT_NE(r.return_, nullptr);
             EXPECT_EQ(*r.return_->amount, 7);
             ASSERT_EQ(r.return_->__sizecomponentInfoList, 1);
             EXPECT_STREQ(r.return_->componentInfoList[0]->title, "t");
         }},
        {"character references above U+FFFF, with leading zeros, decimal",
         ListAnswer("<componentInfoList><title>&#x1F600;|&#x10FFFF;|&#128512;|&#x0000041;|&#65;</title>"
                    "</componentInfoList>"),
         SOAP_OK,
         [](const ns1__getQNNimbrelInfoListResponse& r) {
             ASSERT_NE(r.return_, nullptr);
             ASSERT_EQ(r.return_->__sizecomponentInfoList, 1);
             EXPECT_STREQ(r.return_->componentInfoList[0]->title,
                          "\xF0\x9F\x98\x80|\xF4\x8F\xBF\xBF|\xF0\x9F\x98\x80|A|A");
         }},
        {"CR LF and a lone CR read as LF, a referenced CR stays",
         ListAnswer("<componentInfoList><title>a\r\nb\rc&#13;d</title><author>\r\n</author>"
                    "<version><![CDATA[x\r\ny\r]]></version></componentInfoList>"),
         SOAP_OK,
         [](const ns1__getQNNimbrelInfoListResponse& r) {
             ASSERT_NE(r.return_, nullptr);
             ASSERT_EQ(r.return_->__sizecomponentInfoList, 1);
             EXPECT_STREQ(r.return_->componentInfoList[0]->title, "a\nb\nc\rd");
             EXPECT_STREQ(r.return_->componentInfoList[0]->author, "\n");
             EXPECT_STREQ(r.return_->componentInfoList[0]->version, "x\ny\n");
         }},
        {"comments, CDATA and processing instructions inside records",
         ListAnswer("<!-- c --><amount><!--x-->3</amount><componentInfoList><?pi data?>"
                    "<title><![CDATA[a<b&c]]></title></componentInfoList>"),
         SOAP_OK,
         [](const ns1__getQNNimbrelInfoListResponse& r) {
             ASSERT_NE(r.return_, nullptr);
             EXPECT_EQ(*r.return_->amount, 3);
             ASSERT_EQ(r.return_->__sizecomponentInfoList, 1);
             EXPECT_STREQ(r.return_->componentInfoList[0]->title, "a<b&c");
         }},
        {"blanks around a number, a nil number",
         ListAnswer("<amount> 5\n</amount><componentInfoList><componentFileId xsi:nil=\"true\"/></componentInfoList>"),
         SOAP_OK,
         [](const ns1__getQNNimbrelInfoListResponse& r) {
             ASSERT_NE(r.return_, nullptr);
             EXPECT_EQ(*r.return_->amount, 5);
             ASSERT_EQ(r.return_->__sizecomponentInfoList, 1);
             EXPECT_EQ(r.return_->componentInfoList[0]->componentFileId, nullptr);
         }},
        {"byte order mark in front", "\xEF\xBB\xBF" + ListAnswer("<amount>9</amount>"), SOAP_OK,
         [](const ns1__getQNNimbrelInfoListResponse& r) {
             ASSERT_NE(r.return_, nullptr);
             EXPECT_EQ(*r.return_->amount, 9);
         }},
        {"answer with a header",
         Utf8(Envelope("<ns1:getQNNimbrelInfoListResponse><return><amount>1</amount></return></ns1:getQNNimbrelInfoListResponse>",
                       "<SOAP-ENV:Header><QNTag>t</QNTag><QNSessionId>s</QNSessionId><other>o</other></SOAP-ENV:Header>")),
         SOAP_OK,
         [](const ns1__getQNNimbrelInfoListResponse& r) {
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

namespace {

// What a record, a list or the envelope holds when it is not well-formed:
// each must fail the whole answer, none may read as success.
struct BrokenCase {
    const char* name;
    std::string text;
    int expectedCode;
};

std::string Record(const std::string& content) {
    return ListAnswer("<amount>1</amount><componentInfoList>" + content + "</componentInfoList>");
}

// A record whose title holds raw bytes, past the conversion to UTF-8.
std::string RawTitle(const std::string& bytes) {
    std::string text = Record("<title>@</title>");
    return text.replace(text.find('@'), 1, bytes);
}

std::vector<BrokenCase> BrokenCases() {
    const int bad = kSoapAnswerNotWellFormed;
    std::string good = ListAnswer("<amount>1</amount>");
    return {
        {"mismatched end tag", Record("<title>KL-1</titel><author>a</author>"), bad},
        {"end tag with another prefix", Record("<ns1:title>KL-1</title>"), bad},
        {"mismatched end tag inside an unknown element", Record("<extra><a>x</b></extra><title>t</title>"), bad},
        {"end tag of the parent missing", ListAnswer("<amount>1</amount><componentInfoList><title>t</title>"), bad},
        {"stray text inside a record", Record("<title>a</title>x<author>b</author>"), SOAP_END_TAG},
        {"stray text before the first field", ListAnswer("x<amount>1</amount>"), SOAP_END_TAG},
        {"undefined entity", Record("<title>a&foo;b</title>"), bad},
        {"HTML entity", Record("<title>a&nbsp;b</title>"), bad},
        {"ampersand alone", Record("<title>a & b</title>"), bad},
        {"reference without its semicolon", Record("<title>&#65</title>"), bad},
        {"DTD in front", "<!DOCTYPE x [<!ENTITY e \"v\">]>" + good.substr(good.find("<SOAP-ENV:Envelope")), bad},
        {"character reference to U+0001", Record("<title>a&#x1;b</title>"), bad},
        {"character reference to U+0000", Record("<title>a&#0;b</title>"), bad},
        {"character reference to a surrogate", Record("<title>&#xD800;</title>"), bad},
        {"character reference above U+10FFFF", Record("<title>&#x110000;</title>"), bad},
        {"character reference with a letter in it", Record("<title>&#12a;</title>"), bad},
        {"raw control character", RawTitle("a\x01" "b"), bad},
        {"invalid UTF-8 sequence", RawTitle("a\xC3\x28" "b"), bad},
        {"overlong UTF-8", RawTitle("\xC0\xAF"), bad},
        {"lone continuation byte", RawTitle("\x80"), bad},
        {"UTF-8 surrogate", RawTitle("\xED\xA0\x80"), bad},
        {"UTF-8 above U+10FFFF", RawTitle("\xF4\x90\x80\x80"), bad},
        {"Latin-1 text", RawTitle("caf\xE9"), bad},
        {"UTF-8 cut short", RawTitle("\xE6\xA2"), bad},
        {"undeclared prefix", Record("<foo:title>a</foo:title>"), bad},
        {"duplicate attribute", Record("<title a=\"1\" a=\"2\">t</title>"), bad},
        {"unquoted attribute", Record("<title a=1>t</title>"), bad},
        {"less-than in an attribute", Record("<title a=\"<\">t</title>"), bad},
        {"]]> in text", Record("<title>a]]>b</title>"), bad},
        {"double hyphen in a comment", Record("<!-- a -- b --><title>t</title>"), bad},
        {"undefined entity in a fault",
         Utf8(Envelope("<SOAP-ENV:Fault><faultcode>SOAP-ENV:Server</faultcode><faultstring>a&foo;</faultstring>"
                       "</SOAP-ENV:Fault>")),
         bad},
        {"text after the envelope", good + "x", bad},
        {"a second root", good + "<x/>", bad},
        {"declaration not at the start", "\n" + good, bad},
        {"declared encoding other than UTF-8",
         "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + good.substr(good.find("<SOAP-ENV:Envelope")), bad},
    };
}

}  // namespace

TEST(WsAnswer, AnswersThatAreNotWellFormedFail) {
    for (const BrokenCase& c : BrokenCases()) {
        SCOPED_TRACE(c.name);
        Reader reader(c.text);
        ns1__getQNNimbrelInfoListResponse response;
        EXPECT_EQ(reader.proxy->recv_getQNNimbrelInfoList(&response), c.expectedCode);
    }
}

namespace {

std::vector<std::string> WellFormedOddities() {
    std::string good = ListAnswer("<amount>1</amount>");
    std::string envelope = good.substr(good.find("<SOAP-ENV:Envelope"));
    return {
        "<?xml version='1.0' encoding='utf-8' standalone='yes'?><!-- before -->\n<?xml-stylesheet href=\"a\"?>" +
            envelope + "\n<!-- after -->\n<?pi after?>\n",
        envelope,
        Record("<title a='&amp;&#x41;&lt;' xml:lang=\"zh\" b=\"x\ty\">t</title >"),
        Record("<title>a ]] b > c ]]</title><author><![CDATA[]]></author>"),
        Record("<p:extra xmlns:p=\"urn:p\" p:a=\"1\"><q xmlns=\"\"/><p:b/></p:extra>"),
        Record("<extra\n  a=\"1\"\r\n  b=\"2\"\t/><title>梁&#x1F600;</title>"),
    };
}

}  // namespace

TEST(WsAnswer, WellFormedOdditiesAreRead) {
    for (const std::string& text : WellFormedOddities()) {
        SCOPED_TRACE(text);
        Reader reader(text);
        ns1__getQNNimbrelInfoListResponse response;
        EXPECT_EQ(reader.proxy->recv_getQNNimbrelInfoList(&response), SOAP_OK);
        ASSERT_NE(response.return_, nullptr);
        EXPECT_EQ(*response.return_->amount, 1);
    }
}

TEST(WsAnswer, ListsAreNotCappedAtOneHundredThousand) {
    const int n = 100001;
    std::string urls;
    urls.reserve((size_t)n * 40);
    for (int i = 0; i < n; ++i)
        urls += "<downloadURLList>u" + std::to_string(i) + "</downloadURLList>";
    Reader reader(ListAnswer("<componentInfoList><componentFileInfo>" + urls + "</componentFileInfo></componentInfoList>"));
    ns1__getQNNimbrelInfoListResponse response;
    ASSERT_EQ(reader.proxy->recv_getQNNimbrelInfoList(&response), SOAP_OK);
    ASSERT_NE(response.return_, nullptr);
    const ns1__qnFileSimpleInfo* f = response.return_->componentInfoList[0]->componentFileInfo;
    ASSERT_EQ(f->__sizedownloadURLList, n);
    EXPECT_STREQ(f->downloadURLList[n - 1], ("u" + std::to_string(n - 1)).c_str());
}

TEST(WsAnswer, NestingDeeperThanTheRuntimeReadsFails) {
    std::string deep;
    for (size_t i = 0; i <= kSoapMaxAnswerDepth; ++i)
        deep += "<x>";
    Reader reader(Record("<extra>" + deep));
    ns1__getQNNimbrelInfoListResponse response;
    EXPECT_EQ(reader.proxy->recv_getQNNimbrelInfoList(&response), kSoapAnswerTooLarge);
}

TEST(WsAnswer, ManyAttributeNamesFailInsteadOfReadingSlowly) {
    // Without the bound, 20,000 names on one element took the runtime
    // about a second, and the time grows with the square of the count.
    std::string attributes;
    for (int i = 0; i < 20000; ++i)
        attributes += " a" + std::to_string(i) + "=\"\"";
    Reader reader(Record("<extra" + attributes + "/><title>t</title>"));
    ns1__getQNNimbrelInfoListResponse response;
    EXPECT_EQ(reader.proxy->recv_getQNNimbrelInfoList(&response), kSoapAnswerTooLarge);
}

// Whole exchanges over loopback: what the request asks for and how the
// bounds of an answer hold.
namespace {

std::string HttpWith(const std::string& headers, const std::string& body) {
    return "HTTP/1.1 200 OK\r\nContent-Type: text/xml; charset=utf-8\r\n" + headers +
           "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

// One list call at the peer; the answer lives as long as the call.
struct ListCall {
    std::unique_ptr<QNNimbrelWebServiceServiceSoapBindingProxy> proxy{new QNNimbrelWebServiceServiceSoapBindingProxy};
    std::string endpoint;
    ns1__getQNNimbrelInfoListResponse response;
    int rc;
    explicit ListCall(LoopbackPeer& peer) : endpoint(peer.Endpoint()) {
        InstallSoapHooks(proxy.get());
        proxy->soap_endpoint = endpoint.c_str();
        ns1__getQNNimbrelInfoList request;
        rc = proxy->getQNNimbrelInfoList(&request, &response);
    }
};

std::string Gzip(const std::string& data) {
    z_stream z = {};
    deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 31, 9, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&z, (uLong)data.size()) + 64, '\0');
    z.next_in = (Bytef*)data.data();
    z.avail_in = (uInt)data.size();
    z.next_out = (Bytef*)&out[0];
    z.avail_out = (uInt)out.size();
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// An answer of about n bytes: one unknown child holding n bytes of text.
std::string AnswerOfSize(size_t n) {
    std::string env = ListAnswer("<amount>1</amount><extra></extra>");
    size_t at = env.find("</extra>");
    env.insert(at, std::string(n > env.size() ? n - env.size() : 0, 'x'));
    return env;
}

}  // namespace

TEST(WsAnswer, NoCompressionIsAskedForAndNoneIsRead) {
    const std::string env = ListAnswer("<amount>4</amount>");
    // About 20 MB once inflated, 20 KB on the wire.
    const std::string bomb = Gzip(AnswerOfSize(20u << 20));
    struct {
        const char* name;
        std::string answer;
        int code;
    } cases[] = {
        {"gzip", HttpWith("Content-Encoding: gzip\r\n", Gzip(env)), SOAP_ZLIB_ERROR},
        {"deflate", HttpWith("Content-Encoding: deflate\r\n", Gzip(env)), SOAP_ZLIB_ERROR},
        {"gzip bomb", HttpWith("Content-Encoding: gzip\r\n", bomb), SOAP_ZLIB_ERROR},
        {"gzip bytes without a header saying so", HttpWith("", bomb), kSoapAnswerNotWellFormed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackPeer peer({c.answer});
        ListCall call(peer);
        EXPECT_EQ(call.rc, c.code);
        EXPECT_EQ(call.response.return_, nullptr);
        ASSERT_EQ(peer.Requests().size(), 1u);
        EXPECT_EQ(HeaderValue(peer.Requests()[0], "Accept-Encoding"), "");
        EXPECT_EQ(peer.Requests()[0].find("gzip"), std::string::npos);
    }
}

TEST(WsAnswer, AnswerPastTheSizeBoundFails) {
    SetSoapAnswerLimitForTest(256 * 1024);
    struct {
        const char* name;
        std::string answer;
        int code;
    } cases[] = {
        {"just below", HttpWith("", AnswerOfSize(250 * 1024)), SOAP_OK},
        {"past it", HttpWith("", AnswerOfSize(300 * 1024)), kSoapAnswerTooLarge},
        {"past it, chunked",
         "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n" +
             [] {
                 std::string body = AnswerOfSize(300 * 1024), out;
                 char size[32];
                 for (size_t off = 0; off < body.size(); off += 4000) {
                     size_t n = std::min<size_t>(4000, body.size() - off);
                     snprintf(size, sizeof(size), "%zx\r\n", n);
                     out += size + body.substr(off, n) + "\r\n";
                 }
                 return out + "0\r\n\r\n";
             }(),
         kSoapAnswerTooLarge},
        {"past it, without a length", "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\n\r\n" + AnswerOfSize(300 * 1024),
         kSoapAnswerTooLarge},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackPeer peer({c.answer});
        ListCall call(peer);
        EXPECT_EQ(call.rc, c.code);
        if (c.code == SOAP_OK) {
            ASSERT_NE(call.response.return_, nullptr);
            EXPECT_EQ(*call.response.return_->amount, 1);
        } else {
            EXPECT_EQ(call.response.return_, nullptr);
        }
    }
    SetSoapAnswerLimitForTest(0);
}

TEST(WsAnswer, DefaultSizeBoundIsSixtyFourMebibytes) {
    EXPECT_EQ(kSoapMaxAnswerBytes, (size_t)64 << 20);
    LoopbackPeer peer({HttpWith("", AnswerOfSize(((size_t)64 << 20) + 4096))});
    ListCall call(peer);
    EXPECT_EQ(call.rc, kSoapAnswerTooLarge);
    EXPECT_EQ(call.response.return_, nullptr);
}

TEST(WsAnswer, ChecksHoldOverLoopbackInSmallChunks) {
    // Seven-byte chunks cut names, references and UTF-8 sequences apart:
    // the checks carry on from one piece to the next.
    auto chunked = [](const std::string& body) {
        std::string out = "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nTransfer-Encoding: chunked\r\n\r\n";
        for (size_t off = 0; off < body.size(); off += 7) {
            std::string piece = body.substr(off, 7);
            char size[16];
            snprintf(size, sizeof(size), "%zx\r\n", piece.size());
            out += size + piece + "\r\n";
        }
        return out + "0\r\n\r\n";
    };
    for (const BrokenCase& c : BrokenCases()) {
        for (bool inChunks : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (inChunks ? ", chunked" : ", with a length"));
            LoopbackPeer peer({inChunks ? chunked(c.text) : HttpWith("", c.text)});
            EXPECT_EQ(ListCall(peer).rc, c.expectedCode);
        }
    }
    for (const std::string& text : WellFormedOddities()) {
        SCOPED_TRACE(text);
        LoopbackPeer peer({chunked(text)});
        ListCall call(peer);
        EXPECT_EQ(call.rc, SOAP_OK);
        ASSERT_NE(call.response.return_, nullptr);
        EXPECT_EQ(*call.response.return_->amount, 1);
    }
}

namespace {
// An answer whose HTTP header goes on and on: line after line of a field
// the runtime keeps a copy of, then the end of the header and a body.
class EndlessHeader : public std::streambuf {
public:
    explicit EndlessHeader(size_t headerBytes, std::string body) : m_left(headerBytes), m_body(std::move(body)) {
        m_line = "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\n";
        setg(&m_line[0], &m_line[0], &m_line[0] + m_line.size());
    }
    size_t Given() const { return m_given; }

protected:
    int_type underflow() override {
        if (m_left) {
            m_line = "X-Forwarded-For: " + std::string(4000, 'a') + "\r\n";
            m_left = m_left > m_line.size() ? m_left - m_line.size() : 0;
        } else if (!m_body.empty()) {
            m_line = "\r\n" + m_body;
            m_body.clear();
        } else {
            return traits_type::eof();
        }
        m_given += m_line.size();
        setg(&m_line[0], &m_line[0], &m_line[0] + m_line.size());
        return traits_type::to_int_type(m_line[0]);
    }

private:
    size_t m_left;
    std::string m_body;
    std::string m_line;
    size_t m_given = 0;
};
}  // namespace

TEST(WsAnswer, EndlessHttpHeaderFailsWithinItsBound) {
    // The runtime copies such fields into the context's memory, one copy a
    // line: without a bound a server fills the host's memory through them.
    EndlessHeader source((size_t)256 << 20, ListAnswer("<amount>1</amount>"));
    std::istream stream(&source);
    std::unique_ptr<QNNimbrelWebServiceServiceSoapBindingProxy> proxy(new QNNimbrelWebServiceServiceSoapBindingProxy);
    InstallSoapHooks(proxy.get());
    proxy->is = &stream;
    ns1__getQNNimbrelInfoListResponse response;
    EXPECT_EQ(proxy->recv_getQNNimbrelInfoList(&response), kSoapAnswerTooLarge);
    EXPECT_EQ(ClassifySoapFailure(proxy.get()).kind, SOAP_FAILURE_TOO_LARGE);
    EXPECT_LT(source.Given(), kSoapMaxAnswerHeaderBytes + ((size_t)256 << 10));
}
