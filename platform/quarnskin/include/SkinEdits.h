// Skinned edit boxes and the combo box. A CQnEdit is a framed box holding
// an inner edit control (CQnInnerEdit) that does the typing; its window text
// is the inner edit's. CQnComboBox shares the frame and holds a drop-down
// list instead; its window text is the shown entry. Both forward their inner
// control's notifications to their parent under their own id.
#pragma once
#include "QuarnSkinDef.h"

// The inner edit: a plain edit that shows a grey hint while it is empty and
// has no focus.
class QNSKINAPI CQnInnerEdit : public CEdit {
    DECLARE_DYNAMIC(CQnInnerEdit)
public:
    CQnInnerEdit();
    ~CQnInnerEdit() override;
    void SetDefaultText(const CString& text);
    const CString& GetDefaultText() const { return m_strDefault; }
    // Colour of the text while the edit has no focus.
    void SetKillFocusTextColor(COLORREF colour) { m_crKillFocus = colour; }
    COLORREF GetKillFocusTextColor() const { return m_crKillFocus; }
    void SetFocusTextColor(COLORREF colour) { m_crFocus = colour; }
    COLORREF GetTextColor() const;
    BOOL HasFocus() const;
    // True while the hint is what the user sees.
    BOOL IsShowingDefaultText() const;

    // Typing: the characters of a key are taken as Unicode and put in as
    // text of the ANSI code page. A message loop that reads them as ANSI
    // converts them through the input language's code page, which loses
    // those outside it (Wine turns Chinese into "?").
    BOOL PreTranslateMessage(MSG* msg) override;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void PostNcDestroy() override;

    CString m_strDefault;
    COLORREF m_crKillFocus;
    COLORREF m_crFocus;
};

class QNSKINAPI CQnEdit : public CWnd {
    DECLARE_DYNAMIC(CQnEdit)
public:
    CQnEdit();
    ~CQnEdit() override;
    // Takes ownership of the inner edit; it is created with the box under
    // the given id. Call before Create.
    void SetInnerEdit(CQnInnerEdit* inner, UINT innerId);
    CQnInnerEdit* GetInnerEdit() const { return m_pInner; }
    // A null class name gets the skin's own frame class.
    BOOL Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                UINT nID, void* pContext = nullptr) override;
    // The text the box shows (the inner control's).
    void GetWindowText(CString& text) const;
    CString GetText() const;
    void SetWindowText(LPCSTR text);
    void SetFrameColor(COLORREF normal, COLORREF focus) { m_crFrame = normal; m_crFrameFocus = focus; }

protected:
    // What GetWindowText reports: the inner control's text.
    virtual void GetShownText(CString& text) const;
    // Creates the inner control over the client area.
    virtual BOOL CreateInner();
    // The inner control's rectangle in the box's client coordinates.
    virtual CRect InnerRect() const;
    virtual HWND InnerHwnd() const;
    virtual void DrawFrame(HDC dc, const CRect& client);
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    CQnInnerEdit* m_pInner;
    UINT m_nInnerId;
    COLORREF m_crFrame, m_crFrameFocus;
};

// A search box: the edit with the skin's search icon at its right end.
class QNSKINAPI CSearchEdit : public CQnEdit {
    DECLARE_DYNAMIC(CSearchEdit)
public:
    CSearchEdit();
    // Shows the skin's magnifier icon at the right end of the box.
    void SetQnSkinIcon();
    BOOL HasIcon() const { return m_bIcon; }
    // Lays the inner edit out again (after the icon or the size changed)
    // and repaints the box.
    virtual void UpdateLayout();

protected:
    CRect InnerRect() const override;
    void DrawFrame(HDC dc, const CRect& client) override;
    BOOL m_bIcon;
};

class QNSKINAPI CQnAdvEdit : public CSearchEdit {
    DECLARE_DYNAMIC(CQnAdvEdit)
public:
    CQnAdvEdit();
};

class QNSKINAPI CQnComboBox : public CQnEdit {
    DECLARE_DYNAMIC(CQnComboBox)
public:
    CQnComboBox();
    ~CQnComboBox() override;
    int AddString(LPCSTR text);
    void ResetContent();
    int GetCount() const;
    int GetCurSel() const;
    int SetCurSel(int index);
    void GetLBText(int index, CString& text) const;
    CComboBox* GetComboCtrl() { return &m_combo; }

protected:
    // The shown entry; empty when none is selected.
    void GetShownText(CString& text) const override;
    BOOL CreateInner() override;
    CRect InnerRect() const override;
    HWND InnerHwnd() const override;
    void DrawFrame(HDC dc, const CRect& client) override;
    CComboBox m_combo;
};
