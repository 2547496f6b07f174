// Skinned dialogs: a title bar drawn in the client area (from three PNG
// pieces, or a plain gradient), system buttons, dragging by the title and
// a thin border.
#pragma once
#include "QuarnSkinDef.h"

// A dialog of the skin: modal (DoModal gives IDOK when accepted) or a
// modeless child (Create).
class QNSKINAPI CQnDlgBase : public CDialog {
    DECLARE_DYNAMIC(CQnDlgBase)
public:
    explicit CQnDlgBase(UINT templateId, CWnd* parent = nullptr);
    ~CQnDlgBase() override;
    BOOL Create(UINT templateId, CWnd* parent = nullptr) override;

protected:
    UINT m_nTemplateId;
    DECLARE_MESSAGE_MAP()
};

class QNSKINAPI CSkinDlgBase : public CQnDlgBase {
    DECLARE_DYNAMIC(CSkinDlgBase)
public:
    // style: WS_SYSMENU gives the close button, WS_MAXIMIZEBOX and
    // WS_MINIMIZEBOX the other two (see m_dwSkinStyle). The three integers
    // are kept for callers that pass them (0, 0, 0).
    CSkinDlgBase(UINT templateId, CWnd* parent, const char* title, int reserved1, int reserved2, int reserved3,
                 DWORD style);
    ~CSkinDlgBase() override;

    // The title bar is the top height pixels of the client area.
    void SetTitleHeight(int height);
    int GetTitleHeight() const { return m_nTitleHeight; }
    // Title bar pictures: left, middle (repeated) and right, as resources
    // of the given type in module.
    BOOL SetShowTitleBarPic(HMODULE module, UINT leftId, UINT middleId, UINT rightId, const char* type);
    void SetTitle(const char* title);
    const CString& GetTitle() const { return m_strTitle; }
    // Takes the minimise button away.
    void DisableMinBtn();
    // Maximises, or restores a maximised window.
    virtual void OnMaxWnd();

    // Rectangles of the system buttons in client coordinates (empty when
    // the button is not shown): 0 close, 1 maximise, 2 minimise.
    CRect GetSysButtonRect(int button) const;

    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* msg) override;
    void OnSize(UINT type, int cx, int cy);

    // Paints the background and the title bar; derived windows paint more
    // after calling it.
    virtual BOOL OnEraseBkgndImpl(CDC* dc, CRect rect);
    virtual void OnDrawBoder(CDC* dc, CRect rect);

    DWORD m_dwSkinStyle;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void DrawTitleBar(HDC dc, const CRect& client);
    int HitSysButton(CPoint pt) const;
    void SetHotButton(int hot, int pressed);

    CString m_strTitle;
    int m_nTitleHeight;
    BOOL m_bMinDisabled;
    void* m_pTitlePics[3];  // skin pictures, owned
    int m_nHotButton;
    int m_nPressedButton;
    BOOL m_bTracking;

    DECLARE_MESSAGE_MAP()
};
