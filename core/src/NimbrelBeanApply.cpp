// The bean's apply, view and download, the view-data cache and applied names.
#include "NimbrelBean.h"
#include "NimbrelBeanRuns.h"

namespace {

// Atomic because a result may be discarded on the worker thread after a cancel or on the waiting
// thread after a failed attempt.
std::atomic<int> s_discardedDownloads{0};

// The summary file is the component file itself: same size and same MD5.
// Only then may one buffer serve both viewing and applying.
bool IsSelfSummarising(const CompInfo& comp) {
    const CompFileInfo& summary = comp.componentSummaryInfo;
    const CompFileInfo& file = comp.componentFileInfo;
    // The size test keeps two unfilled records, both with size 0 and equal MD5 texts, from passing
    // as the same file.
    return summary.size > 0 && summary.size == file.size && summary.md5 == file.md5;
}

}  // namespace

// The held buffer of a self-summarising component, when it is as long as
// the record says: a later answer may name the same key for other files, and
// the record's size is what the host is told.
char* CNimbrelBean::HeldBufferFor(const CompInfo& comp, int& size) {
    char* held = GetCachedViewData(GetCompKey(comp), &size);
    return held && size == comp.componentSummaryInfo.size ? held : nullptr;
}

// Frees the buffer of a download nobody took over. The runner's parameter block calls it on
// destruction unless the result was handed to the caller. Clearing the pointer makes a second call
// harmless, and only buffers really freed are counted.
void DeamonResultTraits<CNimbrelBean::Download_Result>::Discard(CNimbrelBean::Download_Result& r) {
    if (!r.data) return;
    delete[] r.data;
    r.data = nullptr;
    ++s_discardedDownloads;
}

int CNimbrelBean::DiscardedDownloads() { return s_discardedDownloads.load(); }

// Worker side of DownloadFile. The buffer is stored in the result only on success; from then on
// either the caller or Discard must free it.
int CNimbrelBean::get_Component_data(Download_Param* param, Download_Result* res,
                                     CString* errorText) {
    int expected = param->size;
    int received = 0;
    char* data = nullptr;
    int ok = CQuarnHttpFile::Download(param->urls, param->md5, expected, false, data, received,
                                      *errorText);
    if (ok) {
        res->data = data;
        res->size = received;
    }
    return ok;
}

// Downloads one file while the progress window waits. On true the caller owns result.data and must
// release it with delete[]; failure, cancel and a missing buffer all give false.
bool CNimbrelBean::DownloadFile(const CompFileInfo& file, Download_Result& result) {
    Download_Param param;
    param.urls = file.downloadURLList;
    param.size = file.size;
    param.md5 = file.md5.c_str();
    // The runner copies the caller's result into each attempt as its starting value. An old
    // pointer left here would be freed by Discard when the attempt fails.
    result = Download_Result();
    CProgressDeamonEx<Download_Param, Download_Result> runner;
    beanrun::Prepare(runner, 0);
    int ok = runner.ExecAsDeamon(&get_Component_data, &param, &result, "get_Component_data",
                                 "正在下载...", 1000, -1, 1);
    return ok && result.data;
}

// Passes the component to the host and returns the name the host gave it; empty means that it was
// not inserted or that there is no host. With a tip the extended call also carries the tip's types
// and title. The buffer is not freed here; that remains with the caller.
CString CNimbrelBean::HandOver(const CompInfo& comp, const LOCATE_COMP_ARG* tip, char* data,
                               int size) {
    if (!host) return CString();
    if (tip) {
        APPLY_EX_ARG arg;
        arg.bigTypeName = comp.bigTypeName;
        arg.smallTypeName = comp.smallTypeName;
        arg.data = data;
        arg.size = size;
        arg.tipBigTypeName = tip->bigTypeName;
        arg.tipSmallTypeName = tip->smallTypeName;
        arg.tipTitle = tip->title;
        return host->InsertComponentEx(&arg);
    }
    return host->InsertComponent(CString(comp.bigTypeName.c_str()),
                                 CString(comp.smallTypeName.c_str()), data, size);
}

bool CNimbrelBean::ApplyComponent(const CompInfo& comp, const LOCATE_COMP_ARG* tip) {
    std::string key = GetCompKey(comp);
    bool selfSummarising = IsSelfSummarising(comp);
    if (selfSummarising) {
        int size = 0;
        if (char* cachedData = HeldBufferFor(comp, size)) {
            CString name = HandOver(comp, tip, cachedData, size);
            if (!name.IsEmpty()) {
                appliedNames[key] = name;
                return true;
            }
        }
    }
    if (comp.componentFileInfo.downloadURLList.empty()) {
        NimbrelLog("[ERROR]: Apply Component URL LIST Empty, File Name:%s",
                                     comp.componentFileInfo.alias.c_str());
        return false;
    }
    Download_Result downloaded;
    if (!DownloadFile(comp.componentFileInfo, downloaded)) return false;
    CString name = HandOver(comp, tip, downloaded.data, downloaded.size);
    if (name.IsEmpty()) {
        NimbrelLog("[ERROR]: Apply component faild, return string is empty , component name : %s ！",
            comp.title.c_str());
        delete[] downloaded.data;
        return false;
    }
    appliedNames[key] = name;
    if (!selfSummarising || !CacheViewData(key, downloaded.data, downloaded.size))
        delete[] downloaded.data;
    return true;
}

bool CNimbrelBean::GetViewData(const CompInfo& comp, char*& data, bool& cached, int* size) {
    std::string key = GetCompKey(comp);
    bool selfSummarising = IsSelfSummarising(comp);
    if (selfSummarising) {
        int cachedSize = 0;
        if (char* cachedData = HeldBufferFor(comp, cachedSize)) {
            data = cachedData;
            cached = true;
            if (size) *size = cachedSize;
            return true;
        }
    }
    if (comp.componentSummaryInfo.downloadURLList.empty()) {
        NimbrelLog("[ERROR]: View Component URL LIST Empty, File Name:%s",
                                     comp.componentSummaryInfo.alias.c_str());
        return false;
    }
    Download_Result downloaded;
    if (!DownloadFile(comp.componentSummaryInfo, downloaded)) return false;
    // The cache may refuse (the key arrived meanwhile); then the caller frees.
    cached = selfSummarising && CacheViewData(key, downloaded.data, downloaded.size);
    data = downloaded.data;
    if (size) *size = downloaded.size;
    return true;
}

// Returns true once the data was obtained, even when there is no host to preview it.
bool CNimbrelBean::ViewComponent(const CompInfo& comp) {
    char* data = nullptr;
    bool cached = false;
    int size = 0;
    if (!GetViewData(comp, data, cached, &size) || !data) return false;
    if (host) {
        host->PreviewComponent(CString(comp.bigTypeName.c_str()),
                               CString(comp.smallTypeName.c_str()), data, size);
    }
    // Freed only after the preview call has returned, and only when the cache did not keep the
    // buffer.
    if (!cached) delete[] data;
    return true;
}

// A component that was not applied, or whose name was forgotten, is passed to the host with an
// empty name.
bool CNimbrelBean::ShowAppliedInHost(const CompInfo& comp, int mode) {
    if (!host) return false;
    return host->ShowComponentProperty(CString(comp.bigTypeName.c_str()),
                                       CString(comp.smallTypeName.c_str()),
                                       GetAppliedName(GetCompKey(comp)), mode);
}

CString CNimbrelBean::GetAppliedName(const std::string& compKey) {
    auto it = appliedNames.find(compKey);
    return it == appliedNames.end() ? CString() : it->second;
}

void CNimbrelBean::ForgetAppliedName(const std::string& compKey) { appliedNames.erase(compKey); }

// Display text of a type for one product only; other products and a missing host give an empty
// text.
CString CNimbrelBean::GetTypeText(const CString& typeName) {
    if (CNetBase::GetProductId() != beanrun::kProductRbr || !host) return CString();
    CString text = host->GetTypeDisplayText(typeName);
    // Cuts at the last opening bracket, so "Pump (A) (12)" becomes "Pump (A) " with its trailing
    // space; text without a bracket is returned whole.
    int bracket = text.ReverseFind('(');
    if (bracket >= 0) text = text.Left(bracket);
    return text;
}

// Takes ownership of the buffer only when it returns true. A key already present is refused, which
// keeps the stored buffer and any pointer to it valid.
bool CNimbrelBean::CacheViewData(const std::string& compKey, char* data, int size) {
    if (viewDataCache.count(compKey)) return false;
    if (viewDataCache.size() > CACHE_LIMIT) {
        // The entry dropped is the first in the map's own order, not the oldest. Its buffer is
        // freed, so a pointer obtained from the cache must not be kept across a later insertion.
        auto first = viewDataCache.begin();
        delete[] first->second.data;
        viewDataCache.erase(first);
    }
    ViewData entry;
    entry.data = data;
    entry.size = size;
    viewDataCache[compKey] = entry;
    return true;
}

// Returns a borrowed pointer that stays valid until its entry is evicted or the caches are
// cleared. On a miss it returns null and leaves size unchanged.
char* CNimbrelBean::GetCachedViewData(const std::string& compKey, int* size) {
    auto it = viewDataCache.find(compKey);
    if (it == viewDataCache.end()) return nullptr;
    if (size) *size = it->second.size;
    return it->second.data;
}
