// Icons: loaded from the resources of icons_test.rc at the size asked for, made from bitmaps,
// drawn over a known background (mask, image, stretched, blended by alpha), the system icons,
// and icon statics in a dialog.
//
// Group 201 (icons_test.ico) holds four images:
//   16x16, 4 bits: top row transparent; below it the left half red, the right half blue.
//   32x32, 8 bits: quadrants red, green / blue, white; column 0 and the centre 4x4 transparent.
//   48x48, 32 bits: (0,128,255), opaque on the left half and half transparent (alpha 128) on the
//                   right; rows 40 and below fully transparent.
//   64x64: a PNG image, which the layer does not read.
// Group 202 (icons_test_mono.ico), 32x32, 1 bit: rows 0-15 white and opaque; rows 16-31 the
// destination inverted on the left half and kept on the right.
// Group 203 (icons_test_small.ico): the 16x16 image of group 201 alone.
#include <windows.h>
#include <w32/testhooks.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

HINSTANCE self() { return GetModuleHandleA(nullptr); }
const COLORREF kGrey = RGB(128, 128, 128);

// A memory DC over a w x h bitmap filled with a colour.
struct Canvas {
  HDC dc = nullptr;
  HBITMAP bm = nullptr;
  HGDIOBJ old = nullptr;
  Canvas(int w, int h, COLORREF fill = kGrey) {
    dc = CreateCompatibleDC(nullptr);
    bm = CreateCompatibleBitmap(dc, w, h);
    old = SelectObject(dc, bm);
    HBRUSH b = CreateSolidBrush(fill);
    RECT r = {0, 0, w, h};
    FillRect(dc, &r, b);
    DeleteObject(b);
  }
  ~Canvas() {
    SelectObject(dc, old);
    DeleteObject(bm);
    DeleteDC(dc);
  }
  COLORREF at(int x, int y) const { return GetPixel(dc, x, y); }
};

// An icon's size and its colour picture, read back through GetIconInfo.
struct Picture {
  int w = 0, h = 0;
  BOOL isIcon = FALSE;
  POINT hot{};
  bool mono = false;
  std::vector<COLORREF> colour, mask;
  COLORREF c(int x, int y) const { return colour[static_cast<size_t>(y) * w + x]; }
};

std::vector<COLORREF> pixels(HBITMAP b, int* w, int* h) {
  BITMAP bm{};
  GetObjectA(b, sizeof bm, &bm);
  *w = bm.bmWidth;
  *h = bm.bmHeight;
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, b);
  std::vector<COLORREF> out;
  for (int y = 0; y < bm.bmHeight; y++)
    for (int x = 0; x < bm.bmWidth; x++) out.push_back(GetPixel(dc, x, y));
  SelectObject(dc, old);
  DeleteDC(dc);
  return out;
}

Picture pictureOf(HICON icon) {
  Picture p;
  ICONINFO ii{};
  EXPECT_TRUE(GetIconInfo(icon, &ii));
  if (!ii.hbmMask) return p;
  int mw, mh;
  p.mask = pixels(ii.hbmMask, &mw, &mh);
  p.isIcon = ii.fIcon;
  p.hot = {static_cast<LONG>(ii.xHotspot), static_cast<LONG>(ii.yHotspot)};
  p.mono = !ii.hbmColor;
  if (ii.hbmColor) {
    p.colour = pixels(ii.hbmColor, &p.w, &p.h);
    DeleteObject(ii.hbmColor);
  } else {
    p.w = mw;
    p.h = mh / 2;
  }
  DeleteObject(ii.hbmMask);
  return p;
}

HICON load(LPCSTR name, int cx, int cy, UINT flags = 0) {
  return static_cast<HICON>(LoadImageA(self(), name, IMAGE_ICON, cx, cy, flags));
}

// The image of group 201 a picture was made from, by its top right pixel; 0 for none.
int sourceOf(const Picture& p) {
  COLORREF tr = p.c(p.w - 1, p.h / 4 + 1);
  if (tr == RGB(0, 0, 255)) return 16;
  if (tr == RGB(0, 255, 0)) return 32;
  if (tr == RGB(0, 128, 255)) return 48;
  return 0;
}

TEST(Icons, TheImageNearestTheSizeAskedForIsLoaded) {
  struct Case {
    const char* what;
    LPCSTR name;
    int cx, cy;
    UINT flags;
    int w, from;
  } cases[] = {
      {"16 exactly", MAKEINTRESOURCEA(201), 16, 16, 0, 16, 16},
      {"32 exactly", MAKEINTRESOURCEA(201), 32, 32, 0, 32, 32},
      {"48 exactly", MAKEINTRESOURCEA(201), 48, 48, 0, 48, 48},
      {"20: the 16 image scaled up", MAKEINTRESOURCEA(201), 20, 20, 0, 20, 16},
      {"24, as near 16 as 32: the larger", MAKEINTRESOURCEA(201), 24, 24, 0, 24, 32},
      {"40, as near 32 as 48: the larger", MAKEINTRESOURCEA(201), 40, 40, 0, 40, 48},
      {"64: the PNG image is passed over", MAKEINTRESOURCEA(201), 64, 64, 0, 64, 48},
      {"one size given: square", MAKEINTRESOURCEA(201), 16, 0, 0, 16, 16},
      {"default size", MAKEINTRESOURCEA(201), 0, 0, LR_DEFAULTSIZE, 32, 32},
      {"no size: the image's own", MAKEINTRESOURCEA(201), 0, 0, 0, 32, 32},
      {"shared, small", MAKEINTRESOURCEA(201), 16, 16, LR_SHARED, 16, 16},
      {"by name", "NAMEDICON", 48, 48, 0, 48, 48},
      {"by name in other case", "namedicon", 16, 16, 0, 16, 16},
      {"a small image alone: its own size", MAKEINTRESOURCEA(203), 0, 0, 0, 16, 16},
      {"a small image alone: default size", MAKEINTRESOURCEA(203), 0, 0, LR_DEFAULTSIZE, 32, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HICON i = load(c.name, c.cx, c.cy, c.flags);
    ASSERT_NE(i, nullptr);
    Picture p = pictureOf(i);
    EXPECT_EQ(p.w, c.w);
    EXPECT_EQ(p.h, c.w);
    EXPECT_TRUE(p.isIcon);
    EXPECT_EQ(p.hot.x, c.w / 2);
    EXPECT_EQ(sourceOf(p), c.from);
    EXPECT_TRUE(DestroyIcon(i));
  }
  // LoadIcon: the system size, shared (the same handle again, and it survives DestroyIcon).
  HICON a = LoadIconA(self(), MAKEINTRESOURCEA(201));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(LoadIconA(self(), MAKEINTRESOURCEA(201)), a);
  EXPECT_EQ(sourceOf(pictureOf(a)), 32);
  EXPECT_TRUE(DestroyIcon(a));
  Canvas cv(40, 40);
  EXPECT_TRUE(DrawIcon(cv.dc, 0, 0, a));
  // Missing icons, and an icon destroyed.
  EXPECT_EQ(LoadIconA(self(), MAKEINTRESOURCEA(999)), nullptr);
  EXPECT_EQ(load(MAKEINTRESOURCEA(999), 16, 16), nullptr);
  EXPECT_EQ(load("NOSUCHICON", 16, 16), nullptr);
  // Sizes that make no icon.
  EXPECT_EQ(load(MAKEINTRESOURCEA(201), -16, -16), nullptr);
  EXPECT_EQ(load(MAKEINTRESOURCEA(201), 100000, 100000), nullptr);
  HICON gone = load(MAKEINTRESOURCEA(201), 16, 16);
  EXPECT_TRUE(DestroyIcon(gone));
  EXPECT_FALSE(DestroyIcon(gone));
  EXPECT_FALSE(DrawIconEx(cv.dc, 0, 0, gone, 0, 0, 0, nullptr, DI_NORMAL));
}

TEST(Icons, DrawIconExOverAKnownBackground) {
  HICON i32 = load(MAKEINTRESOURCEA(201), 32, 32);
  HICON i48 = load(MAKEINTRESOURCEA(201), 48, 48);
  HICON mono = load(MAKEINTRESOURCEA(202), 32, 32);
  ASSERT_TRUE(i32 && i48 && mono);
  const COLORREF red = RGB(255, 0, 0), green = RGB(0, 255, 0), white = RGB(255, 255, 255), black = 0;
  struct Probe {
    int x, y;
    COLORREF want;
  };
  struct Case {
    const char* what;
    HICON icon;
    int cx, cy;
    UINT flags;
    std::vector<Probe> probes;  // relative to the icon's corner at (10, 10)
  } cases[] = {
      {"normal: the mask lets the background through",
       i32, 0, 0, DI_NORMAL,
       {{0, 5, kGrey}, {5, 5, red}, {20, 5, green}, {15, 15, kGrey}, {20, 20, white}, {5, 25, RGB(0, 0, 255)},
        {32, 5, kGrey}, {5, 32, kGrey}, {-1, 5, kGrey}}},
      {"mask alone", i32, 0, 0, DI_MASK, {{0, 5, kGrey}, {5, 5, black}, {15, 15, kGrey}, {20, 20, black}}},
      {"image alone", i32, 0, 0, DI_IMAGE, {{0, 5, black}, {5, 5, red}, {15, 15, black}, {20, 20, white}}},
      {"neither: nothing", i32, 0, 0, 0, {{5, 5, kGrey}}},
      {"stretched to 64x64",
       i32, 64, 64, DI_NORMAL,
       {{1, 5, kGrey}, {2, 5, red}, {31, 5, red}, {32, 5, green}, {27, 27, red}, {28, 28, kGrey}, {35, 35, kGrey},
        {36, 36, white}, {63, 63, white}, {64, 63, kGrey}}},
      {"shrunk to 16x8", i32, 16, 8, DI_NORMAL, {{4, 1, red}, {12, 1, green}, {12, 6, white}, {16, 1, kGrey}, {4, 8, kGrey}}},
      {"default size", i48, 0, 0, DI_NORMAL | DI_DEFAULTSIZE, {{5, 5, RGB(0, 128, 255)}, {32, 5, kGrey}, {5, 30, kGrey}}},
      {"alpha: opaque, half, clear",
       i48, 0, 0, DI_NORMAL,
       {{5, 5, RGB(0, 128, 255)}, {30, 5, RGB(64, 128, 192)}, {5, 45, kGrey}, {47, 39, RGB(64, 128, 192)}}},
      {"monochrome: white, inverted, kept",
       mono, 0, 0, DI_NORMAL, {{5, 5, white}, {5, 20, RGB(127, 127, 127)}, {20, 20, kGrey}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Canvas cv(100, 100);
    EXPECT_TRUE(DrawIconEx(cv.dc, 10, 10, c.icon, c.cx, c.cy, 0, nullptr, c.flags));
    for (const Probe& p : c.probes) EXPECT_EQ(cv.at(10 + p.x, 10 + p.y), p.want) << p.x << "," << p.y;
  }
  // The flicker-free brush fills the icon's rectangle first; a clip region limits the drawing.
  {
    Canvas cv(100, 100);
    HBRUSH b = CreateSolidBrush(RGB(1, 2, 3));
    EXPECT_TRUE(DrawIconEx(cv.dc, 10, 10, i32, 0, 0, 0, b, DI_NORMAL));
    EXPECT_EQ(cv.at(10, 15), RGB(1, 2, 3));
    EXPECT_EQ(cv.at(15, 15), red);
    EXPECT_EQ(cv.at(42, 15), kGrey);
    DeleteObject(b);
  }
  {
    Canvas cv(100, 100);
    IntersectClipRect(cv.dc, 0, 0, 20, 100);
    SetViewportOrgEx(cv.dc, 5, 0, nullptr);
    EXPECT_TRUE(DrawIconEx(cv.dc, 5, 10, i32, 0, 0, 0, nullptr, DI_NORMAL));
    SetViewportOrgEx(cv.dc, 0, 0, nullptr);
    EXPECT_EQ(cv.at(15, 15), red);
    EXPECT_EQ(cv.at(25, 15), kGrey);  // red there, but outside the clip
  }
  for (HICON h : {i32, i48, mono}) DestroyIcon(h);
}

TEST(Icons, MadeFromBitmapsAndReadBack) {
  // An 8x8 colour icon: left half red, right half green; the right column transparent.
  std::vector<DWORD> colour(64), mask(64);
  for (int y = 0; y < 8; y++)
    for (int x = 0; x < 8; x++) {
      colour[y * 8 + x] = x == 7 ? 0 : x < 4 ? 0xFF0000 : 0x00FF00;
      mask[y * 8 + x] = x == 7 ? 0xFFFFFF : 0;
    }
  HBITMAP cb = CreateBitmap(8, 8, 1, 32, colour.data()), mb = CreateBitmap(8, 8, 1, 32, mask.data());
  ICONINFO in{TRUE, 0, 0, mb, cb};
  HICON icon = CreateIconIndirect(&in);
  ASSERT_NE(icon, nullptr);
  DeleteObject(cb);  // the icon keeps copies
  DeleteObject(mb);
  Canvas cv(20, 20);
  EXPECT_TRUE(DrawIconEx(cv.dc, 2, 2, icon, 0, 0, 0, nullptr, DI_NORMAL));
  EXPECT_EQ(cv.at(2, 2), RGB(255, 0, 0));
  EXPECT_EQ(cv.at(8, 2), RGB(0, 255, 0));
  EXPECT_EQ(cv.at(9, 2), kGrey);
  Picture p = pictureOf(icon);
  EXPECT_EQ(p.w, 8);
  EXPECT_EQ(p.h, 8);
  EXPECT_TRUE(p.isIcon);
  EXPECT_EQ(p.hot.x, 4);
  EXPECT_FALSE(p.mono);
  EXPECT_EQ(p.c(0, 0), RGB(255, 0, 0));
  EXPECT_EQ(p.mask[7], RGB(255, 255, 255));
  EXPECT_EQ(p.mask[0], 0u);

  // A cursor keeps its hot spot; a monochrome icon (no colour bitmap) gives its double mask back.
  std::vector<DWORD> twice(8 * 16, 0);
  for (int x = 0; x < 8; x++) twice[8 * 8 + x] = 0xFFFFFF;  // the XOR mask's first row white
  HBITMAP m2 = CreateBitmap(8, 16, 1, 32, twice.data());
  ICONINFO cur{FALSE, 3, 5, m2, nullptr};
  HICON c = CreateIconIndirect(&cur);
  ASSERT_NE(c, nullptr);
  Picture q = pictureOf(c);
  EXPECT_FALSE(q.isIcon);
  EXPECT_EQ(q.hot.x, 3);
  EXPECT_EQ(q.hot.y, 5);
  EXPECT_TRUE(q.mono);
  EXPECT_EQ(q.h, 8);
  EXPECT_EQ(q.mask.size(), 8u * 16);
  EXPECT_EQ(q.mask[8 * 8], RGB(255, 255, 255));
  Canvas cv2(20, 20);
  EXPECT_TRUE(DrawIconEx(cv2.dc, 0, 0, c, 0, 0, 0, nullptr, DI_NORMAL));
  EXPECT_EQ(cv2.at(1, 0), RGB(255, 255, 255));
  EXPECT_EQ(cv2.at(1, 1), 0u);

  // Copies: scaled, and the original deleted when asked.
  HICON big = static_cast<HICON>(CopyImage(icon, IMAGE_ICON, 16, 16, 0));
  ASSERT_NE(big, nullptr);
  Picture b = pictureOf(big);
  EXPECT_EQ(b.w, 16);
  EXPECT_EQ(b.c(15, 0), 0u);
  EXPECT_EQ(b.c(13, 0), RGB(0, 255, 0));
  HICON same = static_cast<HICON>(CopyImage(big, IMAGE_ICON, 0, 0, LR_COPYDELETEORG));
  ASSERT_NE(same, nullptr);
  EXPECT_FALSE(DestroyIcon(big));
  HICON dup = CopyIcon(same);
  EXPECT_EQ(pictureOf(dup).w, 16);

  // What is refused.
  ICONINFO none{TRUE, 0, 0, nullptr, nullptr};
  EXPECT_EQ(CreateIconIndirect(&none), nullptr);
  EXPECT_EQ(CreateIconIndirect(nullptr), nullptr);
  ICONINFO out{};
  EXPECT_FALSE(GetIconInfo(reinterpret_cast<HICON>(&out), &out));
  for (HICON h : {icon, c, same, dup}) EXPECT_TRUE(DestroyIcon(h));
  DeleteObject(m2);
}

TEST(Icons, SystemIconsAreDrawnByTheLayer) {
  struct Case {
    LPCSTR id;
    int x, y;
    COLORREF want;
  } cases[] = {
      {IDI_APPLICATION, 16, 20, RGB(255, 255, 255)}, {IDI_APPLICATION, 16, 6, RGB(0, 0, 128)},
      {IDI_ERROR, 5, 16, RGB(224, 0, 0)},           {IDI_WARNING, 8, 26, RGB(255, 214, 0)},
      {IDI_WARNING, 16, 15, RGB(0, 0, 0)},          {IDI_INFORMATION, 5, 16, RGB(0, 72, 224)},
      {IDI_INFORMATION, 16, 20, RGB(255, 255, 255)}, {IDI_QUESTION, 5, 16, RGB(0, 72, 224)},
      {IDI_QUESTION, 16, 24, RGB(255, 255, 255)},
  };
  std::vector<HICON> seen;
  for (const Case& c : cases) {
    SCOPED_TRACE(reinterpret_cast<uintptr_t>(c.id));
    HICON i = LoadIconA(nullptr, c.id);
    ASSERT_NE(i, nullptr);
    Picture p = pictureOf(i);
    EXPECT_EQ(p.w, 32);
    Canvas cv(40, 40);
    EXPECT_TRUE(DrawIcon(cv.dc, 0, 0, i));
    EXPECT_EQ(cv.at(c.x, c.y), c.want);
    EXPECT_EQ(cv.at(0, 0), kGrey);  // the corners are transparent
    if (std::find(seen.begin(), seen.end(), i) == seen.end()) seen.push_back(i);
  }
  EXPECT_EQ(seen.size(), 5u);
  EXPECT_EQ(LoadIconA(nullptr, IDI_HAND), LoadIconA(nullptr, IDI_ERROR));
  HICON small = static_cast<HICON>(LoadImageA(nullptr, IDI_ERROR, IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                              GetSystemMetrics(SM_CYSMICON), LR_SHARED));
  ASSERT_NE(small, nullptr);
  EXPECT_EQ(pictureOf(small).w, GetSystemMetrics(SM_CXSMICON));
  EXPECT_EQ(LoadIconA(nullptr, MAKEINTRESOURCEA(1)), nullptr);
  EXPECT_TRUE(DestroyIcon(LoadIconA(nullptr, IDI_ERROR)));  // shared: it stays
  Canvas cv(40, 40);
  EXPECT_TRUE(DrawIcon(cv.dc, 0, 0, LoadIconA(nullptr, IDI_ERROR)));
}

// ---- icon statics -------------------------------------------------------------------------

INT_PTR CALLBACK quietProc(HWND, UINT m, WPARAM, LPARAM) { return m == WM_INITDIALOG; }

// A COLORREF as a captured pixel.
DWORD rgb(COLORREF c) { return static_cast<DWORD>(GetRValue(c) << 16 | GetGValue(c) << 8 | GetBValue(c)); }

std::vector<DWORD> capture(HWND h, int* cx, int* cy) {
  w32CaptureWindow(h, TRUE, nullptr, cx, cy);
  std::vector<DWORD> px(static_cast<size_t>(*cx) * *cy);
  w32CaptureWindow(h, TRUE, px.data(), cx, cy);
  return px;
}

TEST(Icons, IconStaticsInADialog) {
  HWND dlg = CreateDialogParamA(self(), MAKEINTRESOURCEA(300), nullptr, quietProc, 0);
  ASSERT_NE(dlg, nullptr);
  ShowWindow(dlg, SW_SHOW);
  UpdateWindow(dlg);
  w32RunUntilIdle();
  HWND sized = GetDlgItem(dlg, 10), centred = GetDlgItem(dlg, 11), named = GetDlgItem(dlg, 12);
  ASSERT_TRUE(sized && centred && named);
  HICON shared = LoadIconA(self(), MAKEINTRESOURCEA(201));
  EXPECT_EQ(reinterpret_cast<HICON>(SendMessageA(sized, STM_GETICON, 0, 0)), shared);
  EXPECT_EQ(reinterpret_cast<HICON>(SendMessageA(centred, STM_GETIMAGE, IMAGE_ICON, 0)), shared);
  EXPECT_NE(SendMessageA(named, STM_GETICON, 0, 0), 0);

  // The first takes the icon's size; the centred one keeps the template's and centres it.
  RECT r;
  GetClientRect(sized, &r);
  EXPECT_EQ(r.right, 32);
  EXPECT_EQ(r.bottom, 32);
  RECT t = {0, 0, 40, 30};  // the template's size
  MapDialogRect(dlg, &t);
  GetClientRect(centred, &r);
  EXPECT_EQ(r.right, t.right - t.left);
  EXPECT_EQ(r.bottom, t.bottom - t.top);
  GetClientRect(named, &r);
  EXPECT_EQ(r.right, 32);
  // A 16-pixel icon is shown at the system size, or at its own with SS_REALSIZEIMAGE.
  GetClientRect(GetDlgItem(dlg, 13), &r);
  EXPECT_EQ(r.right, 32);
  GetClientRect(GetDlgItem(dlg, 14), &r);
  EXPECT_EQ(r.right, 16);
  EXPECT_EQ(r.bottom, 16);

  const DWORD face = GetSysColor(COLOR_BTNFACE), red = 0xFF0000, green = 0x00FF00, white = 0xFFFFFF;
  struct Probe {
    HWND h;
    int x, y;
    DWORD want;
  };
  int ox = (t.right - t.left - 32) / 2, oy = (t.bottom - t.top - 32) / 2;
  std::vector<Probe> probes = {
      {sized, 0, 5, rgb(face)},  {sized, 5, 5, red},          {sized, 20, 5, green},
      {sized, 15, 15, rgb(face)}, {sized, 20, 20, white},     {centred, ox + 5, oy + 5, red},
      {centred, ox - 1, oy + 5, rgb(face)}, {centred, ox + 20, oy + 20, white}, {named, 20, 5, green},
  };
  for (const Probe& p : probes) {
    int cx, cy;
    std::vector<DWORD> px = capture(p.h, &cx, &cy);
    ASSERT_LT(p.x, cx);
    ASSERT_LT(p.y, cy);
    EXPECT_EQ(px[static_cast<size_t>(p.y) * cx + p.x], p.want) << GetDlgCtrlID(p.h) << " " << p.x << "," << p.y;
  }

  // Another icon: the old one comes back, the static takes the new size and draws it.
  HICON small = load(MAKEINTRESOURCEA(201), 16, 16);
  EXPECT_EQ(reinterpret_cast<HICON>(SendMessageA(sized, STM_SETICON, reinterpret_cast<WPARAM>(small), 0)), shared);
  GetClientRect(sized, &r);
  EXPECT_EQ(r.right, 16);
  UpdateWindow(dlg);
  w32RunUntilIdle();
  int cx, cy;
  std::vector<DWORD> px = capture(sized, &cx, &cy);
  EXPECT_EQ(px[static_cast<size_t>(5) * cx + 12], 0x0000FFu);
  EXPECT_EQ(reinterpret_cast<HICON>(SendMessageA(sized, STM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(shared))),
            small);
  GetClientRect(sized, &r);
  EXPECT_EQ(r.right, 32);
  DestroyWindow(dlg);
  DestroyIcon(small);
}

TEST(Icons, StaticNamesItsIconByItsText) {
  // "#201" and a name, in the module given; stretched to the control with SS_REALSIZECONTROL.
  HWND a = CreateWindowExA(0, "Static", "#201", WS_POPUP | SS_ICON, 0, 0, 5, 5, nullptr, nullptr, self(), nullptr);
  HWND b = CreateWindowExA(0, "Static", "NAMEDICON", WS_POPUP | SS_ICON | SS_REALSIZECONTROL, 0, 0, 64, 64, nullptr,
                           nullptr, self(), nullptr);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(reinterpret_cast<HICON>(SendMessageA(a, STM_GETICON, 0, 0)), LoadIconA(self(), MAKEINTRESOURCEA(201)));
  RECT r;
  GetClientRect(a, &r);
  EXPECT_EQ(r.right, 32);
  GetClientRect(b, &r);
  EXPECT_EQ(r.right, 64);
  ShowWindow(b, SW_SHOWNOACTIVATE);
  UpdateWindow(b);
  w32RunUntilIdle();
  int cx, cy;
  std::vector<DWORD> px = capture(b, &cx, &cy);
  EXPECT_EQ(px[static_cast<size_t>(10) * cx + 62], 0x00FF00u);  // x 31 of the icon, doubled
  EXPECT_EQ(px[static_cast<size_t>(10) * cx + 1], rgb(GetSysColor(COLOR_BTNFACE)));  // x 0, transparent
  DestroyWindow(a);
  DestroyWindow(b);
}

TEST(Icons, WindowsKeepTheirIcons) {
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = DefWindowProcA;
  wc.hIcon = LoadIconA(self(), MAKEINTRESOURCEA(201));
  wc.hIconSm = static_cast<HICON>(LoadImageA(self(), MAKEINTRESOURCEA(201), IMAGE_ICON, 16, 16, LR_SHARED));
  wc.lpszClassName = "ZqIconWindow";
  ASSERT_NE(RegisterClassExA(&wc), 0);
  HWND h = CreateWindowExA(0, "ZqIconWindow", "icons", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr, self(), nullptr);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(reinterpret_cast<HICON>(GetClassLongA(h, GCL_HICON)), wc.hIcon);
  EXPECT_EQ(reinterpret_cast<HICON>(GetClassLongA(h, GCL_HICONSM)), wc.hIconSm);
  HICON err = LoadIconA(nullptr, IDI_ERROR), info = LoadIconA(nullptr, IDI_INFORMATION);
  EXPECT_EQ(SendMessageA(h, WM_GETICON, ICON_BIG, 0), 0);
  EXPECT_EQ(SendMessageA(h, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(err)), 0);
  EXPECT_EQ(SendMessageA(h, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(info)), 0);
  EXPECT_EQ(reinterpret_cast<HICON>(SendMessageA(h, WM_GETICON, ICON_BIG, 0)), err);
  EXPECT_EQ(reinterpret_cast<HICON>(SendMessageA(h, WM_GETICON, ICON_SMALL, 0)), info);
  EXPECT_EQ(reinterpret_cast<HICON>(SendMessageA(h, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(info))), err);
  DestroyWindow(h);
  UnregisterClassA("ZqIconWindow", self());
}

}  // namespace
