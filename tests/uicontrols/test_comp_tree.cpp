// The category tree's nodes.
#include <gtest/gtest.h>
#include "QnCompTree.h"
#include "../skin/skin_test_util.h"

using namespace skintest;

// Of the values passed to InsertItem, only the number shows up in the node: the child gets 3. Its
// level, names and enterprise id keep their defaults although a text and a parent were given.
TEST(CompTree, InsertedNodesHaveTheirCreationValues) {
    HostWnd host;
    ASSERT_TRUE(host.Make(300, 300));
    CQnCompTree tree;
    ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL, CRect(0, 0, 220, 280), &host, 6845));
    HTREEITEM root = tree.InsertItem("企业A", 7, TVI_ROOT, TVI_LAST, 12, 0x444444, 700);
    HTREEITEM child = tree.InsertItem("A1.钢筋", 3, root, TVI_LAST, 12, 0x444444, 400);
    ASSERT_NE(root, nullptr);
    ASSERT_NE(child, nullptr);
    CQnCompTreeNode* node = dynamic_cast<CQnCompTreeNode*>(tree.GetQnItem(child));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->level, 0);
    EXPECT_TRUE(node->name.IsEmpty());
    EXPECT_TRUE(node->parentName.IsEmpty());
    EXPECT_EQ(node->enterpriseId, -1);
    EXPECT_EQ(node->number, 3);
    EXPECT_EQ(node->hItem, child);
    EXPECT_EQ(tree.GetTopParentItem(child), root);
    // The caller sets the fields; the tree keeps them.
    node->level = 3;
    node->name = "钢筋";
    // Fetches the node again through its handle, so the check fails if the tree handed out a copy
    // above.
    EXPECT_EQ(dynamic_cast<CQnCompTreeNode*>(tree.GetQnItem(child))->name, "钢筋");
}

TEST(CompTree, NodeIsCreatedFromItsRuntimeClass) {
    CRuntimeClass* cls = RUNTIME_CLASS(CQnCompTreeNode);
    ASSERT_NE(cls, nullptr);
    // MFC gives classes that are only dynamically creatable the schema 0xFFFF, so 1 shows a class
    // declared as serializable.
    EXPECT_EQ(cls->m_wSchema, 1u);
    CObject* made = cls->CreateObject();
    ASSERT_NE(made, nullptr);
    CQnCompTreeNode* node = dynamic_cast<CQnCompTreeNode*>(made);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->level, 0);
    EXPECT_EQ(node->enterpriseId, -1);
    // No insertion has set a number, hence 0 here.
    EXPECT_EQ(node->number, 0);
    EXPECT_TRUE(made->IsKindOf(RUNTIME_CLASS(CQnTreeItemNumber)));
    delete made;
}
