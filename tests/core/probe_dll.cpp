// An empty library, copied under the names of the libraries whose folder
// the install-folder rule looks for.
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
