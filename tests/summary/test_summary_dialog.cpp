// The component summary dialog against the sample service: the host's view
// inside it, its own apply, Enter, an applied component, the tip criteria,
// the rebar edition's preview, and the order in which the view and the
// summary bytes go.
#include <memory>
#include "BeanServiceFixture.h"
#include "DlgCompSummary.h"
#include "DlgNimbrelLib.h"
#include "NimbrelConfig.h"
#include "QnComponentList.h"
#include "SummaryTestHost.h"
#include "test_util.h"
#include "ui_harness.h"
#include "ui_script.h"
#include <atlimage.h>

namespace {
// Rebar components of enterprise 1 (see the sample catalogue).
const char kSeparateTitle[] = "KL1 框架梁 300×600";  // a summary file of its own
const char kSelfTitle[] = "KL2 框架梁 250×500";      // the component file is its summary
const char kGroupTitle[] = "BT型楼梯组";              // big type "构件组"

class SummaryDialogTest : public BeanServiceTest {
protected:
    void SetUp() override {
        BeanServiceTest::SetUp();
        g_events.clear();
        g_watchedBuffer = nullptr;
        bean.reset(new CNimbrelBean(&viewHost));
    }
    void TearDown() override {
        g_watchedBuffer = nullptr;
        BeanServiceTest::TearDown();
    }
    // The bytes the service serves at a download address.
    std::string Served(const CompFileInfo& file) {
        EXPECT_FALSE(file.downloadURLList.empty());
        if (file.downloadURLList.empty()) return std::string();
        std::string url = file.downloadURLList[0];
        std::string path = url.substr(Service().HostAddress().size());
        int status = 0;
        std::string body;
        EXPECT_TRUE(Service().Get(path, status, body)) << url;
        EXPECT_EQ(200, status) << url;
        return body;
    }
    // Runs the dialog for comp with the steps given, which start once the
    // dialog shows; fails the test when a step never finished.
    INT_PTR Run(const CompInfo& comp, std::vector<std::function<bool(CDlgCompSummary*)>> steps,
                const LOCATE_COMP_ARG* tip = nullptr) {
        std::vector<UiScript::Step> wrapped;
        for (auto& s : steps)
            wrapped.push_back([s] {
                CDlgCompSummary* dlg = FindThreadWindow<CDlgCompSummary>();
                return dlg && s(dlg);
            });
        UiScript script(std::move(wrapped));
        INT_PTR result = RunCompSummary(bean.get(), comp, nullptr, tip);
        EXPECT_TRUE(script.Finished()) << "steps done: " << script.StepsDone();
        return result;
    }
    // A click at the button's centre, as the user makes it.
    static bool Click(CWnd& button) {
        EXPECT_TRUE(uih::ClickButton(button.m_hWnd));
        return true;
    }
    // A few ticks for posted input to be handled.
    static std::function<bool(CDlgCompSummary*)> Pause(int ticks) {
        auto left = std::make_shared<int>(ticks);
        return [left](CDlgCompSummary*) { return --*left <= 0; };
    }
    static CRect RectInParent(CWnd& child, CWnd* parent) {
        CRect r;
        child.GetWindowRect(&r);
        parent->ScreenToClient(&r);
        return r;
    }
    // The view fills the dialog but for the margins; both buttons sit in
    // the bottom band, 取消 at the right, 应用 90 pixels left of it.
    static void ExpectLayout(CDlgCompSummary* dlg) {
        CRect client;
        dlg->GetClientRect(&client);
        ASSERT_NE(nullptr, dlg->hostView);
        EXPECT_EQ(CRect(7, 45, client.right - 7, client.bottom - 50), RectInParent(*dlg->hostView, dlg));
        EXPECT_EQ(CRect(client.right - 75, client.bottom - 38, client.right - 7, client.bottom - 12),
                  RectInParent(dlg->btnCancel, dlg));
        EXPECT_EQ(CRect(client.right - 165, client.bottom - 38, client.right - 97, client.bottom - 12),
                  RectInParent(dlg->btnApply, dlg));
    }

    CSummaryTestHost viewHost;
};

TEST_F(SummaryDialogTest, AppliesFromTheDialogWithTheComponentFilesBytes) {
    CompInfo comp = FindComponent(1, "梁", kSeparateTitle);
    std::string summary = Served(comp.componentSummaryInfo);
    std::string file = Served(comp.componentFileInfo);
    ASSERT_FALSE(summary.empty());
    ASSERT_NE(summary, file);
    INT_PTR result = Run(comp, {[&](CDlgCompSummary* dlg) {
                                    CRect window;
                                    dlg->GetWindowRect(&window);
                                    EXPECT_EQ(800, window.Width());
                                    EXPECT_EQ(600, window.Height());
                                    EXPECT_TRUE(dlg->btnApply.IsWindowEnabled());
                                    ExpectLayout(dlg);
                                    // Resizing keeps the layout.
                                    dlg->MoveWindow(0, 0, 900, 700);
                                    ExpectLayout(dlg);
                                    return Click(dlg->btnApply);
                                }});
    EXPECT_EQ(IDOK, result);
    ASSERT_EQ(1u, viewHost.views.size());
    EXPECT_EQ("梁", viewHost.views[0].bigType);
    EXPECT_EQ("框架梁", viewHost.views[0].smallType);
    EXPECT_EQ(summary, viewHost.views[0].bytes);
    EXPECT_EQ(comp.componentSummaryInfo.size, viewHost.views[0].size);
    ASSERT_EQ(1u, viewHost.inserts.size());
    EXPECT_FALSE(viewHost.inserts[0].ex);
    EXPECT_EQ(file, viewHost.inserts[0].bytes);
    EXPECT_EQ("applied-1", bean->GetAppliedName(comp.compKey));
    // The view went back to the host before the bytes it shows were freed.
    EXPECT_EQ((std::vector<std::string>{"create", "release", "free"}), g_events);
    EXPECT_TRUE(viewHost.releasedWithIntactBytes);
}

TEST_F(SummaryDialogTest, EnterDoesNotEndTheDialogAsApplied) {
    CompInfo comp = FindComponent(1, "梁", kSeparateTitle);
    HWND dialog = nullptr;
    INT_PTR result = Run(comp, {[&](CDlgCompSummary* dlg) {
                                    dialog = dlg->m_hWnd;
                                    HWND focus = ::GetFocus();
                                    HWND target = focus ? focus : dlg->m_hWnd;
                                    ::PostMessageA(target, WM_KEYDOWN, VK_RETURN, 0x001C0001);
                                    ::PostMessageA(target, WM_KEYUP, VK_RETURN, 0xC01C0001);
                                    return true;
                                },
                                Pause(4),
                                [&](CDlgCompSummary* dlg) {
                                    // What Enter produces in a dialog without a default button.
                                    dlg->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
                                    return true;
                                },
                                Pause(2),
                                [&](CDlgCompSummary* dlg) {
                                    EXPECT_EQ(dialog, dlg->m_hWnd);
                                    EXPECT_TRUE(viewHost.inserts.empty());
                                    return Click(dlg->btnCancel);
                                }});
    EXPECT_EQ(IDCANCEL, result);
    EXPECT_TRUE(viewHost.inserts.empty());
    EXPECT_TRUE(bean->GetAppliedName(comp.compKey).IsEmpty());
    EXPECT_EQ((std::vector<std::string>{"create", "release", "free"}), g_events);
}

TEST_F(SummaryDialogTest, AnAppliedComponentShowsApplyDisabled) {
    CompInfo comp = FindComponent(1, "梁", kSeparateTitle);
    bean->appliedNames[comp.compKey] = "已应用-1";
    INT_PTR result = Run(comp, {[&](CDlgCompSummary* dlg) {
                                    EXPECT_FALSE(dlg->btnApply.IsWindowEnabled());
                                    EXPECT_FALSE(uih::ClickButton(dlg->btnApply.m_hWnd));
                                    EXPECT_TRUE(dlg->btnCancel.IsWindowEnabled());
                                    return Click(dlg->btnCancel);
                                }});
    EXPECT_EQ(IDCANCEL, result);
    EXPECT_TRUE(viewHost.inserts.empty());
    EXPECT_EQ("已应用-1", bean->GetAppliedName(comp.compKey));
}

TEST_F(SummaryDialogTest, TipCriteriaGoWithTheApply) {
    CompInfo comp = FindComponent(1, "梁", kSeparateTitle);
    LOCATE_COMP_ARG tip;
    tip.enterpriseId = 0;
    tip.bigTypeName = "梁";
    tip.smallTypeName = "框架梁";
    tip.title = "KL";
    INT_PTR result = Run(comp, {[&](CDlgCompSummary* dlg) {
                                    EXPECT_NE(nullptr, dlg->tipCriteria);
                                    EXPECT_NE(&tip, dlg->tipCriteria);
                                    return Click(dlg->btnApply);
                                }},
                         &tip);
    EXPECT_EQ(IDOK, result);
    ASSERT_EQ(1u, viewHost.inserts.size());
    EXPECT_TRUE(viewHost.inserts[0].ex);
    EXPECT_EQ("梁", viewHost.inserts[0].tipBigType);
    EXPECT_EQ("框架梁", viewHost.inserts[0].tipSmallType);
    EXPECT_EQ("KL", viewHost.inserts[0].tipTitle);
}

TEST_F(SummaryDialogTest, AHostRefusalKeepsTheDialogOpen) {
    CompInfo comp = FindComponent(1, "梁", kSeparateTitle);
    viewHost.insertAnswers = {"", "applied-again"};
    INT_PTR result = Run(comp, {[&](CDlgCompSummary* dlg) { return Click(dlg->btnApply); },
                                [&](CDlgCompSummary* dlg) {
                                    if (viewHost.inserts.size() < 1) return false;
                                    EXPECT_TRUE(dlg->IsWindowVisible());
                                    return Click(dlg->btnApply);
                                }});
    EXPECT_EQ(IDOK, result);
    EXPECT_EQ(2u, viewHost.inserts.size());
    EXPECT_EQ("applied-again", bean->GetAppliedName(comp.compKey));
}

// Bytes that belong to the bean's cache stay there.
TEST_F(SummaryDialogTest, CachedSummaryBytesAreNotFreed) {
    CompInfo comp = FindComponent(1, "梁", kSelfTitle);
    INT_PTR result = Run(comp, {[&](CDlgCompSummary* dlg) { return Click(dlg->btnCancel); }});
    EXPECT_EQ(IDCANCEL, result);
    ASSERT_EQ(1u, viewHost.views.size());
    EXPECT_EQ(viewHost.views[0].data, bean->GetCachedViewData(comp.compKey));
    EXPECT_EQ((std::vector<std::string>{"create", "release"}), g_events);
}

// The host is told the size of the bytes it gets: held bytes are not handed
// over for a later record that claims another size for the same component
// (the file is fetched again, and the service's file does not match it).
TEST_F(SummaryDialogTest, TheHostGetsTheSizeOfTheBytesItIsGiven) {
    CompInfo comp = FindComponent(1, "梁", kSelfTitle);
    EXPECT_EQ(IDCANCEL, Run(comp, {[&](CDlgCompSummary* dlg) { return Click(dlg->btnCancel); }}));
    int cachedSize = 0;
    char* cached = bean->GetCachedViewData(comp.compKey, &cachedSize);
    ASSERT_NE(nullptr, cached);
    ASSERT_EQ(1u, viewHost.views.size());
    EXPECT_EQ(cachedSize, viewHost.views[0].size);
    CompInfo changed = comp;
    changed.componentSummaryInfo.size += 1;
    changed.componentFileInfo.size += 1;
    EXPECT_EQ(0, RunCompSummary(bean.get(), changed, nullptr, nullptr));
    EXPECT_EQ(1u, viewHost.views.size()) << "a view was opened on bytes of another size";
}

// Without a view the buttons keep their template places, and apply works.
TEST_F(SummaryDialogTest, WithoutAHostViewTheButtonsStayInPlace) {
    CompInfo comp = FindComponent(1, "梁", kSeparateTitle);
    viewHost.buildViews = false;
    INT_PTR result = Run(comp, {[&](CDlgCompSummary* dlg) {
                                    EXPECT_EQ(nullptr, dlg->hostView);
                                    CRect apply(244, 183, 244 + 45, 183 + 17), cancel(304, 183, 304 + 45, 183 + 17);
                                    dlg->MapDialogRect(&apply);
                                    dlg->MapDialogRect(&cancel);
                                    EXPECT_EQ(apply, RectInParent(dlg->btnApply, dlg));
                                    EXPECT_EQ(cancel, RectInParent(dlg->btnCancel, dlg));
                                    return Click(dlg->btnApply);
                                }});
    EXPECT_EQ(IDOK, result);
    EXPECT_EQ(1u, viewHost.inserts.size());
    EXPECT_EQ((std::vector<std::string>{"create", "free"}), g_events);
}

TEST_F(SummaryDialogTest, RebarComponentGroupGoesToTheHostsPreview) {
    CompInfo comp = FindComponent(1, "构件组", kGroupTitle);
    std::string summary = Served(comp.componentSummaryInfo);
    EXPECT_EQ(0, RunCompSummary(bean.get(), comp, nullptr, nullptr));
    EXPECT_TRUE(viewHost.views.empty());
    ASSERT_EQ(1u, viewHost.previews.size());
    EXPECT_EQ(summary, viewHost.previews[0].bytes);
}

TEST_F(SummaryDialogTest, InstallationEditionOpensTheDialogForAComponentGroup) {
    CompInfo comp = FindComponent(1, "构件组", kGroupTitle);
    QNTest_SetSetting("ProductId", "5");
    INT_PTR result = Run(comp, {[&](CDlgCompSummary* dlg) { return Click(dlg->btnCancel); }});
    EXPECT_EQ(IDCANCEL, result);
    EXPECT_TRUE(viewHost.previews.empty());
    EXPECT_EQ(1u, viewHost.views.size());
}

TEST_F(SummaryDialogTest, NoSummaryBytesNoDialog) {
    CompInfo comp = FindComponent(1, "梁", kSeparateTitle);
    comp.componentSummaryInfo.downloadURLList.clear();
    EXPECT_EQ(0, RunCompSummary(bean.get(), comp, nullptr, nullptr));
    EXPECT_TRUE(viewHost.views.empty());
}
// From the library window: a click on a row's details cell opens the
// dialog; applying there hands the host the component file and the row's
// apply cell then reads "查看属性".
TEST_F(SummaryDialogTest, AppliedFromTheLibraryWindowsDetailsCell) {
    CDlgNimbrelLib lib(bean.get(), nullptr);
    CompInfo record;
    int applyColumn = -1;
    auto cellText = [](CDlgNimbrelLib* w, int col) {
        auto* cell = dynamic_cast<CLCColorButtonCtrl*>(w->list->GetSubItem(0, col));
        return cell ? std::string((const char*)cell->GetText()) : std::string();
    };
    std::vector<UiScript::Step> steps = {
        [&] {
            CDlgNimbrelLib* w = FindThreadWindow<CDlgNimbrelLib>();
            if (!w || !w->list || !w->curConfig || w->page.compList.empty()) return false;
            record = w->page.compList[0];
            EXPECT_NE("构件组", record.bigTypeName);
            applyColumn = w->curConfig->GetApplyColumn();
            EXPECT_EQ("应用", cellText(w, applyColumn));
            uih::ClickListCell(w->list->m_hWnd, 0, w->curConfig->GetDetailColumn());
            return true;
        },
        [&] {
            CDlgCompSummary* dlg = FindThreadWindow<CDlgCompSummary>();
            return dlg && Click(dlg->btnApply);
        },
        [&] {
            CDlgNimbrelLib* w = FindThreadWindow<CDlgNimbrelLib>();
            if (!w || FindThreadWindow<CDlgCompSummary>() || cellText(w, applyColumn) != "查看属性") return false;
            w->EndDialog(IDCANCEL);
            return true;
        }};
    UiScript script(std::move(steps));
    lib.RunModal();
    EXPECT_TRUE(script.Finished()) << "steps done: " << script.StepsDone();
    ASSERT_EQ(1u, viewHost.views.size());
    EXPECT_EQ(Served(record.componentSummaryInfo), viewHost.views[0].bytes);
    ASSERT_EQ(1u, viewHost.inserts.size());
    EXPECT_EQ(Served(record.componentFileInfo), viewHost.inserts[0].bytes);
    EXPECT_FALSE(viewHost.inserts[0].ex);
}

// In locate mode the tip's criteria go with the apply, the library window
// closes after the dialog and the host shows the applied component (mode 0).
TEST_F(SummaryDialogTest, InLocateModeTheLibraryClosesAfterTheApply) {
    CDlgNimbrelLib lib(bean.get(), nullptr);
    lib.locateMode = true;
    lib.locateArg = new LOCATE_COMP_ARG;
    lib.locateArg->enterpriseId = 1;
    lib.locateArg->bigTypeName = "梁";
    lib.locateArg->smallTypeName = "框架梁";
    lib.locateArg->title = "KL";
    std::vector<UiScript::Step> steps = {
        [&] {
            CDlgNimbrelLib* w = FindThreadWindow<CDlgNimbrelLib>();
            if (!w || !w->list || !w->curConfig || w->page.compList.empty()) return false;
            uih::ClickListCell(w->list->m_hWnd, 0, w->curConfig->GetDetailColumn());
            return true;
        },
        [&] {
            CDlgCompSummary* dlg = FindThreadWindow<CDlgCompSummary>();
            return dlg && Click(dlg->btnApply);
        }};
    UiScript script(std::move(steps));
    lib.RunModal();
    EXPECT_TRUE(script.Finished()) << "steps done: " << script.StepsDone();
    EXPECT_FALSE(::IsWindow(lib.GetSafeHwnd()));
    ASSERT_EQ(1u, viewHost.inserts.size());
    EXPECT_TRUE(viewHost.inserts[0].ex);
    EXPECT_EQ("KL", viewHost.inserts[0].tipTitle);
    ASSERT_EQ(1u, viewHost.shownModes.size());
    EXPECT_EQ(0, viewHost.shownModes[0]);
    EXPECT_EQ("applied-1", viewHost.shownApplied[0]);
}

// The dialog as the user sees it: the skin's title bar, the host's view
// with the summary text, and the two buttons in the bottom band. The
// picture goes to the test folder; the README shows a copy.
TEST_F(SummaryDialogTest, Screenshot) {
    CompInfo comp = FindComponent(1, "梁", kSeparateTitle);
    std::string path = testutil::ExeFolder() + "summary_dialog.png";
    ::DeleteFileA(path.c_str());
    CRect window, view, apply, cancel;
    INT_PTR result = Run(comp, {Pause(3),
                                [&](CDlgCompSummary* dlg) {
                                    // Above any other test's windows while the screen is read.
                                    dlg->SetWindowPos(CWnd::FromHandle(HWND_TOPMOST), 0, 0, 0, 0,
                                                      SWP_NOMOVE | SWP_NOSIZE);
                                    dlg->RedrawWindow(nullptr, nullptr,
                                                      RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
                                    ::GdiFlush();
                                    dlg->GetWindowRect(&window);
                                    dlg->hostView->GetWindowRect(&view);
                                    dlg->btnApply.GetWindowRect(&apply);
                                    dlg->btnCancel.GetWindowRect(&cancel);
                                    EXPECT_TRUE(uih::Screenshot(path, dlg->m_hWnd));
                                    return Click(dlg->btnCancel);
                                }});
    EXPECT_EQ(IDCANCEL, result);
    CImage shot;
    ASSERT_EQ(S_OK, shot.Load(path.c_str()));
    ASSERT_EQ(window.Width(), shot.GetWidth());
    ASSERT_EQ(window.Height(), shot.GetHeight());
    // Read the saved shot back through a DC, as the screen showed it.
    HDC shotDC = shot.GetDC();
    auto at = [&](const CRect& r, int dx, int dy) {
        return ::GetPixel(shotDC, r.left - window.left + dx, r.top - window.top + dy);
    };
    auto bluish = [](COLORREF c) { return GetBValue(c) > GetRValue(c) + 60; };
    // The title bar is the skin's blue; the view's inside is the edit's
    // white; the band below the view is neither.
    EXPECT_TRUE(bluish(at(window, 100, 15))) << std::hex << at(window, 100, 15);
    COLORREF inside = at(view, view.Width() - 60, view.Height() - 30);
    EXPECT_GE(GetRValue(inside), 0xF0);
    EXPECT_GE(GetGValue(inside), 0xF0);
    EXPECT_GE(GetBValue(inside), 0xF0);
    COLORREF band = at(window, 100, window.Height() - 25);
    EXPECT_FALSE(bluish(band)) << std::hex << band;
    EXPECT_NE(inside, band);
    // Each button differs from the band around it.
    EXPECT_NE(band, at(apply, 3, apply.Height() / 2));
    EXPECT_NE(band, at(cancel, 3, cancel.Height() / 2));
    shot.ReleaseDC();
}
}  // namespace
