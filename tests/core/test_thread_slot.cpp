// Per-thread slots: each thread sees its own value, starting at zero, and
// the thread's last error survives every read and write.
#include <gtest/gtest.h>
#include <windows.h>
#include <thread>
#include <vector>
#include "ThreadSlot.h"

namespace {

TEST(ThreadSlot, EachThreadHasItsOwnValue) {
    static CThreadSlot<int> depth;
    static CThreadSlot<void*> owner;
    ASSERT_TRUE(depth.Valid());
    ASSERT_TRUE(owner.Valid());
    depth.Set(7);
    owner.Set(&depth);
    std::vector<int> seen(8, -1);
    std::vector<std::thread> pool;
    for (int t = 0; t < 8; ++t)
        pool.emplace_back([&, t] {
            int start = depth.Get() + (owner.Get() ? 100 : 0);  // a new thread starts at zero
            depth.Set(t);
            Sleep(0);
            seen[t] = start * 1000 + depth.Get();
        });
    for (std::thread& th : pool) th.join();
    for (int t = 0; t < 8; ++t) EXPECT_EQ(seen[t], t) << "thread " << t;
    EXPECT_EQ(depth.Get(), 7);
    EXPECT_EQ(owner.Get(), &depth);
}

TEST(ThreadSlot, LastErrorSurvives) {
    static CThreadSlot<bool> flag;
    SetLastError(10035);  // WSAEWOULDBLOCK, as a failed receive leaves it
    flag.Set(true);
    EXPECT_EQ(GetLastError(), (DWORD)10035) << "after a write";
    EXPECT_TRUE(flag.Get());
    EXPECT_EQ(GetLastError(), (DWORD)10035) << "after a read";
}

}  // namespace
