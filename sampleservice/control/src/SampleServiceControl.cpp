#include <winsock2.h>
#include "SampleServiceControl.h"
#include "../../common/wire_text.h"
#include <mutex>

namespace sampleservice {

// A const array at namespace scope is local to its source file by default; the extern declarations
// in the included header make these visible to the tests.
const char kGetInfoList[] = "getQNNimbrelInfoList";
const char kGetInfoList4Advanced[] = "getQNNimbrelInfoList4Advanced";
const char kGetInfoList4Mep[] = "getQNNimbrelInfoList4Mep";
const char kGetInfoListAdvance4Mep[] = "getQNNimbrelInfoListAdvance4Mep";
const char kGetTypeData[] = "getQNNimbrelTypeData";
const char kGetTypeData4Mep[] = "getQNNimbrelTypeData4Mep";
const char kDownload[] = "download";
const char kAnyOperation[] = "*";
const char kServicePath[] = "webservice/nimbrel/QNNimbrelWithEnterprise";
const char kDefaultPath[] = "/vornapp/webservice/nimbrel/QNNimbrelWithEnterprise";

namespace {

// Runs once per process, however many threads make requests. If it fails, socket() fails
// afterwards and HttpExchange returns false.
void StartWinsock() {
    static std::once_flag once;
    std::call_once(once, [] {
        WSADATA wsa;
        WSAStartup(MAKEWORD(2, 2), &wsa);
    });
}

// Converts by way of UTF-16, measuring first and filling second in both directions. The length is
// passed explicitly, so no terminating zero is counted and embedded ones survive.
std::string Convert(const std::string& text, UINT from, UINT to) {
    // The API treats a length of 0 as an error, so empty text is returned beforehand.
    if (text.empty()) return text;
    int wn = MultiByteToWideChar(from, 0, text.data(), (int)text.size(), nullptr, 0);
    std::wstring wide(wn, L'\0');
    MultiByteToWideChar(from, 0, text.data(), (int)text.size(), &wide[0], wn);
    int n = WideCharToMultiByte(to, 0, wide.data(), wn, nullptr, 0, nullptr, nullptr);
    std::string out(n, '\0');
    WideCharToMultiByte(to, 0, wide.data(), wn, &out[0], n, nullptr, nullptr);
    return out;
}

std::string ModuleFolder() {
    char path[MAX_PATH * 2] = {0};
    DWORD n = GetModuleFileNameA(nullptr, path, sizeof(path));
    // A result that fills the buffer means the path was cut off; the folder is then empty and the
    // service name is used without a path.
    std::string s(path, n < sizeof(path) ? n : 0);
    return s.substr(0, s.find_last_of('\\') + 1);
}

// Process id and counter keep the names apart between test processes and between several services
// started by one of them.
std::string PortFilePath() {
    static LONG counter = 0;
    char tmp[MAX_PATH] = {0};
    GetTempPathA(MAX_PATH, tmp);
    return std::string(tmp) + "nimbrel_sample_" + std::to_string(GetCurrentProcessId()) + "_" +
           std::to_string(InterlockedIncrement(&counter)) + ".port";
}

// 0 means "not yet": the file is absent, still empty or holds no number. Start simply tries again.
int ReadPortFile(const std::string& path) {
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return 0;
    int port = 0;
    if (fscanf(f, "%d", &port) != 1) port = 0;
    fclose(f);
    return port;
}

}

std::string AnsiToUtf8(const std::string& ansi) { return Convert(ansi, CP_ACP, CP_UTF8); }
std::string Utf8ToAnsi(const std::string& utf8) { return Convert(utf8, CP_UTF8, CP_ACP); }

std::string LoggedRequest::Get(const std::string& key) const {
    auto it = fields.find(key);
    return it == fields.end() ? std::string() : it->second;
}

bool HttpExchange(int port, const std::string& request, std::string& response, DWORD timeoutMs) {
    StartWinsock();
    response.clear();
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET) return false;
    // The timeouts hold for each single send or recv, not for the exchange as a whole, and don't
    // shorten connect.
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, (const char*)&timeoutMs, sizeof(timeoutMs));
    setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, (const char*)&timeoutMs, sizeof(timeoutMs));
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons((u_short)port);
    bool ok = connect(s, (sockaddr*)&addr, sizeof(addr)) == 0;
    for (size_t sent = 0; ok && sent < request.size();) {
        // send may take only part of the data, so the loop goes on from where it stopped.
        int n = send(s, request.data() + sent, (int)(request.size() - sent), 0);
        if (n <= 0) ok = false;
        else sent += (size_t)n;
    }
    if (ok) {
        // Reads until the peer closes. A timeout or a reset ends the loop just the same, and
        // whatever arrived by then still counts as success, so a truncated answer reaches the
        // caller.
        char buf[65536];
        int n;
        while ((n = recv(s, buf, sizeof(buf), 0)) > 0) response.append(buf, n);
    }
    closesocket(s);
    return ok && !response.empty();
}

// "HTTP/1.1 200 OK", "A: b", an empty line and "hi" give status 200, headers "A: b" and body "hi".
// The body stays as transferred: chunked or gzip coding is not undone.
bool SplitHttpResponse(const std::string& response, int& status, std::string& headers, std::string& body) {
    if (response.compare(0, 5, "HTTP/") != 0) return false;
    size_t sp = response.find(' ');
    if (sp == std::string::npos) return false;
    status = atoi(response.c_str() + sp + 1);
    size_t headEnd = response.find("\r\n\r\n");
    size_t lineEnd = response.find("\r\n");
    // Without an empty line the answer broke off in its head: all after the status line counts as
    // headers and the body is empty.
    if (headEnd == std::string::npos) {
        headers = response.substr(lineEnd == std::string::npos ? response.size() : lineEnd + 2);
        body.clear();
    } else {
        // Both searches hit the same place when the status line is followed directly by the empty
        // line; there are no headers then.
        headers = lineEnd < headEnd ? response.substr(lineEnd + 2, headEnd - lineEnd - 2) : std::string();
        body = response.substr(headEnd + 4);
    }
    return true;
}

SampleService::~SampleService() { Stop(); }

bool SampleService::Start(std::string* error, const std::string& exePath) {
    auto fail = [error](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    if (m_process) return fail("already started");
    std::string exe = exePath.empty() ? ModuleFolder() + "NimbrelSampleService.exe" : exePath;
    std::string portFile = PortFilePath();
    // A file left by an earlier process with the same id would otherwise be read as this service's
    // port.
    DeleteFileA(portFile.c_str());
    std::string cmd = "\"" + exe + "\" --port 0 --port-file \"" + portFile + "\" --parent-pid " +
                      std::to_string(GetCurrentProcessId());
    // No handles are inherited: the service must not hold the test's output
    // pipes open after the test has ended.
    STARTUPINFOA si = {sizeof(si)};
    PROCESS_INFORMATION pi = {};
    BOOL started = CreateProcessA(nullptr, &cmd[0], nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &si, &pi);
    if (!started) return fail("cannot start " + exe + " (error " + std::to_string(GetLastError()) + ")");
    CloseHandle(pi.hThread);
    m_process = pi.hProcess;
    for (int i = 0; i < 1500; ++i) {  // up to 30 s: a cold Wine start can be slow
        int port = ReadPortFile(portFile);
        if (port > 0) {
            DeleteFileA(portFile.c_str());
            m_port = port;
            int status = 0;
            std::string body;
            // A port in the file isn't enough; the service must also answer before Start reports
            // success.
            if (Get("/control/ping", status, body) && status == 200) return true;
            Stop();
            return fail("the service does not answer on port " + std::to_string(port));
        }
        // Serves as the 20 ms pause between two looks at the file and notices at once when the
        // process ends early.
        if (WaitForSingleObject(m_process, 20) == WAIT_OBJECT_0) {
            DWORD code = 0;
            GetExitCodeProcess(m_process, &code);
            CloseHandle(m_process);
            // Cleared so that Start can be called again and Stop doesn't touch a closed handle.
            m_process = nullptr;
            return fail("the service ended at start with code " + std::to_string(code));
        }
    }
    Stop();
    DeleteFileA(portFile.c_str());
    return fail("the service reported no port");
}

void SampleService::Stop() {
    if (!m_process) return;
    // The answer is not needed: the process handle tells when it has ended,
    // and a service that does not end is terminated.
    if (m_port > 0 && WaitForSingleObject(m_process, 0) == WAIT_TIMEOUT) {
        std::string response;
        HttpExchange(m_port, "GET /control/stop HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n", response, 5000);
    }
    if (WaitForSingleObject(m_process, 10000) != WAIT_OBJECT_0) {
        TerminateProcess(m_process, 9);
        WaitForSingleObject(m_process, 30000);
    }
    CloseHandle(m_process);
    m_process = nullptr;
    m_port = 0;
}

bool SampleService::IsRunning() const {
    // For an own process the handle alone decides, even if the service doesn't answer; an attached
    // one has to answer a ping.
    if (m_process) return WaitForSingleObject(m_process, 0) == WAIT_TIMEOUT;
    int status = 0;
    std::string body;
    return m_port > 0 && Get("/control/ping", status, body) && status == 200;
}

std::string SampleService::HostAddress() const { return "http://127.0.0.1:" + std::to_string(m_port); }
std::string SampleService::BaseAddress() const { return HostAddress() + "/vornapp/"; }
std::string SampleService::Endpoint() const { return BaseAddress() + kServicePath; }

// True for any answer with a status line, so an HTTP 500 counts too and callers check status
// themselves. pathAndQuery goes out unchanged and must already be encoded. "Connection: close" is
// what ends the read loop in HttpExchange.
bool SampleService::Get(const std::string& pathAndQuery, int& status, std::string& body) const {
    std::string request = "GET " + pathAndQuery + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(m_port) +
                          "\r\nConnection: close\r\n\r\n";
    std::string response, headers;
    return HttpExchange(m_port, request, response) && SplitHttpResponse(response, status, headers, body);
}

bool SampleService::SetScenario(const std::string& op, const std::string& kind, int count, int delayMs,
                                const std::string& text) {
    using sampletext::PercentEncode;
    // Encoding keeps the query intact: "*" travels as "%2A", and a "&&" inside text as "%26%26"
    // instead of starting a new parameter.
    std::string q = "/control/scenario?op=" + PercentEncode(op) + "&kind=" + PercentEncode(kind) +
                    "&count=" + std::to_string(count) + "&ms=" + std::to_string(delayMs);
    if (!text.empty()) q += "&text=" + PercentEncode(AnsiToUtf8(text));
    int status = 0;
    std::string body;
    return Get(q, status, body) && status == 200;
}

bool SampleService::ClearScenarios() {
    int status = 0;
    std::string body;
    return Get("/control/scenarios/clear", status, body) && status == 200;
}

bool SampleService::ClearLog() {
    int status = 0;
    std::string body;
    return Get("/control/log/clear", status, body) && status == 200;
}

std::vector<LoggedRequest> SampleService::ReadLog() const {
    std::vector<LoggedRequest> out;
    int status = 0;
    std::string body;
    // A failed request gives an empty list, which looks the same as an empty log.
    if (!Get("/control/log", status, body) || status != 200) return out;
    size_t start = 0;
    while (start < body.size()) {
        size_t end = body.find('\n', start);
        std::string text = body.substr(start, end == std::string::npos ? std::string::npos : end - start);
        start = end == std::string::npos ? body.size() : end + 1;
        sampletext::LogLine line;
        // Lines that don't parse are skipped, and the rest of the log is still returned.
        if (!sampletext::ParseLogLine(text, line)) continue;
        LoggedRequest r;
        r.seq = line.seq;
        r.kind = line.kind;
        // emplace keeps the first value when a key occurs twice. Only values are converted to the
        // ANSI code page.
        for (const auto& f : line.fields) r.fields.emplace(f.first, Utf8ToAnsi(f.second));
        // op is a copy of the field, which also stays in fields; it is empty for a request logged
        // without one.
        r.op = r.Get("op");
        out.push_back(r);
    }
    return out;
}

std::vector<LoggedRequest> SampleService::ReadLog(const std::string& kindOrOp) const {
    std::vector<LoggedRequest> out;
    // One text is compared with both kind and op, and the order of the log is kept.
    for (LoggedRequest& r : ReadLog())
        if (r.kind == kindOrOp || r.op == kindOrOp) out.push_back(r);
    return out;
}

}
