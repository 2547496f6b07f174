// The advanced search dialogs on their own, with a made-up category tree:
// how a condition is shown at opening and what 查询 reports.
#include <gtest/gtest.h>
#include <functional>
#include "DlgMepAdvSearch.h"
#include "DlgRbrAdvSearch.h"
#include "SearchBarIds.h"
#include "test_util.h"
#include "ui_script.h"

namespace {
// Opens each dialog on a small hand-built tree, reads its combo boxes while it is open, presses 查询
// and compares the reported condition. Corp and Big build the tree, which goes into the dialog
// together with a starting condition before RunAndAccept shows it. The combo boxes are read from
// inside the modal loop, while GetResult is called after DoModal has returned, so the result must
// outlive the dialog's windows.
CorpInfo Corp(int id, const char* name, std::vector<BigTypeInfo> bigs) {
    CorpInfo c;
    c.enterpriseId = id;
    c.enterpriseName = name;
    c.bigTypes = std::move(bigs);
    return c;
}
BigTypeInfo Big(const char* name, std::vector<std::pair<const char*, const char*>> smalls) {
    BigTypeInfo b;
    b.typeName = name;
    for (auto& s : smalls) {
        SmallTypeInfo t;
        t.typeName = s.first;
        t.typeCoding = s.second;
        b.smallTypes.push_back(t);
    }
    return b;
}
// Order matters: with the any entry at 0, the sources stand at 1 甲, 2 乙, 3 丙 and 4 丁, and the
// cases expect these positions. The repeated id 7, the repeated 管道 in 乙, the empty 丙 and the two
// names of 丁 that agree after the dot are deliberate.
std::vector<CorpInfo> Tree() {
    return {Corp(7, "甲", {Big("管道", {{"给水管", "GD.JSG"}, {"给水管", "GD.JSG2"}}), Big("不限", {{"任意构件", "X"}})}),
            Corp(7, "乙", {Big("管道", {{"排水管", "GD.PSG"}}), Big("管道", {{"消防管", "GD.XFG"}})}),
            Corp(9, "丙", {}),
            Corp(3, "丁", {Big("梁", {{"L.框架梁", "L-01.KL"}, {"框架梁", "L-01.KL2"}})})};
}
template <class T>
T* RuntimeChild(CWnd* dlg, int id) {
    // Looks at direct children only and passes over those with the right id but no permanent MFC
    // object of type T, so several controls may share an id.
    for (HWND h = ::GetWindow(dlg->m_hWnd, GW_CHILD); h; h = ::GetWindow(h, GW_HWNDNEXT))
        if (::GetDlgCtrlID(h) == id)
            if (T* t = dynamic_cast<T*>(CWnd::FromHandlePermanent(h))) return t;
    return nullptr;
}
struct Shown {
    // An empty combo box reports selection -1, which some cases expect; -2 therefore marks a
    // selection that was never read, as does -1 for a count.
    int source = -2, big = -2, small = -2, bigCount = -1, smallCount = -1;
    bool bigEnabled = false, smallEnabled = false;
};
Shown Read(CWnd* dlg) {
    Shown s;
    auto* src = RuntimeChild<CQnComboBox>(dlg, IDC_COMBO_SOURCE);
    auto* big = RuntimeChild<CQnComboBox>(dlg, IDC_COMBO_BIG_TYPE);
    auto* small = RuntimeChild<CQnComboBox>(dlg, IDC_COMBO_SMALL_TYPE);
    if (!src || !big || !small) return s;
    s.source = src->GetCurSel();
    s.big = big->GetCurSel();
    s.small = small->GetCurSel();
    s.bigCount = big->GetCount();
    s.smallCount = small->GetCount();
    s.bigEnabled = big->IsWindowEnabled() != 0;
    s.smallEnabled = small->IsWindowEnabled() != 0;
    return s;
}
// Runs a dialog modally; `look` runs once it shows, then 查询 is pressed.
template <class Dlg>
INT_PTR RunAndAccept(Dlg& dlg, std::function<void(Dlg*)> look) {
    // The script must exist before DoModal, which blocks until the dialog closes. Its step returns
    // false until the dialog is found, and look runs before the button is pressed, while the
    // controls still exist.
    UiScript script({[&] {
        Dlg* d = FindThreadWindow<Dlg>();
        if (!d) return false;
        look(d);
        d->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_BTN_SEARCH_OK, BN_CLICKED), 0);
        return true;
    }});
    INT_PTR r = dlg.DoModal();
    EXPECT_TRUE(script.Finished());
    return r;
}

struct OpenCase {
    const char* what;
    int enterpriseId;
    const char* big;
    const char* small;
    int source, bigSel, smallSel, bigCount, smallCount;
    bool typesEnabled;
    int reportedId;
    const char* reportedBig;
    const char* reportedSmall;
};
}  // namespace

TEST(MepAdvDialogCases, OpensWithTheConditionAndReportsIt) {
    // Third row: id 7 matches 甲 and 乙, and the last one wins, so source is 2. 乙 lists 管道 twice,
    // which with the any entry makes 3 big types, the last at 2. Its only small type 消防管 plus the
    // any entry makes 2, with 0 selected as no small type was given.
    const OpenCase cases[] = {
        {"any source", -1, "", "", 0, -1, -1, 0, 0, false, -1, "", ""},
        {"unknown enterprise", 42, "管道", "给水管", 0, -1, -1, 0, 0, false, -1, "", ""},
        {"same id, same big type twice: the last", 7, "管道", "", 2, 2, 0, 3, 2, true, 7, "管道", ""},
        {"unknown big type", 9, "管道", "", 3, 0, 0, 1, 1, true, 9, "", ""},
        {"same small type twice: the last", 3, "梁", "框架梁", 4, 1, 2, 2, 3, true, 3, "梁", "框架梁"},
    };
    for (const OpenCase& c : cases) {
        SCOPED_TRACE(c.what);
        CDlgMepAdvSearch dlg(nullptr);
        dlg.corps = Tree();
        dlg.initCondition.enterpriseId = c.enterpriseId;
        dlg.initCondition.bigTypeName = c.big;
        dlg.initCondition.smallTypeName = c.small;
        dlg.initCondition.title = " 名 ";
        dlg.initCondition.productModel = "M";
        Shown s;
        // The template argument is spelled out because Dlg can't be deduced from a lambda passed
        // as a std::function.
        EXPECT_EQ(IDOK, RunAndAccept<CDlgMepAdvSearch>(dlg, [&](CDlgMepAdvSearch* d) { s = Read(d); }));
        EXPECT_EQ(c.source, s.source);
        EXPECT_EQ(c.bigSel, s.big);
        EXPECT_EQ(c.smallSel, s.small);
        EXPECT_EQ(c.bigCount, s.bigCount);
        EXPECT_EQ(c.smallCount, s.smallCount);
        EXPECT_EQ(c.typesEnabled, s.bigEnabled);
        EXPECT_EQ(c.typesEnabled, s.smallEnabled);
        MEP_ADV_CONDITION r = dlg.GetResult();
        EXPECT_EQ(c.reportedId, r.enterpriseId);
        EXPECT_EQ(c.reportedBig, std::string(r.bigTypeName));
        EXPECT_EQ(c.reportedSmall, std::string(r.smallTypeName));
        EXPECT_EQ(" 名 ", std::string(r.title));  // untrimmed
        EXPECT_EQ("", std::string(r.company));
        EXPECT_EQ("M", std::string(r.productModel));
    }
}

TEST(MepAdvDialogCases, TypesNamedLikeTheAnyEntriesAreReportedEmpty) {
    CDlgMepAdvSearch dlg(nullptr);
    dlg.corps = Tree();
    dlg.initCondition.enterpriseId = 7;  // the second 甲/乙 id: 乙
    // Puts real types in 乙 whose names equal the any entries. Even when the condition asks for
    // them by name, they are reported as empty names, while the enterprise id 7 is kept.
    dlg.corps[1] = Corp(7, "乙", {Big("不限", {{"任意构件", "X"}})});
    dlg.initCondition.bigTypeName = "不限";
    dlg.initCondition.smallTypeName = "任意构件";
    RunAndAccept<CDlgMepAdvSearch>(dlg, [](CDlgMepAdvSearch*) {});
    EXPECT_EQ(7, dlg.GetResult().enterpriseId);
    EXPECT_EQ("", std::string(dlg.GetResult().bigTypeName));
    EXPECT_EQ("", std::string(dlg.GetResult().smallTypeName));
}

TEST(RbrAdvDialogCases, SmallTypeAfterItsDotGivesTheCode) {
    CDlgRbrAdvSearch dlg(nullptr);
    dlg.corps = Tree();
    dlg.initCondition.enterpriseId = 3;
    dlg.initCondition.bigTypeName = "梁";
    dlg.initCondition.smallTypeName = "L.框架梁";
    // The three positions are list indexes, not code digits. Index 0 gives *, fold index 10 gives
    // 0, and arc index 1 also gives 0, because the arc digit is its index less one.
    dlg.initCondition.foldIndex = 10;
    dlg.initCondition.endIndex = 0;
    dlg.initCondition.arcIndex = 1;
    dlg.initCondition.componentCoding = "ignored";
    CString shown;
    RunAndAccept<CDlgRbrAdvSearch>(dlg, [&](CDlgRbrAdvSearch* d) { shown = d->GetShownCode(); });
    // The entry "L.框架梁" is read as 框架梁: the first small type named
    // exactly that (code L-01.KL2) gives the type part, then 0, * and 0.
    EXPECT_EQ("L-01.KL20*0", std::string(shown));
    RBR_ADV_CONDITION r = dlg.GetResult();
    EXPECT_EQ("框架梁", std::string(r.smallTypeName));
    EXPECT_EQ("L-01.KL20*0", std::string(r.componentCoding));
    // The result carries the indexes as they were set, not the digits 0 and 0 of the code.
    EXPECT_EQ(10, r.foldIndex);
    EXPECT_EQ(1, r.arcIndex);
}
