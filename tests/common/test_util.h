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
// Gives this process a log file of its own: loads a stand-in "Torvane.dll"
// from a fresh folder, which then is the module's install folder. Call it
// before the first log line (a static initialiser of the test file does),
// so that checks of log lines never meet other test processes' lines.
// Returns the folder, with its trailing backslash.
std::string UsePrivateLogFolder();
// Runs a program to its end and returns its exit code (or -1).
int RunProcess(const std::string& commandLine, DWORD timeoutMs = 60000);
}
