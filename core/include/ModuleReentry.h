// Re-entrancy on the host's user-interface thread. Module code that waits in
// a nested message loop (a progress wait, a modal dialog, a message box)
// lets posted tip clicks and host calls run inside that loop. The rule:
//  - every such wait is marked with a CNestedWait; a host call or a tip
//    click that finds IsModuleWaiting() refuses (see CONTRIBUTING.md);
//  - every host-called slot and every dispatched call runs in a
//    CModuleCall; an object given up while a call is on the stack (the
//    host deleted the service inside a wait) is freed by DeleteWhenIdle
//    once the outermost call has returned, never under a waiting frame.
// Counts are per thread: only the user-interface thread's waits matter to
// the calls that run there.
#pragma once
#include <functional>

class CNestedWait {
public:
    CNestedWait();
    ~CNestedWait();
    CNestedWait(const CNestedWait&) = delete;
    CNestedWait& operator=(const CNestedWait&) = delete;
};

// A nested wait of module code runs on this thread now.
bool IsModuleWaiting();

class CModuleCall {
public:
    CModuleCall();
    ~CModuleCall();
    CModuleCall(const CModuleCall&) = delete;
    CModuleCall& operator=(const CModuleCall&) = delete;
    // A host call or dispatched call is on this thread's stack.
    static bool Active();
};

// Runs `free` now when no module call is on this thread's stack, else when
// the outermost one returns.
void DeleteWhenIdle(std::function<void()> free);

template <class T>
void DeleteWhenIdle(T* object) {
    if (object) DeleteWhenIdle(std::function<void()>([object] { delete object; }));
}
