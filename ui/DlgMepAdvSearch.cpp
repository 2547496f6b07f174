#include "DlgMepAdvSearch.h"
#include "SearchBarIds.h"
#include "NimbrelLibRules.h"

namespace {
// Index i pairs a label control with its text in kLabelTexts and with labels[i], so the two arrays
// must keep the same order and length.
const UINT kLabelIds[6] = {4055, 4056, 4048, 4054, 4046, 4047};
const char* const kLabelTexts[6] = {"来源:", "构件大类:", "构件小类:", "名称:", "厂商:", "产品型号:"};
}  // namespace

IMPLEMENT_DYNAMIC(CDlgMepAdvSearch, CSkinDlgBase)

BEGIN_MESSAGE_MAP(CDlgMepAdvSearch, CSkinDlgBase)
    ON_BN_CLICKED(IDC_BTN_SEARCH_OK, &CDlgMepAdvSearch::OnBtnOk)
    ON_BN_CLICKED(IDC_BTN_CANCEL, &CDlgMepAdvSearch::OnBtnCancel)
    ON_CBN_SELCHANGE(IDC_COMBO_SOURCE, &CDlgMepAdvSearch::OnSelChangeSource)
    ON_CBN_SELCHANGE(IDC_COMBO_BIG_TYPE, &CDlgMepAdvSearch::OnSelChangeBigType)
END_MESSAGE_MAP()

CDlgMepAdvSearch::CDlgMepAdvSearch(CWnd* parent) : CSkinDlgBase(IDD_MEP_ADV_SEARCH, parent, "", 0, 0, 0, 0x80000) {
    // Only addresses are stored, so a tree assigned to corps after construction is still the one
    // the helper sees.
    combos.corps = &corps;
    combos.source = &cboSource;
    combos.bigType = &cboBigType;
    combos.smallType = &cboSmallType;
}

CDlgMepAdvSearch::~CDlgMepAdvSearch() {}

void CDlgMepAdvSearch::DoDataExchange(CDataExchange* pDX) {
    CSkinDlgBase::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_BTN_SEARCH_OK, btnOk);
    DDX_Control(pDX, IDC_BTN_CANCEL, btnCancel);
    for (int i = 0; i < 6; ++i)
        DDX_Control(pDX, kLabelIds[i], labels[i]);
}

BOOL CDlgMepAdvSearch::OnInitDialog() {
    CSkinDlgBase::OnInitDialog();
    SetWindowText("高级搜索");
    // The skin draws its own title, not the window text.
    SetTitle("高级搜索");
    SetTitleHeight(45);
    for (int i = 0; i < 6; ++i)
        searchbar::SetLabel(labels[i], kLabelTexts[i]);
    searchbar::CreateCombo(cboSource, this, IDC_PLACE_SOURCE, IDC_COMBO_SOURCE, WS_TABSTOP);
    searchbar::CreateCombo(cboBigType, this, IDC_PLACE_BIG_TYPE, IDC_COMBO_BIG_TYPE, 0);
    searchbar::CreateCombo(cboSmallType, this, IDC_PLACE_SMALL_TYPE, IDC_COMBO_SMALL_TYPE, 0);
    searchbar::CreateEdit(editName, this, IDC_PLACE_NAME, IDC_EDIT_NAME, IDC_EDIT_NAME_INNER);
    searchbar::CreateEdit(editVendor, this, IDC_PLACE_VENDOR, IDC_EDIT_VENDOR, IDC_EDIT_VENDOR_INNER);
    searchbar::CreateEdit(editModel, this, IDC_PLACE_MODEL, IDC_EDIT_MODEL, IDC_EDIT_MODEL_INNER);
    btnOk.SetColourType(1);
    // Beside the default 查询, 取消 is the quiet one.
    btnCancel.SetColourType(2);
    combos.Init(initCondition.enterpriseId, initCondition.bigTypeName, initCondition.smallTypeName);
    editName.SetWindowText(initCondition.title);
    editVendor.SetWindowText(initCondition.company);
    editModel.SetWindowText(initCondition.productModel);
    CentreOnOwnerWindow(m_hWnd);
    return TRUE;
}

void CDlgMepAdvSearch::OnSelChangeSource() { combos.OnSourceChanged(); }

void CDlgMepAdvSearch::OnSelChangeBigType() { combos.OnBigTypeChanged(); }

void CDlgMepAdvSearch::OnBtnOk() {
    // The values are read while the controls still have windows; after DoModal only
    // resultCondition is left. On cancel it is not filled.
    resultCondition.enterpriseId = combos.EnterpriseId();
    resultCondition.bigTypeName = combos.BigTypeName();
    resultCondition.smallTypeName = combos.SmallTypeName(false);
    editName.GetWindowText(resultCondition.title);
    editVendor.GetWindowText(resultCondition.company);
    editModel.GetWindowText(resultCondition.productModel);
    CDialog::OnOK();
}

void CDlgMepAdvSearch::OnBtnCancel() { CDialog::OnCancel(); }
