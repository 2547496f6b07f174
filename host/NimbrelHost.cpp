// The sample host: loads Nimbrel.dll, creates the service with its own
// callback and drives it from a small main window.
//
//   NimbrelHost.exe                      main window with the library command
//   NimbrelHost.exe --selftest [--fail-ext-init]
//                                        load, create, delete, unload; report
//                                        and exit (0 when all went as expected)
#include <afxmfctest.h>
#include <cstdio>
#include <cstring>
#include "HostCallback.h"

namespace {
typedef INimbrelService* (*CreateServiceFn)(GenericType*);

const char kModuleName[] = "Nimbrel.dll";
const int kOpenCommand = 1001;

struct LoadedModule {
    HMODULE handle = nullptr;
    CreateServiceFn create = nullptr;
};

bool LoadModule(LoadedModule& m) {
    m.handle = LoadLibraryA(kModuleName);
    if (!m.handle) return false;
    m.create = reinterpret_cast<CreateServiceFn>(GetProcAddress(m.handle, "CreateNimbrelService"));
    return true;
}

int SelfTest(bool failExtensionInit) {
    if (failExtensionInit) MfcTest_FailExtensionInit(TRUE);
    int chainBefore = MfcTest_DynLinkLibraryCount();
    LoadedModule m;
    bool loaded = LoadModule(m);
    if (failExtensionInit) {
        bool clean = !loaded && !GetModuleHandleA(kModuleName) && MfcTest_DynLinkLibraryCount() == chainBefore;
        printf("selftest: load with a failing extension init %s\n", clean ? "refused cleanly" : "went wrong");
        if (loaded) FreeLibrary(m.handle);
        return clean ? 0 : 8;
    }
    if (!loaded) {
        printf("selftest: LoadLibrary(%s) failed, error %lu\n", kModuleName, GetLastError());
        return 2;
    }
    char path[MAX_PATH] = {0};
    GetModuleFileNameA(m.handle, path, MAX_PATH - 1);
    printf("selftest: loaded %s\n", path);
    if (MfcTest_DynLinkLibraryCount() != chainBefore + 1) {
        printf("selftest: the module did not join the resource chain\n");
        return 7;
    }
    if (!m.create) {
        printf("selftest: CreateNimbrelService is not exported\n");
        return 3;
    }
    CHostCallback callback;
    INimbrelService* service = m.create(&callback);
    if (!service) {
        printf("selftest: CreateNimbrelService returned null\n");
        return 4;
    }
    printf("selftest: service created\n");
    delete service;
    FreeLibrary(m.handle);
    if (GetModuleHandleA(kModuleName)) {
        printf("selftest: the module is still loaded after FreeLibrary\n");
        return 6;
    }
    if (MfcTest_DynLinkLibraryCount() != chainBefore) {
        printf("selftest: the module stayed on the resource chain\n");
        return 7;
    }
    printf("selftest: module unloaded\n");
    return 0;
}

INimbrelService* g_service = nullptr;

LRESULT CALLBACK MainWndProc(HWND hWnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_COMMAND:
        if (LOWORD(wp) == kOpenCommand && g_service && !g_service->OpenLibrary())
            MessageBoxA(hWnd, "构件库暂不可用。", "Nimbrel", MB_OK | MB_ICONINFORMATION);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(hWnd, msg, wp, lp);
}

int RunWindow(HINSTANCE instance) {
    LoadedModule m;
    if (!LoadModule(m) || !m.create) {
        MessageBoxA(nullptr, "Nimbrel.dll 无法加载。", "Nimbrel", MB_OK | MB_ICONERROR);
        return 2;
    }
    CHostCallback callback;
    g_service = m.create(&callback);

    WNDCLASSA wc = {};
    wc.lpfnWndProc = MainWndProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
    wc.lpszClassName = "NimbrelHostMain";
    RegisterClassA(&wc);
    HWND main = CreateWindowA(wc.lpszClassName, "Nimbrel 示例宿主", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                              CW_USEDEFAULT, 480, 240, nullptr, nullptr, instance, nullptr);
    CreateWindowA("BUTTON", "打开构件库", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 20, 20, 140, 32, main,
                  (HMENU)(INT_PTR)kOpenCommand, instance, nullptr);
    ShowWindow(main, SW_SHOW);
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    delete g_service;
    g_service = nullptr;
    FreeLibrary(m.handle);
    return 0;
}
}

int main(int argc, char** argv) {
    bool selfTest = false, failInit = false;
    for (int i = 1; i < argc; ++i) {
        if (!strcmp(argv[i], "--selftest")) selfTest = true;
        else if (!strcmp(argv[i], "--fail-ext-init")) failInit = true;
    }
    int rc = selfTest ? SelfTest(failInit) : RunWindow(GetModuleHandleA(nullptr));
    fflush(stdout);
    return rc;
}
