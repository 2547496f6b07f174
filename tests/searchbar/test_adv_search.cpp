// Both advanced search dialogs, opened from their bar's 高级查询 in the real
// library window; the accepted conditions must reach the service.
#include "DlgMepAdvSearch.h"
#include "DlgMepSearch.h"
#include "DlgRbrAdvSearch.h"
#include "DlgRbrSearch.h"
#include "SearchBarFixture.h"

namespace {
// Values RunLibrary stores as ProductId before it creates the window. They decide whether the
// rebar or the installation bar, and with it which search dialog, appears.
const int kRbr = 2;
const int kMep = 5;

// Run-time controls share ids with the template's placeholders: the child
// with that id whose object is a T.
template <class T>
T* RuntimeChild(CWnd* dlg, int id) {
    // Looks through the direct children. GetDlgItem would stop at the first child with the id,
    // which may be the placeholder. FromHandlePermanent gives null for a window without an
    // attached MFC object, and the cast then fails quietly, so the search moves on.
    for (HWND h = ::GetWindow(dlg->m_hWnd, GW_CHILD); h; h = ::GetWindow(h, GW_HWNDNEXT))
        if (::GetDlgCtrlID(h) == id)
            if (T* t = dynamic_cast<T*>(CWnd::FromHandlePermanent(h))) return t;
    return nullptr;
}
// Never null, so that a missing control fails the test instead of ending it.
CQnComboBox* Combo(CWnd* dlg, int id) {
    static CQnComboBox none;
    CQnComboBox* c = RuntimeChild<CQnComboBox>(dlg, id);
    if (!c) ADD_FAILURE() << "no combo box " << id;
    return c ? c : &none;
}

// Picks an entry of a skinned combo box as the user does: the selection,
// then the change notification to the dialog.
bool Pick(CWnd* dlg, int comboId, const char* text) {
    CQnComboBox* combo = RuntimeChild<CQnComboBox>(dlg, comboId);
    if (!combo) return false;
    int found = -1;
    // Compares the whole text. If two entries read the same, the last one is taken.
    for (int i = 0; i < combo->GetCount(); ++i) {
        CString s;
        combo->GetLBText(i, s);
        if (s == text) found = i;
    }
    // With no such entry it returns false and leaves the selection and the dialog as they were.
    if (found < 0) return false;
    combo->SetCurSel(found);
    // Setting a combo box's selection from code does not notify its parent, so the message is sent
    // by hand. SendMessage returns after the dialog has handled it, so dependent combos can be
    // checked straight after Pick.
    dlg->SendMessage(WM_COMMAND, MAKEWPARAM(comboId, CBN_SELCHANGE), (LPARAM)combo->m_hWnd);
    return true;
}
// Like Pick, but by position, for entries such as 不限 that stand at a fixed place. The index is not
// checked against the number of entries.
bool PickIndex(CWnd* dlg, int comboId, int index) {
    CQnComboBox* combo = RuntimeChild<CQnComboBox>(dlg, comboId);
    if (!combo) return false;
    combo->SetCurSel(index);
    dlg->SendMessage(WM_COMMAND, MAKEWPARAM(comboId, CBN_SELCHANGE), (LPARAM)combo->m_hWnd);
    return true;
}
// Texts of a combo in display order. A missing control gives an empty list, the same as a combo
// without entries.
std::vector<std::string> Entries(CWnd* dlg, int id) {
    std::vector<std::string> out;
    CQnComboBox* c = RuntimeChild<CQnComboBox>(dlg, id);
    for (int i = 0; c && i < c->GetCount(); ++i) {
        CString s;
        c->GetLBText(i, s);
        out.push_back((const char*)s);
    }
    return out;
}
void SetEdit(CWnd* dlg, int id, const char* text) {
    CQnEdit* edit = RuntimeChild<CQnEdit>(dlg, id);
    // Leaves this helper only: the failure is recorded, and the dialog step that called it carries
    // on.
    ASSERT_NE(nullptr, edit);
    edit->SetWindowText(text);
}
// Text of the library's search box. "?" stands for a missing box, so it cannot be confused with an
// empty one.
std::string BoxText(CDlgNimbrelLib* lib) {
    HWND box = uih::FindChild(lib->GetSafeHwnd(), IDC_EDIT_SEARCH);
    return box ? uih::Text(::GetDlgItem(box, IDC_EDIT_SEARCH_INNER)) : std::string("?");
}
// Clicks 高级查询 of the library's bar.
// Clicks the bar's advanced search button once the library window is free:
// while a dialog or a progress wait runs over it, it is disabled, and a click
// then would open a second dialog inside the first.
bool ClickAdvQuery(CDlgNimbrelLib* lib) {
    // Returning false makes RunLibrary's script try the step again later, up to its time limit.
    if (!::IsWindowEnabled(lib->GetSafeHwnd())) return false;
    HWND box = uih::FindChild(lib->GetSafeHwnd(), IDC_EDIT_SEARCH);
    // A click that fails is recorded, but the step still counts as done, so it is not repeated.
    EXPECT_TRUE(box && uih::ClickDlgButton(::GetParent(box), IDC_BTN_ADV_QUERY));
    return true;
}
// A step on the open dialog of type T (waits until it shows).
template <class T>
SearchBarTest::LibStep OnDialog(std::function<void(T*)> body) {
    // The step repeats until the thread has a window of type T, then runs the body once. The body
    // is copied into the step, because the step runs long after this function has returned.
    return [body](CDlgNimbrelLib*) {
        T* dlg = FindThreadWindow<T>();
        if (!dlg) return false;
        body(dlg);
        return true;
    };
}
}  // namespace

// Fills in every field, waits for the matching request, then opens the dialog again to see that
// the condition was kept and can be taken back.
TEST_F(SearchBarTest, InstallationAdvancedSearchReachesTheServiceAndReopensWithItsCondition) {
    RunLibrary(kMep,
               {ClickAdvQuery,
                OnDialog<CDlgMepAdvSearch>([](CDlgMepAdvSearch* dlg) {
                    // Opens at 不限 with both type combos empty and disabled.
                    EXPECT_EQ(0, Combo(dlg, IDC_COMBO_SOURCE)->GetCurSel());
                    EXPECT_FALSE(Combo(dlg, IDC_COMBO_BIG_TYPE)->IsWindowEnabled());
                    EXPECT_EQ(0, Combo(dlg, IDC_COMBO_BIG_TYPE)->GetCount());
                    EXPECT_TRUE(Pick(dlg, IDC_COMBO_SOURCE, "夸恩标准构件库"));
                    EXPECT_TRUE(Combo(dlg, IDC_COMBO_BIG_TYPE)->IsWindowEnabled());
                    // With a source but no big type chosen, the small types offer just the "any"
                    // entry.
                    EXPECT_EQ((std::vector<std::string>{"任意构件"}), Entries(dlg, IDC_COMBO_SMALL_TYPE));
                    EXPECT_TRUE(Pick(dlg, IDC_COMBO_BIG_TYPE, "阀门"));
                    EXPECT_EQ((std::vector<std::string>{"任意构件", "闸阀", "截止阀", "蝶阀"}),
                              Entries(dlg, IDC_COMBO_SMALL_TYPE));
                    EXPECT_TRUE(Pick(dlg, IDC_COMBO_SMALL_TYPE, "蝶阀"));
                    // The spaces are deliberate: the name must reach the request, the search box
                    // and the result untrimmed.
                    SetEdit(dlg, IDC_EDIT_NAME, " 蝶阀 ");
                    SetEdit(dlg, IDC_EDIT_VENDOR, "厂家");
                    SetEdit(dlg, IDC_EDIT_MODEL, "D-100");
                    EXPECT_TRUE(uih::ClickDlgButton(dlg->m_hWnd, IDC_BTN_SEARCH_OK));
                }),
                WaitForRequest(sampleservice::kGetInfoListAdvance4Mep, {{"arg0.bigTypeName", "阀门"},
                                                                       {"arg0.smallTypeName", "蝶阀"},
                                                                       {"arg0.title", " 蝶阀 "},
                                                                       {"arg0.company", "厂家"},
                                                                       {"arg0.productModel", "D-100"},
                                                                       {"arg2", "1"}}),
                [](CDlgNimbrelLib* lib) {
                    // The box shows the name searched for.
                    EXPECT_EQ(" 蝶阀 ", BoxText(lib));
                    // If the library is still busy this returns false and the whole step,
                    // including the check above, runs again.
                    return ClickAdvQuery(lib);
                },
                OnDialog<CDlgMepAdvSearch>([](CDlgMepAdvSearch* dlg) {
                    EXPECT_EQ("夸恩标准构件库", std::string(Combo(dlg, IDC_COMBO_SOURCE)->GetText()));
                    EXPECT_EQ("阀门", std::string(Combo(dlg, IDC_COMBO_BIG_TYPE)->GetText()));
                    EXPECT_EQ("蝶阀", std::string(Combo(dlg, IDC_COMBO_SMALL_TYPE)->GetText()));
                    // Back to 不限: both type combos empty and disabled; 查询 reports any.
                    EXPECT_TRUE(PickIndex(dlg, IDC_COMBO_SOURCE, 0));
                    EXPECT_FALSE(Combo(dlg, IDC_COMBO_SMALL_TYPE)->IsWindowEnabled());
                    EXPECT_EQ(0, Combo(dlg, IDC_COMBO_SMALL_TYPE)->GetCount());
                    // Sent directly and not as a mouse click, so the handler has finished when the
                    // next line reads the result from the dialog object.
                    dlg->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_BTN_SEARCH_OK, BN_CLICKED), 0);
                    MEP_ADV_CONDITION r = dlg->GetResult();
                    // Choosing 不限 must clear the enterprise and both types picked earlier, while
                    // the name typed before stays.
                    EXPECT_EQ(-1, r.enterpriseId);
                    EXPECT_EQ("", std::string(r.bigTypeName));
                    EXPECT_EQ("", std::string(r.smallTypeName));
                    EXPECT_EQ(" 蝶阀 ", std::string(r.title));
                }),
                Pause(10)});
}

TEST_F(SearchBarTest, CancelledAdvancedSearchChangesNothing) {
    int before = 0;
    RunLibrary(kMep, {[&](CDlgNimbrelLib* lib) {
                          // Counted just before the click, so searches the window made earlier do
                          // not matter. If the click has to wait, the step runs again and the
                          // count is refreshed.
                          before = (int)Requests(sampleservice::kGetInfoListAdvance4Mep).size();
                          return ClickAdvQuery(lib);
                      },
                      OnDialog<CDlgMepAdvSearch>([](CDlgMepAdvSearch* dlg) {
                          // Changes something in the dialog first; otherwise cancelling would have
                          // nothing to discard.
                          EXPECT_TRUE(Pick(dlg, IDC_COMBO_SOURCE, "东方管业")) << ::testing::PrintToString(Entries(dlg, IDC_COMBO_SOURCE));
                          EXPECT_TRUE(uih::ClickDlgButton(dlg->m_hWnd, IDC_BTN_CANCEL));
                      }),
                      Pause(10), [&](CDlgNimbrelLib* lib) {
                          EXPECT_EQ(before, (int)Requests(sampleservice::kGetInfoListAdvance4Mep).size());
                          CDlgMepSearch* bar = FindBar<CDlgMepSearch>(lib);
                          // -1 is the state before any condition was accepted, so 东方管业 must not
                          // have reached the bar.
                          EXPECT_TRUE(bar && bar->GetAdvCondition().enterpriseId == -1);
                          return true;
                      }});
}

// Follows the search code through the dialog, the search box and the request. The code is the
// small type's coding followed by one place each for fold, end and arc, with a star for a choice
// left open.
TEST_F(SearchBarTest, RebarAdvancedSearchBuildsTheCodeAndSearchesIt) {
    // Filled in by the first dialog step and read by later ones. The lambdas hold it by reference,
    // so it must outlive RunLibrary.
    std::string typeCoding;
    RunLibrary(kRbr,
               {ClickAdvQuery,
                OnDialog<CDlgRbrAdvSearch>([&](CDlgRbrAdvSearch* dlg) {
                    EXPECT_EQ("***", std::string(dlg->GetShownCode()));
                    // "Any" plus ten choices, the last of them open-ended.
                    EXPECT_EQ(11u, Entries(dlg, IDC_COMBO_FOLD).size());
                    EXPECT_EQ("9折以上", Entries(dlg, IDC_COMBO_FOLD).back());
                    EXPECT_EQ("9个以上", Entries(dlg, IDC_COMBO_END).back());
                    EXPECT_EQ((std::vector<std::string>{"任意", "无斜弧边(0)", "有斜边(1)", "有弧形边(2)"}),
                              Entries(dlg, IDC_COMBO_ARC));
                    EXPECT_TRUE(Pick(dlg, IDC_COMBO_SOURCE, "夸恩标准构件库"));
                    EXPECT_TRUE(Pick(dlg, IDC_COMBO_BIG_TYPE, "梁"));
                    EXPECT_TRUE(Pick(dlg, IDC_COMBO_SMALL_TYPE, "框架梁"));
                    // Takes the coding from the dialog's own data, so the test does not depend on
                    // a particular code in the sample catalogue.
                    for (const CorpInfo& c : dlg->corps)
                        for (const BigTypeInfo& b : c.bigTypes)
                            for (const SmallTypeInfo& s : b.smallTypes)
                                if (c.enterpriseId == 1 && b.typeName == "梁" && s.typeName == "框架梁")
                                    typeCoding = s.typeCoding;
                    EXPECT_FALSE(typeCoding.empty());
                    EXPECT_EQ(typeCoding + "***", std::string(dlg->GetShownCode()));
                    EXPECT_TRUE(PickIndex(dlg, IDC_COMBO_FOLD, 3));
                    EXPECT_TRUE(PickIndex(dlg, IDC_COMBO_END, 10));
                    EXPECT_TRUE(PickIndex(dlg, IDC_COMBO_ARC, 2));
                    // How the places are formed: fold index 3 gives 3, end index 10 (9个以上) gives
                    // 0, and arc index 2 (有斜边) gives the 1 in its label. Arc digits are thus one
                    // less than the index, because index 0 is 任意.
                    EXPECT_EQ(typeCoding + "301", std::string(dlg->GetShownCode()));
                    EXPECT_TRUE(uih::ClickDlgButton(dlg->m_hWnd, IDC_BTN_SEARCH_OK));
                }),
                [&](CDlgNimbrelLib* lib) {
                    // The search box shows the code; the search carries it.
                    if (BoxText(lib) != typeCoding + "301") return false;
                    return true;
                },
                WaitForRequest(sampleservice::kGetInfoList4Advanced, {{"arg0.bigTypeName", "梁"},
                                                                     {"arg0.smallTypeName", "框架梁"},
                                                                     {"arg2", "1"}}),
                ClickAdvQuery,
                OnDialog<CDlgRbrAdvSearch>([&](CDlgRbrAdvSearch* dlg) {
                    // Reopens with the same choices.
                    EXPECT_EQ("框架梁", std::string(Combo(dlg, IDC_COMBO_SMALL_TYPE)->GetText()));
                    EXPECT_EQ(3, Combo(dlg, IDC_COMBO_FOLD)->GetCurSel());
                    EXPECT_EQ(10, Combo(dlg, IDC_COMBO_END)->GetCurSel());
                    EXPECT_EQ(2, Combo(dlg, IDC_COMBO_ARC)->GetCurSel());
                    EXPECT_EQ(typeCoding + "301", std::string(dlg->GetShownCode()));
                    // Any small type: no type part.
                    EXPECT_TRUE(PickIndex(dlg, IDC_COMBO_SMALL_TYPE, 0));
                    // Without a small type the prefix disappears, while the three digits chosen
                    // before remain.
                    EXPECT_EQ("301", std::string(dlg->GetShownCode()));
                    EXPECT_TRUE(uih::ClickDlgButton(dlg->m_hWnd, IDC_BTN_CANCEL));
                }),
                Pause(10)});
    // The code went out as the search's title.
    bool found = false;
    // Checked here and not in WaitForRequest, because the field list there is built before the
    // steps run, when typeCoding is still empty.
    for (const auto& r : Requests(sampleservice::kGetInfoList4Advanced))
        if (r.Get("arg0.title") == typeCoding + "301") found = true;
    EXPECT_TRUE(found);
}
