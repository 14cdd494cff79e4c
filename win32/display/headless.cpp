// The headless display: a virtual 1024 x 768 screen that nobody sees.  Windows keep their pixels
// in their surfaces; captures read them (the caret drawn over them as the screen would show it).
// It is the display when DISPLAY is not set.
#include "user_internal.h"
#include "gdi_internal.h"

#include <w32/testhooks.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

using namespace w32;
using namespace w32::ui;

namespace {

// Copies a window's pixels (window or client area) out of its top-level surface, with the caret
// inverted where it shows.
bool capture(HWND h, bool client, std::vector<uint32_t>* out, int* cx, int* cy) {
  HWND caretWnd;
  RECT caret;
  BOOL shown;
  // The caret is read before the lock is taken, so its window may be gone by the time it is drawn.
  // That is why its handle is looked up again below.
  w32GetCaret(&caretWnd, &caret, &shown);
  LayerLock g(userLock());
  Wnd* w = find(h);
  if (!w) return false;
  Wnd* top = topLevelOf(w);
  // The window's place inside its top-level window's surface, since a child has no pixels of its
  // own here.
  POINT o = surfaceOffset(w, client);
  int width = client ? w->cr.right - w->cr.left : w->wr.right - w->wr.left;
  int height = client ? w->cr.bottom - w->cr.top : w->wr.bottom - w->wr.top;
  *cx = width;
  *cy = height;
  // Without a buffer only the size is wanted.
  if (!out) return true;
  // White stays wherever the window reaches outside the surface.
  out->assign(static_cast<size_t>(width) * height, 0xFFFFFF);
  gdi::Surface* s = top->surface;
  LayerLock sg(s->lock);
  cairo_surface_flush(s->img);
  const uint32_t* px = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(s->img));
  // Cairo counts the stride in bytes, while px steps by 4-byte pixels: 4096 becomes 1024.
  int stride = cairo_image_surface_get_stride(s->img) / 4;
  for (int y = 0; y < height; y++)
    for (int x = 0; x < width; x++) {
      int sx = x + o.x, sy = y + o.y;
      if (sx >= 0 && sy >= 0 && sx < s->w && sy < s->h) (*out)[y * width + x] = px[sy * stride + sx] & 0xFFFFFF;
    }
  if (shown && caretWnd) {
    Wnd* cw = find(caretWnd);
    // A caret in another top-level window is on another surface.
    if (cw && topLevelOf(cw) == top) {
      POINT co = surfaceOffset(cw, true);
      for (int y = caret.top; y < caret.bottom; y++)
        for (int x = caret.left; x < caret.right; x++) {
          // From the caret window's client area to the surface (co), then to the captured area
          // (o): x 5 with co.x 14 and o.x 4 gives 15.
          int tx = x + co.x - o.x, ty = y + co.y - o.y;
          if (tx >= 0 && ty >= 0 && tx < width && ty < height) (*out)[ty * width + tx] ^= 0xFFFFFF;
        }
    }
  }
  return true;
}

bool writePng(const std::vector<uint32_t>& px, int w, int h, LPCSTR path) {
  // An empty window still gives a 1 x 1 picture; the loops then copy nothing.
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, std::max(w, 1), std::max(h, 1));
  cairo_surface_flush(s);
  uint32_t* d = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(s));
  int stride = cairo_image_surface_get_stride(s) / 4;
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) d[y * stride + x] = px[y * w + x];
  // Cairo must be told of pixels written behind its back before it reads them.
  cairo_surface_mark_dirty(s);
  bool ok = cairo_surface_write_to_png(s, path) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(s);
  return ok;
}

void dump(Wnd* w, int depth, std::string& out) {
  char line[512];
  POINT o = windowOrigin(w);
  snprintf(line, sizeof line, "%*s%p \"%s\" class=%s rect=(%ld,%ld)-(%ld,%ld) client=%ldx%ld style=%08lx ex=%08lx%s%s tid=%lu\n",
           depth * 2, "", static_cast<void*>(w->h), w->text.c_str(), w->cls->name.c_str(), o.x, o.y,
           o.x + w->wr.right - w->wr.left, o.y + w->wr.bottom - w->wr.top, w->cr.right - w->cr.left,
           w->cr.bottom - w->cr.top, w->style, w->exStyle, (w->style & WS_VISIBLE) ? " visible" : " hidden",
           (w->style & WS_DISABLED) ? " disabled" : "", w->tid);
  out += line;
  for (Wnd* c : w->children) dump(c, depth + 1, out);
}

}  // namespace

extern "C" {

BOOL w32CaptureWindow(HWND h, BOOL client, DWORD* pixels, int* cx, int* cy) {
  if (!cx || !cy) return FALSE;
  if (!pixels) return capture(h, client, nullptr, cx, cy);
  // The caller's room must be saved first, because capture overwrites both with the window's size.
  int haveW = *cx, haveH = *cy;
  std::vector<uint32_t> px;
  if (!capture(h, client, &px, cx, cy)) return FALSE;
  // Too small a buffer is left untouched, but cx and cy now tell the size needed.
  if (*cx > haveW || *cy > haveH) return FALSE;
  // Rows are packed at the returned width, not the caller's: in a buffer 100 wide, an 80-wide
  // window's second row starts at index 80.
  for (size_t i = 0; i < px.size(); i++) pixels[i] = px[i];
  return TRUE;
}

BOOL w32CaptureWindowPng(HWND h, BOOL client, LPCSTR path) {
  std::vector<uint32_t> px;
  int w, ht;
  return capture(h, client, &px, &w, &ht) && writePng(px, w, ht, path);
}

BOOL w32CaptureScreenPng(LPCSTR path) {
  int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
  std::vector<uint32_t> screen(static_cast<size_t>(sw) * sh, GetSysColor(COLOR_BACKGROUND));
  // A COLORREF keeps red in its low byte, the captures keep blue there: 0x804000 becomes 0x004080.
  for (uint32_t& p : screen) p = ((p & 0xFF) << 16) | (p & 0xFF00) | ((p >> 16) & 0xFF);
  std::vector<HWND> tops;
  {
    LayerLock g(userLock());
    for (Wnd* t : topLevels())
      if (t->style & WS_VISIBLE) tops.push_back(t->h);
  }
  // The topmost window comes first in the list, so painting backwards lets higher windows cover
  // lower ones.
  for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
    std::vector<uint32_t> px;
    int w, h;
    // A window destroyed since the list was made is skipped.
    if (!capture(*it, FALSE, &px, &w, &h)) continue;
    RECT r;
    GetWindowRect(*it, &r);
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++) {
        int X = x + r.left, Y = y + r.top;
        if (X >= 0 && Y >= 0 && X < sw && Y < sh) screen[Y * sw + X] = px[y * w + x];
      }
  }
  return writePng(screen, sw, sh, path);
}

BOOL w32WaitThreadIdle(DWORD tid, DWORD ms) {
  DWORD start = GetTickCount();
  for (;;) {
    {
      LayerLock g(userLock());
      Queue* q = queueOfThread(tid);
      // A thread without a queue counts as idle.
      if (!q) return TRUE;
      q->refresh();
      unsigned want = q->wantMask.load();
      // Idle means waiting for messages, with none of these pending and no timer due within 5 ms.
      if (want && !(q->bits.load() & (QS_ALLINPUT | QS_ALLPOSTMESSAGE)) && nextTimer(tid) > Clock::now() + std::chrono::milliseconds(5))
        return TRUE;
    }
    // Unsigned subtraction survives the tick count's wrap: from 0xFFFFFFF0 to 0x10 is 32 ms.
    if (GetTickCount() - start > ms) return FALSE;
    Sleep(1);
  }
}

int w32DumpWindows(LPSTR buf, int n) {
  std::string out;
  {
    LayerLock g(userLock());
    for (Wnd* t : topLevels()) dump(t, 0, out);
  }
  if (buf && n > 0) {
    size_t k = std::min(out.size(), static_cast<size_t>(n - 1));
    memcpy(buf, out.data(), k);
    buf[k] = 0;
  }
  // The full length, even when cut: 300 characters with n 100 copies 99 and returns 300.
  return static_cast<int>(out.size());
}

}  // extern "C"
