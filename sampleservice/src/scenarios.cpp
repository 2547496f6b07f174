/*
 * Holds the scripted answers for coming requests and hands them out in the order they were added.
 * Add bounds the values, Take picks the first entry for the operation or "*" and uses up one of
 * its requests, all under one lock so that two connections cannot take the same last use.
 */
#include "scenarios.h"

namespace sample {

const char kDownloadOperation[] = "download";

bool IsScenarioKind(const std::string& kind) {
    static const char* const kinds[] = {"normal",  "delay",    "fault", "session",   "notfound",
                                        "http500", "gzip",     "chunked", "rows2000", "truncate",
                                        "close",   "emptylist", "emptytree", "corrupt", "http404", "twourls"};
    for (const char* k : kinds)
        if (kind == k) return true;
    return false;
}

void ScenarioTable::Add(const Scenario& s) {
    Scenario item = s;
    if (item.delayMs < 0) item.delayMs = 0;
    if (item.delayMs > kMaxDelayMs) item.delayMs = kMaxDelayMs;
    if (item.count < 0) item.count = 1;
    std::lock_guard<std::mutex> guard(m_lock);
    m_items.push_back(item);
}

void ScenarioTable::Clear() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_items.clear();
}

Scenario ScenarioTable::Take(const std::string& op) {
    std::lock_guard<std::mutex> guard(m_lock);
    for (auto it = m_items.begin(); it != m_items.end(); ++it) {
        if (it->op != op && it->op != "*") continue;
        // Copied first, because the erase below destroys the entry. A count of 2 serves two
        // requests and then goes; 0 is never counted down.
        Scenario found = *it;
        if (it->count > 0 && --it->count == 0) m_items.erase(it);
        return found;
    }
    Scenario normal;
    normal.op = op;
    normal.kind = "normal";
    return normal;
}

std::vector<Scenario> ScenarioTable::List() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_items;
}

}
