// The skin's own animations, kept as resources of QuarnSkin.dll.
#include "RichGif.h"
#include "SkinDraw.h"
#include "resource.h"
#include <objbase.h>
#include <string.h>

// The resource id is the base plus index, so index 2 means base + 2. The bytes are wrapped in a
// stream for the IStream overload.
int CRichGif::Load(int index, LPCSTR resourceType) {
    UnLoad();
    if (index < 0 || !resourceType)
        return 0;
    HMODULE module = skin::Module();
    HRSRC res = ::FindResourceA(module, MAKEINTRESOURCEA(IDG_SKIN_ANIMATION_BASE + index), resourceType);
    if (!res)
        return 0;
    DWORD size = ::SizeofResource(module, res);
    const void* bytes = ::LockResource(::LoadResource(module, res));
    if (!bytes || !size)
        return 0;
    HGLOBAL copy = ::GlobalAlloc(GMEM_MOVEABLE, size);
    if (!copy)
        return 0;
    memcpy(::GlobalLock(copy), bytes, size);
    ::GlobalUnlock(copy);
    IStream* stream = nullptr;
    // TRUE makes the stream own the copy, so Release frees it; only a failed call leaves that to
    // us.
    if (FAILED(::CreateStreamOnHGlobal(copy, TRUE, &stream))) {
        ::GlobalFree(copy);
        return 0;
    }
    int n = Load(stream);
    stream->Release();
    return n;
}
