// What each command puts on the wire, compared with request bodies written
// out by hand from the service's message tables.
#include "ws_test_util.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "NimbrelCommands.h"
#include "SoapCmdFactory.h"

using namespace wstest;

namespace {

// Each text differs from the others, so a value written under the wrong element shows up in the
// comparison. The title holds the three characters XML must escape, and page, page size, sort
// direction and enterprise differ from the defaults that g_emptyQuery sends.
COMP_QUERY_PARAM ChineseQuery() {
    COMP_QUERY_PARAM q;
    q.enterpriseId = 7;
    q.bigTypeName = "梁";
    q.smallTypeName = "框架梁";
    q.title = "KL-1 <&>";
    q.majorName = "给排水";
    q.company = "广联";
    q.productModel = "DN100";
    q.page = 2;
    q.pageSize = 30;
    q.sortField = "title";
    q.ascending = false;
    return q;
}

// The rebar searches send three texts, so the company, majorName and productModel set in
// ChineseQuery must not appear. The enterpriseId 7 travels as arg2, and ascending = false becomes
// sortType desc.
const char kRbrArgs[] =
    "<arg0><bigTypeName>梁</bigTypeName><smallTypeName>框架梁</smallTypeName>"
    "<title>KL-1 &lt;&amp;&gt;</title></arg0>"
    "<arg1><page>2</page><pageSize>30</pageSize><sortField>title</sortField><sortType>desc</sortType></arg1>"
    "<arg2>7</arg2>";

// The installation searches send all six texts. The whole body is compared as one string, so the
// element order here matters as much as the values.
const char kMepArgs[] =
    "<arg0><bigTypeName>梁</bigTypeName><company>广联</company><majorName>给排水</majorName>"
    "<productModel>DN100</productModel><smallTypeName>框架梁</smallTypeName>"
    "<title>KL-1 &lt;&amp;&gt;</title></arg0>"
    "<arg1><page>2</page><pageSize>30</pageSize><sortField>title</sortField><sortType>desc</sortType></arg1>"
    "<arg2>7</arg2>";

// The result is a raw pointer handed over by the command. Pass it to DeleteResult with the kind
// that produced it.
struct Sent {
    std::string request;
    void* result = nullptr;
};

// Runs one command against a loopback peer the way QuarnNet does and
// returns what the peer received.
Sent RunCommand(int kind, void* arg, const std::string& answerBody) {
    // The peer is ready before the command exists and stays in scope until its requests have been
    // read.
    LoopbackPeer peer({HttpAnswer(answerBody)});
    // The endpoint slot takes a writable char pointer, so it points into this local string. The
    // string must outlive the call, and the slot is set back to null before the command is
    // deleted.
    std::string endpoint = peer.Endpoint();
    CSoapCommand* cmd = CSoapCmdFactory::GetInstance()->CreateCmd(kind, arg);
    EXPECT_NE(cmd, nullptr);
    Sent sent;
    if (!cmd)
        return sent;
    *cmd->GetEndpointSlot() = &endpoint[0];
    // The order matters: the parameters are copied first, then converted to UTF-8, then sent.
    // CallerRequestStaysUnchangedAndInAnsi checks that the conversion does not reach the caller's
    // own object.
    cmd->CopyParam();
    cmd->ArgCharsetConvert();
    sent.result = cmd->DoSoapCall();
    *cmd->GetEndpointSlot() = nullptr;
    delete cmd;
    std::vector<std::string> got = peer.Requests();
    // Exactly one request is expected. If none arrived, the request stays empty and the caller's
    // comparison fails instead of indexing an empty vector.
    EXPECT_EQ(got.size(), 1u);
    if (!got.empty())
        sent.request = got[0];
    return sent;
}

// Deleting through void* would run no destructor, so the kind decides the real type: the two
// category queries give a vector of CorpInfo, the four searches a SEARCH_COMP_RES. A command with
// another result type needs its own branch. Null is accepted.
void DeleteResult(int kind, void* result) {
    if (kind == CMD_RBR_QUERY_BIG_TYPE || kind == CMD_MEP_QUERY_BIG_TYPE)
        delete static_cast<std::vector<CorpInfo>*>(result);
    else
        delete static_cast<SEARCH_COMP_RES*>(result);
}

struct RequestCase {
    const char* name;
    int kind;
    // The lambdas in Cases return the address of a global or null, so calling one allocates
    // nothing and the tests free no argument.
    std::function<void*()> makeArg;  // owned by the case's holder below
    std::string body;                // ANSI here, UTF-8 on the wire
    std::string answer;
};

// These globals live for the whole run, so the pointers given to commands stay valid. The
// default-constructed query stands for a caller that fills in nothing: page 0, page size 20,
// ascending, enterprise -1.
COMP_QUERY_PARAM g_query = ChineseQuery();
COMP_QUERY_PARAM g_emptyQuery;
CString g_major = "给排水";
CString g_emptyMajor;

// In every case the answer's element is the request's operation name plus Response, with at least
// a return element inside, so a non-null result is expected even without records. An empty text
// must still be sent as an empty element such as <title/>, and for the installation category a
// null argument must give the same <arg0/> as an empty string.
std::vector<RequestCase> Cases() {
    const std::string rbrAnswer = "<ns1:getQNNimbrelInfoListResponse><return><amount>0</amount></return></ns1:getQNNimbrelInfoListResponse>";
    return {
        {"rbr search", CMD_RBR_SEARCH, [] { return (void*)&g_query; },
         std::string("<ns1:getQNNimbrelInfoList>") + kRbrArgs + "</ns1:getQNNimbrelInfoList>",
         "<ns1:getQNNimbrelInfoListResponse><return><amount>0</amount></return></ns1:getQNNimbrelInfoListResponse>"},
        {"rbr advanced search", CMD_RBR_ADV_SEARCH, [] { return (void*)&g_query; },
         std::string("<ns1:getQNNimbrelInfoList4Advanced>") + kRbrArgs + "</ns1:getQNNimbrelInfoList4Advanced>",
         "<ns1:getQNNimbrelInfoList4AdvancedResponse><return><amount>0</amount></return></ns1:getQNNimbrelInfoList4AdvancedResponse>"},
        {"mep search", CMD_MEP_SEARCH, [] { return (void*)&g_query; },
         std::string("<ns1:getQNNimbrelInfoList4Mep>") + kMepArgs + "</ns1:getQNNimbrelInfoList4Mep>",
         "<ns1:getQNNimbrelInfoList4MepResponse><return><amount>0</amount></return></ns1:getQNNimbrelInfoList4MepResponse>"},
        {"mep advanced search", CMD_MEP_ADV_SEARCH, [] { return (void*)&g_query; },
         std::string("<ns1:getQNNimbrelInfoListAdvance4Mep>") + kMepArgs + "</ns1:getQNNimbrelInfoListAdvance4Mep>",
         "<ns1:getQNNimbrelInfoListAdvance4MepResponse><return><amount>0</amount></return></ns1:getQNNimbrelInfoListAdvance4MepResponse>"},
        {"rbr search, every text empty", CMD_RBR_SEARCH, [] { return (void*)&g_emptyQuery; },
         "<ns1:getQNNimbrelInfoList><arg0><bigTypeName/><smallTypeName/><title/></arg0>"
         "<arg1><page>0</page><pageSize>20</pageSize><sortField/><sortType>asc</sortType></arg1>"
         "<arg2>-1</arg2></ns1:getQNNimbrelInfoList>",
         rbrAnswer},
        {"mep search, every text empty", CMD_MEP_SEARCH, [] { return (void*)&g_emptyQuery; },
         "<ns1:getQNNimbrelInfoList4Mep><arg0><bigTypeName/><company/><majorName/><productModel/>"
         "<smallTypeName/><title/></arg0>"
         "<arg1><page>0</page><pageSize>20</pageSize><sortField/><sortType>asc</sortType></arg1>"
         "<arg2>-1</arg2></ns1:getQNNimbrelInfoList4Mep>",
         "<ns1:getQNNimbrelInfoList4MepResponse><return/></ns1:getQNNimbrelInfoList4MepResponse>"},
        {"rbr category", CMD_RBR_QUERY_BIG_TYPE, [] { return (void*)nullptr; },
         "<ns1:getQNNimbrelTypeData></ns1:getQNNimbrelTypeData>",
         "<ns1:getQNNimbrelTypeDataResponse><return/></ns1:getQNNimbrelTypeDataResponse>"},
        {"mep category", CMD_MEP_QUERY_BIG_TYPE, [] { return (void*)&g_major; },
         "<ns1:getQNNimbrelTypeData4Mep><arg0>给排水</arg0></ns1:getQNNimbrelTypeData4Mep>",
         "<ns1:getQNNimbrelTypeData4MepResponse><return/></ns1:getQNNimbrelTypeData4MepResponse>"},
        {"mep category, empty major", CMD_MEP_QUERY_BIG_TYPE, [] { return (void*)&g_emptyMajor; },
         "<ns1:getQNNimbrelTypeData4Mep><arg0/></ns1:getQNNimbrelTypeData4Mep>",
         "<ns1:getQNNimbrelTypeData4MepResponse><return/></ns1:getQNNimbrelTypeData4MepResponse>"},
        {"mep category, null argument", CMD_MEP_QUERY_BIG_TYPE, [] { return (void*)nullptr; },
         "<ns1:getQNNimbrelTypeData4Mep><arg0/></ns1:getQNNimbrelTypeData4Mep>",
         "<ns1:getQNNimbrelTypeData4MepResponse><return/></ns1:getQNNimbrelTypeData4MepResponse>"},
    };
}

}  // namespace

TEST(WsRequest, BodiesMatchTheMessageTables) {
    // Cases builds the table once per run of this loop; the reference c stays valid because the
    // temporary vector lives until the loop ends.
    for (const RequestCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        Sent sent = RunCommand(c.kind, c.makeArg(), Utf8(c.answer));
        // gSOAP ends the envelope with a line break.
        EXPECT_EQ(BodyOf(sent.request), Utf8(Envelope(c.body)) + "\r\n");
        // An answer with amount 0, or with an empty return, still counts as a successful call, so
        // null here would mean that the command treated "no records" as a failure.
        EXPECT_NE(sent.result, nullptr);
        DeleteResult(c.kind, sent.result);
    }
}

TEST(WsRequest, HttpHeaderCarriesPostPathAndEmptySoapAction) {
    Sent sent = RunCommand(CMD_RBR_QUERY_BIG_TYPE, nullptr,
                           "<ns1:getQNNimbrelTypeDataResponse><return/></ns1:getQNNimbrelTypeDataResponse>");
    // Searching backwards from position 0 can match at the start alone, so a result of 0 means
    // that the request begins with this line.
    EXPECT_EQ(sent.request.rfind("POST /vornapp/webservice/nimbrel/QNNimbrelWithEnterprise HTTP/1.1\r\n", 0), 0u)
        << sent.request;
    EXPECT_EQ(HeaderValue(sent.request, "SOAPAction"), "\"\"");
    EXPECT_EQ(HeaderValue(sent.request, "Content-Type"), "text/xml; charset=utf-8");
    // The length is compared in bytes, and the body counted includes the line break that ends the
    // envelope.
    EXPECT_EQ(HeaderValue(sent.request, "Content-Length"), std::to_string(BodyOf(sent.request).size()));
    DeleteResult(CMD_RBR_QUERY_BIG_TYPE, sent.result);
}

TEST(WsRequest, NoRequestCarriesTypesNilsReferencesOrAHeader) {
    for (const RequestCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        Sent sent = RunCommand(c.kind, c.makeArg(), Utf8(c.answer));
        std::string body = BodyOf(sent.request);
        // The leading space in " id=" limits the match to an attribute, so a name that merely ends
        // in "id" does not trip it.
        for (const char* banned : {"xsi:type", "xsi:nil", " id=", "href", "SOAP-ENV:Header", "productId"})
            EXPECT_EQ(body.find(banned), std::string::npos) << banned;
        DeleteResult(c.kind, sent.result);
    }
}

TEST(WsRequest, SimpleAndAdvancedSearchSendTheSameArguments) {
    for (auto pair : {std::make_pair(CMD_RBR_SEARCH, CMD_RBR_ADV_SEARCH), std::make_pair(CMD_MEP_SEARCH, CMD_MEP_ADV_SEARCH)}) {
        // Just the request matters here, so the peer answers with an empty body and the result is
        // not looked at.
        std::string a = BodyOf(RunCommand(pair.first, &g_query, "").request);
        std::string b = BodyOf(RunCommand(pair.second, &g_query, "").request);
        // Cuts from <arg0> up to, but not including, </arg2>. This leaves out the operation's
        // name, which is the part that differs between the simple and the advanced search.
        auto args = [](const std::string& body) {
            size_t from = body.find("<arg0>");
            size_t to = body.find("</arg2>");
            return body.substr(from, to - from);
        };
        // Without the marker, find gives npos and substr would throw, so the first body is checked
        // before the cut.
        ASSERT_NE(a.find("<arg0>"), std::string::npos);
        EXPECT_EQ(args(a), args(b));
    }
}

TEST(WsRequest, CallerRequestStaysUnchangedAndInAnsi) {
    COMP_QUERY_PARAM* caller = new COMP_QUERY_PARAM(ChineseQuery());
    // One object serves all four commands in turn, so a change made by any of them would still be
    // there at the next comparison.
    for (int kind : {CMD_RBR_SEARCH, CMD_RBR_ADV_SEARCH, CMD_MEP_SEARCH, CMD_MEP_ADV_SEARCH}) {
        Sent sent = RunCommand(kind, caller, "");
        EXPECT_TRUE(*caller == ChineseQuery()) << kind;
        EXPECT_EQ(caller->bigTypeName, "梁");
    }
    delete caller;
}

// The command must remember that its copy is already converted. The character 梁 is E6 A2 81 in
// UTF-8; treating those bytes as ANSI text and converting again would give other bytes, and the
// search for the element at the end would fail.
TEST(WsRequest, ConvertingTwiceDoesNotEncodeTwice) {
    LoopbackPeer peer({HttpAnswer("")});
    std::string endpoint = peer.Endpoint();
    COMP_QUERY_PARAM q = ChineseQuery();
    CSoapCommand* cmd = CSoapCmdFactory::GetInstance()->CreateCmd(CMD_RBR_SEARCH, &q);
    *cmd->GetEndpointSlot() = &endpoint[0];
    cmd->CopyParam();
    cmd->ArgCharsetConvert();
    cmd->ArgCharsetConvert();
    EXPECT_EQ(cmd->DoSoapCall(), nullptr);  // the empty body is no answer
    *cmd->GetEndpointSlot() = nullptr;
    delete cmd;
    // The assertion stops the test before the first request is indexed.
    ASSERT_EQ(peer.Requests().size(), 1u);
    EXPECT_NE(BodyOf(peer.Requests()[0]).find(Utf8("<bigTypeName>梁</bigTypeName>")), std::string::npos);
}

// The caller's string changes after CreateCmd but before CopyParam. Finding 暖通 in the request
// therefore shows that the text was taken when the command was created; had CopyParam read the
// caller's string, 电气 would be sent.
TEST(WsRequest, MajorNameIsCopiedAtConstruction) {
    LoopbackPeer peer({HttpAnswer("")});
    std::string endpoint = peer.Endpoint();
    CString major = "暖通";
    CSoapCommand* cmd = CSoapCmdFactory::GetInstance()->CreateCmd(CMD_MEP_QUERY_BIG_TYPE, &major);
    major = "电气";
    *cmd->GetEndpointSlot() = &endpoint[0];
    cmd->CopyParam();
    cmd->ArgCharsetConvert();
    cmd->DoSoapCall();
    *cmd->GetEndpointSlot() = nullptr;
    delete cmd;
    ASSERT_EQ(peer.Requests().size(), 1u);
    EXPECT_NE(BodyOf(peer.Requests()[0]).find(Utf8("<arg0>暖通</arg0>")), std::string::npos);
    EXPECT_EQ(major, "电气");
}
