// Whole-file HTTP downloads through WinINet, with our own time limits, the
// cancel, and the size and MD5 checks made while the bytes arrive.
#pragma once
#include <windows.h>
#include <atomic>
#include <memory>
#include <string>
#include "QuarnNetDef.h"

namespace qn {
// Lets another thread stop transfers: a waiting transfer wakes at once.
class CancelToken {
public:
    CancelToken();
    ~CancelToken();
    CancelToken(const CancelToken&) = delete;
    CancelToken& operator=(const CancelToken&) = delete;
    void Cancel();
    bool IsCancelled() const { return m_cancelled.load(); }
    HANDLE Event() const { return m_event; }

private:
    std::atomic<bool> m_cancelled{false};
    HANDLE m_event;   // manual reset, set by Cancel
};

// Fetches one address. On success `body` holds exactly `expectedSize`
// bytes (from new[]) whose MD5 equals `md5` (hex, any case); on failure it
// is null and `errorText` is a QNInfoTip text.
bool FetchVerified(const std::string& url, const CString& md5, long long expectedSize,
                   std::unique_ptr<char[]>& body, CString& errorText, CancelToken* cancel);

// Cancels the downloads `thread` runs now or starts later (its progress
// wait was given up). Other threads are not affected.
void CancelThreadDownloads(HANDLE thread);
}  // namespace qn
