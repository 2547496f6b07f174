#include "request_log.h"

namespace sample {

void RequestLog::Add(sampletext::LogLine line) {
    std::lock_guard<std::mutex> guard(m_lock);
    line.seq = m_next++;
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
    m_lines.clear();
}

}
