// Whole exchanges over loopback TCP: chunked answers, large
// pages, HTTP errors, parallel commands and the header writer.
#include "ws_test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <thread>

#include "NimbrelCommands.h"
#include "QuarnNet.h"
#include "SoapCmdFactory.h"
#include "SoapHooks.h"

using namespace wstest;

namespace {
// The failures below would otherwise fill the log file other test
// processes read.
wstest::LogCapture g_quietLog;
}  // namespace

namespace {

// Builds an answer with n rows whose values follow from the index: row 2 has author 作者2, coding
// C2, file id 2 and title 构件2. A test can thus compute what any row must hold. The text is
// converted to UTF-8 once, at the end.
std::string Rows(int n) {
    std::string s = "<ns1:getQNNimbrelInfoListResponse><return><amount>" + std::to_string(n) + "</amount>";
    for (int i = 0; i < n; ++i) {
        s += "<componentInfoList><author>作者" + std::to_string(i) + "</author><bigTypeName>梁</bigTypeName>"
             "<componentCoding>C" + std::to_string(i) + "</componentCoding><componentFileId>" + std::to_string(i) +
             "</componentFileId><componentPictureInfo><alias>图" + std::to_string(i) + "</alias><md5>abc</md5>"
             "<size>10</size><downloadURLList>http://127.0.0.1/p/" + std::to_string(i) + ".jpg</downloadURLList>"
             "</componentPictureInfo><enterpriseName>广联</enterpriseName><smallTypeName>框架梁</smallTypeName>"
             "<title>构件" + std::to_string(i) + "</title><version>4.6.0</version></componentInfoList>";
    }
    return Utf8(s + "</return></ns1:getQNNimbrelInfoListResponse>");
}

// Splits the data into HTTP chunks with hexadecimal sizes. For 250 bytes and a piece of 100 the
// sizes are 64, 64 and 32, followed by the closing chunk of size 0. The piece must be greater than
// zero, or the loop would not advance.
std::string Chunked(const std::string& data, size_t piece) {
    std::string out;
    char size[32];
    for (size_t off = 0; off < data.size(); off += piece) {
        size_t n = std::min(piece, data.size() - off);
        snprintf(size, sizeof(size), "%zx\r\n", n);
        out += size + data.substr(off, n) + "\r\n";
    }
    return out + "0\r\n\r\n";
}

// The headers argument is empty or made of whole lines, each ending in a line break, because it is
// inserted as it stands before the Connection line.
std::string Http(const std::string& status, const std::string& headers, const std::string& body) {
    return "HTTP/1.1 " + status + "\r\nContent-Type: text/xml; charset=utf-8\r\n" + headers + "Connection: close\r\n\r\n" + body;
}

// Counts the bytes that go on the wire, so for a compressed answer it must be given the compressed
// body.
std::string Len(const std::string& body) { return "Content-Length: " + std::to_string(body.size()) + "\r\n"; }

// Runs a rebar search at the peer; returns the operation's code and result.
std::pair<int, std::unique_ptr<SEARCH_COMP_RES>> Search(LoopbackPeer& peer) {
    std::string endpoint = peer.Endpoint();
    COMP_QUERY_PARAM q;
    CSoapCommand* cmd = CSoapCmdFactory::GetInstance()->CreateCmd(CMD_RBR_SEARCH, &q);
    *cmd->GetEndpointSlot() = &endpoint[0];
    cmd->CopyParam();
    cmd->ArgCharsetConvert();
    std::unique_ptr<SEARCH_COMP_RES> res(static_cast<SEARCH_COMP_RES*>(cmd->DoSoapCall()));
    // The command is also the gSOAP proxy, which keeps the code of the last call. It has to be
    // read before the command is deleted.
    int code = dynamic_cast<QNNimbrelWebServiceServiceSoapBindingProxy*>(cmd)->error;
    *cmd->GetEndpointSlot() = nullptr;
    delete cmd;
    return {code, std::move(res)};
}

}  // namespace

TEST(WsTransport, ChunkedAnswers) {
    const std::string env = Envelope(Rows(3));
    struct {
        const char* name;
        std::string answer;
    } cases[] = {
        {"plain", Http("200 OK", Len(env), env)},
        {"chunked", Http("200 OK", "Transfer-Encoding: chunked\r\n", Chunked(env, 100))},
        {"no length, ended by closing", Http("200 OK", "", env)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackPeer peer({c.answer});
        auto got = Search(peer);
        EXPECT_EQ(got.first, SOAP_OK);
        ASSERT_NE(got.second, nullptr);
        ASSERT_EQ(got.second->compList.size(), 3u);
        EXPECT_EQ(got.second->compList[2].title, "构件2");
        EXPECT_EQ(got.second->compList[2].author, "作者2");
    }
}

TEST(WsTransport, EveryAnswerTheServerClosesLogsTheShutDownExactlyOnce) {
    // The runtime may stop reading before it meets the close (at the
    // envelope's end tag, at the declared length, at an error), or read past
    // it more than once; the line comes once either way.
    const std::string env = Envelope(Rows(1));
    const std::string big = Envelope(Rows(300));
    struct {
        const char* name;
        std::string answer;
        bool ok;
    } cases[] = {
        {"no length, ended by closing", Http("200 OK", "", env), true},
        {"no length, large", Http("200 OK", "", big), true},
        {"with its length", Http("200 OK", Len(env), env), true},
        {"chunked", Http("200 OK", "Transfer-Encoding: chunked\r\n", Chunked(env, 100)), true},
        {"cut short", Http("200 OK", Len(env), env.substr(0, env.size() / 2)), false},
        {"status line only", "HTTP/1.1 200 OK\r\n", false},
        {"nothing at all", "", false},
        {"not found page", "HTTP/1.1 404 Not Found\r\nContent-Type: text/html\r\n\r\n<html>gone</html>", false},
        {"not XML", Http("200 OK", "", "<<<< this is no answer"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackPeer peer({c.answer});
        LogCapture log;
        auto got = Search(peer);
        EXPECT_EQ(got.second != nullptr, c.ok) << got.first;
        std::vector<std::string> lines = log.Lines();
        EXPECT_EQ(std::count(lines.begin(), lines.end(),
                             "[ERROR]: Server has shut down the connection when recving in gsoap!"),
                  1)
            << ::testing::PrintToString(lines);
    }
}

TEST(WsTransport, TwoThousandRows) {
    const std::string env = Envelope(Rows(2000));
    LoopbackPeer peer({Http("200 OK", Len(env), env)});
    auto got = Search(peer);
    ASSERT_NE(got.second, nullptr);
    EXPECT_EQ(got.second->total, 2000);
    ASSERT_EQ(got.second->compList.size(), 2000u);
    // First, middle and last row. Row 999, for instance, must have the key 广联+999.
    for (int i : {0, 999, 1999}) {
        const CompInfo& c = got.second->compList[(size_t)i];
        EXPECT_EQ(c.title, "构件" + std::to_string(i));
        EXPECT_EQ(c.componentFileId, i);
        EXPECT_EQ(c.compKey, "广联+" + std::to_string(i));
        EXPECT_EQ(c.componentPictureInfo.alias, "图" + std::to_string(i));
        ASSERT_EQ(c.componentPictureInfo.downloadURLList.size(), 1u);
    }
}

TEST(WsTransport, HttpErrorsAndTruncatedAnswers) {
    // The truncated case announces the full length but sends half of the envelope before closing,
    // so the reader meets the end too soon. An HTTP error status becomes the operation's code
    // itself. Rows that arrived before the break must not be returned as a partial result.
    const std::string env = Envelope(Rows(2));
    struct {
        const char* name;
        std::string answer;
        int code;
    } cases[] = {
        {"not found", "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n", 404},
        {"truncated", Http("200 OK", Len(env), env.substr(0, env.size() / 2)), SOAP_EOF},
        {"nothing at all", "", SOAP_EOF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackPeer peer({c.answer});
        auto got = Search(peer);
        EXPECT_EQ(got.first, c.code);
        EXPECT_EQ(got.second, nullptr);
    }
}

TEST(WsTransport, EightCommandsAtOnce) {
    const std::string env = Envelope(Rows(50));
    // The peer is given one answer, and the test relies on it serving that answer to all eight
    // connections.
    LoopbackPeer peer({Http("200 OK", Len(env), env)});
    std::vector<std::thread> threads;
    // The vector has its final size before any thread starts, so each thread can write its own
    // element without a lock. A failed search leaves 0, which the check after the joins reports.
    std::vector<size_t> counts(8, 0);
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            auto got = Search(peer);
            counts[(size_t)t] = got.second ? got.second->compList.size() : 0;
        });
    }
    for (std::thread& t : threads)
        t.join();
    for (size_t c : counts)
        EXPECT_EQ(c, 50u);
    EXPECT_EQ(peer.Requests().size(), 8u);
}

TEST(WsTransport, HeaderWriterOfTheRuntime) {
    // Nothing in the module attaches a header; when one is attached 2.8
    // writes each text as a plain element and leaves a null field out.
    LoopbackPeer peer({HttpAnswer("<ns1:getQNNimbrelTypeDataResponse/>")});
    std::unique_ptr<QNNimbrelWebServiceServiceSoapBindingProxy> proxy(new QNNimbrelWebServiceServiceSoapBindingProxy);
    // This proxy is built directly and not by the factory, so the test installs the hooks itself
    // before the call.
    InstallSoapHooks(proxy.get());
    std::string endpoint = peer.Endpoint();
    proxy->soap_endpoint = endpoint.c_str();
    // The tag and the endpoint string stay in scope until the call has returned, since the request
    // is written from them.
    char tag[] = "abc";
    proxy->soap_header(tag, nullptr);
    ns1__getQNNimbrelTypeData request;
    ns1__getQNNimbrelTypeDataResponse response;
    EXPECT_EQ(proxy->getQNNimbrelTypeData(&request, &response), SOAP_OK);
    ASSERT_EQ(peer.Requests().size(), 1u);
    // The closing Header tag directly after QNTag shows that the second, null text produced no
    // element.
    EXPECT_NE(BodyOf(peer.Requests()[0]).find("<SOAP-ENV:Header><QNTag>abc</QNTag></SOAP-ENV:Header>"), std::string::npos)
        << BodyOf(peer.Requests()[0]);
}

namespace {

struct Outcome {
    bool success = false;
    int code = 0;
    CString message;
};

// A rebar search at the endpoint through the network library's runner, as
// the module runs it.
Outcome RunSearch(const std::string& endpointText) {
    std::string endpoint = endpointText;
    COMP_QUERY_PARAM q;
    CSoapCommand* cmd = CSoapCmdFactory::GetInstance()->CreateCmd(CMD_RBR_SEARCH, &q);
    *cmd->GetEndpointSlot() = &endpoint[0];
    CUserAction action(cmd);
    std::unique_ptr<ACTION_RESPONSE> r(action.SyncAction());
    Outcome o;
    if (!r)
        return o;
    o.success = r->success != 0;
    delete static_cast<SEARCH_COMP_RES*>(r->result);
    CQuarnException e(r->errorText);
    o.code = o.success ? 0 : e.GetErrorCode();
    o.message = e.GetErrorMsg();
    return o;
}

std::string Fault(const std::string& text) {
    std::string escaped;
    for (char ch : Utf8(text))
        escaped += ch == '&' ? std::string("&amp;") : std::string(1, ch);
    return Envelope("<SOAP-ENV:Fault><faultcode>SOAP-ENV:Server</faultcode><faultstring>" + escaped +
                    "</faultstring></SOAP-ENV:Fault>");
}

// One record whose 2,000 addresses are all one 100 KiB text.
std::string AddressFanOut() {
    std::string s = "<ns1:getQNNimbrelInfoListResponse><return><amount>1</amount><componentInfoList>"
                    "<componentFileId>1</componentFileId><componentFileInfo><downloadURLList id=\"u\">" +
                    std::string(100 * 1024, 'u') + "</downloadURLList>";
    for (int i = 1; i < 2000; ++i)
        s += "<downloadURLList href=\"#u\"/>";
    return s + "</componentFileInfo></componentInfoList></return></ns1:getQNNimbrelInfoListResponse>";
}

// 20,000 entries that are all one record with a 10 KB title.
std::string RecordFanOut() {
    std::string s = "<ns1:getQNNimbrelInfoListResponse><return><amount>20000</amount><componentInfoList id=\"r\">"
                    "<componentFileId>1</componentFileId><title>" +
                    std::string(10 * 1000, 't') + "</title></componentInfoList>";
    for (int i = 1; i < 20000; ++i)
        s += "<componentInfoList href=\"#r\"/>";
    return s + "</return></ns1:getQNNimbrelInfoListResponse>";
}

}  // namespace

// Whatever the server sends, the error says what went wrong: only a failed
// connection reads as one.
TEST(WsTransport, EveryFailureHasItsOwnCode) {
    const std::string good = Envelope(Rows(2));
    const std::string noAnswer = Envelope("<ns1:somethingElseResponse><return/></ns1:somethingElseResponse>");
    const std::string badNumber =
        Envelope(Utf8("<ns1:getQNNimbrelInfoListResponse><return><amount>12abc</amount></return>"
                      "</ns1:getQNNimbrelInfoListResponse>"));
    const std::string noReturn = Envelope("<ns1:getQNNimbrelInfoListResponse/>");
    const std::string html = "<html><body>Internal error</body></html>";
    struct {
        const char* name;
        std::string answer;
        int code;  // 0: success
    } cases[] = {
        {"a page", Http("200 OK", Len(good), good), 0},
        {"cut short", Http("200 OK", Len(good), good.substr(0, good.size() / 2)), 1001},
        {"nothing at all", "", 1001},
        {"not found page", "HTTP/1.1 404 Not Found\r\nContent-Type: text/html\r\n" + Len(html) + "\r\n" + html, 1010},
        {"server error page", "HTTP/1.1 500 Internal Server Error\r\nContent-Type: text/html\r\n" + Len(html) +
                                  "\r\n" + html, 1009},
        {"unavailable", "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\n\r\n", 1009},
        {"201 with an answer", Http("201 Created", Len(good), good), 1010},
        {"204", "HTTP/1.1 204 No Content\r\n\r\n", 1010},
        {"400 with an answer", Http("400 Bad Request", Len(good), good), 1010},
        {"500 with an answer", Http("500 Internal Server Error", Len(good), good), 1009},
        {"500 with a fault", Http("500 Internal Server Error", "", Fault("数据库不可用")), QN_ERR_SERVER},
        {"500 with the server's own error", Http("500 Internal Server Error", "",
                                                Fault("QNInfoTip::1002&&Session?&&Expired&&会话已过期")), 1002},
        {"not XML", Http("200 OK", "", "this is no answer"), 1011},
        {"another element", Http("200 OK", Len(noAnswer), noAnswer), 1011},
        {"no return", Http("200 OK", Len(noReturn), noReturn), 1011},
        {"a number that is none", Http("200 OK", Len(badNumber), badNumber), 1013},
        {"2,000 addresses of one text", Http("200 OK", "", Envelope(AddressFanOut())), 1012},
        {"20,000 entries of one record", Http("200 OK", "", Envelope(RecordFanOut())), 1012},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackPeer peer({c.answer});
        Outcome o = RunSearch(peer.Endpoint());
        EXPECT_EQ(o.success, c.code == 0) << o.message.GetString();
        EXPECT_EQ(o.code, c.code) << o.message.GetString();
        if (c.code == 1012)
            EXPECT_EQ(o.message, "服务器的应答过大，无法读取！");
    }
    Outcome refused = RunSearch("http://127.0.0.1:" + std::to_string(ClosedLoopbackPort()) + "/vornapp/x");
    EXPECT_EQ(refused.code, 1001);
    EXPECT_EQ(refused.message, "无法连接服务器，请检查网络连接！");
}
