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
//
// The call's allocations are those of the thread that armed the budget and
// of every thread started while it is armed (the call's workers and theirs).
// Threads older than the call (the test's message-box closer, the tip
// manager's thread) are left out: their allocations would land on the
// budget at a moment that depends on the machine's load.
#include <windows.h>
#include <cxxabi.h>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <map>
#include <new>
#include <thread>
#include "BeanServiceFixture.h"
#include "BoxCloser.h"
#include "CNimbrelService.h"
#include "CloudFunGuideMgr.h"
#include "DlgNimbrelLib.h"
#include "ModuleHold.h"
#include "ModuleReentry.h"
#include "NimbrelGuide.h"
#include "NimbrelUtil.h"
#include "QuarnNetTest.h"
#include "ui_harness.h"
#include "ui_script.h"

namespace budget {
std::atomic<bool> armed{false};
std::atomic<long> count{0};    // the call's allocations so far
std::atomic<long> foreign{0};  // other threads' allocations while armed
std::atomic<long> failAt{-1};
std::atomic<bool> hit{false};

// The armed span's number (0 when none); every thread is stamped at its
// start with the span it was started in.
std::atomic<long> span{0};
long spans = 0;
std::atomic<DWORD> armedBy{0};
DWORD bornSlot = TLS_OUT_OF_INDEXES;

// Where the failing allocation was made, for the failure texts.
constexpr int kFrames = 8;
struct Failure {
    DWORD thread = 0;
    USHORT frames = 0;
    void* stack[kFrames] = {};
} failure;
struct Stranger {
    DWORD thread = 0;
    void* caller = nullptr;
} firstForeign;

// The blocks allocated by the call and not yet freed: an open-addressed
// table of its own, so that keeping it allocates nothing.
constexpr size_t kSlots = size_t(1) << 20;
struct Block {
    void* p;
    void* caller;
    size_t size;
    long ordinal;  // the call's n-th allocation
    DWORD thread;
};
Block* slots = nullptr;
std::atomic_flag lock = ATOMIC_FLAG_INIT;
void* const kGone = reinterpret_cast<void*>(1);

struct Lock {
    Lock() {
        while (lock.test_and_set(std::memory_order_acquire)) SwitchToThread();
    }
    ~Lock() { lock.clear(std::memory_order_release); }
};
size_t Hash(void* p) { return (reinterpret_cast<uintptr_t>(p) >> 4) * 0x9E3779B97F4A7C15ull >> 44; }

void Remember(const Block& b) {
    Lock l;
    for (size_t i = Hash(b.p);; i = (i + 1) & (kSlots - 1))
        if (!slots[i].p || slots[i].p == kGone) {
            slots[i] = b;
            return;
        }
}
void Forget(void* p) {
    Lock l;
    for (size_t i = Hash(p); slots[i].p; i = (i + 1) & (kSlots - 1))
        if (slots[i].p == p) {
            slots[i].p = kGone;
            return;
        }
}
bool IsLive(const Block& b) { return b.p && b.p != kGone; }
long Live() {
    Lock l;
    long n = 0;
    for (size_t i = 0; i < kSlots; ++i) n += IsLive(slots[i]);
    return n;
}

// Whether this thread's allocations are the call's.
bool OfTheCall() {
    if (GetCurrentThreadId() == armedBy.load()) return true;
    DWORD error = GetLastError();  // TlsGetValue clears it; the module may be about to read it
    long born = static_cast<long>(reinterpret_cast<uintptr_t>(TlsGetValue(bornSlot)));
    SetLastError(error);
    return born != 0 && born == span.load();
}

void Arm(long n) {
    if (!slots) slots = static_cast<Block*>(VirtualAlloc(nullptr, kSlots * sizeof(Block), MEM_COMMIT, PAGE_READWRITE));
    {
        Lock l;
        memset(slots, 0, kSlots * sizeof(Block));
    }
    count = 0;
    foreign = 0;
    firstForeign = Stranger();
    failure = Failure();
    hit = false;
    failAt = n;
    armedBy = GetCurrentThreadId();
    span = ++spans;
    armed = true;
}
// Ends the budget; the blocks of the armed span are still followed.
void Disarm() { failAt = -1; }
void Stop() {
    armed = false;
    span = 0;
}

void* Allocate(size_t size, bool nothrow, void* caller) {
    bool mine = false;
    long n = 0;
    if (armed.load()) {
        if (OfTheCall()) {
            mine = true;
            n = count++;
            if (n == failAt.load()) {
                failure.thread = GetCurrentThreadId();
                failure.frames = RtlCaptureStackBackTrace(1, kFrames, failure.stack, nullptr);
                hit = true;
                if (nothrow) return nullptr;
                throw std::bad_alloc();
            }
        } else if (foreign++ == 0) {
            firstForeign = Stranger{GetCurrentThreadId(), caller};
        }
    }
    void* p = std::malloc(size ? size : 1);
    if (!p) {
        if (nothrow) return nullptr;
        throw std::bad_alloc();
    }
    if (mine) Remember(Block{p, caller, size, n, GetCurrentThreadId()});
    return p;
}
void Free(void* p) {
    if (!p) return;
    if (armed.load()) Forget(p);
    std::free(p);
}

// The functions of a module's file by address, from its COFF symbol table
// (the debug build keeps one): only read for a failure text.
class Symbols {
public:
    explicit Symbols(HMODULE module) {
        char path[MAX_PATH] = {};
        GetModuleFileNameA(module, path, sizeof path);
        FILE* f = fopen(path, "rb");
        if (!f) return;
        fseek(f, 0, SEEK_END);
        std::string file(static_cast<size_t>(ftell(f)), '\0');
        fseek(f, 0, SEEK_SET);
        size_t got = fread(&file[0], 1, file.size(), f);
        fclose(f);
        if (got != file.size() || file.size() < sizeof(IMAGE_DOS_HEADER)) return;
        const char* base = file.data();
        auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + reinterpret_cast<const IMAGE_DOS_HEADER*>(base)->e_lfanew);
        const IMAGE_FILE_HEADER& fh = nt->FileHeader;
        if (!fh.PointerToSymbolTable) return;
        auto* sections = IMAGE_FIRST_SECTION(nt);
        auto* syms = reinterpret_cast<const IMAGE_SYMBOL*>(base + fh.PointerToSymbolTable);
        const char* strings = reinterpret_cast<const char*>(syms + fh.NumberOfSymbols);
        for (DWORD i = 0; i < fh.NumberOfSymbols; i += 1 + syms[i].NumberOfAuxSymbols) {
            const IMAGE_SYMBOL& sym = syms[i];
            if (sym.SectionNumber <= 0 || sym.SectionNumber > fh.NumberOfSections || !ISFCN(sym.Type)) continue;
            std::string name = sym.N.Name.Short ? std::string(reinterpret_cast<const char*>(sym.N.ShortName),
                                                              strnlen(reinterpret_cast<const char*>(sym.N.ShortName), 8))
                                                : std::string(strings + sym.N.Name.Long);
            m_functions.emplace(sections[sym.SectionNumber - 1].VirtualAddress + sym.Value, name);
        }
    }
    // "name+0x1c", or empty when the address is before every function.
    std::string Name(uintptr_t rva) const {
        auto it = m_functions.upper_bound(rva);
        if (it == m_functions.begin()) return std::string();
        --it;
        int status = 0;
        char* plain = abi::__cxa_demangle(it->second.c_str(), nullptr, nullptr, &status);
        std::string name = status == 0 && plain ? plain : it->second;
        std::free(plain);
        char offset[32];
        snprintf(offset, sizeof offset, "+0x%llx", (unsigned long long)(rva - it->first));
        return name + offset;
    }

private:
    std::map<uintptr_t, std::string> m_functions;
};

// "function+0x1c (file.exe+0x1234)" for a code address; only at failure.
std::string Where(void* address) {
    HMODULE module = nullptr;
    char file[MAX_PATH] = "?";
    if (GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           static_cast<LPCSTR>(address), &module))
        GetModuleFileNameA(module, file, sizeof file);
    const char* base = strrchr(file, '\\');
    base = base ? base + 1 : file;
    auto rva = reinterpret_cast<uintptr_t>(address) - reinterpret_cast<uintptr_t>(module);
    std::string name;
    if (module == GetModuleHandleA(nullptr)) {
        static const Symbols ours(module);
        name = ours.Name(rva);
    }
    char text[64];
    snprintf(text, sizeof text, "%s+0x%llx", base, (unsigned long long)rva);
    return name.empty() ? text : name + " (" + text + ")";
}

std::string Thread(DWORD id) {
    char text[64];
    if (id == armedBy.load()) snprintf(text, sizeof text, "the calling thread");
    else snprintf(text, sizeof text, "thread 0x%lx", (unsigned long)id);
    return text;
}

// The call's live blocks: size, allocation number, thread and caller.
std::string LiveText() {
    std::vector<Block> live;
    {
        Lock l;
        for (size_t i = 0; i < kSlots && live.size() < 20; ++i)
            if (IsLive(slots[i])) live.push_back(slots[i]);
    }
    std::string out;
    for (const Block& b : live)
        out += "\n  " + std::to_string(b.size) + " bytes, allocation " + std::to_string(b.ordinal) + " by " +
               Thread(b.thread) + ", from " + Where(b.caller);
    return out;
}

// Where the budget's failing allocation was, and the other threads' part.
std::string FailureText() {
    std::string out;
    if (hit.load()) {
        out = "\n  the failed allocation: " + Thread(failure.thread) + ", at";
        for (USHORT i = 0; i < failure.frames; ++i) out += "\n    " + Where(failure.stack[i]);
    }
    if (foreign.load())
        out += "\n  " + std::to_string(foreign.load()) + " allocation(s) of threads older than the call left out, " +
               "the first by " + Thread(firstForeign.thread) + " from " + Where(firstForeign.caller);
    return out;
}

// An exception that ends the process names the allocation that failed.
void OnTerminate() {
    fprintf(stderr, "terminate while the allocation budget ran (allocation %ld):%s\n", failAt.load(),
            FailureText().c_str());
    fflush(stderr);
    abort();
}
}  // namespace budget

// Stamps every new thread with the span it starts in.
extern "C" void NTAPI BudgetThreadStart(PVOID, DWORD reason, PVOID) {
    if (reason == DLL_PROCESS_ATTACH && budget::bornSlot == TLS_OUT_OF_INDEXES) budget::bornSlot = TlsAlloc();
    if (reason == DLL_THREAD_ATTACH)
        TlsSetValue(budget::bornSlot, reinterpret_cast<void*>(static_cast<uintptr_t>(budget::span.load())));
}
extern "C" __attribute__((section(".CRT$XLF"), used)) const PIMAGE_TLS_CALLBACK budget_thread_start = BudgetThreadStart;
namespace budget {
// Installed before any test runs.
const std::terminate_handler terminateInstalled = std::set_terminate(&OnTerminate);
}

__attribute__((noinline)) void* operator new(size_t size) { return budget::Allocate(size, false, __builtin_return_address(0)); }
__attribute__((noinline)) void* operator new[](size_t size) { return budget::Allocate(size, false, __builtin_return_address(0)); }
__attribute__((noinline)) void* operator new(size_t size, const std::nothrow_t&) noexcept { return budget::Allocate(size, true, __builtin_return_address(0)); }
__attribute__((noinline)) void* operator new[](size_t size, const std::nothrow_t&) noexcept { return budget::Allocate(size, true, __builtin_return_address(0)); }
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

// What the module still has going: a library window, a wait's parameter
// block, a thread of its own, a progress wait, a hold on its file by the tip
// manager (none counted while tips may be on show), a message for this
// thread. Looked at without allocating: it runs inside the budget.
struct Pending {
    int counts[6] = {};
    static Pending Now(bool tipsOnShow) {
        Pending p;
        p.counts[0] = g_bLibraryWndOpen ? 1 : 0;
        p.counts[1] = GetLiveDeamonBlocks();
        p.counts[2] = GetLiveModuleThreads();
        p.counts[3] = QNTest_GetActiveWaitCount();
        p.counts[4] = tipsOnShow ? 0 : CModuleHold::Live();
        p.counts[5] = LOWORD(GetQueueStatus(QS_POSTMESSAGE | QS_SENDMESSAGE)) ? 1 : 0;
        return p;
    }
    bool None() const {
        for (int n : counts)
            if (n) return false;
        return true;
    }
    std::string Text() const {
        static const char* const what[] = {"library window open", "wait block(s) live", "module thread(s) running",
                                           "progress wait(s) active", "hold(s) on the module",
                                           "message(s) queued for this thread"};
        std::string out;
        for (int i = 0; i < 6; ++i)
            if (counts[i]) out += (out.empty() ? "" : ", ") + std::to_string(counts[i]) + " " + what[i];
        return out;
    }
};

// Handles this thread's messages until the module has nothing going and
// the tip manager has handled everything posted to it so far.
::testing::AssertionResult Settled(const char* after, bool tipsOnShow = false) {
    const DWORD kLimit = 60000;
    Pending left;
    if (!uih::PumpUntil([&left, tipsOnShow] { return (left = Pending::Now(tipsOnShow)).None(); }, kLimit)) {
        budget::Disarm();  // the failure text's own allocations
        return ::testing::AssertionFailure() << after << ": after " << kLimit / 1000 << " s still " << left.Text();
    }
    if (!QNTest_SyncTipThread(kLimit)) {
        budget::Disarm();
        return ::testing::AssertionFailure() << after << ": the tip manager's thread did not answer in "
                                             << kLimit / 1000 << " s";
    }
    return ::testing::AssertionSuccess();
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
            ASSERT_TRUE(windowShown) << "the warm-up open showed no library window";
            ASSERT_TRUE(Settled("the warm-up open", true));
            warm.ShowGuideTip("柱", "框架柱", "", 0);
            ASSERT_TRUE(uih::PumpUntil([] { return QNTest_GetTipCount() > 0; }, 60000)) << "no tip shown";
            ASSERT_TRUE(Settled("the warm-up tip request", true));
        }
        // The tip stays on show.
        ASSERT_TRUE(Settled("the warm-up service's deletion", true));
    }

    void TearDown() override {
        budget::Stop();
        g_bLibraryWndOpen = 0;
        BeanServiceTest::TearDown();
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
            ADD_FAILURE() << "an exception left OpenLibrary at allocation " << n << budget::FailureText();
            return false;
        }
        budget::Disarm();
        if (result) *result = r;
        windowShown = shown;
        return true;
    }

    bool windowShown = false;
};

// The budget itself: the calling thread's allocations and those of a thread
// started while it is armed are the call's; an older thread's are not.
TEST(AllocBudgetItself, CountsTheCallersAndItsThreadsOnly) {
    std::atomic<int> older{0};  // 1: allocate now, 2: done
    std::thread elder([&older] {
        while (older.load() != 1) Sleep(1);
        delete new int(1);
        older = 2;
    });
    budget::Arm(3);
    delete new int(1);  // 0
    older = 1;
    while (older.load() != 2) Sleep(1);
    // Started by the call: its two allocations are the call's 1 and 2.
    HANDLE child = CreateThread(nullptr, 0, [](void*) -> DWORD {
        delete new int(2);
        delete new int(3);
        return 0;
    }, nullptr, 0, nullptr);
    ASSERT_NE(nullptr, child);
    WaitForSingleObject(child, INFINITE);
    CloseHandle(child);
    EXPECT_FALSE(budget::hit.load());
    EXPECT_THROW(delete new int(4), std::bad_alloc);  // 3
    EXPECT_TRUE(budget::hit.load());
    long counted = budget::count.load(), left = budget::foreign.load();
    std::string text = budget::FailureText();
    budget::Stop();
    elder.join();
    EXPECT_EQ(4, counted);
    EXPECT_EQ(1, left);
    EXPECT_NE(std::string::npos, text.find("the failed allocation: the calling thread")) << text;
    EXPECT_NE(std::string::npos, text.find("TestBody")) << text;
}

TEST_F(AllocBudget, OpenLibraryAtEveryAllocation) {
    BoxCloser closer(GetCurrentThreadId());
    // Every allocation of the set-up up to the start data's answer, then
    // every 13th: each step runs a whole start against the service.
    long n = 0, left = 0;
    for (;; n += n < 200 ? 1 : 13) {
        SCOPED_TRACE("allocation " + std::to_string(n));
        auto* svc = new CNimbrelService(&host);
        bool result = false;
        ASSERT_TRUE(OpenOnce(svc, n, &result));
        bool hit = budget::hit.load();
        ASSERT_TRUE(Settled("the open", true));
        delete svc;
        ASSERT_TRUE(Settled("the service's deletion", true));
        long live = budget::Live();
        budget::Stop();
        left += budget::foreign.load();
        if (!hit) break;
        // The failure value: as a failed start, true and no window left.
        EXPECT_TRUE(result);
        EXPECT_EQ(nullptr, FindThreadWindow<CDlgNimbrelLib>());
        EXPECT_EQ(0, live) << "blocks of the failed open outlive it:" << budget::LiveText()
                           << budget::FailureText();
        if (HasFailure()) break;
    }
    // The next open without a budget shows the window.
    CNimbrelService svc(&host);
    ASSERT_TRUE(OpenOnce(&svc, -1, nullptr));
    EXPECT_TRUE(windowShown);
    printf("OpenLibrary: %ld allocations counted; %ld of older threads left out\n", n, left);
    EXPECT_GT(n, 10) << "the budget saw the module's allocations";
}

TEST_F(AllocBudget, ShowGuideTipAtEveryAllocation) {
    // The budget runs on into the request's own thread, to its end.
    long n = 0, left = 0;
    for (;; ++n) {
        SCOPED_TRACE("allocation " + std::to_string(n));
        auto* svc = new CNimbrelService(&host);
        Service().ClearLog();
        budget::Arm(n);
        try {
            svc->ShowGuideTip("柱", "框架柱", "", 0);
        } catch (...) {
            budget::Disarm();
            ADD_FAILURE() << "an exception left ShowGuideTip" << budget::FailureText();
        }
        ASSERT_TRUE(Settled("the tip request", true));
        budget::Disarm();
        bool hit = budget::hit.load();
        // A tip that came up holds its payload until the manager closes it.
        CCloudFunGuideMgrCreator::GetCloudFunGuideMgr()->CloseAllTips();
        delete svc;
        ASSERT_TRUE(Settled("the tips' closing and the service's deletion"));
        long live = budget::Live();
        budget::Stop();
        left += budget::foreign.load();
        if (!hit) break;
        EXPECT_EQ(0, live) << "blocks of the failed request outlive it:" << budget::LiveText()
                           << budget::FailureText();
        if (HasFailure()) break;
    }
    printf("ShowGuideTip: %ld allocations counted; %ld of older threads left out\n", n, left);
    EXPECT_GT(n, 3) << "the budget saw the request's allocations";
    // The run without a budget made the guide's search.
    int searches = 0;
    for (const auto& r : Service().ReadLog(kAdvOp)) searches += r.Get("arg1.pageSize") == "2";
    EXPECT_EQ(1, searches);
}

// The host deletes the service inside one of the module's calls, with the
// n-th allocation of the deletion failing: the deletion never throws (it
// runs in a destructor: the host's process would end), and the next
// service works.
TEST_F(AllocBudget, DeletingTheServiceInsideACallAtEveryAllocation) {
    long n = 0;
    for (;; ++n) {
        SCOPED_TRACE("allocation " + std::to_string(n));
        auto* svc = new CNimbrelService(&host);
        ASSERT_TRUE(OpenOnce(svc, -1, nullptr));
        ASSERT_TRUE(windowShown);
        ASSERT_TRUE(Settled("the open", true));
        bool hit = false;
        {
            // As inside a host handler that a wait of the module runs.
            CModuleCall call;
            budget::Arm(n);
            delete svc;
            budget::Disarm();
            hit = budget::hit.load();
        }
        ASSERT_TRUE(Settled("the service's deletion", true));
        budget::Stop();
        if (!hit) break;
    }
    CNimbrelService svc(&host);
    ASSERT_TRUE(OpenOnce(&svc, -1, nullptr));
    EXPECT_TRUE(windowShown);
    printf("deleting inside a call: %ld allocations counted\n", n);
    EXPECT_GT(n, 0) << "the budget saw the deletion's allocations";
}

}  // namespace
