#include "SoapWorkGate.h"

#include <windows.h>

#include <atomic>
#include <climits>

namespace {
// Commands holding the gate or waiting for it. Only a command past the
// first kAtOnce waits on the semaphore, so a gate nobody contends costs no
// call into the system (under Wine every semaphore call is a round trip to
// its server).
std::atomic<long> g_entered{0};

HANDLE Waiters() {
    static HANDLE waiters = CreateSemaphoreA(nullptr, 0, LONG_MAX, nullptr);
    return waiters;
}

void Enter() {
    if (g_entered.fetch_add(1) < CSoapWorkGate::kAtOnce) return;
    // Without a semaphore the command goes ahead ungated.
    if (HANDLE waiters = Waiters()) WaitForSingleObject(waiters, INFINITE);
}

void Leave() {
    // A command counted past the first kAtOnce waits (or is about to): the
    // place goes to it.
    if (g_entered.fetch_sub(1) <= CSoapWorkGate::kAtOnce) return;
    if (HANDLE waiters = Waiters()) ReleaseSemaphore(waiters, 1, nullptr);
}

thread_local int t_depth = 0;     // Work scopes open on this thread
thread_local bool t_away = false;  // the gate let go for a socket wait
}  // namespace

CSoapWorkGate::Work::Work() {
    if (t_depth++ == 0) Enter();
}

CSoapWorkGate::Work::~Work() {
    if (--t_depth == 0) Leave();
}

CSoapWorkGate::SocketWait::SocketWait() {
    if (t_depth > 0 && !t_away) {
        t_away = m_away = true;
        Leave();
    }
}

CSoapWorkGate::SocketWait::~SocketWait() {
    if (!m_away) return;
    Enter();
    t_away = false;
}
