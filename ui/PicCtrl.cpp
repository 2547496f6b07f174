#include "PicCtrl.h"

BEGIN_MESSAGE_MAP(CPicCtrl, CRichGif)
    ON_WM_PAINT()
END_MESSAGE_MAP()

void CPicCtrl::OnPaint() {
    // Begin painting even with nothing to show: an update region left
    // unvalidated brings WM_PAINT back at once, for ever.
    CPaintDC dc(this);
    if (!IsLoaded())
        return;
    // The stretch mode stays as the DC has it.
    dc.StretchBlt(0, 0, drawRect.right - drawRect.left, drawRect.bottom - drawRect.top, GetPictureDC(), 0, 0,
                  GetPictureWidth(), GetPictureHeight(), SRCCOPY);
}
