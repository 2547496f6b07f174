// The component bean: the library's working context. It keeps the current
// condition, the page caches, the applied names and the view-data cache, and
// runs every server request and download through the task runner.
// Everything here is used on the host's user-interface thread only; workers
// get their own copies and write only their run's result record.
#pragma once
#include <afx.h>
#include <deque>
#include <map>
#include <string>
#include <vector>
#include "CompList.h"
#include "CompRecords.h"
#include "NimbrelService.h"
#include "ProgressDeamonEx.h"

// One cached page: the request and what the server answered for it. The
// records are shared with the results answered from it.
struct PAGE_CACHE_ENTRY {
    COMP_QUERY_PARAM searchArg;
    int total = 0;
    CompList compList;
};

struct SEARCH_COMPLIST_ARG {
    COMP_QUERY_PARAM searchArg;
    int advanced = 0;
};

// Result of a list query; the library window owns it and starts it empty.
struct SEARCH_RESULT {
    int status = 0;    // 1: the run failed or was cancelled
    CString message;   // the server's not-found text
    int total = 0;
    CompList compList;  // a cached page's records, shared until changed
};

struct LINK_TEXTS {
    CString link1Text;
    CString link1Url;
    CString link2Text;
    CString link2Url;
};

// Argument of the start-data and refresh workers. Every copy carries its own
// list of hidden names, so a worker whose wait was cancelled still reads
// valid names.
struct GET_INITUI_ARG {
    COMP_QUERY_PARAM searchArg;
    int advanced = 0;
    CString majorName;
    CStringArray hiddenBigTypes;
};

struct REFRESH_SELECTION {
    SEARCH_COND cond;
    int advanced = 0;
};

struct REFRESH_RES {
    COMP_QUERY_PARAM searchArg;
    std::vector<CorpInfo> corps;
    int total = 0;
    std::vector<CompInfo> compList;
    CString message;
};

class CNimbrelBean {
public:
    struct GetInitUIData_Result {
        COMP_QUERY_PARAM searchArg;
        std::vector<CorpInfo> corps;
        int total = 0;
        std::vector<CompInfo> compList;
        LINK_TEXTS links;
    };

    struct Download_Param {
        std::vector<std::string> urls;
        int size = 0;
        CString md5;
    };

    // The downloaded bytes with their count; null until a download succeeded.
    struct Download_Result {
        char* data = nullptr;
        int size = 0;
    };

    // A cached buffer keeps its length with it.
    struct ViewData {
        char* data = nullptr;
        int size = 0;
    };

    enum { CACHE_LIMIT = 50 };

    COMP_QUERY_PARAM searchArg;
    int advanced = 1;
    INimbrelCallback* host = nullptr;
    std::map<std::string, CString> appliedNames;
    std::deque<PAGE_CACHE_ENTRY> advPageCache;
    std::deque<PAGE_CACHE_ENTRY> pageCache;
    std::map<std::string, ViewData> viewDataCache;
    CStringArray hiddenBigTypes;

    explicit CNimbrelBean(INimbrelCallback* host);
    virtual ~CNimbrelBean();
    CNimbrelBean(const CNimbrelBean&) = delete;
    CNimbrelBean& operator=(const CNimbrelBean&) = delete;

    // Queries and page caches.
    void SearchCompList(const COMP_QUERY_PARAM& query, SEARCH_RESULT& result);
    void QueryCurrentPage(SEARCH_RESULT& result);
    void Sort(const CString& sortField, bool ascending, SEARCH_RESULT& result);
    bool FindCachedPage(const std::deque<PAGE_CACHE_ENTRY>& cache, const COMP_QUERY_PARAM& query,
                        SEARCH_RESULT& result);
    bool HasCachedPage(const std::deque<PAGE_CACHE_ENTRY>& cache, const COMP_QUERY_PARAM& query);
    void CachePage(std::deque<PAGE_CACHE_ENTRY>& cache, const COMP_QUERY_PARAM& query, int total,
                   const CompList& compList);
    void ClearCaches();
    SEARCH_COND GetSearchCond();
    COMP_QUERY_PARAM GetSearchArg();

    // Start data and refresh.
    int GetInitUIData(std::vector<CorpInfo>& corps, LINK_TEXTS& links);
    int GetGuideInitData(std::vector<CorpInfo>& corps, LINK_TEXTS& links,
                         const LOCATE_COMP_ARG* tip);
    int Refresh(const REFRESH_SELECTION& sel, REFRESH_RES& res);

    // Apply, view and download.
    bool ApplyComponent(const CompInfo& comp, const LOCATE_COMP_ARG* tip);
    // `size` (optional) receives the number of bytes in `data`.
    bool GetViewData(const CompInfo& comp, char*& data, bool& cached, int* size = nullptr);
    bool ViewComponent(const CompInfo& comp);
    bool ShowAppliedInHost(const CompInfo& comp, int mode);
    CString GetAppliedName(const std::string& compKey);
    void ForgetAppliedName(const std::string& compKey);
    CString GetTypeText(const CString& typeName);
    // True when stored (the cache now owns `data`); false when the key was
    // present, and the caller still owns `data`.
    bool CacheViewData(const std::string& compKey, char* data, int size);
    char* GetCachedViewData(const std::string& compKey, int* size = nullptr);

    // Workers, run on a worker thread by the task runner.
    static int SearchCompListFun(SEARCH_COMPLIST_ARG* arg, SEARCH_RESULT* res, CString* errorText);
    static int GetUIInitDataFun(GET_INITUI_ARG* arg, GetInitUIData_Result* res, CString* errorText);
    static int GetGuideInitDataFun(GET_INITUI_ARG* arg, GetInitUIData_Result* res,
                                   CString* errorText);
    static int RefreshFunc(GET_INITUI_ARG* arg, REFRESH_RES* res, CString* errorText);
    static int get_Component_data(Download_Param* param, Download_Result* res, CString* errorText);

    // Number of downloaded buffers that workers freed because their wait had
    // been cancelled (for diagnostics and tests).
    static int DiscardedDownloads();

private:
    void LoadHiddenBigTypes();
    int LoadStartData(std::vector<CorpInfo>& corps, LINK_TEXTS& links, bool atTip,
                      const LOCATE_COMP_ARG* tip);
    bool DownloadFile(const CompFileInfo& file, Download_Result& result);
    char* HeldBufferFor(const CompInfo& comp, int& size);
    CString HandOver(const CompInfo& comp, const LOCATE_COMP_ARG* tip, char* data, int size);
};

// A buffer that a cancelled download left behind is freed by its worker.
template <>
struct DeamonResultTraits<CNimbrelBean::Download_Result> {
    static void Discard(CNimbrelBean::Download_Result& r);
};
