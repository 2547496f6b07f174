// CDialog: the modal loop, data exchange and the pre-translate walk, with
// real dialogs on a UI thread driven by the harness.
#include <afxwin.h>
#include <gtest/gtest.h>
#include <ui_harness.h>
#include "res/test_dialogs.h"

namespace {
// A dialog that records its own state at moments the tests cannot observe from outside, such as
// inside OnInitDialog and OnDestroy. The flags start with the value that a test does not expect,
// so a handler that never ran is noticed: visibleInInit starts true and the two destroy flags
// start false.
class CTestDlg : public CDialog {
public:
    explicit CTestDlg(CWnd* parent = nullptr) : CDialog(IDD_TEST, parent) {}
    CEdit m_edit;
    CString m_label;
    // Observations.
    bool visibleInInit = true;
    // Counts both directions: the load made by OnInitDialog gives 1, and the save made by OnOK
    // gives 2.
    int exchanges = 0;
    bool ownerEnabledAtDestroy = false;
    bool hiddenAtDestroy = false;
    bool endInInit = false;
    int keyDownsSeen = 0;
    std::function<void()> onOpen;

    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        visibleInInit = IsWindowVisible() != FALSE;
        // Ends the dialog before it was shown; 77 is a value that no button returns, so it can be
        // recognised as the result.
        if (endInInit) EndDialog(77);
        return TRUE;
    }
    void DoDataExchange(CDataExchange* pDX) override {
        ++exchanges;
        DDX_Control(pDX, IDC_EDIT, m_edit);
        DDX_Text(pDX, IDC_LABEL, m_label);
    }
    BOOL PreTranslateMessage(MSG* msg) override {
        if (msg->message == WM_KEYDOWN) ++keyDownsSeen;
        return CDialog::PreTranslateMessage(msg);
    }
    void OnDestroy() {
        // Read before the base handler runs, while the window and the link to its owner still
        // exist. The owner must be enabled before the dialog goes, or Windows would activate some
        // other window instead.
        HWND owner = ::GetWindow(m_hWnd, GW_OWNER);
        ownerEnabledAtDestroy = owner && ::IsWindowEnabled(owner);
        hiddenAtDestroy = !IsWindowVisible();
        CDialog::OnDestroy();
    }
    void OnOpen() {
        if (onOpen) onOpen();
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CTestDlg, CDialog)
    ON_WM_DESTROY()
    ON_BN_CLICKED(IDC_OPEN, &CTestDlg::OnOpen)
END_MESSAGE_MAP()

// An owner window on the UI thread for the modal runs.
struct Fixture : ::testing::Test {
    uih::UiThread ui;
    CWnd owner;
    void SetUp() override {
        // Created on the UI thread because a window belongs to the thread that makes it: that
        // thread receives its messages, and DestroyWindow works from no other. TearDown goes
        // through ui.Run for the same reason.
        ui.Run([this] {
            owner.CreateEx(0, nullptr, "Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr);
        });
        ASSERT_NE(owner.m_hWnd, nullptr);
    }
    void TearDown() override {
        ui.Run([this] { owner.DestroyWindow(); });
    }
    HWND WaitForDialog(const char* caption = "Test dialog") {
        // #32770 is the window class that Windows gives to dialogs.
        return uih::WaitFor([&] { return uih::FindTopWindow(ui.ThreadId(), "#32770", caption); });
    }
};
using DoModal = Fixture;
}  // namespace

TEST_F(DoModal, DisablesOwnerShowsAfterInitAndReenablesBeforeDestroy) {
    uih::Watchdog dog(30000, "DoModal test");
    CTestDlg dlg(&owner);
    dlg.m_label = "标签二";
    INT_PTR result = 0;
    // Post does not wait for the job, so this thread stays free to find and click the dialog while
    // DoModal blocks the UI thread. The result may be read after WaitOrDie has returned.
    auto job = ui.Post([&] { result = dlg.DoModal(); });
    HWND h = WaitForDialog();
    ASSERT_NE(h, nullptr) << uih::DescribeWindows();
    EXPECT_FALSE(::IsWindowEnabled(owner.m_hWnd));
    EXPECT_EQ(::GetWindow(h, GW_OWNER), owner.m_hWnd);
    // Read state on the UI thread, inside the modal loop.
    EXPECT_EQ(ui.Call([&] { return uih::Object<CEdit>(::GetDlgItem(h, IDC_EDIT)); }), &dlg.m_edit);
    EXPECT_EQ(uih::Text(::GetDlgItem(h, IDC_LABEL)), "标签二");
    EXPECT_FALSE(dlg.visibleInInit);
    EXPECT_EQ(dlg.exchanges, 1);
    ASSERT_TRUE(uih::ClickDlgButton(h, IDOK));
    job->WaitOrDie();
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(dlg.exchanges, 2);  // OnOK saved the data
    EXPECT_TRUE(dlg.ownerEnabledAtDestroy);
    EXPECT_TRUE(dlg.hiddenAtDestroy);
    EXPECT_TRUE(::IsWindowEnabled(owner.m_hWnd));
    EXPECT_FALSE(::IsWindow(h));
    EXPECT_EQ(dlg.m_hWnd, nullptr);
    EXPECT_EQ(dlg.m_edit.m_hWnd, nullptr);  // detached when its window went
}

TEST_F(DoModal, EscapeThroughThePreTranslateWalkCancels) {
    uih::Watchdog dog(30000, "escape test");
    CTestDlg dlg(&owner);
    INT_PTR result = 0;
    auto job = ui.Post([&] { result = dlg.DoModal(); });
    HWND h = WaitForDialog();
    ASSERT_NE(h, nullptr);
    // The key is posted to the edit control and not sent, because the pre-translate walk sees
    // messages taken from the queue; a sent one goes straight to the window procedure.
    HWND edit = ::GetDlgItem(h, IDC_EDIT);
    ::PostMessageA(edit, WM_KEYDOWN, VK_ESCAPE, 1);
    job->WaitOrDie();
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_GE(dlg.keyDownsSeen, 1);
}

TEST_F(DoModal, EndDialogInOnInitDialogNeverShows) {
    CTestDlg dlg(&owner);
    dlg.endInInit = true;
    // Call waits for DoModal to return. That works without a second party because the dialog ends
    // itself during initialisation.
    INT_PTR result = ui.Call([&] { return dlg.DoModal(); });
    EXPECT_EQ(result, 77);
    EXPECT_TRUE(::IsWindowEnabled(owner.m_hWnd));
    EXPECT_EQ(dlg.m_hWnd, nullptr);
}

TEST_F(DoModal, WindowDestroyedInsideTheLoopEndsIt) {
    uih::Watchdog dog(30000, "destroy test");
    CTestDlg dlg(&owner);
    INT_PTR result = 0;
    auto job = ui.Post([&] { result = dlg.DoModal(); });
    ASSERT_NE(WaitForDialog(), nullptr);
    // As a parking window does: hide, end with -1, destroy.
    ui.Run([&] {
        // The result is set before the window goes, so that the loop returns this -1. All three
        // calls run on the UI thread, inside the modal loop that they end.
        dlg.ShowWindow(SW_HIDE);
        dlg.EndDialog(-1);
        dlg.DestroyWindow();
    });
    job->WaitOrDie();
    EXPECT_EQ(result, -1);
    EXPECT_TRUE(::IsWindowEnabled(owner.m_hWnd));
}

TEST_F(DoModal, ExecutorReachesNestedModalLoopsAndMessageBoxes) {
    uih::Watchdog dog(30000, "nested test");
    CTestDlg outer(&owner);
    CTestDlg inner;
    int boxResult = 0;
    INT_PTR innerResult = 0;
    // Runs inside the outer dialog's click handler, so three modal loops follow one another on a
    // single thread. The handler does not return until both the inner dialog and the box are
    // closed, in that order.
    outer.onOpen = [&] {
        inner.m_pParentWnd = &outer;
        innerResult = inner.DoModal();
        boxResult = ::MessageBoxA(outer.m_hWnd, "完成了", "Box", MB_OKCANCEL);
    };
    INT_PTR result = 0;
    auto job = ui.Post([&] { result = outer.DoModal(); });
    HWND h = WaitForDialog();
    ASSERT_NE(h, nullptr);
    ASSERT_TRUE(uih::ClickDlgButton(h, IDC_OPEN));
    // Both dialogs have the same class and caption, so the outer one has to be ruled out; a null
    // result makes WaitFor look again.
    HWND innerWnd = uih::WaitFor([&] {
        HWND w = uih::FindTopWindow(ui.ThreadId(), "#32770", "Test dialog");
        return w && w != h ? w : nullptr;
    });
    ASSERT_NE(innerWnd, nullptr);
    // The outer dialog is the inner one's owner, so it is disabled now.
    EXPECT_FALSE(::IsWindowEnabled(h));
    EXPECT_EQ(ui.Call([&] { return inner.m_hWnd; }), innerWnd);
    uih::CloseDialog(innerWnd, IDCANCEL);
    HWND box = uih::WaitForMessageBox(ui.ThreadId());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(uih::MessageBoxText(box), "完成了");
    EXPECT_EQ(ui.Call([] { return 5; }), 5);  // still reachable inside the box's loop
    uih::CloseDialog(box, IDCANCEL);
    // The UI thread writes boxResult after the box has closed, so zero means not yet. innerResult
    // was written before it and can be read once this holds.
    ASSERT_TRUE(uih::WaitUntil([&] { return boxResult != 0; }));
    EXPECT_EQ(innerResult, IDCANCEL);
    EXPECT_EQ(boxResult, IDCANCEL);
    EXPECT_TRUE(::IsWindowEnabled(h));
    uih::CloseDialog(h, IDOK);
    job->WaitOrDie();
    EXPECT_EQ(result, IDOK);
}

TEST_F(DoModal, MissingTemplateFailsWithoutTouchingTheOwner) {
    // No template has this id, so there is nothing to create, and the owner must not be left
    // disabled.
    CDialog dlg(4321, &owner);
    EXPECT_EQ(ui.Call([&] { return dlg.DoModal(); }), -1);
    EXPECT_TRUE(::IsWindowEnabled(owner.m_hWnd));
}

namespace {
// The pre-translate walk over a small tree of windows.
class CCounting : public CWnd {
public:
    int seen = 0;
    BOOL take = FALSE;
    BOOL PreTranslateMessage(MSG*) override {
        ++seen;
        return take;
    }
};
}  // namespace

TEST(PreTranslate, WalkStopsAfterFirstWindowWithoutChildStyle) {
    // The chain of parents is control, frame, popup, host. The walk includes the popup, the first
    // window without WS_CHILD, and stops there, so the host sees nothing although GetParent leads
    // on to it.
    CCounting host, popup, frame, control;
    ASSERT_TRUE(host.CreateEx(0, nullptr, "host", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr));
    // A popup owned by the host: its "parent" is the owner.
    ASSERT_TRUE(popup.CreateEx(0, nullptr, "popup", WS_POPUP, 0, 0, 100, 100, host.m_hWnd, nullptr));
    ASSERT_TRUE(frame.CreateEx(0, nullptr, nullptr, WS_CHILD, 0, 0, 50, 50, popup.m_hWnd, (HMENU)1));
    ASSERT_TRUE(control.CreateEx(0, nullptr, nullptr, WS_CHILD, 0, 0, 10, 10, frame.m_hWnd, (HMENU)2));
    ASSERT_EQ(::GetParent(popup.m_hWnd), host.m_hWnd);
    MSG msg = {control.m_hWnd, WM_KEYDOWN, 'A', 0};
    EXPECT_FALSE(CWnd::WalkPreTranslateTree(&msg));
    EXPECT_EQ(control.seen, 1);
    EXPECT_EQ(frame.seen, 1);
    EXPECT_EQ(popup.seen, 1);
    EXPECT_EQ(host.seen, 0);
    // The first window that takes the message ends the walk.
    frame.take = TRUE;
    EXPECT_TRUE(CWnd::WalkPreTranslateTree(&msg));
    EXPECT_EQ(control.seen, 2);
    EXPECT_EQ(frame.seen, 2);
    EXPECT_EQ(popup.seen, 1);
    // Destroying the host also destroys the popup it owns, and with that the frame and the
    // control.
    host.DestroyWindow();
}

TEST(DataExchange, ControlSubclassedOnFirstExchangeOnly) {
    CTestDlg dlg;
    // Creating the dialog already runs the first exchange, which attaches m_edit to its control.
    ASSERT_TRUE(dlg.Create(IDD_TEST));
    HWND edit = ::GetDlgItem(dlg.m_hWnd, IDC_EDIT);
    EXPECT_EQ(dlg.m_edit.m_hWnd, edit);
    EXPECT_EQ(CWnd::FromHandlePermanent(edit), &dlg.m_edit);
    // Taken after the control was subclassed. The second exchange must find it attached and leave
    // the procedure alone.
    WNDPROC proc = (WNDPROC)::GetWindowLongPtrA(edit, GWLP_WNDPROC);
    ::SetWindowTextA(::GetDlgItem(dlg.m_hWnd, IDC_LABEL), "changed");
    EXPECT_TRUE(dlg.UpdateData(TRUE));
    EXPECT_STREQ(dlg.m_label, "changed");
    EXPECT_EQ(dlg.m_edit.m_hWnd, edit);
    EXPECT_EQ((WNDPROC)::GetWindowLongPtrA(edit, GWLP_WNDPROC), proc);
    dlg.DestroyWindow();
    EXPECT_EQ(dlg.m_edit.m_hWnd, nullptr);
}

namespace {
class CBadExchange : public CDialog {
public:
    CBadExchange() : CDialog(IDD_TEST) {}
    CEdit m_missing;
    // The test template has no control with id 9999, so the exchange fails in both directions.
    void DoDataExchange(CDataExchange* pDX) override { DDX_Control(pDX, 9999, m_missing); }
};
}  // namespace

TEST(DataExchange, MissingControlFailsTheExchange) {
    CBadExchange dlg;
    ASSERT_TRUE(dlg.Create(IDD_TEST));  // OnInitDialog's exchange fails quietly
    EXPECT_FALSE(dlg.UpdateData(FALSE));
    dlg.DestroyWindow();
}

TEST(ModelessDialog, ChildDialogInsideAWindow) {
    CWnd top;
    ASSERT_TRUE(top.CreateEx(0, nullptr, "top", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr));
    CDialog child;
    ASSERT_TRUE(child.Create(IDD_CHILD, &top));
    EXPECT_EQ(::GetParent(child.m_hWnd), top.m_hWnd);
    EXPECT_TRUE(child.GetStyle() & WS_CHILD);
    EXPECT_NE(child.GetDlgItem(IDC_CHILD_EDIT), nullptr);
    // The child window is destroyed along with its parent, and the object must notice and drop its
    // handle.
    top.DestroyWindow();
    EXPECT_EQ(child.m_hWnd, nullptr);
}

TEST(DoModalQuit, QuitEndsTheLoopAndStaysForTheOuterLoop) {
    uih::Watchdog dog(30000, "quit test");
    uih::UiThread ui;
    CTestDlg dlg;
    INT_PTR result = 0;
    bool quitLeftQueued = false;
    auto job = ui.Post([&] {
        result = dlg.DoModal();
        MSG m;
        // Checked on the UI thread straight after DoModal, as the quit message belongs to that
        // thread's queue. PM_NOREMOVE leaves it there. If DoModal swallowed it, an enclosing loop
        // would never learn that it should end.
        quitLeftQueued = ::PeekMessageA(&m, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE) != FALSE;
    });
    ASSERT_NE(uih::WaitFor([&] { return uih::FindTopWindow(ui.ThreadId(), "#32770", "Test dialog"); }), nullptr);
    // PostQuitMessage acts on the calling thread, so it has to run on the UI thread, from within
    // the modal loop.
    ui.Post([] { ::PostQuitMessage(5); });
    job->WaitOrDie();
    EXPECT_EQ(result, -1);
    EXPECT_TRUE(quitLeftQueued);
    EXPECT_EQ(dlg.m_hWnd, nullptr);  // the window still alive at the end was destroyed
}
