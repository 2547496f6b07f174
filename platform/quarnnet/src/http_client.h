// Plain HTTP GET over Winsock with our own time-outs, and the MD5 check.
#pragma once
#include <winsock2.h>
#include <atomic>
#include <mutex>
#include <string>
#include <vector>
#include "QuarnNetDef.h"

namespace qn {
// Lets another thread stop transfers: they end within a time slice.
class CancelToken {
public:
    void Cancel();
    bool IsCancelled() const { return m_cancelled.load(); }
    void Add(SOCKET s);
    void Remove(SOCKET s);

private:
    std::atomic<bool> m_cancelled{false};
    std::mutex m_mutex;
    std::vector<SOCKET> m_sockets;
};

// Fetches one address into `body`, which must come out exactly
// `expectedSize` bytes long. On failure `errorText` is a QNInfoTip text.
bool HttpGet(const std::string& url, long long expectedSize, std::string& body, CString& errorText,
             CancelToken* cancel);
// Lower-case hex MD5 through the system's crypto provider.
bool Md5Hex(const std::string& data, std::string& hex);
// HttpGet and the MD5 comparison (hex, any case).
bool FetchVerified(const std::string& url, const CString& md5, long long expectedSize, std::string& body,
                   CString& errorText, CancelToken* cancel);
}  // namespace qn
