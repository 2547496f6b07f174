// Library window: queries from the search bar, the shared result step,
// the message row and the local sort by applied state.
#include "DlgNimbrelLib.h"
#include <algorithm>
#include "NimbrelConfig.h"
#include "NimbrelLibRules.h"
#include "QnCompTree.h"
#include "QnComponentList.h"

// Replaces the whole hint; an empty text just clears it. Without a hint window the call does
// nothing.
void CDlgNimbrelLib::SetHintText(const CString& text)
{
    if (!::IsWindow(hint.GetSafeHwnd()))
        return;
    hint.Clear();
    if (!text.IsEmpty())
        hint.AddString(text, 0x444444, 12, 400, 0, 1, "");
    hint.Redarw();
}

CString CDlgNimbrelLib::GetHintText()
{
    CString text;
    if (::IsWindow(hint.GetSafeHwnd()))
        hint.GetText(0, text);
    return text;
}

bool CDlgNimbrelLib::IsEmptyAnswer(const SEARCH_RESULT& result)
{
    return result.status == 0 && result.message.IsEmpty() && (result.total <= 0 || result.compList.empty());
}

void CDlgNimbrelLib::ShowQueryResult(const SEARCH_RESULT& result)
{
    if (result.status != 0 || !list)
        return;
    if (!result.message.IsEmpty()) {
        ShowMessageRow(result.message);
        return;
    }
    if (result.total > 0 && !result.compList.empty()) {
        page.total = result.total;
        // At most the rows a page asks for: each row shown costs cells, a
        // picture download and a bitmap in the host's process.
        size_t rows = std::min(result.compList.size(), (size_t)LIB_PAGE_SIZE);
        page.compList.assign(result.compList.begin(), result.compList.begin() + rows);
        if (curConfig && list->GetListHeader()->GetSortColumn() == curConfig->GetApplyColumn())
            SortPageByApplied(page, list->GetListHeader()->IsAscending());
        FillComponentPage(page);
    }
}

void CDlgNimbrelLib::ShowMessageRow(const CString& text)
{
    if (!list)
        return;
    if (pager)
        pager->SetContrlOption(0, 0, LIB_PAGE_SIZE);
    list->DeleteAllItems();
    // The page's pictures stay in the cache until the next fill, but the preview must not remain
    // over rows that are gone.
    StopPreview();
    page.total = 0;
    // With no records, the click handlers ignore the message row.
    page.compList.clear();
    list->InsertItem(0, "");
    list->ReplaceSubItemWithRichText(0, 0, 0, text, 0x0000FF, 14, 0, 0, 1, 0x8004);
    list->RedarwSubItem(0, 0);
    // A second message in a row finds the flag set and keeps the widths; FillComponentPage resets
    // it when components return.
    if (!messageRow) {
        messageRow = 1;
        FitColumnWidths(TRUE);
    }
}

// Splits the page in two and keeps the order inside each part. With A and C applied and B and D
// not, ascending gives A C B D and descending gives B D A C.
void CDlgNimbrelLib::SortPageByApplied(SEARCH_COMP_RES& shown, bool ascending)
{
    std::vector<CompInfo> applied, rest;
    for (const CompInfo& comp : shown.compList) {
        if (bean->GetAppliedName(comp.compKey).IsEmpty())
            rest.push_back(comp);
        else
            applied.push_back(comp);
    }
    // These are references, so the insert below extends the chosen part itself before it is
    // swapped into the page.
    std::vector<CompInfo>& front = ascending ? applied : rest;
    std::vector<CompInfo>& back = ascending ? rest : applied;
    front.insert(front.end(), back.begin(), back.end());
    shown.compList.swap(front);
}

// A row outside the page gives an empty record, not an error, so callers need no range check
// before the call.
CompInfo CDlgNimbrelLib::GetPageRecord(int row)
{
    if (row < 0 || row >= (int)page.compList.size())
        return CompInfo();
    return page.compList[row];
}

// Starts a condition from its first page, unsorted. The bean keeps the new condition even if the
// query fails; advancedMode later decides the columns in ChooseConfigKind.
void CDlgNimbrelLib::QueryNewCondition(const SEARCH_COND& cond, int advancedMode, SEARCH_RESULT& result)
{
    bean->advanced = advancedMode;
    // The cast overwrites only the condition part of searchArg; page and sort are separate and are
    // reset below.
    static_cast<SEARCH_COND&>(bean->searchArg) = cond;
    bean->searchArg.page = 1;
    bean->searchArg.sortField.clear();
    bean->searchArg.ascending = true;
    bean->QueryCurrentPage(result);
}

void CDlgNimbrelLib::OnSearch(const CString& keyword)
{
    SEARCH_COND cond;
    // Read before the selection is cleared: the keyword searches inside the selected category,
    // although the tree shows none afterwards.
    GetSelectedNodeCond(cond);
    cond.title = (LPCSTR)keyword;
    SEARCH_RESULT result;
    QueryNewCondition(cond, 0, result);
    if (result.status != 0 || !list)
        return;
    // The mark must go before ShowQueryResult, which would otherwise still sort the new rows by
    // the applied column.
    list->SetSortColumn(-1, 1, 0);
    ShowQueryResult(result);
    ClearTreeSelection();
    if (!GetHintText().IsEmpty())
        SetHintText(CString());
}

void CDlgNimbrelLib::OnRefresh()
{
    REFRESH_SELECTION sel;
    GetSelectedNodeCond(sel.cond);
    sel.advanced = sel.cond.enterpriseId != -1 ? 1 : 0;
    if (sel.cond.enterpriseId == -1 && searchBar) {
        SEARCH_BAR_STATE state;
        searchBar->GetSearchState(state);
        sel.cond.title = (LPCSTR)state.keyword;
    }
    if (searchBar)
        searchBar->ShowBusy();
    REFRESH_RES res;
    int ok = bean->Refresh(sel, res);
    if (searchBar)
        searchBar->HideBusy();
    if (!ok || !tree)
        return;
    // The page changes in the result step only: an empty answer without a
    // text leaves the list, the page and the pager as they were.
    corps = res.corps;

    tree->SetRedraw(FALSE);
    FillCategoryTree(corps);
    if (sel.advanced == 0 || res.searchArg.enterpriseId == -1)
        ClearTreeSelection();
    else
        SelectTreePath(res.searchArg.enterpriseId, res.searchArg.bigTypeName.c_str(),
                       res.searchArg.smallTypeName.c_str());
    tree->SetRedraw(TRUE);
    tree->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);

    SEARCH_RESULT shown;
    shown.message = res.message;
    shown.total = res.total;
    shown.compList = res.compList;
    ShowQueryResult(shown);
}

void CDlgNimbrelLib::GetMepCorpTree(std::vector<CorpInfo>& out)
{
    // A caller that passes corps itself already has the data.
    if (&out != &corps)
        out = corps;
}

void CDlgNimbrelLib::GetRbrCorpTree(std::vector<CorpInfo>& out)
{
    GetMepCorpTree(out);
}

void CDlgNimbrelLib::RunAdvSearch(const SEARCH_COND& cond)
{
    SEARCH_RESULT result;
    // Mode 1 lets the enterprise and types choose the columns, unlike the keyword search with mode
    // 0.
    QueryNewCondition(cond, 1, result);
    if (result.status != 0 || !list)
        return;
    list->SetSortColumn(-1, 1, 0);
    ShowQueryResult(result);
    // The tree follows the search: an enterprise selects its path, while -1 stands for no
    // enterprise and clears the selection.
    if (cond.enterpriseId != -1)
        SelectTreePath(cond.enterpriseId, cond.bigTypeName.c_str(), cond.smallTypeName.c_str());
    else
        ClearTreeSelection();
}

void CDlgNimbrelLib::OnMepAdvSearch(int enterpriseId, CString bigTypeName, const CString& smallTypeName,
                                    const CString& title, const CString& company, const CString& productModel)
{
    SEARCH_COND cond;
    cond.enterpriseId = enterpriseId;
    cond.bigTypeName = (LPCSTR)bigTypeName;
    cond.smallTypeName = (LPCSTR)smallTypeName;
    cond.title = (LPCSTR)title;
    cond.company = (LPCSTR)company;
    cond.productModel = (LPCSTR)productModel;
    RunAdvSearch(cond);
}

void CDlgNimbrelLib::OnRbrAdvSearch(int enterpriseId, CString bigTypeName, const CString& smallTypeName,
                                    const CString& componentCoding)
{
    SEARCH_COND cond;
    cond.enterpriseId = enterpriseId;
    cond.bigTypeName = (LPCSTR)bigTypeName;
    cond.smallTypeName = (LPCSTR)smallTypeName;
    // The coding travels in the title field, the same one that carries the keyword in OnSearch.
    cond.title = (LPCSTR)componentCoding;
    RunAdvSearch(cond);
}
