// The guide request and the two actions of a clicked guide tip.
// User-interface thread only.
#include "CNimbrelService.h"
#include "CloudFunGuideMgr.h"
#include "DlgCompSummary.h"
#include "DlgNimbrelLib.h"
#include "NetBase.h"
#include "NimbrelBean.h"
#include "NimbrelGuide.h"
#include "GdiToolBox.h"

namespace {
// Tips are off while a modal window of the module is open; the state from
// before comes back afterwards (the library window may have switched them
// off itself).
class CTipsOffGuard {
public:
    CTipsOffGuard() : m_mgr(CCloudFunGuideMgrCreator::GetCloudFunGuideMgr()) {
        if (!m_mgr) return;
        m_wasOn = m_mgr->IsTipsEnabled();
        m_mgr->EnableTips(0);
    }
    ~CTipsOffGuard() {
        if (m_mgr) m_mgr->EnableTips(m_wasOn ? 1 : 0);
    }
    CTipsOffGuard(const CTipsOffGuard&) = delete;
    CTipsOffGuard& operator=(const CTipsOffGuard&) = delete;

private:
    ICloudFunGuideMgr* m_mgr;
    int m_wasOn = 1;
};
}  // namespace

void CNimbrelService::ShowGuideTip(const std::string& bigTypeName, const std::string& smallTypeName,
                                   const std::string& title, int ownObjects) {
    int product = CNetBase::GetProductId();
    if (product == PRODUCT_ID_RBR) {
        if (bigTypeName == "构件组") return;
    } else if (product != PRODUCT_ID_MEP) {
        return;
    }
    if (g_bLibraryWndOpen) return;

    NbGTipData request;
    request.enterpriseId = 0;
    request.bigTypeName = bigTypeName;
    request.smallTypeName = smallTypeName;
    request.title = title;
    if (host) request.majorName = (const char*)host->GetMajorName();

    CNimbrelGuide* guide = CNimbrelGuide::GetInstance();
    if (!guide) return;
    guide->SetService(this, host, ownObjects);
    guide->ShowGuide(&request);
}

int CNimbrelService::OpenLibraryAtTip(const LOCATE_COMP_ARG* tip) {
    CWnd* parent = GetModalParentWnd();
    // A click may arrive inside the nested loop of an open that is still
    // loading, not only while the window shows.
    if (IsLibraryInUse()) {
        QNMessageBox(parent, "Nimbrel库正在运行！", "Quarn软件", 0, -1);
        return 1;
    }
    ReplaceLibrary(parent);
    return libDlg->RunLocate(tip) ? 1 : 0;
}

bool CNimbrelService::ShowComponentSummary(const CompInfo& comp, const LOCATE_COMP_ARG* tip) {
    CNimbrelBean tempBean(host);
    // The bytes are declared before the dialog: its destructor hands the
    // host's view back, which may still read them.
    CSummaryBytes bytes;
    if (!bytes.Fetch(bean ? bean : &tempBean, comp)) return false;

    CTipsOffGuard tipsOff;
    CResourceHandleGuard resources;
    CDlgCompSummary dlg(comp, &tempBean, bytes.data, GetModalParentWnd());
    dlg.SetTipCriteria(tip);
    return dlg.DoModal() == IDOK;
}
