// A static control that shows one picture (file or PNG resource) stretched
// or centred over its client area, on its parent's background.
#pragma once
#include "QuarnSkinDef.h"

class QNSKINAPI CRichPicture : public CStatic {
    DECLARE_DYNAMIC(CRichPicture)
public:
    CRichPicture();
    ~CRichPicture() override;
    BOOL LoadFile(LPCSTR path);
    BOOL LoadResource(HINSTANCE module, UINT id, LPCSTR type);
    // An icon (a system icon, for instance), with its transparency.
    BOOL SetIconPicture(HICON icon);
    void UnLoad();
    BOOL IsLoaded() const { return m_pPicture != nullptr; }
    // Stretch to the client area (default) or keep the size and centre.
    void SetStretch(BOOL stretch);
    int GetPictureWidth() const;
    int GetPictureHeight() const;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void* m_pPicture;
    BOOL m_bStretch;
};
