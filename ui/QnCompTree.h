// The category tree; every node is a CQnCompTreeNode. UI thread only.
#pragma once
#include "QnTreeCtrl.h"

// A category node: level 1 enterprise, 2 big type, 3 small type.
class CQnCompTreeNode : public CQnTreeItemNumber {
    DECLARE_SERIAL(CQnCompTreeNode)
public:
    CQnCompTreeNode();

    int level;
    CString name;        // the node's own name (a small type's without its code)
    CString parentName;  // the parent node's name; empty for an enterprise
    int enterpriseId;    // the enterprise the node belongs to
};

class CQnCompTree : public CQnTreeCtrl {
public:
    using CQnTreeCtrl::InsertItem;
    // Inserts a fresh node (creation values) showing text and number.
    virtual HTREEITEM InsertItem(const CString& text, int number, HTREEITEM parent, HTREEITEM insertAfter,
                                 UINT fontSize, DWORD textColour, UINT fontWeight);
};
