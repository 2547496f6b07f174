// A device context that draws off screen and presents the result in one
// copy when it goes out of scope, so a background painted in several steps
// does not flicker. Exported from Nimbrel.dll with its members.
#pragma once
#include <afxwin.h>
#include "NimbrelUiApi.h"

class NIMBREL_UI_API CMemDC : public CDC {
public:
    // area null: the target's clip box. Without a buffer (useBuffer false,
    // a printing target, or no memory for one) drawing goes straight to
    // the target. The area is filled with the target's background colour.
    CMemDC(CDC* target, const CRect* area = nullptr, bool useBuffer = true);
    ~CMemDC() override;

    CMemDC* operator->() { return this; }
    operator CMemDC*() { return this; }

    CBitmap offscreenBitmap;   // empty when not buffering
    CGdiObject* oldBitmap;     // selected before offscreenBitmap; null when not buffering
    CDC* targetDC;
    CRect area;                // in the target's logical coordinates
    BOOL buffered;

private:
    bool PrepareBuffer();
};
