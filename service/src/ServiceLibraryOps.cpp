// Creation and destruction of the service, and the library operations:
// open the library window, show or park it. User-interface thread only.
#include "CNimbrelService.h"
#include "DlgNimbrelLib.h"
#include "Log4C.h"
#include "NetBase.h"
#include "NimbrelBean.h"
#include "NimbrelGuide.h"
#include "GdiToolBox.h"

CNimbrelService::CNimbrelService(INimbrelCallback* host) : host(host) {}

CNimbrelService::~CNimbrelService() {
    // Tips on show must not reach a deleted service.
    CNimbrelGuide::ForgetService(this);
    delete bean;
    bean = nullptr;
    delete libDlg;
    libDlg = nullptr;
}

bool CNimbrelService::IsLibraryInUse() const {
    return g_bLibraryWndOpen || (libDlg && libDlg->IsBusy());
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
    int product = CNetBase::GetProductId();
    if (product != PRODUCT_ID_RBR && product != PRODUCT_ID_MEP) return true;
    CWnd* parent = GetModalParentWnd();
    if (IsLibraryInUse()) {
        QNMessageBox(parent, "Nimbrel库正在运行！", "Quarn软件", 0, -1);
        return true;
    }
    ReplaceLibrary(parent);
    return libDlg->RunModal();
}

bool CNimbrelService::ShowLibrary(bool show) {
    if (!bean || !libDlg) return false;
    CDlgNimbrelLib* dlg = libDlg;
    bool result = false;
    if (show)
        result = dlg->RunModal();
    else
        dlg->ParkWindow();
    if (dlg->IsLocateMode()) return false;
    return result;
}
