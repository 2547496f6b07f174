// Benchmark of the network library's downloads on loopback, each figure
// against its reference in the same run (sides alternate, medians):
//   - a whole-file download (16 and 64 MiB, plain and chunked) against a
//     plain socket GET of the same answer in the same process;
//   - the peak working set of a process doing one download, against the
//     file size;
//   - 20 pictures of a page through the picture downloader, against one.
//
//   nimbrel_bench_download.exe [rounds]
//   nimbrel_bench_download.exe --serve SECONDS   (serves the files, for curl)
#include <winsock2.h>
#include <windows.h>
#include <psapi.h>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>
#include "QuarnNet.h"
#include "loopback_http.h"

namespace {
const long long kMiB = 1 << 20;

// The frequency is read once, by the static's initializer. The value counts from an arbitrary
// start, so only the difference of two calls means anything.
double NowMs() {
    static LARGE_INTEGER freq = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return (double)t.QuadPart * 1000.0 / (double)freq.QuadPart;
}

// Takes its samples by value, so sorting leaves the caller's order alone. An even count yields the
// upper of the two middle values: for 10 samples, index 5, the sixth smallest. No samples give 0.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// A failed step ends the whole process with code 2, so the time of a broken run never enters a
// median. ExitProcess does not unwind the stack, so main's locals are not destroyed on that path.
double TimeIt(const std::function<bool()>& f) {
    double start = NowMs();
    if (!f()) {
        fprintf(stderr, "a measured step failed\n");
        ExitProcess(2);
    }
    return NowMs() - start;
}

// The size goes to the library as an int, so it must stay below 2 GiB. The buffer handed back in
// `data` belongs to this function; it starts as null so that delete[] is valid even if nothing was
// allocated.
bool Download(const std::string& url, const std::string& md5, long long size) {
    char* data = nullptr;
    int received = 0;
    CString error;
    int ok = CQuarnHttpFile::Download({url}, md5.c_str(), (int)size, false, data, received, error);
    if (!ok) fprintf(stderr, "download failed: %s\n", error.GetString());
    delete[] data;
    return ok && received == size;
}

// The reference: one GET on a plain socket, received with a 1 MiB buffer
// into a buffer of the file's size (no framing, no hashing).
bool RawGet(int port, const std::string& path, long long size) {
    // Needs the WSAStartup done in main, so it cannot be used in the --peak child, which returns
    // before that.
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons((u_short)port);
    if (connect(s, (sockaddr*)&addr, sizeof addr) != 0) return false;
    std::string req = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    send(s, req.data(), (int)req.size(), 0);
    // The spare 1 MiB and 4096 bytes hold the headers and any chunk framing: 16384-byte chunks
    // cost about 8 bytes each, some 32 KiB for 64 MiB. A full buffer would make the next recv
    // length 0 and end the loop early.
    std::vector<char> body((size_t)size + (1 << 20) + 4096);
    size_t got = 0;
    for (;;) {
        int n = recv(s, body.data() + got, (int)std::min<size_t>(1 << 20, body.size() - got), 0);
        // "Connection: close" makes the server's close the end of the answer, seen as 0; an error
        // is negative and ends the loop too.
        if (n <= 0) break;
        got += (size_t)n;
    }
    closesocket(s);
    // `got` counts header bytes as well, so a complete answer is larger than the file itself.
    return got > (size_t)size;
}

std::string ExePath() {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    return path;
}

// Runs one download in a child process; its extra peak working set in bytes.
long long ChildPeak(const std::string& url, const std::string& md5, long long size) {
    // The order must match what main and PeakChild read: URL, MD5, size. Only the program path is
    // quoted, because it may hold blanks.
    std::string cmd = "\"" + ExePath() + "\" --peak " + url + " " + md5 + " " + std::to_string(size);
    STARTUPINFOA si = {sizeof si};
    PROCESS_INFORMATION pi;
    if (!CreateProcessA(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return -1;
    WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    // The child reports KiB through its exit code, so 20480 becomes 20 MiB here. Its failure value
    // of -1 arrives as 0xFFFFFFFF.
    return code == 0xFFFFFFFF ? -1 : (long long)code * 1024;
}

// Shared by the /warm route in main and the child's check of it; both sides derive the content
// from this length, so they must use the same one.
const long long kWarmSize = 1000;

int PeakChild(const char* url, const char* md5, long long size) {
    PROCESS_MEMORY_COUNTERS before = {sizeof before};
    // Load everything a download needs first, so only the transfer counts:
    // a small file verified the same way (an answer that is never hashed
    // would leave the crypto provider's first load, about 2.7 MiB of
    // rsaenh, crypt32, bcrypt and GnuTLS under Wine, inside the window).
    std::string base(url);
    base = base.substr(0, base.find('/', base.find("://") + 3));
    if (!Download(base + "/warm", Md5OfGenerated(kWarmSize), kWarmSize)) return -1;
    GetProcessMemoryInfo(GetCurrentProcess(), &before, sizeof before);
    if (!Download(url, md5, size)) return -1;
    PROCESS_MEMORY_COUNTERS after = {sizeof after};
    GetProcessMemoryInfo(GetCurrentProcess(), &after, sizeof after);
    // The peak covers the whole life of the process and is compared with the working set just
    // before the transfer. The tiny warm-up file keeps the earlier peak low.
    return (int)((after.PeakWorkingSetSize - before.WorkingSetSize) / 1024);
}

const UINT WM_BENCH_PIC = WM_USER + 77;
// Needs no lock: a window procedure runs on the thread that created the window, the same one that
// resets and reads this count.
int g_arrived = 0;

LRESULT CALLBACK PicProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_BENCH_PIC) {
        ++g_arrived;
        return 0;
    }
    return DefWindowProcA(h, m, w, l);
}

std::string TempFolder() {
    char tmp[MAX_PATH];
    GetTempPathA(MAX_PATH, tmp);
    std::string f = std::string(tmp) + "nimbrel_bench_pics\\";
    CreateDirectoryA(f.c_str(), nullptr);
    return f;
}

// Deletes plain files only and does not descend into folders. `folder` must end in a backslash, as
// TempFolder returns it.
void ClearFolder(const std::string& folder) {
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((folder + "*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return;
    do {
        if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) DeleteFileA((folder + fd.cFileName).c_str());
    } while (FindNextFileA(h, &fd));
    FindClose(h);
}

// Fetches `count` pictures of one page; true when all arrived.
bool Pictures(HWND wnd, const std::string& folder, LoopbackHttp& server, const std::string& md5, long long size,
              int count) {
    // Starts from an empty folder so that no picture of the previous round is already there.
    ClearFolder(folder);
    g_arrived = 0;
    CCloudPicMng mng(false, folder.c_str());
    for (int i = 0; i < count; ++i) {
        std::string name = "pic" + std::to_string(i) + ".jpg";
        mng.GetPic(name.c_str(), md5.c_str(), {server.Url("/pic.jpg")}, size, WM_BENCH_PIC, wnd);
    }
    DWORD start = GetTickCount();
    // Unsigned subtraction keeps the 60-second limit right even when the tick count wraps around.
    while (g_arrived < count && GetTickCount() - start < 60000) {
        // PicProc counts only while this thread pumps messages. The 100 ms wait lets the time
        // limit be checked even if nothing arrives.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    }
    mng.CancelAllThread();
    return g_arrived == count;
}

struct Row {
    std::string figure, reference;
    // The ratio is stored, not computed in Print, because its direction differs: reference over
    // value for throughput, value over reference for memory and pictures.
    double value, ref, ratio;
    std::string target;
};

void Print(const std::vector<Row>& rows) {
    printf("\n| figure | median | reference | median | ratio | target |\n|---|---|---|---|---|---|\n");
    for (const Row& r : rows)
        printf("| %s | %.1f | %s | %.1f | %.2f | %s |\n", r.figure.c_str(), r.value, r.reference.c_str(), r.ref,
               r.ratio, r.target.c_str());
}
}  // namespace

int main(int argc, char** argv) {
    // Comes before the server and the generated bodies are set up, so those tens of MiB never
    // count in the child's working set.
    if (argc >= 5 && std::string(argv[1]) == "--peak") return PeakChild(argv[2], argv[3], atoll(argv[4]));
    WSADATA wsa;
    WSAStartup(MAKEWORD(2, 2), &wsa);
    LoopbackHttp server;
    HttpRoute warm;
    warm.generated = kWarmSize;
    server.Set("/warm", warm);
    const long long sizes[] = {16 * kMiB, 64 * kMiB};
    std::vector<std::string> md5s;
    for (long long size : sizes) {
        HttpRoute plain;
        plain.body = Generated(size);
        md5s.push_back(Md5Of(plain.body));
        // Same bytes as the plain route, so one MD5 serves both; 16 MiB goes out as 1024 chunks.
        HttpRoute chunked = plain;
        chunked.chunked = true;
        chunked.chunkSize = 16384;
        server.Set("/plain" + std::to_string(size >> 20), plain);
        server.Set("/chunked" + std::to_string(size >> 20), chunked);
    }
    if (argc >= 3 && std::string(argv[1]) == "--serve") {
        for (long long size : sizes)
            printf("%s\n%s\n", server.Url("/plain" + std::to_string(size >> 20)).c_str(),
                   server.Url("/chunked" + std::to_string(size >> 20)).c_str());
        // Flushed before the sleep, or a reader on a pipe would see the addresses only at exit.
        fflush(stdout);
        Sleep((DWORD)atoi(argv[2]) * 1000);
        return 0;
    }
    // Text that is no number reads as 0 and is raised to one round.
    const int rounds = argc >= 2 ? std::max(1, atoi(argv[1])) : 5;
    std::vector<Row> rows;

    for (size_t k = 0; k < 2; ++k) {
        const long long size = sizes[k];
        const std::string mib = std::to_string(size >> 20);
        for (const char* kind : {"plain", "chunked"}) {
            const std::string path = std::string("/") + kind + mib;
            std::vector<double> ours, raw;
            Download(server.Url(path), md5s[k], size);   // warm up
            for (int i = 0; i < rounds; ++i) {
                // Both sides run in each round, so a drift in machine load touches both medians
                // alike.
                ours.push_back(TimeIt([&] { return Download(server.Url(path), md5s[k], size); }));
                raw.push_back(TimeIt([&] { return RawGet(server.Port(), path, size); }));
            }
            double a = Median(ours), b = Median(raw);
            // Both sides move the same file, so reference time over own time is the throughput
            // share: 40 ms against 30 ms gives 0.75.
            rows.push_back({"download " + mib + " MiB " + kind + ", ms", "socket GET, ms", a, b, b / a,
                            "throughput share >= 0.5 (0.8)"});
            fprintf(stderr, "%s done\n", path.c_str());
        }
    }
    {
        // The hash alone: a download that checks the file's MD5 cannot end
        // before it, so its ratio to the socket GET bounds the share.
        const std::string body = Generated(sizes[0]);
        std::vector<double> hashed, raw;
        for (int i = 0; i < rounds; ++i) {
            hashed.push_back(TimeIt([&] { return !Md5Of(body).empty(); }));
            raw.push_back(TimeIt([&] { return RawGet(server.Port(), "/plain16", sizes[0]); }));
        }
        double a = Median(hashed), b = Median(raw);
        rows.push_back({"MD5 of 16 MiB alone (bounds the share), ms", "socket GET, ms", a, b, b / a, "-"});
    }
    for (size_t k = 0; k < 2; ++k) {
        const long long size = sizes[k];
        std::vector<double> peaks;
        // Each sample starts a process, so three at most are taken.
        for (int i = 0; i < std::min(rounds, 3); ++i)
            peaks.push_back((double)ChildPeak(server.Url("/plain" + std::to_string(size >> 20)), md5s[k], size));
        double p = Median(peaks);
        rows.push_back({"peak working set, download " + std::to_string(size >> 20) + " MiB, MiB", "file size, MiB",
                        p / (double)kMiB, (double)(size >> 20), p / (double)size, "<= 1.1"});
    }
    {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = PicProc;
        wc.lpszClassName = "BenchPicReceiver";
        RegisterClassA(&wc);
        // A message-only window is never shown but still receives messages; it must be created on
        // the thread that runs Pictures.
        HWND wnd = CreateWindowExA(0, wc.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        HttpRoute pic;
        pic.body = Generated(30 * 1024);
        const std::string md5 = Md5Of(pic.body);
        server.Set("/pic.jpg", pic);
        const std::string folder = TempFolder();
        std::vector<double> one, twenty;
        Pictures(wnd, folder, server, md5, (long long)pic.body.size(), 1);
        for (int i = 0; i < rounds * 2; ++i) {
            one.push_back(TimeIt([&] { return Pictures(wnd, folder, server, md5, (long long)pic.body.size(), 1); }));
            twenty.push_back(
                TimeIt([&] { return Pictures(wnd, folder, server, md5, (long long)pic.body.size(), 20); }));
        }
        // RemoveDirectoryA succeeds only on an empty folder, so the pictures go first.
        ClearFolder(folder);
        RemoveDirectoryA(folder.c_str());
        double a = Median(twenty), b = Median(one);
        // Here the ratio is time over time, so lower is better: 30 ms for twenty against 20 ms for
        // one gives 1.5.
        rows.push_back({"20 pictures of a page, ms", "1 picture, ms", a, b, a / b, "<= 2"});
        DestroyWindow(wnd);
    }
    Print(rows);
    server.Stop();
    return 0;
}
