// Product identity, help links and main-thread dispatch.
#pragma once
#include "QuarnNetDef.h"

// One help link of the host product.
struct QNLinkInfo {
    CString linkText;
    CString linkUrl;
    CString linkTip;   // tooltip text; may be empty
    int linkId = 0;
};

// Procedures run on the host's user-interface thread.
typedef void (*QN_MAIN_PROC_VOID)(void* param);
typedef int (*QN_MAIN_PROC_INT)(void* param);
typedef unsigned long (*QN_MAIN_PROC_ULONG)(void* param);

// Settings come from "QuarnNet.ini" beside QuarnNet.dll (section
// [QuarnNet]; QUARNNET_SETTINGS_FILE may name another file), overridden by
// environment variables (QUARNNET_PRODUCT_ID, QUARNNET_PRODUCT_VERSION,
// QUARNNET_LINK1_TEXT, QUARNNET_LINK1_URL, QUARNNET_LINK2_TEXT,
// QUARNNET_LINK2_URL, QUARNNET_SERVICE_BASE, QUARNNET_GUIDE_ENABLED,
// QUARNNET_TIP_WAIT_MS); safe to read from any thread.
class QNNETAPI CNetBase {
public:
    // 2 rebar edition, 5 installation edition.
    static int GetProductId();
    // The host's full version text, e.g. "5.1.0.3".
    static CString GetProductFullVer();
    // Fills help link `id` (1 or 2); returns 0 when the link is not available.
    // `kind` and `reserved` are kept for callers that pass 1 and 0.
    static int GetQNLinkInfo(int id, int kind, QNLinkInfo& info, int reserved);
    static int GetQNLinkInfo(int id, int kind, QNLinkInfo* info, int reserved);
    // The base address commands are sent to ("http://host:port/..."), or
    // empty when the proxy's own default applies.
    static CString GetServiceBaseAddress();
    // Returns at once; proc(param) later runs on the thread that loaded the
    // library (the host's user-interface thread), also inside modal loops.
    // False when the call could not be queued (proc is then never called).
    static BOOL DispatchProc2MainThread(QN_MAIN_PROC_VOID proc, void* param);
    static BOOL DispatchProc2MainThread(QN_MAIN_PROC_INT proc, void* param);
    static BOOL DispatchProc2MainThread(QN_MAIN_PROC_ULONG proc, void* param);
    // The id of the thread dispatched procedures run on.
    static DWORD GetMainThreadId();
};
