// Out of memory at every step of the host's calls: an allocation budget
// makes the n-th `new` of the call throw std::bad_alloc, for n = 0, 1, 2, ...
// until the call runs through without reaching it. For every n the host
// gets the call's failure value and no exception, nothing allocated in the
// call outlives it, and the next call without a budget works.
//
// The budget sees the allocations made through operator new in this
// program: the module's code is linked into it. Allocations made inside
// other DLLs (std::string's own buffers in libstdc++-6.dll, the network
// library's) use their own operator new and are not counted. Their
// operator delete is pointed at ours, so that a module block freed by a
// deleting destructor in the network library is seen to go.
#include <windows.h>
#include <atomic>
#include <cstdlib>
#include <new>
#include "BeanServiceFixture.h"
#include "BoxCloser.h"
#include "CNimbrelService.h"
#include "CloudFunGuideMgr.h"
#include "DlgNimbrelLib.h"
#include "NimbrelGuide.h"
#include "NimbrelUtil.h"
#include "QuarnNetTest.h"
#include "ui_harness.h"
#include "ui_script.h"

namespace budget {
std::atomic<bool> armed{false};
std::atomic<long> count{0};
std::atomic<long> failAt{-1};
std::atomic<bool> hit{false};

// The blocks allocated while armed and not yet freed: an open-addressed
// table of its own, so that keeping it allocates nothing.
constexpr size_t kSlots = size_t(1) << 20;
void** slots = nullptr;
void** callers = nullptr;  // who allocated each block, for the failure text
size_t* sizes = nullptr;
std::atomic_flag lock = ATOMIC_FLAG_INIT;
void* const kGone = reinterpret_cast<void*>(1);

struct Lock {
    Lock() {
        while (lock.test_and_set(std::memory_order_acquire)) SwitchToThread();
    }
    ~Lock() { lock.clear(std::memory_order_release); }
};
size_t Hash(void* p) { return (reinterpret_cast<uintptr_t>(p) >> 4) * 0x9E3779B97F4A7C15ull >> 44; }

void Remember(void* p, void* caller, size_t size) {
    Lock l;
    for (size_t i = Hash(p);; i = (i + 1) & (kSlots - 1))
        if (!slots[i] || slots[i] == kGone) {
            slots[i] = p;
            callers[i] = caller;
            sizes[i] = size;
            return;
        }
}
void Forget(void* p) {
    Lock l;
    for (size_t i = Hash(p); slots[i]; i = (i + 1) & (kSlots - 1))
        if (slots[i] == p) {
            slots[i] = kGone;
            return;
        }
}
long Live() {
    Lock l;
    long n = 0;
    for (size_t i = 0; i < kSlots; ++i) n += slots[i] && slots[i] != kGone;
    return n;
}
// The live blocks as "size@caller" texts.
std::string LiveText() {
    Lock l;
    char line[64];
    std::string out;
    for (size_t i = 0; i < kSlots && out.size() < 2000; ++i)
        if (slots[i] && slots[i] != kGone) {
            snprintf(line, sizeof line, " %zu@%p", sizes[i], callers[i]);
            out.append(line);
        }
    return out;
}

void Arm(long n) {
    if (!slots) {
        slots = static_cast<void**>(VirtualAlloc(nullptr, kSlots * sizeof(void*), MEM_COMMIT, PAGE_READWRITE));
        callers = static_cast<void**>(VirtualAlloc(nullptr, kSlots * sizeof(void*), MEM_COMMIT, PAGE_READWRITE));
        sizes = static_cast<size_t*>(VirtualAlloc(nullptr, kSlots * sizeof(size_t), MEM_COMMIT, PAGE_READWRITE));
    }
    {
        Lock l;
        memset(slots, 0, kSlots * sizeof(void*));
    }
    count = 0;
    hit = false;
    failAt = n;
    armed = true;
}
// Ends the budget; the blocks of the armed span are still followed.
void Disarm() { failAt = -1; }
void Stop() { armed = false; }

void* Allocate(size_t size, bool nothrow, void* caller) {
    if (armed.load()) {
        long n = count++;
        if (n == failAt.load()) {
            hit = true;
            if (nothrow) return nullptr;
            throw std::bad_alloc();
        }
    }
    void* p = std::malloc(size ? size : 1);
    if (!p) {
        if (nothrow) return nullptr;
        throw std::bad_alloc();
    }
    if (armed.load()) Remember(p, caller, size);
    return p;
}
void Free(void* p) {
    if (!p) return;
    if (armed.load()) Forget(p);
    std::free(p);
}
}  // namespace budget

void* operator new(size_t size) { return budget::Allocate(size, false, __builtin_return_address(0)); }
void* operator new[](size_t size) { return budget::Allocate(size, false, __builtin_return_address(0)); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return budget::Allocate(size, true, __builtin_return_address(0)); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return budget::Allocate(size, true, __builtin_return_address(0)); }
void operator delete(void* p) noexcept { budget::Free(p); }
void operator delete[](void* p) noexcept { budget::Free(p); }
void operator delete(void* p, size_t) noexcept { budget::Free(p); }
void operator delete[](void* p, size_t) noexcept { budget::Free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { budget::Free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { budget::Free(p); }

namespace {

// Points the imports of libstdc++'s operator delete in `dll` at ours.
void RouteDeletes(const char* dll) {
    auto* base = reinterpret_cast<BYTE*>(GetModuleHandleA(dll));
    if (!base) return;
    auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + reinterpret_cast<IMAGE_DOS_HEADER*>(base)->e_lfanew);
    const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    using Free = void (*)(void*);
    const std::pair<const char*, Free> routes[] = {
        {"_ZdlPv", [](void* p) { budget::Free(p); }},  {"_ZdlPvy", [](void* p) { budget::Free(p); }},
        {"_ZdaPv", [](void* p) { budget::Free(p); }},  {"_ZdaPvy", [](void* p) { budget::Free(p); }}};
    for (auto* imp = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress); imp->Name; ++imp) {
        if (_stricmp(reinterpret_cast<char*>(base + imp->Name), "libstdc++-6.dll") != 0) continue;
        auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + imp->OriginalFirstThunk);
        auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + imp->FirstThunk);
        for (; names->u1.AddressOfData; ++names, ++slots) {
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
            const char* name = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData)->Name;
            for (const auto& route : routes)
                if (strcmp(name, route.first) == 0) {
                    DWORD old = 0;
                    VirtualProtect(&slots->u1.Function, sizeof(void*), PAGE_READWRITE, &old);
                    slots->u1.Function = reinterpret_cast<ULONG_PTR>(route.second);
                    VirtualProtect(&slots->u1.Function, sizeof(void*), old, &old);
                }
        }
    }
}

class AllocBudget : public BeanServiceTest {
protected:
    void SetUp() override {
        for (const char* dll : {"QuarnNet.dll", "QuarnSkin.dll", "minimfc.dll"}) RouteDeletes(dll);
        BeanServiceTest::SetUp();
        CCloudFunGuideMgrCreator::GetCloudFunGuideMgr()->EnableTips(1);
        g_bLibraryWndOpen = 0;
        // Lazily made module state (logger, caches, the guide) exists
        // before any budget runs.
        {
            CNimbrelService warm(&host);
            ASSERT_TRUE(OpenOnce(&warm, -1, nullptr));
            Settle();
            warm.ShowGuideTip("柱", "框架柱", "", 0);
            ASSERT_TRUE(uih::PumpUntil([] { return QNTest_GetTipCount() > 0; }, 15000)) << "no tip shown";
            ASSERT_TRUE(GuideThreadsEnded());
        }
        Settle();
    }
    // The request's own thread and the attempts it ran have ended.
    static bool GuideThreadsEnded() {
        return uih::PumpUntil([] { return GetLiveModuleThreads() == 0 && GetLiveDeamonBlocks() == 0; }, 15000) &&
               QNTest_SyncTipThread(5000);
    }

    void TearDown() override {
        budget::Stop();
        g_bLibraryWndOpen = 0;
        BeanServiceTest::TearDown();
    }

    // Waits until no wait, worker or library window of the module is left.
    static void Settle() {
        uih::PumpUntil([] { return GetLiveDeamonBlocks() == 0 && !g_bLibraryWndOpen; }, 15000);
        uih::PumpUntil([] { return false; }, 100);
    }

    // One OpenLibrary with the n-th allocation failing (none for -1); the
    // window, when it appears, is closed at once. False: an exception left.
    bool OpenOnce(CNimbrelService* svc, long n, bool* result) {
        bool shown = false;
        UiScript close({[&] {
            CDlgNimbrelLib* dlg = FindThreadWindow<CDlgNimbrelLib>();
            if (!dlg || !dlg->GetList()) return false;
            shown = true;
            dlg->CloseLibrary();
            return true;
        }});
        bool r = false;
        if (n >= 0) budget::Arm(n);
        try {
            r = svc->OpenLibrary();
        } catch (...) {
            budget::Disarm();
            ADD_FAILURE() << "an exception left OpenLibrary at allocation " << n;
            return false;
        }
        budget::Disarm();
        if (result) *result = r;
        windowShown = shown;
        return true;
    }

    bool windowShown = false;
};

TEST_F(AllocBudget, OpenLibraryAtEveryAllocation) {
    BoxCloser closer(GetCurrentThreadId());
    // Every allocation of the set-up up to the start data's answer, then
    // every 13th: each step runs a whole start against the service.
    long n = 0;
    for (;; n += n < 200 ? 1 : 13) {
        SCOPED_TRACE("allocation " + std::to_string(n));
        auto* svc = new CNimbrelService(&host);
        bool result = false;
        ASSERT_TRUE(OpenOnce(svc, n, &result));
        bool hit = budget::hit.load();
        Settle();
        delete svc;
        Settle();
        long live = budget::Live();
        budget::Stop();
        if (!hit) break;
        // The failure value: as a failed start, true and no window left.
        EXPECT_TRUE(result);
        EXPECT_EQ(nullptr, FindThreadWindow<CDlgNimbrelLib>());
        EXPECT_EQ(0, live) << "blocks of the failed open outlive it:" << budget::LiveText();
        EXPECT_EQ(0, GetLiveDeamonBlocks());
        if (HasFailure()) break;
    }
    // The next open without a budget shows the window.
    CNimbrelService svc(&host);
    ASSERT_TRUE(OpenOnce(&svc, -1, nullptr));
    EXPECT_TRUE(windowShown);
    printf("OpenLibrary: %ld allocations counted\n", n);
    EXPECT_GT(n, 10) << "the budget saw the module's allocations";
}

TEST_F(AllocBudget, ShowGuideTipAtEveryAllocation) {
    // The budget runs on into the request's own thread, to its end.
    long n = 0;
    for (;; ++n) {
        SCOPED_TRACE("allocation " + std::to_string(n));
        auto* svc = new CNimbrelService(&host);
        Service().ClearLog();
        budget::Arm(n);
        try {
            svc->ShowGuideTip("柱", "框架柱", "", 0);
        } catch (...) {
            ADD_FAILURE() << "an exception left ShowGuideTip";
        }
        ASSERT_TRUE(GuideThreadsEnded()) << "the request's thread did not end";
        budget::Disarm();
        bool hit = budget::hit.load();
        // A tip that came up holds its payload until the manager closes it.
        CCloudFunGuideMgrCreator::GetCloudFunGuideMgr()->CloseAllTips();
        ASSERT_TRUE(QNTest_SyncTipThread(5000));
        delete svc;
        Settle();
        long live = budget::Live();
        budget::Stop();
        if (!hit) break;
        EXPECT_EQ(0, live) << "blocks of the failed request outlive it:" << budget::LiveText();
        if (HasFailure()) break;
    }
    printf("ShowGuideTip: %ld allocations counted\n", n);
    EXPECT_GT(n, 3) << "the budget saw the request's allocations";
    // The run without a budget made the guide's search.
    int searches = 0;
    for (const auto& r : Service().ReadLog(kAdvOp)) searches += r.Get("arg1.pageSize") == "2";
    EXPECT_EQ(1, searches);
}

}  // namespace
