// The log of requests the service received, read by tests over the
// control interface. Appended by connection threads under one mutex.
#pragma once
#include "../common/wire_text.h"
#include <mutex>
#include <string>
#include <vector>

namespace sample {

class RequestLog {
public:
    // Appends one entry; gives it the next sequence number.
    void Add(sampletext::LogLine line);
    // All entries, one formatted line each ending in "\n".
    std::string Text() const;
    void Clear();

private:
    mutable std::mutex m_lock;
    std::vector<sampletext::LogLine> m_lines;
    int m_next = 1;
};

}
