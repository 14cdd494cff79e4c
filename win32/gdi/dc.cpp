// Device contexts, pens, brushes, bitmaps, regions, lines and shapes, and the raster operations.
#include "gdi_internal.h"
#include "user_internal.h"
#include "w32/testhooks.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <unordered_set>

namespace w32::gdi {

// fetch_sub returns the count from before the decrement, so exactly one caller sees 1 and does the
// freeing, however many threads let go at once.
void Surface::unref() {
  if (refs.fetch_sub(1) == 1) {
    cairo_surface_destroy(img);
    if (dib) dibFree(this);
    delete this;
  }
}

// Nested paints are counted. A matching paintEnds() must follow, or the count stays above zero and
// no requested frame is ever captured.
void Surface::paintBegins() {
  LayerLock g(lock);
  painting++;
}

// When the outermost paint ends and a frame was asked for, this copies the whole image into frame,
// so a reader gets a finished picture and not a half-drawn one. An end without a begin leaves the
// count at zero.
void Surface::paintEnds() {
  LayerLock g(lock);
  if (painting > 0) painting--;
  if (painting || !frameWanted) return;
  cairo_surface_flush(img);
  frameW = w;
  frameH = h;
  frameStride = cairo_image_surface_get_stride(img);
  const unsigned char* data = cairo_image_surface_get_data(img);
  // The copy covers frameStride bytes for each of the h rows, row padding included, so whoever
  // reads frame must step by frameStride and not by frameW * 4.
  frame.assign(data, data + static_cast<size_t>(frameStride) * h);
  // The serial is read under the same lock as the copy, so it names the state of the pixels just
  // taken. Clearing frameWanted makes this a one-shot request.
  frameSerial = serial.load();
  frameWanted = false;
}

// Sizes below 1 are raised to 1, so there is at least one pixel to address. The caller owns the
// first reference; for a bitmap, release() drops it.
Surface* newSurface(int w, int h) {
  Surface* s = new Surface;
  s->w = std::max(w, 1);
  s->h = std::max(h, 1);
  s->img = cairo_image_surface_create(CAIRO_FORMAT_RGB24, s->w, s->h);
  cairo_t* cr = cairo_create(s->img);
  // A new cairo RGB24 image starts out as zeros, which is black, so the white background has to be
  // painted.
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_destroy(cr);
  return s;
}

// Keeps the old picture at the top left and leaves any added area white. The visible regions of
// DCs already over the surface are not adjusted, which is one reason the pixel loops clamp to the
// surface's current size.
void resizeSurface(Surface* s, int w, int h) {
  w = std::max(w, 1);
  h = std::max(h, 1);
  LayerLock g(s->lock);
  if (w == s->w && h == s->h) return;
  cairo_surface_t* n = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
  cairo_t* cr = cairo_create(n);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  // The old image is the source here, so it can be replaced only after this paint.
  cairo_set_source_surface(cr, s->img, 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_destroy(s->img);
  s->img = n;
  s->w = w;
  s->h = h;
  s->touched();
}

namespace {

// Guards the set of live handles and nothing else; the fields of the objects are not covered by
// it.
std::mutex gObjLock;
// The set is allocated once and never destroyed, so handles can still be looked up while static
// destructors run at exit.
std::unordered_set<void*>& liveObjects() {
  static auto* s = new std::unordered_set<void*>;
  return *s;
}

template <class T>
T* track(T* o) {
  // The address stored is the handle itself. objOf() later casts it straight to Obj*, so Obj must
  // sit at the very start of each type passed here.
  LayerLock g(gObjLock);
  liveObjects().insert(o);
  return o;
}

// The handle is looked up as a bare address before anything is read through it, so a stale or
// made-up value gives null instead of a wild read.
Obj* objOf(HGDIOBJ h) {
  if (!h) return nullptr;
  LayerLock g(gObjLock);
  if (!liveObjects().count(h)) return nullptr;
  Obj* o = static_cast<Obj*>(h);
  return o->magic == kObjMagic ? o : nullptr;
}

// Drops one reference and frees the object with the last. Stock objects are not counted, so they
// pass through here unharmed as often as they are deselected.
void release(Obj* o) {
  if (!o || o->stock) return;
  if (o->refs.fetch_sub(1) == 1) {
    {
      // The handle leaves the live set before the teardown starts, so objOf() can't hand out an
      // object that is being taken apart. The inner block ends the lock before the surface or
      // region is freed.
      LayerLock g(gObjLock);
      liveObjects().erase(o);
    }
    if (o->type == OBJ_BITMAP) static_cast<Bitmap*>(o)->s->unref();
    if (o->type == OBJ_REGION) cairo_region_destroy(static_cast<Region*>(o)->r);
    o->magic = 0;
    delete o;
  }
}
// Skips null and stock objects just as release() does, so paired calls balance whatever object is
// passed.
void hold(Obj* o) {
  if (o && !o->stock) o->refs.fetch_add(1);
}

// The stock flag makes release() and DeleteObject() leave the pen alone, so one instance can serve
// all DCs.
Pen* stockPen(COLORREF c, int style) {
  Pen* p = new Pen;
  p->type = OBJ_PEN;
  p->stock = true;
  p->lp.lopnStyle = style;
  p->lp.lopnWidth.x = 1;
  p->lp.lopnColor = c;
  return track(p);
}
Brush* stockBrush(COLORREF c, int style) {
  Brush* b = new Brush;
  b->type = OBJ_BRUSH;
  b->stock = true;
  b->lb.lbStyle = style;
  b->lb.lbColor = c;
  return track(b);
}

// objs is indexed by the stock object number and sysBrushes by the system colour index. Numbers
// that stock() doesn't fill stay null, and GetStockObject() returns that null.
struct Stock {
  Obj* objs[20] = {};
  Bitmap* defaultBitmap = nullptr;
  Brush* sysBrushes[31] = {};
};

Obj* stockFont(const char* face, int height, int pitch, int weight) {
  Font* f = new Font;
  f->type = OBJ_FONT;
  f->stock = true;
  f->lf.lfHeight = height;
  f->lf.lfWeight = weight;
  f->lf.lfPitchAndFamily = static_cast<BYTE>(pitch);
  // At most LF_FACESIZE - 1 characters are copied. For a name of that length nothing is written to
  // the last byte, so the terminator depends on lf starting out zeroed.
  strncpy(f->lf.lfFaceName, face, LF_FACESIZE - 1);
  return track(f);
}

// Built on first use by a static initialiser, which runs once even when threads race for it.
// Nothing called from inside it may call stock() again, because re-entering a static's initialiser
// is undefined.
Stock& stock() {
  static Stock* s = [] {
    Stock* st = new Stock;
    st->objs[WHITE_BRUSH] = stockBrush(RGB(255, 255, 255), BS_SOLID);
    st->objs[LTGRAY_BRUSH] = stockBrush(RGB(192, 192, 192), BS_SOLID);
    st->objs[GRAY_BRUSH] = stockBrush(RGB(128, 128, 128), BS_SOLID);
    st->objs[DKGRAY_BRUSH] = stockBrush(RGB(64, 64, 64), BS_SOLID);
    st->objs[BLACK_BRUSH] = stockBrush(RGB(0, 0, 0), BS_SOLID);
    st->objs[NULL_BRUSH] = stockBrush(0, BS_NULL);
    st->objs[WHITE_PEN] = stockPen(RGB(255, 255, 255), PS_SOLID);
    st->objs[BLACK_PEN] = stockPen(0, PS_SOLID);
    st->objs[NULL_PEN] = stockPen(0, PS_NULL);
    st->objs[DC_BRUSH] = stockBrush(RGB(255, 255, 255), BS_SOLID);
    st->objs[DC_PEN] = stockPen(0, PS_SOLID);
    st->objs[OEM_FIXED_FONT] = stockFont("Terminal", 12, FIXED_PITCH | FF_MODERN, FW_NORMAL);
    st->objs[ANSI_FIXED_FONT] = stockFont("Courier", 13, FIXED_PITCH | FF_MODERN, FW_NORMAL);
    st->objs[ANSI_VAR_FONT] = stockFont("MS Sans Serif", 13, VARIABLE_PITCH | FF_SWISS, FW_NORMAL);
    st->objs[SYSTEM_FONT] = stockFont("System", 16, VARIABLE_PITCH | FF_SWISS, FW_BOLD);
    // Both numbers share one object, so they give the same handle and it is tracked once.
    st->objs[DEVICE_DEFAULT_FONT] = st->objs[SYSTEM_FONT];
    st->objs[SYSTEM_FIXED_FONT] = stockFont("Fixedsys", 15, FIXED_PITCH | FF_MODERN, FW_NORMAL);
    st->objs[DEFAULT_GUI_FONT] = stockFont("MS Shell Dlg", -11, VARIABLE_PITCH | FF_SWISS, FW_NORMAL);
    Bitmap* b = new Bitmap;
    b->type = OBJ_BITMAP;
    b->stock = true;
    // A new memory DC starts with this bitmap, so it has a one-pixel surface to draw on before the
    // program selects its own.
    b->s = newSurface(1, 1);
    b->bpp = 1;
    st->defaultBitmap = track(b);
    // The colours are read once, when the table is built, and stored in the brushes.
    for (int i = 0; i < 31; i++) st->sysBrushes[i] = stockBrush(ui::sysColor(i), BS_SOLID);
    return st;
  }();
  return *s;
}

std::mutex gDcLock;
std::unordered_set<DC*>& liveDCs() {
  static auto* s = new std::unordered_set<DC*>;
  return *s;
}

}  // namespace

// Returns a new region in surface coordinates, which the caller must destroy. dc->vis already uses
// those coordinates, while dc->clip is relative to the DC's origin and is shifted first: with the
// origin at (10, 20), a clip of (0, 0)-(5, 5) becomes (10, 20)-(15, 25).
cairo_region_t* effectiveClip(DC* dc) {
  cairo_region_t* r = cairo_region_copy(dc->vis);
  if (dc->clip) {
    // The shift is applied to a copy, since translating dc->clip itself would move the clip
    // further on each drawing call.
    cairo_region_t* c = cairo_region_copy(dc->clip);
    cairo_region_translate(c, dc->origin.x, dc->origin.y);
    cairo_region_intersect(r, c);
    cairo_region_destroy(c);
  }
  return r;
}

// A memory DC draws into s (a reference it takes), all of it.
static void drawInto(DC* dc, Surface* s) {
  // The new reference is taken before the old one goes, so passing the surface the DC already has
  // can't free it in between.
  s->ref();
  dc->s->unref();
  dc->s = s;
  cairo_region_destroy(dc->vis);
  cairo_rectangle_int_t box = {0, 0, s->w, s->h};
  dc->vis = cairo_region_create_rectangle(&box);
}

// An empty region adds no rectangles, and clipping to an empty path shuts out everything, so a
// fully hidden DC draws nothing.
static void applyClip(cairo_t* cr, cairo_region_t* r) {
  int n = cairo_region_num_rectangles(r);
  cairo_new_path(cr);
  for (int i = 0; i < n; i++) {
    cairo_rectangle_int_t b;
    cairo_region_get_rectangle(r, i, &b);
    cairo_rectangle(cr, b.x, b.y, b.width, b.height);
  }
  cairo_clip(cr);
  cairo_new_path(cr);
}

static void setColor(cairo_t* cr, COLORREF c) {
  cairo_set_source_rgb(cr, GetRValue(c) / 255.0, GetGValue(c) / 255.0, GetBValue(c) / 255.0);
}

// Runs f(cr) with a cairo context on the DC's surface, clipped, under the surface's lock; the
// context's user space is the surface's.
template <class F>
static void withCairo(DC* dc, F f) {
  LayerLock g(dc->s->lock);
  // dibPull comes before the pixels are used and dibPush after they have changed, both under the
  // surface's lock. Code that touches the image directly follows the same order.
  dibPull(dc->s);
  cairo_t* cr = cairo_create(dc->s->img);
  cairo_region_t* r = effectiveClip(dc);
  applyClip(cr, r);
  cairo_region_destroy(r);
  // Without antialiasing a pixel is either painted in full or left alone, so shapes contain the
  // exact pen and brush colours with no blended edges.
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  f(cr);
  cairo_destroy(cr);
  dibPush(dc->s);
  dc->s->touched();
}

// A COLORREF has red in its low byte, while the image's pixels have blue there. RGB(255, 128, 0)
// is 0x000080FF as a COLORREF and 0xFF8000 as a pixel.
static inline uint32_t toPixel(COLORREF c) { return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }
static inline COLORREF fromPixel(uint32_t p) { return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF); }

// A ternary raster operation on 32-bit pixels, bit by bit: bit i of the code is the result for
// pattern bit (i & 4), source bit (i & 2) and destination bit (i & 1).
static inline uint32_t rop3(uint8_t code, uint32_t p, uint32_t s, uint32_t d) {
  uint32_t r = 0;
  for (int i = 0; i < 8; i++) {
    // For 0xCC the set bits are 2, 3, 6 and 7, which are the ones with (i & 2), so the terms add
    // up to the source. For 0x5A they are 1, 3, 4 and 6, which gives pattern XOR destination.
    if (!(code & (1u << i))) continue;
    r |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
  }
  // The inverted operands set the unused top byte, so it is cleared here.
  return r & 0xFFFFFF;
}

// DC_PEN is one object shared by all DCs, so its colour comes from the DC. That lets
// SetDCPenColor() affect a single DC.
static COLORREF penColor(DC* dc) {
  if (dc->pen && dc->pen == static_cast<Pen*>(stock().objs[DC_PEN])) return dc->dcPen;
  return dc->pen ? dc->pen->lp.lopnColor : 0;
}

// A colour is returned even when *none is set, so a caller that must honour a null brush has to
// test the flag. As with DC_PEN, the colour of DC_BRUSH lives in the DC.
static COLORREF brushFill(DC* dc, bool* none) {
  *none = !dc->brush || dc->brush->lb.lbStyle == BS_NULL;
  if (dc->brush == static_cast<Brush*>(stock().objs[DC_BRUSH])) return dc->dcBrush;
  return dc->brush ? dc->brush->lb.lbColor : 0;
}

// Gives code outside the unnamed namespace a way to register a font, without which objOf() would
// reject its handle.
Obj* trackFont(Font* f) { return track(f); }

// Checks the handle against the live DCs before reading the magic, as objOf() does for objects.
// The lock ends on return, so the pointer is good only until the DC is deleted.
DC* dcOf(HDC h) {
  if (!h) return nullptr;
  LayerLock g(gDcLock);
  DC* d = reinterpret_cast<DC*>(h);
  if (!liveDCs().count(d) || d->magic != kDcMagic) return nullptr;
  return d;
}

Region* regionOf(HRGN h) {
  Obj* o = objOf(h);
  return o && o->type == OBJ_REGION ? static_cast<Region*>(o) : nullptr;
}

static Brush* brushOf(HBRUSH h) {
  uintptr_t v = reinterpret_cast<uintptr_t>(h);
  // Win32 lets a system colour index plus one be passed as a brush handle, so 1 means
  // sysBrushes[0] and 31 means sysBrushes[30]. These values must be caught before the lookup of
  // real handles.
  if (v >= 1 && v <= 31) return stock().sysBrushes[v - 1];
  Obj* o = objOf(h);
  return o && o->type == OBJ_BRUSH ? static_cast<Brush*>(o) : nullptr;
}

HBRUSH sysColorBrush(int index) {
  if (index < 0 || index >= 31) return nullptr;
  return reinterpret_cast<HBRUSH>(stock().sysBrushes[index]);
}

// Returns false for an unknown handle and for a null brush alike, and leaves *c unset then.
bool brushColor(HBRUSH h, COLORREF* c) {
  Brush* b = brushOf(h);
  if (!b || b->lb.lbStyle == BS_NULL) return false;
  *c = b->lb.lbColor;
  return true;
}

Font* currentFont(DC* dc) {
  if (dc->font) return dc->font;
  return static_cast<Font*>(stock().objs[SYSTEM_FONT]);
}

// Callers fill in the surface and the visible region first, because the DC can be found through
// dcOf() as soon as it enters the live set. The objects chosen here are stock, so they need no
// hold().
static void initDC(DC* dc) {
  Stock& st = stock();
  dc->pen = static_cast<Pen*>(st.objs[BLACK_PEN]);
  dc->brush = static_cast<Brush*>(st.objs[WHITE_BRUSH]);
  dc->font = static_cast<Font*>(st.objs[SYSTEM_FONT]);
  LayerLock g(gDcLock);
  liveDCs().insert(dc);
}

// Takes its own reference to s but takes over vis itself: freeDC() destroys that region, so the
// caller must not.
HDC newWindowDC(HWND hwnd, Surface* s, POINT origin, cairo_region_t* vis) {
  DC* dc = new DC;
  dc->hwnd = hwnd;
  s->ref();
  dc->s = s;
  dc->origin = origin;
  dc->vis = vis;
  initDC(dc);
  return reinterpret_cast<HDC>(dc);
}

// One SaveDC() level. It owns a reference to the pen, brush and font and its own copy of the clip
// region. SaveDC() fills it by position, so the order of the fields matters.
struct DC::Saved {
  Pen* pen;
  Brush* brush;
  Font* font;
  COLORREF text, bk;
  int bkMode, rop2;
  UINT align;
  POINT cur, vp;
  cairo_region_t* clip;
};

static void freeDC(DC* dc) {
  {
    LayerLock g(gDcLock);
    // Removed from the live set first, so no lookup finds the DC during the teardown.
    liveDCs().erase(dc);
  }
  // Levels that were saved but never restored still own references and regions, which would leak
  // if they were not dropped here.
  for (DC::Saved* s : dc->saved) {
    release(s->pen);
    release(s->brush);
    release(s->font);
    if (s->clip) cairo_region_destroy(s->clip);
    delete s;
  }
  release(dc->pen);
  release(dc->brush);
  release(dc->font);
  if (dc->bitmap) {
    // DeleteObject() refuses a bitmap while selectedIn is set, so the mark must go along with the
    // DC.
    dc->bitmap->selectedIn = nullptr;
    release(dc->bitmap);
  }
  if (dc->clip) cairo_region_destroy(dc->clip);
  if (dc->vis) cairo_region_destroy(dc->vis);
  // This reference is the DC's own, separate from the one the bitmap holds on the same surface.
  if (dc->s) dc->s->unref();
  dc->magic = 0;
  delete dc;
}

void deleteWindowDC(HDC h) {
  if (DC* dc = dcOf(h)) freeDC(dc);
}

void fillRectColor(HDC hdc, const RECT& r, COLORREF c) {
  DC* dc = dcOf(hdc);
  if (!dc || r.right <= r.left || r.bottom <= r.top) return;
  withCairo(dc, [&](cairo_t* cr) {
    setColor(cr, c);
    cairo_rectangle(cr, r.left + dc->vp.x + dc->origin.x, r.top + dc->vp.y + dc->origin.y, r.right - r.left,
                    r.bottom - r.top);
    cairo_fill(cr);
  });
}

// Logical to surface coordinates.
static inline int sx(DC* dc, int x) { return x + dc->vp.x + dc->origin.x; }
static inline int sy(DC* dc, int y) { return y + dc->vp.y + dc->origin.y; }

// Runs a raster operation over the destination rectangle (surface coordinates of dst), with
// the source (when the operation reads one) at (srcX, srcY) of its surface and the DC's brush as
// the pattern.
static bool rasterOp(DC* dst, int x, int y, int w, int h, DC* src, int srcX, int srcY, DWORD rop) {
  // An empty rectangle counts as success, even when the source is missing.
  if (w <= 0 || h <= 0) return true;
  // The operation's code sits in bits 16 to 23: SRCCOPY is 0x00CC0020, so the code is 0xCC.
  uint8_t code = static_cast<uint8_t>((rop >> 16) & 0xFF);
  // The source matters when flipping its bit changes the result, so the half of the code with (i &
  // 2) set is compared with the other half. 0xCC gives 0x33 against 0x00 and reads the source;
  // 0xF0 gives 0x30 on both sides and doesn't.
  bool useSrc = ((code >> 2) & 0x33) != (code & 0x33);
  // The same test for the pattern compares the high four bits with the low four: 0xF0 gives 15
  // against 0 and needs the brush, while 0xCC gives 12 on both sides.
  bool usePat = ((code >> 4) & 0x0F) != (code & 0x0F);
  bool none;
  uint32_t pat = usePat ? toPixel(brushFill(dst, &none)) : 0;
  if (useSrc && !src) return false;
  Surface* a = dst->s;
  Surface* b = useSrc ? src->s : nullptr;
  cairo_region_t* clip = effectiveClip(dst);
  cairo_rectangle_int_t box = {x, y, w, h};
  cairo_region_intersect_rectangle(clip, &box);
  // Runs with the locks of both surfaces held; they are taken further down, where their order is
  // decided.
  auto body = [&] {
    dibPull(a);
    if (b && b != a) dibPull(b);
    // Cairo requires a flush before its pixels are accessed directly and a mark_dirty after they
    // are changed.
    cairo_surface_flush(a->img);
    uint32_t* dp = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(a->img));
    // The stride is in bytes and the pixels are 32-bit, so dividing by 4 gives the step in pixels.
    int dstride = cairo_image_surface_get_stride(a->img) / 4;
    const uint32_t* spix = nullptr;
    std::vector<uint32_t> copy;
    int sw = 0, shh = 0, sstride = 0, firstRow = 0;  // spix holds the rows from firstRow on
    if (b) {
      cairo_surface_flush(b->img);
      sw = b->w;
      shh = b->h;
      sstride = cairo_image_surface_get_stride(b->img) / 4;
      spix = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(b->img));
      if (b == a) {
        // Overlapping copies read the pixels as they were: a copy of the source rows read.
        cairo_rectangle_int_t e;
        cairo_region_get_extents(clip, &e);
        // Maps the clipped destination rows back to source rows, so just the rows needed are
        // copied. Moving 90 rows up by 10 in a surface 100 high (y = 0, srcY = 10) gives v0 = 10
        // and v1 = 100. If the range is empty, the row test in the loop below rejects the rows
        // anyway.
        int v0 = std::max(e.y - y + srcY, 0), v1 = std::min(e.y + e.height - y + srcY, shh);
        if (v0 < v1) {
          // Row by row: a DIB section's rows may run backwards in memory (a negative stride).
          copy.resize(static_cast<size_t>(v1 - v0) * sw);
          for (int v = v0; v < v1; v++)
            std::copy(spix + static_cast<ptrdiff_t>(v) * sstride, spix + static_cast<ptrdiff_t>(v) * sstride + sw,
                      copy.begin() + static_cast<ptrdiff_t>(v - v0) * sw);
          spix = copy.data();
          sstride = sw;
          // The copy starts at row v0, so the lookups below must subtract it.
          firstRow = v0;
        }
      }
    }
    int n = cairo_region_num_rectangles(clip);
    for (int i = 0; i < n; i++) {
      cairo_rectangle_int_t r;
      cairo_region_get_rectangle(clip, i, &r);
      // The clip may reach past the surface, for example after the surface has shrunk, so it is
      // cut to the real width here and to the real height in the row loop.
      int x0 = std::max(r.x, 0), x1 = std::min(r.x + r.width, a->w);
      if (spix) {  // only where the source has pixels
        // Solves 0 <= xx + srcX - x < sw for xx. With x = 50 and srcX = -10 the first column with
        // a source pixel is 60, and columns 50 to 59 keep what they had.
        x0 = std::max(x0, x - srcX);
        x1 = std::min(x1, sw + x - srcX);
      }
      if (x0 >= x1) continue;
      for (int yy = std::max(r.y, 0); yy < std::min(r.y + r.height, a->h); yy++) {
        uint32_t* d = dp + static_cast<ptrdiff_t>(yy) * dstride;
        const uint32_t* sr = nullptr;
        if (spix) {
          int v = yy - y + srcY;
          // Rows outside the source are skipped, leaving the destination as it was there too.
          if (v < 0 || v >= shh) continue;
          sr = spix + static_cast<ptrdiff_t>(v - firstRow) * sstride;
        }
        const int o = srcX - x;  // source column of column 0
        // These three codes get loops of their own that give the same result as rop3() without its
        // work for each of the eight bits.
        switch (code) {
          case 0xCC:  // SRCCOPY
            for (int xx = x0; xx < x1; xx++) d[xx] = sr[xx + o] & 0xFFFFFF;
            break;
          case 0x88:  // SRCAND
            for (int xx = x0; xx < x1; xx++) d[xx] = sr[xx + o] & d[xx] & 0xFFFFFF;
            break;
          case 0xF0:  // PATCOPY
            for (int xx = x0; xx < x1; xx++) d[xx] = pat;
            break;
          default:
            // sr is null when the code doesn't depend on the source, so the 0 passed in its place
            // can't affect the result.
            for (int xx = x0; xx < x1; xx++) d[xx] = rop3(code, pat, sr ? sr[xx + o] & 0xFFFFFF : 0, d[xx] & 0xFFFFFF);
            break;
        }
      }
    }
    cairo_surface_mark_dirty(a->img);
    dibPush(a);
    a->touched();
  };
  if (b && b != a) {
    // Two surfaces are locked in order of address. Without a fixed order, two threads copying in
    // opposite directions could each hold one lock and wait for the other.
    Surface* first = a < b ? a : b;
    Surface* second = a < b ? b : a;
    LayerLock g1(first->lock);
    LayerLock g2(second->lock);
    body();
  } else {
    // When source and destination are the same surface, or there is no source, one lock is taken
    // once.
    LayerLock g(a->lock);
    body();
  }
  cairo_region_destroy(clip);
  return true;
}

// For calls that report a bad handle through the last error; dcOf() by itself leaves the last
// error alone.
static DC* dcOrFail(HDC h) {
  DC* dc = dcOf(h);
  if (!dc) SetLastError(ERROR_INVALID_HANDLE);
  return dc;
}

// Strokes a path built in surface coordinates with the DC's pen; false when the pen draws
// nothing.
static bool strokeWithPen(DC* dc, cairo_t* cr) {
  if (!dc->pen || dc->pen->lp.lopnStyle == PS_NULL) return false;
  setColor(cr, penColor(dc));
  // A pen width of 0 means one pixel, and negative widths are treated the same way.
  int width = std::max<int>(1, dc->pen->lp.lopnWidth.x);
  cairo_set_line_width(cr, width);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
  // Lengths of the drawn and skipped parts in pixels, in turn. They don't grow with the pen's
  // width.
  static const double dash[] = {6, 2}, dot[] = {1, 1}, dashdot[] = {6, 2, 1, 2}, dashdotdot[] = {6, 2, 1, 2, 1, 2};
  switch (dc->pen->lp.lopnStyle) {
    case PS_DASH: cairo_set_dash(cr, dash, 2, 0); break;
    case PS_DOT: cairo_set_dash(cr, dot, 2, 0); break;
    case PS_DASHDOT: cairo_set_dash(cr, dashdot, 4, 0); break;
    case PS_DASHDOTDOT: cairo_set_dash(cr, dashdotdot, 6, 0); break;
    default: break;
  }
  // DIFFERENCE leaves the distance between pen and destination in each channel. With white that is
  // an inversion: 200 becomes 55, and a second stroke over it brings back 200.
  if (dc->rop2 == R2_NOT || dc->rop2 == R2_XORPEN) cairo_set_operator(cr, CAIRO_OPERATOR_DIFFERENCE);
  // R2_NOT ignores the pen's colour, so the source set above is replaced with white.
  if (dc->rop2 == R2_NOT) cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_stroke(cr);
  return true;
}

static int regionKind(cairo_region_t* r) {
  int n = cairo_region_num_rectangles(r);
  return n == 0 ? NULLREGION : n == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// Shared by Rectangle() and Ellipse(). The corners may come in any order, and the right and bottom
// edges are excluded.
static BOOL shape(HDC hdc, int l, int t, int r, int b, bool ellipse) {
  DC* dc = dcOrFail(hdc);
  if (!dc) return FALSE;
  if (r < l) std::swap(l, r);
  if (b < t) std::swap(t, b);
  withCairo(dc, [&](cairo_t* cr) {
    bool noFill;
    COLORREF fill = brushFill(dc, &noFill);
    bool pen = dc->pen && dc->pen->lp.lopnStyle != PS_NULL;
    double x0 = sx(dc, l), y0 = sy(dc, t), w = r - l, h = b - t;
    auto path = [&](double inset) {
      if (ellipse) {
        cairo_save(cr);
        cairo_translate(cr, x0 + w / 2, y0 + h / 2);
        // A unit circle is stretched to the box. The floor of 0.01 keeps the scale above zero for
        // tiny boxes, since cairo can't work with a matrix that has no inverse.
        cairo_scale(cr, std::max(w / 2 - inset, 0.01), std::max(h / 2 - inset, 0.01));
        cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
        // Restoring the matrix keeps the path but undoes the scale, so the later stroke has an
        // even width instead of one stretched with the ellipse.
        cairo_restore(cr);
      } else {
        cairo_rectangle(cr, x0 + inset, y0 + inset, w - 2 * inset, h - 2 * inset);
      }
    };
    if (!noFill) {
      setColor(cr, fill);
      // With a pen the fill shrinks by one pixel on each side to leave room for the outline;
      // without one it covers the whole box.
      path(pen ? 1 : 0);
      cairo_fill(cr);
    }
    if (pen) {
      // The path runs through pixel centres. For l = 10 and r = 20 it goes from 10.5 to 19.5, so a
      // one-pixel pen covers columns 10 to 19 and leaves column 20 alone.
      path(0.5);
      strokeWithPen(dc, cr);
    }
  });
  return TRUE;
}

}  // namespace w32::gdi

using namespace w32;
using namespace w32::gdi;

extern "C" {

HGDIOBJ WINAPI GetStockObject(int i) {
  if (i < 0 || i >= 20) return nullptr;
  return stock().objs[i];
}

// The description is copied, so lp may go after the call. The handle carries the object's first
// reference, which DeleteObject() drops.
HPEN WINAPI CreatePenIndirect(const LOGPEN* lp) {
  if (!lp) return nullptr;
  Pen* p = new Pen;
  p->type = OBJ_PEN;
  p->lp = *lp;
  return reinterpret_cast<HPEN>(track(p));
}

HPEN WINAPI CreatePen(int style, int width, COLORREF color) {
  // The pen's width is the x of a POINT; y is not used for drawing.
  LOGPEN lp{static_cast<UINT>(style), {width, 0}, color};
  return CreatePenIndirect(&lp);
}

HBRUSH WINAPI CreateBrushIndirect(const LOGBRUSH* lb) {
  if (!lb) return nullptr;
  Brush* b = new Brush;
  b->type = OBJ_BRUSH;
  b->lb = *lb;
  return reinterpret_cast<HBRUSH>(track(b));
}

HBRUSH WINAPI CreateSolidBrush(COLORREF color) {
  LOGBRUSH lb{BS_SOLID, color, 0};
  return CreateBrushIndirect(&lb);
}

HBRUSH WINAPI CreatePatternBrush(HBITMAP hbm) {
  // A pattern paints with the bitmap's top left colour: the uses here are plain fills.
  COLORREF c = RGB(255, 255, 255);
  // A handle that is not a bitmap is not an error here: the brush stays white.
  Obj* o = objOf(hbm);
  if (o && o->type == OBJ_BITMAP) {
    Surface* s = static_cast<Bitmap*>(o)->s;
    LayerLock g(s->lock);
    dibPull(s);
    cairo_surface_flush(s->img);
    c = fromPixel(*reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(s->img)));
  }
  return CreateSolidBrush(c);
}

HBITMAP WINAPI CreateBitmap(int w, int h, UINT planes, UINT bits, const void* data) {
  if (w <= 0 || h <= 0) return nullptr;
  Bitmap* b = new Bitmap;
  b->type = OBJ_BITMAP;
  // The surface has 32-bit pixels whatever the depth. bpp decides how data is read and what
  // GetObjectA() reports.
  b->bpp = static_cast<int>(planes * bits);
  b->s = newSurface(w, h);
  if (data) {
    uint32_t* px = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(b->s->img));
    int stride = cairo_image_surface_get_stride(b->s->img) / 4;
    const uint8_t* src = static_cast<const uint8_t*>(data);
    // The width in bits is rounded up to 16-bit words: 10 pixels at 1 bit take 2 bytes, and 3
    // pixels at 24 bits (72 bits) take 10.
    int rowBytes = ((w * b->bpp + 15) / 16) * 2;  // rows are word-aligned
    for (int y = 0; y < h; y++) {
      const uint8_t* row = src + y * rowBytes;
      for (int x = 0; x < w; x++) {
        uint32_t v = 0;
        // In 1-bit data the highest bit is the leftmost pixel, and a set bit is white. In 24-bit
        // data blue comes first, which matches the pixel's low byte.
        if (b->bpp == 1) v = (row[x / 8] & (0x80 >> (x % 8))) ? 0xFFFFFF : 0;
        else if (b->bpp == 32) v = reinterpret_cast<const uint32_t*>(row)[x] & 0xFFFFFF;
        else if (b->bpp == 24) v = row[x * 3] | (row[x * 3 + 1] << 8) | (row[x * 3 + 2] << 16);
        px[y * stride + x] = v;
      }
    }
    cairo_surface_mark_dirty(b->s->img);
  }
  return reinterpret_cast<HBITMAP>(track(b));
}

HBITMAP WINAPI CreateCompatibleBitmap(HDC hdc, int w, int h) {
  // The DC is not consulted: the bitmap has 32 bits whatever hdc is, and sizes below 1 become 1.
  HBITMAP b = CreateBitmap(std::max(w, 1), std::max(h, 1), 1, 32, nullptr);
  // A new bitmap's pixels are black, as on Windows.
  if (Obj* o = objOf(b)) {
    Surface* s = static_cast<Bitmap*>(o)->s;
    // No lock is needed, because the handle has not been returned to anyone yet.
    cairo_t* cr = cairo_create(s->img);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
  }
  return b;
}

HRGN WINAPI CreateRectRgn(int x1, int y1, int x2, int y2) {
  Region* r = new Region;
  r->type = OBJ_REGION;
  // The corners may come in any order: (30, 5) and (10, 25) give x 10, y 5, width 20 and height
  // 20.
  cairo_rectangle_int_t b = {std::min(x1, x2), std::min(y1, y2), std::abs(x2 - x1), std::abs(y2 - y1)};
  r->r = cairo_region_create_rectangle(&b);
  return reinterpret_cast<HRGN>(track(r));
}

HRGN WINAPI CreateRectRgnIndirect(const RECT* rc) {
  return rc ? CreateRectRgn(rc->left, rc->top, rc->right, rc->bottom) : nullptr;
}

// The region is replaced inside the object, so the handle stays the same. A DC that selected it
// earlier has its own copy and doesn't notice.
BOOL WINAPI SetRectRgn(HRGN h, int l, int t, int r, int b) {
  Region* rg = regionOf(h);
  if (!rg) return FALSE;
  cairo_region_destroy(rg->r);
  cairo_rectangle_int_t box = {std::min(l, r), std::min(t, b), std::abs(r - l), std::abs(b - t)};
  rg->r = cairo_region_create_rectangle(&box);
  return TRUE;
}

int WINAPI CombineRgn(HRGN dst, HRGN a, HRGN b, int mode) {
  Region* d = regionOf(dst);
  Region* ra = regionOf(a);
  // RGN_COPY takes no second region, so b is neither looked up nor required.
  Region* rb = mode == RGN_COPY ? nullptr : regionOf(b);
  if (!d || !ra || (mode != RGN_COPY && !rb)) return ERROR;
  // The work is done on a copy, so dst may be the same handle as a or b, and an unknown mode
  // leaves it unchanged.
  cairo_region_t* r = cairo_region_copy(ra->r);
  switch (mode) {
    case RGN_AND: cairo_region_intersect(r, rb->r); break;
    case RGN_OR: cairo_region_union(r, rb->r); break;
    case RGN_XOR: cairo_region_xor(r, rb->r); break;
    case RGN_DIFF: cairo_region_subtract(r, rb->r); break;
    case RGN_COPY: break;
    default: cairo_region_destroy(r); return ERROR;
  }
  cairo_region_destroy(d->r);
  d->r = r;
  return regionKind(r);
}

int WINAPI OffsetRgn(HRGN h, int x, int y) {
  Region* r = regionOf(h);
  if (!r) return ERROR;
  cairo_region_translate(r->r, x, y);
  return regionKind(r->r);
}

int WINAPI GetRgnBox(HRGN h, LPRECT rc) {
  Region* r = regionOf(h);
  if (!r || !rc) return ERROR;
  cairo_rectangle_int_t b;
  cairo_region_get_extents(r->r, &b);
  *rc = {b.x, b.y, b.x + b.width, b.y + b.height};
  return regionKind(r->r);
}

BOOL WINAPI PtInRegion(HRGN h, int x, int y) {
  Region* r = regionOf(h);
  return r && cairo_region_contains_point(r->r, x, y);
}

BOOL WINAPI RectInRegion(HRGN h, const RECT* rc) {
  Region* r = regionOf(h);
  if (!r || !rc) return FALSE;
  cairo_rectangle_int_t b = {rc->left, rc->top, rc->right - rc->left, rc->bottom - rc->top};
  // Touching is enough: a rectangle that lies partly inside the region counts as in it.
  return cairo_region_contains_rectangle(r->r, &b) != CAIRO_REGION_OVERLAP_OUT;
}

BOOL WINAPI EqualRgn(HRGN a, HRGN b) {
  Region* ra = regionOf(a);
  Region* rb = regionOf(b);
  return ra && rb && cairo_region_equal(ra->r, rb->r);
}

HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ h) {
  DC* dc = dcOrFail(hdc);
  Obj* o = objOf(h);
  if (!dc || !o) return nullptr;
  Obj* old = nullptr;
  switch (o->type) {
    case OBJ_PEN: old = dc->pen; dc->pen = static_cast<Pen*>(o); break;
    case OBJ_BRUSH: old = dc->brush; dc->brush = static_cast<Brush*>(o); break;
    case OBJ_FONT: old = dc->font; dc->font = static_cast<Font*>(o); break;
    // A region is copied into the clip and not held, so the caller may delete it at once. The
    // result is the kind of region and not a previous handle.
    case OBJ_REGION: {
      int k = SelectClipRgn(hdc, reinterpret_cast<HRGN>(h));
      return reinterpret_cast<HGDIOBJ>(static_cast<intptr_t>(k));
    }
    case OBJ_BITMAP: {
      if (!dc->memory || dc->screen) return nullptr;  // the screen's DC takes no bitmap, as on Windows
      Bitmap* b = static_cast<Bitmap*>(o);
      if (b->selectedIn && b->selectedIn != hdc) return nullptr;
      old = dc->bitmap;
      // The old bitmap's mark is cleared before the new one is set, so selecting the same bitmap
      // again still ends with selectedIn equal to hdc.
      if (dc->bitmap) dc->bitmap->selectedIn = nullptr;
      dc->bitmap = b;
      b->selectedIn = hdc;
      drawInto(dc, b->s);
      break;
    }
    default: return nullptr;
  }
  // The new object is held before the old one is released. Otherwise, reselecting the current
  // object could drop its last reference.
  hold(o);
  // The DC's reference to the old object goes; the caller's handle keeps it alive.
  HGDIOBJ ret = old;
  release(old);
  return ret;
}

BOOL WINAPI DeleteObject(HGDIOBJ h) {
  Obj* o = objOf(h);
  if (!o) return FALSE;
  if (o->stock) return TRUE;
  // A bitmap still in a DC can't be deleted. For a selected pen, brush or font, the release below
  // drops the handle's reference and the DC's own keeps the object alive.
  if (o->type == OBJ_BITMAP && static_cast<Bitmap*>(o)->selectedIn) return FALSE;
  release(o);
  return TRUE;
}

DWORD WINAPI GetObjectType(HGDIOBJ h) {
  // DCs are kept in a set of their own, so they are tried before the ordinary objects.
  if (DC* dc = dcOf(reinterpret_cast<HDC>(h))) return dc->memory ? OBJ_MEMDC : OBJ_DC;
  Obj* o = objOf(h);
  return o ? o->type : 0;
}

int WINAPI GetObjectA(HANDLE h, int c, LPVOID pv) {
  Obj* o = objOf(h);
  if (!o) return 0;
  auto put = [&](const void* src, int size) {
    // With no buffer the full size is returned, so callers can ask how much room they need.
    // Otherwise at most c bytes are copied and that count is returned.
    if (!pv) return size;
    int n = std::min(c, size);
    memcpy(pv, src, n);
    return n;
  };
  switch (o->type) {
    case OBJ_PEN: return put(&static_cast<Pen*>(o)->lp, sizeof(LOGPEN));
    case OBJ_BRUSH: return put(&static_cast<Brush*>(o)->lb, sizeof(LOGBRUSH));
    case OBJ_FONT: return put(&static_cast<Font*>(o)->lf, sizeof(LOGFONTA));
    case OBJ_BITMAP: {
      Bitmap* b = static_cast<Bitmap*>(o);
      if (b->s->dib) return dibGetObject(b->s, c, pv);
      // The row size follows the bitmap's nominal depth, by the same word rounding as in
      // CreateBitmap(), and not the 32-bit surface. The bits pointer is null because the pixels
      // are not exposed.
      BITMAP bm{0, b->s->w, b->s->h, ((b->s->w * b->bpp + 15) / 16) * 2, 1, static_cast<WORD>(b->bpp), nullptr};
      return put(&bm, sizeof bm);
    }
    default: return 0;
  }
}

HGDIOBJ WINAPI GetCurrentObject(HDC hdc, UINT type) {
  DC* dc = dcOrFail(hdc);
  if (!dc) return nullptr;
  switch (type) {
    case OBJ_PEN: return dc->pen;
    case OBJ_BRUSH: return dc->brush;
    case OBJ_FONT: return currentFont(dc);
    case OBJ_BITMAP: return dc->bitmap;
    default: return nullptr;
  }
}

// hdc is not used, so null is fine. Until a bitmap is selected, the visible region is the single
// pixel of the default one.
HDC WINAPI CreateCompatibleDC(HDC hdc) {
  DC* dc = new DC;
  dc->memory = true;
  Bitmap* b = stock().defaultBitmap;
  dc->bitmap = b;
  dc->s = b->s;
  // drawInto() and freeDC() drop a surface reference for the DC, so it needs one of its own here.
  dc->s->ref();
  cairo_rectangle_int_t box = {0, 0, 1, 1};
  dc->vis = cairo_region_create_rectangle(&box);
  initDC(dc);
  return reinterpret_cast<HDC>(dc);
}

}  // extern "C"

namespace {
std::mutex gScreenLock;
Surface* gScreen = nullptr;  // the screen's pixels, while the screen has this size
}  // namespace

// Builds a memory DC and points it at a surface shared by all screen DCs, so what one draws the
// next one sees, until the size changes.
HDC w32::gdi::newScreenDC(int w, int h) {
  w = std::max(w, 1);
  h = std::max(h, 1);
  HDC hdc = CreateCompatibleDC(nullptr);
  DC* dc = dcOf(hdc);
  if (!dc) return nullptr;
  LayerLock g(gScreenLock);
  if (gScreen && (gScreen->w != w || gScreen->h != h)) {
    gScreen->unref();  // the DCs still over it keep it until they go
    gScreen = nullptr;
  }
  // gScreen keeps this first reference and drawInto() adds another for the DC, so the picture
  // outlives the last screen DC.
  if (!gScreen) gScreen = newSurface(w, h);
  drawInto(dc, gScreen);
  // This makes SelectObject() refuse bitmaps, which would otherwise detach the DC from the
  // screen's surface.
  dc->screen = true;
  return hdc;
}

// Stock objects are tracked too and enter the count once stock() has run, so a leak shows as a
// difference between two calls and not as a value above zero.
int w32GdiObjectCount(void) {
  size_t n;
  {
    LayerLock g(gObjLock);
    n = liveObjects().size();
  }
  LayerLock g(gDcLock);
  return static_cast<int>(n + liveDCs().size());
}

extern "C" {

BOOL WINAPI DeleteDC(HDC hdc) {
  DC* dc = dcOrFail(hdc);
  if (!dc) return FALSE;
  if (!dc->memory) return ReleaseDC(dc->hwnd, hdc) != 0;  // a window DC goes back through ReleaseDC
  freeDC(dc);
  return TRUE;
}

int WINAPI SaveDC(HDC hdc) {
  DC* dc = dcOrFail(hdc);
  if (!dc) return 0;
  auto* s = new DC::Saved{dc->pen, dc->brush, dc->font, dc->text, dc->bk, dc->bkMode, dc->rop2, dc->align,
                          dc->cur, dc->vp, dc->clip ? cairo_region_copy(dc->clip) : nullptr};
  // The saved level needs its own references, as the DC gives up its own when other objects are
  // selected.
  hold(s->pen);
  hold(s->brush);
  hold(s->font);
  dc->saved.push_back(s);
  // The result is the new depth, starting at 1, and can be passed to RestoreDC() to come back to
  // this level.
  return static_cast<int>(dc->saved.size());
}

BOOL WINAPI RestoreDC(HDC hdc, int n) {
  DC* dc = dcOrFail(hdc);
  if (!dc) return FALSE;
  int size = static_cast<int>(dc->saved.size());
  // A negative n counts from the newest level: with three saved, -1 means 3 and -2 means 2. A
  // positive n names the level itself, and 0 falls out of range and fails.
  int target = n < 0 ? size + n + 1 : n;
  if (target < 1 || target > size) return FALSE;
  auto drop = [](DC::Saved* s) {
    release(s->pen);
    release(s->brush);
    release(s->font);
    if (s->clip) cairo_region_destroy(s->clip);
    delete s;
  };
  // Levels above the target are thrown away without being applied.
  while (static_cast<int>(dc->saved.size()) > target) {
    drop(dc->saved.back());
    dc->saved.pop_back();
  }
  DC::Saved* s = dc->saved.back();
  dc->saved.pop_back();
  // The DC's current references are dropped, and those of the saved level move over with its
  // pointers, so no hold() is needed and deleting s releases nothing.
  release(dc->pen);
  release(dc->brush);
  release(dc->font);
  dc->pen = s->pen;
  dc->brush = s->brush;
  dc->font = s->font;
  dc->text = s->text;
  dc->bk = s->bk;
  dc->bkMode = s->bkMode;
  dc->rop2 = s->rop2;
  dc->align = s->align;
  dc->cur = s->cur;
  dc->vp = s->vp;
  if (dc->clip) cairo_region_destroy(dc->clip);
  dc->clip = s->clip;
  delete s;
  return TRUE;
}

int WINAPI GetDeviceCaps(HDC hdc, int index) {
  // The answers are the same for all DCs, and hdc is not checked.
  switch (index) {
    case HORZRES: return GetSystemMetrics(SM_CXSCREEN);
    case VERTRES: return GetSystemMetrics(SM_CYSCREEN);
    case BITSPIXEL: return 32;
    case PLANES: return 1;
    case NUMCOLORS: return -1;
    case LOGPIXELSX:
    case LOGPIXELSY: return 96;
    case RASTERCAPS: return RC_BITBLT;
    default: return 0;
  }
}

// Makes a setter that returns the previous value, or 0 with the last error set for a bad handle.
// The new value is stored unchecked.
#define DC_SETTER(name, type, field)         \
  type WINAPI name(HDC hdc, type v) {        \
    DC* dc = dcOrFail(hdc);                  \
    if (!dc) return 0;                       \
    type old = static_cast<type>(dc->field); \
    dc->field = v;                           \
    return old;                              \
  }
DC_SETTER(SetTextColor, COLORREF, text)
DC_SETTER(SetBkColor, COLORREF, bk)
DC_SETTER(SetBkMode, int, bkMode)
DC_SETTER(SetROP2, int, rop2)
DC_SETTER(SetTextAlign, UINT, align)
DC_SETTER(SetDCBrushColor, COLORREF, dcBrush)
DC_SETTER(SetDCPenColor, COLORREF, dcPen)
#undef DC_SETTER

COLORREF WINAPI GetTextColor(HDC hdc) { DC* dc = dcOf(hdc); return dc ? dc->text : CLR_INVALID; }
// The getters use dcOf(), so a bad handle gives the failure value without touching the last error.
COLORREF WINAPI GetBkColor(HDC hdc) { DC* dc = dcOf(hdc); return dc ? dc->bk : CLR_INVALID; }
int WINAPI GetBkMode(HDC hdc) { DC* dc = dcOf(hdc); return dc ? dc->bkMode : 0; }
UINT WINAPI GetTextAlign(HDC hdc) { DC* dc = dcOf(hdc); return dc ? dc->align : 0; }

BOOL WINAPI SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT old) {
  DC* dc = dcOrFail(hdc);
  if (!dc) return FALSE;
  if (old) *old = dc->vp;
  // Later drawing moves by this offset, but an existing clip region stays put because it is stored
  // without the viewport origin.
  dc->vp = {x, y};
  return TRUE;
}
BOOL WINAPI GetViewportOrgEx(HDC hdc, LPPOINT p) {
  DC* dc = dcOrFail(hdc);
  if (!dc || !p) return FALSE;
  *p = dc->vp;
  return TRUE;
}
BOOL WINAPI OffsetViewportOrgEx(HDC hdc, int x, int y, LPPOINT old) {
  DC* dc = dcOrFail(hdc);
  if (!dc) return FALSE;
  if (old) *old = dc->vp;
  dc->vp.x += x;
  dc->vp.y += y;
  return TRUE;
}

BOOL WINAPI MoveToEx(HDC hdc, int x, int y, LPPOINT old) {
  DC* dc = dcOrFail(hdc);
  if (!dc) return FALSE;
  if (old) *old = dc->cur;
  dc->cur = {x, y};
  return TRUE;
}

BOOL WINAPI LineTo(HDC hdc, int x, int y) {
  DC* dc = dcOrFail(hdc);
  if (!dc) return FALSE;
  POINT from = dc->cur;
  // The current position moves even when the pen draws nothing, so a chain of LineTo() calls keeps
  // its shape if the pen changes midway.
  dc->cur = {x, y};
  if (!dc->pen || dc->pen->lp.lopnStyle == PS_NULL) return TRUE;
  withCairo(dc, [&](cairo_t* cr) {
    // The end point is not drawn.  Solid lines along an axis (the usual case) are filled pixels.
    int x0 = sx(dc, from.x), y0 = sy(dc, from.y), x1 = sx(dc, x), y1 = sy(dc, y);
    int wdt = std::max<int>(1, dc->pen->lp.lopnWidth.x);
    if ((y0 == y1 || x0 == x1) && dc->pen->lp.lopnStyle == PS_SOLID && dc->rop2 == R2_COPYPEN) {
      setColor(cr, penColor(dc));
      // Centres the thickness on the line: a width of 3 covers one pixel on each side, and an even
      // width puts the extra pixel before it.
      int off = wdt / 2;
      // The starting pixel is drawn and the end is not, in either direction. From 4 to 10 fills
      // columns 4 to 9; from 10 to 4 the start shifts by one and fills 5 to 10.
      if (y0 == y1) cairo_rectangle(cr, std::min(x0, x1) + (x1 < x0 ? 1 : 0), y0 - off, std::abs(x1 - x0), wdt);
      else cairo_rectangle(cr, x0 - off, std::min(y0, y1) + (y1 < y0 ? 1 : 0), wdt, std::abs(y1 - y0));
      cairo_fill(cr);
      return;
    }
    // Half a pixel is added to run the path through pixel centres.
    cairo_move_to(cr, x0 + 0.5, y0 + 0.5);
    cairo_line_to(cr, x1 + 0.5, y1 + 0.5);
    strokeWithPen(dc, cr);
  });
  return TRUE;
}

BOOL WINAPI Polyline(HDC hdc, const POINT* pts, int n) {
  if (!pts || n < 2) return FALSE;
  // LineTo() moves the current position, which Polyline() must leave as it was, so it is saved
  // here and put back at the end.
  POINT keep;
  if (!MoveToEx(hdc, pts[0].x, pts[0].y, &keep)) return FALSE;
  for (int i = 1; i < n; i++) LineTo(hdc, pts[i].x, pts[i].y);
  MoveToEx(hdc, keep.x, keep.y, nullptr);
  return TRUE;
}

BOOL WINAPI Rectangle(HDC hdc, int l, int t, int r, int b) { return shape(hdc, l, t, r, b, false); }
BOOL WINAPI Ellipse(HDC hdc, int l, int t, int r, int b) { return shape(hdc, l, t, r, b, true); }

BOOL WINAPI Polygon(HDC hdc, const POINT* pts, int n) {
  DC* dc = dcOrFail(hdc);
  if (!dc || !pts || n < 2) return FALSE;
  withCairo(dc, [&](cairo_t* cr) {
    // A lambda, because filling consumes the path and it has to be built again for the outline.
    auto path = [&] {
      cairo_move_to(cr, sx(dc, pts[0].x) + 0.5, sy(dc, pts[0].y) + 0.5);
      for (int i = 1; i < n; i++) cairo_line_to(cr, sx(dc, pts[i].x) + 0.5, sy(dc, pts[i].y) + 0.5);
      cairo_close_path(cr);
    };
    bool noFill;
    COLORREF fill = brushFill(dc, &noFill);
    if (!noFill) {
      setColor(cr, fill);
      path();
      cairo_fill(cr);
    }
    path();
    strokeWithPen(dc, cr);
  });
  return TRUE;
}

COLORREF WINAPI SetPixel(HDC hdc, int x, int y, COLORREF c) {
  DC* dc = dcOrFail(hdc);
  if (!dc) return CLR_INVALID;
  int px = sx(dc, x), py = sy(dc, y);
  cairo_region_t* clip = effectiveClip(dc);
  // The clip alone is not enough, since it may reach past the surface and the write below goes
  // straight to memory.
  bool inside = cairo_region_contains_point(clip, px, py) && px >= 0 && py >= 0 && px < dc->s->w && py < dc->s->h;
  cairo_region_destroy(clip);
  if (!inside) return CLR_INVALID;
  LayerLock g(dc->s->lock);
  dibPull(dc->s);
  cairo_surface_flush(dc->s->img);
  uint32_t* p = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(dc->s->img));
  p[py * (cairo_image_surface_get_stride(dc->s->img) / 4) + px] = toPixel(c);
  cairo_surface_mark_dirty(dc->s->img);
  dibPush(dc->s);
  dc->s->touched();
  return c;
}

COLORREF WINAPI GetPixel(HDC hdc, int x, int y) {
  DC* dc = dcOrFail(hdc);
  if (!dc) return CLR_INVALID;
  int px = sx(dc, x), py = sy(dc, y);
  if (px < 0 || py < 0 || px >= dc->s->w || py >= dc->s->h) return CLR_INVALID;
  // Reading needs dibPull to see current pixels, but nothing changes, so there is no dibPush or
  // touched() here.
  LayerLock g(dc->s->lock);
  dibPull(dc->s);
  cairo_surface_flush(dc->s->img);
  const uint32_t* p = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(dc->s->img));
  return fromPixel(p[py * (cairo_image_surface_get_stride(dc->s->img) / 4) + px]);
}

BOOL WINAPI PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop) {
  DC* dc = dcOrFail(hdc);
  if (!dc) return FALSE;
  // A negative size extends to the left or upwards: x = 20 with w = -5 becomes x = 15 with w = 5.
  if (w < 0) { x += w; w = -w; }
  if (h < 0) { y += h; h = -h; }
  // No source is passed, so operations that read one fail in rasterOp().
  return rasterOp(dc, sx(dc, x), sy(dc, y), w, h, nullptr, 0, 0, rop);
}

BOOL WINAPI BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, DWORD rop) {
  DC* dc = dcOrFail(hdc);
  if (!dc) return FALSE;
  // A bad source handle becomes null and makes the call fail only if the operation reads a source.
  DC* src = hdcSrc ? dcOf(hdcSrc) : nullptr;
  return rasterOp(dc, sx(dc, x), sy(dc, y), cx, cy, src, src ? sx(src, x1) : 0, src ? sy(src, y1) : 0, rop);
}

BOOL WINAPI StretchBlt(HDC hdc, int x, int y, int w, int h, HDC hdcSrc, int xs, int ys, int ws, int hs, DWORD rop) {
  if (w == ws && h == hs) return BitBlt(hdc, x, y, w, h, hdcSrc, xs, ys, rop);
  DC* src = dcOf(hdcSrc);
  if (!src || ws == 0 || hs == 0) return FALSE;
  // A scaled copy of the source, then the raster operation.
  HDC tmp = CreateCompatibleDC(hdc);
  HBITMAP bm = CreateCompatibleBitmap(hdc, std::abs(w), std::abs(h));
  HGDIOBJ old = SelectObject(tmp, bm);
  DC* t = dcOf(tmp);
  {
    LayerLock g(src->s->lock);
    dibPull(src->s);
    cairo_t* cr = cairo_create(t->s->img);
    // The scale maps source pixels to target pixels: 100 source columns onto 200 gives 2. The
    // source offset on the next line is in unscaled units, which places (xs, ys) at the corner of
    // the temporary bitmap.
    cairo_scale(cr, static_cast<double>(w) / ws, static_cast<double>(h) / hs);
    cairo_set_source_surface(cr, src->s->img, -sx(src, xs), -sy(src, ys));
    // Nearest repeats or drops whole pixels, so no colours appear that the source doesn't have.
    // The filter belongs to the source pattern and must be set after it.
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_paint(cr);
    cairo_destroy(cr);
  }
  // The source's lock has ended by now, which matters because BitBlt() locks the destination and
  // that may be the same surface.
  BOOL ok = BitBlt(hdc, x, y, std::abs(w), std::abs(h), tmp, 0, 0, rop);
  SelectObject(tmp, old);
  DeleteObject(bm);
  DeleteDC(tmp);
  return ok;
}

BOOL WINAPI FillRgn(HDC hdc, HRGN h, HBRUSH hbr) {
  Region* r = regionOf(h);
  COLORREF c;
  if (!r || !dcOf(hdc)) return FALSE;
  // A null brush succeeds without drawing.
  if (!brushColor(hbr, &c)) return TRUE;
  int n = cairo_region_num_rectangles(r->r);
  for (int i = 0; i < n; i++) {
    cairo_rectangle_int_t b;
    cairo_region_get_rectangle(r->r, i, &b);
    // The region is taken as logical coordinates, since fillRectColor() adds the viewport and DC
    // origins to each rectangle.
    fillRectColor(hdc, RECT{b.x, b.y, b.x + b.width, b.y + b.height}, c);
  }
  return TRUE;
}

int WINAPI ExtSelectClipRgn(HDC hdc, HRGN h, int mode) {
  DC* dc = dcOrFail(hdc);
  if (!dc) return ERROR;
  Region* r = regionOf(h);
  if (!r) {
    // Without a region, RGN_COPY removes the clip altogether; the other modes have nothing to
    // combine with and fail.
    if (mode != RGN_COPY) return ERROR;
    if (dc->clip) cairo_region_destroy(dc->clip);
    dc->clip = nullptr;
    return SIMPLEREGION;
  }
  cairo_region_t* cur = dc->clip;
  if (!cur) {
    // Combining needs a region to start from. This one spans -32768 up to 32767 on both axes, so
    // RGN_DIFF with a small rectangle leaves everything but that rectangle.
    cairo_rectangle_int_t all = {-32768, -32768, 65535, 65535};  // no clip region yet: everything
    cur = cairo_region_create_rectangle(&all);
  }
  switch (mode) {
    // The DC keeps a copy of its own, so changing or deleting the caller's region later doesn't
    // affect the clip.
    case RGN_COPY: cairo_region_destroy(cur); cur = cairo_region_copy(r->r); break;
    case RGN_AND: cairo_region_intersect(cur, r->r); break;
    case RGN_OR: cairo_region_union(cur, r->r); break;
    case RGN_XOR: cairo_region_xor(cur, r->r); break;
    case RGN_DIFF: cairo_region_subtract(cur, r->r); break;
    default: break;
  }
  dc->clip = cur;
  // The kind describes the clip region by itself, without the visible region.
  return regionKind(cur);
}

int WINAPI SelectClipRgn(HDC hdc, HRGN h) { return ExtSelectClipRgn(hdc, h, RGN_COPY); }

static int clipRect(HDC hdc, int l, int t, int r, int b, int mode) {
  DC* dc = dcOf(hdc);
  if (!dc) return ERROR;
  // The rectangle comes in logical coordinates and the clip is stored relative to the DC's origin,
  // so just the viewport origin is added: l = 5 with vp.x = 10 gives 15.
  HRGN rg = CreateRectRgn(l + dc->vp.x, t + dc->vp.y, r + dc->vp.x, b + dc->vp.y);
  int k = ExtSelectClipRgn(hdc, rg, mode);
  DeleteObject(rg);
  return k;
}
int WINAPI IntersectClipRect(HDC hdc, int l, int t, int r, int b) { return clipRect(hdc, l, t, r, b, RGN_AND); }
int WINAPI ExcludeClipRect(HDC hdc, int l, int t, int r, int b) { return clipRect(hdc, l, t, r, b, RGN_DIFF); }

int WINAPI GetClipBox(HDC hdc, LPRECT rc) {
  DC* dc = dcOrFail(hdc);
  if (!dc || !rc) return ERROR;
  cairo_region_t* r = effectiveClip(dc);
  cairo_rectangle_int_t b;
  cairo_region_get_extents(r, &b);
  int k = regionKind(r);
  cairo_region_destroy(r);
  // Undoes sx() and sy(): with an origin of 100 and a viewport of 10, surface column 115 is
  // reported as 5.
  int ox = dc->origin.x + dc->vp.x, oy = dc->origin.y + dc->vp.y;
  *rc = {b.x - ox, b.y - oy, b.x + b.width - ox, b.y + b.height - oy};
  return k;
}

// Returns 1 when a clip was copied into h, 0 when the DC has none and h is left as it was, and -1
// for a bad handle. The coordinates don't include the viewport origin.
int WINAPI GetClipRgn(HDC hdc, HRGN h) {
  DC* dc = dcOf(hdc);
  Region* r = regionOf(h);
  if (!dc || !r) return -1;
  if (!dc->clip) return 0;
  cairo_region_destroy(r->r);
  r->r = cairo_region_copy(dc->clip);
  return 1;
}

// The drawing calls write their pixels before they return, so there is no batch to flush.
BOOL WINAPI GdiFlush(void) { return TRUE; }

}  // extern "C"
