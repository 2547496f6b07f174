// The rebar edition's advanced search: the cascading category choices and
// three shape choices, from which a component code is built and shown live.
#pragma once
#include <QuarnSkin.h>
#include <vector>
#include "CompRecords.h"
#include "NimbrelSearchUI.h"
#include "QNTipLink.h"
#include "SearchBarCommon.h"

class CDlgRbrAdvSearch : public CSkinDlgBase, public IQNTipLinkNotify {
    DECLARE_DYNAMIC(CDlgRbrAdvSearch)
public:
    explicit CDlgRbrAdvSearch(CWnd* parent);
    ~CDlgRbrAdvSearch() override;

    std::vector<CorpInfo> corps;
    RBR_ADV_CONDITION initCondition;
    RBR_ADV_CONDITION GetResult() const { return resultCondition; }

    // The code for the current selections.
    CString BuildComponentCode();
    // A 提示 link was clicked: the picture that explains its choice.
    void OnTipLinkClick(int linkId) override;
    // The code as shown.
    CString GetShownCode() const;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnBtnOk();
    void OnBtnCancel();
    void OnSelChangeSource();
    void OnSelChangeBigType();
    void OnSelChangeOption();
    void ShowCode();

    CRichStatic labels[7];
    CRichStatic codeDisplay;
    QNTipLink tipLinkFold;
    QNTipLink tipLinkEnd;
    QNTipLink tipLinkArc;
    CQnComboBox cboSource;
    CQnComboBox cboBigType;
    CQnComboBox cboSmallType;
    CQnComboBox cboFold;
    CQnComboBox cboEnd;
    CQnComboBox cboArc;
    CQnColourButton btnOk;
    CQnColourButton btnCancel;
    RBR_ADV_CONDITION resultCondition;
    searchbar::CategoryCombos combos;

    DECLARE_MESSAGE_MAP()
};
