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

// The library is in use while its window exists and while an open is still
// loading its start data (the user may click again in the nested loop of the
// progress wait); the pair in use must not be replaced then.
static bool IsLibraryInUse(const CDlgNimbrelLib* dlg) {
    return g_bLibraryWndOpen || (dlg && dlg->IsBusy());
}

bool CNimbrelService::OpenLibrary() {
    int product = CNetBase::GetProductId();
    if (product != PRODUCT_ID_RBR && product != PRODUCT_ID_MEP) return true;
    CWnd* parent = GetModalParentWnd();
    if (IsLibraryInUse(libDlg)) {
        QNMessageBox(parent, "Nimbrel库正在运行！", "Quarn软件", 0, -1);
        return true;
    }
    delete bean;
    bean = nullptr;
    delete libDlg;
    libDlg = nullptr;
    bean = new CNimbrelBean(host);
    libDlg = new CDlgNimbrelLib(bean, parent);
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
