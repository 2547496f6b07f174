// Common main of every test executable.
#include <gtest/gtest.h>
#include <windows.h>

namespace {
// The module keeps its texts in the ANSI code page 936; tests that run under
// another code page would compare the wrong bytes, so stop them early.
class CodePageEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        ASSERT_EQ(GetACP(), 936u)
            << "The ANSI code page must be 936 (run under LC_ALL=zh_CN.UTF-8); it is " << GetACP();
    }
};
}

int main(int argc, char** argv) {
    // A failing test must never wait on a crash dialog.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new CodePageEnvironment);
    return RUN_ALL_TESTS();
}
