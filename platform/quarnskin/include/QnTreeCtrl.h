// The skinned tree: a real tree view painted by the skin, whose items are
// objects of their own (text style, a number beside the text). It reports
// selection changes made by the user only. UI thread only.
#pragma once
#include "QuarnSkinDef.h"
#include <map>

class CQnTreeCtrl;

// A tree item; the tree owns it from insertion until its node is deleted.
class QNSKINAPI CQnTreeItem : public CObject {
    DECLARE_DYNAMIC(CQnTreeItem)
public:
    CQnTreeItem();
    ~CQnTreeItem() override;

    // Text to draw after the item's own text ("" when none).
    virtual CString GetExtraText() const { return CString(); }

    HTREEITEM hItem;  // the tree item showing this object
    CString text;
    UINT fontSize;
    DWORD textColour;
    UINT fontWeight;
};

// An item with a number shown beside its text.
class QNSKINAPI CQnTreeItemNumber : public CQnTreeItem {
    DECLARE_DYNAMIC(CQnTreeItemNumber)
public:
    CQnTreeItemNumber();
    CString GetExtraText() const override;

    int number;
};

// What the tree reports; every slot has a default body.
class QNSKINAPI IQnTreeCtrlNotify {
public:
    virtual void OnTreeItemClick(HTREEITEM item, CQnTreeCtrl* tree) { (void)item; (void)tree; }
    virtual void OnTreeItemDbClick(HTREEITEM item, CQnTreeCtrl* tree) { (void)item; (void)tree; }
    // Only for a change the user made with mouse or keyboard.
    virtual void OnTreeSelChanged(HTREEITEM newItem, HTREEITEM oldItem, CQnTreeCtrl* tree) {
        (void)newItem; (void)oldItem; (void)tree;
    }
    virtual void OnTreeItemExpanded(HTREEITEM item, BOOL expanded, CQnTreeCtrl* tree) {
        (void)item; (void)expanded; (void)tree;
    }
    virtual void OnTreeItemRClick(HTREEITEM item, CQnTreeCtrl* tree) { (void)item; (void)tree; }
    virtual void OnTreeItemHover(HTREEITEM item, CQnTreeCtrl* tree) { (void)item; (void)tree; }
    virtual void OnTreeKeyDown(UINT key, CQnTreeCtrl* tree) { (void)key; (void)tree; }
    // Asked before a user action (TREE_ACTION_*) on an item; FALSE refuses it.
    virtual BOOL AllowTreeAction(int action, HTREEITEM item, CQnTreeCtrl* tree) {
        (void)action; (void)item; (void)tree;
        return TRUE;
    }

protected:
    ~IQnTreeCtrlNotify() = default;
};

enum { TREE_ACTION_SELECT = 1, TREE_ACTION_EXPAND = 2, TREE_ACTION_KEY = 3 };

class QNSKINAPI CQnTreeCtrl : public CTreeCtrl {
    DECLARE_DYNAMIC(CQnTreeCtrl)
public:
    CQnTreeCtrl();
    ~CQnTreeCtrl() override;

    // Adds the skin's styles (buttons, full-row selection, exact heights).
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

    void SetNotify(IQnTreeCtrlNotify* notify) { m_pNotify = notify; }
    // Inserts a node showing item (taken over; deleted when insertion fails).
    HTREEITEM InsertItem(const CString& text, int number, HTREEITEM parent, HTREEITEM insertAfter, UINT fontSize,
                         DWORD textColour, UINT fontWeight, CQnTreeItemNumber* item);
    HTREEITEM InsertItem(const CString& text, HTREEITEM parent, HTREEITEM insertAfter, UINT fontSize,
                         DWORD textColour, UINT fontWeight, CQnTreeItem* item);
    CQnTreeItem* GetQnItem(HTREEITEM item) const;
    // The root above item (item itself for a root).
    HTREEITEM GetTopParentItem(HTREEITEM item) const;
    void RedarwItem(HTREEITEM item, BOOL erase);
    BOOL DeleteAllItems();
    void SetToolTip(int enable);
    void SetBackgroundColor(COLORREF colour);
    COLORREF GetBackgroundColor() const { return m_crBk; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void PreSubclassWindow() override;
    void Paint(HDC dc, const RECT& client);
    void Forget(HTREEITEM item);  // deletes the objects of item's subtree
    LRESULT UserInput(UINT message, WPARAM wParam, LPARAM lParam);

    IQnTreeCtrlNotify* m_pNotify;
    std::map<HTREEITEM, CQnTreeItem*> m_items;
    COLORREF m_crBk;
    HTREEITEM m_hHover;
    BOOL m_bTracking;
    int m_nInput;  // depth of user input being handled

    DECLARE_MESSAGE_MAP()
};
