// Helpers of the bean's tests: polling, closing message boxes from another
// thread, cancelling a progress wait once a worker runs.
#pragma once
#include <windows.h>
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
#include "QuarnNetTest.h"

namespace beantest {

// The condition is tested before the clock, so even a timeout of 0 checks it once. The unsigned
// subtraction stays right when the tick count wraps: a start of 0xFFFFFFF0 and a current value of
// 0x10 give 32 ms.
inline bool WaitUntil(const std::function<bool()>& done, DWORD timeoutMs) {
    DWORD start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start > timeoutMs) return false;
        Sleep(10);
    }
    return true;
}

// Closes every message box that `threadId` shows, remembering its texts.
class MessageBoxCloser {
public:
    struct Box {
        std::string text, caption;
    };
    explicit MessageBoxCloser(DWORD threadId) : m_threadId(threadId) {
        m_thread = std::thread([this] { Run(); });
    }
    ~MessageBoxCloser() { Stop(); }
    // A second call does nothing, since the thread is no longer joinable; the destructor relies on
    // that. After it returns, the list of seen boxes no longer changes.
    void Stop() {
        m_stop = true;
        if (m_thread.joinable()) m_thread.join();
    }
    std::vector<Box> Seen() {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_seen;
    }

private:
    static BOOL CALLBACK Visit(HWND wnd, LPARAM self) {
        char cls[32] = {};
        GetClassNameA(wnd, cls, sizeof cls);
        // "#32770" is the window class of Windows dialogs, message boxes included. Returning TRUE
        // keeps the enumeration going to the thread's other windows.
        if (strcmp(cls, "#32770") != 0 || !IsWindowVisible(wnd)) return TRUE;
        Box box;
        char buf[512] = {};
        // 0xFFFF is the control id of a message box's text.
        GetDlgItemTextA(wnd, 0xFFFF, buf, sizeof buf);
        box.text = buf;
        GetWindowTextA(wnd, buf, sizeof buf);
        box.caption = buf;
        auto* closer = reinterpret_cast<MessageBoxCloser*>(self);
        {
            std::lock_guard<std::mutex> lock(closer->m_lock);
            bool known = false;
            // A box can still be open on the next pass 100 ms later, so its handle is remembered
            // and its texts are recorded once, though the OK is posted again.
            for (HWND h : closer->m_windows) known = known || h == wnd;
            if (!known) {
                closer->m_windows.push_back(wnd);
                closer->m_seen.push_back(box);
            }
        }
        // Posting returns at once, so this thread never waits for the one that shows the box.
        PostMessageA(wnd, WM_COMMAND, IDOK, 0);
        return TRUE;
    }
    void Run() {
        while (!m_stop) {
            EnumThreadWindows(m_threadId, &Visit, reinterpret_cast<LPARAM>(this));
            Sleep(100);
        }
    }
    DWORD m_threadId;
    std::atomic<bool> m_stop{false};
    std::mutex m_lock;
    std::vector<Box> m_seen;
    std::vector<HWND> m_windows;
    std::thread m_thread;
};

// Cancels the running progress wait once `signal` is set (or, with a null
// signal, after `delayMs`).
class CancelWhenSignalled {
public:
    explicit CancelWhenSignalled(HANDLE signal, DWORD delayMs = 0) {
        m_thread = std::thread([signal, delayMs, this] {
            if (signal) WaitForSingleObject(signal, 20000);
            if (delayMs) Sleep(delayMs);
            // The wait to be cancelled may not have begun yet, so the attempt repeats until one is
            // hit, the destructor sets m_stop, or 20 seconds pass.
            WaitUntil([this] { return m_stop || QNTest_CancelProgressWaits() > 0; }, 20000);
        });
    }
    ~CancelWhenSignalled() {
        m_stop = true;
        if (m_thread.joinable()) m_thread.join();
    }

private:
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

}  // namespace beantest
