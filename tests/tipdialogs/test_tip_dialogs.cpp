// The rebar edition's tip windows in real windows: the tip link's click
// and hover, the advanced search tip's sample picture (and its missing
// picture), and the add-component information dialog.
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include "Log4C.h"
#include "NimbrelService.h"
#include "NimbrelUtil.h"
#include "QNTipLink.h"
#include "TipDialogs.h"
#include "test_util.h"
#include "ui_harness.h"
#include "ui_script.h"

namespace {

// Runs a modal dialog on this thread with the steps given; each step runs
// once the dialog shows and returns true when done.
template <class DLG>
INT_PTR RunModal(DLG& dlg, std::vector<std::function<bool(DLG*)>> steps) {
    std::vector<UiScript::Step> wrapped;
    // The wrapper copies the step, so the script holds its own callable. References that the step
    // itself captured still point into the calling test, which stays blocked in DoModal while the
    // steps run.
    for (auto& s : steps)
        wrapped.push_back([s] {
            // Null until a visible window of this thread is a DLG. The step is then skipped and
            // false goes back to UiScript, which tries again on its next tick, 40 ms later by
            // default.
            DLG* d = FindThreadWindow<DLG>();
            return d && s(d);
        });
    // Must exist before DoModal, which returns only once the dialog has ended: the timer ticks are
    // dispatched by the dialog's own message loop. One of the steps therefore has to close the
    // dialog. UiScript keeps its steps in static members, so only one script can be live at a
    // time.
    UiScript script(std::move(wrapped));
    CResourceHandleGuard resources;
    INT_PTR result = dlg.DoModal();
    // Catches a dialog that ended before its steps did, or never opened. A last step that calls
    // EndDialog still counts, because Tick advances the index before control returns to the modal
    // loop.
    EXPECT_TRUE(script.Finished()) << "steps done: " << script.StepsDone();
    return result;
}

// Gives the child's window rectangle in the parent's client coordinates. A null source window
// means screen coordinates, and the count of 2 maps the RECT as its two corner points. A child at
// screen (210, 260) in a parent whose client area starts at (200, 250) gets left 10, top 10.
CRect RectIn(HWND child, HWND parent) {
    CRect r;
    ::GetWindowRect(child, &r);
    ::MapWindowPoints(nullptr, parent, (LPPOINT)&r, 2);
    return r;
}

// Reads the whole log, including lines from earlier tests, so callers compare counts taken before
// and after an action. Without a log instance the text is empty and every count is 0.
std::string LogText() {
    CLog4C* log = CLog4C::GetInstance();
    return log ? testutil::ReadFile(log->GetLogPath()) : std::string();
}

// Counts matches that do not overlap, since the search resumes after the whole match: "aa" occurs
// twice in "aaaa". The part must not be empty, or the search would not move forward.
size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

// ---------------------------------------------------------------------------
// The advanced search tip.

struct TipCase {
    int linkId;
    const char* title;
    const char* file;
};
const TipCase kTips[] = {
    {4050, "什么是折数", "ZS.bmp"},
    {4051, "什么是端点", "DD.bmp"},
    {4052, "什么是斜弧", "XH.bmp"},
};

TEST(RbrAdvSearchTip, EachLinkShowsItsTitleAndSamplePicture) {
    for (const TipCase& c : kTips) {
        SCOPED_TRACE(c.file);
        CDlgRbrAdvSearchTip dlg(nullptr);
        // Fills the title and picture name straight into the dialog's members, so it has to run
        // before the dialog opens.
        ASSERT_TRUE(GetRbrAdvSearchTip(c.linkId, dlg.title, dlg.picFile));
        EXPECT_EQ(CString(c.title), dlg.title);
        EXPECT_EQ(CString(c.file), dlg.picFile);
        EXPECT_EQ(GetModuleFolder() + "DovraPic\\Cloud\\Nimbrel\\" + c.file, dlg.GetPicturePath());
        size_t errorsBefore = Count(LogText(), "提示窗口图片加载失败");
        INT_PTR result = RunModal<CDlgRbrAdvSearchTip>(dlg, {[&](CDlgRbrAdvSearchTip* d) {
            CString text;
            // Steps check with EXPECT, not ASSERT: ASSERT's bare return does not compile in a
            // lambda returning bool, and a failed check must still reach EndDialog.
            d->GetWindowText(text);
            EXPECT_EQ(CString(c.title), text);
            EXPECT_EQ(45, d->GetTitleHeight());
            HWND place = ::GetDlgItem(d->m_hWnd, IDC_TIP_PIC_PLACE);
            HWND group = ::GetDlgItem(d->m_hWnd, IDC_TIP_SAMPLE_GROUP);
            EXPECT_EQ("示例", uih::Text(group));
            EXPECT_FALSE(::IsWindowVisible(place));
            // The picture sits exactly where the placeholder marks.
            EXPECT_EQ(d->picCtrl.m_hWnd, ::GetDlgItem(d->m_hWnd, IDC_TIP_PIC));
            EXPECT_TRUE(::IsWindowVisible(d->picCtrl.m_hWnd));
            EXPECT_EQ(RectIn(place, d->m_hWnd), RectIn(d->picCtrl.m_hWnd, d->m_hWnd));
            EXPECT_TRUE(d->picCtrl.IsLoaded());
            EXPECT_EQ(320, d->picCtrl.GetPictureWidth());
            EXPECT_EQ(200, d->picCtrl.GetPictureHeight());
            // The draw rectangle is compared with the placeholder's size, not with the picture's
            // own 320 x 200, so the sample has to fill the marked place.
            CRect place_r = RectIn(place, d->m_hWnd);
            EXPECT_EQ(place_r.Width(), d->picCtrl.drawRect.right - d->picCtrl.drawRect.left);
            EXPECT_EQ(place_r.Height(), d->picCtrl.drawRect.bottom - d->picCtrl.drawRect.top);
            d->EndDialog(IDCANCEL);
            return true;
        }});
        EXPECT_EQ(IDCANCEL, result);
        // An unchanged count shows that this run logged no load failure, whatever the log held
        // before.
        EXPECT_EQ(errorsBefore, Count(LogText(), "提示窗口图片加载失败"));
    }
    CString title, file;
    // 4053 is the first id past the table's last link and 0 is no link at all; both must be
    // refused.
    EXPECT_FALSE(GetRbrAdvSearchTip(4053, title, file));
    EXPECT_FALSE(GetRbrAdvSearchTip(0, title, file));
}

// Hides a file for the life of the object.
class HiddenFile {
public:
    explicit HiddenFile(const CString& path) : m_path(path), m_hidden(path + ".hidden") {
        // Replacing lets a leftover ".hidden" copy be overwritten. The outcome is kept because the
        // destructor depends on it.
        m_ok = ::MoveFileExA(m_path, m_hidden, MOVEFILE_REPLACE_EXISTING) != 0;
    }
    ~HiddenFile() {
        // Runs on early exits from the test too, so later tests find the picture again. If the
        // first move failed, nothing is moved back, as that could put a stale copy over the real
        // file.
        if (m_ok) ::MoveFileExA(m_hidden, m_path, MOVEFILE_REPLACE_EXISTING);
    }
    bool ok() const { return m_ok; }

private:
    CString m_path, m_hidden;
    bool m_ok;
};

TEST(RbrAdvSearchTip, MissingPictureLogsItsPathAndShowsThePlaceholder) {
    CDlgRbrAdvSearchTip dlg(nullptr);
    ASSERT_TRUE(GetRbrAdvSearchTip(4052, dlg.title, dlg.picFile));
    CString path = GetModuleFolder() + "DovraPic\\Cloud\\Nimbrel\\XH.bmp";
    HiddenFile hidden(path);
    ASSERT_TRUE(hidden.ok());
    // The path is part of the searched line, so a failure logged for another picture does not
    // count.
    std::string line = std::string("[ERROR]: 钢筋Nimbrel高级搜索,提示窗口图片加载失败 路径:") + (const char*)path;
    size_t before = Count(LogText(), line);
    INT_PTR result = RunModal<CDlgRbrAdvSearchTip>(dlg, {[&](CDlgRbrAdvSearchTip* d) {
        CString text;
        d->GetWindowText(text);
        EXPECT_EQ(CString("什么是斜弧"), text);
        EXPECT_TRUE(::IsWindowVisible(::GetDlgItem(d->m_hWnd, IDC_TIP_SAMPLE_GROUP)));
        // The reverse of the loaded case: the placeholder stays visible and the picture control is
        // hidden.
        EXPECT_TRUE(::IsWindowVisible(::GetDlgItem(d->m_hWnd, IDC_TIP_PIC_PLACE)));
        EXPECT_FALSE(::IsWindowVisible(d->picCtrl.m_hWnd));
        EXPECT_FALSE(d->picCtrl.IsLoaded());
        d->EndDialog(IDCANCEL);
        return true;
    }});
    EXPECT_EQ(IDCANCEL, result);
    // Exactly one more line: a load that logged twice would fail here, just as one that logged
    // nothing.
    EXPECT_EQ(before + 1, Count(LogText(), line));
}

TEST(RbrAdvSearchTip, SampleFrameIsDrawnOnTheDialogsBackground) {
    CDlgRbrAdvSearchTip dlg(nullptr);
    ASSERT_TRUE(GetRbrAdvSearchTip(4050, dlg.title, dlg.picFile));
    RunModal<CDlgRbrAdvSearchTip>(dlg, {[&](CDlgRbrAdvSearchTip* d) {
        // The colour message is sent by hand with this DC, so the handler's answer can be read
        // directly. The mode starts as OPAQUE so that a TRANSPARENT result can only come from the
        // handler.
        HDC dc = ::GetDC(d->m_hWnd);
        ::SetBkMode(dc, OPAQUE);
        HWND group = ::GetDlgItem(d->m_hWnd, IDC_TIP_SAMPLE_GROUP);
        LRESULT brush = ::SendMessageA(d->m_hWnd, WM_CTLCOLORSTATIC, (WPARAM)dc, (LPARAM)group);
        // A null brush paints nothing, which lets the dialog's own background show behind the
        // frame.
        EXPECT_EQ((LRESULT)::GetStockObject(NULL_BRUSH), brush);
        EXPECT_EQ(TRANSPARENT, ::GetBkMode(dc));
        // Any other control keeps the default handling.
        ::SetBkMode(dc, OPAQUE);
        HWND place = ::GetDlgItem(d->m_hWnd, IDC_TIP_PIC_PLACE);
        brush = ::SendMessageA(d->m_hWnd, WM_CTLCOLORSTATIC, (WPARAM)dc, (LPARAM)place);
        EXPECT_NE((LRESULT)::GetStockObject(NULL_BRUSH), brush);
        ::ReleaseDC(d->m_hWnd, dc);
        d->EndDialog(IDCANCEL);
        return true;
    }});
}

// ---------------------------------------------------------------------------
// The add-component information dialog.

const char* const kAddCompLines[6] = {
    "请将需要制作的构件图纸文件发送到",
    nullptr,  // the mailbox line
    "并留下联系方式。",
    "Quarn软件在一个工作日内制作完成，并",
    "将构件编码发送给您。",
    "本服务仅限vip用户。",
};

TEST(RbrMyAddCompTip, ShowsTheSixLinesTheMailboxAndTheInformationIcon) {
    CDlgNbRbrMyAddCompTip dlg(nullptr);
    INT_PTR result = RunModal<CDlgNbRbrMyAddCompTip>(dlg, {[&](CDlgNbRbrMyAddCompTip* d) {
        EXPECT_EQ("Quarn软件", uih::Text(d->m_hWnd));
        EXPECT_EQ(45, d->GetTitleHeight());
        for (int i = 0; i < 6; ++i) {
            SCOPED_TRACE(i);
            // Relies on the six line controls having consecutive ids starting at
            // IDC_ADD_COMP_LINE1.
            EXPECT_EQ(::GetDlgItem(d->m_hWnd, IDC_ADD_COMP_LINE1 + i), d->lines[i].m_hWnd);
            EXPECT_EQ(1, d->lines[i].GetStringCount());
            CString text;
            EXPECT_TRUE(d->lines[i].GetText(0, text));
            // Only entry 1 is null; its text is built from the mailbox the dialog class reports,
            // so the address is not repeated here.
            std::string expected = kAddCompLines[i] ? kAddCompLines[i]
                                                    : "Quarn软件邮箱：" +
                                                          std::string(CDlgNbRbrMyAddCompTip::GetServiceMailbox()) +
                                                          "，";
            EXPECT_EQ(expected, (const char*)text);
        }
        // The line comparison would also pass with an empty mailbox, since both sides would lack
        // it, hence these separate checks.
        EXPECT_FALSE(CDlgNbRbrMyAddCompTip::GetServiceMailbox().IsEmpty());
        EXPECT_NE(-1, CDlgNbRbrMyAddCompTip::GetServiceMailbox().Find('@'));
        CRect icon;
        d->icon.GetClientRect(&icon);
        EXPECT_EQ(32, icon.Width());
        EXPECT_EQ(32, icon.Height());
        EXPECT_TRUE(d->icon.IsLoaded());
        EXPECT_EQ("确定", uih::Text(d->btnOk.m_hWnd));
        // The dialog is closed through its button instead of EndDialog, so the IDOK checked below
        // comes from the dialog's own handling.
        EXPECT_TRUE(uih::ClickButton(d->btnOk.m_hWnd));
        return true;
    }});
    EXPECT_EQ(IDOK, result);
}

TEST(RbrMyAddCompTip, EnterAndEscCloseItLikeItsButton) {
    for (WPARAM key : {(WPARAM)VK_RETURN, (WPARAM)VK_ESCAPE}) {
        SCOPED_TRACE(key);
        CDlgNbRbrMyAddCompTip dlg(nullptr);
        INT_PTR result = RunModal<CDlgNbRbrMyAddCompTip>(dlg, {[&](CDlgNbRbrMyAddCompTip* d) {
            // Keys go to the focused control if it belongs to the dialog, otherwise to the OK
            // button. They are posted, not sent, because only queued messages pass through the
            // modal loop's key translation.
            HWND focus = ::GetFocus();
            HWND target = focus && ::IsChild(d->m_hWnd, focus) ? focus : d->btnOk.m_hWnd;
            ::PostMessageA(target, WM_KEYDOWN, key, 0);
            ::PostMessageA(target, WM_KEYUP, key, 0);
            return true;
        }});
        // The dialog closed (its result is not used: Esc also goes on to
        // the dialog's own cancel after closing it).
        EXPECT_TRUE(result == IDOK || result == IDCANCEL) << result;
        EXPECT_FALSE(::IsWindow(dlg.m_hWnd));
    }
}

TEST(RbrMyAddCompTip, CentresOnItsParent) {
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, "STATIC", "parent", WS_POPUP | WS_VISIBLE, CRect(100, 80, 900, 680), nullptr, 0));
    CDlgNbRbrMyAddCompTip dlg(&parent);
    RunModal<CDlgNbRbrMyAddCompTip>(dlg, {[&](CDlgNbRbrMyAddCompTip* d) {
        CRect r;
        d->GetWindowRect(&r);
        // The parent spans 100 to 900 across and 80 to 680 down, so its centre is (500, 380). The
        // tolerance of 1 absorbs rounding when the dialog's size is odd.
        EXPECT_NEAR(500, r.CenterPoint().x, 1);
        EXPECT_NEAR(380, r.CenterPoint().y, 1);
        d->EndDialog(IDOK);
        return true;
    }});
    parent.DestroyWindow();
}

// ---------------------------------------------------------------------------
// The tip link.

class LinkProbe : public QNTipLink {
public:
    // Paints the link draws itself while handling a mouse move. Paints from
    // outside (the dialog's first show, another test's window uncovering
    // this one) arrive through the message loop and are not counted.
    int paints = 0;
    int opens = 0;  // the base's own click handling opens a target
    BOOL Tracking() const { return m_bTracking; }
    BOOL Hover() const { return m_bHover; }
    // Replaces the real opening with a counter, so no test launches a target.
    BOOL OpenLink() override {
        ++opens;
        return FALSE;
    }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        // A paint arriving while a mouse move is still being handled was forced by that handler,
        // as with an immediate redraw.
        if (message == WM_PAINT && inMouseMove > 0) ++paints;
        if (message != WM_MOUSEMOVE) return QNTipLink::WindowProc(message, wParam, lParam);
        ++inMouseMove;
        LRESULT result = QNTipLink::WindowProc(message, wParam, lParam);
        --inMouseMove;
        return result;
    }

private:
    // A depth, not a flag, so a mouse move handled inside another would not end the counting
    // early.
    int inMouseMove = 0;
};

struct Recorder : IQNTipLinkNotify {
    std::vector<int> clicks;
    void OnTipLinkClick(int linkId) override { clicks.push_back(linkId); }
};

// A modeless dialog on a UI thread whose first text line is the link.
class TipLinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The dialog and the link are created, subclassed and destroyed on the UI thread, because
        // windows belong to their creating thread and MFC keeps its handle maps per thread.
        ui.Run([&] {
            CResourceHandleGuard resources;
            dlg.reset(new CDialog);
            ASSERT_TRUE(dlg->Create(IDD_RBR_MY_ADD_COMP_TIP, nullptr));
            // Topmost: another test's window opening over the link would
            // take the cursor from it and end the hover this test drives.
            dlg->SetWindowPos(CWnd::FromHandle(HWND_TOPMOST), 200, 200, 0, 0, SWP_NOSIZE);
            dlg->ShowWindow(SW_SHOW);
            ::SetWindowTextA(::GetDlgItem(dlg->m_hWnd, IDC_ADD_COMP_LINE1), "什么是折数");
            ASSERT_TRUE(link.SubclassDlgItem(IDC_ADD_COMP_LINE1, dlg.get()));
            link.linkId = 4050;
        });
    }
    void TearDown() override {
        uih::MoveCursorAway();
        ui.Run([&] {
            // Detaches the link while its window still exists; the link object itself outlives the
            // dialog.
            link.UnsubclassWindow();
            dlg->DestroyWindow();
            dlg.reset();
        });
    }
    void ClickLink() {
        CRect r;
        ::GetClientRect(link.m_hWnd, &r);
        uih::Click(link.m_hWnd, r.CenterPoint());
        ui.Sync();
        ui.Sync();
    }

    // Declared first and so destroyed last, after the dialog, link and recorder that its thread
    // works with.
    uih::UiThread ui;
    std::unique_ptr<CDialog> dlg;
    LinkProbe link;
    Recorder recorder;
};

TEST_F(TipLinkTest, ClickReportsTheLinksIdToItsOwner) {
    // Without SS_NOTIFY a static control is transparent to hit testing and would get no mouse
    // clicks.
    EXPECT_TRUE(ui.Call([&] { return (link.GetStyle() & SS_NOTIFY) != 0; }));
    ui.Run([&] { link.notify = &recorder; });
    ClickLink();
    ClickLink();
    EXPECT_EQ((std::vector<int>{4050, 4050}), recorder.clicks);
}

TEST_F(TipLinkTest, ClickWithoutOwnerDoesNothingElse) {
    ui.Run([&] {
        // The first click, with an owner set, proves that clicks reach the link; otherwise the
        // silence after the owner is removed would prove nothing. The URL gives the base class a
        // target it could open.
        link.notify = &recorder;
        link.SetURL("http://127.0.0.1:1/none");
    });
    ClickLink();
    ASSERT_EQ((std::vector<int>{4050}), recorder.clicks);
    // The owner gone: no report, and the link never acts on the click itself.
    ui.Run([&] { link.notify = nullptr; });
    ClickLink();
    EXPECT_EQ((std::vector<int>{4050}), recorder.clicks);
    EXPECT_EQ(0, ui.Call([&] { return link.opens; }));
    EXPECT_TRUE(::IsWindow(link.m_hWnd));
}

TEST_F(TipLinkTest, HoverTracksTheLeaveOnceAndRedrawsOnce) {
    CRect r;
    ::GetClientRect(link.m_hWnd, &r);
    ui.Run([&] { link.paints = 0; });
    uih::MoveCursorTo(link.m_hWnd, r.CenterPoint());
    // Tracking is set when the UI thread handles the move, so the test polls for it there.
    ASSERT_TRUE(uih::WaitUntil([&] { return ui.Call([&] { return link.Tracking() != 0; }); }));
    for (int i = 0; i < 5; ++i) {
        // Moves from 2 pixels left of the centre to 2 pixels right, staying on the link. With the
        // first move that makes six, yet only one redraw is allowed.
        uih::MoveCursorTo(link.m_hWnd, CPoint(r.CenterPoint().x + i - 2, r.CenterPoint().y));
        ui.Sync();
    }
    ui.Sync();
    EXPECT_EQ(1, ui.Call([&] { return link.paints; }));
    EXPECT_TRUE(ui.Call([&] { return link.Hover() != 0; }));

    // Leaving clears both flags, so the next visit is tracked again.
    uih::MoveCursorAway();
    ASSERT_TRUE(uih::WaitUntil([&] { return ui.Call([&] { return !link.Tracking() && !link.Hover(); }); }));
    ui.Sync();
    // Taken as a fresh baseline, so the second visit is judged only by the paint it adds.
    int paintsAfterLeave = ui.Call([&] { return link.paints; });
    uih::MoveCursorTo(link.m_hWnd, r.CenterPoint());
    ASSERT_TRUE(uih::WaitUntil([&] { return ui.Call([&] { return link.Tracking() != 0; }); }));
    ui.Sync();
    EXPECT_EQ(paintsAfterLeave + 1, ui.Call([&] { return link.paints; }));
}

}  // namespace
