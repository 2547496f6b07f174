// The module's only log: "log4c.log" in the install folder, one
// time-stamped line per call, from any thread.
#pragma once
#include <windows.h>
#include "Singleton.h"

// Signals a handle when it goes out of scope: kind 0 sets an event, kind 1
// releases a mutex, anything else does nothing.
class CAutoSetSignal {
public:
    CAutoSetSignal(HANDLE handle, int kind) : handle(handle), kind(kind) {}
    virtual ~CAutoSetSignal();
    CAutoSetSignal(const CAutoSetSignal&) = delete;
    CAutoSetSignal& operator=(const CAutoSetSignal&) = delete;

private:
    HANDLE handle;
    int kind;
};

enum { LOG_LEVEL_MIN = 2, LOG_LEVEL_DEFAULT = 3 };

class CLog4C : public SingletonTemplate<CLog4C> {
public:
    CLog4C();
    ~CLog4C() override;

    // Appends one line. 1 written (or dropped after a failed reset),
    // 0 skipped (level below 2 or empty text), -2 create failed, -3 append failed.
    int Write(const char* text, int level);
    const char* GetLogPath() const { return logPath; }

private:
    char* logPath;  // 1024 bytes
    HANDLE mutex;
};

// Formats a line (level 3). Texts from outside go in as "%s" arguments,
// never as the format.
int NimbrelLog(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Writes a text as it stands (level 3).
int NimbrelLogText(const char* text);
