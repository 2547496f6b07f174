// The exit-time release, run here by hand (its own process, since it empties
// the process's registry).
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Singleton.h"

namespace {
std::vector<std::string> g_deleted;
int g_neverAskedMade = 0;

template <int N>
class Recorded : public SingletonTemplate<Recorded<N>> {
public:
    ~Recorded() override { g_deleted.push_back("R" + std::to_string(N)); }
};

class NeverAsked : public SingletonTemplate<NeverAsked> {
public:
    NeverAsked() { ++g_neverAskedMade; }
    ~NeverAsked() override { g_deleted.push_back("never"); }
};

class Late : public SingletonTemplate<Late> {
public:
    ~Late() override { g_deleted.push_back("late"); }
};

// Its destructor has another thread create a singleton and waits for it; that
// thread needs the registry mutex, which the release must not hold now.
bool g_lateCreatedInTime = false;
class CreatesDuringRelease : public SingletonTemplate<CreatesDuringRelease> {
public:
    ~CreatesDuringRelease() override {
        HANDLE t = CreateThread(nullptr, 0, [](void*) -> DWORD { return Late::GetInstance() ? 0 : 1; },
                                nullptr, 0, nullptr);
        g_lateCreatedInTime = WaitForSingleObject(t, 5000) == WAIT_OBJECT_0;
        if (!g_lateCreatedInTime) TerminateThread(t, 2);
        CloseHandle(t);
        g_deleted.push_back("creator");
    }
};
}

TEST(SingletonRelease, DeletesEachOnceInCreationOrder) {
    g_deleted.clear();
    Recorded<2>::GetInstance();
    Recorded<1>::GetInstance();
    Recorded<3>::GetInstance();
    Recorded<1>::GetInstance();
    ASSERT_EQ(GetRegisteredSingletons().size(), 3u);

    ReleaseAllSingletons();
    EXPECT_EQ(g_deleted, (std::vector<std::string>{"R2", "R1", "R3"}));
    EXPECT_TRUE(GetRegisteredSingletons().empty());
    EXPECT_EQ(g_neverAskedMade, 0);

    ReleaseAllSingletons();  // a second run finds nothing
    EXPECT_EQ(g_deleted.size(), 3u);
}

TEST(SingletonRelease, OtherThreadsCanRegisterWhileDestructorsRun) {
    g_deleted.clear();
    CreatesDuringRelease::GetInstance();
    ReleaseAllSingletons();
    EXPECT_TRUE(g_lateCreatedInTime);
    // What registered meanwhile goes in the same release, after its maker.
    EXPECT_EQ(g_deleted, (std::vector<std::string>{"creator", "late"}));
    EXPECT_TRUE(GetRegisteredSingletons().empty());
    EXPECT_EQ(g_neverAskedMade, 0);
}

namespace {
class Revived : public SingletonTemplate<Revived> {
public:
    ~Revived() override { g_deleted.push_back("revived"); }
};
// Asks for another singleton from its destructor, as a last log line does.
class Reviver : public SingletonTemplate<Reviver> {
public:
    ~Reviver() override {
        Revived::GetInstance();
        g_deleted.push_back("reviver");
    }
};
}

TEST(SingletonRelease, SingletonMadeByADestructorIsReleasedToo) {
    g_deleted.clear();
    Reviver::GetInstance();
    Recorded<4>::GetInstance();
    ReleaseAllSingletons();
    EXPECT_EQ(g_deleted, (std::vector<std::string>{"reviver", "R4", "revived"}));
    EXPECT_TRUE(GetRegisteredSingletons().empty());
}
