// Text forms shared by the sample service and its control helper: URL
// percent-encoding, query strings and the request log's line format.
// Everything here works on bytes; no code page is assumed.
#pragma once
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace sampletext {

// Percent-encodes every byte outside [A-Za-z0-9-._~].
std::string PercentEncode(const std::string& bytes);
// Decodes %XX (and '+' as a space when plusIsSpace). A malformed escape
// is kept as it stands; ok (when given) is set false then.
std::string PercentDecode(const std::string& text, bool plusIsSpace, bool* ok = nullptr);

// "a=1&b=%41" -> {a:1, b:A}; a key without '=' gets an empty value.
std::map<std::string, std::string> ParseQuery(const std::string& query);

// One request log line: "<seq>\t<kind>\t<key>=<value>\t..." with keys and
// values percent-encoded, so that any byte (tab, newline, '=') survives.
struct LogLine {
    int seq = 0;
    std::string kind;                                   // "soap", "get", "post"
    std::vector<std::pair<std::string, std::string>> fields;  // in the order received
};
std::string FormatLogLine(const LogLine& line);
bool ParseLogLine(const std::string& text, LogLine& line);

}
