// The rebar edition's search bar: the installation bar's keyword box and
// buttons, a second help link, the 我要增加构件 picture button, and an
// advanced search whose result is a component code.
#pragma once
#include <QuarnSkin.h>
#include "NimbrelSearchUI.h"

class CDlgRbrSearch : public CDialog, public INimbrelSearchUI {
    DECLARE_DYNAMIC(CDlgRbrSearch)
public:
    explicit CDlgRbrSearch(INimbrelSearchNotify* notify);
    ~CDlgRbrSearch() override;

    // INimbrelSearchUI.
    CWnd* GetWnd() override { return this; }
    BOOL DestroyWnd() override { return DestroyWindow(); }
    void ShowBusy() override;
    void HideBusy() override;
    void SetSearchState(const SEARCH_BAR_STATE& state) override;
    void GetSearchState(SEARCH_BAR_STATE& state) override;
    void SetHelpLink(const CString& text, const CString& url) override;
    void SetCodeHelpLink(const CString& text, const CString& url) override;

    BOOL DestroyWindow() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

    const RBR_ADV_CONDITION& GetAdvCondition() const { return advCondition; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    BOOL OnEraseBkgnd(CDC* pDC);
    void OnSize(UINT nType, int cx, int cy);
    void OnBtnQuery();
    void OnBtnAdvQuery();
    void OnBtnAddComp();
    void OnBtnRefresh();

    CString defaultText;
    CSkinButton btnAddComp;
    CHyperLink helpLink;
    CHyperLink codeHelpLink;
    CQnAdvEdit searchBox;
    CQnColourButton btnQuery;
    CQnColourButton btnAdvQuery;
    CSkinButton btnRefresh;
    CRichGif busyGif;
    RBR_ADV_CONDITION advCondition;
    INimbrelSearchNotify* notify;

    DECLARE_MESSAGE_MAP()
};

// Paints behind the busy animation of a rebar bar.
void FillRbrGifBackground(CDC* dc, const CRect& rect, void* wnd);
