#include "DlgMepSearch.h"
#include "DlgMepAdvSearch.h"
#include "ModuleReentry.h"
#include "NimbrelService.h"
#include "SearchBarCommon.h"
#include "SearchBarIds.h"

IMPLEMENT_DYNAMIC(CDlgMepSearch, CDialog)

BEGIN_MESSAGE_MAP(CDlgMepSearch, CDialog)
    ON_WM_ERASEBKGND()
    ON_WM_SIZE()
    ON_BN_CLICKED(IDC_BTN_QUERY, &CDlgMepSearch::OnBtnQuery)
    ON_BN_CLICKED(IDC_BTN_ADV_QUERY, &CDlgMepSearch::OnBtnAdvQuery)
    ON_BN_CLICKED(IDC_BTN_REFRESH, &CDlgMepSearch::OnBtnRefresh)
END_MESSAGE_MAP()

void FillGifBackground(CDC* dc, const CRect& rect, void* wnd) {
    CWnd* w = static_cast<CWnd*>(wnd);
    // The pointer arrives untyped, so the runtime class is checked and nothing is painted for
    // another kind of window.
    if (dc && w && w->IsKindOf(RUNTIME_CLASS(CDlgMepSearch)))
        CGdiToolBox::DrawGraduateRect(dc, rect, 0xEBF2EE, 0xDFDCD8);
}

CDlgMepSearch::CDlgMepSearch(INimbrelSearchNotify* notifyIn)
    : CDialog(IDD_MEP_SEARCH, nullptr), defaultText("输入构件名称"), notify(notifyIn) {}

CDlgMepSearch::~CDlgMepSearch() {}

void CDlgMepSearch::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_LINK_HELP, helpLink);
    DDX_Control(pDX, IDC_BTN_ADV_QUERY, btnAdvQuery);
    DDX_Control(pDX, IDC_BTN_QUERY, btnQuery);
    DDX_Control(pDX, IDC_BTN_REFRESH, btnRefresh);
    DDX_Control(pDX, IDC_GIF_BUSY, busyGif);
}

BOOL CDlgMepSearch::OnInitDialog() {
    // The base call runs DoDataExchange, which attaches the link, buttons and animation that the
    // next steps set up.
    CDialog::OnInitDialog();
    searchbar::SetupHelpLink(helpLink, "什么是Nimbrel?");
    searchbar::SetupRefreshAndGif(btnRefresh, busyGif, &FillGifBackground, this);
    searchbar::CreateSearchBox(searchBox, this, defaultText);
    return TRUE;
}

// The base version is not called, so DestroyWnd, which ends up here, leaves the window in place as
// well.
BOOL CDlgMepSearch::DestroyWindow() {
    // The window is destroyed with the library window; the object's own
    // clean-up runs when its window goes, so there is nothing to do here.
    return TRUE;
}

BOOL CDlgMepSearch::PreTranslateMessage(MSG* pMsg) {
    // The shared key handler sees each message first; one it consumes is not dispatched any
    // further.
    if (searchbar::HandleBarKey(pMsg, searchBox, notify))
        return TRUE;
    return CDialog::PreTranslateMessage(pMsg);
}

BOOL CDlgMepSearch::OnEraseBkgnd(CDC* pDC) { return searchbar::PaintBackground(this, pDC); }

void CDlgMepSearch::OnSize(UINT nType, int cx, int cy) {
    CDialog::OnSize(nType, cx, cy);
    // WM_SIZE can arrive before OnInitDialog has created the search box, and there is nothing to
    // lay out until then.
    if (!searchBox.GetSafeHwnd())
        return;
    CRect rc;
    GetClientRect(&rc);
    rc.DeflateRect(2, 0);
    // The link is centred vertically: in a bar 40 high it starts (40 - 14) / 2 = 13 below the top.
    helpLink.MoveWindow(rc.left + 10, rc.top + (rc.Height() - 14) / 2, 100, 14, TRUE);
    helpLink.SetAutoSize(1);
    searchbar::LayoutRightGroup(rc, &btnRefresh, &busyGif, &btnAdvQuery, &btnQuery, &searchBox);
    searchBox.UpdateLayout();
}

void CDlgMepSearch::ShowBusy() { searchbar::ShowBusy(btnRefresh, busyGif); }

void CDlgMepSearch::HideBusy() { searchbar::HideBusy(this, btnRefresh, busyGif); }

// Restores keyword and criteria without starting a search; the caller has to do that itself.
void CDlgMepSearch::SetSearchState(const SEARCH_BAR_STATE& state) {
    searchBox.SetWindowText(state.keyword);
    advCondition = state.mep;
    searchBox.SetFocus();
}

// Fills only the keyword and the mep part; other fields of state keep their values.
void CDlgMepSearch::GetSearchState(SEARCH_BAR_STATE& state) {
    searchBox.GetWindowText(state.keyword);
    state.mep = advCondition;
}

void CDlgMepSearch::SetHelpLink(const CString& text, const CString& url) {
    helpLink.SetURL(url);
    helpLink.SetLinkText(text);
}

void CDlgMepSearch::OnBtnQuery() {
    if (notify)
        notify->OnSearch(searchBox.GetText());
}

void CDlgMepSearch::OnBtnRefresh() {
    if (notify)
        notify->OnRefresh();
}

void CDlgMepSearch::OnBtnAdvQuery() {
    std::vector<CorpInfo> corps;
    if (notify)
        notify->GetMepCorpTree(corps);
    if (corps.empty())
        return;
    CResourceHandleGuard resources;
    CDlgMepAdvSearch dlg(GetModalParentWnd());
    dlg.corps = corps;
    dlg.initCondition = advCondition;
    {
        CNestedWait wait;  // a modal loop: re-entering calls are refused in it
        if (dlg.DoModal() != IDOK)
            return;
    }
    advCondition = dlg.GetResult();
    searchBox.SetWindowText(advCondition.title);
    if (notify)
        notify->OnMepAdvSearch(advCondition.enterpriseId, advCondition.bigTypeName, advCondition.smallTypeName,
                               advCondition.title, advCondition.company, advCondition.productModel);
}
