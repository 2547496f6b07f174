#include <winsock2.h>
#include "AttemptConnections.h"
#include <algorithm>

#include "ThreadSlot.h"

namespace {
// The calling thread's attempt. Without a slot a thread has none: its
// connections are then never shut down by a waiter that gives up.
CThreadSlot<CAttemptConnections*> t_attempt;
}

void CAttemptConnections::Abandon() {
    std::lock_guard<std::mutex> lock(m_lock);
    m_abandoned = true;
    // Under the lock: a registered socket is not closed until it is
    // unregistered, so its handle cannot have been reused meanwhile.
    for (std::uintptr_t s : m_sockets) {
        // Later calls fail at once; the call blocked now is cancelled (under
        // Wine a shutdown alone does not wake a blocked receive).
        shutdown((SOCKET)s, SD_BOTH);
        CancelIoEx(reinterpret_cast<HANDLE>(s), nullptr);
    }
}

CAttemptConnections::Scope::Scope(CAttemptConnections* attempt) : m_attempt(attempt), m_outer(t_attempt.Get()) {
    t_attempt.Set(attempt);
}

CAttemptConnections::Scope::~Scope() {
    t_attempt.Set(m_outer);
    if (!m_attempt) return;
    // A socket still open past the attempt is the context's, no longer ours
    // to shut down.
    std::lock_guard<std::mutex> lock(m_attempt->m_lock);
    m_attempt->m_sockets.clear();
}

bool CAttemptConnections::Register(std::uintptr_t s) {
    CAttemptConnections* a = t_attempt.Get();
    if (!a) return true;
    std::lock_guard<std::mutex> lock(a->m_lock);
    if (a->m_abandoned) return false;
    a->m_sockets.push_back(s);
    return true;
}

void CAttemptConnections::Unregister(std::uintptr_t s) {
    CAttemptConnections* a = t_attempt.Get();
    if (!a) return;
    std::lock_guard<std::mutex> lock(a->m_lock);
    a->m_sockets.erase(std::remove(a->m_sockets.begin(), a->m_sockets.end(), s), a->m_sockets.end());
}

bool CAttemptConnections::CurrentAbandoned() {
    CAttemptConnections* a = t_attempt.Get();
    return a && a->Abandoned();
}
