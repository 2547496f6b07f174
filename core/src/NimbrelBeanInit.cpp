// The bean's start data (library window and locate run) and the refresh.
#include <memory>
#include "NimbrelBean.h"
#include "NimbrelBeanRuns.h"
#include "SoapWorkGate.h"

namespace {

// Both texts carry the code of beanrun::kNotFound, but ChooseDefault is the only place that hands
// them out, and its failure ends the run. The path in RefreshFunc that turns this code into a
// success looks at the page search alone.
const char* const kTreeEmpty = "QNInfoTip::1005&&Common?&&NotFound&&企业构件分类为空！";
const char* const kNothingToShow = "QNInfoTip::1005&&Common?&&NotFound&&默认企业构件为空！";

// Fetches both help links; a missing one means there is no connection.
int FetchLinks(LINK_TEXTS& links, CString* errorText) {
    // Both links are requested before either result is checked, so a link that did arrive is
    // stored even when the other fails and the function returns 0.
    QNLinkInfo info1, info2;
    int ok1 = CNetBase::GetQNLinkInfo(1, 1, info1, 0);
    int ok2 = CNetBase::GetQNLinkInfo(2, 1, info2, 0);
    if (ok1) {
        links.link1Text = info1.linkText;
        links.link1Url = info1.linkUrl;
    }
    if (ok2) {
        links.link2Text = info2.linkText;
        links.link2Url = info2.linkUrl;
    }
    if (!ok1 || !ok2) {
        *errorText = "无法连接网络，请检查网络连接！";
        return 0;
    }
    return 1;
}

// Runs the edition's category query; the response's result is a heap vector.
int QueryCategories(const CString& majorName, std::vector<CorpInfo>& tree, CString* errorText) {
    CSoapWorkGate::Work work;
    CSoapCmdFactory* factory = CSoapCmdFactory::GetInstance();
    CString major(majorName);
    CSoapCommand* cmd = factory ? factory->CreateCmd(beanrun::CategoryKind(), &major) : nullptr;
    if (!cmd) return 0;
    CUserAction action(cmd);
    // Owned from here: the copy below may throw.
    std::unique_ptr<ACTION_RESPONSE> response(action.SyncAction());
    if (!response) return 0;
    std::unique_ptr<std::vector<CorpInfo>> found(static_cast<std::vector<CorpInfo>*>(response->result));
    int ok = response->success;
    if (ok) {
        if (found) tree = *found;
        else tree.clear();
    } else {
        *errorText = response->errorText;
    }
    return ok;
}

// The page search written out (start data at a tip, refresh): 1 success,
// 0 failure with the response's error text.
int SearchPage(int kind, const COMP_QUERY_PARAM& query, int& total, std::vector<CompInfo>& list,
               CString* errorText) {
    CSoapWorkGate::Work work;
    CSoapCmdFactory* factory = CSoapCmdFactory::GetInstance();
    COMP_QUERY_PARAM request(query);
    CSoapCommand* cmd = factory ? factory->CreateCmd(kind, &request) : nullptr;
    if (!cmd) return 0;
    CUserAction action(cmd);
    std::unique_ptr<ACTION_RESPONSE> response(action.SyncAction());
    if (!response) return 0;
    std::unique_ptr<SEARCH_COMP_RES> found(static_cast<SEARCH_COMP_RES*>(response->result));
    int ok = response->success;
    if (ok) {
        if (found) {
            total = found->total;
            list = found->compList;
        }
    } else {
        *errorText = response->errorText;
    }
    return ok;
}

bool IsHidden(const CStringArray& hidden, const std::string& name) {
    for (int i = 0; i < hidden.GetSize(); ++i) {
        if (name == (const char*)hidden[i]) return true;
    }
    return false;
}

// Drops the big types that the host hides; enterprises always stay.
void DropHiddenBigTypes(std::vector<CorpInfo>& tree, const CStringArray& hidden) {
    for (CorpInfo& corp : tree) {
        auto& types = corp.bigTypes;
        // The index moves on only when nothing was erased, because erase shifts the next type into
        // slot i. With A, B, C and A, B hidden, i stays 0 for both erasures and C is then tested
        // at 0 as well.
        for (size_t i = 0; i < types.size();) {
            if (IsHidden(hidden, types[i].typeName)) types.erase(types.begin() + (long long)i);
            else ++i;
        }
    }
}

// The first enterprise and big type that hold a small type with components.
bool DefaultSelection(const std::vector<CorpInfo>& tree, const CorpInfo*& corp,
                      const BigTypeInfo*& bigType) {
    for (const CorpInfo& c : tree) {
        for (const BigTypeInfo& b : c.bigTypes) {
            for (const SmallTypeInfo& s : b.smallTypes) {
                if (s.amount > 0) {
                    corp = &c;
                    bigType = &b;
                    return true;
                }
            }
        }
    }
    return false;
}

// Applies the default selection to `query`; false with the matching error text.
bool ChooseDefault(const std::vector<CorpInfo>& tree, COMP_QUERY_PARAM& query, bool wholeFilter,
                   CString* errorText) {
    const CorpInfo* corp = nullptr;
    const BigTypeInfo* bigType = nullptr;
    // An empty tree is tested first because DefaultSelection would also fail on it, and the user
    // would get the less exact text.
    if (tree.empty()) {
        *errorText = kTreeEmpty;
        return false;
    }
    if (!DefaultSelection(tree, corp, bigType)) {
        *errorText = kNothingToShow;
        return false;
    }
    query.enterpriseId = corp->enterpriseId;
    query.bigTypeName = bigType->typeName;
    if (wholeFilter) {
        query.smallTypeName.clear();
        query.title.clear();
        query.majorName.clear();
        query.company.clear();
        query.productModel.clear();
    }
    return true;
}

// Whether the refresh may keep the query's selection in the new tree.
bool SelectionStillThere(const std::vector<CorpInfo>& tree, const COMP_QUERY_PARAM& query) {
    const CorpInfo* corp = nullptr;
    for (const CorpInfo& c : tree) {
        if (c.enterpriseId == query.enterpriseId) {
            corp = &c;
            break;
        }
    }
    if (!corp) return false;
    // With no type named, the enterprise alone is the selection, and finding it is enough.
    if (query.bigTypeName.empty() && query.smallTypeName.empty()) return true;
    const BigTypeInfo* bigType = nullptr;
    for (const BigTypeInfo& b : corp->bigTypes) {
        if (b.typeName == query.bigTypeName) {
            bigType = &b;
            break;
        }
    }
    if (!bigType) return false;
    if (query.smallTypeName.empty()) return true;
    for (const SmallTypeInfo& s : bigType->smallTypes) {
        if (s.typeName == query.smallTypeName) return true;
    }
    return false;
}

// W1, W2 (start data only), W3, W4.
int LoadTree(GET_INITUI_ARG* arg, bool withLinks, LINK_TEXTS& links,
             std::vector<CorpInfo>& tree, CString* errorText) {
    CStringArray hidden(arg->hiddenBigTypes);
    // Links come first, so without them no category query is sent. Hidden types are dropped before
    // returning, which keeps DefaultSelection from picking one of them.
    if (withLinks && !FetchLinks(links, errorText)) return 0;
    if (!QueryCategories(arg->majorName, tree, errorText)) return 0;
    DropHiddenBigTypes(tree, hidden);
    return 1;
}

}  // namespace

void CNimbrelBean::LoadHiddenBigTypes() {
    hiddenBigTypes.RemoveAll();
    if (!host) return;
    HOST_STR_ARRAY* list = nullptr;
    host->GetHiddenBigTypes(&list);
    if (!list) return;
    for (int i = 0; i < list->count; ++i) hiddenBigTypes.Add(GetHostStrItem(list, i).c_str());
    // The host may have deleted the service inside its call: it is called no more.
    if (host) host->FreeHiddenBigTypes(&list);
}

// Resets the search and drops both caches before the run, and they stay that way if it fails. Only
// a successful run stores a new page and fills corps and links.
int CNimbrelBean::LoadStartData(std::vector<CorpInfo>& corps, LINK_TEXTS& links, bool atTip,
                                const LOCATE_COMP_ARG* tip) {
    CString major = host ? host->GetMajorName() : CString();
    searchArg.bigTypeName.clear();
    searchArg.smallTypeName.clear();
    searchArg.title.clear();
    searchArg.majorName = (const char*)major;
    searchArg.ascending = true;
    searchArg.page = 1;
    searchArg.pageSize = 20;
    searchArg.sortField.clear();
    // Start data is an advanced search; this is why the result below goes into advPageCache.
    advanced = 1;
    if (atTip && tip) {
        searchArg.enterpriseId = tip->enterpriseId;
        searchArg.bigTypeName = tip->bigTypeName;
        searchArg.smallTypeName = tip->smallTypeName;
        searchArg.title = tip->title;
    }
    advPageCache.clear();
    pageCache.clear();
    LoadHiddenBigTypes();

    // The run works from this block: the two run functions read neither the bean's members nor the
    // host, so whatever they need has to be copied in here.
    GET_INITUI_ARG arg;
    arg.searchArg = searchArg;
    arg.advanced = advanced;
    arg.majorName = host ? host->GetMajorName() : CString();
    arg.searchArg.majorName = (const char*)arg.majorName;
    arg.hiddenBigTypes.Copy(hiddenBigTypes);

    GetInitUIData_Result result;
    CProgressDeamonEx<GET_INITUI_ARG, GetInitUIData_Result> runner;
    beanrun::Prepare(runner, 0);
    int ok = atTip ? runner.ExecAsDeamon(&GetGuideInitDataFun, &arg, &result,
                                         "GetGuideInitDataFun", beanrun::kListWaitText, 1000, -1, 1)
                   : runner.ExecAsDeamon(&GetUIInitDataFun, &arg, &result, "GetUIInitDataFun",
                                         beanrun::kListWaitText, 1000, -1, 1);
    if (!ok) return 0;
    // The run may have chosen the enterprise and big type itself, so its query is adopted before
    // CachePage is called with it; otherwise the page would be filed under the selection from
    // before the run.
    searchArg = result.searchArg;
    CachePage(advPageCache, searchArg, result.total, result.compList);
    corps = result.corps;
    links = result.links;
    return ok;
}

int CNimbrelBean::GetInitUIData(std::vector<CorpInfo>& corps, LINK_TEXTS& links) {
    return LoadStartData(corps, links, false, nullptr);
}

int CNimbrelBean::GetGuideInitData(std::vector<CorpInfo>& corps, LINK_TEXTS& links,
                                   const LOCATE_COMP_ARG* tip) {
    return LoadStartData(corps, links, true, tip);
}

// Loads the tree, picks the default selection and fetches its page. The result is written only
// after every step has succeeded, so a failed attempt leaves it untouched.
int CNimbrelBean::GetUIInitDataFun(GET_INITUI_ARG* arg, GetInitUIData_Result* res,
                                   CString* errorText) {
    COMP_QUERY_PARAM query(arg->searchArg);
    int kind = beanrun::SearchKind(arg->advanced);
    LINK_TEXTS links;
    std::vector<CorpInfo> tree;
    if (!LoadTree(arg, true, links, tree, errorText)) return 0;
    // The other conditions were already cleared by LoadStartData, and the major name must survive,
    // hence no whole-filter reset.
    if (!ChooseDefault(tree, query, false, errorText)) return 0;
    SEARCH_COMP_RES page;
    if (!ExecSoapCommand(kind, &query, CString(), &page, errorText)) return 0;
    res->searchArg = query;
    res->corps = std::move(tree);
    res->total = page.total;
    res->compList = std::move(page.compList);
    res->links = links;
    return 1;
}

// Unlike GetUIInitDataFun, this makes no default selection: the tip's criteria are searched as
// they stand, even if the tree has no such type.
int CNimbrelBean::GetGuideInitDataFun(GET_INITUI_ARG* arg, GetInitUIData_Result* res,
                                      CString* errorText) {
    COMP_QUERY_PARAM query(arg->searchArg);
    int kind = beanrun::SearchKind(arg->advanced);
    LINK_TEXTS links;
    std::vector<CorpInfo> tree;
    if (!LoadTree(arg, true, links, tree, errorText)) return 0;
    int total = 0;
    std::vector<CompInfo> list;
    if (!SearchPage(kind, query, total, list, errorText)) return 0;
    res->searchArg = query;
    res->corps = std::move(tree);
    res->total = total;
    res->compList = std::move(list);
    res->links = links;
    return 1;
}

int CNimbrelBean::Refresh(const REFRESH_SELECTION& sel, REFRESH_RES& res) {
    GET_INITUI_ARG arg;
    // Only the condition part is taken from the caller; page, page size and sorting follow from
    // the bean's current search, and the major name is then replaced by the host's.
    static_cast<SEARCH_COND&>(arg.searchArg) = sel.cond;
    arg.searchArg.page = searchArg.page;
    arg.searchArg.pageSize = searchArg.pageSize;
    arg.searchArg.sortField = searchArg.sortField;
    arg.searchArg.ascending = searchArg.ascending;
    arg.advanced = sel.advanced;
    arg.majorName = host ? host->GetMajorName() : CString();
    arg.searchArg.majorName = (const char*)arg.majorName;
    arg.hiddenBigTypes.Copy(hiddenBigTypes);

    CProgressDeamonEx<GET_INITUI_ARG, REFRESH_RES> runner;
    beanrun::Prepare(runner, 1);
    int ok = runner.ExecAsDeamon(&RefreshFunc, &arg, &res, "RefreshFunc",
                                 "正在刷新Nimbrel库，请稍候...", 0, -1, 1);
    if (!ok) return 0;
    // The caches are dropped only after success, so a failed refresh leaves the pages, the mode
    // and the search as they were.
    advPageCache.clear();
    pageCache.clear();
    advanced = sel.advanced;
    searchArg = res.searchArg;
    // An empty list, which includes the not-found answer, is not cached. The mode was updated
    // above, so it picks the cache that fits the new search.
    if (!res.compList.empty())
        CachePage(advanced ? advPageCache : pageCache, searchArg, res.total, res.compList);
    return ok;
}

int CNimbrelBean::RefreshFunc(GET_INITUI_ARG* arg, REFRESH_RES* res, CString* errorText) {
    COMP_QUERY_PARAM query(arg->searchArg);
    int kind = beanrun::SearchKind(arg->advanced);
    LINK_TEXTS unused;
    std::vector<CorpInfo> tree;
    if (!LoadTree(arg, false, unused, tree, errorText)) return 0;
    // The tree may have changed since the selection was made. Only an advanced search for a
    // particular enterprise is checked; with the id -1 or in simple mode the query runs unchanged.
    if (arg->advanced && query.enterpriseId != -1 && !SelectionStillThere(tree, query)) {
        if (!ChooseDefault(tree, query, true, errorText)) return 0;
    }
    if (!SearchPage(kind, query, res->total, res->compList, errorText)) {
        // Not found counts as success here: the caller still gets the new tree, together with an
        // empty list and the message. Any other code fails the refresh.
        CQuarnException ex(*errorText, 0);
        if (ex.GetErrorCode() != beanrun::kNotFound) return 0;
        res->message = ex.GetErrorMsg();
        res->compList.clear();
    }
    // This may differ from the query passed in, as ChooseDefault can have replaced the selection;
    // Refresh takes it over as the current search.
    res->searchArg = query;
    res->corps = std::move(tree);
    return 1;
}
