// A picture control that stretches the picture its base loaded over the
// size in drawRect (the rebar advanced search's sample picture).
#pragma once
#include "RichGif.h"

class CPicCtrl : public CRichGif {
public:
    CPicCtrl() : drawRect{0, 0, 0, 0} {}

    RECT drawRect;  // only its width and height are used

    void OnPaint();

protected:
    DECLARE_MESSAGE_MAP()
};
