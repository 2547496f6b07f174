// Library window: page changes, arrived pictures, the hover preview and the
// list's clicks (sort, apply, details, hint).
#include "DlgNimbrelLib.h"
#include <memory>
#include "DlgBigPic.h"
#include "DlgCompSummary.h"
#include "ModuleReentry.h"
#include "NimbrelConfig.h"
#include "NimbrelLibRules.h"
#include "NimbrelService.h"
#include "NimbrelUtil.h"
#include "QnComponentList.h"

namespace {

// The file name part of a path.
CString FileNameOf(const CString& path)
{
    // Both separators count and the later one wins: "a\b/c.png" gives "c.png". With neither, both
    // searches give -1 and the whole text is the name.
    int slash = path.ReverseFind('\\');
    int other = path.ReverseFind('/');
    if (other > slash)
        slash = other;
    return slash < 0 ? path : path.Mid(slash + 1);
}

} // namespace

LRESULT CDlgNimbrelLib::OnPageChange(WPARAM, LPARAM lParam)
{
    int wanted = (int)lParam;
    if (bean->searchArg.page == wanted)
        return 0;
    int previous = bean->searchArg.page;
    bean->searchArg.page = wanted;
    SEARCH_RESULT result;
    bean->QueryCurrentPage(result);
    if (result.status != 0 || IsEmptyAnswer(result)) {
        // The list still shows the old page; so do the bean and the pager,
        // so that the same page can be asked for again.
        bean->searchArg.page = previous;
        return 1;
    }
    ShowQueryResult(result);
    return 0;
}

// Gives the first matching row or -1. Several rows may share one picture, so OnPicReady carries on
// from this row itself.
int CDlgNimbrelLib::FindPictureRow(const CString& path)
{
    // Exact file names only: a refused alias matches nothing.
    CString name = FileNameOf(path);
    for (size_t i = 0; i < page.compList.size(); ++i) {
        std::string file = PictureFileName(page.compList[i].componentPictureInfo.alias);
        if (!file.empty() && name.CompareNoCase(file.c_str()) == 0)
            return (int)i;
    }
    return -1;
}

LRESULT CDlgNimbrelLib::OnPicReady(WPARAM, LPARAM lParam)
{
    if (!lParam)
        return 1;
    CString path = *reinterpret_cast<CString*>(lParam);
    int row = FindPictureRow(path);
    if (row < 0 || !list || !curConfig)
        return 1;
    // Ours until the cache holds it: a failed insert frees it.
    std::unique_ptr<CImage> image(new CImage);
    if (FAILED(image->Load(path))) {
        image->Destroy();
        return 0;
    }
    picCache.push_back(image.get());
    HBITMAP bmp = (HBITMAP)*image.release();
    // Every row that shows this picture gets it.
    CString name = FileNameOf(path);
    for (size_t i = row; i < page.compList.size(); ++i) {
        std::string file = PictureFileName(page.compList[i].componentPictureInfo.alias);
        if (!file.empty() && name.CompareNoCase(file.c_str()) == 0)
            list->ReplaceSubItemWithPicture((int)i, curConfig->GetPictureColumn(), TRUE, bmp, this);
    }
    return 0;
}

LRESULT CDlgNimbrelLib::OnPicHover(WPARAM wParam, LPARAM)
{
    const PIC_HOVER_INFO* info = reinterpret_cast<const PIC_HOVER_INFO*>(wParam);
    if (!info || !bigPic || !::IsWindow(bigPic->GetSafeHwnd()))
        return 0;
    if (info->show) {
        // Moving over the same picture changes only the position; the repaint is needed just for
        // another bitmap.
        if (bigPic->bitmap != info->bitmap) {
            bigPic->bitmap = info->bitmap;
            bigPic->Invalidate(TRUE);
        }
        bigPic->cursorPos = info->cursor;
        int size = compact ? 200 : 300;
        RECT r = PlacePreview(info->picRect, workArea, size);
        bigPic->MoveWindow(r.left, r.top, size, size, TRUE);
        // Setting the same timer id again restarts it, so a hidden preview appears 600 ms after
        // the last hover message.
        SetTimer(TIMER_PIC_PREVIEW, 600, nullptr);
    } else {
        KillTimer(TIMER_PIC_PREVIEW);
        bigPic->ShowWindow(SW_HIDE);
    }
    return 0;
}

void CDlgNimbrelLib::OnTimer(UINT_PTR id)
{
    CSkinDlgBase::OnTimer(id);
    // The timer keeps firing until the hover ends or StopPreview runs; showing a visible window
    // again changes nothing. SW_SHOWNOACTIVATE leaves the focus with the dialog.
    if (id == TIMER_PIC_PREVIEW && bigPic && ::IsWindow(bigPic->GetSafeHwnd()))
        bigPic->ShowWindow(SW_SHOWNOACTIVATE);
}

void CDlgNimbrelLib::OnClickSortColumn(int, const CString& sortKey, bool ascending, CQnListCtrl*)
{
    // The applied state is sorted here, within the current page only. Other keys go through the
    // bean as a new query.
    if (sortKey == "应用") {
        SortPageByApplied(page, ascending);
        FillComponentPage(page);
        return;
    }
    SEARCH_RESULT result;
    bean->Sort(sortKey, ascending, result);
    ShowQueryResult(result);
}

void CDlgNimbrelLib::OnClickSubItem(int row, int column, CQnListCtrl*)
{
    if (page.compList.empty() || !curConfig)
        return;
    CompInfo record = GetPageRecord(row);
    CString full = CNetBase::GetProductFullVer();
    int dot = full.ReverseFind('.');
    CString hostVer = dot < 0 ? CString() : full.Left(dot);
    if (CompareVersion(hostVer, record.version.c_str()) < 0) {
        CNestedWait wait;  // a modal loop: re-entering calls are refused in it
        ::MessageBoxA(GetSafeHwnd(), "此构件为高版本构件不能查看，请升级到高版本！", "Quarn软件", MB_OK);
        return;
    }
    if (column == curConfig->GetDetailColumn()) {
        ShowCompSummary(row, record);
        return;
    }
    if (column != curConfig->GetApplyColumn() || !list)
        return;
    CLCColorButtonCtrl* cell = dynamic_cast<CLCColorButtonCtrl*>(list->GetSubItem(row, column));
    if (!cell)
        return;
    CString caption = cell->GetText();
    if (caption != "查看属性") {
        if (!bean->ApplyComponent(record, locateArg))
            return;
        if (locateMode) {
            CloseLibrary();
            bean->ShowAppliedInHost(record, 0);
        } else if (list && ::IsWindow(list->GetSafeHwnd())) {
            SetApplyCell(row, true);
        }
        return;
    }
    bool shown = bean->ShowAppliedInHost(record, locateMode ? 0 : 1);
    if (!shown && list && ::IsWindow(list->GetSafeHwnd())) {
        {
            CNestedWait wait;  // a modal loop: re-entering calls are refused in it
            ::MessageBoxA(GetSafeHwnd(), "该应用构件已被删除，请重新应用!", "Quarn钢筋", MB_OK | MB_ICONWARNING);
        }
        if (list && ::IsWindow(list->GetSafeHwnd()))
            SetApplyCell(row, false);
        bean->ForgetAppliedName(record.compKey);
    }
}

void CDlgNimbrelLib::OnClickItem(int row, CQnListCtrl*)
{
    // Row -1 is let through: GetPageRecord then gives an empty record, and the hint becomes the
    // text for an empty type name.
    if (row < -1 || page.compList.empty())
        return;
    CompInfo record = GetPageRecord(row);
    CString text = bean->GetTypeText(record.bigTypeName.c_str());
    if (GetHintText() != text)
        SetHintText(text);
}

void CDlgNimbrelLib::ShowCompSummary(int row, const CompInfo& record)
{
    // The rebar edition's component groups go to the host's own preview
    // there; any other component opens the summary dialog.
    if (RunCompSummary(bean, record, this, locateMode ? locateArg : nullptr) != IDOK)
        return;
    // IDOK counts as applied and takes the same two ways as the apply button; any other result has
    // already returned.
    if (locateMode) {
        CloseLibrary();
        bean->ShowAppliedInHost(record, 0);
    } else if (list && ::IsWindow(list->GetSafeHwnd())) {
        SetApplyCell(row, true);
    }
}
