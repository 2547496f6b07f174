// The rebar edition's search bar inside the real library window: keyword
// search, layout, state.
#include "DlgRbrSearch.h"
#include "TipDialogs.h"
#include "SearchBarFixture.h"

namespace {
// The edition number for which RunLibrary is expected to show a CDlgRbrSearch bar.
const int kRbr = 2;

// Converts from screen to the parent's client coordinates, which keeps the expected rectangles
// independent of the window's position.
CRect RectIn(HWND child, CWnd* parent) {
    CRect r;
    ::GetWindowRect(child, &r);
    parent->ScreenToClient(&r);
    return r;
}
}  // namespace

// This edition's search goes out as kGetInfoList, so waiting for that request also checks that the
// bar calls the right service method.
TEST_F(SearchBarTest, EnterInTheRebarBarSearchesTheKeyword) {
    RunLibrary(kRbr, {[](CDlgNimbrelLib* lib) {
                          EXPECT_NE(nullptr, FindBar<CDlgRbrSearch>(lib));
                          TypeAndEnter(lib, "框架梁");
                          return true;
                      },
                      WaitForRequest(sampleservice::kGetInfoList, {{"arg0.title", "框架梁"}})});
}

// The right-hand group is measured from the right edge and the add button and links from the left,
// so both hold at different window widths.
TEST_F(SearchBarTest, RebarBarLayoutAtSixtyPixels) {
    RunLibrary(kRbr, {[](CDlgNimbrelLib* lib) {
        CDlgRbrSearch* bar = FindBar<CDlgRbrSearch>(lib);
        if (!bar) {
            ADD_FAILURE() << "no bar";
            return true;
        }
        CRect client;
        bar->GetClientRect(&client);
        EXPECT_EQ(60, client.Height());
        // The offsets count from 2 pixels inside the edge: with a client width of 900, right is
        // 898 and the box spans 498 to 698.
        int right = client.right - 2;
        // The button is 140 by 36 and centred on 30, the middle of the bar. The two links start 10
        // pixels after its right edge, 152 + 10 = 162, one above the other.
        EXPECT_EQ(CRect(12, 12, 152, 48), RectIn(bar->GetDlgItem(IDC_BTN_ADD_COMP)->m_hWnd, bar));
        CRect help = RectIn(bar->GetDlgItem(IDC_LINK_HELP)->m_hWnd, bar);
        CRect code = RectIn(bar->GetDlgItem(IDC_LINK_CODE_HELP)->m_hWnd, bar);
        EXPECT_EQ(162, help.left);
        EXPECT_EQ(14, help.top);
        EXPECT_EQ(162, code.left);
        EXPECT_EQ(32, code.top);
        EXPECT_EQ(CRect(right - 30, 20, right - 10, 40), RectIn(bar->GetDlgItem(IDC_BTN_REFRESH)->m_hWnd, bar));
        EXPECT_EQ(CRect(right - 120, 16, right - 40, 44), RectIn(bar->GetDlgItem(IDC_BTN_ADV_QUERY)->m_hWnd, bar));
        EXPECT_EQ(CRect(right - 190, 16, right - 130, 44), RectIn(bar->GetDlgItem(IDC_BTN_QUERY)->m_hWnd, bar));
        EXPECT_EQ(CRect(right - 400, 16, right - 200, 44), RectIn(bar->GetDlgItem(IDC_EDIT_SEARCH)->m_hWnd, bar));
        // The picture button has its five states and no caption of its own.
        auto* add = dynamic_cast<CSkinButton*>(CWnd::FromHandlePermanent(bar->GetDlgItem(IDC_BTN_ADD_COMP)->m_hWnd));
        // A null pointer fails here and yields 0 states in the next check, so a control of the
        // wrong class is reported without a crash.
        EXPECT_TRUE(add && add->HasPicture());
        EXPECT_EQ(5, add ? add->GetStateCount() : 0);
        EXPECT_EQ("", uih::Text(bar->GetDlgItem(IDC_BTN_ADD_COMP)->m_hWnd));
        return true;
    }});
}

// Each rebar field gets its own value, so two fields swapped on the way in or out would show. The
// keyword travels beside them in the common part of the state.
TEST_F(SearchBarTest, RebarBarStateRoundTripsAllSevenFields) {
    RunLibrary(kRbr, {[](CDlgNimbrelLib* lib) {
        CDlgRbrSearch* bar = FindBar<CDlgRbrSearch>(lib);
        if (!bar) {
            ADD_FAILURE() << "no bar";
            return true;
        }
        SEARCH_BAR_STATE in;
        in.keyword = "L-01.KL30*";
        in.rbr.enterpriseId = 1;
        in.rbr.bigTypeName = "梁";
        in.rbr.smallTypeName = "框架梁";
        in.rbr.foldIndex = 3;
        in.rbr.endIndex = 10;
        in.rbr.arcIndex = 2;
        in.rbr.componentCoding = "L-01.KL301";
        // This value must not come back: out starts with "kept" in the same field, and
        // GetSearchState has to leave the installation part as it found it.
        in.mep.company = "x";
        bar->SetSearchState(in);
        SEARCH_BAR_STATE out;
        out.mep.company = "kept";
        bar->GetSearchState(out);
        EXPECT_EQ("L-01.KL30*", std::string(out.keyword));
        EXPECT_EQ(1, out.rbr.enterpriseId);
        EXPECT_EQ("梁", std::string(out.rbr.bigTypeName));
        EXPECT_EQ("框架梁", std::string(out.rbr.smallTypeName));
        EXPECT_EQ(3, out.rbr.foldIndex);
        EXPECT_EQ(10, out.rbr.endIndex);
        EXPECT_EQ(2, out.rbr.arcIndex);
        EXPECT_EQ("L-01.KL301", std::string(out.rbr.componentCoding));
        EXPECT_EQ("kept", std::string(out.mep.company));
        return true;
    }});
}

// Clicking and closing are separate steps because the dialog appears only after the click has been
// handled.
TEST_F(SearchBarTest, AddComponentButtonOpensTheInformationDialog) {
    RunLibrary(kRbr, {[](CDlgNimbrelLib* lib) {
                          CDlgRbrSearch* bar = FindBar<CDlgRbrSearch>(lib);
                          EXPECT_TRUE(bar && uih::ClickDlgButton(bar->m_hWnd, IDC_BTN_ADD_COMP));
                          return true;
                      },
                      [](CDlgNimbrelLib*) {
                          CDlgNbRbrMyAddCompTip* tip = FindThreadWindow<CDlgNbRbrMyAddCompTip>();
                          // Returning false has the step called again until the dialog exists.
                          if (!tip) return false;
                          // EndDialog ends the dialog's modal loop with IDOK; the pause that
                          // follows leaves time for that loop to unwind before the run finishes.
                          tip->EndDialog(IDOK);
                          return true;
                      },
                      Pause(5)});
}
