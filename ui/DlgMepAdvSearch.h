// The installation edition's advanced search: source, big type and small
// type from the category tree, and name, manufacturer and product model.
#pragma once
#include <QuarnSkin.h>
#include <vector>
#include "CompRecords.h"
#include "NimbrelSearchUI.h"
#include "SearchBarCommon.h"

class CDlgMepAdvSearch : public CSkinDlgBase {
    DECLARE_DYNAMIC(CDlgMepAdvSearch)
public:
    explicit CDlgMepAdvSearch(CWnd* parent);
    ~CDlgMepAdvSearch() override;

    std::vector<CorpInfo> corps;
    MEP_ADV_CONDITION initCondition;
    MEP_ADV_CONDITION GetResult() const { return resultCondition; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnBtnOk();
    void OnBtnCancel();
    void OnSelChangeSource();
    void OnSelChangeBigType();

    CRichStatic labels[6];
    CQnComboBox cboSource;
    CQnComboBox cboBigType;
    CQnComboBox cboSmallType;
    CQnEdit editName;
    CQnEdit editVendor;
    CQnEdit editModel;
    CQnColourButton btnOk;
    CQnColourButton btnCancel;
    MEP_ADV_CONDITION resultCondition;
    searchbar::CategoryCombos combos;

    DECLARE_MESSAGE_MAP()
};
