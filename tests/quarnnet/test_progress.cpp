// The progress wait: hand-over between waiter and worker, the delayed
// window with its Cancel button, and main-thread dispatch inside waits.
#include <gtest/gtest.h>
#include <atomic>
#include <random>
#include <thread>
#include <vector>
#include "QuarnNet.h"
#include "QuarnNetTest.h"

namespace {
// What a worker hands back, kept alive to the end of the test so that a
// late write is seen instead of corrupting memory.
struct Slot {
    // Set by the test once Waiting has returned. A worker that is told the waiter is present but
    // finds this set counts a late write.
    std::atomic<bool> waiterReturned{false};
    std::atomic<int> value{0};
    std::atomic<int> lateWrites{0};
    std::atomic<int> frees{0};
};

// The per-attempt block, as the module's runner keeps it.
struct Block {
    CProgressDeamon* deamon;
    Slot* slot;
    int workMicros;
    // Whichever side deletes the block also deletes the deamon. The slot is not owned; it belongs
    // to the test's vector and outlives the block.
    ~Block() {
        delete deamon;
        ++slot->frees;
    }
};

// The worker's half of the hand-over. If DeamonExit returns true, the waiter is still there: the
// worker stores its result and leaves the block to the waiter. If it returns false, the waiter has
// given up, and the worker must free the block itself.
DWORD WINAPI Worker(LPVOID p) {
    Block* b = static_cast<Block*>(p);
    if (b->workMicros > 0) std::this_thread::sleep_for(std::chrono::microseconds(b->workMicros));
    // Copied first, so that the result can be stored without going through the block after the
    // hand-over.
    Slot* slot = b->slot;
    if (b->deamon->DeamonExit(false)) {
        if (slot->waiterReturned) ++slot->lateWrites;
        slot->value = 42;
        return 1;
    }
    // The waiter may still be leaving Waiting; the deamon can be deleted only after this returns.
    b->deamon->Wait4FreeDeamonEvent();
    delete b;
    return 0;
}

// Makes a visible, active window on the calling thread, which the progress window can take as its
// owner and disable.
HWND MakeOwnerWindow() {
    HWND w = CreateWindowExA(0, "STATIC", "owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50, 400, 300, nullptr,
                             nullptr, nullptr, nullptr);
    SetActiveWindow(w);
    return w;
}

struct FoundWindow {
    HWND wnd = nullptr;
};
// Finds the progress window by class name; returning FALSE ends the enumeration at the first
// match, and wnd stays null if there is none.
BOOL CALLBACK FindProgress(HWND h, LPARAM lp) {
    char cls[64];
    GetClassNameA(h, cls, sizeof cls);
    if (strcmp(cls, "QuarnNetProgress") == 0) {
        reinterpret_cast<FoundWindow*>(lp)->wnd = h;
        return FALSE;
    }
    return TRUE;
}
HWND ProgressWindowOf(DWORD threadId) {
    FoundWindow f;
    EnumThreadWindows(threadId, FindProgress, reinterpret_cast<LPARAM>(&f));
    return f.wnd;
}
}  // namespace

TEST(ProgressDeamon, HandOverUnderRandomCancels) {
    // Worker and cancel delays are both drawn from 0 to 2999 microseconds, so either can come
    // first. The fixed seed repeats the delays, but thread timing still varies between runs.
    const int kRounds = 400;
    // Sized once and not resized, because workers keep pointers into it.
    std::vector<Slot> slots(kRounds);
    std::vector<HANDLE> threads;
    std::mt19937 rng(1234);
    int finished = 0, cancelled = 0;
    for (int i = 0; i < kRounds; ++i) {
        Block* b = new Block{new CProgressDeamon, &slots[(size_t)i], (int)(rng() % 3000)};
        // Taken before the thread starts, while the block certainly still exists.
        CProgressDeamon* deamon = b->deamon;
        HANDLE h = CreateThread(nullptr, 0, Worker, b, 0, nullptr);
        ASSERT_NE(h, nullptr);
        int cancelMicros = (int)(rng() % 3000);
        // Cancels through the hook, which only reaches waits still running.
        std::thread canceller([cancelMicros] {
            std::this_thread::sleep_for(std::chrono::microseconds(cancelMicros));
            QNTest_CancelProgressWaits();
        });
        bool done = deamon->Waiting(h, "正在处理...", -1, 0);
        slots[(size_t)i].waiterReturned = true;
        if (done) {
            ++finished;
            // True from Waiting must mean that the worker has already stored its result, since it
            // is read with no further wait.
            EXPECT_EQ(slots[(size_t)i].value.load(), 42) << "round " << i;
            delete b;   // the waiting side frees a finished attempt
        } else {
            // The worker now owns the block and may have deleted it, so b must not be touched
            // here.
            ++cancelled;
        }
        canceller.join();
        threads.push_back(h);
    }
    // Cancelled workers may still be freeing their blocks; the counters are final only after all
    // threads have ended.
    for (HANDLE h : threads) {
        EXPECT_EQ(WaitForSingleObject(h, 20000), WAIT_OBJECT_0);
        CloseHandle(h);
    }
    for (int i = 0; i < kRounds; ++i) {
        // 0 would be a leak and 2 a double delete.
        EXPECT_EQ(slots[(size_t)i].frees.load(), 1) << "round " << i;
        EXPECT_EQ(slots[(size_t)i].lateWrites.load(), 0) << "round " << i;
    }
    // Both ways through the hand-over were taken.
    EXPECT_GT(finished, 0);
    EXPECT_GT(cancelled, 0);
}

// A wait that could not start leaves the deamon as if cancelled, so DeamonExit reports that nobody
// is waiting.
TEST(ProgressDeamon, NullThreadFailsAtOnce) {
    CProgressDeamon d;
    EXPECT_FALSE(d.Waiting(nullptr, "x", 1000, -1));
    EXPECT_FALSE(d.DeamonExit(false));
}

// The thread stays blocked on the event, so only the 200 ms limit can end the wait. It does not
// touch the deamon; the test thread plays the worker's part afterwards.
TEST(ProgressDeamon, TimeLimitEndsTheWaitLikeACancel) {
    HANDLE never = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE h = CreateThread(nullptr, 0, [](LPVOID e) -> DWORD { WaitForSingleObject((HANDLE)e, INFINITE); return 0; },
                            never, 0, nullptr);
    CProgressDeamon d;
    EXPECT_FALSE(d.Waiting(h, "x", -1, 200));
    EXPECT_FALSE(d.DeamonExit(false));   // the worker learns the waiter is gone
    d.Wait4FreeDeamonEvent();            // and may free the object at once
    SetEvent(never);
    WaitForSingleObject(h, 5000);
    CloseHandle(h);
    CloseHandle(never);
}

TEST(ProgressDeamon, QuickRequestShowsNoWindowAndKeepsTheFocus) {
    HWND owner = MakeOwnerWindow();
    HWND edit = CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_VISIBLE, 10, 10, 100, 20, owner, nullptr, nullptr, nullptr);
    SetFocus(edit);
    // The later focus check means something only if the edit field had the focus to begin with.
    ASSERT_EQ(GetFocus(), edit);
    // The counter runs on across tests, so only its change is compared.
    int before = QNTest_GetProgressWindowCount();
    HANDLE h = CreateThread(nullptr, 0, [](LPVOID) -> DWORD { return 0; }, nullptr, 0, nullptr);
    CProgressDeamon d;
    EXPECT_TRUE(d.Waiting(h, "x", 2000, -1));
    EXPECT_EQ(QNTest_GetProgressWindowCount(), before);
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_EQ(GetFocus(), edit);
    CloseHandle(h);
    DestroyWindow(owner);
}

TEST(ProgressDeamon, WindowAppearsAfterTheDelayAndCancelEndsTheWait) {
    HWND owner = MakeOwnerWindow();
    HANDLE release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    // On the heap because the worker deletes it after the cancel, when Waiting has already
    // returned on this thread.
    CProgressDeamon* d = new CProgressDeamon;
    // Lives on the test's stack while the worker reads it, so the test waits for the worker before
    // it returns.
    struct Ctx {
        HANDLE release;
        CProgressDeamon* d;
    } ctx{release, d};
    HANDLE worker = CreateThread(nullptr, 0, [](LPVOID p) -> DWORD {
        Ctx* c = static_cast<Ctx*>(p);
        WaitForSingleObject(c->release, INFINITE);
        if (!c->d->DeamonExit(false)) {
            c->d->Wait4FreeDeamonEvent();
            delete c->d;
        }
        return 0;
    }, &ctx, 0, nullptr);

    const DWORD mainThread = GetCurrentThreadId();
    std::atomic<bool> sawText{false}, ownerDisabled{false}, clicked{false};
    // The main thread is busy inside Waiting, so a second thread has to look for the window and
    // click. It tries up to 200 times at 50 ms, about 10 seconds.
    std::thread observer([&] {
        for (int i = 0; i < 200 && !clicked; ++i) {
            Sleep(50);
            HWND w = ProgressWindowOf(mainThread);
            if (!w || !IsWindowVisible(w)) continue;
            char text[256] = {0};
            HWND label = GetWindow(w, GW_CHILD);
            // Walks the child windows until a static control with text turns up; controls of other
            // classes are passed over.
            while (label && !text[0]) {
                char cls[32];
                GetClassNameA(label, cls, sizeof cls);
                if (_stricmp(cls, "Static") == 0) GetWindowTextA(label, text, sizeof text);
                label = GetWindow(label, GW_HWNDNEXT);
            }
            // Text and owner state are read before the click, because the window goes away once
            // the wait is cancelled.
            sawText = strcmp(text, "正在下载...") == 0;
            ownerDisabled = !IsWindowEnabled(owner);
            EXPECT_EQ(GetWindow(w, GW_OWNER), owner);
            HWND cancel = GetDlgItem(w, IDCANCEL);
            EXPECT_NE(cancel, nullptr);
            // SendMessageA returns only after the waiting thread has handled the click, so the
            // wait must be processing messages.
            SendMessageA(cancel, BM_CLICK, 0, 0);
            clicked = true;
        }
    });
    int before = QNTest_GetProgressWindowCount();
    bool done = d->Waiting(worker, "正在下载...", 300, -1);
    observer.join();
    EXPECT_FALSE(done);
    EXPECT_TRUE(clicked);
    EXPECT_TRUE(sawText);
    EXPECT_TRUE(ownerDisabled);
    EXPECT_EQ(QNTest_GetProgressWindowCount(), before + 1);
    EXPECT_EQ(ProgressWindowOf(mainThread), nullptr);
    EXPECT_TRUE(IsWindowEnabled(owner));
    // From here on d belongs to the worker and must not be used. Until this event the worker was
    // blocked, so the false result came from the button.
    SetEvent(release);   // the worker now frees the deamon
    EXPECT_EQ(WaitForSingleObject(worker, 10000), WAIT_OBJECT_0);
    CloseHandle(worker);
    CloseHandle(release);
    DestroyWindow(owner);
}

TEST(ProgressDeamon, WithoutCancelTheWindowHasNoButtonAndCloseDoesNothing) {
    HWND owner = MakeOwnerWindow();
    HANDLE release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE worker = CreateThread(nullptr, 0, [](LPVOID e) -> DWORD { WaitForSingleObject((HANDLE)e, INFINITE); return 0; },
                                 release, 0, nullptr);
    const DWORD mainThread = GetCurrentThreadId();
    std::atomic<bool> checked{false};
    std::thread observer([&] {
        for (int i = 0; i < 200 && !checked; ++i) {
            Sleep(50);
            HWND w = ProgressWindowOf(mainThread);
            if (!w) continue;
            EXPECT_EQ(GetDlgItem(w, IDCANCEL), nullptr);
            // Sends the close and cancel messages directly, as there is no button to click. The
            // window must still be the same one 200 ms later.
            SendMessageA(w, WM_CLOSE, 0, 0);
            SendMessageA(w, WM_COMMAND, IDCANCEL, 0);
            Sleep(200);
            EXPECT_EQ(ProgressWindowOf(mainThread), w);   // still waiting
            checked = true;
            SetEvent(release);
        }
        // Also releases the worker when no window was found; otherwise the main thread would stay
        // in Waiting. Setting the manual-reset event twice has no further effect.
        SetEvent(release);
    });
    CProgressDeamon d;
    // Called before Waiting, so that the window is built without the button.
    d.EnableCancelDeamon(0);
    EXPECT_TRUE(d.Waiting(worker, "请稍候", 100, -1));
    observer.join();
    EXPECT_TRUE(checked);
    CloseHandle(worker);
    CloseHandle(release);
    DestroyWindow(owner);
}

// The delay is 0 and the worker runs for 800 ms, so a window would have time to appear. None may,
// because the waiting thread owns no window.
TEST(ProgressDeamon, ThreadWithoutWindowsShowsNone) {
    int before = QNTest_GetProgressWindowCount();
    bool done = false;
    std::thread guide([&] {
        HANDLE h = CreateThread(nullptr, 0, [](LPVOID) -> DWORD { Sleep(800); return 0; }, nullptr, 0, nullptr);
        CProgressDeamon d;
        done = d.Waiting(h, "正在获取...", 0, -1);
        CloseHandle(h);
    });
    guide.join();
    EXPECT_TRUE(done);
    EXPECT_EQ(QNTest_GetProgressWindowCount(), before);
}

TEST(ProgressDeamon, CancelNextWaitsHook) {
    HANDLE release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE h = CreateThread(nullptr, 0, [](LPVOID e) -> DWORD { WaitForSingleObject((HANDLE)e, INFINITE); return 0; },
                            release, 0, nullptr);
    // Must be armed before the wait starts. The worker is released only after Waiting returns, so
    // the false result cannot come from the thread ending.
    QNTest_CancelNextWaits(1);
    CProgressDeamon d;
    EXPECT_FALSE(d.Waiting(h, "x", -1, -1));
    SetEvent(release);
    WaitForSingleObject(h, 5000);
    CloseHandle(h);
    CloseHandle(release);
}

namespace {
struct DispatchProbe {
    std::atomic<DWORD> ranOn{0};
    HANDLE ran = CreateEventA(nullptr, TRUE, FALSE, nullptr);
};

// Message boxes have the class "#32770". The OK command is posted, not sent, so the box handles it
// in its own loop after the current call has returned. TRUE keeps the enumeration going through
// the remaining windows.
BOOL CALLBACK CloseBoxes(HWND h, LPARAM) {
    char cls[16];
    GetClassNameA(h, cls, sizeof cls);
    if (strcmp(cls, "#32770") == 0) PostMessageA(h, WM_COMMAND, IDOK, 0);
    return TRUE;
}

// Runs on the main thread: records it and ends the modal box it runs in.
void OnMain(void* p) {
    DispatchProbe* probe = static_cast<DispatchProbe*>(p);
    // Stored before the event is set, so a thread woken by the event sees the final value.
    probe->ranOn = GetCurrentThreadId();
    EnumThreadWindows(GetCurrentThreadId(), CloseBoxes, 0);
    SetEvent(probe->ran);
}
}  // namespace

TEST(Dispatch, ReachesTheMainThreadInsideAModalLoop) {
    ASSERT_EQ(CNetBase::GetMainThreadId(), GetCurrentThreadId());
    DispatchProbe probe;
    // The 300 ms pause gives the message box time to open. From then on the main thread runs the
    // box's own message loop, and the call has to get through there.
    std::thread worker([&] {
        Sleep(300);
        EXPECT_TRUE(CNetBase::DispatchProc2MainThread(OnMain, &probe));
    });
    // A safety net: the box is closed from here if the call never comes.
    std::thread guard([&] {
        if (WaitForSingleObject(probe.ran, 15000) != WAIT_OBJECT_0)
            EnumThreadWindows(CNetBase::GetMainThreadId(), CloseBoxes, 0);
    });
    MessageBoxA(nullptr, "模态循环", "Quarn软件", MB_OK);
    // Both threads use the probe on this stack, so they are joined before it goes away.
    worker.join();
    guard.join();
    EXPECT_EQ(probe.ranOn.load(), GetCurrentThreadId());
    CloseHandle(probe.ran);
}

TEST(Dispatch, ReachesTheMainThreadInsideAProgressWait) {
    DispatchProbe probe;
    HANDLE h = CreateThread(nullptr, 0, [](LPVOID p) -> DWORD {
        DispatchProbe* pr = static_cast<DispatchProbe*>(p);
        CNetBase::DispatchProc2MainThread([](void* q) -> int {
            static_cast<DispatchProbe*>(q)->ranOn = GetCurrentThreadId();
            SetEvent(static_cast<DispatchProbe*>(q)->ran);
            return 1;
        }, pr);
        // The worker ends only once the call has run on the waiting thread.
        return WaitForSingleObject(pr->ran, 15000) == WAIT_OBJECT_0;
    }, &probe, 0, nullptr);
    CProgressDeamon d;
    // The 20-second limit is longer than the worker's 15-second wait. A call that never arrives
    // therefore shows as exit code 0, not as a wait that timed out.
    EXPECT_TRUE(d.Waiting(h, "x", -1, 20000));
    DWORD code = 0;
    GetExitCodeThread(h, &code);
    EXPECT_EQ(code, 1u);
    EXPECT_EQ(probe.ranOn.load(), GetCurrentThreadId());
    CloseHandle(h);
    CloseHandle(probe.ran);
}
