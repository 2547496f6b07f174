/*
 * Looks up the title and picture of a tip link and runs the two modal dialogs that explain things
 * to rebar users. The lookup's two strings go into the sample-picture dialog's public members,
 * which OnInitDialog reads, so they must be set before the window is created. The other dialog
 * takes no input and fills its text lines from fixed strings. Each dialog centres itself as the
 * last step of its initialisation.
 */
#include "TipDialogs.h"
#include "Log4C.h"
#include "NimbrelUtil.h"
#include "NimbrelLibRules.h"

#ifndef NIMBREL_SERVICE_MAILBOX
#define NIMBREL_SERVICE_MAILBOX "service@quarn.example"
#endif

namespace {
const DWORD kSysMenuStyle = 0x80000;  // WS_SYSMENU: the close button
const COLORREF kTextColour = 0x444444;
}  // namespace

bool GetRbrAdvSearchTip(int linkId, CString& title, CString& picFile) {
    static const struct {
        int id;
        const char* title;
        const char* file;
    } kTips[] = {
        {4050, "什么是折数", "ZS.bmp"},
        {4051, "什么是端点", "DD.bmp"},
        {4052, "什么是斜弧", "XH.bmp"},
    };
    // An id outside the table leaves both output strings as the caller passed them.
    for (const auto& t : kTips)
        if (t.id == linkId) {
            title = t.title;
            picFile = t.file;
            return true;
        }
    return false;
}

// The sample picture of a tip link.

IMPLEMENT_DYNAMIC(CDlgRbrAdvSearchTip, CSkinDlgBase)

BEGIN_MESSAGE_MAP(CDlgRbrAdvSearchTip, CSkinDlgBase)
    ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CDlgRbrAdvSearchTip::CDlgRbrAdvSearchTip(CWnd* parent)
    : CSkinDlgBase(IDD_RBR_ADV_SEARCH_TIP, parent, "", 0, 0, 0, kSysMenuStyle) {}

CString CDlgRbrAdvSearchTip::GetPicturePath() const {
    // No separator is added, so GetModuleFolder has to return a trailing backslash. With id 4051
    // the result ends in DovraPic\Cloud\Nimbrel\DD.bmp.
    return GetModuleFolder() + "DovraPic\\Cloud\\Nimbrel\\" + picFile;
}

BOOL CDlgRbrAdvSearchTip::OnInitDialog() {
    CSkinDlgBase::OnInitDialog();
    SetWindowText(title);
    SetTitle(title);
    SetTitleHeight(45);

    CRect place;
    CWnd* placeholder = GetDlgItem(IDC_TIP_PIC_PLACE);
    if (placeholder) {
        placeholder->GetWindowRect(&place);
        // GetWindowRect gives screen coordinates, while a child is created in its parent's client
        // coordinates.
        ScreenToClient(&place);
    }
    picCtrl.Create("Pic", WS_CHILD | WS_VISIBLE, place, this, IDC_TIP_PIC);

    CString path = GetPicturePath();
    if (picCtrl.Load(path)) {
        // The control paints from its own origin and takes only the width and height, so the
        // offset in place does no harm.
        picCtrl.drawRect = place;
        picCtrl.Draw();
    } else {
        NimbrelLog("[ERROR]: 钢筋Nimbrel高级搜索,提示窗口图片加载失败 路径:%s", path.GetString());
        picCtrl.ShowWindow(SW_HIDE);
        if (placeholder) placeholder->ShowWindow(SW_SHOW);
    }
    CentreOnOwnerWindow(m_hWnd);
    return TRUE;
}

HBRUSH CDlgRbrAdvSearchTip::OnCtlColor(CDC* dc, CWnd* control, UINT kind) {
    HBRUSH brush = CSkinDlgBase::OnCtlColor(dc, control, kind);
    // The 示例 frame lies on the skin's background, not on a box of its own.
    if (control && control->GetDlgCtrlID() == IDC_TIP_SAMPLE_GROUP) {
        // Set after the base handler, which could otherwise overwrite it. The stock brush is
        // shared and needs no deleting.
        dc->SetBkMode(TRANSPARENT);
        return (HBRUSH)::GetStockObject(NULL_BRUSH);
    }
    return brush;
}

// How to have a new component made.

IMPLEMENT_DYNAMIC(CDlgNbRbrMyAddCompTip, CSkinDlgBase)

BEGIN_MESSAGE_MAP(CDlgNbRbrMyAddCompTip, CSkinDlgBase)
    ON_BN_CLICKED(IDOK, OnBtnOk)
END_MESSAGE_MAP()

CDlgNbRbrMyAddCompTip::CDlgNbRbrMyAddCompTip(CWnd* parent)
    : CSkinDlgBase(IDD_RBR_MY_ADD_COMP_TIP, parent, "", 0, 0, 0, kSysMenuStyle) {}

CString CDlgNbRbrMyAddCompTip::GetServiceMailbox() { return NIMBREL_SERVICE_MAILBOX; }

void CDlgNbRbrMyAddCompTip::DoDataExchange(CDataExchange* pDX) {
    CSkinDlgBase::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_ADD_COMP_ICON, icon);
    // Relies on six consecutive control ids: i = 5 binds 4127 to lines[5].
    for (int i = 0; i < 6; ++i) DDX_Control(pDX, IDC_ADD_COMP_LINE1 + i, lines[i]);
    DDX_Control(pDX, IDOK, btnOk);
}

BOOL CDlgNbRbrMyAddCompTip::OnInitDialog() {
    CSkinDlgBase::OnInitDialog();
    SetWindowText("Quarn软件");
    SetTitle("Quarn软件");
    SetTitleHeight(45);

    // SWP_NOMOVE ignores the zero position; only the 32 by 32 size takes effect.
    icon.SetWindowPos(nullptr, 0, 0, 32, 32, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    icon.SetIconPicture(::LoadIcon(nullptr, IDI_INFORMATION));

    CString mailLine = "Quarn软件邮箱：" + GetServiceMailbox() + "，";
    const CString texts[6] = {
        "请将需要制作的构件图纸文件发送到",
        mailLine,
        "并留下联系方式。",
        "Quarn软件在一个工作日内制作完成，并",
        "将构件编码发送给您。",
        "本服务仅限vip用户。",
    };
    // The array order is the order of the control ids, so mailLine at index 1 lands in control
    // 4123.
    for (int i = 0; i < 6; ++i) lines[i].AddString(texts[i], kTextColour, 14, 400, 0, 1, "");

    // The parent is the search bar, a child: centre on the library window.
    CentreOnOwnerWindow(m_hWnd);
    return TRUE;
}

BOOL CDlgNbRbrMyAddCompTip::PreTranslateMessage(MSG* msg) {
    // Enter and Esc close it as 确定 does.
    if (msg->message == WM_KEYDOWN && (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE)) CDialog::OnOK();
    // OnOK only ends the modal loop; the window still exists when the same key reaches the base.
    return CSkinDlgBase::PreTranslateMessage(msg);
}

void CDlgNbRbrMyAddCompTip::OnBtnOk() { CDialog::OnOK(); }
