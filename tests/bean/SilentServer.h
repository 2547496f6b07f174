// A server on 127.0.0.1 that accepts connections, reads what comes, and
// never answers: a request to it blocks until the client gives it up.
#pragma once
#include <winsock2.h>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace beantest {

class SilentServer {
public:
    SilentServer() : m_accepted(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {
        WSADATA wsa;
        WSAStartup(MAKEWORD(2, 2), &wsa);
        m_listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in addr = {};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int len = sizeof(addr);
        if (m_listener == INVALID_SOCKET || bind(m_listener, (sockaddr*)&addr, sizeof(addr)) != 0 ||
            listen(m_listener, SOMAXCONN) != 0 || getsockname(m_listener, (sockaddr*)&addr, &len) != 0)
            return;
        m_port = ntohs(addr.sin_port);
        m_thread = std::thread([this] { Run(); });
    }
    ~SilentServer() {
        m_stop = true;
        closesocket(m_listener);
        if (m_thread.joinable()) m_thread.join();
        // No accept runs any more: the lists stay as they are.
        for (SOCKET s : m_clients) shutdown(s, SD_BOTH);
        for (std::thread& t : m_readers) t.join();
        for (SOCKET s : m_clients) closesocket(s);
        CloseHandle(m_accepted);
        WSACleanup();
    }
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;

    int Port() const { return m_port; }
    std::string BaseAddress() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/vornapp/"; }
    // Set once a connection has been accepted (and its first bytes read).
    HANDLE Accepted() const { return m_accepted; }
    // How many connections it has accepted.
    size_t Clients() {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_clients.size();
    }
    // Whether the peer of every accepted connection has closed or shut it down.
    bool AllPeersGone() {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_gone == m_clients.size() && !m_clients.empty();
    }

private:
    void Run() {
        while (!m_stop) {
            SOCKET s = accept(m_listener, nullptr, nullptr);
            if (s == INVALID_SOCKET) return;
            std::lock_guard<std::mutex> lock(m_lock);
            m_clients.push_back(s);
            m_readers.emplace_back([this, s] {
                char buf[4096];
                bool first = true;
                // Reads to the end without answering.
                while (recv(s, buf, sizeof buf, 0) > 0) {
                    if (first) SetEvent(m_accepted);
                    first = false;
                }
                std::lock_guard<std::mutex> lock(m_lock);
                ++m_gone;
            });
        }
    }

    SOCKET m_listener = INVALID_SOCKET;
    int m_port = 0;
    HANDLE m_accepted;
    std::atomic<bool> m_stop{false};
    std::mutex m_lock;
    std::vector<SOCKET> m_clients;
    std::vector<std::thread> m_readers;
    size_t m_gone = 0;
    std::thread m_thread;
};

}  // namespace beantest
