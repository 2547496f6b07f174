// A library that starts one thread through CreateModuleThread, so a test can
// unload it while the thread still runs.
#include "NimbrelUtil.h"

namespace {
struct Job {
    DWORD ms;
    volatile LONG* done;
};

DWORD WINAPI Run(void* arg) {
    Job job = *static_cast<Job*>(arg);
    delete static_cast<Job*>(arg);
    Sleep(job.ms);
    InterlockedExchange(job.done, 1);
    return 7;
}
}

extern "C" __declspec(dllexport) HANDLE StartPinnedThread(DWORD ms, volatile LONG* done) {
    return CreateModuleThread(Run, new Job{ms, done});
}
