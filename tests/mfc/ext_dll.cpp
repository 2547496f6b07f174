// An extension library for the resource-chain tests: it puts itself on the
// chain while loaded.
#include <afxwin.h>

static AFX_EXTENSION_MODULE g_extModule = {};

extern "C" BOOL WINAPI DllMain(HINSTANCE inst, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        if (!AfxInitExtensionModule(g_extModule, inst)) return FALSE;
        new CDynLinkLibrary(g_extModule);
    } else if (reason == DLL_PROCESS_DETACH) {
        AfxTermExtensionModule(g_extModule);
    }
    return TRUE;
}
