// UI test harness (see ui_harness.h).
#include "ui_harness.h"
#include <atlimage.h>
#include <cstdio>

namespace uih {
namespace {
// The lParam is a heap-allocated JobPtr that the window procedure takes over and deletes, so
// Executor::Post alone may post this message.
const UINT kRunJob = WM_APP + 0x3F0;
const char kExecutorClass[] = "NimbrelUiExecutor";

// Cross-thread messages with a limit: a UI thread that stops answering
// ends the test.
LRESULT SendTo(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    DWORD_PTR result = 0;
    // A return of 0 can mean a timeout or another failure, such as a window that is already gone.
    // Only the timeout ends the process; otherwise result stays 0 and callers see an empty answer.
    // Pointers in lp are usable by the receiver because the harness drives windows of its own
    // process.
    if (!::SendMessageTimeoutA(h, msg, wp, lp, SMTO_NORMAL, kWait, &result) && ::GetLastError() == ERROR_TIMEOUT) {
        char why[96];
        wsprintfA(why, "window %p did not answer message 0x%x", (void*)h, msg);
        Fatal(why);
    }
    return (LRESULT)result;
}

bool ClassIs(HWND h, const char* cls) {
    char name[128] = {};
    ::GetClassNameA(h, name, sizeof(name));
    // Window class names ignore case, so "syslistview32" matches "SysListView32".
    return lstrcmpiA(name, cls) == 0;
}
}  // namespace

// ---------------------------------------------------------------------------
// Failing instead of hanging

void Fatal(const std::string& why) {
    std::string shot;
    // GetTempPathA ends its path with a backslash, so the file name follows directly. The process
    // id keeps test programs that run side by side from overwriting each other's picture.
    char tmp[MAX_PATH] = {};
    if (::GetTempPathA(MAX_PATH, tmp)) {
        char name[MAX_PATH + 64];
        wsprintfA(name, "%snimbrel_ui_failure_%lu.png", tmp, ::GetCurrentProcessId());
        // shot stays empty when the capture fails, so the report names a file only if it was
        // written.
        if (Screenshot(name)) shot = name;
    }
    fprintf(stderr, "\nUI harness: %s\nWindows of the process:\n%s", why.c_str(), DescribeWindows().c_str());
    if (!shot.empty()) fprintf(stderr, "Screenshot: %s\n", shot.c_str());
    // TerminateProcess skips the C runtime's own flushing at exit, so buffered test output would
    // be lost without these calls.
    fflush(stderr);
    fflush(stdout);
    ::TerminateProcess(::GetCurrentProcess(), 3);
    // Keeps the function from returning, as its noreturn promise demands.
    for (;;) ::Sleep(1000);
}

Watchdog::Watchdog(DWORD limitMs, std::string what)
    : m_disarm(::CreateEventA(nullptr, TRUE, FALSE, nullptr)), m_thread(nullptr), m_limit(limitMs),
      m_what(std::move(what)) {
    // Started in the body because Run reads m_what, the last member to be initialized.
    m_thread = ::CreateThread(nullptr, 0, &Watchdog::Run, this, 0, nullptr);
}

// Signals first and joins before closing the handles, so Run cannot touch a member that is already
// destroyed.
Watchdog::~Watchdog() {
    ::SetEvent(m_disarm);
    ::WaitForSingleObject(m_thread, INFINITE);
    ::CloseHandle(m_thread);
    ::CloseHandle(m_disarm);
}

DWORD WINAPI Watchdog::Run(void* p) {
    auto* self = static_cast<Watchdog*>(p);
    // Only the destructor sets the event, so a timeout means the guarded scope is still active.
    // Fatal then runs on this thread and works even while the test thread is blocked.
    if (::WaitForSingleObject(self->m_disarm, self->m_limit) == WAIT_TIMEOUT)
        Fatal("watchdog: " + self->m_what + " still running after " + std::to_string(self->m_limit) + " ms");
    return 0;
}

// ---------------------------------------------------------------------------
// Running code on the UI thread

Job::Job() : m_done(::CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}
// The queued message holds its own JobPtr, so the event outlives a poster that drops the job
// early.
Job::~Job() { ::CloseHandle(m_done); }

// Ending the process instead of returning matters for jobs that capture the caller's locals by
// reference: those locals would vanish under a job that may still run.
void Job::WaitOrDie(DWORD timeoutMs) const {
    if (!Wait(timeoutMs)) Fatal("a UI job did not finish within " + std::to_string(timeoutMs) + " ms");
}

Executor::Executor() : m_hWnd(nullptr), m_threadId(::GetCurrentThreadId()) {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = &Executor::WndProc;
    wc.hInstance = ::GetModuleHandleA(nullptr);
    wc.lpszClassName = kExecutorClass;
    ::RegisterClassA(&wc);  // fails harmlessly when already registered
    // A message-only window is never shown and EnumWindows does not list it, so it stays out of
    // the process-wide window searches.
    m_hWnd = ::CreateWindowExA(0, kExecutorClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    if (!m_hWnd) Fatal("cannot create the executor window");
}

// DestroyWindow works only on the thread that created the window, so an Executor must be destroyed
// on the thread that made it.
Executor::~Executor() {
    if (m_hWnd) ::DestroyWindow(m_hWnd);
}

LRESULT CALLBACK Executor::WndProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg != kRunJob) return ::DefWindowProcA(h, msg, wp, lp);
    auto* job = reinterpret_cast<JobPtr*>(lp);
    // An exception must not travel through the system's message dispatch. A job that threw still
    // counts as done, so a Call from another thread then returns its value-initialized result,
    // such as 0 or null.
    try {
        (*job)->m_fn();
    } catch (...) {
        fprintf(stderr, "UI harness: a UI job threw an exception\n");
    }
    ::SetEvent((*job)->m_done);
    // Comes after SetEvent because this may be the last reference, and dropping it closes the
    // event.
    delete job;
    return 0;
}

JobPtr Executor::Post(std::function<void()> fn) {
    auto job = std::make_shared<Job>();
    job->m_fn = std::move(fn);
    // A message can carry only a raw pointer, so a heap copy of the JobPtr keeps the job alive
    // while it is queued.
    auto* holder = new JobPtr(job);
    if (!::PostMessageA(m_hWnd, kRunJob, 0, (LPARAM)holder)) {
        // The message will not arrive, so the window procedure cannot free the holder.
        delete holder;
        Fatal("cannot post to the UI thread");
    }
    return job;
}

void Executor::Run(std::function<void()> fn, DWORD timeoutMs) {
    // Posting and then waiting on the executor's own thread would block the very loop that must
    // dispatch the job. The direct call ignores the limit and lets exceptions reach the caller.
    if (::GetCurrentThreadId() == m_threadId) {
        fn();
        return;
    }
    Post(std::move(fn))->WaitOrDie(timeoutMs);
}

UiThread::UiThread()
    : m_thread(nullptr), m_threadId(0), m_ready(::CreateEventA(nullptr, TRUE, FALSE, nullptr)), m_exec(nullptr) {
    m_thread = ::CreateThread(nullptr, 0, &UiThread::Main, this, 0, &m_threadId);
    // m_exec is null until Main has set it, so Post, Run and Call are usable only after this wait.
    if (::WaitForSingleObject(m_ready, kWait) != WAIT_OBJECT_0) Fatal("the UI thread did not start");
}

UiThread::~UiThread() {
    ::PostThreadMessageA(m_threadId, WM_QUIT, 0, 0);
    // The posted WM_QUIT ends the loop in Main; joining here keeps this object alive for as long
    // as Main uses it.
    if (::WaitForSingleObject(m_thread, kWait) != WAIT_OBJECT_0) Fatal("the UI thread did not end");
    ::CloseHandle(m_thread);
    ::CloseHandle(m_ready);
}

DWORD WINAPI UiThread::Main(void* p) {
    auto* self = static_cast<UiThread*>(p);
    // Lives on this thread's stack, so its window is created and destroyed by the thread that
    // pumps it. m_exec is valid only until Main returns.
    Executor exec;
    MSG msg;
    ::PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);  // the thread's queue exists from here
    // Must be stored before the event is set, since the constructor returns as soon as it sees the
    // event.
    self->m_exec = &exec;
    ::SetEvent(self->m_ready);
    // GetMessageA gives 0 for WM_QUIT and -1 for an error; both end the loop.
    while (::GetMessageA(&msg, nullptr, 0, 0) > 0) {
        if (!AfxPreTranslateMessage(&msg)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageA(&msg);
        }
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Finding windows

HWND WaitFor(const std::function<HWND()>& find, DWORD timeoutMs) {
    DWORD start = ::GetTickCount();
    for (;;) {
        // Checked before the clock, so a limit of 0 still makes one attempt.
        if (HWND h = find()) return h;
        // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10
        // it gives 0x20, that is 32 ms.
        if (::GetTickCount() - start >= timeoutMs) return nullptr;
        ::Sleep(15);
    }
}

// Sleeps without dispatching messages, so a condition that depends on this thread's own messages
// needs PumpUntil instead.
bool WaitUntil(const std::function<bool()>& cond, DWORD timeoutMs) {
    DWORD start = ::GetTickCount();
    for (;;) {
        if (cond()) return true;
        if (::GetTickCount() - start >= timeoutMs) return false;
        ::Sleep(15);
    }
}

bool PumpUntil(const std::function<bool()>& cond, DWORD timeoutMs) {
    DWORD start = ::GetTickCount();
    for (;;) {
        MSG msg;
        // Empties the queue before the check, so cond sees the effects of messages that were
        // already waiting.
        while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageA(&msg);
        }
        if (cond()) return true;
        if (::GetTickCount() - start >= timeoutMs) return false;
        ::Sleep(10);
    }
}

std::vector<HWND> TopWindows(DWORD threadId, bool visibleOnly) {
    struct Ctx {
        std::vector<HWND> out;
        bool visibleOnly;
    } ctx{{}, visibleOnly};
    auto collect = [](HWND h, LPARAM lp) -> BOOL {
        auto* c = reinterpret_cast<Ctx*>(lp);
        DWORD pid = 0;
        ::GetWindowThreadProcessId(h, &pid);
        // EnumWindows walks the whole desktop, so windows of other processes are dropped here.
        if (pid == ::GetCurrentProcessId() && (!c->visibleOnly || ::IsWindowVisible(h))) c->out.push_back(h);
        return TRUE;
    };
    if (threadId)
        ::EnumThreadWindows(threadId, collect, (LPARAM)&ctx);
    else
        ::EnumWindows(collect, (LPARAM)&ctx);
    return ctx.out;
}

HWND FindTopWindow(DWORD threadId, const char* cls, const char* caption) {
    for (HWND h : TopWindows(threadId)) {
        // The class is tested first because reading the caption sends messages to the window's
        // thread, which ends the process if that thread is stuck.
        if (cls && !ClassIs(h, cls)) continue;
        if (caption && Text(h) != caption) continue;
        return h;
    }
    return nullptr;
}

HWND FindMessageBox(DWORD threadId) {
    // Every standard dialog has class #32770; the control with id 0xFFFF, the message text, tells
    // a message box apart.
    for (HWND h : TopWindows(threadId))
        if (ClassIs(h, "#32770") && ::GetDlgItem(h, 0xFFFF)) return h;
    return nullptr;
}

HWND WaitForMessageBox(DWORD threadId, DWORD timeoutMs) {
    return WaitFor([threadId] { return FindMessageBox(threadId); }, timeoutMs);
}

std::string MessageBoxText(HWND box) { return Text(::GetDlgItem(box, 0xFFFF)); }

// Posted rather than sent, so the driver goes on even if the command handler opens another modal
// loop.
void CloseDialog(HWND dlg, int id) { ::PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }

HWND FindChild(HWND parent, int id) { return CWnd::GetDescendantWindow(parent, id); }

HWND FindChildByClass(HWND parent, const char* cls, int index) {
    struct Ctx {
        const char* cls;
        int index;
        HWND found;
    } ctx{cls, index, nullptr};
    ::EnumChildWindows(
        parent,
        [](HWND h, LPARAM lp) -> BOOL {
            auto* c = reinterpret_cast<Ctx*>(lp);
            // The index drops only on a class match, because && stops early. With index 1 the
            // first match lowers it to 0 and the second one is taken. Descendants at every depth
            // are visited.
            if (ClassIs(h, c->cls) && c->index-- == 0) {
                c->found = h;
                return FALSE;
            }
            return TRUE;
        },
        (LPARAM)&ctx);
    return ctx.found;
}

std::string Text(HWND h) {
    if (!h) return std::string();
    int n = (int)SendTo(h, WM_GETTEXTLENGTH, 0, 0);
    // WM_GETTEXT counts the terminating null in its size: for "abc" n is 3, the buffer has 4
    // bytes, and the result is cut back to 3.
    std::string s((size_t)n + 1, '\0');
    int got = (int)SendTo(h, WM_GETTEXT, (WPARAM)s.size(), (LPARAM)&s[0]);
    s.resize(got > 0 ? (size_t)got : 0);
    return s;
}

std::string ClassOf(HWND h) {
    char name[128] = {};
    ::GetClassNameA(h, name, sizeof(name));
    return name;
}

std::string DescribeWindows() {
    std::string out;
    for (HWND h : TopWindows(0, false)) {
        char caption[128] = {};
        ::GetWindowTextA(h, caption, sizeof(caption));  // no message: the owner may be stuck
        // Class and caption are at most 127 characters each, so the line fits.
        char line[400];
        RECT r = {};
        ::GetWindowRect(h, &r);
        wsprintfA(line, "  %p %s%s \"%s\" (%d,%d)-(%d,%d)\n", (void*)h, ClassOf(h).c_str(),
                  ::IsWindowVisible(h) ? "" : " hidden", caption, r.left, r.top, r.right, r.bottom);
        out += line;
    }
    return out;
}

// ---------------------------------------------------------------------------
// Input

POINT Center(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

void Click(HWND h, POINT p, bool right) {
    // The point is in client coordinates of h. The posted move tells the window where the pointer
    // is without moving the real cursor.
    LPARAM lp = MAKELPARAM(p.x, p.y);
    ::PostMessageA(h, WM_MOUSEMOVE, 0, lp);
    ::PostMessageA(h, right ? WM_RBUTTONDOWN : WM_LBUTTONDOWN, right ? MK_RBUTTON : MK_LBUTTON, lp);
    ::PostMessageA(h, right ? WM_RBUTTONUP : WM_LBUTTONUP, 0, lp);
}

// The system makes WM_LBUTTONDBLCLK only from real input, so the second press is posted as that
// message explicitly.
void DoubleClick(HWND h, POINT p) {
    LPARAM lp = MAKELPARAM(p.x, p.y);
    ::PostMessageA(h, WM_LBUTTONDOWN, MK_LBUTTON, lp);
    ::PostMessageA(h, WM_LBUTTONUP, 0, lp);
    ::PostMessageA(h, WM_LBUTTONDBLCLK, MK_LBUTTON, lp);
    ::PostMessageA(h, WM_LBUTTONUP, 0, lp);
}

bool ClickButton(HWND button) {
    // Posted messages would reach a hidden or disabled button too, which a user could not click.
    if (!button || !::IsWindowVisible(button) || !::IsWindowEnabled(button)) return false;
    RECT r;
    ::GetClientRect(button, &r);
    Click(button, Center(r));
    return true;
}

bool ClickDlgButton(HWND dlg, int id) { return ClickButton(::GetDlgItem(dlg, id)); }

RECT ListCellRect(HWND list, int row, int col) {
    RECT r = {};
    // LVM_GETSUBITEMRECT takes the column in top and the wanted part in left. For column 0
    // LVIR_BOUNDS means the whole row, whose centre may lie in another column, so the label is
    // asked for instead.
    r.top = col;
    r.left = col == 0 ? LVIR_LABEL : LVIR_BOUNDS;
    SendTo(list, LVM_GETSUBITEMRECT, (WPARAM)row, (LPARAM)&r);
    return r;
}

void ClickListCell(HWND list, int row, int col, bool dbl) {
    POINT p = Center(ListCellRect(list, row, col));
    if (dbl)
        DoubleClick(list, p);
    else
        Click(list, p);
}

HTREEITEM FindTreeItem(HWND tree, const std::string& text) {
    std::vector<HTREEITEM> pending;
    for (HTREEITEM i = (HTREEITEM)SendTo(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0); i;
         i = (HTREEITEM)SendTo(tree, TVM_GETNEXTITEM, TVGN_NEXT, (LPARAM)i))
        pending.push_back(i);
    // Depth first, in tree order.
    for (size_t k = 0; k < pending.size(); ++k) {
        HTREEITEM item = pending[k];
        // Longer item texts are cut to 511 characters before the comparison, which is exact and
        // case-sensitive.
        char buf[512] = {};
        TVITEMA tv = {};
        tv.mask = TVIF_TEXT;
        tv.hItem = item;
        tv.pszText = buf;
        tv.cchTextMax = sizeof(buf);
        SendTo(tree, TVM_GETITEMA, 0, (LPARAM)&tv);
        if (text == buf) return item;
        std::vector<HTREEITEM> children;
        for (HTREEITEM c = (HTREEITEM)SendTo(tree, TVM_GETNEXTITEM, TVGN_CHILD, (LPARAM)item); c;
             c = (HTREEITEM)SendTo(tree, TVM_GETNEXTITEM, TVGN_NEXT, (LPARAM)c))
            children.push_back(c);
        // Children go right behind their parent: with A and B pending and A1, A2 under A, the list
        // becomes A, A1, A2, B.
        pending.insert(pending.begin() + (ptrdiff_t)k + 1, children.begin(), children.end());
    }
    return nullptr;
}

RECT TreeItemRect(HWND tree, HTREEITEM item) {
    RECT r = {};
    *reinterpret_cast<HTREEITEM*>(&r) = item;
    // TRUE asks for the text's rectangle instead of the full line, so the centre falls on the
    // label. The message reads the item handle from the start of the same RECT.
    SendTo(tree, TVM_GETITEMRECT, TRUE, (LPARAM)&r);
    return r;
}

void ClickTreeItem(HWND tree, HTREEITEM item, bool dbl) {
    POINT p = Center(TreeItemRect(tree, item));
    if (dbl)
        DoubleClick(tree, p);
    else
        Click(tree, p);
}

HWND ListHeader(HWND list) { return (HWND)SendTo(list, LVM_GETHEADER, 0, 0); }

POINT HeaderDividerPoint(HWND header, int col) {
    RECT r = {};
    SendTo(header, HDM_GETITEMRECT, (WPARAM)col, (LPARAM)&r);
    // One pixel inside the right edge: a column from 0 to 120 in a header 24 high gives (119, 12).
    return POINT{r.right - 1, (r.top + r.bottom) / 2};
}

void ClickHeaderItem(HWND header, int col) {
    RECT r = {};
    SendTo(header, HDM_GETITEMRECT, (WPARAM)col, (LPARAM)&r);
    Click(header, Center(r));
}

void DoubleClickHeaderDivider(HWND header, int col) { DoubleClick(header, HeaderDividerPoint(header, col)); }

void MoveCursorTo(HWND h, POINT client) {
    ::ClientToScreen(h, &client);
    ::SetCursorPos(client.x, client.y);
}

void MoveCursorAway() {
    ::SetCursorPos(::GetSystemMetrics(SM_CXSCREEN) - 1, ::GetSystemMetrics(SM_CYSCREEN) - 1);
}

// ---------------------------------------------------------------------------
// Screenshots

bool Screenshot(const std::string& pngPath, HWND h) {
    RECT r = {0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
    // Screen coordinates match the screen DC copied below, so whatever covers the window is in the
    // picture too.
    if (h) ::GetWindowRect(h, &r);
    int w = r.right - r.left, height = r.bottom - r.top;
    if (w <= 0 || height <= 0) return false;
    CImage img;
    if (!img.Create(w, height, 32)) return false;
    HDC screen = ::GetDC(nullptr);
    HDC dc = img.GetDC();
    BOOL ok = ::BitBlt(dc, 0, 0, w, height, screen, r.left, r.top, SRCCOPY);
    img.ReleaseDC();
    ::ReleaseDC(nullptr, screen);
    // Save picks the image format from the file extension, so the path must end in .png.
    return ok && img.Save(pngPath.c_str()) == S_OK;
}

}  // namespace uih
