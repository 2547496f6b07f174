// CObject and run-time class information.
#include "afx.h"
#include <cstring>

namespace {
// Gives each class a run-time description and lets objects be made by class name. AfxClassInit
// links descriptions into a list guarded by a lock, FromName searches that list, and CreateObject
// calls the creator function of the class it finds. Inheritance tests do not use the list but
// follow the base class links.
CRITICAL_SECTION g_classLock;
struct ClassLockInit {
    ClassLockInit() { InitializeCriticalSection(&g_classLock); }
} g_classLockInit;
CRuntimeClass* g_firstClass = nullptr;
}

CRuntimeClass* CObject::GetThisClass() {
    static CRuntimeClass rc = {"CObject", (int)sizeof(CObject), 0xFFFF, nullptr, nullptr, nullptr};
    return &rc;
}

CRuntimeClass* CObject::GetRuntimeClass() const { return GetThisClass(); }

CObject* CRuntimeClass::CreateObject() const {
    return m_pfnCreateObject ? m_pfnCreateObject() : nullptr;
}

// The walk starts with the class itself, so a class counts as derived from itself. A null base
// gives FALSE.
BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass* base) const {
    for (const CRuntimeClass* c = this; c; c = c->GetBaseClass())
        if (c == base) return TRUE;
    return FALSE;
}

void AFXAPI AfxClassInit(CRuntimeClass* cls) {
    EnterCriticalSection(&g_classLock);
    bool known = false;
    // Linking a class twice would turn the list into a loop, so a known one is left where it is.
    for (CRuntimeClass* c = g_firstClass; c; c = c->m_pNextClass) known = known || c == cls;
    if (!known) {
        cls->m_pNextClass = g_firstClass;
        g_firstClass = cls;
    }
    LeaveCriticalSection(&g_classLock);
}

CRuntimeClass* CRuntimeClass::FromName(LPCSTR className) {
    if (!className) return nullptr;
    EnterCriticalSection(&g_classLock);
    CRuntimeClass* found = nullptr;
    // New classes are put at the head, so of two with the same name the one registered last is
    // found.
    for (CRuntimeClass* c = g_firstClass; c && !found; c = c->m_pNextClass)
        if (strcmp(c->m_lpszClassName, className) == 0) found = c;
    LeaveCriticalSection(&g_classLock);
    return found;
}

CObject* CRuntimeClass::CreateObject(LPCSTR className) {
    CRuntimeClass* cls = FromName(className);
    return cls ? cls->CreateObject() : nullptr;
}

// Thrown as a pointer, so a handler must catch a pointer type; it also has the object to dispose
// of.
void AFXAPI AfxThrowUserException() { throw new CUserException; }
