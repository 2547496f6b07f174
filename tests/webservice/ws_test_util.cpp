#include "ws_test_util.h"

#include <ws2tcpip.h>

#include <chrono>

#include "SoapHooks.h"

namespace wstest {

// The extern declaration in the header gives this const pointer external linkage; without it the
// name would be local to this unit.
const char* const kNamespace = NIMBREL_SOAP_NAMESPACE;

namespace {
// Constructed during static initialization, so Winsock is started before main runs; socket calls
// fail until WSAStartup has succeeded.
struct WsaInit {
    WsaInit() {
        WSADATA d;
        WSAStartup(MAKEWORD(2, 2), &d);
    }
} g_wsaInit;

// A missing header counts as length 0, so a request without a body is complete at its blank line.
size_t ContentLength(const std::string& head) {
    std::string v = HeaderValue(head, "Content-Length");
    return v.empty() ? 0 : (size_t)atoi(v.c_str());
}
}  // namespace

// The thread starts last, when the socket is listening and m_port is set. Serve never touches
// m_port, which is why Port and Endpoint read it without the mutex.
LoopbackPeer::LoopbackPeer(std::vector<std::string> answers) : m_answers(std::move(answers)) {
    m_listen = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = inet_addr("127.0.0.1");
    // Port 0 lets the system pick a free port; getsockname below reads back which one it was.
    addr.sin_port = 0;
    bind(m_listen, (sockaddr*)&addr, sizeof(addr));
    listen(m_listen, 16);
    int len = sizeof(addr);
    getsockname(m_listen, (sockaddr*)&addr, &len);
    m_port = ntohs(addr.sin_port);
    m_thread = std::thread([this] { Serve(); });
}

LoopbackPeer::~LoopbackPeer() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    // Closing the listener makes the blocked accept fail, which is how Serve ends. The join must
    // come after it, and it also waits for a connection still being served.
    closesocket(m_listen);
    m_thread.join();
}

std::string LoopbackPeer::Endpoint() const {
    return "http://127.0.0.1:" + std::to_string(m_port) + "/vornapp/webservice/nimbrel/QNNimbrelWithEnterprise";
}

std::vector<std::string> LoopbackPeer::Requests() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

// Polls every 10 ms and accepts n or more requests. The deadline is tested before the count, so a
// timeout of 0 returns false without looking.
bool LoopbackPeer::WaitRequests(size_t n, int timeoutMs) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_requests.size() >= n)
                return true;
        }
        Sleep(10);
    }
    return false;
}

void LoopbackPeer::Serve() {
    size_t served = 0;
    for (;;) {
        SOCKET c = accept(m_listen, nullptr, nullptr);
        if (c == INVALID_SOCKET)
            return;
        std::string got;
        char buf[4096];
        for (;;) {
            size_t headEnd = got.find("\r\n\r\n");
            // With the blank line found at offset 100 and a Content-Length of 20, reading goes on
            // until 100 + 4 + 20 = 124 bytes are there. TCP may deliver these in pieces of any
            // size, so the test is repeated after each recv.
            if (headEnd != std::string::npos && got.size() >= headEnd + 4 + ContentLength(got.substr(0, headEnd + 2)))
                break;
            int r = recv(c, buf, sizeof(buf), 0);
            if (r <= 0)
                break;
            got.append(buf, (size_t)r);
        }
        std::string answer;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Stored before the answer goes out, so a client that has its answer finds its request
            // in Requests(). A connection closed early is stored too, with whatever came in.
            m_requests.push_back(got);
            if (!m_answers.empty())
                answer = m_answers[served < m_answers.size() ? served : m_answers.size() - 1];
        }
        ++served;
        size_t off = 0;
        // send may take only part of the data, so the loop continues from the offset reached.
        while (off < answer.size()) {
            int s = send(c, answer.data() + off, (int)(answer.size() - off), 0);
            if (s <= 0)
                break;
            off += (size_t)s;
        }
        shutdown(c, SD_SEND);
        closesocket(c);
    }
}

std::string Envelope(const std::string& bodyContent, const std::string& header) {
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                       "xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\" "
                       "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                       "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
                       "xmlns:ns1=\"") +
           kNamespace + "\">" + header + "<SOAP-ENV:Body>" + bodyContent + "</SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

int ClosedLoopbackPort() {
    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = inet_addr("127.0.0.1");
    bind(s, (sockaddr*)&a, sizeof(a));
    int len = sizeof(a);
    getsockname(s, (sockaddr*)&a, &len);
    closesocket(s);
    return ntohs(a.sin_port);
}

std::string HttpAnswer(const std::string& body) {
    std::string env = Envelope(body);
    // The length is the byte count of the finished envelope, not of the body argument.
    return "HTTP/1.1 200 OK\r\nContent-Type: text/xml; charset=utf-8\r\nContent-Length: " + std::to_string(env.size()) +
           "\r\nConnection: close\r\n\r\n" + env;
}

std::string BodyOf(const std::string& request) {
    size_t p = request.find("\r\n\r\n");
    return p == std::string::npos ? std::string() : request.substr(p + 4);
}

// Scanning starts after the first line break, so the request line is never taken for a header.
// Names are compared case-sensitively, and "Content-Length: 12" yields "12" with the leading
// spaces dropped.
std::string HeaderValue(const std::string& request, const std::string& name) {
    size_t headEnd = request.find("\r\n\r\n");
    std::string head = request.substr(0, headEnd);
    size_t pos = 0;
    while ((pos = head.find("\r\n", pos)) != std::string::npos) {
        pos += 2;
        if (head.compare(pos, name.size() + 1, name + ":") == 0) {
            size_t v = pos + name.size() + 1;
            while (v < head.size() && head[v] == ' ')
                ++v;
            size_t e = head.find("\r\n", v);
            return head.substr(v, e == std::string::npos ? std::string::npos : e - v);
        }
    }
    return std::string();
}

namespace {
std::mutex g_logMutex;
// Function-local: captures may be made by other files' static objects.
std::vector<std::string>& CapturedLines() {
    static std::vector<std::string> lines;
    return lines;
}
// Runs on whichever thread logs, hence the lock around the shared list.
void Capture(const char* line) {
    std::lock_guard<std::mutex> lock(g_logMutex);
    CapturedLines().push_back(line);
}
}  // namespace

int g_captureDepth = 0;  // captures nest; the outermost one restores the log file

LogCapture::LogCapture() {
    std::lock_guard<std::mutex> lock(g_logMutex);
    CapturedLines().clear();
    if (g_captureDepth++ == 0)
        SetSoapLogSink(Capture);
}

LogCapture::~LogCapture() {
    std::lock_guard<std::mutex> lock(g_logMutex);
    if (--g_captureDepth == 0)
        SetSoapLogSink(nullptr);
}

std::vector<std::string> LogCapture::Lines() {
    std::lock_guard<std::mutex> lock(g_logMutex);
    return CapturedLines();
}

// Each step calls the API twice, first for the length and then for the data. Lengths are passed
// explicitly, so no terminator is counted; empty input gives length 0 and an empty result.
static std::string Convert(const std::string& in, UINT from, UINT to) {
    int wn = MultiByteToWideChar(from, 0, in.data(), (int)in.size(), nullptr, 0);
    std::wstring w((size_t)wn, L'\0');
    MultiByteToWideChar(from, 0, in.data(), (int)in.size(), &w[0], wn);
    int n = WideCharToMultiByte(to, 0, w.data(), wn, nullptr, 0, nullptr, nullptr);
    std::string out((size_t)n, '\0');
    WideCharToMultiByte(to, 0, w.data(), wn, &out[0], n, nullptr, nullptr);
    return out;
}

std::string Utf8(const std::string& ansi) { return Convert(ansi, 936, CP_UTF8); }
std::string Ansi(const std::string& utf8) { return Convert(utf8, CP_UTF8, 936); }

}  // namespace wstest
