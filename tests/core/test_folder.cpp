// The install-folder rule, one fresh helper process per case: which
// libraries are loaded is process state.
#include <gtest/gtest.h>
#include <vector>
#include "core_test_paths.h"

using coretest::CopyFromBin;
using coretest::Quote;

namespace {
struct FolderCase {
    const char* what;
    const char* exeFolder;    // under the case's root; "" = the root
    const char* exeName;
    const char* torvane;      // folder of Torvane.dll under the root, or null
    const char* quarnNet;     // folder of QuarnNet.dll, or null
    const char* expected;     // "exe", "torvane", "quarnnet"
};

const FolderCase kCases[] = {
    {"neither library: the executable's folder", "host\\", "core_helper.exe", nullptr, nullptr, "exe"},
    {"QuarnNet only", "host\\", "core_helper.exe", nullptr, "qn\\", "quarnnet"},
    {"Torvane only", "host\\", "core_helper.exe", "tv\\", nullptr, "torvane"},
    {"Torvane wins over QuarnNet", "host\\", "core_helper.exe", "tv\\", "qn\\", "torvane"},
    {"Chinese folder names", "宿主\\", "core_helper.exe", "构件库\\", nullptr, "torvane"},
    {"a double-byte character with a backslash trail byte in the file name", "host\\", "助手淺.exe",
     nullptr, nullptr, "exe"},
};

std::string MakeDir(const std::string& root, const char* sub) {
    std::string dir = root + sub;
    CreateDirectoryA(dir.c_str(), nullptr);
    return dir;
}

// Runs the helper from exeDir, loading the given libraries; returns its answer.
std::string RunFolderCase(const std::string& exePath, const std::vector<std::string>& libraries) {
    std::string out = exePath + ".out";
    std::string args = "folder " + Quote(out);
    for (const std::string& lib : libraries) args += " " + Quote(lib);
    int rc = coretest::RunHelper(exePath, args);
    EXPECT_EQ(rc, 0) << exePath;
    return testutil::ReadFile(out);
}
}

TEST(ModuleFolder, PerLoadedLibrary) {
    for (const FolderCase& c : kCases) {
        SCOPED_TRACE(c.what);
        std::string root = testutil::MakeTempFolder("folder");
        ASSERT_FALSE(root.empty());
        std::string exeDir = MakeDir(root, c.exeFolder);
        std::string exe = exeDir + c.exeName;
        ASSERT_TRUE(CopyFromBin("core_helper.exe", exe));
        std::vector<std::string> libs;
        std::string tvDir, qnDir;
        // QuarnNet first: the rule goes by name, not by load order.
        if (c.quarnNet) {
            qnDir = MakeDir(root, c.quarnNet);
            ASSERT_TRUE(CopyFromBin("core_probe.dll", qnDir + "QuarnNet.dll"));
            libs.push_back(qnDir + "QuarnNet.dll");
        }
        if (c.torvane) {
            tvDir = MakeDir(root, c.torvane);
            ASSERT_TRUE(CopyFromBin("core_probe.dll", tvDir + "Torvane.dll"));
            libs.push_back(tvDir + "Torvane.dll");
        }
        std::string expected = std::string(c.expected) == "exe" ? exeDir
                               : std::string(c.expected) == "torvane" ? tvDir
                                                                      : qnDir;
        EXPECT_EQ(RunFolderCase(exe, libs), expected);
    }
}

// A path that fills the 256-character buffer counts as no path: "c:\".
TEST(ModuleFolder, PathLengthLimit) {
    struct Case {
        size_t pathLength;
        bool fits;
    } cases[] = {{254, true}, {255, true}, {256, false}, {259, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pathLength);
        std::string root = testutil::MakeTempFolder("long");
        std::string exe = root + "core_helper.exe";
        ASSERT_TRUE(CopyFromBin("core_helper.exe", exe));
        const std::string file = "\\Torvane.dll";
        ASSERT_LT(root.size() + file.size(), c.pathLength);
        std::string dir = root + std::string(c.pathLength - root.size() - file.size(), 'd');
        ASSERT_TRUE(CreateDirectoryA(dir.c_str(), nullptr)) << GetLastError();
        std::string lib = dir + file;
        ASSERT_EQ(lib.size(), c.pathLength);
        ASSERT_TRUE(CopyFromBin("core_probe.dll", lib));
        EXPECT_EQ(RunFolderCase(exe, {lib}), c.fits ? dir + "\\" : std::string("c:\\"));
    }
}
