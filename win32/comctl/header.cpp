// The header control ("SysHeader32"): a row of column titles, left to right in their display
// order (which HDS_DRAGDROP lets the user change by dragging a title), each with a width, a text
// or an image, a sort arrow, or drawn by the parent (HDF_OWNERDRAW: WM_DRAWITEM, ODT_HEADER).
//
// Dragging a divider asks the parent (HDN_BEGINTRACK; non-zero refuses), reports every move
// (HDN_TRACK) and the end (HDN_ENDTRACK); the width changes with HDN_ITEMCHANGING (non-zero
// refuses) and HDN_ITEMCHANGED, while dragging with HDS_FULLDRAG, else at the end.  HDS_BUTTONS
// titles are pushed by a click (HDN_ITEMCLICK).  Dragging a title asks first (HDN_BEGINDRAG) and
// offers the new place at the end (HDN_ENDDRAG, pitem->iOrder; non-zero keeps the order).
#include <windows.h>
#include <commctrl.h>

#include "controls.h"
#include "notify.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kDivider = 4;  // how near a divider the mouse grabs it, on either side
constexpr int kMargin = 6;   // between an item's edge and its text, image or arrow
constexpr int kDragStart = 4;  // how far a title moves before it is dragged (Windows' SM_CXDRAG)

struct Item {
  // May hold a negative width if a caller sets one; layout, drawing and hit testing count that as
  // 0.
  int cxy = 0;
  std::string text;
  HBITMAP bitmap = nullptr;
  int fmt = HDF_LEFT;
  LPARAM param = 0;
  int image = -1;
};

// What the mouse is doing: Tracking moves a divider, Pressing holds a title down, and Dragging
// follows Pressing once the mouse has moved far enough and the parent agrees. All but Idle hold
// the capture.
enum class Mode { Idle, Tracking, Pressing, Dragging };

struct Header {
  std::vector<Item> items;
  // Holds each item index exactly once, so it is as long as items. Inserting and deleting must
  // renumber it, since the indices behind the changed item shift.
  std::vector<int> order;  // display position -> item index
  HFONT font = nullptr;
  HIMAGELIST images = nullptr;
  Mode mode = Mode::Idle;
  int item = -1;  // the item tracked, pressed or dragged
  // startX and startWidth are fixed when the button goes down, trackWidth is the width the divider
  // now stands for, and mouseX is the last position of a dragged title.
  int startX = 0, startWidth = 0, trackWidth = 0, mouseX = 0;
  bool inside = false;  // a pressed item: the mouse is still over it
  // Set once the parent has refused a drag, so that it is not asked again at every move of the
  // same press.
  bool dragRefused = false;
};

// Null before WM_NCCREATE and after WM_NCDESTROY. Code that has notified the parent reads it
// again, as the parent may have destroyed the window.
Header* data(HWND h) { return reinterpret_cast<Header*>(GetWindowLongA(h, 0)); }
DWORD styleOf(HWND h) { return static_cast<DWORD>(GetWindowLongA(h, GWL_STYLE)); }
int count(const Header* d) { return static_cast<int>(d->items.size()); }
bool valid(const Header* d, int i) { return i >= 0 && i < count(d); }

int positionOf(const Header* d, int index) {
  auto it = std::find(d->order.begin(), d->order.end(), index);
  return it == d->order.end() ? -1 : static_cast<int>(it - d->order.begin());
}

// Adds up the widths in display order until the item is reached. An index that is not in the order
// gives an empty rectangle at the end of the row.
RECT itemRect(HWND h, const Header* d, int index) {
  RECT cr;
  GetClientRect(h, &cr);
  int x = 0;
  for (int i : d->order) {
    int w = std::max(0, d->items[static_cast<size_t>(i)].cxy);
    if (i == index) return {x, 0, x + w, cr.bottom};
    x += w;
  }
  return {x, 0, x, cr.bottom};
}

// Returns the item and says in flags which part was hit. Outside the client area it returns -1
// with the directions, which may combine, such as above and to the left.
int hitTest(HWND h, const Header* d, POINT p, UINT* flags) {
  RECT cr;
  GetClientRect(h, &cr);
  UINT f = 0;
  if (p.x < cr.left) f |= HHT_TOLEFT;
  else if (p.x >= cr.right) f |= HHT_TORIGHT;
  if (p.y < cr.top) f |= HHT_ABOVE;
  else if (p.y >= cr.bottom) f |= HHT_BELOW;
  int found = -1;
  if (!f) {
    int x = 0, under = -1;
    for (int i : d->order) {
      int w = std::max(0, d->items[static_cast<size_t>(i)].cxy), right = x + w;
      if (p.x >= x && p.x < right) under = i;
      // The grab zone reaches 4 pixels to both sides: a divider at 100 takes 96 to 103. The loop
      // goes on after a match, so where zones overlap the later item wins.
      if (p.x >= right - kDivider && p.x < right + kDivider) {
        if (w > 0) {
          found = i;
          f = HHT_ONDIVIDER;
        } else if (p.x >= right) {
          // With widths 100, 0 and 50, a press at 98 takes the divider of the first item, while
          // one at 101 matches that too but is then claimed by the hidden second.
          found = i;  // a hidden item: dragging to the right opens it
          f = HHT_ONDIVOPEN;
        }
      }
      x = right;
    }
    // The title under the point counts only when no divider was near enough.
    if (found < 0) {
      found = under;
      f = under >= 0 ? HHT_ONHEADER : HHT_NOWHERE;
    }
  }
  if (flags) *flags = f;
  return found;
}

LRESULT notifyItem(HWND h, UINT code, int index, HDITEMA* item) {
  NMHEADERA nm{};
  nm.iItem = index;
  nm.iButton = 0;
  nm.pitem = item;
  return w32::ui::notifyParent(h, code, &nm.hdr);
}

// The position is meant as it will be after the move, hence the removal first. Moving item 0 to
// position 2 in {0, 1, 2} leaves {1, 2} and then gives {1, 2, 0}. Positions out of range are
// clamped to the ends.
void moveToPosition(Header* d, int index, int pos) {
  int from = positionOf(d, index);
  if (from < 0) return;
  d->order.erase(d->order.begin() + from);
  pos = std::clamp(pos, 0, static_cast<int>(d->order.size()));
  d->order.insert(d->order.begin() + pos, index);
}

void applyFields(Header* d, int index, const HDITEMA& hi) {
  Item& it = d->items[static_cast<size_t>(index)];
  if (hi.mask & HDI_WIDTH) it.cxy = hi.cxy;
  // A callback text leaves the stored one as it was, and a null pointer empties it. The string is
  // copied, so the caller's buffer may go.
  if ((hi.mask & HDI_TEXT) && hi.pszText != LPSTR_TEXTCALLBACKA) it.text = hi.pszText ? hi.pszText : "";
  if (hi.mask & HDI_FORMAT) it.fmt = hi.fmt;
  if (hi.mask & HDI_LPARAM) it.param = hi.lParam;
  if (hi.mask & HDI_BITMAP) it.bitmap = hi.hbm;
  if (hi.mask & HDI_IMAGE) it.image = hi.iImage;
  if ((hi.mask & HDI_ORDER) && hi.iOrder >= 0) moveToPosition(d, index, hi.iOrder);
}

// Changes an item as the parent allows (HDN_ITEMCHANGING / HDN_ITEMCHANGED).
bool changeItem(HWND h, int index, HDITEMA hi) {
  // The parent gets the address of this function's own copy, so fields it alters here are the ones
  // applied below.
  if (notifyItem(h, HDN_ITEMCHANGINGA, index, &hi)) return false;
  // The parent may have destroyed the window or deleted items while it was asked, so both are
  // checked again before the change.
  Header* d = IsWindow(h) ? data(h) : nullptr;
  if (!d || !valid(d, index)) return false;
  applyFields(d, index, hi);
  InvalidateRect(h, nullptr, TRUE);
  notifyItem(h, HDN_ITEMCHANGEDA, index, &hi);
  return true;
}

bool changeWidth(HWND h, int index, int width) {
  HDITEMA hi{};
  hi.mask = HDI_WIDTH;
  hi.cxy = width;
  return changeItem(h, index, hi);
}

HDITEMA widthItem(int w) {
  HDITEMA hi{};
  hi.mask = HDI_WIDTH;
  hi.cxy = w;
  return hi;
}

// The display position a title dragged to x would take.
int dropPosition(HWND h, const Header* d, int x) {
  int pos = 0, left = 0;
  for (int i : d->order) {
    int w = std::max(0, d->items[static_cast<size_t>(i)].cxy);
    if (x < left + w / 2) return pos;
    left += w;
    pos++;
  }
  // Beyond the last midpoint the last position is meant: with three items pos has reached 3 and 2
  // is returned. The order is not empty during a drag, because deleting an item ends the drag.
  return pos - 1;
}

void endMouse(HWND h, Header* d) {
  // The mode must be Idle before the capture goes: ReleaseCapture sends WM_CAPTURECHANGED, which
  // in any other mode is taken as an interruption and would put a tracked width back.
  d->mode = Mode::Idle;
  if (GetCapture() == h) ReleaseCapture();
  InvalidateRect(h, nullptr, TRUE);
}

// ---- painting -------------------------------------------------------------------------------

void drawSortArrow(HDC dc, int x, int cy, bool up) {
  POINT pts[3];
  if (up) {
    pts[0] = {x + 4, cy - 3};
    pts[1] = {x, cy + 2};
    pts[2] = {x + 8, cy + 2};
  } else {
    pts[0] = {x, cy - 2};
    pts[1] = {x + 8, cy - 2};
    pts[2] = {x + 4, cy + 3};
  }
  HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
  HGDIOBJ oldPen = SelectObject(dc, pen);
  HGDIOBJ oldBrush = SelectObject(dc, GetSysColorBrush(COLOR_BTNSHADOW));
  Polygon(dc, pts, 3);
  // The pen has to be out of the device context before it can be deleted. The brush belongs to the
  // system and is not deleted.
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  DeleteObject(pen);
}

void paintItem(HWND h, Header* d, HDC dc, int index, RECT r) {
  const Item& it = d->items[static_cast<size_t>(index)];
  // A title looks pushed only while the mouse is over it, and not at all without HDS_BUTTONS, even
  // though HDS_DRAGDROP alone also starts a press.
  bool pressed = d->mode == Mode::Pressing && d->item == index && d->inside && (styleOf(h) & HDS_BUTTONS);
  FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
  DrawEdge(dc, &r, pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
  // The parent draws on top of the background and edge. This returns before SaveDC, so there is
  // nothing to restore.
  if (it.fmt & HDF_OWNERDRAW) {
    w32::ui::drawItemByParent(h, ODT_HEADER, static_cast<UINT>(index), pressed ? ODS_SELECTED : 0, dc, r,
                              static_cast<ULONG_PTR>(it.param));
    return;
  }
  RECT in = {r.left + kMargin, r.top + 2, r.right - kMargin, r.bottom - 2};
  if (pressed) OffsetRect(&in, 1, 1);
  int saved = SaveDC(dc);
  // Keeps images, text and arrow off the edge and out of the neighbouring titles when the item is
  // narrow.
  IntersectClipRect(dc, r.left + 2, r.top + 2, r.right - 2, r.bottom - 2);
  int imgW = 0, imgH = 0;
  if ((it.fmt & HDF_IMAGE) && d->images && it.image >= 0 && ImageList_GetIconSize(d->images, &imgW, &imgH)) {
    bool right = (it.fmt & HDF_BITMAP_ON_RIGHT) != 0;
    int x = right ? in.right - imgW : in.left;
    ImageList_Draw(d->images, it.image, dc, x, in.top + (in.bottom - in.top - imgH) / 2, ILD_TRANSPARENT);
    // The image takes its room from the side it stands on, and the text is laid out in what is
    // left.
    if (right) in.right -= imgW + kMargin;
    else in.left += imgW + kMargin;
  }
  bool sorted = (it.fmt & (HDF_SORTUP | HDF_SORTDOWN)) != 0;
  constexpr int kArrow = 9;
  // Room for the arrow is taken off before the text is drawn, so a long text ends in an ellipsis
  // rather than under the arrow.
  if (sorted) in.right -= kArrow + kMargin;
  int textEnd = in.left;
  if (!it.text.empty() && in.right > in.left) {
    static const UINT align[3] = {DT_LEFT, DT_RIGHT, DT_CENTER};
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(IsWindowEnabled(h) ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    RECT measure = in;
    DrawTextA(dc, it.text.c_str(), -1, &measure, DT_SINGLELINE | DT_NOPREFIX | DT_CALCRECT);
    // The justification bits serve as index into the table: 0 left, 1 right, 2 centre. The mask
    // also lets 3 through, which is brought down to 2.
    DrawTextA(dc, it.text.c_str(), -1, &in,
              align[std::min(it.fmt & HDF_JUSTIFYMASK, 2)] | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    int w = std::min(measure.right - measure.left, in.right - in.left);
    int just = it.fmt & HDF_JUSTIFYMASK;
    // The right end of the text as drawn, for placing the arrow. Centred text 40 wide in a room of
    // 100 ends 70 from the left: (100 + 40) / 2.
    textEnd = just == HDF_RIGHT ? in.right : just == HDF_CENTER ? in.left + (in.right - in.left + w) / 2 : in.left + w;
  }
  if (sorted) {
    // The arrow follows the text by one margin, but goes no further right than the room set aside
    // for it.
    int x = std::min<int>(textEnd + kMargin, in.right + kMargin);
    drawSortArrow(dc, x, (r.top + r.bottom) / 2, (it.fmt & HDF_SORTUP) != 0);
  }
  RestoreDC(dc, saved);
}

void paint(HWND h, Header* d, HDC dc) {
  RECT cr;
  GetClientRect(h, &cr);
  int saved = SaveDC(dc);
  SelectObject(dc, w32::ui::fontOrDefault(d->font));
  int x = 0;
  for (int i : d->order) {
    int w = std::max(0, d->items[static_cast<size_t>(i)].cxy);
    if (w > 0 && x < cr.right) paintItem(h, d, dc, i, RECT{x, 0, x + w, cr.bottom});
    x += w;
  }
  // The strip after the last title is painted as an empty one. Together with the items this covers
  // the whole client area, so WM_ERASEBKGND can report the background as done.
  if (x < cr.right) {
    RECT rest = {x, 0, cr.right, cr.bottom};
    FillRect(dc, &rest, GetSysColorBrush(COLOR_BTNFACE));
    DrawEdge(dc, &rest, EDGE_RAISED, BF_RECT);
  }
  // Without HDS_FULLDRAG the item keeps its width until the button is released, so an inverted
  // line shows where the divider would go.
  if (d->mode == Mode::Tracking && !(styleOf(h) & HDS_FULLDRAG)) {
    RECT r = itemRect(h, d, d->item);
    RECT bar = {r.left + d->trackWidth, 0, r.left + d->trackWidth + 1, cr.bottom};
    InvertRect(dc, &bar);
  } else if (d->mode == Mode::Dragging) {
    // Where the title would go: a bar at the left edge of the position it would take.
    int pos = dropPosition(h, d, d->mouseX);
    int from = positionOf(d, d->item);
    int edge = itemRect(h, d, d->order[static_cast<size_t>(pos)]).left;
    // A title moved to the right leaves a gap that the others close, so it ends up behind the
    // title now at that position; moved to the left, it ends up in front.
    if (pos > from) edge = itemRect(h, d, d->order[static_cast<size_t>(pos)]).right;
    RECT bar = {edge - 1, 0, edge + 1, cr.bottom};
    FillRect(dc, &bar, GetSysColorBrush(COLOR_HIGHLIGHT));
  }
  RestoreDC(dc, saved);
}

// ---- messages -------------------------------------------------------------------------------

LRESULT getItem(const Header* d, int index, HDITEMA* hi) {
  if (!hi || !valid(d, index)) return FALSE;
  const Item& it = d->items[static_cast<size_t>(index)];
  if (hi->mask & HDI_WIDTH) hi->cxy = it.cxy;
  if ((hi->mask & HDI_TEXT) && hi->pszText && hi->cchTextMax > 0) {
    // cchTextMax counts the terminating zero: with a size of 5, "Filename" comes back as "File".
    // Without a buffer the text is skipped and the other fields are still filled in.
    size_t n = std::min(it.text.size(), static_cast<size_t>(hi->cchTextMax - 1));
    it.text.copy(hi->pszText, n);
    hi->pszText[n] = 0;
  }
  if (hi->mask & HDI_FORMAT) hi->fmt = it.fmt;
  if (hi->mask & HDI_LPARAM) hi->lParam = it.param;
  if (hi->mask & HDI_BITMAP) hi->hbm = it.bitmap;
  if (hi->mask & HDI_IMAGE) hi->iImage = it.image;
  if (hi->mask & HDI_ORDER) hi->iOrder = positionOf(d, index);
  return TRUE;
}

void mouseDown(HWND h, Header* d, POINT p) {
  UINT flags;
  int i = hitTest(h, d, p, &flags);
  if (i < 0) return;
  DWORD st = styleOf(h);
  if (flags & (HHT_ONDIVIDER | HHT_ONDIVOPEN)) {
    HDITEMA hi = widthItem(d->items[static_cast<size_t>(i)].cxy);
    if (notifyItem(h, HDN_BEGINTRACKA, i, &hi)) return;
    // The parent may have destroyed the window, deleted the item or changed its width while
    // answering. Hence the new look at each, with the width read only afterwards.
    if (!IsWindow(h) || !(d = data(h)) || !valid(d, i)) return;
    d->mode = Mode::Tracking;
    d->item = i;
    d->startX = p.x;
    d->startWidth = d->trackWidth = d->items[static_cast<size_t>(i)].cxy;
    SetCapture(h);
    InvalidateRect(h, nullptr, TRUE);
  } else if ((flags & HHT_ONHEADER) && (st & (HDS_BUTTONS | HDS_DRAGDROP))) {
    d->mode = Mode::Pressing;
    d->item = i;
    d->startX = d->mouseX = p.x;
    d->inside = true;
    d->dragRefused = false;
    SetCapture(h);
    InvalidateRect(h, nullptr, TRUE);
  }
}

void mouseMove(HWND h, Header* d, POINT p) {
  switch (d->mode) {
    case Mode::Tracking: {
      // Working from the start values keeps the distance between mouse and divider: width 100
      // grabbed at 98 and moved to 128 gives 130. Moving far to the left stops at 0, which hides
      // the item.
      int w = std::max<int>(0, d->startWidth + p.x - d->startX);
      if (w == d->trackWidth) return;
      d->trackWidth = w;
      int i = d->item;
      HDITEMA hi = widthItem(w);
      bool stop = notifyItem(h, HDN_TRACKA, i, &hi) != 0;
      if (!IsWindow(h) || !(d = data(h))) return;
      if (stop) {
        endMouse(h, d);
        return;
      }
      // A full drag goes through changeWidth at each step, so the parent can refuse single widths;
      // otherwise just the line is redrawn.
      if (styleOf(h) & HDS_FULLDRAG) changeWidth(h, i, w);
      else InvalidateRect(h, nullptr, TRUE);
      return;
    }
    case Mode::Pressing: {
      RECT r = itemRect(h, d, d->item);
      bool in = PtInRect(&r, p) != 0;
      if (in != d->inside) {
        d->inside = in;
        InvalidateRect(h, nullptr, TRUE);
      }
      // The distance is measured along the row and must exceed 4 pixels, so a slightly unsteady
      // click stays a click.
      if ((styleOf(h) & HDS_DRAGDROP) && !d->dragRefused && std::abs(p.x - d->startX) > kDragStart) {
        int i = d->item;
        if (notifyItem(h, HDN_BEGINDRAG, i, nullptr)) {
          if (IsWindow(h) && (d = data(h))) d->dragRefused = true;
          return;
        }
        // The parent may have run a message loop while answering and the press may have ended
        // meanwhile; a drag starts only from a press still under way.
        if (!IsWindow(h) || !(d = data(h)) || d->mode != Mode::Pressing) return;
        d->mode = Mode::Dragging;
        d->mouseX = p.x;
        InvalidateRect(h, nullptr, TRUE);
      }
      return;
    }
    case Mode::Dragging:
      d->mouseX = p.x;
      InvalidateRect(h, nullptr, TRUE);
      return;
    case Mode::Idle: return;
  }
}

void mouseUp(HWND h, Header* d, POINT p) {
  Mode mode = d->mode;
  int i = d->item;
  if (mode == Mode::Idle) return;
  // Position and click are worked out before endMouse, which sets the mode to Idle; from then on
  // the local copies are used, as the notifications may change or free the data.
  int width = d->trackWidth, pos = mode == Mode::Dragging ? dropPosition(h, d, p.x) : 0;
  bool click = mode == Mode::Pressing && d->inside && (styleOf(h) & HDS_BUTTONS);
  endMouse(h, d);
  if (mode == Mode::Tracking) {
    HDITEMA hi = widthItem(width);
    notifyItem(h, HDN_ENDTRACKA, i, &hi);
    // After a full drag the item usually has this width already, and the comparison saves the
    // parent a second pair of change notifications.
    if (IsWindow(h) && (d = data(h)) && valid(d, i) && d->items[static_cast<size_t>(i)].cxy != width) changeWidth(h, i, width);
  } else if (mode == Mode::Dragging) {
    HDITEMA hi{};
    hi.mask = HDI_ORDER;
    hi.iOrder = pos;
    // A zero answer accepts the new place. It is applied from pos, so an order the parent writes
    // into hi has no effect.
    if (!notifyItem(h, HDN_ENDDRAG, i, &hi) && IsWindow(h) && (d = data(h)) && valid(d, i)) {
      moveToPosition(d, i, pos);
      InvalidateRect(h, nullptr, TRUE);
    }
  } else if (click) {
    notifyItem(h, HDN_ITEMCLICKA, i, nullptr);
  }
}

LRESULT CALLBACK headerProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  Header* d = data(h);
  // Some messages arrive before WM_NCCREATE has made the data, and the cases below use it
  // unchecked.
  if (!d && msg != WM_NCCREATE) return DefWindowProcA(h, msg, wp, lp);
  POINT p = {GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
  switch (msg) {
    case WM_NCCREATE:
      SetWindowLongA(h, 0, reinterpret_cast<LONG>(new Header));
      return DefWindowProcA(h, msg, wp, lp);
    case WM_NCDESTROY:
      // The slot is cleared before the delete, so that data gives null from here on. Font and
      // image list are not freed: they belong to whoever set them.
      SetWindowLongA(h, 0, 0);
      delete d;
      return DefWindowProcA(h, msg, wp, lp);
    case WM_SETFONT:
      d->font = reinterpret_cast<HFONT>(wp);
      if (LOWORD(lp)) InvalidateRect(h, nullptr, TRUE);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(d->font);
    case WM_ERASEBKGND: return 1;
    case WM_PRINTCLIENT: paint(h, d, reinterpret_cast<HDC>(wp)); return 0;
    case WM_PAINT: {
      // A device context in wp is painted to directly; BeginPaint is for the ordinary case, where
      // it also marks the area as painted.
      if (wp) {
        paint(h, d, reinterpret_cast<HDC>(wp));
        return 0;
      }
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      paint(h, d, dc);
      EndPaint(h, &ps);
      return 0;
    }
    case WM_SETCURSOR: {
      if (LOWORD(lp) != HTCLIENT) return DefWindowProcA(h, msg, wp, lp);
      POINT c;
      GetCursorPos(&c);
      ScreenToClient(h, &c);
      UINT flags;
      hitTest(h, d, c, &flags);
      // While a divider is dragged the sizing cursor stays, even when the mouse gets ahead of the
      // divider.
      if (d->mode == Mode::Tracking || (flags & (HHT_ONDIVIDER | HHT_ONDIVOPEN))) {
        SetCursor(LoadCursorA(nullptr, IDC_SIZEWE));
        return TRUE;
      }
      return DefWindowProcA(h, msg, wp, lp);
    }
    case WM_LBUTTONDOWN: mouseDown(h, d, p); return 0;
    case WM_MOUSEMOVE: mouseMove(h, d, p); return 0;
    case WM_LBUTTONUP: mouseUp(h, d, p); return 0;
    case WM_LBUTTONDBLCLK: {
      UINT flags;
      int i = hitTest(h, d, p, &flags);
      if (i < 0) return 0;
      if (flags & (HHT_ONDIVIDER | HHT_ONDIVOPEN)) notifyItem(h, HDN_DIVIDERDBLCLICKA, i, nullptr);
      else notifyItem(h, HDN_ITEMDBLCLICKA, i, nullptr);
      return 0;
    }
    case WM_CAPTURECHANGED:
      // Ends every mouse action when another window takes the capture. The control's own releases
      // come here already Idle and change nothing.
      if (reinterpret_cast<HWND>(lp) != h && d->mode != Mode::Idle) {
        // Taken away: a divider drag leaves the width where it started.
        if (d->mode == Mode::Tracking && valid(d, d->item)) d->items[static_cast<size_t>(d->item)].cxy = d->startWidth;
        d->mode = Mode::Idle;
        InvalidateRect(h, nullptr, TRUE);
      }
      return 0;
    case WM_RBUTTONUP:
      // A non-zero answer means the parent has dealt with the click; otherwise the default
      // procedure goes on to WM_CONTEXTMENU.
      if (w32::ui::notifyParent(h, NM_RCLICK)) return 0;
      return DefWindowProcA(h, msg, wp, lp);

    case HDM_GETITEMCOUNT: return count(d);
    case HDM_INSERTITEMA: {
      auto* hi = reinterpret_cast<const HDITEMA*>(lp);
      if (!hi) return -1;
      int n = count(d);
      int i = std::clamp(static_cast<int>(wp), 0, n);
      // Items from i on move up by one, so their entries in the order must follow before i is
      // added. With {2, 0, 1}, inserting at 1 gives {3, 0, 2} and then, at position 1, {3, 1, 0,
      // 2}.
      for (int& k : d->order)
        if (k >= i) k++;
      d->items.insert(d->items.begin() + i, Item{});
      // A position outside 0 to n is ignored and the index used instead.
      int pos = (hi->mask & HDI_ORDER) && hi->iOrder >= 0 && hi->iOrder <= n ? hi->iOrder : i;
      d->order.insert(d->order.begin() + pos, i);
      HDITEMA fields = *hi;
      // The place is settled, so the order is masked out; applyFields would otherwise clamp a
      // position that was just ignored and move the item.
      fields.mask &= ~static_cast<UINT>(HDI_ORDER);
      applyFields(d, i, fields);
      InvalidateRect(h, nullptr, TRUE);
      return i;
    }
    case HDM_DELETEITEM: {
      int i = static_cast<int>(wp);
      if (!valid(d, i)) return FALSE;
      // The mouse state names an item by its index, which this deletion may shift or remove.
      if (d->mode != Mode::Idle) endMouse(h, d);
      d->items.erase(d->items.begin() + i);
      d->order.erase(d->order.begin() + positionOf(d, i));
      // The reverse of inserting: deleting item 1 from {3, 1, 0, 2} leaves {3, 0, 2}, renumbered
      // to {2, 0, 1}.
      for (int& k : d->order)
        if (k > i) k--;
      InvalidateRect(h, nullptr, TRUE);
      return TRUE;
    }
    case HDM_GETITEMA: return getItem(d, static_cast<int>(wp), reinterpret_cast<HDITEMA*>(lp));
    case HDM_SETITEMA: {
      auto* hi = reinterpret_cast<const HDITEMA*>(lp);
      if (!hi || !valid(d, static_cast<int>(wp))) return FALSE;
      return changeItem(h, static_cast<int>(wp), *hi);
    }
    case HDM_LAYOUT: {
      auto* l = reinterpret_cast<HDLAYOUT*>(lp);
      if (!l || !l->prc || !l->pwpos) return FALSE;
      int imgW = 0, imgH = 0;
      if (d->images) ImageList_GetIconSize(d->images, &imgW, &imgH);
      // The taller of font and image plus 6 pixels: 13 and 16 give 22. A hidden header still
      // answers, with height 0.
      int height = (styleOf(h) & HDS_HIDDEN) ? 0 : std::max(w32::ui::fontHeight(d->font), imgH) + 6;
      WINDOWPOS& pos = *l->pwpos;
      pos.hwnd = h;
      pos.hwndInsertAfter = nullptr;
      pos.x = l->prc->left;
      pos.y = l->prc->top;
      pos.cx = l->prc->right - l->prc->left;
      pos.cy = height;
      pos.flags = SWP_NOZORDER | SWP_NOACTIVATE;
      // Takes the header's strip off the caller's rectangle, leaving the room for what goes below
      // it. The window itself is not moved; the caller applies the WINDOWPOS.
      l->prc->top += height;
      return TRUE;
    }
    case HDM_HITTEST: {
      auto* hi = reinterpret_cast<HDHITTESTINFO*>(lp);
      if (!hi) return -1;
      hi->iItem = hitTest(h, d, hi->pt, &hi->flags);
      return hi->iItem;
    }
    case HDM_GETITEMRECT: {
      auto* r = reinterpret_cast<RECT*>(lp);
      if (!r || !valid(d, static_cast<int>(wp))) return FALSE;
      *r = itemRect(h, d, static_cast<int>(wp));
      return TRUE;
    }
    case HDM_SETIMAGELIST: {
      if (wp != HDSIL_NORMAL) return 0;
      HIMAGELIST old = d->images;
      d->images = reinterpret_cast<HIMAGELIST>(lp);
      InvalidateRect(h, nullptr, TRUE);
      return reinterpret_cast<LRESULT>(old);
    }
    case HDM_GETIMAGELIST: return wp == HDSIL_NORMAL ? reinterpret_cast<LRESULT>(d->images) : 0;
    case HDM_ORDERTOINDEX: {
      int pos = static_cast<int>(wp);
      return pos >= 0 && pos < count(d) ? d->order[static_cast<size_t>(pos)] : -1;
    }
    case HDM_GETORDERARRAY: {
      auto* out = reinterpret_cast<int*>(lp);
      if (!out || static_cast<int>(wp) != count(d)) return FALSE;
      std::copy(d->order.begin(), d->order.end(), out);
      return TRUE;
    }
    case HDM_SETORDERARRAY: {
      auto* in = reinterpret_cast<const int*>(lp);
      int n = count(d);
      if (!in || static_cast<int>(wp) != n) return FALSE;
      // A sorted copy must read 0, 1, 2 and so on: {2, 0, 1} passes, while {0, 0, 2} is refused
      // and the old order stays.
      std::vector<int> next(in, in + n), sorted = next;
      std::sort(sorted.begin(), sorted.end());
      for (int k = 0; k < n; k++)
        if (sorted[static_cast<size_t>(k)] != k) return FALSE;  // not every item once
      d->order = next;
      InvalidateRect(h, nullptr, TRUE);
      return TRUE;
    }
    case HDM_SETUNICODEFORMAT:
    case HDM_GETUNICODEFORMAT: return FALSE;
    default: return DefWindowProcA(h, msg, wp, lp);
  }
}

}  // namespace

namespace w32::ui {

void registerHeaderClass() {
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  // Without CS_DBLCLKS no double-click messages would arrive. CS_GLOBALCLASS lets every module of
  // the process create the control.
  wc.style = CS_DBLCLKS | CS_GLOBALCLASS;
  wc.lpfnWndProc = headerProc;
  // Room for the pointer to the Header, which WM_NCCREATE stores at offset 0.
  wc.cbWndExtra = sizeof(void*);
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.lpszClassName = WC_HEADERA;
  RegisterClassExA(&wc);
}

}  // namespace w32::ui
