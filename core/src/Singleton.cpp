// The registry of singletons. The list, its mutex and the exit step are
// defined here in this order, so the exit step runs before the list's
// storage goes away.
#include "Singleton.h"
#include <algorithm>
#include <cstdlib>
#include <list>

namespace {
std::list<ISingleton*> g_singletonList;
HANDLE g_hSingletonMutex = CreateMutexA(nullptr, FALSE, nullptr);
// Set once the list is about to go away: a singleton made by a late static
// destructor is then left alone rather than entered into a dead list.
bool g_registryGone = false;

// Closes the registry mutex after the exit step has run (static objects and
// exit steps are undone in reverse order).
struct RegistryMutexCloser {
    ~RegistryMutexCloser() {
        g_registryGone = true;
        HANDLE h = g_hSingletonMutex;
        g_hSingletonMutex = nullptr;
        if (h) CloseHandle(h);
    }
} g_registryMutexCloser;

struct RegistryLock {
    HANDLE h;
    RegistryLock() : h(g_hSingletonMutex) { if (h) WaitForSingleObject(h, INFINITE); }
    ~RegistryLock() { if (h) ReleaseMutex(h); }
};

const int g_exitStep = atexit(ReleaseAllSingletons);
}

void RegisterSingleton(ISingleton* instance) {
    RegistryLock lock;
    if (!g_registryGone) g_singletonList.push_back(instance);
}

void UnregisterSingleton(ISingleton* instance) {
    RegistryLock lock;
    if (!g_registryGone) g_singletonList.remove(instance);
}

std::vector<ISingleton*> GetRegisteredSingletons() {
    RegistryLock lock;
    if (g_registryGone) return std::vector<ISingleton*>();
    return std::vector<ISingleton*>(g_singletonList.begin(), g_singletonList.end());
}

void ReleaseAllSingletons() {
    // Take the list out under the registry mutex and delete outside it: each
    // destructor takes its class mutex before the registry mutex, and so
    // must we never hold them the other way round.
    // A destructor may bring a singleton back (a last log line recreates the
    // log writer): release again what it made, a few rounds at most.
    for (int round = 0; round < 4; ++round) {
        std::list<ISingleton*> doomed;
        {
            RegistryLock lock;
            if (g_registryGone) return;
            doomed.swap(g_singletonList);
        }
        if (doomed.empty()) break;
        for (ISingleton* s : doomed) delete s;
    }
    (void)g_exitStep;
}
