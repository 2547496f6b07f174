// UI test harness: drive real windows of this process from a test thread.
//
// The usual shape of a UI test: the windows live on a UiThread; the test
// body is the driver. It starts modal things with Post, finds the windows
// they open, clicks at real control rectangles, reads state with Call (on
// the UI thread, through the mini-MFC handle map), and waits for the job.
// Everything waits with a limit; a UI that stops answering ends the test
// process with a window list and a screenshot instead of hanging.
#pragma once
#include <afxwin.h>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace uih {

const DWORD kWait = 10000;  // default limit for one wait, in ms

// Ends the process after reporting what is on screen (window list on
// stderr, screenshot in the temporary folder). Used when a wait runs out.
[[noreturn]] void Fatal(const std::string& why);

// Fails the process if not disarmed (destroyed) within the limit.
class Watchdog {
public:
    Watchdog(DWORD limitMs, std::string what);
    ~Watchdog();
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    HANDLE m_disarm;
    HANDLE m_thread;
    DWORD m_limit;
    std::string m_what;
    static DWORD WINAPI Run(void* self);
};

// Work handed to the UI thread; Wait tells whether it has finished.
class Job {
public:
    bool Done() const { return ::WaitForSingleObject(m_done, 0) == WAIT_OBJECT_0; }
    bool Wait(DWORD timeoutMs = kWait) const { return ::WaitForSingleObject(m_done, timeoutMs) == WAIT_OBJECT_0; }
    // Waits, or ends the process when the job does not finish in time.
    void WaitOrDie(DWORD timeoutMs = kWait) const;
    Job();
    ~Job();
    std::function<void()> m_fn;
    HANDLE m_done;
};
using JobPtr = std::shared_ptr<Job>;

// Runs functions on the thread that made it: a message-only window whose
// messages any message loop of that thread dispatches (a modal dialog's, a
// message box's, a progress wait's).
class Executor {
public:
    Executor();  // on the calling thread
    ~Executor();
    Executor(const Executor&) = delete;
    Executor& operator=(const Executor&) = delete;

    JobPtr Post(std::function<void()> fn);
    void Run(std::function<void()> fn, DWORD timeoutMs = kWait);
    template <class F>
    auto Call(F fn, DWORD timeoutMs = kWait) -> decltype(fn()) {
        using R = decltype(fn());
        if constexpr (std::is_void_v<R>) {
            Run(fn, timeoutMs);
        } else {
            auto out = std::make_shared<R>();
            Run([out, fn] { *out = fn(); }, timeoutMs);
            return *out;
        }
    }
    DWORD ThreadId() const { return m_threadId; }

private:
    static LRESULT CALLBACK WndProc(HWND, UINT, WPARAM, LPARAM);
    HWND m_hWnd;
    DWORD m_threadId;
};

// A thread of its own with a message loop (with the mini-MFC pre-translate
// walk) and an executor; the destructor ends the loop and joins.
class UiThread {
public:
    UiThread();
    ~UiThread();
    UiThread(const UiThread&) = delete;
    UiThread& operator=(const UiThread&) = delete;

    JobPtr Post(std::function<void()> fn) { return m_exec->Post(std::move(fn)); }
    void Run(std::function<void()> fn, DWORD timeoutMs = kWait) { m_exec->Run(std::move(fn), timeoutMs); }
    template <class F>
    auto Call(F fn, DWORD timeoutMs = kWait) -> decltype(fn()) {
        return m_exec->Call(fn, timeoutMs);
    }
    // Returns once every message already queued on the thread is handled.
    void Sync() { Run([] {}); }
    DWORD ThreadId() const { return m_threadId; }

private:
    static DWORD WINAPI Main(void* self);
    HANDLE m_thread;
    DWORD m_threadId;
    HANDLE m_ready;
    Executor* m_exec;
};

// ---------------------------------------------------------------------------
// Finding windows (from any thread).

// Polls find until it returns a window; null after the limit.
HWND WaitFor(const std::function<HWND()>& find, DWORD timeoutMs = kWait);
// Waits until cond holds; false after the limit.
bool WaitUntil(const std::function<bool()>& cond, DWORD timeoutMs = kWait);
// The same on a thread whose messages must flow meanwhile (posted calls,
// timers): dispatches them between the checks.
bool PumpUntil(const std::function<bool()>& cond, DWORD timeoutMs = kWait);

// A visible top-level window of the thread (0: any thread of this process)
// with this class (null: any) and caption (null: any).
HWND FindTopWindow(DWORD threadId, const char* cls, const char* caption = nullptr);
std::vector<HWND> TopWindows(DWORD threadId, bool visibleOnly = true);
// Visible message boxes (class #32770 with a text line 0xFFFF).
HWND FindMessageBox(DWORD threadId = 0);
HWND WaitForMessageBox(DWORD threadId = 0, DWORD timeoutMs = kWait);
std::string MessageBoxText(HWND box);
// Closes a message box (or any dialog) as its button id would.
void CloseDialog(HWND dlg, int id = IDOK);

HWND FindChild(HWND parent, int id);  // at any depth
HWND FindChildByClass(HWND parent, const char* cls, int index = 0);
std::string Text(HWND h);
std::string ClassOf(HWND h);
// One line per top-level window of the process: handle, class, caption.
std::string DescribeWindows();

// The object the mini-MFC attached to a window, as T (null when none).
// Read its state on the UI thread (Call).
template <class T>
T* Object(HWND h) {
    return dynamic_cast<T*>(CWnd::FromHandlePermanent(h));
}

// ---------------------------------------------------------------------------
// Input. Clicks are posted to the window's queue (a click that opens a
// modal loop does not block the driver); Sync the UI thread to see effects.

void Click(HWND h, POINT client, bool right = false);
void DoubleClick(HWND h, POINT client);
// The centre of a button, if it is visible and enabled; false otherwise.
bool ClickButton(HWND button);
bool ClickDlgButton(HWND dlg, int id);

RECT ListCellRect(HWND list, int row, int col);
void ClickListCell(HWND list, int row, int col, bool dbl = false);
HTREEITEM FindTreeItem(HWND tree, const std::string& text);  // first with this text
RECT TreeItemRect(HWND tree, HTREEITEM item);
void ClickTreeItem(HWND tree, HTREEITEM item, bool dbl = false);
// The header of a list view; item and divider points in its client area.
HWND ListHeader(HWND list);
POINT HeaderDividerPoint(HWND header, int col);  // right edge of column col
void ClickHeaderItem(HWND header, int col);
void DoubleClickHeaderDivider(HWND header, int col);

// Moves the real cursor (hover and leave notices need it). Tests that do
// so share the display: give them RESOURCE_LOCK real_cursor in CMake.
void MoveCursorTo(HWND h, POINT client);
void MoveCursorAway();
POINT Center(const RECT& r);

// ---------------------------------------------------------------------------
// Screenshots: the screen (or a window's rectangle on it) as a PNG.
bool Screenshot(const std::string& pngPath, HWND h = nullptr);

}  // namespace uih
