// The component summary dialog: the host draws the component's details in
// a view it builds inside the dialog from the summary file; below the view
// are 应用 (apply into the host's model) and 取消.
#pragma once
#include <afxwin.h>
#include "CompRecords.h"
#include "NimbrelService.h"
#include "QnColourButton.h"
#include "SkinDlgBase.h"

#ifndef IDD_COMP_SUMMARY
#define IDD_COMP_SUMMARY 23012
#define IDC_BTN_SUMMARY_APPLY 23013
#define IDC_BTN_SUMMARY_CANCEL 23014
#endif

class CNimbrelBean;

class CDlgCompSummary : public CSkinDlgBase {
    DECLARE_DYNAMIC(CDlgCompSummary)
public:
    // viewData: the summary file's bytes, not owned; they must outlive the
    // dialog object, whose destructor hands the host's view back.
    CDlgCompSummary(const CompInfo& comp, CNimbrelBean* bean, char* viewData, CWnd* parent, int viewSize = -1);
    ~CDlgCompSummary() override;

    // Keeps a copy of a guide tip's criteria, passed on when applying.
    void SetTipCriteria(const LOCATE_COMP_ARG* criteria);

    CWnd* hostView;          // the host's view; null until OnInitDialog and after its release
    CQnColourButton btnApply;
    CQnColourButton btnCancel;
    CompInfo comp;
    CNimbrelBean* bean;      // fetched the data and applies; not owned
    char* viewData;          // not owned
    int viewSize;            // the count of viewData's bytes (the record's claim when not given)
    LOCATE_COMP_ARG* tipCriteria;  // owned copy, or null

    // Also the cancel handler of both advanced-search dialogs.
    void OnBtnCancel();
    void OnBtnApply();
    void OnSize(UINT type, int cx, int cy);

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    // Enter has no button of its own here: it must not end the dialog as
    // if the component had been applied.
    void OnOK() override {}

    DECLARE_MESSAGE_MAP()
};

// The summary bytes of one component for one dialog run, freed when this
// goes out of scope unless they belong to the bean's cache. Declare it
// before the dialog so that the host's view is gone before the bytes are.
class CSummaryBytes {
public:
    CSummaryBytes() = default;
    ~CSummaryBytes();
    CSummaryBytes(const CSummaryBytes&) = delete;
    CSummaryBytes& operator=(const CSummaryBytes&) = delete;
    // The bean's GetViewData; false when there is nothing to show.
    bool Fetch(CNimbrelBean* bean, const CompInfo& comp);
    char* data = nullptr;
    int size = 0;
    bool cached = false;
};

// The library window's details of a component: the rebar edition's
// "构件组" goes to the host's own preview; otherwise the summary bytes are
// fetched and the dialog runs modally with the module's resources current.
// tip: the guide tip's criteria in locate mode, else null. Returns IDOK
// when the component was applied from the dialog, IDCANCEL when the dialog
// was closed, 0 when no dialog was shown.
INT_PTR RunCompSummary(CNimbrelBean* bean, const CompInfo& comp, CWnd* parent, const LOCATE_COMP_ARG* tip);
