/*
 * Appends time-stamped lines to a log file in the install folder. NimbrelLog formats its arguments
 * and passes the text to NimbrelLogText, which fetches the shared CLog4C object and calls Write.
 * Write holds the object's mutex from its first step to its return, so the size check, a possible
 * restart of the file and the output form one step among threads. The file is opened and closed
 * again for each line.
 */
#include "Log4C.h"
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include "NimbrelUtil.h"

namespace {
const size_t kLogPathSize = 1024;
const DWORD kMaxLogSize = 0xA00000;  // 10 MiB; larger files start again

int WriteLine(const char* path, const char* mode, const SYSTEMTIME& t, const char* text) {
    FILE* f = fopen(path, mode);
    if (!f) return 0;
    fprintf(f, "%04d-%02d-%02d %02d:%02d:%02d:%03d TID:0x%x %s\n", t.wYear, t.wMonth, t.wDay,
            t.wHour, t.wMinute, t.wSecond, t.wMilliseconds, (unsigned)GetCurrentThreadId(), text);
    fclose(f);
    return 1;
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

// Returns 0 for text that is filtered out or empty, -2 when a new file cannot be opened and -3
// when an existing one cannot be opened for appending.
int CLog4C::Write(const char* text, int level) {
    if (mutex) WaitForSingleObject(mutex, INFINITE);
    // Placed before the first return so that every way out releases the mutex.
    CAutoSetSignal release(mutex, 1);
    if (level < LOG_LEVEL_MIN || !text || !*text) return 0;

    SYSTEMTIME now;
    GetLocalTime(&now);
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA(logPath, &found);
    if (find == INVALID_HANDLE_VALUE) return WriteLine(logPath, "w", now, text) ? 1 : -2;
    FindClose(find);

    // A file of exactly 10485760 bytes is still appended to; one byte more makes it start again.
    if (found.nFileSizeLow <= kMaxLogSize) return WriteLine(logPath, "a+", now, text) ? 1 : -3;
    if (DeleteFileA(logPath)) return WriteLine(logPath, "w", now, text) ? 1 : -2;
    return 1;  // the old file could not be removed: this line is lost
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
