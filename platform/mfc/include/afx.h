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
class CObject;

// An opaque place in a collection (or 1 + a list-view row index).
struct __POSITION {};
typedef __POSITION* POSITION;
class CArchive;

// Run-time class information: name, size, schema, factory and base, so an
// object can be asked what it is and a class can be created by name.
struct MFCAPI CRuntimeClass {
    LPCSTR m_lpszClassName;
    int m_nObjectSize;
    UINT m_wSchema;  // 0xFFFF when the class is not serializable
    CObject* (*m_pfnCreateObject)();
    CRuntimeClass* (*m_pfnGetBaseClass)();
    CRuntimeClass* m_pNextClass;  // registration list

    CObject* CreateObject() const;
    BOOL IsDerivedFrom(const CRuntimeClass* base) const;
    CRuntimeClass* GetBaseClass() const { return m_pfnGetBaseClass ? m_pfnGetBaseClass() : nullptr; }
    // Classes registered with IMPLEMENT_SERIAL (AfxClassInit), by name.
    static CRuntimeClass* FromName(LPCSTR className);
    static CObject* CreateObject(LPCSTR className);
};

MFCAPI void AFXAPI AfxClassInit(CRuntimeClass* cls);
struct AFX_CLASSINIT {
    explicit AFX_CLASSINIT(CRuntimeClass* cls) { AfxClassInit(cls); }
};

#define RUNTIME_CLASS(cls) (cls::GetThisClass())

#define DECLARE_DYNAMIC(cls)                        \
public:                                             \
    static CRuntimeClass* GetThisClass();           \
    CRuntimeClass* GetRuntimeClass() const override;

#define DECLARE_DYNCREATE(cls) \
    DECLARE_DYNAMIC(cls)       \
    static CObject* CreateObject();

#define DECLARE_SERIAL(cls) DECLARE_DYNCREATE(cls)

#define MFC_IMPLEMENT_RUNTIMECLASS(cls, base, schema, create)                                 \
    CRuntimeClass* cls::GetThisClass() {                                                      \
        static CRuntimeClass rc = {#cls, (int)sizeof(cls), schema, create, &base::GetThisClass, \
                                   nullptr};                                                  \
        return &rc;                                                                           \
    }                                                                                         \
    CRuntimeClass* cls::GetRuntimeClass() const { return cls::GetThisClass(); }

#define IMPLEMENT_DYNAMIC(cls, base) MFC_IMPLEMENT_RUNTIMECLASS(cls, base, 0xFFFF, nullptr)
#define IMPLEMENT_DYNCREATE(cls, base)                                   \
    CObject* cls::CreateObject() { return new cls; }                      \
    MFC_IMPLEMENT_RUNTIMECLASS(cls, base, 0xFFFF, &cls::CreateObject)
#define IMPLEMENT_SERIAL(cls, base, schema)                              \
    CObject* cls::CreateObject() { return new cls; }                      \
    MFC_IMPLEMENT_RUNTIMECLASS(cls, base, schema, &cls::CreateObject)     \
    static AFX_CLASSINIT _init_##cls(cls::GetThisClass());

// The root of the class library's objects.
class MFCAPI CObject {
public:
    virtual ~CObject() = default;
    static CRuntimeClass* GetThisClass();
    virtual CRuntimeClass* GetRuntimeClass() const;
    BOOL IsKindOf(const CRuntimeClass* cls) const { return GetRuntimeClass()->IsDerivedFrom(cls); }
    BOOL IsSerializable() const { return GetRuntimeClass()->m_wSchema != 0xFFFF; }
    virtual void Serialize(CArchive&) {}
    virtual void AssertValid() const {}

protected:
    CObject() = default;
    CObject(const CObject&) = default;
    CObject& operator=(const CObject&) = default;
};

// Thrown by AfxThrowUserException (a failed data exchange, for instance).
class MFCAPI CException : public CObject {
public:
    virtual void Delete() { delete this; }
};
class MFCAPI CUserException : public CException {};
[[noreturn]] MFCAPI void AFXAPI AfxThrowUserException();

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
