// Code-page conversions, the install folder, thread start and version
// comparison. All are reentrant.
#pragma once
#include <afx.h>
#include <string>

// In place, between the ANSI code page and UTF-8; a failed conversion
// leaves the text empty.
void CStrAnsiToUtf8(CString& text);
void StrUtf8ToAnsi(std::string& text);
void StrAnsiToUtf8(std::string& text);

// The install folder with its trailing backslash: the folder of the loaded
// "Torvane.dll", else of "QuarnNet.dll", else of the host executable; "c:\"
// when no folder can be cut from that path.
CString GetModuleFolder();
// The folder of downloaded component pictures for the running edition
// (under the install folder, without a trailing backslash); empty for
// other products. The library window and the guide share it.
CString GetComponentPicFolder();
// The same rule for one module's path (null: the executable).
CString GetFolderOfModule(HMODULE module);

// Starts a thread through CreateModuleThread and logs the outcome.
// The caller owns the returned handle (null on failure).
HANDLE CreateNamedThread(LPTHREAD_START_ROUTINE proc, void* param, const CString& name);

// Starts a thread that keeps the library holding this code loaded until the
// thread ends, so a host unloading the library meanwhile does not pull the
// code from under it. No exception leaves the thread. The caller owns the
// returned handle (null on failure); threadId may be null.
HANDLE CreateModuleThread(LPTHREAD_START_ROUTINE proc, void* param, DWORD* threadId = nullptr);
// Threads started so and not yet at their end.
int GetLiveModuleThreads();

// 1 when a is newer, 0 when equal, -1 when b is newer. Parts are compared
// as numbers; when the common parts agree the version with more parts wins.
int CompareVersion(const CString& a, const CString& b);
