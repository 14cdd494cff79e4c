// Painting: update regions, BeginPaint/EndPaint, window DCs, and the window-side drawing helpers
// (FillRect, DrawText, DrawEdge, DrawFrameControl); system colours and metrics (classic look,
// 96 DPI); rectangle helpers.
#include "user_internal.h"
#include "gdi_internal.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace w32::ui {

// Looks up a system colour by its COLOR_* index. An index outside 0 to 30 gives 0, which is black,
// so a caller cannot tell a bad index from an entry that really is black.
COLORREF sysColor(int i) {
  // The position in the table is the COLOR_* value, so entries must not be reordered: k[5] is
  // COLOR_WINDOW (white) and k[15] is COLOR_BTNFACE (212, 208, 200).
  static const COLORREF k[31] = {
      RGB(212, 208, 200), RGB(58, 110, 165),  RGB(10, 36, 106),   RGB(128, 128, 128), RGB(212, 208, 200),
      RGB(255, 255, 255), RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(255, 255, 255),
      RGB(212, 208, 200), RGB(212, 208, 200), RGB(128, 128, 128), RGB(10, 36, 106),   RGB(255, 255, 255),
      RGB(212, 208, 200), RGB(128, 128, 128), RGB(128, 128, 128), RGB(0, 0, 0),       RGB(212, 208, 200),
      RGB(255, 255, 255), RGB(64, 64, 64),    RGB(212, 208, 200), RGB(0, 0, 0),       RGB(255, 255, 225),
      RGB(181, 181, 181), RGB(0, 0, 128),     RGB(166, 202, 240), RGB(192, 192, 192), RGB(10, 36, 106),
      RGB(212, 208, 200)};
  return i >= 0 && i < 31 ? k[i] : 0;
}

HFONT guiFont() { return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)); }

}  // namespace w32::ui

using namespace w32;
using namespace w32::ui;

namespace {

// A DC over a window: its client area or, with whole, its window area; clip is a further limit
// in client (or window) coordinates.
HDC makeDC(HWND h, bool whole, const cairo_region_t* clip) {
  // Held until the DC exists, so the window, its top-level surface, the offset and the visible
  // region all describe the same moment.
  LayerLock g(userLock());
  Wnd* w = find(h);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  Wnd* top = topLevelOf(w);
  // The region is in the coordinates of the top-level window's surface, not of h. Anything
  // combined with it has to be shifted by o first.
  cairo_region_t* vis = visibleRegion(w, !whole);
  POINT o = surfaceOffset(w, !whole);
  if (clip) {
    // The caller keeps its own region (BeginPaint destroys the one it passes, GetDCEx passes the
    // one inside an HRGN), so the shift to surface coordinates is done on a copy.
    cairo_region_t* c = cairo_region_copy(clip);
    cairo_region_translate(c, o.x, o.y);
    cairo_region_intersect(vis, c);
    cairo_region_destroy(c);
  }
  HDC dc = gdi::newWindowDC(h, top->surface, o, vis);
  // A window DC starts with the window's font where the window keeps one.
  return dc;
}

}  // namespace

extern "C" {

HDC WINAPI GetDC(HWND h) {
  if (!h) h = nullptr;
  if (!h) {
    // The screen: a memory DC over the screen's pixels, which every such DC shares.
    return gdi::newScreenDC(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
  }
  return makeDC(h, false, nullptr);
}

// DCX_WINDOW selects the window area instead of the client area, and the region limits the DC only
// with DCX_INTERSECTRGN. The region stays the caller's, since makeDC works on a copy.
HDC WINAPI GetDCEx(HWND h, HRGN clip, DWORD flags) {
  if (!h) return GetDC(nullptr);
  gdi::Region* r = gdi::regionOf(clip);
  if (r && (flags & DCX_INTERSECTRGN)) return makeDC(h, flags & DCX_WINDOW, r->r);
  return makeDC(h, flags & DCX_WINDOW, nullptr);
}

HDC WINAPI GetWindowDC(HWND h) { return h ? makeDC(h, true, nullptr) : GetDC(nullptr); }

// Returns 0 for a handle that is not a DC. The DC itself decides how it is freed; h is not
// consulted.
int WINAPI ReleaseDC(HWND h, HDC hdc) {
  gdi::DC* dc = gdi::dcOf(hdc);
  if (!dc) return 0;
  // GetDC(nullptr) hands out a memory DC over the screen, so it has to go the way of memory DCs
  // rather than of window DCs.
  if (dc->memory) return DeleteDC(hdc);
  gdi::deleteWindowDC(hdc);
  return 1;
}

HWND WINAPI WindowFromDC(HDC hdc) {
  gdi::DC* dc = gdi::dcOf(hdc);
  return dc ? dc->hwnd : nullptr;
}

// Takes the window's pending paint state under the lock, then draws the frame, builds the clipped
// DC and sends WM_ERASEBKGND with the lock released, because window code runs there. A successful
// call must be matched by EndPaint, which closes the surface's paint span and drops the reference
// taken here.
HDC WINAPI BeginPaint(HWND h, LPPAINTSTRUCT ps) {
  if (!ps) return nullptr;
  memset(ps, 0, sizeof *ps);
  bool nc, erase;
  cairo_region_t* upd = nullptr;
  gdi::Surface* surface = nullptr;
  {
    LayerLock g(userLock());
    Wnd* w = find(h);
    if (!w) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return nullptr;
    }
    surface = topLevelOf(w)->surface;
    // This reference lasts until EndPaint, so the surface outlives the paint even if the window is
    // destroyed by its own paint handler.
    surface->ref();
    nc = w->ncDirty;
    erase = w->erase;
    // Ownership of the region moves from the window to this function, which destroys it once the
    // DC is made. Because the window is left with none, an invalidation that arrives during
    // painting starts a new region and is not lost.
    upd = w->update;
    w->update = nullptr;
    w->erase = false;
    w->internalPaint = false;
    w->ncDirty = false;
    // Comes after the region and all the flags are cleared, so that it works from their new state.
    updatePending(w);
  }
  // Until EndPaint the display shows the window's pixels as they were before this paint.
  surface->paintBegins();
  // The surface pointer and its complement travel to EndPaint in rgbReserved, which is a plain
  // byte array, hence the memcpy. On a 64-bit build they take 16 of its 32 bytes.
  uintptr_t mark[2] = {reinterpret_cast<uintptr_t>(surface), ~reinterpret_cast<uintptr_t>(surface)};
  std::memcpy(ps->rgbReserved, mark, sizeof mark);
  if (nc) drawNonClient(h);
  paintHidesCaret(h, true);
  // With nothing to paint an empty region is needed, not a null one: makeDC reads null as no
  // further limit, and the DC would then cover the whole visible client area.
  if (!upd) upd = cairo_region_create();
  cairo_rectangle_int_t b;
  cairo_region_get_extents(upd, &b);
  // This is only the bounding box. Update rectangles (0,0)-(10,10) and (50,50)-(60,60) give
  // rcPaint 0, 0, 60, 60, while the DC stays clipped to the two small squares.
  ps->rcPaint = {b.x, b.y, b.x + b.width, b.y + b.height};
  HDC dc = makeDC(h, false, upd);
  cairo_region_destroy(upd);
  ps->hdc = dc;
  ps->fErase = TRUE;
  // A nonzero reply means the window erased its background, so fErase becomes FALSE. Zero leaves
  // it TRUE and the erasing to the painting code.
  if (erase) ps->fErase = SendMessageA(h, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) == 0;
  return dc;
}

// Undoes BeginPaint: releases the DC, ends the caret hiding, then closes the surface's paint span
// and gives back its reference.
BOOL WINAPI EndPaint(HWND h, const PAINTSTRUCT* ps) {
  if (ps && ps->hdc) ReleaseDC(h, ps->hdc);
  paintHidesCaret(h, false);
  // The span BeginPaint opened (its surface, and the complement as a check).
  uintptr_t mark[2] = {0, 0};
  if (ps) std::memcpy(mark, ps->rgbReserved, sizeof mark);
  // A structure that BeginPaint zeroed but never filled, as for an invalid window, has mark[0]
  // equal to 0 and is skipped. Bytes that do not match their complement are not used as a pointer.
  if (mark[0] && mark[1] == ~mark[0]) {
    // Clearing the mark keeps a second EndPaint on the same structure from ending the span and
    // dropping the reference twice.
    std::memset(const_cast<PAINTSTRUCT*>(ps)->rgbReserved, 0, sizeof mark);
    gdi::Surface* surface = reinterpret_cast<gdi::Surface*>(mark[0]);
    // Must come before unref, which may give up the last reference to the surface.
    surface->paintEnds();
    surface->unref();
  }
  return TRUE;
}

BOOL WINAPI InvalidateRect(HWND h, const RECT* r, BOOL erase) {
  {
    LayerLock g(userLock());
    // A null window stands for the whole desktop: every top-level window is invalidated in full
    // and its frame marked for redrawing too.
    if (!h) {
      for (Wnd* t : topLevels()) {
        t->ncDirty = true;
        invalidateLocked(t, nullptr, nullptr, erase, true);
      }
    } else {
      Wnd* w = find(h);
      if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
      }
      invalidateLocked(w, r, nullptr, erase, true);
    }
  }
  // Called after the lock's scope has closed, so a thread woken for painting does not run straight
  // into a lock still held here.
  wake();
  return TRUE;
}

BOOL WINAPI InvalidateRgn(HWND h, HRGN rgn, BOOL erase) {
  gdi::Region* r = gdi::regionOf(rgn);
  // No usable region means the whole client area, which is what InvalidateRect does with a null
  // rectangle.
  if (!r) return InvalidateRect(h, nullptr, erase);
  {
    LayerLock g(userLock());
    Wnd* w = find(h);
    if (!w) return FALSE;
    invalidateLocked(w, nullptr, r->r, erase, true);
  }
  wake();
  return TRUE;
}

BOOL WINAPI ValidateRect(HWND h, const RECT* r) {
  LayerLock g(userLock());
  Wnd* w = find(h);
  if (!w) return FALSE;
  validateLocked(w, r);
  return TRUE;
}

// Only looks at the update region and leaves it in place. The box is in client coordinates, is all
// zero when nothing is pending, and r may be null if just the yes or no is wanted.
BOOL WINAPI GetUpdateRect(HWND h, LPRECT r, BOOL erase) {
  LayerLock g(userLock());
  Wnd* w = find(h);
  if (!w) return FALSE;
  // The region object can exist and yet be empty, for instance after ScrollWindowEx has cut parts
  // out of it, so its rectangles are counted.
  bool any = w->update && cairo_region_num_rectangles(w->update) > 0;
  if (r) {
    *r = {0, 0, 0, 0};
    if (any) {
      cairo_rectangle_int_t b;
      cairo_region_get_extents(w->update, &b);
      *r = {b.x, b.y, b.x + b.width, b.y + b.height};
    }
  }
  return any;
}

// Paints now what a window (and, with children, its descendants) has pending.
static void paintNow(HWND h, bool children) {
  bool pending;
  bool ncOnly;
  std::vector<HWND> kids;
  {
    // The lock covers only the reading of state. Painting below runs window procedures, which may
    // destroy windows, so children are remembered as handles and each is looked up afresh when its
    // turn comes.
    LayerLock g(userLock());
    Wnd* w = find(h);
    if (!w) return;
    // A window is painted only by the thread that owns it. Its children are still visited when it
    // is skipped, as they may have work of their own.
    pending = w->pending && w->tid == GetCurrentThreadId();
    // Pending without an update region or an internal paint request leaves only the frame to draw,
    // which needs no WM_PAINT.
    ncOnly = !w->update && !w->internalPaint;
    if (children)
      for (Wnd* c : w->children) kids.push_back(c->h);
  }
  if (pending) {
    if (ncOnly) drawNonClient(h);
    else SendMessageA(h, WM_PAINT, 0, 0);
  }
  // Children follow their parent, so what a parent draws underneath them cannot end up on top.
  for (HWND c : kids) paintNow(c, true);
}

// The windows that would paint over h if they were painted after it, as the queue may paint
// them: its ancestors that do not clip their children, and the windows below it (or below an
// ancestor) among their siblings that overlap it and do not clip their siblings.  UpdateWindow
// paints those first (the outermost first), so that a window painted at once, as a page shown
// over a tab control is, keeps its pixels.
static void paintWhatCoversFirst(HWND h) {
  std::vector<HWND> first;
  {
    LayerLock g(userLock());
    Wnd* w = find(h);
    // Climbs from h to its top-level window, looking at each level for siblings and then the
    // parent. If h no longer exists the loop does not run and nothing is painted.
    for (Wnd* c = w; c && c->parent; c = c->parent) {
      Wnd* p = c->parent;
      auto at = std::find(p->children.begin(), p->children.end(), c);
      // Later entries in children lie lower in the stacking order, so the walk from c to the end
      // sees just c, which is skipped, and what is below it.
      for (auto s = at; s != p->children.end(); ++s) {
        Wnd* b = *s;
        RECT both;
        if (b != c && b->pending && (b->style & WS_VISIBLE) && !(b->style & WS_CLIPSIBLINGS) &&
            IntersectRect(&both, &b->wr, &c->wr))
          first.push_back(b->h);
      }
      // The parent is added after the siblings at its level, so in the reversed pass it is painted
      // before them.
      if (p->pending && !(p->style & WS_CLIPCHILDREN)) first.push_back(p->h);
    }
  }
  // The list was built from the inside out. For h inside A inside B, with A and B both eligible,
  // it holds A, B and is painted B, A. Descendants are left out here, since only the listed
  // windows threaten h's pixels.
  for (auto it = first.rbegin(); it != first.rend(); ++it) paintNow(*it, false);
}

BOOL WINAPI UpdateWindow(HWND h) {
  if (!IsWindow(h)) return FALSE;
  // Has to precede the painting of h itself, otherwise these windows could later draw over the
  // finished result.
  paintWhatCoversFirst(h);
  paintNow(h, true);
  return TRUE;
}

BOOL WINAPI RedrawWindow(HWND h, const RECT* r, HRGN rgn, UINT flags) {
  if (!h) return InvalidateRect(nullptr, nullptr, TRUE);
  {
    LayerLock g(userLock());
    Wnd* w = find(h);
    if (!w) return FALSE;
    gdi::Region* rg = gdi::regionOf(rgn);
    // RDW_ALLCHILDREN wins over everything else. Without it, children are included unless
    // RDW_NOCHILDREN is given or the window clips its children and so does not draw in their
    // place.
    bool kids = (flags & RDW_ALLCHILDREN) || (!(flags & RDW_NOCHILDREN) && !(w->style & WS_CLIPCHILDREN));
    if (flags & RDW_FRAME) {
      w->ncDirty = true;
      updatePending(w);
    }
    if (flags & RDW_INVALIDATE) invalidateLocked(w, r, rg ? rg->r : nullptr, (flags & RDW_ERASE) != 0, kids);
    if (flags & RDW_INTERNALPAINT) {
      w->internalPaint = true;
      updatePending(w);
    }
    if (flags & RDW_VALIDATE) validateLocked(w, r);
  }
  wake();
  // Waits until the lock is released, as painting sends messages to window procedures. Both flags
  // lead to the same immediate paint.
  if (flags & (RDW_UPDATENOW | RDW_ERASENOW)) paintNow(h, (flags & RDW_ALLCHILDREN) != 0 || true);
  return TRUE;
}

BOOL WINAPI LockWindowUpdate(HWND) { return TRUE; }

// Scrolls in four stages: copies the pixels, shifts the pending update region along with them,
// works out what must be painted again, and optionally moves the child windows. The result is the
// kind of the region to repaint, or ERROR if the window has no client rectangle.
int WINAPI ScrollWindowEx(HWND h, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN rgnUpdate, LPRECT rcUpdate,
                          UINT flags) {
  RECT cr;
  if (!GetClientRect(h, &cr)) return ERROR;
  RECT area = scroll ? *scroll : cr;
  if (clip) IntersectRect(&area, &area, clip);
  // Move the pixels inside the area, then invalidate what was uncovered.
  HDC dc = GetDC(h);
  // Finds the part whose source and target both lie in the area. With an area of 0 to 100 in
  // height and dy = -10, src is 10 to 110, moved is 10 to 100 and dst is 0 to 90, so the copy
  // reads from row 10 and leaves rows 90 to 100 uncovered.
  RECT src = area;
  OffsetRect(&src, -dx, -dy);
  RECT moved;
  IntersectRect(&moved, &src, &area);
  RECT dst = moved;
  OffsetRect(&dst, dx, dy);
  IntersectRect(&dst, &dst, &area);
  if (!IsRectEmpty(&dst)) BitBlt(dc, dst.left, dst.top, dst.right - dst.left, dst.bottom - dst.top, dc, dst.left - dx,
                                 dst.top - dy, SRCCOPY);
  ReleaseDC(h, dc);
  // What was waiting to be painted inside the area moves with the pixels.
  {
    LayerLock g(userLock());
    Wnd* w = find(h);
    // Without this shift, stale pixels would be copied to a new place while the update region
    // still pointed to the old one.
    if (w && w->update && (dx || dy)) {
      cairo_rectangle_int_t a = {area.left, area.top, area.right - area.left, area.bottom - area.top};
      // The part inside the area is cut out, shifted, trimmed to the area and merged back. With dy
      // = -10, a pending strip at rows 50 to 60 becomes 40 to 50, and one at rows 0 to 5 leaves
      // the area and is dropped. What was pending outside the area stays where it was.
      cairo_region_t* inside = cairo_region_copy(w->update);
      cairo_region_intersect_rectangle(inside, &a);
      cairo_region_subtract_rectangle(w->update, &a);
      cairo_region_translate(inside, dx, dy);
      cairo_region_intersect_rectangle(inside, &a);
      cairo_region_union(w->update, inside);
      cairo_region_destroy(inside);
      updatePending(w);
    }
  }
  // What the move filled from pixels that could be seen: a source under a sibling above, outside
  // the parent or otherwise out of sight held pixels that are not the window's, so what they
  // reached is painted again as what was uncovered is.
  HRGN upd = CreateRectRgnIndirect(&area);
  // Starts as the whole target of the copy and is then narrowed to the pixels that can be trusted
  // to hold the window's own content.
  HRGN keep = CreateRectRgnIndirect(&dst);
  {
    cairo_region_t* seen = nullptr;
    {
      LayerLock g(userLock());
      if (Wnd* w = find(h)) {
        seen = visibleRegion(w, true);
        POINT o = surfaceOffset(w, true);
        // The visible region comes in surface coordinates and is brought back to client
        // coordinates, the ones used by area and dst.
        cairo_region_translate(seen, -o.x, -o.y);
      }
    }
    if (seen && (dx || dy) && gdi::regionOf(keep)) {
      // Shifting the visible region by the scroll distance gives the places whose source was
      // visible. Intersecting with the unshifted region keeps those that are visible themselves as
      // well.
      cairo_region_t* filled = cairo_region_copy(seen);
      cairo_region_translate(filled, dx, dy);
      cairo_region_intersect(filled, seen);
      cairo_region_intersect(gdi::regionOf(keep)->r, filled);
      cairo_region_destroy(filled);
    }
    if (seen) cairo_region_destroy(seen);
  }
  // What remains is the uncovered strip plus any target filled from hidden pixels. With no
  // movement, dst equals area and the region comes out empty.
  CombineRgn(upd, upd, keep, RGN_DIFF);
  DeleteObject(keep);
  if (rgnUpdate) CombineRgn(rgnUpdate, upd, nullptr, RGN_COPY);
  if (rcUpdate) GetRgnBox(upd, rcUpdate);
  // Without SW_INVALIDATE nothing is marked, and the caller has to repaint from rgnUpdate or
  // rcUpdate.
  if (flags & SW_INVALIDATE) InvalidateRgn(h, upd, (flags & SW_ERASE) != 0);
  if (flags & SW_SCROLLCHILDREN) {
    // Handles are gathered under the lock and the moves made outside it, since SetWindowPos can
    // send messages to the windows it moves.
    std::vector<HWND> kids;
    {
      LayerLock g(userLock());
      if (Wnd* w = find(h))
        for (Wnd* c : w->children) kids.push_back(c->h);
    }
    for (HWND c : kids) {
      RECT r;
      GetWindowRect(c, &r);
      POINT p = {r.left, r.top};
      // GetWindowRect answers in screen coordinates, while SetWindowPos places a child relative to
      // its parent's client area.
      ScreenToClient(h, &p);
      SetWindowPos(c, nullptr, p.x + dx, p.y + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
  // cr is only scratch space by now; the value wanted is the region kind, such as NULLREGION when
  // nothing needs painting.
  int k = GetRgnBox(upd, &cr);
  DeleteObject(upd);
  return k;
}

int WINAPI FillRect(HDC hdc, const RECT* r, HBRUSH br) {
  COLORREF c;
  if (!r || !gdi::dcOf(hdc)) return 0;
  // A brush for which brushColor yields no colour leaves the pixels alone, and the call still
  // reports success. FrameRect returns 0 in that case.
  if (gdi::brushColor(br, &c)) gdi::fillRectColor(hdc, *r, c);
  return 1;
}

int WINAPI FrameRect(HDC hdc, const RECT* r, HBRUSH br) {
  COLORREF c;
  if (!r || !gdi::dcOf(hdc) || !gdi::brushColor(br, &c)) return 0;
  // An empty or inverted rectangle succeeds without drawing; otherwise the four one-pixel sides
  // would be drawn outside it.
  if (r->right <= r->left || r->bottom <= r->top) return 1;
  gdi::fillRectColor(hdc, RECT{r->left, r->top, r->right, r->top + 1}, c);
  // Right and bottom are exclusive, so the last row and column inside the rectangle are at bottom
  // - 1 and right - 1.
  gdi::fillRectColor(hdc, RECT{r->left, r->bottom - 1, r->right, r->bottom}, c);
  gdi::fillRectColor(hdc, RECT{r->left, r->top, r->left + 1, r->bottom}, c);
  gdi::fillRectColor(hdc, RECT{r->right - 1, r->top, r->right, r->bottom}, c);
  return 1;
}

BOOL WINAPI InvertRect(HDC hdc, const RECT* r) {
  if (!r) return FALSE;
  return PatBlt(hdc, r->left, r->top, r->right - r->left, r->bottom - r->top, DSTINVERT);
}

// Because the pixels are inverted, drawing the same rectangle a second time removes the frame.
BOOL WINAPI DrawFocusRect(HDC hdc, const RECT* r) {
  if (!r) return FALSE;
  // A dotted frame drawn by inverting every other pixel.
  for (int x = r->left; x < r->right; x += 2) {
    PatBlt(hdc, x, r->top, 1, 1, DSTINVERT);
    PatBlt(hdc, x, r->bottom - 1, 1, 1, DSTINVERT);
  }
  // Rows start at top + 2 and stop before bottom - 1, as the first loop already did the top and
  // bottom rows and a second inversion would undo a dot. For a 5 by 5 square at 0, 0 the top has
  // dots at x = 0, 2, 4 and the left side adds one at y = 2.
  for (int y = r->top + 2; y < r->bottom - 1; y += 2) {
    PatBlt(hdc, r->left, y, 1, 1, DSTINVERT);
    PatBlt(hdc, r->right - 1, y, 1, 1, DSTINVERT);
  }
  return TRUE;
}

// Splits the text into lines, measures them, and then either reports the size (DT_CALCRECT) or
// draws each line. Measuring and drawing share the strip and width helpers, so both agree on
// prefix marks and tabs. Returns the height of all lines, or 0 for bad arguments.
int WINAPI DrawTextA(HDC hdc, LPCSTR text, int n, LPRECT rc, UINT fmt) {
  if (!text || !rc || !gdi::dcOf(hdc)) return 0;
  std::string s = n < 0 ? std::string(text) : std::string(text, static_cast<size_t>(n));
  TEXTMETRICA tm;
  GetTextMetricsA(hdc, &tm);
  int lineH = tm.tmHeight + ((fmt & DT_EXTERNALLEADING) ? tm.tmExternalLeading : 0);
  bool prefix = !(fmt & DT_NOPREFIX);
  int tab = 8 * tm.tmAveCharWidth;
  // The tab length in characters sits in bits 8 to 15 of the format: a value of 4 with an average
  // width of 6 puts a stop every 24 pixels.
  if (fmt & DT_TABSTOP) tab = static_cast<int>((fmt >> 8) & 0xFF) * tm.tmAveCharWidth;
  // The visible characters of a piece (prefix marks taken out) and where the underline goes.
  auto strip = [&](const std::string& in, int* under) {
    std::string out;
    *under = -1;
    // "&File" becomes "File" with under = 0, and "A&&B" becomes "A&B" with no underline. With
    // several marks the last one wins, and a lone & at the end vanishes. So under, when not -1, is
    // always a valid index into the returned text.
    for (size_t i = 0; i < in.size(); i++) {
      if (prefix && in[i] == '&') {
        if (i + 1 < in.size() && in[i + 1] == '&') {
          out += '&';
          i++;
          continue;
        }
        if (i + 1 < in.size()) *under = static_cast<int>(out.size());
        continue;
      }
      out += in[i];
    }
    return out;
  };
  auto width = [&](const std::string& t) {
    int x = 0;
    for (size_t i = 0; i < t.size(); i++) {
      if (t[i] == '\t' && (fmt & DT_EXPANDTABS)) {
        // Moves to the next stop even when already on one: with stops every 48 pixels, both 48 and
        // 50 go to 96. The drawing loop uses the same arithmetic.
        x = (x / tab + 1) * tab;
        continue;
      }
      SIZE sz;
      GetTextExtentPoint32A(hdc, &t[i], 1, &sz);
      x += sz.cx;
    }
    return x;
  };
  // Break into lines.
  std::vector<std::string> lines;
  int maxW = rc->right - rc->left;
  if (fmt & DT_SINGLELINE) {
    std::string one;
    for (char c : s)
      if (c != '\r' && c != '\n') one += c;
    lines.push_back(one);
  } else {
    std::string cur;
    // Runs one step past the last character so that the end of the text closes the final line.
    // Empty text therefore gives one empty line, and "a" followed by a line feed gives two lines.
    for (size_t i = 0; i <= s.size(); i++) {
      if (i == s.size() || s[i] == '\n' || s[i] == '\r') {
        if (fmt & DT_WORDBREAK) {
          // Words that do not fit go to the next line.
          std::string line;
          size_t p = 0;
          while (p < cur.size()) {
            size_t q = cur.find(' ', p);
            // Each word keeps the space after it, so spacing inside a line survives, while the fit
            // is tested on a trial without trailing spaces.
            std::string word = cur.substr(p, q == std::string::npos ? std::string::npos : q - p + 1);
            int u;
            std::string trial = line + word;
            while (!trial.empty() && trial.back() == ' ') trial.pop_back();
            // With room for five equal characters, "aa bb cc" breaks into "aa bb" and "cc". The
            // check for a non-empty line means a word wider than the rectangle gets a line of its
            // own and is not split.
            if (!line.empty() && width(strip(trial, &u)) > maxW) {
              while (!line.empty() && line.back() == ' ') line.pop_back();
              lines.push_back(line);
              line = word;
            } else {
              line += word;
            }
            if (q == std::string::npos) break;
            p = q + 1;
          }
          while (!line.empty() && line.back() == ' ') line.pop_back();
          lines.push_back(line);
        } else {
          lines.push_back(cur);
        }
        cur.clear();
        // Treats a carriage return and line feed pair as one break; otherwise each pair would add
        // an empty line.
        if (i + 1 < s.size() && s[i] == '\r' && s[i + 1] == '\n') i++;
        continue;
      }
      cur += s[i];
    }
  }
  int total = lineH * static_cast<int>(lines.size());
  int widest = 0;
  for (const std::string& l : lines) {
    int u;
    widest = std::max(widest, width(strip(l, &u)));
  }
  // Only right and bottom are changed and nothing is drawn. The width passed in has already served
  // as the limit for word breaking.
  if (fmt & DT_CALCRECT) {
    rc->right = rc->left + widest;
    rc->bottom = rc->top + total;
    return total;
  }
  int y = rc->top;
  if (fmt & DT_SINGLELINE) {
    if (fmt & DT_VCENTER) y = rc->top + (rc->bottom - rc->top - lineH) / 2;
    else if (fmt & DT_BOTTOM) y = rc->bottom - lineH;
  }
  // Brackets the changes to clipping and text alignment, so the caller's DC settings come back at
  // RestoreDC.
  int saved = SaveDC(hdc);
  if (!(fmt & DT_NOCLIP)) IntersectClipRect(hdc, rc->left, rc->top, rc->right, rc->bottom);
  SetTextAlign(hdc, TA_LEFT | TA_TOP);
  for (const std::string& l : lines) {
    int under;
    std::string t = strip(l, &under);
    int w = width(t);
    int x = rc->left;
    if (fmt & DT_CENTER) x = rc->left + (maxW - w) / 2;
    else if (fmt & DT_RIGHT) x = rc->right - w;
    int cx = x;
    size_t start = 0;
    // Draws the runs between tabs one by one; the extra step at the end flushes the last run. Tab
    // stops are counted from the line's own start x, as in width.
    for (size_t i = 0; i <= t.size(); i++) {
      if (i == t.size() || (t[i] == '\t' && (fmt & DT_EXPANDTABS))) {
        if (i > start) TextOutA(hdc, cx, y, t.data() + start, static_cast<int>(i - start));
        cx += width(t.substr(start, i - start));
        if (i < t.size()) cx = x + (((cx - x) / tab) + 1) * tab;
        start = i + 1;
      }
    }
    if (under >= 0 && !(fmt & DT_HIDEPREFIX)) {
      // The underline begins after the width of the characters before the marked one, one row
      // below the baseline position, and takes the text colour.
      int ux = x + width(t.substr(0, static_cast<size_t>(under)));
      SIZE sz;
      GetTextExtentPoint32A(hdc, &t[static_cast<size_t>(under)], 1, &sz);
      RECT ur = {ux, y + tm.tmAscent + 1, ux + sz.cx, y + tm.tmAscent + 2};
      gdi::fillRectColor(hdc, ur, GetTextColor(hdc));
    }
    y += lineH;
  }
  RestoreDC(hdc, saved);
  return total;
}

// Draws up to two one-pixel rings, outer then inner, each shrinking r so that the next step works
// inside it.
BOOL WINAPI DrawEdge(HDC hdc, LPRECT qrc, UINT edge, UINT flags) {
  if (!qrc || !gdi::dcOf(hdc)) return FALSE;
  RECT r = *qrc;
  auto line = [&](int x0, int y0, int x1, int y1, int color) {
    gdi::fillRectColor(hdc, RECT{x0, y0, x1, y1}, sysColor(color));
  };
  // Each ring: the colour of its top-left and bottom-right sides.
  struct Ring {
    UINT bits;
    int tl, br;
  };
  bool soft = flags & BF_SOFT;
  const Ring outer[] = {{BDR_RAISEDOUTER, soft ? COLOR_BTNHIGHLIGHT : COLOR_3DLIGHT, COLOR_3DDKSHADOW},
                        {BDR_SUNKENOUTER, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT}};
  const Ring inner[] = {{BDR_RAISEDINNER, soft ? COLOR_3DLIGHT : COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW},
                        {BDR_SUNKENINNER, COLOR_3DDKSHADOW, COLOR_3DLIGHT}};
  auto ring = [&](const Ring* set) {
    const Ring* use = nullptr;
    // The sunken entry comes second, so it wins when both the raised and sunken bits of a ring are
    // set.
    for (int i = 0; i < 2; i++)
      if (edge & set[i].bits) use = &set[i];
    if (!use) return;
    int tl = use->tl, br = use->br;
    if (flags & BF_MONO) tl = br = COLOR_WINDOWFRAME;
    else if (flags & BF_FLAT) tl = br = COLOR_BTNSHADOW;
    if (flags & BF_TOP) line(r.left, r.top, r.right, r.top + 1, tl);
    if (flags & BF_LEFT) line(r.left, r.top, r.left + 1, r.bottom, tl);
    // Bottom and right are drawn after top and left and so own the corners they share with them.
    if (flags & BF_BOTTOM) line(r.left, r.bottom - 1, r.right, r.bottom, br);
    if (flags & BF_RIGHT) line(r.right - 1, r.top, r.right, r.bottom, br);
    // The sides move in only after all have been drawn, and only where a side was asked for, so a
    // missing side leaves the inner ring flush with the rectangle.
    if (flags & BF_TOP) r.top++;
    if (flags & BF_LEFT) r.left++;
    if (flags & BF_BOTTOM) r.bottom--;
    if (flags & BF_RIGHT) r.right--;
  };
  ring(outer);
  ring(inner);
  if (flags & BF_MIDDLE) gdi::fillRectColor(hdc, r, sysColor((flags & BF_MONO) ? COLOR_WINDOW : COLOR_BTNFACE));
  // Hands the caller the interior: EDGE_RAISED with BF_RECT turns 0, 0, 20, 20 into 2, 2, 18, 18.
  if (flags & BF_ADJUST) *qrc = r;
  return TRUE;
}

BOOL WINAPI DrawFrameControl(HDC hdc, LPRECT rc, UINT type, UINT state) {
  if (!rc || !gdi::dcOf(hdc)) return FALSE;
  RECT r = *rc;
  bool pushed = state & DFCS_PUSHED;
  // Draws the button background and returns the rectangle inside its edges, in which the callers
  // centre their glyphs.
  auto face = [&] {
    RECT f = r;
    DrawEdge(hdc, &f, pushed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_MIDDLE | BF_ADJUST | ((state & DFCS_FLAT) ? BF_FLAT : 0));
    return f;
  };
  COLORREF ink = sysColor((state & DFCS_INACTIVE) ? COLOR_GRAYTEXT : COLOR_BTNTEXT);
  auto px = [&](int x, int y) { gdi::fillRectColor(hdc, RECT{x, y, x + 1, y + 1}, ink); };
  switch (type) {
    case DFC_CAPTION: {
      RECT f = face();
      // A pushed button moves its glyph one pixel right and down. For an inner rectangle from 2 to
      // 18 the centre is 10, or 11 when pushed.
      int cx = (f.left + f.right) / 2 + (pushed ? 1 : 0), cy = (f.top + f.bottom) / 2 + (pushed ? 1 : 0);
      switch (state & 0xF) {
        case DFCS_CAPTIONCLOSE:
          // Two crossing diagonals, each two pixels wide, fill seven rows and the eight columns
          // from cx - 3 to cx + 4.
          for (int i = -3; i <= 3; i++) {
            px(cx + i, cy + i);
            px(cx + i + 1, cy + i);
            px(cx - i, cy + i);
            px(cx - i + 1, cy + i);
          }
          break;
        case DFCS_CAPTIONMIN: gdi::fillRectColor(hdc, RECT{cx - 4, cy + 2, cx + 2, cy + 4}, ink); break;
        case DFCS_CAPTIONMAX:
        {
          gdi::fillRectColor(hdc, RECT{cx - 4, cy - 4, cx + 5, cy - 2}, ink);
          RECT box = {cx - 4, cy - 4, cx + 5, cy + 4};
          FrameRect(hdc, &box, GetSysColorBrush(COLOR_BTNTEXT));
        }
          break;
        default: gdi::fillRectColor(hdc, RECT{cx - 3, cy - 3, cx + 3, cy + 3}, ink); break;
      }
      return TRUE;
    }
    case DFC_SCROLL: {
      if ((state & 0xF) == DFCS_SCROLLSIZEGRIP) {
        // Three diagonal ridges in the bottom right corner.
        gdi::fillRectColor(hdc, r, sysColor(COLOR_BTNFACE));
        // The ridges have d = 3, 7 and 11. Each climbs from the bottom row, d pixels left of the
        // last column, to the last column d rows up. Points outside a small rectangle are skipped
        // and the two-pixel shadow is cut at the right edge.
        for (int k = 0; k < 3; k++) {
          int d = 3 + 4 * k;
          for (int i = 0; i <= d; i++) {
            int x = r.right - 1 - d + i, y = r.bottom - 1 - i;
            if (x < r.left || y < r.top) continue;
            gdi::fillRectColor(hdc, RECT{x, y, x + 1, y + 1}, sysColor(COLOR_BTNHIGHLIGHT));
            gdi::fillRectColor(hdc, RECT{x + 1, y, std::min<LONG>(x + 3, r.right), y + 1}, sysColor(COLOR_BTNSHADOW));
          }
        }
        return TRUE;
      }
      RECT f = face();
      int cx = (f.left + f.right) / 2 + (pushed ? 1 : 0), cy = (f.top + f.bottom) / 2 + (pushed ? 1 : 0);
      // Builds the triangle from four one-pixel strips: up and left grow through lengths 1, 3, 5,
      // 7, while down and right shrink through 7, 5, 3, 1.
      for (int i = 0; i < 4; i++) {
        switch (state & 0xF) {
          case DFCS_SCROLLUP: gdi::fillRectColor(hdc, RECT{cx - i, cy - 2 + i, cx + i + 1, cy - 1 + i}, ink); break;
          case DFCS_SCROLLDOWN:
          case DFCS_SCROLLCOMBOBOX: gdi::fillRectColor(hdc, RECT{cx - 3 + i, cy - 1 + i, cx + 4 - i, cy + i}, ink); break;
          case DFCS_SCROLLLEFT: gdi::fillRectColor(hdc, RECT{cx - 2 + i, cy - i, cx - 1 + i, cy + i + 1}, ink); break;
          case DFCS_SCROLLRIGHT: gdi::fillRectColor(hdc, RECT{cx - 1 + i, cy - 3 + i, cx + i, cy + 4 - i}, ink); break;
          default: break;
        }
      }
      return TRUE;
    }
    case DFC_BUTTON: {
      if (state & DFCS_BUTTONPUSH) {
        face();
        return TRUE;
      }
      COLORREF inside = sysColor((state & DFCS_INACTIVE) || pushed ? COLOR_BTNFACE : COLOR_WINDOW);
      if (state & DFCS_BUTTONRADIO) {
        // A round button: two sunken rings (dark above and left, light below and right) around
        // the inside, and a round dot when checked; the corners keep what lies under them.
        int size = std::min<int>(r.right - r.left, r.bottom - r.top);
        // For a size of 13 the centre is 6 and the radius 6.5: distances from 5.5 form the outer
        // ring, from 4.5 the inner ring, and the dot covers those below about 2.17. Pixels with x
        // + y under 12 count as upper left.
        double c = (size - 1) / 2.0, outer = size / 2.0;
        for (int y = 0; y < size; y++)
          for (int x = 0; x < size; x++) {
            double d = std::sqrt((x - c) * (x - c) + (y - c) * (y - c));
            if (d >= outer) continue;
            bool upper = x + y < size - 1;
            COLORREF colour;
            if (d >= outer - 1)
              colour = sysColor(upper ? COLOR_BTNSHADOW : COLOR_BTNHIGHLIGHT);
            else if (d >= outer - 2)
              colour = sysColor(upper ? COLOR_3DDKSHADOW : COLOR_3DLIGHT);
            else if ((state & DFCS_CHECKED) && d < size / 6.0)
              colour = ink;
            else
              colour = inside;
            gdi::fillRectColor(hdc, RECT{r.left + x, r.top + y, r.left + x + 1, r.top + y + 1}, colour);
          }
        return TRUE;
      }
      RECT box = r;
      DrawEdge(hdc, &box, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
      gdi::fillRectColor(hdc, box, inside);
      if (state & DFCS_CHECKED) {
        int cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2;
        {
          for (int i = 0; i < 7; i++) {
            // The tick goes down for three columns and up for four: the tops are at cy - 1, cy, cy
            // + 1, cy + 1, cy, cy - 1, cy - 2, each three pixels high.
            int y = i < 3 ? cy - 1 + i : cy + 1 - (i - 3);
            gdi::fillRectColor(hdc, RECT{cx - 3 + i, y, cx - 2 + i, y + 3}, ink);
          }
        }
      }
      return TRUE;
    }
    // Only the glyph is drawn, so the background is up to the caller. Any state other than bullet
    // or arrow gives the same tick as a checked box.
    case DFC_MENU: {
      int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
      if ((state & 0xF) == DFCS_MENUBULLET) gdi::fillRectColor(hdc, RECT{cx - 2, cy - 2, cx + 2, cy + 2}, ink);
      else if ((state & 0xF) == DFCS_MENUARROW)
        for (int i = 0; i < 4; i++) gdi::fillRectColor(hdc, RECT{cx - 2 + i, cy - 3 + i, cx - 1 + i, cy + 4 - i}, ink);
      else
        for (int i = 0; i < 7; i++) {
          int y = i < 3 ? cy - 1 + i : cy + 1 - (i - 3);
          gdi::fillRectColor(hdc, RECT{cx - 3 + i, y, cx - 2 + i, y + 3}, ink);
        }
      return TRUE;
    }
    default: return FALSE;
  }
}

int WINAPI GetSystemMetrics(int i) {
  switch (i) {
    case SM_CXSCREEN:
    case SM_CXVIRTUALSCREEN:
    case SM_CXFULLSCREEN:
    case SM_CYSCREEN:
    case SM_CYVIRTUALSCREEN:
    case SM_CYFULLSCREEN:
    case SM_CXMAXTRACK:
    case SM_CYMAXTRACK:
    case SM_CXMAXIMIZED:
    case SM_CYMAXIMIZED:
    case SM_CMONITORS: {
      // One snapshot serves whichever metric is asked for; the cases further down are constants
      // and do not query the screen.
      ScreenInfo s = screen();
      int sw = s.area.right - s.area.left, sh = s.area.bottom - s.area.top;
      int ww = s.work.right - s.work.left, wh = s.work.bottom - s.work.top;
      switch (i) {
        case SM_CXSCREEN:
        case SM_CXVIRTUALSCREEN: return sw;
        case SM_CYSCREEN:
        case SM_CYVIRTUALSCREEN: return sh;
        case SM_CXFULLSCREEN: return ww;
        case SM_CYFULLSCREEN: return wh - 18;
        case SM_CXMAXTRACK: return sw + 12;
        case SM_CYMAXTRACK: return sh + 12;
        case SM_CXMAXIMIZED: return ww + 8;
        case SM_CYMAXIMIZED: return wh + 8;
        // Reports at least one monitor, even if the list is empty.
        default: return static_cast<int>(std::max<size_t>(1, s.monitors.size()));
      }
    }
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL:
    case SM_CXHTHUMB:
    case SM_CYVTHUMB: return 16;
    case SM_CYCAPTION: return 19;
    case SM_CXBORDER:
    case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME: return 3;
    case SM_CXFRAME:
    case SM_CYFRAME: return 4;
    case SM_CXEDGE:
    case SM_CYEDGE: return 2;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR: return 32;
    case SM_CXSMICON:
    case SM_CYSMICON: return 16;
    case SM_CYMENU:
    case SM_CYMENUSIZE:
    case SM_CXMENUSIZE: return 19;
    case SM_CYSMCAPTION: return 15;
    case SM_CXSMSIZE:
    case SM_CYSMSIZE: return 12;
    case SM_CXSIZE:
    case SM_CYSIZE: return 18;
    case SM_CXMIN: return 112;
    case SM_CYMIN: return 27;
    case SM_CXMINTRACK: return 112;
    case SM_CYMINTRACK: return 27;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK: return 4;
    case SM_CXICONSPACING:
    case SM_CYICONSPACING: return 75;
    case SM_CXMENUCHECK:
    case SM_CYMENUCHECK: return 13;
    case SM_MOUSEWHEELPRESENT: return 1;
    default: return 0;
  }
}

DWORD WINAPI GetSysColor(int i) { return sysColor(i); }

HBRUSH WINAPI GetSysColorBrush(int i) { return gdi::sysColorBrush(i); }

// Answers a small set of queries with fixed values, apart from the work area. A null buffer or an
// unknown action returns FALSE with nothing written.
BOOL WINAPI SystemParametersInfoA(UINT action, UINT param, PVOID pv, UINT) {
  switch (action) {
    case SPI_GETWORKAREA:
      // The primary monitor's work area.
      if (!pv) return FALSE;
      *static_cast<RECT*>(pv) = screen().work;
      return TRUE;
    case SPI_GETWHEELSCROLLLINES:
    case SPI_GETWHEELSCROLLCHARS:
      if (!pv) return FALSE;
      *static_cast<UINT*>(pv) = 3;
      return TRUE;
    case SPI_GETBORDER:
      if (!pv) return FALSE;
      *static_cast<int*>(pv) = 1;
      return TRUE;
    case SPI_GETKEYBOARDDELAY:
    case SPI_GETKEYBOARDSPEED:
    case SPI_GETFLATMENU:
      if (!pv) return FALSE;
      *static_cast<int*>(pv) = action == SPI_GETKEYBOARDSPEED ? 31 : action == SPI_GETKEYBOARDDELAY ? 1 : 0;
      return TRUE;
    case SPI_GETNONCLIENTMETRICS: {
      auto* m = static_cast<NONCLIENTMETRICSA*>(pv);
      // The caller must set cbSize first. The shorter layout that ends before iPaddedBorderWidth
      // is accepted, and no field beyond it is written by name.
      if (!m || m->cbSize < offsetof(NONCLIENTMETRICSA, iPaddedBorderWidth)) return FALSE;
      // Saved because the memset wipes cbSize as well. Clearing exactly this many bytes keeps
      // within the size the caller declared.
      UINT size = m->cbSize;
      memset(m, 0, size);
      m->cbSize = size;
      m->iBorderWidth = 1;
      m->iScrollWidth = m->iScrollHeight = 16;
      m->iCaptionWidth = m->iCaptionHeight = 18;
      m->iSmCaptionWidth = 12;
      m->iSmCaptionHeight = 14;
      m->iMenuWidth = m->iMenuHeight = 18;
      auto font = [](LOGFONTA& lf, LONG weight) {
        // A negative height asks for character height rather than cell height. At 96 DPI, 8 points
        // are 8 * 96 / 72 = 10.67, rounded to 11 pixels.
        lf.lfHeight = -11;
        lf.lfWeight = weight;
        lf.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
        strcpy(lf.lfFaceName, "Tahoma");
      };
      font(m->lfCaptionFont, FW_BOLD);
      font(m->lfSmCaptionFont, FW_BOLD);
      font(m->lfMenuFont, FW_NORMAL);
      font(m->lfStatusFont, FW_NORMAL);
      font(m->lfMessageFont, FW_NORMAL);
      return TRUE;
    }
    default: return FALSE;
  }
}

BOOL WINAPI SetRect(LPRECT r, int l, int t, int rr, int b) {
  if (!r) return FALSE;
  *r = {l, t, rr, b};
  return TRUE;
}
BOOL WINAPI SetRectEmpty(LPRECT r) { return SetRect(r, 0, 0, 0, 0); }
BOOL WINAPI CopyRect(LPRECT d, const RECT* s) {
  if (!d || !s) return FALSE;
  *d = *s;
  return TRUE;
}
// Negative amounts shrink the rectangle, and nothing stops the sides from crossing: a width of 10
// with dx = -6 ends up as -2, which IsRectEmpty reports as empty.
BOOL WINAPI InflateRect(LPRECT r, int dx, int dy) {
  if (!r) return FALSE;
  r->left -= dx;
  r->right += dx;
  r->top -= dy;
  r->bottom += dy;
  return TRUE;
}
BOOL WINAPI OffsetRect(LPRECT r, int dx, int dy) {
  if (!r) return FALSE;
  r->left += dx;
  r->right += dx;
  r->top += dy;
  r->bottom += dy;
  return TRUE;
}
// A null pointer and an inverted rectangle count as empty, as does one with zero width or height.
BOOL WINAPI IsRectEmpty(const RECT* r) { return !r || r->right <= r->left || r->bottom <= r->top; }
// Left and top are inside, right and bottom are not, so a point on the border between two
// adjoining rectangles belongs to just one of them.
BOOL WINAPI PtInRect(const RECT* r, POINT p) { return r && p.x >= r->left && p.x < r->right && p.y >= r->top && p.y < r->bottom; }
BOOL WINAPI IntersectRect(LPRECT d, const RECT* a, const RECT* b) {
  if (!d || !a || !b) return FALSE;
  // Built in a local first, so the destination may be one of the sources, as ScrollWindowEx uses
  // it.
  RECT r = {std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right), std::min(a->bottom, b->bottom)};
  // Rectangles that merely touch do not intersect: 0 to 10 and 10 to 20 give left = right = 10,
  // and the destination is set to zeros.
  if (IsRectEmpty(&r)) {
    *d = {0, 0, 0, 0};
    return FALSE;
  }
  *d = r;
  return TRUE;
}
BOOL WINAPI UnionRect(LPRECT d, const RECT* a, const RECT* b) {
  if (!d || !a || !b) return FALSE;
  // An empty rectangle is left out, so its coordinates cannot stretch the result.
  if (IsRectEmpty(a)) *d = *b;
  else if (IsRectEmpty(b)) *d = *a;
  else *d = {std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right), std::max(a->bottom, b->bottom)};
  return !IsRectEmpty(d);
}
// Compares coordinates only, so two empty rectangles at different places are unequal, and a null
// on either side gives FALSE.
BOOL WINAPI EqualRect(const RECT* a, const RECT* b) {
  return a && b && a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}

}  // extern "C"
