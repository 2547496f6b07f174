// Holds the Wine desktop for a whole test session.
//
// The desktop process (explorer.exe /desktop) is started by the first
// program that needs a window, and Wine hands it that program's standard
// error. It lives until a second after the desktop's last other user has
// gone. Were a test to start it, the test's output pipe would stay open
// while any other test still had windows, and CTest, reading that pipe,
// would see the finished test "hang" up to its time limit. The session
// starts this program first, with its output going nowhere: it brings the
// desktop up, stays one of its users, and is ended with the session.
//
//   nimbrel_desktop_keeper.exe <ready file>
// The ready file is written once the desktop is up.
#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR cmdLine, int) {
    if (!GetDesktopWindow()) return 1;
    // A message-only window: a user of the desktop that no enumeration of
    // top-level windows, and no broadcast, ever sees.
    HWND keeper = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    if (!keeper) return 1;
    if (cmdLine && *cmdLine) {
        HANDLE ready = CreateFileW(cmdLine, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        if (ready != INVALID_HANDLE_VALUE) CloseHandle(ready);
    }
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
    return 0;
}
