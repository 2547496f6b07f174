// The sample host's guide command in a process of its own: the host makes
// the request against the sample service, the tip shows, and a click on
// the tip's text opens the library in the host's user-interface thread.
#include <gtest/gtest.h>
#include "test_util.h"

namespace {
std::string Host() { return "\"" + testutil::ExeFolder() + "NimbrelHost.exe\""; }

TEST(GuideHost, GuideCommandShowsATip) {
    EXPECT_EQ(0, testutil::RunProcess(Host() + " --guide-demo", 90000));
}

TEST(GuideHost, ClickOnTheTipOpensTheLibrary) {
    EXPECT_EQ(0, testutil::RunProcess(Host() + " --guide-demo --click", 90000));
}

// The host frees the module while the tip is on show: a click on it then
// ends the tip and the module goes; or the host exits with the tip still up.
TEST(GuideHost, HostUnloadsTheModuleWithATipOnShow) {
    EXPECT_EQ(0, testutil::RunProcess(Host() + " --guide-demo --unload --click", 90000)) << "click after the unload";
    EXPECT_EQ(0, testutil::RunProcess(Host() + " --guide-demo --unload", 90000)) << "exit after the unload";
}
}  // namespace
