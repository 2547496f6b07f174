// State of one running sample service, shared by its connection threads:
// the catalogue is read-only, scenarios and the log lock themselves.
#pragma once
#include "catalogue.h"
#include "http.h"
#include "request_log.h"
#include "scenarios.h"
#include <atomic>
#include <string>

namespace sample {

struct ServiceState {
    Catalogue catalogue;
    ScenarioTable scenarios;
    RequestLog log;
    std::string dataFolder;  // with trailing backslash
    int port = 0;
    SOCKET listener = INVALID_SOCKET;
    std::atomic<bool> stopping{false};
    std::atomic<int> active{0};  // connections being served

    // "http://127.0.0.1:<port>" + urlPath.
    std::string Url(const std::string& urlPath) const;
    // Closes the listener so that no connection is accepted any more.
    void Stop();
    // Stops, lets the answers in flight go out, and ends the process. Called
    // by the connection that asked for it, once its own answer is out.
    [[noreturn]] void StopAndExit();
};

// Serves one accepted connection to its end and closes it.
void ServeConnection(ServiceState& state, SOCKET s);

// The three request families; each returns the whole answer to send.
// `stopAfter` is set by the stop request: the service ends once that answer is out.
std::string AnswerControl(ServiceState& state, const HttpRequest& request, bool& stopAfter);
std::string AnswerDownload(ServiceState& state, const HttpRequest& request, bool& closeOnly);

// The SOAP side: one request through the generated skeleton.
struct SoapExchange {
    std::string op;          // operation served, empty when none was reached
    Scenario scenario;       // what that operation's scenario asked for
    sampletext::LogLine line;  // the request's fields for the log
    std::string response;    // complete HTTP answer produced by the runtime
    int soapError = 0;
};
void ServeSoap(ServiceState& state, const HttpRequest& request, SoapExchange& exchange);

// A request path that names the component service's endpoint.
bool IsServicePath(const std::string& path);

}
