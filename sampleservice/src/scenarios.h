// Test scenarios: how the next requests of an operation are to be
// answered. Set over the control interface, taken by connection threads;
// guarded by one mutex.
#pragma once
#include <mutex>
#include <string>
#include <vector>

namespace sample {

// Operation name used for file downloads (GET /files/..., /pictures/...).
extern const char kDownloadOperation[];  // "download"

struct Scenario {
    std::string op;    // an operation name, "download", or "*" for any
    std::string kind;  // see IsScenarioKind
    int count = 1;     // requests it applies to; 0 = until cleared
    int delayMs = 0;   // wait before answering, bounded by kMaxDelayMs
    std::string text;  // fault text (UTF-8) for kind "fault"
};

const int kMaxDelayMs = 60000;

// Kinds: "normal", "delay", "fault", "session" (fault 1002), "notfound"
// (fault 1005), "http500", "gzip", "chunked", "rows2000", "truncate",
// "close" (no answer at all), "emptylist" (amount 0, no rows),
// "emptytree" (no enterprise), "corrupt" (downloads: one byte changed),
// "http404" (downloads), "twourls" (list queries: every file announces a
// first address that answers 404, then its own).
bool IsScenarioKind(const std::string& kind);

class ScenarioTable {
public:
    void Add(const Scenario& s);
    void Clear();
    // The first scenario for op (or "*"), counted down; kind "normal" when none.
    Scenario Take(const std::string& op);
    std::vector<Scenario> List() const;

private:
    mutable std::mutex m_lock;
    std::vector<Scenario> m_items;
};

}
