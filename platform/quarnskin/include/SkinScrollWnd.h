// A frame around a list or tree: the control is moved into it and fills
// it, so moving the frame moves the control. When the control scrolls
// vertically, its own scroll bar is hidden and the frame draws a thin one.
#pragma once
#include "QuarnSkinDef.h"

class QNSKINAPI CSkinScrollWnd : public CWnd {
    DECLARE_DYNAMIC(CSkinScrollWnd)
public:
    CSkinScrollWnd();
    ~CSkinScrollWnd() override;

    // Puts control into a new frame at control's place; pictureSet chooses
    // the scroll bar look (0 is the only one).
    BOOL Attach(CWnd* control, int pictureSet);
    CWnd* GetAttachedCtrl() const { return CWnd::FromHandle(m_hControl); }
    BOOL IsBarShown() const { return m_bBar; }
    // The thin bar's thumb, in the frame's client coordinates (empty when
    // no bar is shown).
    CRect GetThumbRect() const;

    enum { BAR_WIDTH = 8 };

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void Layout();
    bool NeedsBar(SCROLLINFO* info) const;
    void PaintBar(HDC dc);
    void ScrollTo(int pos);

    HWND m_hControl;
    HWND m_hClip;  // clips the control's own scroll bar away
    BOOL m_bBar;
    SCROLLINFO m_last;
    BOOL m_bDragging;
    int m_nDragOffset;
    BOOL m_bHot;
    BOOL m_bTracking;

    DECLARE_MESSAGE_MAP()
};
