// A frame around a list or tree: the control is moved into it and fills
// it, so moving the frame moves the control.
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

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    HWND m_hControl;

    DECLARE_MESSAGE_MAP()
};
