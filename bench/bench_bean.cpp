// Benchmark of the bean through the whole stack on loopback: bean, task
// runner, command, SOAP, the sample service and back. Prints medians.
//
//   nimbrel_bench.exe [rounds-scale]
//
// The sample service runs on a copy of its catalogue with two extra
// components whose files are 1 MiB and 16 MiB.
#include <windows.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>
#include "NimbrelBean.h"
#include "QuarnNetTest.h"
#include "SampleServiceControl.h"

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

// Sorts its own copy. The list must not be empty, as n / 2 - 1 would wrap. With 10 values the
// result is the mean of sorted items 4 and 5; with 5 values it is item 2.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Median wall time of `rounds` runs of `run`, in milliseconds.
double Measure(int rounds, const std::function<void()>& run) {
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i) {
        auto t0 = std::chrono::steady_clock::now();
        run();
        auto t1 = std::chrono::steady_clock::now();
        times.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    return Median(times);
}

// Looks only at the first page, 20 entries by default, and compares titles exactly, so a looser
// match by the service is not taken. No match yields an empty record.
CompInfo FindByTitle(CNimbrelBean& bean, const char* title) {
    COMP_QUERY_PARAM q;
    q.enterpriseId = 1;
    q.title = title;
    q.page = 1;
    SEARCH_RESULT r;
    bean.SearchCompList(q, r);
    for (const CompInfo& c : r.compList)
        if (c.title == title) return c;
    return CompInfo();
}

int EmptyWorker(int*, int* res, CString*) {
    *res = 1;
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    // atoi gives 0 for text that is no number, and max lifts that and negatives to 1, so each
    // measurement has at least one round.
    int scale = argc > 1 ? std::max(1, atoi(argv[1])) : 1;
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
        // Each try starts from an empty result, so a failed status does not carry over.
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

    // The runner alone: one thread and one progress wait around a worker
    // that returns at once. The wait must not add a fixed delay.
    double runnerOnly = Measure(200 * scale, [&] {
        int arg = 0, res = 0;
        CProgressDeamonEx<int, int> runner;
        runner.ExecAsDeamon(&EmptyWorker, &arg, &res, "bench", "bench", 1000, -1, 1);
    });

    // Clearing the log here means the count read after the rounds covers only the cached queries;
    // it must be 0 for the run to pass.
    service.ClearLog();
    double cached = Measure(2000 * scale, [&] {
        SEARCH_RESULT r;
        bean.QueryCurrentPage(r);
    });
    int cachedRequests = (int)service.ReadLog("soap").size();

    COMP_QUERY_PARAM page20;
    // -1 matches any enterprise and the page size stays 20, hence the 20 rows expected at the end.
    page20.enterpriseId = -1;
    page20.page = 1;
    size_t rows20 = 0;
    double search20 = Measure(30 * scale, [&] {
        SEARCH_RESULT r;
        bean.SearchCompList(page20, r);
        rows20 = r.compList.size();
    });

    // The request stays the same; only the service's answer changes, to 2000 rows.
    service.SetScenario("*", "rows2000", 0);
    size_t rows2000 = 0;
    double search2000 = Measure(10 * scale, [&] {
        SEARCH_RESULT r;
        bean.SearchCompList(page20, r);
        rows2000 = r.compList.size();
    });
    // The title lookups below need the catalogue's own answers again.
    service.ClearScenarios();

    CompInfo big1 = FindByTitle(bean, "BENCH-1M");
    CompInfo big16 = FindByTitle(bean, "BENCH-16M");
    // Each flag stays false after one failed round, yet the apply is called first in the
    // expression, so all rounds are still run and timed.
    bool ok1 = true, ok16 = true;
    double apply1 = Measure(10 * scale, [&] { ok1 = bean.ApplyComponent(big1, nullptr) && ok1; });
    double apply16 = Measure(5 * scale, [&] { ok16 = bean.ApplyComponent(big16, nullptr) && ok16; });

    printf("cached page answer            median %9.4f ms  (%d server requests)\n", cached, cachedRequests);
    printf("runner round trip, no work    median %9.4f ms\n", runnerOnly);
    printf("20-component page search      median %9.2f ms  (%zu rows)\n", search20, rows20);
    printf("2000-component page search    median %9.2f ms  (%zu rows)\n", search2000, rows2000);
    printf("apply 1 MiB component file    median %9.2f ms  (%s)\n", apply1, ok1 ? "ok" : "FAILED");
    printf("apply 16 MiB component file   median %9.2f ms  (%s)\n", apply16, ok16 ? "ok" : "FAILED");

    service.Stop();
    if (process) {
        TerminateProcess(process, 0);
        // Termination is asynchronous, and files the process still holds open could not be deleted
        // by DeleteFolder.
        WaitForSingleObject(process, 5000);
        CloseHandle(process);
    }
    DeleteFolder(data);
    // The exit code judges correctness only: both applies, both row counts and no request from the
    // cached rounds. The medians never fail a run.
    return (ok1 && ok16 && rows20 == 20 && rows2000 == 2000 && cachedRequests == 0) ? 0 : 1;
}
