// Counts every thread started in this process: the executable's TLS
// callback runs on each new thread before its start routine. Include in
// one source file of an executable.
#pragma once
#include <windows.h>

namespace threadstarts {

inline volatile LONG g_started = 0;

inline void NTAPI OnThreadEvent(PVOID, DWORD reason, PVOID) {
    if (reason == DLL_THREAD_ATTACH) InterlockedIncrement(&g_started);
}

// Threads started so far.
inline LONG Count() { return InterlockedCompareExchange(&g_started, 0, 0); }

}  // namespace threadstarts

// The loader calls the callbacks between the runtime's .CRT$XLA and .CRT$XLZ.
extern "C" __attribute__((section(".CRT$XLF"), used)) const PIMAGE_TLS_CALLBACK nimbrel_thread_start_counter =
    threadstarts::OnThreadEvent;
