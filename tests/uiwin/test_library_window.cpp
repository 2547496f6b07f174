// The library window against the sample service: the first page, the tree,
// the sizes, parking, locating, hostile picture names, ends from inside
// handlers and a second open while the first one loads.
#include <gtest/gtest.h>
#include <atomic>
#include <thread>
#include <memory>
#include "CNimbrelService.h"
#include "DlgCompSummary.h"
#include "DlgNimbrelLib.h"
#include "NetBase.h"
#include "NimbrelBean.h"
#include "NimbrelConfig.h"
#include "NimbrelLibRules.h"
#include "NimbrelUtil.h"
#include "ProgressDeamonEx.h"
#include "QnCompTree.h"
#include "QnComponentList.h"
#include "QuarnNetTest.h"
#include "freed_watch.h"
#include "lib_test_support.h"
#include "ui_harness.h"
#include "test_util.h"
#include "SampleServiceControl.h"

using namespace uiwin;

namespace {

// Owned by the test suite that is running: made in SetUpTestSuite, deleted and set to null again
// in TearDownTestSuite, and shared by the tests in between. Tests therefore clear its log and
// scenarios themselves instead of relying on a new service.
sampleservice::SampleService* g_service = nullptr;

// Base fixture of the window tests. WaitForWindow is public because free helpers further down call
// it from outside the class, once directly and once through a member pointer.
class LibraryWindow : public ::testing::Test {
protected:
    // gtest calls this inherited static function once for each suite that uses the fixture or a
    // class derived from it, so the derived suites below start a service of their own.
    static void SetUpTestSuite()
    {
        g_service = new sampleservice::SampleService;
        std::string error;
        // A failed assertion leaves the object allocated but not running. SetUp then fails for the
        // tests of the suite, and TearDownTestSuite still deletes the object.
        ASSERT_TRUE(g_service->Start(&error)) << error;
    }
    static void TearDownTestSuite()
    {
        delete g_service;
        g_service = nullptr;
    }

    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body, so no test opens a window
        // against a service that did not start.
        ASSERT_TRUE(g_service && g_service->IsRunning());
        // The reset has to come before the two settings that follow, or it would take them away
        // again.
        QNTest_ResetSettings();
        QNTest_SetSetting("ProductId", "2");
        QNTest_SetSetting("ServiceBase", g_service->BaseAddress().c_str());
        // Sets the screen size the tests count on. Tests of other sizes call this again before
        // they open the window.
        SetWorkArea(1600, 960);
        // Scenarios and log start empty, so a test can compare request counts and positions such
        // as soap[0] directly.
        g_service->ClearScenarios();
        g_service->ClearLog();
    }

    // A scenario that was armed but not used up must not answer a request of the next test.
    void TearDown() override { g_service->ClearScenarios(); }

public:
    // The library window of svc once it is up; null after the time-out.
    CDlgNimbrelLib* WaitForWindow(uih::UiThread& ui, CNimbrelService& svc)
    {
        // Runs on the test thread. The loop polls, and each look happens inside ui.Call because
        // the service and its window belong to the UI thread.
        CDlgNimbrelLib* dlg = nullptr;
        uih::WaitUntil([&] {
            dlg = ui.Call([&]() -> CDlgNimbrelLib* {
                // The object alone is not enough: libDlg is already set while the start data
                // loads. Handle, visibility and list are all asked for because callers use GetList
                // at once.
                return (svc.libDlg && ::IsWindow(svc.libDlg->GetSafeHwnd()) &&
                        ::IsWindowVisible(svc.libDlg->GetSafeHwnd()) && svc.libDlg->GetList())
                           ? svc.libDlg
                           : nullptr;
            });
            return dlg != nullptr;
        }, 30000);
        // Holds what the last poll saw, so it is null when the window did not come within the 30
        // seconds.
        return dlg;
    }

    // A snapshot of the service calls since the last ClearLog. Picture downloads are logged under
    // "get", so they do not disturb counts taken here.
    std::vector<sampleservice::LoggedRequest> Soap() { return g_service->ReadLog("soap"); }
};

// Texts of a row's cells (text cells only; others give "").
std::vector<std::string> RowTexts(CQnComponentList* list, int row)
{
    std::vector<std::string> texts;
    // One entry is added for every column, also for buttons and pictures, so an index into the
    // result is the column number.
    for (int col = 0; col < list->GetColumnCount(); ++col) {
        CLCTextCtrl* text = dynamic_cast<CLCTextCtrl*>(list->GetSubItem(row, col));
        texts.push_back(text ? std::string(text->GetText().GetString()) : std::string());
    }
    return texts;
}

// The code is one of the TVGN_ values. For the root, the selection and the first visible item the
// tree needs no start item, so callers pass null.
HTREEITEM TreeNext(CQnCompTree* tree, HTREEITEM item, UINT code)
{
    return (HTREEITEM)::SendMessageA(tree->GetSafeHwnd(), TVM_GETNEXTITEM, code, (LPARAM)item);
}

// A null handle gives null, and so does an item whose object is of another type.
CQnCompTreeNode* TreeNode(CQnCompTree* tree, HTREEITEM item)
{
    return item ? dynamic_cast<CQnCompTreeNode*>(tree->GetQnItem(item)) : nullptr;
}

// The node with that enterprise id and names, searched through the tree.
HTREEITEM FindNode(CQnCompTree* tree, int enterpriseId, const char* big, const char* small)
{
    // Walks enterprise, big type and small type. A null name ends the search one level up: (1,
    // "梁", nullptr) gives the 梁 node of enterprise 1, and (1, nullptr, nullptr) gives the
    // enterprise itself. With big null, small is not looked at.
    for (HTREEITEM root = TreeNext(tree, nullptr, TVGN_ROOT); root; root = TreeNext(tree, root, TVGN_NEXT)) {
        CQnCompTreeNode* r = TreeNode(tree, root);
        if (!r || r->enterpriseId != enterpriseId)
            continue;
        if (!big)
            return root;
        for (HTREEITEM b = TreeNext(tree, root, TVGN_CHILD); b; b = TreeNext(tree, b, TVGN_NEXT)) {
            // The names are compared by content. The display text would not match: the node named
            // 框架梁 shows a longer text with its codes in front.
            if (TreeNode(tree, b)->name != big)
                continue;
            if (!small)
                return b;
            for (HTREEITEM s = TreeNext(tree, b, TVGN_CHILD); s; s = TreeNext(tree, s, TVGN_NEXT))
                if (TreeNode(tree, s)->name == small)
                    return s;
        }
    }
    // Also reached when the enterprise exists but the type below it does not.
    return nullptr;
}

// Selects a node as the user would (the tree reports only user changes).
void SelectNodeAsUser(CDlgNimbrelLib* dlg, HTREEITEM item)
{
    ::SendMessageA(dlg->GetTree()->GetSafeHwnd(), TVM_SELECTITEM, TVGN_CARET, (LPARAM)item);
    // The handler is called directly and does its search before it returns, so callers read the
    // new page on the next line. Call this on the UI thread.
    dlg->OnTreeSelChanged(item, nullptr, dlg->GetTree());
}

// Follows one open from the first request to the last picture, with the default selection left as
// it is.
TEST_F(LibraryWindow, FirstPageShowsTheTreeTheListAndThePictures)
{
    TestHost host;
    CNimbrelService svc(&host);
    uih::UiThread ui;
    bool opened = false;
    // OpenLibrary returns only when its window closes or parks. It is therefore posted, and the
    // test thread stays free to drive the window.
    uih::JobPtr job1 = ui.Post([&] { opened = svc.OpenLibrary(); });
    // An ASSERT returns from the function it stands in. Inside this lambda it skips the remaining
    // checks but not the WaitOrDie below, so the job does not outlive the locals it refers to. The
    // other tests use the same shape.
    [&] {
        CDlgNimbrelLib* dlg = WaitForWindow(ui, svc);
        ASSERT_TRUE(dlg);
        ui.Run([&] {
            CQnCompTree* tree = dlg->GetTree();
            // Enterprise 1, big type 梁 is the default selection: ten components.
            HTREEITEM beam = FindNode(tree, 1, "梁", nullptr);
            ASSERT_TRUE(beam);
            // The selection is compared by item handle, so a 梁 node of another enterprise would
            // not pass.
            EXPECT_EQ(beam, TreeNext(tree, nullptr, TVGN_CARET));
            EXPECT_EQ(10, TreeNode(tree, beam)->number);
            HTREEITEM kl = FindNode(tree, 1, "梁", "框架梁");
            ASSERT_TRUE(kl);
            EXPECT_EQ(5, TreeNode(tree, kl)->number);
            // The node's text carries the codes before the name, while name holds 框架梁 alone.
            EXPECT_EQ(CString("L-01.KL.框架梁"), TreeNode(tree, kl)->text);
            // Every enterprise shows the sum of its small types.
            for (HTREEITEM root = TreeNext(tree, nullptr, TVGN_ROOT); root; root = TreeNext(tree, root, TVGN_NEXT)) {
                CQnCompTreeNode* node = TreeNode(tree, root);
                // Only the small types are added. Adding the big types' own numbers as well would
                // count each component twice.
                int sum = 0;
                for (HTREEITEM b = TreeNext(tree, root, TVGN_CHILD); b; b = TreeNext(tree, b, TVGN_NEXT))
                    for (HTREEITEM s = TreeNext(tree, b, TVGN_CHILD); s; s = TreeNext(tree, s, TVGN_NEXT))
                        sum += TreeNode(tree, s)->number;
                EXPECT_EQ(sum, node->number) << node->name.GetString();
            }

            const SEARCH_COMP_RES& page = dlg->GetPage();
            EXPECT_EQ(10, page.total);
            // Fatal, because the checks below read record 0 and row 9.
            ASSERT_EQ(10u, page.compList.size());
            CQnComponentList* list = dlg->GetList();
            ASSERT_EQ(10, list->GetItemCount());
            // Big type chosen: rebar big-type columns (序号 小类 名称 编码 图形 构件明细 应用 作者).
            EXPECT_EQ(8, list->GetColumnCount());
            // With a big type selected the columns are: 0 number, 1 small type, 2 name, 3 code, 4
            // picture, 5 detail, 6 apply, 7 author. Row numbers shown to the user start at 1, so
            // row 0 shows "1" and row 9 shows "10".
            std::vector<std::string> row0 = RowTexts(list, 0);
            EXPECT_EQ("1", row0[0]);
            EXPECT_EQ(page.compList[0].smallTypeName, row0[1]);
            EXPECT_EQ(page.compList[0].title, row0[2]);
            EXPECT_EQ(page.compList[0].componentCoding, row0[3]);
            // A COLORREF keeps red in its lowest byte, so 0xFF is pure red.
            EXPECT_EQ(0xFFu, dynamic_cast<CLCTextCtrl*>(list->GetSubItem(0, 3))->GetColour());
            EXPECT_EQ("10", RowTexts(list, 9)[0]);
            CLCColorButtonCtrl* apply = dynamic_cast<CLCColorButtonCtrl*>(list->GetSubItem(0, 6));
            ASSERT_TRUE(apply);
            EXPECT_EQ(CString("应用"), apply->GetText());
            EXPECT_TRUE(dynamic_cast<CLCPicButtonCtrl*>(list->GetSubItem(0, 5)));
        });
        // The pictures arrive in their rows.
        bool allPictures = uih::WaitUntil([&] {
            bool all = true;
            ui.Run([&] {
                CQnComponentList* list = dlg->GetList();
                for (int r = 0; r < list->GetItemCount(); ++r) {
                    // Column 4 is the picture column of this layout. A cell of another type counts
                    // as a picture that has not come yet.
                    CQnCompPicCtrl* pic = dynamic_cast<CQnCompPicCtrl*>(list->GetSubItem(r, 4));
                    if (!pic || !pic->bitmap)
                        all = false;
                }
            });
            return all;
        }, 30000);
        EXPECT_TRUE(allPictures);
        // Stands outside the earlier Run blocks, so a failed ASSERT in one of them still ends in a
        // closed window.
        ui.Run([&] { dlg->CloseLibrary(); });
    }();
    // The result and the open flag are read after this line, because the UI thread writes them
    // until the job has ended.
    job1->WaitOrDie(60000);
    EXPECT_TRUE(opened);
    EXPECT_EQ(0, g_bLibraryWndOpen);

    // One category query, then the first page of the default selection.
    std::vector<sampleservice::LoggedRequest> soap = Soap();
    // Fatal, because the first two requests are read by index. Their order matters as well: the
    // categories must be known before a page of one can be asked for.
    ASSERT_GE(soap.size(), 2u);
    EXPECT_EQ(sampleservice::kGetTypeData, soap[0].op);
    EXPECT_EQ(sampleservice::kGetInfoList4Advanced, soap[1].op);
    EXPECT_EQ("1", soap[1].Get("arg2"));
    EXPECT_EQ("梁", soap[1].Get("arg0.bigTypeName"));
    EXPECT_EQ("1", soap[1].Get("arg1.page"));
}

// A work area and what must follow from it: the height of a list row and the height of the whole
// window.
struct AreaCase {
    int width, height;
    int rowHeight, windowHeight;
};

// LibraryWindow already derives from Test, so the parameter comes in through WithParamInterface.
// TestWithParam would bring a second Test base.
class LibraryWindowSize : public LibraryWindow, public ::testing::WithParamInterface<AreaCase> {};

TEST_P(LibraryWindowSize, RowHeightAndWindowSizeFollowTheWorkArea)
{
    const AreaCase& c = GetParam();
    // Replaces the area chosen in SetUp. It must happen before OpenLibrary, which sizes the
    // window.
    SetWorkArea(c.width, c.height);
    TestHost host;
    CNimbrelService svc(&host);
    uih::UiThread ui;
    uih::JobPtr job2 = ui.Post([&] { svc.OpenLibrary(); });
    [&] {
        CDlgNimbrelLib* dlg = WaitForWindow(ui, svc);
        ASSERT_TRUE(dlg);
        ui.Run([&] {
            CRect r;
            dlg->GetWindowRect(&r);
            // The width stays 1000 in the three cases; only the heights change.
            EXPECT_EQ(1000, r.Width());
            EXPECT_EQ(c.windowHeight, r.Height());
            EXPECT_EQ(c.rowHeight, dlg->GetRowHeight());
            EXPECT_EQ(c.rowHeight, dlg->GetList()->GetItemHeight());
            // The list band holds whole rows below its header.
            CRect lr;
            dlg->GetList()->GetWindowRect(&lr);
            // The window needs 220 pixels besides its rows, and the rest must divide evenly. For
            // the three cases: 766 - 220 = 546 = 6 * 91, 616 - 220 = 396 = 4 * 99, and 634 - 220 =
            // 414 = 9 * 46.
            EXPECT_EQ(0, (r.Height() - 220) % c.rowHeight);
            dlg->CloseLibrary();
        });
    }();
    job2->WaitOrDie(60000);
}

// The last two areas have the same height of 728 but expect rows of 99 and 46, so the row height
// depends on the width of the work area too.
INSTANTIATE_TEST_SUITE_P(WorkAreas, LibraryWindowSize, ::testing::Values(
    AreaCase{1920, 1040, 91, 766},
    AreaCase{1366, 728, 99, 616},
    AreaCase{1024, 728, 46, 634}));

// Selects a small type and then its enterprise, with a count correction in between, and checks
// which requests this made.
TEST_F(LibraryWindow, SelectingNodesQueriesTheirCategoryAndCorrectsCounts)
{
    TestHost host;
    host.major = "结构";
    CNimbrelService svc(&host);
    uih::UiThread ui;
    uih::JobPtr job3 = ui.Post([&] { svc.OpenLibrary(); });
    [&] {
        CDlgNimbrelLib* dlg = WaitForWindow(ui, svc);
        ASSERT_TRUE(dlg);
        // Drops the requests of the open itself, so soap[0] below is the first selection made
        // here.
        g_service->ClearLog();
        ui.Run([&] {
            CQnCompTree* tree = dlg->GetTree();
            HTREEITEM small = FindNode(tree, 1, "柱", "构造柱");
            ASSERT_TRUE(small);
            SelectNodeAsUser(dlg, small);
            EXPECT_EQ(2u, dlg->GetPage().compList.size());
            // Small type chosen: its columns, and the hint shows the host's type text.
            EXPECT_EQ(7, dlg->GetList()->GetColumnCount());
            // A node whose count disagrees with the server is corrected with its parents.
            TreeNode(tree, small)->number = 5;
            // The parents are read after the small node was set to 5 by hand, which left their own
            // numbers unchanged.
            HTREEITEM big = FindNode(tree, 1, "柱", nullptr);
            HTREEITEM root = FindNode(tree, 1, nullptr, nullptr);
            int bigBefore = TreeNode(tree, big)->number, rootBefore = TreeNode(tree, root)->number;
            // The correction passes the difference upwards, not the new value: the small type goes
            // from 5 to 2, so the big type and the enterprise each lose 3. It applies to the node
            // selected at this moment, the small type.
            dlg->CorrectNodeCount(2);
            EXPECT_EQ(2, TreeNode(tree, small)->number);
            EXPECT_EQ(bigBefore - 3, TreeNode(tree, big)->number);
            EXPECT_EQ(rootBefore - 3, TreeNode(tree, root)->number);
            SelectNodeAsUser(dlg, root);
        });
        std::vector<sampleservice::LoggedRequest> soap = Soap();
        // Two selections make two requests, so the count correction between them asked nothing.
        ASSERT_EQ(2u, soap.size());
        EXPECT_EQ(sampleservice::kGetInfoList4Advanced, soap[0].op);
        EXPECT_EQ("1", soap[0].Get("arg2"));
        EXPECT_EQ("柱", soap[0].Get("arg0.bigTypeName"));
        EXPECT_EQ("构造柱", soap[0].Get("arg0.smallTypeName"));
        EXPECT_EQ("1", soap[0].Get("arg1.page"));
        // The enterprise node asks with empty types.
        EXPECT_EQ("", soap[1].Get("arg0.bigTypeName"));
        EXPECT_EQ("", soap[1].Get("arg0.smallTypeName"));
        // Going back to a category already seen comes from the bean's cache.
        g_service->ClearLog();
        // This category was loaded by the first selection of this test, so its answer is already
        // held.
        ui.Run([&] { SelectNodeAsUser(dlg, FindNode(dlg->GetTree(), 1, "柱", "构造柱")); });
        EXPECT_EQ(0u, Soap().size());
        ui.Run([&] { dlg->CloseLibrary(); });
    }();
    job3->WaitOrDie(60000);
}

// Parks the window from inside its own run, then shows it again and compares selection, scrolling,
// open nodes and records.
TEST_F(LibraryWindow, ParkAndRestoreBringBackTheWindowWithoutAServerRequest)
{
    TestHost host;
    CNimbrelService svc(&host);
    uih::UiThread ui;
    // Both start at the opposite of what is expected, so a job that did not set its result fails
    // the checks.
    bool firstRun = true, secondRun = false;
    CString selKey, beforeTop;
    int beforeScroll = 0;
    uih::JobPtr job4 = ui.Post([&] { firstRun = svc.OpenLibrary(); });
    [&] {
        CDlgNimbrelLib* dlg = WaitForWindow(ui, svc);
        ASSERT_TRUE(dlg);
        ui.Run([&] {
            CQnCompTree* tree = dlg->GetTree();
            // A small type other than the default selection, so a restore that merely opened the
            // default would be noticed.
            SelectNodeAsUser(dlg, FindNode(tree, 1, "梁", "次梁"));
            // Every big type open, so that the tree can scroll; then scrolled down.
            HTREEITEM first = FindNode(tree, 1, nullptr, nullptr);
            for (HTREEITEM b = TreeNext(tree, first, TVGN_CHILD); b; b = TreeNext(tree, b, TVGN_NEXT))
                ::SendMessageA(tree->GetSafeHwnd(), TVM_EXPAND, TVE_EXPAND, (LPARAM)b);
            ::SendMessageA(tree->GetSafeHwnd(), WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 4), 0);
            // The position reached is read back and not assumed, since it depends on how many
            // nodes fit into the tree.
            beforeScroll = ::GetScrollPos(tree->GetSafeHwnd(), SB_VERT);
            EXPECT_GT(beforeScroll, 0) << "the tree did not scroll";
            // Kept as text. Parking destroys the tree window, so an item handle from before it
            // would mean nothing in the restored tree.
            beforeTop = TreeNode(tree, TreeNext(tree, nullptr, TVGN_FIRSTVISIBLE))->text;
            // Row 1 and not row 0, so a list that starts on its first row cannot pass for a
            // restored selection.
            dlg->GetList()->SetItemState(1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
            EXPECT_FALSE(svc.ShowLibrary(false));  // parks from inside the modal run
        });
    }();
    job4->WaitOrDie(60000);
    // OpenLibrary answers false when its run ended by parking, and true when the window was
    // closed.
    EXPECT_FALSE(firstRun);
    EXPECT_EQ(0, g_bLibraryWndOpen);
    ASSERT_TRUE(svc.libDlg);
    // The window object outlives its window; the restore below builds on it.
    EXPECT_TRUE(svc.libDlg->IsParked());
    g_service->ClearLog();

    // A restore runs the window again and blocks until it closes, so it is posted just like an
    // open.
    uih::JobPtr job5 = ui.Post([&] { secondRun = svc.ShowLibrary(true); });
    [&] {
        CDlgNimbrelLib* dlg = WaitForWindow(ui, svc);
        ASSERT_TRUE(dlg);
        ui.Run([&] {
            CQnCompTree* tree = dlg->GetTree();
            HTREEITEM sel = TreeNext(tree, nullptr, TVGN_CARET);
            ASSERT_TRUE(sel);
            EXPECT_EQ(CString("次梁"), TreeNode(tree, sel)->name);
            HTREEITEM col = FindNode(tree, 1, "柱", nullptr);
            // The message returns the state bits asked for by the mask. 柱 was opened before the
            // park, although the selection was elsewhere.
            EXPECT_TRUE(::SendMessageA(tree->GetSafeHwnd(), TVM_GETITEMSTATE, (WPARAM)col, TVIS_EXPANDED) &
                        TVIS_EXPANDED);
            EXPECT_EQ(beforeScroll, ::GetScrollPos(tree->GetSafeHwnd(), SB_VERT));
            // Scrolled for real, not only the thumb: the same node is at the top.
            EXPECT_EQ(beforeTop, TreeNode(tree, TreeNext(tree, nullptr, TVGN_FIRSTVISIBLE))->text);
            // The three 次梁 components are back without a request, as the empty log at the end
            // confirms.
            EXPECT_EQ(3u, dlg->GetPage().compList.size());
            EXPECT_EQ(3, dlg->GetList()->GetItemCount());
            // A search from -1 starts before the first row and gives the first selected one.
            EXPECT_EQ(1, (int)dlg->GetList()->SendMessage(LVM_GETNEXTITEM, (WPARAM)-1, LVNI_SELECTED));
            EXPECT_FALSE(dlg->IsParked());
            dlg->CloseLibrary();
        });
    }();
    job5->WaitOrDie(60000);
    EXPECT_TRUE(secondRun);
    EXPECT_EQ(0u, Soap().size()) << "a restore must not ask the server";
}

// The calls must also cope with a service that has no window yet and with a window object that was
// not opened.
TEST_F(LibraryWindow, ParkWithoutAWindowAndShowBeforeAnyOpenDoNothing)
{
    TestHost host;
    CNimbrelService svc(&host);
    EXPECT_FALSE(svc.ShowLibrary(true));
    EXPECT_FALSE(svc.ShowLibrary(false));
    // The bean is declared before the window object that refers to it, so it is destroyed after
    // it.
    CNimbrelBean bean(&host);
    CDlgNimbrelLib dlg(&bean, nullptr);
    dlg.ParkWindow();
    // Without a window there is nothing to park, and the object must not take on the parked state:
    // a later show would try to restore it.
    EXPECT_FALSE(dlg.IsParked());
    EXPECT_EQ(0, dlg.SendMessage(WM_LOCATE_COMP));
    EXPECT_EQ(0u, Soap().size());
}

TEST_F(LibraryWindow, LocateRunShowsTheTipsCriteria)
{
    TestHost host;
    CNimbrelService svc(&host);
    // The test builds the pair itself, because OpenLibrary would start a normal run. The service
    // takes ownership, and WaitForWindow finds the window through svc.libDlg.
    svc.bean = new CNimbrelBean(&host);
    svc.libDlg = new CDlgNimbrelLib(svc.bean, nullptr);
    // The run receives the address of this local, so it has to stay alive until job6 has ended.
    LOCATE_COMP_ARG tip;
    tip.enterpriseId = 1;
    tip.bigTypeName = "板";
    tip.smallTypeName = "楼板";
    uih::UiThread ui;
    bool ran = false;
    uih::JobPtr job6 = ui.Post([&] { ran = svc.libDlg->RunLocate(&tip); });
    [&] {
        CDlgNimbrelLib* dlg = WaitForWindow(ui, svc);
        ASSERT_TRUE(dlg);
        ui.Run([&] {
            EXPECT_TRUE(dlg->IsLocateMode());
            CQnCompTree* tree = dlg->GetTree();
            HTREEITEM sel = TreeNext(tree, nullptr, TVGN_CARET);
            ASSERT_TRUE(sel);
            // The tree selection follows the tip down to the small type.
            EXPECT_EQ(CString("楼板"), TreeNode(tree, sel)->name);
            EXPECT_EQ(3u, dlg->GetPage().compList.size());
            for (const CompInfo& c : dlg->GetPage().compList)
                EXPECT_EQ("楼板", c.smallTypeName);
            // Locating a key that is not on the page only logs.
            EXPECT_EQ(0, dlg->SendMessage(WM_LOCATE_COMP));
            dlg->CloseLibrary();
        });
    }();
    job6->WaitOrDie(60000);
    EXPECT_TRUE(ran);
    // A window opened at a tip answers false to the host, also when it parks.
    EXPECT_FALSE(ui.Call([&] { return svc.ShowLibrary(false); }));
    std::vector<sampleservice::LoggedRequest> soap = Soap();
    // The request right after the categories already carries the tip's types, so the default
    // category was not loaded first.
    ASSERT_GE(soap.size(), 2u);
    EXPECT_EQ(sampleservice::kGetInfoList4Advanced, soap[1].op);
    EXPECT_EQ("板", soap[1].Get("arg0.bigTypeName"));
    EXPECT_EQ("楼板", soap[1].Get("arg0.smallTypeName"));
}

// Gives rows picture names that try to leave the folder, and one row a damaged local file. It then
// checks which files were deleted and which were asked for.
TEST_F(LibraryWindow, HostilePictureNamesNeverReachOutsideThePictureFolder)
{
    TestHost host;
    CNimbrelService svc(&host);
    uih::UiThread ui;
    uih::JobPtr job7 = ui.Post([&] { svc.OpenLibrary(); });
    [&] {
        CDlgNimbrelLib* dlg = WaitForWindow(ui, svc);
        ASSERT_TRUE(dlg);
        std::string folder;
        // Copied on the UI thread, so the path can be used from the test thread afterwards.
        ui.Run([&] { folder = (LPCSTR)dlg->GetPicFolder(); });
        // A victim beside the picture folder and a damaged picture inside it.
        std::string victim = folder + "\\..\\uiwin_victim.jpg";
        std::string damaged = folder + "\\uiwin_damaged.jpg";
        std::string damagedGet;  // the address path of the damaged row's picture
        // The result is not checked, because the call also fails when the folder already exists.
        // If the folder is really missing, the writes below fail.
        CreateDirectoryA(folder.c_str(), nullptr);
        // The text is 13 bytes long, the size declared for the hostile rows. A comparison of sizes
        // alone would accept this file as the wanted picture.
        ASSERT_TRUE(testutil::WriteFile(victim, "not a picture"));
        // This text has 20 bytes, again equal to the declared size, so it is the content that must
        // show the file to be damaged.
        ASSERT_TRUE(testutil::WriteFile(damaged, "not a picture either"));
        g_service->ClearLog();
        ui.Run([&] {
            // Works on a copy. The window gets the changed page in one step further down.
            SEARCH_COMP_RES page = dlg->GetPage();
            ASSERT_GE(page.compList.size(), 3u);
            // Two ways up a folder, a path relative to a drive, a device name and a name with a
            // colon. None of them is a plain file name.
            const char* hostile[] = {"..\\uiwin_victim", "../uiwin_victim", "C:uiwin_victim", "CON", "a:b"};
            // The second condition leaves the last row for the damaged picture. With ten records,
            // rows 0 to 4 get the hostile names and row 9 stays free.
            for (size_t i = 0; i < 5 && i + 1 < page.compList.size(); ++i) {
                page.compList[i].componentPictureInfo.alias = hostile[i];
                page.compList[i].componentPictureInfo.size = 13;
            }
            CompFileInfo& last = page.compList.back().componentPictureInfo;
            last.alias = "uiwin_damaged";
            last.size = 20;
            ASSERT_FALSE(last.downloadURLList.empty());
            // The log keeps the path without the host part, so the service's address is cut off
            // before the two are compared.
            damagedGet = last.downloadURLList[0].substr(g_service->HostAddress().size());
            // The window's own page is replaced first and the list filled from it, so that the
            // rows on show and the records behind them agree.
            dlg->page = page;
            dlg->FillComponentPage(dlg->page);
        });
        // The damaged file is deleted and asked for again (its declared size
        // is not the served one, so nothing comes back); the victim stays.
        EXPECT_TRUE(uih::WaitUntil([&] {
            // Only this one address counts. Other rows may ask for their pictures as well.
            for (const sampleservice::LoggedRequest& r : g_service->ReadLog("get"))
                if (r.Get("path") == damagedGet)
                    return true;
            return false;
        })) << "the damaged picture was not asked for again: " << damagedGet;
        // Checked after the new request was seen, because by then the damaged file has to be gone.
        EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(damaged.c_str())) << "the damaged file stays";
        ui.Run([&] {
            int row = (int)dlg->GetPage().compList.size() - 1;
            CQnCompPicCtrl* pic =
                dynamic_cast<CQnCompPicCtrl*>(dlg->GetList()->GetSubItem(row, dlg->curConfig->GetPictureColumn()));
            // A missing picture cell is accepted as well; what must not appear is a bitmap.
            EXPECT_FALSE(pic && pic->bitmap) << "the damaged row shows a picture";
        });
        // The file beside the folder must survive the cleaning that removed the damaged one.
        EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(victim.c_str()));
        // The hostile names must not turn up in a download address either.
        for (const sampleservice::LoggedRequest& r : g_service->ReadLog("get"))
            EXPECT_EQ(std::string::npos, r.Get("path").find("victim")) << r.Get("path");
        // Both files lie outside the test's own data and would otherwise be there for the next
        // run.
        DeleteFileA(victim.c_str());
        DeleteFileA(damaged.c_str());
        ui.Run([&] { dlg->CloseLibrary(); });
    }();
    job7->WaitOrDie(60000);
}

// The window is ended while its own click handler is still on the stack, so the object must last
// until that handler has returned.
TEST_F(LibraryWindow, ParkFromTheHostInsideAnApplyClickLeavesTheWindowAlive)
{
    TestHost host;
    CNimbrelService svc(&host);
    // The host hides the library while it is being handed the component,
    // that is, inside the window's click handler.
    host.onInsert = [&] { svc.ShowLibrary(false); };
    uih::UiThread ui;
    // Starts true because the expected answer of a parked run is false.
    bool run = true;
    uih::JobPtr job8 = ui.Post([&] { run = svc.OpenLibrary(); });
    [&] {
        CDlgNimbrelLib* dlg = WaitForWindow(ui, svc);
        ASSERT_TRUE(dlg);
        HWND listWnd = ui.Call([&] { return dlg->GetList()->GetSafeHwnd(); });
        // Column 6 is the apply column of the big-type layout. The click comes from the test
        // thread, and dlg is not touched afterwards because the click ends its window.
        uih::ClickListCell(listWnd, 0, 6);
    }();
    // No CloseLibrary is needed: parking ends the run. If it did not, the wait would run out here.
    job8->WaitOrDie(60000);
    EXPECT_FALSE(run);  // parked
    ASSERT_TRUE(svc.libDlg);
    EXPECT_TRUE(svc.libDlg->IsParked());
    // Exactly one component was handed over, so ending the window did not repeat the apply.
    EXPECT_EQ(1u, host.applied.size());
    EXPECT_EQ(0, g_bLibraryWndOpen);
    // A parked library keeps its object but has no window.
    EXPECT_FALSE(::IsWindow(svc.libDlg->GetSafeHwnd()));
}

// In a locate run, applying a component also ends the window, again from inside the click handler.
TEST_F(LibraryWindow, ApplyInLocateModeClosesTheWindowFromItsOwnHandler)
{
    TestHost host;
    CNimbrelService svc(&host);
    svc.bean = new CNimbrelBean(&host);
    svc.libDlg = new CDlgNimbrelLib(svc.bean, nullptr);
    // Declared before the UI thread and passed by address; it is used until job9 has ended.
    LOCATE_COMP_ARG tip;
    tip.enterpriseId = 1;
    tip.bigTypeName = "梁";
    tip.smallTypeName = "框架梁";
    tip.title = "KL";
    uih::UiThread ui;
    uih::JobPtr job9 = ui.Post([&] { svc.libDlg->RunLocate(&tip); });
    [&] {
        CDlgNimbrelLib* dlg = WaitForWindow(ui, svc);
        ASSERT_TRUE(dlg);
        HWND listWnd = ui.Call([&] { return dlg->GetList()->GetSafeHwnd(); });
        // With a small type selected, the layout has seven columns, one fewer than for a big type,
        // and the apply button stands in column 5 instead of 6.
        uih::ClickListCell(listWnd, 0, 5);
    }();
    job9->WaitOrDie(60000);
    EXPECT_EQ(0, g_bLibraryWndOpen);
    // The order counts: the component is handed over first, and then the host is told to hide.
    ASSERT_EQ(2u, host.calls.size());
    EXPECT_EQ("insertEx", host.calls[0]);
    EXPECT_EQ("show:0", host.calls[1]);
}

// While the first open waits for its data, its thread still takes in other work, so a second open
// can arrive in the middle of it.
TEST_F(LibraryWindow, ASecondOpenWhileTheFirstLoadsIsRefused)
{
    TestHost host;
    CNimbrelService svc(&host);
    // Holds back the first category answer for 3000 ms, which makes the loading phase long enough
    // to step into.
    g_service->SetScenario(sampleservice::kGetTypeData, "delay", 1, 3000);
    uih::UiThread ui;
    bool first = false;
    // Written on the UI thread and read on the test thread. -1 means that the second open did not
    // return.
    std::atomic<int> secondResult(-1);
    CDlgNimbrelLib* firstDlg = nullptr;
    uih::JobPtr job10 = ui.Post([&] { first = svc.OpenLibrary(); });
    [&] {
        // 800 of the 3000 ms pass first, which leaves roughly two seconds for the second open to
        // meet the first one loading.
        Sleep(800);  // the first open waits for its start data now
        // The second open is refused with the running message; the pair in use stays.
        firstDlg = ui.Call([&] { return svc.libDlg; });
        // Posted, because the call is held up by its message box until the test thread closes it.
        uih::JobPtr second = ui.Post([&] {
            secondResult = svc.OpenLibrary() ? 1 : 0;
            EXPECT_EQ(firstDlg, svc.libDlg) << "the pair in use must stay";
        });
        HWND box = uih::WaitForMessageBox(0, 15000);
        ASSERT_TRUE(box);
        EXPECT_EQ("Nimbrel库正在运行！", uih::MessageBoxText(box));
        EXPECT_EQ("Quarn软件", uih::Text(box));
        uih::CloseDialog(box, IDOK);
        // The box is gone, so the second open can return; the first one carries on loading
        // afterwards.
        second->WaitOrDie(20000);
        CDlgNimbrelLib* dlg = WaitForWindow(ui, svc);
        ASSERT_TRUE(dlg);
        // The window that finally shows is the one the first open had created before the second
        // call came.
        EXPECT_EQ(firstDlg, dlg);
        ui.Run([&] { dlg->CloseLibrary(); });
    }();
    job10->WaitOrDie(60000);
    EXPECT_TRUE(first);
    // A refused open answers true, just as a normal close does. False is kept for a window that
    // was parked.
    EXPECT_EQ(1, secondResult.load());
}

} // namespace

namespace {

// Adds nothing to its base, but gives these tests a suite, and with it a service, of their own.
class LibraryWindowMessages : public LibraryWindow {};

// Opens the library, selects enterprise 1 (28 components, two pages) and
// runs body with the window; closes it afterwards.
void WithEnterprisePage(LibraryWindow* fixture, uih::UiThread& ui, CNimbrelService& svc,
                        CDlgNimbrelLib* (LibraryWindow::*wait)(uih::UiThread&, CNimbrelService&),
                        const std::function<void(CDlgNimbrelLib*)>& body)
{
    // The body runs on the test thread, so it has to go through ui.Run or ui.Call for whatever
    // belongs to the window.
    uih::JobPtr job = ui.Post([&] { svc.OpenLibrary(); });
    CDlgNimbrelLib* dlg = (fixture->*wait)(ui, svc);
    // Without a window the body is skipped but the job is still waited for. The assertion comes
    // last because it returns from this function.
    if (dlg) {
        ui.Run([&] { SelectNodeAsUser(dlg, FindNode(dlg->GetTree(), 1, nullptr, nullptr)); });
        body(dlg);
        // Also reached when an ASSERT inside the body failed, since that leaves only the body. The
        // body must leave the window open.
        ui.Run([&] { dlg->CloseLibrary(); });
    }
    job->WaitOrDie(60000);
    ASSERT_TRUE(dlg);
}

} // namespace

// Page 2 is asked for twice: the first time the wait is cancelled, the second time it has to come
// through.
TEST_F(LibraryWindowMessages, PageChangesAskTheServerOnceAndAFailedOneCanBeRepeated)
{
    TestHost host;
    CNimbrelService svc(&host);
    uih::UiThread ui;
    WithEnterprisePage(this, ui, svc, &LibraryWindow::WaitForWindow, [&](CDlgNimbrelLib* dlg) {
        EXPECT_EQ(28, ui.Call([&] { return dlg->GetPage().total; }));
        g_service->ClearLog();
        // The page on show: nothing asked.
        EXPECT_EQ(0, ui.Call([&] { return (int)dlg->SendMessage(WM_PAGE_CHANGE, 0, 1); }));
        EXPECT_EQ(0u, Soap().size());
        // A cancelled change keeps the bean's page, so the same page can be asked again.
        QNTest_CancelNextWaits(1);
        // 1 reports a change that did not happen, 0 one that needs nothing more.
        EXPECT_EQ(1, ui.Call([&] { return (int)dlg->SendMessage(WM_PAGE_CHANGE, 0, 2); }));
        // If the bean had already moved to page 2, the repeated request would count as the page on
        // show and ask nothing.
        EXPECT_EQ(1, ui.Call([&] { return dlg->bean->searchArg.page; }));
        // The 20 rows of page 1 remain after the cancelled change.
        EXPECT_EQ(20u, ui.Call([&] { return dlg->GetPage().compList.size(); }));
        QNTest_CancelNextWaits(0);
        // The cancelled worker runs on until its answer came: let it end
        // before the log is cleared, so its request is not counted below.
        DWORD until = ::GetTickCount() + 20000;
        while (GetLiveDeamonBlocks() > 0 && ::GetTickCount() < until) ::Sleep(20);
        // Tells the two ends of the loop apart: the worker has finished, or the 20 seconds ran
        // out.
        EXPECT_EQ(0, GetLiveDeamonBlocks());
        g_service->ClearLog();
        EXPECT_EQ(0, ui.Call([&] { return (int)dlg->SendMessage(WM_PAGE_CHANGE, 0, 2); }));
        std::vector<sampleservice::LoggedRequest> soap = Soap();
        ASSERT_EQ(1u, soap.size());
        EXPECT_EQ("2", soap[0].Get("arg1.page"));
        EXPECT_EQ("1", soap[0].Get("arg2"));
        ui.Run([&] {
            // 28 components at 20 a page leave 8 for the second page.
            EXPECT_EQ(8u, dlg->GetPage().compList.size());
            // Numbers run on across pages: page 2 starts at 20 + 1 = 21, and its eighth row is 28.
            EXPECT_EQ("21", RowTexts(dlg->GetList(), 0)[0]);
            EXPECT_EQ("28", RowTexts(dlg->GetList(), 7)[0]);
        });
    });
}

// The server's text takes a row of the list although no record belongs to it.
TEST_F(LibraryWindowMessages, NotFoundShowsTheServersTextInTheMessageRow)
{
    TestHost host;
    CNimbrelService svc(&host);
    uih::UiThread ui;
    uih::JobPtr job = ui.Post([&] { svc.OpenLibrary(); });
    CDlgNimbrelLib* dlg = WaitForWindow(ui, svc);
    ASSERT_TRUE(dlg);
    // Armed for one answer and only once the window is up, so the first page is not the one that
    // uses it.
    g_service->SetScenario(sampleservice::kGetInfoList4Advanced, "notfound", 1);
    ui.Run([&] {
        // Enterprise 2 has not been loaded yet. A category already held would be shown without
        // asking the server.
        SelectNodeAsUser(dlg, FindNode(dlg->GetTree(), 2, nullptr, nullptr));
        CQnComponentList* list = dlg->GetList();
        EXPECT_EQ(1, list->GetItemCount());
        // The list has one row while the page has no record, so handlers must not use the row
        // number as an index unchecked.
        EXPECT_TRUE(dlg->GetPage().compList.empty());
        CLCTextCtrl* text = dynamic_cast<CLCTextCtrl*>(list->GetSubItem(0, 0));
        ASSERT_TRUE(text);
        EXPECT_FALSE(text->GetText().IsEmpty());
        EXPECT_EQ(0x0000FFu, text->GetColour());
        EXPECT_EQ(260, ListView_GetColumnWidth(list->GetSafeHwnd(), 0));
        // Clicks on the message row find no record.
        dlg->OnClickSubItem(0, 6, list);
        // The handlers are called directly, and by the next line neither may have reached the
        // host.
        dlg->OnClickItem(0, list);
        EXPECT_TRUE(host.calls.empty());
        dlg->CloseLibrary();
    });
    job->WaitOrDie(60000);
}

// An answer with more rows than a page asks for: every row shown would be
// a row of cells, a picture download and a bitmap in the host's process.
TEST_F(LibraryWindowMessages, AnOversizedAnswerShowsOnePagesRows)
{
    TestHost host;
    CNimbrelService svc(&host);
    uih::UiThread ui;
    uih::JobPtr job = ui.Post([&] { svc.OpenLibrary(); });
    CDlgNimbrelLib* dlg = WaitForWindow(ui, svc);
    ASSERT_TRUE(dlg);
    g_service->SetScenario(sampleservice::kGetInfoList4Advanced, "rows2000", 1);
    ui.Run([&] {
        SelectNodeAsUser(dlg, FindNode(dlg->GetTree(), 1, nullptr, nullptr));
        // The total is the server's figure; only the number of records kept is limited to the 20
        // of a page.
        EXPECT_EQ(2000, dlg->GetPage().total);
        EXPECT_EQ(20u, dlg->GetPage().compList.size());
        EXPECT_EQ(20, dlg->GetList()->GetItemCount());
        EXPECT_EQ("20", RowTexts(dlg->GetList(), 19)[0]);
        dlg->CloseLibrary();
    });
    job->WaitOrDie(60000);
}

// Whether a component was applied is known only on this side, so that order is made from the rows
// at hand. Another column needs the server, since it concerns the other pages too.
TEST_F(LibraryWindowMessages, SortingTheApplyColumnIsLocalOtherColumnsAskTheServer)
{
    TestHost host;
    CNimbrelService svc(&host);
    uih::UiThread ui;
    WithEnterprisePage(this, ui, svc, &LibraryWindow::WaitForWindow, [&](CDlgNimbrelLib* dlg) {
        ui.Run([&] {
            // Pretend rows 3 and 5 were applied.
            std::vector<CompInfo> before = dlg->GetPage().compList;
            // Applied components are recorded by compKey, not by row, so the marks stay with their
            // components when the rows move.
            dlg->bean->appliedNames[before[3].compKey] = "a";
            dlg->bean->appliedNames[before[5].compKey] = "b";
            g_service->ClearLog();
            dlg->OnClickSortColumn(7, "应用", true, dlg->GetList());
            const std::vector<CompInfo>& after = dlg->GetPage().compList;
            // Ascending puts the applied rows first and keeps the old order within both groups: 3,
            // 5, then 0.
            EXPECT_EQ(before[3].compKey, after[0].compKey);
            EXPECT_EQ(before[5].compKey, after[1].compKey);
            EXPECT_EQ(before[0].compKey, after[2].compKey);
            dlg->OnClickSortColumn(7, "应用", false, dlg->GetList());
            // Descending moves the applied rows to the end. Of 20 rows they take 18 and 19, still
            // with 3 before 5.
            EXPECT_EQ(before[3].compKey, dlg->GetPage().compList[18].compKey);
            EXPECT_EQ(before[5].compKey, dlg->GetPage().compList[19].compKey);
        });
        EXPECT_EQ(0u, Soap().size());
        // The flag false becomes "desc" in the request.
        ui.Run([&] { dlg->OnClickSortColumn(3, "title", false, dlg->GetList()); });
        std::vector<sampleservice::LoggedRequest> soap = Soap();
        ASSERT_EQ(1u, soap.size());
        EXPECT_EQ("title", soap[0].Get("arg1.sortField"));
        EXPECT_EQ("desc", soap[0].Get("arg1.sortType"));
        EXPECT_EQ("1", soap[0].Get("arg1.page"));
    });
}

// An arrived file is matched by its whole name, and one file can serve several rows.
TEST_F(LibraryWindowMessages, AnArrivedPictureFillsExactlyTheRowsOfItsFileName)
{
    TestHost host;
    CNimbrelService svc(&host);
    uih::UiThread ui;
    uih::JobPtr job = ui.Post([&] { svc.OpenLibrary(); });
    CDlgNimbrelLib* dlg = WaitForWindow(ui, svc);
    ASSERT_TRUE(dlg);
    // Wait until the first row's picture is local.
    std::string folder = ui.Call([&] { return std::string((LPCSTR)dlg->GetPicFolder()); });
    std::string alias = ui.Call([&] { return dlg->GetPage().compList[0].componentPictureInfo.alias; });
    std::string file = folder + "\\" + alias + ".jpg";
    // The file is needed as a real picture later, when the test sends the message itself.
    ASSERT_TRUE(uih::WaitUntil([&] { return GetFileAttributesA(file.c_str()) != INVALID_FILE_ATTRIBUTES; }, 20000));
    // The alias without its last character: a row asking for "ab" must not be filled by "abc.jpg".
    // The file is removed so that row 1 cannot find a picture locally.
    std::string prefixFile = folder + "\\" + alias.substr(0, alias.size() - 1) + ".jpg";
    DeleteFileA(prefixFile.c_str());
    ui.Run([&] {
        SEARCH_COMP_RES page = dlg->GetPage();
        ASSERT_GE(page.compList.size(), 5u);
        // Row 1 holds a prefix of the alias, row 2 the alias itself, row 3
        // an empty (refused) alias, row 4 the alias again.
        // Nothing is downloaded: only the message below brings pictures.
        for (size_t i = 0; i < page.compList.size(); ++i) {
            // Names that no file has, one per row, so neither a local file nor another row's
            // picture can fill them.
            page.compList[i].componentPictureInfo.alias = "uiwin_none_" + std::to_string(i);
            page.compList[i].componentPictureInfo.downloadURLList.clear();
        }
        page.compList[1].componentPictureInfo.alias = alias.substr(0, alias.size() - 1);
        page.compList[2].componentPictureInfo.alias = alias;
        page.compList[3].componentPictureInfo.alias = "";
        page.compList[4].componentPictureInfo.alias = alias;
        // The page goes in before the fill, so that the row search below reads the same records
        // the list shows.
        dlg->page = page;
        dlg->FillComponentPage(dlg->page);
        CQnComponentList* list = dlg->GetList();
        const int picCol = 4;
        // The fill found the picture locally for rows 2 and 4; clear them to see the message fill them.
        list->ReplaceSubItemWithHide(2, picCol, FALSE);
        list->ReplaceSubItemWithHide(4, picCol, FALSE);
        CString path = file.c_str();
        // Rows 2 and 4 both want the file; the search gives the first of them, while the message
        // fills both.
        EXPECT_EQ(2, dlg->FindPictureRow(path));
        // The message carries the address of a local string. That works because SendMessage
        // returns after the handler has finished with it.
        EXPECT_EQ(0, (int)dlg->SendMessage(WM_COMP_PIC_READY, 0, (LPARAM)&path));
        auto hasPicture = [&](int row) {
            CQnCompPicCtrl* pic = dynamic_cast<CQnCompPicCtrl*>(list->GetSubItem(row, picCol));
            return pic && pic->bitmap;
        };
        EXPECT_FALSE(hasPicture(1));
        EXPECT_TRUE(hasPicture(2));
        EXPECT_FALSE(hasPicture(3));
        EXPECT_TRUE(hasPicture(4));
        // A picture no row wants is not taken.
        CString other = (folder + "\\uiwin_nobody.jpg").c_str();
        // 1 says that no row took the picture, against 0 above.
        EXPECT_EQ(1, (int)dlg->SendMessage(WM_COMP_PIC_READY, 0, (LPARAM)&other));
        dlg->CloseLibrary();
    });
    job->WaitOrDie(60000);
}

namespace {

// Opens the library on ui, runs body with its window and closes it
// (unless body did).
void WithLibrary(LibraryWindow* fixture, uih::UiThread& ui, CNimbrelService& svc,
                 const std::function<void(CDlgNimbrelLib*)>& body)
{
    // Like WithEnterprisePage, but the default selection stays and the body may close the window
    // itself.
    uih::JobPtr job = ui.Post([&] { svc.OpenLibrary(); });
    CDlgNimbrelLib* dlg = fixture->WaitForWindow(ui, svc);
    if (dlg) {
        body(dlg);
        // The window may be gone by now, but its object may still be asked: it stays until the
        // next open or the end of the service.
        ui.Run([&] { if (::IsWindow(dlg->GetSafeHwnd())) dlg->CloseLibrary(); });
    }
    job->WaitOrDie(60000);
    ASSERT_TRUE(dlg);
}

// Chooses a page through the pager as the user does; returns once the
// window has answered. UI thread.
void ChoosePage(CDlgNimbrelLib* dlg, int pageNo)
{
    CRect r = dlg->pager->GetPageButtonRect(pageNo);
    // Returns without a click when the pager shows no such button; the checks that follow in the
    // caller then fail as well.
    ASSERT_FALSE(r.IsRectEmpty()) << "no button for page " << pageNo;
    // Mouse messages take their position in the pager's client coordinates. Both the press and the
    // release are sent, and sent messages are handled before the next line.
    LPARAM at = MAKELPARAM(r.CenterPoint().x, r.CenterPoint().y);
    ::SendMessageA(dlg->pager->GetSafeHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    ::SendMessageA(dlg->pager->GetSafeHwnd(), WM_LBUTTONUP, 0, at);
}

// One combination of how the page is asked for and how the server answers, with what the user must
// then see.
struct EmptyAnswerCase {
    const char* name;
    bool pageChange;       // else a refresh
    const char* scenario;  // how the page search is answered
    bool messageRow;       // the answer carries the server's not-found text
};

// gtest finds this by the argument's type and prints the case by name. Without it, a failure would
// show the raw bytes of the struct.
void PrintTo(const EmptyAnswerCase& c, std::ostream* os) { *os << c.name; }

class LibraryWindowEmptyAnswer : public LibraryWindow, public ::testing::WithParamInterface<EmptyAnswerCase> {};

// After an answer without records, list, page and pager must describe the same state: all cleared
// for a not-found text, or all still on the previous page for an empty list.
TEST_P(LibraryWindowEmptyAnswer, TheListThePageAndThePagerAgree)
{
    const EmptyAnswerCase& c = GetParam();
    TestHost host;
    CNimbrelService svc(&host);
    uih::UiThread ui;
    WithEnterprisePage(this, ui, svc, &LibraryWindow::WaitForWindow, [&](CDlgNimbrelLib* dlg) {
        ASSERT_EQ(28, ui.Call([&] { return dlg->GetPage().total; }));
        // Checked, because a scenario that was not set would let a normal answer through. It
        // serves one answer; the second page choice below gets real data.
        ASSERT_TRUE(g_service->SetScenario(sampleservice::kGetInfoList4Advanced, c.scenario, 1));
        g_service->ClearLog();
        ui.Run([&] {
            if (c.pageChange)
                ChoosePage(dlg, 2);
            else
                dlg->OnRefresh();
        });
        // Counts just the page searches and passes over other service calls in the log.
        int searches = 0;
        for (const sampleservice::LoggedRequest& r : Soap())
            searches += r.op == sampleservice::kGetInfoList4Advanced;
        // Exactly one search: none would mean that held data was shown, and two would use up more
        // than the armed answer.
        ASSERT_EQ(1, searches) << "the page search was not made";
        ui.Run([&] {
            CQnComponentList* list = dlg->GetList();
            const SEARCH_COMP_RES& page = dlg->GetPage();
            if (c.messageRow) {
                EXPECT_EQ(0, page.total);
                EXPECT_TRUE(page.compList.empty());
                EXPECT_EQ(1, list->GetItemCount());
                EXPECT_EQ(0, dlg->pager->GetCurPage());
                EXPECT_EQ(0, dlg->pager->GetTotal());
                // Leaves only this lambda. The outer code goes on to the last block, which asks
                // for messageRow again for that reason.
                return;
            }
            // The previous page stays, with its records, and the pager on it.
            EXPECT_EQ(28, page.total);
            ASSERT_EQ(20u, page.compList.size());
            EXPECT_EQ(20, list->GetItemCount());
            EXPECT_EQ("1", RowTexts(list, 0)[0]);
            EXPECT_EQ(1, dlg->pager->GetCurPage());
            EXPECT_EQ(28, dlg->pager->GetTotal());
            // The page number must go back to 1 after a failed step to page 2, or choosing page 2
            // again would do nothing.
            EXPECT_EQ(1, dlg->bean->searchArg.page);
            // The rows still answer: a picture finds its row, a local sort keeps them.
            CString picture = dlg->GetPicFolder() + "\\" +
                              PictureFileName(page.compList[3].componentPictureInfo.alias).c_str();
            // The path is built as the download would name it. Record 3 must lead to row 3, which
            // shows that records and rows still go together.
            EXPECT_EQ(3, dlg->FindPictureRow(picture));
            // The sort refills the list from the stored page, so it would empty the list if those
            // records had been lost.
            dlg->OnClickSortColumn(dlg->curConfig->GetApplyColumn(), "应用", true, list);
            EXPECT_EQ(20u, dlg->GetPage().compList.size());
            EXPECT_EQ(20, list->GetItemCount());
        });
        if (c.pageChange && !c.messageRow) {
            // The same page can be chosen again, and now it comes.
            ui.Run([&] { ChoosePage(dlg, 2); });
            ui.Run([&] {
                // The real second page: 28 - 20 = 8 rows, numbered from 21.
                EXPECT_EQ(8u, dlg->GetPage().compList.size());
                EXPECT_EQ(8, dlg->GetList()->GetItemCount());
                EXPECT_EQ("21", RowTexts(dlg->GetList(), 0)[0]);
                EXPECT_EQ(2, dlg->pager->GetCurPage());
                EXPECT_EQ(2, dlg->bean->searchArg.page);
            });
        }
    });
}

// The last argument supplies the test names. gtest accepts only letters, digits and underscores
// there, which the case names keep to.
INSTANTIATE_TEST_SUITE_P(
    Answers, LibraryWindowEmptyAnswer,
    ::testing::Values(EmptyAnswerCase{"RefreshEmpty", false, "emptylist", false},
                      EmptyAnswerCase{"RefreshNotFound", false, "notfound", true},
                      EmptyAnswerCase{"PageChangeEmpty", true, "emptylist", false},
                      EmptyAnswerCase{"PageChangeNotFound", true, "notfound", true}),
    [](const ::testing::TestParamInfo<EmptyAnswerCase>& info) { return std::string(info.param.name); });

// The visible summary dialog of the calling thread, or null.
CDlgCompSummary* FindSummaryDialog()
{
    // Call this on the UI thread: it looks through the windows of the calling thread, and MFC
    // keeps its map from handle to object per thread as well.
    CDlgCompSummary* found = nullptr;
    ::EnumThreadWindows(::GetCurrentThreadId(), [](HWND h, LPARAM out) -> BOOL {
        // The permanent map gives null for windows that no MFC object owns, and the cast sorts out
        // other dialogs.
        CDlgCompSummary* dlg = dynamic_cast<CDlgCompSummary*>(CWnd::FromHandlePermanent(h));
        if (dlg && ::IsWindowVisible(h)) {
            *reinterpret_cast<CDlgCompSummary**>(out) = dlg;
            // Returning FALSE ends the enumeration at the first hit; otherwise found stays null.
            return FALSE;
        }
        return TRUE;
    }, (LPARAM)&found);
    return found;
}

// A position of the host window near one end of the work area.
struct OwnerCase {
    const char* name;
    RECT owner;  // the host's main window, in screen coordinates
};

void PrintTo(const OwnerCase& c, std::ostream* os) { *os << c.name; }

class LibraryWindowPlacement : public LibraryWindow, public ::testing::WithParamInterface<OwnerCase> {};

// The host window is only 400 wide. A library window of 1000 centred on it would run from -300 to
// 700 at the origin, and from 900 to 1900 at the far corner, beyond the edge at 1600. The windows
// must be moved back inside.
TEST_P(LibraryWindowPlacement, TheWindowAndTheSummaryStayInsideTheWorkArea)
{
    const OwnerCase& c = GetParam();
    RECT area;
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0));
    auto expectInside = [&](HWND h, const char* what) {
        RECT r;
        ::GetWindowRect(h, &r);
        // Right and bottom of a RECT lie just outside the window, so being equal to the edge of
        // the area still counts as inside.
        EXPECT_TRUE(r.left >= area.left && r.top >= area.top && r.right <= area.right && r.bottom <= area.bottom)
            << what << " at " << r.left << "," << r.top << " - " << r.right << "," << r.bottom;
    };
    TestHost host;
    CNimbrelService svc(&host);
    uih::UiThread ui;
    // Created on the UI thread because only the thread that created a window can destroy it, which
    // happens at the end of the test.
    HWND main = ui.Call([&] {
        // Cleared so that the main window is looked up again; the first check in the body confirms
        // that this new window is the one found.
        g_hHostMainWnd = nullptr;
        return ::CreateWindowExA(0, "STATIC", "host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, c.owner.left, c.owner.top,
                                 c.owner.right - c.owner.left, c.owner.bottom - c.owner.top, nullptr, nullptr,
                                 nullptr, nullptr);
    });
    ASSERT_TRUE(main);
    WithLibrary(this, ui, svc, [&](CDlgNimbrelLib* dlg) {
        ASSERT_EQ(main, ui.Call([] { return GetHostMainWnd() ? GetHostMainWnd()->GetSafeHwnd() : nullptr; }));
        expectInside(dlg->GetSafeHwnd(), "the library window");
        HWND listWnd = ui.Call([&] { return dlg->GetList()->GetSafeHwnd(); });
        int detail = ui.Call([&] { return dlg->curConfig->GetDetailColumn(); });
        // The click opens the summary on the UI thread. The test thread goes on and polls for it.
        uih::ClickListCell(listWnd, 0, detail);
        CDlgCompSummary* summary = nullptr;
        uih::WaitUntil([&] {
            summary = ui.Call([] { return FindSummaryDialog(); });
            return summary != nullptr;
        }, 20000);
        ASSERT_TRUE(summary) << "the summary dialog did not open";
        HWND summaryWnd = ui.Call([&] { return summary->GetSafeHwnd(); });
        RECT r;
        ::GetWindowRect(summaryWnd, &r);
        EXPECT_EQ(800, r.right - r.left);
        expectInside(summaryWnd, "the summary dialog");
        uih::CloseDialog(summaryWnd, IDCANCEL);
        // The summary has to be gone before the library window is closed underneath it.
        EXPECT_TRUE(uih::WaitUntil([&] { return !::IsWindow(summaryWnd); })) << "the summary dialog stays";
        ui.Run([&] { dlg->CloseLibrary(); });
    });
    // The stored handle is cleared together with the window, so that later tests do not work with
    // a destroyed one.
    ui.Run([&] {
        ::DestroyWindow(main);
        g_hHostMainWnd = nullptr;
    });
}

// The work area is 1600 by 960; the library window is 1000 wide.
INSTANTIATE_TEST_SUITE_P(
    Owners, LibraryWindowPlacement,
    ::testing::Values(OwnerCase{"AtTheOrigin", {0, 0, 400, 300}},
                      OwnerCase{"AtTheWorkAreasFarCorner", {1200, 660, 1600, 960}}),
    [](const ::testing::TestParamInfo<OwnerCase>& info) { return std::string(info.param.name); });

} // namespace

// The service's library operations: the edition gate, a start that fails,
// a second open after a close, and deleting the service after a park.
namespace {

class LibraryService : public LibraryWindow {
protected:
    void SetUp() override
    {
        // The base comes first: it checks the service and resets the settings that this class adds
        // to.
        LibraryWindow::SetUp();
        uiwin::ClearFreeWatch();
        // A failed start must not wait on the error presentation's message box.
        QNTest_SetExceptionAnswer(0, IDCANCEL);
    }
    void TearDown() override
    {
        QNTest_ClearExceptionAnswers();
        // A cancel that was armed but not used would otherwise end a wait in a later test. The
        // base is torn down last.
        QNTest_CancelNextWaits(0);
        uiwin::ClearFreeWatch();
        LibraryWindow::TearDown();
    }
    // Runs OpenLibrary on ui; a window that opens instead is closed and
    // reported. Returns the result, false when it did not come.
    bool OpenWithoutWindow(uih::UiThread& ui, CNimbrelService& svc)
    {
        bool opened = false;
        uih::JobPtr job = ui.Post([&] { opened = svc.OpenLibrary(); });
        // A window keeps OpenLibrary from returning, so running out of time is taken as a sign
        // that one was shown.
        if (!job->Wait(30000)) {
            ADD_FAILURE() << "OpenLibrary showed a window";
            // Closing that window lets the job end. Without it the failure would cost the whole
            // test run at the next wait.
            ui.Run([&] {
                if (svc.libDlg && ::IsWindow(svc.libDlg->GetSafeHwnd()))
                    svc.libDlg->CloseLibrary();
            });
            job->WaitOrDie(30000);
        }
        return opened;
    }
};

// Checks the gate with three product ids other than the "2" from SetUp.
TEST_F(LibraryService, OtherEditionsOpenNothingAndAnswerTrue)
{
    for (const char* product : {"0", "3", "7"}) {
        // Set before the service object is made, with a new service for each id, so nothing
        // carries over between rounds.
        QNTest_SetSetting("ProductId", product);
        TestHost host;
        CNimbrelService svc(&host);
        uih::UiThread ui;
        EXPECT_TRUE(OpenWithoutWindow(ui, svc)) << "product " << product;
        // The gate stands before the pair is created: neither object exists, and a later show has
        // nothing to restore.
        EXPECT_EQ(nullptr, svc.bean) << "product " << product;
        EXPECT_EQ(nullptr, svc.libDlg) << "product " << product;
        EXPECT_FALSE(ui.Call([&] { return svc.ShowLibrary(true); })) << "product " << product;
    }
    // Covers the three rounds together, since the log is not cleared between them.
    EXPECT_EQ(0u, Soap().size());
    EXPECT_EQ(0, g_bLibraryWndOpen);
}

struct FailedStartCase {
    const char* name;
    const char* scenario;  // the category query's answer, or null
    bool cancel;           // the user cancels the progress wait
};

void PrintTo(const FailedStartCase& c, std::ostream* os) { *os << c.name; }

class LibraryFailedStart : public LibraryService, public ::testing::WithParamInterface<FailedStartCase> {};

// A start that fails must leave the service able to open normally afterwards.
TEST_P(LibraryFailedStart, AnswersTrueWithoutAWindow)
{
    const FailedStartCase& c = GetParam();
    if (c.scenario)
        ASSERT_TRUE(g_service->SetScenario(sampleservice::kGetTypeData, c.scenario, 1, 300));
    if (c.cancel)
        QNTest_CancelNextWaits(1);
    TestHost host;
    CNimbrelService svc(&host);
    uih::UiThread ui;
    // A failed start answers true, so the host does not take it for a parked window.
    EXPECT_TRUE(OpenWithoutWindow(ui, svc));
    EXPECT_EQ(0, g_bLibraryWndOpen);
    // Here the pair does exist, unlike behind the edition gate, but its window was not created.
    ASSERT_TRUE(svc.libDlg);
    EXPECT_FALSE(::IsWindow(svc.libDlg->GetSafeHwnd()));
    EXPECT_FALSE(svc.libDlg->IsParked());
    EXPECT_TRUE(host.calls.empty());
    // The next open loads the start data again and shows the window.
    QNTest_CancelNextWaits(0);
    // Also removes a scenario the failed start did not use, so the next open gets real answers.
    g_service->ClearScenarios();
    // The empty body is enough: WithLibrary itself fails if no window comes, and closes the one
    // that does.
    WithLibrary(this, ui, svc, [](CDlgNimbrelLib*) {});
}

// The cancelled case also delays the answer, so that there is a wait for the cancel to end.
INSTANTIATE_TEST_SUITE_P(
    Starts, LibraryFailedStart,
    ::testing::Values(FailedStartCase{"EmptyCategoryTree", "emptytree", false},
                      FailedStartCase{"ServerFault", "http500", false},
                      FailedStartCase{"CancelledWait", "delay", true}),
    [](const ::testing::TestParamInfo<FailedStartCase>& info) { return std::string(info.param.name); });

TEST_F(LibraryService, OpenCloseOpenWorksOnANewPairAndFreesTheFirst)
{
    TestHost host;
    CNimbrelService svc(&host);
    uih::UiThread ui;
    CNimbrelBean* firstBean = nullptr;
    CDlgNimbrelLib* firstDlg = nullptr;
    WithLibrary(this, ui, svc, [](CDlgNimbrelLib*) {});
    ui.Run([&] {
        // Read on the UI thread after the first window was closed, when the service still holds
        // both objects.
        firstBean = svc.bean;
        firstDlg = svc.libDlg;
        // A bean that loads its start data again keeps the company of its
        // condition: the next open shows whether it got a new one.
        firstBean->searchArg.company = "旧条件";
    });
    ASSERT_TRUE(firstBean && firstDlg);
    // The frees are watched instead of comparing old and new pointers, because the new objects may
    // be given the addresses of the old ones.
    uiwin::WatchFree(firstBean);
    uiwin::WatchFree(firstDlg);
    EXPECT_FALSE(uiwin::WasFreed(firstBean)) << "a closed window's pair stays until the next open";
    g_service->ClearLog();

    WithLibrary(this, ui, svc, [&](CDlgNimbrelLib* dlg) {
        // Inside the body the second window is already up, so the first pair went away during this
        // open and not at the end of the test.
        EXPECT_TRUE(uiwin::WasFreed(firstBean)) << "the first bean";
        EXPECT_TRUE(uiwin::WasFreed(firstDlg)) << "the first window object";
        EXPECT_EQ(dlg->bean, ui.Call([&] { return svc.bean; }));
    });
    std::vector<sampleservice::LoggedRequest> soap = Soap();
    ASSERT_GE(soap.size(), 2u);
    EXPECT_EQ(sampleservice::kGetInfoList4Advanced, soap[1].op);
    // The mark was set on the first bean. An empty company in the second open's search shows that
    // another bean asked.
    EXPECT_EQ("", soap[1].Get("arg0.company")) << "the second open reused the first bean";
}

TEST_F(LibraryService, DeletingTheServiceAfterAParkFreesTheParkedPair)
{
    TestHost host;
    // On the heap, because the test decides when the service goes and on which thread.
    CNimbrelService* svc = new CNimbrelService(&host);
    uih::UiThread ui;
    bool run = true;
    uih::JobPtr job = ui.Post([&] { run = svc->OpenLibrary(); });
    [&] {
        CDlgNimbrelLib* dlg = WaitForWindow(ui, *svc);
        ASSERT_TRUE(dlg);
        ui.Run([&] { svc->ShowLibrary(false); });
    }();
    job->WaitOrDie(60000);
    EXPECT_FALSE(run) << "parked";
    // The addresses are taken before the service is deleted. Afterwards they serve only as keys
    // for WasFreed.
    CNimbrelBean* bean = svc->bean;
    CDlgNimbrelLib* dlg = svc->libDlg;
    ASSERT_TRUE(bean && dlg);
    ASSERT_TRUE(dlg->IsParked());
    uiwin::WatchFree(bean);
    uiwin::WatchFree(dlg);
    // Deleted on the thread that ran the window, where its MFC objects belong.
    ui.Run([&] { delete svc; });
    EXPECT_TRUE(uiwin::WasFreed(bean)) << "the bean";
    EXPECT_TRUE(uiwin::WasFreed(dlg)) << "the parked window object";
    EXPECT_EQ(0, g_bLibraryWndOpen);
}

} // namespace

// The apply guards of the page: components of a newer program and hidden big types.
namespace {

// The column comes from the current layout, since the apply button stands in column 6 for a big
// type and in 5 for a small one.
CLCColorButtonCtrl* ApplyCell(CDlgNimbrelLib* dlg, int row)
{
    return dynamic_cast<CLCColorButtonCtrl*>(dlg->GetList()->GetSubItem(row, dlg->curConfig->GetApplyColumn()));
}

CLCPicButtonCtrl* DetailCell(CDlgNimbrelLib* dlg, int row)
{
    return dynamic_cast<CLCPicButtonCtrl*>(dlg->GetList()->GetSubItem(row, dlg->curConfig->GetDetailColumn()));
}

// Clicks a cell as the user does and lets the window handle it; returns the
// message box the click opened on ui's thread, or null.
HWND ClickCellForBox(uih::UiThread& ui, CDlgNimbrelLib* dlg, int row, int col)
{
    HWND listWnd = ui.Call([&] { return dlg->GetList()->GetSafeHwnd(); });
    uih::ClickListCell(listWnd, row, col);
    // The click and what it posts in turn get their time on the UI thread before the search.
    // Looking too early would give null and let a check for "no box" pass wrongly.
    ui.Sync();
    ui.Sync();
    // Limited to the UI thread's boxes, so those of other threads do not count.
    return uih::FindMessageBox(ui.ThreadId());
}

// For tests that change the host's version; it is put back after each of them.
class LibraryGuards : public LibraryWindow {
protected:
    void TearDown() override
    {
        QNTest_SetSetting("ProductVersion", "5.1.0.3");
        LibraryWindow::TearDown();
    }
};

// Catalogue versions on the first page (梁 of enterprise 1): 5.1, 5.0, 5.2,
// 4.8, 5.1, 6.0, ...; a host of 5.1.0.3 compares as 5.1.
TEST_F(LibraryGuards, ComponentsOfANewerVersionShowItAndRefuseEveryClick)
{
    // Set before the open, because the buttons get their text and state when the list is filled.
    QNTest_SetSetting("ProductVersion", "5.1.0.3");
    TestHost host;
    CNimbrelService svc(&host);
    uih::UiThread ui;
    WithLibrary(this, ui, svc, [&](CDlgNimbrelLib* dlg) {
        // -1 stands for "not found yet". With the versions in the order given above, older becomes
        // row 0 (5.1) and newer row 2 (5.2).
        int newer = -1, older = -1;
        ui.Run([&] {
            const std::vector<CompInfo>& comps = dlg->GetPage().compList;
            ASSERT_FALSE(comps.empty());
            for (int row = 0; row < (int)comps.size(); ++row) {
                const std::string& v = comps[row].version;
                // The two versions above 5.1 are named outright, so the test does not lean on the
                // comparison it is checking.
                bool isNewer = v == "5.2" || v == "6.0";
                CLCColorButtonCtrl* apply = ApplyCell(dlg, row);
                ASSERT_TRUE(apply) << "row " << row;
                if (isNewer) {
                    // The button names the version it needs, such as "5.2及以上". This text is longer
                    // than 应用, so the button is 88 wide instead of 70.
                    EXPECT_EQ(CString((v + "及以上").c_str()), apply->GetText()) << "row " << row;
                    EXPECT_FALSE(apply->IsCtrlEnabled()) << "row " << row;
                    EXPECT_EQ(CSize(88, 26), apply->GetButtonSize()) << "row " << row;
                    if (newer < 0)
                        newer = row;
                } else {
                    EXPECT_EQ(CString("应用"), apply->GetText()) << "row " << row << " version " << v;
                    EXPECT_TRUE(apply->IsCtrlEnabled()) << "row " << row;
                    EXPECT_EQ(CSize(70, 26), apply->GetButtonSize()) << "row " << row;
                    if (older < 0)
                        older = row;
                }
            }
        });
        // Fatal, because both values are used as row numbers from here on.
        ASSERT_GE(newer, 0) << "no component of a newer version on the page";
        ASSERT_GE(older, 0);
        // A click in any column of such a row: the version message, nothing else.
        int detail = ui.Call([&] { return dlg->curConfig->GetDetailColumn(); });
        // One plain text column and the detail column, which would otherwise open the summary.
        for (int col : {2, detail}) {
            HWND box = ClickCellForBox(ui, dlg, newer, col);
            ASSERT_TRUE(box) << "no version message for column " << col;
            EXPECT_EQ("此构件为高版本构件不能查看，请升级到高版本！", uih::MessageBoxText(box));
            EXPECT_EQ("Quarn软件", uih::Text(box));
            uih::CloseDialog(box, IDOK);
            // The old box must be gone before the next click, or the next search could find it
            // again and take it for a new one.
            EXPECT_TRUE(uih::WaitUntil([&] { return !::IsWindow(box); }));
        }
        EXPECT_FALSE(ui.Call([] { return FindSummaryDialog() != nullptr; }));
        EXPECT_TRUE(host.calls.empty());
        // An older component's row answers without the message.
        EXPECT_EQ(nullptr, ClickCellForBox(ui, dlg, older, 2));
        // A newer host lets every component be applied.
        QNTest_SetSetting("ProductVersion", "6.0.0.1");
        ui.Run([&] {
            // The list is filled again because the buttons keep the state they got at the last
            // fill.
            dlg->FillComponentPage(dlg->page);
            CLCColorButtonCtrl* apply = ApplyCell(dlg, newer);
            ASSERT_TRUE(apply);
            EXPECT_EQ(CString("应用"), apply->GetText());
            EXPECT_TRUE(apply->IsCtrlEnabled());
        });
        EXPECT_EQ(nullptr, ClickCellForBox(ui, dlg, newer, 2));
        ui.Run([&] { dlg->CloseLibrary(); });
    });
}

TEST_F(LibraryGuards, HiddenBigTypesDisableApplyAndPreview)
{
    // Higher than the catalogue versions listed above, so a disabled button here cannot come from
    // the version rule.
    QNTest_SetSetting("ProductVersion", "9.0.0.0");
    TestHost host;
    // Set before the open, because the tree is built then and must leave the type out.
    host.hidden = {"梁"};
    CNimbrelService svc(&host);
    uih::UiThread ui;
    WithLibrary(this, ui, svc, [&](CDlgNimbrelLib* dlg) {
        // The tree has no 梁, but an advanced search still finds its components.
        ui.Run([&] {
            EXPECT_EQ(nullptr, FindNode(dlg->GetTree(), 1, "梁", nullptr));
            // The search goes around the tree, so the rule has to hold for the rows themselves and
            // not just for the nodes.
            dlg->OnRbrAdvSearch(1, "梁", "", "");
            const std::vector<CompInfo>& comps = dlg->GetPage().compList;
            ASSERT_FALSE(comps.empty());
            for (int row = 0; row < (int)comps.size(); ++row) {
                ASSERT_EQ("梁", comps[row].bigTypeName);
                // Both casts are checked first, because the next two lines use the cells.
                ASSERT_TRUE(ApplyCell(dlg, row) && DetailCell(dlg, row)) << "row " << row;
                EXPECT_FALSE(ApplyCell(dlg, row)->IsCtrlEnabled()) << "应用 of row " << row;
                EXPECT_FALSE(DetailCell(dlg, row)->IsCtrlEnabled()) << "预览 of row " << row;
            }
        });
        int apply = ui.Call([&] { return dlg->curConfig->GetApplyColumn(); });
        int detail = ui.Call([&] { return dlg->curConfig->GetDetailColumn(); });
        // Row 0 is one of the rows just found disabled. Clicks on it must open nothing and reach
        // no host call.
        EXPECT_EQ(nullptr, ClickCellForBox(ui, dlg, 0, apply));
        EXPECT_EQ(nullptr, ClickCellForBox(ui, dlg, 0, detail));
        EXPECT_FALSE(ui.Call([] { return FindSummaryDialog() != nullptr; }));
        EXPECT_TRUE(host.calls.empty()) << "a disabled cell applied";
        // Other big types stay usable.
        ui.Run([&] {
            // The rule follows the big type of each record, so the same window shows usable rows
            // again after the change to 柱.
            SelectNodeAsUser(dlg, FindNode(dlg->GetTree(), 1, "柱", nullptr));
            ASSERT_FALSE(dlg->GetPage().compList.empty());
            EXPECT_EQ("柱", dlg->GetPage().compList[0].bigTypeName);
            EXPECT_TRUE(ApplyCell(dlg, 0)->IsCtrlEnabled());
            EXPECT_TRUE(DetailCell(dlg, 0)->IsCtrlEnabled());
            dlg->CloseLibrary();
        });
    });
}

} // namespace

// WM_LOCATE_COMP from outside the module, sent to the real window.
namespace {

// For tests that send the locate message to a window opened at a tip.
class LibraryLocate : public LibraryWindow {
protected:
    void TearDown() override
    {
        QNTest_SetSetting("ProductVersion", "5.1.0.3");
        LibraryWindow::TearDown();
    }
    // Runs a locate run at 框架梁 of enterprise 1 whose key is compKey, and
    // body with its window.
    void WithLocateRun(TestHost& host, const std::string& compKey, const std::function<void(CDlgNimbrelLib*)>& body)
    {
        // The service is local, so the pair is freed on return. The job has ended by then, and
        // with it the use of tip.
        CNimbrelService svc(&host);
        svc.bean = new CNimbrelBean(&host);
        svc.libDlg = new CDlgNimbrelLib(svc.bean, nullptr);
        LOCATE_COMP_ARG tip;
        tip.enterpriseId = 1;
        tip.bigTypeName = "梁";
        tip.smallTypeName = "框架梁";
        tip.compKey = compKey;
        uih::UiThread ui;
        uih::JobPtr job = ui.Post([&] { svc.libDlg->RunLocate(&tip); });
        CDlgNimbrelLib* dlg = WaitForWindow(ui, svc);
        if (dlg) {
            // Lets SelectedRow reach the UI thread while the body runs. It is set back to null
            // because ui ends with this function.
            locateUi = &ui;
            body(dlg);
            locateUi = nullptr;
            ui.Run([&] { if (::IsWindow(dlg->GetSafeHwnd())) dlg->CloseLibrary(); });
        }
        job->WaitOrDie(60000);
        ASSERT_TRUE(dlg);
    }
    int SelectedRow(CDlgNimbrelLib* dlg)
    {
        // Gives -1 when no row is selected. Valid only inside a body run by WithLocateRun.
        return locateUi->Call([&] { return (int)dlg->GetList()->SendMessage(LVM_GETNEXTITEM, (WPARAM)-1, LVNI_SELECTED); });
    }
    // Borrowed from WithLocateRun, null outside its body.
    uih::UiThread* locateUi = nullptr;
};

TEST_F(LibraryLocate, ALocatedKeyOnThePageIsSelectedAndItsSummaryOpens)
{
    QNTest_SetSetting("ProductVersion", "9.0.0.0");
    TestHost host;
    // The key of the second 框架梁, as the guide's tip would carry it.
    CompInfo wanted;
    {
        // This thread lives for the search alone and has ended before the locate run starts its
        // own.
        uih::UiThread ui;
        ui.Run([&] {
            CNimbrelBean finder(&host);
            COMP_QUERY_PARAM q;
            q.enterpriseId = 1;
            q.bigTypeName = "梁";
            q.smallTypeName = "框架梁";
            q.page = 1;
            SEARCH_RESULT found;
            finder.SearchCompList(q, found);
            // Leaves just this lambda; the check for an empty key after the block is what stops
            // the test.
            ASSERT_GE(found.compList.size(), 2u);
            // The second component, so a locate that simply took the first row would fail.
            wanted = found.compList[1];
        }, 30000);
    }
    ASSERT_FALSE(wanted.compKey.empty());
    WithLocateRun(host, wanted.compKey, [&](CDlgNimbrelLib* dlg) {
        // Opening the run selects no row; that is left to the message.
        EXPECT_EQ(-1, SelectedRow(dlg));
        HWND wnd = dlg->GetSafeHwnd();
        // The summary opens inside the handler: the sender waits until it closes.
        LRESULT answer = -1;
        // Sent from a thread of its own: SendMessage blocks until the summary closes, and the test
        // thread is the one that has to close it.
        std::thread sender([&] { answer = ::SendMessageA(wnd, WM_LOCATE_COMP, 0, 0); });
        CDlgCompSummary* summary = nullptr;
        uih::WaitUntil([&] {
            summary = locateUi->Call([] { return FindSummaryDialog(); });
            return summary != nullptr;
        }, 20000);
        // Not fatal, because leaving here would destroy a thread that is still joinable, and that
        // ends the whole program.
        EXPECT_TRUE(summary) << "the located component's summary did not open";
        if (summary) {
            EXPECT_EQ(wanted.compKey, locateUi->Call([&] { return summary->comp.compKey; }));
            EXPECT_EQ(1, SelectedRow(dlg));
            uih::CloseDialog(locateUi->Call([&] { return summary->GetSafeHwnd(); }), IDCANCEL);
        }
        // The join also makes answer readable: the sender has finished writing it.
        sender.join();
        EXPECT_EQ(0, answer);
        // The row stays selected after its summary was closed.
        EXPECT_EQ(1, SelectedRow(dlg));
        EXPECT_TRUE(host.calls.empty());
    });
}

TEST_F(LibraryLocate, AKeyNotOnThePageSelectsAndOpensNothing)
{
    TestHost host;
    // A key that matches no record on the page.
    WithLocateRun(host, "无此企业+0", [&](CDlgNimbrelLib* dlg) {
        // Sent straight from the test thread, since nothing should open that would hold the answer
        // back.
        EXPECT_EQ(0, ::SendMessageA(dlg->GetSafeHwnd(), WM_LOCATE_COMP, 0, 0));
        // Work that the handler may have posted gets its turn before the checks for "nothing
        // happened".
        locateUi->Sync();
        EXPECT_EQ(-1, SelectedRow(dlg));
        EXPECT_FALSE(locateUi->Call([] { return FindSummaryDialog() != nullptr; }));
        EXPECT_EQ(nullptr, uih::FindMessageBox(locateUi->ThreadId()));
        // The window itself stays open; a key that is not found does not end the run.
        EXPECT_TRUE(::IsWindowVisible(dlg->GetSafeHwnd()));
    });
}

// A normal open has no tip, so the message has nothing to look for.
TEST_F(LibraryWindow, LocateMessageToAWindowWithoutCriteriaDoesNothing)
{
    TestHost host;
    CNimbrelService svc(&host);
    uih::UiThread ui;
    WithLibrary(this, ui, svc, [&](CDlgNimbrelLib* dlg) {
        // A row is selected beforehand, so that a handler which cleared or moved the selection
        // would be noticed.
        ui.Run([&] { dlg->GetList()->SetItemState(2, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED); });
        EXPECT_EQ(0, ::SendMessageA(dlg->GetSafeHwnd(), WM_LOCATE_COMP, 0, 0));
        ui.Sync();
        EXPECT_EQ(2, ui.Call([&] { return (int)dlg->GetList()->SendMessage(LVM_GETNEXTITEM, (WPARAM)-1, LVNI_SELECTED); }));
        EXPECT_FALSE(ui.Call([] { return FindSummaryDialog() != nullptr; }));
        EXPECT_EQ(nullptr, uih::FindMessageBox(ui.ThreadId()));
        EXPECT_TRUE(host.calls.empty());
        ui.Run([&] { dlg->CloseLibrary(); });
    });
}

} // namespace
