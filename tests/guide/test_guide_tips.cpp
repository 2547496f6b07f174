// The guide against the sample service: a request becomes a search and a
// picture-list tip of the network library's tip manager; the tip's clicks,
// made on the manager's thread, open the library at the request's criteria
// or a component's summary on this (the user-interface) thread.
#include <memory>
#include <set>
#include "BeanServiceFixture.h"
#include "CNimbrelService.h"
#include "CloudFunGuideMgr.h"
#include "DlgCompSummary.h"
#include "DlgNimbrelLib.h"
#include "NimbrelGuide.h"
#include "NimbrelUtil.h"
#include "QuarnNetTest.h"
#include "ui_harness.h"
#include "ui_script.h"

namespace {
// The table of cases stores this array's address, so a row's edition can be told by comparing
// pointers; a second copy of the same text elsewhere need not compare equal.
const char kMepAdvOp[] = "getQNNimbrelInfoListAdvance4Mep";

ICloudFunGuideMgr* Mgr() { return CCloudFunGuideMgrCreator::GetCloudFunGuideMgr(); }

// Dispatches this thread's messages (clicks reach it as posted calls)
// until cond holds; false after the limit.
bool PumpUntil(const std::function<bool()>& cond, DWORD timeoutMs = 30000) {
    return uih::PumpUntil(cond, timeoutMs);
}

// Used before checking that something did not happen: calls already posted get ms milliseconds to
// arrive. The elapsed time is an unsigned difference, so it stays right when the tick count wraps,
// and the limit lies a second beyond ms so that the condition ends the wait.
void PumpFor(DWORD ms) {
    DWORD start = GetTickCount();
    PumpUntil([&] { return GetTickCount() - start >= ms; }, ms + 1000);
}

QNTestTipView Tip(int index) {
    QNTestTipView view = {};
    EXPECT_TRUE(QNTest_GetTip(index, &view)) << "tip " << index;
    return view;
}

// The total is the service's count of matches, not the number of pictures: 7 gives <HL>7</HL>
// inside the sentence even though the tip shows two pictures. The tags mark the part that a view
// reports as highlighted.
std::string TipText(int total) {
    char text[200];
    snprintf(text, sizeof text, "Nimbrel库中有<HL>%d</HL>个构件应该是您想要的！", total);
    return text;
}

// Gives each test a fresh service on the fixture's host and a tip manager with no tips and tips
// enabled. The manager and g_bLibraryWndOpen outlive a single test, so both are reset on the way
// in and on the way out.
class GuideTest : public BeanServiceTest {
protected:
    void SetUp() override {
        BeanServiceTest::SetUp();
        CloseTips();
        Mgr()->EnableTips(1);
        g_bLibraryWndOpen = 0;
        svc.reset(new CNimbrelService(&host));
    }
    void TearDown() override {
        // Tips go first, so no click can reach the service while it is being deleted; the service
        // goes before the base fixture is torn down because it was built with the address of host.
        CloseTips();
        svc.reset();
        g_bLibraryWndOpen = 0;
        BeanServiceTest::TearDown();
    }
    // The tips live on the manager's thread, so the count is read only after that thread has been
    // synchronised with. A failed ASSERT leaves this helper only, not the test that called it.
    static void CloseTips() {
        Mgr()->CloseAllTips();
        ASSERT_TRUE(QNTest_SyncTipThread(10000));
        ASSERT_EQ(0, QNTest_GetTipCount());
    }
    // Waits for n tips; the tip shows once its search has finished.
    bool WaitForTips(int n) { return PumpUntil([n] { return QNTest_GetTipCount() >= n; }); }
    std::vector<sampleservice::LoggedRequest> Searches(const char* op) { return Service().ReadLog(op); }

    // Held by pointer so that a test can delete the service while its tip is still showing.
    std::unique_ptr<CNimbrelService> svc;
};

struct TipCase {
    const char* product;
    const char* op;
    const char* big;
    const char* small;
    const char* title;
    // All matches in the catalogue, which may exceed the pictures shown, as with 7 matches and two
    // captions.
    int total;
    // A null second entry means that one picture is expected, as for the single match of KL5.
    const char* captions[2];
};

// Totals and the service's first two titles, from the sample catalogue.
const TipCase kTipCases[] = {
    {"2", kAdvOp, "梁", "框架梁", "", 7, {"KL1 框架梁 300×600", "KL2 框架梁 250×500"}},
    {"2", kAdvOp, "梁", "框架梁", "KL5", 1, {"KL5 弧形框架梁", nullptr}},
    {"5", kMepAdvOp, "管道", "给水管", "", 4, {"PPR给水管 DN25", "PPR给水管 DN32"}},
};

TEST_F(GuideTest, RequestBecomesATipWithTheCountAndAtMostTwoPictures) {
    for (const TipCase& c : kTipCases) {
        SCOPED_TRACE(std::string(c.product) + " " + c.big + "/" + c.small + "/" + c.title);
        QNTest_SetSetting("ProductId", c.product);
        // Set for every case, so that an empty majorName in the rebar edition's search shows the
        // value was left out rather than missing from the host.
        host.majorName = "给排水";
        Service().ClearLog();
        svc->ShowGuideTip(c.big, c.small, c.title, 0);
        ASSERT_TRUE(WaitForTips(1));
        QNTestTipView view = Tip(0);
        EXPECT_EQ(TIP_KIND_PIC_LIST, view.tipKind);
        EXPECT_STREQ("Nimbrel：", view.title);
        EXPECT_EQ(TipText(c.total), view.text);
        EXPECT_EQ(std::to_string(c.total), view.highlighted);
        int pictures = c.captions[1] ? 2 : 1;
        ASSERT_EQ(pictures, view.pictureCount);
        for (int i = 0; i < pictures; ++i) EXPECT_STREQ(c.captions[i], view.captions[i]);

        // One search of the edition's advanced kind: page 1 of 2 rows.
        std::vector<sampleservice::LoggedRequest> log = Searches(c.op);
        // Fatal, because the checks below index log[0].
        ASSERT_EQ(1u, log.size());
        EXPECT_EQ(c.big, log[0].Get("arg0.bigTypeName"));
        EXPECT_EQ(c.small, log[0].Get("arg0.smallTypeName"));
        EXPECT_EQ("1", log[0].Get("arg1.page"));
        EXPECT_EQ("2", log[0].Get("arg1.pageSize"));
        // Only the installation edition's search carries the host's major.
        EXPECT_EQ(c.op == kMepAdvOp ? "给排水" : "", log[0].Get("arg0.majorName"));
        EXPECT_EQ(1u, Service().ReadLog("soap").size());

        // The pictures arrive in the library window's picture folder.
        ASSERT_TRUE(PumpUntil([&] {
            // A view is a snapshot, so it is fetched again on each poll. With one picture the
            // second slot is not looked at, since it would never become loaded.
            QNTestTipView v = Tip(0);
            return v.pictureLoaded[0] && (pictures < 2 || v.pictureLoaded[1]);
        }));
        CString folder = CNimbrelGuide::GetGuidePicFolder();
        EXPECT_EQ(GetModuleFolder() + (c.product[0] == '2' ? "DovraPic\\Nimbrel" : "sysdata\\NimbrelPics"), folder);
        // Without this the next case's WaitForTips(1) would be met at once by this case's tip.
        CloseTips();
    }
}

TEST_F(GuideTest, BuildPaneTakesOnlyPlainPictureNames) {
    QNTest_SetSetting("ProductId", "2");
    SEARCH_COMP_RES found;
    // Deliberately more than the two components below: the text must take its number from total,
    // while the items come from compList.
    found.total = 5;
    found.compList.resize(2);
    found.compList[0].title = "good";
    found.compList[0].componentPictureInfo.alias = "pic_1";
    found.compList[0].componentPictureInfo.md5 = "abc";
    found.compList[0].componentPictureInfo.size = 12;
    found.compList[0].componentPictureInfo.downloadURLList = {"http://127.0.0.1:1/p"};
    found.compList[1].title = "hostile";
    found.compList[1].componentPictureInfo.alias = "..\\..\\evil";
    found.compList[1].componentPictureInfo.downloadURLList = {"http://127.0.0.1:1/q"};
    std::unique_ptr<NS_CLOUD_FUN_GUIDE::PicListPaneInfo> pane(CNimbrelGuide::BuildPane(found));
    ASSERT_TRUE(pane);
    EXPECT_EQ(CString("Nimbrel：") , pane->title);
    EXPECT_EQ(CString(TipText(5).c_str()), pane->text);
    ASSERT_EQ(2u, pane->items.size());
    const auto& good = pane->items[0];
    EXPECT_EQ(CString("pic_1.jpg"), good.picInfo.fileName);
    EXPECT_EQ(CNimbrelGuide::GetGuidePicFolder() + "\\pic_1.jpg", good.localPath);
    EXPECT_EQ(CString("abc"), good.picInfo.md5);
    EXPECT_EQ(12, good.picInfo.size);
    EXPECT_EQ(1u, good.picInfo.downloadURLList.size());
    EXPECT_EQ(CString("good"), good.caption);
    auto* wrapper = dynamic_cast<CompInfoWrapper*>(good.data);
    ASSERT_TRUE(wrapper);
    EXPECT_EQ("good", wrapper->comp.title);
    // A name that would leave the folder gives no file at all, but the
    // component stays clickable.
    const auto& bad = pane->items[1];
    EXPECT_TRUE(bad.localPath.IsEmpty());
    EXPECT_TRUE(bad.picInfo.fileName.IsEmpty());
    EXPECT_TRUE(bad.picInfo.downloadURLList.empty());
    EXPECT_EQ(CString("hostile"), bad.caption);
    EXPECT_TRUE(dynamic_cast<CompInfoWrapper*>(bad.data));

    // The two components are still in the list here, so a total that is not positive must be
    // enough on its own to give no pane.
    for (int total : {0, -1}) {
        found.total = total;
        EXPECT_EQ(nullptr, CNimbrelGuide::BuildPane(found));
    }
    // The opposite case: a positive total with no component to show gives no pane either.
    found.total = 3;
    found.compList.clear();
    EXPECT_EQ(nullptr, CNimbrelGuide::BuildPane(found));
}

struct QuietCase {
    const char* what;
    const char* product;
    const char* big;
    const char* scenario;  // of the search, or null
    bool libraryOpen;
    bool guideOff;
    bool searches;         // a search is made (and finds nothing)
};

const QuietCase kQuietCases[] = {
    {"component groups in the rebar edition", "2", "构件组", nullptr, false, false, false},
    {"library window open", "2", "梁", nullptr, true, false, false},
    {"library window open, installation edition", "5", "管道", nullptr, true, false, false},
    {"guide tips off", "2", "梁", nullptr, false, true, false},
    {"unknown product", "3", "梁", nullptr, false, false, false},
    {"component groups in the installation edition", "5", "构件组", nullptr, false, false, true},
    {"nothing found", "2", "梁", "emptylist", false, false, true},
    {"service fault", "2", "梁", "fault", false, false, true},
    {"no answer", "2", "梁", "close", false, false, true},
};

// Each quiet request is followed by a good one; once that one's tip shows,
// the quiet one must have left no tip, and a search only where it searches.
TEST_F(GuideTest, QuietRequestsShowNoTipAndSayNothing) {
    for (const QuietCase& c : kQuietCases) {
        SCOPED_TRACE(c.what);
        QNTest_SetSetting("ProductId", c.product);
        // Null removes the override, which leaves the guide switched on; only the row with
        // guideOff stores a "0".
        QNTest_SetSetting("GuideEnabled", c.guideOff ? "0" : nullptr);
        Service().ClearLog();
        QNTest_ClearPresented();
        int progressWindows = QNTest_GetProgressWindowCount();
        // The good request further down runs before ClearScenarios, so the scenario has to be used
        // up by the quiet request alone.
        if (c.scenario) ASSERT_TRUE(Service().SetScenario(sampleservice::kAnyOperation, c.scenario, 1, 0, "QNInfoTip::1003&&Common?&&Fault&&boom"));
        // The flag is up only for the duration of the call, so ShowGuideTip must look at it before
        // it returns; a check made later, on another thread, would see 0 and let the tip through.
        g_bLibraryWndOpen = c.libraryOpen ? 1 : 0;
        svc->ShowGuideTip(c.big, c.product[0] == '5' ? "给水管" : "框架梁", "", 0);
        g_bLibraryWndOpen = 0;
        if (c.searches) {
            // A request that searches can be waited for: its call is in the log and no background
            // block is alive. One that does not search leaves nothing to wait for, which is why
            // the good request follows it.
            ASSERT_TRUE(PumpUntil([&] { return Service().ReadLog("soap").size() == 1 && GetLiveDeamonBlocks() == 0; }));
            PumpFor(300);
        }
        EXPECT_EQ(0, QNTest_GetTipCount());

        QNTest_SetSetting("ProductId", "2");
        QNTest_SetSetting("GuideEnabled", nullptr);
        svc->ShowGuideTip("梁", "框架梁", "", 0);
        ASSERT_TRUE(WaitForTips(1));
        // Time for a late tip of the quiet request to appear beside the good one before the count
        // is taken.
        PumpFor(300);
        EXPECT_EQ(1, QNTest_GetTipCount());
        EXPECT_EQ(TipText(7), Tip(0).text);
        // For example, "nothing found" logs its own search and the good one, 2 in all, while
        // "guide tips off" logs only the good one.
        EXPECT_EQ(c.searches ? 2u : 1u, Service().ReadLog("soap").size());
        EXPECT_EQ(0, QNTest_GetPresentedCount());
        EXPECT_EQ(progressWindows, QNTest_GetProgressWindowCount());
        CloseTips();
        Service().ClearScenarios();
    }
}

TEST_F(GuideTest, TwoRequestsInQuickSuccessionGiveTwoTips) {
    svc->ShowGuideTip("梁", "框架梁", "", 0);
    svc->ShowGuideTip("柱", "框架柱", "", 0);
    ASSERT_TRUE(WaitForTips(2));
    // Compared as a set because the two searches may finish in either order. The totals 7 and 4
    // differ, so two tips of the same request would collapse to one entry and fail.
    std::set<std::string> texts = {Tip(0).text, Tip(1).text};
    EXPECT_EQ((std::set<std::string>{TipText(7), TipText(4)}), texts);
    EXPECT_EQ(2u, Searches(kAdvOp).size());
}

TEST_F(GuideTest, TipClickOpensTheLibraryInLocateModeAtTheCriteria) {
    svc->ShowGuideTip("梁", "框架梁", "KL", 0);
    ASSERT_TRUE(WaitForTips(1));
    // The tip's own search used these same criteria; cleared here, the log later proves that the
    // window searched for them itself.
    Service().ClearLog();
    bool seen = false;
    UiScript script({[&] {
        CDlgNimbrelLib* dlg = FindThreadWindow<CDlgNimbrelLib>();
        // Returning false has the script try again later. It waits for the list and a first page
        // of components, since the window exists before its page has loaded.
        if (!dlg || !dlg->GetList() || dlg->GetPage().compList.empty()) return false;
        seen = true;
        EXPECT_EQ(svc->libDlg, dlg);
        EXPECT_TRUE(dlg->IsLocateMode());
        EXPECT_TRUE(g_bLibraryWndOpen);
        EXPECT_FALSE(dlg->GetPage().compList.empty());
        for (const CompInfo& c : dlg->GetPage().compList) {
            EXPECT_EQ("梁", c.bigTypeName);
            EXPECT_EQ("框架梁", c.smallTypeName);
        }
        // The click closed the tip.
        EXPECT_EQ(0, QNTest_GetTipCount());
        dlg->CloseLibrary();
        return true;
    }});
    // An index of -1 clicks the tip's text; 0 and up click that picture.
    ASSERT_TRUE(QNTest_ClickTip(0, -1));
    // The script finishes as soon as it has asked the window to close, so the flag is awaited as
    // well before the service's state is checked.
    ASSERT_TRUE(PumpUntil([&] { return script.Finished() && !g_bLibraryWndOpen; }, 60000));
    EXPECT_TRUE(seen);
    ASSERT_TRUE(svc->libDlg);
    EXPECT_TRUE(svc->libDlg->IsLocateMode());
    // The window loaded the page that the criteria select.
    bool located = false;
    for (const auto& r : Searches(kAdvOp))
        located = located || (r.Get("arg0.bigTypeName") == "梁" && r.Get("arg0.smallTypeName") == "框架梁" &&
                              r.Get("arg0.title") == "KL");
    EXPECT_TRUE(located);
}

TEST_F(GuideTest, TipClickWhileTheLibraryIsOpenOnlySaysSo) {
    svc->ShowGuideTip("梁", "框架梁", "", 0);
    ASSERT_TRUE(WaitForTips(1));
    Service().ClearLog();
    // Only the flag is raised, with no window behind it, so libDlg must still be null after the
    // click. The fixture lowers the flag again.
    g_bLibraryWndOpen = 1;
    std::string text;
    UiScript script({[&] {
        HWND box = uih::FindMessageBox(GetCurrentThreadId());
        if (!box) return false;
        // The text is read before the box is closed, since the window is gone afterwards.
        text = uih::MessageBoxText(box);
        uih::CloseDialog(box, IDOK);
        return true;
    }});
    ASSERT_TRUE(QNTest_ClickTip(0, -1));
    ASSERT_TRUE(PumpUntil([&] { return script.Finished(); }));
    PumpFor(200);
    EXPECT_EQ("Nimbrel库正在运行！", text);
    EXPECT_EQ(nullptr, svc->libDlg);
    EXPECT_EQ(0u, Service().ReadLog("soap").size());
}

// Clicking picture `picture` of the tip for 梁/框架梁 runs the summary
// dialog of that component through `step`, which ends it.
void ClickPicture(GuideTest* t, int picture, std::function<void(CDlgCompSummary*)> step, bool* seen) {
    UiScript script({[&] {
        CDlgCompSummary* dlg = FindThreadWindow<CDlgCompSummary>();
        if (!dlg) return false;
        *seen = true;
        // Called once, with the dialog running. The step has to end the dialog itself, or the wait
        // below runs into its limit.
        step(dlg);
        return true;
    }});
    ASSERT_TRUE(QNTest_ClickTip(0, picture));
    // The script is done while the dialog may still be closing, so its window must be gone too
    // before the caller looks at what the dialog left behind.
    ASSERT_TRUE(PumpUntil([&] { return script.Finished() && !FindThreadWindow<CDlgCompSummary>(); }, 60000));
    PumpFor(200);
}

TEST_F(GuideTest, PictureClickShowsThatComponentsSummaryBeforeTheLibraryWasOpened) {
    svc->ShowGuideTip("梁", "框架梁", "", 0);
    ASSERT_TRUE(WaitForTips(1));
    // Copied now, because the click closes the tip and its view can no longer be fetched.
    std::string caption = Tip(0).captions[1];
    ASSERT_EQ(nullptr, svc->bean);
    bool seen = false;
    ClickPicture(this, 1, [&](CDlgCompSummary* dlg) {
        EXPECT_EQ(caption, dlg->comp.title);
        ASSERT_TRUE(dlg->tipCriteria);
        EXPECT_EQ("梁", dlg->tipCriteria->bigTypeName);
        EXPECT_EQ("框架梁", dlg->tipCriteria->smallTypeName);
        EXPECT_EQ("", dlg->tipCriteria->title);
        EXPECT_EQ("", dlg->tipCriteria->compKey);
        // Tips are off while the dialog runs.
        EXPECT_EQ(0, Mgr()->IsTipsEnabled());
        EXPECT_TRUE(uih::ClickButton(dlg->btnCancel.m_hWnd));
    }, &seen);
    EXPECT_TRUE(seen);
    EXPECT_EQ(1, Mgr()->IsTipsEnabled());
    // Showing the summary must not create the service's bean as a side effect.
    EXPECT_EQ(nullptr, svc->bean);
    EXPECT_TRUE(host.inserts.empty());
    // The summary file was fetched (through the dialog's own bean).
    EXPECT_EQ(1, FileDownloads());
}

// The summary from a tip switches tips off and back on from the module's
// own record; the manager's IsTipsEnabled (no slot the module may use) is
// never asked.
TEST_F(GuideTest, SummaryFromATipSwitchesTipsWithoutAskingTheManager) {
    svc->ShowGuideTip("梁", "框架梁", "", 0);
    ASSERT_TRUE(WaitForTips(1));
    int before = QNTest_GetTipsEnabledQueries();
    int duringDialog = -1, tipsDuringDialog = -1;
    bool seen = false;
    ClickPicture(this, 0, [&](CDlgCompSummary* dlg) {
        // Taken before the test's own IsTipsEnabled call on the next line, which would otherwise
        // be counted as the module's.
        duringDialog = QNTest_GetTipsEnabledQueries() - before;
        tipsDuringDialog = Mgr()->IsTipsEnabled();
        EXPECT_TRUE(uih::ClickButton(dlg->btnCancel.m_hWnd));
    }, &seen);
    ASSERT_TRUE(seen);
    EXPECT_EQ(0, duringDialog);
    EXPECT_EQ(0, tipsDuringDialog);
    // One query is the test's own, in the dialog.
    EXPECT_EQ(1, QNTest_GetTipsEnabledQueries() - before);
    EXPECT_EQ(1, Mgr()->IsTipsEnabled());
}

TEST_F(GuideTest, ApplyFromThePicturesSummaryHandsTheTipsCriteriaToTheHost) {
    svc->ShowGuideTip("梁", "框架梁", "", 0);
    ASSERT_TRUE(WaitForTips(1));
    std::string caption = Tip(0).captions[0];
    bool seen = false;
    ClickPicture(this, 0, [&](CDlgCompSummary* dlg) {
        EXPECT_TRUE(uih::ClickButton(dlg->btnApply.m_hWnd));
    }, &seen);
    EXPECT_TRUE(seen);
    ASSERT_EQ(1u, host.inserts.size());
    EXPECT_TRUE(host.inserts[0].ex);
    EXPECT_EQ("梁", host.inserts[0].tipBigType);
    EXPECT_EQ("框架梁", host.inserts[0].tipSmallType);
    EXPECT_EQ("", host.inserts[0].tipTitle);
    EXPECT_EQ(1, Mgr()->IsTipsEnabled());
}

TEST_F(GuideTest, FailedSummaryDownloadShowsNoDialogAndKeepsTipsOn) {
    svc->ShowGuideTip("梁", "框架梁", "", 0);
    ASSERT_TRUE(WaitForTips(1));
    // Set once the tip is up, so that the failure falls on the click's download and not on the
    // search.
    ASSERT_TRUE(Service().SetScenario(sampleservice::kDownload, "http404", 0));
    Service().ClearLog();
    ASSERT_TRUE(QNTest_ClickTip(0, 0));
    // The download must have been tried and its background work ended; only then does the absence
    // of a dialog mean anything.
    ASSERT_TRUE(PumpUntil([&] { return FileDownloads() >= 1 && GetLiveDeamonBlocks() == 0; }));
    PumpFor(300);
    EXPECT_EQ(nullptr, FindThreadWindow<CDlgCompSummary>());
    EXPECT_EQ(1, Mgr()->IsTipsEnabled());
}

TEST_F(GuideTest, ClickAfterTheServiceWasDeletedDoesNothing) {
    svc->ShowGuideTip("梁", "框架梁", "", 0);
    ASSERT_TRUE(WaitForTips(1));
    svc.reset();
    Service().ClearLog();
    ASSERT_TRUE(QNTest_ClickTip(0, -1));
    ASSERT_TRUE(PumpUntil([] { return QNTest_GetTipCount() == 0; }));
    PumpFor(300);
    EXPECT_EQ(nullptr, FindThreadWindow<CDlgNimbrelLib>());
    EXPECT_EQ(0u, Service().ReadLog("soap").size());
    // Deleting the service must also take it out of the guide's record, which is how a late click
    // finds nothing to call.
    EXPECT_EQ(nullptr, CNimbrelGuide::CurrentService());
}

}  // namespace

namespace {
// Once the library has been opened, the service's own bean fetches the
// summary, so its download cache serves a second click (it keeps the
// summaries that are the component file itself, as KL2's is).
TEST_F(GuideTest, PictureClicksAfterAnOpenShareTheLibrarysSummaryCache) {
    // Made before OpenLibrary, which returns only when the window has been put away; the script
    // does that from inside the call.
    UiScript park({[&] {
        CDlgNimbrelLib* dlg = FindThreadWindow<CDlgNimbrelLib>();
        if (!dlg || !dlg->GetList()) return false;
        // Hides the window instead of closing the library, and the service still has its bean
        // afterwards, with the cache this test relies on.
        svc->ShowLibrary(false);
        return true;
    }});
    svc->OpenLibrary();
    ASSERT_TRUE(park.Finished());
    ASSERT_TRUE(svc->bean);
    ASSERT_TRUE(PumpUntil([] { return !g_bLibraryWndOpen; }));
    Service().ClearLog();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        svc->ShowGuideTip("梁", "框架梁", "", 0);
        ASSERT_TRUE(WaitForTips(1));
        std::string caption = Tip(0).captions[1];
        // The cache keeps only some summaries, so the test first makes sure that the second
        // picture is KL2's.
        ASSERT_EQ("KL2 框架梁 250×500", caption);
        bool seen = false;
        ClickPicture(this, 1, [&](CDlgCompSummary* dlg) {
            EXPECT_EQ(caption, dlg->comp.title);
            EXPECT_TRUE(uih::ClickButton(dlg->btnCancel.m_hWnd));
        }, &seen);
        EXPECT_TRUE(seen);
        CloseTips();
    }
    // The log was cleared once, before both rounds: the first click downloads the file and the
    // second must add nothing, which leaves 1.
    EXPECT_EQ(1, FileDownloads());
}
}  // namespace
