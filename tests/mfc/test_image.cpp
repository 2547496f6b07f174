// CImage: PNG and JPEG round trips through GDI+, drawing, file locking.
#include <atlimage.h>
#include <gtest/gtest.h>
#include <cstdlib>
#include "test_util.h"
#include <zlib.h>

namespace {
// A 20x10 image: left half red, right half blue; with alpha, the right half
// is half transparent.
void Paint(CImage& img, bool alpha) {
    // With the flag the image carries a real alpha channel. Without it the pixels are still 32
    // bits wide, so the same four-byte writes below fit both forms.
    ASSERT_TRUE(img.Create(20, 10, 32, alpha ? CImage::createAlphaChannel : 0));
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x) {
            // GetBits points at the top row and GetPitch is negative for a bottom-up bitmap, so
            // stepping by the signed pitch makes y = 0 the top row in either layout. Using width *
            // 4 instead would walk the wrong way.
            BYTE* p = (BYTE*)img.GetBits() + img.GetPitch() * y + x * 4;
            if (x < 10) {
                // Bytes lie in the order blue, green, red, alpha.
                p[0] = 0; p[1] = 0; p[2] = 255; p[3] = 255;  // red
            } else if (alpha) {
                // Premultiplied means the colour is already scaled by alpha: full blue 255 * 128 /
                // 255 = 128.
                p[0] = 128; p[1] = 0; p[2] = 0; p[3] = 128;  // blue at half (premultiplied)
            } else {
                p[0] = 255; p[1] = 0; p[2] = 0; p[3] = 255;
            }
        }
}

// Compares channel by channel, with the limit included. The channel values widen to int before the
// subtraction, so a negative difference is handled by abs. A tolerance of 0 demands the exact
// colour.
bool Near(COLORREF a, COLORREF b, int tol) {
    return abs(GetRValue(a) - GetRValue(b)) <= tol && abs(GetGValue(a) - GetGValue(b)) <= tol &&
           abs(GetBValue(a) - GetBValue(b)) <= tol;
}

// Draws the image over a white memory bitmap and reads one pixel back.
COLORREF DrawnPixel(const CImage& img, int x, int y) {
    // The bitmap is made from the screen DC because a new memory DC holds a monochrome bitmap, and
    // one compatible with that would have no colours.
    HDC screen = ::GetDC(nullptr);
    HDC dc = ::CreateCompatibleDC(screen);
    HBITMAP target = ::CreateCompatibleBitmap(screen, 40, 20);
    // The old bitmap is kept so that it can be selected back before the target is deleted; GDI
    // does not delete a bitmap that is still selected.
    HGDIOBJ old = ::SelectObject(dc, target);
    RECT all = {0, 0, 40, 20};
    ::FillRect(dc, &all, (HBRUSH)::GetStockObject(WHITE_BRUSH));
    // Drawn at its own size from the corner, so target and image coordinates are the same.
    img.Draw(dc, 0, 0);
    COLORREF c = ::GetPixel(dc, x, y);
    ::SelectObject(dc, old);
    ::DeleteObject(target);
    ::DeleteDC(dc);
    ::ReleaseDC(nullptr, screen);
    return c;
}
}  // namespace

// One file format. Save gets no explicit format, so the extension in name picks the encoder;
// tolerance is the colour error allowed per channel.
struct FormatCase {
    const char* name;
    int tolerance;
};

class CImageFormats : public ::testing::TestWithParam<FormatCase> {};

TEST_P(CImageFormats, SaveLoadDrawAndFileStaysFree) {
    std::string path = testutil::MakeTempFolder("img") + GetParam().name;
    CImage out;
    // Opaque, since JPEG stores no alpha.
    Paint(out, false);
    ASSERT_EQ(out.Save(path.c_str()), S_OK);

    CImage in;
    ASSERT_EQ(in.Load(path.c_str()), S_OK);
    EXPECT_FALSE(in.IsNull());
    EXPECT_EQ(in.GetWidth(), 20);
    EXPECT_EQ(in.GetHeight(), 10);
    EXPECT_NE((HBITMAP)in, nullptr);
    // Columns 2 and 17 keep away from the red and blue edge at x = 10, where lossy compression
    // smears the colours most.
    EXPECT_TRUE(Near(in.GetPixel(2, 5), RGB(255, 0, 0), GetParam().tolerance));
    EXPECT_TRUE(Near(in.GetPixel(17, 5), RGB(0, 0, 255), GetParam().tolerance));
    EXPECT_TRUE(Near(DrawnPixel(in, 2, 5), RGB(255, 0, 0), GetParam().tolerance));
    // The decoded image is independent of the file.
    EXPECT_TRUE(::DeleteFileA(path.c_str())) << ::GetLastError();
    EXPECT_TRUE(Near(DrawnPixel(in, 17, 5), RGB(0, 0, 255), GetParam().tolerance));
    in.Destroy();
    EXPECT_TRUE(in.IsNull());
}

INSTANTIATE_TEST_SUITE_P(PngAndJpeg, CImageFormats,
                         ::testing::Values(FormatCase{"a.png", 0}, FormatCase{"b.jpg", 40}),
                         [](const ::testing::TestParamInfo<FormatCase>& i) { return i.index == 0 ? "png" : "jpeg"; });

TEST(CImage, TransparentPngBlendsOverBackground) {
    std::string path = testutil::MakeTempFolder("img") + "alpha.png";
    CImage out;
    // At (15, 5) the pixel is blue 128 with alpha 128. White adds 255 * (255 - 128) / 255 = 127 to
    // each channel, giving red 127, green 127 and blue 128 + 127 = 255.
    Paint(out, true);
    ASSERT_EQ(out.Save(path.c_str()), S_OK);
    CImage in;
    ASSERT_EQ(in.Load(path.c_str()), S_OK);
    EXPECT_TRUE(in.HasAlphaChannel());
    // Half blue over white.
    EXPECT_TRUE(Near(DrawnPixel(in, 15, 5), RGB(127, 127, 255), 8)) << std::hex << DrawnPixel(in, 15, 5);
    // Alpha is 255 here, so nothing of the white shows through.
    EXPECT_TRUE(Near(DrawnPixel(in, 5, 5), RGB(255, 0, 0), 2));
}

TEST(CImage, DamagedFileFailsAndCanBeDeleted) {
    std::string path = testutil::MakeTempFolder("img") + "bad.png";
    // A valid 8-byte PNG signature followed by 10 bytes that are no PNG chunk: the type is
    // recognised but decoding has to fail.
    ASSERT_TRUE(testutil::WriteFile(path, std::string("\x89PNG\r\n\x1a\nnot really", 18)));
    CImage img;
    EXPECT_NE(img.Load(path.c_str()), S_OK);
    EXPECT_TRUE(img.IsNull());
    // Deleting would fail if the failed load still held the file open without delete sharing.
    EXPECT_TRUE(::DeleteFileA(path.c_str()));
    EXPECT_NE(img.Load(path.c_str()), S_OK);  // missing file
}

// A grey PNG of any size whose rows are all alike: a few hundred kilobytes
// on disk for gigabytes of pixels.
std::string UniformPng(unsigned w, unsigned h) {
    auto be32 = [](std::string& s, unsigned v) {
        for (int i = 3; i >= 0; --i) s += (char)((v >> (8 * i)) & 0xFF);
    };
    auto chunk = [&](std::string& out, const char* type, const std::string& data) {
        be32(out, (unsigned)data.size());
        std::string body = std::string(type, 4) + data;
        out += body;
        be32(out, (unsigned)crc32(0, (const Bytef*)body.data(), (uInt)body.size()));
    };
    std::string ihdr;
    be32(ihdr, w);
    be32(ihdr, h);
    ihdr += std::string("\x08\x00\x00\x00\x00", 5);  // 8-bit grey
    z_stream z = {};
    deflateInit(&z, 1);
    std::string row(w + 1, '\x80');
    row[0] = 0;
    std::string idat;
    std::vector<char> buf(1 << 16);
    for (unsigned y = 0; y <= h; ++y) {
        z.next_in = (Bytef*)row.data();
        z.avail_in = y < h ? (uInt)row.size() : 0;
        int flush = y < h ? Z_NO_FLUSH : Z_FINISH;
        do {
            z.next_out = (Bytef*)buf.data();
            z.avail_out = (uInt)buf.size();
            deflate(&z, flush);
            idat.append(buf.data(), buf.size() - z.avail_out);
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    std::string png("\x89PNG\r\n\x1a\n", 8);
    chunk(png, "IHDR", ihdr);
    chunk(png, "IDAT", idat);
    chunk(png, "IEND", "");
    return png;
}

// A picture file is outside input: a small file that claims a huge size is
// refused before its pixels are made, while an ordinary one still loads.
TEST(CImage, AHugePictureIsRefusedBeforeItsPixelsAreMade) {
    std::string folder = testutil::MakeTempFolder("img");
    std::string huge = folder + "huge.png", fine = folder + "fine.png";
    std::string bytes = UniformPng(8192, 8192);
    ASSERT_LT(bytes.size(), 2u << 20);
    ASSERT_TRUE(testutil::WriteFile(huge, bytes));
    ASSERT_TRUE(testutil::WriteFile(fine, UniformPng(1000, 800)));
    CImage img;
    EXPECT_NE(img.Load(huge.c_str()), S_OK);
    EXPECT_TRUE(img.IsNull());
    ASSERT_EQ(img.Load(fine.c_str()), S_OK);
    EXPECT_EQ(1000, img.GetWidth());
    EXPECT_EQ(800, img.GetHeight());
}

TEST(CImage, LoadsFromStream) {
    std::string path = testutil::MakeTempFolder("img") + "s.png";
    CImage out;
    Paint(out, false);
    ASSERT_EQ(out.Save(path.c_str()), S_OK);
    std::string bytes = testutil::ReadFile(path);
    // CreateStreamOnHGlobal needs a movable block, hence the lock and unlock around the copy.
    HGLOBAL mem = ::GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    memcpy(::GlobalLock(mem), bytes.data(), bytes.size());
    ::GlobalUnlock(mem);
    IStream* stream = nullptr;
    // TRUE hands the block to the stream, which frees it on its last release. That is why there is
    // no GlobalFree here.
    ASSERT_EQ(::CreateStreamOnHGlobal(mem, TRUE, &stream), S_OK);
    CImage in;
    EXPECT_EQ(in.Load(stream), S_OK);
    // Released before the pixels are read, so the image has to hold its own copy by then.
    stream->Release();
    EXPECT_EQ(in.GetWidth(), 20);
    EXPECT_EQ(in.GetPixel(15, 1), RGB(0, 0, 255));
}

// Rows keep their order through a file: the bits, GetPixel and drawing all
// agree on which row is the top one.
TEST(CImage, RowsKeepTheirOrderThroughAFile) {
    CImage out;
    ASSERT_TRUE(out.Create(8, 6, 32));
    // Rows 0 to 2 are green and rows 3 to 5 yellow, so an upside-down image would swap the colours
    // at the rows checked.
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) out.SetPixel(x, y, y < 3 ? RGB(0, 255, 0) : RGB(255, 255, 0));
    // Checked in memory first, so that a later mismatch points to saving or loading.
    EXPECT_EQ(out.GetPixel(1, 0), RGB(0, 255, 0));
    EXPECT_EQ(DrawnPixel(out, 1, 0), RGB(0, 255, 0));
    std::string path = testutil::MakeTempFolder("img") + "rows.png";
    ASSERT_EQ(out.Save(path.c_str()), S_OK);

    CImage in;
    ASSERT_EQ(in.Load(path.c_str()), S_OK);
    EXPECT_EQ(in.GetPixel(1, 0), RGB(0, 255, 0));
    // Row 5 is the mirror of row 0; checking both tells a flip from a picture of one colour.
    EXPECT_EQ(in.GetPixel(1, 5), RGB(255, 255, 0));
    EXPECT_EQ(DrawnPixel(in, 1, 0), RGB(0, 255, 0));
    EXPECT_EQ(DrawnPixel(in, 1, 5), RGB(255, 255, 0));
}

// Decoded pictures are kept for the process, known by path, size and write
// time: each load still gives an image of its own, and a file written anew
// is decoded anew.
TEST(CImage, LoadingAgainGivesOwnPixelsAndSeesARewrittenFile) {
    std::string path = testutil::MakeTempFolder("img") + "again.png";
    CImage red;
    Paint(red, false);
    ASSERT_EQ(red.Save(path.c_str()), S_OK);
    CImage first, second;
    ASSERT_EQ(first.Load(path.c_str()), S_OK);
    first.SetPixel(0, 0, RGB(0, 255, 0));
    ASSERT_EQ(second.Load(path.c_str()), S_OK);
    EXPECT_NE((HBITMAP)first, (HBITMAP)second);
    EXPECT_TRUE(Near(second.GetPixel(0, 0), RGB(255, 0, 0), 2));
    EXPECT_TRUE(Near(first.GetPixel(0, 0), RGB(0, 255, 0), 2));
    EXPECT_EQ(second.GetWidth(), 20);
    EXPECT_EQ(second.GetHeight(), 10);

    // The same picture with its halves swapped, written later.
    CImage swapped;
    ASSERT_TRUE(swapped.Create(20, 10, 32));
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x) swapped.SetPixel(x, y, x < 10 ? RGB(0, 0, 255) : RGB(255, 0, 0));
    HANDLE f = ::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    FILETIME written = {};
    ::GetFileTime(f, nullptr, nullptr, &written);
    ::CloseHandle(f);
    ASSERT_EQ(swapped.Save(path.c_str()), S_OK);
    ULARGE_INTEGER later;
    later.LowPart = written.dwLowDateTime;
    later.HighPart = written.dwHighDateTime;
    later.QuadPart += 10ull * 10000000ull;  // ten seconds on, whatever the clock's grain
    FILETIME t = {later.LowPart, later.HighPart};
    f = ::CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    ::SetFileTime(f, nullptr, nullptr, &t);
    ::CloseHandle(f);
    CImage third;
    ASSERT_EQ(third.Load(path.c_str()), S_OK);
    EXPECT_TRUE(Near(third.GetPixel(0, 0), RGB(0, 0, 255), 2));
    EXPECT_TRUE(Near(third.GetPixel(15, 5), RGB(255, 0, 0), 2));
    EXPECT_TRUE(::DeleteFileA(path.c_str()));  // nothing keeps the file open
}
