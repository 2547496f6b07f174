// CDialog and dialog data exchange.
#include "afxwin.h"
#include <cstdlib>

// Creates and runs dialogs from templates and moves data between controls and variables. Modal and
// modeless creation both end in CreateFromTemplate, which ties the new window to its object before
// WM_INITDIALOG reaches DialogProc and OnInitDialog. DoModal adds the disabled owner, the message
// loop and the teardown around that. UpdateData runs DoDataExchange in either direction through
// the DDX and DDV functions, which share one CDataExchange; a failed check throws a user exception
// that UpdateData turns into FALSE.
void MfcHookWindowCreate(CWnd* wnd);
void MfcUnhookWindowCreate();

IMPLEMENT_DYNAMIC(CDialog, CWnd)

BEGIN_MESSAGE_MAP(CDialog, CWnd)
    ON_COMMAND(IDOK, &CDialog::OnOK)
    ON_COMMAND(IDCANCEL, &CDialog::OnCancel)
END_MESSAGE_MAP()

CDialog::CDialog() : m_lpszTemplateName(nullptr), m_pParentWnd(nullptr), m_nIDHelp(0) {}

// The numeric id travels inside the pointer-sized template name and also serves as the help id.
CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd)
    : m_lpszTemplateName(MAKEINTRESOURCEA(nIDTemplate)), m_pParentWnd(pParentWnd), m_nIDHelp(nIDTemplate) {}

// Only the pointer is stored, so the name must stay valid until the template has been looked up. A
// named template has no number to use as help id, hence 0.
CDialog::CDialog(LPCSTR lpszTemplateName, CWnd* pParentWnd)
    : m_lpszTemplateName(lpszTemplateName), m_pParentWnd(pParentWnd), m_nIDHelp(0) {}

CDialog::~CDialog() = default;

// Both outputs are valid only when this returns TRUE. The locked resource belongs to its module
// and needs no release.
BOOL CDialog::FindTemplate(LPCDLGTEMPLATEA* pTemplate, HINSTANCE* pInst) const {
    if (!m_lpszTemplateName) return FALSE;
    HINSTANCE inst = AfxFindResourceHandle(m_lpszTemplateName, (LPCSTR)RT_DIALOG);
    if (!inst) return FALSE;
    HRSRC res = ::FindResourceA(inst, m_lpszTemplateName, (LPCSTR)RT_DIALOG);
    HGLOBAL data = res ? ::LoadResource(inst, res) : nullptr;
    if (!data) return FALSE;
    *pTemplate = (LPCDLGTEMPLATEA)::LockResource(data);
    *pInst = inst;
    return *pTemplate != nullptr;
}

BOOL CDialog::CreateFromTemplate(LPCDLGTEMPLATEA tmpl, HINSTANCE hInst, HWND hParent) {
    if (m_hWnd) return FALSE;
    // The hook must surround the creation call, because messages already arrive during it and have
    // to find this object. It is removed straight after, so later windows are not tied to this
    // dialog.
    MfcHookWindowCreate(this);
    HWND h = ::CreateDialogIndirectParamA(hInst, tmpl, hParent, &CDialog::DialogProc, 0);
    MfcUnhookWindowCreate();
    // A handle alone is not enough: the object must also still be attached to that same window,
    // which fails if the dialog was destroyed during creation.
    return h != nullptr && m_hWnd == h;
}

INT_PTR CALLBACK CDialog::DialogProc(HWND hWnd, UINT message, WPARAM, LPARAM) {
    // FALSE leaves every other message to the standard dialog handling.
    if (message != WM_INITDIALOG) return FALSE;
    CDialog* dlg = dynamic_cast<CDialog*>(FromHandlePermanent(hWnd));
    if (!dlg) return TRUE;
    // Exceptions are stopped here because they must not unwind through the Windows code that
    // called this procedure.
    try {
        return dlg->OnInitDialog();
    } catch (...) {
        ::OutputDebugStringA("minimfc: exception in OnInitDialog\n");
        return TRUE;
    }
}

// Copies the variables into the controls. TRUE lets Windows set the initial focus; an override
// that sets focus itself returns FALSE.
BOOL CDialog::OnInitDialog() {
    UpdateData(FALSE);
    return TRUE;
}

BOOL CDialog::Create(UINT nIDTemplate, CWnd* pParentWnd) {
    return Create(MAKEINTRESOURCEA(nIDTemplate), pParentWnd);
}

BOOL CDialog::Create(LPCSTR lpszTemplateName, CWnd* pParentWnd) {
    m_lpszTemplateName = lpszTemplateName;
    if (IS_INTRESOURCE(lpszTemplateName)) m_nIDHelp = (UINT)(UINT_PTR)lpszTemplateName;
    m_pParentWnd = pParentWnd;
    LPCDLGTEMPLATEA tmpl = nullptr;
    HINSTANCE inst = nullptr;
    if (!FindTemplate(&tmpl, &inst)) return FALSE;
    return CreateFromTemplate(tmpl, inst, pParentWnd->GetSafeHwnd());
}

BOOL CDialog::CreateIndirect(LPCDLGTEMPLATEA lpDialogTemplate, CWnd* pParentWnd, HINSTANCE hInst) {
    m_pParentWnd = pParentWnd;
    return CreateFromTemplate(lpDialogTemplate, hInst ? hInst : AfxGetResourceHandle(), pParentWnd->GetSafeHwnd());
}

// Climbs from a child window to its top-level window, because a modal dialog has to block the
// whole frame and not just one pane of it.
HWND CDialog::GetModalOwner() const {
    HWND h = m_pParentWnd ? m_pParentWnd->GetSafeHwnd() : nullptr;
    if (!h) {
        CWnd* main = AfxGetMainWnd();
        h = main ? main->GetSafeHwnd() : ::GetActiveWindow();
    }
    while (h && (::GetWindowLongPtrA(h, GWL_STYLE) & WS_CHILD)) h = ::GetParent(h);
    return h;
}

INT_PTR CDialog::DoModal() {
    LPCDLGTEMPLATEA tmpl = nullptr;
    HINSTANCE inst = nullptr;
    if (m_hWnd || !FindTemplate(&tmpl, &inst)) return -1;

    HWND owner = GetModalOwner();
    bool enableOwner = false;
    // An owner that was already disabled, for example by an outer modal dialog, is left alone here
    // and is not enabled at the end.
    if (owner && ::IsWindowEnabled(owner)) {
        ::EnableWindow(owner, FALSE);
        enableOwner = true;
    }
    // This value is what the caller gets if creation fails before any result is set.
    m_nModalResult = -1;
    m_nFlags |= WF_CONTINUEMODAL;  // EndDialog in OnInitDialog clears it
    if (CreateFromTemplate(tmpl, inst, owner)) {
        // If OnInitDialog already ended the dialog, the window is never shown and the loop never
        // runs.
        if (ContinueModal()) {
            if (!::IsWindowVisible(m_hWnd)) ::ShowWindow(m_hWnd, SW_SHOWNORMAL);
            RunModalLoop();
        }
        if (m_hWnd)
            ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                           SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER);
    }
    m_nFlags &= ~(WF_MODALLOOP | WF_CONTINUEMODAL);
    // The owner comes back before the dialog goes, so activation returns to it.
    if (enableOwner) ::EnableWindow(owner, TRUE);
    // Activation is handed over only if this dialog still holds it, so a window the user has
    // switched to keeps it.
    if (owner && m_hWnd && ::GetActiveWindow() == m_hWnd) ::SetActiveWindow(owner);
    if (m_hWnd) DestroyWindow();
    return m_nModalResult;
}

// The CONTINUEMODAL flag counts as modal too, so that a call from OnInitDialog, before the loop
// starts, takes the same path.
void CDialog::EndDialog(int nResult) {
    if (m_nFlags & (WF_MODALLOOP | WF_CONTINUEMODAL)) {
        EndModalLoop(nResult);
    } else if (m_hWnd) {
        m_nModalResult = nResult;
        ::EndDialog(m_hWnd, nResult);
    }
}

// Failed validation leaves the dialog open, with the user's input intact.
void CDialog::OnOK() {
    if (!UpdateData(TRUE)) return;
    EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

BOOL CDialog::PreTranslateMessage(MSG* pMsg) {
    // Keyboard navigation only: mouse messages (the wheel, for instance)
    // keep walking up to the outer windows.
    if (!m_hWnd || pMsg->message < WM_KEYFIRST || pMsg->message > WM_KEYLAST) return FALSE;
    // Keys meant for windows outside this dialog are left for others to translate.
    if (pMsg->hwnd != m_hWnd && !::IsChild(m_hWnd, pMsg->hwnd)) return FALSE;
    return ::IsDialogMessageA(m_hWnd, pMsg);
}

// ---------------------------------------------------------------------------
// Data exchange

BOOL CWnd::UpdateData(BOOL bSaveAndValidate) {
    CDataExchange dx(this, bSaveAndValidate);
    try {
        DoDataExchange(&dx);
    } catch (CUserException* e) {
        e->Delete();
        return FALSE;
    }
    return TRUE;
}

// The control is remembered so that a later Fail can put the focus on it. The lookup is checked
// first, so a missing control does not replace the previous one.
HWND CDataExchange::PrepareCtrl(int nIDC) {
    HWND h = ::GetDlgItem(m_pDlgWnd->GetSafeHwnd(), nIDC);
    if (!h) Fail();
    m_hWndLastControl = h;
    return h;
}

// Does not return: the exception ends the whole exchange, and variables handled earlier keep their
// new values. Focus moves only when saving.
void CDataExchange::Fail() {
    if (m_bSaveAndValidate && m_hWndLastControl) ::SetFocus(m_hWndLastControl);
    AfxThrowUserException();
}

void AFXAPI DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl) {
    // DoDataExchange runs on each UpdateData, so a control attached on the first pass is skipped
    // afterwards.
    if (rControl.m_hWnd) return;
    HWND h = pDX->PrepareCtrl(nIDC);
    if (!rControl.SubclassWindow(h)) pDX->Fail();
}

void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, CString& value) {
    HWND h = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
        CWnd(h).GetWindowText(value);
    else
        ::SetWindowTextA(h, value);
}

void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, int& value) {
    HWND h = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        CString text;
        CWnd(h).GetWindowText(text);
        text.Trim();
        char* end = nullptr;
        long v = strtol(text, &end, 10);
        // Parsing must use up the whole trimmed text: "42" passes, "42x" stops at the x and is
        // refused, and blank input is refused too. value stays unchanged in those cases.
        if (text.IsEmpty() || (end && *end)) {
            AfxMessageBox("请输入一个整数。", MB_ICONEXCLAMATION);
            pDX->Fail();
        }
        value = (int)v;
    } else {
        // Room enough for the longest case, "-2147483648", which takes 11 characters and the
        // terminator.
        char buf[16];
        wsprintfA(buf, "%d", value);
        ::SetWindowTextA(h, buf);
    }
}

void AFXAPI DDX_Check(CDataExchange* pDX, int nIDC, int& value) {
    HWND h = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
        value = (int)::SendMessageA(h, BM_GETCHECK, 0, 0);
    else
        ::SendMessageA(h, BM_SETCHECK, (WPARAM)value, 0);
}

// An index of -1 stands for no selection in both directions.
void AFXAPI DDX_CBIndex(CDataExchange* pDX, int nIDC, int& index) {
    HWND h = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
        index = (int)::SendMessageA(h, CB_GETCURSEL, 0, 0);
    else
        ::SendMessageA(h, CB_SETCURSEL, (WPARAM)index, 0);
}

// Loading searches from the top for an entry beginning with value and selects it; if none is
// found, the text is written to the control directly.
void AFXAPI DDX_CBString(CDataExchange* pDX, int nIDC, CString& value) {
    HWND h = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        CWnd(h).GetWindowText(value);
    } else if (::SendMessageA(h, CB_SELECTSTRING, (WPARAM)-1, (LPARAM)(LPCSTR)value) == CB_ERR) {
        ::SetWindowTextA(h, value);
    }
}

// Call this right after the DDX call for the same control, since it relies on the remembered
// control for focus and for the typing limit. With nChars = 10, a length of 10 passes and 11
// fails.
void AFXAPI DDV_MaxChars(CDataExchange* pDX, const CString& value, int nChars) {
    if (pDX->m_bSaveAndValidate) {
        if (value.GetLength() > nChars) {
            CString text;
            text.Format("输入的内容不能超过 %d 个字符。", nChars);
            AfxMessageBox(text, MB_ICONEXCLAMATION);
            pDX->Fail();
        }
    } else if (pDX->m_hWndLastControl) {
        ::SendMessageA(pDX->m_hWndLastControl, EM_LIMITTEXT, (WPARAM)nChars, 0);
    }
}
