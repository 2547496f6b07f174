// The core of the mini-MFC: strings, module state and extension modules.
#pragma once
#include <windows.h>
#include "afxstr.h"

#ifndef AFXAPI
#define AFXAPI
#endif
#ifndef AFX_EXT_CLASS
#define AFX_EXT_CLASS
#endif
#ifndef ASSERT
#define ASSERT(x) ((void)0)
#endif
#ifndef VERIFY
#define VERIFY(x) ((void)(x))
#endif
#ifndef TRACE
#define TRACE(...) ((void)0)
#endif

class CWinApp;

// One extension DLL's record: its module handle and the handle its
// resources are found through.
struct AFX_EXTENSION_MODULE {
    BOOL bInitialized;
    HMODULE hModule;
    HMODULE hResource;
};

// Module state (one per process).
MFCAPI HINSTANCE AFXAPI AfxGetResourceHandle();
MFCAPI void AFXAPI AfxSetResourceHandle(HINSTANCE hResource);
MFCAPI HINSTANCE AFXAPI AfxGetInstanceHandle();
MFCAPI CWinApp* AFXAPI AfxGetApp();
// Looks a resource up in the current resource handle, then along the chain
// of extension libraries; returns the module that holds it, or null.
MFCAPI HINSTANCE AFXAPI AfxFindResourceHandle(LPCSTR name, LPCSTR type);

MFCAPI BOOL AFXAPI AfxInitExtensionModule(AFX_EXTENSION_MODULE& state, HMODULE hModule);
MFCAPI void AFXAPI AfxTermExtensionModule(AFX_EXTENSION_MODULE& state, BOOL bAll = FALSE);

// Entering a CDynLinkLibrary puts an extension module on the resource chain.
class MFCAPI CDynLinkLibrary {
public:
    explicit CDynLinkLibrary(AFX_EXTENSION_MODULE& state, BOOL bSystem = FALSE);
    virtual ~CDynLinkLibrary();
    HMODULE m_hModule;
    HMODULE m_hResource;
    BOOL m_bSystem;
    CDynLinkLibrary* m_pNextDLL;
};

MFCAPI CDynLinkLibrary* AFXAPI AfxGetFirstDynLinkLibrary();
