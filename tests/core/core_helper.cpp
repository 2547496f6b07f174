// A helper process for the tests of the install-folder rule and the log
// writer: both depend on which libraries the process has loaded and where
// its own file lies, so each case runs in a fresh process.
//
//   core_helper folder <out> [library path ...]   loads the libraries, writes GetModuleFolder
//   core_helper log <out> [--load <library>] [<level> <text> ...]
//                                                 writes the log path, then each Write result
//   core_helper logerr <out> <text> ...           writes each text with a socket error set before it;
//                                                 per text: result, then the last error and the
//                                                 socket error seen after it
//   core_helper thread <out>                      starts a named thread and waits for it
#include <winsock2.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include "Log4C.h"
#include "NimbrelUtil.h"

namespace {
bool WriteOut(const char* path, const std::string& text) {
    FILE* f = fopen(path, "wb");
    if (!f) return false;
    fwrite(text.data(), 1, text.size(), f);
    return fclose(f) == 0;
}

DWORD WINAPI Worker(void*) { return 5; }
}

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    const char* mode = argv[1];
    const char* out = argv[2];
    if (!strcmp(mode, "folder")) {
        for (int i = 3; i < argc; ++i)
            if (!LoadLibraryA(argv[i])) return 3;
        return WriteOut(out, GetModuleFolder().GetString()) ? 0 : 4;
    }
    if (!strcmp(mode, "log")) {
        int i = 3;
        if (i + 1 < argc && !strcmp(argv[i], "--load")) {
            if (!LoadLibraryA(argv[i + 1])) return 3;
            i += 2;
        }
        CLog4C* log = CLog4C::GetInstance();
        if (!log) return 5;
        std::string result = std::string(log->GetLogPath()) + "\n";
        for (; i + 1 < argc; i += 2)
            result += std::to_string(log->Write(argv[i + 1], atoi(argv[i]))) + "\n";
        return WriteOut(out, result) ? 0 : 4;
    }
    if (!strcmp(mode, "logerr")) {
        CLog4C* log = CLog4C::GetInstance();
        if (!log) return 5;
        std::string result;
        for (int i = 3; i < argc; ++i) {
            WSASetLastError(WSAEWOULDBLOCK);
            int r = log->Write(argv[i], 3);
            DWORD last = GetLastError();
            int socketError = WSAGetLastError();
            result += std::to_string(r) + " " + std::to_string(last) + " " + std::to_string(socketError) + "\n";
        }
        return WriteOut(out, result) ? 0 : 4;
    }
    if (!strcmp(mode, "thread")) {
        HANDLE t = CreateNamedThread(Worker, nullptr, "Probe");
        if (!t) return 6;
        WaitForSingleObject(t, 10000);
        DWORD code = 0;
        GetExitCodeThread(t, &code);
        CloseHandle(t);
        return WriteOut(out, std::to_string(code)) ? 0 : 4;
    }
    return 2;
}
