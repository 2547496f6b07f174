// A push button drawn by the skin: colour type 0 is the plain filled blue
// look, 1 a dialog's default action (deeper blue, darker edge), 2 the
// secondary action beside it (white, grey edge).
#pragma once
#include "QuarnSkinDef.h"

class QNSKINAPI CQnColourButton : public CButton {
    DECLARE_DYNAMIC(CQnColourButton)
public:
    CQnColourButton();
    ~CQnColourButton() override;
    void SetColourType(int type);
    int GetColourType() const { return m_nColourType; }

protected:
    void PreSubclassWindow() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    virtual void DrawItem(LPDRAWITEMSTRUCT dis);

    int m_nColourType;
    BOOL m_bHover;
    BOOL m_bTracking;

    DECLARE_MESSAGE_MAP()
};
