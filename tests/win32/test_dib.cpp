// DIB sections: the bits pointer is the bitmap's pixels, whatever the depth and row order.  What
// the program writes through it shows in BitBlt, SetPixel, text and fills show in the memory at
// once; GetObject, GetDIBits and SetDIBits agree with the layout.
#include <windows.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

struct Info {
  BITMAPINFOHEADER h;
  RGBQUAD colors[256];
};

// A BITMAPINFO for w x h at bpp (a negative h: rows top down); palettes: a grey ramp with red at
// index 1 and white last.
Info info(int w, int h, int bpp, DWORD compression = BI_RGB) {
  Info i{};
  i.h.biSize = sizeof i.h;
  i.h.biWidth = w;
  i.h.biHeight = h;
  i.h.biPlanes = 1;
  i.h.biBitCount = static_cast<WORD>(bpp);
  i.h.biCompression = compression;
  if (bpp <= 8) {
    int n = 1 << bpp;
    for (int k = 0; k < n; k++) {
      BYTE v = static_cast<BYTE>(k * 255 / (n - 1));
      i.colors[k] = RGBQUAD{v, v, v, 0};
    }
    if (n > 2) i.colors[1] = RGBQUAD{0, 0, 255, 0};
  }
  return i;
}

int strideOf(int w, int bpp) { return ((w * bpp + 31) / 32) * 4; }

// The byte offset of pixel (x, y) (y from the top of the picture) in the bits.
size_t rowAt(int y, int h, int stride) { return static_cast<size_t>(h < 0 ? y : h - 1 - y) * stride; }

// Writes colour c (one the palette holds, for the palette depths) at (x, y) through the bits.
void put(BYTE* bits, int w, int h, int bpp, int x, int y, COLORREF c, int index) {
  BYTE* row = bits + rowAt(y, h, strideOf(w, bpp));
  switch (bpp) {
    case 1: row[x / 8] = static_cast<BYTE>((row[x / 8] & ~(0x80 >> (x % 8))) | (index ? 0x80 >> (x % 8) : 0)); break;
    case 4: row[x / 2] = static_cast<BYTE>(x % 2 ? (row[x / 2] & 0xF0) | index : (row[x / 2] & 0x0F) | index << 4); break;
    case 8: row[x] = static_cast<BYTE>(index); break;
    case 24:
      row[3 * x] = GetBValue(c);
      row[3 * x + 1] = GetGValue(c);
      row[3 * x + 2] = GetRValue(c);
      break;
    case 32: {
      DWORD v = static_cast<DWORD>(GetRValue(c)) << 16 | GetGValue(c) << 8 | GetBValue(c);
      memcpy(row + 4 * x, &v, 4);
      break;
    }
  }
}

COLORREF get(const BYTE* bits, int w, int h, int bpp, int x, int y, const Info& in) {
  const BYTE* row = bits + rowAt(y, h, strideOf(w, bpp));
  auto pal = [&](int k) { return RGB(in.colors[k].rgbRed, in.colors[k].rgbGreen, in.colors[k].rgbBlue); };
  switch (bpp) {
    case 1: return pal((row[x / 8] >> (7 - x % 8)) & 1);
    case 4: return pal((row[x / 2] >> (x % 2 ? 0 : 4)) & 0xF);
    case 8: return pal(row[x]);
    case 24: return RGB(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
    default: return RGB(row[4 * x + 2], row[4 * x + 1], row[4 * x]);
  }
}

struct Depth {
  int bpp;
  bool topDown;
};
const Depth kDepths[] = {{1, false}, {1, true}, {4, false}, {4, true}, {8, false},
                         {8, true},  {24, false}, {24, true}, {32, false}, {32, true}};

// Pixels written through the pointer show when the bitmap is the source of a copy, and pixels
// GDI draws into it show through the pointer, in the right row, at every depth.
TEST(DibSection, TheBitsPointerIsTheBitmapsPixelsBothWays) {
  const int w = 13, ht = 7;
  for (const Depth& d : kDepths) {
    SCOPED_TRACE(testing::Message() << d.bpp << " bits, " << (d.topDown ? "top down" : "bottom up"));
    int h = d.topDown ? -ht : ht;
    Info in = info(w, h, d.bpp);
    void* p = nullptr;
    HBITMAP bm = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&in), DIB_RGB_COLORS, &p, nullptr, 0);
    ASSERT_NE(bm, nullptr);
    ASSERT_NE(p, nullptr);
    BYTE* bits = static_cast<BYTE*>(p);
    // Fresh memory is zero (black, or the palette's first entry).
    for (int k = 0; k < strideOf(w, d.bpp) * ht; k++) ASSERT_EQ(bits[k], 0);
    COLORREF white = RGB(255, 255, 255), mark = d.bpp == 1 ? white : RGB(255, 0, 0);
    put(bits, w, h, d.bpp, 9, 1, mark, 1);  // near the top: the row order shows

    HDC mem = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(mem, bm);
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(GetPixel(mem, 9, 1), mark);
    EXPECT_EQ(GetPixel(mem, 9, ht - 2), RGB(0, 0, 0));
    // Through a copy to a plain bitmap.
    HDC dst = CreateCompatibleDC(nullptr);
    HBITMAP plain = CreateCompatibleBitmap(nullptr, w, ht);
    HGDIOBJ oldPlain = SelectObject(dst, plain);
    BitBlt(dst, 0, 0, w, ht, mem, 0, 0, SRCCOPY);
    EXPECT_EQ(GetPixel(dst, 9, 1), mark);
    EXPECT_EQ(GetPixel(dst, 8, 1), RGB(0, 0, 0));
    // The other way: GDI draws, the memory has it.
    RECT r = {2, 4, 5, 6};
    HBRUSH b = CreateSolidBrush(white);
    FillRect(mem, &r, b);
    DeleteObject(b);
    SetPixel(mem, 0, 0, mark);
    RECT opaque = {6, 3, 8, 4};
    SetBkColor(mem, white);
    ExtTextOutA(mem, 6, 3, ETO_OPAQUE, &opaque, "", 0, nullptr);
    EXPECT_EQ(get(bits, w, h, d.bpp, 7, 3, in), white);
    EXPECT_EQ(get(bits, w, h, d.bpp, 3, 5, in), white);
    EXPECT_EQ(get(bits, w, h, d.bpp, 3, 3, in), RGB(0, 0, 0));
    EXPECT_EQ(get(bits, w, h, d.bpp, 0, 0, in), mark);
    EXPECT_EQ(get(bits, w, h, d.bpp, 0, ht - 1, in), RGB(0, 0, 0));
    // A copy from another bitmap lands in the memory too.
    SelectObject(dst, GetStockObject(WHITE_BRUSH));
    PatBlt(dst, 0, 0, w, ht, PATCOPY);
    BitBlt(mem, 10, 5, 2, 2, dst, 0, 0, SRCCOPY);
    EXPECT_EQ(get(bits, w, h, d.bpp, 11, 6, in), white);
    EXPECT_EQ(get(bits, w, h, d.bpp, 9, 6, in), RGB(0, 0, 0));

    SelectObject(dst, oldPlain);
    DeleteObject(plain);
    DeleteDC(dst);
    SelectObject(mem, old);
    DeleteDC(mem);
    EXPECT_TRUE(DeleteObject(bm));
  }
}

// A DIB section drawn from and into itself, stretched from, and read by GetDIBits in the other
// row order.
TEST(DibSection, OverlappingCopiesStretchAndGetDIBitsSeeTheMemory) {
  const int w = 8, h = 8;
  for (bool topDown : {false, true}) {
    SCOPED_TRACE(topDown ? "top down" : "bottom up");
    Info in = info(w, topDown ? -h : h, 32);
    void* p = nullptr;
    HBITMAP bm = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&in), DIB_RGB_COLORS, &p, nullptr, 0);
    ASSERT_NE(bm, nullptr);
    auto* px = static_cast<DWORD*>(p);
    auto at = [&](int x, int y) -> DWORD& { return px[(topDown ? y : h - 1 - y) * w + x]; };
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++) at(x, y) = static_cast<DWORD>(y * 16 + x);
    HDC mem = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(mem, bm);
    // Rows 0..3 copied down by two: read as they were before the copy.
    BitBlt(mem, 0, 2, w, 4, mem, 0, 0, SRCCOPY);
    for (int y = 2; y < 6; y++) EXPECT_EQ(at(5, y), static_cast<DWORD>((y - 2) * 16 + 5)) << y;
    EXPECT_EQ(at(5, 1), 0x15u);
    // Stretched twice as wide into a plain bitmap.
    HDC dst = CreateCompatibleDC(nullptr);
    HBITMAP plain = CreateCompatibleBitmap(nullptr, 2 * w, h);
    HGDIOBJ oldPlain = SelectObject(dst, plain);
    StretchBlt(dst, 0, 0, 2 * w, h, mem, 0, 0, w, h, SRCCOPY);
    EXPECT_EQ(GetPixel(dst, 7, 7), RGB(0, 0, 0x73));
    // GetDIBits top down of the section, whatever its own order.
    Info q = info(w, -h, 32);
    std::vector<DWORD> rows(static_cast<size_t>(w) * h);
    EXPECT_EQ(GetDIBits(dst, bm, 0, h, rows.data(), reinterpret_cast<BITMAPINFO*>(&q), DIB_RGB_COLORS), h);
    EXPECT_EQ(rows[7 * w + 3], 0x73u);
    EXPECT_EQ(rows[1 * w + 3], 0x13u);
    // SetDIBits of one bottom-up scan line: line 0 is the picture's bottom row.
    Info one = info(w, h, 32);
    std::vector<DWORD> line(w, 0x00ABCDEF);
    EXPECT_EQ(SetDIBits(dst, plain, 0, 1, line.data(), reinterpret_cast<BITMAPINFO*>(&one), DIB_RGB_COLORS), 1);
    EXPECT_EQ(GetPixel(dst, 0, h - 1), RGB(0xAB, 0xCD, 0xEF));
    EXPECT_EQ(GetPixel(dst, 0, h - 2), RGB(0, 0, 0x60));
    SelectObject(dst, oldPlain);
    DeleteObject(plain);
    DeleteDC(dst);
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(bm);
  }
}

TEST(DibSection, GetObjectDescribesTheSection) {
  Info in = info(10, -3, 24);
  void* p = nullptr;
  HBITMAP bm = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&in), DIB_RGB_COLORS, &p, nullptr, 0);
  ASSERT_NE(bm, nullptr);
  BITMAP b{};
  EXPECT_EQ(GetObjectA(bm, sizeof b, &b), static_cast<int>(sizeof b));
  EXPECT_EQ(b.bmWidth, 10);
  EXPECT_EQ(b.bmHeight, 3);
  EXPECT_EQ(b.bmWidthBytes, 32);  // 30 bytes padded to 4
  EXPECT_EQ(b.bmBitsPixel, 24);
  EXPECT_EQ(b.bmBits, p);
  DIBSECTION ds{};
  EXPECT_EQ(GetObjectA(bm, sizeof ds, &ds), static_cast<int>(sizeof ds));
  EXPECT_EQ(ds.dsBmih.biHeight, -3);
  EXPECT_EQ(ds.dsBmih.biSizeImage, 96u);
  EXPECT_EQ(ds.dsBm.bmBits, p);
  DeleteObject(bm);
}

// BI_BITFIELDS: the usual 32-bit masks share the memory; 5-6-5 at 16 bits is converted.
TEST(DibSection, BitFieldsMasksPlaceTheChannels) {
  struct Fields {
    Info h;
    DWORD masks[3];
  };
  struct Case {
    int bpp;
    DWORD r, g, b;
    COLORREF colour;
    DWORD expect;
  } cases[] = {
      {32, 0xFF0000, 0xFF00, 0xFF, RGB(0x12, 0x34, 0x56), 0x123456},
      {32, 0xFF, 0xFF00, 0xFF0000, RGB(0x12, 0x34, 0x56), 0x563412},
      {16, 0xF800, 0x07E0, 0x001F, RGB(255, 0, 0), 0xF800},
      {16, 0xF800, 0x07E0, 0x001F, RGB(0, 255, 255), 0x07FF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bpp << " " << std::hex << c.r);
    Fields f{};
    f.h = info(4, 2, c.bpp, BI_BITFIELDS);
    // The masks follow the header.
    DWORD* m = reinterpret_cast<DWORD*>(&f.h.colors[0]);
    m[0] = c.r;
    m[1] = c.g;
    m[2] = c.b;
    void* p = nullptr;
    HBITMAP bm = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&f), DIB_RGB_COLORS, &p, nullptr, 0);
    ASSERT_NE(bm, nullptr);
    HDC mem = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(mem, bm);
    SetPixel(mem, 0, 1, c.colour);  // the bottom row: first in memory
    DWORD v = 0;
    memcpy(&v, p, c.bpp / 8);
    EXPECT_EQ(v, c.expect);
    EXPECT_EQ(GetPixel(mem, 0, 1), c.colour);
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(bm);
  }
}

TEST(DibSection, FormatsTheLayerDoesNotMakeAreRefused) {
  struct Case {
    int w, h, bpp;
    DWORD compression;
    UINT usage;
  } cases[] = {{0, 4, 32, BI_RGB, DIB_RGB_COLORS}, {4, 0, 32, BI_RGB, DIB_RGB_COLORS},
               {4, 4, 7, BI_RGB, DIB_RGB_COLORS},  {4, 4, 8, 1 /* BI_RLE8 */, DIB_RGB_COLORS},
               {4, 4, 8, BI_RGB, DIB_PAL_COLORS},  {100000, 100000, 32, BI_RGB, DIB_RGB_COLORS}};
  for (const Case& c : cases) {
    Info in = info(c.w, c.h, c.bpp, c.compression);
    void* p = reinterpret_cast<void*>(1);
    EXPECT_EQ(CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&in), c.usage, &p, nullptr, 0), nullptr)
        << c.w << "x" << c.h << " " << c.bpp;
    EXPECT_EQ(p, nullptr);
  }
  EXPECT_EQ(CreateDIBSection(nullptr, nullptr, DIB_RGB_COLORS, nullptr, nullptr, 0), nullptr);
}

}  // namespace
