// The skinned report list: an owner-drawn list view whose cells are small
// controls (text, buttons, pictures), with a skinned header that keeps one
// sort column. UI thread only.
#pragma once
#include "QuarnSkinDef.h"
#include <vector>

class CLCItem;
class CQnListCtrl;

// What a cell receives with a mouse call: the cursor in the list's client
// coordinates, the key flags of the message and the cell's place.
struct LC_MOUSE_EVENT {
    CPoint point;
    UINT flags;
    int row;
    int column;
};

enum LC_CTRL_TYPE {
    LC_CTRL_CUSTOM = 0,
    LC_CTRL_TEXT = 1,
    LC_CTRL_COLOR_BUTTON = 2,
    LC_CTRL_PIC_BUTTON = 3,
    LC_CTRL_HIDE = 4,
};

// A control inside one list cell. The list paints it, routes the mouse to
// it and deletes it with its row.
class QNSKINAPI CLCBaseCtrl {
public:
    explicit CLCBaseCtrl(int type = LC_CTRL_CUSTOM);
    CLCBaseCtrl(const CLCBaseCtrl&) = default;
    CLCBaseCtrl& operator=(const CLCBaseCtrl&) = default;
    virtual ~CLCBaseCtrl();

    // Repaints the cell.
    virtual void Redraw();
    virtual void DrawItemCtrl(CDC* dc, const CRect& cell);
    // mouseEvent is an LC_MOUSE_EVENT*.
    virtual void OnMouseMove(void* mouseEvent);
    virtual void OnMouseLeave();
    virtual void OnLButtonDown(void* mouseEvent);
    virtual void OnLButtonDblClk(void* mouseEvent);
    virtual void OnLButtonUp(void* mouseEvent);
    // The tooltip text of the cell; FALSE for none.
    virtual BOOL OnShowToolTip(CString& text);

    int GetCtrlType() const { return m_nCtrlType; }
    BOOL IsCtrlEnabled() const { return m_bEnabled; }
    void EnableCtrl(BOOL enable);
    CLCItem* GetItem() const { return m_pItem; }
    CQnListCtrl* GetListCtrl() const;
    int GetColumn() const { return m_nColumn; }
    BOOL IsHover() const { return m_bHover; }
    BOOL IsPressed() const { return m_bPressed; }

    // The rectangle the cell last drew into, in the list's client coordinates.
    CRect m_rcCtrl;

protected:
    int m_nCtrlType;
    BOOL m_bEnabled;
    CLCItem* m_pItem;
    int m_nColumn;
    BOOL m_bHover;
    BOOL m_bPressed;

    friend class CLCItem;
    friend class CQnListCtrl;
};

// Text cell: one line, or the draw-text format given.
class QNSKINAPI CLCTextCtrl : public CLCBaseCtrl {
public:
    CLCTextCtrl(const char* text, COLORREF colour, int fontSize, int fontWeight, BOOL underline, UINT format);
    void DrawItemCtrl(CDC* dc, const CRect& cell) override;
    BOOL OnShowToolTip(CString& text) override;
    // Width of the text in the cell's font, padding included.
    int CalacTextWidth(CDC* dc) const;
    const CString& GetText() const { return m_strText; }
    void SetText(const char* text) { m_strText = text; }
    COLORREF GetColour() const { return m_crText; }

private:
    CString m_strText;
    COLORREF m_crText;
    int m_nFontSize;
    int m_nFontWeight;
    BOOL m_bUnderline;
    UINT m_nFormat;
};

// A rounded button of a given size centred in the cell. Colour type 0 is
// the primary (blue) look, 1 the secondary (green) one.
class QNSKINAPI CLCColorButtonCtrl : public CLCBaseCtrl {
public:
    CLCColorButtonCtrl(const char* text, int colourType, BOOL enabled, int width, int height);
    void DrawItemCtrl(CDC* dc, const CRect& cell) override;
    void OnLButtonDown(void* mouseEvent) override;
    void OnLButtonUp(void* mouseEvent) override;
    const CString& GetText() const { return m_strText; }
    int GetColourType() const { return m_nColourType; }
    CSize GetButtonSize() const { return CSize(m_nWidth, m_nHeight); }

private:
    CString m_strText;
    int m_nColourType;
    int m_nWidth;
    int m_nHeight;
};

// A flat button with a PNG picture (from a module's resources) before its text.
class QNSKINAPI CLCPicButtonCtrl : public CLCBaseCtrl {
public:
    CLCPicButtonCtrl(HMODULE module, UINT pictureId, const char* text, BOOL enabled, const char* type);
    ~CLCPicButtonCtrl() override;
    void DrawItemCtrl(CDC* dc, const CRect& cell) override;
    void OnLButtonDown(void* mouseEvent) override;
    void OnLButtonUp(void* mouseEvent) override;
    const CString& GetText() const { return m_strText; }
    BOOL HasPicture() const;

private:
    CString m_strText;
    void* m_pPicture;  // skin picture, owned
};

// A cell that draws nothing (a picture still to come).
class QNSKINAPI CLCHideCtrl : public CLCBaseCtrl {
public:
    CLCHideCtrl() : CLCBaseCtrl(LC_CTRL_HIDE) {}
    void DrawItemCtrl(CDC*, const CRect&) override {}
};

// One row: its cell controls by column, owned.
class QNSKINAPI CLCItem {
public:
    explicit CLCItem(CQnListCtrl* list);
    ~CLCItem();
    CLCItem(const CLCItem&) = delete;
    CLCItem& operator=(const CLCItem&) = delete;

    // Takes ownership; a control already in that cell is deleted (after the
    // list told it that the mouse left, when it was hovered).
    void InsertSubItemCtrl(int column, CLCBaseCtrl* ctrl);
    CLCBaseCtrl* GetSubItemCtrl(int column) const;
    CQnListCtrl* GetListCtrl() const { return m_pList; }
    // The row's current index, -1 when it is no longer in the list.
    int GetIndex() const;

private:
    friend class CQnListCtrl;
    void InsertColumnSlot(int column);
    void RemoveColumnSlot(int column);
    CQnListCtrl* m_pList;
    std::vector<CLCBaseCtrl*> m_cells;
};

// What the header reports to its list.
class QNSKINAPI IQnHeaderCtrlNotify {
public:
    virtual void OnHeaderClick(int column) { (void)column; }
    virtual void OnHeaderSortChanged(int column, const CString& sortKey, bool ascending) {
        (void)column; (void)sortKey; (void)ascending;
    }
    // Non-zero when the divider double click was dealt with.
    virtual int OnHeaderDividerDblClick(int column) { (void)column; return 0; }

protected:
    ~IQnHeaderCtrlNotify() = default;
};

// The list's header: drawn by the skin, a height of its own, sort keys per
// column and one sort column with its direction.
class QNSKINAPI CQnHeaderCtrl : public CHeaderCtrl {
public:
    CQnHeaderCtrl();
    ~CQnHeaderCtrl() override;

    void SetHeight(int height);
    int GetHeight() const { return m_nHeight; }
    void SetSortKey(int column, const CString& key);
    CString GetSortKey(int column) const;
    // Forgets every key and the sort column.
    void ClearSortKey();
    int GetSortColumn() const { return m_nSortColumn; }
    BOOL IsAscending() const { return m_bAscending; }
    // Sets the mark without any report; column -1 clears it.
    void SetSortColumn(int column, BOOL ascending);
    void SetNotify(IQnHeaderCtrlNotify* notify) { m_pNotify = notify; }

    // A click on a column: a column with a key becomes the sort column,
    // ascending, or turns its direction when it already was; then reported.
    void HandleItemClick(int column);
    int HandleDividerDblClick(int column);

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void PaintHeader(HDC dc);

    int m_nHeight;
    std::vector<CString> m_sortKeys;
    int m_nSortColumn;
    BOOL m_bAscending;
    IQnHeaderCtrlNotify* m_pNotify;
};

// What the list reports to its owner; every slot has a default body.
class QNSKINAPI IQnListCtrlNotify {
public:
    virtual void OnClickHeader(int column, CQnListCtrl* list) { (void)column; (void)list; }
    virtual void OnClickSortColumn(int column, const CString& sortKey, bool ascending, CQnListCtrl* list) {
        (void)column; (void)sortKey; (void)ascending; (void)list;
    }
    // Non-zero when the owner fitted the column itself.
    virtual int OnDbClickDivider(int column, CQnListCtrl* list) { (void)column; (void)list; return 0; }
    virtual void OnDbClickItem(int row, CQnListCtrl* list) { (void)row; (void)list; }
    virtual void OnClickSubItem(int row, int column, CQnListCtrl* list) { (void)row; (void)column; (void)list; }
    virtual void OnDbClickSubItem(int row, int column, CQnListCtrl* list) { (void)row; (void)column; (void)list; }
    virtual void OnClickItem(int row, CQnListCtrl* list) { (void)row; (void)list; }
    virtual void OnRClickItem(int row, CQnListCtrl* list) { (void)row; (void)list; }
    virtual void OnHoverItem(int row, CQnListCtrl* list) { (void)row; (void)list; }
    virtual void OnItemSelChanged(int row, CQnListCtrl* list) { (void)row; (void)list; }
    // Finds the row showing text; -1 when none.
    virtual void OnFindItem(const CString& text, int& index, CQnListCtrl* list) {
        (void)text; (void)list;
        index = -1;
    }

protected:
    ~IQnListCtrlNotify() = default;
};

class QNSKINAPI CQnListCtrl : public CListCtrl, public IQnHeaderCtrlNotify {
    DECLARE_DYNAMIC(CQnListCtrl)
public:
    CQnListCtrl();
    ~CQnListCtrl() override;

    void SetNotify(IQnListCtrlNotify* notify) { m_pNotify = notify; }
    IQnListCtrlNotify* GetNotify() const { return m_pNotify; }
    // Subclasses the list's header with this object, which the list then
    // owns (deleted with the list).
    BOOL SubclassRichHeaderCtrl(CQnHeaderCtrl* header);
    CQnHeaderCtrl* GetListHeader() const { return m_pHeader; }
    // Sets the header's sort mark; with notify the owner hears of it.
    void SetSortColumn(int column, BOOL ascending, BOOL notify);

    // Row height of the owner-drawn list; applied at once to a live list.
    void SetItemHeight(int height);
    int GetItemHeight() const { return m_nItemHeight; }
    void SetListBkColor(COLORREF colour);
    void SetNormalItemColor(COLORREF even, COLORREF odd);
    void SetFocusItemColor(COLORREF background, COLORREF frame);

    int GetColumnCount() const;
    CLCItem* GetItem(int row) const;
    CLCBaseCtrl* GetSubItem(int row, int column) const;
    void RedarwSubItem(int row, int column);
    // The cell's rectangle in client coordinates; empty when there is none.
    CRect GetCellRect(int row, int column) const;

    // Cell setters: each puts a new control into cell (row, column) and
    // returns it, or null when the row does not exist.
    CLCTextCtrl* ReplaceSubItemWithRichText(int row, int column, BOOL redraw, const char* text, COLORREF colour,
                                            int fontSize, int fontWeight, BOOL underline, BOOL singleLine,
                                            UINT format);
    CLCColorButtonCtrl* ReplaceSubItemWithColorButton(int row, int column, BOOL redraw, const char* text,
                                                      int colourType, BOOL enabled, int width, int height);
    CLCPicButtonCtrl* ReplaceSubItemWithPicButton(int row, int column, BOOL redraw, HMODULE module,
                                                  UINT pictureId, const char* text, BOOL enabled,
                                                  const char* type);
    CLCHideCtrl* ReplaceSubItemWithHide(int row, int column, BOOL redraw);

    // IQnHeaderCtrlNotify
    void OnHeaderClick(int column) override;
    void OnHeaderSortChanged(int column, const CString& sortKey, bool ascending) override;
    int OnHeaderDividerDblClick(int column) override;

    // Called before a cell control is deleted: a hovered cell hears that the
    // mouse has left first.
    void ReleaseCell(CLCBaseCtrl* ctrl);
    CLCBaseCtrl* GetHoverCell() const { return m_pHoverCell; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    void PreSubclassWindow() override;
    virtual void DrawItem(LPDRAWITEMSTRUCT dis);
    virtual void MeasureItem(LPMEASUREITEMSTRUCT mis);

    void DrawRow(HDC dc, int row, const RECT& rowRect, BOOL selected);
    BOOL HitCell(CPoint pt, int& row, int& column) const;
    void OnMouse(UINT message, WPARAM wParam, LPARAM lParam);
    void SetHoverCell(CLCBaseCtrl* ctrl);
    void ClearRows();
    void RemeasureRows();
    template <class T> T* PutCell(int row, int column, T* ctrl, BOOL redraw);

    IQnListCtrlNotify* m_pNotify;
    CQnHeaderCtrl* m_pHeader;
    std::vector<CLCItem*> m_rows;
    CLCBaseCtrl* m_pHoverCell;
    CLCBaseCtrl* m_pPressedCell;
    int m_nHoverRow;
    int m_nDownRow, m_nDownColumn;
    BOOL m_bTracking;
    int m_nItemHeight;
    COLORREF m_crBk;
    COLORREF m_crEven, m_crOdd;
    COLORREF m_crFocusBk, m_crFocusFrame;

    friend class CLCItem;
    DECLARE_MESSAGE_MAP()
};
