// Progress wait: the calling thread waits for a worker thread while a
// progress window keeps the user interface alive and offers Cancel.
#pragma once
#include "QuarnNetDef.h"
#include <atomic>

// One object per attempt, shared by the waiting thread and its worker.
// Hand-over: the worker ends with DeamonExit(); when that returns true the
// waiter still waits and the worker may write the waiter's result; when it
// returns false the waiter has gone, and the worker calls
// Wait4FreeDeamonEvent() before it deletes the object (and its own data).
//
// Wait values of Waiting():
//  - showDelayMs: milliseconds before the progress window appears (so quick
//    requests show nothing); 0 uses the default delay (500 ms); a negative
//    value never shows a window. A thread without windows never shows one.
//  - timeoutMs: the longest wait in milliseconds; 0 or negative waits
//    without a limit. A timed-out wait ends like a cancel.
class QNNETAPI CProgressDeamon {
public:
    CProgressDeamon();
    virtual ~CProgressDeamon();
    CProgressDeamon(const CProgressDeamon&) = delete;
    CProgressDeamon& operator=(const CProgressDeamon&) = delete;

    // Whether the progress window offers a Cancel button (default: yes).
    void EnableCancelDeamon(int enable);
    // Blocks until `thread` ends (true) or the user cancels (false). While
    // it waits it pumps the thread's messages. A null handle returns false.
    bool Waiting(HANDLE thread, const CString& text, int showDelayMs, int timeoutMs);
    // Called once by the worker at its end. `abandon` true gives the result
    // up (the waiter is released as if cancelled). Returns whether the
    // waiter still waits, i.e. whether the worker may write its result.
    bool DeamonExit(bool abandon = false);
    // For a worker whose waiter has gone: returns once the waiter no longer
    // touches this object, so the worker may delete it.
    void Wait4FreeDeamonEvent();
    // Asks a running wait to end as cancelled (any thread).
    void CancelWait();

    enum { DEFAULT_SHOW_DELAY_MS = 500 };

private:
    enum State { STATE_WAITING = 0, STATE_CLAIMED = 1, STATE_GONE = 2 };
    std::atomic<int> m_state;
    int m_enableCancel;
    HANDLE m_cancelEvent;   // set to cancel the wait
    HANDLE m_freeEvent;     // set when the waiter has left Waiting()
};
