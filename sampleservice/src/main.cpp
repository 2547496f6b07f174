// NimbrelSampleService.exe: the component web service for the demo and
// the tests, on 127.0.0.1 only.
//
//   NimbrelSampleService.exe [--port N] [--port-file PATH] [--data FOLDER]
//                            [--parent-pid PID]
//
// Port 0 (the default) takes a free port. The port is printed as
// "PORT <n>" on standard output and, with --port-file, written to that
// file (whole, through a rename). With --parent-pid the service ends when
// that process ends, so a crashed test leaves no server behind.
#include "service.h"
#include <windows.h>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string ExeFolder() {
    char path[MAX_PATH * 2] = {0};
    DWORD n = GetModuleFileNameA(nullptr, path, sizeof(path));
    std::string s(path, n < sizeof(path) ? n : 0);
    return s.substr(0, s.find_last_of('\\') + 1);
}

bool WritePortFile(const std::string& path, int port) {
    std::string temp = path + ".tmp";
    FILE* f = fopen(temp.c_str(), "wb");
    if (!f) return false;
    fprintf(f, "%d\n", port);
    if (fclose(f) != 0) return false;
    return MoveFileExA(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

// Serving threads that each accept and serve one connection after another,
// in place of a thread started and ended for every connection of a burst.
// When the last idle one takes a connection (say, one the tests delay), one
// more starts, so a slow answer never holds the others up.
const int kAcceptors = 16;
std::atomic<int> g_idle{0};

void StartAcceptor(sample::ServiceState* state);

DWORD WINAPI AcceptLoop(void* param) {
    auto* state = static_cast<sample::ServiceState*>(param);
    const SOCKET listener = state->listener;
    while (!state->stopping) {
        SOCKET s = accept(listener, nullptr, nullptr);
        if (s == INVALID_SOCKET) {
            if (state->stopping) break;
            // Under Wine a blocking accept woken with others may find the
            // connection taken (WSAEWOULDBLOCK): try again at once. Anything
            // else (out of resources) waits a moment rather than spinning.
            int err = WSAGetLastError();
            if (err != WSAEWOULDBLOCK && err != WSAEINTR && err != WSAECONNRESET && err != 0) Sleep(10);
            continue;
        }
        ++state->active;  // ServeConnection counts it down
        if (--g_idle == 0) StartAcceptor(state);
        sample::ServeConnection(*state, s);
        ++g_idle;
    }
    return 0;
}

// Plain system threads whose only state is the service's, which lives until
// the process ends: a detached std::thread keeps runtime state of its own
// that a thread started while the process is ending may call through after
// it is gone.
bool StartThread(LPTHREAD_START_ROUTINE run, void* param) {
    HANDLE h = CreateThread(nullptr, 0, run, param, 0, nullptr);
    if (!h) return false;
    CloseHandle(h);
    return true;
}

void StartAcceptor(sample::ServiceState* state) {
    ++g_idle;
    if (!StartThread(AcceptLoop, state)) --g_idle;
}

DWORD WINAPI EndWithParent(void* parent) {
    WaitForSingleObject((HANDLE)parent, INFINITE);
    ExitProcess(0);
}

void WatchParent(DWORD pid) {
    HANDLE parent = OpenProcess(SYNCHRONIZE, FALSE, pid);
    if (!parent || !StartThread(EndWithParent, parent)) ExitProcess(3);
}

}

int main(int argc, char** argv) {
    int port = 0;
    std::string portFile, dataFolder = ExeFolder() + "NimbrelSampleData\\";
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string opt = argv[i];
        if (opt == "--port") port = atoi(argv[i + 1]);
        else if (opt == "--port-file") portFile = argv[i + 1];
        else if (opt == "--data") dataFolder = argv[i + 1];
        else if (opt == "--parent-pid") WatchParent((DWORD)strtoul(argv[i + 1], nullptr, 10));
        else {
            fprintf(stderr, "unknown option %s\n", opt.c_str());
            return 2;
        }
    }
    if (!dataFolder.empty() && dataFolder.back() != '\\' && dataFolder.back() != '/') dataFolder += '\\';

    auto* state = new sample::ServiceState;  // lives until the process ends; threads may outlive main's loop
    state->dataFolder = dataFolder;
    std::string error;
    if (!state->catalogue.Load(dataFolder, error)) {
        fprintf(stderr, "NimbrelSampleService: %s\n", error.c_str());
        return 1;
    }

    WSADATA wsa;
    if (WSAStartup(MAKEWORD(2, 2), &wsa) != 0) return 1;
    SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons((u_short)port);
    int len = sizeof(addr);
    if (listener == INVALID_SOCKET || bind(listener, (sockaddr*)&addr, sizeof(addr)) != 0 ||
        listen(listener, SOMAXCONN) != 0 || getsockname(listener, (sockaddr*)&addr, &len) != 0) {
        fprintf(stderr, "NimbrelSampleService: cannot listen on 127.0.0.1:%d (%d)\n", port, WSAGetLastError());
        return 1;
    }
    state->port = ntohs(addr.sin_port);
    state->listener = listener;
    printf("PORT %d\n", state->port);
    fflush(stdout);
    if (!portFile.empty() && !WritePortFile(portFile, state->port)) {
        fprintf(stderr, "NimbrelSampleService: cannot write %s\n", portFile.c_str());
        return 1;
    }

    for (int i = 0; i < kAcceptors; ++i) StartAcceptor(state);
    // The stop request's connection ends the process once its answer is out.
    for (;;) Sleep(INFINITE);
}
