#include "SoapWorkGate.h"

#include <windows.h>

#include <atomic>
#include <climits>

#include "ThreadSlot.h"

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

// Work scopes open on this thread, and whether the gate was let go for a
// socket wait. Without a slot for them the gate does nothing.
CThreadSlot<int> t_depth;
CThreadSlot<bool> t_away;
bool Gated() { return t_depth.Valid() && t_away.Valid(); }
}  // namespace

CSoapWorkGate::Work::Work() {
    if (!Gated()) return;
    int depth = t_depth.Get();
    t_depth.Set(depth + 1);
    if (depth == 0) Enter();
}

CSoapWorkGate::Work::~Work() {
    if (!Gated()) return;
    int depth = t_depth.Get() - 1;
    t_depth.Set(depth);
    if (depth == 0) Leave();
}

CSoapWorkGate::SocketWait::SocketWait() {
    if (Gated() && t_depth.Get() > 0 && !t_away.Get()) {
        t_away.Set(true);
        m_away = true;
        Leave();
    }
}

CSoapWorkGate::SocketWait::~SocketWait() {
    if (!m_away) return;
    Enter();
    t_away.Set(false);
}
