// Background picture downloads: up to one thread per picture of a page,
// each picture written to a temporary file and renamed into place.
#include "http_client.h"
#include <deque>
#include <mutex>
#include <set>
#include <vector>
#include <cstring>
#include "CloudPicMng.h"
#include "internal.h"

namespace {
// A page shows 20 pictures: most of them are fetched at once.
const int kMaxWorkers = 16;
// Counted in bytes of the ANSI code page, so a name made of two-byte characters holds at most 100
// of them.
const int kMaxNameBytes = 200;

// One picture to fetch, held by value because a worker reads it after GetPic has returned.
struct PicJob {
    std::string name;
    CString md5;
    std::vector<std::string> urls;
    long long size;
    UINT msg;
    HWND wnd;
};

bool IsSeparator(const std::string& s, size_t i) { return s[i] == '\\' || s[i] == '/'; }

std::string JoinPath(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    char last = folder.back();
    // A trail byte may equal '\', so look at the last whole character.
    size_t i = 0, lastStart = 0;
    // Steps by whole characters, so lastStart ends on the first byte of the last one. Where 0x81
    // is a lead byte, a folder ending in 0x81 0x5C gives size - 2, and a separator is still added.
    while (i < folder.size()) {
        lastStart = i;
        i += (IsDBCSLeadByteEx(CP_ACP, (BYTE)folder[i]) && i + 1 < folder.size()) ? 2 : 1;
    }
    bool endsWithSep = lastStart == folder.size() - 1 && (last == '\\' || last == '/');
    return endsWithSep ? folder + name : folder + "\\" + name;
}

// For C:\a\b this creates C:\a and then C:\a\b, leaving out the drive root. Results are ignored
// because a level that already exists also makes CreateDirectoryA fail.
void CreateFolderChain(const std::string& folder) {
    for (size_t i = 0; i < folder.size(); ++i) {
        if (IsDBCSLeadByteEx(CP_ACP, (BYTE)folder[i]) && i + 1 < folder.size()) {
            ++i;
            continue;
        }
        if (IsSeparator(folder, i) && i > 0 && folder[i - 1] != ':') CreateDirectoryA(folder.substr(0, i).c_str(), nullptr);
    }
    CreateDirectoryA(folder.c_str(), nullptr);
}

// Returns -1 for a missing path or a directory, which keeps both apart from an empty file, whose
// size is 0.
long long FileSize(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA fad;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &fad)) return -1;
    if (fad.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return -1;
    return ((long long)fad.nFileSizeHigh << 32) | fad.nFileSizeLow;
}

bool WriteFileAtomically(const std::string& path, const char* bytes, size_t size) {
    static std::atomic<unsigned> counter{0};
    char suffix[64];
    snprintf(suffix, sizeof suffix, ".%lu.%u.tmp", GetCurrentThreadId(), ++counter);
    std::string tmp = path + suffix;
    HANDLE h = CreateFileA(tmp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    bool ok = size == 0 || (WriteFile(h, bytes, (DWORD)size, &written, nullptr) && written == size);
    CloseHandle(h);
    if (ok) ok = MoveFileExA(tmp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
    if (!ok) DeleteFileA(tmp.c_str());
    return ok;
}

// Expects the part of a name before its first dot, since Windows takes NUL.txt for the device as
// well. The copy is trimmed and upper-cased, so "nul " matches too.
bool IsDeviceName(std::string base) {
    while (!base.empty() && (base.back() == ' ')) base.pop_back();
    for (char& c : base) c = (char)toupper((unsigned char)c);
    static const char* const fixed[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$", "CLOCK$"};
    for (const char* d : fixed)
        if (base == d) return true;
    return base.size() == 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0) && base[3] >= '0' &&
           base[3] <= '9';
}
}  // namespace

struct QNPicMngState {
    CString folder;
    bool synchronous = false;
    std::mutex mutex;
    std::deque<PicJob> queue;
    std::set<std::string> pending;   // names queued or being fetched
    std::vector<HANDLE> threads;
    int running = 0;
    int starting = 0;   // started, no picture taken yet
    bool cancelled = false;
    qn::CancelToken cancel;

    // Fetches one picture; returns whether it is now in place.
    bool Fetch(const PicJob& job, const std::string& path) {
        std::unique_ptr<char[]> body;
        CString error;
        for (const std::string& url : job.urls) {
            if (cancel.IsCancelled()) return false;
            if (qn::FetchVerified(url, job.md5, job.size, body, error, &cancel))
                return !cancel.IsCancelled() && WriteFileAtomically(path, body.get(), (size_t)job.size);
        }
        return false;
    }

    // One more worker while pictures wait and the cap allows; under the
    // lock, so that CancelAllThread finds every handle.
    bool StartWorkerLocked() {
        if (cancelled || queue.empty() || running >= kMaxWorkers) return false;
        HANDLE h = CreateThread(nullptr, 0, ThreadProc, this, 0, nullptr);
        if (!h) return false;
        ++running;
        ++starting;
        threads.push_back(h);
        return true;
    }

    void Run() {
        bool fresh = true;
        for (;;) {
            PicJob job;
            {
                std::lock_guard<std::mutex> lock(mutex);
                if (fresh) --starting;
                fresh = false;
                if (cancelled || queue.empty()) {
                    --running;
                    return;
                }
                job = queue.front();
                queue.pop_front();
                // A new worker starts the next one: the caller (a window
                // filling its page) starts only the first, and each start
                // overlaps the downloads already running.
                if (starting == 0) StartWorkerLocked();
            }
            std::string path = JoinPath(folder.GetString(), job.name);
            bool ok = Fetch(job, path);
            {
                std::lock_guard<std::mutex> lock(mutex);
                pending.erase(job.name);
                if (cancelled) ok = false;
            }
            // CancelAllThread joins this thread, so nothing is sent after it.
            if (ok && job.wnd && IsWindow(job.wnd)) {
                CString full(path.c_str());
                SendMessageA(job.wnd, job.msg, 0, reinterpret_cast<LPARAM>(&full));
            }
        }
    }

    static DWORD WINAPI ThreadProc(LPVOID p) {
        static_cast<QNPicMngState*>(p)->Run();
        return 0;
    }
};

CCloudPicMng::CCloudPicMng(bool synchronous, const CString& folder) : m_state(new QNPicMngState) {
    m_state->folder = folder;
    m_state->synchronous = synchronous;
    if (!folder.IsEmpty()) CreateFolderChain(folder.GetString());
}

CCloudPicMng::~CCloudPicMng() {
    // The workers use m_state, so they must have ended before it is deleted.
    CancelAllThread();
    delete m_state;
}

const CString& CCloudPicMng::GetFolder() const { return m_state->folder; }

// Accepts only a name that stays inside the folder: no separators, drive colons, wildcards,
// control characters or embedded zero. Two-byte characters are skipped whole, as their second byte
// may equal '\' or '|'.
bool CCloudPicMng::IsPlainFileName(const CString& name) {
    std::string s(name.GetString(), (size_t)name.GetLength());
    if (s.empty() || s.size() > (size_t)kMaxNameBytes || strlen(s.c_str()) != s.size()) return false;
    for (size_t i = 0; i < s.size(); ++i) {
        BYTE c = (BYTE)s[i];
        if (IsDBCSLeadByteEx(CP_ACP, c)) {
            if (i + 1 >= s.size()) return false;   // a lone lead byte
            ++i;
            continue;
        }
        if (c < 0x20 || c == 0x7F || strchr("\\/:*?\"<>|", (char)c)) return false;
    }
    if (s.find("..") != std::string::npos || s == ".") return false;
    if (s.back() == '.' || s.back() == ' ') return false;   // Windows would drop them
    return !IsDeviceName(s.substr(0, s.find('.')));
}

CString CCloudPicMng::GetPic(const CString& fileName, const CString& md5, const std::vector<std::string>& urls,
                             long long size, UINT msg, HWND wnd) {
    if (!IsPlainFileName(fileName) || m_state->folder.IsEmpty()) return CString();
    std::string name = fileName.GetString();
    std::string path = JoinPath(m_state->folder.GetString(), name);
    if (path.size() + 32 >= MAX_PATH) return CString();   // room for the temporary suffix
    long long have = FileSize(path);
    if (have >= 0 && (size <= 0 || have == size)) return CString(path.c_str());

    PicJob job{name, md5, urls, size, msg, wnd};
    if (m_state->synchronous) {
        {
            std::lock_guard<std::mutex> lock(m_state->mutex);
            if (m_state->cancelled) return CString();
        }
        return m_state->Fetch(job, path) ? CString(path.c_str()) : CString();
    }
    std::lock_guard<std::mutex> lock(m_state->mutex);
    if (m_state->cancelled || m_state->pending.count(name)) return CString();
    m_state->pending.insert(name);
    m_state->queue.push_back(job);
    // Unless a worker is starting already (it starts the next one).
    if (m_state->starting == 0 && !m_state->StartWorkerLocked() && m_state->running == 0) {
        m_state->queue.pop_back();
        m_state->pending.erase(name);
    }
    return CString();
}

void CCloudPicMng::CancelAllThread() {
    std::vector<HANDLE> threads;
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->cancelled = true;
        m_state->queue.clear();
        threads.swap(m_state->threads);
    }
    m_state->cancel.Cancel();
    for (HANDLE h : threads) {
        // A worker may be sending its message to a window of this thread:
        // take sent messages while waiting, or the two would wait on each other.
        // A send already seen by an earlier look at the queue counts too.
        for (;;) {
            DWORD r = MsgWaitForMultipleObjectsEx(1, &h, INFINITE, QS_SENDMESSAGE, MWMO_INPUTAVAILABLE);
            if (r != WAIT_OBJECT_0 + 1) break;
            MSG msg;
            PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
        }
        CloseHandle(h);
    }
}
