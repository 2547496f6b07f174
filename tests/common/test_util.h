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
// Runs a program to its end and returns its exit code (or -1; a program
// still running at the limit is ended first).
int RunProcess(const std::string& commandLine, DWORD timeoutMs = 60000);

// A child process that is ended on every way out of the scope that owns it:
// a child left running keeps CTest's output pipe open, and a failed
// expectation would become a Timeout.
class ChildProcess {
public:
    explicit ChildProcess(HANDLE process = nullptr) : m_process(process) {}
    ~ChildProcess() { End(); }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    HANDLE Handle() const { return m_process; }
    explicit operator bool() const { return m_process != nullptr; }
    // Waits up to timeoutMs for the child to end by itself.
    bool WaitExit(DWORD timeoutMs, DWORD* exitCode = nullptr) const;
    // Terminates the child if it still runs, waits for it, closes it.
    void End();

private:
    HANDLE m_process;
};
}
