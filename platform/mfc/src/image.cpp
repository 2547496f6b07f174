// CImage over the GDI+ flat API.
#include "atlimage.h"
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

using namespace Gdiplus;
using namespace Gdiplus::DllExports;

namespace {
// GDI+ hands pixels over as PARGB with the colours already multiplied by alpha, the form GDI's
// AlphaBlend expects. RGB32 has the same layout but its fourth byte is ignored.
const PixelFormat kPARGB = PixelFormat32bppPARGB;
const PixelFormat kRGB32 = PixelFormat32bppRGB;

// Encoder ids of GDI+ (ImageFormat* values).
const GUID kFormatBmp = {0xb96b3cab, 0x0728, 0x11d3, {0x9d, 0x7b, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
const GUID kFormatJpeg = {0xb96b3cae, 0x0728, 0x11d3, {0x9d, 0x7b, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
const GUID kFormatPng = {0xb96b3caf, 0x0728, 0x11d3, {0x9d, 0x7b, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
const GUID kFormatGif = {0xb96b3cb0, 0x0728, 0x11d3, {0x9d, 0x7b, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};

// Passing -1 makes n count the terminator, so "a.png" gives n = 6. The resize cuts the string back
// to 5 characters. If the conversion fails, the result is an empty string.
std::wstring Widen(LPCSTR s) {
    int n = MultiByteToWideChar(CP_ACP, 0, s, -1, nullptr, 0);
    std::wstring w(n > 0 ? (size_t)n : 1, L'\0');
    if (n > 0) MultiByteToWideChar(CP_ACP, 0, s, -1, &w[0], n);
    w.resize(wcslen(w.c_str()));
    return w;
}

// Looks at the last dot only and ignores case, so "shot.old.PNG" gives PNG. A name without a dot,
// or with an extension not listed here, falls back to BMP.
GUID FormatForName(LPCSTR fileName) {
    const char* dot = strrchr(fileName, '.');
    if (dot) {
        if (!lstrcmpiA(dot, ".png")) return kFormatPng;
        if (!lstrcmpiA(dot, ".jpg") || !lstrcmpiA(dot, ".jpeg") || !lstrcmpiA(dot, ".jpe")) return kFormatJpeg;
        if (!lstrcmpiA(dot, ".gif")) return kFormatGif;
    }
    return kFormatBmp;
}

// Finds the installed encoder that writes the given format; *clsid is set only when the result is
// true.
bool EncoderFor(const GUID& format, CLSID* clsid) {
    UINT count = 0, size = 0;
    if (GdipGetImageEncodersSize(&count, &size) != Ok || size == 0) return false;
    // The size is in bytes and exceeds count * sizeof(ImageCodecInfo), because the strings the
    // entries point to sit in the same buffer. The Clsid is copied out before the buffer goes
    // away.
    std::vector<BYTE> buf(size);
    auto* codecs = reinterpret_cast<ImageCodecInfo*>(buf.data());
    if (GdipGetImageEncoders(count, size, codecs) != Ok) return false;
    for (UINT i = 0; i < count; ++i) {
        if (IsEqualGUID(codecs[i].FormatID, format)) {
            *clsid = codecs[i].Clsid;
            return true;
        }
    }
    return false;
}

// Picture files come from the server: a file of a few hundred kilobytes
// may claim a size whose pixels take gigabytes. Bigger pictures are
// refused; the size is read from the header before anything is decoded.
const unsigned long long kMaxPicturePixels = 4096ull * 4096ull;

// Reads n bytes, most significant first: 0x01 0x02 gives 258. An unsigned holds at most 4 of them.
unsigned BigEndian(const BYTE* p, int n) {
    unsigned v = 0;
    for (int i = 0; i < n; ++i) v = (v << 8) | p[i];
    return v;
}

// The pixel count a PNG, GIF, BMP or JPEG header claims; false when the
// bytes are none of those or the header is cut short.
bool ClaimedPixels(const BYTE* p, size_t n, unsigned long long& pixels) {
    // The IHDR chunk comes first in a PNG, with the width at offset 16 and the height at 20. One
    // factor is widened before multiplying, so two 32-bit values cannot overflow the product.
    if (n >= 24 && !memcmp(p, "\x89PNG\r\n\x1a\n", 8) && !memcmp(p + 12, "IHDR", 4)) {
        pixels = (unsigned long long)BigEndian(p + 16, 4) * BigEndian(p + 20, 4);
        return true;
    }
    // GIF stores its logical screen size as two little-endian 16-bit values: bytes 0x40 0x01 mean
    // 320.
    if (n >= 10 && (!memcmp(p, "GIF87a", 6) || !memcmp(p, "GIF89a", 6))) {
        pixels = (unsigned long long)(p[6] | p[7] << 8) * (unsigned long long)(p[8] | p[9] << 8);
        return true;
    }
    if (n >= 26 && p[0] == 'B' && p[1] == 'M') {
        DWORD header = p[14] | p[15] << 8 | p[16] << 16 | (DWORD)p[17] << 24;
        // The 12-byte core header holds 16-bit sizes; the later headers hold signed 32-bit ones.
        if (header == 12) {
            pixels = (unsigned long long)(p[18] | p[19] << 8) * (unsigned long long)(p[20] | p[21] << 8);
        } else {
            LONG w = (LONG)(p[18] | p[19] << 8 | p[20] << 16 | (DWORD)p[21] << 24);
            LONG h = (LONG)(p[22] | p[23] << 8 | p[24] << 16 | (DWORD)p[25] << 24);
            // A negative height marks a top-down bitmap, so the magnitude counts. Widening before
            // the negation keeps the smallest LONG from overflowing.
            pixels = (unsigned long long)(w < 0 ? -(long long)w : w) * (unsigned long long)(h < 0 ? -(long long)h : h);
        }
        return true;
    }
    if (n >= 4 && p[0] == 0xFF && p[1] == 0xD8) {
        // Markers up to the frame header (SOF0 to SOF15 but DHT, JPG, DAC).
        size_t i = 2;
        // Walks the segments by their length fields. Four bytes must remain, for the marker and
        // its length, before either is read.
        while (i + 4 <= n) {
            if (p[i] != 0xFF) return false;
            BYTE m = p[i + 1];
            // Extra 0xFF bytes may pad a marker, so step one byte and look again.
            if (m == 0xFF) {
                ++i;
                continue;
            }
            // TEM and the restart markers carry no length field; reading one would take the bytes
            // of the next marker for a length.
            if (m == 0x01 || (m >= 0xD0 && m <= 0xD7)) {
                i += 2;
                continue;
            }
            unsigned len = BigEndian(p + i + 2, 2);
            // After the marker and length comes one precision byte, then the height at i + 5 and
            // the width at i + 7, which is why 9 bytes are needed.
            if (m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC) {
                if (i + 9 > n) return false;
                pixels = (unsigned long long)BigEndian(p + i + 5, 2) * BigEndian(p + i + 7, 2);
                return true;
            }
            // Compressed data follows the start of scan, so no frame header can be found by
            // walking further. A length counts its own two bytes, and a smaller one is malformed.
            if (m == 0xDA || len < 2) return false;
            // The length excludes the two marker bytes: a segment at i = 2 with length 16 leads to
            // i = 20.
            i += 2 + len;
        }
    }
    return false;
}

HBITMAP CreateTopDownDib(int w, int h, void** bits) {
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = w;
    // A negative height asks for top-down rows, so *bits points at the top row. At 32 bits a row
    // takes exactly w * 4 bytes without padding, and the copying code relies on that.
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    return ::CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, bits, nullptr, 0);
}
// Pictures decoded from files, kept for the process: a list page shows the
// same pictures again at every refill and every opening of its window.
// A file is known by its path, size and last write time, so a picture
// written anew is decoded anew.
struct DecodedPicture {
    std::string key;
    int width = 0, height = 0;
    bool alpha = false;
    std::vector<BYTE> pixels;  // 32-bit rows, top-down
};

// Shared by every CImage that loads from a file. The lock guards the list and the byte total; the
// pictures themselves are const once added, so their pixels are read without it.
class DecodedPictureCache {
public:
    static const size_t kMaxBytes = 32u << 20;
    // At 4 bytes a pixel the largest picture kept takes 4 MiB, so eight of them fill kMaxBytes.
    static const size_t kMaxPixels = 1u << 20;  // bigger pictures are not kept

    // The caller's shared_ptr keeps the pixels alive even if another thread evicts the picture
    // meanwhile. A hit does not move the entry, so eviction follows the order of adding, not of
    // use.
    std::shared_ptr<const DecodedPicture> Find(const std::string& key) {
        std::lock_guard<std::mutex> lock(m_lock);
        for (const auto& p : m_items)
            if (p->key == key) return p;
        return nullptr;
    }
    void Add(std::shared_ptr<const DecodedPicture> p) {
        if ((size_t)p->width * (size_t)p->height > kMaxPixels) return;
        std::lock_guard<std::mutex> lock(m_lock);
        // Two threads may both miss and decode the same file. Dropping the earlier entry keeps
        // keys unique and m_bytes equal to the sum of the pixel sizes in the list.
        for (auto it = m_items.begin(); it != m_items.end(); ++it)
            if ((*it)->key == p->key) {
                m_bytes -= (*it)->pixels.size();
                m_items.erase(it);
                break;
            }
        // The size must be added before the push, since std::move leaves p null.
        m_bytes += p->pixels.size();
        m_items.push_front(std::move(p));
        while (m_bytes > kMaxBytes && !m_items.empty()) {  // the oldest go first
            m_bytes -= m_items.back()->pixels.size();
            m_items.pop_back();
        }
    }

private:
    std::mutex m_lock;
    std::deque<std::shared_ptr<const DecodedPicture>> m_items;
    size_t m_bytes = 0;
};

DecodedPictureCache& PictureCache() {
    static DecodedPictureCache* cache = new DecodedPictureCache;  // never freed: used until the process ends
    return *cache;
}

// Path, size and last write time of an open file; empty when unknown.
std::string FileKey(LPCSTR fileName, HANDLE f) {
    BY_HANDLE_FILE_INFORMATION info = {};
    if (!::GetFileInformationByHandle(f, &info)) return std::string();
    char full[MAX_PATH * 2] = {};
    DWORD n = ::GetFullPathNameA(fileName, sizeof full, full, nullptr);
    // When the buffer is too small the call returns the size needed instead of the length written,
    // so n >= sizeof full means there is no usable path.
    if (n == 0 || n >= sizeof full) return std::string();
    ::CharLowerBuffA(full, n);
    char tail[96];
    // The separators keep neighbouring numbers apart: a 5120-byte file gives "|0:5120|" followed
    // by the two halves of the write time.
    snprintf(tail, sizeof tail, "|%lu:%lu|%lu:%lu", info.nFileSizeHigh, info.nFileSizeLow,
             info.ftLastWriteTime.dwHighDateTime, info.ftLastWriteTime.dwLowDateTime);
    return std::string(full, n) + tail;
}
}  // namespace

bool AFXAPI AfxEnsureGdiplus() {
    // Concurrent first callers wait here until the one start has finished. A failed start is
    // remembered too, so later calls return false without another attempt.
    static std::once_flag once;
    static bool started = false;
    std::call_once(once, [] {
        GdiplusStartupInput input;
        ULONG_PTR token = 0;
        // Never shut down: images may outlive any one user of the library.
        started = GdiplusStartup(&token, &input, nullptr) == Ok;
    });
    return started;
}

CImage::CImage()
    : m_hBitmap(nullptr), m_bits(nullptr), m_width(0), m_height(0), m_bpp(0), m_pitch(0), m_hasAlpha(false),
      m_hDC(nullptr), m_dcRefs(0), m_oldBitmap(nullptr) {}

CImage::~CImage() { Destroy(); }

// Works on an empty image as well, so the loading and creating methods call it first; when one of
// them then fails, the image is left empty rather than holding the old picture.
void CImage::Destroy() {
    HBITMAP b = Detach();
    if (b) ::DeleteObject(b);
}

HBITMAP CImage::Detach() {
    // The bitmap has to leave the memory DC first: GDI will not delete a bitmap that is still
    // selected. This happens whatever m_dcRefs says, so an HDC obtained from GetDC is no longer
    // valid afterwards.
    if (m_hDC) {
        ::SelectObject(m_hDC, m_oldBitmap);
        ::DeleteDC(m_hDC);
        m_hDC = nullptr;
        m_dcRefs = 0;
    }
    HBITMAP b = m_hBitmap;
    m_hBitmap = nullptr;
    m_bits = nullptr;
    m_width = m_height = m_bpp = m_pitch = 0;
    m_hasAlpha = false;
    // Ownership passes to the caller, who must delete the handle.
    return b;
}

// Takes ownership without freeing a bitmap held before, so callers run Destroy first. It leaves
// m_hasAlpha alone; callers that know of transparency set it afterwards.
void CImage::SetFromDib(HBITMAP bitmap, int topDown) {
    m_hBitmap = bitmap;
    DIBSECTION ds = {};
    // GetObject fills a whole DIBSECTION only for a DIB section. For a device-dependent bitmap it
    // returns a smaller size, and the code below takes over.
    if (::GetObjectA(bitmap, sizeof(ds), &ds) == sizeof(ds) && ds.dsBm.bmBits) {
        m_width = ds.dsBm.bmWidth;
        m_height = ds.dsBm.bmHeight;
        m_bpp = ds.dsBm.bmBitsPixel;
        int stride = ds.dsBm.bmWidthBytes;
        bool bottomUp = topDown ? topDown < 0 : ds.dsBmih.biHeight > 0;
        if (bottomUp) {
            // Bottom-up: the top row is the last in memory.
            m_bits = (BYTE*)ds.dsBm.bmBits + (size_t)stride * (size_t)(m_height - 1);
            // Row y starts at m_bits + y * m_pitch in both orientations. With 3 rows of 16 bytes
            // stored bottom-up, m_bits is at offset 32 and the pitch is -16, so row 2 lands at
            // offset 0.
            m_pitch = -stride;
        } else {
            m_bits = ds.dsBm.bmBits;
            m_pitch = stride;
        }
        return;
    }
    BITMAP bm = {};
    ::GetObjectA(bitmap, sizeof(bm), &bm);
    m_width = bm.bmWidth;
    m_height = bm.bmHeight;
    m_bpp = bm.bmBitsPixel;
    m_pitch = bm.bmWidthBytes;
    // Without direct access to the pixels, GetPixel and SetPixel go through a DC and Save converts
    // from the handle.
    m_bits = nullptr;
}

// The image owns the bitmap from here on and deletes it in Destroy, unless Detach takes it back.
void CImage::Attach(HBITMAP bitmap) {
    Destroy();
    if (bitmap) SetFromDib(bitmap);
}

BOOL CImage::Create(int width, int height, int bpp, DWORD flags) {
    Destroy();
    // A negative height is allowed and gives a top-down bitmap; the sign is passed on to
    // SetFromDib below.
    if (width <= 0 || height == 0) return FALSE;
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = width;
    bi.bmiHeader.biHeight = height;  // positive: bottom-up, as a plain DIB
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = (WORD)bpp;
    bi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP b = ::CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!b) return FALSE;
    SetFromDib(b, height > 0 ? -1 : 1);
    m_hasAlpha = bpp == 32 && (flags & createAlphaChannel);
    return TRUE;
}

// Takes over the GDI+ bitmap and disposes of it on every path. The pixels are copied into a DIB
// section, so nothing refers to the source afterwards.
HRESULT CImage::LoadFromGdiplus(void* gp) {
    auto* bitmap = static_cast<GpBitmap*>(gp);
    UINT w = 0, h = 0;
    GdipGetImageWidth(bitmap, &w);
    GdipGetImageHeight(bitmap, &h);
    HRESULT hr = E_FAIL;
    // Sizes that could not be read stay 0 and are refused here. 4096 x 4096 just passes, 8192 x
    // 4096 does not. This also covers streams and formats that ClaimedPixels did not check.
    if (w > 0 && h > 0 && w < 65536 && h < 65536 && (unsigned long long)w * h <= kMaxPicturePixels) {
        BitmapData data = {};
        GpRect rect = {0, 0, (INT)w, (INT)h};
        if (GdipBitmapLockBits(bitmap, &rect, ImageLockModeRead, kPARGB, &data) == Ok) {
            void* bits = nullptr;
            HBITMAP dib = CreateTopDownDib((int)w, (int)h, &bits);
            if (dib) {
                bool alpha = false;
                for (UINT y = 0; y < h; ++y) {
                    // Rows are copied one at a time because GDI+ chooses its own stride, which may
                    // be negative; hence the signed arithmetic.
                    const BYTE* src = (const BYTE*)data.Scan0 + (ptrdiff_t)data.Stride * (ptrdiff_t)y;
                    BYTE* dst = (BYTE*)bits + (size_t)w * 4 * y;
                    memcpy(dst, src, (size_t)w * 4);
                    // One pixel that is not fully opaque is enough, after which the scan stops. A
                    // fully opaque picture is marked as having no alpha, so Draw takes the plain
                    // StretchBlt path for it.
                    for (UINT x = 0; x < w && !alpha; ++x) alpha = dst[x * 4 + 3] != 0xFF;
                }
                SetFromDib(dib, 1);
                m_hasAlpha = alpha;
                hr = S_OK;
            }
            GdipBitmapUnlockBits(bitmap, &data);
        }
    }
    GdipDisposeImage(bitmap);
    return hr;
}

HRESULT CImage::Load(LPCSTR fileName) {
    Destroy();
    if (!fileName || !AfxEnsureGdiplus()) return E_FAIL;
    // Read the bytes ourselves: GDI+ would keep a file it decodes open.
    HANDLE f = ::CreateFileA(fileName, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) return HRESULT_FROM_WIN32(::GetLastError());
    // Taken from the open handle before reading, so size and time belong to the very file that is
    // read.
    std::string key = FileKey(fileName, f);
    if (!key.empty()) {
        if (std::shared_ptr<const DecodedPicture> known = PictureCache().Find(key)) {
            ::CloseHandle(f);
            return FromDecoded(known.get());
        }
    }
    LARGE_INTEGER size = {};
    ::GetFileSizeEx(f, &size);
    HRESULT hr = E_FAIL;
    // Empty files and files of 1 GiB or more are refused; below that the size fits the DWORD that
    // ReadFile takes.
    if (size.QuadPart > 0 && size.QuadPart < (1LL << 30)) {
        HGLOBAL mem = ::GlobalAlloc(GMEM_MOVEABLE, (SIZE_T)size.QuadPart);
        DWORD got = 0;
        if (mem) {
            void* p = ::GlobalLock(mem);
            BOOL ok = ::ReadFile(f, p, (DWORD)size.QuadPart, &got, nullptr);
            unsigned long long pixels = 0;
            // Bytes of an unrecognised format pass here and are left to GDI+; LoadFromGdiplus
            // checks the size again.
            if (ok && ClaimedPixels((const BYTE*)p, got, pixels) && pixels > kMaxPicturePixels) ok = FALSE;
            ::GlobalUnlock(mem);
            IStream* stream = nullptr;
            // TRUE makes the stream own the memory and free it on its last release. When the read
            // was short or failed, or no stream was made, the memory is still ours and the else
            // branch frees it.
            if (ok && got == (DWORD)size.QuadPart && ::CreateStreamOnHGlobal(mem, TRUE, &stream) == S_OK) {
                hr = Load(stream);
                stream->Release();
                // The copy below runs forward from m_bits in one piece, which needs top-down rows
                // without gaps, hence the pitch of exactly 4 bytes a pixel.
                if (hr == S_OK && !key.empty() && m_bits && m_bpp == 32 && m_pitch == m_width * 4) {
                    auto known = std::make_shared<DecodedPicture>();
                    known->key = key;
                    known->width = m_width;
                    known->height = m_height;
                    known->alpha = m_hasAlpha;
                    const BYTE* bits = (const BYTE*)m_bits;
                    known->pixels.assign(bits, bits + (size_t)m_pitch * (size_t)m_height);
                    PictureCache().Add(std::move(known));
                }
            } else {
                ::GlobalFree(mem);
            }
        }
    }
    ::CloseHandle(f);
    return hr;
}

HRESULT CImage::FromDecoded(const void* decoded) {
    const DecodedPicture& p = *static_cast<const DecodedPicture*>(decoded);
    void* bits = nullptr;
    HBITMAP dib = CreateTopDownDib(p.width, p.height, &bits);
    if (!dib) return E_OUTOFMEMORY;
    // Both sides hold width * 4 bytes a row, so a 10 x 5 picture is 200 bytes. Each image gets its
    // own copy, and SetPixel on one never changes the cached picture.
    memcpy(bits, p.pixels.data(), p.pixels.size());
    SetFromDib(dib, 1);
    m_hasAlpha = p.alpha;
    return S_OK;
}

HRESULT CImage::Load(IStream* stream) {
    Destroy();
    if (!stream || !AfxEnsureGdiplus()) return E_FAIL;
    GpBitmap* bitmap = nullptr;
    if (GdipCreateBitmapFromStream(stream, &bitmap) != Ok || !bitmap) return E_FAIL;
    // The callee disposes of the bitmap, and the pixels are copied before it returns, so the
    // caller may release the stream right after this call.
    return LoadFromGdiplus(bitmap);
}

void CImage::LoadFromResource(HINSTANCE inst, UINT id) {
    Destroy();
    // LR_CREATEDIBSECTION keeps the pixels reachable through m_bits. Failure shows only in IsNull,
    // and alpha stays off even for a 32-bit resource until SetHasAlphaChannel is called.
    HBITMAP b = (HBITMAP)::LoadImageA(inst, MAKEINTRESOURCEA(id), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION);
    if (b) SetFromDib(b);
}

namespace {
// A GDI+ bitmap over our pixels (or a copy of a device bitmap).
GpBitmap* ToGdiplus(HBITMAP bitmap, const void* bits, int w, int h, int pitch, int bpp, bool alpha) {
    // Stays null when GDI+ refuses, which is what both Save methods test.
    GpBitmap* out = nullptr;
    if (bits && bpp == 32) {
        // GDI+ uses our memory in place here, so the result must be disposed of before the image
        // is changed or destroyed. A top-row pointer with a signed pitch is what it expects, so
        // bottom-up images work too.
        GdipCreateBitmapFromScan0(w, h, pitch, alpha ? kPARGB : kRGB32, (BYTE*)bits, &out);
    } else {
        GdipCreateBitmapFromHBITMAP(bitmap, nullptr, &out);
    }
    return out;
}
}  // namespace

HRESULT CImage::Save(LPCSTR fileName, REFGUID format) const {
    if (IsNull() || !fileName || !AfxEnsureGdiplus()) return E_FAIL;
    CLSID clsid;
    // Only GUID_NULL consults the extension. An explicit format wins, so a PNG can be written
    // under any name.
    if (!EncoderFor(IsEqualGUID(format, GUID_NULL) ? FormatForName(fileName) : format, &clsid)) return E_FAIL;
    GpBitmap* bitmap = ToGdiplus(m_hBitmap, m_bits, m_width, m_height, m_pitch, m_bpp, m_hasAlpha);
    if (!bitmap) return E_FAIL;
    GpStatus st = GdipSaveImageToFile(bitmap, Widen(fileName).c_str(), &clsid, nullptr);
    GdipDisposeImage(bitmap);
    return st == Ok ? S_OK : E_FAIL;
}

// There is no name to derive a format from, so the caller has to give one that has an encoder.
HRESULT CImage::Save(IStream* stream, REFGUID format) const {
    if (IsNull() || !stream || !AfxEnsureGdiplus()) return E_FAIL;
    CLSID clsid;
    if (!EncoderFor(format, &clsid)) return E_FAIL;
    GpBitmap* bitmap = ToGdiplus(m_hBitmap, m_bits, m_width, m_height, m_pitch, m_bpp, m_hasAlpha);
    if (!bitmap) return E_FAIL;
    GpStatus st = GdipSaveImageToStream(bitmap, stream, &clsid, nullptr);
    GdipDisposeImage(bitmap);
    return st == Ok ? S_OK : E_FAIL;
}

// Nested calls share one DC and only raise the count. The cached DC is changed even in const
// methods and without a lock, so drawing one image from two threads needs outside synchronisation.
HDC CImage::GetDC() const {
    if (IsNull()) return nullptr;
    if (!m_hDC) {
        m_hDC = ::CreateCompatibleDC(nullptr);
        m_oldBitmap = ::SelectObject(m_hDC, m_hBitmap);
    }
    ++m_dcRefs;
    return m_hDC;
}

void CImage::ReleaseDC() const {
    // With two users the first release brings the count to 1 and keeps the DC; the second reaches
    // 0 and deletes it. Extra calls without a DC do nothing.
    if (!m_hDC || --m_dcRefs > 0) return;
    ::SelectObject(m_hDC, m_oldBitmap);
    ::DeleteDC(m_hDC);
    m_hDC = nullptr;
    m_dcRefs = 0;
}

COLORREF CImage::GetPixel(int x, int y) const {
    // An empty image has width and height 0, so every coordinate ends here and no DC is asked for.
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) return CLR_INVALID;
    if (m_bits && m_bpp == 32) {
        const BYTE* p = (const BYTE*)m_bits + (ptrdiff_t)m_pitch * y + x * 4;
        // Pixels lie in memory as blue, green, red, alpha. In an image with alpha the colours are
        // premultiplied, so half-transparent pure red reads as about RGB(128, 0, 0).
        return RGB(p[2], p[1], p[0]);
    }
    HDC dc = GetDC();
    COLORREF c = ::GetPixel(dc, x, y);
    ReleaseDC();
    return c;
}

void CImage::SetPixel(int x, int y, COLORREF c) {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) return;
    if (m_bits && m_bpp == 32) {
        BYTE* p = (BYTE*)m_bits + (ptrdiff_t)m_pitch * y + x * 4;
        p[0] = GetBValue(c);
        p[1] = GetGValue(c);
        p[2] = GetRValue(c);
        // Makes the pixel opaque; at full alpha the premultiplied colour equals the plain one, so
        // c can be stored as it is.
        p[3] = 0xFF;
        return;
    }
    HDC dc = GetDC();
    ::SetPixel(dc, x, y, c);
    ReleaseDC();
}

BOOL CImage::Draw(HDC dc, int x, int y, int w, int h, int sx, int sy, int sw, int sh) const {
    if (IsNull()) return FALSE;
    // Unlike StretchBlt, AlphaBlend does not mirror on negative sizes and fails when the source
    // rectangle leaves the bitmap, so images with alpha accept fewer rectangles.
    if (m_hasAlpha) return AlphaBlend(dc, x, y, w, h, sx, sy, sw, sh);
    return StretchBlt(dc, x, y, w, h, sx, sy, sw, sh, SRCCOPY);
}

BOOL CImage::BitBlt(HDC dc, int x, int y, int w, int h, int sx, int sy, DWORD rop) const {
    if (IsNull()) return FALSE;
    HDC src = GetDC();
    BOOL ok = ::BitBlt(dc, x, y, w, h, src, sx, sy, rop);
    ReleaseDC();
    return ok;
}

BOOL CImage::StretchBlt(HDC dc, int x, int y, int w, int h, int sx, int sy, int sw, int sh, DWORD rop) const {
    if (IsNull()) return FALSE;
    HDC src = GetDC();
    int oldMode = 0;
    bool scaled = w != sw || h != sh;
    // HALFTONE averages source pixels when shrinking instead of dropping rows and columns. The
    // mode belongs to the caller's DC, so it is put back after the copy.
    if (scaled) oldMode = ::SetStretchBltMode(dc, HALFTONE);
    BOOL ok = ::StretchBlt(dc, x, y, w, h, src, sx, sy, sw, sh, rop);
    if (scaled) ::SetStretchBltMode(dc, oldMode);
    ReleaseDC();
    return ok;
}

BOOL CImage::AlphaBlend(HDC dc, int x, int y, int w, int h, int sx, int sy, int sw, int sh, BYTE srcAlpha,
                        BYTE op) const {
    if (IsNull()) return FALSE;
    // srcAlpha scales the whole image, so 128 draws it at about half strength. Only with
    // AC_SRC_ALPHA does the alpha of each pixel count as well, and that requires premultiplied
    // 32-bit pixels.
    BLENDFUNCTION bf = {op, 0, srcAlpha, (BYTE)(m_hasAlpha ? AC_SRC_ALPHA : 0)};
    HDC src = GetDC();
    BOOL ok = ::AlphaBlend(dc, x, y, w, h, src, sx, sy, sw, sh, bf);
    ReleaseDC();
    return ok;
}

BOOL CImage::TransparentBlt(HDC dc, int x, int y, int w, int h, UINT transparent) const {
    if (IsNull()) return FALSE;
    HDC src = GetDC();
    // The source is the whole image, stretched to w by h; pixels of the colour in transparent are
    // left out.
    BOOL ok = ::TransparentBlt(dc, x, y, w, h, src, 0, 0, m_width, m_height, transparent);
    ReleaseDC();
    return ok;
}
