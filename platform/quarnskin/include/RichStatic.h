// A static text made of styled pieces drawn side by side over the
// parent's own background.
#pragma once
#include "QuarnSkinDef.h"
#include <vector>

class QNSKINAPI CRichStatic : public CStatic {
    DECLARE_DYNAMIC(CRichStatic)
public:
    CRichStatic();
    ~CRichStatic() override;

    // Appends a piece. vcenter centres the line vertically; fontName empty
    // uses the skin's font.
    void AddString(const char* text, COLORREF colour, int fontSize, int fontWeight, BOOL underline, BOOL vcenter,
                   const char* fontName);
    void Clear();
    void Redarw();
    // Piece index's text; FALSE (and empty) when there is none.
    BOOL GetText(int index, CString& text) const;
    int GetStringCount() const { return (int)m_pieces.size(); }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void Paint(HDC dc);

    struct Piece {
        CString text;
        COLORREF colour;
        int fontSize;
        int fontWeight;
        BOOL underline;
        BOOL vcenter;
    };
    std::vector<Piece> m_pieces;

    DECLARE_MESSAGE_MAP()
};

// Paints the part of parent's background that lies under child into dc
// (the child's client coordinates).
QNSKINAPI void QnPaintParentBackground(HWND child, HDC dc);
