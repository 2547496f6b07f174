// The speed benchmark: each figure of the module measured beside a
// reference taken in the same run, the two sides alternated, medians of
// several rounds, printed as one table (figure, reference, ratio, target,
// met). Runs the whole stack on loopback: bean, task runner, command, SOAP,
// the sample component service and back; the library window for the first
// paint.
//
//   nimbrel_bench.exe [rounds-scale]
//
// The sample service runs on a copy of its catalogue with two extra
// components whose files are 1 MiB and 16 MiB.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <psapi.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>
#include "CNimbrelService.h"
#include "CloudPicMng.h"
#include "DlgNimbrelLib.h"
#include "NimbrelBean.h"
#include "NimbrelLibRules.h"
#include "NimbrelUtil.h"
#include "ProgressDeamonEx.h"
#include "QnComponentList.h"
#include "QuarnNetTest.h"
#include "SampleServiceControl.h"
#include "SkinDlgBase.h"
#include "SoapCmdFactory.h"
#include "Log4C.h"
#include "ThreadStarts.h"
#include "loopback_http.h"

namespace {

// Stands in for the host and accepts everything. Both insert methods return the non-empty name
// "bench", because an empty name is how a host reports a failed apply, and that would turn the
// apply rounds into failures.
class BenchHost : public INimbrelCallback {
public:
    long long bytesReceived = 0;
    void PreviewComponent(const CString&, const CString&, char*, int) override {}
    CString InsertComponent(const CString&, const CString&, char* data, int size) override {
        // Touch the bytes, as a host reading the file would.
        unsigned sum = 0;
        // One read per 4096 bytes is enough to reach every page of the buffer: 256 reads for 1
        // MiB, 4096 for 16 MiB.
        for (int i = 0; i < size; i += 4096) sum += (unsigned char)data[i];
        // `sum & 0` is zero, so the total grows by the file size alone while the sum still appears
        // in the result.
        bytesReceived += size + (sum & 0);
        return "bench";
    }
    bool ShowComponentProperty(const CString&, const CString&, const CString&, int) override {
        return true;
    }
    CString GetTypeDisplayText(const CString& t) override { return t; }
    CString GetMajorName() override { return CString(); }
    CWnd* CreateComponentView(CWnd*, const CString&, const CString&, char*, int) override {
        return nullptr;
    }
    // Leaving the list pointer null tells the bean that no type is hidden, so there is nothing for
    // FreeHiddenBigTypes to free.
    void GetHiddenBigTypes(HOST_STR_ARRAY**) override {}
    CString InsertComponentEx(const APPLY_EX_ARG*) override { return "bench"; }
    void ReleaseComponentView(CWnd**) override {}
    void FreeHiddenBigTypes(HOST_STR_ARRAY**) override {}
};

// The result keeps its trailing backslash, so callers append names directly. Without a backslash
// in the path, find_last_of gives npos, npos + 1 wraps to 0 and the result is empty.
std::string ExeFolder() {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string s(path);
    return s.substr(0, s.find_last_of('\\') + 1);
}

// Both paths must end in a backslash, since names are appended as they are. An existing target
// folder is accepted. A failed file does not stop the copy; it only makes the final result false.
bool CopyFolder(const std::string& from, const std::string& to) {
    CreateDirectoryA(to.c_str(), nullptr);
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((from + "*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return false;
    bool ok = true;
    do {
        std::string name = fd.cFileName;
        if (name == "." || name == "..") continue;
        // The copy stands left of `&& ok` in both branches, so it still runs after an earlier
        // failure.
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            ok = CopyFolder(from + name + "\\", to + name + "\\") && ok;
        else
            ok = CopyFileA((from + name).c_str(), (to + name).c_str(), FALSE) && ok;
    } while (FindNextFileA(h, &fd));
    FindClose(h);
    return ok;
}

// Takes a path ending in a backslash and empties the folder depth first, because RemoveDirectoryA
// refuses a folder that still has entries. Failures are ignored, so a locked file leaves its
// folder behind.
void DeleteFolder(const std::string& folder) {
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((folder + "*").c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            std::string name = fd.cFileName;
            if (name == "." || name == "..") continue;
            if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) DeleteFolder(folder + name + "\\");
            else DeleteFileA((folder + name).c_str());
        } while (FindNextFileA(h, &fd));
        FindClose(h);
    }
    RemoveDirectoryA(folder.substr(0, folder.size() - 1).c_str());
}

// Fills the file from a fixed seed, so every run transfers identical bytes. The size must fit a
// DWORD because everything goes out in one WriteFile.
bool WriteBytes(const std::string& path, size_t size) {
    std::string bytes(size, '\0');
    unsigned x = 12345;
    for (char& c : bytes) {
        x = x * 1103515245u + 12345u;
        // Takes bits 16 to 23, as the low bits of such a generator repeat after short periods.
        c = (char)(x >> 16);
    }
    HANDLE f = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    BOOL ok = WriteFile(f, bytes.data(), (DWORD)bytes.size(), &written, nullptr);
    CloseHandle(f);
    // WriteFile can succeed with fewer bytes than asked, so the count is compared too.
    return ok && written == bytes.size();
}

bool AppendText(const std::string& path, const std::string& text) {
    // FILE_APPEND_DATA on its own places each write at the end of the file, and OPEN_EXISTING
    // makes a missing file an error instead of creating a new one.
    HANDLE f = CreateFileA(path.c_str(), FILE_APPEND_DATA, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    BOOL ok = WriteFile(f, text.data(), (DWORD)text.size(), &written, nullptr);
    CloseHandle(f);
    return ok && written == text.size();
}

// A data folder with the sample catalogue and two big component files.
std::string PrepareData() {
    char tmp[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, tmp);
    // Process id and tick count keep runs apart; CopyFolder would otherwise merge into a folder
    // that already exists.
    std::string folder = std::string(tmp) + "nimbrel_bench_" + std::to_string(GetCurrentProcessId()) + "_" +
                         std::to_string(GetTickCount()) + "\\";
    // The copy comes first because it creates the "files" folder and the catalogue that the later
    // steps write to. An empty string reports failure.
    if (!CopyFolder(ExeFolder() + "NimbrelSampleData\\", folder)) return std::string();
    if (!WriteBytes(folder + "files\\bench_1m.qcf", 1u << 20)) return std::string();
    if (!WriteBytes(folder + "files\\bench_16m.qcf", 16u << 20)) return std::string();
    // The catalogue is UTF-8; these rows are plain ASCII apart from the types.
    std::string rows =
        "9001\trbr\t1\t" + sampleservice::AnsiToUtf8("梁") + "\t" + sampleservice::AnsiToUtf8("框架梁") +
        "\tBENCH-1M\tB-1\tbench\t5.1\t~\t~\t~\tbench_1m.qcf\t~\tpic_1001.jpg\n"
        "9002\trbr\t1\t" + sampleservice::AnsiToUtf8("梁") + "\t" + sampleservice::AnsiToUtf8("框架梁") +
        "\tBENCH-16M\tB-2\tbench\t5.1\t~\t~\t~\tbench_16m.qcf\t~\tpic_1001.jpg\n";
    // The text is appended without a leading line break, so the copied catalogue has to end with
    // one or the first row would join its last line.
    if (!AppendText(folder + "components.tsv", rows)) return std::string();
    return folder;
}

// Starts the service on port 0 and learns the real port from a file it writes. `process` is set
// once the process exists, even if the wait for the port then fails.
bool StartService(const std::string& data, sampleservice::SampleService& service, HANDLE& process) {
    std::string portFile = data + "port.txt";
    // No trailing backslash before a closing quote: it would escape the quote.
    std::string dataArg = data.substr(0, data.size() - 1);
    DeleteFileA(portFile.c_str());  // never read a port left by an earlier run
    std::string cmd = "\"" + ExeFolder() + "NimbrelSampleService.exe\" --port 0 --port-file \"" + portFile +
                      "\" --data \"" + dataArg + "\" --parent-pid " + std::to_string(GetCurrentProcessId());
    STARTUPINFOA si = {sizeof si};
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessA(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return false;
    CloseHandle(pi.hThread);
    process = pi.hProcess;
    // Polls up to 300 times with 50 ms pauses, about 15 seconds in total.
    for (int i = 0; i < 300; ++i) {
        char buf[32] = {};
        // Sharing for writing lets this open succeed while the service still holds the file open.
        HANDLE f = CreateFileA(portFile.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, 0, nullptr);
        if (f != INVALID_HANDLE_VALUE) {
            DWORD n = 0;
            ReadFile(f, buf, sizeof buf - 1, &n, nullptr);
            CloseHandle(f);
            // The buffer is zeroed and one byte is held back, so the text is terminated. An empty
            // file gives 0 and leads to another try.
            int port = atoi(buf);
            if (port > 0) {
                service.Attach(port);
                return true;
            }
        }
        Sleep(50);
    }
    return false;
}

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

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Two sides run in turn, A B A B ...; each returns its figure for one round.
struct Paired {
    double a = 0, b = 0;  // medians
    double ratio = 0;     // median of the round-by-round a / b
    double firstA = 0;    // the first round's a (a cold start)
};

Paired Alternate(int rounds, const std::function<double()>& a, const std::function<double()>& b) {
    std::vector<double> va, vb, vr;
    for (int i = 0; i < rounds; ++i) {
        double x = a();
        double y = b();
        if (x < 0 || y < 0) return Paired{-1, -1, 0, -1};  // a side that failed ends the figure
        va.push_back(x);
        vb.push_back(y);
        if (y > 0) vr.push_back(x / y);
    }
    return Paired{Median(va), Median(vb), Median(vr), va.empty() ? 0 : va[0]};
}

double TimeMs(const std::function<void()>& run) {
    double t0 = NowMs();
    run();
    return NowMs() - t0;
}

// ---------------------------------------------------------------- table

struct Row {
    std::string figure;
    std::string measured;   // the module's side
    std::string reference;  // what it is set against, with its value
    std::string ratio;
    std::string target;
    std::string met;        // "yes", "NO", "-"
};
std::vector<Row> g_rows;

std::string Fmt(const char* fmt, ...) {
    char buf[512];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    return buf;
}

void AddRow(const std::string& figure, const std::string& measured, const std::string& reference,
            const std::string& ratio, const std::string& target, bool met) {
    g_rows.push_back(Row{figure, measured, reference, ratio, target, met ? "yes" : "NO"});
    printf("  %s: %s | %s | %s\n", figure.c_str(), measured.c_str(), reference.c_str(), ratio.c_str());
    fflush(stdout);
}

// A figure whose side failed shows as failed, not as a number.
void MarkFailed(Row& r) {
    if (r.measured.find("-1.0") == std::string::npos && r.reference.find("-1.0") == std::string::npos) return;
    r.measured = "failed";
    r.ratio = "-";
    r.met = "NO";
}

void PrintTable() {
    for (Row& r : g_rows) MarkFailed(r);
    printf("\n| figure | measured | reference | ratio | target | met |\n|---|---|---|---|---|---|\n");
    for (const Row& r : g_rows)
        printf("| %s | %s | %s | %s | %s | %s |\n", r.figure.c_str(), r.measured.c_str(), r.reference.c_str(),
               r.ratio.c_str(), r.target.c_str(), r.met.c_str());
}

// ---------------------------------------------------------------- memory

size_t WorkingSet() {
    PROCESS_MEMORY_COUNTERS pmc = {sizeof pmc};
    K32GetProcessMemoryInfo(GetCurrentProcess(), &pmc, sizeof pmc);
    return pmc.WorkingSetSize;
}

// The working set's rise over its value at the start, sampled every
// millisecond while `run` runs.
double PeakRise(const std::function<void()>& run) {
    std::atomic<bool> stop{false}, started{false};
    std::atomic<size_t> peak{0};
    std::thread sampler([&] {
        timeBeginPeriod(1);
        started = true;
        while (!stop) {
            size_t w = WorkingSet();
            if (w > peak) peak = w;
            Sleep(1);
        }
        timeEndPeriod(1);
    });
    // The base is read once the sampler runs: under Wine a live thread
    // adds about 1 MiB to the working set, which is not the run's.
    while (!started) Sleep(0);
    size_t base = WorkingSet();
    if (peak < base) peak = base;
    run();
    size_t w = WorkingSet();
    if (w > peak) peak = w;
    stop = true;
    sampler.join();
    return (double)(peak - base);
}

// ---------------------------------------------------------------- raw HTTP

SOCKET Connect(int port) {
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET) return s;
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_port = htons((u_short)port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(s, (sockaddr*)&a, sizeof a) != 0) {
        closesocket(s);
        return INVALID_SOCKET;
    }
    return s;
}

bool SendAll(SOCKET s, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        int n = send(s, bytes.data() + done, (int)(bytes.size() - done), 0);
        if (n <= 0) return false;
        done += (size_t)n;
    }
    return true;
}

// A plain GET read to the end of the connection into one buffer made
// beforehand, 256 KiB per receive: the fastest the loopback gives.
// With `firstByteMs`, the time from the request to the answer's first byte.
size_t RawGet(int port, const std::string& path, std::vector<char>& buffer, double* firstByteMs = nullptr) {
    const auto start = std::chrono::steady_clock::now();
    SOCKET s = Connect(port);
    if (s == INVALID_SOCKET) return 0;
    SendAll(s, "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    size_t got = 0;
    for (;;) {
        if (buffer.size() - got < (256u << 10)) buffer.resize(buffer.size() + (1u << 20));
        int n = recv(s, buffer.data() + got, 256 << 10, 0);
        if (firstByteMs && got == 0)
            *firstByteMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        if (n <= 0) break;
        got += (size_t)n;
    }
    closesocket(s);
    return got;
}

std::string PathOf(const std::string& url) {
    size_t p = url.find("://");
    p = url.find('/', p == std::string::npos ? 0 : p + 3);
    return p == std::string::npos ? "/" : url.substr(p);
}

// curl's own transfer time of the same file, in ms; -1 when curl cannot be
// run (Wine's start.exe runs a Unix program given by its Unix path).
double CurlMs(const std::string& url) {
    static int calls = 0;
    std::string out = "/tmp/nimbrel_bench_curl_" + std::to_string(GetCurrentProcessId()) + "_" +
                      std::to_string(++calls) + ".txt";
    // curl writes its figure when it ends; the file is made only then.
    std::string cmd = "start.exe /unix /bin/sh -c \"command -v curl >/dev/null && curl -s -o /dev/null -w "
                      "'%{time_total}' '" + url + "' > " + out + ".part && mv " + out + ".part " + out + "\"";
    STARTUPINFOA si = {sizeof si};
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessA(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return -1;
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    std::string winPath = "Z:" + out;
    std::replace(winPath.begin(), winPath.end(), '/', '\\');
    // start.exe does not wait for a Unix program: wait for its file.
    for (int i = 0; i < 1500; ++i) {
        if (FILE* f = fopen(winPath.c_str(), "rb")) {
            char buf[64] = {};
            size_t n = fread(buf, 1, sizeof buf - 1, f);
            fclose(f);
            DeleteFileA(winPath.c_str());
            return n ? atof(buf) * 1000.0 : -1;
        }
        Sleep(20);
    }
    return -1;
}

// ---------------------------------------------------------------- SOAP bytes

// Reads one HTTP message: headers, then a Content-Length body or a chunked
// one up to its last chunk.
std::string ReadRequest(SOCKET s) {
    std::string in;
    char buf[65536];
    size_t headerEnd = std::string::npos;
    for (;;) {
        if (headerEnd == std::string::npos) headerEnd = in.find("\r\n\r\n");
        if (headerEnd != std::string::npos) {
            std::string head = in.substr(0, headerEnd);
            std::string lower = head;
            std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
            size_t cl = lower.find("content-length:");
            if (cl != std::string::npos) {
                size_t len = (size_t)atol(head.c_str() + cl + 15);
                if (in.size() >= headerEnd + 4 + len) return in;
            } else if (lower.find("chunked") != std::string::npos) {
                if (in.find("\r\n0\r\n\r\n", headerEnd) != std::string::npos) return in;
            } else {
                return in;
            }
        }
        int n = recv(s, buf, sizeof buf, 0);
        if (n <= 0) return in;
        in.append(buf, (size_t)n);
    }
}

// The exact request bytes the module sends for `run`: the network library is
// pointed at a one-shot relay that keeps them and forwards the exchange.
std::string CaptureRequest(sampleservice::SampleService& service, const std::function<void()>& run) {
    SOCKET ls = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(ls, (sockaddr*)&a, sizeof a);
    listen(ls, 4);
    int len = sizeof a;
    getsockname(ls, (sockaddr*)&a, &len);
    int port = ntohs(a.sin_port);
    QNTest_SetSetting("ServiceBase", ("http://127.0.0.1:" + std::to_string(port) + "/vornapp/").c_str());
    std::string request;
    // Every connection is served (a failed attempt is tried again); the
    // first request is the one kept.
    std::thread relay([&] {
        for (;;) {
            SOCKET c = accept(ls, nullptr, nullptr);
            if (c == INVALID_SOCKET) return;
            std::string in = ReadRequest(c);
            if (request.empty()) request = in;
            std::string response;
            sampleservice::HttpExchange(service.Port(), in, response);
            SendAll(c, response);
            shutdown(c, SD_SEND);
            closesocket(c);
        }
    });
    run();
    closesocket(ls);  // ends an accept that never came
    relay.join();
    QNTest_SetSetting("ServiceBase", service.BaseAddress().c_str());
    return request;
}

// ---------------------------------------------------------------- pictures

volatile LONG g_picsArrived = 0;
const UINT kPicMsg = WM_APP + 41;

LRESULT CALLBACK PicWndProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == kPicMsg) {
        InterlockedIncrement(&g_picsArrived);
        return 0;
    }
    return DefWindowProcA(h, m, w, l);
}

HWND PictureWindow() {
    static HWND wnd = [] {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = PicWndProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "NimbrelBenchPics";
        RegisterClassA(&wc);
        return CreateWindowA("NimbrelBenchPics", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    }();
    return wnd;
}

// Time until `pictures` have all arrived in a new folder, in ms; -1 if not.
double FetchPictures(const std::vector<CompFileInfo>& pictures, const std::string& folderBase, int round) {
    std::string folder = folderBase + "pics_" + std::to_string(round) + "_" + std::to_string(pictures.size());
    HWND wnd = PictureWindow();
    g_picsArrived = 0;
    double t0 = NowMs();
    bool all = false;
    {
        CCloudPicMng mng(false, folder.c_str());
        for (const CompFileInfo& p : pictures)
            mng.GetPic(PictureFileName(p.alias).c_str(), p.md5.c_str(), p.downloadURLList, p.size, kPicMsg, wnd);
        while (NowMs() - t0 < 30000) {
            if (g_picsArrived >= (LONG)pictures.size()) {
                all = true;
                break;
            }
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
            MSG m;
            while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
        }
        double t = NowMs() - t0;
        mng.CancelAllThread();
        DeleteFolder(folder + "\\");
        if (all) return t;
    }
    return -1;
}

// ---------------------------------------------------------------- first paint

// Watches the thread's messages: the first paint of the page window is
// followed by a marker, by which time that paint is done; the rest of the
// window is then painted at once and the time taken. Then the window is
// closed.
struct PaintWatch {
    std::function<bool(HWND)> isPage;
    double start = 0;
    double painted = -1;
    bool sawPaint = false;
    HWND top = nullptr;
};
PaintWatch* g_watch = nullptr;
RECT g_paintedRect = {};  // the window of the last watched paint
const UINT kPaintMarker = WM_APP + 42;

LRESULT CALLBACK GetMsgHook(int code, WPARAM wp, LPARAM lp) {
    MSG* m = (MSG*)lp;
    if (code == HC_ACTION && wp == PM_REMOVE && g_watch) {
        if (m->message == WM_PAINT && !g_watch->sawPaint && g_watch->isPage(m->hwnd)) {
            g_watch->sawPaint = true;
            g_watch->top = GetAncestor(m->hwnd, GA_ROOT);
            PostThreadMessageA(GetCurrentThreadId(), kPaintMarker, 0, 0);
        } else if (m->message == kPaintMarker && !m->hwnd) {
            m->message = WM_NULL;
            if (g_watch->painted < 0) {
                RedrawWindow(g_watch->top, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
                g_watch->painted = NowMs() - g_watch->start;
                GetWindowRect(g_watch->top, &g_paintedRect);
                PostMessageA(g_watch->top, WM_CLOSE, 0, 0);
            }
        }
    }
    return CallNextHookEx(nullptr, code, wp, lp);
}

// A window that never shows its page is closed after a while: the figure
// is then missing, and the benchmark goes on.
void CALLBACK CloseThreadWindows(HWND, UINT, UINT_PTR, DWORD) {
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND h, LPARAM) -> BOOL {
            if (IsWindowVisible(h)) PostMessageA(h, WM_CLOSE, 0, 0);
            return TRUE;
        },
        0);
}

double WatchPaint(const std::function<bool(HWND)>& isPage, const std::function<void()>& open) {
    PaintWatch watch;
    watch.isPage = isPage;
    g_watch = &watch;
    HHOOK hook = SetWindowsHookExA(WH_GETMESSAGE, GetMsgHook, nullptr, GetCurrentThreadId());
    UINT_PTR timer = SetTimer(nullptr, 0, 30000, CloseThreadWindows);
    watch.start = NowMs();
    open();
    KillTimer(nullptr, timer);
    UnhookWindowsHookEx(hook);
    g_watch = nullptr;
    return watch.painted;
}

// A skin dialog with nothing in it, of the library window's size.
class EmptySkinDlg : public CSkinDlgBase {
public:
    EmptySkinDlg(int w, int h) : CSkinDlgBase(IDD_COMP_LIBRARY, nullptr, "", 0, 0, 0, 0x80000), m_w(w), m_h(h) {}
    BOOL OnInitDialog() override {
        CSkinDlgBase::OnInitDialog();
        SetTitleHeight(80);
        MoveWindow(0, 0, m_w, m_h, FALSE);
        CenterWindow();
        return TRUE;
    }

private:
    int m_w, m_h;
};

bool IsFilledList(HWND h) {
    return GetDlgCtrlID(h) == IDC_LIST_COMPONENT && SendMessageA(h, LVM_GETITEMCOUNT, 0, 0) > 0;
}

// ---------------------------------------------------------------- concurrency

// Wall time of n threads each running one search on a bean of its own.
double ConcurrentSearches(int n, const COMP_QUERY_PARAM& query, BenchHost& host, int& wrong, double& cpuMs) {
    HANDLE go = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::atomic<int> bad{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < n; ++i)
        threads.emplace_back([&] {
            CNimbrelBean bean(&host);
            WaitForSingleObject(go, INFINITE);
            SEARCH_RESULT r;
            bean.SearchCompList(query, r);
            if (r.status || r.compList.size() != 20) ++bad;
        });
    Sleep(50);  // every thread waits at the start line
    FILETIME c, e, k0, u0, k1, u1;
    GetProcessTimes(GetCurrentProcess(), &c, &e, &k0, &u0);
    double t0 = NowMs();
    SetEvent(go);
    for (std::thread& t : threads) t.join();
    double t = NowMs() - t0;
    GetProcessTimes(GetCurrentProcess(), &c, &e, &k1, &u1);
    auto ms = [](FILETIME f) { return (double)(((ULONGLONG)f.dwHighDateTime << 32) | f.dwLowDateTime) / 10000.0; };
    cpuMs = ms(k1) - ms(k0) + ms(u1) - ms(u0);
    CloseHandle(go);
    wrong += bad;
    return t;
}

int EmptyWorker(int*, int* res, CString*) {
    *res = 1;
    return 1;
}

std::string Ms(double v) { return v < 1 ? Fmt("%.4f ms", v) : Fmt("%.1f ms", v); }

}  // namespace

int main(int argc, char** argv) {
    int scale = argc > 1 ? std::max(1, atoi(argv[1])) : 1;
    // A second argument picks the blocks whose name holds it: cached,
    // search, apply, pictures, concurrent, paint.
    std::string only = argc > 2 ? argv[2] : "";
    auto wanted = [&](const char* block) { return only.empty() || std::string(block).find(only) != std::string::npos; };
    WSADATA wsa;
    WSAStartup(MAKEWORD(2, 2), &wsa);
    std::string data = PrepareData();
    if (data.empty()) {
        fprintf(stderr, "cannot prepare the data folder\n");
        return 1;
    }
    sampleservice::SampleService service;
    HANDLE process = nullptr;
    if (!StartService(data, service, process)) {
        fprintf(stderr, "cannot start the sample service\n");
        return 1;
    }
    QNTest_SetSetting("ProductId", "2");
    QNTest_SetSetting("ServiceBase", service.BaseAddress().c_str());
    QNTest_SetExceptionAnswer(0, IDCANCEL);

    BenchHost host;
    CNimbrelBean bean(&host);
    bean.advanced = 1;
    bean.searchArg.enterpriseId = 1;
    bean.searchArg.page = 1;
    // Caches the page; a service that has only just started may still be
    // warming up under Wine, so the first search may be tried again.
    SEARCH_RESULT warm;
    for (int i = 0; i < 5; ++i) {
        warm = SEARCH_RESULT();
        bean.QueryCurrentPage(warm);
        if (!warm.status && warm.total > 0) break;
        Sleep(500);
    }
    if (warm.status || warm.total == 0) {
        fprintf(stderr, "the first search failed\n");
        for (int i = 0; i < QNTest_GetPresentedCount(); ++i) {
            char text[1024] = {};
            if (QNTest_GetPresentedMessage(i, text, sizeof text)) fprintf(stderr, "  %s\n", text);
        }
        return 1;
    }
    bool ok = true;
    printf("rounds scale %d\n", scale);
    // A service that ended during a block is started again for the next one
    // (the figures of that block are then marked as failed).
    auto runs = [&](const char* block) {
        if (!wanted(block)) return false;
        if (!service.IsRunning()) {
            fprintf(stderr, "the sample service had ended; starting it again before \"%s\"\n", block);
            ok = false;
            if (process) {
                TerminateProcess(process, 1);
                CloseHandle(process);
            }
            process = nullptr;
            if (!StartService(data, service, process)) return false;
            QNTest_SetSetting("ServiceBase", service.BaseAddress().c_str());
        }
        return true;
    };

    // Cached page answer against the same page served: 200 cached answers
    // per round, one served search per round.
    if (runs("cached")) {
        service.ClearLog();
        LONG threads0 = threadstarts::Count();
        Paired p = Alternate(
            15 * scale,
            [&] {
                const int n = 200;
                double t = TimeMs([&] {
                    for (int i = 0; i < n; ++i) {
                        SEARCH_RESULT r;
                        bean.QueryCurrentPage(r);
                    }
                });
                return t / n;
            },
            [&] {
                SEARCH_RESULT r;
                return TimeMs([&] { bean.SearchCompList(bean.searchArg, r); });
            });
        LONG threads = threadstarts::Count() - threads0 - (LONG)(15 * scale);  // less one per served search
        // What the answer spares: a deep copy of the page's records.
        std::vector<double> copies;
        for (int i = 0; i < 15 * scale; ++i)
            copies.push_back(TimeMs([&] {
                for (int k = 0; k < 200; ++k) std::vector<CompInfo> copy(warm.compList);
            }) / 200);
        int requests = (int)service.ReadLog("soap").size() - 15 * scale;
        double ratio = p.b / p.a;
        AddRow("cached page answer (20 rows)",
               Fmt("%.3f us, %ld threads, %d requests (a deep copy of the records: %.1f us)", p.a * 1000,
                   threads, requests, Median(copies) * 1000),
               "same page served: " + Ms(p.b), Fmt("%.0fx", ratio), ">= 1000x, no thread",
               ratio >= 1000 && threads == 0 && requests == 0);
    }

    // A 20-row search through the whole stack against a bare round trip of
    // the same request bytes from a plain socket in this process.
    COMP_QUERY_PARAM page20;
    page20.enterpriseId = -1;
    page20.page = 1;
    if (runs("search")) {
        std::string request = CaptureRequest(service, [&] {
            SEARCH_RESULT r;
            bean.SearchCompList(page20, r);
        });
        // Each round runs, in turn: the search, the bare round trip, and the
        // pieces of the module's share alone: the runner (one thread and one
        // progress wait around a worker that returns at once), the command
        // on this thread (command, request, hooks, answer check, conversion:
        // everything but the runner), a thread start with its log line, a
        // bare thread and one log line. The ratio is the median of the
        // round-by-round ratios of the first two.
        size_t rows = 0;
        std::vector<double> search, rt, ratios, runner, direct, named, bare, logLine;
        auto none = [](LPVOID) -> DWORD { return 0; };
        for (int i = 0; i < 60 * scale; ++i) {
            search.push_back(TimeMs([&] {
                SEARCH_RESULT r;
                bean.SearchCompList(page20, r);
                rows = r.compList.size();
            }));
            rt.push_back(TimeMs([&] {
                std::string response;
                sampleservice::HttpExchange(service.Port(), request, response);
            }));
            if (rt.back() > 0) ratios.push_back(search.back() / rt.back());
            runner.push_back(TimeMs([] {
                int arg = 0, res = 0;
                CProgressDeamonEx<int, int> run;
                run.ExecAsDeamon(&EmptyWorker, &arg, &res, "bench", "bench", 1000, -1, 1);
            }));
            direct.push_back(TimeMs([&] {
                COMP_QUERY_PARAM q = page20;
                SEARCH_COMP_RES res;
                CString error;
                ExecSoapCommand(CMD_RBR_ADV_SEARCH, &q, CString(), &res, &error);
            }));
            named.push_back(TimeMs([&] {
                HANDLE h = CreateNamedThread(none, nullptr, "bench");
                if (h) WaitForSingleObject(h, INFINITE), CloseHandle(h);
            }));
            bare.push_back(TimeMs([&] {
                HANDLE h = CreateThread(nullptr, 0, none, nullptr, 0, nullptr);
                if (h) WaitForSingleObject(h, INFINITE), CloseHandle(h);
            }));
            logLine.push_back(TimeMs([] { NimbrelLog("[INFO]: bench line %d", 1); }));
        }
        ok = ok && rows == 20 && !request.empty();
        if (ratios.empty()) ratios.push_back(0);
        double whole = Median(search), trip = Median(rt), ratio = Median(ratios), run = Median(runner);
        printf("  20-row search, where the time goes (medians, ms): search %.2f, round trip %.2f; runner alone %.2f "
               "(thread start and end with its log line %.2f, bare thread %.2f, one log line %.2f); command on "
               "this thread %.2f (%.2f over the round trip); round-by-round ratios from %.2fx to %.2fx\n",
               whole, trip, run, Median(named), Median(bare), Median(logLine), Median(direct),
               Median(direct) - trip, *std::min_element(ratios.begin(), ratios.end()),
               *std::max_element(ratios.begin(), ratios.end()));
        AddRow("20-row search, whole stack",
               Ms(whole) + Fmt(" (module %.1f ms: the runner alone %.1f ms, a bare thread start and end %.1f ms; the "
                               "command %.1f ms over the round trip; service %.1f ms; the round trip with "
                               "the runner alone added: %.2fx)",
                               whole - trip, run, Median(bare), Median(direct) - trip, trip, (trip + run) / trip),
               "bare round trip of the same bytes: " + Ms(trip), Fmt("%.2fx", ratio), "<= 1.8x", ratio <= 1.8);

        // 2000 rows against 20, the big page asked with its own request (a
        // page size of 2000), never the cached 20-row one.
        COMP_QUERY_PARAM page2000 = page20;
        page2000.pageSize = 2000;
        service.SetScenario("*", "rows2000", 0);
        std::string bigRequest = CaptureRequest(service, [&] {
            SEARCH_RESULT r;
            bean.SearchCompList(page2000, r);
        });
        std::string bigResponse;
        sampleservice::HttpExchange(service.Port(), bigRequest, bigResponse);
        size_t rows2000 = 0;
        double peak = 0;
        service.ClearScenarios();
        Paired q = Alternate(
            8 * scale,
            [&] {
                service.SetScenario("*", "rows2000", 0);
                SEARCH_RESULT r;
                double t = TimeMs([&] { bean.SearchCompList(page2000, r); });
                rows2000 = r.compList.size();
                service.ClearScenarios();
                return t;
            },
            [&] {
                SEARCH_RESULT r;
                return TimeMs([&] { bean.SearchCompList(page20, r); });
            });
        service.SetScenario("*", "rows2000", 0);
        std::vector<double> peaks;
        for (int i = 0; i < 3; ++i)
            peaks.push_back(PeakRise([&] {
                SEARCH_RESULT r;
                bean.SearchCompList(page2000, r);
            }));
        service.ClearScenarios();
        peak = Median(peaks);
        ok = ok && rows2000 == 2000;
        AddRow("2000-row page", Ms(q.a), "20-row page: " + Ms(q.b), Fmt("%.0fx", q.ratio),
               "linear: <= 120x (100x the rows)", q.ratio <= 120);
        double answer = (double)bigResponse.size();
        AddRow("peak memory of the 2000-row search", Fmt("+%.1f MiB", peak / 1048576.0),
               Fmt("the answer's bytes: %.1f MiB", answer / 1048576.0), Fmt("%.2fx", peak / answer), "<= 4x",
               peak <= 4 * answer);
    }

    // Apply: the bean's whole download and hand-over against a plain socket
    // GET of the same file in this process (and curl, when it can run).
    if (runs("apply")) {
        auto findByTitle = [&](const char* title) {
            COMP_QUERY_PARAM q;
            q.enterpriseId = 1;
            q.title = title;
            q.page = 1;
            SEARCH_RESULT r;
            bean.SearchCompList(q, r);
            for (const CompInfo& c : r.compList)
                if (c.title == title) return c;
            return CompInfo();
        };
        CompInfo big16 = findByTitle("BENCH-16M");
        const double size = 16.0 * 1048576.0;
        std::string url = big16.componentFileInfo.downloadURLList.empty()
                              ? std::string()
                              : big16.componentFileInfo.downloadURLList[0];
        std::string path = PathOf(url);
        std::vector<char> buffer(17u << 20);
        bool applied = true;
        size_t got = 0;
        Paired p = Alternate(
            5 * scale,
            [&] { return TimeMs([&] { applied = bean.ApplyComponent(big16, nullptr) && applied; }); },
            [&] { return TimeMs([&] { got = RawGet(service.Port(), path, buffer); }); });
        ok = ok && applied && got > size;
        auto mibs = [&](double ms) { return size / 1048576.0 / (ms / 1000.0); };
        // What no download can beat: the service's own time to its first
        // byte, then the hash of the whole file, which cannot end before
        // the last byte has come (the bytes of the socket GET above).
        std::vector<double> firstByte, md5;
        for (int i = 0; i < 3 * scale; ++i) {
            double ms = 0;
            RawGet(service.Port(), path, buffer, &ms);
            firstByte.push_back(ms);
            const std::string file(buffer.data(), (size_t)size);
            md5.push_back(TimeMs([&] { Md5Of(file); }));
        }
        const double floorMs = Median(firstByte) + Median(md5);
        printf("  apply, what bounds it (medians, ms): apply %.1f, socket GET %.1f; the service's first byte %.1f, "
               "the MD5 of 16 MiB alone %.1f: first byte plus hash %.1f, at best %.0f%% of the socket GET\n",
               p.a, p.b, Median(firstByte), Median(md5), floorMs, 100.0 * p.b / floorMs);
        AddRow("apply a 16 MiB component, throughput", Fmt("%.0f MiB/s (%.0f ms)", mibs(p.a), p.a),
               Fmt("plain socket GET, same file: %.0f MiB/s (%.0f ms)", mibs(p.b), p.b),
               Fmt("%.0f%%", 100.0 / p.ratio), ">= 50% (aim 80%)", 100.0 / p.ratio >= 50);
        if (CurlMs(url) > 0) {
            Paired c = Alternate(
                3 * scale, [&] { return TimeMs([&] { applied = bean.ApplyComponent(big16, nullptr) && applied; }); },
                [&] { return CurlMs(url); });
            AddRow("apply a 16 MiB component, against curl", Fmt("%.0f MiB/s (%.0f ms)", mibs(c.a), c.a),
                   Fmt("curl, same file: %.0f MiB/s (%.0f ms)", mibs(c.b), c.b), Fmt("%.0f%%", 100.0 / c.ratio),
                   ">= 50%", 100.0 / c.ratio >= 50);
        } else {
            AddRow("apply a 16 MiB component, against curl", "-", "curl cannot run here", "-", ">= 50%", false);
            g_rows.back().met = "-";
        }
        std::vector<double> peaks;
        for (int i = 0; i < 3; ++i) peaks.push_back(PeakRise([&] { bean.ApplyComponent(big16, nullptr); }));
        double peak = Median(peaks);
        AddRow("peak working set during that apply", Fmt("+%.1f MiB", peak / 1048576.0), "file size: 16.0 MiB",
               Fmt("%.2fx", peak / size), "<= 1.1x", peak / size <= 1.1);
    }

    // The pictures of a page against one picture, each into a new folder.
    if (runs("pictures")) {
        std::vector<CompFileInfo> pictures;
        SEARCH_RESULT r;
        COMP_QUERY_PARAM all;
        all.enterpriseId = -1;
        all.page = 1;
        all.pageSize = 100;
        bean.SearchCompList(all, r);
        for (const CompInfo& c : r.compList) {
            bool seen = false;
            for (const CompFileInfo& p : pictures) seen = seen || p.alias == c.componentPictureInfo.alias;
            if (!seen && !c.componentPictureInfo.alias.empty()) pictures.push_back(c.componentPictureInfo);
            if (pictures.size() == 20) break;
        }
        std::vector<CompFileInfo> one(pictures.begin(), pictures.begin() + (pictures.empty() ? 0 : 1));
        char tmp[MAX_PATH] = {};
        GetTempPathA(MAX_PATH, tmp);
        std::string base = std::string(tmp) + "nimbrel_bench_pics_" + std::to_string(GetCurrentProcessId()) + "_";
        int round = 0;
        Paired p = Alternate(
            5 * scale, [&] { return FetchPictures(pictures, base, ++round); },
            [&] { return FetchPictures(one, base, ++round); });
        bool fetched = p.a > 0 && p.b > 0;
        ok = ok && fetched && pictures.size() == 20;
        AddRow(Fmt("%zu pictures of a page", pictures.size()), Ms(p.a), "one picture: " + Ms(p.b),
               Fmt("%.2fx", p.ratio), "<= 2x", fetched && p.ratio <= 2);
    }

    // 64 concurrent searches against 8.
    if (runs("concurrent")) {
        int wrong = 0;
        double cpu64 = 0, cpu8 = 0;
        std::vector<double> cpus;
        Paired p = Alternate(
            3 * scale,
            [&] {
                double t = ConcurrentSearches(64, page20, host, wrong, cpu64);
                cpus.push_back(cpu64 / t);
                return t;
            },
            [&] { return ConcurrentSearches(8, page20, host, wrong, cpu8); });
        ok = ok && wrong == 0;
        AddRow("64 concurrent searches", Ms(p.a) + Fmt(" (CPU %.1fx the wall time, %d wrong)", Median(cpus), wrong),
               "8 concurrent searches: " + Ms(p.b), Fmt("%.1fx", p.ratio), "<= about 8x", p.ratio <= 8.5);
    }

    // OpenLibrary to the first page painted, against an empty skin dialog of
    // the same size opened and painted on the same thread.
    if (runs("paint")) {
        int width = 0, height = 0;
        CNimbrelService svc(&host);
        Paired p = Alternate(
            7 * scale,
            [&] {
                double t = WatchPaint(IsFilledList, [&] { svc.OpenLibrary(); });
                width = g_paintedRect.right - g_paintedRect.left;
                height = g_paintedRect.bottom - g_paintedRect.top;
                return t;
            },
            [&] {
                EmptySkinDlg dlg(width ? width : 1000, height ? height : 766);
                CResourceHandleGuard resources;
                return WatchPaint([&](HWND h) { return h == dlg.GetSafeHwnd(); }, [&] { dlg.DoModal(); });
            });
        bool painted = p.a > 0 && p.b > 0;
        ok = ok && painted;
        AddRow("OpenLibrary to the first page painted", Ms(p.a) + " (first open in the process: " + Ms(p.firstA) + ")",
               Fmt("empty skin dialog %dx%d opened and painted: ", width, height) + Ms(p.b), Fmt("%.1fx", p.ratio),
               "<= 250 ms", painted && p.a <= 250);
    }

    if (!service.IsRunning()) {
        fprintf(stderr, "the sample service ended during the run: its figures are not to be trusted\n");
        ok = false;
    }
    PrintTable();

    service.Stop();
    if (process) {
        TerminateProcess(process, 0);
        WaitForSingleObject(process, 5000);
        CloseHandle(process);
    }
    DeleteFolder(data);
    if (!ok) fprintf(stderr, "some measurement did not run as it should (see above)\n");
    return ok ? 0 : 1;
}
