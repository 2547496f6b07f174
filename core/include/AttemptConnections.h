// The connections of one attempt of the task runner. A waiter that gives up
// on an attempt (the user's Cancel, a wait limit) shuts them down, so that a
// send or receive blocked on a silent server returns, the attempt's thread
// ends and releases the module. Requests the user still waits on keep
// blocking without a time-out.
#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

class CAttemptConnections {
public:
    CAttemptConnections() = default;
    CAttemptConnections(const CAttemptConnections&) = delete;
    CAttemptConnections& operator=(const CAttemptConnections&) = delete;

    // Shuts every registered connection down and refuses new ones (any
    // thread, any number of times).
    void Abandon();
    bool Abandoned() const { return m_abandoned.load(); }

    // Makes `attempt` the calling thread's attempt while it lives; at its
    // end the attempt forgets the thread's connections.
    class Scope {
    public:
        explicit Scope(CAttemptConnections* attempt);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        CAttemptConnections* m_attempt;
        CAttemptConnections* m_outer;
    };

    // For the transport: a socket (a SOCKET value; this header stays free of
    // winsock2.h, which must come before windows.h) the calling thread opened
    // or is about to close. Register returns false when the thread's attempt has been given
    // up (the socket must not be used); without an attempt it returns true.
    static bool Register(std::uintptr_t s);
    static void Unregister(std::uintptr_t s);
    // Whether the calling thread's attempt has been given up.
    static bool CurrentAbandoned();

private:
    std::mutex m_lock;
    std::vector<std::uintptr_t> m_sockets;
    std::atomic<bool> m_abandoned{false};
};
