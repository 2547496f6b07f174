// Library window: the category tree (enterprises, big types, small types).
#include "DlgNimbrelLib.h"
#include "NimbrelLibRules.h"
#include "QnCompTree.h"
#include "QnComponentList.h"

namespace {

// The helpers here work on the raw window handle. TVGN_ROOT and TVGN_CARET need no starting item,
// so null is passed for them, and a null reply is what ends the sibling and parent walks further
// down.
HTREEITEM NextItem(HWND tree, HTREEITEM item, UINT code)
{
    return (HTREEITEM)::SendMessageA(tree, TVM_GETNEXTITEM, code, (LPARAM)item);
}

HTREEITEM FirstRoot(HWND tree) { return NextItem(tree, nullptr, TVGN_ROOT); }
HTREEITEM FirstChild(HWND tree, HTREEITEM item) { return NextItem(tree, item, TVGN_CHILD); }
HTREEITEM NextSibling(HWND tree, HTREEITEM item) { return NextItem(tree, item, TVGN_NEXT); }
HTREEITEM Selected(HWND tree) { return NextItem(tree, nullptr, TVGN_CARET); }

void Expand(HWND tree, HTREEITEM item, UINT code) { ::SendMessageA(tree, TVM_EXPAND, code, (LPARAM)item); }
void Select(HWND tree, HTREEITEM item) { ::SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, (LPARAM)item); }

// The reply can carry state bits besides the one asked for, so it is masked again before the test.
bool IsExpanded(HWND tree, HTREEITEM item)
{
    return (::SendMessageA(tree, TVM_GETITEMSTATE, (WPARAM)item, TVIS_EXPANDED) & TVIS_EXPANDED) != 0;
}

// Builds the shown text only: coding "01" and name "Beam" give "01.Beam", and an empty coding
// leaves "Beam". SetNode stores the bare name instead, so name lookups and keys must not be given
// this text.
CString SmallTypeText(const SmallTypeInfo& st)
{
    CString text;
    if (!st.typeCoding.empty())
        text.Format("%s.%s", st.typeCoding.c_str(), st.typeName.c_str());
    else
        text = st.typeName.c_str();
    return text;
}

// Only small types carry a stored amount. The counts of the two upper levels are sums taken when
// the nodes are inserted, so amounts of 3 and 4 give the big type 7, and a big type without small
// types gets 0.
int SumBigType(const BigTypeInfo& bt)
{
    int n = 0;
    for (const SmallTypeInfo& st : bt.smallTypes)
        n += st.amount;
    return n;
}

const UINT kFontSize = 12;
const DWORD kTextColour = 0x444444;

} // namespace

// Gives null for a missing tree, a null item or an item of another class, so callers can pass the
// current selection unchecked and test just the result.
static CQnCompTreeNode* NodeOf(CQnCompTree* tree, HTREEITEM item)
{
    if (!tree || !item)
        return nullptr;
    return dynamic_cast<CQnCompTreeNode*>(tree->GetQnItem(item));
}

// Levels are 1 for an enterprise, 2 for a big type and 3 for a small type. parentName is the name
// one level up and is empty for an enterprise. Search conditions, keys and path lookups read these
// fields back, so the three levels must be filled in the same way.
static void SetNode(CQnCompTree* tree, HTREEITEM item, int level, const std::string& name,
                    const std::string& parentName, int enterpriseId)
{
    if (CQnCompTreeNode* node = NodeOf(tree, item)) {
        node->level = level;
        node->name = name.c_str();
        node->parentName = parentName.c_str();
        node->enterpriseId = enterpriseId;
    }
}

int CDlgNimbrelLib::CountCorpComponents(const CorpInfo& corp)
{
    int n = 0;
    for (const BigTypeInfo& bt : corp.bigTypes)
        n += SumBigType(bt);
    return n;
}

// Identifies a node by its stored fields and not by its handle, because handles die when the tree
// is emptied while the key still finds the rebuilt node. The result is empty when the item has no
// node.
CString CDlgNimbrelLib::NodeKeyOf(HTREEITEM item)
{
    CQnCompTreeNode* node = NodeOf(tree, item);
    if (!node)
        return CString();
    return MakeTreeNodeKey(node->enterpriseId, (LPCSTR)node->parentName, (LPCSTR)node->name).c_str();
}

// Inserts one enterprise with its big and small types. With restore set,
// the parked selection and expansion are put back while inserting.
HTREEITEM CDlgNimbrelLib::InsertCategoryNodes(const CorpInfo& corp, bool restore)
{
    HWND h = tree->GetSafeHwnd();
    HTREEITEM root = tree->InsertItem(corp.enterpriseName.c_str(), CountCorpComponents(corp), TVI_ROOT, TVI_LAST,
                                      kFontSize, kTextColour, FW_BOLD);
    SetNode(tree, root, 1, corp.enterpriseName, std::string(), corp.enterpriseId);
    for (const BigTypeInfo& bt : corp.bigTypes) {
        HTREEITEM big = tree->InsertItem(bt.typeName.c_str(), SumBigType(bt), root, TVI_LAST, kFontSize,
                                         kTextColour, FW_NORMAL);
        SetNode(tree, big, 2, bt.typeName, corp.enterpriseName, corp.enterpriseId);
        for (const SmallTypeInfo& st : bt.smallTypes) {
            HTREEITEM small = tree->InsertItem(SmallTypeText(st), st.amount, big, TVI_LAST, kFontSize,
                                               kTextColour, FW_NORMAL);
            SetNode(tree, small, 3, st.typeName, bt.typeName, corp.enterpriseId);
            // Small types are leaves, so only the selection is put back for them, not an
            // expansion.
            if (restore && NodeKeyOf(small) == savedTreeSelKey)
                Select(h, small);
        }
        // This has to follow the loop over the small types: the tree control does not expand an
        // item that has no children yet. The enterprise below waits for its big types for the same
        // reason.
        if (restore) {
            CString key = NodeKeyOf(big);
            if (key == savedTreeSelKey)
                Select(h, big);
            // A node whose key was not saved is left as it was inserted.
            auto it = treeExpandState.find((LPCSTR)key);
            if (it != treeExpandState.end() && it->second)
                Expand(h, big, TVE_EXPAND);
        }
    }
    if (restore) {
        CString key = NodeKeyOf(root);
        if (key == savedTreeSelKey)
            Select(h, root);
        auto it = treeExpandState.find((LPCSTR)key);
        if (it != treeExpandState.end() && it->second)
            Expand(h, root, TVE_EXPAND);
    }
    return root;
}

// Rebuilds the tree, then points it at the bean's current search condition: the enterprise by id,
// its big type by name. The small type is not looked for. Without a matching enterprise nothing is
// expanded, and if only the big type is missing, the enterprise is opened but no node is selected
// here.
void CDlgNimbrelLib::FillCategoryTree(const std::vector<CorpInfo>& corpList)
{
    if (!tree)
        return;
    // The list may be our own member: keep a copy while the tree is rebuilt.
    std::vector<CorpInfo> data = corpList;
    tree->DeleteAllItems();
    for (const CorpInfo& corp : data)
        InsertCategoryNodes(corp, false);

    HWND h = tree->GetSafeHwnd();
    COMP_QUERY_PARAM cond = bean->GetSearchArg();
    HTREEITEM root = FirstRoot(h);
    while (root) {
        CQnCompTreeNode* node = NodeOf(tree, root);
        if (node && node->enterpriseId == cond.enterpriseId)
            break;
        root = NextSibling(h, root);
    }
    if (!root)
        return;
    Expand(h, root, TVE_EXPAND);
    for (HTREEITEM big = FirstChild(h, root); big; big = NextSibling(h, big)) {
        CQnCompTreeNode* node = NodeOf(tree, big);
        if (node && std::string((LPCSTR)node->name) == cond.bigTypeName) {
            Select(h, big);
            return;
        }
    }
}

// The output is reset first, so a missing tree or selection yields a default condition. An
// enterprise sets only the id. A small type needs both names, and takes the big type from
// parentName without walking up the tree.
void CDlgNimbrelLib::GetSelectedNodeCond(SEARCH_COND& out)
{
    out = SEARCH_COND();
    if (!tree)
        return;
    CQnCompTreeNode* node = NodeOf(tree, Selected(tree->GetSafeHwnd()));
    if (!node)
        return;
    out.enterpriseId = node->enterpriseId;
    if (node->level == 2) {
        out.bigTypeName = (LPCSTR)node->name;
    } else if (node->level == 3) {
        out.bigTypeName = (LPCSTR)node->parentName;
        out.smallTypeName = (LPCSTR)node->name;
    }
}

void CDlgNimbrelLib::OnTreeSelChanged(HTREEITEM, HTREEITEM, CQnTreeCtrl*)
{
    OnTreeSelChanged();
}

BOOL CDlgNimbrelLib::AllowTreeAction(int, HTREEITEM, CQnTreeCtrl*)
{
    return TRUE;
}

// Turns the selected node into a fresh first-page search: hint text, search argument, cached or
// new result, list, and last the node's count. The count comes last because the total of the
// result is what corrects it.
void CDlgNimbrelLib::OnTreeSelChanged()
{
    if (!tree)
        return;
    SEARCH_COND cond;
    GetSelectedNodeCond(cond);
    CQnCompTreeNode* node = NodeOf(tree, Selected(tree->GetSafeHwnd()));

    if (node && (node->level == 2 || node->level == 3)) {
        CString bigType = node->level == 2 ? node->name : node->parentName;
        CString text = bean->GetTypeText(bigType);
        if (GetHintText() != text)
            SetHintText(text);
    } else if (!GetHintText().IsEmpty()) {
        SetHintText(CString());
    }

    bean->advanced = 1;
    // Replaces the whole condition part, so names left over from a deeper selection are cleared
    // when an enterprise is chosen. The paging and sorting fields are set after it.
    static_cast<SEARCH_COND&>(bean->searchArg) = cond;
    bean->searchArg.page = 1;
    bean->searchArg.sortField.clear();
    bean->searchArg.ascending = true;
    // Without a host the previous majorName stays in the argument.
    if (bean->host)
        bean->searchArg.majorName = (LPCSTR)bean->host->GetMajorName();

    SEARCH_RESULT result;
    // A cached page counts only if its total is above zero; an empty one is asked for again.
    if (!bean->FindCachedPage(bean->advPageCache, bean->searchArg, result) || result.total <= 0)
        bean->SearchCompList(bean->searchArg, result);
    // The window or the list may be gone by the time the query returns, so both are checked before
    // the result is shown.
    if (result.status != 0 || !::IsWindow(GetSafeHwnd()) || !list)
        return;

    // Clears the sort column of the list to agree with the sortField emptied above.
    list->SetSortColumn(-1, 1, 0);
    ShowQueryResult(result);
    CorrectNodeCount(result.total);
}

// Brings the selected node's count in line with the total a search found, and shifts its ancestors
// by the same difference. With 10 shown and 12 found, the node and each node above it gain 2. A
// total below 1 changes nothing, so a failed or empty search cannot wipe a count.
void CDlgNimbrelLib::CorrectNodeCount(int total)
{
    if (!bean->advanced || total < 1 || !tree)
        return;
    HWND h = tree->GetSafeHwnd();
    HTREEITEM item = Selected(h);
    CQnCompTreeNode* node = NodeOf(tree, item);
    if (!node)
        return;
    int delta = total - node->number;
    if (delta == 0)
        return;
    for (HTREEITEM up = NextItem(h, item, TVGN_PARENT); up; up = NextItem(h, up, TVGN_PARENT)) {
        if (CQnCompTreeNode* parent = NodeOf(tree, up)) {
            parent->number += delta;
            tree->RedarwItem(up, TRUE);
        }
    }
    node->number += delta;
    tree->RedarwItem(item, TRUE);
    // The amounts in corps exist only for small types, so just a level 3 correction is carried
    // over to them; a later rebuild from corps then sums up the new figure.
    if (node->level == 3)
        CorrectCategoryAmount(node->enterpriseId, node->parentName, node->name, delta);
}

// All three parts of the path are compared, since the same type name may occur under another
// parent. The first match is changed and ends the search; FALSE means that no amount was touched.
BOOL CDlgNimbrelLib::CorrectCategoryAmount(int enterpriseId, const CString& bigTypeName,
                                           const CString& smallTypeName, int delta)
{
    for (CorpInfo& corp : corps) {
        if (corp.enterpriseId != enterpriseId)
            continue;
        for (BigTypeInfo& bt : corp.bigTypes) {
            if (bt.typeName != (LPCSTR)bigTypeName)
                continue;
            for (SmallTypeInfo& st : bt.smallTypes) {
                if (st.typeName == (LPCSTR)smallTypeName) {
                    st.amount += delta;
                    return TRUE;
                }
            }
        }
    }
    return FALSE;
}

// Children are collapsed before their parent. Collapsing only the enterprise would hide its big
// types but keep them expanded, and they would show open again the next time.
void CDlgNimbrelLib::CollapseAllNodes()
{
    if (!tree)
        return;
    HWND h = tree->GetSafeHwnd();
    for (HTREEITEM root = FirstRoot(h); root; root = NextSibling(h, root)) {
        for (HTREEITEM child = FirstChild(h, root); child; child = NextSibling(h, child))
            Expand(h, child, TVE_COLLAPSE);
        Expand(h, root, TVE_COLLAPSE);
    }
}

// Looks at direct children only and compares the stored name, not the shown text with its coding.
static HTREEITEM FindChildNamed(CQnCompTree* tree, HTREEITEM parent, const CString& name)
{
    HWND h = tree->GetSafeHwnd();
    for (HTREEITEM child = FirstChild(h, parent); child; child = NextSibling(h, child)) {
        CQnCompTreeNode* node = NodeOf(tree, child);
        if (node && node->name == name)
            return child;
    }
    return nullptr;
}

// Selects an enterprise, big type or small type, depending on which names are empty. The quick
// path leaves the other branches as they are. Whenever it does not reach its target, the full
// search below collapses everything and starts again from the roots.
void CDlgNimbrelLib::SelectTreePath(int enterpriseId, const CString& bigTypeName, const CString& smallTypeName)
{
    if (!tree)
        return;
    HWND h = tree->GetSafeHwnd();
    // Quick path: within the enterprise of the current selection.
    if (HTREEITEM sel = Selected(h)) {
        // A null answer means that the selection is taken to be the enterprise itself.
        HTREEITEM top = tree->GetTopParentItem(sel);
        if (!top)
            top = sel;
        CQnCompTreeNode* node = NodeOf(tree, top);
        if (node && node->enterpriseId == enterpriseId) {
            if (bigTypeName.IsEmpty() && smallTypeName.IsEmpty()) {
                Select(h, top);
                return;
            }
            if (HTREEITEM big = FindChildNamed(tree, top, bigTypeName)) {
                if (smallTypeName.IsEmpty()) {
                    Select(h, big);
                    return;
                }
                if (!IsExpanded(h, big))
                    Expand(h, big, TVE_EXPAND);
                if (HTREEITEM small = FindChildNamed(tree, big, smallTypeName)) {
                    Select(h, small);
                    return;
                }
            }
        }
    }

    CollapseAllNodes();
    HTREEITEM root = FirstRoot(h);
    for (; root; root = NextSibling(h, root)) {
        CQnCompTreeNode* node = NodeOf(tree, root);
        if (node && node->enterpriseId == enterpriseId)
            break;
    }
    if (!root)
        return;
    Expand(h, root, TVE_EXPAND);
    if (bigTypeName.IsEmpty() && smallTypeName.IsEmpty()) {
        Select(h, root);
        return;
    }
    // If a name is not found from here on, the nodes opened so far stay open and no new selection
    // is made.
    HTREEITEM big = FindChildNamed(tree, root, bigTypeName);
    if (!big)
        return;
    Expand(h, big, TVE_EXPAND);
    if (smallTypeName.IsEmpty()) {
        Select(h, big);
        return;
    }
    if (HTREEITEM small = FindChildNamed(tree, big, smallTypeName))
        Select(h, small);
}

void CDlgNimbrelLib::ClearTreeSelection()
{
    if (!tree)
        return;
    HWND h = tree->GetSafeHwnd();
    CollapseAllNodes();
    // Read after the collapse, which can move the selection from a hidden child to its parent. The
    // highlight is taken off this item before the caret is cleared.
    if (HTREEITEM sel = Selected(h)) {
        TVITEMA item = {};
        item.mask = TVIF_STATE;
        item.hItem = sel;
        item.stateMask = TVIS_SELECTED;
        item.state = 0;
        ::SendMessageA(h, TVM_SETITEMA, 0, (LPARAM)&item);
    }
    Select(h, nullptr);
}

// Records selection, expansion and scroll position under keys that outlive the items. It must run
// while the tree window still exists, as ParkWindow does before it ends the run. Collapsed nodes
// are recorded too, with 0, and small types are left out as leaves.
void CDlgNimbrelLib::SaveTreeState()
{
    treeExpandState.clear();
    savedTreeSelKey.Empty();
    if (!tree)
        return;
    HWND h = tree->GetSafeHwnd();
    savedTreeScroll = ::GetScrollPos(h, SB_VERT);
    if (HTREEITEM sel = Selected(h))
        savedTreeSelKey = NodeKeyOf(sel);
    for (HTREEITEM root = FirstRoot(h); root; root = NextSibling(h, root)) {
        CString key = NodeKeyOf(root);
        if (!key.IsEmpty())
            treeExpandState.insert({(LPCSTR)key, IsExpanded(h, root) ? TVIS_EXPANDED : 0});
        for (HTREEITEM big = FirstChild(h, root); big; big = NextSibling(h, big)) {
            CString bigKey = NodeKeyOf(big);
            if (!bigKey.IsEmpty())
                treeExpandState.insert({(LPCSTR)bigKey, IsExpanded(h, big) ? TVIS_EXPANDED : 0});
        }
    }
}

void CDlgNimbrelLib::RestoreTreeState(const std::vector<CorpInfo>& corpList)
{
    if (!tree)
        return;
    // RestoreParkedState passes corps itself, the member that count corrections write to, so the
    // rebuild works from a copy.
    std::vector<CorpInfo> data = corpList;
    tree->DeleteAllItems();
    for (const CorpInfo& corp : data)
        InsertCategoryNodes(corp, true);
    // SetScrollPos would move only the thumb; the tree scrolls on WM_VSCROLL.
    ::SendMessageA(tree->GetSafeHwnd(), WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, savedTreeScroll), 0);
}
