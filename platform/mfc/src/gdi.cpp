// GDI wrappers: temporary objects for handles, and the calls that need
// more than one line.
#include "afxwin.h"
#include <unordered_map>

namespace {
// Hands out wrapper objects for raw GDI handles, and carries out the calls that must first find a
// module, convert units or unwrap a source device context. The FromHandle methods keep one map per
// wrapper type, and TempFor searches and fills these under one process-wide lock, so a second
// request for a live handle gives the same object. The loaders ask AfxFindResourceHandle which
// module holds the resource and attach what they load from it.
CRITICAL_SECTION g_gdiLock;
struct GdiLockInit {
    GdiLockInit() { InitializeCriticalSection(&g_gdiLock); }
} g_gdiLockInit;
struct GdiGuard {
    GdiGuard() { EnterCriticalSection(&g_gdiLock); }
    ~GdiGuard() { LeaveCriticalSection(&g_gdiLock); }
};

// Temporary wrappers are kept with their handle value; wrappers of handles
// that are gone are dropped when the map grows. A wrapper never deletes
// the handle it wraps.
template <class T, class H, class Alive>
T* TempFor(std::unordered_map<H, T*>& map, H h, Alive alive) {
    GdiGuard g;
    auto it = map.find(h);
    if (it != map.end()) return it->second;
    // The sweep runs only when a new handle is added to a map of 512 or more; if all its handles
    // are alive, the map still grows.
    if (map.size() >= 512) {
        for (auto i = map.begin(); i != map.end();) {
            if (!alive(i->first)) {
                // Detach comes first so that the wrapper's destructor finds no handle to act on.
                i->second->Detach();
                delete i->second;
                i = map.erase(i);
            } else {
                ++i;
            }
        }
    }
    T* t = new T;
    t->Attach(h);
    map[h] = t;
    return t;
}
}  // namespace

CGdiObject* CGdiObject::FromHandle(HGDIOBJ h) {
    if (!h) return nullptr;
    // The map is not destroyed at exit, so destructors of static objects can still call this.
    static auto* map = new std::unordered_map<HGDIOBJ, CGdiObject*>;
    return TempFor(*map, h, [](HGDIOBJ o) { return ::GetObjectType(o) != 0; });
}

CDC* CDC::FromHandle(HDC h) {
    if (!h) return nullptr;
    static auto* map = new std::unordered_map<HDC, CDC*>;
    return TempFor(*map, h, [](HDC o) { return ::GetObjectType(o) != 0; });
}

CMenu* CMenu::FromHandle(HMENU h) {
    if (!h) return nullptr;
    static auto* map = new std::unordered_map<HMENU, CMenu*>;
    return TempFor(*map, h, [](HMENU m) { return ::IsMenu(m) != FALSE; });
}

BOOL CMenu::LoadMenu(UINT id) {
    HINSTANCE inst = AfxFindResourceHandle(MAKEINTRESOURCEA(id), (LPCSTR)RT_MENU);
    return inst ? Attach(::LoadMenuA(inst, MAKEINTRESOURCEA(id))) : FALSE;
}

BOOL CFont::CreatePointFont(int pointSize, LPCSTR faceName, CDC* dc) {
    LOGFONTA lf = {};
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfHeight = pointSize;
    lstrcpynA(lf.lfFaceName, faceName ? faceName : "", LF_FACESIZE);
    return CreatePointFontIndirect(&lf, dc);
}

BOOL CFont::CreatePointFontIndirect(const LOGFONTA* lf, CDC* dc) {
    HDC hdc = dc ? dc->GetSafeHdc() : ::GetDC(nullptr);
    // The caller's structure is const and holds tenths of a point, so the converted height goes
    // into a copy.
    LOGFONTA copy = *lf;
    // Tenths of a point to logical units.
    POINT p = {0, ::MulDiv(::GetDeviceCaps(hdc, LOGPIXELSY), copy.lfHeight, 720)};
    ::DPtoLP(hdc, &p, 1);
    // DPtoLP also applies the origins of the DC, so the mapped zero point is subtracted to leave a
    // pure length. With 120 (12 points) at 96 dpi in MM_TEXT, p.y is 96 * 120 / 720 = 16 and
    // lfHeight becomes -16; the minus sign asks for character height rather than cell height.
    POINT origin = {0, 0};
    ::DPtoLP(hdc, &origin, 1);
    copy.lfHeight = -abs(p.y - origin.y);
    if (!dc) ::ReleaseDC(nullptr, hdc);
    return CreateFontIndirect(&copy);
}

BOOL CBitmap::LoadBitmap(UINT id) { return LoadBitmap(MAKEINTRESOURCEA(id)); }

BOOL CBitmap::LoadBitmap(LPCSTR name) {
    HINSTANCE inst = AfxFindResourceHandle(name, (LPCSTR)RT_BITMAP);
    return inst ? Attach(::LoadBitmapA(inst, name)) : FALSE;
}

BOOL CDC::TransparentBlt(int x, int y, int w, int h, CDC* src, int sx, int sy, int sw, int sh, UINT transparent) {
    return ::TransparentBlt(m_hDC, x, y, w, h, src->GetSafeHdc(), sx, sy, sw, sh, transparent);
}

BOOL CDC::AlphaBlend(int x, int y, int w, int h, CDC* src, int sx, int sy, int sw, int sh, BLENDFUNCTION blend) {
    return ::AlphaBlend(m_hDC, x, y, w, h, src->GetSafeHdc(), sx, sy, sw, sh, blend);
}

BOOL CDC::GradientFill(TRIVERTEX* v, ULONG nv, void* mesh, ULONG nm, DWORD mode) {
    return ::GradientFill(m_hDC, v, nv, mesh, nm, mode);
}
