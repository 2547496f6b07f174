// Small drawing helpers of the skin.
#pragma once
#include "QuarnSkinDef.h"

class QNSKINAPI CGdiToolBox {
public:
    // Fills rect with a gradient from `from` to `to`, top to bottom (or
    // left to right when vertical is FALSE).
    static void DrawGraduateRect(CDC* dc, const CRect& rect, COLORREF from, COLORREF to, BOOL vertical = TRUE);
};

// The skin's message box: a system message box owned by parent's top-level
// window. The last argument is kept for callers that pass -1.
QNSKINAPI int QNMessageBox(CWnd* parent, const char* text, const char* caption, UINT type = MB_OK,
                           int reserved = -1);
