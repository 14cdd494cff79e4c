// Windows and window classes: the handle table, creation and destruction, parents, owners and
// z-order, styles, text, properties, geometry, SetWindowPos, ShowWindow and EnableWindow.
#include "user_internal.h"
#include "foreign.h"
#include "controls.h"
#include "gdi_internal.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>

namespace w32::ui {

namespace {

// Handles: the slot and a generation, so a stale handle never finds the window that took over
// its slot.  Values stay above 0xFFFF (clear of HWND_BROADCAST and the small special values).
struct Slot {
  Wnd* w = nullptr;
  // Starting at 1, not 0, puts a one in the high word of the first handle a slot gives out, which
  // is what lifts it above 0xFFFF.
  uint16_t gen = 1;
};
// The vector is made on first use and never deleted, so it outlives the destructors of other
// static objects. creationOrder() and classes() follow the same pattern.
std::vector<Slot>& slots() {
  static auto* v = new std::vector<Slot>;
  return *v;
}
std::vector<Wnd*>& creationOrder() {
  static auto* v = new std::vector<Wnd*>;
  return *v;
}
// The top-level windows in z-order, index 0 on top. Each window's children vector is kept in the
// same order, so code that walks siblings meets the upper ones first.
std::vector<Wnd*> gTopStore;
std::vector<Class*>& classes() {
  static auto* v = new std::vector<Class*>;
  return *v;
}
// Counts up and is not wound back when a class is unregistered, so a freed atom is not handed
// straight to the next class.
ATOM gNextAtom = 0xC000;

// Slot 0 with generation 1 gives 0x00010002, and slot 3 with generation 2 gives 0x00020008. Adding
// 1 to the slot keeps the low word from being zero, the shift keeps bit 0 clear, and find() relies
// on both. The low word has room for slots up to 32766.
HWND encode(size_t slot, uint16_t gen) {
  return reinterpret_cast<HWND>(static_cast<uintptr_t>((static_cast<uint32_t>(gen) << 16) | ((slot + 1) << 1)));
}

// Compares without regard to case, byte by byte. An atom passed in place of a string, and also a
// null pointer, counts as an integer resource and returns false before strlen() could read through
// it.
bool sameName(const std::string& a, LPCSTR b) {
  if (IS_INTRESOURCE(b)) return false;
  if (a.size() != strlen(b)) return false;
  for (size_t i = 0; i < a.size(); i++)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// Accepts a name or an atom held in the low word of the pointer. The result points into the shared
// class list, so callers hold userLock() while they use it.
Class* findClass(LPCSTR name) {
  for (Class* c : classes()) {
    if (IS_INTRESOURCE(name) ? c->atom == LOWORD(reinterpret_cast<uintptr_t>(name)) : sameName(c->name, name)) return c;
  }
  return nullptr;
}

// The parent decides which list is searched, so this must run before w->parent changes. It leaves
// w->parent set, and destroyLocked() uses it afterwards to repaint the parent.
void unlink(Wnd* w) {
  auto& sib = w->parent ? w->parent->children : gTopStore;
  sib.erase(std::remove(sib.begin(), sib.end(), w), sib.end());
}

// Inserts w among its siblings at the place insertAfter names.
void link(Wnd* w, HWND insertAfter) {
  auto& sib = w->parent ? w->parent->children : gTopStore;
  // Taking w out first lets the same call serve for a new window and for restacking an old one,
  // and makes pos an index into a list that does not contain w.
  sib.erase(std::remove(sib.begin(), sib.end(), w), sib.end());
  auto topmost = [](Wnd* x) { return (x->exStyle & WS_EX_TOPMOST) != 0; };
  size_t pos;
  if (insertAfter == HWND_BOTTOM) {
    pos = sib.size();
  } else if (insertAfter == HWND_TOP || insertAfter == HWND_TOPMOST || insertAfter == HWND_NOTOPMOST) {
    // With siblings A (topmost) and B, a window W that is not topmost and asks for HWND_TOP gets
    // pos 1, giving A, W, B. Children skip this step and go straight to index 0.
    pos = 0;
    // A window that is not topmost goes below the topmost ones.
    if (!w->parent && !topmost(w))
      while (pos < sib.size() && topmost(sib[pos])) pos++;
  } else {
    // The window goes directly below the named sibling. A handle that is not among the siblings
    // puts it at the front.
    auto it = std::find_if(sib.begin(), sib.end(), [&](Wnd* x) { return x->h == insertAfter; });
    pos = it == sib.end() ? 0 : static_cast<size_t>(it - sib.begin()) + 1;
  }
  sib.insert(sib.begin() + static_cast<long>(pos), w);
  // What follows concerns owners, and owners belong to top-level windows, so a child is finished
  // here.
  if (w->parent) return;
  // The windows a top-level window owns stay above it, in their order: raised (activated), it
  // does not come over its own tool windows and dialogs, which the desktop shows above it.
  auto ownedByW = [&](const Wnd* x) {
    HWND o = x->owner;
    // Climbs the chain of owners, so a dialog owned by another dialog of w counts as well. The
    // limit of 32 steps ends the walk even if the owners form a ring.
    for (int depth = 0; o && depth < 32; depth++) {
      if (o == w->h) return true;
      Wnd* ow = find(o);
      o = ow ? ow->owner : nullptr;
    }
    return false;
  };
  // Only owned windows that ended up below w need moving. With W, D1, X, D2 in the list, where W
  // owns D1 and D2, both are taken out and put back just before W: D1, D2, W, X.
  std::vector<Wnd*> owned;
  for (size_t i = pos + 1; i < sib.size(); i++)
    if (ownedByW(sib[i])) owned.push_back(sib[i]);
  if (owned.empty()) return;
  for (Wnd* o : owned) sib.erase(std::remove(sib.begin(), sib.end(), o), sib.end());
  auto at = std::find(sib.begin(), sib.end(), w);
  sib.insert(at, owned.begin(), owned.end());
}

}  // namespace

std::vector<Wnd*>& topLevels() { return gTopStore; }
// Returns a copy, so the list may change while the caller walks it. The pointers in it are still
// good only as long as their windows exist.
std::vector<Wnd*> allWindows() { return creationOrder(); }

namespace {
// A lock of its own for the screen description, separate from userLock(). It is a plain mutex, so
// a thread that holds it must not take it again.
std::mutex gScreenLock;
ScreenInfo& screenStore() {
  // Until setScreen() supplies something else, the screen is one monitor of 1024 by 768 whose work
  // area is 740 high (768 - 28). There is therefore at least one monitor from the start.
  static ScreenInfo* s = [] {
    auto* n = new ScreenInfo;
    n->area = RECT{0, 0, 1024, 768};
    n->work = RECT{0, 0, 1024, 768 - 28};
    n->monitors.push_back(Monitor{n->area, n->work});
    return n;
  }();
  return *s;
}
}  // namespace

ScreenInfo screen() {
  // Called before gScreenLock is taken, because setScreen() takes the same mutex and could not be
  // reached from inside it.
  displayNotify();
  std::lock_guard<std::mutex> g(gScreenLock);
  return screenStore();
}

void setScreen(const ScreenInfo& s) {
  // An empty monitor list is ignored and the old description stays, which keeps the rule that
  // index 0, the primary monitor, exists.
  if (s.monitors.empty()) return;
  std::lock_guard<std::mutex> g(gScreenLock);
  screenStore() = s;
}

// Undoes encode(): 0x00020008 has low word 8, half of that is 4, less 1 is slot 3, and the
// generation is 2. A low word of 0 wraps to a huge slot number and fails the bounds test. The
// pointer returned is good only while the caller holds userLock(), since destroyLocked() deletes
// the window.
Wnd* find(HWND h) {
  uintptr_t v = reinterpret_cast<uintptr_t>(h);
  if (v <= 0xFFFF || (v & 1)) return nullptr;
  size_t slot = ((v & 0xFFFF) >> 1) - 1;
  auto& s = slots();
  if (slot >= s.size() || !s[slot].w || s[slot].gen != (v >> 16)) return nullptr;
  return s[slot].w;
}

// A top-level window's wr is in screen coordinates, a child's wr is relative to its parent's
// client area, so the origin is summed up the parent chain together with clientOrigin(). With a
// parent at (100,50) whose client area starts at (4,23), a child at (10,10) has its origin at
// (114,83).
POINT windowOrigin(const Wnd* w) {
  POINT p = {w->wr.left, w->wr.top};
  if (w->parent) {
    POINT o = clientOrigin(w->parent);
    p.x += o.x;
    p.y += o.y;
  }
  return p;
}

// cr is measured from the window's own top-left corner, so its left and top are the widths of the
// frame on those sides.
POINT clientOrigin(const Wnd* w) {
  POINT p = windowOrigin(w);
  return {p.x + w->cr.left, p.y + w->cr.top};
}

Wnd* topLevelOf(Wnd* w) {
  while (w->parent) w = w->parent;
  return w;
}

// Children have no surface and are drawn on that of their top-level window. This gives the place
// of w, or of its client area, on that surface; for the top-level window itself without client it
// is (0,0).
POINT surfaceOffset(const Wnd* w, bool client) {
  const Wnd* top = w;
  while (top->parent) top = top->parent;
  POINT a = client ? clientOrigin(w) : windowOrigin(w);
  POINT t = windowOrigin(top);
  return {a.x - t.x, a.y - t.y};
}

// Each ancestor must have WS_VISIBLE too. Hiding a parent thus hides everything inside it while
// the children keep their own bits for when it shows again.
bool reallyVisible(const Wnd* w) {
  for (; w; w = w->parent)
    if (!(w->style & WS_VISIBLE) || (w->style & WS_MINIMIZE && w->parent == nullptr && false)) return false;
  return true;
}

static cairo_rectangle_int_t box(POINT o, int w, int h) { return {o.x, o.y, std::max(w, 0), std::max(h, 0)}; }

// The result is in the coordinates of the top-level window's surface, and the caller must destroy
// it. It starts as the whole window or client rectangle, and everything after that only takes
// parts away.
cairo_region_t* visibleRegion(Wnd* w, bool client) {
  Wnd* top = topLevelOf(w);
  POINT o = surfaceOffset(w, client);
  cairo_rectangle_int_t b =
      client ? box(o, w->cr.right - w->cr.left, w->cr.bottom - w->cr.top) : box(o, w->wr.right - w->wr.left, w->wr.bottom - w->wr.top);
  cairo_region_t* r = cairo_region_create_rectangle(&b);
  // A hidden window yields an empty region, not null, so callers can use and destroy the result in
  // the same way.
  if (!reallyVisible(w)) {
    cairo_region_t* e = cairo_region_create();
    cairo_region_destroy(r);
    return e;
  }
  // Ancestors' client areas, and their siblings above them when they clip siblings.
  for (Wnd* c = w; c; c = c->parent) {
    Wnd* p = c->parent;
    // For w's own client area this step is skipped, since the starting rectangle is already that
    // area. Ancestors are clipped to their window rectangle here and to their client rectangle
    // below.
    if (c != w || !client) {
      // c's window area bounds what of w can be seen.
      POINT co = surfaceOffset(c, false);
      cairo_rectangle_int_t cb = box(co, c->wr.right - c->wr.left, c->wr.bottom - c->wr.top);
      cairo_region_intersect_rectangle(r, &cb);
    }
    if (!p) break;
    POINT po = surfaceOffset(p, true);
    cairo_rectangle_int_t pb = box(po, p->cr.right - p->cr.left, p->cr.bottom - p->cr.top);
    cairo_region_intersect_rectangle(r, &pb);
    if (c->style & WS_CLIPSIBLINGS) {
      // Siblings that come before c lie above it, so the loop cuts out their rectangles and stops
      // on reaching c itself.
      for (Wnd* s : p->children) {
        if (s == c) break;
        if (!(s->style & WS_VISIBLE)) continue;
        POINT so = surfaceOffset(s, false);
        cairo_rectangle_int_t sb = box(so, s->wr.right - s->wr.left, s->wr.bottom - s->wr.top);
        cairo_region_t* sr = cairo_region_create_rectangle(&sb);
        cairo_region_subtract(r, sr);
        cairo_region_destroy(sr);
      }
    }
  }
  for (Wnd* a = w->parent; a; a = a->parent) {
    (void)a;
  }
  // Applies only when the client area was asked for. The children's whole window rectangles,
  // frames included, are cut out so that painting the parent does not run over them.
  if (client && (w->style & WS_CLIPCHILDREN)) {
    for (Wnd* c : w->children) {
      if (!(c->style & WS_VISIBLE)) continue;
      POINT co = surfaceOffset(c, false);
      cairo_rectangle_int_t cb = box(co, c->wr.right - c->wr.left, c->wr.bottom - c->wr.top);
      cairo_region_t* cr = cairo_region_create_rectangle(&cb);
      cairo_region_subtract(r, cr);
      cairo_region_destroy(cr);
    }
  }
  (void)top;
  return r;
}

// Gives the width of the frame on each side. One kind of border is chosen, sizing frame first,
// then dialog frame, then thin line; the two edge styles add to it on all sides, and caption and
// menu add to the top alone. With a frame of 4 and a caption of 19 the insets are 4 left, 23 top,
// 4 right and 4 bottom.
RECT frameInsets(DWORD style, DWORD exStyle, bool menu) {
  int f = 0;
  if (style & WS_THICKFRAME) f = GetSystemMetrics(SM_CXFRAME);
  else if ((style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME)) f = GetSystemMetrics(SM_CXDLGFRAME);
  else if (style & WS_BORDER) f = GetSystemMetrics(SM_CXBORDER);
  if (exStyle & WS_EX_CLIENTEDGE) f += GetSystemMetrics(SM_CXEDGE);
  if (exStyle & WS_EX_STATICEDGE) f += GetSystemMetrics(SM_CXBORDER);
  RECT r = {f, f, f, f};
  // WS_CAPTION is made of the WS_BORDER and WS_DLGFRAME bits, so the whole mask is compared.
  // Testing for any one bit would give a caption to a window with just a thin border.
  if ((style & WS_CAPTION) == WS_CAPTION)
    r.top += (exStyle & WS_EX_TOOLWINDOW) ? GetSystemMetrics(SM_CYSMCAPTION) : GetSystemMetrics(SM_CYCAPTION);
  if (menu) r.top += GetSystemMetrics(SM_CYMENU);
  return r;
}

// Keeps the queue's paintCount equal to the number of its windows that have something to paint.
// Call it after each change to update, internalPaint or ncDirty; a missed call leaves the count
// out of step with the windows.
void updatePending(Wnd* w) {
  bool want = (w->update && cairo_region_num_rectangles(w->update) > 0) || w->internalPaint || w->ncDirty;
  // An empty region is freed, so code that finds update set can take it that some part of the
  // window is invalid.
  if (w->update && cairo_region_num_rectangles(w->update) == 0) {
    cairo_region_destroy(w->update);
    w->update = nullptr;
  }
  // The count moves only when the answer changes. Without this test, invalidating one window twice
  // would count it twice, and one paint would not bring the count back down.
  if (want == w->pending) return;
  w->pending = want;
  if (w->q) {
    w->q->paintCount += want ? 1 : -1;
    w->q->refresh();
  }
}

// Adds to the part of the client area waiting to be painted. rect and rgn are in client
// coordinates; rgn wins if both are given, and with neither the whole client area is taken. rgn is
// copied and stays the caller's. A window that is hidden, or whose redraw is off, collects
// nothing, and neither do its children through this call.
void invalidateLocked(Wnd* w, const RECT* rect, const cairo_region_t* rgn, bool erase, bool children) {
  if (!reallyVisible(w) || !w->redraw) return;
  int cw = w->cr.right - w->cr.left, ch = w->cr.bottom - w->cr.top;
  cairo_rectangle_int_t all = {0, 0, cw, ch};
  cairo_region_t* add;
  if (rgn) add = cairo_region_copy(rgn);
  else if (rect) {
    cairo_rectangle_int_t b = {rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top};
    add = cairo_region_create_rectangle(&b);
  } else {
    add = cairo_region_create_rectangle(&all);
  }
  // Parts outside the client area are dropped. If nothing is left, neither the update region nor
  // the erase flag is touched.
  cairo_region_intersect_rectangle(add, &all);
  if (cairo_region_num_rectangles(add) > 0) {
    if (!w->update) w->update = cairo_region_create();
    cairo_region_union(w->update, add);
    if (erase) w->erase = true;
  }
  // Children that lie under the invalid part are invalidated too, unless the parent clips them.
  if (children && !(w->style & WS_CLIPCHILDREN)) {
    for (Wnd* c : w->children) {
      cairo_region_t* part = cairo_region_copy(add);
      // Moves the region from the parent's client coordinates to the child's. For a child at
      // (10,10) whose client area starts at (2,2), the parent's point (20,20) becomes (8,8).
      cairo_region_translate(part, -(c->wr.left + c->cr.left), -(c->wr.top + c->cr.top));
      invalidateLocked(c, nullptr, part, erase, true);
      cairo_region_destroy(part);
    }
  }
  cairo_region_destroy(add);
  updatePending(w);
}

// With no rectangle, everything waiting is dropped together with the erase flag. With one, only
// that part goes and the erase flag stays, as the rest may still need its background. Frame
// painting (ncDirty) is not affected.
void validateLocked(Wnd* w, const RECT* rect) {
  if (!w->update) return;
  if (!rect) {
    cairo_region_destroy(w->update);
    w->update = nullptr;
    w->erase = false;
  } else {
    cairo_rectangle_int_t b = {rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top};
    cairo_region_t* r = cairo_region_create_rectangle(&b);
    cairo_region_subtract(w->update, r);
    cairo_region_destroy(r);
  }
  updatePending(w);
}

// A window and every window inside it are exposed (shown, moved, uncovered): all of them are
// painted again, also inside a parent that clips its children.
static void invalidateTree(Wnd* w) {
  // Passes false for children because the loop below visits each of them. Left to
  // invalidateLocked(), the walk would end at a window with WS_CLIPCHILDREN.
  invalidateLocked(w, nullptr, nullptr, true, false);
  for (Wnd* c : w->children) {
    // Set before the recursive call so that the updatePending() inside it already counts the
    // frame.
    c->ncDirty = true;
    invalidateTree(c);
  }
}

// Marks a window, and everything of its top-level window it may have uncovered, for painting.
static void repaintAround(Wnd* w) {
  Wnd* top = topLevelOf(w);
  top->ncDirty = true;
  invalidateTree(top);
  // invalidateLocked() returns early for a hidden window or one with redraw off, and then ncDirty
  // would not have been counted. This call makes sure of it.
  updatePending(top);
}

// A window that is hidden has nothing to paint, nor have the windows inside it, until it shows
// again (showing paints all of it).
static void forgetPaint(Wnd* w) {
  if (w->update) {
    cairo_region_destroy(w->update);
    w->update = nullptr;
  }
  w->erase = false;
  w->ncDirty = false;
  updatePending(w);
  // Goes down to the children because each window has its own pending flag in the queue's count.
  for (Wnd* c : w->children) forgetPaint(c);
}

// The frame of a window and of its children is drawn again.
static void markFrames(Wnd* w) {
  w->ncDirty = true;
  updatePending(w);
  for (Wnd* c : w->children) markFrames(c);
}

// Recomputes the client rectangle from the window rectangle (WM_NCCALCSIZE, outside the lock).
static void recalcClient(HWND h) {
  NCCALCSIZE_PARAMS p{};
  {
    LayerLock g(userLock());
    Wnd* w = find(h);
    if (!w) return;
    p.rgrc[0] = w->wr;
  }
  // With wParam FALSE, lParam points to a single RECT: the window rectangle goes in and the client
  // rectangle comes back. The lock is not held here, since the window procedure runs program code
  // that may call back into these functions.
  SendMessageA(h, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&p.rgrc[0]));
  LayerLock g(userLock());
  // The procedure may have destroyed the window, so the earlier pointer is not reused and the
  // handle is looked up again.
  Wnd* w = find(h);
  if (!w) return;
  RECT c = p.rgrc[0];
  // A window smaller than its own frame can come back with its edges crossed; such a client area
  // is made empty, not negative.
  if (c.right < c.left) c.right = c.left;
  if (c.bottom < c.top) c.bottom = c.top;
  // Turns the answer into offsets from the window's corner. A window at {100,50,500,350} with the
  // client rectangle {104,73,496,346} gets cr = {4,23,396,296}.
  w->cr = {c.left - w->wr.left, c.top - w->wr.top, c.right - w->wr.left, c.bottom - w->wr.top};
}

// Destroys a window and its children without messages (their thread is gone).
void destroyLocked(Wnd* w) {
  while (!w->children.empty()) destroyLocked(w->children.front());
  // Windows that w owned lose their owner, so they do not keep the handle of a window that is
  // gone. Those already being destroyed are left alone.
  for (Wnd* o : creationOrder())
    if (o->owner == w->h && o != w && !o->dying) o->owner = nullptr;
  forgetWindow(w);
  timersForget(w->h, 0);
  // This also takes w out of its parent's children, which is what lets the loop at the top of the
  // function come to an end.
  unlink(w);
  // The window takes its share of the paint count with it; otherwise the queue would go on
  // reporting a paint that no window can carry out.
  if (w->pending && w->q) {
    w->q->paintCount--;
    w->q->refresh();
  }
  if (w->q) {
    auto& p = w->q->posted;
    // Messages posted to this handle go too, so the thread does not later fetch one for a dead
    // window. The unref() below gives back the reference taken in CreateWindowExA and comes last,
    // as the queue may go with it.
    p.erase(std::remove_if(p.begin(), p.end(), [&](const MSG& m) { return m.hwnd == w->h; }), p.end());
    w->q->refresh();
    w->q->unref();
  }
  auto& co = creationOrder();
  co.erase(std::remove(co.begin(), co.end(), w), co.end());
  uintptr_t v = reinterpret_cast<uintptr_t>(w->h);
  Slot& s = slots()[((v & 0xFFFF) >> 1) - 1];
  s.w = nullptr;
  // A new generation makes each old copy of the handle fail in find(), even after the slot is
  // taken again. It runs from 1 to 0x7FFF and returns to 1, skipping 0, which would bring handles
  // down into the small special values.
  s.gen = static_cast<uint16_t>(s.gen == 0x7FFF ? 1 : s.gen + 1);
  if (w->update) cairo_region_destroy(w->update);
  if (w->surface) w->surface->unref();
  // Done after unlink(), so the parent and the siblings that w covered are painted without it.
  if (w->parent) repaintAround(w->parent);
  delete w;
}

}  // namespace w32::ui

using namespace w32;
using namespace w32::ui;

void w32::ui::destroySilently(HWND h) {
  LayerLock g(userLock());
  if (Wnd* w = find(h)) destroyLocked(w);
}

namespace {

// For calls that must report a bad handle through GetLastError(); code that treats a missing
// window as an ordinary answer uses find() instead. The same lock rule applies to the pointer.
Wnd* lookup(HWND h) {
  Wnd* w = find(h);
  if (!w) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return w;
}

ATOM registerClass(const WNDCLASSEXA& wc) {
  if (!wc.lpszClassName || !wc.lpfnWndProc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  LayerLock g(userLock());
  // Names are unique across all modules: hInstance takes no part in the comparison, and names that
  // differ only in case collide.
  if (findClass(wc.lpszClassName)) {
    SetLastError(ERROR_CLASS_ALREADY_EXISTS);
    return 0;
  }
  Class* c = new Class;
  // A class registered under an integer gets a printable name, for example "#500" for the integer
  // 500.
  c->name = IS_INTRESOURCE(wc.lpszClassName) ? std::string("#") + std::to_string(LOWORD(reinterpret_cast<uintptr_t>(wc.lpszClassName)))
                                             : wc.lpszClassName;
  c->atom = gNextAtom++;
  c->style = wc.style;
  c->proc = wc.lpfnWndProc;
  // Negative sizes count as zero. The extra bytes start out as zeros.
  c->clsExtra = std::max(0, wc.cbClsExtra);
  c->wndExtra = std::max(0, wc.cbWndExtra);
  c->extra.assign(c->clsExtra, 0);
  c->inst = wc.hInstance;
  c->icon = wc.hIcon;
  c->iconSm = wc.hIconSm;
  c->cursor = wc.hCursor;
  c->background = wc.hbrBackground;
  // The pointer itself is kept, not a copy of the text, so a menu name given as a string must stay
  // valid as long as the class does.
  c->menuName = wc.lpszMenuName;
  classes().push_back(c);
  return c->atom;
}

// The tracking sizes a top-level window with a caption or a sizing frame gives (WM_GETMINMAXINFO),
// kept for the desktop's size limits; asked when it is made and again when its size or frame
// changes, since the answer may follow what the window holds by then.
void askTrackSizes(HWND h) {
  {
    LayerLock g(userLock());
    Wnd* w = find(h);
    // Child windows and plain borderless ones have no tracking sizes to give and are not asked.
    if (!w || w->parent || !((w->style & WS_THICKFRAME) || (w->style & WS_CAPTION) == WS_CAPTION)) return;
  }
  MINMAXINFO mm{};
  // The system's limits are filled in first, so a window procedure that ignores the message leaves
  // sensible values to store.
  mm.ptMaxSize = {GetSystemMetrics(SM_CXMAXIMIZED), GetSystemMetrics(SM_CYMAXIMIZED)};
  mm.ptMaxTrackSize = {GetSystemMetrics(SM_CXMAXTRACK), GetSystemMetrics(SM_CYMAXTRACK)};
  mm.ptMinTrackSize = {GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
  SendMessageA(h, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mm));
  LayerLock g(userLock());
  // The handler ran without the lock and may have destroyed the window; in that case the answer is
  // dropped.
  if (Wnd* w = find(h)) {
    w->minTrack = mm.ptMinTrackSize;
    w->maxTrack = mm.ptMaxTrackSize;
  }
}

// Requests of SetWindowPos with SWP_ASYNCWINDOWPOS posted to the window's thread, by number:
// the posted message carries only the number, so a forged one finds nothing.
constexpr UINT kPostedWindowPos = 0x03FE;
// Guards the table and the counter below. It is separate from userLock(), so a request can be
// filed or fetched without it.
std::mutex gPostedLock;
std::map<LPARAM, WINDOWPOS>& postedWindowPos() {
  static std::map<LPARAM, WINDOWPOS> m;
  return m;
}
// Raised before use, so the first request is number 1.
LPARAM gPostedNext = 0;

// All four bytes must lie inside the buffer: with 8 extra bytes, index 4 is accepted and 5 is
// refused. A negative index, such as a named constant the caller's switch does not handle, fails
// as well. memcpy is used because the index need not be aligned.
LONG readExtra(const std::vector<char>& v, int index, bool* ok) {
  *ok = index >= 0 && static_cast<size_t>(index) + 4 <= v.size();
  LONG x = 0;
  if (*ok) memcpy(&x, v.data() + index, 4);
  return x;
}

}  // namespace

extern "C" {

ATOM WINAPI RegisterClassExA(const WNDCLASSEXA* wc) {
  if (!wc) return 0;
  return registerClass(*wc);
}

ATOM WINAPI RegisterClassA(const WNDCLASSA* wc) {
  if (!wc) return 0;
  // The older structure has no small icon, hence the null at the end. The values are positional,
  // so their order must follow the fields of WNDCLASSEXA.
  WNDCLASSEXA x{sizeof x, wc->style, wc->lpfnWndProc, wc->cbClsExtra, wc->cbWndExtra, wc->hInstance, wc->hIcon,
                wc->hCursor, wc->hbrBackground, wc->lpszMenuName, wc->lpszClassName, nullptr};
  return registerClass(x);
}

BOOL WINAPI UnregisterClassA(LPCSTR name, HINSTANCE) {
  LayerLock g(userLock());
  Class* c = findClass(name);
  if (!c) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  // Windows point straight at their class, so it cannot be deleted while one of them remains. The
  // instance argument is not looked at.
  for (Wnd* w : creationOrder())
    if (w->cls == c) {
      SetLastError(ERROR_CLASS_HAS_WINDOWS);
      return FALSE;
    }
  auto& v = classes();
  v.erase(std::remove(v.begin(), v.end(), c), v.end());
  delete c;
  return TRUE;
}

BOOL WINAPI GetClassInfoExA(HINSTANCE, LPCSTR name, LPWNDCLASSEXA wc) {
  // Makes the built-in classes known first, so a program can ask about them before it has created
  // any window.
  registerSystemClasses();
  LayerLock g(userLock());
  Class* c = findClass(name);
  if (!c || !wc) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  *wc = WNDCLASSEXA{sizeof *wc, c->style, c->proc, c->clsExtra, c->wndExtra, c->inst, c->icon, c->cursor,
                    c->background, c->menuName, name, c->iconSm};
  return c->atom;
}

DWORD WINAPI GetClassLongA(HWND h, int index) {
  LayerLock g(userLock());
  Wnd* w = lookup(h);
  if (!w) return 0;
  Class* c = w->cls;
  switch (index) {
    case GCL_STYLE: return c->style;
    // Pointers and handles are returned as DWORDs, and these casts compile only where a pointer
    // fits into one.
    case GCL_WNDPROC: return reinterpret_cast<DWORD>(c->proc);
    case GCL_HBRBACKGROUND: return reinterpret_cast<DWORD>(c->background);
    case GCL_HCURSOR: return reinterpret_cast<DWORD>(c->cursor);
    case GCL_HICON: return reinterpret_cast<DWORD>(c->icon);
    case GCL_HICONSM: return reinterpret_cast<DWORD>(c->iconSm);
    case GCL_HMODULE: return reinterpret_cast<DWORD>(c->inst);
    case GCL_CBWNDEXTRA: return c->wndExtra;
    case GCL_CBCLSEXTRA: return c->clsExtra;
    case GCL_MENUNAME: return reinterpret_cast<DWORD>(c->menuName);
    case GCW_ATOM: return c->atom;
    // The named indexes are negative, so an index of 0 or more means an offset into the class's
    // extra bytes.
    default: {
      bool ok;
      LONG v = readExtra(c->extra, index, &ok);
      if (!ok) SetLastError(ERROR_INVALID_INDEX);
      return static_cast<DWORD>(v);
    }
  }
}

DWORD WINAPI SetClassLongA(HWND h, int index, LONG v) {
  LayerLock g(userLock());
  Wnd* w = lookup(h);
  if (!w) return 0;
  Class* c = w->cls;
  DWORD old;
  switch (index) {
    case GCL_STYLE: old = c->style; c->style = static_cast<UINT>(v); break;
    // Affects windows created from now on. Each existing window carries its own copy of the
    // procedure, taken when it was made.
    case GCL_WNDPROC: old = reinterpret_cast<DWORD>(c->proc); c->proc = reinterpret_cast<WNDPROC>(v); break;
    case GCL_HBRBACKGROUND: old = reinterpret_cast<DWORD>(c->background); c->background = reinterpret_cast<HBRUSH>(v); break;
    case GCL_HCURSOR: old = reinterpret_cast<DWORD>(c->cursor); c->cursor = reinterpret_cast<HCURSOR>(v); break;
    case GCL_HICON: old = reinterpret_cast<DWORD>(c->icon); c->icon = reinterpret_cast<HICON>(v); break;
    case GCL_HICONSM: old = reinterpret_cast<DWORD>(c->iconSm); c->iconSm = reinterpret_cast<HICON>(v); break;
    // Indexes that can be read but not set, such as GCL_CBWNDEXTRA or GCW_ATOM, also arrive here;
    // being negative they fail the range check, and nothing is written.
    default: {
      bool ok;
      old = static_cast<DWORD>(readExtra(c->extra, index, &ok));
      if (!ok) {
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
      }
      memcpy(c->extra.data() + index, &v, 4);
    }
  }
  return old;
}

int WINAPI GetClassNameA(HWND h, LPSTR buf, int n) {
  LayerLock g(userLock());
  Wnd* w = lookup(h);
  if (!w || !buf || n <= 0) return 0;
  // One byte is kept for the closing zero. For the class "Button" and a buffer of 4 the result is
  // "But" and the return value 3.
  int k = std::min(static_cast<int>(w->cls->name.size()), n - 1);
  memcpy(buf, w->cls->name.data(), k);
  buf[k] = 0;
  return k;
}

HWND WINAPI CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR name, DWORD style, int x, int y, int cx, int cy,
                            HWND parent, HMENU menu, HINSTANCE inst, LPVOID param) {
  registerSystemClasses();
  // A top-level window without a menu of its own gets its class's menu.
  if (!menu && (style & (WS_CHILD | WS_POPUP)) != WS_CHILD) {
    HINSTANCE clsInst = nullptr;
    LPCSTR menuName = nullptr;
    {
      // Only the two fields are read under the lock; the menu is loaded after it is released.
      LayerLock g(userLock());
      if (Class* c = findClass(className)) {
        clsInst = c->inst;
        menuName = c->menuName;
      }
    }
    if (menuName) menu = LoadMenuA(clsInst, menuName);
  }
  Queue* q = currentQueue();
  HWND h;
  // WS_POPUP outweighs WS_CHILD: a window with both bits is treated as top-level, here and in the
  // menu test above.
  bool child = (style & (WS_CHILD | WS_POPUP)) == WS_CHILD;
  {
    LayerLock g(userLock());
    Class* c = findClass(className);
    if (!c) {
      SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
      return nullptr;
    }
    // HWND_MESSAGE, or a parent that does not exist, leaves p null. A top-level window is then
    // simply made without an owner, whereas a child cannot be made without a parent.
    Wnd* p = parent && parent != HWND_MESSAGE ? find(parent) : nullptr;
    if (child && !p) {
      SetLastError(ERROR_TLW_WITH_WSCHILD);
      return nullptr;
    }
    Wnd* w = new Wnd;
    w->cls = c;
    // The window begins hidden whatever was asked. ShowWindow() at the end turns it visible, so
    // that the messages and activation that go with showing take place after WM_CREATE.
    w->style = style & ~WS_VISIBLE;
    w->exStyle = exStyle;
    if (!child && (style & WS_CAPTION) == WS_CAPTION && !(style & WS_POPUP)) w->style |= WS_CLIPSIBLINGS;
    if (!child && ((style & WS_THICKFRAME) || (style & WS_DLGFRAME) == WS_DLGFRAME || (exStyle & WS_EX_DLGMODALFRAME)))
      w->exStyle |= WS_EX_WINDOWEDGE;
    w->proc = c->proc;
    w->inst = inst;
    if (child) {
      w->parent = p;
      // For a child the menu argument is not a menu but the control's id, the one GetDlgItem()
      // searches for.
      w->id = reinterpret_cast<UINT_PTR>(menu);
    } else {
      w->menu = menu;
      // An owner must be a top-level window. If the parent given is a control, the window that
      // contains it becomes the owner.
      if (p) w->owner = topLevelOf(p)->h;
    }
    w->extra.assign(c->wndExtra, 0);
    w->tid = GetCurrentThreadId();
    // Held by the window for its whole life and given back in destroyLocked().
    q->ref();
    w->q = q;
    // CW_USEDEFAULT: cascade top-level windows from the screen's corner.
    if (!child && x == CW_USEDEFAULT) {
      // CW_USEDEFAULT in x replaces y as well, and in cx it replaces cy, whatever the caller
      // passed there. Top-level windows get fixed values; a child gets zeros further down.
      x = 26;
      y = 26;
    }
    if (!child && cx == CW_USEDEFAULT) {
      cx = 640;
      cy = 480;
    }
    if (x == CW_USEDEFAULT) x = y = 0;
    if (cx == CW_USEDEFAULT) cx = cy = 0;
    w->wr = {x, y, x + cx, y + cy};
    // normal is the rectangle to return to after minimising or maximising, and it begins as the
    // size at creation.
    w->normal = w->wr;
    auto& s = slots();
    // Takes the lowest free slot and appends one only if there is none. A reused slot brings the
    // generation that destroyLocked() raised, so the new handle differs from the old one.
    size_t slot = s.size();
    for (size_t i = 0; i < s.size(); i++)
      if (!s[i].w) {
        slot = i;
        break;
      }
    if (slot == s.size()) s.push_back(Slot{});
    s[slot].w = w;
    w->h = h = encode(slot, s[slot].gen);
    creationOrder().push_back(w);
    // A new child goes below its siblings (so a dialog's controls lie in template order, which is
    // the tab order), a new top-level window on top.
    link(w, child ? HWND_BOTTOM : HWND_TOP);
    // Only top-level windows own a surface; children are drawn on it at their surfaceOffset().
    if (!child) w->surface = gdi::newSurface(cx, cy);
  }
  if (!child) displayNotify();
  // Carries the position and size after the defaults were resolved, and the style as the caller
  // gave it, with WS_VISIBLE still in it.
  CREATESTRUCTA cs{param, inst, menu, parent, cy, cx, y, x, static_cast<LONG>(style), name, className, exStyle};
  CBT_CREATEWNDA cbt{&cs, HWND_TOP};
  bool hooked;
  // A non-zero answer from the hook refuses the window. It has had no WM_NCCREATE yet, so it goes
  // without WM_DESTROY or any other message.
  if (callHook(WH_CBT, HCBT_CREATEWND, reinterpret_cast<WPARAM>(h), reinterpret_cast<LPARAM>(&cbt), &hooked) && hooked) {
    destroySilently(h);
    return nullptr;
  }
  // WM_GETMINMAXINFO arrives before WM_NCCREATE, so a window procedure must be able to take it
  // before its own data is set up.
  askTrackSizes(h);
  if (!SendMessageA(h, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
    DestroyWindow(h);
    return nullptr;
  }
  // Placed between the two creation messages so that a WM_CREATE handler that calls
  // GetClientRect() already finds the real client area.
  recalcClient(h);
  if (SendMessageA(h, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    DestroyWindow(h);
    return nullptr;
  }
  // Handlers may have destroyed the window even though WM_CREATE did not return -1.
  if (!IsWindow(h)) return nullptr;
  RECT wr;
  {
    LayerLock g(userLock());
    Wnd* w = find(h);
    if (!w) return nullptr;
    wr = w->cr;
  }
  SendMessageA(h, WM_SIZE, SIZE_RESTORED, MAKELPARAM(wr.right - wr.left, wr.bottom - wr.top));
  {
    RECT r;
    GetWindowRect(h, &r);
    POINT pt = {r.left, r.top};
    if (parent && child) ScreenToClient(parent, &pt);
    POINT co{0, 0};
    // WM_MOVE carries the corner of the client area, not of the frame: in screen coordinates for a
    // top-level window, in the parent's client coordinates for a child.
    ClientToScreen(h, &co);
    if (child) ScreenToClient(parent, &co);
    SendMessageA(h, WM_MOVE, 0, MAKELPARAM(co.x, co.y));
  }
  if (child && !(exStyle & WS_EX_NOPARENTNOTIFY))
    SendMessageA(parent, WM_PARENTNOTIFY, MAKEWPARAM(WM_CREATE, static_cast<WORD>(reinterpret_cast<UINT_PTR>(menu))),
                 reinterpret_cast<LPARAM>(h));
  if (style & WS_VISIBLE) {
    if (style & WS_MAXIMIZE) ShowWindow(h, SW_SHOWMAXIMIZED);
    else if (style & WS_MINIMIZE) ShowWindow(h, SW_SHOWMINIMIZED);
    else ShowWindow(h, SW_SHOW);
  }
  // Showing the window runs more program code, so the handle is checked once more before it is
  // returned.
  return IsWindow(h) ? h : nullptr;
}

BOOL WINAPI DestroyWindow(HWND h) {
  std::vector<HWND> owned, kids;
  HWND parent = nullptr;
  bool notify = false;
  UINT_PTR id = 0;
  {
    LayerLock g(userLock());
    Wnd* w = lookup(h);
    if (!w) return FALSE;
    // Only the thread that created a window may destroy it, as the messages below belong to that
    // thread's window procedures.
    if (w->tid != GetCurrentThreadId()) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
    // A handler that calls DestroyWindow() again on the same window ends here, so WM_DESTROY and
    // the rest are not sent twice. The flag is set before any message goes out.
    if (w->dying) return TRUE;
    w->dying = true;
    // Handles are collected, not pointers: the messages sent later can destroy some of these
    // windows, and a stale handle is simply not found.
    for (Wnd* o : creationOrder())
      if (o->owner == h && !o->dying) owned.push_back(o->h);
    if (w->parent) {
      parent = w->parent->h;
      notify = !(w->exStyle & WS_EX_NOPARENTNOTIFY);
      id = w->id;
    }
  }
  bool hooked;
  // The hook is told, but its answer is not used, so it cannot stop the destruction.
  callHook(WH_CBT, HCBT_DESTROYWND, reinterpret_cast<WPARAM>(h), 0, &hooked);
  // Owned windows go before their owner. One that belongs to another thread is asked to close
  // without waiting for the answer, since it cannot be destroyed from here.
  for (HWND o : owned) {
    if (GetWindowThreadProcessId(o, nullptr) == GetCurrentThreadId()) DestroyWindow(o);
    else SendNotifyMessageA(o, WM_CLOSE, 0, 0);
  }
  if (notify) SendMessageA(parent, WM_PARENTNOTIFY, MAKEWPARAM(WM_DESTROY, static_cast<WORD>(id)), reinterpret_cast<LPARAM>(h));
  // Hidden first, so that focus and activation move elsewhere.
  SetWindowPos(h, nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // WM_DESTROY reaches the parent while its children still exist, and WM_NCDESTROY comes once they
  // are gone. Programs rely on that order to read their controls in the first and free their data
  // in the second.
  SendMessageA(h, WM_DESTROY, 0, 0);
  {
    // The children are listed after WM_DESTROY, because its handler may have added or removed
    // some.
    LayerLock g(userLock());
    Wnd* w = find(h);
    if (w)
      for (Wnd* c : w->children) kids.push_back(c->h);
  }
  for (HWND c : kids) {
    // A child made by another thread is removed without messages; this thread may not run
    // DestroyWindow() for it.
    if (GetWindowThreadProcessId(c, nullptr) == GetCurrentThreadId()) DestroyWindow(c);
    else destroySilently(c);
  }
  SendMessageA(h, WM_NCDESTROY, 0, 0);
  // A top-level window's menu goes with it.
  HMENU menu = nullptr;
  {
    // The menu is read at the last moment, so a menu changed by a handler is seen, and before
    // destroySilently() frees the window that holds it.
    LayerLock g(userLock());
    Wnd* w = find(h);
    if (w && !w->parent) menu = w->menu;
  }
  destroySilently(h);
  if (menu) DestroyMenu(menu);
  return TRUE;
}

BOOL WINAPI IsWindow(HWND h) {
  LayerLock g(userLock());
  return find(h) != nullptr;
}

BOOL WINAPI IsWindowVisible(HWND h) {
  LayerLock g(userLock());
  Wnd* w = find(h);
  return w && reallyVisible(w);
}

BOOL WINAPI IsWindowEnabled(HWND h) {
  LayerLock g(userLock());
  Wnd* w = find(h);
  return w && !(w->style & WS_DISABLED);
}

BOOL WINAPI IsIconic(HWND h) {
  LayerLock g(userLock());
  Wnd* w = find(h);
  return w && (w->style & WS_MINIMIZE);
}

BOOL WINAPI IsZoomed(HWND h) {
  LayerLock g(userLock());
  Wnd* w = find(h);
  return w && (w->style & WS_MAXIMIZE);
}

BOOL WINAPI IsChild(HWND parent, HWND h) {
  LayerLock g(userLock());
  Wnd* w = find(h);
  // Counts descendants at any depth. The search begins at the parent, so a window is not its own
  // child.
  for (Wnd* p = w ? w->parent : nullptr; p; p = p->parent)
    if (p->h == parent) return TRUE;
  return FALSE;
}

HWND WINAPI GetParent(HWND h) {
  LayerLock g(userLock());
  Wnd* w = lookup(h);
  if (!w) return nullptr;
  // The style decides, not the parent pointer. A window with neither WS_CHILD nor WS_POPUP gets
  // null even if it has an owner; GetWindow() with GW_OWNER shows that one.
  if (w->style & WS_CHILD) return w->parent ? w->parent->h : nullptr;
  return (w->style & WS_POPUP) ? w->owner : nullptr;
}

HWND WINAPI GetAncestor(HWND h, UINT flags) {
  LayerLock g(userLock());
  Wnd* w = lookup(h);
  if (!w) return nullptr;
  switch (flags) {
    case GA_PARENT: return w->parent ? w->parent->h : GetDesktopWindow();
    case GA_ROOT: return topLevelOf(w)->h;
    case GA_ROOTOWNER: {
      // Climbs first to the top-level window and then from owner to owner, until one has no owner
      // or the owner no longer exists.
      Wnd* r = topLevelOf(w);
      while (Wnd* o = find(r->owner)) r = o;
      return r->h;
    }
    default: return nullptr;
  }
}

HWND WINAPI SetParent(HWND h, HWND parent) {
  HWND old;
  {
    LayerLock g(userLock());
    Wnd* w = lookup(h);
    Wnd* p = parent ? find(parent) : nullptr;
    if (!w || (parent && !p)) return nullptr;
    // Refuses to put a window inside itself or one of its descendants. That would close the parent
    // chain into a ring, and the loops that climb to the top would not end.
    for (Wnd* a = p; a; a = a->parent)
      if (a == w) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
      }
    old = w->parent ? w->parent->h : GetDesktopWindow();
    // The place on screen is noted before anything changes. A window at (300,200) moved into a
    // parent whose client area starts at (100,80) gets the new position (200,120) and so stays
    // where the user sees it.
    POINT o = windowOrigin(w);
    int cw = w->wr.right - w->wr.left, ch = w->wr.bottom - w->wr.top;
    if (w->parent) repaintAround(w->parent);
    // Order matters here: unlink() must still see the old parent, and link() below the new one.
    // The style bits WS_CHILD and WS_POPUP are not changed by this call.
    unlink(w);
    w->parent = p;
    if (p) {
      POINT po = clientOrigin(p);
      o.x -= po.x;
      o.y -= po.y;
      // The surface follows the rule for top-level windows: one that becomes a child gives it up,
      // and one that becomes top-level gets a new one of its size.
      if (w->surface) {
        w->surface->unref();
        w->surface = nullptr;
      }
    } else if (!w->surface) {
      w->surface = gdi::newSurface(cw, ch);
    }
    w->wr = {o.x, o.y, o.x + cw, o.y + ch};
    link(w, HWND_TOP);
    repaintAround(w);
    markFrames(w);
  }
  return old;
}

HWND WINAPI GetDesktopWindow(void) { return reinterpret_cast<HWND>(static_cast<uintptr_t>(0x10010)); }

HWND WINAPI GetWindow(HWND h, UINT cmd) {
  LayerLock g(userLock());
  Wnd* w = lookup(h);
  if (!w) return nullptr;
  auto& sib = w->parent ? w->parent->children : topLevels();
  auto it = std::find(sib.begin(), sib.end(), w);
  switch (cmd) {
    case GW_HWNDFIRST: return sib.empty() ? nullptr : sib.front()->h;
    case GW_HWNDLAST: return sib.empty() ? nullptr : sib.back()->h;
    // Siblings are stored from top to bottom, so the next window is the one just below and the
    // previous the one just above.
    case GW_HWNDNEXT: return (it != sib.end() && it + 1 != sib.end()) ? (*(it + 1))->h : nullptr;
    case GW_HWNDPREV: return (it != sib.begin() && it != sib.end()) ? (*(it - 1))->h : nullptr;
    case GW_OWNER: return w->owner;
    case GW_CHILD: return w->children.empty() ? nullptr : w->children.front()->h;
    case GW_ENABLEDPOPUP:
      // The topmost visible, enabled window it owns, directly or through owned windows that are
      // disabled themselves (a message box over a modal dialog); else the window itself.
      for (Wnd* t : topLevels()) {
        if (t == w || !(t->style & WS_VISIBLE) || (t->style & WS_DISABLED)) continue;
        Wnd* o = find(t->owner);
        // Stops at w, at the end of the chain or after 16 steps, so owners that form a ring cannot
        // hold the loop.
        for (int depth = 0; o && o != w && depth < 16; depth++) o = find(o->owner);
        if (o == w) return t->h;
      }
      return h;
    default: return nullptr;
  }
}

HWND WINAPI GetTopWindow(HWND h) {
  if (!h) {
    LayerLock g(userLock());
    return topLevels().empty() ? nullptr : topLevels().front()->h;
  }
  return GetWindow(h, GW_CHILD);
}

HWND WINAPI GetDlgItem(HWND h, int id) {
  LayerLock g(userLock());
  Wnd* w = lookup(h);
  if (!w) return nullptr;
  for (Wnd* c : w->children)
    if (static_cast<int>(c->id) == id) return c->h;
  SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
  return nullptr;
}

int WINAPI GetDlgCtrlID(HWND h) {
  LayerLock g(userLock());
  Wnd* w = lookup(h);
  // The id is reported for children only; a top-level window returns 0, as does a bad handle.
  return w && w->parent ? static_cast<int>(w->id) : 0;
}

DWORD WINAPI GetWindowThreadProcessId(HWND h, LPDWORD pid) {
  LayerLock g(userLock());
  Wnd* w = lookup(h);
  if (!w) return 0;
  if (pid) *pid = GetCurrentProcessId();
  return w->tid;
}

LONG WINAPI GetWindowLongA(HWND h, int index) {
  LayerLock g(userLock());
  Wnd* w = lookup(h);
  if (!w) return 0;
  switch (index) {
    case GWL_WNDPROC: return reinterpret_cast<LONG>(w->proc);
    case GWL_HINSTANCE: return reinterpret_cast<LONG>(w->inst);
    case GWL_HWNDPARENT: return reinterpret_cast<LONG>(w->parent ? w->parent->h : w->owner);
    case GWL_STYLE: return static_cast<LONG>(w->style);
    case GWL_EXSTYLE: return static_cast<LONG>(w->exStyle);
    case GWL_USERDATA: return w->userData;
    // The same index means two things: the control id for a child and the menu handle for a
    // top-level window.
    case GWL_ID: return static_cast<LONG>(w->parent ? w->id : reinterpret_cast<UINT_PTR>(w->menu));
    default: {
      bool ok;
      LONG v = readExtra(w->extra, index, &ok);
      if (!ok) SetLastError(ERROR_INVALID_INDEX);
      return v;
    }
  }
}

LONG WINAPI SetWindowLongA(HWND h, int index, LONG v) {
  if (index == GWL_STYLE || index == GWL_EXSTYLE) {
    STYLESTRUCT ss;
    {
      LayerLock g(userLock());
      Wnd* w = lookup(h);
      if (!w) return 0;
      ss.styleOld = index == GWL_STYLE ? w->style : w->exStyle;
    }
    ss.styleNew = static_cast<DWORD>(v);
    // Sent without the lock, before anything is stored. The handler gets a pointer to ss and may
    // change styleNew; what it leaves there is what is written below.
    SendMessageA(h, WM_STYLECHANGING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&ss));
    {
      LayerLock g(userLock());
      Wnd* w = lookup(h);
      if (!w) return 0;
      // WS_VISIBLE cannot be switched here. The window keeps the bit it has at this moment, and it
      // is SetWindowPos() that changes it, along with the painting and activation that must
      // follow.
      DWORD keep = index == GWL_STYLE ? (w->style & WS_VISIBLE) : 0;
      if (index == GWL_STYLE) w->style = (ss.styleNew & ~WS_VISIBLE) | keep;
      else w->exStyle = ss.styleNew;
    }
    SendMessageA(h, WM_STYLECHANGED, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&ss));
    // The exclusive-or leaves just the bits that differ, so the sizes are asked again only if the
    // sizing frame or a caption bit changed.
    if (index == GWL_STYLE && ((ss.styleOld ^ ss.styleNew) & (WS_THICKFRAME | WS_CAPTION))) askTrackSizes(h);
    return static_cast<LONG>(ss.styleOld);
  }
  LayerLock g(userLock());
  Wnd* w = lookup(h);
  if (!w) return 0;
  LONG old;
  switch (index) {
    case GWL_WNDPROC: old = reinterpret_cast<LONG>(w->proc); w->proc = reinterpret_cast<WNDPROC>(v); break;
    case GWL_HINSTANCE: old = reinterpret_cast<LONG>(w->inst); w->inst = reinterpret_cast<HINSTANCE>(v); break;
    // A new owner is stored for top-level windows only. For a child the value is ignored; its
    // parent is changed with SetParent().
    case GWL_HWNDPARENT: old = reinterpret_cast<LONG>(w->owner); if (!w->parent) w->owner = reinterpret_cast<HWND>(v); break;
    case GWL_USERDATA: old = w->userData; w->userData = v; break;
    case GWL_ID: old = static_cast<LONG>(w->id); w->id = static_cast<UINT_PTR>(v); break;
    default: {
      bool ok;
      old = readExtra(w->extra, index, &ok);
      if (!ok) {
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
      }
      memcpy(w->extra.data() + index, &v, 4);
    }
  }
  // An old value of 0 is a valid result, so the last error is cleared to let the caller tell it
  // from a failure.
  SetLastError(0);
  return old;
}

BOOL WINAPI SetWindowTextA(HWND h, LPCSTR s) {
  if (!IsWindow(h)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  return SendMessageA(h, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(s)) != 0;
}

int WINAPI GetWindowTextA(HWND h, LPSTR buf, int n) {
  if (!buf || n <= 0) return 0;
  // The buffer holds an empty string even if the window does not exist or does not answer the
  // message.
  buf[0] = 0;
  return static_cast<int>(SendMessageA(h, WM_GETTEXT, static_cast<WPARAM>(n), reinterpret_cast<LPARAM>(buf)));
}

int WINAPI GetWindowTextLengthA(HWND h) { return static_cast<int>(SendMessageA(h, WM_GETTEXTLENGTH, 0, 0)); }

// Makes the key under which properties and registered messages are stored. Letters are lowered, so
// "Data" and "DATA" are one key, and the atom 42 becomes "#42", the same key as that string.
static std::string propKey(LPCSTR s) {
  if (IS_INTRESOURCE(s)) return "#" + std::to_string(LOWORD(reinterpret_cast<uintptr_t>(s)));
  std::string k(s);
  for (char& c : k) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return k;
}

BOOL WINAPI SetPropA(HWND h, LPCSTR name, HANDLE data) {
  if (!name) return FALSE;
  LayerLock g(userLock());
  Wnd* w = lookup(h);
  if (!w) return FALSE;
  std::string k = propKey(name);
  for (auto& p : w->props)
    if (p.first == k) {
      p.second = data;
      return TRUE;
    }
  w->props.emplace_back(k, data);
  return TRUE;
}

HANDLE WINAPI GetPropA(HWND h, LPCSTR name) {
  if (!name) return nullptr;
  LayerLock g(userLock());
  Wnd* w = find(h);
  if (!w) return nullptr;
  std::string k = propKey(name);
  for (auto& p : w->props)
    if (p.first == k) return p.second;
  return nullptr;
}

HANDLE WINAPI RemovePropA(HWND h, LPCSTR name) {
  if (!name) return nullptr;
  LayerLock g(userLock());
  Wnd* w = find(h);
  if (!w) return nullptr;
  std::string k = propKey(name);
  for (auto it = w->props.begin(); it != w->props.end(); ++it)
    if (it->first == k) {
      // The stored value goes back to the caller, who is the one to free whatever it stands for.
      HANDLE d = it->second;
      w->props.erase(it);
      return d;
    }
  return nullptr;
}

LRESULT WINAPI CallWindowProcA(WNDPROC proc, HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  return proc ? callForeign(proc, h, msg, wp, lp) : 0;
}

BOOL WINAPI GetWindowRect(HWND h, LPRECT r) {
  LayerLock g(userLock());
  Wnd* w = lookup(h);
  if (!w || !r) return FALSE;
  POINT o = windowOrigin(w);
  *r = {o.x, o.y, o.x + w->wr.right - w->wr.left, o.y + w->wr.bottom - w->wr.top};
  return TRUE;
}

BOOL WINAPI GetClientRect(HWND h, LPRECT r) {
  LayerLock g(userLock());
  Wnd* w = lookup(h);
  if (!w || !r) return FALSE;
  *r = {0, 0, w->cr.right - w->cr.left, w->cr.bottom - w->cr.top};
  return TRUE;
}

BOOL WINAPI ClientToScreen(HWND h, LPPOINT p) {
  LayerLock g(userLock());
  Wnd* w = lookup(h);
  if (!w || !p) return FALSE;
  POINT o = clientOrigin(w);
  p->x += o.x;
  p->y += o.y;
  return TRUE;
}

BOOL WINAPI ScreenToClient(HWND h, LPPOINT p) {
  LayerLock g(userLock());
  Wnd* w = lookup(h);
  if (!w || !p) return FALSE;
  POINT o = clientOrigin(w);
  p->x -= o.x;
  p->y -= o.y;
  return TRUE;
}

int WINAPI MapWindowPoints(HWND from, HWND to, LPPOINT pts, UINT n) {
  LayerLock g(userLock());
  POINT a{0, 0}, b{0, 0};
  // A null or unknown handle leaves the origin at (0,0), which stands for the screen. Going from a
  // client area at (100,50) to the screen, the point (5,5) becomes (105,55) and the return value
  // packs 100 and 50.
  if (Wnd* w = find(from)) a = clientOrigin(w);
  if (Wnd* w = find(to)) b = clientOrigin(w);
  for (UINT i = 0; i < n; i++) {
    pts[i].x += a.x - b.x;
    pts[i].y += a.y - b.y;
  }
  return MAKELONG(a.x - b.x, a.y - b.y);
}

BOOL WINAPI AdjustWindowRectEx(LPRECT r, DWORD style, BOOL menu, DWORD exStyle) {
  if (!r) return FALSE;
  if ((style & WS_THICKFRAME) || (style & WS_DLGFRAME) == WS_DLGFRAME || (exStyle & WS_EX_DLGMODALFRAME))
    exStyle |= WS_EX_WINDOWEDGE;
  // Works from the wanted client rectangle outwards. With insets of 4 left, 23 top, 4 right and 4
  // bottom, {0,0,200,100} becomes {-4,-23,204,104}.
  RECT in = frameInsets(style, exStyle, menu);
  r->left -= in.left;
  r->top -= in.top;
  r->right += in.right;
  r->bottom += in.bottom;
  return TRUE;
}

BOOL WINAPI AdjustWindowRect(LPRECT r, DWORD style, BOOL menu) { return AdjustWindowRectEx(r, style, menu, 0); }

BOOL WINAPI SetWindowPos(HWND h, HWND after, int x, int y, int cx, int cy, UINT flags) {
  if ((flags & SWP_ASYNCWINDOWPOS) && GetWindowThreadProcessId(h, nullptr) != GetCurrentThreadId()) {
    // The window's thread carries it out: the caller never waits for a thread that may not be
    // taking messages.
    LPARAM id;
    {
      // The request is stored before the message is posted, since the other thread may take the
      // message at once and must find the entry.
      LayerLock g(gPostedLock);
      id = ++gPostedNext;
      // The flag is removed from the stored copy so that carrying out the request does not
      // consider posting it again.
      postedWindowPos()[id] = WINDOWPOS{h, after, x, y, cx, cy, flags & ~SWP_ASYNCWINDOWPOS};
    }
    if (PostMessageA(h, kPostedWindowPos, 0, id)) return TRUE;
    // The message will not arrive, so nobody else would remove the entry.
    LayerLock g(gPostedLock);
    postedWindowPos().erase(id);
    return FALSE;
  }
  flags &= ~SWP_ASYNCWINDOWPOS;
  // These two flags are internal. They are read into variables and cleared, so the WINDOWPOS the
  // program's handlers receive does not contain them.
  bool activationRaise = (flags & kSwpActivationRaise) != 0;
  bool fromServer = (flags & kSwpFromServer) != 0;
  flags &= ~(kSwpActivationRaise | kSwpFromServer);
  WINDOWPOS wp{h, after, x, y, cx, cy, flags};
  bool wasVisible, isChild;
  {
    LayerLock g(userLock());
    Wnd* w = lookup(h);
    if (!w) return FALSE;
    // The raise of an activation that its window's thread carries out only after another window
    // was activated (the display moved the activation, and the program then showed a dialog)
    // raises nothing: the later activation's window stays on top.
    if (activationRaise && activeWindowUnlocked() != h) return TRUE;
    wasVisible = (w->style & WS_VISIBLE) != 0;
    isChild = w->parent != nullptr;
    // The current place and size stand in for the values the caller asked to ignore. Handlers then
    // see real numbers, and the code below need only compare rectangles to learn whether anything
    // changed.
    if (flags & SWP_NOMOVE) {
      wp.x = w->wr.left;
      wp.y = w->wr.top;
    }
    if (flags & SWP_NOSIZE) {
      wp.cx = w->wr.right - w->wr.left;
      wp.cy = w->wr.bottom - w->wr.top;
    }
  }
  // The handler may edit wp. From here on the rectangle, the z-order and the show and hide flags
  // are taken from wp, while redraw, frame and activation flags are still those of the caller.
  if (!(flags & SWP_NOSENDCHANGING)) SendMessageA(h, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&wp));
  if (wp.cx < 0) wp.cx = 0;
  if (wp.cy < 0) wp.cy = 0;
  bool moved = false, sized = false, shown = false, hidden = false;
  {
    LayerLock g(userLock());
    Wnd* w = lookup(h);
    if (!w) return FALSE;
    RECT old = w->wr;
    RECT nw = {wp.x, wp.y, wp.x + wp.cx, wp.y + wp.cy};
    moved = nw.left != old.left || nw.top != old.top;
    sized = (nw.right - nw.left) != (old.right - old.left) || (nw.bottom - nw.top) != (old.bottom - old.top);
    if (moved || sized) {
      // The surroundings are marked before the rectangle changes, so that what the window uncovers
      // is painted as well.
      if (wasVisible) repaintAround(w->parent ? w->parent : w);
      w->wr = nw;
      // Where the server has it, unless the program's WM_WINDOWPOSCHANGING put it elsewhere.
      w->placedByServer = fromServer && nw.left == x && nw.top == y && wp.cx == cx && wp.cy == cy;
      // Only a window in its ordinary state updates the rectangle to restore to. ShowWindow()
      // depends on this and sets or clears the state bits before it calls here.
      if (!(w->style & (WS_MINIMIZE | WS_MAXIMIZE))) w->normal = nw;
      if (w->surface && sized) gdi::resizeSurface(w->surface, wp.cx, wp.cy);
    }
    if (!(wp.flags & SWP_NOZORDER)) {
      // The topmost bit is changed before link(), which reads it to decide where the window may
      // go.
      if (!w->parent && wp.hwndInsertAfter == HWND_TOPMOST) w->exStyle |= WS_EX_TOPMOST;
      if (!w->parent && wp.hwndInsertAfter == HWND_NOTOPMOST) w->exStyle &= ~WS_EX_TOPMOST;
      // Raised while another window stays active: the desktop restacks it (an activation
      // raises the window it activates itself, and one gone past raises nothing).
      bool raised = wp.hwndInsertAfter == HWND_TOP || wp.hwndInsertAfter == HWND_TOPMOST;
      if (!w->parent && raised && !activationRaise && activeWindowUnlocked() != h)
        w->raises++;
      link(w, wp.hwndInsertAfter);
      if (wasVisible) repaintAround(w);
    }
    if ((wp.flags & SWP_SHOWWINDOW) && !wasVisible) {
      w->style |= WS_VISIBLE;
      shown = true;
    }
    if ((wp.flags & SWP_HIDEWINDOW) && wasVisible) {
      w->style &= ~WS_VISIBLE;
      // Drops the paint work of the whole subtree, so that the queue does not wait on windows that
      // cannot be painted.
      forgetPaint(w);
      if (w->parent) repaintAround(w->parent);
      hidden = true;
    }
  }
  // Runs outside the lock, as it sends WM_NCCALCSIZE, and before the invalidation below, which
  // cuts its regions to the new client rectangle.
  if (sized || moved || (flags & SWP_FRAMECHANGED)) recalcClient(h);
  if (sized || (flags & SWP_FRAMECHANGED)) askTrackSizes(h);
  {
    LayerLock g(userLock());
    Wnd* w = find(h);
    // The handlers above may have destroyed the window. The move itself was done, so the call
    // still succeeds.
    if (!w) return TRUE;
    if (sized || moved || shown || (flags & SWP_FRAMECHANGED)) {
      if (w->style & WS_VISIBLE) {
        markFrames(w);
        if (!(flags & SWP_NOREDRAW)) {
          // A child that moved stands at another place on the top-level window's surface, so it
          // and all it contains must be drawn there again. A change of size or frame without that
          // goes through the ordinary rules for clipped children.
          if (shown || (moved && isChild)) invalidateTree(w);
          else if (sized || (flags & SWP_FRAMECHANGED)) invalidateLocked(w, nullptr, nullptr, true, true);
        }
      }
    }
  }
  if (hidden || shown) {
    visibilityChanged(h, shown, !(flags & SWP_NOACTIVATE));
  }
  // A call without SWP_NOZORDER counts as a change even if the order came out the same, so the
  // message is sent for it too.
  if (moved || sized || shown || hidden || !(flags & SWP_NOZORDER) || (flags & SWP_FRAMECHANGED)) {
    WINDOWPOS done = wp;
    // The handler learns what really happened: a move to the place the window already had is
    // reported as SWP_NOMOVE.
    if (!moved) done.flags |= SWP_NOMOVE;
    if (!sized) done.flags |= SWP_NOSIZE;
    SendMessageA(h, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&done));
  }
  return TRUE;
}

}  // extern "C"

// Returns true when the message was one of these requests and has been dealt with. An unknown
// number, or one filed for another window, returns false and changes nothing.
bool w32::ui::runPostedWindowPos(const MSG& m) {
  if (m.message != kPostedWindowPos || m.wParam != 0) return false;
  WINDOWPOS r;
  {
    LayerLock g(gPostedLock);
    auto it = postedWindowPos().find(m.lParam);
    if (it == postedWindowPos().end() || it->second.hwnd != m.hwnd) return false;
    // Copied and erased first, so each request runs once, and the lock is released before
    // SetWindowPos() runs program code that may file new requests.
    r = it->second;
    postedWindowPos().erase(it);
  }
  SetWindowPos(r.hwnd, r.hwndInsertAfter, r.x, r.y, r.cx, r.cy, r.flags);
  return true;
}

extern "C" {

BOOL WINAPI MoveWindow(HWND h, int x, int y, int cx, int cy, BOOL repaint) {
  return SetWindowPos(h, nullptr, x, y, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

BOOL WINAPI BringWindowToTop(HWND h) { return SetWindowPos(h, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }

BOOL WINAPI ShowWindow(HWND h, int cmd) {
  bool was;
  DWORD style;
  RECT normal;
  bool child, restoreMaximized;
  {
    LayerLock g(userLock());
    Wnd* w = lookup(h);
    if (!w) return FALSE;
    // These values are a snapshot of the state before the change. The code below decides by them,
    // even after setState() has altered the window's own style.
    was = (w->style & WS_VISIBLE) != 0;
    style = w->style;
    normal = w->normal;
    child = w->parent != nullptr;
    restoreMaximized = w->restoreMaximized;
  }
  UINT flags = SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE;
  bool show = cmd != SW_HIDE;
  // Children are not activated by being shown, nor is a window shown by one of the commands listed
  // here.
  bool activate = !child && cmd != SW_SHOWNA && cmd != SW_SHOWNOACTIVATE && cmd != SW_SHOWMINNOACTIVE &&
                  cmd != SW_MINIMIZE && cmd != SW_HIDE;
  if (show != was) SendMessageA(h, WM_SHOWWINDOW, show, 0);
  if (!IsWindow(h)) return was;
  // Finds the window afresh on each call, because messages are sent between the steps and may
  // destroy it. The removed bits are cleared first, then the new ones are set.
  auto setState = [&](DWORD add, DWORD remove) {
    LayerLock g(userLock());
    if (Wnd* w = find(h)) w->style = (w->style & ~remove) | add;
  };
  auto setRestoreMaximized = [&](bool on) {
    LayerLock g(userLock());
    if (Wnd* w = find(h)) w->restoreMaximized = on;
  };
  // A window minimised from maximised is restored maximised, as it was.
  int how = cmd;
  if (cmd == SW_SHOWNOACTIVATE) setRestoreMaximized(false);
  else if ((cmd == SW_RESTORE || cmd == SW_SHOWNORMAL || cmd == SW_SHOWDEFAULT) && (style & WS_MINIMIZE) &&
           restoreMaximized)
    how = SW_SHOWMAXIMIZED;
  switch (how) {
    case SW_HIDE: flags |= SWP_HIDEWINDOW | SWP_NOACTIVATE; break;
    case SW_SHOWMAXIMIZED: {
      // Must come before SetWindowPos(): with WS_MAXIMIZE set, the large rectangle is not taken
      // for the one to restore to.
      setState(WS_MAXIMIZE, WS_MINIMIZE);
      RECT work;
      SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
      RECT in = frameInsets(style, 0, false);
      // The border is pushed past the edges of the work area. For a work area of 1024 by 740 and a
      // border of 4 the window lies at (-4,-4) with size 1032 by 748. The top uses in.left,
      // because in.top may include the caption, which must stay on screen.
      SetWindowPos(h, nullptr, work.left - in.left, work.top - in.left, work.right - work.left + in.left + in.right,
                   work.bottom - work.top + in.left + in.bottom, SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
      {
        LayerLock g(userLock());
        if (Wnd* w = find(h)) w->normal = normal;
      }
      RECT c;
      GetClientRect(h, &c);
      SendMessageA(h, WM_SIZE, SIZE_MAXIMIZED, MAKELPARAM(c.right, c.bottom));
      flags |= SWP_SHOWWINDOW;
      break;
    }
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE:
    case SW_FORCEMINIMIZE:
      // Noted only on the way from not minimised to minimised. A second minimise finds WS_MAXIMIZE
      // already cleared and would otherwise forget that the window was maximised.
      if (!(style & WS_MINIMIZE)) setRestoreMaximized((style & WS_MAXIMIZE) != 0);
      // Only the state bits change; the window rectangle stays as it was and no size is set for
      // the icon.
      setState(WS_MINIMIZE, WS_MAXIMIZE);
      SendMessageA(h, WM_SIZE, SIZE_MINIMIZED, 0);
      flags |= SWP_SHOWWINDOW | SWP_NOACTIVATE;
      break;
    case SW_RESTORE:
    case SW_SHOWNORMAL:
    case SW_SHOWDEFAULT:
    case SW_SHOWNOACTIVATE:  // its most recent size and place, as SW_SHOWNORMAL, not activated
      if (style & (WS_MINIMIZE | WS_MAXIMIZE)) {
        // With the bits cleared first, SetWindowPos() treats the restored rectangle as an ordinary
        // place and records it as normal.
        setState(0, WS_MINIMIZE | WS_MAXIMIZE);
        SetWindowPos(h, nullptr, normal.left, normal.top, normal.right - normal.left, normal.bottom - normal.top,
                     SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
        RECT c;
        GetClientRect(h, &c);
        SendMessageA(h, WM_SIZE, SIZE_RESTORED, MAKELPARAM(c.right, c.bottom));
      }
      flags |= SWP_SHOWWINDOW;
      break;
    default: flags |= SWP_SHOWWINDOW; break;
  }
  if (!activate) flags |= SWP_NOACTIVATE;
  // The visible bit changes in this last call, after size and state are settled, so the window
  // appears in its final form.
  SetWindowPos(h, nullptr, 0, 0, 0, 0, flags);
  // An active window restored from its icon takes the focus, which it had none of while it was
  // an icon (WM_ACTIVATE gives none to a minimised window).
  if (!child && (style & WS_MINIMIZE) && !IsIconic(h) && IsWindowVisible(h) && GetActiveWindow() == h &&
      GetWindowThreadProcessId(h, nullptr) == GetCurrentThreadId()) {
    // A focus already on the window or on something inside it is left where it is.
    HWND f = GetFocus();
    if (!f || (f != h && !IsChild(h, f))) SetFocus(h);
  }
  return was;
}

BOOL WINAPI EnableWindow(HWND h, BOOL enable) {
  bool wasDisabled;
  {
    LayerLock g(userLock());
    Wnd* w = lookup(h);
    if (!w) return FALSE;
    wasDisabled = (w->style & WS_DISABLED) != 0;
    if (enable) w->style &= ~WS_DISABLED;
    else w->style |= WS_DISABLED;
    // Nothing changed, so no WM_ENABLE is sent and no frame redrawn. Disabling an already disabled
    // window returns TRUE here, as the result tells whether it was disabled before.
    if (wasDisabled == !enable) return wasDisabled;
    markFrames(w);
  }
  if (!enable) {
    HWND f = GetFocus();
    // A disabled window may not keep the keyboard, nor may a control inside it, so the focus is
    // dropped before WM_ENABLE is sent.
    if (f == h || IsChild(h, f)) SetFocus(nullptr);
  }
  SendMessageA(h, WM_ENABLE, enable, 0);
  return wasDisabled;
}

BOOL WINAPI GetWindowPlacement(HWND h, WINDOWPLACEMENT* p) {
  LayerLock g(userLock());
  Wnd* w = lookup(h);
  if (!w || !p) return FALSE;
  p->length = sizeof *p;
  // Set while a window is minimised and was maximised before that, the case in which ShowWindow()
  // restores it maximised.
  p->flags = (w->style & WS_MINIMIZE) && w->restoreMaximized ? WPF_RESTORETOMAXIMIZED : 0;
  // Hidden comes first: a maximised window that is not visible is reported as SW_HIDE.
  p->showCmd = !(w->style & WS_VISIBLE) ? SW_HIDE : (w->style & WS_MINIMIZE) ? SW_SHOWMINIMIZED
                                                 : (w->style & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
  p->ptMinPosition = {-1, -1};
  p->ptMaxPosition = {-1, -1};
  p->rcNormalPosition = w->normal;
  return TRUE;
}

BOOL WINAPI SetWindowPlacement(HWND h, const WINDOWPLACEMENT* p) {
  if (!p) return FALSE;
  {
    LayerLock g(userLock());
    Wnd* w = lookup(h);
    if (!w) return FALSE;
    // Stored even if the window is minimised or maximised now. It is not moved in that case, but a
    // later restore, perhaps in the ShowWindow() below, goes to this rectangle.
    w->normal = p->rcNormalPosition;
  }
  const RECT& r = p->rcNormalPosition;
  if (!IsIconic(h) && !IsZoomed(h))
    SetWindowPos(h, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
  ShowWindow(h, static_cast<int>(p->showCmd));
  return TRUE;
}

// The left and top edges belong to the window, the right and bottom ones do not: a window from 0
// to 100 holds 99 but not 100, so two windows side by side do not both claim a point.
static bool holds(Wnd* w, POINT screen) {
  POINT o = windowOrigin(w);
  return screen.x >= o.x && screen.y >= o.y && screen.x < o.x + w->wr.right - w->wr.left &&
         screen.y < o.y + w->wr.bottom - w->wr.top;
}

static Wnd* childAt(Wnd* w, POINT screen, bool skipHidden) {
  // The children are stored from the top down, so the first hit is the one the user sees.
  for (Wnd* c : w->children) {
    if (skipHidden && !(c->style & WS_VISIBLE)) continue;
    if (holds(c, screen)) return c;
  }
  return nullptr;
}

}  // extern "C"

// Finds the topmost visible top-level window at the point and goes down into its children as far
// as the point allows. Windows in skip are passed over, which lets WindowFromPoint() look beneath
// one.
HWND w32::ui::windowUnder(POINT pt, const std::vector<HWND>& skip) {
  auto skipped = [&](const Wnd* w) { return std::find(skip.begin(), skip.end(), w->h) != skip.end(); };
  LayerLock g(userLock());
  for (Wnd* t : topLevels()) {
    if (!(t->style & WS_VISIBLE) || !holds(t, pt) || skipped(t)) continue;
    Wnd* w = t;
    // Does not go into a disabled window: a modal dialog's disabled owner gets the point itself,
    // not one of its controls.
    while (!(w->style & WS_DISABLED)) {
      // A point on the frame, outside the client area, belongs to the window itself and not to any
      // child.
      POINT co = clientOrigin(w);
      if (pt.x < co.x || pt.y < co.y || pt.x >= co.x + w->cr.right - w->cr.left || pt.y >= co.y + w->cr.bottom - w->cr.top)
        break;
      Wnd* c = nullptr;
      for (Wnd* k : w->children)
        if ((k->style & WS_VISIBLE) && holds(k, pt) && !skipped(k)) {
          c = k;
          break;
        }
      if (!c || (c->style & WS_DISABLED)) break;  // a disabled control leaves the point to its parent
      w = c;
    }
    return w->h;
  }
  return nullptr;
}

extern "C" {

// A window of the calling thread that answers HTTRANSPARENT (a group box) is passed over for the
// window beneath it.
HWND WINAPI WindowFromPoint(POINT pt) {
  std::vector<HWND> skip;
  for (;;) {
    HWND h = windowUnder(pt, skip);
    // Only enabled windows of the calling thread are asked, so the call does not wait on another
    // thread. Each transparent answer adds a window to skip, and after 16 of them the next one
    // found is returned as it is.
    if (!h || skip.size() >= 16 || GetWindowThreadProcessId(h, nullptr) != GetCurrentThreadId() ||
        !IsWindowEnabled(h) || SendMessageA(h, WM_NCHITTEST, 0, MAKELPARAM(pt.x, pt.y)) != HTTRANSPARENT)
      return h;
    skip.push_back(h);
  }
}

HWND WINAPI ChildWindowFromPoint(HWND parent, POINT pt) {
  LayerLock g(userLock());
  Wnd* w = lookup(parent);
  if (!w) return nullptr;
  // pt is in the parent's client coordinates. Outside the client area the answer is null, inside
  // it but on no child it is the parent. Hidden and disabled children count, and only direct
  // children are searched.
  if (pt.x < 0 || pt.y < 0 || pt.x >= w->cr.right - w->cr.left || pt.y >= w->cr.bottom - w->cr.top) return nullptr;
  POINT co = clientOrigin(w);
  Wnd* c = childAt(w, POINT{pt.x + co.x, pt.y + co.y}, false);
  return c ? c->h : parent;
}

// Each child is listed before its own descendants, and siblings from top to bottom.
static void collect(Wnd* w, std::vector<HWND>& out) {
  for (Wnd* c : w->children) {
    out.push_back(c->h);
    collect(c, out);
  }
}

BOOL WINAPI EnumChildWindows(HWND parent, WNDENUMPROC fn, LPARAM lp) {
  // Handles are gathered under the lock and the callback runs without it, so it may create and
  // destroy windows. IsWindow() then skips those that died in the meantime. The other two
  // enumerations work the same way.
  std::vector<HWND> list;
  {
    LayerLock g(userLock());
    Wnd* w = find(parent);
    if (!w) {
      // With no such parent, the descendants of all top-level windows are listed, though not the
      // top-level windows themselves.
      for (Wnd* t : topLevels()) collect(t, list);
    } else {
      collect(w, list);
    }
  }
  for (HWND c : list)
    if (IsWindow(c) && !callForeign(fn, c, lp)) break;
  // The result is TRUE even if the callback ended the walk early; EnumWindows() and
  // EnumThreadWindows() return FALSE then.
  return TRUE;
}

BOOL WINAPI EnumWindows(WNDENUMPROC fn, LPARAM lp) {
  std::vector<HWND> list;
  {
    LayerLock g(userLock());
    for (Wnd* t : topLevels()) list.push_back(t->h);
  }
  for (HWND t : list)
    if (IsWindow(t) && !callForeign(fn, t, lp)) return FALSE;
  return TRUE;
}

BOOL WINAPI EnumThreadWindows(DWORD tid, WNDENUMPROC fn, LPARAM lp) {
  std::vector<HWND> list;
  {
    LayerLock g(userLock());
    for (Wnd* t : topLevels())
      if (t->tid == tid) list.push_back(t->h);
  }
  for (HWND t : list)
    if (IsWindow(t) && !callForeign(fn, t, lp)) return FALSE;
  return TRUE;
}

HWND WINAPI FindWindowA(LPCSTR cls, LPCSTR title) {
  LayerLock g(userLock());
  // Searches from the top of the z-order, so among equal windows the uppermost is found. A null
  // class or title matches anything; the title must match exactly, case included.
  for (Wnd* t : topLevels()) {
    if (cls && !(IS_INTRESOURCE(cls) ? t->cls->atom == LOWORD(reinterpret_cast<uintptr_t>(cls)) : sameName(t->cls->name, cls)))
      continue;
    if (title && t->text != title) continue;
    return t->h;
  }
  return nullptr;
}

// The children of a parent (the top-level windows with none) after hWndChildAfter, by class and
// title as FindWindowA matches them.
HWND WINAPI FindWindowExA(HWND parent, HWND after, LPCSTR cls, LPCSTR title) {
  LayerLock g(userLock());
  std::vector<Wnd*> list;
  if (parent) {
    Wnd* p = find(parent);
    if (!p) return nullptr;
    list.assign(p->children.begin(), p->children.end());
  } else {
    for (Wnd* t : topLevels()) list.push_back(t);
  }
  size_t i = 0;
  // The search begins just past the given window. If that window is not in the list the result is
  // null, not a search from the start.
  if (after) {
    while (i < list.size() && list[i]->h != after) i++;
    if (i == list.size()) return nullptr;
    i++;
  }
  for (; i < list.size(); i++) {
    Wnd* w = list[i];
    if (cls && !(IS_INTRESOURCE(cls) ? w->cls->atom == LOWORD(reinterpret_cast<uintptr_t>(cls)) : sameName(w->cls->name, cls)))
      continue;
    if (title && w->text != title) continue;
    return w->h;
  }
  return nullptr;
}

// The monitors of the screen: an HMONITOR is 0x10001 plus the monitor's index (the first is the
// primary one).
static HMONITOR monitorHandle(size_t i) { return reinterpret_cast<HMONITOR>(static_cast<uintptr_t>(0x10001 + i)); }

// Picks the monitor that shares the largest area with the rectangle. Failing that, it takes the
// one containing the top-left corner, and last whatever flags ask for.
static HMONITOR monitorOfRect(const RECT& r, DWORD flags) {
  ScreenInfo s = screen();
  size_t best = 0;
  // -1 means no monitor has been matched yet; the test for a point below stores 0 to mark a match
  // without area.
  long bestArea = -1;
  for (size_t i = 0; i < s.monitors.size(); i++) {
    RECT in;
    if (!IntersectRect(&in, &r, &s.monitors[i].area)) continue;
    long a = static_cast<long>(in.right - in.left) * (in.bottom - in.top);
    // On equal areas the monitor with the lower index stays.
    if (a > bestArea) {
      bestArea = a;
      best = i;
    }
  }
  // A point or an empty rectangle inside a monitor intersects nothing: it is on that monitor.
  if (bestArea < 0)
    for (size_t i = 0; i < s.monitors.size(); i++) {
      const RECT& m = s.monitors[i].area;
      if (r.left >= m.left && r.left < m.right && r.top >= m.top && r.top < m.bottom) {
        bestArea = 0;
        best = i;
        break;
      }
    }
  if (bestArea >= 0) return monitorHandle(best);
  if (flags == MONITOR_DEFAULTTONULL) return nullptr;
  if (flags != MONITOR_DEFAULTTONEAREST) return monitorHandle(0);
  // The nearest: the least distance between the rectangle and the monitor.
  long bestDist = LONG_MAX;
  for (size_t i = 0; i < s.monitors.size(); i++) {
    const RECT& m = s.monitors[i].area;
    // Each distance is 0 where the spans overlap. For a monitor {0,0,1024,768} and the rectangle
    // {1100,800,1200,900}, dx is 76 and dy is 32, so d is 5776 + 1024 = 6800. Squares are enough
    // for comparing.
    long dx = std::max<long>({0, m.left - r.right, r.left - m.right});
    long dy = std::max<long>({0, m.top - r.bottom, r.top - m.bottom});
    long d = dx * dx + dy * dy;
    if (d < bestDist) {
      bestDist = d;
      best = i;
    }
  }
  return monitorHandle(best);
}

HMONITOR WINAPI MonitorFromRect(LPCRECT r, DWORD flags) {
  if (!r) return nullptr;
  return monitorOfRect(*r, flags);
}

HMONITOR WINAPI MonitorFromWindow(HWND h, DWORD flags) {
  RECT r;
  // A bad window handle gives the primary monitor, unless the caller asked for null.
  if (!GetWindowRect(h, &r)) return flags == MONITOR_DEFAULTTONULL ? nullptr : monitorHandle(0);
  return monitorOfRect(r, flags);
}

HMONITOR WINAPI MonitorFromPoint(POINT p, DWORD flags) {
  // A point becomes an empty rectangle, which overlaps nothing and so is matched by the
  // containment test in monitorOfRect().
  RECT r = {p.x, p.y, p.x, p.y};
  return monitorOfRect(r, flags);
}

BOOL WINAPI GetMonitorInfoA(HMONITOR m, LPMONITORINFO mi) {
  // A larger structure is accepted too, but only the fields of MONITORINFO are filled in.
  if (!mi || mi->cbSize < sizeof(MONITORINFO)) return FALSE;
  ScreenInfo s = screen();
  uintptr_t i = reinterpret_cast<uintptr_t>(m) - 0x10001;
  // For a handle below 0x10001 the unsigned subtraction wraps, so the handle itself is tested
  // along with the index.
  if (reinterpret_cast<uintptr_t>(m) < 0x10001 || i >= s.monitors.size()) return FALSE;
  mi->rcMonitor = s.monitors[i].area;
  mi->rcWork = s.monitors[i].work;
  mi->dwFlags = i == 0 ? MONITORINFOF_PRIMARY : 0;
  return TRUE;
}

UINT WINAPI RegisterWindowMessageA(LPCSTR s) {
  // A message's number is its place in this list plus 0xC000. Names are not removed, so a number
  // stays the same as long as the process runs.
  static std::vector<std::string>* names = new std::vector<std::string>;
  if (!s || !*s) return 0;
  LayerLock g(userLock());
  // Uses the same lowered key as properties: if "MyMsg" was registered first and got 0xC000,
  // "MYMSG" gets 0xC000 as well.
  std::string k = propKey(s);
  for (size_t i = 0; i < names->size(); i++)
    if ((*names)[i] == k) return static_cast<UINT>(0xC000 + i);
  names->push_back(k);
  return static_cast<UINT>(0xC000 + names->size() - 1);
}

}  // extern "C"
