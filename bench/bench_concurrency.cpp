// Benchmark of concurrent commands: N threads each run one search command
// against the sample service, all released at once, first the command alone
// (command, SOAP, service), then through the task runner (its worker thread,
// its log line and progress wait around the same command). Prints the median
// wall time of a round for 8 and for 64 threads, the CPU time the client and
// the service used in it, and the ratio of the two medians.
//
//   nimbrel_bench_concurrency.exe [rounds] [ping]
//
// "ping" sends plain control GETs instead (the service's accept and serve
// path alone). BENCH_VERBOSE=1 prints every 64-thread round,
// BENCH_LATENCIES=1 each thread's finish time. BENCH_GATE=N (a diagnosis,
// not a figure) lets at most N direct commands run at once: under Wine their
// allocations contend on the one CRT heap lock, whose waiters spin, and the
// gate shows how much of the round that costs.
#include <windows.h>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>
#include "ProgressDeamonEx.h"
#include "QuarnNetTest.h"
#include "SampleServiceControl.h"
#include "SoapCmdFactory.h"

namespace {

double Ms(const LARGE_INTEGER& a, const LARGE_INTEGER& b, const LARGE_INTEGER& freq) {
    return (double)(b.QuadPart - a.QuadPart) * 1000.0 / (double)freq.QuadPart;
}

// User plus system time of a Linux process from its /proc stat line, in
// milliseconds (clock ticks of 10 ms). Under Wine, GetProcessTimes on another
// process's handle reports the calling process's times, so the service is
// read from the host's /proc; "Z:\\proc\\self" is not this process there (it
// read a few hundred ms while this process ran 12 cores), so the client's own
// times come from GetProcessTimes.
double CpuMs(const std::string& procFolder) {
    HANDLE f = CreateFileA((procFolder + "\\stat").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                           nullptr);
    if (f == INVALID_HANDLE_VALUE) return 0;
    char buf[2048] = {};
    DWORD n = 0;
    ReadFile(f, buf, sizeof buf - 1, &n, nullptr);
    CloseHandle(f);
    const char* p = strrchr(buf, ')');  // the name may hold blanks
    if (!p) return 0;
    // Fields after the name: state is field 3; utime and stime are 14 and 15.
    unsigned long long v[13] = {};
    if (sscanf(p + 2, "%*c %llu %llu %llu %llu %llu %llu %llu %llu %llu %llu %llu %llu", &v[0], &v[1], &v[2], &v[3],
               &v[4], &v[5], &v[6], &v[7], &v[8], &v[9], &v[10], &v[11]) < 12)
        return 0;
    return (double)(v[10] + v[11]) * 10.0;
}

// The /proc folder of the Linux process whose command line holds `needle`.
std::string FindProcFolder(const std::string& needle, const std::string& needle2) {
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA("Z:\\proc\\*", &fd);
    if (h == INVALID_HANDLE_VALUE) return std::string();
    std::string found;
    do {
        if (!isdigit((unsigned char)fd.cFileName[0])) continue;
        std::string folder = std::string("Z:\\proc\\") + fd.cFileName;
        HANDLE f = CreateFileA((folder + "\\cmdline").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               0, nullptr);
        if (f == INVALID_HANDLE_VALUE) continue;
        std::string cmd(8192, '\0');
        DWORD n = 0;
        ReadFile(f, &cmd[0], (DWORD)cmd.size(), &n, nullptr);
        CloseHandle(f);
        cmd.resize(n);
        for (char& c : cmd)
            if (c == '\0') c = ' ';
        if (cmd.find(needle) != std::string::npos && cmd.find(needle2) != std::string::npos) found = folder;
    } while (found.empty() && FindNextFileA(h, &fd));
    FindClose(h);
    return found;
}

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

COMP_QUERY_PARAM Query() {
    COMP_QUERY_PARAM q;
    q.enterpriseId = 1;
    q.page = 1;
    q.pageSize = 20;
    return q;
}

// What one search answers; every concurrent answer must be the same.
std::string Fingerprint(const SEARCH_COMP_RES& r) {
    std::string s = std::to_string(r.total);
    for (const CompInfo& c : r.compList) s += "|" + c.title;
    return s;
}

bool g_direct = false;  // the command alone, without the runner
HANDLE g_gate = nullptr;  // BENCH_GATE: at most that many direct commands at once
int g_pingPort = 0;

bool SearchOnce(std::string& fingerprint) {
    if (g_pingPort) {
        std::string response;
        bool ok = sampleservice::HttpExchange(g_pingPort, "GET /control/ping HTTP/1.1\r\nHost: x\r\n\r\n", response);
        fingerprint = ok ? "ping" : "";
        return ok;
    }
    if (g_direct) {
        COMP_QUERY_PARAM q = Query();
        if (g_gate) WaitForSingleObject(g_gate, INFINITE);
        bool ok;
        {
            SEARCH_COMP_RES res;  // freed inside the gate as well
            CString error;
            ok = ExecSoapCommand(CMD_RBR_ADV_SEARCH, &q, CString(), &res, &error);
            if (ok) fingerprint = Fingerprint(res);
        }
        if (g_gate) ReleaseSemaphore(g_gate, 1, nullptr);
        return ok;
    }
    CProgressDeamonEx<SEARCH_COMP_ARG, SEARCH_COMP_RES> runner;
    runner.handleErrors = 0;
    runner.waitArg1 = -1;  // no progress window
    runner.waitArg2 = 0;   // no wait limit
    COMP_QUERY_PARAM q = Query();
    SEARCH_COMP_RES res;
    if (!runner.ExecSoapAsDeamon("bench", CMD_RBR_ADV_SEARCH, &q, &res)) return false;
    fingerprint = Fingerprint(res);
    return true;
}

struct Round {
    double wallMs = 0, clientCpuMs = 0, serviceCpuMs = 0;
    int wrong = 0;
};

double SelfCpuMs() {
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0;
    auto ms = [](const FILETIME& f) { return (double)(((ULONGLONG)f.dwHighDateTime << 32) | f.dwLowDateTime) / 10000.0; };
    return ms(kernel) + ms(user);
}

Round RunRound(int threads, const std::string& expected, const std::string& service) {
    HANDLE go = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::atomic<int> ready{0}, wrong{0};
    std::vector<std::thread> pool;
    std::vector<double> done(threads);
    LARGE_INTEGER freq, t0, t1;
    QueryPerformanceFrequency(&freq);
    for (int i = 0; i < threads; ++i) {
        pool.emplace_back([&, i] {
            ++ready;
            WaitForSingleObject(go, INFINITE);
            std::string got;
            if (!SearchOnce(got) || got != expected) ++wrong;
            LARGE_INTEGER t;
            QueryPerformanceCounter(&t);
            done[i] = Ms(t0, t, freq);
        });
    }
    while (ready < threads) Sleep(1);
    Sleep(20);  // every thread is in its wait
    double c0 = SelfCpuMs(), s0 = CpuMs(service);
    QueryPerformanceCounter(&t0);
    SetEvent(go);
    for (auto& t : pool) t.join();
    QueryPerformanceCounter(&t1);
    Round r;
    r.wallMs = Ms(t0, t1, freq);
    r.clientCpuMs = SelfCpuMs() - c0;
    r.serviceCpuMs = CpuMs(service) - s0;
    r.wrong = wrong;
    if (getenv("BENCH_LATENCIES")) {
        std::sort(done.begin(), done.end());
        for (double d : done) fprintf(stderr, " %.0f", d);
        fprintf(stderr, "\n");
    }
    CloseHandle(go);
    return r;
}

struct Summary {
    double wall, client, service;
    int wrong, commands;
};

Summary Measure(int threads, int rounds, const std::string& expected, const std::string& service) {
    std::vector<double> wall, client, svc;
    int wrong = 0;
    for (int i = 0; i < rounds; ++i) {
        Round r = RunRound(threads, expected, service);
        if (getenv("BENCH_VERBOSE"))
            fprintf(stderr, "  %d threads: %.1f ms, client %.0f ms, service %.0f ms\n", threads, r.wallMs, r.clientCpuMs,
                    r.serviceCpuMs);
        wall.push_back(r.wallMs);
        client.push_back(r.clientCpuMs);
        svc.push_back(r.serviceCpuMs);
        wrong += r.wrong;
    }
    return Summary{Median(wall), Median(client), Median(svc), wrong, threads * rounds};
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 9;
    sampleservice::SampleService service;
    std::string error;
    if (!service.Start(&error)) {
        fprintf(stderr, "cannot start the sample service: %s\n", error.c_str());
        return 1;
    }
    QNTest_SetSetting("ProductId", "2");
    QNTest_SetSetting("ServiceBase", service.BaseAddress().c_str());

    if (const char* gate = getenv("BENCH_GATE")) {
        if (int n = atoi(gate); n > 0) {
            g_gate = CreateSemaphoreA(nullptr, n, 1 << 20, nullptr);
            printf("BENCH_GATE: at most %d direct commands at once (a diagnosis, not the figure)\n", n);
        }
    }
    if (argc > 2 && std::string(argv[2]) == "ping") g_pingPort = service.Port();
    std::string expected;
    if (!SearchOnce(expected)) {
        fprintf(stderr, "the first search failed\n");
        return 1;
    }
    // The service was started with this process's id on its command line.
    std::string serviceProc = FindProcFolder("NimbrelSampleService.exe", "--parent-pid " + std::to_string(GetCurrentProcessId()));
    if (serviceProc.empty()) fprintf(stderr, "the service's /proc entry was not found: its CPU shows as 0\n");
    // Warm both sides (threads, sockets, the service's first answers).
    Measure(8, 2, expected, serviceProc);

    unsigned cores = std::thread::hardware_concurrency();
    printf("%u cores, %d rounds each, medians\n", cores, rounds);
    int wrong = 0;
    for (int direct = 1; direct >= 0; --direct) {
        if (g_pingPort && !direct) break;
        g_direct = direct != 0;
        Summary s8 = Measure(8, rounds, expected, serviceProc);
        Summary s64 = Measure(64, rounds, expected, serviceProc);
        const char* path = g_pingPort ? "pings" : direct ? "searches" : "searches through the runner";
        for (const Summary* s : {&s8, &s64}) {
            printf("%2d concurrent %-28s wall %8.1f ms  client CPU %7.1f ms  service CPU %7.1f ms  (%d of %d answers wrong)\n",
                   s == &s8 ? 8 : 64, path, s->wall, s->client, s->service, s->wrong, s->commands);
        }
        printf("64 concurrent %s against 8, ratio  %.1f\n", path, s8.wall > 0 ? s64.wall / s8.wall : 0.0);
        wrong += s8.wrong + s64.wrong;
    }
    return wrong ? 2 : 0;
}
