// Process-wide module state: the current resource handle, the application
// object and the chain of extension libraries.
#include "afx.h"
#include "afxmfctest.h"
#include "afxwin.h"

namespace {
// Keeps the resource module, the application object and a linked list of extension libraries, and
// answers resource lookups from them. Creating a CDynLinkLibrary appends it to the list, and
// AfxTermExtensionModule unlinks and deletes the libraries of a module. AfxFindResourceHandle
// tries the current resource module, then the list in order, then the executable.
CRITICAL_SECTION g_lock;
struct LockInit {
    LockInit() { InitializeCriticalSection(&g_lock); }
} g_lockInit;

struct Guard {
    Guard() { EnterCriticalSection(&g_lock); }
    ~Guard() { LeaveCriticalSection(&g_lock); }
};

HINSTANCE g_resource = nullptr;
// Kept apart from the handle so that a null handle, once set, is returned as null instead of
// falling back to the executable.
bool g_resourceSet = false;
CWinApp* g_app = nullptr;
CDynLinkLibrary* g_firstDll = nullptr;
BOOL g_failExtensionInit = FALSE;
}

HINSTANCE AFXAPI AfxGetResourceHandle() {
    Guard g;
    return g_resourceSet ? g_resource : GetModuleHandleA(nullptr);
}

void AFXAPI AfxSetResourceHandle(HINSTANCE hResource) {
    Guard g;
    g_resource = hResource;
    g_resourceSet = true;
}

HINSTANCE AFXAPI AfxGetInstanceHandle() {
    Guard g;
    return g_app && g_app->m_hInstance ? g_app->m_hInstance : GetModuleHandleA(nullptr);
}

CWinApp* AFXAPI AfxGetApp() {
    Guard g;
    return g_app;
}

HINSTANCE AFXAPI AfxFindResourceHandle(LPCSTR name, LPCSTR type) {
    // A null current handle is skipped rather than passed on, because FindResource takes null to
    // mean the executable, which is tried last.
    HINSTANCE current = AfxGetResourceHandle();
    if (current && FindResourceA(current, name, type)) return current;
    Guard g;
    for (CDynLinkLibrary* dll = g_firstDll; dll; dll = dll->m_pNextDLL) {
        // A library may name a separate resource module; without one its own module is searched.
        HMODULE h = dll->m_hResource ? dll->m_hResource : dll->m_hModule;
        if (h && FindResourceA(h, name, type)) return h;
    }
    HMODULE exe = GetModuleHandleA(nullptr);
    if (FindResourceA(exe, name, type)) return exe;
    return nullptr;
}

BOOL AFXAPI AfxInitExtensionModule(AFX_EXTENSION_MODULE& state, HMODULE hModule) {
    if (g_failExtensionInit) return FALSE;
    // Repeated calls succeed and keep the handles stored first. AfxTermExtensionModule clears the
    // flag, so a later call can store new ones.
    if (!state.bInitialized) {
        state.hModule = hModule;
        state.hResource = hModule;
        state.bInitialized = TRUE;
    }
    return TRUE;
}

void AFXAPI AfxTermExtensionModule(AFX_EXTENSION_MODULE& state, BOOL bAll) {
    if (!state.bInitialized) return;
    // Take this module's libraries (or every one, with bAll) off the chain.
    std::vector<CDynLinkLibrary*> gone;
    {
        Guard g;
        // link points at the pointer that leads to the current node, so the head is removed like
        // any other. After a removal it stays put, because it already leads to the next node.
        CDynLinkLibrary** link = &g_firstDll;
        while (*link) {
            CDynLinkLibrary* dll = *link;
            if (bAll || dll->m_hModule == state.hModule) {
                *link = dll->m_pNextDLL;
                dll->m_pNextDLL = nullptr;
                gone.push_back(dll);
            } else {
                link = &dll->m_pNextDLL;
            }
        }
    }
    // The libraries are deleted, so they must come from new. This happens after the lock is
    // released, so destructors run without this function holding it.
    for (CDynLinkLibrary* dll : gone) {
        dll->m_hModule = nullptr;  // already off the chain
        delete dll;
    }
    state.bInitialized = FALSE;
}

CDynLinkLibrary::CDynLinkLibrary(AFX_EXTENSION_MODULE& state, BOOL bSystem)
    : m_hModule(state.hModule), m_hResource(state.hResource), m_bSystem(bSystem), m_pNextDLL(nullptr) {
    Guard g;
    // New libraries go to the end, so earlier ones are searched first.
    CDynLinkLibrary** link = &g_firstDll;
    while (*link) link = &(*link)->m_pNextDLL;
    *link = this;
}

CDynLinkLibrary::~CDynLinkLibrary() {
    Guard g;
    // A library already taken off the list is simply not found, so it can be destroyed without
    // harm to the others.
    for (CDynLinkLibrary** link = &g_firstDll; *link; link = &(*link)->m_pNextDLL) {
        if (*link == this) {
            *link = m_pNextDLL;
            break;
        }
    }
}

CDynLinkLibrary* AFXAPI AfxGetFirstDynLinkLibrary() {
    Guard g;
    return g_firstDll;
}

CWinThread::CWinThread() : m_pMainWnd(nullptr) {}
CWinThread::~CWinThread() = default;

CWinApp::CWinApp(const char* appName) : m_pszAppName(appName), m_hInstance(GetModuleHandleA(nullptr)) {
    Guard g;
    g_app = this;
}

CWinApp::~CWinApp() {
    Guard g;
    // A newer application object may have taken the place; it is left registered.
    if (g_app == this) g_app = nullptr;
}

BOOL CString::LoadString(UINT id) {
    char buf[4096];
    HINSTANCE h = AfxGetResourceHandle();
    int n = ::LoadStringA(h, id, buf, sizeof(buf));
    // An empty string has length 0 and counts as not found. On FALSE the object keeps its old
    // text; longer strings are cut to 4095 characters, since the buffer also holds the terminator.
    if (n <= 0) {
        for (CDynLinkLibrary* dll = AfxGetFirstDynLinkLibrary(); dll && n <= 0; dll = dll->m_pNextDLL)
            n = ::LoadStringA(dll->m_hResource, id, buf, sizeof(buf));
    }
    if (n <= 0) return FALSE;
    *this = CString(buf, n);
    return TRUE;
}

void AFXAPI MfcTest_FailExtensionInit(BOOL fail) { g_failExtensionInit = fail; }

int AFXAPI MfcTest_DynLinkLibraryCount() {
    Guard g;
    int n = 0;
    for (CDynLinkLibrary* dll = g_firstDll; dll; dll = dll->m_pNextDLL) ++n;
    return n;
}
