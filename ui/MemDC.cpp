#include "MemDC.h"

CMemDC::CMemDC(CDC* target, const CRect* areaIn, bool useBuffer)
    : oldBitmap(nullptr), targetDC(target), buffered(useBuffer && !target->IsPrinting()) {
    if (areaIn)
        area = *areaIn;
    else
        target->GetClipBox(&area);

    // A buffer we cannot make (no memory for a large bitmap) must not lose
    // the drawing: fall back to drawing directly.
    if (buffered && !PrepareBuffer())
        buffered = FALSE;
    if (!buffered) {
        m_hDC = target->m_hDC;
        m_hAttribDC = target->m_hAttribDC;
        if (target->IsPrinting())
            m_bPrinting = TRUE;
    }
    FillSolidRect(&area, ::GetBkColor(target->m_hAttribDC));
}

bool CMemDC::PrepareBuffer() {
    if (!CreateCompatibleDC(targetDC))
        return false;
    CRect device = area;
    ::LPtoDP(targetDC->m_hAttribDC, (LPPOINT)&device, 2);
    if (!offscreenBitmap.CreateCompatibleBitmap(targetDC, device.Width(), device.Height())) {
        DeleteDC();
        return false;
    }
    oldBitmap = SelectObject(&offscreenBitmap);
    SetMapMode(::GetMapMode(targetDC->m_hAttribDC));
    ::DPtoLP(targetDC->m_hAttribDC, (LPPOINT)&device, 2);
    area = device;
    SetWindowOrg(area.left, area.top);
    return true;
}

CMemDC::~CMemDC() {
    if (buffered) {
        targetDC->BitBlt(area.left, area.top, area.Width(), area.Height(), this, area.left, area.top, SRCCOPY);
        SelectObject(oldBitmap);
    } else {
        // The handles are the target's: the base must not delete them.
        m_hDC = m_hAttribDC = nullptr;
    }
    offscreenBitmap.DeleteObject();
}
