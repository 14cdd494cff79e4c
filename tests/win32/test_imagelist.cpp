// Image lists: images cut from bitmap strips with a mask colour, with mask bitmaps, from icons
// and from 32-bit pictures with alpha, drawn over a coloured memory DC (the transparent pixels
// leave it), the drawing styles, and the index rules of Add, Replace, ReplaceIcon and Remove.
//
// Bitmap 401 (imagelist_test.bmp, 24 bits): three 16x16 images side by side on magenta, each with
// an 8x8 square at (4,4): red, green, blue; image 1 has a light grey (192) pixel at (0,15).
// Bitmap 402 (imagelist_test32.bmp, 32 bits): image 0 transparent (alpha 0, black) but for a
// blue opaque 8x8 square at (4,4) and beside it column 12, rows 4-11, white at alpha 128; image 1
// opaque yellow.
// Icon 201 (icons_test.ico): at 16x16, 4 bits, the top row transparent, below it the left half
// red and the right half blue; at 48x48, 32 bits, (0,128,255) opaque on the left half and at
// alpha 128 on the right, rows 40 and below transparent.
#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

HINSTANCE self() { return GetModuleHandleA(nullptr); }
const COLORREF kMagenta = RGB(255, 0, 255), kYellow = RGB(255, 255, 0), kGrey = RGB(128, 128, 128);
const COLORREF kRed = RGB(255, 0, 0), kGreen = RGB(0, 255, 0), kBlue = RGB(0, 0, 255), kBlack = 0;
const COLORREF kWhite = RGB(255, 255, 255);

// A memory DC over a w x h bitmap filled with one colour.
struct Canvas {
  HDC dc = nullptr;
  HBITMAP bm = nullptr;
  HGDIOBJ old = nullptr;
  Canvas(int w, int h, COLORREF c) {
    dc = CreateCompatibleDC(nullptr);
    bm = CreateCompatibleBitmap(nullptr, w, h);
    old = SelectObject(dc, bm);
    fill(0, 0, w, h, c);
  }
  ~Canvas() {
    SelectObject(dc, old);
    DeleteObject(bm);
    DeleteDC(dc);
  }
  void fill(int l, int t, int r, int b, COLORREF c) {
    RECT rc = {l, t, r, b};
    HBRUSH br = CreateSolidBrush(c);
    FillRect(dc, &rc, br);
    DeleteObject(br);
  }
  COLORREF at(int x, int y) const { return GetPixel(dc, x, y); }
};

// A bitmap of w x h pixels in colour c, with an optional square of colour s at (sl, st, sr, sb).
HBITMAP bitmap(int w, int h, COLORREF c, RECT square = {0, 0, 0, 0}, COLORREF s = 0) {
  HBITMAP bm = CreateCompatibleBitmap(nullptr, w, h);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bm);
  RECT all = {0, 0, w, h};
  HBRUSH b = CreateSolidBrush(c);
  FillRect(dc, &all, b);
  DeleteObject(b);
  b = CreateSolidBrush(s);
  FillRect(dc, &square, b);
  DeleteObject(b);
  SelectObject(dc, old);
  DeleteDC(dc);
  return bm;
}

COLORREF pixelOf(HBITMAP bm, int x, int y) {
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bm);
  COLORREF c = GetPixel(dc, x, y);
  SelectObject(dc, old);
  DeleteDC(dc);
  return c;
}

// a * wa/255 + b * (1 - wa/255), per channel.
COLORREF mix(COLORREF a, COLORREF b, int wa) {
  auto ch = [&](int x, int y) { return (x * wa + y * (255 - wa) + 127) / 255; };
  return RGB(ch(GetRValue(a), GetRValue(b)), ch(GetGValue(a), GetGValue(b)), ch(GetBValue(a), GetBValue(b)));
}
// Colours equal within one step per channel (rounding of blends).
bool near(COLORREF a, COLORREF b) {
  return std::abs(GetRValue(a) - GetRValue(b)) <= 1 && std::abs(GetGValue(a) - GetGValue(b)) <= 1 &&
         std::abs(GetBValue(a) - GetBValue(b)) <= 1;
}
std::string hex(COLORREF c) {
  char b[16];
  snprintf(b, sizeof b, "%06lX", static_cast<unsigned long>(c));
  return b;
}
#define EXPECT_NEAR_COLOUR(a, b) EXPECT_TRUE(near(a, b)) << hex(a) << " vs " << hex(b)

HIMAGELIST strip(COLORREF key = kMagenta, UINT flags = 0) {
  return ImageList_LoadImageA(self(), MAKEINTRESOURCEA(401), 16, 0, key, IMAGE_BITMAP, flags);
}

// Image 1 of the strip (the green square) drawn at (8, 8) over yellow, every way of drawing it:
// the colour inside its square and outside it (within the image), and beside the image.
TEST(ImageList, DrawingStylesOverAColouredBackground) {
  const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
  struct Case {
    const char* name;
    UINT style;
    COLORREF listBk, rgbBk, rgbFg;
    COLORREF inside, outside;
  } cases[] = {
      {"normal without a background colour", ILD_NORMAL, CLR_NONE, CLR_DEFAULT, CLR_DEFAULT, kGreen, kYellow},
      {"transparent ignores the list's colour", ILD_TRANSPARENT, kWhite, CLR_DEFAULT, CLR_DEFAULT, kGreen, kYellow},
      {"normal over the list's colour", ILD_NORMAL, kWhite, CLR_DEFAULT, CLR_DEFAULT, kGreen, kWhite},
      {"over a colour given", ILD_NORMAL, kWhite, RGB(0, 0, 128), CLR_DEFAULT, kGreen, RGB(0, 0, 128)},
      {"CLR_NONE given is transparent", ILD_NORMAL, kWhite, CLR_NONE, CLR_DEFAULT, kGreen, kYellow},
      {"the mask alone", ILD_MASK, CLR_NONE, CLR_DEFAULT, CLR_DEFAULT, kBlack, kYellow},
      {"the mask over a colour", ILD_MASK, kWhite, CLR_DEFAULT, CLR_DEFAULT, kBlack, kWhite},
      {"the image without its mask", ILD_IMAGE, CLR_NONE, CLR_DEFAULT, CLR_DEFAULT, kGreen, kBlack},
      {"blended half with the highlight", ILD_BLEND50, CLR_NONE, CLR_DEFAULT, CLR_DEFAULT, mix(highlight, kGreen, 128),
       kYellow},
      {"blended a quarter", ILD_BLEND25, CLR_NONE, CLR_DEFAULT, CLR_DEFAULT, mix(highlight, kGreen, 64), kYellow},
      {"blended with a colour given", ILD_SELECTED, CLR_NONE, CLR_DEFAULT, kRed, mix(kRed, kGreen, 128), kYellow},
  };
  HIMAGELIST l = strip();
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(ImageList_GetImageCount(l), 3);
  int cx = 0, cy = 0;
  EXPECT_TRUE(ImageList_GetIconSize(l, &cx, &cy));
  EXPECT_EQ(cx, 16);
  EXPECT_EQ(cy, 16);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Canvas cv(40, 40, kYellow);
    ImageList_SetBkColor(l, c.listBk);
    EXPECT_EQ(ImageList_GetBkColor(l), c.listBk);
    EXPECT_TRUE(ImageList_DrawEx(l, 1, cv.dc, 8, 8, 0, 0, c.rgbBk, c.rgbFg, c.style));
    EXPECT_NEAR_COLOUR(cv.at(8 + 6, 8 + 6), c.inside);
    EXPECT_NEAR_COLOUR(cv.at(8 + 1, 8 + 1), c.outside);
    EXPECT_NEAR_COLOUR(cv.at(8 + 15, 8 + 15), c.outside);
    EXPECT_EQ(cv.at(7, 7), kYellow);
    EXPECT_EQ(cv.at(24, 24), kYellow);
  }
  // Draw is DrawEx with the list's colour; a part of the image is drawn uncut.
  ImageList_SetBkColor(l, CLR_NONE);
  Canvas cv(40, 40, kYellow);
  EXPECT_TRUE(ImageList_Draw(l, 0, cv.dc, 0, 0, ILD_NORMAL));
  EXPECT_EQ(cv.at(6, 6), kRed);
  EXPECT_EQ(cv.at(1, 1), kYellow);
  EXPECT_TRUE(ImageList_DrawEx(l, 2, cv.dc, 20, 20, 8, 6, kWhite, CLR_DEFAULT, ILD_NORMAL));
  EXPECT_EQ(cv.at(20 + 5, 20 + 5), kBlue);
  EXPECT_EQ(cv.at(20 + 1, 20 + 1), kWhite);
  EXPECT_EQ(cv.at(20 + 5, 20 + 6), kYellow);  // below the 6 rows
  EXPECT_EQ(cv.at(20 + 8, 20 + 5), kYellow);  // beside the 8 columns
  EXPECT_FALSE(ImageList_Draw(l, 3, cv.dc, 0, 0, ILD_NORMAL));
  EXPECT_FALSE(ImageList_Draw(l, 0, nullptr, 0, 0, ILD_NORMAL));
  EXPECT_TRUE(ImageList_Destroy(l));
  EXPECT_FALSE(ImageList_Destroy(l));
}

// The mask colour of a strip, the top left pixel for CLR_DEFAULT, and LoadImage's options.
TEST(ImageList, StripsLoadWithTheirMaskColour) {
  const COLORREF window = GetSysColor(COLOR_WINDOW);
  struct Case {
    const char* name;
    COLORREF key;
    UINT flags;
    COLORREF inside, outside, corner;  // corner: image 1's pixel (0,15)
  } cases[] = {
      {"magenta", kMagenta, 0, kGreen, kYellow, RGB(192, 192, 192)},
      {"the top left pixel", CLR_DEFAULT, 0, kGreen, kYellow, RGB(192, 192, 192)},
      {"green: the square is transparent", kGreen, 0, kYellow, kMagenta, RGB(192, 192, 192)},
      {"no mask", CLR_NONE, 0, kGreen, kMagenta, RGB(192, 192, 192)},
      {"the top left colour becomes the window's", CLR_NONE, LR_LOADTRANSPARENT, kGreen, window, RGB(192, 192, 192)},
      {"which then is the mask colour", CLR_DEFAULT, LR_LOADTRANSPARENT, kGreen, kYellow, RGB(192, 192, 192)},
      {"3D colours mapped", kMagenta, LR_LOADMAP3DCOLORS, kGreen, kYellow, GetSysColor(COLOR_3DFACE)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HIMAGELIST l = strip(c.key, c.flags);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(ImageList_GetImageCount(l), 3);
    Canvas cv(16, 16, kYellow);
    EXPECT_TRUE(ImageList_Draw(l, 1, cv.dc, 0, 0, ILD_TRANSPARENT));
    EXPECT_EQ(cv.at(6, 6), c.inside);
    EXPECT_EQ(cv.at(1, 1), c.outside);
    EXPECT_EQ(cv.at(0, 15), c.corner);
    ImageList_Destroy(l);
  }
  // Images cut to a width the strip does not divide into: the whole ones only.
  HIMAGELIST l = ImageList_LoadImageA(self(), MAKEINTRESOURCEA(401), 20, 0, kMagenta, IMAGE_BITMAP, 0);
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(ImageList_GetImageCount(l), 2);
  ImageList_Destroy(l);
  EXPECT_EQ(ImageList_LoadImageA(self(), MAKEINTRESOURCEA(499), 16, 0, kMagenta, IMAGE_BITMAP, 0), nullptr);
}

// AddMasked makes the caller's key-coloured pixels black, as Windows does; Add takes a mask bitmap
// (white: transparent), and the image is black under it.
TEST(ImageList, MasksFromAColourOrABitmap) {
  HIMAGELIST l = ImageList_Create(16, 16, ILC_COLOR24 | ILC_MASK, 4, 4);
  ASSERT_NE(l, nullptr);
  HBITMAP two = bitmap(32, 16, RGB(0, 255, 255), RECT{20, 4, 24, 8}, kBlue);
  EXPECT_EQ(ImageList_AddMasked(l, two, RGB(0, 255, 255)), 0);
  EXPECT_EQ(ImageList_GetImageCount(l), 2);
  EXPECT_EQ(pixelOf(two, 0, 0), kBlack);
  EXPECT_EQ(pixelOf(two, 21, 5), kBlue);
  HBITMAP red = bitmap(16, 16, kRed);
  HBITMAP mask = CreateBitmap(16, 16, 1, 1, nullptr);
  {
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, mask);
    RECT all = {0, 0, 16, 16}, hole = {8, 8, 12, 12};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    FillRect(dc, &hole, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    SelectObject(dc, old);
    DeleteDC(dc);
  }
  EXPECT_EQ(ImageList_Add(l, red, mask), 2);
  EXPECT_EQ(pixelOf(red, 0, 0), kRed);  // Add leaves the caller's bitmap alone
  Canvas cv(40, 20, kYellow);
  ImageList_Draw(l, 1, cv.dc, 0, 0, ILD_TRANSPARENT);
  ImageList_Draw(l, 2, cv.dc, 20, 0, ILD_TRANSPARENT);
  EXPECT_EQ(cv.at(5, 5), kBlue);
  EXPECT_EQ(cv.at(1, 1), kYellow);
  EXPECT_EQ(cv.at(20 + 9, 9), kRed);
  EXPECT_EQ(cv.at(20 + 2, 2), kYellow);
  // Without ILC_MASK the mask goes: the whole image is drawn.
  HIMAGELIST plain = ImageList_Create(16, 16, ILC_COLOR24, 1, 1);
  EXPECT_EQ(ImageList_Add(plain, red, mask), 0);
  ImageList_Draw(plain, 0, cv.dc, 20, 0, ILD_TRANSPARENT);
  EXPECT_EQ(cv.at(20 + 2, 2), kRed);
  ImageList_Destroy(plain);
  for (HBITMAP b : {two, red, mask}) DeleteObject(b);
  ImageList_Destroy(l);
}

// Icons keep their masks, and in 32-bit lists their alpha channel; GetIcon gives both back.
TEST(ImageList, IconsKeepTheirMasksAndAlpha) {
  HICON small = static_cast<HICON>(LoadImageA(self(), MAKEINTRESOURCEA(201), IMAGE_ICON, 16, 16, 0));
  HICON big = static_cast<HICON>(LoadImageA(self(), MAKEINTRESOURCEA(201), IMAGE_ICON, 48, 48, 0));
  ASSERT_NE(small, nullptr);
  ASSERT_NE(big, nullptr);
  HIMAGELIST l = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 2, 2);
  EXPECT_EQ(ImageList_AddIcon(l, small), 0);
  EXPECT_EQ(ImageList_AddIcon(l, big), 1);  // scaled to the list's size
  Canvas cv(40, 16, kGrey);
  ImageList_Draw(l, 0, cv.dc, 0, 0, ILD_TRANSPARENT);
  ImageList_Draw(l, 1, cv.dc, 20, 0, ILD_TRANSPARENT);
  EXPECT_EQ(cv.at(5, 0), kGrey);
  EXPECT_EQ(cv.at(3, 8), kRed);
  EXPECT_EQ(cv.at(12, 8), kBlue);
  const COLORREF sky = RGB(0, 128, 255);
  EXPECT_EQ(cv.at(20 + 3, 5), sky);
  EXPECT_NEAR_COLOUR(cv.at(20 + 12, 5), mix(sky, kGrey, 128));
  EXPECT_EQ(cv.at(20 + 5, 15), kGrey);
  // The icons the list gives back draw the same.
  for (int i = 0; i < 2; i++) {
    HICON back = ImageList_GetIcon(l, i, ILD_NORMAL);
    ASSERT_NE(back, nullptr);
    Canvas again(16, 16, kGrey);
    EXPECT_TRUE(DrawIconEx(again.dc, 0, 0, back, 16, 16, 0, nullptr, DI_NORMAL));
    for (POINT p : {POINT{5, 0}, POINT{3, 8}, POINT{12, 8}, POINT{12, 5}, POINT{5, 15}})
      EXPECT_NEAR_COLOUR(again.at(p.x, p.y), cv.at(20 * i + p.x, p.y));
    DestroyIcon(back);
  }
  // A list of fewer colours takes the mask and leaves the alpha channel.
  HIMAGELIST l24 = ImageList_Create(16, 16, ILC_COLOR24 | ILC_MASK, 1, 1);
  EXPECT_EQ(ImageList_AddIcon(l24, big), 0);
  ImageList_Draw(l24, 0, cv.dc, 0, 0, ILD_TRANSPARENT);
  EXPECT_EQ(cv.at(12, 5), sky);
  ImageList_Destroy(l24);
  ImageList_Destroy(l);
  DestroyIcon(small);
  DestroyIcon(big);
}

// 32-bit pictures with alpha: a DIB section added to a 32-bit list, and a 32-bit bitmap resource.
TEST(ImageList, AlphaChannelsOf32BitPictures) {
  BITMAPINFO bi{};
  bi.bmiHeader = {sizeof(BITMAPINFOHEADER), 16, -16, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(dib, nullptr);
  auto* px = static_cast<DWORD*>(bits);
  for (int y = 0; y < 16; y++)
    for (int x = 0; x < 16; x++) px[y * 16 + x] = x < 8 ? 0xFFFF0000 : x < 12 ? 0x80808080 : 0;
  HIMAGELIST l32 = ImageList_Create(16, 16, ILC_COLOR32, 1, 1), l24 = ImageList_Create(16, 16, ILC_COLOR24, 1, 1);
  EXPECT_EQ(ImageList_Add(l32, dib, nullptr), 0);
  EXPECT_EQ(ImageList_Add(l24, dib, nullptr), 0);
  Canvas cv(40, 16, kYellow);
  ImageList_Draw(l32, 0, cv.dc, 0, 0, ILD_NORMAL);
  ImageList_Draw(l24, 0, cv.dc, 20, 0, ILD_NORMAL);
  EXPECT_EQ(cv.at(2, 2), kRed);
  EXPECT_EQ(cv.at(14, 2), kYellow);
  EXPECT_NEAR_COLOUR(cv.at(9, 2), mix(RGB(0x80, 0x80, 0x80), kYellow, 0x80));
  EXPECT_EQ(cv.at(20 + 14, 2), kBlack);  // no alpha: drawn as it is
  ImageList_Destroy(l32);
  ImageList_Destroy(l24);
  DeleteObject(dib);

  HIMAGELIST l = ImageList_LoadImageA(self(), MAKEINTRESOURCEA(402), 16, 0, CLR_NONE, IMAGE_BITMAP, 0);
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(ImageList_GetImageCount(l), 2);
  Canvas c2(40, 16, kGrey);
  ImageList_Draw(l, 0, c2.dc, 0, 0, ILD_NORMAL);
  ImageList_Draw(l, 1, c2.dc, 20, 0, ILD_NORMAL);
  EXPECT_EQ(c2.at(6, 6), kBlue);
  EXPECT_EQ(c2.at(1, 1), kGrey);
  EXPECT_NEAR_COLOUR(c2.at(12, 6), mix(kWhite, kGrey, 128));
  EXPECT_EQ(c2.at(20 + 1, 1), kYellow);
  ImageList_Destroy(l);
}

// The images' colours at (8, 8), drawn one by one.
std::vector<COLORREF> colours(HIMAGELIST l) {
  std::vector<COLORREF> out;
  for (int i = 0; i < ImageList_GetImageCount(l); i++) {
    Canvas cv(16, 16, kYellow);
    ImageList_Draw(l, i, cv.dc, 0, 0, ILD_NORMAL);
    out.push_back(cv.at(8, 8));
  }
  return out;
}

TEST(ImageList, IndexRulesOfAddReplaceAndRemove) {
  HIMAGELIST l = ImageList_Create(16, 16, ILC_COLOR24 | ILC_MASK, 1, 1);
  HBITMAP three = CreateCompatibleBitmap(nullptr, 48, 16);
  {
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, three);
    COLORREF c[3] = {kRed, kGreen, kBlue};
    for (int k = 0; k < 3; k++) {
      RECT r = {16 * k, 0, 16 * k + 16, 16};
      HBRUSH b = CreateSolidBrush(c[k]);
      FillRect(dc, &r, b);
      DeleteObject(b);
    }
    SelectObject(dc, old);
    DeleteDC(dc);
  }
  HBITMAP white = bitmap(16, 16, kWhite), narrow = bitmap(10, 16, kWhite);
  HICON icon = static_cast<HICON>(LoadImageA(self(), MAKEINTRESOURCEA(201), IMAGE_ICON, 16, 16, 0));
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(ImageList_Add(l, three, nullptr), 0);
  EXPECT_EQ(ImageList_Add(l, white, nullptr), 3);
  EXPECT_EQ(ImageList_Add(l, narrow, nullptr), -1);  // narrower than one image
  EXPECT_EQ(colours(l), (std::vector<COLORREF>{kRed, kGreen, kBlue, kWhite}));
  HIMAGELIST copy = ImageList_Duplicate(l);
  ASSERT_NE(copy, nullptr);

  EXPECT_TRUE(ImageList_Remove(l, 1));  // the later ones move down
  EXPECT_EQ(colours(l), (std::vector<COLORREF>{kRed, kBlue, kWhite}));
  EXPECT_FALSE(ImageList_Remove(l, 3));
  EXPECT_FALSE(ImageList_Remove(l, -2));
  EXPECT_TRUE(ImageList_Replace(l, 2, three, nullptr));  // the bitmap's first image
  EXPECT_FALSE(ImageList_Replace(l, 3, three, nullptr));
  EXPECT_EQ(colours(l), (std::vector<COLORREF>{kRed, kBlue, kRed}));
  EXPECT_EQ(ImageList_ReplaceIcon(l, 3, icon), -1);
  EXPECT_EQ(ImageList_ReplaceIcon(l, -2, icon), -1);
  EXPECT_EQ(ImageList_ReplaceIcon(l, 1, icon), 1);
  EXPECT_EQ(ImageList_ReplaceIcon(l, -1, icon), 3);
  EXPECT_EQ(colours(l), (std::vector<COLORREF>{kRed, kBlue, kRed, kBlue}));  // (8, 8): the icon's blue half
  EXPECT_TRUE(ImageList_RemoveAll(l));
  EXPECT_EQ(ImageList_GetImageCount(l), 0);
  EXPECT_FALSE(ImageList_Remove(l, 0));
  // The copy kept its images.
  EXPECT_EQ(colours(copy), (std::vector<COLORREF>{kRed, kGreen, kBlue, kWhite}));
  EXPECT_TRUE(ImageList_SetImageCount(copy, 2));
  EXPECT_EQ(colours(copy), (std::vector<COLORREF>{kRed, kGreen}));
  EXPECT_TRUE(ImageList_SetImageCount(copy, 3));
  EXPECT_EQ(ImageList_GetImageCount(copy), 3);
  // A new size empties the list.
  EXPECT_TRUE(ImageList_SetIconSize(copy, 8, 12));
  EXPECT_EQ(ImageList_GetImageCount(copy), 0);
  int cx = 0, cy = 0;
  ImageList_GetIconSize(copy, &cx, &cy);
  EXPECT_EQ(cx, 8);
  EXPECT_EQ(cy, 12);
  EXPECT_EQ(ImageList_Add(copy, three, nullptr), 0);
  EXPECT_EQ(ImageList_GetImageCount(copy), 6);

  EXPECT_EQ(ImageList_Create(0, 16, ILC_COLOR24, 1, 1), nullptr);
  EXPECT_EQ(ImageList_GetImageCount(nullptr), 0);
  EXPECT_EQ(ImageList_Add(nullptr, three, nullptr), -1);
  ImageList_Destroy(copy);
  ImageList_Destroy(l);
  for (HBITMAP b : {three, white, narrow}) DeleteObject(b);
  DestroyIcon(icon);
}

// GetImageInfo: the list's bitmaps hold every image side by side, the mask white where it is
// transparent.
TEST(ImageList, ImageInfoPointsIntoTheListsBitmaps) {
  HIMAGELIST l = strip();
  ASSERT_NE(l, nullptr);
  IMAGEINFO ii{};
  ASSERT_TRUE(ImageList_GetImageInfo(l, 2, &ii));
  EXPECT_EQ(ii.rcImage.left, 32);
  EXPECT_EQ(ii.rcImage.top, 0);
  EXPECT_EQ(ii.rcImage.right, 48);
  EXPECT_EQ(ii.rcImage.bottom, 16);
  ASSERT_NE(ii.hbmImage, nullptr);
  ASSERT_NE(ii.hbmMask, nullptr);
  BITMAP bm{};
  GetObjectA(ii.hbmImage, sizeof bm, &bm);
  EXPECT_EQ(bm.bmWidth, 48);
  EXPECT_EQ(bm.bmHeight, 16);
  EXPECT_EQ(pixelOf(ii.hbmImage, 32 + 6, 6), kBlue);
  EXPECT_EQ(pixelOf(ii.hbmImage, 32 + 1, 1), kBlack);
  EXPECT_EQ(pixelOf(ii.hbmMask, 32 + 6, 6), kBlack);
  EXPECT_EQ(pixelOf(ii.hbmMask, 32 + 1, 1), kWhite);
  EXPECT_FALSE(ImageList_GetImageInfo(l, 3, &ii));
  ImageList_Destroy(l);
}

}  // namespace
