/*
 * Gives the category tree its own node type: InsertItem passes the base a new CQnCompTreeNode,
 * whose level is 0 and enterpriseId -1 at first.
 */
#include "QnCompTree.h"

IMPLEMENT_SERIAL(CQnCompTreeNode, CQnTreeItemNumber, 1)

CQnCompTreeNode::CQnCompTreeNode() : level(0), enterpriseId(-1) {}

HTREEITEM CQnCompTree::InsertItem(const CString& text, int number, HTREEITEM parent, HTREEITEM insertAfter,
                                  UINT fontSize, DWORD textColour, UINT fontWeight) {
    return CQnTreeCtrl::InsertItem(text, number, parent, insertAfter, fontSize, textColour, fontWeight,
                                   new CQnCompTreeNode);
}
