// A small HTTP server on 127.0.0.1 for the download tests.
#pragma once
#include <winsock2.h>
#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct HttpRoute {
    std::string body;
    int status = 200;
    long long declaredLength = -1;   // Content-Length sent; -1 = body size
    bool noLength = false;           // no Content-Length: the body ends at close
    bool chunked = false;
    int delayMs = 0;                 // before the answer is sent
    int cutAfter = -1;               // close after this many body bytes
};

class LoopbackHttp {
public:
    LoopbackHttp();
    ~LoopbackHttp();
    void Stop();
    int Port() const { return m_port; }
    std::string Url(const std::string& path) const;
    void Set(const std::string& path, const HttpRoute& route);
    int Hits(const std::string& path);
    int TotalHits();

private:
    void AcceptLoop();
    void Serve(SOCKET s);

    SOCKET m_listen = INVALID_SOCKET;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_acceptThread;
    std::mutex m_mutex;
    std::map<std::string, HttpRoute> m_routes;
    std::map<std::string, int> m_hits;
    std::vector<std::thread> m_workers;
};

// An address on 127.0.0.1 where nothing listens.
std::string DeadAddress(const std::string& path);
// Lower-case hex MD5 (system crypto provider).
std::string Md5Of(const std::string& data);
// A small valid 24-bit BMP of w x h pixels.
std::string MakeBmp(int w, int h, unsigned char r, unsigned char g, unsigned char b);
