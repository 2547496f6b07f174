// Whole exchanges over loopback TCP: compressed and chunked answers, large
// pages, HTTP errors, parallel commands and the header writer.
#include "ws_test_util.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <memory>
#include <thread>

#include "NimbrelCommands.h"
#include "SoapCmdFactory.h"
#include "SoapHooks.h"

using namespace wstest;

namespace {
// The failures below would otherwise fill the log file other test
// processes read.
wstest::LogCapture g_quietLog;
}  // namespace

namespace {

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

std::string Compress(const std::string& data, int windowBits) {
    z_stream z = {};
    deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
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

std::string Http(const std::string& status, const std::string& headers, const std::string& body) {
    return "HTTP/1.1 " + status + "\r\nContent-Type: text/xml; charset=utf-8\r\n" + headers + "Connection: close\r\n\r\n" + body;
}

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
    int code = dynamic_cast<QNNimbrelWebServiceServiceSoapBindingProxy*>(cmd)->error;
    *cmd->GetEndpointSlot() = nullptr;
    delete cmd;
    return {code, std::move(res)};
}

}  // namespace

TEST(WsTransport, CompressedAndChunkedAnswers) {
    const std::string env = Envelope(Rows(3));
    struct {
        const char* name;
        std::string answer;
    } cases[] = {
        {"plain", Http("200 OK", Len(env), env)},
        {"gzip", Http("200 OK", "Content-Encoding: gzip\r\n" + Len(Compress(env, 31)), Compress(env, 31))},
        {"deflate", Http("200 OK", "Content-Encoding: deflate\r\n" + Len(Compress(env, 15)), Compress(env, 15))},
        {"chunked", Http("200 OK", "Transfer-Encoding: chunked\r\n", Chunked(env, 100))},
        {"gzip and chunked", Http("200 OK", "Content-Encoding: gzip\r\nTransfer-Encoding: chunked\r\n",
                                  Chunked(Compress(env, 31), 50))},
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
    LoopbackPeer peer({Http("200 OK", Len(env), env)});
    std::vector<std::thread> threads;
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
    InstallSoapHooks(proxy.get());
    std::string endpoint = peer.Endpoint();
    proxy->soap_endpoint = endpoint.c_str();
    char tag[] = "abc";
    proxy->soap_header(tag, nullptr);
    ns1__getQNNimbrelTypeData request;
    ns1__getQNNimbrelTypeDataResponse response;
    EXPECT_EQ(proxy->getQNNimbrelTypeData(&request, &response), SOAP_OK);
    ASSERT_EQ(peer.Requests().size(), 1u);
    EXPECT_NE(BodyOf(peer.Requests()[0]).find("<SOAP-ENV:Header><QNTag>abc</QNTag></SOAP-ENV:Header>"), std::string::npos)
        << BodyOf(peer.Requests()[0]);
}
