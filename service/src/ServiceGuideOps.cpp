// The guide request and the two actions of a clicked guide tip.
// User-interface thread only.
#include "CNimbrelService.h"
#include "CloudFunGuideMgr.h"
#include "DlgCompSummary.h"
#include "DlgNimbrelLib.h"
#include "Log4C.h"
#include "ModuleReentry.h"
#include "NetBase.h"
#include "NimbrelBean.h"
#include "NimbrelGuide.h"
#include "GdiToolBox.h"

namespace {
// Tips are off while a modal window of the module is open. The state to go
// back to is the module's own: off while the library window exists (its
// start switched them off) or another of these guards runs, else on. The
// manager is not asked: it offers no such query to the module.
class CTipsOffGuard {
public:
    CTipsOffGuard() : m_mgr(CCloudFunGuideMgrCreator::GetCloudFunGuideMgr()) {
        ++s_depth;
        if (m_mgr) m_mgr->EnableTips(0);
    }
    ~CTipsOffGuard() {
        --s_depth;
        if (m_mgr) m_mgr->EnableTips(s_depth == 0 && !g_bLibraryWndOpen ? 1 : 0);
    }
    CTipsOffGuard(const CTipsOffGuard&) = delete;
    CTipsOffGuard& operator=(const CTipsOffGuard&) = delete;

private:
    ICloudFunGuideMgr* m_mgr;
    static int s_depth;
};
int CTipsOffGuard::s_depth = 0;
}  // namespace

void CNimbrelService::ShowRunningMessage(CWnd* parent) {
    CNestedWait nested;
    QNMessageBox(parent, "Nimbrel库正在运行！", "Quarn软件", 0, -1);
}

void CNimbrelService::ShowGuideTip(const std::string& bigTypeName, const std::string& smallTypeName,
                                   const std::string& title, int ownObjects) {
    CModuleCall call;
    try {
        int product = CNetBase::GetProductId();
        if (product == PRODUCT_ID_RBR) {
            if (bigTypeName == "构件组") return;
        } else if (product != PRODUCT_ID_MEP) {
            return;
        }
        // As while the library shows: no new tips inside a wait of ours.
        if (g_bLibraryWndOpen || IsModuleWaiting()) return;

        NbGTipData request;
        request.enterpriseId = 0;
        request.bigTypeName = bigTypeName;
        request.smallTypeName = smallTypeName;
        request.title = title;
        if (host) {
            CallWatch during(this);
            request.majorName = (const char*)host->GetMajorName();
            if (during.serviceGone) return;  // the host deleted us inside its call
        }

        CNimbrelGuide* guide = CNimbrelGuide::GetInstance();
        if (!guide) return;
        guide->SetService(this, host, ownObjects);
        guide->ShowGuide(&request);
    } catch (...) {
        NimbrelLogText("[EXCEPTION]: ShowGuideTip failed.");
    }
}

int CNimbrelService::OpenLibraryAtTip(const LOCATE_COMP_ARG* tip) {
    CWnd* parent = GetModalParentWnd();
    // A click may arrive inside the nested loop of an open that is still
    // loading, or of any other wait, not only while the window shows.
    if (IsLibraryInUse()) {
        ShowRunningMessage(parent);
        return 1;
    }
    ReplaceLibrary(parent);
    return libDlg->RunLocate(tip) ? 1 : 0;
}

bool CNimbrelService::ShowComponentSummary(const CompInfo& comp, const LOCATE_COMP_ARG* tip) {
    // Inside another wait the bean it would use may be the waiting one's.
    if (IsModuleWaiting()) {
        ShowRunningMessage(GetModalParentWnd());
        return false;
    }
    CNestedWait nested;
    CNimbrelBean tempBean(host);
    // Once the service is gone, `this` is not touched again.
    CallWatch run(this);
    run.bean = &tempBean;
    // The bytes are declared before the dialog: its destructor hands the
    // host's view back, which may still read them.
    CSummaryBytes bytes;
    if (!bytes.Fetch(bean ? bean : &tempBean, comp)) return false;
    if (run.serviceGone) return false;  // deleted during the download

    CTipsOffGuard tipsOff;
    CResourceHandleGuard resources;
    CDlgCompSummary dlg(comp, &tempBean, bytes.data, GetModalParentWnd(), bytes.size);
    dlg.SetTipCriteria(tip);
    run.dlg = &dlg;
    INT_PTR answer = dlg.DoModal();
    run.dlg = nullptr;
    return answer == IDOK;
}
