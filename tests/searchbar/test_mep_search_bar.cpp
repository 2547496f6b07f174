// The installation edition's search bar inside the real library window:
// keyword search, the bar's layout and states, parking its state.
#include "DlgMepSearch.h"
#include "SearchBarFixture.h"

namespace {
// RunLibrary takes this edition number; the tests below count on it bringing up a window whose bar
// is a CDlgMepSearch.
const int kMep = 5;

// Gives a child's rectangle in the parent's client coordinates, so the expected numbers hold
// wherever the library window stands on the screen.
CRect RectIn(HWND child, CWnd* parent) {
    CRect r;
    ::GetWindowRect(child, &r);
    parent->ScreenToClient(&r);
    return r;
}
}  // namespace

// The first step types into the bar and the second waits for the service to see the keyword in
// arg0.title, so the whole way from key press to request is covered.
TEST_F(SearchBarTest, EnterInTheInstallationBarSearchesTheKeyword) {
    RunLibrary(kMep, {[](CDlgNimbrelLib* lib) {
                          EXPECT_NE(nullptr, FindBar<CDlgMepSearch>(lib));
                          TypeAndEnter(lib, "给水");
                          return true;
                      },
                      WaitForRequest(sampleservice::kGetInfoList4Mep, {{"arg0.title", "给水"}})});
}

// The steps depend on each other: one search by button, a wait for its request, a wait for the bar
// to become idle, then a second search with an empty box.
TEST_F(SearchBarTest, QueryButtonSearchesAndAnEmptyBoxSearchesEmpty) {
    RunLibrary(kMep, {[this](CDlgNimbrelLib* lib) {
                          // The log is emptied first because the last step accepts any request
                          // with an empty title; one logged before this point would satisfy it
                          // without a search.
                          EXPECT_TRUE(Service().ClearLog());
                          HWND inner = SearchInner(lib);
                          ::SetWindowTextA(inner, "蝶阀");
                          // The button belongs to the bar, which is two levels up: the inner
                          // window's parent is the search box, and the parent of that is the bar.
                          EXPECT_TRUE(uih::ClickDlgButton(::GetParent(::GetParent(inner)), IDC_BTN_QUERY));
                          return true;
                      },
                      WaitForRequest(sampleservice::kGetInfoList4Mep, {{"arg0.title", "蝶阀"}}),
                      // The bar takes no new search while the last one still runs.
                      [](CDlgNimbrelLib* lib) {
                          // A missing bar counts as idle, so this step cannot dereference null or
                          // wait for an animation that does not exist.
                          CDlgMepSearch* bar = FindBar<CDlgMepSearch>(lib);
                          return !bar || !::IsWindowVisible(bar->GetDlgItem(IDC_GIF_BUSY)->m_hWnd);
                      },
                      [](CDlgNimbrelLib* lib) {
                          TypeAndEnter(lib, "");
                          return true;
                      },
                      // The empty keyword goes out too: the bar does not filter it.
                      [this, deadline = std::make_shared<DWORD>(0)](CDlgNimbrelLib*) {
                          // The step is called again as long as it returns false, so the deadline
                          // is set on the first call only, with 0 meaning not set yet. It sits
                          // behind a shared pointer so that copies of the lambda see the same
                          // value. A first call at tick 5000 gives up after tick 25000.
                          if (!*deadline) *deadline = ::GetTickCount() + 20000;
                          for (const auto& r : Requests(sampleservice::kGetInfoList4Mep))
                              if (r.Get("arg0.title").empty()) return true;
                          if (::GetTickCount() > *deadline) {
                              // Returning true after the failure ends the step, so a lost request
                              // fails the test instead of holding up the run.
                              ADD_FAILURE() << "no search with an empty keyword";
                              return true;
                          }
                          return false;
                      }});
}

// Checks positions against a bar 60 pixels high. The controls on the right are measured from the
// right edge, so the test does not depend on the window's width.
TEST_F(SearchBarTest, InstallationBarLayoutAtSixtyPixels) {
    RunLibrary(kMep, {[](CDlgNimbrelLib* lib) {
        CDlgMepSearch* bar = FindBar<CDlgMepSearch>(lib);
        if (!bar) {
            ADD_FAILURE() << "no bar";
            return true;
        }
        CRect client;
        bar->GetClientRect(&client);
        EXPECT_EQ(60, client.Height());
        // All right-hand offsets start 2 pixels inside the client edge. In a bar 1000 wide, right
        // is 998: refresh spans 968 to 988, the advanced button 878 to 958, the query button 808
        // to 868 and the box 598 to 798. Both vertical spans, 20 to 40 and 16 to 44, are centred
        // on 30.
        int right = client.right - 2;
        EXPECT_EQ(CRect(right - 30, 20, right - 10, 40), RectIn(bar->GetDlgItem(IDC_BTN_REFRESH)->m_hWnd, bar));
        // The animation has the same rectangle as the refresh button because only one of the two
        // is shown at a time.
        EXPECT_EQ(CRect(right - 30, 20, right - 10, 40), RectIn(bar->GetDlgItem(IDC_GIF_BUSY)->m_hWnd, bar));
        EXPECT_EQ(CRect(right - 120, 16, right - 40, 44), RectIn(bar->GetDlgItem(IDC_BTN_ADV_QUERY)->m_hWnd, bar));
        EXPECT_EQ(CRect(right - 190, 16, right - 130, 44), RectIn(bar->GetDlgItem(IDC_BTN_QUERY)->m_hWnd, bar));
        EXPECT_EQ(CRect(right - 400, 16, right - 200, 44), RectIn(bar->GetDlgItem(IDC_EDIT_SEARCH)->m_hWnd, bar));
        // Only the link's corner is pinned; its width and height are left open.
        CRect link = RectIn(bar->GetDlgItem(IDC_LINK_HELP)->m_hWnd, bar);
        EXPECT_EQ(12, link.left);
        EXPECT_EQ(23, link.top);
        // The bar starts idle: refresh shown, animation hidden.
        EXPECT_TRUE(::IsWindowVisible(bar->GetDlgItem(IDC_BTN_REFRESH)->m_hWnd));
        EXPECT_FALSE(::IsWindowVisible(bar->GetDlgItem(IDC_GIF_BUSY)->m_hWnd));
        return true;
    }});
}

TEST_F(SearchBarTest, BusyStateSwapsRefreshAndAnimation) {
    RunLibrary(kMep, {[](CDlgNimbrelLib* lib) {
        CDlgMepSearch* bar = FindBar<CDlgMepSearch>(lib);
        if (!bar) {
            ADD_FAILURE() << "no bar";
            return true;
        }
        HWND refresh = bar->GetDlgItem(IDC_BTN_REFRESH)->m_hWnd;
        HWND gif = bar->GetDlgItem(IDC_GIF_BUSY)->m_hWnd;
        bar->ShowBusy();
        EXPECT_FALSE(::IsWindowVisible(refresh));
        EXPECT_TRUE(::IsWindowVisible(gif));
        // FromHandlePermanent returns only an object really attached to the handle, so the cast
        // also proves that the control is driven by a CRichGif and is not a bare window.
        auto* anim = dynamic_cast<CRichGif*>(CWnd::FromHandlePermanent(gif));
        EXPECT_TRUE(anim && anim->GetFrameCount() > 1);
        bar->HideBusy();
        EXPECT_TRUE(::IsWindowVisible(refresh));
        EXPECT_FALSE(::IsWindowVisible(gif));
        // HideBusy must unload the picture as well as hide the window; the CRichGif object itself
        // stays, so the pointer taken above is still used here.
        EXPECT_TRUE(anim && !anim->IsLoaded());
        return true;
    }});
}

// Writes a state into the bar and reads it back into a second object whose rebar part was filled
// beforehand, which shows both what is carried over and what is left alone.
TEST_F(SearchBarTest, InstallationBarStateRoundTripsAndLimitsTheBox) {
    RunLibrary(kMep, {[](CDlgNimbrelLib* lib) {
        CDlgMepSearch* bar = FindBar<CDlgMepSearch>(lib);
        if (!bar) {
            ADD_FAILURE() << "no bar";
            return true;
        }
        SEARCH_BAR_STATE in;
        in.keyword = "风管";
        in.mep.enterpriseId = 4;
        in.mep.bigTypeName = "设备";
        in.mep.title = "风管";
        in.mep.company = "北辰";
        // The two fold indexes differ on purpose: out must keep its 3. A 7 would mean the bar had
        // carried the rebar part along, and another value that it had overwritten it.
        in.rbr.foldIndex = 7;
        bar->SetSearchState(in);
        SEARCH_BAR_STATE out;
        out.rbr.foldIndex = 3;
        bar->GetSearchState(out);
        EXPECT_EQ("风管", std::string(out.keyword));
        EXPECT_EQ(4, out.mep.enterpriseId);
        EXPECT_EQ("设备", std::string(out.mep.bigTypeName));
        EXPECT_EQ("北辰", std::string(out.mep.company));
        EXPECT_EQ(3, out.rbr.foldIndex);  // the rebar part is not the bar's
        // The box takes at most 100 characters from the keyboard.
        HWND inner = SearchInner(lib);
        ::SetWindowTextA(inner, "");
        // The characters go in as WM_CHAR because an edit control's text limit applies to typed
        // input and not to SetWindowText. Of the 120 sent, the last 20 must be refused.
        for (int i = 0; i < 120; ++i) ::SendMessageA(inner, WM_CHAR, 'a', 1);
        EXPECT_EQ(100, ::GetWindowTextLengthA(inner));
        return true;
    }});
}

TEST_F(SearchBarTest, EscInTheBarLeavesTheLibraryOpen) {
    // The key is posted, not sent, so that it passes through the message loop, where a dialog
    // turns Esc into a cancel. A sent message would go straight to the edit window and miss that
    // path.
    RunLibrary(kMep, {[](CDlgNimbrelLib* lib) {
                          ::PostMessageA(SearchInner(lib), WM_KEYDOWN, VK_ESCAPE, 1);
                          return true;
                      },
                      Pause(5), [](CDlgNimbrelLib* lib) {
                          EXPECT_TRUE(lib->IsWindowVisible());
                          // The box's parent is the bar, so this checks that Esc has not hidden
                          // the bar alone while the library stayed open.
                          HWND box = uih::FindChild(lib->GetSafeHwnd(), IDC_EDIT_SEARCH);
                          EXPECT_TRUE(::IsWindowVisible(::GetParent(box)));
                          return true;
                      }});
}
