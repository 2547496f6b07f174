/*
 * Lets two threads ask for the same singleton while its slow constructor runs, and checks that one
 * object is built, handed to both and registered once.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <thread>
#include "Singleton.h"

namespace {
LONG g_slowCreated = 0;

// Slow to construct, so that a second caller arrives while the first builds.
class SlowSingleton : public SingletonTemplate<SlowSingleton> {
public:
    SlowSingleton() {
        InterlockedIncrement(&g_slowCreated);
        Sleep(200);
    }
};
}

TEST(Singleton, TwoThreadsAskingAtOnceGetOneObject) {
    // A manual-reset event, so the single SetEvent releases both threads; the 50 ms sleep before
    // it gives them time to reach their wait.
    HANDLE go = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    SlowSingleton* got[2] = {nullptr, nullptr};
    std::thread t0([&] { WaitForSingleObject(go, 5000); got[0] = SlowSingleton::GetInstance(); });
    std::thread t1([&] { WaitForSingleObject(go, 5000); got[1] = SlowSingleton::GetInstance(); });
    Sleep(50);
    SetEvent(go);
    t0.join();
    t1.join();
    CloseHandle(go);

    ASSERT_NE(got[0], nullptr);
    EXPECT_EQ(got[0], got[1]);
    EXPECT_EQ(g_slowCreated, 1);
    std::vector<ISingleton*> registry = GetRegisteredSingletons();
    EXPECT_EQ(std::count(registry.begin(), registry.end(), static_cast<ISingleton*>(got[0])), 1);
    EXPECT_EQ(SlowSingleton::GetInstance(), got[0]);
}
