// Test-side control of NimbrelSampleService.exe.
//
//   sampleservice::SampleService service;
//   ASSERT_TRUE(service.Start());                 // own process, free port
//   QuarnNet setting  <- service.BaseAddress()    // "http://127.0.0.1:<port>/vornapp/"
//   service.SetScenario("getQNNimbrelInfoList", "session", 2);  // next two calls fail with 1002
//   ... run the code under test ...
//   auto log = service.ReadLog();                 // what the service received
//   service.Stop();                               // also done by the destructor
//
// Texts given to and returned by this class are in the ANSI code page (the
// tests' and the module's); the service works in UTF-8 and the helper
// converts. Every call is synchronous and talks to 127.0.0.1 only; a
// SampleService object is used by one thread at a time, but any number of
// test processes may control the same running service over its port.
#pragma once
#include <windows.h>
#include <map>
#include <string>
#include <vector>

namespace sampleservice {

// Operation names, as the request log and SetScenario use them.
extern const char kGetInfoList[];             // "getQNNimbrelInfoList"
extern const char kGetInfoList4Advanced[];    // "getQNNimbrelInfoList4Advanced"
extern const char kGetInfoList4Mep[];         // "getQNNimbrelInfoList4Mep"
extern const char kGetInfoListAdvance4Mep[];  // "getQNNimbrelInfoListAdvance4Mep"
extern const char kGetTypeData[];             // "getQNNimbrelTypeData"
extern const char kGetTypeData4Mep[];         // "getQNNimbrelTypeData4Mep"
extern const char kDownload[];                // "download": GET /files/..., /pictures/...
extern const char kAnyOperation[];            // "*"

// The service path below the base address, and the full path the module's
// default endpoint uses; the service answers SOAP on any path ending in
// the former.
extern const char kServicePath[];  // "webservice/nimbrel/QNNimbrelWithEnterprise"
extern const char kDefaultPath[];  // "/vornapp/webservice/nimbrel/QNNimbrelWithEnterprise"

// One request the service received.
//  kind "soap": op = the operation; fields "arg0.bigTypeName", "arg1.page",
//               "arg2", ... for every element the request carried (an empty
//               element is present with an empty value, an absent one is
//               not there); "scenario" = the kind applied.
//  kind "get":  a download; fields "path", "status", "bytes", "scenario".
//  kind "other": a request for no known path; "method", "path", "status".
// Every kind also carries the HTTP headers as "header.<Name>".
struct LoggedRequest {
    int seq = 0;
    std::string kind;
    std::string op;
    std::map<std::string, std::string> fields;  // ANSI code page

    bool Has(const std::string& key) const { return fields.count(key) != 0; }
    // The value, or an empty text when absent.
    std::string Get(const std::string& key) const;
};

// Scenario kinds (SetScenario's `kind`):
//  "normal"    answer as usual (useful with delayMs)
//  "delay"     answer as usual after delayMs (at most 60000)
//  "session"   SOAP fault "QNInfoTip::1002&&Common?&&SessionError&&..."
//  "notfound"  SOAP fault "QNInfoTip::1005&&Common?&&NotFound&&..."
//  "fault"     SOAP fault whose fault string is `text`
//  "http500"   HTTP 500 with an HTML body, no SOAP
//  "gzip"      answer gzip-encoded;  "chunked": answer chunked
//  "rows2000"  list queries: a page of 2000 rows, amount 2000
//  "emptylist" list queries: amount 0 and no rows, no fault
//  "emptytree" category queries: no enterprise at all
//  "twourls"   list queries: each file lists two addresses, the first of
//              which answers 404
//  "truncate"  the answer stops half way through its body
//  "close"     the connection is closed without any answer
//  downloads only: "corrupt" (one byte changed: MD5 no longer matches),
//                  "http404"; "http500", "truncate", "close", "delay" too.
class SampleService {
public:
    SampleService() = default;
    ~SampleService();
    SampleService(const SampleService&) = delete;
    SampleService& operator=(const SampleService&) = delete;

    // Starts NimbrelSampleService.exe (by default the one beside the running
    // executable) on a free port and waits until it listens. False with a
    // reason in *error on failure.
    bool Start(std::string* error = nullptr, const std::string& exePath = std::string());
    // Controls a service that is already running (started by someone else);
    // Stop then leaves it running.
    void Attach(int port) { m_port = port; }
    // Ends the service this object started: asks it to stop, waits, and
    // kills it if it does not end within a few seconds.
    void Stop();
    bool IsRunning() const;

    int Port() const { return m_port; }
    // The started process (null when attached or stopped), e.g. for its CPU times.
    HANDLE Process() const { return m_process; }
    std::string HostAddress() const;  // "http://127.0.0.1:<port>"
    std::string BaseAddress() const;  // "http://127.0.0.1:<port>/vornapp/"
    std::string Endpoint() const;     // BaseAddress() + kServicePath

    // The next `count` requests of `op` (or kAnyOperation) get `kind`;
    // count 0 means until ClearScenarios. Scenarios are matched in the
    // order they were set.
    bool SetScenario(const std::string& op, const std::string& kind, int count = 1, int delayMs = 0,
                     const std::string& text = std::string());
    bool ClearScenarios();

    std::vector<LoggedRequest> ReadLog() const;
    // Only the entries of one kind ("soap", "get") or operation.
    std::vector<LoggedRequest> ReadLog(const std::string& kindOrOp) const;
    bool ClearLog();

    // A plain GET on the service; the raw body. False when no answer came.
    bool Get(const std::string& pathAndQuery, int& status, std::string& body) const;

private:
    int m_port = 0;
    HANDLE m_process = nullptr;
};

// Plain HTTP on 127.0.0.1, for tests that talk to the service directly.
// `request` is sent as it stands (request line, headers, body); the answer
// is read to the end of the connection. False when nothing could be sent
// or received in timeoutMs.
bool HttpExchange(int port, const std::string& request, std::string& response, DWORD timeoutMs = 30000);
// Splits an answer into status, headers (lines) and body; false when it
// has no status line.
bool SplitHttpResponse(const std::string& response, int& status, std::string& headers, std::string& body);

std::string AnsiToUtf8(const std::string& ansi);
std::string Utf8ToAnsi(const std::string& utf8);

}
