// One connection: read the request, pick its family, apply the scenario
// the tests chose, send the answer, close.
#include "file_server.h"
#include "service.h"
#include <windows.h>
#include <cstdlib>

namespace sample {

namespace {

// Has no leading slash; IsServicePath checks the character before it.
const char kServicePath[] = "webservice/nimbrel/QNNimbrelWithEnterprise";

std::string ShortHtml500() {
    return MakeHttpResponse(500, "text/html",
                            "<html><head><title>500 Internal Server Error</title></head>"
                            "<body><h1>Internal Server Error</h1></body></html>");
}

// The head and half of the body: the declared length is never reached.
std::string Truncated(const std::string& response) {
    // With a 100-byte body, the whole head and 50 body bytes remain. Only a response without a
    // blank line is cut at half its total size.
    size_t headEnd = response.find("\r\n\r\n");
    if (headEnd == std::string::npos) return response.substr(0, response.size() / 2);
    size_t body = response.size() - (headEnd + 4);
    return response.substr(0, headEnd + 4 + body / 2);
}

// The SOAP work of a request (a runtime context, parsing, the answer) is
// short and allocates a lot; under Wine, many of them at once contend on the
// heap's lock, whose waiters spin: 16 in parallel took 10-30 ms each and
// burnt seconds of CPU where two at a time take about 1 ms. Reading the
// request and the scenarios' delays stay outside.
class SoapGate {
public:
    SoapGate() { WaitForSingleObject(Semaphore(), INFINITE); }
    ~SoapGate() { ReleaseSemaphore(Semaphore(), 1, nullptr); }

private:
    static HANDLE Semaphore() {
        static HANDLE s = CreateSemaphoreA(nullptr, 2, 2, nullptr);
        return s;
    }
};

// Zero or negative delays return at once, and long ones are capped at kMaxDelayMs.
void Pause(int ms) {
    if (ms > 0) Sleep((DWORD)std::min(ms, kMaxDelayMs));
}

// Keeps the order of arrival, and a repeated header gets one field per occurrence.
void AddHeaders(sampletext::LogLine& line, const HttpRequest& request) {
    for (const auto& h : request.headers) line.fields.emplace_back("header." + h.first, h.second);
}

}

// The path is appended as it is, so it must begin with a slash.
std::string ServiceState::Url(const std::string& urlPath) const {
    return "http://127.0.0.1:" + std::to_string(port) + urlPath;
}

// The flag is set before the socket closes, so code woken by the close can already see it.
// Clearing listener makes a later call skip the close.
void ServiceState::Stop() {
    stopping = true;
    SOCKET l = listener;
    listener = INVALID_SOCKET;
    if (l != INVALID_SOCKET) closesocket(l);
}

void ServiceState::StopAndExit() {
    Stop();
    // Other answers in flight get a moment to go out; delayed ones do not
    // hold the stop up.
    for (int i = 0; i < 200 && active > 0; ++i) Sleep(10);
    ExitProcess(0);
}

// Accepts the service path at the end of any longer path, but only at a segment boundary:
// "/x/webservice/..." passes and "/xwebservice/..." does not.
bool IsServicePath(const std::string& path) {
    const size_t n = sizeof(kServicePath) - 1;
    return path.size() >= n && path.compare(path.size() - n, n, kServicePath) == 0 &&
           (path.size() == n || path[path.size() - n - 1] == '/');
}

// Builds the answer and logs it, but leaves sending to ServeConnection. With closeOnly set the
// response must not be sent, although the log still records status 200.
std::string AnswerDownload(ServiceState& state, const HttpRequest& request, bool& closeOnly) {
    closeOnly = false;
    sampletext::LogLine line;
    line.kind = "get";
    line.fields.emplace_back("path", request.path);
    std::string full, type, bytes, response;
    int status = 404;
    Scenario scenario;
    // The scenario is taken only once the file has been found and read, so a request for an
    // unlisted name does not reach the scenario list.
    if (ResolveDownload(state.catalogue, state.dataFolder, request.path, full, type) && ReadWholeFile(full, bytes)) {
        scenario = state.scenarios.Take(kDownloadOperation);
        status = 200;
        if (scenario.kind == "http500") {
            status = 500;
            response = ShortHtml500();
        } else if (scenario.kind == "http404") {
            status = 404;
            response = MakeHttpResponse(404, "text/plain", "not found");
        } else {
            // XOR with a nonzero value always changes the middle byte while the length stays the
            // same, so the MD5 no longer matches but the size does.
            if (scenario.kind == "corrupt" && !bytes.empty()) bytes[bytes.size() / 2] ^= 0x5A;
            response = MakeHttpResponse(200, type, bytes);
            if (scenario.kind == "truncate") response = Truncated(response);
            closeOnly = scenario.kind == "close";
        }
        line.fields.emplace_back("scenario", scenario.kind);
    } else {
        response = MakeHttpResponse(404, "text/plain", "not found");
    }
    line.fields.emplace_back("status", std::to_string(status));
    // Counts the full file even when the answer is truncated or withheld, and 0 for every status
    // but 200.
    line.fields.emplace_back("bytes", std::to_string(status == 200 ? bytes.size() : 0));
    AddHeaders(line, request);
    state.log.Add(line);
    // The delay follows the log entry, so the request is visible in the log while its client still
    // waits.
    Pause(scenario.delayMs);
    return response;
}

// Counts the connection out of state.active (the accept loop counted it in).
void ServeConnection(ServiceState& state, SOCKET s) {
    // A stuck peer must not keep its thread forever.
    DWORD timeout = 120000;
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, (const char*)&timeout, sizeof(timeout));
    HttpRequest request;
    std::string response;
    bool closeOnly = false, stopAfter = false;
    if (ReadHttpRequest(s, request)) {
        if (request.method == "GET" && request.path.compare(0, 9, "/control/") == 0) {
            response = AnswerControl(state, request, stopAfter);
        } else if (request.method == "GET") {
            response = AnswerDownload(state, request, closeOnly);
        } else if (request.method == "POST" && IsServicePath(request.path)) {
            SoapExchange exchange;
            {
                SoapGate gate;
                ServeSoap(state, request, exchange);
            }
            const Scenario& sc = exchange.scenario;
            exchange.line.kind = "soap";
            AddHeaders(exchange.line, request);
            state.log.Add(exchange.line);
            response = exchange.response;
            // The runtime may give up on a request it cannot read without answering.
            if (response.empty()) response = MakeHttpResponse(400, "text/plain", "unreadable SOAP request\n");
            if (sc.kind == "http500") response = ShortHtml500();
            if (sc.kind == "truncate") response = Truncated(response);
            closeOnly = sc.kind == "close";
            Pause(sc.delayMs);
        } else {
            sampletext::LogLine line;
            line.kind = "other";
            line.fields.emplace_back("method", request.method);
            line.fields.emplace_back("path", request.path);
            line.fields.emplace_back("status", request.method == "POST" ? "404" : "405");
            AddHeaders(line, request);
            state.log.Add(line);
            response = request.method == "POST" ? MakeHttpResponse(404, "text/plain", "no such service")
                                                : MakeHttpResponse(405, "text/plain", "method not allowed");
        }
        if (!closeOnly) SendAll(s, response);
    }
    shutdown(s, SD_SEND);
    closesocket(s);
    --state.active;
    if (stopAfter) state.StopAndExit();
}

}
