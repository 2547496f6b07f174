// Small helpers shared by the tests.
#pragma once
#include <string>
#include <windows.h>

namespace testutil {
// Folder of the running test executable, with its trailing backslash.
std::string ExeFolder();
// A fresh empty folder under the system's temporary folder.
std::string MakeTempFolder(const char* tag);
// Reads a whole file; empty when it cannot be read.
std::string ReadFile(const std::string& path);
bool WriteFile(const std::string& path, const std::string& bytes);
// Starts a program and returns its process handle (null on failure).
HANDLE StartProcess(const std::string& commandLine, const char* workDir = nullptr);
// Runs a program to its end and returns its exit code (or -1).
int RunProcess(const std::string& commandLine, DWORD timeoutMs = 60000);
}
