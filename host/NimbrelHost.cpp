// The sample host: loads Nimbrel.dll, creates the service with its own
// callback and drives it from a small main window.
//
//   NimbrelHost.exe                      main window with the library command
//   NimbrelHost.exe --demo [--screenshot FILE.png] [--delay MS]
//                                        starts the sample service, opens the
//                                        library, saves a screenshot of it
//                                        after MS (6000), hides it and quits
//   NimbrelHost.exe --guide-demo [--screenshot FILE.png] [--click]
//                                        starts the sample service, makes the
//                                        guide request, waits for its tip (exit
//                                        0 when it shows), saves a screenshot
//                                        of the tip; --click also clicks the
//                                        tip's text and waits for the library;
//                                        --unload frees the module with the tip
//                                        on show (then --click clicks it and
//                                        waits for the tip and the module to go)
//   NimbrelHost.exe --selftest [--fail-ext-init]
//                                        load, create, delete, unload; report
//                                        and exit (0 when all went as expected)
#include <afxmfctest.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <gdiplus.h>
#include "HostCallback.h"
#include "HostSettings.h"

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

// The main window: commands for the library and the guide, and the list of
// what has been applied. F9 hides and F10 shows the library also while it
// runs (the main window is disabled then, hot keys still arrive).
struct HostApp {
    INimbrelService* service = nullptr;
    CHostCallback* callback = nullptr;
    HWND main = nullptr;
    HWND appliedList = nullptr;
    HWND status = nullptr;
    // Demo: open the library at once, save a screenshot, park and quit.
    bool demo = false;
    std::string screenshot;
    int screenshotDelayMs = 6000;
    // Guide demo: make the guide request and wait for its tip.
    bool guideDemo = false;
    bool guideClick = false;
    bool guideUnload = false;
    int guideTicks = 0;
    int guidePhase = 0;  // 0 waiting for the tip, 1 clicked, 2 clicked after the unload
    HMODULE module = nullptr;  // null once the host has freed it
    int exitCode = 0;
};
HostApp g_app;

enum {
    kHideCommand = 1002,
    kShowCommand = 1003,
    kGuideCommand = 1004,
    kAppliedList = 1100,
    kHotKeyHide = 1,
    kHotKeyShow = 2,
    kDemoTimer = 7001,
    kGuideTimer = 7002,
};

void SetStatus(const char* text) {
    if (g_app.status) SetWindowTextA(g_app.status, text);
}

void OnAppliedChange(const std::string& name, bool shown) {
    if (!g_app.appliedList) return;
    int index = (int)SendMessageA(g_app.appliedList, LB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)name.c_str());
    if (index == LB_ERR)
        index = (int)SendMessageA(g_app.appliedList, LB_ADDSTRING, 0, (LPARAM)name.c_str());
    SendMessageA(g_app.appliedList, LB_SETCURSEL, index, 0);
    std::string text = (shown ? "已定位：" : "已应用：") + name;
    SetStatus(text.c_str());
}

void OpenLibrary() {
    if (!g_app.service) return;
    SetStatus("构件库已打开");
    bool closed = g_app.service->OpenLibrary();
    SetStatus(closed ? "构件库已关闭" : "构件库已隐藏（F10 显示）");
}

void ShowLibrary(bool show) {
    if (!g_app.service) return;
    bool closed = g_app.service->ShowLibrary(show);
    if (show) SetStatus(closed ? "构件库已关闭" : "构件库已隐藏（F10 显示）");
}

// The window of the running library, if any: the last active popup of the
// main window while the library runs modally.
HWND LibraryWindow() {
    HWND popup = GetLastActivePopup(g_app.main);
    char cls[64] = {0};
    GetClassNameA(popup, cls, sizeof cls);
    // Not the progress wait of a library that is still loading.
    if (!strcmp(cls, "QuarnNetProgress")) return nullptr;
    return popup != g_app.main && IsWindowVisible(popup) ? popup : nullptr;
}

bool SaveScreenshot(HWND wnd, const std::string& path) {
    RECT r;
    if (wnd) GetWindowRect(wnd, &r);
    else SetRect(&r, 0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    int w = r.right - r.left, h = r.bottom - r.top;
    if (w <= 0 || h <= 0) return false;
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    HBITMAP bmp = CreateCompatibleBitmap(screen, w, h);
    HGDIOBJ old = SelectObject(mem, bmp);
    BitBlt(mem, 0, 0, w, h, screen, r.left, r.top, SRCCOPY);
    SelectObject(mem, old);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);

    ULONG_PTR token = 0;
    Gdiplus::GdiplusStartupInput input;
    bool ok = false;
    if (Gdiplus::GdiplusStartup(&token, &input, nullptr) == Gdiplus::Ok) {
        Gdiplus::GpBitmap* image = nullptr;
        if (Gdiplus::DllExports::GdipCreateBitmapFromHBITMAP(bmp, nullptr, &image) == Gdiplus::Ok) {
            // The PNG encoder of GDI+.
            const CLSID png = {0x557cf406, 0x1a04, 0x11d3, {0x9a, 0x73, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
            std::wstring wide(path.size() + 1, L'\0');
            int n = MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, &wide[0], (int)wide.size());
            wide.resize(n > 0 ? n - 1 : 0);
            ok = Gdiplus::DllExports::GdipSaveImageToFile(image, wide.c_str(), &png, nullptr) == Gdiplus::Ok;
            Gdiplus::DllExports::GdipDisposeImage(image);
        }
        Gdiplus::GdiplusShutdown(token);
    }
    DeleteObject(bmp);
    return ok;
}

void RequestGuideTip() {
    if (!g_app.service) return;
    g_app.service->ShowGuideTip(HostSetting("GuideBig", "梁"), HostSetting("GuideSmall", "框架梁"),
                                HostSetting("GuideTitle", ""), 0);
    SetStatus("已请求工程助手提示");
}

// The guide's tip: a visible popup of the network library's tip manager.
HWND FindGuideTip() {
    struct Search {
        HWND found = nullptr;
    } search;
    EnumWindows(
        [](HWND h, LPARAM lp) -> BOOL {
            DWORD pid = 0;
            GetWindowThreadProcessId(h, &pid);
            char cls[64] = {0};
            GetClassNameA(h, cls, sizeof cls);
            if (pid == GetCurrentProcessId() && IsWindowVisible(h) && !strcmp(cls, "QuarnNetTip")) {
                reinterpret_cast<Search*>(lp)->found = h;
                return FALSE;
            }
            return TRUE;
        },
        (LPARAM)&search);
    return search.found;
}

// One tick of the guide demo (every 100 ms): first the tip, then, with
// --click, the library that a click on the tip's text opens.
void GuideDemoTick(HWND main) {
    const int limitTicks = 300;
    auto finish = [main](int code) {
        g_app.exitCode = code;
        KillTimer(main, kGuideTimer);
        PostMessageA(main, WM_CLOSE, 0, 0);
    };
    if (++g_app.guideTicks > limitTicks) {
        printf("demo: %s\n", g_app.guidePhase == 2   ? "the tip or the module stayed after the click"
                              : g_app.guidePhase ? "the library did not open"
                                                 : "no guide tip");
        finish(9);
        return;
    }
    if (g_app.guidePhase == 0) {
        HWND tip = FindGuideTip();
        if (!tip) return;
        printf("demo: guide tip shown\n");
        if (!g_app.screenshot.empty()) {
            Sleep(500);  // its pictures arrive in the background
            RedrawWindow(tip, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
            bool ok = SaveScreenshot(tip, g_app.screenshot);
            printf("demo: screenshot %s %s\n", g_app.screenshot.c_str(), ok ? "saved" : "failed");
        }
        if (g_app.guideUnload) {
            // A host unloading its plug-in while the tip is still on show.
            delete g_app.service;
            g_app.service = nullptr;
            FreeLibrary(g_app.module);
            g_app.module = nullptr;
            printf("demo: module freed with the tip on show\n");
        }
        if (!g_app.guideClick) {
            finish(0);
            return;
        }
        // The tip's text lies below its title, above the pictures.
        LPARAM at = MAKELPARAM(40, 40);
        PostMessageA(tip, WM_LBUTTONDOWN, MK_LBUTTON, at);
        PostMessageA(tip, WM_LBUTTONUP, 0, at);
        g_app.guidePhase = g_app.guideUnload ? 2 : 1;
        return;
    }
    if (g_app.guidePhase == 2) {
        // The click finds no service; the tip ends, and with it the last
        // hold on the module.
        if (!FindGuideTip() && !GetModuleHandleA(kModuleName)) {
            printf("demo: the tip ended and the module went\n");
            finish(0);
        }
        return;
    }
    // The library runs modally inside the click; this timer still ticks.
    if (LibraryWindow()) {
        printf("demo: the tip opened the library\n");
        KillTimer(main, kGuideTimer);
        // Hides the library from inside its modal run, as a host does.
        ShowLibrary(false);
        finish(0);
    }
}

LRESULT CALLBACK MainWndProc(HWND hWnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_COMMAND:
        switch (LOWORD(wp)) {
        case kOpenCommand: OpenLibrary(); break;
        case kHideCommand: ShowLibrary(false); break;
        case kShowCommand: ShowLibrary(true); break;
        case kGuideCommand: RequestGuideTip(); break;
        }
        return 0;
    case WM_HOTKEY:
        if (wp == kHotKeyHide) ShowLibrary(false);
        else if (wp == kHotKeyShow) ShowLibrary(true);
        return 0;
    case WM_TIMER:
        if (wp == kGuideTimer) GuideDemoTick(hWnd);
        if (wp == kDemoTimer) {
            KillTimer(hWnd, kDemoTimer);
            HWND lib = LibraryWindow();
            if (lib) {
                char cls[64] = {0}, title[128] = {0};
                GetClassNameA(lib, cls, sizeof cls);
                GetWindowTextA(lib, title, sizeof title);
                RECT r;
                GetWindowRect(lib, &r);
                printf("demo: top window %s \"%s\" %ld,%ld-%ld,%ld\n", cls, title, r.left, r.top, r.right, r.bottom);
            }
            if (!g_app.screenshot.empty()) {
                bool ok = SaveScreenshot(lib, g_app.screenshot);
                printf("demo: screenshot %s %s\n", g_app.screenshot.c_str(), ok ? "saved" : "failed");
            }
            printf("demo: library window %s\n", lib ? "shown" : "not shown");
            // Hides the library from inside its modal run, as a host does.
            ShowLibrary(false);
            PostMessageA(hWnd, WM_CLOSE, 0, 0);
        }
        return 0;
    case WM_USER + 2:  // guide demo start
        SetTimer(hWnd, kGuideTimer, 100, nullptr);
        RequestGuideTip();
        return 0;
    case WM_USER + 1:  // demo start
        SetTimer(hWnd, kDemoTimer, g_app.screenshotDelayMs, nullptr);
        OpenLibrary();
        return 0;
    case WM_DESTROY:
        UnregisterHotKey(hWnd, kHotKeyHide);
        UnregisterHotKey(hWnd, kHotKeyShow);
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(hWnd, msg, wp, lp);
}

// The demo's component service: NimbrelSampleService.exe beside the host on
// a free port, ended with the host. The module is pointed at it through
// QuarnNet's setting.
HANDLE StartSampleService() {
    std::string folder = HostFolder();
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    char portFile[MAX_PATH];
    snprintf(portFile, sizeof portFile, "%snimbrel_demo_port_%lu.txt", temp, GetCurrentProcessId());
    DeleteFileA(portFile);
    char cmd[2 * MAX_PATH + 100];
    snprintf(cmd, sizeof cmd, "\"%sNimbrelSampleService.exe\" --port-file \"%s\" --parent-pid %lu", folder.c_str(),
             portFile, GetCurrentProcessId());
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessA(nullptr, cmd, nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &si, &pi)) {
        printf("demo: NimbrelSampleService.exe could not start (error %lu)\n", GetLastError());
        return nullptr;
    }
    CloseHandle(pi.hThread);
    for (int i = 0; i < 300; ++i) {
        if (FILE* f = fopen(portFile, "r")) {
            int port = 0;
            int n = fscanf(f, "%d", &port);
            fclose(f);
            if (n == 1 && port > 0) {
                char base[64];
                snprintf(base, sizeof base, "http://127.0.0.1:%d/vornapp/", port);
                SetEnvironmentVariableA("QUARNNET_SERVICE_BASE", base);
                printf("demo: sample service at %s\n", base);
                DeleteFileA(portFile);
                return pi.hProcess;
            }
        }
        if (WaitForSingleObject(pi.hProcess, 50) == WAIT_OBJECT_0) break;
    }
    printf("demo: the sample service did not report its port\n");
    TerminateProcess(pi.hProcess, 1);
    CloseHandle(pi.hProcess);
    return nullptr;
}

HWND AddButton(HWND parent, const char* text, int id, int x, int y, int w, HINSTANCE instance) {
    return CreateWindowA("BUTTON", text, WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, x, y, w, 30, parent,
                         (HMENU)(INT_PTR)id, instance, nullptr);
}

int RunWindow(HINSTANCE instance) {
    HANDLE serviceProcess = nullptr;
    if (g_app.demo || g_app.guideDemo) {
        serviceProcess = StartSampleService();
        if (!serviceProcess) return 5;
    }
    LoadedModule m;
    if (!LoadModule(m) || !m.create) {
        MessageBoxA(nullptr, "Nimbrel.dll 无法加载。", "Nimbrel", MB_OK | MB_ICONERROR);
        return 2;
    }
    CHostCallback callback;
    callback.onChange = OnAppliedChange;
    g_app.callback = &callback;
    g_app.service = m.create(&callback);
    g_app.module = m.handle;

    WNDCLASSA wc = {};
    wc.lpfnWndProc = MainWndProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = (HBRUSH)(COLOR_BTNFACE + 1);
    wc.lpszClassName = "NimbrelHostMain";
    RegisterClassA(&wc);
    HWND main = CreateWindowA(wc.lpszClassName, "Nimbrel 示例宿主", WS_OVERLAPPEDWINDOW, 0, 0, 1280, 880,
                              nullptr, nullptr, instance, nullptr);
    g_app.main = main;
    AddButton(main, "打开构件库", kOpenCommand, 20, 20, 120, instance);
    AddButton(main, "隐藏构件库 (F9)", kHideCommand, 150, 20, 140, instance);
    AddButton(main, "显示构件库 (F10)", kShowCommand, 300, 20, 140, instance);
    AddButton(main, "工程助手提示", kGuideCommand, 450, 20, 140, instance);
    CreateWindowA("STATIC", "已应用的构件：", WS_CHILD | WS_VISIBLE, 20, 64, 200, 20, main, nullptr, instance, nullptr);
    g_app.appliedList = CreateWindowExA(WS_EX_CLIENTEDGE, "LISTBOX", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_NOTIFY,
                                        20, 86, 580, 190, main, (HMENU)(INT_PTR)kAppliedList, instance, nullptr);
    g_app.status = CreateWindowA("STATIC", "", WS_CHILD | WS_VISIBLE, 20, 286, 580, 20, main, nullptr, instance, nullptr);
    RegisterHotKey(main, kHotKeyHide, 0, VK_F9);
    RegisterHotKey(main, kHotKeyShow, 0, VK_F10);
    ShowWindow(main, SW_SHOW);
    UpdateWindow(main);
    if (g_app.demo) {
        // The cursor stays off the library, so no hover preview covers it.
        SetCursorPos(GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1);
        PostMessageA(main, WM_USER + 1, 0, 0);
    } else if (g_app.guideDemo) {
        PostMessageA(main, WM_USER + 2, 0, 0);
    }

    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    delete g_app.service;
    g_app.service = nullptr;
    g_app.callback = nullptr;
    if (g_app.module) FreeLibrary(g_app.module);
    if (serviceProcess) {
        TerminateProcess(serviceProcess, 0);
        CloseHandle(serviceProcess);
    }
    return g_app.exitCode;
}
}

int main(int argc, char** argv) {
    bool selfTest = false, failInit = false;
    for (int i = 1; i < argc; ++i) {
        if (!strcmp(argv[i], "--selftest")) selfTest = true;
        else if (!strcmp(argv[i], "--fail-ext-init")) failInit = true;
        else if (!strcmp(argv[i], "--demo")) g_app.demo = true;
        else if (!strcmp(argv[i], "--guide-demo")) g_app.guideDemo = true;
        else if (!strcmp(argv[i], "--click")) g_app.guideClick = true;
        else if (!strcmp(argv[i], "--unload")) g_app.guideUnload = true;
        else if (!strcmp(argv[i], "--screenshot") && i + 1 < argc) g_app.screenshot = argv[++i];
        else if (!strcmp(argv[i], "--delay") && i + 1 < argc) g_app.screenshotDelayMs = atoi(argv[++i]);
    }
    int rc = selfTest ? SelfTest(failInit) : RunWindow(GetModuleHandleA(nullptr));
    fflush(stdout);
    return rc;
}
