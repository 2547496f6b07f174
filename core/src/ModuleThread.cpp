#include <atomic>
#include <mutex>
#include <new>
#include "ModuleHold.h"
#include "Log4C.h"
#include "NimbrelUtil.h"

namespace {
std::atomic<int> g_liveThreads{0};

struct ThreadStart {
    LPTHREAD_START_ROUTINE proc;
    void* param;
    HMODULE pin;
};

DWORD WINAPI ModuleThreadMain(void* arg) {
    ThreadStart start = *static_cast<ThreadStart*>(arg);
    delete static_cast<ThreadStart*>(arg);
    DWORD rc = 0;
    try {
        rc = start.proc(start.param);
    } catch (...) {
        // Never past the thread's entry: the process would end.
        NimbrelLogText("[EXCEPTION]: a module thread ended by an exception.");
        rc = (DWORD)-1;
    }
    --g_liveThreads;
    // Drops our reference and ends the thread without returning into code
    // that may just have been unloaded.
    if (start.pin) FreeLibraryAndExitThread(start.pin, rc);
    return rc;
}
}

namespace {
std::mutex g_holdMutex;
int g_holds = 0;
HMODULE g_holdRef = nullptr;

DWORD WINAPI ReleaseHoldProc(void* ref) {
    // Never returns into this file's code.
    FreeLibraryAndExitThread(static_cast<HMODULE>(ref), 0);
    return 0;
}

void AcquireHold() {
    std::lock_guard<std::mutex> lock(g_holdMutex);
    if (g_holds++ == 0)
        GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                           reinterpret_cast<LPCSTR>(&ReleaseHoldProc), &g_holdRef);
}

void ReleaseHold() {
    HMODULE ref = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_holdMutex);
        if (--g_holds == 0) {
            ref = g_holdRef;
            g_holdRef = nullptr;
        }
    }
    if (!ref) return;
    // The reference goes on another thread: this one is still inside our
    // code (a destructor called by the network library).
    HANDLE thread = CreateThread(nullptr, 0, ReleaseHoldProc, ref, 0, nullptr);
    if (thread) CloseHandle(thread);
    // Without a thread the module simply stays loaded.
}
}  // namespace

CModuleHold::CModuleHold() { AcquireHold(); }
CModuleHold::CModuleHold(const CModuleHold&) { AcquireHold(); }
CModuleHold::~CModuleHold() { ReleaseHold(); }
int CModuleHold::Live() {
    std::lock_guard<std::mutex> lock(g_holdMutex);
    return g_holds;
}

HANDLE CreateModuleThread(LPTHREAD_START_ROUTINE proc, void* param, DWORD* threadId) {
    ThreadStart* start = new (std::nothrow) ThreadStart{proc, param, nullptr};
    if (!start) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // One more reference to the file holding this code, for the thread's life.
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                       reinterpret_cast<LPCSTR>(&ModuleThreadMain), &start->pin);
    DWORD id = 0;
    ++g_liveThreads;
    HANDLE thread = CreateThread(nullptr, 0, ModuleThreadMain, start, 0, &id);
    if (!thread) {
        DWORD err = GetLastError();
        --g_liveThreads;
        if (start->pin) FreeLibrary(start->pin);
        delete start;
        SetLastError(err);
        return nullptr;
    }
    if (threadId) *threadId = id;
    return thread;
}

int GetLiveModuleThreads() { return g_liveThreads.load(); }

HANDLE CreateNamedThread(LPTHREAD_START_ROUTINE proc, void* param, const CString& name) {
    DWORD id = 0;
    HANDLE thread = CreateModuleThread(proc, param, &id);
    if (!thread) {
        // The error code is read while the arguments are evaluated, before the logging code makes
        // system calls of its own.
        NimbrelLog("[ERROR]: Create '%s' thread failed!Error code:0x%x.", name.GetString(),
                   (unsigned)GetLastError());
        return nullptr;
    }
    NimbrelLog("[INFO]: Create '%s' thread(0x%x) success!", name.GetString(), (unsigned)id);
    return thread;
}
