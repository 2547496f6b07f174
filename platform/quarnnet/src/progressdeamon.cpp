// Progress wait and the hand-over between a waiting thread and its worker.
#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>
#include "http_client.h"
#include "internal.h"
#include "ProgressDeamon.h"
#include "QuarnNetTest.h"

namespace {
// Lets a thread wait for a worker while it still handles its window messages, and settles which of
// the two owns the result. Waiting loops over the worker handle, the cancel event and the message
// queue, and can show a progress window after a delay. DeamonExit is the worker's half: both sides
// try to move m_state away from STATE_WAITING with one compare-exchange, so a cancel and a claim
// cannot both win. Waiting sets the free event as its final step, and Wait4FreeDeamonEvent blocks
// on it. The set of active waits lets the QNTest functions cancel them from another thread.
const char kProgressClass[] = "QuarnNetProgress";
const char kCaption[] = "Quarn软件";
const int kTextId = 100;

// Guards g_active and g_cancelNext. Waiting removes its object under this lock before it signals
// the free event, so a pointer found in the set while the lock is held still refers to a live
// wait.
std::mutex g_activeMutex;
std::set<CProgressDeamon*> g_active;
int g_cancelNext = 0;
std::atomic<int> g_windowsCreated{0};

// Returning FALSE stops the enumeration at the first window; one is enough for the answer.
BOOL CALLBACK HasWindowProc(HWND, LPARAM lp) {
    *reinterpret_cast<bool*>(lp) = true;
    return FALSE;
}

bool ThreadHasWindows() {
    bool any = false;
    EnumThreadWindows(GetCurrentThreadId(), HasWindowProc, reinterpret_cast<LPARAM>(&any));
    return any;
}

// The cancel event sits in the window's user data. It is still null for messages that arrive
// during creation, hence the checks. The procedure only signals the event; Waiting then ends its
// loop and destroys the window. The test for the button matters because IsDialogMessageA turns Esc
// into IDCANCEL even when there is no such button.
LRESULT CALLBACK ProgressWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    HANDLE cancelEvent = reinterpret_cast<HANDLE>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    switch (msg) {
    case WM_COMMAND:
        if (LOWORD(wp) == IDCANCEL && GetDlgItem(hwnd, IDCANCEL) && cancelEvent) SetEvent(cancelEvent);
        return 0;
    case WM_CLOSE:
        // Closing is cancelling, and only when cancelling is offered.
        if (GetDlgItem(hwnd, IDCANCEL) && cancelEvent) SetEvent(cancelEvent);
        // Not passing WM_CLOSE on keeps the window alive; the default handling would destroy it
        // while Waiting still holds its handle.
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
}

HWND CreateProgressWindow(HWND owner, const CString& text, bool withCancel, HANDLE cancelEvent) {
    static bool registered = false;
    if (!registered) {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = ProgressWndProc;
        wc.hInstance = qn::Module();
        wc.hCursor = LoadCursor(nullptr, IDC_WAIT);
        wc.hbrBackground = (HBRUSH)(COLOR_BTNFACE + 1);
        wc.lpszClassName = kProgressClass;
        RegisterClassA(&wc);
        registered = true;
    }
    const int w = 380, h = withCancel ? 140 : 100;
    RECT area;
    if (owner && IsWindowVisible(owner)) GetWindowRect(owner, &area);
    else SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
    // Centres the window on the visible owner, else on the work area. With an area from 0 to 1920
    // and a width of 380, x is (1920 - 380) / 2 = 770.
    int x = area.left + (area.right - area.left - w) / 2;
    int y = area.top + (area.bottom - area.top - h) / 2;
    HWND hwnd = CreateWindowExA(WS_EX_DLGMODALFRAME, kProgressClass, kCaption, WS_POPUP | WS_CAPTION | WS_SYSMENU,
                                x, y, w, h, owner, nullptr, qn::Module(), nullptr);
    if (!hwnd) return nullptr;
    ++g_windowsCreated;
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cancelEvent));
    HFONT font = (HFONT)GetStockObject(DEFAULT_GUI_FONT);
    RECT rc;
    GetClientRect(hwnd, &rc);
    HWND label = CreateWindowExA(0, "STATIC", text, WS_CHILD | WS_VISIBLE | SS_LEFT, 16, 16, rc.right - 32, 36, hwnd,
                                 (HMENU)(INT_PTR)kTextId, qn::Module(), nullptr);
    SendMessageA(label, WM_SETFONT, (WPARAM)font, FALSE);
    if (withCancel) {
        HWND button = CreateWindowExA(0, "BUTTON", "取消", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON,
                                      rc.right - 96, rc.bottom - 40, 80, 26, hwnd, (HMENU)(INT_PTR)IDCANCEL,
                                      qn::Module(), nullptr);
        SendMessageA(button, WM_SETFONT, (WPARAM)font, FALSE);
    }
    ShowWindow(hwnd, SW_SHOW);
    UpdateWindow(hwnd);
    return hwnd;
}

// Milliseconds left until `at`, or 0 once it is reached. The signed difference survives the wrap
// of the tick counter: now 0xFFFFFFF0 and at 0x10 give 32. It holds for spans below 2^31 ms.
DWORD Remaining(DWORD now, DWORD at) { return (LONG)(at - now) > 0 ? at - now : 0; }
}  // namespace

// Both events are manual-reset. A cancel signalled before Waiting starts is therefore still seen,
// and the free event stays set for a worker that comes to it late. These methods do not put
// m_state back to STATE_WAITING, so one object serves one wait.
CProgressDeamon::CProgressDeamon()
    : m_state(STATE_WAITING), m_enableCancel(1),
      m_cancelEvent(CreateEventA(nullptr, TRUE, FALSE, nullptr)),
      m_freeEvent(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}

CProgressDeamon::~CProgressDeamon() {
    if (m_cancelEvent) CloseHandle(m_cancelEvent);
    if (m_freeEvent) CloseHandle(m_freeEvent);
}

// Read when the progress window is created, so it must be set before then. It decides about the
// button and the closing of the window; CancelWait works regardless.
void CProgressDeamon::EnableCancelDeamon(int enable) { m_enableCancel = enable; }

// Only signals. If the worker has already claimed the result, Waiting still lets it finish and
// returns true.
void CProgressDeamon::CancelWait() { SetEvent(m_cancelEvent); }

// True tells the worker that the waiter will take the result, so it may write it. False means that
// the waiter has left, that the caller abandons the result, or that the state was settled by an
// earlier call. A worker that gets false must keep off the waiter's data.
bool CProgressDeamon::DeamonExit(bool abandon) {
    int expected = STATE_WAITING;
    if (m_state.compare_exchange_strong(expected, abandon ? STATE_GONE : STATE_CLAIMED)) return !abandon;
    return false;
}

// Blocks until Waiting has finished with this object, which is the point from which it can be
// destroyed. Without a call to Waiting it does not return.
void CProgressDeamon::Wait4FreeDeamonEvent() { WaitForSingleObject(m_freeEvent, INFINITE); }

bool CProgressDeamon::Waiting(HANDLE thread, const CString& text, int showDelayMs, int timeoutMs) {
    if (!thread) {
        // No worker: nothing can come back, so the wait fails like a cancel.
        m_state.store(STATE_GONE);
        SetEvent(m_freeEvent);
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(g_activeMutex);
        g_active.insert(this);
        if (g_cancelNext > 0) {
            --g_cancelNext;
            SetEvent(m_cancelEvent);
        }
    }

    const bool mayShow = showDelayMs >= 0 && ThreadHasWindows();
    const DWORD start = GetTickCount();
    const DWORD showAt = start + (DWORD)(showDelayMs == 0 ? DEFAULT_SHOW_DELAY_MS : (showDelayMs > 0 ? showDelayMs : 0));
    const bool limited = timeoutMs > 0;
    const DWORD deadline = start + (DWORD)(limited ? timeoutMs : 0);

    // Modal to the active window from the start, so the user cannot act on
    // it while the request runs, even before the window shows.
    HWND owner = mayShow ? GetActiveWindow() : nullptr;
    HWND focus = owner ? GetFocus() : nullptr;   // disabling the owner drops the focus
    bool ownerDisabled = false;
    if (owner && IsWindowEnabled(owner)) {
        EnableWindow(owner, FALSE);
        ownerDisabled = true;
    }
    HWND wnd = nullptr;
    bool threadEnded = false;
    bool quit = false;
    WPARAM quitCode = 0;

    for (;;) {
        DWORD now = GetTickCount();
        DWORD waitMs = INFINITE;
        if (mayShow && !wnd) waitMs = Remaining(now, showAt);
        if (limited) waitMs = waitMs == INFINITE ? Remaining(now, deadline) : std::min(waitMs, Remaining(now, deadline));
        HANDLE handles[2] = {thread, m_cancelEvent};
        DWORD r = MsgWaitForMultipleObjects(2, handles, FALSE, waitMs, QS_ALLINPUT);
        if (r == WAIT_OBJECT_0) {
            threadEnded = true;
            break;
        }
        if (r == WAIT_OBJECT_0 + 1 || r == WAIT_FAILED) break;
        if (r == WAIT_OBJECT_0 + 2) {
            MSG msg;
            while (!quit && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
                if (msg.message == WM_QUIT) {
                    quit = true;
                    quitCode = msg.wParam;
                    break;
                }
                if (wnd && IsDialogMessageA(wnd, &msg)) continue;
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
            if (quit) break;
        }
        now = GetTickCount();
        if (mayShow && !wnd && Remaining(now, showAt) == 0)
            wnd = CreateProgressWindow(owner, text, m_enableCancel != 0, m_cancelEvent);
        if (limited && Remaining(now, deadline) == 0) break;
    }

    bool result;
    if (threadEnded) {
        // The worker is gone; it either claimed the result or never asked.
        int expected = STATE_WAITING;
        m_state.compare_exchange_strong(expected, STATE_GONE);
        result = expected != STATE_GONE;
    } else {
        int expected = STATE_WAITING;
        if (m_state.compare_exchange_strong(expected, STATE_GONE)) {
            result = false;   // cancelled before the worker claimed
            // Nobody takes the worker's result now: stop its download.
            qn::CancelThreadDownloads(thread);
        } else if (expected == STATE_CLAIMED) {
            // The worker is writing the result: let it finish, then report it.
            WaitForSingleObject(thread, INFINITE);
            result = true;
        } else {
            result = false;   // the worker gave the result up
        }
    }

    if (ownerDisabled) EnableWindow(owner, TRUE);
    if (wnd) DestroyWindow(wnd);
    if (owner && ownerDisabled && IsWindow(owner)) {
        SetActiveWindow(owner);
        if (focus && IsWindow(focus) && IsWindowEnabled(focus)) SetFocus(focus);
    }
    if (quit) PostQuitMessage((int)quitCode);
    {
        std::lock_guard<std::mutex> lock(g_activeMutex);
        g_active.erase(this);
    }
    // Last touch of this object by the waiter.
    SetEvent(m_freeEvent);
    return result;
}

extern "C" QNNETAPI int QNTest_CancelProgressWaits() {
    std::lock_guard<std::mutex> lock(g_activeMutex);
    for (CProgressDeamon* d : g_active) d->CancelWait();
    return (int)g_active.size();
}

// Replaces the earlier count and does not add to it; a negative count clears it.
extern "C" QNNETAPI void QNTest_CancelNextWaits(int count) {
    std::lock_guard<std::mutex> lock(g_activeMutex);
    g_cancelNext = count > 0 ? count : 0;
}

extern "C" QNNETAPI int QNTest_GetActiveWaitCount() {
    std::lock_guard<std::mutex> lock(g_activeMutex);
    return (int)g_active.size();
}

// Counts the windows created so far, not those open now.
extern "C" QNNETAPI int QNTest_GetProgressWindowCount() { return g_windowsCreated.load(); }
