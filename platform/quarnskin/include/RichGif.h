// CRichGif: a static control that shows a picture file, animating the
// frames of a GIF. The decoded frame is kept in a memory DC so that a
// derived control can paint it its own way.
#pragma once
#include <vector>
#include "QuarnSkinDef.h"

struct IStream;

// Resource type of the skin's own animations (index 0: the busy animation).
#define QNSKIN_GIF_PIC "QNSKIN_GIF"

class QNSKINAPI CRichGif : public CStatic {
public:
    // Paints the control's background under the picture (the owner's
    // gradient, for instance); without one the background colour is used.
    typedef void (*FILL_BK_FUN)(CDC* dc, const CRect& rect, void* param);

    CRichGif();
    ~CRichGif() override;

    // A picture file (PNG, JPEG, BMP, GIF): the number of frames, 0 when it
    // cannot be loaded (the previous picture is gone either way).
    int Load(LPCSTR path);
    int Load(IStream* stream);
    // One of the skin's own animations: Load(0, QNSKIN_GIF_PIC).
    int Load(int index, LPCSTR resourceType);
    void UnLoad();
    // Shows the picture and starts the animation of a multi-frame GIF.
    BOOL Draw();
    void Stop();

    BOOL IsLoaded() const { return !frames.empty(); }
    int GetFrameCount() const { return (int)frames.size(); }
    int GetCurrentFrame() const { return current; }
    // The current frame, selected into a memory DC; null when nothing is loaded.
    CDC* GetPictureDC() { return IsLoaded() ? &pictureDC : nullptr; }
    int GetPictureWidth() const { return width; }
    int GetPictureHeight() const { return height; }

    // The colour under transparent parts of the picture and around it.
    void SetBkColor(COLORREF colour) { bkColour = colour; }
    void SetFillCtrlBkFunPointer(FILL_BK_FUN fun, void* param) {
        fillBk = fun;
        fillBkParam = param;
    }

    void OnPaint();
    BOOL OnEraseBkgnd(CDC* dc);
    void OnTimer(UINT_PTR id);
    void OnDestroy();

protected:
    enum { kAnimationTimer = 0x5147 };
    int LoadFrames(void* gpImage);
    void ShowFrame(int index);

    struct Frame {
        HBITMAP bitmap;
        UINT delayMs;
    };
    std::vector<Frame> frames;
    CDC pictureDC;
    HGDIOBJ oldBitmap;
    int width, height;
    int current;
    bool animating;
    COLORREF bkColour;
    FILL_BK_FUN fillBk;
    void* fillBkParam;

    DECLARE_MESSAGE_MAP()
};
