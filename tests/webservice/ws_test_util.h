// Helpers of the web-service client tests: a one-thread HTTP peer on
// 127.0.0.1 that records requests and plays canned answers, a log capture
// for the transport hooks, and envelope texts.
#pragma once
#include <winsock2.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace wstest {

// Accepts connections one after another on 127.0.0.1 (port chosen by the
// system); each connection's request is read whole (header and
// Content-Length body) and answered with the next canned answer (the last
// one repeats), then the connection is closed.
class LoopbackPeer {
public:
    explicit LoopbackPeer(std::vector<std::string> answers);
    ~LoopbackPeer();
    int Port() const { return m_port; }
    std::string Endpoint() const;  // http://127.0.0.1:port/vornapp/...
    // Requests received so far (header and body), oldest first.
    std::vector<std::string> Requests();
    // Waits until n requests arrived (false after timeoutMs).
    bool WaitRequests(size_t n, int timeoutMs = 10000);

private:
    void Serve();
    SOCKET m_listen = INVALID_SOCKET;
    int m_port = 0;
    std::vector<std::string> m_answers;
    std::vector<std::string> m_requests;
    std::mutex m_mutex;
    bool m_stop = false;
    std::thread m_thread;
};

// A port on 127.0.0.1 that nothing listens on (bound, then closed).
int ClosedLoopbackPort();

// An HTTP 200 answer with the envelope around body (UTF-8 XML).
std::string HttpAnswer(const std::string& body);
// An envelope with the service's prefixes around body content.
std::string Envelope(const std::string& bodyContent, const std::string& header = "");
// The body part (after the blank line) of an HTTP request.
std::string BodyOf(const std::string& request);
// The value of one header line ("" when absent); name without the colon.
std::string HeaderValue(const std::string& request, const std::string& name);

// Captures the hooks' log lines while alive (a nested capture starts with
// an empty list). Tests that expect failures keep their lines out of the
// shared log file this way.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    std::vector<std::string> Lines();
};

// UTF-8 bytes of an ANSI (code page 936) text and back.
std::string Utf8(const std::string& ansi);
std::string Ansi(const std::string& utf8);

extern const char* const kNamespace;
}  // namespace wstest
