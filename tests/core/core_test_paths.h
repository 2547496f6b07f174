// Running the core helper from a folder of a test's choosing.
#pragma once
#include <string>
#include "test_util.h"

namespace coretest {
// Copies a file from the build's bin folder to dest (a full path).
inline bool CopyFromBin(const char* name, const std::string& dest) {
    return CopyFileA((testutil::ExeFolder() + name).c_str(), dest.c_str(), FALSE) != 0;
}

inline std::string Quote(const std::string& s) { return "\"" + s + "\""; }

// Runs a helper with arguments; returns its exit code.
inline int RunHelper(const std::string& exe, const std::string& args) {
    return testutil::RunProcess(Quote(exe) + " " + args, 60000);
}
}
