// The installation edition's search bar: keyword box, 查询, 高级查询, 刷新
// (or the busy animation in its place) and one help link.
#pragma once
#include <QuarnSkin.h>
#include "NimbrelSearchUI.h"
#include "NimbrelUiApi.h"

class CDlgMepSearch : public CDialog, public INimbrelSearchUI {
    DECLARE_DYNAMIC(CDlgMepSearch)
public:
    explicit CDlgMepSearch(INimbrelSearchNotify* notify);
    ~CDlgMepSearch() override;

    // INimbrelSearchUI.
    CWnd* GetWnd() override { return this; }
    BOOL DestroyWnd() override { return DestroyWindow(); }
    void ShowBusy() override;
    void HideBusy() override;
    void SetSearchState(const SEARCH_BAR_STATE& state) override;
    void GetSearchState(SEARCH_BAR_STATE& state) override;
    void SetHelpLink(const CString& text, const CString& url) override;

    // Destroy-time clean-up only: the window goes with its parent.
    BOOL DestroyWindow() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

    const MEP_ADV_CONDITION& GetAdvCondition() const { return advCondition; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    BOOL OnEraseBkgnd(CDC* pDC);
    void OnSize(UINT nType, int cx, int cy);
    void OnBtnQuery();
    void OnBtnAdvQuery();
    void OnBtnRefresh();

    CString defaultText;
    CHyperLink helpLink;
    CQnAdvEdit searchBox;
    CQnColourButton btnQuery;
    CQnColourButton btnAdvQuery;
    CSkinButton btnRefresh;
    CRichGif busyGif;
    INimbrelSearchNotify* notify;
    MEP_ADV_CONDITION advCondition;

    DECLARE_MESSAGE_MAP()
};

// Paints behind the busy animation of an installation bar.
void FillGifBackground(CDC* dc, const CRect& rect, void* wnd);
