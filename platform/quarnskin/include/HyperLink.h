// A link drawn in a static control: blue text, a hand cursor, an optional
// underline and a tooltip with its target; a click opens the target (or
// only reports the click to the parent when there is none).
#pragma once
#include "QuarnSkinDef.h"

class QNSKINAPI CHyperLink : public CStatic {
    DECLARE_DYNAMIC(CHyperLink)
public:
    CHyperLink();
    ~CHyperLink() override;
    void SetURL(const CString& url);
    const CString& GetURL() const { return m_strUrl; }
    void SetLinkText(const CString& text);
    CString GetLinkText() const;
    // Underline while the cursor is over the link.
    void SetUnderline(int underline) { m_nUnderline = underline; }
    // Underlined from the start, not only on hover.
    void SetUnderLineWhenInit(int underline);
    // 0: the tooltip shows the target; 1: it shows the link's text.
    void SetToolTipType(int type);
    // Non-zero: the control is resized to fit its text after each change.
    void SetAutoSize(int autoSize);
    void SetLinkColor(COLORREF normal, COLORREF hover) { m_crNormal = normal; m_crHover = hover; }
    BOOL IsHovering() const { return m_bHover; }
    // Opens the target; FALSE when there is none or it failed.
    virtual BOOL OpenLink();
    // Width and height the text needs in the control's font.
    CSize GetTextExtent() const;

protected:
    void PreSubclassWindow() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void Paint(HDC dc);
    void FitToText();
    void UpdateToolTip();

    CString m_strUrl;
    int m_nUnderline, m_nUnderlineInit, m_nToolTipType, m_nAutoSize;
    BOOL m_bHover, m_bTracking;
    COLORREF m_crNormal, m_crHover;
    HWND m_hToolTip;
};
