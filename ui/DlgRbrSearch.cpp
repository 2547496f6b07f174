/*
 * Passes the bar's button clicks and keys on to the notify object, which does the searching. The
 * state kept between searches is the text in the box and advCondition: the advanced dialog starts
 * from advCondition and, on OK, replaces it and writes the new code into the box. SetSearchState
 * and GetSearchState restore and save both. OnSize can run before OnInitDialog has made the
 * controls, so it tests their handles first.
 */
#include "DlgRbrSearch.h"
#include "DlgRbrAdvSearch.h"
#include "ModuleReentry.h"
#include "NimbrelService.h"
#include "TipDialogs.h"
#include "SearchBarCommon.h"
#include "SearchBarIds.h"

IMPLEMENT_DYNAMIC(CDlgRbrSearch, CDialog)

BEGIN_MESSAGE_MAP(CDlgRbrSearch, CDialog)
    ON_WM_ERASEBKGND()
    ON_WM_SIZE()
    ON_BN_CLICKED(IDC_BTN_QUERY, &CDlgRbrSearch::OnBtnQuery)
    ON_BN_CLICKED(IDC_BTN_ADV_QUERY, &CDlgRbrSearch::OnBtnAdvQuery)
    ON_BN_CLICKED(IDC_BTN_ADD_COMP, &CDlgRbrSearch::OnBtnAddComp)
    ON_BN_CLICKED(IDC_BTN_REFRESH, &CDlgRbrSearch::OnBtnRefresh)
END_MESSAGE_MAP()

void FillRbrGifBackground(CDC* dc, const CRect& rect, void* wnd) {
    // IsKindOf relies on the class information from IMPLEMENT_DYNAMIC; for a window of another
    // class nothing is drawn.
    CWnd* w = static_cast<CWnd*>(wnd);
    if (dc && w && w->IsKindOf(RUNTIME_CLASS(CDlgRbrSearch)))
        CGdiToolBox::DrawGraduateRect(dc, rect, 0xEBF2EE, 0xDFDCD8);
}

// The bar does not own notify, so the object must outlive it; the button handlers accept null and
// then send nothing.
CDlgRbrSearch::CDlgRbrSearch(INimbrelSearchNotify* notifyIn)
    : CDialog(IDD_RBR_SEARCH, nullptr), defaultText("输入构件编码或构件名称"), notify(notifyIn) {}

CDlgRbrSearch::~CDlgRbrSearch() {}

void CDlgRbrSearch::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_BTN_ADD_COMP, btnAddComp);
    DDX_Control(pDX, IDC_LINK_HELP, helpLink);
    DDX_Control(pDX, IDC_LINK_CODE_HELP, codeHelpLink);
    DDX_Control(pDX, IDC_BTN_ADV_QUERY, btnAdvQuery);
    DDX_Control(pDX, IDC_BTN_QUERY, btnQuery);
    DDX_Control(pDX, IDC_BTN_REFRESH, btnRefresh);
    DDX_Control(pDX, IDC_GIF_BUSY, busyGif);
}

BOOL CDlgRbrSearch::OnInitDialog() {
    CDialog::OnInitDialog();
    btnAddComp.SetPngPictures(GetNimbrelResourceHandle(), IDB_ADD_COMP_BTN, "PNG", 5);
    btnAddComp.SetWindowText("");
    searchbar::SetupHelpLink(helpLink, "什么是Nimbrel?");
    searchbar::SetupHelpLink(codeHelpLink, "编码查询方法?");
    searchbar::SetupRefreshAndGif(btnRefresh, busyGif, &FillRbrGifBackground, this);
    // Made last: OnSize takes this handle as the sign that the right-hand group can be laid out.
    searchbar::CreateSearchBox(searchBox, this, defaultText);
    return TRUE;
}

BOOL CDlgRbrSearch::DestroyWindow() {
    // As for the installation bar: the window goes with the library window.
    return TRUE;
}

BOOL CDlgRbrSearch::PreTranslateMessage(MSG* pMsg) {
    // TRUE ends the handling of the message, so CDialog's own dialog-key processing does not see
    // it.
    if (searchbar::HandleBarKey(pMsg, searchBox, notify))
        return TRUE;
    return CDialog::PreTranslateMessage(pMsg);
}

BOOL CDlgRbrSearch::OnEraseBkgnd(CDC* pDC) { return searchbar::PaintBackground(this, pDC); }

void CDlgRbrSearch::OnSize(UINT nType, int cx, int cy) {
    CDialog::OnSize(nType, cx, cy);
    if (!btnAddComp.GetSafeHwnd())
        return;
    CRect rc;
    GetClientRect(&rc);
    rc.DeflateRect(2, 0);
    int height = rc.Height();
    CRect add(rc.left + 10, rc.top, rc.left + 10 + 140, rc.bottom);
    add = searchbar::CentreTo(add, 36);
    btnAddComp.MoveWindow(&add, TRUE);
    // The links are 14 high and 18 apart, a block of 32 that is centred: with a height of 60, top
    // is 14, so they take 14 to 28 and 32 to 46.
    int linkLeft = add.right + 10;
    int top = rc.top + (height - 32) / 2;
    helpLink.MoveWindow(linkLeft, top, 100, 14, TRUE);
    helpLink.SetAutoSize(1);
    codeHelpLink.MoveWindow(linkLeft, top + 18, 100, 14, TRUE);
    codeHelpLink.SetAutoSize(1);
    if (!searchBox.GetSafeHwnd())
        return;
    searchbar::LayoutRightGroup(rc, &btnRefresh, &busyGif, &btnAdvQuery, &btnQuery, &searchBox);
    searchBox.UpdateLayout();
}

void CDlgRbrSearch::ShowBusy() { searchbar::ShowBusy(btnRefresh, busyGif); }

void CDlgRbrSearch::HideBusy() { searchbar::HideBusy(this, btnRefresh, busyGif); }

void CDlgRbrSearch::SetSearchState(const SEARCH_BAR_STATE& state) {
    // Both parts are set without calling notify, so restoring a state starts no search here.
    searchBox.SetWindowText(state.keyword);
    advCondition = state.rbr;
    searchBox.SetFocus();
}

void CDlgRbrSearch::GetSearchState(SEARCH_BAR_STATE& state) {
    searchBox.GetWindowText(state.keyword);
    state.rbr = advCondition;
}

void CDlgRbrSearch::SetHelpLink(const CString& text, const CString& url) {
    helpLink.SetURL(url);
    helpLink.SetLinkText(text);
}

void CDlgRbrSearch::SetCodeHelpLink(const CString& text, const CString& url) {
    codeHelpLink.SetURL(url);
    codeHelpLink.SetLinkText(text);
}

void CDlgRbrSearch::OnBtnQuery() {
    // Sends just the text; advCondition stays as it was for the next advanced dialog.
    if (notify)
        notify->OnSearch(searchBox.GetText());
}

void CDlgRbrSearch::OnBtnRefresh() {
    if (notify)
        notify->OnRefresh();
}

void CDlgRbrSearch::OnBtnAddComp() {
    CDlgNbRbrMyAddCompTip dlg(this);
    CNestedWait wait;  // a modal loop: re-entering calls are refused in it
    dlg.DoModal();
}

void CDlgRbrSearch::OnBtnAdvQuery() {
    std::vector<CorpInfo> corps;
    if (notify)
        notify->GetRbrCorpTree(corps);
    // With no notify or an empty tree there is nothing to choose from, so no dialog opens.
    if (corps.empty())
        return;
    // Declared before dlg, so it is destroyed after it and covers the dialog's whole life.
    CResourceHandleGuard resources;
    CDlgRbrAdvSearch dlg(GetModalParentWnd());
    dlg.corps = corps;
    dlg.initCondition = advCondition;
    {
        CNestedWait wait;  // a modal loop: re-entering calls are refused in it
        // Cancel leaves advCondition and the box unchanged. The block ends the wait here, so
        // OnRbrAdvSearch below is not called inside it.
        if (dlg.DoModal() != IDOK)
            return;
    }
    advCondition = dlg.GetResult();
    searchBox.SetWindowText(advCondition.componentCoding);
    // The fold, end and arc positions are not passed on; the search gets them as the last three
    // characters of componentCoding.
    if (notify)
        notify->OnRbrAdvSearch(advCondition.enterpriseId, advCondition.bigTypeName, advCondition.smallTypeName,
                               advCondition.componentCoding);
}
