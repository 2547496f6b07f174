// CWnd and its handle maps.
#include "afxwin.h"

namespace {
CRITICAL_SECTION g_mapLock;
struct MapLockInit {
    MapLockInit() { InitializeCriticalSection(&g_mapLock); }
} g_mapLockInit;
struct MapGuard {
    MapGuard() { EnterCriticalSection(&g_mapLock); }
    ~MapGuard() { LeaveCriticalSection(&g_mapLock); }
};

std::map<HWND, CWnd*>& PermanentMap() {
    static std::map<HWND, CWnd*> m;
    return m;
}
std::map<HWND, CWnd*>& TemporaryMap() {
    static std::map<HWND, CWnd*> m;
    return m;
}
}

CWnd::CWnd() : m_hWnd(nullptr) {}

CWnd::~CWnd() {
    if (m_hWnd) Detach();
}

CWnd* CWnd::FromHandlePermanent(HWND hWnd) {
    if (!hWnd) return nullptr;
    MapGuard g;
    auto it = PermanentMap().find(hWnd);
    return it == PermanentMap().end() ? nullptr : it->second;
}

CWnd* CWnd::FromHandle(HWND hWnd) {
    if (!hWnd) return nullptr;
    MapGuard g;
    auto it = PermanentMap().find(hWnd);
    if (it != PermanentMap().end()) return it->second;
    CWnd*& temp = TemporaryMap()[hWnd];
    if (!temp) {
        temp = new CWnd;
        temp->m_hWnd = hWnd;
    }
    return temp;
}

BOOL CWnd::Attach(HWND hWnd) {
    if (!hWnd || m_hWnd) return FALSE;
    MapGuard g;
    m_hWnd = hWnd;
    PermanentMap()[hWnd] = this;
    return TRUE;
}

HWND CWnd::Detach() {
    HWND h = m_hWnd;
    if (!h) return nullptr;
    MapGuard g;
    auto it = PermanentMap().find(h);
    if (it != PermanentMap().end() && it->second == this) PermanentMap().erase(it);
    m_hWnd = nullptr;
    return h;
}

BOOL CWnd::DestroyWindow() {
    if (!m_hWnd) return FALSE;
    HWND h = m_hWnd;
    BOOL ok = ::DestroyWindow(h);
    if (m_hWnd == h) Detach();
    return ok;
}
