// How the library window and its edition's search bar know each other:
// the window drives the bar through INimbrelSearchUI, the bar reports the
// user's requests through INimbrelSearchNotify. UI thread only.
#pragma once
#include <afxwin.h>
#include <vector>
#include "CompRecords.h"

// The installation edition's advanced-search condition.
struct MEP_ADV_CONDITION {
    int enterpriseId = -1;  // -1: any
    CString bigTypeName;
    CString smallTypeName;
    CString title;
    CString company;
    CString productModel;
};

// The rebar edition's advanced-search condition.
struct RBR_ADV_CONDITION {
    int enterpriseId = -1;
    CString bigTypeName;
    CString smallTypeName;
    int foldIndex = 0;
    int endIndex = 0;
    int arcIndex = 0;
    CString componentCoding;
};

// What a bar hands out when the library window is parked; each bar reads
// and writes only the keyword and its own edition's part.
struct SEARCH_BAR_STATE {
    CString keyword;
    MEP_ADV_CONDITION mep;
    RBR_ADV_CONDITION rbr;
};

class INimbrelSearchUI {
public:
    virtual ~INimbrelSearchUI() {}
    virtual CWnd* GetWnd() = 0;
    virtual BOOL DestroyWnd() = 0;
    virtual void ShowBusy() = 0;
    virtual void HideBusy() = 0;
    virtual void SetSearchState(const SEARCH_BAR_STATE& state) = 0;
    virtual void GetSearchState(SEARCH_BAR_STATE& state) = 0;
    virtual void SetHelpLink(const CString& text, const CString& url) = 0;
    virtual void SetCodeHelpLink(const CString& text, const CString& url) { (void)text; (void)url; }
};

class INimbrelSearchNotify {
public:
    virtual void OnSearch(const CString& keyword) = 0;
    virtual void OnRefresh() = 0;
    virtual void GetMepCorpTree(std::vector<CorpInfo>& corps) = 0;
    virtual void OnMepAdvSearch(int enterpriseId, CString bigTypeName, const CString& smallTypeName,
                                const CString& title, const CString& company,
                                const CString& productModel) = 0;
    virtual void GetRbrCorpTree(std::vector<CorpInfo>& corps) = 0;
    virtual void OnRbrAdvSearch(int enterpriseId, CString bigTypeName, const CString& smallTypeName,
                                const CString& componentCoding) = 0;
};
