/*
 * Keeps the request log in memory, numbered in order of arrival, and renders it as text on demand.
 */
#include "request_log.h"

namespace sample {

namespace {
// At this size Add drops the oldest 5000 at once, so the vector is not shifted on each call.
const size_t kMaxLines = 50000;
}

void RequestLog::Add(sampletext::LogLine line) {
    std::lock_guard<std::mutex> guard(m_lock);
    line.seq = m_next++;
    // A long demo session must not grow without end; tests clear the log.
    if (m_lines.size() >= kMaxLines) m_lines.erase(m_lines.begin(), m_lines.begin() + kMaxLines / 10);
    m_lines.push_back(std::move(line));
}

std::string RequestLog::Text() const {
    std::lock_guard<std::mutex> guard(m_lock);
    std::string out;
    for (const sampletext::LogLine& line : m_lines) out += sampletext::FormatLogLine(line) + "\n";
    return out;
}

void RequestLog::Clear() {
    std::lock_guard<std::mutex> guard(m_lock);
    // Numbering goes on; m_next is not reset.
    m_lines.clear();
}

}
