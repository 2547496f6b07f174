// CWnd under real windows: creation, handle maps, subclassing, message maps.
#include <afxwin.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {
// The log is shared by the tests and grows until one clears it, so a test that reads front must
// clear it first.
std::vector<std::string> g_log;

class CBaseWnd : public CWnd {
public:
    bool destroyed = false;
    int sizes = 0;
    LRESULT OnPing(WPARAM wp, LPARAM) {
        g_log.push_back("base-ping");
        // Adding one shows that both the parameter and the result pass through the map: 41 goes in
        // and 42 comes back.
        return (LRESULT)wp + 1;
    }
    void OnSize(UINT type, int cx, int cy) {
        ++sizes;
        g_log.push_back("size " + std::to_string(cx) + "x" + std::to_string(cy));
        CWnd::OnSize(type, cx, cy);
    }
    void OnTimer(UINT_PTR id) { g_log.push_back("base-timer " + std::to_string(id)); }

protected:
    // The object is not deleted here, because the tests keep it on the stack and read the flag
    // after the window is gone.
    void PostNcDestroy() override { destroyed = true; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CBaseWnd, CWnd)
    ON_MESSAGE(WM_APP + 1, &CBaseWnd::OnPing)
    ON_WM_SIZE()
    ON_WM_TIMER()
END_MESSAGE_MAP()

// Overrides one handler and adds a message; the rest comes from the base map.
class CDerivedWnd : public CBaseWnd {
public:
    bool sawNcCreate = false;
    LRESULT OnNcCreateMsg(WPARAM, LPARAM) {
        sawNcCreate = true;
        // The default result has to be passed on: a WM_NCCREATE handler that returns 0 makes
        // Windows abandon the creation.
        return Default();
    }
    // This hides the base method and does not override it, as neither is virtual. The entry in
    // this class's own map is what selects it.
    void OnTimer(UINT_PTR id) { g_log.push_back("derived-timer " + std::to_string(id)); }
    LRESULT OnOther(WPARAM, LPARAM) { return 77; }

protected:
    DECLARE_MESSAGE_MAP()
};

// Naming CBaseWnd as the base links the two maps, so messages not listed here, such as WM_SIZE and
// WM_APP + 1, go on to the base entries.
BEGIN_MESSAGE_MAP(CDerivedWnd, CBaseWnd)
    ON_MESSAGE(WM_NCCREATE, &CDerivedWnd::OnNcCreateMsg)
    ON_WM_TIMER()
    ON_MESSAGE(WM_APP + 2, &CDerivedWnd::OnOther)
END_MESSAGE_MAP()

UINT g_registered = ::RegisterWindowMessageA("MiniMfcTestRegistered");

class CRegWnd : public CWnd {
public:
    LRESULT OnReg(WPARAM wp, LPARAM) { return (LRESULT)wp * 2; }
    DECLARE_MESSAGE_MAP()
};
// The id is handed out by Windows at run time, so the map refers to the variable and not to a
// constant.
BEGIN_MESSAGE_MAP(CRegWnd, CWnd)
    ON_REGISTERED_MESSAGE(g_registered, &CRegWnd::OnReg)
END_MESSAGE_MAP()

bool CreatePopup(CWnd& w, int cx = 200, int cy = 100) {
    // A bare WS_POPUP has no border or caption, so the client area equals the size asked for; the
    // test that expects "size 120x80" relies on this.
    return w.CreateEx(0, nullptr, "test", WS_POPUP, 10, 10, cx, cy, nullptr, nullptr) != FALSE;
}
}  // namespace

TEST(CWnd, CreationAttachesBeforeFirstMessage) {
    g_log.clear();
    CDerivedWnd w;
    ASSERT_TRUE(CreatePopup(w, 120, 80));
    EXPECT_TRUE(w.sawNcCreate);
    // The permanent map must give back this very object, not a wrapper made for the handle.
    EXPECT_EQ(CWnd::FromHandlePermanent(w.m_hWnd), &w);
    // The WM_SIZE sent during creation reached the base class's map.
    EXPECT_GE(w.sizes, 1);
    EXPECT_EQ(g_log.front(), "size 120x80");
    w.DestroyWindow();
}

TEST(CWnd, MessageMapWalksBaseMapsAndPrefersDerived) {
    g_log.clear();
    CDerivedWnd w;
    ASSERT_TRUE(CreatePopup(w));
    EXPECT_EQ(w.SendMessage(WM_APP + 1, 41), 42);
    EXPECT_EQ(w.SendMessage(WM_APP + 2), 77);
    w.SendMessage(WM_TIMER, 5);
    EXPECT_EQ(g_log.back(), "derived-timer 5");
    CBaseWnd b;
    ASSERT_TRUE(CreatePopup(b));
    b.SendMessage(WM_TIMER, 6);
    EXPECT_EQ(g_log.back(), "base-timer 6");
    EXPECT_EQ(b.SendMessage(WM_APP + 2), 0);  // not in the base's map
    b.DestroyWindow();
    w.DestroyWindow();
}

TEST(CWnd, RegisteredMessage) {
    CRegWnd w;
    ASSERT_TRUE(CreatePopup(w));
    EXPECT_EQ(w.SendMessage(g_registered, 21), 42);
    w.DestroyWindow();
}

TEST(CWnd, NcDestroyDetachesAndCallsPostNcDestroy) {
    CBaseWnd w;
    ASSERT_TRUE(CreatePopup(w));
    // The handle is saved first because m_hWnd is null once the window has been destroyed.
    HWND h = w.m_hWnd;
    ::DestroyWindow(h);  // destroyed from outside the object
    EXPECT_TRUE(w.destroyed);
    EXPECT_EQ(w.m_hWnd, nullptr);
    EXPECT_EQ(CWnd::FromHandlePermanent(h), nullptr);
}

TEST(CWnd, TemporaryAndPermanentMaps) {
    // The window is made with the plain API, so no CWnd object belongs to it yet.
    HWND h = ::CreateWindowExA(0, "STATIC", "x", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(CWnd::FromHandlePermanent(h), nullptr);
    CWnd* temp = CWnd::FromHandle(h);
    ASSERT_NE(temp, nullptr);
    EXPECT_EQ(temp->m_hWnd, h);
    EXPECT_EQ(CWnd::FromHandle(h), temp);  // the same wrapper each time
    CWnd attached;
    ASSERT_TRUE(attached.Attach(h));
    // The attached object now takes precedence over the temporary wrapper returned before.
    EXPECT_EQ(CWnd::FromHandle(h), &attached);
    CWnd second;
    EXPECT_FALSE(second.Attach(h));  // one object per window
    // Detach ends the link but leaves the window alive, so the test destroys it by handle
    // afterwards.
    EXPECT_EQ(attached.Detach(), h);
    EXPECT_EQ(CWnd::FromHandlePermanent(h), nullptr);
    ::DestroyWindow(h);
    EXPECT_EQ(CWnd::FromHandle(nullptr), nullptr);
}

namespace {
class CCountingEdit : public CWnd {
public:
    int chars = 0;
    void OnChar(UINT ch, UINT rep, UINT flags) {
        ++chars;
        CWnd::OnChar(ch, rep, flags);  // the edit still gets the character
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CCountingEdit, CWnd)
    ON_WM_CHAR()
END_MESSAGE_MAP()
}  // namespace

TEST(CWnd, SubclassAndUnsubclass) {
    CWnd parent;
    ASSERT_TRUE(CreatePopup(parent));
    HWND edit = ::CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_VISIBLE, 0, 0, 100, 20, parent.m_hWnd,
                                  (HMENU)100, nullptr, nullptr);
    // The window procedure is read before subclassing, so that the later check can prove it was
    // put back.
    WNDPROC original = (WNDPROC)::GetWindowLongPtrA(edit, GWLP_WNDPROC);
    CCountingEdit e;
    // For a child window the menu argument of CreateWindowEx is its id, which is how 100 finds the
    // edit.
    ASSERT_TRUE(e.SubclassDlgItem(100, &parent));
    ::SendMessageA(edit, WM_CHAR, 'a', 1);
    ::SendMessageA(edit, WM_CHAR, 'b', 1);
    EXPECT_EQ(e.chars, 2);
    CString text;
    e.GetWindowText(text);
    EXPECT_STREQ(text, "ab");
    EXPECT_EQ(e.UnsubclassWindow(), edit);
    EXPECT_EQ((WNDPROC)::GetWindowLongPtrA(edit, GWLP_WNDPROC), original);
    ::SendMessageA(edit, WM_CHAR, 'c', 1);
    // The count stays at 2 because the third character goes straight to the edit's own procedure.
    EXPECT_EQ(e.chars, 2);
    parent.DestroyWindow();
}

TEST(CWnd, DestructorDestroysItsWindow) {
    HWND h;
    {
        // The inner scope ends the object while its window still exists, which leaves the
        // destruction to the destructor.
        CBaseWnd w;
        ASSERT_TRUE(CreatePopup(w));
        h = w.m_hWnd;
    }
    EXPECT_FALSE(::IsWindow(h));
    EXPECT_EQ(CWnd::FromHandlePermanent(h), nullptr);
}

namespace {
class CRefuseCreate : public CWnd {
public:
    bool post = false;
    // Returning -1 from WM_CREATE makes Windows destroy the half-made window and CreateWindowEx
    // return null. WM_NCDESTROY is still sent on that path, so PostNcDestroy runs although the
    // creation fails.
    int OnCreate(LPCREATESTRUCTA) { return -1; }

protected:
    void PostNcDestroy() override { post = true; }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CRefuseCreate, CWnd)
    ON_WM_CREATE()
END_MESSAGE_MAP()
}  // namespace

TEST(CWnd, RefusedCreationFailsAndCleansUp) {
    CRefuseCreate w;
    EXPECT_FALSE(CreatePopup(w));
    EXPECT_EQ(w.m_hWnd, nullptr);
    EXPECT_TRUE(w.post);
}

TEST(CWnd, DescendantWindowAtAnyDepth) {
    CWnd top;
    ASSERT_TRUE(CreatePopup(top));
    HWND frame = ::CreateWindowExA(0, "STATIC", "", WS_CHILD, 0, 0, 50, 50, top.m_hWnd, (HMENU)1, nullptr, nullptr);
    HWND inner = ::CreateWindowExA(0, "STATIC", "", WS_CHILD, 0, 0, 10, 10, frame, (HMENU)7, nullptr, nullptr);
    EXPECT_EQ(top.GetDescendantWindow(7)->GetSafeHwnd(), inner);
    // GetDlgItem looks at direct children only; id 7 sits one level deeper, inside the window with
    // id 1.
    EXPECT_EQ(top.GetDlgItem(7), nullptr);
    EXPECT_EQ(top.GetDescendantWindow(8), nullptr);
    top.DestroyWindow();
}

namespace {
struct CenterCase {
    const char* name;
    RECT workArea;
    RECT owner;      // screen rectangle of the owner
    bool ownerShown;
    SIZE window;
    POINT expected;  // top-left after CenterWindow
};

void PrintTo(const CenterCase& c, std::ostream* os) { *os << c.name; }

class CenterWindowTest : public ::testing::TestWithParam<CenterCase> {
protected:
    // The work area is a setting of the whole desktop, not of this process. GoogleTest runs
    // TearDown even when an ASSERT leaves the test early, so the old area is restored then too.
    void SetUp() override { ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &saved, 0); }
    void TearDown() override { ::SystemParametersInfoA(SPI_SETWORKAREA, 0, &saved, 0); }
    RECT saved = {};
};

TEST_P(CenterWindowTest, CentresOnTheOwnerInsideTheWorkArea) {
    const CenterCase& c = GetParam();
    // The call takes a non-const pointer, while the row is const, so a copy is passed.
    RECT area = c.workArea;
    ASSERT_TRUE(::SystemParametersInfoA(SPI_SETWORKAREA, 0, &area, 0));
    HWND owner = ::CreateWindowExA(0, "STATIC", "owner", WS_OVERLAPPED | (c.ownerShown ? WS_VISIBLE : 0),
                                   c.owner.left, c.owner.top, c.owner.right - c.owner.left,
                                   c.owner.bottom - c.owner.top, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(owner);
    CWnd w;
    ASSERT_TRUE(w.CreateEx(0, nullptr, "centred", WS_POPUP, 5, 5, c.window.cx, c.window.cy, owner, nullptr));
    w.CenterWindow();
    RECT r;
    w.GetWindowRect(&r);
    EXPECT_EQ(c.expected.x, r.left);
    EXPECT_EQ(c.expected.y, r.top);
    EXPECT_EQ(c.window.cx, r.right - r.left) << "the size stays";
    w.DestroyWindow();
    ::DestroyWindow(owner);
}

// For OwnerAtTheFarCorner the owner's centre is 1400,810 and half the window is 500,360, so the
// start would be 900,450. The right and bottom edges allow at most 1600 - 1000 = 600 and 960 - 720
// = 240. In LargerThanTheWorkArea the same limit gives -200,-120, and the left and top edges,
// which win, raise it to 0,0.
INSTANTIATE_TEST_SUITE_P(
    Owners, CenterWindowTest,
    ::testing::Values(
        // Centred on a small owner at the origin, the window would start at -300,-210.
        CenterCase{"OwnerAtTheOrigin", {0, 0, 1600, 960}, {0, 0, 400, 300}, true, {1000, 720}, {0, 0}},
        CenterCase{"OwnerAtTheFarCorner", {0, 0, 1600, 960}, {1200, 660, 1600, 960}, true, {1000, 720}, {600, 240}},
        CenterCase{"OwnerInTheMiddle", {0, 0, 1600, 960}, {600, 330, 1000, 630}, true, {800, 600}, {400, 180}},
        CenterCase{"WorkAreaAwayFromTheOrigin", {100, 50, 1500, 900}, {0, 0, 400, 300}, true, {1000, 720}, {100, 50}},
        CenterCase{"WorkAreaAwayFromTheOriginFarCorner", {100, 50, 1500, 900}, {1200, 700, 1600, 1000}, true,
                   {1000, 720}, {500, 180}},
        // Larger than the work area: its top-left corner stays visible.
        CenterCase{"LargerThanTheWorkArea", {0, 0, 800, 600}, {0, 0, 400, 300}, true, {1000, 720}, {0, 0}},
        // A hidden owner does not count: centred in the work area.
        CenterCase{"HiddenOwner", {0, 0, 1600, 960}, {0, 0, 400, 300}, false, {1000, 720}, {300, 120}}),
    [](const ::testing::TestParamInfo<CenterCase>& info) { return std::string(info.param.name); });

TEST(CWnd, CenterWindowOfAChildUsesItsParentsClientArea) {
    CWnd top;
    ASSERT_TRUE(CreatePopup(top, 400, 300));
    RECT client;
    top.GetClientRect(&client);
    HWND child = ::CreateWindowExA(0, "STATIC", "", WS_CHILD, 0, 0, 100, 60, top.m_hWnd, nullptr, nullptr, nullptr);
    // This is a temporary wrapper from the handle map; the test does not own it and must not
    // delete it.
    CWnd* wrapped = CWnd::FromHandle(child);
    wrapped->CenterWindow();
    RECT r;
    ::GetWindowRect(child, &r);
    ::MapWindowPoints(nullptr, top.m_hWnd, (LPPOINT)&r, 2);
    // The child's rectangle was mapped to client coordinates of the parent, so the popup's own
    // place on the screen drops out. With a 400x300 client area the child lands at 150,120.
    EXPECT_EQ(client.right / 2 - 50, r.left);
    EXPECT_EQ(client.bottom / 2 - 30, r.top);
    top.DestroyWindow();
}
}  // namespace
