#include "SoapWorkGate.h"

#include <windows.h>

namespace {
HANDLE Gate() {
    static HANDLE gate = CreateSemaphoreA(nullptr, CSoapWorkGate::kAtOnce, CSoapWorkGate::kAtOnce, nullptr);
    return gate;
}
thread_local int t_depth = 0;     // Work scopes open on this thread
thread_local bool t_away = false;  // the gate let go for a socket wait
}  // namespace

CSoapWorkGate::Work::Work() {
    if (t_depth++ == 0 && Gate()) WaitForSingleObject(Gate(), INFINITE);
}

CSoapWorkGate::Work::~Work() {
    if (--t_depth == 0 && Gate()) ReleaseSemaphore(Gate(), 1, nullptr);
}

CSoapWorkGate::SocketWait::SocketWait() {
    if (t_depth > 0 && !t_away && Gate()) {
        t_away = m_away = true;
        ReleaseSemaphore(Gate(), 1, nullptr);
    }
}

CSoapWorkGate::SocketWait::~SocketWait() {
    if (!m_away) return;
    WaitForSingleObject(Gate(), INFINITE);
    t_away = false;
}
