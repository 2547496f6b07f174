// Placeholders until the real parts land.
#include "internal.h"
#include "QuarnNet.h"
#include "QuarnNetTest.h"

// Answers the download, picture and guide interfaces with fixed values and does no real work.
// Downloads report failure, pictures come back as empty paths, and the guide manager refuses tips
// but still frees what it is handed. Apart from the folder name a picture manager keeps, no state
// changes.
int CQuarnHttpFile::Download(const std::vector<std::string>&, const CString&, int, bool, char*& data, int& dataSize,
                             CString& errorText) {
    // The outputs are reset, so a caller that looks at them after the failure finds null and 0.
    data = nullptr;
    dataSize = 0;
    errorText = CQuarnException::MakeText(QN_ERR_NETWORK, "Download", "NotReady", "下载失败！");
    return 0;
}

// Owned by its CCloudPicMng. GetFolder returns a reference into it, valid as long as that object
// lives.
struct QNPicMngState {
    CString folder;
};
CCloudPicMng::CCloudPicMng(bool, const CString& folder) : m_state(new QNPicMngState{folder}) {}
CCloudPicMng::~CCloudPicMng() { delete m_state; }
CString CCloudPicMng::GetPic(const CString&, const CString&, const std::vector<std::string>&, long long, UINT, HWND) {
    return CString();
}
void CCloudPicMng::CancelAllThread() {}
const CString& CCloudPicMng::GetFolder() const { return m_state->folder; }
bool CCloudPicMng::IsPlainFileName(const CString&) { return false; }

namespace {
class StubMgr : public ICloudFunGuideMgr {
public:
    // ShowTip takes over the pane and tip data even when it refuses the tip, so they are deleted
    // here before it returns 0.
    int ShowTip(const NS_CLOUD_FUN_GUIDE::TipInfo& tip) override {
        delete tip.pane;
        delete tip.tipData;
        return 0;
    }
    void CloseAllTips() override {}
    void NotifyTipOpened(int) override {}
    void EnableGuide(int) override {}
    int IsGuideEnabled() override { return 0; }
    int GetTipWaitArg(int) override { return 30000; }
    int GetTipCount() override { return 0; }
    int IsTipsEnabled() override { return 1; }
    void EnableTips(int) override {}
};
}  // namespace
ICloudFunGuideMgr* CCloudFunGuideMgrCreator::GetCloudFunGuideMgr() {
    // One instance for all callers, created on the first call; callers must not delete it.
    static StubMgr mgr;
    return &mgr;
}

extern "C" {
QNNETAPI void QNTest_SetHttpTimeouts(int, int) {}
QNNETAPI int QNTest_GetTipCount() { return 0; }
QNNETAPI BOOL QNTest_GetTip(int, QNTestTipView*) { return FALSE; }
QNNETAPI BOOL QNTest_ClickTip(int, int) { return FALSE; }
QNNETAPI DWORD QNTest_GetTipThreadId() { return 0; }
// With no tip thread there is nothing to wait for, so the sync succeeds at once.
QNNETAPI BOOL QNTest_SyncTipThread(DWORD) { return TRUE; }
}
