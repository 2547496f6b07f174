// CWnd: handle maps, creation, subclassing and message routing.
#include "afxwin.h"
#include <set>
#include <string>
#include <unordered_map>

namespace {
// The maps are process-wide (windows of several threads, classes derived
// across DLLs); the lock is never held while a window procedure runs.
CRITICAL_SECTION g_mapLock;
struct MapLockInit {
    MapLockInit() { InitializeCriticalSection(&g_mapLock); }
} g_mapLockInit;
struct MapGuard {
    MapGuard() { EnterCriticalSection(&g_mapLock); }
    ~MapGuard() { LeaveCriticalSection(&g_mapLock); }
};

// Holds the objects that receive messages for their window; TemporaryMap holds plain wrappers made
// on demand. Neither map is destroyed at exit, so windows and static objects that go late can
// still be looked up.
std::unordered_map<HWND, CWnd*>& PermanentMap() {
    static auto* m = new std::unordered_map<HWND, CWnd*>;
    return *m;
}
std::unordered_map<HWND, CWnd*>& TemporaryMap() {
    static auto* m = new std::unordered_map<HWND, CWnd*>;
    return *m;
}

// Saved so that a detached window still reaches its original procedure.
const char kSuperProp[] = "MiniMfc.SuperProc";

// The message being handled on this thread (Default() replays it).
thread_local MSG t_currentMsg = {};

// Creation: the object waiting for its window, and the CBT hook that
// attaches it when the window is made (before WM_NCCREATE).
thread_local CWnd* t_pendingWnd = nullptr;
thread_local HHOOK t_cbtHook = nullptr;
// Counts nested creations on this thread, which share one hook.
thread_local int t_hookDepth = 0;

// The system may create input method windows of its own while ours is being made; these must not
// be taken for the awaited window.
bool IsImeWindow(HWND h) {
    char cls[32] = {};
    ::GetClassNameA(h, cls, sizeof(cls));
    return lstrcmpiA(cls, "IME") == 0 || lstrcmpiA(cls, "MSCTFIME UI") == 0;
}

void SubclassNow(CWnd* wnd, HWND h) {
    WNDPROC old = (WNDPROC)::SetWindowLongPtrA(h, GWLP_WNDPROC, (LONG_PTR)&CWnd::StdWndProc);
    // If our procedure is already in place, it must not be stored as the original, or
    // DefWindowProc would call back into StdWndProc without end.
    if (old != &CWnd::StdWndProc) {
        wnd->m_pfnSuper = old;
        ::SetPropA(h, kSuperProp, (HANDLE)old);
    }
}

LRESULT CALLBACK CbtHook(int code, WPARAM wp, LPARAM lp) {
    if (code == HCBT_CREATEWND && t_pendingWnd) {
        HWND h = (HWND)wp;
        if (!IsImeWindow(h)) {
            CWnd* wnd = t_pendingWnd;
            // Cleared before anything else so that just one window is taken. Child windows created
            // while the first handles WM_CREATE are then left alone.
            t_pendingWnd = nullptr;
            if (wnd->Attach(h)) SubclassNow(wnd, h);
        }
    }
    return ::CallNextHookEx(t_cbtHook, code, wp, lp);
}
}  // namespace

// Used by CDialog too: the next window made on this thread belongs to wnd.
void MfcHookWindowCreate(CWnd* wnd) {
    // Windows asks for this before common controls appear (templates too).
    static const BOOL commonControls = [] {
        INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES};
        return ::InitCommonControlsEx(&icc);
    }();
    (void)commonControls;
    // Only the outermost call installs the hook. If a window creates another while being created,
    // the depth goes from 1 to 2 and back, and the hook stays until it reaches 0.
    if (t_hookDepth++ == 0)
        t_cbtHook = ::SetWindowsHookExA(WH_CBT, CbtHook, nullptr, ::GetCurrentThreadId());
    t_pendingWnd = wnd;
}

// Must be called once for each MfcHookWindowCreate, also when creation failed; otherwise the
// pending object could be tied to some later, unrelated window.
void MfcUnhookWindowCreate() {
    t_pendingWnd = nullptr;
    if (--t_hookDepth == 0 && t_cbtHook) {
        ::UnhookWindowsHookEx(t_cbtHook);
        t_cbtHook = nullptr;
    }
}

// ---------------------------------------------------------------------------
// CCmdTarget

IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap() {
    // The entry with a null pfn ends the table, and the null base link of the map ends the walk up
    // the classes.
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, nullptr, nullptr}};
    static const AFX_MSGMAP map = {nullptr, &entries[0]};
    return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

// Searches the map of the most derived class first, then those of its bases. matchMessage is what
// the entries are compared with, while message is what the handler gets; they differ for reflected
// messages and for the WM_CTLCOLOR family.
BOOL CCmdTarget::DispatchMapEntry(UINT matchMessage, UINT code, UINT id, UINT message, WPARAM wParam,
                                  LPARAM lParam, LRESULT* result) {
    for (const AFX_MSGMAP* map = GetMessageMap(); map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
        for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->pfn; ++e) {
            if (e->pnRegistered) {
                // Registered messages get their number at run time, so the entry points to a
                // variable. A 0 there means that registration has not happened or failed, and it
                // must match nothing.
                if (*e->pnRegistered != matchMessage || matchMessage == 0) continue;
            } else if (e->nMessage != matchMessage) {
                continue;
            }
            // Commands and notifications are matched by id range and code. Reflected ones are
            // matched by code alone, since the control is handling its own message.
            bool withId = matchMessage == WM_COMMAND || matchMessage == WM_NOTIFY;
            bool withCode = withId || matchMessage == WM_REFLECT_BASE + WM_COMMAND ||
                            matchMessage == WM_REFLECT_BASE + WM_NOTIFY;
            if (withCode && e->nCode != code) continue;
            if (withId && (id < e->nID || id > e->nLastID)) continue;
            // The first matching entry decides.
            LRESULT r = 0;
            BOOL handled = e->pfn(this, message, wParam, lParam, &r);
            if (handled && result) *result = r;
            // A handler that returns FALSE also ends the search: no further entry or base class
            // map is tried, and the caller sees the message as unhandled.
            return handled;
        }
    }
    return FALSE;
}

BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, WPARAM wParam, LPARAM lParam) {
    LRESULT r = 0;
    return DispatchMapEntry(WM_COMMAND, (UINT)nCode, nID, WM_COMMAND, wParam, lParam, &r);
}

// ---------------------------------------------------------------------------
// Handle maps

IMPLEMENT_DYNCREATE(CWnd, CCmdTarget)

CWnd::CWnd() : m_hWnd(nullptr), m_nFlags(0), m_nModalResult(0), m_pfnSuper(nullptr) {}
// Wraps a handle without entering it in a map. The destructor then finds no permanent entry and
// leaves the window alone, which makes short-lived wrappers such as CWnd(item) possible.
CWnd::CWnd(HWND hWnd) : m_hWnd(hWnd), m_nFlags(0), m_nModalResult(0), m_pfnSuper(nullptr) {}

CWnd::~CWnd() {
    if (!m_hWnd) return;
    HWND h = m_hWnd;
    bool permanent = FromHandlePermanent(h) == this;
    if (!permanent) {
        m_hWnd = nullptr;  // a temporary wrapper owns nothing
        return;
    }
    // The object goes first, so no message reaches a half-destroyed object;
    // then the window it still owned.
    UnsubclassWindow();
    // The window may already be gone, and the handle was saved above because UnsubclassWindow
    // clears m_hWnd.
    if (::IsWindow(h)) ::DestroyWindow(h);
}

CWnd* CWnd::FromHandlePermanent(HWND hWnd) {
    if (!hWnd) return nullptr;
    MapGuard g;
    auto it = PermanentMap().find(hWnd);
    return it == PermanentMap().end() ? nullptr : it->second;
}

// Gives the permanent object if there is one, else a temporary wrapper, so a non-null handle gives
// a non-null result. Do not keep a wrapper: a later call may drop it once its window is gone, and
// DeleteTempMap drops them all.
CWnd* CWnd::FromHandle(HWND hWnd) {
    if (!hWnd) return nullptr;
    MapGuard g;
    auto it = PermanentMap().find(hWnd);
    if (it != PermanentMap().end()) return it->second;
    auto& temp = TemporaryMap();
    auto t = temp.find(hWnd);
    if (t != temp.end()) return t->second;
    // Wrappers of windows that are gone are dropped now and then.
    if (temp.size() >= 256) {
        for (auto i = temp.begin(); i != temp.end();) {
            if (!::IsWindow(i->first)) {
                // With the handle cleared, the destructor returns at once and does not look into
                // the maps during the sweep.
                i->second->m_hWnd = nullptr;
                delete i->second;
                i = temp.erase(i);
            } else {
                ++i;
            }
        }
    }
    CWnd* wrapper = new CWnd(hWnd);
    temp[hWnd] = wrapper;
    return wrapper;
}

void CWnd::DeleteTempMap() {
    MapGuard g;
    for (auto& entry : TemporaryMap()) {
        entry.second->m_hWnd = nullptr;
        delete entry.second;
    }
    TemporaryMap().clear();
}

// Keeps the tie one to one: it fails if this object has a window or the window has an object. It
// does not change the window procedure, so messages arrive only after subclassing.
BOOL CWnd::Attach(HWND hWnd) {
    if (!hWnd || m_hWnd) return FALSE;
    MapGuard g;
    auto& perm = PermanentMap();
    if (perm.count(hWnd)) return FALSE;
    m_hWnd = hWnd;
    perm[hWnd] = this;
    return TRUE;
}

HWND CWnd::Detach() {
    HWND h = m_hWnd;
    if (!h) return nullptr;
    MapGuard g;
    auto it = PermanentMap().find(h);
    // The entry is removed only if it is ours; a wrapper for the same handle must not cut the tie
    // of the permanent object.
    if (it != PermanentMap().end() && it->second == this) PermanentMap().erase(it);
    m_hWnd = nullptr;
    return h;
}

BOOL CWnd::SubclassWindow(HWND hWnd) {
    // Attaching comes before the procedure is replaced, because StdWndProc finds the object
    // through the map from its first message on.
    if (!::IsWindow(hWnd) || !Attach(hWnd)) return FALSE;
    PreSubclassWindow();
    SubclassNow(this, hWnd);
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT nID, CWnd* pParent) {
    HWND h = ::GetDlgItem(pParent->GetSafeHwnd(), (int)nID);
    return h ? SubclassWindow(h) : FALSE;
}

HWND CWnd::UnsubclassWindow() {
    HWND h = m_hWnd;
    if (!h) return nullptr;
    if (m_pfnSuper) {
        // The old procedure is put back only while ours is the current one. Writing it over a
        // procedure installed later by someone else would cut that one off.
        if ((WNDPROC)::GetWindowLongPtrA(h, GWLP_WNDPROC) == &CWnd::StdWndProc)
            ::SetWindowLongPtrA(h, GWLP_WNDPROC, (LONG_PTR)m_pfnSuper);
        ::RemovePropA(h, kSuperProp);
        m_pfnSuper = nullptr;
    }
    return Detach();
}

// ---------------------------------------------------------------------------
// Creation

LPCSTR AFXAPI AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor, HBRUSH hbrBackground, HICON hIcon) {
    // The returned pointer refers to text inside the set. Set nodes do not move when others are
    // added, so it stays valid.
    static std::set<std::string>* names = new std::set<std::string>;
    char name[128];
    // The name is built from the arguments, so equal arguments lead to the same class and
    // different ones to different classes.
    wsprintfA(name, "MiniMfc:%x:%p:%p:%p", nClassStyle, (void*)hCursor, (void*)hbrBackground, (void*)hIcon);
    MapGuard g;
    auto it = names->find(name);
    if (it != names->end()) return it->c_str();
    WNDCLASSA wc = {};
    // A global class can be found whatever instance handle is used to create the window; CreateEx
    // passes that of the application, which may differ from the one registered here.
    wc.style = nClassStyle | CS_GLOBALCLASS;
    // The class itself has only default behaviour; messages reach a CWnd because the creation hook
    // replaces the procedure.
    wc.lpfnWndProc = ::DefWindowProcA;
    wc.hInstance = ::GetModuleHandleA(nullptr);
    wc.hCursor = hCursor;
    wc.hbrBackground = hbrBackground;
    wc.hIcon = hIcon;
    wc.lpszClassName = name;
    // A class that already exists under this name was made from the same values, so it is
    // accepted.
    if (!::RegisterClassA(&wc) && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return nullptr;
    return names->insert(name).first->c_str();
}

// Runs before the window exists, so an override can still change any creation value. FALSE stops
// the creation.
BOOL CWnd::PreCreateWindow(CREATESTRUCTA& cs) {
    if (!cs.lpszClass)
        cs.lpszClass = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursor(nullptr, IDC_ARROW), (HBRUSH)(COLOR_WINDOW + 1));
    return TRUE;
}

BOOL CWnd::Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                  UINT nID, void*) {
    // The rectangle is turned into position and size: left 10, top 20, right 110, bottom 50 gives
    // a window of 100 by 30 at (10, 20). For a child window the menu argument carries the control
    // id.
    return CreateEx(0, lpszClassName, lpszWindowName, dwStyle | WS_CHILD, rect.left, rect.top,
                    rect.right - rect.left, rect.bottom - rect.top, pParentWnd->GetSafeHwnd(),
                    (HMENU)(UINT_PTR)nID);
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                    CWnd* pParentWnd, UINT nID, LPVOID lpParam) {
    return CreateEx(dwExStyle, lpszClassName, lpszWindowName, dwStyle, rect.left, rect.top, rect.right - rect.left,
                    rect.bottom - rect.top, pParentWnd->GetSafeHwnd(), (HMENU)(UINT_PTR)nID, lpParam);
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, int x, int y,
                    int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu, LPVOID lpParam) {
    if (m_hWnd) return FALSE;
    CREATESTRUCTA cs = {};
    cs.dwExStyle = dwExStyle;
    cs.lpszClass = lpszClassName;
    cs.lpszName = lpszWindowName;
    cs.style = dwStyle;
    cs.x = x;
    cs.y = y;
    cs.cx = nWidth;
    cs.cy = nHeight;
    cs.hwndParent = hWndParent;
    cs.hMenu = nIDorHMenu;
    cs.hInstance = AfxGetInstanceHandle();
    cs.lpCreateParams = lpParam;
    if (!PreCreateWindow(cs)) {
        // An object that deletes itself in PostNcDestroy is thus cleaned up here as well, so
        // members must not be touched after this call.
        PostNcDestroy();
        return FALSE;
    }
    MfcHookWindowCreate(this);
    // The hook attaches the object during this call, so it already handles WM_NCCREATE and
    // WM_CREATE. If the call fails, the object may have deleted itself, which is why h is tested
    // before m_hWnd is read.
    HWND h = ::CreateWindowExA(cs.dwExStyle, cs.lpszClass, cs.lpszName, cs.style, cs.x, cs.y, cs.cx, cs.cy,
                               cs.hwndParent, cs.hMenu, cs.hInstance, cs.lpCreateParams);
    MfcUnhookWindowCreate();
    // A refused creation (OnCreate returned -1) has already run WM_NCDESTROY.
    return h != nullptr && m_hWnd == h;
}

BOOL CWnd::DestroyWindow() {
    if (!m_hWnd) return FALSE;
    HWND h = m_hWnd;
    bool permanent = FromHandlePermanent(h) == this;
    BOOL ok = ::DestroyWindow(h);
    // A window that was only attached (not subclassed) gets no WM_NCDESTROY
    // through us: detach it here.
    if (permanent && m_hWnd == h) Detach();
    return ok;
}

// ---------------------------------------------------------------------------
// Message routing

LRESULT CALLBACK CWnd::StdWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    CWnd* wnd = FromHandlePermanent(hWnd);
    // A window can still have this procedure after its object was detached. It then goes on with
    // the stored original, or with the default one.
    if (!wnd) {
        WNDPROC super = (WNDPROC)::GetPropA(hWnd, kSuperProp);
        return super ? ::CallWindowProcA(super, hWnd, message, wParam, lParam)
                     : ::DefWindowProcA(hWnd, message, wParam, lParam);
    }
    // A handler can send further messages to windows of this thread and re-enter here. The outer
    // message is restored at the end, so a later Default() in the outer handler replays the right
    // one.
    MSG saved = t_currentMsg;
    t_currentMsg.hwnd = hWnd;
    t_currentMsg.message = message;
    t_currentMsg.wParam = wParam;
    t_currentMsg.lParam = lParam;
    LRESULT result = 0;
    try {
        // The object may delete itself in here. After this the pointer is only compared with the
        // map entry, and used only if that entry still exists. An exception leaves the result at
        // 0.
        result = wnd->WindowProc(message, wParam, lParam);
    } catch (...) {
        // Never unwind through the system's frames.
        ::OutputDebugStringA("minimfc: exception in a window procedure\n");
    }
    // A WM_NCDESTROY handler that did not call the base still ends the tie.
    if (message == WM_NCDESTROY && FromHandlePermanent(hWnd) == wnd) {
        wnd->UnsubclassWindow();
        wnd->PostNcDestroy();
    }
    t_currentMsg = saved;
    return result;
}

// Points at storage of the calling thread that changes with each message; copy it if it is needed
// later.
const MSG* CWnd::GetCurrentMessage() { return &t_currentMsg; }

LRESULT CWnd::Default() {
    // Passes on the values the message arrived with, not changes a handler made to its parameters.
    // It goes straight to the original procedure, so the handler is not entered again.
    return DefWindowProc(t_currentMsg.message, t_currentMsg.wParam, t_currentMsg.lParam);
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    if (!OnWndMsg(message, wParam, lParam, &result)) result = DefWindowProc(message, wParam, lParam);
    return result;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // CallWindowProc is needed because the stored value may be a special handle for ANSI and
    // Unicode conversion instead of a real function address.
    if (m_pfnSuper) return ::CallWindowProcA(m_pfnSuper, m_hWnd, message, wParam, lParam);
    return ::DefWindowProcA(m_hWnd, message, wParam, lParam);
}

namespace {
// The seven WM_CTLCOLOR messages have consecutive numbers, so two comparisons cover them.
bool IsCtlColor(UINT m) { return m >= WM_CTLCOLORMSGBOX && m <= WM_CTLCOLORSTATIC; }

// The control a parent's notification is about; WM_MEASUREITEM names only
// an id, so the control is looked for among all descendants.
HWND NotifyingChild(HWND parent, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_DRAWITEM: {
        auto* dis = reinterpret_cast<LPDRAWITEMSTRUCT>(lParam);
        // For a menu item there is no control, so the message stays with the parent.
        if (!dis || dis->CtlType == ODT_MENU) return nullptr;
        return dis->hwndItem ? dis->hwndItem : CWnd::GetDescendantWindow(parent, (int)dis->CtlID);
    }
    case WM_MEASUREITEM: {
        auto* mis = reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam);
        if (!mis || mis->CtlType == ODT_MENU) return nullptr;
        return CWnd::GetDescendantWindow(parent, (int)mis->CtlID);
    }
    case WM_DELETEITEM: {
        auto* d = reinterpret_cast<LPDELETEITEMSTRUCT>(lParam);
        return d ? (d->hwndItem ? d->hwndItem : CWnd::GetDescendantWindow(parent, (int)d->CtlID)) : nullptr;
    }
    case WM_COMPAREITEM: {
        auto* c = reinterpret_cast<LPCOMPAREITEMSTRUCT>(lParam);
        return c ? (c->hwndItem ? c->hwndItem : CWnd::GetDescendantWindow(parent, (int)c->CtlID)) : nullptr;
    }
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_CHARTOITEM:
    case WM_VKEYTOITEM:
        // For scrolling, lParam is null when the window's own scroll bar sent the message; there
        // is then no child to reflect to.
        return (HWND)lParam;
    default:
        // A dialog or message box asks about its own background here, so these two do not name a
        // child.
        if (IsCtlColor(message) && message != WM_CTLCOLORDLG && message != WM_CTLCOLORMSGBOX) return (HWND)lParam;
        return nullptr;
    }
    (void)wParam;
}

BOOL ReflectTo(HWND child, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    // Only a permanent object can have handlers, so a plain control without one gives FALSE and
    // the parent goes on.
    CWnd* wnd = CWnd::FromHandlePermanent(child);
    if (!wnd) return FALSE;
    LRESULT r = 0;
    if (!wnd->OnChildNotify(message, wParam, lParam, &r)) return FALSE;
    if (pResult) *pResult = r;
    return TRUE;
}
}  // namespace

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    LRESULT result = 0;
    if (message == WM_COMMAND) {
        if (!OnCommand(wParam, lParam)) return FALSE;
        if (pResult) *pResult = 0;
        return TRUE;
    }
    if (message == WM_NOTIFY) {
        if (!lParam || !OnNotify(wParam, lParam, &result)) return FALSE;
        if (pResult) *pResult = result;
        return TRUE;
    }
    // One WM_CTLCOLOR entry serves the whole family; the handler still gets the real message
    // number.
    UINT match = IsCtlColor(message) ? WM_CTLCOLOR : message;
    // Here the parent's own handler comes before the child. Commands and notifications above work
    // the other way round: OnCommand and OnNotify offer them to the control first.
    if (DispatchMapEntry(match, 0, 0, message, wParam, lParam, &result)) {
        if (pResult) *pResult = result;
        return TRUE;
    }
    // No handler of our own: give a child's notification back to it.
    HWND child = NotifyingChild(m_hWnd, message, wParam, lParam);
    if (child && ReflectTo(child, message, wParam, lParam, &result)) {
        if (pResult) *pResult = result;
        return TRUE;
    }
    if (message == WM_NCDESTROY) {
        // The object may be deleted when this returns, so only the caller's result is written.
        // TRUE keeps WindowProc from calling DefWindowProc on it.
        OnNcDestroy();
        if (pResult) *pResult = 0;
        return TRUE;
    }
    return FALSE;
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
    UINT id = LOWORD(wParam);
    int code = HIWORD(wParam);
    HWND ctrl = (HWND)lParam;
    if (ctrl) {
        // The control sees its own notification first.
        if (ReflectTo(ctrl, WM_COMMAND, wParam, lParam, nullptr)) return TRUE;
    } else {
        // An accelerator arrives with 1 in the high word and a menu with 0. Both become code 0, so
        // one map entry serves them.
        code = 0;  // menus and accelerators are plain commands
    }
    return OnCmdMsg(id, code, wParam, lParam);
}

BOOL CWnd::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    auto* hdr = reinterpret_cast<NMHDR*>(lParam);
    // The result of the control goes back to the sender through pResult, as some notifications ask
    // a question.
    if (hdr->hwndFrom && ReflectTo(hdr->hwndFrom, WM_NOTIFY, wParam, lParam, pResult)) return TRUE;
    return DispatchMapEntry(WM_NOTIFY, hdr->code, (UINT)hdr->idFrom, WM_NOTIFY, wParam, lParam, pResult);
}

BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    return ReflectChildNotify(message, wParam, lParam, pResult);
}

// Runs on the control, with its parent's message. WM_REFLECT_BASE is added to the number for
// matching, so a control's entry for its own notification cannot be confused with one for a
// message sent to it directly.
BOOL CWnd::ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    switch (message) {
    case WM_COMMAND:
        return DispatchMapEntry(WM_REFLECT_BASE + WM_COMMAND, HIWORD(wParam), 0, message, wParam, lParam, pResult);
    case WM_NOTIFY:
        return DispatchMapEntry(WM_REFLECT_BASE + WM_NOTIFY, reinterpret_cast<NMHDR*>(lParam)->code, 0, message,
                                wParam, lParam, pResult);
    default:
        if (IsCtlColor(message))
            return DispatchMapEntry(WM_REFLECT_BASE + WM_CTLCOLOR, 0, 0, message, wParam, lParam, pResult);
        return DispatchMapEntry(WM_REFLECT_BASE + message, 0, 0, message, wParam, lParam, pResult);
    }
}

BOOL CWnd::SendChildNotifyLastMsg(LRESULT* pResult) {
    LRESULT r = 0;
    // Uses the message this thread is handling now, so it makes sense only while the parent is
    // still inside its handler.
    if (!OnChildNotify(t_currentMsg.message, t_currentMsg.wParam, t_currentMsg.lParam, &r)) return FALSE;
    if (pResult) *pResult = r;
    return TRUE;
}

BOOL CWnd::ReflectLastMsg(HWND hWndChild, LRESULT* pResult) {
    CWnd* wnd = FromHandlePermanent(hWndChild);
    return wnd ? wnd->SendChildNotifyLastMsg(pResult) : FALSE;
}

HBRUSH CWnd::OnCtlColor(CDC*, CWnd* pWnd, UINT) {
    LRESULT r = 0;
    // When a parent has its own entry for this message, OnWndMsg does not reflect it. A handler
    // that calls this base version gives the child that chance; if the child declines, the default
    // brush is used.
    if (pWnd && ReflectLastMsg(pWnd->m_hWnd, &r)) return (HBRUSH)r;
    return (HBRUSH)Default();
}

void CWnd::OnDrawItem(int, LPDRAWITEMSTRUCT dis) {
    HWND child = NotifyingChild(m_hWnd, WM_DRAWITEM, 0, (LPARAM)dis);
    if (child && ReflectLastMsg(child)) return;
    Default();
}

void CWnd::OnMeasureItem(int, LPMEASUREITEMSTRUCT mis) {
    HWND child = NotifyingChild(m_hWnd, WM_MEASUREITEM, 0, (LPARAM)mis);
    if (child && ReflectLastMsg(child)) return;
    Default();
}

void CWnd::OnHScroll(UINT, UINT, CScrollBar* bar) {
    // bar is null for the window's own scroll bars, which go to the default procedure.
    if (bar && ReflectLastMsg(bar->GetSafeHwnd())) return;
    Default();
}

void CWnd::OnVScroll(UINT, UINT, CScrollBar* bar) {
    if (bar && ReflectLastMsg(bar->GetSafeHwnd())) return;
    Default();
}

void CWnd::OnNcDestroy() {
    // The default handling must come first, while m_hWnd and the original procedure are still
    // known; UnsubclassWindow clears both.
    Default();
    HWND h = m_hWnd;
    if (!h || FromHandlePermanent(h) != this) return;
    UnsubclassWindow();
    // Must stay last, since an override may delete the object.
    PostNcDestroy();
}

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

BOOL CWnd::WalkPreTranslateTree(MSG* pMsg) {
    // The focused control is asked first, then its parents. For an edit in a dialog that is the
    // edit, then the dialog; the first TRUE stops the walk and the message is not dispatched.
    for (HWND h = pMsg->hwnd; h; h = ::GetParent(h)) {
        CWnd* wnd = FromHandlePermanent(h);
        if (wnd && wnd->PreTranslateMessage(pMsg)) return TRUE;
        // A popup's parent is its owner: the walk ends at the top-level window.
        if (!(::GetWindowLongPtrA(h, GWL_STYLE) & WS_CHILD)) break;
    }
    return FALSE;
}

BOOL AFXAPI AfxPreTranslateMessage(MSG* pMsg) { return CWnd::WalkPreTranslateTree(pMsg); }

// ---------------------------------------------------------------------------
// Modal loops

BOOL CWnd::ContinueModal() { return (m_nFlags & WF_CONTINUEMODAL) && m_hWnd && ::IsWindow(m_hWnd); }

void CWnd::EndModalLoop(int nResult) {
    m_nModalResult = nResult;
    // The message is posted once, on the call that ends the loop; a further call only replaces the
    // result. Without it GetMessage could go on waiting though the flag is already cleared.
    if (m_nFlags & WF_CONTINUEMODAL) {
        m_nFlags &= ~WF_CONTINUEMODAL;
        ::PostMessageA(m_hWnd, WM_NULL, 0, 0);  // wakes the loop
    }
}

// Runs until EndModalLoop clears the flag, the window is gone, WM_QUIT arrives or GetMessage
// fails. It does not disable other windows; messages for the whole thread are handled here.
int CWnd::RunModalLoop(DWORD) {
    m_nFlags |= WF_MODALLOOP | WF_CONTINUEMODAL;
    MSG msg;
    while (ContinueModal()) {
        BOOL got = ::GetMessageA(&msg, nullptr, 0, 0);
        if (got == 0) {
            // WM_QUIT belongs to the outer loop.
            ::PostQuitMessage((int)msg.wParam);
            break;
        }
        if (got < 0) break;
        if (!WalkPreTranslateTree(&msg)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageA(&msg);
        }
    }
    m_nFlags &= ~(WF_MODALLOOP | WF_CONTINUEMODAL);
    return m_nModalResult;
}

// ---------------------------------------------------------------------------
// Helpers

BOOL CWnd::ModifyStyle(HWND hWnd, DWORD remove, DWORD add, UINT swpFlags) {
    DWORD style = (DWORD)::GetWindowLongPtrA(hWnd, GWL_STYLE);
    // Bits are removed before others are added, so a bit named in both ends up set. If nothing
    // changes, the result is FALSE and the window is not touched.
    DWORD changed = (style & ~remove) | add;
    if (style == changed) return FALSE;
    ::SetWindowLongPtrA(hWnd, GWL_STYLE, (LONG_PTR)changed);
    // Windows caches frame data, so a change to border or caption styles shows only after
    // SetWindowPos with SWP_FRAMECHANGED; the caller passes that in swpFlags.
    if (swpFlags)
        ::SetWindowPos(hWnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | swpFlags);
    return TRUE;
}

BOOL CWnd::ModifyStyleEx(HWND hWnd, DWORD remove, DWORD add, UINT swpFlags) {
    DWORD style = (DWORD)::GetWindowLongPtrA(hWnd, GWL_EXSTYLE);
    DWORD changed = (style & ~remove) | add;
    if (style == changed) return FALSE;
    ::SetWindowLongPtrA(hWnd, GWL_EXSTYLE, (LONG_PTR)changed);
    if (swpFlags)
        ::SetWindowPos(hWnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | swpFlags);
    return TRUE;
}

void CWnd::GetWindowText(CString& s) const {
    // The reported length can be larger than the real one, so the string is cut to the count
    // actually copied. The extra 1 is for the terminator.
    int n = ::GetWindowTextLengthA(m_hWnd);
    int got = ::GetWindowTextA(m_hWnd, s.GetBuffer(n + 1), n + 1);
    s.ReleaseBuffer(got > 0 ? got : 0);
}

int CWnd::GetDlgItemText(int id, CString& s) const {
    HWND item = ::GetDlgItem(m_hWnd, id);
    if (!item) {
        s.Empty();
        return 0;
    }
    // The unnamed wrapper lasts for this statement and leaves the control alone when destroyed.
    CWnd(item).GetWindowText(s);
    return s.GetLength();
}

CWnd* CWnd::GetTopLevelParent() const {
    HWND h = m_hWnd;
    while (h && (::GetWindowLongPtrA(h, GWL_STYLE) & WS_CHILD)) h = ::GetParent(h);
    // A window without WS_CHILD is its own top-level parent, so the result can be this window
    // itself.
    return FromHandle(h);
}

HWND CWnd::GetDescendantWindow(HWND hWnd, int id) {
    // Direct children are tried before the deep search. If an earlier sibling contains a nested
    // control with the same id, the direct child still wins.
    HWND direct = ::GetDlgItem(hWnd, id);
    if (direct && ::GetParent(direct) == hWnd) return direct;
    for (HWND child = ::GetTopWindow(hWnd); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        if (::GetDlgCtrlID(child) == id) return child;
        if (HWND found = GetDescendantWindow(child, id)) return found;
    }
    return nullptr;
}

CWnd* CWnd::GetDescendantWindow(int id, BOOL onlyPermanent) const {
    HWND h = GetDescendantWindow(m_hWnd, id);
    return onlyPermanent ? FromHandlePermanent(h) : FromHandle(h);
}

void CWnd::SendMessageToDescendants(UINT msg, WPARAM wp, LPARAM lp, BOOL deep) {
    for (HWND child = ::GetTopWindow(m_hWnd); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        ::SendMessageA(child, msg, wp, lp);
        // Each child gets the message before its own children do.
        if (deep) CWnd(child).SendMessageToDescendants(msg, wp, lp, deep);
    }
}

namespace {
// The work area of a monitor. The primary monitor's is the one
// SPI_GETWORKAREA reports: the same rectangle on Windows, and under Wine the
// only one that follows a process's SPI_SETWORKAREA.
RECT MonitorWorkArea(HMONITOR monitor) {
    MONITORINFO mi = {};
    mi.cbSize = sizeof(mi);
    RECT area = {};
    if (monitor && ::GetMonitorInfoA(monitor, &mi)) {
        area = mi.rcWork;
        if (!(mi.dwFlags & MONITORINFOF_PRIMARY)) return area;
    }
    RECT primary;
    if (::SystemParametersInfoA(SPI_GETWORKAREA, 0, &primary, 0)) area = primary;
    return area;
}
}  // namespace

// Centred on the owner (or the given window), then moved inside the work
// area of that window's monitor, so a small or off-centre owner never puts
// the title bar off the screen. A child is centred in its parent's client area.
void CWnd::CenterWindow(CWnd* pAlternateOwner) {
    DWORD style = GetStyle();
    HWND center = pAlternateOwner ? pAlternateOwner->m_hWnd : nullptr;
    if (!center) center = (style & WS_CHILD) ? ::GetParent(m_hWnd) : ::GetWindow(m_hWnd, GW_OWNER);
    RECT me, area, around;
    ::GetWindowRect(m_hWnd, &me);
    if (style & WS_CHILD) {
        HWND parent = ::GetParent(m_hWnd);
        ::GetClientRect(parent, &area);
        if (center) {
            ::GetClientRect(center, &around);
            ::MapWindowPoints(center, parent, (LPPOINT)&around, 2);
        } else {
            around = area;
        }
    } else {
        // Never against a hidden or minimised window.
        if (center && (!::IsWindowVisible(center) || ::IsIconic(center))) center = nullptr;
        if (center) {
            ::GetWindowRect(center, &around);
            area = MonitorWorkArea(::MonitorFromWindow(center, MONITOR_DEFAULTTONEAREST));
        } else {
            CWnd* main = AfxGetMainWnd();
            HWND base = main && main->m_hWnd ? main->m_hWnd : m_hWnd;
            area = MonitorWorkArea(::MonitorFromWindow(base, MONITOR_DEFAULTTOPRIMARY));
            around = area;
        }
    }
    int w = me.right - me.left, h = me.bottom - me.top;
    int x = (around.left + around.right) / 2 - w / 2;
    int y = (around.top + around.bottom) / 2 - h / 2;
    if (x + w > area.right) x = area.right - w;
    if (x < area.left) x = area.left;
    if (y + h > area.bottom) y = area.bottom - h;
    if (y < area.top) y = area.top;
    ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

int CWnd::GetScrollLimit(int bar) {
    SCROLLINFO si = {};
    si.cbSize = sizeof(si);
    si.fMask = SIF_RANGE | SIF_PAGE;
    if (!::GetScrollInfo(m_hWnd, bar, &si)) return 0;
    // The thumb cannot pass the point where the last page is in view: range 0 to 99 with page 10
    // gives 90. A page larger than the range gives nMin, and missing scroll data gives 0.
    int limit = si.nMax - (si.nPage ? (int)si.nPage - 1 : 0);
    return limit > si.nMin ? limit : si.nMin;
}

const AFX_MSGMAP* CWnd::GetThisMessageMap() {
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, nullptr, nullptr}};
    // The base map is reached through a function, which DispatchMapEntry calls when this table has
    // no match.
    static const AFX_MSGMAP map = {&CCmdTarget::GetThisMessageMap, &entries[0]};
    return &map;
}

const AFX_MSGMAP* CWnd::GetMessageMap() const { return GetThisMessageMap(); }

CWnd* AFXAPI AfxGetMainWnd() {
    CWinApp* app = AfxGetApp();
    return app ? app->GetMainWnd() : nullptr;
}

int AFXAPI AfxMessageBox(LPCSTR text, UINT type, UINT) {
    // The active window of this thread comes first, so a message shown from a dialog blocks that
    // dialog; the main window is the fallback.
    HWND owner = ::GetActiveWindow();
    CWnd* main = AfxGetMainWnd();
    if (!owner && main) owner = main->GetSafeHwnd();
    CWinApp* app = AfxGetApp();
    // An empty title is passed when there is no name, because a null one would make Windows show
    // "Error".
    return ::MessageBoxA(owner, text, app && app->m_pszAppName ? app->m_pszAppName : "", type);
}
