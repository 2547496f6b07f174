/*
 * Turns a small type and three shape choices into one component code in a modal dialog. The caller
 * fills corps and initCondition before DoModal; OnInitDialog then builds the lists and selects the
 * earlier choices. A changed selection leads to ShowCode, which rebuilds the code from the lists.
 * OK copies choices and code into resultCondition, which the caller reads through GetResult.
 */
#include "DlgRbrAdvSearch.h"
#include "TipDialogs.h"
#include "SearchBarIds.h"
#include "NimbrelLibRules.h"

namespace {
// Ids, texts and the labels array are matched by index, so a new label needs the same place in
// both tables and the size 7 raised here, in both loops and in the class.
const UINT kLabelIds[7] = {4055, 4054, 4046, 4047, 4048, 4049, 4053};
const char* const kLabelTexts[7] = {"来源:",     "构件大类:", "构件小类:", "构件折数:",
                                    "折数端点:", "是否斜弧:", "构件编码:"};

// Fold and end choices: 0 any ("*"), 1 to 9 that count, above 9 "0".
CString CountChar(int sel) {
    // CB_ERR (-1) from a list without a selection also counts as any. Position 3 gives "3";
    // position 10, the entry above nine, gives "0".
    if (sel <= 0) return "*";
    if (sel > 9) return "0";
    CString s;
    s.Format("%d", sel);
    return s;
}
}  // namespace

IMPLEMENT_DYNAMIC(CDlgRbrAdvSearch, CSkinDlgBase)

BEGIN_MESSAGE_MAP(CDlgRbrAdvSearch, CSkinDlgBase)
    ON_BN_CLICKED(IDC_BTN_CANCEL, &CDlgRbrAdvSearch::OnBtnCancel)
    ON_BN_CLICKED(IDC_BTN_SEARCH_OK, &CDlgRbrAdvSearch::OnBtnOk)
    ON_CBN_SELCHANGE(IDC_COMBO_SMALL_TYPE, &CDlgRbrAdvSearch::OnSelChangeOption)
    ON_CBN_SELCHANGE(IDC_COMBO_FOLD, &CDlgRbrAdvSearch::OnSelChangeOption)
    ON_CBN_SELCHANGE(IDC_COMBO_END, &CDlgRbrAdvSearch::OnSelChangeOption)
    ON_CBN_SELCHANGE(IDC_COMBO_ARC, &CDlgRbrAdvSearch::OnSelChangeOption)
    ON_CBN_SELCHANGE(IDC_COMBO_BIG_TYPE, &CDlgRbrAdvSearch::OnSelChangeBigType)
    ON_CBN_SELCHANGE(IDC_COMBO_SOURCE, &CDlgRbrAdvSearch::OnSelChangeSource)
END_MESSAGE_MAP()

CDlgRbrAdvSearch::CDlgRbrAdvSearch(CWnd* parent) : CSkinDlgBase(IDD_RBR_ADV_SEARCH, parent, "", 0, 0, 0, 0x80000) {
    // Just addresses are stored, so corps may be filled after construction and the lists need no
    // window until OnInitDialog creates them.
    combos.corps = &corps;
    combos.source = &cboSource;
    combos.bigType = &cboBigType;
    combos.smallType = &cboSmallType;
}

CDlgRbrAdvSearch::~CDlgRbrAdvSearch() {}

void CDlgRbrAdvSearch::DoDataExchange(CDataExchange* pDX) {
    CSkinDlgBase::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_LINK_TIP_FOLD, tipLinkFold);
    DDX_Control(pDX, IDC_LINK_TIP_END, tipLinkEnd);
    DDX_Control(pDX, IDC_LINK_TIP_ARC, tipLinkArc);
    for (int i = 0; i < 7; ++i)
        DDX_Control(pDX, kLabelIds[i], labels[i]);
    DDX_Control(pDX, IDC_STATIC_CODE, codeDisplay);
    DDX_Control(pDX, IDC_BTN_SEARCH_OK, btnOk);
    DDX_Control(pDX, IDC_BTN_CANCEL, btnCancel);
}

BOOL CDlgRbrAdvSearch::OnInitDialog() {
    CSkinDlgBase::OnInitDialog();
    SetWindowText("高级搜索");
    // The skin draws its own title, not the window text.
    SetTitle("高级搜索");
    SetTitleHeight(45);
    for (int i = 0; i < 7; ++i)
        searchbar::SetLabel(labels[i], kLabelTexts[i]);
    searchbar::CreateCombo(cboSource, this, IDC_PLACE_SOURCE, IDC_COMBO_SOURCE, 0);
    searchbar::CreateCombo(cboBigType, this, IDC_PLACE_BIG_TYPE, IDC_COMBO_BIG_TYPE, 0);
    searchbar::CreateCombo(cboSmallType, this, IDC_PLACE_SMALL_TYPE, IDC_COMBO_SMALL_TYPE, 0);
    searchbar::CreateCombo(cboFold, this, IDC_PLACE_FOLD, IDC_COMBO_FOLD, 0);
    searchbar::CreateCombo(cboEnd, this, IDC_PLACE_END, IDC_COMBO_END, 0);
    searchbar::CreateCombo(cboArc, this, IDC_PLACE_ARC, IDC_COMBO_ARC, 0);
    QNTipLink* links[3] = {&tipLinkFold, &tipLinkEnd, &tipLinkArc};
    const char* targets[3] = {"什么是折数", "什么是端点", "什么是斜弧"};
    for (int i = 0; i < 3; ++i) {
        links[i]->SetLinkText("提示");
        links[i]->SetURL(targets[i]);
        links[i]->SetUnderline(1);
        links[i]->SetToolTipType(1);
        links[i]->linkId = 4050 + i;
        links[i]->notify = this;
    }
    btnOk.SetColourType(1);
    // Beside the default 查询, 取消 is the quiet one.
    btnCancel.SetColourType(2);
    combos.Init(initCondition.enterpriseId, initCondition.bigTypeName, initCondition.smallTypeName);
    cboFold.AddString("任意");
    cboEnd.AddString("任意");
    for (int i = 1; i <= 9; ++i) {
        CString s;
        s.Format("%d折", i);
        cboFold.AddString(s);
        s.Format("%d个", i);
        cboEnd.AddString(s);
    }
    cboFold.AddString("9折以上");
    cboEnd.AddString("9个以上");
    // The condition holds list positions, not counts, so the items must be in, in this order,
    // before one is selected.
    cboFold.SetCurSel(initCondition.foldIndex);
    cboEnd.SetCurSel(initCondition.endIndex);
    cboArc.AddString("任意");
    cboArc.AddString("无斜弧边(0)");
    cboArc.AddString("有斜边(1)");
    cboArc.AddString("有弧形边(2)");
    cboArc.SetCurSel(initCondition.arcIndex);
    // Selecting from code sends no CBN_SELCHANGE, so the first code has to be shown here.
    ShowCode();
    CentreOnOwnerWindow(m_hWnd);
    return TRUE;
}

// Joins the small type's coding with one character each for folds, ends and arc. With a coding of
// "AB", three folds, two ends and 有斜边(1) the result is "AB321". With no big type selected or no
// small type matched the coding is left out, so three times 任意 gives "***".
CString CDlgRbrAdvSearch::BuildComponentCode() {
    CString code;
    if (const BigTypeInfo* big = combos.SelectedBigType()) {
        CString name;
        cboSmallType.GetWindowText(name);
        // The list text may carry a prefix up to its first dot, but typeName is compared without
        // it: "3.X" is looked up as "X".
        int dot = name.Find('.');
        if (dot >= 0)
            name = name.Mid(dot + 1);
        for (const SmallTypeInfo& s : big->smallTypes)
            if (name == s.typeName.c_str()) {
                code = s.typeCoding.c_str();
                break;
            }
    }
    code += CountChar(cboFold.GetCurSel());
    code += CountChar(cboEnd.GetCurSel());
    int arc = cboArc.GetCurSel();
    // Position 0 is 任意, so the digit is one less than the position and equals the number in
    // brackets in the list.
    if (arc <= 0) {
        code += "*";
    } else {
        CString s;
        s.Format("%d", arc - 1);
        code += s;
    }
    return code;
}

void CDlgRbrAdvSearch::ShowCode() {
    codeDisplay.Clear();
    codeDisplay.AddString(BuildComponentCode(), 0x444444, 12, 400, 0, 1, "");
    codeDisplay.Redarw();
}

CString CDlgRbrAdvSearch::GetShownCode() const {
    CString s;
    codeDisplay.GetText(0, s);
    return s;
}

void CDlgRbrAdvSearch::OnSelChangeSource() {
    // The category lists must follow the new source first, since the code is read from them.
    combos.OnSourceChanged();
    ShowCode();
}

void CDlgRbrAdvSearch::OnSelChangeBigType() {
    combos.OnBigTypeChanged();
    ShowCode();
}

void CDlgRbrAdvSearch::OnSelChangeOption() { ShowCode(); }

void CDlgRbrAdvSearch::OnBtnOk() {
    resultCondition.enterpriseId = combos.EnterpriseId();
    resultCondition.bigTypeName = combos.BigTypeName();
    resultCondition.smallTypeName = combos.SmallTypeName(true);
    resultCondition.foldIndex = cboFold.GetCurSel();
    resultCondition.endIndex = cboEnd.GetCurSel();
    resultCondition.arcIndex = cboArc.GetCurSel();
    resultCondition.componentCoding = BuildComponentCode();
    CDialog::OnOK();
}

void CDlgRbrAdvSearch::OnBtnCancel() { CDialog::OnCancel(); }

void CDlgRbrAdvSearch::OnTipLinkClick(int linkId) {
    CDlgRbrAdvSearchTip dlg(this);
    // Whatever a failed lookup left in the two texts is emptied; the dialog opens all the same.
    if (!GetRbrAdvSearchTip(linkId, dlg.title, dlg.picFile)) {
        dlg.title.Empty();
        dlg.picFile.Empty();
    }
    dlg.DoModal();
}
