// Icons: objects holding a picture and its mask, made from resources (resources.cpp), from
// bitmaps (CreateIconIndirect) or drawn by the layer (the system icons), and drawn into any DC
// with the mask (DrawIconEx: mask, image or both, stretched) or blended by their alpha channel.
#include "gdi_internal.h"
#include "user_internal.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <unordered_set>

// Five members of four bytes each: the size holds only where handles are four bytes wide, so a
// build with 64-bit pointers stops here.
static_assert(sizeof(ICONINFO) == 20, "ICONINFO keeps its 32-bit layout");

namespace w32::ui {
namespace {

// An HICON is the address of one of these, for icons and cursors alike. It is valid while it
// stands in liveIcons(). Functions look it up with iconOf and either copy what they need or keep
// gIconLock for as long as they use it, since DestroyIcon may free it from another thread.
struct Icon {
  IconPicture pic;
  bool isIcon = true;
  POINT hot{};
  bool shared = false;
  bool mono = false;  // made from a mask alone: GetIconInfo gives the double-height mask back
};

// Guards the set and the icons in it. It is a plain mutex: code holding it must not call newIcon,
// iconPicture or DestroyIcon, which take it themselves.
std::mutex gIconLock;
// Allocated once and never deleted, so it is still there for calls made while static objects are
// being destroyed.
std::unordered_set<Icon*>& liveIcons() {
  static auto* s = new std::unordered_set<Icon*>;
  return *s;
}
// Under gIconLock.
Icon* iconOf(HICON h) {
  auto* i = reinterpret_cast<Icon*>(h);
  // The address is looked up before anything reads through it, so a stale or made-up handle gives
  // null instead of a bad read.
  return i && liveIcons().count(i) ? i : nullptr;
}

// Mixes one 8-bit channel, rounding to nearest: src 255 over dst 0 at a = 128 gives (32640 + 127)
// / 255 = 128. At a = 255 the result is exactly src, at 0 exactly dst.
uint8_t blend(uint32_t src, uint32_t dst, unsigned a) {
  return static_cast<uint8_t>((src * a + dst * (255 - a) + 127) / 255);
}

// The pixels of a bitmap (0x00RRGGBB, rows top down), read under its surface's lock.
bool bitmapPixels(HBITMAP hb, int* w, int* h, std::vector<uint32_t>* out) {
  if (!hb || GetObjectType(hb) != OBJ_BITMAP) return false;
  auto* b = static_cast<gdi::Bitmap*>(reinterpret_cast<gdi::Obj*>(hb));
  gdi::Surface* s = b->s;
  LayerLock g(s->lock);
  // A DIB section's memory may have been written by the program since the last call, so the
  // surface is brought up to it before the pixels are read.
  gdi::dibPull(s);
  cairo_surface_flush(s->img);
  const auto* px = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(s->img));
  // Counted in 32-bit words and kept signed: a bottom-up DIB section has a negative stride.
  int stride = cairo_image_surface_get_stride(s->img) / 4;
  *w = s->w;
  *h = s->h;
  out->resize(static_cast<size_t>(s->w) * s->h);
  for (int y = 0; y < s->h; y++)
    for (int x = 0; x < s->w; x++) (*out)[static_cast<size_t>(y) * s->w + x] = px[y * stride + x] & 0xFFFFFF;
  return true;
}

// A 32-bit bitmap of the words given (0x00RRGGBB, rows top down).
HBITMAP bitmapOf(int w, int h, const std::vector<uint32_t>& px) { return CreateBitmap(w, h, 1, 32, px.data()); }

// ---- the system icons ---------------------------------------------------------------------

// Draws system icon id into a size x size ARGB surface, in a 32-unit square.
void paintSystemIcon(cairo_t* cr, WORD id) {
  auto rgb = [&](int r, int g, int b) { cairo_set_source_rgb(cr, r / 255.0, g / 255.0, b / 255.0); };
  // The radius of 14.5 plus half the pen's width makes 15, so the disc spans 1 to 31 of the 32
  // units. The fill keeps the path for the outline, drawn at half the colour's brightness.
  auto disc = [&](int r, int g, int b) {
    cairo_arc(cr, 16, 16, 14.5, 0, 2 * M_PI);
    rgb(r, g, b);
    cairo_fill_preserve(cr);
    rgb(r / 2, g / 2, b / 2);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
  };
  // Expects an empty path, because cairo_arc would otherwise join a line from the current point;
  // the fills and strokes before each use leave it empty.
  auto dot = [&](double x, double y, double r) {
    cairo_arc(cr, x, y, r, 0, 2 * M_PI);
    cairo_fill(cr);
  };
  switch (id) {
    case 32513:  // hand (error): a red disc with a white cross
      disc(224, 0, 0);
      rgb(255, 255, 255);
      cairo_set_line_width(cr, 3.5);
      cairo_move_to(cr, 10, 10);
      cairo_line_to(cr, 22, 22);
      cairo_move_to(cr, 22, 10);
      cairo_line_to(cr, 10, 22);
      cairo_stroke(cr);
      break;
    case 32515:  // exclamation (warning): a yellow triangle with a black mark
      cairo_move_to(cr, 16, 2);
      cairo_line_to(cr, 30.5, 29.5);
      cairo_line_to(cr, 1.5, 29.5);
      cairo_close_path(cr);
      rgb(255, 214, 0);
      cairo_fill_preserve(cr);
      rgb(96, 72, 0);
      cairo_set_line_width(cr, 1);
      cairo_stroke(cr);
      rgb(0, 0, 0);
      cairo_rectangle(cr, 14.5, 10, 3, 11);
      cairo_fill(cr);
      dot(16, 25, 1.9);
      break;
    case 32516:  // asterisk (information): a blue disc with a white "i"
      disc(0, 72, 224);
      rgb(255, 255, 255);
      dot(16, 9, 2.3);
      cairo_rectangle(cr, 14, 13, 4, 11);
      cairo_fill(cr);
      break;
    case 32514:  // question: a blue disc with a white question mark
      disc(0, 72, 224);
      rgb(255, 255, 255);
      cairo_set_line_width(cr, 3);
      // Angles grow clockwise here, as y points down: the arc starts at the left, goes over the
      // top and ends 54 degrees past the right, near (18.6, 15.6), from where the line runs down
      // to the stem's foot.
      cairo_arc(cr, 16, 12, 4.5, M_PI, 2.3 * M_PI);
      cairo_line_to(cr, 16, 19.5);
      cairo_stroke(cr);
      dot(16, 24.5, 2);
      break;
    // systemIcon lets through 32512 to 32516 only, so this case serves 32512.
    default:  // application: a small window
      rgb(255, 255, 255);
      cairo_rectangle(cr, 2, 4, 28, 24);
      cairo_fill(cr);
      rgb(0, 0, 128);
      cairo_rectangle(cr, 2, 4, 28, 6);
      cairo_fill(cr);
      rgb(0, 0, 0);
      cairo_set_line_width(cr, 1);
      // Set in by half a unit, so that the one-unit pen covers whole pixels at size 32.
      cairo_rectangle(cr, 2.5, 4.5, 27, 23);
      cairo_stroke(cr);
      break;
  }
}

}  // namespace

// Takes the picture over and returns its handle, or null for an empty size. The caller sees to it
// that colour and mask hold w * h entries each, and alpha either none or as many; nothing here
// checks that.
HICON newIcon(IconPicture pic, bool isIcon, POINT hot, bool shared) {
  if (pic.w <= 0 || pic.h <= 0) return nullptr;
  auto* i = new Icon;
  i->pic = std::move(pic);
  i->isIcon = isIcon;
  i->hot = hot;
  i->shared = shared;
  LayerLock g(gIconLock);
  liveIcons().insert(i);
  return reinterpret_cast<HICON>(i);
}

// Hands out a copy, which stays good after the icon is destroyed.
bool iconPicture(HICON h, IconPicture* out) {
  LayerLock g(gIconLock);
  Icon* i = iconOf(h);
  if (!i) return false;
  *out = i->pic;
  return true;
}

// Picks the nearest source pixel by integer division: from width 16 to 32, column 5 reads column
// 2; from 32 to 16 it reads column 10. The last column always falls inside the source. An empty
// alpha stays empty, which marks a picture drawn by its mask.
IconPicture scalePicture(const IconPicture& p, int w, int h) {
  if (w == p.w && h == p.h) return p;
  IconPicture q;
  q.w = w;
  q.h = h;
  q.colour.resize(static_cast<size_t>(w) * h);
  q.mask.resize(q.colour.size());
  if (!p.alpha.empty()) q.alpha.resize(q.colour.size());
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      size_t from = static_cast<size_t>(y * p.h / h) * p.w + x * p.w / w, to = static_cast<size_t>(y) * w + x;
      q.colour[to] = p.colour[from];
      q.mask[to] = p.mask[from];
      if (!p.alpha.empty()) q.alpha[to] = p.alpha[from];
    }
  return q;
}

bool iconArgb(HICON h, int* w, int* ht, std::vector<uint32_t>* out) {
  IconPicture p;
  if (!iconPicture(h, &p)) return false;
  *w = p.w;
  *ht = p.h;
  out->resize(p.colour.size());
  for (size_t k = 0; k < p.colour.size(); k++) {
    // Without an alpha channel the mask decides: set means transparent, clear means opaque. A
    // pixel that inverts what is under it (mask set, colour white) cannot be expressed this way
    // and comes out as 0.
    unsigned a = !p.alpha.empty() ? p.alpha[k] : (p.mask[k] ? 0 : 255);
    (*out)[k] = a ? (static_cast<uint32_t>(a) << 24 | (p.colour[k] & 0xFFFFFF)) : 0;
  }
  return true;
}

HICON systemIcon(WORD id, int size) {
  if (id < 32512 || id > 32516) return nullptr;
  if (size <= 0) size = 32;
  // Each id and size is drawn once and its handle kept for good, which is why the icons are made
  // shared: DestroyIcon leaves them alone.
  static std::map<std::pair<WORD, int>, HICON>* cache = new std::map<std::pair<WORD, int>, HICON>;
  static std::mutex lock;
  LayerLock g(lock);
  // A reference into the map: a new key starts as null and is filled in at the end, with the lock
  // held all the while, so two threads cannot draw the same icon twice.
  HICON& slot = (*cache)[{id, size}];
  if (slot) return slot;
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
  cairo_t* cr = cairo_create(s);
  cairo_scale(cr, size / 32.0, size / 32.0);
  paintSystemIcon(cr, id);
  cairo_destroy(cr);
  cairo_surface_flush(s);
  IconPicture p;
  p.w = p.h = size;
  p.colour.resize(static_cast<size_t>(size) * size);
  p.mask.resize(p.colour.size());
  p.alpha.resize(p.colour.size());
  const auto* px = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(s));
  int stride = cairo_image_surface_get_stride(s) / 4;
  for (int y = 0; y < size; y++)
    for (int x = 0; x < size; x++) {
      uint32_t v = px[y * stride + x];  // premultiplied
      unsigned a = v >> 24;
      size_t k = static_cast<size_t>(y) * size + x;
      p.alpha[k] = static_cast<uint8_t>(a);
      // The mask serves drawing with only one of DI_MASK and DI_IMAGE, which ignores alpha; pixels
      // less than half covered count as transparent.
      p.mask[k] = a < 128;
      if (a) {
        // Undoes cairo's premultiplication, rounding: a channel of 64 at a = 128 becomes (16320 +
        // 64) / 128 = 128. Needs a above 0; where a is 0 the colour stays 0.
        auto un = [&](int shift) { return std::min(255u, (((v >> shift) & 0xFF) * 255 + a / 2) / a); };
        p.colour[k] = un(16) << 16 | un(8) << 8 | un(0);
      }
    }
  cairo_surface_destroy(s);
  slot = newIcon(std::move(p), true, POINT{size / 2, size / 2}, true);
  return slot;
}

}  // namespace w32::ui

using namespace w32;
using namespace w32::ui;

extern "C" {

// Copies the pixels out of the caller's bitmaps, which remain the caller's to delete.
HICON WINAPI CreateIconIndirect(PICONINFO info) {
  if (!info || !info->hbmMask) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  int mw, mh;
  std::vector<uint32_t> mask;
  if (!bitmapPixels(info->hbmMask, &mw, &mh, &mask)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  IconPicture p;
  bool mono = !info->hbmColor;
  if (mono) {
    // The AND mask above the XOR mask.
    if (mh < 2) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    p.w = mw;
    // A 32 x 64 mask makes a 32 x 32 icon; the XOR half then begins at entry 1024, which is
    // colour.size().
    p.h = mh / 2;
    p.colour.resize(static_cast<size_t>(p.w) * p.h);
    p.mask.resize(p.colour.size());
    for (size_t k = 0; k < p.colour.size(); k++) {
      p.mask[k] = mask[k] != 0;
      p.colour[k] = mask[k + p.colour.size()] ? 0xFFFFFF : 0;
    }
  } else {
    int cw, ch;
    // The widths must match, because one index k walks both pictures. The mask may be taller than
    // the colour bitmap; only its first ch rows are used.
    if (!bitmapPixels(info->hbmColor, &cw, &ch, &p.colour) || cw != mw || ch > mh) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    p.w = cw;
    p.h = ch;
    p.mask.resize(p.colour.size());
    for (size_t k = 0; k < p.colour.size(); k++) p.mask[k] = mask[k] != 0;
  }
  // An icon's hot spot is its centre, whatever the caller gave; only a cursor keeps the one passed
  // in.
  POINT hot = info->fIcon ? POINT{p.w / 2, p.h / 2}
                          : POINT{static_cast<LONG>(info->xHotspot), static_cast<LONG>(info->yHotspot)};
  HICON h = newIcon(std::move(p), info->fIcon != 0, hot, false);
  if (h) {
    LayerLock g(gIconLock);
    reinterpret_cast<Icon*>(h)->mono = mono;
  }
  return h;
}

// Makes new bitmaps at each call, which the caller must delete. The icon is copied out first, so
// the lock is not held while they are made.
BOOL WINAPI GetIconInfo(HICON h, PICONINFO info) {
  if (!info) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  IconPicture p;
  bool isIcon, mono;
  POINT hot;
  {
    LayerLock g(gIconLock);
    Icon* i = iconOf(h);
    if (!i) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    p = i->pic;
    isIcon = i->isIcon;
    mono = i->mono;
    hot = i->hot;
  }
  size_t n = p.colour.size();
  // For a mono icon the two halves are stacked again, AND above XOR, as CreateIconIndirect took
  // them in, and no colour bitmap is given.
  std::vector<uint32_t> mask(mono ? 2 * n : n);
  for (size_t k = 0; k < n; k++) {
    mask[k] = p.mask[k] ? 0xFFFFFF : 0;
    if (mono) mask[k + n] = p.colour[k] ? 0xFFFFFF : 0;
  }
  info->fIcon = isIcon;
  info->xHotspot = static_cast<DWORD>(hot.x);
  info->yHotspot = static_cast<DWORD>(hot.y);
  info->hbmMask = bitmapOf(p.w, mono ? 2 * p.h : p.h, mask);
  info->hbmColor = mono ? nullptr : bitmapOf(p.w, p.h, p.colour);
  return TRUE;
}

// The copy is never shared, so DestroyIcon really frees it even when the original was a system
// icon.
HICON WINAPI CopyIcon(HICON h) {
  IconPicture p;
  bool isIcon;
  POINT hot;
  {
    LayerLock g(gIconLock);
    Icon* i = iconOf(h);
    if (!i) {
      SetLastError(ERROR_INVALID_HANDLE);
      return nullptr;
    }
    p = i->pic;
    isIcon = i->isIcon;
    hot = i->hot;
  }
  return newIcon(std::move(p), isIcon, hot, false);
}

HANDLE WINAPI CopyImage(HANDLE h, UINT type, int cx, int cy, UINT flags) {
  if (type == IMAGE_BITMAP) {
    BITMAP bm{};
    if (!h || GetObjectType(h) != OBJ_BITMAP || !GetObjectA(h, sizeof bm, &bm)) {
      SetLastError(ERROR_INVALID_HANDLE);
      return nullptr;
    }
    // A size of zero or less stands for the bitmap's own, for each side by itself.
    int w = cx > 0 ? cx : bm.bmWidth, ht = cy > 0 ? cy : bm.bmHeight;
    HDC src = CreateCompatibleDC(nullptr), dst = CreateCompatibleDC(nullptr);
    HBITMAP out = CreateBitmap(w, ht, 1, 32, nullptr);
    HGDIOBJ o1 = SelectObject(src, h), o2 = SelectObject(dst, out);
    StretchBlt(dst, 0, 0, w, ht, src, 0, 0, bm.bmWidth, bm.bmHeight, SRCCOPY);
    // Both bitmaps are taken out of the DCs before these go and before the original may be
    // deleted.
    SelectObject(src, o1);
    SelectObject(dst, o2);
    DeleteDC(src);
    DeleteDC(dst);
    if (flags & LR_COPYDELETEORG) DeleteObject(h);
    return out;
  }
  if (type != IMAGE_ICON && type != IMAGE_CURSOR) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  IconPicture p;
  bool isIcon, shared, mono;
  POINT hot;
  {
    LayerLock g(gIconLock);
    Icon* i = iconOf(reinterpret_cast<HICON>(h));
    if (!i) {
      SetLastError(ERROR_INVALID_HANDLE);
      return nullptr;
    }
    p = i->pic;
    isIcon = i->isIcon;
    shared = i->shared;
    mono = i->mono;
    hot = i->hot;
  }
  // Only sides that were not given take the system's icon size; without the flag they take the
  // picture's own.
  if (flags & LR_DEFAULTSIZE) {
    if (cx <= 0) cx = GetSystemMetrics(SM_CXICON);
    if (cy <= 0) cy = GetSystemMetrics(SM_CYICON);
  }
  int w = cx > 0 ? cx : p.w, ht = cy > 0 ? cy : p.h;
  if (w > 1024 || ht > 1024) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Returns before the deletion below, so with both flags set the handle given back is still
  // alive.
  if (w == p.w && ht == p.h && (flags & LR_COPYRETURNORG)) return h;
  if (isIcon) hot = POINT{w / 2, ht / 2};
  else hot = POINT{hot.x * w / p.w, hot.y * ht / p.h};
  HICON out = newIcon(scalePicture(p, w, ht), isIcon, hot, false);
  if (out) {
    LayerLock g(gIconLock);
    reinterpret_cast<Icon*>(out)->mono = mono;
  }
  if ((flags & LR_COPYDELETEORG) && !shared) DestroyIcon(reinterpret_cast<HICON>(h));
  return out;
}

// The icon leaves the set before it is freed, so a second call with the same handle fails with
// ERROR_INVALID_HANDLE.
BOOL WINAPI DestroyIcon(HICON h) {
  LayerLock g(gIconLock);
  Icon* i = iconOf(h);
  if (!i) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (i->shared) return TRUE;  // shared icons live as long as the process
  liveIcons().erase(i);
  delete i;
  return TRUE;
}

BOOL WINAPI DrawIconEx(HDC hdc, int x, int y, HICON hIcon, int cx, int cy, UINT, HBRUSH flicker, UINT flags) {
  gdi::DC* dc = gdi::dcOf(hdc);
  if (!dc) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Held to the end of the drawing, because p below refers into the icon itself. The surface's
  // lock is taken inside this one; taking them the other way round elsewhere could deadlock.
  LayerLock g(gIconLock);
  Icon* ic = iconOf(hIcon);
  if (!ic) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  const IconPicture& p = ic->pic;
  if (cx == 0) cx = (flags & DI_DEFAULTSIZE) ? GetSystemMetrics(SM_CXICON) : p.w;
  if (cy == 0) cy = (flags & DI_DEFAULTSIZE) ? GetSystemMetrics(SM_CYICON) : p.h;
  if (cx <= 0 || cy <= 0) return FALSE;
  if (flicker) {
    // Drawn over the brush, as the off-screen picture would be.
    COLORREF c;
    if (gdi::brushColor(flicker, &c)) gdi::fillRectColor(hdc, RECT{x, y, x + cx, y + cy}, c);
  }
  bool mask = (flags & DI_MASK) != 0, image = (flags & DI_IMAGE) != 0;
  // Comes after the brush, so a call with neither flag still paints the background.
  if (!mask && !image) return TRUE;
  // From logical coordinates to the surface's, in which the clip region and the pixel loops work.
  int ox = x + dc->vp.x + dc->origin.x, oy = y + dc->vp.y + dc->origin.y;
  cairo_region_t* clip = gdi::effectiveClip(dc);
  cairo_rectangle_int_t box = {ox, oy, cx, cy};
  // Keeps the loops inside the icon's box, so xx - ox and yy - oy stay within 0 to cx - 1 and cy -
  // 1 and the index k stays inside the picture.
  cairo_region_intersect_rectangle(clip, &box);
  gdi::Surface* s = dc->s;
  {
    LayerLock sg(s->lock);
    gdi::dibPull(s);
    cairo_surface_flush(s->img);
    auto* dp = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(s->img));
    int stride = cairo_image_surface_get_stride(s->img) / 4;
    bool alpha = !p.alpha.empty();
    int n = cairo_region_num_rectangles(clip);
    for (int r = 0; r < n; r++) {
      cairo_rectangle_int_t b;
      cairo_region_get_rectangle(clip, r, &b);
      for (int yy = std::max(b.y, 0); yy < std::min(b.y + b.height, s->h); yy++) {
        int v = (yy - oy) * p.h / cy;
        for (int xx = std::max(b.x, 0); xx < std::min(b.x + b.width, s->w); xx++) {
          size_t k = static_cast<size_t>(v) * p.w + (xx - ox) * p.w / cx;
          uint32_t& d = dp[yy * stride + xx];
          uint32_t c = p.colour[k];
          // Alpha applies only when mask and image are both asked for; either one alone falls to
          // the raster operations below.
          if (mask && image && alpha) {
            unsigned a = p.alpha[k];
            d = static_cast<uint32_t>(blend((c >> 16) & 0xFF, (d >> 16) & 0xFF, a)) << 16 |
                static_cast<uint32_t>(blend((c >> 8) & 0xFF, (d >> 8) & 0xFF, a)) << 8 | blend(c & 0xFF, d & 0xFF, a);
          } else {
            // With both flags, mask clear gives c, mask set with c = 0 leaves the pixel as it was,
            // and mask set with c white inverts it.
            uint32_t out = d & 0xFFFFFF;
            if (mask) out = p.mask[k] ? out : 0;       // SRCAND
            if (image) out = mask ? out ^ c : c;        // SRCINVERT over the mask, SRCCOPY alone
            d = out;
          }
        }
      }
    }
    // The pixels were changed behind cairo's back, so it is told; then the DIB memory gets them,
    // and the serial moves on so that the display sees the change.
    cairo_surface_mark_dirty(s->img);
    gdi::dibPush(s);
    s->touched();
  }
  cairo_region_destroy(clip);
  return TRUE;
}

BOOL WINAPI DrawIcon(HDC hdc, int x, int y, HICON h) {
  // The zero sizes with DI_DEFAULTSIZE stretch the picture to the system's icon size, whatever its
  // own is.
  return DrawIconEx(hdc, x, y, h, 0, 0, 0, nullptr, DI_NORMAL | DI_DEFAULTSIZE);
}

}  // extern "C"
