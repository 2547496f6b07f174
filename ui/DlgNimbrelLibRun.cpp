// Library window: modal and locate runs, parking and restoring, the end of
// a run and the divider double click.
#include "DlgNimbrelLib.h"
#include "DlgBigPic.h"
#include "Log4C.h"
#include "NimbrelConfig.h"
#include "NimbrelService.h"
#include "QnCompTree.h"
#include "QnComponentList.h"

bool CDlgNimbrelLib::RunDialog()
{
    // The parent is kept as a handle: the object of an earlier lookup may be
    // a temporary one that is gone by now.
    CWnd* parent = ::IsWindow(parentHwnd) ? CWnd::FromHandle(parentHwnd) : nullptr;
    m_pParentWnd = parent;
    CResourceHandleGuard resources;
    ending = false;
    DoModal();
    // A window that an end from inside its own handlers left behind goes now
    // that its loop has unwound.
    if (::IsWindow(GetSafeHwnd()))
        DestroyWindow();
    ending = false;
    return true;
}

bool CDlgNimbrelLib::RunModal()
{
    if (IsBusy()) {
        NimbrelLogText("[ERROR]:  Nimbrel库已经存在，外界重复创建!!!");
        return false;
    }
    if (!parked) {
        corps.clear();
        loading = true;
        closedWhileLoading = false;
        int ok = bean->GetInitUIData(corps, links);
        loading = false;
        if (!ok || closedWhileLoading)
            return true;
    }
    RunDialog();
    return !parked;
}

bool CDlgNimbrelLib::RunLocate(const LOCATE_COMP_ARG* criteria)
{
    if (!criteria || IsBusy())
        return false;
    loading = true;
    closedWhileLoading = false;
    int ok = bean->GetGuideInitData(corps, links, criteria);
    loading = false;
    if (!ok || closedWhileLoading)
        return false;
    if (ICloudFunGuideMgr* guide = CCloudFunGuideMgrCreator::GetCloudFunGuideMgr())
        guide->NotifyTipOpened(TIP_KIND_PIC_LIST);
    locateMode = true;
    locatePending = true;
    LOCATE_COMP_ARG* copy = new LOCATE_COMP_ARG(*criteria);
    delete locateArg;
    locateArg = copy;
    RunDialog();
    return true;
}

// Ends the run without destroying the window under a handler that may be
// running on it (a click of ours, or a host call nested in one): the window
// is hidden, the modal loop told to end, and the window destroyed once the
// loop has unwound.
void CDlgNimbrelLib::EndRun()
{
    ending = true;
    ShowWindow(SW_HIDE);
    EndDialog(-1);
}

void CDlgNimbrelLib::ParkWindow()
{
    if (!::IsWindow(GetSafeHwnd()) || ending)
        return;
    savedBarState = SEARCH_BAR_STATE();
    if (searchBar)
        searchBar->GetSearchState(savedBarState);
    savedHint.Empty();
    savedHint = GetHintText();
    SaveTreeState();
    savedListSel = list ? (int)list->SendMessage(LVM_GETNEXTITEM, (WPARAM)-1, LVNI_SELECTED) : -1;
    savedZoomed = ::IsZoomed(GetSafeHwnd()) ? 1 : 0;
    parked = true;
    EndRun();
}

void CDlgNimbrelLib::CloseLibrary()
{
    // Closed while its start data load (the service deleted in that wait):
    // the window is not opened at all.
    if (loading && !::IsWindow(GetSafeHwnd()))
        closedWhileLoading = true;
    if (!::IsWindow(GetSafeHwnd()) || ending)
        return;
    EndRun();
}

void CDlgNimbrelLib::RestoreParkedState()
{
    if (searchBar)
        searchBar->SetSearchState(savedBarState);
    SetHintText(savedHint);
    RestoreTreeState(corps);
    FillComponentPage(page);
    if (list) {
        list->SetItemState(savedListSel, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        int visible = savedListSel + 2 < (int)page.compList.size() ? savedListSel + 2 : savedListSel;
        list->SendMessage(LVM_ENSUREVISIBLE, visible, FALSE);
    }
    if (savedZoomed)
        OnMaxWnd();
    parked = false;
}

void CDlgNimbrelLib::OnNcDestroy()
{
    CSkinDlgBase::OnNcDestroy();
    g_bLibraryWndOpen = 0;
    delete searchBar;
    searchBar = nullptr;
    delete tree;
    tree = nullptr;
    delete list;
    list = nullptr;
    delete bigPic;
    bigPic = nullptr;
    delete pager;
    pager = nullptr;
    ClearPictureCache();
    HandOverPicMng();
    curConfig = nullptr;
    if (ICloudFunGuideMgr* guide = CCloudFunGuideMgrCreator::GetCloudFunGuideMgr())
        guide->EnableTips(1);
}

int CDlgNimbrelLib::OnDbClickDivider(int column, CQnListCtrl*)
{
    if (messageRow || !list)
        return 1;
    int width = 65;
    if (column == 0)
        width = 40;
    else if (curConfig && column == curConfig->GetCodeColumn())
        width = 80;
    else if (curConfig && column == curConfig->GetPictureColumn())
        width = 108;
    else if (curConfig && column == curConfig->GetApplyColumn())
        width = 90;
    else if (curConfig && column == curConfig->GetDetailColumn())
        width = 68;
    else {
        CClientDC dc(list);
        int rows = (int)list->SendMessage(LVM_GETITEMCOUNT);
        for (int row = 0; row < rows; ++row) {
            CLCTextCtrl* cell = dynamic_cast<CLCTextCtrl*>(list->GetSubItem(row, column));
            if (cell) {
                int w = cell->CalacTextWidth(&dc);
                if (w > width)
                    width = w;
            }
        }
    }
    list->SendMessage(LVM_SETCOLUMNWIDTH, column, MAKELPARAM((WORD)width, 0));
    return 1;
}
