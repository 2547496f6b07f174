// Creation and destruction of the service, and the library operations:
// open the library window, show or park it. User-interface thread only.
#include "CNimbrelService.h"
#include "DlgNimbrelLib.h"
#include "Log4C.h"
#include "ModuleReentry.h"
#include "NetBase.h"
#include "NimbrelBean.h"
#include "NimbrelGuide.h"
#include "GdiToolBox.h"

CNimbrelService::CNimbrelService(INimbrelCallback* host) : host(host) {}

CNimbrelService::~CNimbrelService() {
    // Tips on show must not reach a deleted service.
    CNimbrelGuide::ForgetService(this);
    CNimbrelBean* oldBean = bean;
    CDlgNimbrelLib* oldDlg = libDlg;
    bean = nullptr;
    libDlg = nullptr;
    // The host may free its callback once the service is gone: an action
    // still finishing under a waiting frame hands it nothing.
    if (oldBean) oldBean->host = nullptr;
    for (CallWatch* w = watch; w; w = w->m_outer) {
        w->serviceGone = true;
        if (w->bean) w->bean->host = nullptr;
        if (w->dlg && ::IsWindow(w->dlg->GetSafeHwnd())) w->dlg->EndDialog(IDCANCEL);
    }
    // Deleted from inside one of our own calls (a host handler run in a
    // wait or in the library's modal loop): the frames below still use the
    // pair, so the run is ended and the pair goes once they have returned.
    if (CModuleCall::Active() && oldDlg) oldDlg->CloseLibrary();
    DeleteWhenIdle(oldBean);
    DeleteWhenIdle(oldDlg);
}

bool CNimbrelService::IsLibraryInUse() const {
    return g_bLibraryWndOpen || (libDlg && libDlg->IsBusy()) || IsModuleWaiting();
}

void CNimbrelService::ReplaceLibrary(CWnd* parent) {
    delete bean;
    bean = nullptr;
    delete libDlg;
    libDlg = nullptr;
    bean = new CNimbrelBean(host);
    libDlg = new CDlgNimbrelLib(bean, parent);
}

bool CNimbrelService::OpenLibrary() {
    CModuleCall call;
    try {
        int product = CNetBase::GetProductId();
        if (product != PRODUCT_ID_RBR && product != PRODUCT_ID_MEP) return true;
        CWnd* parent = GetModalParentWnd();
        if (IsLibraryInUse()) {
            ShowRunningMessage(parent);
            return true;
        }
        ReplaceLibrary(parent);
        return libDlg->RunModal();
    } catch (...) {
        NimbrelLogText("[EXCEPTION]: OpenLibrary failed.");
        return true;  // as a failed start: no window
    }
}

bool CNimbrelService::ShowLibrary(bool show) {
    CModuleCall call;
    try {
        if (!bean || !libDlg) return false;
        CDlgNimbrelLib* dlg = libDlg;
        bool result = false;
        if (show) {
            // Not over a wait of ours: the window would run on top of it.
            if (IsModuleWaiting()) return false;
            result = dlg->RunModal();
        } else {
            dlg->ParkWindow();
        }
        if (dlg->IsLocateMode()) return false;
        return result;
    } catch (...) {
        NimbrelLogText("[EXCEPTION]: ShowLibrary failed.");
        return false;
    }
}
