// A library built from the module's code, so that tests can unload it
// while its threads run and watch its singletons go at unload.
#include "NimbrelUtil.h"
#include "Singleton.h"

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

typedef void (*DeletedFn)(const char* name);
DeletedFn g_onDeleted = nullptr;

template <char Name>
class Reporting : public SingletonTemplate<Reporting<Name>> {
public:
    ~Reporting() override {
        const char name[2] = {Name, 0};
        if (g_onDeleted) g_onDeleted(name);
    }
};
}

extern "C" __declspec(dllexport) HANDLE StartPinnedThread(DWORD ms, volatile LONG* done) {
    return CreateModuleThread(Run, new Job{ms, done});
}

// Creates singletons B, A, C in that order (B asked twice); 'N' is never asked for.
extern "C" __declspec(dllexport) void MakeSingletons(DeletedFn onDeleted) {
    g_onDeleted = onDeleted;
    Reporting<'B'>::GetInstance();
    Reporting<'A'>::GetInstance();
    Reporting<'B'>::GetInstance();
    Reporting<'C'>::GetInstance();
    (void)&Reporting<'N'>::GetInstance;
}
