// Drawing, probed on captures of headless windows: opaque and clipped text, fixed-pitch widths,
// the raster operations, clipping to the update region and to child windows, the layer's frame,
// regions and memory DCs; the file of font answers that later processes read.
#include <windows.h>
#include <w32/testhooks.h>
#include <gtest/gtest.h>
#include <zqtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// What the windows of these tests draw on WM_PAINT. A test's function may capture its locals by
// reference, so the fixture clears it before and after each test.
std::function<void(HWND, HDC, const RECT&)> gPaint;

LRESULT CALLBACK paintProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  // BeginPaint validates the update region, without which WM_PAINT would keep coming. With no
  // function set, DefWindowProcA does the validating.
  if (m == WM_PAINT && gPaint) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    gPaint(h, dc, ps.rcPaint);
    EndPaint(h, &ps);
    return 0;
  }
  return DefWindowProcA(h, m, wp, lp);
}

struct Capture {
  std::vector<DWORD> px;
  int w = 0, h = 0;
  // Turns a pixel stored as 0xRRGGBB into a COLORREF, which has red in the low byte: 0xFF8000
  // becomes RGB(255, 128, 0). The position isn't checked, so x and y must lie within w and h.
  COLORREF at(int x, int y) const {
    DWORD p = px[y * w + x];
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
  }
};

// Takes two calls: the first passes no buffer and only learns the size, the second fills the
// pixels. With client false the picture includes the frame, and positions count from the window's
// corner.
Capture capture(HWND h, bool client = true) {
  Capture c;
  w32CaptureWindow(h, client, nullptr, &c.w, &c.h);
  c.px.resize(static_cast<size_t>(c.w) * c.h);
  EXPECT_TRUE(w32CaptureWindow(h, client, c.px.data(), &c.w, &c.h));
  return c;
}

class Gdi : public testing::Test {
 protected:
  void SetUp() override {
    gPaint = nullptr;
    WNDCLASSA wc{};
    // A window class lasts for the whole process, so only the first test registers it. Its white
    // background is why untouched pixels are expected to be white.
    if (!GetClassInfoExA(NULL, "ZqPaint", nullptr)) {
      wc.lpfnWndProc = paintProc;
      wc.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
      wc.lpszClassName = "ZqPaint";
      RegisterClassA(&wc);
    }
  }
  void TearDown() override {
    // Cleared before the windows go, so no paint during their destruction can call into a test
    // that has ended.
    gPaint = nullptr;
    for (HWND h : made) DestroyWindow(h);
  }
  HWND popup(int w = 200, int h = 100, DWORD style = WS_POPUP | WS_VISIBLE) {
    HWND hw = CreateWindowExA(0, "ZqPaint", "p", style, 50, 50, w, h, NULL, NULL, NULL, NULL);
    made.push_back(hw);
    // Lets the first erase and paint happen now. Left pending, they could later wipe out what the
    // test draws directly.
    w32RunUntilIdle();
    return hw;
  }
  std::vector<HWND> made;
};

// Only pure white counts as background, so the faint edge pixels of smoothed text count as ink.
bool isWhite(COLORREF c) { return c == RGB(255, 255, 255); }

TEST_F(Gdi, OpaqueExtTextOutFillsItsRectangleAndClipsTheTextToIt) {
  HWND h = popup();
  HDC dc = GetDC(h);
  SetBkColor(dc, RGB(255, 0, 0));
  SetTextColor(dc, RGB(0, 0, 255));
  HFONT f = CreateFontA(-20, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, FIXED_PITCH, "Courier New");
  SelectObject(dc, f);
  RECT r = {5, 5, 60, 30};
  // Far wider than the 50 pixels between the start of the text and the right edge, so the clipping
  // has something to cut.
  const char* text = "WWWWWWWWWWWWWWWW";
  EXPECT_TRUE(ExtTextOutA(dc, 10, 8, ETO_OPAQUE | ETO_CLIPPED, &r, text, (UINT)strlen(text), NULL));
  ReleaseDC(h, dc);
  Capture c = capture(h);
  int red = 0, ink = 0;
  for (int y = 0; y < c.h; y++)
    for (int x = 0; x < c.w; x++) {
      COLORREF p = c.at(x, y);
      bool inside = x >= r.left && x < r.right && y >= r.top && y < r.bottom;
      if (!inside) {
        ASSERT_TRUE(isWhite(p)) << x << "," << y;  // neither the fill nor the text leaks out
      } else {
        // Inside, a pixel is the red fill, blue text or a blend of the two; a white one would be a
        // gap in the fill.
        ASSERT_FALSE(isWhite(p)) << x << "," << y;
        if (p == RGB(255, 0, 0)) red++;
        // Smoothed edges mix red and blue, so a pixel counts as ink when blue clearly outweighs
        // red.
        if (GetBValue(p) > 128 && GetRValue(p) < 128) ink++;
      }
    }
  EXPECT_GT(red, 0);
  EXPECT_GT(ink, 20);
  // The corners of the rectangle are background.
  EXPECT_EQ(c.at(5, 5), RGB(255, 0, 0));
  // The right and bottom edges are exclusive: with 60 and 30 the last filled pixel is (59, 29).
  EXPECT_EQ(c.at(59, 29), RGB(255, 0, 0));
  DeleteObject(f);
}

TEST_F(Gdi, FixedPitchFontsAreNCellsWideWhateverTheText) {
  struct Case {
    const char* face;
    int height;
    BYTE charset, pitch;
    int stock;  // or a stock font
  };
  // Fixed pitch comes about in several ways here: from the face even when the pitch is left open,
  // from the requested pitch when the face doesn't exist, and from the stock fonts. A null face
  // selects the stock column.
  const Case cases[] = {
      {"Courier New", -13, OEM_CHARSET, FIXED_PITCH | FF_MODERN, -1},
      {"Courier New", 16, ANSI_CHARSET, DEFAULT_PITCH, -1},
      {"Fixedsys", -12, ANSI_CHARSET, DEFAULT_PITCH, -1},
      {"NoSuchFace", -15, ANSI_CHARSET, FIXED_PITCH, -1},
      {nullptr, 0, 0, 0, ANSI_FIXED_FONT},
      {nullptr, 0, 0, 0, SYSTEM_FIXED_FONT},
  };
  HWND h = popup(600, 60);
  for (const Case& k : cases) {
    HDC dc = GetDC(h);
    RECT all = {0, 0, 600, 60};
    // One window serves every row, and text left from a wider font would spoil the search for the
    // rightmost ink.
    FillRect(dc, &all, (HBRUSH)GetStockObject(WHITE_BRUSH));
    HFONT f = k.face ? CreateFontA(k.height, 0, 0, 0, FW_NORMAL, 0, 0, 0, k.charset, 0, 0, 0, k.pitch, k.face)
                     : (HFONT)GetStockObject(k.stock);
    SelectObject(dc, f);
    TEXTMETRICA tm;
    ASSERT_TRUE(GetTextMetricsA(dc, &tm));
    std::string label = k.face ? k.face : "stock";
    EXPECT_EQ(tm.tmPitchAndFamily & TMPF_FIXED_PITCH, 0) << label;  // clear: fixed pitch
    EXPECT_EQ(tm.tmAveCharWidth, tm.tmMaxCharWidth) << label;
    EXPECT_GT(tm.tmAveCharWidth, 3) << label;
    // Each string is ten bytes long, and bytes above 0x7F must also take one cell each. The hex
    // escape \x99 ends at the m, which is no hex digit.
    for (const char* s : {"iiiiiiiiii", "WWWWWWWWWW", "a1.W |;M_x", "\xe9\xfc\xdf\x80\x99mmmmm"}) {
      SIZE sz;
      ASSERT_TRUE(GetTextExtentPoint32A(dc, s, 10, &sz));
      EXPECT_EQ(sz.cx, 10 * tm.tmAveCharWidth) << label << " " << s;
      EXPECT_EQ(sz.cy, tm.tmHeight) << label;
    }
    // Drawn, the ink of n characters stays within n cells.
    SetBkMode(dc, TRANSPARENT);
    TextOutA(dc, 10, 5, "MMMMMMMMMMMMMMMMMMMM", 20);
    ReleaseDC(h, dc);
    Capture c = capture(h);
    int right = -1;
    for (int y = 0; y < c.h; y++)
      for (int x = 0; x < c.w; x++)
        if (!isWhite(c.at(x, y))) right = std::max(right, x);
    // The last M must begin in the twentieth cell and end there. With cells of 8 pixels, the
    // rightmost ink lies above 160 and below 171.
    EXPECT_GT(right, 10 + 19 * tm.tmAveCharWidth - 2) << label;
    EXPECT_LT(right, 10 + 20 * tm.tmAveCharWidth + 1) << label;
    // Only a font made by CreateFontA belongs to the test; stock fonts are left alone.
    if (k.face) DeleteObject(f);
  }
  // A proportional face is not.
  HDC dc = GetDC(h);
  HFONT arial = CreateFontA(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, DEFAULT_PITCH, "Arial");
  SelectObject(dc, arial);
  SIZE narrow, wide;
  GetTextExtentPoint32A(dc, "iiii", 4, &narrow);
  GetTextExtentPoint32A(dc, "WWWW", 4, &wide);
  // In a fixed-pitch font both would be equally wide; the factor of two leaves no doubt.
  EXPECT_LT(narrow.cx * 2, wide.cx);
  TEXTMETRICA tm;
  GetTextMetricsA(dc, &tm);
  // Despite its name, this bit is set for a font of variable pitch.
  EXPECT_NE(tm.tmPitchAndFamily & TMPF_FIXED_PITCH, 0);
  ReleaseDC(h, dc);
  DeleteObject(arial);
}

// Fonts that come to the same installed face at the same size measure alike, and each keeps
// what its own LOGFONT says (weight, underline, strike-out, family bits); a bold one is another
// face.
TEST_F(Gdi, FontsOfOneFaceMeasureAlikeAndKeepTheirOwnAttributes) {
  struct Case {
    const char* face;
    int weight;
    BYTE italic, underline, strike, pitch;
    bool sameFace;  // as MS Sans Serif -11 of weight 0
  };
  // The first row is the reference that the others are measured against, so it has to stay first.
  // FW_MEDIUM still comes to the regular face, while FW_BOLD does not.
  const Case cases[] = {
      {"MS Sans Serif", 0, 0, 0, 0, DEFAULT_PITCH, true},
      {"MS Shell Dlg", FW_NORMAL, 0, 0, 0, VARIABLE_PITCH | FF_SWISS, true},
      {"Arial", FW_MEDIUM, 0, 1, 0, FF_ROMAN, true},
      {"Tahoma", FW_NORMAL, 0, 0, 1, DEFAULT_PITCH, true},
      {"Tahoma", FW_BOLD, 0, 0, 0, DEFAULT_PITCH, false},
  };
  HDC dc = GetDC(nullptr);
  const char* sample = "The quick brown fox jumps over the lazy dog 0123456789 WWW iii";
  int n = (int)std::strlen(sample);
  TEXTMETRICA first{};
  SIZE firstSize{};
  for (const Case& k : cases) {
    std::string label = std::string(k.face) + " " + std::to_string(k.weight) + (k.italic ? " italic" : "");
    HFONT f = CreateFontA(-11, 0, 0, 0, k.weight, k.italic, k.underline, k.strike, ANSI_CHARSET, 0, 0, 0, k.pitch,
                          k.face);
    HGDIOBJ old = SelectObject(dc, f);
    TEXTMETRICA tm;
    SIZE sz;
    ASSERT_TRUE(GetTextMetricsA(dc, &tm)) << label;
    ASSERT_TRUE(GetTextExtentPoint32A(dc, sample, n, &sz)) << label;
    // The DC is used again for the next row, and a font should not be deleted while it is
    // selected.
    SelectObject(dc, old);
    DeleteObject(f);
    // k refers to the array element itself, so this holds for the first row alone.
    if (&k == cases) first = tm, firstSize = sz;
    // Weight 0 means no preference and is reported as FW_NORMAL.
    EXPECT_EQ(tm.tmWeight, k.weight ? k.weight : FW_NORMAL) << label;
    EXPECT_EQ(tm.tmItalic, k.italic) << label;
    EXPECT_EQ(tm.tmUnderlined, k.underline) << label;
    EXPECT_EQ(tm.tmStruckOut, k.strike) << label;
    // The high four bits are the family. A family named in the request wins, which is why Arial
    // asked for as FF_ROMAN reports roman; with none named, FF_SWISS is expected.
    EXPECT_EQ(tm.tmPitchAndFamily & 0xF0, (k.pitch & 0xF0) ? (k.pitch & 0xF0) : FF_SWISS) << label;
    EXPECT_NE(tm.tmPitchAndFamily & TMPF_FIXED_PITCH, 0) << label;
    bool same = tm.tmHeight == first.tmHeight && tm.tmAscent == first.tmAscent &&
                tm.tmAveCharWidth == first.tmAveCharWidth && tm.tmMaxCharWidth == first.tmMaxCharWidth &&
                tm.tmInternalLeading == first.tmInternalLeading && sz.cx == firstSize.cx;
    if (k.sameFace) EXPECT_TRUE(same) << label;
    else EXPECT_NE(sz.cx, firstSize.cx) << label;
  }
  ReleaseDC(nullptr, dc);
}

TEST_F(Gdi, RasterOperationsCombinePatternSourceAndDestinationBitByBit) {
  // The red bytes 0x99, 0xCC and 0xF0 contain each of the eight combinations of a pattern, source
  // and destination bit. An operation with a wrong truth table therefore gives a wrong red: SRCAND
  // must give 0xCC & 0xF0 = 0xC0, SRCINVERT 0x3C.
  const COLORREF D = RGB(0xF0, 0x0F, 0x55), S = RGB(0xCC, 0x33, 0xAA), P = RGB(0x99, 0xE4, 0x18);
  auto pix = [](COLORREF c) { return (DWORD)((GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c)); };
  DWORD d = pix(D), s = pix(S), p = pix(P);
  struct Case {
    DWORD rop;
    DWORD expect;
    const char* name;
  };
  const Case cases[] = {
      {SRCCOPY, s, "SRCCOPY"},          {SRCPAINT, s | d, "SRCPAINT"},
      {SRCAND, s & d, "SRCAND"},        {SRCINVERT, s ^ d, "SRCINVERT"},
      {SRCERASE, s & ~d, "SRCERASE"},   {NOTSRCCOPY, ~s, "NOTSRCCOPY"},
      {NOTSRCERASE, ~(s | d), "NOTSRCERASE"}, {MERGECOPY, p & s, "MERGECOPY"},
      {MERGEPAINT, ~s | d, "MERGEPAINT"}, {PATCOPY, p, "PATCOPY"},
      {PATINVERT, p ^ d, "PATINVERT"},  {DSTINVERT, ~d, "DSTINVERT"},
      {BLACKNESS, 0, "BLACKNESS"},      {WHITENESS, 0xFFFFFF, "WHITENESS"},
  };
  HDC screen = GetDC(NULL);
  HDC src = CreateCompatibleDC(screen), dst = CreateCompatibleDC(screen);
  HBITMAP sb = CreateCompatibleBitmap(screen, 4, 4), db = CreateCompatibleBitmap(screen, 4, 4);
  SelectObject(src, sb);
  SelectObject(dst, db);
  HBRUSH pb = CreateSolidBrush(P);
  // BitBlt takes its pattern from the brush of the destination DC.
  SelectObject(dst, pb);
  for (const Case& k : cases) {
    // Both pixels are set again for each row, because the row before changed the destination.
    SetPixel(src, 1, 1, S);
    SetPixel(dst, 1, 1, D);
    ASSERT_TRUE(BitBlt(dst, 1, 1, 1, 1, src, 1, 1, k.rop)) << k.name;
    // The complements also set the top byte, which is no part of the colour, so it is masked off.
    EXPECT_EQ(pix(GetPixel(dst, 1, 1)), k.expect & 0xFFFFFF) << k.name;
    EXPECT_EQ(GetPixel(dst, 0, 0), RGB(0, 0, 0)) << k.name;  // outside the rectangle: untouched
  }
  SelectObject(dst, GetStockObject(WHITE_BRUSH));
  DeleteObject(pb);
  // The DCs go first: a bitmap still selected in one can't be deleted.
  DeleteDC(src);
  DeleteDC(dst);
  DeleteObject(sb);
  DeleteObject(db);
  ReleaseDC(NULL, screen);
}

// A copy within one bitmap reads the pixels as they were before it (in every direction, with the
// source partly off the bitmap, through a clip of two bands), as scrolling does.
// Screen DCs draw into the screen's pixels, which they share (what one draws the other reads), and
// take no bitmap; released, they leave nothing behind (each lost a screen-sized bitmap once).
TEST_F(Gdi, ScreenDcsShareTheScreenAndLeaveNothingBehind) {
  // Taken before the first GetDC, so the comparison at the end finds an object left behind by any
  // step in between.
  int before = w32GdiObjectCount();
  HDC one = GetDC(NULL), other = GetDC(NULL);
  ASSERT_TRUE(one && other);
  EXPECT_NE(one, other);
  int cx = GetSystemMetrics(SM_CXSCREEN), cy = GetSystemMetrics(SM_CYSCREEN);
  // The bottom right pixel is the last one that exists, so this also shows that the drawing
  // surface has the full screen size.
  SetPixel(one, cx - 1, cy - 1, RGB(10, 200, 30));
  EXPECT_EQ(GetPixel(other, cx - 1, cy - 1), RGB(10, 200, 30));
  EXPECT_EQ(GetPixel(other, cx, cy), CLR_INVALID) << "the screen's pixels end at its size";
  HBITMAP bitmap = CreateCompatibleBitmap(one, 8, 8);
  // The refused bitmap was never selected, which is why it can be deleted right away.
  EXPECT_EQ(SelectObject(one, bitmap), nullptr);
  EXPECT_TRUE(DeleteObject(bitmap));
  EXPECT_EQ(ReleaseDC(NULL, one), 1);
  EXPECT_EQ(ReleaseDC(NULL, other), 1);
  for (int i = 0; i < 5; i++) ReleaseDC(NULL, GetDC(NULL));
  EXPECT_EQ(w32GdiObjectCount(), before);
}

TEST_F(Gdi, OverlappingCopiesWithinOneBitmapReadThePixelsAsTheyWere) {
  struct Case {
    const char* what;
    int x, y, w, h, sx, sy;
    bool bands;  // clipped to rows 0-2 and 6-9
  };
  // In the first row, a copy running from the top would go wrong at row 6: its source, row 3,
  // would already have been overwritten with row 0.
  const Case cases[] = {
      {"down", 0, 3, 12, 7, 0, 0, false},          {"up", 0, 0, 12, 7, 0, 3, false},
      {"right", 2, 0, 10, 10, 0, 0, false},        {"left", 0, 0, 10, 10, 2, 0, false},
      {"source off the bitmap", 1, 1, 8, 8, 6, 5, false}, {"down through two bands", 0, 2, 12, 8, 0, 0, true},
  };
  const int W = 12, H = 10;
  // Each position has its own colour, so a pixel read too late is recognised. The largest values,
  // 220, 180 and 140, stay within a byte.
  auto colour = [](int x, int y) { return RGB(20 * x, 20 * y, 7 * (x + y)); };
  HDC dc = CreateCompatibleDC(NULL);
  HBITMAP bm = CreateCompatibleBitmap(dc, W, H);
  HGDIOBJ old = SelectObject(dc, bm);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The clip of the row before must go first, or it would keep the pixels below from being set
    // anew.
    SelectClipRgn(dc, NULL);
    for (int y = 0; y < H; y++)
      for (int x = 0; x < W; x++) SetPixel(dc, x, y, colour(x, y));
    auto clipped = [&](int y) { return c.bands && y > 2 && y < 6; };
    if (c.bands) {
      HRGN a = CreateRectRgn(0, 0, W, 3), b = CreateRectRgn(0, 6, W, H);
      CombineRgn(a, a, b, RGN_OR);
      // The DC takes a copy of the region, so both handles can be deleted at once.
      SelectClipRgn(dc, a);
      DeleteObject(a);
      DeleteObject(b);
    }
    ASSERT_TRUE(BitBlt(dc, c.x, c.y, c.w, c.h, dc, c.sx, c.sy, SRCCOPY));
    for (int y = 0; y < H; y++)
      for (int x = 0; x < W; x++) {
        int u = x - c.x + c.sx, v = y - c.y + c.sy;
        // A pixel changes only if it lies in the destination, its source is on the bitmap and the
        // clip lets it through. With the source at (6, 5), x = 7 would read column 7 - 1 + 6 = 12,
        // which is off the bitmap, so the pixel keeps its old colour. No row starts at a negative
        // source, so only the upper bounds are tested.
        bool moved = x >= c.x && x < c.x + c.w && y >= c.y && y < c.y + c.h && u < W && v < H && !clipped(y);
        ASSERT_EQ(GetPixel(dc, x, y), moved ? colour(u, v) : colour(x, y)) << x << "," << y;
      }
  }
  SelectObject(dc, old);
  DeleteObject(bm);
  DeleteDC(dc);
}

TEST_F(Gdi, SrcAndFromAMemoryBitmapOntoAWindow) {
  HWND h = popup(100, 40);
  HDC dc = GetDC(h);
  RECT all = {0, 0, 100, 40};
  HBRUSH yellow = CreateSolidBrush(RGB(255, 255, 0));
  FillRect(dc, &all, yellow);
  HDC mem = CreateCompatibleDC(dc);
  HBITMAP bm = CreateCompatibleBitmap(dc, 20, 20);
  HGDIOBJ old = SelectObject(mem, bm);
  EXPECT_EQ(GetObjectType(old), (DWORD)OBJ_BITMAP);
  RECT left = {0, 0, 10, 20}, right = {10, 0, 20, 20};
  FillRect(mem, &left, (HBRUSH)GetStockObject(WHITE_BRUSH));
  HBRUSH cyan = CreateSolidBrush(RGB(0, 255, 255));
  FillRect(mem, &right, cyan);
  // The refused deletion must leave the bitmap whole, because the BitBlt that follows reads from
  // it.
  EXPECT_FALSE(DeleteObject(bm));  // still selected
  // The bitmap lands at x 30 to 49: the probe at 35 falls in its white half and the one at 45 in
  // its cyan half.
  BitBlt(dc, 30, 10, 20, 20, mem, 0, 0, SRCAND);
  ReleaseDC(h, dc);
  Capture c = capture(h);
  EXPECT_EQ(c.at(35, 15), RGB(255, 255, 0));  // white AND yellow
  EXPECT_EQ(c.at(45, 15), RGB(0, 255, 0));    // cyan AND yellow
  EXPECT_EQ(c.at(25, 15), RGB(255, 255, 0));  // outside
  SelectObject(mem, old);
  EXPECT_TRUE(DeleteObject(bm));
  DeleteDC(mem);
  DeleteObject(yellow);
  DeleteObject(cyan);
}

TEST_F(Gdi, PaintingIsClippedToTheUpdateRegion) {
  HWND h = popup(100, 60);
  int paints = 0;
  RECT seenPaint{};
  // Set after popup has run the first paint, so the count starts with the rectangles invalidated
  // below. The function fills the whole client area on purpose: only the clip can keep the rest
  // white.
  gPaint = [&](HWND, HDC dc, const RECT& r) {
    paints++;
    seenPaint = r;
    RECT all = {0, 0, 100, 60};
    FillRect(dc, &all, (HBRUSH)GetStockObject(BLACK_BRUSH));
  };
  RECT a = {10, 10, 30, 20}, b = {50, 30, 60, 55};
  InvalidateRect(h, &a, FALSE);
  // FALSE asks for no erasing, so the black pixels come from the paint function alone.
  InvalidateRect(h, &b, FALSE);
  w32RunUntilIdle();
  EXPECT_EQ(paints, 1);  // both rectangles in one WM_PAINT
  // rcPaint is the bounding box of both rectangles: the left edge comes from a, the bottom from b.
  // A point such as (35, 25) lies in the box but in neither rectangle and must stay white.
  EXPECT_EQ(seenPaint.left, 10);
  EXPECT_EQ(seenPaint.bottom, 55);
  Capture c = capture(h);
  for (int y = 0; y < c.h; y++)
    for (int x = 0; x < c.w; x++) {
      POINT p = {x, y};
      bool in = PtInRect(&a, p) || PtInRect(&b, p);
      ASSERT_EQ(c.at(x, y), in ? RGB(0, 0, 0) : RGB(255, 255, 255)) << x << "," << y;
    }
  w32RunUntilIdle();
  EXPECT_EQ(paints, 1);  // validated: no second paint
}

TEST_F(Gdi, ChildrenAreLeftOutOfAParentThatClipsThem) {
  for (bool clip : {true, false}) {
    HWND p = popup(120, 60, WS_POPUP | WS_VISIBLE | (clip ? WS_CLIPCHILDREN : 0));
    // The child covers x 60 to 99 and y 10 to 39 of the parent, so (70, 20) is inside it.
    HWND c = CreateWindowExA(0, "ZqPaint", "c", WS_CHILD | WS_VISIBLE, 60, 10, 40, 30, p, (HMENU)1, NULL, NULL);
    made.push_back(c);
    w32RunUntilIdle();
    HDC dc = GetDC(p);
    RECT all = {0, 0, 120, 60};
    FillRect(dc, &all, (HBRUSH)GetStockObject(BLACK_BRUSH));
    ReleaseDC(p, dc);
    Capture cap = capture(p);
    EXPECT_EQ(cap.at(10, 10), RGB(0, 0, 0));
    // With WS_CLIPCHILDREN the child keeps its own white background; without it the parent draws
    // over the child.
    EXPECT_EQ(cap.at(70, 20), clip ? RGB(255, 255, 255) : RGB(0, 0, 0)) << clip;
    // The child's own DC stays inside the child.
    dc = GetDC(c);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    // The rectangle is as large as the parent and now counts from the child's corner, so it
    // reaches well past the child.
    FillRect(dc, &all, red);
    ReleaseDC(c, dc);
    DeleteObject(red);
    cap = capture(p);
    EXPECT_EQ(cap.at(70, 20), RGB(255, 0, 0));
    // 59 and 100 are the columns just outside the child's left and right edges.
    EXPECT_EQ(cap.at(59, 20), RGB(0, 0, 0));
    EXPECT_EQ(cap.at(100, 20), RGB(0, 0, 0));
  }
}

TEST_F(Gdi, TheLayerDrawsTheFrameCaptionAndEdgesInTheClassicColours) {
  HWND a = popup(200, 100, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  Capture c = capture(a, false);
  EXPECT_EQ(c.at(40, 10), GetSysColor(COLOR_ACTIVECAPTION));
  EXPECT_EQ(c.at(0, 50), GetSysColor(COLOR_3DLIGHT));  // raised outer edge, top-left
  EXPECT_EQ(c.at(199, 50), GetSysColor(COLOR_3DDKSHADOW));
  // The new window takes the activation, so the first one has to redraw its caption in the
  // inactive colour.
  HWND b = popup(150, 100, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  ASSERT_EQ(GetActiveWindow(), b);
  w32RunUntilIdle();
  c = capture(a, false);
  EXPECT_EQ(c.at(40, 10), GetSysColor(COLOR_INACTIVECAPTION));
  HDC dc = GetDC(b);
  RECT r = {5, 5, 40, 30};
  // The edge is two pixels thick, and BF_ADJUST moves each side of r inward by that much: 5
  // becomes 7 and 30 becomes 28.
  DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  EXPECT_EQ(r.left, 7);
  EXPECT_EQ(r.bottom, 28);
  ReleaseDC(b, dc);
  c = capture(b);
  // A sunken edge is dark at the top left and light at the bottom right. The outer line runs
  // through 5 and 39, the inner one through 6 and 38.
  EXPECT_EQ(c.at(5, 5), GetSysColor(COLOR_BTNSHADOW));
  EXPECT_EQ(c.at(39, 29), GetSysColor(COLOR_BTNHIGHLIGHT));
  EXPECT_EQ(c.at(6, 6), GetSysColor(COLOR_3DDKSHADOW));
  EXPECT_EQ(c.at(38, 28), GetSysColor(COLOR_3DLIGHT));
}

TEST_F(Gdi, RegionsCombineAndClip) {
  struct Case {
    int mode;
    int kind;
    RECT box;
  };
  // The two squares overlap in (5, 5) to (10, 10). RGN_DIFF leaves an L shape, so the region is
  // complex although its box is still that of the first square.
  const Case cases[] = {
      {RGN_AND, SIMPLEREGION, {5, 5, 10, 10}},
      {RGN_OR, COMPLEXREGION, {0, 0, 15, 15}},
      {RGN_XOR, COMPLEXREGION, {0, 0, 15, 15}},
      {RGN_DIFF, COMPLEXREGION, {0, 0, 10, 10}},
      {RGN_COPY, SIMPLEREGION, {0, 0, 10, 10}},
  };
  for (const Case& k : cases) {
    // CombineRgn writes into a region that already exists, so d is created empty first.
    HRGN a = CreateRectRgn(0, 0, 10, 10), b = CreateRectRgn(5, 5, 15, 15), d = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(CombineRgn(d, a, b, k.mode), k.kind) << k.mode;
    RECT box;
    GetRgnBox(d, &box);
    EXPECT_TRUE(EqualRect(&box, &k.box)) << k.mode;
    // (7, 7) lies in both squares, so RGN_XOR and RGN_DIFF must leave it out.
    EXPECT_EQ(PtInRegion(d, 7, 7), k.mode == RGN_AND || k.mode == RGN_OR || k.mode == RGN_COPY) << k.mode;
    DeleteObject(a);
    DeleteObject(b);
    DeleteObject(d);
  }
  HWND h = popup(60, 40);
  HDC dc = GetDC(h);
  HRGN clip = CreateRectRgn(10, 10, 20, 20);
  SelectClipRgn(dc, clip);
  // Cuts a hole of two by two pixels, which makes the clip complex; (12, 12) below is inside the
  // hole.
  ExcludeClipRect(dc, 12, 12, 14, 14);
  RECT cb;
  EXPECT_EQ(GetClipBox(dc, &cb), COMPLEXREGION);
  RECT all = {0, 0, 60, 40};
  FillRect(dc, &all, (HBRUSH)GetStockObject(BLACK_BRUSH));
  ReleaseDC(h, dc);
  DeleteObject(clip);
  Capture c = capture(h);
  EXPECT_EQ(c.at(10, 10), RGB(0, 0, 0));
  EXPECT_EQ(c.at(12, 12), RGB(255, 255, 255));
  EXPECT_EQ(c.at(20, 20), RGB(255, 255, 255));
  EXPECT_EQ(c.at(19, 19), RGB(0, 0, 0));
}

TEST_F(Gdi, CapturesAreWrittenAsPngFiles) {
  HWND h = popup(33, 21);
  // The process number keeps test runs going on at the same time from sharing a file.
  std::string path = std::string(getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp") + "/zq_gdi_" +
                     std::to_string(GetCurrentProcessId()) + ".png";
  ASSERT_TRUE(w32CaptureWindowPng(h, TRUE, path.c_str()));
  FILE* f = fopen(path.c_str(), "rb");
  ASSERT_TRUE(f);
  // A PNG starts with an 8-byte signature, then the length and name of the header chunk. The width
  // follows at byte 16 and the height at byte 20, high byte first.
  unsigned char hdr[24];
  ASSERT_EQ(fread(hdr, 1, 24, f), 24u);
  fclose(f);
  // Removed before the contents are checked, so a wrong header doesn't leave the file behind.
  remove(path.c_str());
  EXPECT_EQ(memcmp(hdr + 1, "PNG", 3), 0);
  EXPECT_EQ((hdr[16] << 24) | (hdr[17] << 16) | (hdr[18] << 8) | hdr[19], 33);
  EXPECT_EQ((hdr[20] << 24) | (hdr[21] << 16) | (hdr[22] << 8) | hdr[23], 21);
}

TEST_F(Gdi, DrawTextMeasuresCentresAndUnderlinesMnemonics) {
  HWND h = popup(200, 60);
  HDC dc = GetDC(h);
  SelectObject(dc, GetStockObject(ANSI_FIXED_FONT));
  TEXTMETRICA tm;
  GetTextMetricsA(dc, &tm);
  // DT_CALCRECT draws nothing and writes the size into the rectangle; the width of 1000 leaves
  // ample room for the text.
  RECT r = {0, 0, 1000, 0};
  DrawTextA(dc, "&File", -1, &r, DT_CALCRECT | DT_SINGLELINE);
  EXPECT_EQ(r.right, 4 * tm.tmAveCharWidth);  // the prefix mark takes no room
  EXPECT_EQ(r.bottom, tm.tmHeight);
  RECT two = {0, 0, 1000, 0};
  DrawTextA(dc, "one\ntwo three", -1, &two, DT_CALCRECT);
  EXPECT_EQ(two.bottom, 2 * tm.tmHeight);
  // The longer line, two three, has nine characters.
  EXPECT_EQ(two.right, 9 * tm.tmAveCharWidth);
  RECT box = {0, 0, 200, 60};
  SetBkMode(dc, TRANSPARENT);
  DrawTextA(dc, "X", 1, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  ReleaseDC(h, dc);
  Capture c = capture(h);
  int minX = 999, maxX = -1;
  for (int y = 0; y < c.h; y++)
    for (int x = 0; x < c.w; x++)
      if (!isWhite(c.at(x, y))) {
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
      }
  // Measures the ink and not the cell. A glyph needn't sit exactly in the middle of its cell,
  // hence the tolerance of three pixels around the centre at 100.
  EXPECT_NEAR((minX + maxX) / 2.0, 100, 3);
}

// ---- the file of font answers ---------------------------------------------------------------

W32FontCacheCounts fontCounts() {
  W32FontCacheCounts c{};
  w32GetFontCacheCounts(&c);
  return c;
}

struct FontCase {
  const char* face;
  int height, weight;
  BYTE italic, pitch, quality;
};
// Aliased faces fixed and proportional, a positive (cell) height, bold, italic, unantialiased, a
// face that is no alias (installed or not) and one that is nowhere.
const FontCase kFontCases[] = {
    {"Courier New", -13, FW_NORMAL, 0, FIXED_PITCH | FF_MODERN, DEFAULT_QUALITY},
    {"MS Sans Serif", 11, FW_NORMAL, 0, DEFAULT_PITCH, DEFAULT_QUALITY},
    {"Arial", -16, FW_BOLD, 0, VARIABLE_PITCH | FF_SWISS, DEFAULT_QUALITY},
    {"Times New Roman", -14, FW_NORMAL, 1, FF_ROMAN, DEFAULT_QUALITY},
    {"Courier New", -12, FW_NORMAL, 0, FIXED_PITCH, NONANTIALIASED_QUALITY},
    {"DejaVu Sans Mono", -12, FW_NORMAL, 0, DEFAULT_PITCH, DEFAULT_QUALITY},
    {"No Such Face", -12, FW_NORMAL, 0, FIXED_PITCH, DEFAULT_QUALITY},
};

HFONT makeFont(const FontCase& k) {
  return CreateFontA(k.height, 0, 0, 0, k.weight, k.italic, 0, 0, ANSI_CHARSET, 0, 0, k.quality, k.pitch, k.face);
}

// What a font gives: its metrics, its widths and the pixels of a line drawn in it.
struct FontResult {
  // Zeroed because the tests compare the structure byte by byte, padding included.
  TEXTMETRICA tm{};
  INT widths[256] = {};
  std::vector<DWORD> pixels;
};

class FontCacheFile : public Gdi {
 protected:
  void SetUp() override {
    Gdi::SetUp();
    temp = std::make_unique<zqtest::TempFolder>("zq_fontcache");
    dir = temp->path();
    path = *temp / kFile;  // its folder is made with it
  }
  void TearDown() override {
    // Lets go of the test's file before its folder is removed, so that later font requests don't
    // use a path that is gone.
    w32UseFontCacheFile(nullptr);
    temp.reset();
    Gdi::TearDown();
  }
  // Makes the font anew on each call, so each call puts one request to the cache. The window must
  // be 300 by 40, so that the opaque rectangle covers whatever the call before drew.
  FontResult measure(HWND h, const FontCase& k) {
    FontResult r;
    HFONT f = makeFont(k);
    HDC dc = GetDC(h);
    HGDIOBJ old = SelectObject(dc, f);
    EXPECT_TRUE(GetTextMetricsA(dc, &r.tm));
    EXPECT_TRUE(GetCharWidth32A(dc, 0, 255, r.widths));
    RECT all = {0, 0, 300, 40};
    const char* text = "Wxyz 0123 \xE9\xC4 The quick brown fox";
    ExtTextOutA(dc, 2, 2, ETO_OPAQUE, &all, text, (UINT)std::strlen(text), nullptr);
    SelectObject(dc, old);
    ReleaseDC(h, dc);
    DeleteObject(f);
    r.pixels = capture(h).px;
    return r;
  }
  // Relative to the temporary folder; the sub folder doesn't exist when a test begins.
  static constexpr const char* kFile = "sub/fonts";
  std::unique_ptr<zqtest::TempFolder> temp;
  std::filesystem::path dir;
  std::string path;
};

// A later process finds every request in the file and measures and draws as the match did: the
// same metrics, widths and pixels, with no request matched again.
TEST_F(FontCacheFile, RequestsFoundInTheFileMeasureAndDrawAsMatchedOnes) {
  HWND h = popup(300, 40);
  const int n = (int)(sizeof kFontCases / sizeof kFontCases[0]);
  // Naming a file also starts over with what that file holds. The second call below, with the same
  // path, thus plays the part of a later process.
  w32UseFontCacheFile(path.c_str());
  W32FontCacheCounts before = fontCounts();
  std::vector<FontResult> matched;
  for (const FontCase& k : kFontCases) matched.push_back(measure(h, k));
  W32FontCacheCounts mid = fontCounts();
  // Each request is new, so it misses once and is written once.
  EXPECT_EQ(mid.misses - before.misses, (DWORD)n);
  EXPECT_EQ(mid.hits, before.hits);
  EXPECT_EQ(mid.writes - before.writes, (DWORD)n);
  // Written through files of its own: none is left beside it.
  int files = 0;
  for (auto& e : std::filesystem::directory_iterator(dir / "sub")) files += e.is_regular_file();
  EXPECT_EQ(files, 1);

  w32UseFontCacheFile(path.c_str());
  for (int i = 0; i < n; i++) {
    const FontCase& k = kFontCases[i];
    std::string label = std::string(k.face) + " " + std::to_string(k.height);
    FontResult again = measure(h, k);
    // The file has to give back the metrics exactly, without any rounding.
    EXPECT_EQ(std::memcmp(&again.tm, &matched[i].tm, sizeof again.tm), 0) << label;
    EXPECT_EQ(std::memcmp(again.widths, matched[i].widths, sizeof again.widths), 0) << label;
    EXPECT_TRUE(again.pixels == matched[i].pixels) << label;
  }
  W32FontCacheCounts after = fontCounts();
  EXPECT_EQ(after.hits - mid.hits, (DWORD)n);
  // No further miss or write: the second round was answered from the file alone.
  EXPECT_EQ(after.misses, mid.misses);
  EXPECT_EQ(after.writes, mid.writes);
}

// A file that is damaged, of another version or older than what it depends on is not used: the
// request is matched again, measures as before, and the file is written anew for the next one.
TEST_F(FontCacheFile, ADamagedOrStaleFileIsMatchedAgainAndWrittenAnew) {
  HWND h = popup(300, 40);
  const FontCase& k = kFontCases[1];
  w32UseFontCacheFile(path.c_str());
  FontResult good = measure(h, k);
  // The good text is kept, and each damaged version is made from it by a single change.
  std::string text = temp->read(kFile);
  ASSERT_FALSE(text.empty());
  // The first stamp of what the answers depend on, its modification time moved on by a second.
  std::string stale = text;
  // The leading line break makes the search find the word only at the start of a line; dep + 1 is
  // then the first character of that line.
  size_t dep = stale.find("\ndep ");
  ASSERT_NE(dep, std::string::npos);
  size_t end = stale.find('\n', dep + 1);
  std::istringstream fields(stale.substr(dep + 1, end - dep - 1));
  std::vector<std::string> f;
  for (std::string w; fields >> w;) f.push_back(w);
  // The word dep itself is field 0. This fails if the layout of the line changes, before the wrong
  // field could be altered.
  ASSERT_EQ(f.size(), 10u);
  f[6] = std::to_string(std::stoll(f[6]) + 1);
  std::string line;
  for (const std::string& w : f) line += (line.empty() ? "" : " ") + w;
  stale.replace(dep + 1, end - dep - 1, line);
  std::string wide = text;
  size_t adv = wide.find("\nadvances ");
  ASSERT_NE(adv, std::string::npos);
  // The searched text is ten characters long, so the digits go directly in front of the first
  // width and make it far too large.
  wide.insert(adv + 10, "99999999999");
  std::string version = text;
  // The first 1 in the file is the version number at the end of the heading.
  version[version.find('1')] = '9';
  struct Case {
    const char* name;
    std::string text;
  };
  const Case cases[] = {
      {"cut short", text.substr(0, text.size() / 2)},
      {"a stamp that changed", stale},
      {"a width out of range", wide},
      {"another version", version},
      {"no hex where hex belongs", "zqw32 fonts 1\nenv zz\n"},
      {"empty", ""},
  };
  for (const Case& c : cases) {
    // The damaged text must be in place before the file is named again, because the good answers
    // would otherwise still be in use.
    temp->write(kFile, c.text);
    w32UseFontCacheFile(path.c_str());
    W32FontCacheCounts before = fontCounts();
    FontResult r = measure(h, k);
    W32FontCacheCounts after = fontCounts();
    EXPECT_EQ(after.misses - before.misses, 1u) << c.name;
    EXPECT_EQ(after.hits, before.hits) << c.name;
    EXPECT_EQ(std::memcmp(&r.tm, &good.tm, sizeof r.tm), 0) << c.name;
    EXPECT_TRUE(r.pixels == good.pixels) << c.name;
    // Sound again: the next process finds the request.
    w32UseFontCacheFile(path.c_str());
    measure(h, k);
    EXPECT_EQ(fontCounts().hits - after.hits, 1u) << c.name;
  }
}

// Under the user's cache folder each program has its file, a program started from a Windows path
// by its file name; the folder keeps at most 32 of them, the ones written last, and drops files
// left half written long ago.
TEST_F(FontCacheFile, EachProgramHasItsFileAndTheFolderKeepsTheLatest) {
  HWND h = popup(300, 40);
  std::filesystem::path folder = dir / "zqw32";
  std::filesystem::create_directories(folder);
  // The time is set after the writing, which would otherwise reset it to now.
  auto age = [&](const std::string& name, int hours) {
    temp->write("zqw32/" + name, "old");
    auto when = std::filesystem::file_time_type::clock::now() - std::chrono::hours(hours);
    std::filesystem::last_write_time(folder / name, when);
  };
  // Program 0 is 100 hours old and program 39 is 61, so a higher number means a later file.
  for (int i = 0; i < 40; i++) age("fonts-program" + std::to_string(i), 100 - i);  // program39 the latest
  age("fonts-ended.new.1.1", 2);
  age("fonts-writing.new.2.1", 0);
  // The oldest file of them all, but its name isn't that of a font file, so the clean-up must pass
  // over it.
  age("other", 200);
  // Copied, because setenv may overwrite the text that getenv points to.
  std::string oldCache = getenv("XDG_CACHE_HOME") ? getenv("XDG_CACHE_HOME") : "";
  bool hadCache = getenv("XDG_CACHE_HOME") != nullptr;
  char* oldName = program_invocation_name;
  // The name starts after the last slash or backslash, and the space becomes an underscore, which
  // gives queens_run.exe.
  char name[] = "/opt/zq/C:\\Projects\\Release\\queens run.exe";
  setenv("XDG_CACHE_HOME", dir.c_str(), 1);
  program_invocation_name = name;
  // With no path given, the file is worked out from the environment and the program name, so both
  // must be set by now and stay set until measure has written it.
  w32UseFontCacheFile(nullptr);
  measure(h, kFontCases[0]);
  // Restored before the checks, since the global must not keep pointing at a local array.
  program_invocation_name = oldName;
  if (hadCache) setenv("XDG_CACHE_HOME", oldCache.c_str(), 1);
  else unsetenv("XDG_CACHE_HOME");

  EXPECT_TRUE(std::filesystem::exists(folder / "fonts-queens_run.exe"));
  int kept = 0;
  for (int i = 0; i < 40; i++) kept += std::filesystem::exists(folder / ("fonts-program" + std::to_string(i)));
  // The new file takes one of the 32 places, which leaves 31 for the old ones: programs 9 to 39.
  EXPECT_EQ(kept, 31);
  EXPECT_TRUE(std::filesystem::exists(folder / "fonts-program39"));
  EXPECT_FALSE(std::filesystem::exists(folder / "fonts-program8"));
  EXPECT_TRUE(std::filesystem::exists(folder / "fonts-program9"));
  EXPECT_FALSE(std::filesystem::exists(folder / "fonts-ended.new.1.1"));
  EXPECT_TRUE(std::filesystem::exists(folder / "fonts-writing.new.2.1"));
  EXPECT_TRUE(std::filesystem::exists(folder / "other"));
}

}  // namespace
