#include "NimbrelGuide.h"
#include <memory>
#include "CNimbrelService.h"
#include "CloudFunGuideMgr.h"
#include "Log4C.h"
#include "ModuleHold.h"
#include "ModuleReentry.h"
#include "NetBase.h"
#include "NimbrelLibRules.h"
#include "NimbrelUtil.h"
#include "ProgressDeamonEx.h"
#include "SoapCmdFactory.h"

using namespace NS_CLOUD_FUN_GUIDE;

namespace {
const int kRebarProduct = 2;
const int kInstallationProduct = 5;

// The guide while it exists; written on the user-interface thread only
// (created by the first request, destroyed at unload).
CNimbrelGuide* s_liveGuide = nullptr;

ICloudFunGuideMgr* TipManager() { return CCloudFunGuideMgrCreator::GetCloudFunGuideMgr(); }
}  // namespace

// The records a tip hands to the manager, as the manager keeps them: each
// holds the module loaded, so a tip on show (and its copies) may outlive a
// FreeLibrary of the host. The hold is the first base, destroyed last.
class CHeldTipData : private CModuleHold, public NbGTipData {
public:
    explicit CHeldTipData(const NbGTipData& request) : NbGTipData(request) {}
};

class CHeldCompInfo : private CModuleHold, public CompInfoWrapper {
public:
    explicit CHeldCompInfo(const CompInfo& comp) : CompInfoWrapper(comp) {}
    GenericType* Clone() const override { return new CHeldCompInfo(comp); }
};

class CHeldPane : private CModuleHold, public PicListPaneInfo {
public:
    CHeldPane() = default;
    CHeldPane(const CHeldPane& o) : CModuleHold(o), PicListPaneInfo(o) {}
    GenericType* Clone() const override { return new CHeldPane(*this); }
};

LOCATE_COMP_ARG GuideCriteria(const NbGTipData& request) {
    LOCATE_COMP_ARG criteria;
    criteria.enterpriseId = request.enterpriseId;
    criteria.bigTypeName = request.bigTypeName;
    criteria.smallTypeName = request.smallTypeName;
    criteria.title = request.title;
    return criteria;
}

CNimbrelGuide::CNimbrelGuide() { s_liveGuide = this; }

CNimbrelGuide::~CNimbrelGuide() {
    // The owned objects go in the base's destructor; a service deleted there
    // must not find this guide any more.
    if (s_liveGuide == this) s_liveGuide = nullptr;
}

void CNimbrelGuide::ForgetService(const CNimbrelService* svc) {
    CNimbrelGuide* guide = s_liveGuide;
    if (!guide || !svc) return;
    if (guide->service == static_cast<const GenericType*>(svc)) {
        guide->service = nullptr;
        guide->callback = nullptr;
    }
    // A service deleted by someone else is no longer ours to delete.
    for (auto it = guide->ownedServices.begin(); it != guide->ownedServices.end();)
        it = (*it == static_cast<const GenericType*>(svc)) ? guide->ownedServices.erase(it) : it + 1;
}

CNimbrelService* CNimbrelGuide::CurrentService() {
    return s_liveGuide ? static_cast<CNimbrelService*>(s_liveGuide->GetService()) : nullptr;
}

CString CNimbrelGuide::GetGuidePicFolder() { return GetComponentPicFolder(); }

bool CNimbrelGuide::ShowGuide(GenericType* tipData) {
    ICloudFunGuideMgr* mgr = TipManager();
    if (!mgr || !mgr->IsGuideEnabled()) return false;
    const NbGTipData* request = dynamic_cast<const NbGTipData*>(tipData);
    if (!request) return true;
    NbGTipData* copy = new NbGTipData(*request);
    HANDLE thread = CreateNamedThread(&CNimbrelGuide::GuideThreadProc, copy, "NimbrelGuide-Thread");
    if (!thread) {
        delete copy;
        return true;
    }
    CloseHandle(thread);
    return true;
}

PicListPaneInfo* CNimbrelGuide::BuildPane(const SEARCH_COMP_RES& found) {
    if (found.total < 1 || found.compList.empty()) return nullptr;
    // Owned until returned: a step below may throw.
    std::unique_ptr<PicListPaneInfo> pane(new CHeldPane);
    pane->title = "Nimbrel：";
    pane->text.Format("Nimbrel库中有<HL>%d</HL>个构件应该是您想要的！", found.total);
    CString folder = GetGuidePicFolder();
    for (const CompInfo& comp : found.compList) {
        PicListItem item;
        const CompFileInfo& pic = comp.componentPictureInfo;
        // The alias comes from the server: only a plain name may become a
        // path; any other leaves the item without a picture file.
        std::string name = PictureFileName(pic.alias);
        if (!name.empty()) {
            item.picInfo.fileName = name.c_str();
            item.localPath = folder + "\\" + item.picInfo.fileName;
            item.picInfo.md5 = pic.md5.c_str();
            item.picInfo.size = pic.size;
            item.picInfo.downloadURLList = pic.downloadURLList;
        }
        item.caption = comp.title.c_str();
        item.data = new CHeldCompInfo(comp);
        pane->items.push_back(item);
    }
    return pane.release();
}

DWORD WINAPI CNimbrelGuide::GuideThreadProc(LPVOID param) {
    std::unique_ptr<NbGTipData> request(static_cast<NbGTipData*>(param));
    COMP_QUERY_PARAM query;
    query.enterpriseId = request->enterpriseId;
    query.bigTypeName = request->bigTypeName;
    query.smallTypeName = request->smallTypeName;
    query.title = request->title;
    query.majorName = request->majorName;
    query.page = 1;
    query.pageSize = 2;

    ICloudFunGuideMgr* mgr = TipManager();
    if (!mgr) return 0;
    // No window, no message and no retry: the guide fails silently.
    CProgressDeamonEx<SEARCH_COMP_ARG, SEARCH_COMP_RES> runner;
    runner.handleErrors = 0;
    runner.exceptionFlag = 0;
    runner.retryOn1007 = 1;
    runner.waitArg1 = -1;
    runner.waitArg2 = mgr->GetTipWaitArg(TIP_KIND_PIC_LIST);
    runner.handleUnknown = 1;
    runner.enableCancel = 1;

    int product = CNetBase::GetProductId();
    int kind = product == kRebarProduct ? CMD_RBR_ADV_SEARCH
               : product == kInstallationProduct ? CMD_MEP_ADV_SEARCH
                                                 : -1;
    SEARCH_COMP_RES found;
    if (!runner.ExecSoapAsDeamon("正在获取工程助手--Nimbrel列表，请稍候...", kind, &query, &found))
        return 0;
    std::unique_ptr<PicListPaneInfo> pane(BuildPane(found));
    if (!pane) return 0;

    TipInfo tip;
    tip.tipKind = TIP_KIND_PIC_LIST;
    tip.tipData = new CHeldTipData(*request);  // the manager's from here on
    tip.pane = pane.release();
    tip.handler = GetInstance();
    tip.param = 0;
    mgr->ShowTip(tip);
    return 1;
}

// The click handlers run inside the manager's window procedure: nothing
// may leave them.
void CNimbrelGuide::OnTipClick(GenericType* tipData) {
    try {
        const NbGTipData* request = dynamic_cast<const NbGTipData*>(tipData);
        if (!request) return;
        std::unique_ptr<GUIDE_TIP_CLICK_PARAM> block(new GUIDE_TIP_CLICK_PARAM);
        block->service = static_cast<CNimbrelService*>(GetService());
        block->criteria = GuideCriteria(*request);
        if (CNetBase::DispatchProc2MainThread(&CNimbrelGuide::OnTipClickInMainThread, block.get()))
            block.release();
    } catch (...) {
        NimbrelLogText("[EXCEPTION]: OnTipClick failed.");
    }
}

void CNimbrelGuide::OnPicItemClick(GenericType* itemData, GenericType* tipData) {
    try {
        const CompInfoWrapper* wrapper = dynamic_cast<const CompInfoWrapper*>(itemData);
        const NbGTipData* request = dynamic_cast<const NbGTipData*>(tipData);
        if (!wrapper || !request) return;
        std::unique_ptr<GUIDE_PIC_CLICK_PARAM> block(new GUIDE_PIC_CLICK_PARAM);
        block->service = static_cast<CNimbrelService*>(GetService());
        block->comp = wrapper->comp;
        block->criteria = GuideCriteria(*request);
        if (CNetBase::DispatchProc2MainThread(&CNimbrelGuide::OnPicClickInMainThread, block.get()))
            block.release();
    } catch (...) {
        NimbrelLogText("[EXCEPTION]: OnPicItemClick failed.");
    }
}

// A click reaches its service only while that is still the guide's: the
// host may have deleted it since the click was made.
void CNimbrelGuide::OnTipClickInMainThread(void* param) {
    CModuleCall call;
    std::unique_ptr<GUIDE_TIP_CLICK_PARAM> block(static_cast<GUIDE_TIP_CLICK_PARAM*>(param));
    try {
        if (block->service && block->service == CurrentService())
            block->service->OpenLibraryAtTip(&block->criteria);
    } catch (...) {
        NimbrelLogText("[EXCEPTION]: the tip click failed.");
    }
}

void CNimbrelGuide::OnPicClickInMainThread(void* param) {
    CModuleCall call;
    std::unique_ptr<GUIDE_PIC_CLICK_PARAM> block(static_cast<GUIDE_PIC_CLICK_PARAM*>(param));
    try {
        if (block->service && block->service == CurrentService())
            block->service->ShowComponentSummary(block->comp, &block->criteria);
    } catch (...) {
        NimbrelLogText("[EXCEPTION]: the picture click failed.");
    }
}
