// Draws the component pictures of data/components.tsv as JPEG files into
// data/pictures/ with GDI+. Run once under Wine after changing the
// catalogue (the pictures are kept in the repository):
//   wine build/bin/make_sample_pictures.exe Z:\path\to\sampleservice\data
// Shapes and colours follow the component's types, so pictures differ.
#include <windows.h>
#include <gdiplus.h>
#include <cstdio>
#include <string>
#include <vector>

using namespace Gdiplus;

namespace {

// Empty pieces are kept, so n separators give n + 1 results: "a", tab, tab, "b" yields "a", "",
// "b", and an empty line yields one empty string. The table reader depends on this, because a
// blank cell must still hold its column's place.
std::vector<std::string> Split(const std::string& line, char sep) {
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        size_t at = line.find(sep, start);
        out.push_back(line.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) return out;
        start = at + 1;
    }
}

// This is 32-bit FNV-1a; the multiplication wraps, which unsigned arithmetic allows. Taking each
// byte as unsigned char keeps values above 127 from being sign-extended. Equal text gives an equal
// number, so a second run draws the same shapes and colours.
unsigned Hash(const std::string& s) {
    unsigned h = 2166136261u;
    for (unsigned char c : s) h = (h ^ c) * 16777619u;
    return h;
}

// GDI+ must be started before this call. When it returns false, clsid has not been written.
bool JpegEncoder(CLSID& clsid) {
    UINT count = 0, size = 0;
    GetImageEncodersSize(&count, &size);
    if (!size) return false;
    // The buffer is sized in bytes, not as count entries, because GDI+ places the strings that the
    // entries point to, such as MimeType, in the same block. The CLSID is copied out by value and
    // so outlives the buffer.
    std::vector<BYTE> buf(size);
    auto* codecs = reinterpret_cast<ImageCodecInfo*>(buf.data());
    GetImageEncoders(count, size, codecs);
    for (UINT i = 0; i < count; ++i) {
        if (wcscmp(codecs[i].MimeType, L"image/jpeg") == 0) {
            clsid = codecs[i].Clsid;
            return true;
        }
    }
    return false;
}

void Draw(Graphics& g, int w, int h, const std::string& id, const std::string& edition, const std::string& big,
          const std::string& small) {
    // The background depends on the big type alone, so components of one big type share it. Shape
    // and ink also depend on the id, so two components with the same small type can still differ.
    unsigned hb = Hash(big), hs = Hash(small + id);
    // Background channels lie between 200 and 249, while ink channels stay at or below 179, so the
    // shape stands out whatever the hashes are.
    Color back(255, 200 + hb % 50, 200 + (hb >> 8) % 50, 200 + (hb >> 16) % 50);
    Color ink(255, 40 + hs % 120, 40 + (hs >> 8) % 120, 60 + (hs >> 16) % 120);
    LinearGradientBrush bg(Point(0, 0), Point(w, h), Color(255, 255, 255, 255), back);
    g.FillRectangle(&bg, 0, 0, w, h);
    Pen pen(ink, 3.0f);
    SolidBrush fill(Color(160, ink.GetR(), ink.GetG(), ink.GetB()));
    // The centre is raised by 6 to leave room for the label: at 160 by 120 it is (80, 54), and the
    // label starts at y = 100.
    int cx = w / 2, cy = h / 2 - 6;
    switch (hs % 5) {
    case 0:  // a beam with its section
        g.FillRectangle(&fill, 20, cy - 12, w - 40, 24);
        g.DrawRectangle(&pen, 20, cy - 12, w - 40, 24);
        break;
    case 1:  // a column
        g.FillRectangle(&fill, cx - 16, 12, 32, h - 40);
        g.DrawRectangle(&pen, cx - 16, 12, 32, h - 40);
        break;
    case 2:  // a pipe section
        g.FillEllipse(&fill, cx - 34, cy - 34, 68, 68);
        g.DrawEllipse(&pen, cx - 34, cy - 34, 68, 68);
        g.DrawEllipse(&pen, cx - 18, cy - 18, 36, 36);
        break;
    case 3: {  // an H section
        // The twelve corners run clockwise around one closed outline: two flanges 72 wide and 8
        // thick, joined by a web 12 wide.
        Point pts[] = {Point(cx - 36, cy - 30), Point(cx + 36, cy - 30), Point(cx + 36, cy - 22),
                       Point(cx + 6, cy - 22),  Point(cx + 6, cy + 22),  Point(cx + 36, cy + 22),
                       Point(cx + 36, cy + 30), Point(cx - 36, cy + 30), Point(cx - 36, cy + 22),
                       Point(cx - 6, cy + 22),  Point(cx - 6, cy - 22),  Point(cx - 36, cy - 22)};
        g.FillPolygon(&fill, pts, 12);
        g.DrawPolygon(&pen, pts, 12);
        break;
    }
    default:  // a slab with its grid
        // Multiplying before dividing puts the last line exactly on the far edge. At 160 by 120
        // the lines fall at x = 20, 50, 80, 110, 140 and y = 16, 33, 50, 67, 84.
        for (int i = 0; i < 5; ++i) {
            g.DrawLine(&pen, 20 + i * (w - 40) / 4, 16, 20 + i * (w - 40) / 4, h - 36);
            g.DrawLine(&pen, 20, 16 + i * (h - 52) / 4, w - 20, 16 + i * (h - 52) / 4);
        }
        break;
    }
    // Wine ships Tahoma but no Arial; take the first family that exists.
    FontFamily tahoma(L"Tahoma"), dejavu(L"DejaVu Sans");
    const FontFamily* family = tahoma.IsAvailable() ? &tahoma : dejavu.IsAvailable() ? &dejavu : FontFamily::GenericSansSerif();
    Font font(family, 12, FontStyleBold, UnitPixel);
    SolidBrush text(Color(255, 50, 50, 50));
    // Each char is widened by itself without decoding, which suits ASCII editions and ids.
    std::wstring label = std::wstring(edition.begin(), edition.end()) + L" #" + std::wstring(id.begin(), id.end());
    g.DrawString(label.c_str(), -1, &font, PointF(6.0f, (REAL)(h - 20)), &text);
}

}

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: make_sample_pictures <data folder>\n");
        return 2;
    }
    std::string data = argv[1];
    if (data.back() != '\\') data += '\\';
    FILE* f = fopen((data + "components.tsv").c_str(), "rb");
    if (!f) {
        fprintf(stderr, "cannot read components.tsv\n");
        return 1;
    }
    std::string text;
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), f)) > 0) text.append(buf, n);
    fclose(f);

    // GDI+ has to run before the encoder lookup and the first Bitmap. It is shut down after the
    // loop, when the bitmaps and graphics of the rows are already destroyed.
    GdiplusStartupInput input;
    ULONG_PTR token;
    GdiplusStartup(&token, &input, nullptr);
    CLSID jpeg;
    if (!JpegEncoder(jpeg)) {
        fprintf(stderr, "no JPEG encoder\n");
        return 1;
    }
    std::vector<std::string> columns;
    int made = 0;
    for (std::string line : Split(text, '\n')) {
        // The file is read in binary mode, so CRLF line ends leave a '\r' that would otherwise
        // stick to the last cell or column name.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> cells = Split(line, '\t');
        // The first line that is neither empty nor a '#' line supplies the column names and draws
        // nothing.
        if (columns.empty()) {
            columns = cells;
            continue;
        }
        // Cells are found by column name, so columns may be reordered in the table. An unknown
        // name or a row too short for the column gives an empty string.
        auto cell = [&](const char* name) {
            for (size_t i = 0; i < columns.size() && i < cells.size(); ++i)
                if (columns[i] == name) return cells[i];
            return std::string();
        };
        std::string picture = cell("picture");
        if (picture.empty() || picture == "~") continue;
        const int w = 160, h = 120;
        Bitmap bmp(w, h, PixelFormat24bppRGB);
        {
            // The inner block destroys the Graphics before Save, so drawing on the bitmap is
            // finished when it is encoded.
            Graphics g(&bmp);
            g.SetSmoothingMode(SmoothingModeAntiAlias);
            Draw(g, w, h, cell("id"), cell("edition"), cell("bigType"), cell("smallType"));
        }
        std::string out = data + "pictures\\" + picture;
        std::wstring wout(out.begin(), out.end());
        // Save creates no folders, so pictures must already exist under the data folder. The first
        // failure ends the run, and files written before it remain.
        if (bmp.Save(wout.c_str(), &jpeg, nullptr) != Ok) {
            fprintf(stderr, "cannot write %s\n", out.c_str());
            return 1;
        }
        ++made;
    }
    GdiplusShutdown(token);
    printf("%d pictures\n", made);
    return 0;
}
