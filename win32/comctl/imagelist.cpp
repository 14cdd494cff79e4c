// Image lists: rows of equally sized pictures, each with a mask (ILC_MASK) and, in 32-bit lists,
// its own alpha channel, drawn by index into any DC.
//
// Each image keeps its colours (0x00RRGGBB), its mask (1: transparent; the colour there is
// combined with the destination by exclusive or, as an icon's is; bitmaps added are made black
// there, so that it leaves the destination as it is)
// and, when the picture it came from had one, its alpha channel (a 32-bit DIB section, bitmap
// resource or icon added to an ILC_COLOR32 list; straight, not premultiplied).  Drawing transparently (ILD_TRANSPARENT, or no background colour)
// leaves the destination under transparent pixels; with a background colour they show it.
// GetImageInfo's bitmaps are made on demand: every image side by side in one row.
#include <windows.h>
#include <commctrl.h>

#include "gdi_internal.h"
#include "user_internal.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <unordered_set>
#include <vector>

using namespace w32;

struct _IMAGELIST {
  struct Image {
    std::vector<uint32_t> colour;
    std::vector<uint8_t> mask;
    std::vector<uint8_t> alpha;  // empty: none
  };
  int cx = 0, cy = 0;
  UINT flags = 0;
  int grow = 4;
  COLORREF bk = CLR_NONE;
  std::vector<Image> images;
  HBITMAP infoImage = nullptr, infoMask = nullptr;  // GetImageInfo's bitmaps
};

namespace {

using List = _IMAGELIST;
using Image = _IMAGELIST::Image;

std::mutex gLock;  // every list
std::unordered_set<List*>& liveLists() {
  static auto* s = new std::unordered_set<List*>;
  return *s;
}
// Under gLock.
List* listOf(HIMAGELIST h) { return h && liveLists().count(h) ? h : nullptr; }

bool hasMask(const List* l) { return (l->flags & ILC_MASK) != 0; }
bool is32(const List* l) { return (l->flags & 0xFE) == ILC_COLOR32; }

Image blank(const List* l) {
  Image im;
  size_t n = static_cast<size_t>(l->cx) * l->cy;
  im.colour.assign(n, 0);
  im.mask.assign(n, 0);
  return im;
}

// An alpha channel is the picture's own when some pixel has one that is not 0, and not every
// pixel is opaque (a channel GDI filled says nothing).
bool meaningfulAlpha(const std::vector<uint8_t>& a) {
  bool any = false, allOpaque = true;
  for (uint8_t v : a) {
    any |= v != 0;
    allOpaque &= v == 255;
  }
  return any && !allOpaque;
}

struct Pixels {
  int w = 0, h = 0;
  std::vector<uint32_t> px;
  bool alpha = false;
  uint32_t at(int x, int y) const { return x < w && y < h ? px[static_cast<size_t>(y) * w + x] : 0; }
};

bool readBitmap(HBITMAP hb, Pixels* p) { return hb && gdi::bitmapArgb(hb, &p->w, &p->h, &p->px, &p->alpha); }

// A COLORREF as 0x00RRGGBB.
uint32_t keyPixel(COLORREF c) { return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }

// The images a bitmap holds side by side (its width / cx of them), with the mask from a second
// bitmap (non-black: transparent) or from the pixels of colour key (CLR_NONE: none).
std::vector<Image> cut(const List* l, const Pixels& img, const Pixels* mask, COLORREF key) {
  std::vector<Image> out;
  int n = img.w / l->cx;
  for (int k = 0; k < n; k++) {
    Image im = blank(l);
    std::vector<uint8_t> alpha(im.colour.size());
    for (int y = 0; y < l->cy; y++)
      for (int x = 0; x < l->cx; x++) {
        size_t i = static_cast<size_t>(y) * l->cx + x;
        uint32_t c = img.at(k * l->cx + x, y);
        alpha[i] = static_cast<uint8_t>(c >> 24);
        c &= 0xFFFFFF;
        bool transparent = false;
        if (mask) transparent = (mask->at(k * l->cx + x, y) & 0xFFFFFF) != 0;
        else if (key != CLR_NONE) transparent = c == keyPixel(key);
        if (transparent && hasMask(l)) c = 0;  // the image is black under its mask
        im.colour[i] = c;
        im.mask[i] = hasMask(l) && transparent;
      }
    if (is32(l) && img.alpha && meaningfulAlpha(alpha)) im.alpha = std::move(alpha);
    out.push_back(std::move(im));
  }
  return out;
}

// AddMasked turns the key colour's pixels of the caller's bitmap black, as Windows does.
void blackenKey(HBITMAP hb, uint32_t key) {
  if (!hb || GetObjectType(hb) != OBJ_BITMAP) return;
  gdi::Surface* s = static_cast<gdi::Bitmap*>(reinterpret_cast<gdi::Obj*>(hb))->s;
  LayerLock g(s->lock);
  gdi::dibPull(s);
  cairo_surface_flush(s->img);
  auto* px = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(s->img));
  ptrdiff_t stride = cairo_image_surface_get_stride(s->img) / 4;
  for (int y = 0; y < s->h; y++)
    for (int x = 0; x < s->w; x++) {
      uint32_t& v = px[y * stride + x];
      if ((v & 0xFFFFFF) == key) v &= 0xFF000000;
    }
  cairo_surface_mark_dirty(s->img);
  gdi::dibPush(s);
  s->touched();
}

int append(List* l, std::vector<Image> add) {
  if (add.empty()) return -1;
  int first = static_cast<int>(l->images.size());
  for (Image& im : add) l->images.push_back(std::move(im));
  return first;
}

// An icon as an image of the list: scaled to its size, its mask kept (a list without masks gets
// the icon drawn over black), its alpha channel in 32-bit lists.
bool imageFromIcon(const List* l, HICON icon, Image* out) {
  ui::IconPicture p;
  if (!ui::iconPicture(icon, &p)) return false;
  p = ui::scalePicture(p, l->cx, l->cy);
  Image im = blank(l);
  for (size_t i = 0; i < im.colour.size(); i++) {
    im.colour[i] = p.colour[i] & 0xFFFFFF;
    im.mask[i] = hasMask(l) ? p.mask[i] : 0;
  }
  if (is32(l) && !p.alpha.empty()) {
    im.alpha = p.alpha;
    if (!meaningfulAlpha(im.alpha)) im.alpha.clear();
  }
  *out = std::move(im);
  return true;
}

uint8_t mix(uint32_t a, uint32_t b, unsigned wa) {  // wa/255 of a
  return static_cast<uint8_t>((a * wa + b * (255 - wa) + 127) / 255);
}
uint32_t mixPixel(uint32_t a, uint32_t b, unsigned wa) {
  return static_cast<uint32_t>(mix((a >> 16) & 0xFF, (b >> 16) & 0xFF, wa)) << 16 |
         static_cast<uint32_t>(mix((a >> 8) & 0xFF, (b >> 8) & 0xFF, wa)) << 8 | mix(a & 0xFF, b & 0xFF, wa);
}

// Draws image im (its w x h top left part) at (x, y) of hdc (logical coordinates).
void drawImage(const List* l, const Image& im, HDC hdc, int x, int y, int w, int h, COLORREF rgbBk, COLORREF rgbFg,
               UINT style) {
  gdi::DC* dc = gdi::dcOf(hdc);
  if (!dc || w <= 0 || h <= 0) return;
  COLORREF bk = rgbBk == CLR_DEFAULT ? l->bk : rgbBk;
  bool transparent = (style & ILD_TRANSPARENT) || bk == CLR_NONE;
  bool maskOnly = (style & ILD_MASK) && hasMask(l);
  bool useMask = hasMask(l) && !(style & ILD_IMAGE);
  unsigned blend = maskOnly ? 0 : (style & ILD_BLEND50) ? 128 : (style & ILD_BLEND25) ? 64 : 0;
  COLORREF fg = rgbFg == CLR_DEFAULT || rgbFg == CLR_NONE ? GetSysColor(COLOR_HIGHLIGHT) : rgbFg;
  uint32_t bkPx = bk == CLR_NONE ? 0 : keyPixel(bk), fgPx = keyPixel(fg);
  int ox = x + dc->vp.x + dc->origin.x, oy = y + dc->vp.y + dc->origin.y;
  cairo_region_t* clip = gdi::effectiveClip(dc);
  cairo_rectangle_int_t box = {ox, oy, w, h};
  cairo_region_intersect_rectangle(clip, &box);
  gdi::Surface* s = dc->s;
  {
    LayerLock g(s->lock);
    gdi::dibPull(s);
    cairo_surface_flush(s->img);
    auto* dp = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(s->img));
    ptrdiff_t stride = cairo_image_surface_get_stride(s->img) / 4;
    int n = cairo_region_num_rectangles(clip);
    for (int r = 0; r < n; r++) {
      cairo_rectangle_int_t b;
      cairo_region_get_rectangle(clip, r, &b);
      for (int yy = std::max(b.y, 0); yy < std::min(b.y + b.height, s->h); yy++)
        for (int xx = std::max(b.x, 0); xx < std::min(b.x + b.width, s->w); xx++) {
          size_t i = static_cast<size_t>(yy - oy) * l->cx + (xx - ox);
          uint32_t& d = dp[yy * stride + xx];
          uint32_t under = transparent ? d & 0xFFFFFF : bkPx;  // what transparent pixels show
          uint32_t c = im.colour[i];
          bool clear = useMask && im.mask[i];
          uint32_t out;
          unsigned a = 255;
          if (maskOnly) {
            out = im.mask[i] ? (transparent ? d & 0xFFFFFF : 0xFFFFFF) : 0;
          } else if (!im.alpha.empty() && !(style & ILD_IMAGE)) {
            a = im.alpha[i];
            out = mixPixel(c, under, a);
          } else if (clear) {
            out = under ^ c;
            a = 0;
          } else {
            out = c;
          }
          if (blend && a) out = mixPixel(fgPx, out, blend * a / 255);
          d = out;
        }
    }
    cairo_surface_mark_dirty(s->img);
    gdi::dibPush(s);
    s->touched();
  }
  cairo_region_destroy(clip);
}

// One top-down 32-bit DIB header for SetDIBits.
BITMAPINFO topDown32(int w, int h) {
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = w;
  bi.bmiHeader.biHeight = -h;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  return bi;
}

// GetImageInfo's bitmaps brought up to the images (under gLock).
void refreshInfoBitmaps(List* l) {
  int count = static_cast<int>(l->images.size());
  int w = std::max(1, l->cx * count), h = l->cy;
  for (HBITMAP* b : {&l->infoImage, &l->infoMask}) {
    BITMAP bm{};
    if (*b && GetObjectA(*b, sizeof bm, &bm) && (bm.bmWidth != w || bm.bmHeight != h)) {
      DeleteObject(*b);  // one still selected somewhere stays the caller's
      *b = nullptr;
    }
  }
  if (!l->infoImage) l->infoImage = CreateBitmap(w, h, 1, 32, nullptr);
  if (!l->infoMask) l->infoMask = CreateBitmap(w, h, 1, 1, nullptr);
  std::vector<uint32_t> colour(static_cast<size_t>(w) * h, 0), mask(colour.size(), 0);
  for (int k = 0; k < count; k++)
    for (int y = 0; y < h; y++)
      for (int x = 0; x < l->cx; x++) {
        size_t i = static_cast<size_t>(y) * l->cx + x, o = static_cast<size_t>(y) * w + k * l->cx + x;
        colour[o] = l->images[k].colour[i];
        mask[o] = l->images[k].mask[i] ? 0xFFFFFF : 0;
      }
  BITMAPINFO bi = topDown32(w, h);
  SetDIBits(nullptr, l->infoImage, 0, h, colour.data(), &bi, DIB_RGB_COLORS);
  SetDIBits(nullptr, l->infoMask, 0, h, mask.data(), &bi, DIB_RGB_COLORS);
}

void freeInfoBitmaps(List* l) {
  if (l->infoImage) DeleteObject(l->infoImage);
  if (l->infoMask) DeleteObject(l->infoMask);
  l->infoImage = l->infoMask = nullptr;
}

// The alpha channel of a 32-bit bitmap resource, rows top down (empty: none or not 32 bits).
std::vector<uint8_t> resourceAlpha(HINSTANCE hi, LPCSTR name, int w, int h) {
  DWORD size = 0;
  const uint8_t* p = ui::resourceBytes(hi, name, RT_BITMAP, &size);
  auto u32 = [&](size_t at) { return p[at] | p[at + 1] << 8 | p[at + 2] << 16 | static_cast<uint32_t>(p[at + 3]) << 24; };
  if (!p || size < 40) return {};
  uint32_t hdr = u32(0), compression = u32(16);
  int bw = static_cast<int>(u32(4)), bh = static_cast<int>(u32(8)), bpp = p[14] | p[15] << 8;
  if (bpp != 32 || bw != w || (bh != h && bh != -h) || (compression != BI_RGB && compression != BI_BITFIELDS)) return {};
  size_t bitsAt = hdr + (compression == BI_BITFIELDS && hdr == 40 ? 12 : 0);
  if (bitsAt + static_cast<uint64_t>(w) * h * 4 > size) return {};
  std::vector<uint8_t> a(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; y++) {
    size_t row = bitsAt + static_cast<size_t>(bh < 0 ? y : h - 1 - y) * w * 4;
    for (int x = 0; x < w; x++) a[static_cast<size_t>(y) * w + x] = p[row + 4 * x + 3];
  }
  return a;
}

}  // namespace

extern "C" {

HIMAGELIST WINAPI ImageList_Create(int cx, int cy, UINT flags, int, int grow) {
  if (cx <= 0 || cy <= 0 || cx > 4096 || cy > 4096) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto* l = new List;
  l->cx = cx;
  l->cy = cy;
  l->flags = flags;
  l->grow = std::max(grow, 1);
  LayerLock g(gLock);
  liveLists().insert(l);
  return l;
}

BOOL WINAPI ImageList_Destroy(HIMAGELIST h) {
  LayerLock g(gLock);
  List* l = listOf(h);
  if (!l) return FALSE;
  liveLists().erase(l);
  freeInfoBitmaps(l);
  delete l;
  return TRUE;
}

int WINAPI ImageList_GetImageCount(HIMAGELIST h) {
  LayerLock g(gLock);
  List* l = listOf(h);
  return l ? static_cast<int>(l->images.size()) : 0;
}

BOOL WINAPI ImageList_SetImageCount(HIMAGELIST h, UINT n) {
  LayerLock g(gLock);
  List* l = listOf(h);
  if (!l || n > 0x100000) return FALSE;
  if (n < l->images.size()) l->images.resize(n);
  while (l->images.size() < n) l->images.push_back(blank(l));
  return TRUE;
}

int WINAPI ImageList_Add(HIMAGELIST h, HBITMAP image, HBITMAP mask) {
  Pixels img, m;
  if (!readBitmap(image, &img)) return -1;
  bool withMask = readBitmap(mask, &m);
  LayerLock g(gLock);
  List* l = listOf(h);
  if (!l) return -1;
  return append(l, cut(l, img, withMask ? &m : nullptr, CLR_NONE));
}

int WINAPI ImageList_AddMasked(HIMAGELIST h, HBITMAP image, COLORREF key) {
  Pixels img;
  if (!readBitmap(image, &img)) return -1;
  if (key == CLR_DEFAULT) key = RGB((img.px[0] >> 16) & 0xFF, (img.px[0] >> 8) & 0xFF, img.px[0] & 0xFF);
  int first;
  bool masked;
  {
    LayerLock g(gLock);
    List* l = listOf(h);
    if (!l) return -1;
    masked = hasMask(l);
    first = append(l, cut(l, img, nullptr, masked ? key : CLR_NONE));
  }
  if (first >= 0 && masked && key != CLR_NONE) blackenKey(image, keyPixel(key));
  return first;
}

int WINAPI ImageList_ReplaceIcon(HIMAGELIST h, int i, HICON icon) {
  LayerLock g(gLock);
  List* l = listOf(h);
  if (!l || i < -1 || i >= static_cast<int>(l->images.size())) return -1;
  Image im;
  if (!imageFromIcon(l, icon, &im)) return -1;
  if (i == -1) return append(l, {std::move(im)});
  l->images[i] = std::move(im);
  return i;
}

BOOL WINAPI ImageList_Replace(HIMAGELIST h, int i, HBITMAP image, HBITMAP mask) {
  Pixels img, m;
  if (!readBitmap(image, &img)) return FALSE;
  bool withMask = readBitmap(mask, &m);
  LayerLock g(gLock);
  List* l = listOf(h);
  if (!l || i < 0 || i >= static_cast<int>(l->images.size())) return FALSE;
  std::vector<Image> one = cut(l, img, withMask ? &m : nullptr, CLR_NONE);
  if (one.empty()) return FALSE;
  l->images[i] = std::move(one[0]);
  return TRUE;
}

BOOL WINAPI ImageList_Remove(HIMAGELIST h, int i) {
  LayerLock g(gLock);
  List* l = listOf(h);
  if (!l) return FALSE;
  if (i == -1) {
    l->images.clear();
    return TRUE;
  }
  if (i < 0 || i >= static_cast<int>(l->images.size())) return FALSE;
  l->images.erase(l->images.begin() + i);
  return TRUE;
}

BOOL WINAPI ImageList_DrawEx(HIMAGELIST h, int i, HDC hdc, int x, int y, int dx, int dy, COLORREF rgbBk,
                             COLORREF rgbFg, UINT style) {
  LayerLock g(gLock);
  List* l = listOf(h);
  if (!l || i < 0 || i >= static_cast<int>(l->images.size()) || !gdi::dcOf(hdc)) return FALSE;
  int w = dx > 0 ? std::min(dx, l->cx) : l->cx, ht = dy > 0 ? std::min(dy, l->cy) : l->cy;
  drawImage(l, l->images[i], hdc, x, y, w, ht, rgbBk, rgbFg, style);
  return TRUE;
}

BOOL WINAPI ImageList_Draw(HIMAGELIST h, int i, HDC hdc, int x, int y, UINT style) {
  return ImageList_DrawEx(h, i, hdc, x, y, 0, 0, CLR_DEFAULT, CLR_DEFAULT, style);
}

BOOL WINAPI ImageList_GetIconSize(HIMAGELIST h, int* cx, int* cy) {
  LayerLock g(gLock);
  List* l = listOf(h);
  if (!l || !cx || !cy) return FALSE;
  *cx = l->cx;
  *cy = l->cy;
  return TRUE;
}

BOOL WINAPI ImageList_SetIconSize(HIMAGELIST h, int cx, int cy) {
  LayerLock g(gLock);
  List* l = listOf(h);
  if (!l || cx <= 0 || cy <= 0 || cx > 4096 || cy > 4096) return FALSE;
  // A new size empties the list.
  l->cx = cx;
  l->cy = cy;
  l->images.clear();
  return TRUE;
}

HICON WINAPI ImageList_GetIcon(HIMAGELIST h, int i, UINT) {
  ui::IconPicture p;
  {
    LayerLock g(gLock);
    List* l = listOf(h);
    if (!l || i < 0 || i >= static_cast<int>(l->images.size())) return nullptr;
    const Image& im = l->images[i];
    p.w = l->cx;
    p.h = l->cy;
    p.colour = im.colour;
    p.mask = im.mask;
    p.alpha = im.alpha;
  }
  return ui::newIcon(std::move(p), true, POINT{p.w / 2, p.h / 2}, false);
}

COLORREF WINAPI ImageList_SetBkColor(HIMAGELIST h, COLORREF c) {
  LayerLock g(gLock);
  List* l = listOf(h);
  if (!l) return CLR_NONE;
  COLORREF old = l->bk;
  l->bk = c;
  return old;
}

COLORREF WINAPI ImageList_GetBkColor(HIMAGELIST h) {
  LayerLock g(gLock);
  List* l = listOf(h);
  return l ? l->bk : CLR_NONE;
}

BOOL WINAPI ImageList_GetImageInfo(HIMAGELIST h, int i, IMAGEINFO* info) {
  LayerLock g(gLock);
  List* l = listOf(h);
  if (!l || !info || i < 0 || i >= static_cast<int>(l->images.size())) return FALSE;
  refreshInfoBitmaps(l);
  info->hbmImage = l->infoImage;
  info->hbmMask = hasMask(l) ? l->infoMask : nullptr;
  info->Unused1 = info->Unused2 = 0;
  info->rcImage = RECT{i * l->cx, 0, (i + 1) * l->cx, l->cy};
  return TRUE;
}

HIMAGELIST WINAPI ImageList_Duplicate(HIMAGELIST h) {
  LayerLock g(gLock);
  List* l = listOf(h);
  if (!l) return nullptr;
  auto* d = new List;
  d->cx = l->cx;
  d->cy = l->cy;
  d->flags = l->flags;
  d->grow = l->grow;
  d->bk = l->bk;
  d->images = l->images;
  liveLists().insert(d);
  return d;
}

HIMAGELIST WINAPI ImageList_LoadImageA(HINSTANCE hi, LPCSTR name, int cx, int grow, COLORREF key, UINT type,
                                       UINT flags) {
  if (type == IMAGE_ICON) {
    HICON icon = static_cast<HICON>(LoadImageA(hi, name, IMAGE_ICON, cx, cx, flags & ~LR_SHARED));
    if (!icon) return nullptr;
    HIMAGELIST l = ImageList_Create(cx, cx, ILC_COLOR32 | ILC_MASK, 1, grow);
    if (l && ImageList_ReplaceIcon(l, -1, icon) < 0) {
      ImageList_Destroy(l);
      l = nullptr;
    }
    DestroyIcon(icon);
    return l;
  }
  if (type != IMAGE_BITMAP || cx <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto bm = static_cast<HBITMAP>(LoadImageA(hi, name, IMAGE_BITMAP, 0, 0, flags & ~LR_SHARED));
  if (!bm) return nullptr;
  Pixels img;
  bool read = readBitmap(bm, &img);
  DeleteObject(bm);
  if (!read) return nullptr;
  // A 32-bit bitmap keeps its alpha channel, which LoadImage's bitmap has lost.
  std::vector<uint8_t> alpha = resourceAlpha(hi, name, img.w, img.h);
  if (!alpha.empty() && meaningfulAlpha(alpha)) {
    for (size_t k = 0; k < img.px.size(); k++) img.px[k] = (img.px[k] & 0xFFFFFF) | static_cast<uint32_t>(alpha[k]) << 24;
    img.alpha = true;
  }
  if (key == CLR_DEFAULT) key = RGB((img.px[0] >> 16) & 0xFF, (img.px[0] >> 8) & 0xFF, img.px[0] & 0xFF);
  UINT depth = !alpha.empty() ? ILC_COLOR32 : ILC_COLOR24;
  HIMAGELIST l = ImageList_Create(cx, img.h, depth | (key != CLR_NONE ? ILC_MASK : 0), img.w / cx, grow);
  if (!l) return nullptr;
  LayerLock g(gLock);
  if (append(l, cut(l, img, nullptr, key)) < 0) {
    liveLists().erase(l);
    delete l;
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return l;
}

}  // extern "C"
