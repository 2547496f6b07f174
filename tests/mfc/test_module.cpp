// Module state: resources found through the current handle and the chain of
// extension libraries; run-time class information.
#include <afxmfctest.h>
#include <afxwin.h>
#include <gtest/gtest.h>
#include "res/test_dialogs.h"

namespace {
std::string CaptionOf(UINT id) {
    CDialog dlg;
    if (!dlg.Create(id)) return "<none>";
    CString caption;
    dlg.GetWindowText(caption);
    dlg.DestroyWindow();
    return caption.GetString();
}
}  // namespace

TEST(ResourceChain, CurrentHandleFirstThenExtensionLibraries) {
    HINSTANCE exe = ::GetModuleHandleA(nullptr);
    ASSERT_EQ(AfxGetResourceHandle(), exe);
    EXPECT_EQ(CaptionOf(IDD_EXT_ONLY), "<none>");
    // Compared as a difference, so libraries already in the chain do not matter.
    int before = MfcTest_DynLinkLibraryCount();

    // Loading alone puts the library into the chain; the test makes no registering call of its
    // own.
    HMODULE ext = ::LoadLibraryA("test_mfc_extdll.dll");
    ASSERT_NE(ext, nullptr);
    EXPECT_EQ(MfcTest_DynLinkLibraryCount(), before + 1);
    EXPECT_EQ(AfxFindResourceHandle(MAKEINTRESOURCEA(IDD_EXT_ONLY), (LPCSTR)RT_DIALOG), ext);
    EXPECT_EQ(CaptionOf(IDD_EXT_ONLY), "Only in the extension");
    // The current handle wins over the chain for a template both have.
    EXPECT_EQ(CaptionOf(IDD_TEST), "Test dialog");
    // With the library as current handle, its own template for the same id is found first.
    AfxSetResourceHandle(ext);
    EXPECT_EQ(CaptionOf(IDD_TEST), "From the extension");
    // The handle is shared state. Putting the executable back also means that the string below has
    // to come through the chain.
    AfxSetResourceHandle(exe);
    CString text;
    EXPECT_TRUE(text.LoadString(IDS_EXT_TEXT));
    EXPECT_STREQ(text, "扩展字符串");

    ::FreeLibrary(ext);
    // Unloading takes the library out of the chain again, so its dialog and string can no longer
    // be found.
    EXPECT_EQ(MfcTest_DynLinkLibraryCount(), before);
    EXPECT_EQ(CaptionOf(IDD_EXT_ONLY), "<none>");
    EXPECT_FALSE(text.LoadString(IDS_EXT_TEXT));
}

namespace {
// Carries class information for IsKindOf, but no way to create an object from it.
class CShape : public CObject {
    DECLARE_DYNAMIC(CShape)
};
IMPLEMENT_DYNAMIC(CShape, CObject)

class CSquare : public CShape {
    // Adds creation, lookup by name and a schema number to the class information.
    DECLARE_SERIAL(CSquare)
public:
    // The value 4 shows later that an object made by name went through its constructor.
    int side = 4;
};
IMPLEMENT_SERIAL(CSquare, CShape, 1)

class CDlgKind : public CDialog {
    // Can be created from its class information but is not serializable.
    DECLARE_DYNCREATE(CDlgKind)
};
IMPLEMENT_DYNCREATE(CDlgKind, CDialog)
}  // namespace

TEST(RuntimeClass, KindsNamesAndCreation) {
    CSquare square;
    CShape shape;
    EXPECT_TRUE(square.IsKindOf(RUNTIME_CLASS(CShape)));
    EXPECT_TRUE(square.IsKindOf(RUNTIME_CLASS(CObject)));
    // Kinship runs from derived to base, not back.
    EXPECT_FALSE(shape.IsKindOf(RUNTIME_CLASS(CSquare)));
    EXPECT_STREQ(square.GetRuntimeClass()->m_lpszClassName, "CSquare");
    EXPECT_EQ(RUNTIME_CLASS(CSquare)->m_wSchema, 1u);
    EXPECT_TRUE(square.IsSerializable());
    EXPECT_FALSE(shape.IsSerializable());
    // A class that is only dynamic has no creating function, so the result is null.
    EXPECT_EQ(RUNTIME_CLASS(CShape)->CreateObject(), nullptr);

    // Registered serializable classes are created by name.
    ASSERT_EQ(CRuntimeClass::FromName("CSquare"), RUNTIME_CLASS(CSquare));
    // The object is on the heap and belongs to the caller, who deletes it below.
    CObject* made = CRuntimeClass::CreateObject("CSquare");
    ASSERT_NE(made, nullptr);
    ASSERT_TRUE(made->IsKindOf(RUNTIME_CLASS(CSquare)));
    EXPECT_EQ(static_cast<CSquare*>(made)->side, 4);
    delete made;
    // Only dynamic, so it is not in the list that FromName searches, though its class information
    // exists.
    EXPECT_EQ(CRuntimeClass::FromName("CShape"), nullptr);

    CObject* dlg = RUNTIME_CLASS(CDlgKind)->CreateObject();
    ASSERT_NE(dlg, nullptr);
    EXPECT_TRUE(dlg->IsKindOf(RUNTIME_CLASS(CDialog)));
    EXPECT_TRUE(dlg->IsKindOf(RUNTIME_CLASS(CWnd)));
    delete dlg;
}
