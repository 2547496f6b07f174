// The little HTTP/1.1 the sample service needs: read one request from a
// socket, write a whole answer. One request per connection; every answer
// closes it.
#pragma once
#include <winsock2.h>
#include <string>
#include <utility>
#include <vector>

namespace sample {

struct HttpRequest {
    std::string method;
    std::string target;  // as sent
    std::string path;    // target before '?', not decoded
    std::string query;   // after '?', not decoded
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;    // decoded from chunks when sent chunked
    std::string raw;     // every byte of the request as received

    // Header value by case-insensitive name; empty when absent.
    std::string Header(const std::string& name) const;
};

// Reads one request; false on a closed, timed-out or malformed request.
bool ReadHttpRequest(SOCKET s, HttpRequest& request);
bool SendAll(SOCKET s, const std::string& bytes);

// A complete answer with Content-Length and "Connection: close".
std::string MakeHttpResponse(int status, const std::string& contentType, const std::string& body);
const char* HttpReason(int status);

}
