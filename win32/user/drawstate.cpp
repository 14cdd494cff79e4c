// DrawStateA: an icon, a bitmap, a text or the caller's drawing put on a DC as it is, or in the
// disabled look (the image's shape embossed: once in the 3-D highlight colour one pixel down and
// to the right, then in the shadow colour) or in one colour (DSS_MONO, the brush's).
//
// The image is drawn into a 32-bit bitmap of its own over a key colour; its shape is every
// pixel the drawing changed, for a bitmap every pixel darker than the light half (as a
// monochrome copy of it would be black).  The shape's pixels are then written into a copy of
// the destination, which goes back to the DC.
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr DWORD kKey = 0x00FF00FF;  // the background the image is drawn on (0x00RRGGBB)

struct Canvas {
  HDC dc = nullptr;
  HBITMAP bm = nullptr;
  HGDIOBJ old = nullptr;
  DWORD* px = nullptr;
  int cx = 0, cy = 0;

  Canvas(int w, int h) : cx(w), cy(h) {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    bm = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bm) return;
    px = static_cast<DWORD*>(bits);
    dc = CreateCompatibleDC(nullptr);
    old = SelectObject(dc, bm);
  }
  ~Canvas() {
    if (dc) {
      SelectObject(dc, old);
      DeleteDC(dc);
    }
    if (bm) DeleteObject(bm);
  }
  bool ok() const { return dc && px; }
  void fill(DWORD colour) { std::fill(px, px + static_cast<size_t>(cx) * cy, colour); }
};

DWORD toPixel(COLORREF c) { return (static_cast<DWORD>(GetRValue(c)) << 16) | (GetGValue(c) << 8) | GetBValue(c); }

// The colour a brush paints (a solid brush's; black when it has none).
DWORD brushPixel(HBRUSH br) {
  LOGBRUSH lb{};
  if (br && GetObjectA(br, sizeof lb, &lb) && lb.lbStyle == BS_SOLID) return toPixel(lb.lbColor);
  return toPixel(GetSysColor(COLOR_WINDOWTEXT));
}

// The image's own size for cx or cy of 0.
SIZE naturalSize(HDC dc, UINT type, LPARAM data, WPARAM wData) {
  SIZE s{};
  switch (type) {
    case DST_ICON: {
      ICONINFO ii{};
      if (GetIconInfo(reinterpret_cast<HICON>(data), &ii)) {
        BITMAP bm{};
        HBITMAP shape = ii.hbmColor ? ii.hbmColor : ii.hbmMask;
        if (shape && GetObjectA(shape, sizeof bm, &bm)) s = {bm.bmWidth, ii.hbmColor ? bm.bmHeight : bm.bmHeight / 2};
        if (ii.hbmColor) DeleteObject(ii.hbmColor);
        if (ii.hbmMask) DeleteObject(ii.hbmMask);
      }
      break;
    }
    case DST_BITMAP: {
      BITMAP bm{};
      if (GetObjectA(reinterpret_cast<HBITMAP>(data), sizeof bm, &bm)) s = {bm.bmWidth, bm.bmHeight};
      break;
    }
    case DST_TEXT:
    case DST_PREFIXTEXT: {
      auto* text = reinterpret_cast<const char*>(data);
      int n = wData ? static_cast<int>(wData) : (text ? static_cast<int>(std::strlen(text)) : 0);
      RECT r = {0, 0, 0, 0};
      if (text) DrawTextA(dc, text, n, &r, DT_CALCRECT | DT_SINGLELINE | (type == DST_TEXT ? DT_NOPREFIX : 0));
      s = {r.right, r.bottom};
      break;
    }
    default: break;
  }
  return s;
}

// Draws the image at (0, 0) of the canvas as it would be drawn normally.
bool render(Canvas& c, HDC like, DRAWSTATEPROC proc, UINT type, LPARAM data, WPARAM wData, UINT flags) {
  switch (type) {
    case DST_ICON:
      return DrawIconEx(c.dc, 0, 0, reinterpret_cast<HICON>(data), c.cx, c.cy, 0, nullptr, DI_NORMAL) != FALSE;
    case DST_BITMAP: {
      HDC mem = CreateCompatibleDC(nullptr);
      HGDIOBJ old = SelectObject(mem, reinterpret_cast<HBITMAP>(data));
      BOOL ok = BitBlt(c.dc, 0, 0, c.cx, c.cy, mem, 0, 0, SRCCOPY);
      SelectObject(mem, old);
      DeleteDC(mem);
      return ok != FALSE;
    }
    case DST_TEXT:
    case DST_PREFIXTEXT: {
      auto* text = reinterpret_cast<const char*>(data);
      if (!text) return false;
      int n = wData ? static_cast<int>(wData) : static_cast<int>(std::strlen(text));
      HGDIOBJ oldFont = SelectObject(c.dc, GetCurrentObject(like, OBJ_FONT));
      SetBkMode(c.dc, TRANSPARENT);
      SetTextColor(c.dc, (flags & (DSS_DISABLED | DSS_MONO)) ? RGB(0, 0, 0) : GetTextColor(like));
      RECT r = {0, 0, c.cx, c.cy};
      UINT dt = DT_SINGLELINE | DT_LEFT | DT_TOP;
      if (type == DST_TEXT) dt |= DT_NOPREFIX;
      if (flags & DSS_HIDEPREFIX) dt |= DT_HIDEPREFIX;
      if (flags & DSS_PREFIXONLY) dt |= DT_PREFIXONLY;
      DrawTextA(c.dc, text, n, &r, dt);
      SelectObject(c.dc, oldFont);
      return true;
    }
    case DST_COMPLEX:
      if (!proc) return false;
      SelectObject(c.dc, GetCurrentObject(like, OBJ_FONT));
      SetTextColor(c.dc, GetTextColor(like));
      SetBkMode(c.dc, TRANSPARENT);
      return proc(c.dc, data, wData, c.cx, c.cy) != FALSE;
    default: return false;
  }
}

bool isShape(UINT type, DWORD p) {
  p &= 0x00FFFFFF;
  if (p == kKey) return false;
  if (type != DST_BITMAP) return true;
  int lum = (((p >> 16) & 0xFF) * 30 + ((p >> 8) & 0xFF) * 59 + (p & 0xFF) * 11) / 100;
  return lum < 0x80;
}

}  // namespace

extern "C" BOOL WINAPI DrawStateA(HDC hdc, HBRUSH fore, DRAWSTATEPROC proc, LPARAM data, WPARAM wData, int x, int y,
                                  int cx, int cy, UINT flags) {
  UINT type = flags & 0x000F;
  if (!hdc || type > DST_BITMAP) return FALSE;
  if (cx <= 0 || cy <= 0) {
    SIZE s = naturalSize(hdc, type, data, wData);
    if (cx <= 0) cx = s.cx;
    if (cy <= 0) cy = s.cy;
  }
  if (cx <= 0 || cy <= 0) return type != DST_COMPLEX;
  Canvas img(cx, cy);
  if (!img.ok()) return FALSE;
  img.fill(kKey);
  if (!render(img, hdc, proc, type, data, wData, flags)) return FALSE;
  bool disabled = (flags & DSS_DISABLED) != 0, mono = (flags & DSS_MONO) != 0;
  // Disabled draws one pixel more to the right and below.
  int w = cx + (disabled ? 1 : 0), h = cy + (disabled ? 1 : 0);
  Canvas out(w, h);
  if (!out.ok()) return FALSE;
  BitBlt(out.dc, 0, 0, w, h, hdc, x, y, SRCCOPY);
  auto at = [&](const Canvas& c, int px, int py) -> DWORD& { return c.px[static_cast<size_t>(py) * c.cx + px]; };
  if (!disabled && !mono) {
    for (int py = 0; py < cy; py++)
      for (int px = 0; px < cx; px++)
        if ((at(img, px, py) & 0x00FFFFFF) != kKey) at(out, px, py) = at(img, px, py);
  } else if (mono) {
    DWORD colour = brushPixel(fore);
    for (int py = 0; py < cy; py++)
      for (int px = 0; px < cx; px++)
        if (isShape(type, at(img, px, py))) at(out, px, py) = colour;
  } else {
    DWORD light = toPixel(GetSysColor(COLOR_3DHILIGHT)), dark = toPixel(GetSysColor(COLOR_3DSHADOW));
    for (int py = 0; py < cy; py++)
      for (int px = 0; px < cx; px++)
        if (isShape(type, at(img, px, py))) at(out, px + 1, py + 1) = light;
    for (int py = 0; py < cy; py++)
      for (int px = 0; px < cx; px++)
        if (isShape(type, at(img, px, py))) at(out, px, py) = dark;
  }
  return BitBlt(hdc, x, y, w, h, out.dc, 0, 0, SRCCOPY);
}
