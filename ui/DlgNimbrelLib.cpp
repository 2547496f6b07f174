// Library window: construction, start, layout, background, wheel forwarding
// and the locate message.
#include "DlgNimbrelLib.h"
#include <algorithm>
#include "DlgBigPic.h"
#include "Log4C.h"
#include "NimbrelConfig.h"
#include "NimbrelLibRules.h"
#include "NimbrelService.h"
#include "QnCompTree.h"
#include "QnComponentList.h"
#include "SearchBarFactory.h"

IMPLEMENT_DYNAMIC(CDlgNimbrelLib, CSkinDlgBase)

BEGIN_MESSAGE_MAP(CDlgNimbrelLib, CSkinDlgBase)
    ON_WM_SIZE()
    ON_MESSAGE(WM_PAGE_CHANGE, &CDlgNimbrelLib::OnPageChange)
    ON_MESSAGE(WM_COMP_PIC_READY, &CDlgNimbrelLib::OnPicReady)
    ON_MESSAGE(WM_COMP_PIC_HOVER, &CDlgNimbrelLib::OnPicHover)
    ON_WM_TIMER()
    ON_WM_NCDESTROY()
    ON_MESSAGE(WM_LOCATE_COMP, &CDlgNimbrelLib::OnLocateComp)
END_MESSAGE_MAP()

CDlgNimbrelLib::CDlgNimbrelLib(CNimbrelBean* bean, CWnd* parent)
    : CSkinDlgBase(IDD_COMP_LIBRARY, parent, "", 0, 0, 0, 0x80000), bean(bean),
      parentHwnd(parent ? parent->GetSafeHwnd() : nullptr)
{
    m_pParentWnd = nullptr;  // resolved from the handle at each run
    m_dwSkinStyle |= 0x30000;  // WS_MINIMIZEBOX | WS_MAXIMIZEBOX
    configMgr = new NimbrelConfigManager;
    // This work area decides the compact flag here and later limits the window height in
    // OnInitDialog.
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &workArea, 0);
    compact = IsCompactWorkArea(workArea) ? 1 : 0;
}

CDlgNimbrelLib::~CDlgNimbrelLib()
{
    // Normally gone already: OnNcDestroy deletes the children.
    delete searchBar;
    searchBar = nullptr;
    delete tree;
    tree = nullptr;
    delete list;
    list = nullptr;
    delete bigPic;
    bigPic = nullptr;
    delete configMgr;
    configMgr = nullptr;
    delete pager;
    pager = nullptr;
    delete locateArg;
    locateArg = nullptr;
    ClearPictureCache();
    HandOverPicMng();
    // Only cleared, not deleted: this class does not release it through this pointer.
    curConfig = nullptr;
}

void CDlgNimbrelLib::DoDataExchange(CDataExchange* pDX)
{
    CSkinDlgBase::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_STATIC_HINT, hint);
}

BOOL CDlgNimbrelLib::OnInitDialog()
{
    g_bLibraryWndOpen = 1;
    CSkinDlgBase::OnInitDialog();
    // The skin repaints the whole window on every size change; without
    // clipping, that paint lands over the list drawn just before it.
    ModifyStyle(0, WS_CLIPCHILDREN);
    SetTitleHeight(LIB_TITLE_HEIGHT);
    SetShowTitleBarPic(GetNimbrelResourceHandle(), IDB_TITLE_LEFT, IDB_TITLE_MIDDLE, IDB_TITLE_RIGHT, "PNG");
    DisableMinBtn();

    searchBar = CreateEditionSearchBar(CNetBase::GetProductId(), this, this);
    if (searchBar) {
        // The bar lays out its buttons when it is sized; its own paint must
        // not cover them afterwards.
        if (searchBar->GetWnd())
            searchBar->GetWnd()->ModifyStyle(0, WS_CLIPCHILDREN);
        searchBar->SetHelpLink(links.link1Text, links.link1Url);
        searchBar->SetCodeHelpLink(links.link2Text, links.link2Url);
    }

    tree = new CQnCompTree;
    tree->Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL, CRect(0, 0, LIB_TREE_WIDTH, 0), this, IDC_TREE_CATEGORY);
    treeScroll.Attach(tree, 0);
    tree->SetNotify(this);
    tree->SetToolTip(1);
    tree->SendMessage(TVM_SETITEMHEIGHT, 35, 0);
    tree->SetBackgroundColor(0xF5F5F5);

    list = new CQnComponentList;
    list->SetNotify(this);
    CQnHeaderCtrl* header = new CQnHeaderCtrl;
    header->SetHeight(LIB_LIST_HEADER_HEIGHT);
    list->CreateEx(0, WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL | LVS_OWNERDRAWFIXED, CRect(0, 0, 0, 0),
                   this, IDC_LIST_COMPONENT);
    list->SubclassRichHeaderCtrl(header);
    listScroll.Attach(list, 0);

    RECT wa;
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &wa, 0);
    rowHeight = FitRowHeight(wa.bottom - wa.top, compact != 0);
    list->SetItemHeight(rowHeight);
    list->SetListBkColor(0xEEEEEE);
    list->SetNormalItemColor(0xF6F6F6, 0xF6F6F6);
    list->SetFocusItemColor(0xF6F6F6, 0xF6F6F6);

    bigPic = new CDlgBigPic(this);
    bigPic->Create(4035, this);  // IDD_BIG_PIC

    pager = new CQnPageOptionDlg;
    pager->CreatePageOptCtrl(this);
    pager->ShowWindow(SW_SHOWNORMAL);
    pager->EnablePageBtns(0);

    MoveWindow(0, 0, LIB_WND_WIDTH, FitWindowHeight(workArea, rowHeight), FALSE);
    CenterWindow(GetHostMainWnd());

    if (locateMode && locatePending) {
        LoadLocateResult();
        locatePending = false;
    } else if (parked) {
        RestoreParkedState();
    } else {
        FillCategoryTree(corps);
        OnTreeSelChanged();
    }

    if (ICloudFunGuideMgr* guide = CCloudFunGuideMgrCreator::GetCloudFunGuideMgr())
        guide->EnableTips(0);
    return TRUE;
}

void CDlgNimbrelLib::LoadLocateResult()
{
    FillCategoryTree(corps);
    if (locateArg && locateArg->enterpriseId != -1)
        SelectTreePath(locateArg->enterpriseId, locateArg->bigTypeName.c_str(), locateArg->smallTypeName.c_str());
    else
        CollapseAllNodes();

    SEARCH_COND cond = bean->GetSearchCond();
    static_cast<SEARCH_COND&>(bean->searchArg) = cond;
    bean->searchArg.page = 1;
    bean->searchArg.sortField.clear();
    bean->searchArg.ascending = true;
    if (bean->host)
        bean->searchArg.majorName = (LPCSTR)bean->host->GetMajorName();

    SEARCH_RESULT result;
    std::deque<PAGE_CACHE_ENTRY>& cache = bean->advanced ? bean->advPageCache : bean->pageCache;
    if (!bean->FindCachedPage(cache, bean->searchArg, result) || result.total <= 0)
        bean->SearchCompList(bean->searchArg, result);

    if (!result.message.IsEmpty()) {
        ShowMessageRow(result.message);
    } else if (result.total > 0 && !result.compList.empty()) {
        page.total = result.total;
        // At most the rows a page asks for: each row shown costs cells, a
        // picture download and a bitmap in the host's process.
        size_t rows = std::min(result.compList.size(), (size_t)LIB_PAGE_SIZE);
        page.compList.assign(result.compList.begin(), result.compList.begin() + rows);
        if (curConfig && list && list->GetListHeader()->GetSortColumn() == curConfig->GetApplyColumn())
            SortPageByApplied(page, list->GetListHeader()->IsAscending());
        FillComponentPage(page);
    }
}

LRESULT CDlgNimbrelLib::OnLocateComp(WPARAM, LPARAM)
{
    // Only a run opened at a tip has criteria to locate.
    if (!locateArg || !list)
        return 0;
    // The window is shown and painted first, so the user sees the list before the simulated clicks
    // below run.
    ShowWindow(SW_SHOW);
    UpdateWindow();
    int row = -1;
    // Only the loaded page is searched. The index found is used directly as the list row, so the
    // list must show page.compList in the same order.
    for (size_t i = 0; i < page.compList.size(); ++i) {
        if (page.compList[i].compKey == locateArg->compKey) {
            row = (int)i;
            break;
        }
    }
    if (row < 0) {
        NimbrelLogText("[Error]: 无法定位到工程助手中选中的构件，该构件在后台可能已被删除！");
        return 0;
    }
    list->SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    OnClickItem(row, list);
    // The detail click follows only if the window still exists after the row click.
    if (curConfig && ::IsWindow(GetSafeHwnd()))
        OnClickSubItem(row, curConfig->GetDetailColumn(), list);
    return 0;
}

void CDlgNimbrelLib::OnSize(UINT type, int cx, int cy)
{
    CSkinDlgBase::OnSize(type, cx, cy);
    if (!tree || !::IsWindow(tree->GetSafeHwnd()))
        return;
    CRect c;
    GetClientRect(&c);
    c.DeflateRect(2, 0);
    int top = c.top + LIB_TITLE_HEIGHT;
    if (searchBar && searchBar->GetWnd())
        searchBar->GetWnd()->MoveWindow(c.left, top, c.Width(), LIB_SEARCH_BAR_HEIGHT, TRUE);
    int bodyTop = top + LIB_SEARCH_BAR_HEIGHT;
    int bodyHeight = c.bottom - LIB_BOTTOM_BAND_HEIGHT - bodyTop;
    treeScroll.MoveWindow(c.left, bodyTop, LIB_TREE_WIDTH, bodyHeight, TRUE);

    listScroll.SetRedraw(FALSE);
    listScroll.MoveWindow(c.left + LIB_TREE_WIDTH + 1, bodyTop, c.right - (c.left + LIB_TREE_WIDTH + 1), bodyHeight, TRUE);
    FitColumnWidths(TRUE);
    listScroll.SetRedraw(TRUE);
    // The list and its header lie inside the frame: they must repaint too.
    listScroll.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);

    CRect band(c.left, c.bottom - LIB_BOTTOM_BAND_HEIGHT, c.right, c.bottom);
    if (::IsWindow(hint.GetSafeHwnd())) {
        CRect r(band.left + 12, band.top, band.left + 212, band.bottom);
        r.DeflateRect(0, (LIB_BOTTOM_BAND_HEIGHT - 20) / 2);
        hint.MoveWindow(&r, TRUE);
    }
    if (pager && ::IsWindow(pager->GetSafeHwnd())) {
        CRect r(band.right - 500, band.top, band.right, band.bottom);
        r.DeflateRect(0, (LIB_BOTTOM_BAND_HEIGHT - 40) / 2);
        pager->MoveWindow(&r, TRUE);
    }
}

// Paints over the base background: a one-pixel line on top of the bottom band, the band's
// gradient, and the divider beside the tree. The border is drawn last so that these fills cannot
// cover it.
BOOL CDlgNimbrelLib::OnEraseBkgndImpl(CDC* pDC, CRect rect)
{
    CSkinDlgBase::OnEraseBkgndImpl(pDC, rect);
    CRect r = rect;
    r.DeflateRect(2, 0);
    r.bottom -= 1;
    pDC->FillSolidRect(r.left, r.bottom - LIB_BOTTOM_BAND_HEIGHT, r.Width(), 1, 0xDCDCDC);
    CRect band(r.left, r.bottom - LIB_BOTTOM_BAND_HEIGHT + 1, r.right, r.bottom);
    CGdiToolBox::DrawGraduateRect(pDC, band, 0xFEFEFE, 0xECECEC);
    if (::IsWindow(treeScroll.GetSafeHwnd())) {
        CRect t;
        treeScroll.GetWindowRect(&t);
        // GetWindowRect gives screen coordinates, while the device context draws in client
        // coordinates.
        ScreenToClient(&t);
        pDC->FillSolidRect(t.right, t.top, 1, t.Height(), 0xC8C8C8);
    }
    OnDrawBoder(pDC, rect);
    return TRUE;
}

BOOL CDlgNimbrelLib::PreTranslateMessage(MSG* pMsg)
{
    // Applies only while this window itself is active; with another one active, such as the
    // preview, the message takes the normal route.
    if (pMsg->message == WM_MOUSEWHEEL && list && ::IsWindow(list->GetSafeHwnd()) &&
        ::GetActiveWindow() == GetSafeHwnd()) {
        // The wheel position is in screen coordinates and can be negative on a monitor left of or
        // above the primary one. The cast to short keeps the sign: 0xFFF6 becomes -10, not 65526.
        POINT pt = {(short)LOWORD(pMsg->lParam), (short)HIWORD(pMsg->lParam)};
        ::ScreenToClient(list->GetSafeHwnd(), &pt);
        RECT rc;
        ::GetClientRect(list->GetSafeHwnd(), &rc);
        if (PtInRect(&rc, pt)) {
            list->SendMessage(WM_MOUSEWHEEL, pMsg->wParam, pMsg->lParam);
            // Mouse moves carry client coordinates, so the converted point is sent here, while the
            // wheel message keeps its original screen position.
            list->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(pt.x, pt.y));
            // Returning TRUE stops normal dispatch, so the focused window does not handle the same
            // wheel turn a second time.
            return TRUE;
        }
    }
    return CSkinDlgBase::PreTranslateMessage(pMsg);
}
