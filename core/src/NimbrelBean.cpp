// The bean's state, page caches and list queries.
#include "NimbrelBean.h"
#include "NimbrelBeanRuns.h"

namespace beanrun {

// Picks the command from the running product and the search mode; 0 means that the product has no
// search command.
int SearchKind(int advanced) {
    switch (CNetBase::GetProductId()) {
    case kProductRbr: return advanced ? CMD_RBR_ADV_SEARCH : CMD_RBR_SEARCH;
    case kProductMep: return advanced ? CMD_MEP_ADV_SEARCH : CMD_MEP_SEARCH;
    default: return 0;
    }
}

int CategoryKind() {
    switch (CNetBase::GetProductId()) {
    case kProductRbr: return CMD_RBR_QUERY_BIG_TYPE;
    case kProductMep: return CMD_MEP_QUERY_BIG_TYPE;
    default: return 0;
    }
}

}  // namespace beanrun

CNimbrelBean::CNimbrelBean(INimbrelCallback* hostCallback) : host(hostCallback) {
    searchArg.enterpriseId = -1;
    searchArg.page = 0;
    searchArg.pageSize = 20;
    searchArg.ascending = true;
}

CNimbrelBean::~CNimbrelBean() { ClearCaches(); }

// On a hit only the total and the list are written; the result's status and message keep what the
// caller had there. On a miss the result is untouched.
bool CNimbrelBean::FindCachedPage(const std::deque<PAGE_CACHE_ENTRY>& cache,
                                  const COMP_QUERY_PARAM& query, SEARCH_RESULT& result) {
    for (const PAGE_CACHE_ENTRY& entry : cache) {
        if (entry.searchArg == query) {
            result.total = entry.total;
            result.compList = entry.compList;
            return true;
        }
    }
    return false;
}

bool CNimbrelBean::HasCachedPage(const std::deque<PAGE_CACHE_ENTRY>& cache,
                                 const COMP_QUERY_PARAM& query) {
    for (const PAGE_CACHE_ENTRY& entry : cache) {
        if (entry.searchArg == query) return true;
    }
    return false;
}

void CNimbrelBean::CachePage(std::deque<PAGE_CACHE_ENTRY>& cache, const COMP_QUERY_PARAM& query,
                             int total, const CompList& compList) {
    if (HasCachedPage(cache, query)) return;
    if (cache.size() > CACHE_LIMIT) cache.pop_back();
    PAGE_CACHE_ENTRY entry;
    entry.searchArg = query;
    entry.total = total;
    entry.compList = compList;
    cache.push_front(std::move(entry));
}

void CNimbrelBean::ClearCaches() {
    advPageCache.clear();
    pageCache.clear();
    // The cache owns these raw buffers, so they must be freed before the map is cleared. Pointers
    // handed out earlier by GetCachedViewData are invalid from here on.
    for (auto& item : viewDataCache) delete[] item.second.data;
    viewDataCache.clear();
}

// Copies the filters only; paging and sort order stay out of the returned condition.
SEARCH_COND CNimbrelBean::GetSearchCond() {
    SEARCH_COND cond;
    cond.enterpriseId = searchArg.enterpriseId;
    cond.bigTypeName = searchArg.bigTypeName;
    cond.smallTypeName = searchArg.smallTypeName;
    cond.title = searchArg.title;
    cond.majorName = searchArg.majorName;
    cond.company = searchArg.company;
    cond.productModel = searchArg.productModel;
    return cond;
}

COMP_QUERY_PARAM CNimbrelBean::GetSearchArg() { return searchArg; }

// Runs the search on a worker thread and waits for it. Three outcomes reach the caller: status 1
// after a failure or cancel, a message when the server found nothing, or a page that is also
// cached.
void CNimbrelBean::SearchCompList(const COMP_QUERY_PARAM& query, SEARCH_RESULT& result) {
    SEARCH_COMPLIST_ARG arg;
    arg.searchArg = query;
    // Passed along in the argument so that the worker does not have to read the bean.
    arg.advanced = advanced;
    CProgressDeamonEx<SEARCH_COMPLIST_ARG, SEARCH_RESULT> runner;
    beanrun::Prepare(runner, 1);
    int ok = runner.ExecAsDeamon(&SearchCompListFun, &arg, &result, "SearchCompListFun",
                                 beanrun::kListWaitText, 1000, -1, 1);
    if (!ok) {
        result.status = 1;
        return;
    }
    // A "not found" answer is not cached, so the same request asks the server again next time.
    if (!result.message.IsEmpty()) return;
    // Plain and advanced searches have separate caches because the compared request does not
    // contain the mode.
    CachePage(advanced ? advPageCache : pageCache, query, result.total, result.compList);
}

// Worker side of SearchCompList. It uses only its own argument and result blocks, which stay valid
// after a cancel because the runner leaves them to the worker.
int CNimbrelBean::SearchCompListFun(SEARCH_COMPLIST_ARG* arg, SEARCH_RESULT* res,
                                    CString* errorText) {
    COMP_QUERY_PARAM query(arg->searchArg);
    int kind = beanrun::SearchKind(arg->advanced);
    SEARCH_COMP_RES page;
    if (ExecSoapCommand(kind, &query, CString(), &page, errorText)) {
        res->total = page.total;
        res->compList = std::move(page.compList);
        return 1;
    }
    CQuarnException ex(*errorText, 0);
    // Reported as success with a message, because a 0 would send the runner into its failure
    // handling, which may retry or show an error.
    if (ex.GetErrorCode() == beanrun::kNotFound) {
        res->message = ex.GetErrorMsg();
        return 1;
    }
    return 0;
}

// Serves the request held in searchArg from the cache of the current mode, or else from the
// server.
void CNimbrelBean::QueryCurrentPage(SEARCH_RESULT& result) {
    // Refreshed before the lookup because the major name is part of the cache key; a page fetched
    // under another major must not match.
    searchArg.majorName = host ? std::string((const char*)host->GetMajorName()) : std::string();
    // A sorted plain search covers all types: the filters are cleared in the stored request
    // itself, so they stay cleared for later queries too.
    if (!advanced && !searchArg.sortField.empty()) {
        searchArg.bigTypeName.clear();
        searchArg.smallTypeName.clear();
    }
    // A cached page with a total of 0 does not count as a hit and is requested again.
    if (FindCachedPage(advanced ? advPageCache : pageCache, searchArg, result) && result.total > 0)
        return;
    SearchCompList(searchArg, result);
}

void CNimbrelBean::Sort(const CString& sortField, bool ascending, SEARCH_RESULT& result) {
    // A new order changes what each page holds, so a user on page 4 starts again at page 1.
    searchArg.page = 1;
    searchArg.sortField = (const char*)sortField;
    searchArg.ascending = ascending;
    QueryCurrentPage(result);
}
