#include "test_util.h"
#include <cstdio>

namespace testutil {

std::string ExeFolder() {
    char path[MAX_PATH * 4] = {0};
    DWORD n = GetModuleFileNameA(nullptr, path, sizeof(path));
    std::string s(path, n);
    return s.substr(0, s.find_last_of('\\') + 1);
}

std::string MakeTempFolder(const char* tag) {
    char tmp[MAX_PATH] = {0};
    GetTempPathA(MAX_PATH, tmp);
    // The process id separates test programs running side by side, and the counter separates calls
    // within one. A name left from an earlier run just moves on to the next number.
    static LONG counter = 0;
    for (;;) {
        char name[MAX_PATH * 2];
        snprintf(name, sizeof(name), "%snimbrel_%s_%lu_%ld", tmp, tag,
                 GetCurrentProcessId(), InterlockedIncrement(&counter));
        if (CreateDirectoryA(name, nullptr)) return std::string(name) + "\\";
        if (GetLastError() != ERROR_ALREADY_EXISTS) return std::string();
    }
}

std::string ReadFile(const std::string& path) {
    std::string out;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return out;
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), f)) > 0) out.append(buf, n);
    fclose(f);
    return out;
}

bool WriteFile(const std::string& path, const std::string& bytes) {
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // Buffered bytes may fail to reach the disk until the close, so its result counts too.
    return fclose(f) == 0 && ok;
}

HANDLE StartProcess(const std::string& commandLine, const char* workDir) {
    STARTUPINFOA si = {sizeof(si)};
    PROCESS_INFORMATION pi = {};
    std::string cmd = commandLine;
    if (!CreateProcessA(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, workDir, &si, &pi))
        return nullptr;
    // The thread handle is not needed; the process handle now belongs to the caller, who must
    // close it.
    CloseHandle(pi.hThread);
    return pi.hProcess;
}

std::string UsePrivateLogFolder() {
    static std::string folder;
    if (!folder.empty()) return folder;
    std::string dir = MakeTempFolder("log");
    // Any small DLL will do: only its name and place matter.
    std::string stand = dir + "Torvane.dll";
    if (dir.empty() || !CopyFileA((ExeFolder() + "zlib1.dll").c_str(), stand.c_str(), FALSE) ||
        !LoadLibraryA(stand.c_str()))
        return std::string();
    // Set only on success, so a failed call can be repeated.
    folder = dir;
    return folder;
}

int RunProcess(const std::string& commandLine, DWORD timeoutMs) {
    HANDLE h = StartProcess(commandLine);
    if (!h) return -1;
    ChildProcess child(h);
    DWORD code = (DWORD)-1;
    return child.WaitExit(timeoutMs, &code) ? (int)code : -1;
}

bool ChildProcess::WaitExit(DWORD timeoutMs, DWORD* exitCode) const {
    if (!m_process || WaitForSingleObject(m_process, timeoutMs) != WAIT_OBJECT_0) return false;
    if (exitCode) GetExitCodeProcess(m_process, exitCode);
    return true;
}

void ChildProcess::End() {
    if (!m_process) return;
    if (WaitForSingleObject(m_process, 0) != WAIT_OBJECT_0) {
        TerminateProcess(m_process, 99);
        WaitForSingleObject(m_process, 30000);
    }
    CloseHandle(m_process);
    m_process = nullptr;
}

}
