#include "DlgCompSummary.h"
#include "ModuleReentry.h"
#include "NetBase.h"
#include "NimbrelBean.h"

namespace {
const char kComponentGroup[] = "构件组";
const int kTitleHeight = 40;
const int kDialogWidth = 800;
const int kDialogHeight = 600;
const int kButtonWidth = 68;
const int kButtonHeight = 26;
}  // namespace

IMPLEMENT_DYNAMIC(CDlgCompSummary, CSkinDlgBase)

BEGIN_MESSAGE_MAP(CDlgCompSummary, CSkinDlgBase)
    ON_WM_SIZE()
    ON_BN_CLICKED(IDC_BTN_SUMMARY_APPLY, &CDlgCompSummary::OnBtnApply)
    ON_BN_CLICKED(IDC_BTN_SUMMARY_CANCEL, &CDlgCompSummary::OnBtnCancel)
END_MESSAGE_MAP()

CDlgCompSummary::CDlgCompSummary(const CompInfo& compIn, CNimbrelBean* beanIn, char* data, CWnd* parent,
                                 int size)
    : CSkinDlgBase(IDD_COMP_SUMMARY, parent, "构件明细", 0, 0, 0, 0x80000),
      hostView(nullptr), comp(compIn), bean(beanIn), viewData(data),
      viewSize(size < 0 ? compIn.componentSummaryInfo.size : size), tipCriteria(nullptr) {
    SetTitleHeight(kTitleHeight);
}

CDlgCompSummary::~CDlgCompSummary() {
    if (hostView) {
        // The view came from the host and goes back to it; it is not deleted here.
        if (bean && bean->host)
            bean->host->ReleaseComponentView(&hostView);
        hostView = nullptr;
    }
    delete tipCriteria;
}

void CDlgCompSummary::SetTipCriteria(const LOCATE_COMP_ARG* criteria) {
    delete tipCriteria;
    tipCriteria = criteria ? new LOCATE_COMP_ARG(*criteria) : nullptr;
}

void CDlgCompSummary::DoDataExchange(CDataExchange* pDX) {
    CSkinDlgBase::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_BTN_SUMMARY_APPLY, btnApply);
    DDX_Control(pDX, IDC_BTN_SUMMARY_CANCEL, btnCancel);
}

BOOL CDlgCompSummary::OnInitDialog() {
    CSkinDlgBase::OnInitDialog();
    if (bean && bean->host)
        hostView = bean->host->CreateComponentView(this, CString(comp.bigTypeName.c_str()),
                                                   CString(comp.smallTypeName.c_str()), viewData, viewSize);
    bool applied = bean && !bean->GetAppliedName(GetCompKey(comp)).IsEmpty();
    btnApply.EnableWindow(!applied);
    MoveWindow(0, 0, kDialogWidth, kDialogHeight, FALSE);
    CenterWindow(GetHostMainWnd());
    return TRUE;
}

void CDlgCompSummary::OnSize(UINT type, int cx, int cy) {
    CSkinDlgBase::OnSize(type, cx, cy);
    if (!hostView || !::IsWindow(hostView->GetSafeHwnd()))
        return;
    CRect client;
    GetClientRect(&client);
    // In a client area of 800 by 600 the view starts at (7, 45) and is 786 by 505. Both buttons
    // have their top at 562, with cancel at x 725 and apply at 635.
    const int L = client.left + 2, T = client.top, R = client.right - 2, B = client.bottom;
    hostView->MoveWindow(L + 5, T + 45, (R - 5) - (L + 5), (B - 50) - (T + 45), TRUE);
    const int cancelLeft = R - 5 - kButtonWidth;
    const int top = B - 50 + (50 - kButtonHeight) / 2;
    if (btnCancel.GetSafeHwnd())
        btnCancel.MoveWindow(cancelLeft, top, kButtonWidth, kButtonHeight, TRUE);
    if (btnApply.GetSafeHwnd())
        btnApply.MoveWindow(cancelLeft - 90, top, kButtonWidth, kButtonHeight, TRUE);
}

void CDlgCompSummary::OnBtnApply() {
    // On failure the dialog stays: the bean and the task runner have told the user.
    if (bean && bean->ApplyComponent(comp, tipCriteria))
        EndDialog(IDOK);
}

void CDlgCompSummary::OnBtnCancel() { EndDialog(IDCANCEL); }

CSummaryBytes::~CSummaryBytes() {
    if (!cached)
        delete[] data;
}

bool CSummaryBytes::Fetch(CNimbrelBean* bean, const CompInfo& comp) {
    char* got = nullptr;
    bool inCache = false;
    int gotSize = 0;
    // Cached bytes keep their own size, whatever a later answer claims.
    if (!bean || !bean->GetViewData(comp, got, inCache, &gotSize) || !got)
        return false;
    if (!cached)
        delete[] data;
    data = got;
    size = gotSize;
    cached = inCache;
    return true;
}

INT_PTR RunCompSummary(CNimbrelBean* bean, const CompInfo& comp, CWnd* parent, const LOCATE_COMP_ARG* tip) {
    if (!bean)
        return 0;
    if (CNetBase::GetProductId() == 2 && comp.bigTypeName == kComponentGroup) {
        bean->ViewComponent(comp);
        return 0;
    }
    CSummaryBytes bytes;
    if (!bytes.Fetch(bean, comp))
        return 0;
    CResourceHandleGuard resources;
    CDlgCompSummary dlg(comp, bean, bytes.data, parent, bytes.size);
    if (tip)
        dlg.SetTipCriteria(tip);
    CNestedWait wait;  // a modal loop: re-entering calls are refused in it
    return dlg.DoModal();
}
