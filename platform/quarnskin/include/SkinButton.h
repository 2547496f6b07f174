// A picture button: its picture holds the states side by side (normal,
// hover, pressed, disabled, focused; fewer states reuse normal). The skin's
// built-in picture 0 is the refresh button.
#pragma once
#include "QuarnSkinDef.h"

class QNSKINAPI CSkinButton : public CButton {
    DECLARE_DYNAMIC(CSkinButton)
public:
    enum { STATE_NORMAL, STATE_HOVER, STATE_PRESSED, STATE_DISABLED, STATE_FOCUS };
    CSkinButton();
    ~CSkinButton() override;
    // A PNG resource of `states` equal parts; FALSE when it cannot be loaded.
    BOOL SetPngPictures(HINSTANCE module, UINT id, LPCSTR type, int states);
    // One of the skin's own button pictures.
    BOOL LoadQnSkinBtnPic(int index);
    void SetToolTipText(const CString& text);
    const CString& GetToolTipText() const { return m_strTip; }
    BOOL HasPicture() const { return m_pPicture != nullptr || m_nBuiltin >= 0; }
    int GetStateCount() const { return m_nStates; }
    // The state the button would be drawn in now.
    int GetDrawState(UINT itemState) const;

protected:
    void PreSubclassWindow() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    void DrawItem(LPDRAWITEMSTRUCT dis) override;
    void FreePicture();

    void* m_pPicture;  // skin picture
    int m_nStates;
    int m_nBuiltin;
    BOOL m_bHover, m_bTracking;
    CString m_strTip;
    HWND m_hToolTip;
};
