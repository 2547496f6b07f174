#include "Log4C.h"
#include <io.h>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include "NimbrelUtil.h"

namespace {
const size_t kLogPathSize = 1024;
const long long kMaxLogSize = 0xA00000;  // 10 MiB; larger files start again

// Callers log between a failing call and reading its error code: the
// thread's last error (which is also the socket error) and errno stay as
// they were found.
class LastErrorKeeper {
public:
    LastErrorKeeper() : m_error(GetLastError()), m_errno(errno) {}
    ~LastErrorKeeper() {
        errno = m_errno;
        SetLastError(m_error);
    }
    LastErrorKeeper(const LastErrorKeeper&) = delete;
    LastErrorKeeper& operator=(const LastErrorKeeper&) = delete;

private:
    DWORD m_error;
    int m_errno;
};

// Text mode, as the file has always been written: each line ends in CR LF.
void WriteLine(FILE* f, const SYSTEMTIME& t, const char* text) {
    fprintf(f, "%04d-%02d-%02d %02d:%02d:%02d:%03d TID:0x%x %s\n", t.wYear, t.wMonth, t.wDay,
            t.wHour, t.wMinute, t.wSecond, t.wMilliseconds, (unsigned)GetCurrentThreadId(), text);
    fclose(f);
}
}

// Kind 0 signals an event and kind 1 releases a mutex; a null handle is ignored.
CAutoSetSignal::~CAutoSetSignal() {
    if (!handle) return;
    if (kind == 0) SetEvent(handle);
    else if (kind == 1) ReleaseMutex(handle);
}

CLog4C::CLog4C() : logPath(new char[kLogPathSize]), mutex(nullptr) {
    CString folder = GetModuleFolder();
    // The folder already ends in a backslash, so the format adds no separator.
    snprintf(logPath, kLogPathSize, "%s%s", folder.GetString(), "log4c.log");
    mutex = CreateMutexA(nullptr, FALSE, nullptr);
}

CLog4C::~CLog4C() {
    delete[] logPath;
    logPath = nullptr;
    if (mutex) CloseHandle(mutex);
    mutex = nullptr;
}

int CLog4C::Write(const char* text, int level) {
    LastErrorKeeper keepError;  // restored after the mutex is released
    if (mutex) WaitForSingleObject(mutex, INFINITE);
    CAutoSetSignal release(mutex, 1);
    if (level < LOG_LEVEL_MIN || !text || !*text) return 0;

    SYSTEMTIME now;
    GetLocalTime(&now);
    // One open per line; the size comes from the open file, so the folder
    // is not searched as well.
    FILE* f = fopen(logPath, "a+");
    if (!f) return GetFileAttributesA(logPath) == INVALID_FILE_ATTRIBUTES ? -2 : -3;
    if (_filelengthi64(_fileno(f)) <= kMaxLogSize) {
        WriteLine(f, now, text);
        return 1;
    }
    fclose(f);
    if (!DeleteFileA(logPath)) return 1;  // the old file could not be removed: this line is lost
    f = fopen(logPath, "w");
    if (!f) return -2;
    WriteLine(f, now, text);
    return 1;
}

int NimbrelLogText(const char* text) {
    try {
        CLog4C* log = CLog4C::GetInstance();
        return log ? log->Write(text, LOG_LEVEL_DEFAULT) : 0;
    } catch (...) {
        return 0;
    }
}

int NimbrelLog(const char* fmt, ...) {
    char buf[4096];
    va_list ap;
    va_start(ap, fmt);
    int n = vsnprintf(buf, sizeof(buf), fmt, ap);
    va_end(ap);
    if (n < 0) return 0;
    if ((size_t)n < sizeof(buf)) return NimbrelLogText(buf);
    // The count excludes the terminator: 4095 characters still fit the stack buffer, while 4096
    // come here and need 4097 bytes.
    std::string big((size_t)n + 1, '\0');
    // The first formatting pass used up the argument list, so it has to be started again.
    va_start(ap, fmt);
    vsnprintf(&big[0], big.size(), fmt, ap);
    va_end(ap);
    big.resize((size_t)n);
    return NimbrelLogText(big.c_str());
}
