// What GDI shares inside the layer: surfaces, device contexts and the drawing objects.
//
// Every window and bitmap draws into a 32-bit cairo image surface (x8r8g8b8).  A top-level window
// owns one surface; its children draw into it at an offset, clipped to what of them can be seen.
// Each drawing call holds the surface's lock (as a LayerLock) for the call only, so any thread may
// draw into any window.
#pragma once
#include "object.h"

#include <cairo.h>
#include <atomic>
#include <mutex>
#include <vector>

namespace w32::gdi {

struct Surface {
  cairo_surface_t* img = nullptr;
  int w = 0, h = 0;
  std::mutex lock;
  std::atomic<int> refs{1};
  std::atomic<unsigned> serial{0};  // moves on with every change of the pixels (the display looks)
  // A paint in progress shows on the screen only once it is done.  Under lock: the BeginPaint
  // spans open on the surface's windows; the display found the surface in the middle of one and
  // wants a frame; the frame, the pixels as the last span left them (frameSerial: the serial
  // then), copied by the EndPaint that closed the last span while a frame was wanted.
  int painting = 0;
  bool frameWanted = false;
  std::vector<unsigned char> frame;
  int frameW = 0, frameH = 0, frameStride = 0;
  unsigned frameSerial = 0;
  struct Dib* dib = nullptr;  // a DIB section's pixels (dib.cpp); NULL for any other surface
  void ref() { refs.fetch_add(1); }
  void unref();
  void touched() { serial.fetch_add(1, std::memory_order_relaxed); }
  // Opens and closes a BeginPaint span (the caller holds no lock).
  void paintBegins();
  void paintEnds();
};
// A new surface filled with white.
Surface* newSurface(int w, int h);
// Gives s a new size, keeping what fits of its pixels.
void resizeSurface(Surface* s, int w, int h);

enum : uint32_t { kObjMagic = 0x4F494447, kDcMagic = 0x43444447 };

struct Obj {
  uint32_t magic = kObjMagic;
  int type = 0;  // OBJ_*
  bool stock = false;
  std::atomic<int> refs{1};
  virtual ~Obj() = default;
};

struct FontData;
struct Pen : Obj { LOGPEN lp{}; };
struct Brush : Obj { LOGBRUSH lb{}; };
struct Font : Obj { LOGFONTA lf{}; FontData* data = nullptr; };
struct Bitmap : Obj { Surface* s = nullptr; int bpp = 32; HDC selectedIn = nullptr; };
struct Region : Obj { cairo_region_t* r = nullptr; };

struct DC {
  uint32_t magic = kDcMagic;
  bool memory = false;
  HWND hwnd = nullptr;
  Surface* s = nullptr;           // a reference
  POINT origin{};                 // where the DC's (0,0) lies in the surface
  cairo_region_t* vis = nullptr;  // surface coordinates: where the DC may draw at all
  cairo_region_t* clip = nullptr; // DC coordinates: the selected clip region (NULL: none)
  Pen* pen = nullptr;
  Brush* brush = nullptr;
  Font* font = nullptr;
  Bitmap* bitmap = nullptr;
  bool screen = false;  // the screen's DC: it draws into the screen's pixels, takes no bitmap
  COLORREF text = 0, bk = 0xFFFFFF, dcBrush = 0xFFFFFF, dcPen = 0;
  int bkMode = OPAQUE, rop2 = R2_COPYPEN;
  UINT align = 0;
  POINT cur{}, vp{};
  struct Saved;
  std::vector<Saved*> saved;
};

// A DC over a window's pixels: origin in the surface, vis (taken over) the visible area.
HDC newWindowDC(HWND hwnd, Surface* s, POINT origin, cairo_region_t* vis);
void deleteWindowDC(HDC hdc);
// The screen's DC (GetDC(NULL)): a memory DC over the screen's pixels, w x h, which every such DC
// shares, as they share the screen on Windows.
HDC newScreenDC(int w, int h);
DC* dcOf(HDC h);  // NULL when h is not a DC
// The region a DC may draw into, in surface coordinates (a new region the caller destroys).
cairo_region_t* effectiveClip(DC* dc);
Region* regionOf(HRGN h);
Obj* trackFont(Font* f);

// The colour a brush paints with (system colour brushes included); false for a null brush.
bool brushColor(HBRUSH h, COLORREF* c);
// Fills a rectangle (logical coordinates) with a colour, clipped, as FillRect does.
void fillRectColor(HDC hdc, const RECT& r, COLORREF c);
HBRUSH sysColorBrush(int index);

// Fonts: metrics, widths and drawing of code page 1252 text.
FontData* fontData(Font* f);
const TEXTMETRICA& fontMetrics(FontData* d);
int charAdvance(FontData* d, unsigned char c);
Font* currentFont(DC* dc);

// ---- DIB sections (dib.cpp) -----------------------------------------------------------------
// A DIB section's pixels are memory of the caller's, in the DIB's own format.  At 32 bits a pixel
// (BI_RGB, or BI_BITFIELDS with the usual masks) the surface is made over that memory, rows bottom
// up through a negative stride.  At other depths the surface is a copy: every GDI call that reads
// it brings it up to the memory first (dibPull), and every call that changes it writes it back
// (dibPush).  Both run under the surface's lock, and do nothing for a surface that is no DIB.
void dibSync(Surface* s, bool toMemory);
inline void dibPull(Surface* s) { if (s->dib) dibSync(s, false); }
inline void dibPush(Surface* s) { if (s->dib) dibSync(s, true); }
// The surface is going: its DIB memory goes after it.
void dibFree(Surface* s);
// GetObject of a DIB section's bitmap: BITMAP (bmBits set) or, with room for it, DIBSECTION.
int dibGetObject(Surface* s, int c, void* pv);
// A bitmap's pixels, rows top down, as 0xAARRGGBB words; *alpha true when the alpha bytes are
// the bitmap's own (a 32-bit DIB section), else they are 0.  False when h is no bitmap.
bool bitmapArgb(HBITMAP h, int* w, int* ht, std::vector<uint32_t>* out, bool* alpha);

}  // namespace w32::gdi
