// QuarnNet.dll loaded at run time and freed by its last user, as it goes
// when a host frees the module: threads of its own must never outlive its
// code.
#include <gtest/gtest.h>
#include <windows.h>

namespace {
typedef DWORD (*TipThreadIdFn)();
typedef BOOL (*SyncTipThreadFn)(DWORD);
}  // namespace

TEST(QuarnNetUnload, TipThreadKeepsTheLibraryLoaded) {
    ASSERT_EQ(GetModuleHandleA("QuarnNet.dll"), nullptr) << "this test must load the library itself";
    HMODULE lib = LoadLibraryA("QuarnNet.dll");
    ASSERT_NE(lib, nullptr);
    auto tipThreadId = reinterpret_cast<TipThreadIdFn>(GetProcAddress(lib, "QNTest_GetTipThreadId"));
    auto sync = reinterpret_cast<SyncTipThreadFn>(GetProcAddress(lib, "QNTest_SyncTipThread"));
    ASSERT_TRUE(tipThreadId && sync);
    // The tip manager's thread starts, as with the first tip.
    const DWORD id = tipThreadId();
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(sync(10000));
    FreeLibrary(lib);
    HANDLE thread = OpenThread(SYNCHRONIZE, FALSE, id);
    ASSERT_NE(thread, nullptr);
    EXPECT_EQ(WaitForSingleObject(thread, 0), (DWORD)WAIT_TIMEOUT) << "the tip thread ended";
    // The thread waits for messages inside the library's code.
    EXPECT_NE(GetModuleHandleA("QuarnNet.dll"), nullptr) << "the library went while its tip thread runs";
    if (GetModuleHandleA("QuarnNet.dll")) {
        // A message now returns into that code.
        PostThreadMessageA(id, WM_NULL, 0, 0);
        EXPECT_EQ(WaitForSingleObject(thread, 500), (DWORD)WAIT_TIMEOUT);
    }
    CloseHandle(thread);
}
