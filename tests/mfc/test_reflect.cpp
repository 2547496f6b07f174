// Reflection: a parent hands its children's notifications back to them
// first (WM_COMMAND, WM_NOTIFY, WM_DRAWITEM, WM_MEASUREITEM, WM_CTLCOLOR*).
#include <afxcmn.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {
// Shared by the handlers below, which append to it in the order they run. Tests clear it right
// before the message they measure.
std::vector<std::string> g_calls;

// Handles the click and the notification of child id 10 itself. Its entries show up in the log
// when the child did not take the message.
class CParentWnd : public CWnd {
public:
    void OnButton() { g_calls.push_back("parent-command"); }
    // The result 5 differs from the 9 of the eating child, so the return value tells who answered
    // last.
    void OnClickNotify(NMHDR*, LRESULT* result) {
        g_calls.push_back("parent-notify");
        *result = 5;
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CParentWnd, CWnd)
    ON_BN_CLICKED(10, &CParentWnd::OnButton)
    ON_NOTIFY(NM_CLICK, 10, &CParentWnd::OnClickNotify)
END_MESSAGE_MAP()

// Takes the click itself.
class CEatingButton : public CButton {
public:
    // A handler under the plain reflect macro returns nothing and counts as having handled the
    // message, so the parent's own entry does not run.
    void OnClicked() { g_calls.push_back("child-command"); }
    void OnNotifyClick(NMHDR*, LRESULT* result) {
        g_calls.push_back("child-notify");
        *result = 9;
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CEatingButton, CButton)
    ON_CONTROL_REFLECT(BN_CLICKED, &CEatingButton::OnClicked)
    ON_NOTIFY_REFLECT(NM_CLICK, &CEatingButton::OnNotifyClick)
END_MESSAGE_MAP()

// Sees the click and lets the parent see it too.
class CSharingButton : public CButton {
public:
    // Under the _EX macro the return value decides: FALSE passes the message on to the parent,
    // TRUE would end it here.
    BOOL OnClicked() {
        g_calls.push_back("child-command");
        return FALSE;
    }
    // Leaves the result alone; the parent's handler fills it in afterwards.
    BOOL OnNotifyClick(NMHDR*, LRESULT*) {
        g_calls.push_back("child-notify");
        return FALSE;
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CSharingButton, CButton)
    ON_CONTROL_REFLECT_EX(BN_CLICKED, &CSharingButton::OnClicked)
    ON_NOTIFY_REFLECT_EX(NM_CLICK, &CSharingButton::OnNotifyClick)
END_MESSAGE_MAP()

struct Parent {
    // Owns the top-level window for the length of a test. Tests declare it before their control
    // objects, so those are destructed first, while the parent window still exists.
    CParentWnd wnd;
    // A popup without WS_VISIBLE, so nothing appears on the screen.
    Parent() { wnd.CreateEx(0, nullptr, "parent", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr); }
    ~Parent() { wnd.DestroyWindow(); }
    // Makes a plain system button without a C++ object; a test attaches one by subclassing. For a
    // child window the menu argument carries the control id.
    HWND AddButton(int id, DWORD style = BS_PUSHBUTTON) {
        return ::CreateWindowExA(0, "BUTTON", "b", WS_CHILD | WS_VISIBLE | style, 0, 0, 40, 20, wnd.m_hWnd,
                                 (HMENU)(INT_PTR)id, nullptr, nullptr);
    }
    // SendMessage returns after the handlers have run, so the header may live on the stack. The id
    // goes both into the header and into wParam.
    LRESULT Notify(HWND from, int id, UINT code) {
        NMHDR hdr = {from, (UINT_PTR)id, code};
        return wnd.SendMessage(WM_NOTIFY, id, (LPARAM)&hdr);
    }
};
}  // namespace

// What one kind of child should cause: the calls in exact order for the command and for the
// notification, and the final notification result.
struct ReflectCase {
    const char* name;
    bool share;
    std::vector<std::string> commandCalls;
    std::vector<std::string> notifyCalls;
    LRESULT notifyResult;
};

class Reflection : public ::testing::TestWithParam<ReflectCase> {};

TEST_P(Reflection, ChildSeesCommandAndNotifyFirst) {
    const ReflectCase& c = GetParam();
    Parent p;
    HWND b = p.AddButton(10);
    CEatingButton eater;
    CSharingButton sharer;
    // Just one of the two objects gets the window; the other stays unattached and has no part in
    // the test.
    CButton& child = c.share ? static_cast<CButton&>(sharer) : static_cast<CButton&>(eater);
    // Reflection needs a C++ object attached to the button, so this comes before the click.
    ASSERT_TRUE(child.SubclassWindow(b));
    g_calls.clear();
    ::SendMessageA(b, BM_CLICK, 0, 0);  // the button sends WM_COMMAND to its parent
    EXPECT_EQ(g_calls, c.commandCalls);
    g_calls.clear();
    // With the eating child the result is 9 and the log has one entry. With the sharing child the
    // parent runs second and sets 5.
    EXPECT_EQ(p.Notify(b, 10, NM_CLICK), c.notifyResult);
    EXPECT_EQ(g_calls, c.notifyCalls);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, Reflection,
    ::testing::Values(ReflectCase{"plain", false, {"child-command"}, {"child-notify"}, 9},
                      ReflectCase{"ex", true, {"child-command", "parent-command"}, {"child-notify", "parent-notify"}, 5}),
    [](const ::testing::TestParamInfo<ReflectCase>& i) { return std::string(i.param.name); });

TEST(Reflection, UnattachedChildLeavesItToTheParent) {
    Parent p;
    // No object is attached to this button, so there is nobody to reflect to.
    HWND b = p.AddButton(10);
    g_calls.clear();
    ::SendMessageA(b, BM_CLICK, 0, 0);
    EXPECT_EQ(g_calls, std::vector<std::string>{"parent-command"});
}

namespace {
// Colours: a reflected brush wins; a null one leaves it to the parent.
class CColourStatic : public CStatic {
public:
    // Set by the test to choose between answering and declining.
    HBRUSH brush = nullptr;
    // The text colour is changed only together with a brush, so declining leaves the DC as it was.
    // A null return means the message was not handled here.
    HBRUSH CtlColor(CDC* dc, UINT) {
        if (brush) dc->SetTextColor(RGB(1, 2, 3));
        return brush;
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CColourStatic, CStatic)
    ON_WM_CTLCOLOR_REFLECT()
END_MESSAGE_MAP()

// A parent with its own colour handler that asks the base first.
class CColourParent : public CWnd {
public:
    // Starts as 1, which is neither null nor the test's brush, so an untouched value can be told
    // from an answer of the base.
    HBRUSH fromBase = (HBRUSH)1;
    // Reflection takes place inside the base call, so the child's brush comes back as its return
    // value and is passed on unchanged.
    HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT kind) {
        fromBase = CWnd::OnCtlColor(dc, wnd, kind);
        return fromBase;
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CColourParent, CWnd)
    ON_WM_CTLCOLOR()
END_MESSAGE_MAP()
}  // namespace

TEST(Reflection, CtlColorReflectedBrush) {
    Parent p;
    HWND s = ::CreateWindowExA(0, "STATIC", "s", WS_CHILD, 0, 0, 40, 20, p.wnd.m_hWnd, (HMENU)11, nullptr, nullptr);
    CColourStatic st;
    ASSERT_TRUE(st.SubclassWindow(s));
    HBRUSH red = ::CreateSolidBrush(RGB(255, 0, 0));
    // The same DC is used for sending and for reading the text colour back, since the colour is
    // kept in the DC.
    HDC dc = ::GetDC(s);
    st.brush = red;
    EXPECT_EQ((HBRUSH)p.wnd.SendMessage(WM_CTLCOLORSTATIC, (WPARAM)dc, (LPARAM)s), red);
    EXPECT_EQ(::GetTextColor(dc), RGB(1, 2, 3));
    // From here the child declines.
    st.brush = nullptr;
    // The parent's default handling answers (no brush of the child's).
    EXPECT_NE((HBRUSH)p.wnd.SendMessage(WM_CTLCOLORSTATIC, (WPARAM)dc, (LPARAM)s), red);
    ::ReleaseDC(s, dc);
    ::DeleteObject(red);
}

TEST(Reflection, ParentHandlerCallingBaseReflects) {
    CColourParent parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, "p", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr));
    HWND s = ::CreateWindowExA(0, "STATIC", "s", WS_CHILD, 0, 0, 40, 20, parent.m_hWnd, (HMENU)11, nullptr, nullptr);
    CColourStatic st;
    ASSERT_TRUE(st.SubclassWindow(s));
    HBRUSH blue = ::CreateSolidBrush(RGB(0, 0, 255));
    st.brush = blue;
    HDC dc = ::GetDC(s);
    // The brush has to pass through two levels: child to base handler, then this parent's handler
    // to the sender.
    EXPECT_EQ((HBRUSH)parent.SendMessage(WM_CTLCOLORSTATIC, (WPARAM)dc, (LPARAM)s), blue);
    EXPECT_EQ(parent.fromBase, blue);
    ::ReleaseDC(s, dc);
    // Destroying the parent takes the static control with it and detaches st, before the brush is
    // deleted.
    parent.DestroyWindow();
    ::DeleteObject(blue);
}

namespace {
// Owner drawing comes back to the control's DrawItem / MeasureItem.
class COwnerButton : public CButton {
public:
    int draws = 0;
    // Counts instead of painting, so the test can send a structure without a DC.
    void DrawItem(LPDRAWITEMSTRUCT) override { ++draws; }
};
class COwnerList : public CListBox {
public:
    int measures = 0;
    void MeasureItem(LPMEASUREITEMSTRUCT mis) override {
        ++measures;
        // Differs from the 10 the test puts in, so the change proves that the structure was passed
        // through and not copied on the way.
        mis->itemHeight = 33;
    }
};
}  // namespace

TEST(Reflection, DrawItemGoesToTheControl) {
    Parent p;
    HWND b = p.AddButton(12, BS_OWNERDRAW);
    COwnerButton btn;
    ASSERT_TRUE(btn.SubclassWindow(b));
    DRAWITEMSTRUCT dis = {};
    dis.CtlType = ODT_BUTTON;
    dis.CtlID = 12;
    // The draw message names its control by window handle, unlike the measure message below.
    dis.hwndItem = b;
    EXPECT_EQ(p.wnd.SendMessage(WM_DRAWITEM, 12, (LPARAM)&dis), TRUE);
    EXPECT_EQ(btn.draws, 1);
}

TEST(Reflection, MeasureItemFindsTheControlAmongAllDescendants) {
    // The list sits inside a frame window, as a list inside a scroll frame.
    Parent p;
    HWND frame = ::CreateWindowExA(0, "STATIC", "", WS_CHILD, 0, 0, 200, 100, p.wnd.m_hWnd, (HMENU)20, nullptr, nullptr);
    // The list's direct parent is the frame, not the window that gets the message later.
    HWND list = ::CreateWindowExA(0, "LISTBOX", "", WS_CHILD | LBS_OWNERDRAWFIXED, 0, 0, 100, 80, frame, (HMENU)21,
                                  nullptr, nullptr);
    COwnerList lb;
    // Attached after creation, so a measure message sent while the list was being made is not
    // counted in measures.
    ASSERT_TRUE(lb.SubclassWindow(list));
    // This structure has no window handle, only the id, so the control has to be searched for by
    // id 21, below the direct children too.
    MEASUREITEMSTRUCT mis = {};
    mis.CtlType = ODT_LISTBOX;
    mis.CtlID = 21;
    mis.itemHeight = 10;
    EXPECT_EQ(p.wnd.SendMessage(WM_MEASUREITEM, 21, (LPARAM)&mis), TRUE);
    EXPECT_EQ(lb.measures, 1);
    EXPECT_EQ(mis.itemHeight, 33u);
}
