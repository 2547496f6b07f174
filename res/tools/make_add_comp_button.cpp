// Draws res/png/add_comp_btn.png, the rebar search bar's 我要增加构件 button:
// five states side by side (normal, hover, pressed, disabled, focused).
// Run once under Wine after changing it (the picture is kept in the
// repository):  wine build/bin/make_add_comp_button.exe Z:\path\to\res\png\add_comp_btn.png
#include <windows.h>
#include <gdiplus.h>
#include <cstdio>
#include <vector>

using namespace Gdiplus;

namespace {

// Finds the PNG encoder by MIME type; false when GDI+ lists none, and clsid is then left unset.
bool PngEncoder(CLSID& clsid) {
    UINT count = 0, size = 0;
    GetImageEncodersSize(&count, &size);
    if (!size) return false;
    // Sized in bytes as reported, not as count structures: the strings the entries point to lie in
    // the same buffer. The CLSID is copied out before the buffer goes.
    std::vector<BYTE> buf(size);
    auto* codecs = reinterpret_cast<ImageCodecInfo*>(buf.data());
    GetImageEncoders(count, size, codecs);
    for (UINT i = 0; i < count; ++i)
        if (wcscmp(codecs[i].MimeType, L"image/png") == 0) {
            clsid = codecs[i].Clsid;
            return true;
        }
    return false;
}

// Adds four quarter circles clockwise from the top left; GDI+ joins consecutive arcs with straight
// lines, which form the sides. w and h should be at least 2 * r, or the corners overlap.
void RoundedRect(GraphicsPath& path, REAL x, REAL y, REAL w, REAL h, REAL r) {
    path.AddArc(x, y, 2 * r, 2 * r, 180, 90);
    path.AddArc(x + w - 2 * r, y, 2 * r, 2 * r, 270, 90);
    path.AddArc(x + w - 2 * r, y + h - 2 * r, 2 * r, 2 * r, 0, 90);
    path.AddArc(x, y + h - 2 * r, 2 * r, 2 * r, 90, 90);
    path.CloseFigure();
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: make_add_comp_button OUT.png\n");
        return 2;
    }
    GdiplusStartupInput input;
    ULONG_PTR token = 0;
    if (GdiplusStartup(&token, &input, nullptr) != Ok) return 1;
    // Stays 1 unless the file has been saved. The inner block makes the GDI+ objects die before
    // GdiplusShutdown, after which they must not be used or destroyed.
    int ret = 1;
    {
        const int kW = 140, kH = 36, kStates = 5;
        Bitmap strip(kW * kStates, kH, PixelFormat32bppARGB);
        Graphics g(&strip);
        g.SetSmoothingMode(SmoothingModeAntiAlias);
        // Grey antialiasing, because ClearType needs an opaque background and the strip starts out
        // transparent.
        g.SetTextRenderingHint(TextRenderingHintAntiAliasGridFit);
        g.Clear(Color(0, 0, 0, 0));
        // One face per state, in strip order. The focused face equals the normal one; only the
        // ring tells them apart.
        const Color faces[kStates] = {Color(255, 58, 130, 214), Color(255, 92, 158, 234), Color(255, 40, 104, 178),
                                      Color(255, 184, 194, 206), Color(255, 58, 130, 214)};
        FontFamily family(L"WenQuanYi Micro Hei");
        FontFamily fallback(L"Tahoma");
        // Sized in pixels, so the text doesn't depend on the resolution setting.
        Font font(family.IsAvailable() ? &family : &fallback, 14, FontStyleRegular, UnitPixel);
        StringFormat format;
        format.SetAlignment(StringAlignmentNear);
        format.SetLineAlignment(StringAlignmentCenter);
        for (int s = 0; s < kStates; ++s) {
            REAL x = (REAL)(s * kW);
            GraphicsPath face;
            // One pixel is left free around each face, so smoothed edges don't run into the
            // neighbouring cell: state 2 starts at x 280 and its face covers 281 to 419.
            RoundedRect(face, x + 1, 1, kW - 2, kH - 2, 5);
            SolidBrush brush(faces[s]);
            g.FillPath(&brush, &face);
            if (s == 4) {  // focused: a light inner ring
                GraphicsPath ring;
                RoundedRect(ring, x + 3, 3, kW - 6, kH - 6, 4);
                Pen pen(Color(200, 255, 255, 255), 1.0f);
                g.DrawPath(&pen, &ring);
            }
            Pen plus(Color(255, 255, 255, 255), 3.0f);
            // The plus is centred on (x + 21, 18) with arms of 7 pixels.
            g.DrawLine(&plus, x + 14, kH / 2.0f, x + 28, kH / 2.0f);
            g.DrawLine(&plus, x + 21, kH / 2.0f - 7, x + 21, kH / 2.0f + 7);
            SolidBrush ink(Color(255, 255, 255, 255));
            // The text box spans x + 36 to x + 136, clear of the plus and 4 pixels short of the
            // cell's end.
            RectF text(x + 36, 0, kW - 40, (REAL)kH);
            g.DrawString(L"我要增加构件", -1, &font, text, &format, &ink);
        }
        CLSID png;
        if (PngEncoder(png) && strip.Save(argv[1], &png, nullptr) == Ok) ret = 0;
    }
    GdiplusShutdown(token);
    return ret;
}
