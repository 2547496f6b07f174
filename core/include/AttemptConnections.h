// The connections of one attempt of the task runner. A waiter that gives up
// on an attempt (the user's Cancel, a wait limit) shuts them down, so that a
// send or receive blocked on a silent server returns, the attempt's thread
// ends and releases the module. Requests the user still waits on keep
// blocking without a time-out.
#pragma once
#include <winsock2.h>
#include <atomic>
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

    // For the transport: a socket the calling thread opened or is about to
    // close. Register returns false when the thread's attempt has been given
    // up (the socket must not be used); without an attempt it returns true.
    static bool Register(SOCKET s);
    static void Unregister(SOCKET s);
    // Whether the calling thread's attempt has been given up.
    static bool CurrentAbandoned();

private:
    std::mutex m_lock;
    std::vector<SOCKET> m_sockets;
    std::atomic<bool> m_abandoned{false};
};
