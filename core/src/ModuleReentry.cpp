#include "ModuleReentry.h"
#include <utility>
#include <vector>
#include "Log4C.h"

namespace {
thread_local int t_waits = 0;
thread_local int t_calls = 0;
// Frees waiting for the outermost call; only the thread with calls on its
// stack appends or runs them.
thread_local std::vector<std::function<void()>>* t_pending = nullptr;

void RunPending() {
    while (t_pending && !t_pending->empty()) {
        std::vector<std::function<void()>> now;
        now.swap(*t_pending);
        for (auto& free : now) {
            try {
                free();
            } catch (...) {
                NimbrelLogText("[EXCEPTION]: freeing a given-up object failed.");
            }
        }
    }
    delete t_pending;
    t_pending = nullptr;
}
}  // namespace

CNestedWait::CNestedWait() { ++t_waits; }
CNestedWait::~CNestedWait() { --t_waits; }
bool IsModuleWaiting() { return t_waits > 0; }

CModuleCall::CModuleCall() { ++t_calls; }
CModuleCall::~CModuleCall() {
    if (--t_calls == 0) RunPending();
}
bool CModuleCall::Active() { return t_calls > 0; }

void DeleteWhenIdle(std::function<void()> free) {
    if (!free) return;
    if (t_calls == 0) {
        free();
        return;
    }
    // Called from destructors: nothing may leave. Without memory for the
    // queue the object is kept rather than freed under a frame using it.
    try {
        if (!t_pending) t_pending = new std::vector<std::function<void()>>;
        t_pending->push_back(std::move(free));
    } catch (...) {
        NimbrelLogText("[EXCEPTION]: no memory to free a given-up object later; it is kept.");
    }
}
