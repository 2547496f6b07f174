// Calls that re-enter the module inside one of its nested waits: for each
// wait of the user-interface thread, each call a user or the host can make
// there is run inside it, and the documented outcome is checked. Refusals
// say "Nimbrel库正在运行！"; nothing a waiting frame uses is freed under it.
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include "BeanServiceFixture.h"
#include "BoxCloser.h"
#include "CNimbrelService.h"
#include "CloudFunGuideMgr.h"
#include "DlgCompSummary.h"
#include "DlgNimbrelLib.h"
#include "DlgMepAdvSearch.h"
#include "DlgRbrAdvSearch.h"
#include "ModuleReentry.h"
#include "NimbrelGuide.h"
#include "NimbrelUtil.h"
#include "QnCompTree.h"
#include "QnComponentList.h"
#include "QuarnNetTest.h"
#include "SearchBarIds.h"
#include "freed_watch.h"
#include "ui_harness.h"
#include "ui_script.h"

namespace {
const char kRunning[] = "Nimbrel库正在运行！";

bool PumpUntil(const std::function<bool()>& cond, DWORD timeoutMs = 30000) {
    return uih::PumpUntil(cond, timeoutMs);
}

enum Call { TIP_TEXT, TIP_PICTURE, OPEN_LIBRARY, SHOW_LIBRARY, HIDE_LIBRARY, SHOW_GUIDE_TIP, DELETE_SERVICE };
const char* const kCallNames[] = {"tip text click", "tip picture click", "OpenLibrary", "ShowLibrary(true)",
                                  "ShowLibrary(false)", "ShowGuideTip", "deleting the service"};

enum Wait {
    SUMMARY_DOWNLOAD,
    START_DATA,
    MESSAGE_BOX,
    PAGE_CHANGE,
    REFRESH,
    APPLY,
    LIST_SUMMARY,
    VERSION_BOX,
    DELETED_BOX,
    ADVANCED_DIALOG,
    MEP_ADVANCED_DIALOG
};
const char* const kWaitNames[] = {"summary download",
                                  "start data",
                                  "message box",
                                  "page change",
                                  "refresh",
                                  "apply",
                                  "summary dialog of the list",
                                  "newer-version message of the list",
                                  "deleted-component message of the list",
                                  "advanced dialog",
                                  "installation advanced dialog"};

// Waits that an action in the open library window starts.
bool InLibrary(Wait wait) { return wait >= PAGE_CHANGE; }

// Waits in a message box, which the test keeps open until the call was made.
bool InBox(Wait wait) { return wait == MESSAGE_BOX || wait == VERSION_BOX || wait == DELETED_BOX; }

// The first row whose 应用 cell starts with `caption`; -1 when none does.
int RowWithApplyCell(CDlgNimbrelLib* dlg, const char* caption) {
    for (int row = 0; row < (int)dlg->GetPage().compList.size(); ++row) {
        auto* cell = dynamic_cast<CLCColorButtonCtrl*>(dlg->GetList()->GetSubItem(row, dlg->curConfig->GetApplyColumn()));
        if (cell && cell->GetText().Find(caption) == 0) return row;
    }
    return -1;
}
int ApplicableRow(CDlgNimbrelLib* dlg) { return RowWithApplyCell(dlg, "应用"); }

class ReentryTable : public BeanServiceTest {
protected:
    void SetUp() override {
        BeanServiceTest::SetUp();
        CCloudFunGuideMgrCreator::GetCloudFunGuideMgr()->EnableTips(1);
        g_bLibraryWndOpen = 0;
        svc = new CNimbrelService(&host);
        // Clicks reach the service the guide was given, as after a request.
        CNimbrelGuide::GetInstance()->SetService(svc, &host, 0);
    }
    void TearDown() override {
        delete svc;
        svc = nullptr;
        g_bLibraryWndOpen = 0;
        BeanServiceTest::TearDown();
    }

    // Opens the library and closes it again, so the service has a bean
    // whose cache a summary would use.
    void OpenAndClose() {
        UiScript close({[&] {
            CDlgNimbrelLib* dlg = FindThreadWindow<CDlgNimbrelLib>();
            if (!dlg || !dlg->GetList()) return false;
            dlg->CloseLibrary();
            return true;
        }});
        svc->OpenLibrary();
        ASSERT_TRUE(close.Finished());
        ASSERT_TRUE(svc->bean);
    }

    LOCATE_COMP_ARG Criteria() {
        LOCATE_COMP_ARG c;
        c.bigTypeName = "柱";
        c.smallTypeName = "框架柱";
        return c;
    }

    // The call, made as it arrives in the wait: clicks as the guide's
    // dispatched procedures, host calls on the service.
    void Reenter(Call call) {
        switch (call) {
        case TIP_TEXT: {
            auto* block = new GUIDE_TIP_CLICK_PARAM;
            block->service = svc;
            block->criteria = Criteria();
            CNimbrelGuide::OnTipClickInMainThread(block);
            break;
        }
        case TIP_PICTURE: {
            auto* block = new GUIDE_PIC_CLICK_PARAM;
            block->service = svc;
            block->comp = other;
            block->criteria = Criteria();
            CNimbrelGuide::OnPicClickInMainThread(block);
            break;
        }
        case OPEN_LIBRARY: result = svc->OpenLibrary() ? 1 : 0; break;
        case SHOW_LIBRARY: result = svc->ShowLibrary(true) ? 1 : 0; break;
        case HIDE_LIBRARY: result = svc->ShowLibrary(false) ? 1 : 0; break;
        case SHOW_GUIDE_TIP: svc->ShowGuideTip("柱", "框架柱", "", 0); break;
        case DELETE_SERVICE:
            givenUp[0] = svc->bean;
            givenUp[1] = svc->libDlg;
            for (const void* p : givenUp)
                if (p) uiwin::WatchFree(p);
            hostCallsAtDelete = HostCalls();
            delete svc;
            svc = nullptr;
            for (const void* p : givenUp)
                EXPECT_FALSE(p && uiwin::WasFreed(p)) << "freed under the waiting frame";
            break;
        }
        reentered = true;
    }

    // Starts the wait's action in the library window once it shows its
    // first page. Posted, as the user's click arrives, so that the script's
    // next step runs inside the action's wait.
    bool StartAction(Wait wait) {
        if (!InLibrary(wait)) return true;
        CDlgNimbrelLib* dlg = FindThreadWindow<CDlgNimbrelLib>();
        if (!dlg || !dlg->GetList() || dlg->GetPage().compList.empty()) return false;
        HWND bar = dlg->searchBar->GetWnd()->GetSafeHwnd();
        if (wait == PAGE_CHANGE) {
            // The first page's enterprise has a second page.
            HWND tree = dlg->GetTree()->GetSafeHwnd();
            HTREEITEM root = TreeView_GetSelection(tree);
            while (HTREEITEM parent = TreeView_GetParent(tree, root)) root = parent;
            ::SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, (LPARAM)root);
            dlg->OnTreeSelChanged(root, nullptr, dlg->GetTree());
            EXPECT_EQ(2, dlg->pager->GetPageCount());
        }
        Service().ClearLog();
        switch (wait) {
        case PAGE_CHANGE:
            EXPECT_TRUE(Service().SetScenario(kAdvOp, "delay", 1, 1500));
            uih::Click(dlg->pager->GetSafeHwnd(),
                       uih::Center(dlg->pager->GetPageButtonRect(CQnPageOptionDlg::PAGE_NEXT)));
            break;
        case REFRESH:
            EXPECT_TRUE(Service().SetScenario(kTypeOp, "delay", 1, 1500));
            EXPECT_TRUE(uih::ClickButton(uih::FindChild(bar, IDC_BTN_REFRESH)));
            break;
        case APPLY: {
            int row = ApplicableRow(dlg);
            EXPECT_LE(0, row) << "no row to apply";
            // Every download waits: a picture of the page may still be on its way.
            EXPECT_TRUE(Service().SetScenario(sampleservice::kDownload, "delay", 0, 1500));
            uih::ClickListCell(dlg->GetList()->GetSafeHwnd(), row, dlg->curConfig->GetApplyColumn());
            break;
        }
        case LIST_SUMMARY:
            uih::ClickListCell(dlg->GetList()->GetSafeHwnd(), ApplicableRow(dlg), dlg->curConfig->GetDetailColumn());
            break;
        case VERSION_BOX:
            // A component for a newer host: any click on its row warns.
            uih::ClickListCell(dlg->GetList()->GetSafeHwnd(), RowWithApplyCell(dlg, "5.2"), 2);
            break;
        case DELETED_BOX: {
            // Applied before, but the host no longer has it: 查看属性 warns.
            int row = ApplicableRow(dlg);
            deletedKey = dlg->GetPage().compList[row].compKey;
            dlg->bean->appliedNames[deletedKey] = "gone";
            dlg->FillComponentPage(dlg->GetPage());
            host.showPropertyAnswer = false;
            uih::ClickListCell(dlg->GetList()->GetSafeHwnd(), row, dlg->curConfig->GetApplyColumn());
            break;
        }
        default:
            EXPECT_TRUE(uih::ClickButton(uih::FindChild(bar, IDC_BTN_ADV_QUERY)));
            break;
        }
        return true;
    }

    static CWnd* FindAdvancedDialog() {
        if (CWnd* dlg = FindThreadWindow<CDlgRbrAdvSearch>()) return dlg;
        return FindThreadWindow<CDlgMepAdvSearch>();
    }

    static bool InsideTheWait(Wait wait) {
        if (wait == LIST_SUMMARY) return FindThreadWindow<CDlgCompSummary>() != nullptr;
        if (wait == ADVANCED_DIALOG || wait == MEP_ADVANCED_DIALOG) return FindAdvancedDialog() != nullptr;
        return QNTest_GetActiveWaitCount() > 0;
    }

    // Ends whatever window the wait's own frame opens after the wait, once
    // no progress wait runs. The advanced dialog's search is made.
    static bool EndOwnWindows() {
        if (QNTest_GetActiveWaitCount() > 0) return false;
        if (CWnd* dlg = FindAdvancedDialog()) {
            uih::ClickDlgButton(dlg->m_hWnd, IDC_BTN_SEARCH_OK);
            return false;
        }
        if (CDlgCompSummary* dlg = FindThreadWindow<CDlgCompSummary>()) {
            uih::ClickButton(dlg->btnCancel.m_hWnd);
            return false;
        }
        if (CDlgNimbrelLib* dlg = FindThreadWindow<CDlgNimbrelLib>()) {
            if (dlg->IsWindowVisible()) ++LibraryWindowsEnded();
            dlg->CloseLibrary();
            return false;
        }
        return true;
    }
    // Library windows EndOwnWindows found on show and closed.
    static int& LibraryWindowsEnded() {
        static int count = 0;
        return count;
    }

    void Run(Wait wait, Call call) {
        std::string name = std::string(kWaitNames[wait]) + " x " + kCallNames[call];
        SCOPED_TRACE(name);
        // A call that opens a window inside the wait would hold the script.
        uih::Watchdog watchdog(90000, name);
        BoxCloser closer(GetCurrentThreadId());
        closer.armed = !InBox(wait);
        if (wait == SUMMARY_DOWNLOAD) OpenAndClose();
        CompInfo comp = FindComponent(1, "梁", "KL1 框架梁 300×600");
        other = FindComponent(1, "梁", "KL2 框架梁 250×500");
        CNimbrelBean* beanAtWait = nullptr;
        CDlgNimbrelLib* dlgAtWait = nullptr;
        givenUp[0] = givenUp[1] = nullptr;
        uiwin::ClearFreeWatch();
        Service().ClearLog();
        reentered = false;
        result = -1;
        LibraryWindowsEnded() = 0;

        // The pair the waiting frame uses, then the call.
        auto reenter = [&] {
            EXPECT_TRUE(IsModuleWaiting()) << "the wait is marked";
            beanAtWait = svc->bean;
            dlgAtWait = svc->libDlg;
            Reenter(call);
        };
        UiScript script({[&] { return StartAction(wait); },
                         [&] {
                             if (InBox(wait)) {
                                 HWND box = uih::FindMessageBox(GetCurrentThreadId());
                                 if (!box) return false;
                                 closer.keep = box;
                                 closer.armed = true;
                                 reenter();
                                 uih::CloseDialog(box, IDOK);
                                 return true;
                             }
                             if (!InsideTheWait(wait)) return false;
                             reenter();
                             if (wait == APPLY) Service().ClearScenarios();
                             return true;
                         },
                         // The windows the waiting frame opens once its wait is over
                         // are ended until that frame has returned.
                         [&] { return EndOwnWindows() && outerReturned; }});
        outerReturned = false;
        switch (wait) {
        case SUMMARY_DOWNLOAD: {
            ASSERT_TRUE(Service().SetScenario(sampleservice::kDownload, "delay", 1, 1500));
            LOCATE_COMP_ARG criteria;
            criteria.bigTypeName = "梁";
            criteria.smallTypeName = "框架梁";
            CNimbrelService* self = svc;
            auto* block = new GUIDE_PIC_CLICK_PARAM;
            block->service = self;
            block->comp = comp;
            block->criteria = criteria;
            CNimbrelGuide::OnPicClickInMainThread(block);
            break;
        }
        case START_DATA:
            ASSERT_TRUE(Service().SetScenario(kTypeOp, "delay", 1, 1500));
            svc->OpenLibrary();
            break;
        case MESSAGE_BOX:
            // The library counts as open: the open is refused with a box.
            g_bLibraryWndOpen = 1;
            svc->OpenLibrary();
            g_bLibraryWndOpen = 0;
            break;
        default:
            if (wait == MEP_ADVANCED_DIALOG) QNTest_SetSetting("ProductId", "5");
            svc->OpenLibrary();
            QNTest_SetSetting("ProductId", "2");
            break;
        }
        outerReturned = true;
        // What the deleted service gave up went once the outer call returned.
        for (const void* p : givenUp)
            if (p) EXPECT_TRUE(uiwin::WasFreed(p)) << "the deleted service's pair was freed";
        ASSERT_TRUE(PumpUntil([&] { return script.Finished(); }, 60000)) << "the wait never saw the call";
        ASSERT_TRUE(reentered);
        ASSERT_TRUE(PumpUntil([] { return GetLiveDeamonBlocks() == 0 && !g_bLibraryWndOpen; }));
        Sleep(200);
        PumpUntil([] { return false; }, 200);

        // The documented outcomes.
        int refusals = closer.Count(kRunning);
        switch (call) {
        case TIP_TEXT:
        case TIP_PICTURE:
        case OPEN_LIBRARY:
            EXPECT_EQ(1, refusals) << "refused with the running message";
            if (call == OPEN_LIBRARY) EXPECT_EQ(1, result);
            break;
        case SHOW_LIBRARY:
        case HIDE_LIBRARY:
            EXPECT_EQ(0, result);
            EXPECT_EQ(0, refusals);
            // Hiding parks the window open during the wait.
            if (svc->libDlg) EXPECT_EQ(call == HIDE_LIBRARY && InLibrary(wait), svc->libDlg->IsParked());
            break;
        case SHOW_GUIDE_TIP:
            EXPECT_EQ(0, refusals);
            for (const auto& r : Service().ReadLog("soap"))
                EXPECT_NE("2", r.Get("arg1.pageSize")) << "no guide search inside a wait";
            break;
        case DELETE_SERVICE:
            EXPECT_EQ(nullptr, svc);
            EXPECT_EQ(hostCallsAtDelete, HostCalls()) << "the host was called after it deleted the service";
            if (wait == START_DATA) EXPECT_EQ(0, LibraryWindowsEnded()) << "a window opened for the deleted service";
            break;
        }
        if (svc) {
            // The pair the waiting frame used is still the service's, and
            // its action ended as without the call.
            EXPECT_EQ(beanAtWait, svc->bean);
            EXPECT_EQ(dlgAtWait, svc->libDlg);
            if (wait == PAGE_CHANGE) {
                EXPECT_EQ(2, svc->bean->searchArg.page);
                EXPECT_EQ(8u, svc->libDlg->GetPage().compList.size()) << "the second page shows";
            }
            if (wait == REFRESH) {
                EXPECT_EQ(1, SoapCount(kTypeOp)) << "the refresh's tree";
                EXPECT_EQ(1, SoapCount(kAdvOp)) << "the refresh's page";
            }
            if (wait == APPLY) EXPECT_EQ(1u, host.inserts.size()) << "the apply handed its file over";
            if (wait == DELETED_BOX) EXPECT_TRUE(svc->bean->GetAppliedName(deletedKey).IsEmpty()) << "forgotten";
            if (wait == ADVANCED_DIALOG) EXPECT_EQ(1, SoapCount(kAdvOp)) << "the dialog's search";
            if (wait == MEP_ADVANCED_DIALOG)
                EXPECT_EQ(1, SoapCount(sampleservice::kGetInfoListAdvance4Mep)) << "the dialog's search";
        }
        EXPECT_EQ(nullptr, FindThreadWindow<CDlgNimbrelLib>());
        EXPECT_EQ(nullptr, FindThreadWindow<CDlgCompSummary>());
        EXPECT_EQ(nullptr, FindAdvancedDialog());
        if (!svc) {
            svc = new CNimbrelService(&host);
            CNimbrelGuide::GetInstance()->SetService(svc, &host, 0);
        }
    }

    // Every call the host's callback has received so far.
    size_t HostCalls() const {
        return host.inserts.size() + host.previews.size() + host.shownApplied.size() + host.majorNameCalls +
               host.hiddenGets + host.hiddenFrees + host.viewCreates;
    }

    CNimbrelService* svc = nullptr;
    size_t hostCallsAtDelete = 0;
    const void* givenUp[2] = {nullptr, nullptr};  // the pair a deleted service gave up
    std::string deletedKey;                       // applied, then gone from the host
    CompInfo other;
    bool reentered = false;
    bool outerReturned = false;
    int result = -1;
};

// The host deletes the service while the guide's summary dialog shows: the
// dialog ends, and neither it nor an apply still made in it calls the host.
TEST_F(ReentryTable, GuideSummaryOfADeletedServiceCallsNoHost) {
    uih::Watchdog watchdog(90000, "guide summary dialog x deleting the service");
    CompInfo comp = FindComponent(1, "梁", "KL1 框架梁 300×600");
    bool stillRunning = false;
    UiScript script({[&] {
                         CDlgCompSummary* dlg = FindThreadWindow<CDlgCompSummary>();
                         if (!dlg) return false;
                         Reenter(DELETE_SERVICE);
                         stillRunning = dlg->ContinueModal() != FALSE;
                         // What the user may still do in a dialog left running.
                         if (stillRunning) dlg->OnBtnApply();
                         return true;
                     },
                     [&] { return EndOwnWindows(); }});
    auto* block = new GUIDE_PIC_CLICK_PARAM;
    block->service = svc;
    block->comp = comp;
    block->criteria = Criteria();
    CNimbrelGuide::OnPicClickInMainThread(block);
    ASSERT_TRUE(PumpUntil([&] { return script.Finished(); })) << "the summary dialog never showed";
    ASSERT_TRUE(PumpUntil([] { return GetLiveDeamonBlocks() == 0; }));
    EXPECT_EQ(nullptr, svc);
    EXPECT_FALSE(stillRunning) << "the dialog of the deleted service ran on";
    EXPECT_EQ(hostCallsAtDelete, HostCalls()) << "the host was called after it deleted the service";
    EXPECT_EQ(nullptr, FindThreadWindow<CDlgCompSummary>());
    if (!svc) {
        svc = new CNimbrelService(&host);
        CNimbrelGuide::GetInstance()->SetService(svc, &host, 0);
    }
}

// The host deletes the service inside one of its own callbacks (its list of
// hidden big types): the open goes on without calling the host again.
TEST_F(ReentryTable, ServiceDeletedInsideAHostCallback) {
    uih::Watchdog watchdog(90000, "deleting the service inside GetHiddenBigTypes");
    host.hidden = {"柱"};
    host.onHiddenGet = [&] {
        host.onHiddenGet = nullptr;
        Reenter(DELETE_SERVICE);
    };
    LibraryWindowsEnded() = 0;
    UiScript script({[&] { return EndOwnWindows(); }});
    svc->OpenLibrary();
    ASSERT_TRUE(PumpUntil([&] { return script.Finished(); }));
    ASSERT_TRUE(PumpUntil([] { return GetLiveDeamonBlocks() == 0 && !g_bLibraryWndOpen; }));
    EXPECT_EQ(nullptr, svc);
    EXPECT_EQ(0, LibraryWindowsEnded()) << "a window opened for the deleted service";
    EXPECT_EQ(hostCallsAtDelete, HostCalls()) << "the host was called after it deleted the service";
    host.hidden.clear();
    svc = new CNimbrelService(&host);
    CNimbrelGuide::GetInstance()->SetService(svc, &host, 0);
}

// The host deletes the service inside the major-name query of a guide
// request: the request goes no further, and the guide keeps no pointer to
// the deleted service.
TEST_F(ReentryTable, ServiceDeletedInsideTheGuideRequest) {
    CNimbrelService* deleted = svc;
    host.onMajorName = [&] {
        host.onMajorName = nullptr;
        Reenter(DELETE_SERVICE);
    };
    deleted->ShowGuideTip("柱", "框架柱", "", 0);
    EXPECT_EQ(nullptr, svc);
    EXPECT_NE(deleted, CNimbrelGuide::CurrentService()) << "the guide took the deleted service";
    EXPECT_TRUE(PumpUntil([] { return GetLiveModuleThreads() == 0; }));
    EXPECT_EQ(0, SoapCount(kAdvOp)) << "a guide search for the deleted service";
    EXPECT_EQ(hostCallsAtDelete, HostCalls()) << "the host was called after it deleted the service";
    svc = new CNimbrelService(&host);
    CNimbrelGuide::GetInstance()->SetService(svc, &host, 0);
}

class ReentryCase : public ReentryTable, public ::testing::WithParamInterface<std::tuple<Wait, Call>> {};

std::string CaseName(const ::testing::TestParamInfo<std::tuple<Wait, Call>>& info) {
    static const char* const waits[] = {"SummaryDownload", "StartData", "MessageBox", "PageChange",
                                        "Refresh",         "Apply",     "ListSummary",     "VersionBox",
                                        "DeletedBox",      "AdvancedDialog", "MepAdvancedDialog"};
    static const char* const calls[] = {"TipText", "TipPicture", "OpenLibrary", "ShowLibrary",
                                        "HideLibrary", "ShowGuideTip", "DeleteService"};
    return std::string(waits[std::get<0>(info.param)]) + "_" + calls[std::get<1>(info.param)];
}

TEST_P(ReentryCase, CallInsideTheWait) { Run(std::get<0>(GetParam()), std::get<1>(GetParam())); }

INSTANTIATE_TEST_SUITE_P(
    Table, ReentryCase,
    ::testing::Combine(::testing::Values(SUMMARY_DOWNLOAD, START_DATA, MESSAGE_BOX, PAGE_CHANGE, REFRESH, APPLY,
                                         LIST_SUMMARY, VERSION_BOX, DELETED_BOX, ADVANCED_DIALOG,
                                         MEP_ADVANCED_DIALOG),
                       ::testing::Values(TIP_TEXT, TIP_PICTURE, OPEN_LIBRARY, SHOW_LIBRARY, HIDE_LIBRARY,
                                         SHOW_GUIDE_TIP, DELETE_SERVICE)),
    CaseName);

}  // namespace
