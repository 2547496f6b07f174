// Drives modal windows from inside their own loops: a thread timer runs
// one step per tick on the test's thread; a step returns true when it is
// done and the next one may start.
#pragma once
#include <functional>
#include <vector>
#include <afxwin.h>

class UiScript {
public:
    using Step = std::function<bool()>;
    explicit UiScript(std::vector<Step> steps, UINT periodMs = 40) {
        s_steps = std::move(steps);
        s_next = 0;
        s_busy = false;
        m_timer = ::SetTimer(nullptr, 0, periodMs, &UiScript::Tick);
    }
    ~UiScript() {
        ::KillTimer(nullptr, m_timer);
        s_steps.clear();
    }
    bool Finished() const { return s_next >= s_steps.size(); }
    size_t StepsDone() const { return s_next; }

private:
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
        if (s_busy || s_next >= s_steps.size()) return;
        s_busy = true;
        if (s_steps[s_next]()) ++s_next;
        s_busy = false;
    }
    UINT_PTR m_timer;
    static inline std::vector<Step> s_steps;
    static inline size_t s_next = 0;
    static inline bool s_busy = false;
};

// The first window of this thread whose permanent object is a T.
template <class T>
T* FindThreadWindow() {
    struct Search {
        T* found = nullptr;
    } search;
    ::EnumThreadWindows(
        ::GetCurrentThreadId(),
        [](HWND h, LPARAM lp) -> BOOL {
            auto* s = reinterpret_cast<Search*>(lp);
            if (auto* w = dynamic_cast<T*>(CWnd::FromHandlePermanent(h))) {
                if (::IsWindowVisible(h)) {
                    s->found = w;
                    return FALSE;
                }
            }
            return TRUE;
        },
        (LPARAM)&search);
    return search.found;
}
