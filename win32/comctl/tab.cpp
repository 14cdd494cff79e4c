// The tab control ("SysTabControl32"): a row of tabs (or buttons) above or below a display area,
// one of them selected.  Each tab has a text, an image from the control's image list and a value
// of its owner's.
//
// A click on another tab asks the parent first (WM_NOTIFY TCN_SELCHANGING; a non-zero answer
// keeps the selection), then selects it and tells the parent (TCN_SELCHANGE); TCM_SETCURSEL
// selects without asking.  Single-line tabs that do not fit scroll: an up-down child
// ("msctls_updown32", UDS_HORZ) appears at the right end and moves the first tab shown.  With
// TCS_MULTILINE the tabs wrap into rows, the selected tab's row next to the display area.  With
// TCS_OWNERDRAWFIXED the control draws each tab's edges and the parent its inside (WM_DRAWITEM,
// ODT_TAB).  With TCS_TOOLTIPS the control makes a tooltip and registers every tab as one of its
// tools (asking the parent for the text, TTN_GETDISPINFO with the tab's index).
//
// Everything the control keeps is reached through its window extra bytes, so an application may
// subclass it (painting itself) and pass the rest on.
#include <windows.h>
#include <commctrl.h>

#include "controls.h"
#include "notify.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr int kArrowsId = 1;

struct Item {
  std::string text;
  int image = -1;
  LPARAM param = 0;
  DWORD state = 0;
  RECT rc{};  // as TCM_GETITEMRECT gives it: in client coordinates, scrolled, unselected size
};

struct Tab {
  std::vector<Item> items;
  // Indexes into items, or -1 for none. Inserting and deleting tabs shifts both so that they stay
  // on the same tab.
  int sel = -1, focusItem = -1;
  int first = 0;  // the first tab shown while single-line tabs scroll
  HFONT font = nullptr;
  HIMAGELIST images = nullptr;
  int padX = 6, padY = 3;
  int fixedW = 96, fixedH = 0;  // TCM_SETITEMSIZE (the width for TCS_FIXEDWIDTH / owner draw)
  // Until TCM_SETITEMSIZE gives a width, owner-drawn tabs without TCS_FIXEDWIDTH are measured from
  // their text like others.
  bool fixedWSet = false;
  int minWidth = -1;  // -1: the default
  int rows = 1, height = 0;  // rows of tabs, height of one tab
  bool overflow = false;     // single-line tabs that do not fit: the arrows show
  HWND arrows = nullptr;
  // tips is the tooltip in use, which the application may have supplied; ownTips is the one made
  // here and the one WM_DESTROY destroys.
  HWND tips = nullptr, ownTips = nullptr;
  int tools = 0;  // tabs registered with the tooltip
  DWORD exStyle = 0;
  // Set by a press in the control, so that a button released here after being pressed elsewhere
  // sends no NM_CLICK.
  bool leftDown = false;
  // Guards layout() against being entered again through messages sent while it creates or moves
  // the arrows.
  bool inLayout = false;
};

// Also used to fetch the state afresh after a call that lets the parent run code, since the
// control may have been destroyed by then.
Tab* data(HWND h) { return reinterpret_cast<Tab*>(GetWindowLongA(h, 0)); }
DWORD styleOf(HWND h) { return static_cast<DWORD>(GetWindowLongA(h, GWL_STYLE)); }

bool buttons(DWORD st) { return (st & TCS_BUTTONS) != 0; }
int margin(DWORD st) { return buttons(st) ? 0 : 2; }  // room for the selected tab to grow
int buttonGap() { return 3; }
int arrowsWidth() { return 2 * GetSystemMetrics(SM_CXHSCROLL); }
int rowStep(const Tab* t, DWORD st) { return buttons(st) ? t->height + buttonGap() : t->height; }
// The tabs' band: rows plus margin, measured from the tab side of the client area.
int bandHeight(const Tab* t, DWORD st) { return margin(st) + t->rows * rowStep(t, st); }

bool imageSize(const Tab* t, int* cx, int* cy) {
  *cx = *cy = 0;
  // Both sizes were zeroed first, so layout() can use them without looking at the result when
  // there is no image list.
  return t->images && ImageList_GetIconSize(t->images, cx, cy) && *cx > 0;
}
bool hasImage(const Tab* t, const Item& it) { return it.image >= 0 && t->images; }

// The right edge of the part of the client area where tabs show (the arrows cover the rest).
int visibleRight(HWND h, const Tab* t) {
  RECT cr;
  GetClientRect(h, &cr);
  return t->overflow ? cr.right - arrowsWidth() : cr.right;
}

bool isVisible(HWND h, const Tab* t, const Item& it) {
  // Partly visible tabs count. The rectangles are already scrolled, so tabs well before the first
  // shown one have a right edge at or below 0.
  return it.rc.right > 0 && it.rc.left < visibleRight(h, t);
}

void syncTools(HWND h, Tab* t) {
  if (!t->tips || !IsWindow(t->tips)) return;
  int n = static_cast<int>(t->items.size());
  // Runs to the larger of the two counts, so it updates, adds and removes in one pass. With 3
  // tools and 2 tabs, tools 0 and 1 get new rectangles and 2 is deleted; with 2 tools and 3 tabs,
  // tool 2 is added.
  for (int i = 0; i < n || i < t->tools; i++) {
    TOOLINFOA ti{};
    ti.cbSize = sizeof ti;
    ti.hwnd = h;
    ti.uId = static_cast<UINT_PTR>(i);
    ti.lpszText = LPSTR_TEXTCALLBACKA;
    // A tab scrolled out of view stays registered with an empty rectangle, so tool ids remain
    // equal to tab indexes while the mouse cannot hit it.
    if (i < n && isVisible(h, t, t->items[static_cast<size_t>(i)])) ti.rect = t->items[static_cast<size_t>(i)].rc;
    UINT msg = i >= n ? TTM_DELTOOLA : i < t->tools ? TTM_NEWTOOLRECTA : TTM_ADDTOOLA;
    SendMessageA(t->tips, msg, 0, reinterpret_cast<LPARAM>(&ti));
  }
  t->tools = n;
}

// Shows, places and sets the range of the scroll arrows, or hides them.
void placeArrows(HWND h, Tab* t, int maxFirst, int rowTop) {
  if (!t->overflow) {
    // The arrows are hidden, not destroyed, and the same window comes back at the next overflow.
    if (t->arrows && IsWindowVisible(t->arrows)) ShowWindow(t->arrows, SW_HIDE);
    return;
  }
  RECT cr;
  GetClientRect(h, &cr);
  int w = arrowsWidth(), x = cr.right - w, hh = t->height > 2 ? t->height - 2 : t->height;
  // Made at the first overflow and without WS_VISIBLE; it is shown at the end, once its place,
  // range and position are set.
  if (!t->arrows || !IsWindow(t->arrows)) {
    auto inst = reinterpret_cast<HINSTANCE>(GetWindowLongA(h, GWL_HINSTANCE));
    t->arrows = CreateWindowExA(0, UPDOWN_CLASSA, "", WS_CHILD | UDS_HORZ, x, rowTop, w, hh, h,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(kArrowsId)), inst, nullptr);
    if (!t->arrows) return;
  }
  SetWindowPos(t->arrows, nullptr, x, rowTop, w, hh, SWP_NOZORDER | SWP_NOACTIVATE);
  // The range ends at maxFirst, so the arrows cannot scroll past the point where the last tab
  // comes into view. The position follows t->first, which may have changed without the arrows
  // being used.
  SendMessageA(t->arrows, UDM_SETRANGE32, 0, maxFirst);
  SendMessageA(t->arrows, UDM_SETPOS32, 0, t->first);
  if (!IsWindowVisible(t->arrows)) ShowWindow(t->arrows, SW_SHOWNA);
}

int defaultMinWidth(const Tab* t) { return t->minWidth >= 0 ? t->minWidth : 0; }

// Measures every tab and places it: t->height, t->rows, every item's rc, the arrows.
void layout(HWND h, Tab* t) {
  if (t->inLayout) return;
  t->inLayout = true;
  DWORD st = styleOf(h);
  RECT cr;
  GetClientRect(h, &cr);
  HDC dc = GetDC(h);
  HGDIOBJ oldFont = SelectObject(dc, w32::ui::fontOrDefault(t->font));
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  int imgW, imgH;
  imageSize(t, &imgW, &imgH);
  // A height from TCM_SETITEMSIZE wins. Otherwise the taller of font and image counts: a 13 pixel
  // font, 16 pixel images and a padY of 3 give 16 + 6 = 22.
  t->height = t->fixedH > 0 ? t->fixedH : std::max<int>(tm.tmHeight, imgH) + 2 * t->padY;
  bool fixed = (st & TCS_FIXEDWIDTH) || ((st & TCS_OWNERDRAWFIXED) && t->fixedWSet);
  std::vector<int> widths;
  for (const Item& it : t->items) {
    int w;
    if (fixed) {
      w = t->fixedW;
    } else {
      SIZE sz{};
      if (!it.text.empty()) GetTextExtentPoint32A(dc, it.text.data(), static_cast<int>(it.text.size()), &sz);
      // A text 30 wide with a padX of 6 takes 42; a 16 pixel image adds itself and one more
      // padding between the two, making 64.
      w = sz.cx + 2 * t->padX;
      if (hasImage(t, it)) w += imgW + (it.text.empty() ? 0 : t->padX);
      w = std::max(w, defaultMinWidth(t));
    }
    widths.push_back(w);
  }
  // The old font goes back before the DC is released, so the DC does not keep the control's font
  // selected.
  SelectObject(dc, oldFont);
  ReleaseDC(h, dc);

  int m = margin(st), gap = buttons(st) ? buttonGap() : 0, step = rowStep(t, st);
  int n = static_cast<int>(t->items.size());
  std::vector<int> lefts(static_cast<size_t>(n)), rowOf(static_cast<size_t>(n));
  int x = m, row = 0;
  bool multi = (st & TCS_MULTILINE) != 0;
  for (int i = 0; i < n; i++) {
    int w = widths[static_cast<size_t>(i)];
    // Without x > m a tab wider than the control would wrap again from the start of a row and
    // leave an empty row above it. In a client area 200 wide, three tabs of 90 start at 2 and 92,
    // and the third wraps because 182 + 90 exceeds 198.
    if (multi && x > m && x + w > cr.right - m) {
      row++;
      x = m;
    }
    lefts[static_cast<size_t>(i)] = x;
    rowOf[static_cast<size_t>(i)] = row;
    x += w + gap;
  }
  t->rows = row + 1;
  // The loop added a gap after the last tab as well; it must not count when deciding whether the
  // tabs fit.
  int end = x - gap;  // the right edge of the last tab

  int offset = 0, maxFirst = 0;
  // A lone tab that is too wide is simply cut off, as there would be nothing to scroll to.
  t->overflow = !multi && n > 1 && end > cr.right - m;
  if (t->overflow) {
    int limit = cr.right - arrowsWidth();
    // Steps back from the last tab while the tabs from there to the end still fit beside the
    // arrows. With limit 168, m 2 and five tabs of 60, the last two need 120 and fit in 166, three
    // need 180 and do not, so maxFirst is 3.
    maxFirst = n - 1;
    while (maxFirst > 0 && end - lefts[static_cast<size_t>(maxFirst - 1)] <= limit - m) maxFirst--;
    // Tabs may have been removed or the control widened since the last layout, so the old scroll
    // position is brought back into range.
    t->first = std::clamp(t->first, 0, maxFirst);
    // Shifts the tabs so that the first shown one starts at the margin: if its unscrolled left is
    // 182 and m is 2, the offset is 180.
    offset = lefts[static_cast<size_t>(t->first)] - m;
  } else {
    t->first = 0;
  }

  // Rows counted from the display area outwards: the selected tab's row comes first (tabs only).
  int selRow = (!buttons(st) && t->sel >= 0 && t->sel < n) ? rowOf[static_cast<size_t>(t->sel)] : 0;
  bool bottom = (st & TCS_BOTTOM) != 0;
  for (int i = 0; i < n; i++) {
    int r = rowOf[static_cast<size_t>(i)];
    // Tab rows turn as a ring: with 3 rows and the selected tab in row 1, rows 1, 2 and 0 get 0, 1
    // and 2. Button rows keep their order, the last one getting 0.
    int fromDisplay = buttons(st) ? t->rows - 1 - r : (r - selRow + t->rows) % t->rows;
    int top = bottom ? cr.bottom - m - (fromDisplay + 1) * step + (step - t->height)
                     : m + (t->rows - 1 - fromDisplay) * step;
    RECT& rc = t->items[static_cast<size_t>(i)].rc;
    rc.left = lefts[static_cast<size_t>(i)] - offset;
    rc.right = rc.left + widths[static_cast<size_t>(i)];
    rc.top = top;
    rc.bottom = top + t->height;
  }
  placeArrows(h, t, maxFirst, bottom ? cr.bottom - m - t->height + 1 : m);
  // Must come after the rectangles and t->overflow are settled, since it hands the new rectangles
  // to the tooltip and tests visibility with them.
  syncTools(h, t);
  t->inLayout = false;
}

void relayout(HWND h, Tab* t) {
  layout(h, t);
  InvalidateRect(h, nullptr, TRUE);
}

// Lays the tabs out again after the selection moved to tab i (its row goes next to the display
// area), scrolling single-line tabs so that it shows whole when it can.
void ensureVisible(HWND h, Tab* t, int i) {
  // A tab before the first shown one becomes the first itself. The layout that follows is needed
  // before its rectangle can be read below.
  if (i >= 0 && i < t->first) t->first = i;
  layout(h, t);
  if (!t->overflow || i < 0 || i >= static_cast<int>(t->items.size())) return;
  // Scrolls one tab at a time until tab i's right edge clears the arrows or i is the first shown,
  // which is as far as a very wide tab can go.
  while (t->first < i && t->items[static_cast<size_t>(i)].rc.right > visibleRight(h, t)) {
    int was = t->first++;
    layout(h, t);
    // layout() clamps t->first to its largest allowed value; if that undid the step, trying again
    // would loop for ever.
    if (t->first == was) break;
  }
}

int hitTest(HWND h, Tab* t, POINT p, UINT* flags) {
  if (flags) *flags = TCHT_NOWHERE;
  // Tabs cut off by the arrows reach under them, so points there must not count as hits on those
  // tabs.
  if (p.x >= visibleRight(h, t)) return -1;
  // The selected tab is drawn larger and on top: it wins where it overlaps its neighbours.
  for (int pass = 0; pass < 2; pass++) {
    for (int i = 0; i < static_cast<int>(t->items.size()); i++) {
      // The first pass skips all but the selected tab, the second skips just the selected one.
      if ((pass == 0) != (i == t->sel)) continue;
      const Item& it = t->items[static_cast<size_t>(i)];
      if (!PtInRect(&it.rc, p)) continue;
      if (flags) {
        *flags = TCHT_ONITEMLABEL;
        int imgW, imgH;
        if (hasImage(t, it) && imageSize(t, &imgW, &imgH) && p.x >= it.rc.left + t->padX &&
            p.x < it.rc.left + t->padX + imgW)
          *flags = TCHT_ONITEMICON;
      }
      return i;
    }
  }
  return -1;
}

// Selects tab i as the user does: the parent may refuse.  True when the selection changed.
bool selectByUser(HWND h, int i) {
  Tab* t = data(h);
  // Callers may pass an index off either end: the arrow keys rely on this to stop at the first and
  // last tab.
  if (!t || i < 0 || i >= static_cast<int>(t->items.size()) || i == t->sel) return false;
  if (w32::ui::notifyParent(h, TCN_SELCHANGING)) return false;
  // During TCN_SELCHANGING the parent may have destroyed the control or deleted tabs, so the state
  // is fetched again and the index checked again before use.
  t = IsWindow(h) ? data(h) : nullptr;
  if (!t || i >= static_cast<int>(t->items.size())) return false;
  // The new selection is in place before TCN_SELCHANGE goes out, so a parent asking TCM_GETCURSEL
  // in its handler gets the new tab. Nothing touches t after that call.
  t->sel = t->focusItem = i;
  ensureVisible(h, t, i);
  InvalidateRect(h, nullptr, TRUE);
  w32::ui::notifyParent(h, TCN_SELCHANGE);
  return true;
}

// ---- painting -------------------------------------------------------------------------------

void line(HDC dc, int x0, int y0, int x1, int y1) {
  MoveToEx(dc, x0, y0, nullptr);
  // LineTo leaves out its end point, which is why callers that want the last pixel b drawn go on
  // to b + 1.
  LineTo(dc, x1, y1);
}

// The raised edges of a tab: rounded off at the tab side, open towards the display area.
void drawTabEdges(HDC dc, const RECT& r, bool bottom) {
  HPEN hi = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNHIGHLIGHT));
  HPEN sh = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
  HPEN dk = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_3DDKSHADOW));
  HGDIOBJ old = SelectObject(dc, hi);
  // A RECT's right and bottom lie just outside it, so rr and b are the last column and row that
  // belong to the tab.
  int l = r.left, t = r.top, rr = r.right - 1, b = r.bottom - 1;
  if (!bottom) {
    line(dc, l, b, l, t + 1);
    line(dc, l + 1, t + 1, l + 2, t);
    line(dc, l + 2, t, rr - 1, t);
    SelectObject(dc, sh);
    line(dc, rr - 1, t + 1, rr - 1, b + 1);
    SelectObject(dc, dk);
    line(dc, rr - 1, t, rr, t + 1);
    line(dc, rr, t + 1, rr, b + 1);
  } else {
    line(dc, l, t, l, b - 1);
    SelectObject(dc, dk);
    line(dc, l + 1, b - 1, l + 2, b);
    line(dc, l + 2, b, rr - 1, b);
    line(dc, rr - 1, b, rr, b - 1);
    line(dc, rr, b - 1, rr, t - 1);
    SelectObject(dc, sh);
    line(dc, l + 2, b - 1, rr - 1, b - 1);
    line(dc, rr - 1, b - 1, rr - 1, t - 1);
  }
  // A pen cannot be deleted while it is selected into a DC, so the old one goes back first.
  SelectObject(dc, old);
  DeleteObject(hi);
  DeleteObject(sh);
  DeleteObject(dk);
}

void drawContents(HWND h, Tab* t, HDC dc, const Item& it, RECT r, DWORD st) {
  int imgW = 0, imgH = 0;
  bool img = hasImage(t, it) && imageSize(t, &imgW, &imgH);
  SIZE sz{};
  // Measured with the font paint() selected into the DC; layout() uses the same font, so the
  // widths agree.
  if (!it.text.empty()) GetTextExtentPoint32A(dc, it.text.data(), static_cast<int>(it.text.size()), &sz);
  int content = sz.cx + (img ? imgW + (it.text.empty() ? 0 : t->padX) : 0);
  // r lies 2 pixels inside the tab: the padding counts from the tab's edge.
  int pad = std::max(0, t->padX - 2);
  // Centres image and text as one block. If the block is wider than the tab it starts at the left
  // edge, so the beginning stays readable.
  int x = r.left + std::max<int>(0, (r.right - r.left - content) / 2);
  if (st & TCS_FORCELABELLEFT) x = r.left + pad;
  if (img) {
    int ix = (st & (TCS_FORCEICONLEFT | TCS_FORCELABELLEFT)) ? r.left + pad : x;
    ImageList_Draw(t->images, it.image, dc, ix, r.top + (r.bottom - r.top - imgH) / 2, ILD_TRANSPARENT);
    x = ix + imgW + t->padX;
    // The icon is at the left, but the text is still centred in the tab unless it would touch the
    // icon. In a space 100 wide with the icon's end and padding at 26, a text 40 wide starts at
    // 30, while one 60 wide would start at 20 and is kept at 26.
    if (st & TCS_FORCEICONLEFT && !(st & TCS_FORCELABELLEFT))
      x = std::max<int>(x, r.left + (r.right - r.left - sz.cx) / 2);
  }
  if (!it.text.empty()) {
    RECT tr = {x, r.top, r.right, r.bottom};
    SetBkMode(dc, TRANSPARENT);
    bool grey = !IsWindowEnabled(h);
    SetTextColor(dc, GetSysColor(grey ? COLOR_GRAYTEXT : COLOR_BTNTEXT));
    DrawTextA(dc, it.text.c_str(), static_cast<int>(it.text.size()), &tr, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
  }
}

// The rectangle a tab is drawn in: the selected tab 2 pixels larger, reaching over the
// display area's edge.
RECT drawnRect(const Item& it, bool selected, DWORD st) {
  RECT r = it.rc;
  if (!selected || buttons(st)) return r;
  InflateRect(&r, 2, 0);
  // The growth is uneven: 2 pixels away from the display area and 1 towards it. A top tab at (50,
  // 2)-(110, 22) is drawn at (48, 0)-(112, 23), which uses up the 2 pixels margin() reserves.
  if (st & TCS_BOTTOM) {
    r.top -= 1;
    r.bottom += 2;
  } else {
    r.top -= 2;
    r.bottom += 1;
  }
  return r;
}

void paintTab(HWND h, Tab* t, HDC dc, int i, DWORD st) {
  const Item& it = t->items[static_cast<size_t>(i)];
  // A pressed button looks sunken like the selected one, but the larger rectangle, the focus mark
  // and ODS_SELECTED still depend on t->sel alone.
  bool selected = i == t->sel || (it.state & TCIS_BUTTONPRESSED);
  RECT r = drawnRect(it, i == t->sel, st);
  FillRect(dc, &r, GetSysColorBrush((it.state & TCIS_HIGHLIGHTED) ? COLOR_HIGHLIGHT : COLOR_BTNFACE));
  if (buttons(st)) {
    if (selected) DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT);
    else if (!(st & TCS_FLATBUTTONS)) DrawEdge(dc, &r, EDGE_RAISED, BF_RECT);
    // Flat buttons have no raised edge, so an etched line in the gap divides them. There is none
    // after the last button.
    if ((st & TCS_FLATBUTTONS) && i + 1 < static_cast<int>(t->items.size())) {
      RECT sep = {r.right + buttonGap() / 2 - 1, r.top + 1, r.right + buttonGap() / 2 + 1, r.bottom - 1};
      DrawEdge(dc, &sep, EDGE_ETCHED, BF_LEFT);
    }
  } else {
    drawTabEdges(dc, r, (st & TCS_BOTTOM) != 0);
  }
  RECT inside = r;
  InflateRect(&inside, -2, -2);
  if (st & TCS_OWNERDRAWFIXED) {
    w32::ui::drawItemByParent(h, ODT_TAB, static_cast<UINT>(i), i == t->sel ? ODS_SELECTED : 0, dc, inside,
                              static_cast<ULONG_PTR>(it.param));
    // An owner-drawn tab gets no text, image or focus rectangle from the control; those are left
    // to the parent's drawing.
    return;
  }
  drawContents(h, t, dc, it, inside, st);
  if (i == t->sel && GetFocus() == h && !(st & TCS_FOCUSNEVER)) {
    RECT f = inside;
    InflateRect(&f, -1, -1);
    DrawFocusRect(dc, &f);
  }
}

void paint(HWND h, Tab* t, HDC dc) {
  DWORD st = styleOf(h);
  RECT cr;
  GetClientRect(h, &cr);
  int saved = SaveDC(dc);
  if (t->overflow && t->arrows && IsWindowVisible(t->arrows)) {
    RECT a;
    GetWindowRect(t->arrows, &a);
    MapWindowPoints(nullptr, h, reinterpret_cast<POINT*>(&a), 2);
    // Tabs that are cut off reach under the arrows, so the arrows' area is taken out of the clip
    // region to keep the tabs from painting over them.
    ExcludeClipRect(dc, a.left, a.top, a.right, a.bottom);
  }
  SelectObject(dc, w32::ui::fontOrDefault(t->font));
  if (!buttons(st)) {
    // The display area's frame is drawn before the tabs, so that the selected tab can cover the
    // frame's edge and look joined to it.
    RECT frame = cr;
    if (st & TCS_BOTTOM) frame.bottom -= bandHeight(t, st);
    else frame.top += bandHeight(t, st);
    DrawEdge(dc, &frame, EDGE_RAISED, BF_RECT);
  }
  int n = static_cast<int>(t->items.size());
  for (int i = 0; i < n; i++)
    if (i != t->sel && isVisible(h, t, t->items[static_cast<size_t>(i)])) paintTab(h, t, dc, i, st);
  // The selected tab comes last because its enlarged rectangle overlaps its neighbours, which
  // would otherwise paint over its edges.
  if (t->sel >= 0 && t->sel < n && isVisible(h, t, t->items[static_cast<size_t>(t->sel)])) paintTab(h, t, dc, t->sel, st);
  RestoreDC(dc, saved);
}

// ---- messages -------------------------------------------------------------------------------

void relay(Tab* t, HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  w32::ui::relayToTooltip(t->tips, h, msg, wp, lp);
}

LRESULT getItem(const Tab* t, int i, TCITEMA* ti) {
  if (!ti || i < 0 || i >= static_cast<int>(t->items.size())) return FALSE;
  const Item& it = t->items[static_cast<size_t>(i)];
  if ((ti->mask & TCIF_TEXT) && ti->pszText && ti->cchTextMax > 0) {
    // Leaves room for the terminating null: with cchTextMax 5, "Settings" comes back as "Sett".
    size_t n = std::min(it.text.size(), static_cast<size_t>(ti->cchTextMax - 1));
    it.text.copy(ti->pszText, n);
    ti->pszText[n] = 0;
  }
  if (ti->mask & TCIF_IMAGE) ti->iImage = it.image;
  if (ti->mask & TCIF_PARAM) ti->lParam = it.param;
  if (ti->mask & TCIF_STATE) ti->dwState = it.state & ti->dwStateMask;
  return TRUE;
}

void setItemFields(Item& it, const TCITEMA* ti) {
  // LPSTR_TEXTCALLBACKA is a marker and not a readable string, so the item keeps the text it has.
  // A null pointer sets an empty text.
  if ((ti->mask & TCIF_TEXT) && ti->pszText != LPSTR_TEXTCALLBACKA) it.text = ti->pszText ? ti->pszText : "";
  if (ti->mask & TCIF_IMAGE) it.image = ti->iImage;
  if (ti->mask & TCIF_PARAM) it.param = ti->lParam;
  // Bits outside dwStateMask keep their old value: state 1 with a mask of 2 and a new state of 2
  // becomes 3.
  if (ti->mask & TCIF_STATE) it.state = (it.state & ~ti->dwStateMask) | (ti->dwState & ti->dwStateMask);
}

void createTooltip(HWND h, Tab* t) {
  auto inst = reinterpret_cast<HINSTANCE>(GetWindowLongA(h, GWL_HINSTANCE));
  // The control owns the tooltip window and is named as the tools' window in syncTools, so the
  // questions about texts arrive at tabProc's WM_NOTIFY first.
  HWND tip = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP, CW_USEDEFAULT,
                             CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, h, nullptr, inst, nullptr);
  if (!tip) return;
  t->tips = t->ownTips = tip;
  t->tools = 0;
}

LRESULT CALLBACK tabProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  Tab* t = w32::ui::controlData<Tab>(h, msg);
  if (!t) return DefWindowProcA(h, msg, wp, lp);
  switch (msg) {
    case WM_CREATE:
      // Made before the first layout, because layout() ends by registering the tabs with whatever
      // tooltip there is.
      if (styleOf(h) & TCS_TOOLTIPS) createTooltip(h, t);
      layout(h, t);
      return 0;
    case WM_DESTROY:
      // A tooltip set by the application is left alone, as it may serve other windows too.
      if (t->ownTips && IsWindow(t->ownTips)) DestroyWindow(t->ownTips);
      t->ownTips = nullptr;
      if (t->tips && !IsWindow(t->tips)) t->tips = nullptr;
      return 0;

    case WM_SIZE:
    case WM_STYLECHANGED: relayout(h, t); return 0;
    case WM_SETFONT:
      t->font = reinterpret_cast<HFONT>(wp);
      // The measurement depends on the font, so the layout is redone even when the caller asks for
      // no repaint.
      layout(h, t);
      if (LOWORD(lp)) InvalidateRect(h, nullptr, TRUE);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(t->font);
    case WM_ERASEBKGND: {
      RECT cr;
      GetClientRect(h, &cr);
      FillRect(reinterpret_cast<HDC>(wp), &cr, GetSysColorBrush(COLOR_BTNFACE));
      return 1;
    }
    case WM_PRINTCLIENT:
    case WM_PAINT: return w32::ui::paintMessage(h, wp, [&](HDC dc) { paint(h, t, dc); });
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_ENABLE: InvalidateRect(h, nullptr, TRUE); return 0;
    // Without this a dialog would use the arrow keys to move between controls and they would not
    // reach WM_KEYDOWN below.
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;

    case WM_HSCROLL:
      if (reinterpret_cast<HWND>(lp) == t->arrows && LOWORD(wp) == SB_THUMBPOSITION) {
        // The position arrives in 16 bits and is read as signed. layout() then clamps it to the
        // allowed range.
        int pos = static_cast<short>(HIWORD(wp));
        if (pos != t->first) {
          t->first = pos;
          relayout(h, t);
        }
      }
      return 0;
    case WM_NOTIFY: {
      // The tooltip's questions (TTN_GETDISPINFO with the tab's index) go to the parent.
      auto* nm = reinterpret_cast<NMHDR*>(lp);
      if (nm && t->tips && nm->hwndFrom == t->tips && GetParent(h))
        return SendMessageA(GetParent(h), WM_NOTIFY, wp, lp);
      return 0;
    }

    case WM_MOUSEMOVE: relay(t, h, msg, wp, lp); return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      relay(t, h, msg, wp, lp);
      if (!(styleOf(h) & TCS_FOCUSNEVER) && GetFocus() != h) {
        SetFocus(h);
        // Changing the focus runs other windows' code, which may destroy this control, so its
        // state is fetched again before it is written to.
        if (!IsWindow(h) || !(t = data(h))) return 0;
      }
      t->leftDown = true;
      int i = hitTest(h, t, POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)}, nullptr);
      if (i >= 0) selectByUser(h, i);
      return 0;
    }
    case WM_LBUTTONUP:
      relay(t, h, msg, wp, lp);
      if (t->leftDown) {
        t->leftDown = false;
        w32::ui::notifyParent(h, NM_CLICK);
      }
      return 0;
    case WM_RBUTTONDOWN: relay(t, h, msg, wp, lp); return 0;
    case WM_RBUTTONUP:
      relay(t, h, msg, wp, lp);
      // A non-zero answer means the parent dealt with the click. Otherwise DefWindowProcA goes on
      // and turns the button release into WM_CONTEXTMENU.
      if (w32::ui::notifyParent(h, NM_RCLICK)) return 0;
      return DefWindowProcA(h, msg, wp, lp);
    case WM_KEYDOWN: {
      NMTCKEYDOWN nm{};
      nm.wVKey = static_cast<WORD>(wp);
      nm.flags = static_cast<UINT>(lp);
      w32::ui::notifyParent(h, TCN_KEYDOWN, &nm.hdr);
      // The parent hears of the key before the selection moves and may destroy the control in its
      // handler.
      if (!IsWindow(h) || !(t = data(h))) return 0;
      if ((wp == VK_LEFT || wp == VK_RIGHT) && t->sel >= 0) selectByUser(h, t->sel + (wp == VK_LEFT ? -1 : 1));
      return 0;
    }

    case TCM_GETITEMCOUNT: return static_cast<LRESULT>(t->items.size());
    case TCM_INSERTITEMA: {
      auto* ti = reinterpret_cast<const TCITEMA*>(lp);
      if (!ti) return -1;
      int n = static_cast<int>(t->items.size());
      // An index past the end appends the tab and a negative one puts it first; the index really
      // used is returned.
      int i = std::clamp(static_cast<int>(wp), 0, n);
      Item it;
      setItemFields(it, ti);
      t->items.insert(t->items.begin() + i, it);
      // Inserting at or before the selected tab moves the selection's index along: with tab 1
      // selected, an insert at 1 makes it 2, still the same tab. The parent gets no notification.
      if (t->sel < 0) t->sel = 0;  // the first tab is selected when it comes
      else if (i <= t->sel) t->sel++;
      if (t->focusItem >= i) t->focusItem++;
      relayout(h, t);
      return i;
    }
    case TCM_DELETEITEM: {
      int i = static_cast<int>(wp);
      if (i < 0 || i >= static_cast<int>(t->items.size())) return FALSE;
      t->items.erase(t->items.begin() + i);
      // Deleting the selected tab leaves none selected, and the parent is not told. With tab 3
      // selected, deleting tab 1 makes the selection 2.
      if (t->sel == i) t->sel = -1;
      else if (t->sel > i) t->sel--;
      if (t->focusItem == i) t->focusItem = -1;
      else if (t->focusItem > i) t->focusItem--;
      relayout(h, t);
      return TRUE;
    }
    case TCM_DELETEALLITEMS:
      t->items.clear();
      t->sel = t->focusItem = -1;
      t->first = 0;
      relayout(h, t);
      return TRUE;
    case TCM_GETITEMA: return getItem(t, static_cast<int>(wp), reinterpret_cast<TCITEMA*>(lp));
    case TCM_SETITEMA: {
      int i = static_cast<int>(wp);
      auto* ti = reinterpret_cast<const TCITEMA*>(lp);
      if (!ti || i < 0 || i >= static_cast<int>(t->items.size())) return FALSE;
      setItemFields(t->items[static_cast<size_t>(i)], ti);
      relayout(h, t);
      return TRUE;
    }
    // The owner's value is fixed at the size of an LPARAM, so another size is refused, as is a
    // change once there are tabs.
    case TCM_SETITEMEXTRA: return t->items.empty() && wp == sizeof(LPARAM);
    case TCM_GETITEMRECT: {
      int i = static_cast<int>(wp);
      if (!lp || i < 0 || i >= static_cast<int>(t->items.size())) return FALSE;
      *reinterpret_cast<RECT*>(lp) = t->items[static_cast<size_t>(i)].rc;
      return TRUE;
    }
    case TCM_GETCURSEL: return t->sel;
    case TCM_SETCURSEL: {
      int i = static_cast<int>(wp), old = t->sel;
      // An index out of range, -1 included, changes nothing, so this message cannot clear the
      // selection.
      if (i < 0 || i >= static_cast<int>(t->items.size())) return -1;
      t->sel = t->focusItem = i;
      ensureVisible(h, t, i);
      InvalidateRect(h, nullptr, TRUE);
      return old;
    }
    case TCM_GETCURFOCUS: return t->focusItem >= 0 ? t->focusItem : t->sel;
    case TCM_SETCURFOCUS: {
      int i = static_cast<int>(wp);
      if (i < 0 || i >= static_cast<int>(t->items.size())) return 0;
      // With buttons the focus can move without selecting. With tabs it means selecting, and the
      // parent is asked and told as for a click.
      if (buttons(styleOf(h))) {
        t->focusItem = i;
        InvalidateRect(h, nullptr, TRUE);
      } else {
        selectByUser(h, i);
      }
      return 0;
    }
    case TCM_HITTEST: {
      auto* hi = reinterpret_cast<TCHITTESTINFO*>(lp);
      if (!hi) return -1;
      return hitTest(h, t, hi->pt, &hi->flags);
    }
    case TCM_ADJUSTRECT: {
      auto* r = reinterpret_cast<RECT*>(lp);
      if (!r) return 0;
      DWORD st = styleOf(h);
      int band = bandHeight(t, st), border = buttons(st) ? 0 : 4;
      // wParam 0 turns a window rectangle into its display area, anything else does the reverse.
      // With one row of top tabs and a band of 22, (0, 0)-(200, 100) becomes (4, 26)-(196, 96),
      // and back again with the signs turned.
      int sign = wp ? -1 : 1;
      InflateRect(r, -sign * border, -sign * border);
      if (st & TCS_BOTTOM) r->bottom -= sign * band;
      else r->top += sign * band;
      return 0;
    }
    case TCM_SETIMAGELIST: {
      HIMAGELIST old = t->images;
      // The control neither copies nor destroys the image list; the former one is returned so that
      // its owner can deal with it.
      t->images = reinterpret_cast<HIMAGELIST>(lp);
      relayout(h, t);
      return reinterpret_cast<LRESULT>(old);
    }
    case TCM_GETIMAGELIST: return reinterpret_cast<LRESULT>(t->images);
    case TCM_REMOVEIMAGE: {
      int i = static_cast<int>(wp);
      if (t->images) ImageList_Remove(t->images, i);
      // Images after the removed one move down by one in the list, so the tabs' indexes follow:
      // after removing image 2, a tab with 2 has none and a tab with 5 has 4.
      for (Item& it : t->items) {
        if (it.image == i) it.image = -1;
        else if (it.image > i) it.image--;
      }
      relayout(h, t);
      return 0;
    }
    case TCM_SETITEMSIZE: {
      // Taken before the relayout, which changes t->height. The high word is the height in use,
      // even if it was measured and not set.
      LRESULT old = MAKELONG(static_cast<WORD>(t->fixedW), static_cast<WORD>(t->height));
      int cx = static_cast<short>(LOWORD(lp)), cy = static_cast<short>(HIWORD(lp));
      // A width or height of 0 or less leaves that setting as it was, so either one can be changed
      // alone.
      if (cx > 0) {
        t->fixedW = cx;
        t->fixedWSet = true;
      }
      if (cy > 0) t->fixedH = cy;
      relayout(h, t);
      return old;
    }
    case TCM_SETPADDING:
      t->padX = static_cast<short>(LOWORD(lp));
      t->padY = static_cast<short>(HIWORD(lp));
      relayout(h, t);
      return 0;
    case TCM_SETMINTABWIDTH: {
      int old = defaultMinWidth(t);
      t->minWidth = static_cast<int>(lp) < 0 ? -1 : static_cast<int>(lp);
      relayout(h, t);
      return old;
    }
    case TCM_GETROWCOUNT: return t->rows;
    case TCM_GETTOOLTIPS: return reinterpret_cast<LRESULT>(t->tips);
    case TCM_SETTOOLTIPS:
      t->tips = reinterpret_cast<HWND>(wp);
      // The new tooltip knows none of the tabs, so the count restarts and syncTools adds them all
      // instead of updating tools that are not there.
      t->tools = 0;
      syncTools(h, t);
      return 0;
    case TCM_DESELECTALL: return 0;
    case TCM_HIGHLIGHTITEM: {
      int i = static_cast<int>(wp);
      if (i < 0 || i >= static_cast<int>(t->items.size())) return FALSE;
      DWORD& s = t->items[static_cast<size_t>(i)].state;
      s = LOWORD(lp) ? (s | TCIS_HIGHLIGHTED) : (s & ~static_cast<DWORD>(TCIS_HIGHLIGHTED));
      InvalidateRect(h, nullptr, TRUE);
      return TRUE;
    }
    case TCM_SETEXTENDEDSTYLE: {
      // A mask of 0 stands for all bits: from 1, a new value of 2 gives 2 with mask 0, but 3 with
      // mask 2.
      DWORD old = t->exStyle, mask = wp ? static_cast<DWORD>(wp) : ~0u;
      t->exStyle = (t->exStyle & ~mask) | (static_cast<DWORD>(lp) & mask);
      return old;
    }
    case TCM_GETEXTENDEDSTYLE: return t->exStyle;
    case TCM_SETUNICODEFORMAT:
    case TCM_GETUNICODEFORMAT: return FALSE;
    default: return DefWindowProcA(h, msg, wp, lp);
  }
}

}  // namespace

namespace w32::ui {

void registerTabControlClass() {
  // Redrawing whole on a size change is needed because the frame, the arrows and bottom tabs hang
  // on the right and bottom edges.
  registerControlClass(WC_TABCONTROLA, tabProc, CS_HREDRAW | CS_VREDRAW);
}

}  // namespace w32::ui
