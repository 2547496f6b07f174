// The rebar edition's two small explanation windows: the sample picture
// of an advanced-search tip link, and how to have a new component made.
// Both run modally and are destroyed right after; their result is unused.
#pragma once
#include <afxwin.h>
#include "PicCtrl.h"
#include "QnColourButton.h"
#include "RichPicture.h"
#include "RichStatic.h"
#include "SkinDlgBase.h"

enum {
    IDD_RBR_ADV_SEARCH_TIP = 4075,
    IDC_TIP_SAMPLE_GROUP = 23002,
    IDC_TIP_PIC_PLACE = 4113,
    IDC_TIP_PIC = 6542,
    IDD_RBR_MY_ADD_COMP_TIP = 4100,
    IDC_ADD_COMP_LINE1 = 4122,   // to 4127, one control per text line
    IDC_ADD_COMP_ICON = 4128,
};

// Title and picture file of a tip link of the rebar advanced search, by
// the link's id (4050 to 4052); false for any other id.
bool GetRbrAdvSearchTip(int linkId, CString& title, CString& picFile);

class CDlgRbrAdvSearchTip : public CSkinDlgBase {
    DECLARE_DYNAMIC(CDlgRbrAdvSearchTip)
public:
    explicit CDlgRbrAdvSearchTip(CWnd* parent);

    CString title;     // set by the caller before the window shows
    CString picFile;   // a file of the host's "DovraPic\Cloud\Nimbrel\" folder
    CPicCtrl picCtrl;

    // Where the picture is looked for.
    CString GetPicturePath() const;

protected:
    BOOL OnInitDialog() override;
    HBRUSH OnCtlColor(CDC* dc, CWnd* control, UINT kind);
    DECLARE_MESSAGE_MAP()
};

class CDlgNbRbrMyAddCompTip : public CSkinDlgBase {
    DECLARE_DYNAMIC(CDlgNbRbrMyAddCompTip)
public:
    explicit CDlgNbRbrMyAddCompTip(CWnd* parent);

    CRichPicture icon;
    CRichStatic lines[6];
    CQnColourButton btnOk;

    // The maker's service mailbox shown in the second line.
    static CString GetServiceMailbox();

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* msg) override;
    void OnBtnOk();
    DECLARE_MESSAGE_MAP()
};
