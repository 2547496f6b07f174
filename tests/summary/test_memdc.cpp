// CMemDC against a DIB target: when the drawing reaches the target, where
// it lands and what the destruction leaves behind.
#include <gtest/gtest.h>
#include "MemDC.h"
#include "gdi_probe.h"

namespace {
const COLORREF kWhite = RGB(255, 255, 255);
const COLORREF kBack = RGB(10, 20, 30);
const COLORREF kRed = RGB(220, 0, 0);

// Wraps the DIB's DC without owning it.
struct TargetDC : CDC {
    explicit TargetDC(HDC h, BOOL printing = FALSE) {
        Attach(h);
        m_bPrinting = printing;
        ::SetBkColor(h, kBack);
    }
    ~TargetDC() override { Detach(); }
};

struct Case {
    const char* name;
    bool useBuffer;
    BOOL printing;
    bool expectBuffered;
};

class MemDCModes : public ::testing::TestWithParam<Case> {};

TEST_P(MemDCModes, FillsAreaDrawsAndPresents) {
    const Case& c = GetParam();
    DibTarget dib(100, 80, kWhite);
    TargetDC target(dib.hdc, c.printing);
    CRect area(20, 10, 60, 50);
    {
        CMemDC mem(&target, &area, c.useBuffer);
        EXPECT_EQ(c.expectBuffered, !!mem.buffered);
        EXPECT_EQ(c.expectBuffered, mem.oldBitmap != nullptr);
        EXPECT_EQ(c.expectBuffered, mem.offscreenBitmap.GetSafeHandle() != nullptr);
        EXPECT_EQ(c.printing, mem.IsPrinting());
        mem->FillSolidRect(30, 20, 5, 5, kRed);
        // Buffered drawing reaches the target only at destruction.
        COLORREF expectNow = c.expectBuffered ? kWhite : kRed;
        EXPECT_EQ(expectNow, dib.At(31, 21));
        EXPECT_EQ(c.expectBuffered ? kWhite : kBack, dib.At(20, 10));
    }
    EXPECT_EQ(kRed, dib.At(31, 21));
    EXPECT_EQ(kBack, dib.At(20, 10));
    EXPECT_EQ(kBack, dib.At(59, 49));
    EXPECT_EQ(kWhite, dib.At(19, 10));
    EXPECT_EQ(kWhite, dib.At(60, 30));
    EXPECT_EQ(kWhite, dib.At(30, 50));
    // The target's context is still open and usable.
    EXPECT_EQ((DWORD)OBJ_MEMDC, ::GetObjectType(dib.hdc));
    target.FillSolidRect(0, 0, 2, 2, kRed);
    EXPECT_EQ(kRed, dib.At(1, 1));
}

INSTANTIATE_TEST_SUITE_P(All, MemDCModes,
                         ::testing::Values(Case{"Buffered", true, FALSE, true},
                                           Case{"Unbuffered", false, FALSE, false},
                                           Case{"PrintingTarget", true, TRUE, false}),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

TEST(MemDC, NullAreaIsTheClipBox) {
    DibTarget dib(100, 80, kWhite);
    TargetDC target(dib.hdc);
    target.IntersectClipRect(10, 15, 50, 40);
    {
        CMemDC mem(&target, nullptr, true);
        EXPECT_EQ(CRect(10, 15, 50, 40), mem.area);
        EXPECT_TRUE(mem.buffered);
    }
    EXPECT_EQ(kBack, dib.At(10, 15));
    EXPECT_EQ(kBack, dib.At(49, 39));
    EXPECT_EQ(kWhite, dib.At(9, 15));
    EXPECT_EQ(kWhite, dib.At(50, 39));
}

// Drawing at the target's logical coordinates lands where it would have on
// the target itself, also when the target's origin is moved.
TEST(MemDC, BufferFollowsTheTargetsOrigin) {
    DibTarget dib(100, 80, kWhite);
    TargetDC target(dib.hdc);
    target.SetWindowOrg(-10, -5);  // logical (0,0) is device (10,5)
    CRect area(0, 0, 30, 30);
    {
        CMemDC mem(&target, &area, true);
        ASSERT_TRUE(mem.buffered);
        mem.FillSolidRect(2, 2, 3, 3, kRed);
    }
    EXPECT_EQ(kRed, dib.At(12, 7));
    EXPECT_EQ(kRed, dib.At(14, 9));
    EXPECT_EQ(kBack, dib.At(11, 6));
    EXPECT_EQ(kBack, dib.At(10, 5));
    EXPECT_EQ(kWhite, dib.At(9, 5));
    EXPECT_EQ(kWhite, dib.At(40, 20));
}

// A bitmap as large as this cannot be made; the drawing must still reach
// the target, directly.
TEST(MemDC, FallsBackToDirectDrawingWithoutABuffer) {
    DibTarget dib(100, 80, kWhite);
    TargetDC target(dib.hdc);
    CRect area(0, 0, 0x7FFFFFF, 0x7FFFFFF);
    {
        CMemDC mem(&target, &area, true);
        EXPECT_FALSE(mem.buffered);
        EXPECT_EQ(nullptr, mem.oldBitmap);
        EXPECT_EQ(nullptr, mem.offscreenBitmap.GetSafeHandle());
        EXPECT_EQ(kBack, dib.At(50, 50));
        mem.FillSolidRect(5, 5, 2, 2, kRed);
        EXPECT_EQ(kRed, dib.At(5, 5));
    }
    EXPECT_EQ(kRed, dib.At(6, 6));
    EXPECT_EQ((DWORD)OBJ_MEMDC, ::GetObjectType(dib.hdc));
}

// The class is exported from the module with its members.
TEST(MemDC, ExportedFromTheModule) {
    HMODULE module = ::LoadLibraryA("Nimbrel.dll");
    ASSERT_NE(nullptr, module);
    EXPECT_NE(nullptr, ::GetProcAddress(module, "_ZN6CMemDCC1EP3CDCPK5CRectb"));
    EXPECT_NE(nullptr, ::GetProcAddress(module, "_ZN6CMemDCD1Ev"));
    ::FreeLibrary(module);
}
}  // namespace
