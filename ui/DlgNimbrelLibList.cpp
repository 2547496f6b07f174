// Library window: one page of components in the list, with its pictures.
#include "DlgNimbrelLib.h"
#include <memory>
#include "DlgBigPic.h"
#include "Log4C.h"
#include "NimbrelConfig.h"
#include "NimbrelLibRules.h"
#include "NimbrelService.h"
#include "NimbrelUtil.h"
#include "QnComponentList.h"

namespace {

const int kRichTextFormat = 0x8024;  // DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS
const COLORREF kTextColour = 0x444444;

// The host's version without its last part ("5.1.0.3" -> "5.1.0").
CString HostVersion()
{
    CString full = CNetBase::GetProductFullVer();
    int dot = full.ReverseFind('.');
    // A version without any dot has no last part to cut, so the result is empty, not the full
    // text.
    return dot < 0 ? CString() : full.Left(dot);
}

bool IsHiddenBigType(const CStringArray& hidden, const std::string& bigType)
{
    // The match is exact, including case; an empty hidden list gives false.
    for (int i = 0; i < (int)hidden.GetSize(); ++i)
        if (hidden[i] == bigType.c_str())
            return true;
    return false;
}

} // namespace

// Picks the column set from the condition the bean last queried, not from the tree's selection.
// Enterprise, big type and small type each narrow it by one step, and RebuildColumns turns the
// answer into columns.
COLUMN_CONFIG_KIND CDlgNimbrelLib::ChooseConfigKind()
{
    SEARCH_COND cond = bean->GetSearchCond();
    // A keyword search keeps the selected node's enterprise in its condition but sets advanced to
    // 0, so it gets the general columns even when enterpriseId is not -1.
    if (cond.enterpriseId == -1 || bean->advanced == 0)
        return CONFIG_KIND_UNSPEC_CORP;
    bool big = !cond.bigTypeName.empty();
    bool small = !cond.smallTypeName.empty();
    if (!big && !small)
        return CONFIG_KIND_CORP;
    if (big && !small)
        return CONFIG_KIND_BIG_TYPE;
    if (big && small)
        return CONFIG_KIND_SMALL_TYPE;
    // Reached when a small type is given without its big type, which is treated like no enterprise
    // at all.
    return CONFIG_KIND_UNSPEC_CORP;
}

// The two captions are also the button's state: OnClickSubItem reads the text back to choose
// between applying and showing, so both texts must stay the same there and in SetApplyCell.
CString CDlgNimbrelLib::GetApplyCellText(const std::string& compKey)
{
    return bean->GetAppliedName(compKey).IsEmpty() ? CString("应用") : CString("查看属性");
}

CString CDlgNimbrelLib::GetPicFolder()
{
    return GetComponentPicFolder();
}

void CDlgNimbrelLib::HandOverPicMng()
{
    if (!picMng)
        return;
    // The thread owns the downloader from here on; nobody waits for it.
    HANDLE thread = CreateModuleThread(&CDlgNimbrelLib::DeletePicMngProc, picMng);
    // Closing the handle does not stop the thread. If no thread could be made, the same procedure
    // runs here directly, so the downloader is deleted either way, at the price of blocking this
    // call.
    if (thread)
        CloseHandle(thread);
    else
        DeletePicMngProc(picMng);
    picMng = nullptr;
}

DWORD WINAPI CDlgNimbrelLib::DeletePicMngProc(LPVOID downloader)
{
    CCloudPicMng* mng = static_cast<CCloudPicMng*>(downloader);
    if (!mng)
        return 1;
    // Cancel comes before delete; running downloads must not be left with a deleted owner.
    mng->CancelAllThread();
    delete mng;
    return 1;
}

// The preview shows a bitmap of the cache: it stops before the cache goes.
void CDlgNimbrelLib::StopPreview()
{
    // The function is also usable when the dialog has no window; KillTimer needs a valid one.
    if (::IsWindow(GetSafeHwnd()))
        KillTimer(TIMER_PIC_PREVIEW);
    if (bigPic) {
        if (::IsWindow(bigPic->GetSafeHwnd()))
            bigPic->ShowWindow(SW_HIDE);
        // Cleared even when the preview has no window. OnPicHover compares this handle with the
        // new one, so a null makes the next hover set its bitmap and repaint.
        bigPic->bitmap = nullptr;
    }
}

// The images own the bitmap handles that were passed to the list cells, so the rows must be
// deleted before this is called, as FillComponentPage does.
void CDlgNimbrelLib::ClearPictureCache()
{
    StopPreview();
    for (CImage* image : picCache) {
        image->Destroy();
        delete image;
    }
    picCache.clear();
}

HBITMAP CDlgNimbrelLib::LoadComponentPicture(const CompFileInfo& picture)
{
    if (!picMng)
        picMng = new CCloudPicMng(false, GetPicFolder());
    if (!picMng)
        return nullptr;
    // The alias comes from the server: only a plain name stays inside the folder.
    std::string name = PictureFileName(picture.alias);
    if (name.empty())
        return nullptr;
    CString fileName = name.c_str();
    CString md5 = picture.md5.c_str();
    CString path = picMng->GetPic(fileName, md5, picture.downloadURLList, picture.size, WM_COMP_PIC_READY, this);
    if (path.IsEmpty())
        return nullptr;

    // Ours until the cache holds it: a failed insert frees it.
    std::unique_ptr<CImage> image(new CImage);
    if (SUCCEEDED(image->Load(path))) {
        picCache.push_back(image.get());
        return (HBITMAP)*image.release();
    }
    image->Destroy();
    image.reset();
    // A damaged file is fetched again, but only ever our own file in the folder.
    CString expected = GetPicFolder() + "\\" + fileName;
    if (path.CompareNoCase(expected) == 0 && GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES &&
        DeleteFileA(path))
        picMng->GetPic(fileName, md5, picture.downloadURLList, picture.size, WM_COMP_PIC_READY, this);
    return nullptr;
}

LIST_COLUMN_WIDTHS CDlgNimbrelLib::ListColumnWidths(int n)
{
    CRect rc;
    list->GetWindowRect(&rc);
    int rows = (int)page.compList.size();
    int width = rc.Width();
    // The scroll frame places the list a moment after its rows change: its
    // own rectangle may still be the previous page's. Take the width the
    // frame gives it for this page: the frame's width, or, beside the skin
    // bar, reaching under that bar by the native bar's width.
    if (::IsWindow(listScroll.GetSafeHwnd())) {
        CRect frame;
        listScroll.GetClientRect(&frame);
        bool overflow = rc.Height() < rowHeight * rows;
        width = frame.Width();
        if (overflow && frame.Width() > CSkinScrollWnd::BAR_WIDTH * 3)
            width += ::GetSystemMetrics(SM_CXVSCROLL) - CSkinScrollWnd::BAR_WIDTH;
    }
    return ComputeColumnWidths(width, rc.Height(), rowHeight, rows, n, messageRow != 0);
}

void CDlgNimbrelLib::FitColumnWidths(BOOL redraw)
{
    if (!list || !::IsWindow(list->GetSafeHwnd()))
        return;
    int n = columnCount - 1;
    LIST_COLUMN_WIDTHS w = ListColumnWidths(n);
    if (redraw)
        list->SetRedraw(FALSE);
    HWND h = list->GetSafeHwnd();
    ::SendMessageA(h, LVM_SETCOLUMNWIDTH, 0, MAKELPARAM(w.first, 0));
    for (int k = 1; k <= n; ++k)
        ::SendMessageA(h, LVM_SETCOLUMNWIDTH, k, MAKELPARAM(k == n ? w.last : w.share, 0));
    if (redraw) {
        list->SetRedraw(TRUE);
        list->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    }
}

void CDlgNimbrelLib::RebuildColumns()
{
    INimbrelConfig* config = configMgr ? configMgr->GetConfig(ChooseConfigKind()) : nullptr;
    if (config == curConfig) {
        FitColumnWidths(FALSE);
        return;
    }
    curConfig = config;
    list->GetListHeader()->ClearSortKey();
    HWND h = list->GetSafeHwnd();
    for (int i = list->GetColumnCount(); i > 0; --i)
        ::SendMessageA(h, LVM_DELETECOLUMN, 0, 0);

    std::vector<COLUMN_DEF> defs;
    if (config)
        config->GetColumns(defs);
    int n = (int)defs.size();
    columnCount = n + 1;
    LIST_COLUMN_WIDTHS w = ListColumnWidths(n);
    list->InsertColumn(0, "序号", LVCFMT_CENTER, w.first);
    for (int k = 1; k <= n; ++k) {
        const COLUMN_DEF& def = defs[k - 1];
        list->InsertColumn(k, def.headerText, LVCFMT_CENTER, k == n ? w.last : w.share);
        if (!def.sortKey.IsEmpty())
            list->GetListHeader()->SetSortKey(k, def.sortKey);
    }
}

void CDlgNimbrelLib::FillComponentPage(const SEARCH_COMP_RES& shown)
{
    if (!list)
        return;
    // The page may be our own member: keep a copy while the list is refilled.
    SEARCH_COMP_RES data = shown;
    // The old page's downloads go first; the new page makes its own downloader when it needs one.
    HandOverPicMng();
    // Rows go before the cache, since their picture cells were given its bitmaps.
    list->DeleteAllItems();
    ClearPictureCache();
    RebuildColumns();
    int pageNo = bean->searchArg.page;
    // RebuildColumns still computed with the message row's widths, so they are fitted again once
    // the flag is off. This must come before SetRedraw(FALSE), because FitColumnWidths(TRUE)
    // switches drawing back on.
    if (messageRow) {
        messageRow = 0;
        FitColumnWidths(TRUE);
    }

    list->SetRedraw(FALSE);
    HMODULE res = GetNimbrelResourceHandle();
    CString hostVer = HostVersion();
    for (size_t i = 0; i < data.compList.size(); ++i) {
        const CompInfo& comp = data.compList[i];
        int row = (int)i;
        list->InsertItem(row, "");
        // Rows of a hidden big type stay in the list; only the flag passed for their two buttons
        // becomes FALSE.
        bool hidden = bean->hiddenBigTypes.GetSize() > 0 && IsHiddenBigType(bean->hiddenBigTypes, comp.bigTypeName);
        for (int col = 0; col < columnCount; ++col) {
            if (col == 0) {
                CString no;
                // Numbers run on across pages: the first row is 1 on page 1 and LIB_PAGE_SIZE + 1
                // on page 2.
                no.Format("%d", (pageNo - 1) * LIB_PAGE_SIZE + row + 1);
                list->ReplaceSubItemWithRichText(row, col, 0, no, kTextColour, 12, 0, 0, 1, kRichTextFormat);
            } else if (!curConfig) {
                break;
            } else if (col == curConfig->GetCodeColumn()) {
                list->ReplaceSubItemWithRichText(row, col, 0, curConfig->GetColumnText(comp, col), 0xFF, 12, 0, 0,
                                                 1, kRichTextFormat);
            } else if (col == curConfig->GetPictureColumn()) {
                HBITMAP bmp = LoadComponentPicture(comp.componentPictureInfo);
                if (bmp)
                    list->ReplaceSubItemWithPicture(row, col, FALSE, bmp, this);
                else
                    list->ReplaceSubItemWithHide(row, col, 1);
            } else if (col == curConfig->GetApplyColumn()) {
                CString ver = comp.version.c_str();
                if (CompareVersion(hostVer, ver) < 0) {
                    CString text;
                    text.Format("%s及以上", comp.version.c_str());
                    list->ReplaceSubItemWithColorButton(row, col, 0, text, 0, FALSE, 88, 26);
                } else {
                    CString text = GetApplyCellText(comp.compKey);
                    list->ReplaceSubItemWithColorButton(row, col, 0, text, text == "查看属性" ? 1 : 0, !hidden, 70, 26);
                }
            } else if (col == curConfig->GetDetailColumn()) {
                list->ReplaceSubItemWithPicButton(row, col, 0, res, IDB_PREVIEW_BTN, "预览", !hidden, "PNG");
            } else {
                list->ReplaceSubItemWithRichText(row, col, 0, curConfig->GetColumnText(comp, col), kTextColour, 12, 0,
                                                 0, 1, kRichTextFormat);
            }
        }
    }
    list->SetRedraw(TRUE);
    list->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    // The pager gets the total of all matches, not the number of rows on this page.
    if (pager)
        pager->SetContrlOption(pageNo, data.total, LIB_PAGE_SIZE);
}

// Changes one button after an apply or a failed show, without refilling the page and loading its
// pictures again.
void CDlgNimbrelLib::SetApplyCell(int row, bool applied)
{
    if (!list || !::IsWindow(list->GetSafeHwnd()) || !curConfig)
        return;
    int col = curConfig->GetApplyColumn();
    list->ReplaceSubItemWithColorButton(row, col, 0, applied ? "查看属性" : "应用", applied ? 1 : 0, TRUE, 70, 26);
    list->RedarwSubItem(row, col);
}
