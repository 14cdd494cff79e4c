// The list view ("SysListView32"): rows of items, in report view with their sub-items in columns
// under a header control (win32/comctl/header.cpp), in the other views each item's small icon
// and label in one column without a header.
//
// Items keep their texts (or LPSTR_TEXTCALLBACK: the parent gives them, LVN_GETDISPINFO), an
// image, a parameter and their states; an owner-data list (LVS_OWNERDATA) keeps only a count and
// the states of focus and selection, and asks the parent for everything else.  State changes are
// asked for (LVN_ITEMCHANGING: non-zero refuses; not for owner data) and told (LVN_ITEMCHANGED).
// Check boxes (LVS_EX_CHECKBOXES) are the state images 1 (clear) and 2 (checked), toggled by a
// click on them or by Space.  Each paint asks the parent (NM_CUSTOMDRAW) as its replies request:
// the whole paint, each item, each sub-item, with colours the parent may change.  The header's
// notifications go on to the list's parent; a click on a title is LVN_COLUMNCLICK.  With info
// tips (LVS_EX_INFOTIP) the list has a tooltip whose one tool is the item under the mouse; its
// text is the parent's answer to LVN_GETINFOTIP.
#include <windows.h>
#include <commctrl.h>

#include "controls.h"
#include "notify.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int kTextMargin = 6;  // between a cell's edge and its text
// Besides the gap before an icon, partsOf leaves this space at the first column's left edge, and
// paintRow puts it before the label's text where the other columns have kTextMargin.
constexpr int kIconGap = 2;     // before an icon
constexpr int kMaxText = 1024;  // the longest text a parent's answer gives
constexpr int kMaxOwnerData = 100000000;  // the most items an owner-data list holds
constexpr int kCheckSize = 16;  // the check boxes' state images

// One stored item; an owner-data list has none. Only setText resizes text and callback, and always
// together, so an index good for one is good for the other. insertItem fills slot 0 before storing
// a row, but a sub-item that was never given a text may lie past the end, so readers compare with
// size() first. A cell whose callback is set keeps an empty text.
struct Row {
  std::vector<std::string> text;  // by sub-item; [0] is the item's label
  std::vector<char> callback;     // the sub-item's text comes from the parent
  int image = I_IMAGENONE;
  LPARAM param = 0;
  UINT state = 0;
  int indent = 0;
};

// What the list itself remembers of a column; its width, title and place on the screen are the
// header's and are fetched by message. The index into columns is also the header's item index, so
// the two are inserted and deleted together. subItem links the column to Row::text and need not
// equal the column's index.
struct Column {
  int fmt = LVCFMT_LEFT;
  int subItem = 0;
  int image = -1;
};

// What a press of a mouse button leads to when it comes up.
struct Press {
  // Set by a single press and not by a double click, so that the release after a double click
  // finds nothing to tell. buttonUp also needs the same button: a right release does not finish a
  // left press.
  bool active = false;
  bool right = false;
  bool activate = false;  // LVN_ITEMACTIVATE follows the click
  NMITEMACTIVATE info{};
};

// The record of one list window. A notification or message sent from here can run code that
// changes or destroys the list, so after one the methods fetch d again with alive(h) and check the
// index with valid() before they touch the record. focus, mark, hot and editItem are item indexes,
// or -1 for none, and have to follow their items when rows are inserted or deleted. header owns
// the columns' widths and order; rows and columns hold the rest.
struct ListView {
  std::vector<Row> rows;
  int ownerCount = 0;                 // LVS_OWNERDATA: the items' count
  std::map<int, UINT> ownerStates;    // and the states kept here (focus, selection), not zero
  std::vector<Column> columns;
  HWND header = nullptr;
  HFONT font = nullptr;
  HIMAGELIST images[3] = {};
  bool ownStateImages = false;  // the check boxes' images, made here
  DWORD exStyle = 0;
  COLORREF bk = 0, text = 0, textBk = CLR_NONE;
  UINT callbackMask = 0;
  int top = 0;      // the first row shown
  int xOrigin = 0;  // how far the columns are scrolled to the left
  int focus = -1, mark = -1, hot = -1;
  DWORD hoverTime = 0xFFFFFFFF;  // the system's hover time
  HWND edit = nullptr;
  int editItem = -1;
  // Set while endEdit tells the parent and moves the focus away: the edit's WM_KILLFOCUS calls
  // endEdit again, and this makes that second call return at once.
  bool endingEdit = false;
  // Showing or hiding a scroll bar changes the client area, and the WM_SIZE this sends calls
  // layout again. The flag turns the nested call away, and the loop in layout measures the new
  // size itself.
  bool inLayout = false;
  bool frozen = false;  // WM_SETREDRAW FALSE: the layout waits until drawing is allowed again
  // Mutable because rowHeight() fills it on first use through a const record. Whatever changes the
  // font or an image list must set it back to 0, as WM_SETFONT and setImageList do.
  mutable int rowHeight = 0;  // 0: to be measured
  Press press;
  HWND tips = nullptr;     // the info tips' tooltip (LVS_EX_INFOTIP), made here
  int tipItem = -1;        // the item under the mouse that the tooltip's tool covers
  std::string tipText;     // the parent's tip for it, while the tooltip shows it
};

WNDPROC gEditProc = nullptr;  // the edit class's procedure, under the label editors' own

// The record's address lies in the window's extra bytes at offset 0, so any code that has the
// window handle can reach it, editProc through the edit's parent included.
ListView* data(HWND h) { return reinterpret_cast<ListView*>(GetWindowLongA(h, 0)); }
DWORD styleOf(HWND h) { return static_cast<DWORD>(GetWindowLongA(h, GWL_STYLE)); }
bool ownerData(HWND h) { return (styleOf(h) & LVS_OWNERDATA) != 0; }
bool report(HWND h) { return (styleOf(h) & LVS_TYPEMASK) == LVS_REPORT; }
// The number of items wherever they are kept. Loops and range checks go through this and valid()
// rather than through rows, which is empty in an owner-data list.
int count(HWND h, const ListView* d) { return ownerData(h) ? d->ownerCount : static_cast<int>(d->rows.size()); }
bool valid(HWND h, const ListView* d, int i) { return i >= 0 && i < count(h, d); }
// After a notification: the list is still there (its record, else NULL).
ListView* alive(HWND h) { return IsWindow(h) ? data(h) : nullptr; }

// Orders two texts without regard to case, byte by byte; when one is the beginning of the other,
// the shorter comes first. "abc" against "ABD" gives -1 at the third byte, "ab" against "abc"
// gives -1 by length. The casts matter: tolower is not defined for a negative char other than EOF.
int lowerCompare(const std::string& a, const std::string& b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t k = 0; k < n; k++) {
    int x = std::tolower(static_cast<unsigned char>(a[k])), y = std::tolower(static_cast<unsigned char>(b[k]));
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

// A string the caller gives, read at most max characters far.
std::string boundedText(const char* s, int max) {
  // The callback marker is a special pointer value and not an address of text, so it must be
  // sorted out before anything is read through it. It gives an empty string, as NULL does.
  if (!s || s == LPSTR_TEXTCALLBACKA || max <= 0) return {};
  const void* end = std::memchr(s, 0, static_cast<size_t>(max));
  return std::string(s, end ? static_cast<size_t>(static_cast<const char*>(end) - s) : static_cast<size_t>(max));
}

// Copies as much as fits and always ends it with a zero: a text of 10 characters and max 5 gives 4
// characters and the zero. With no buffer, the callback marker or no room nothing is written.
void copyOut(const std::string& s, char* out, int max) {
  if (!out || out == LPSTR_TEXTCALLBACKA || max <= 0) return;
  size_t n = std::min(s.size(), static_cast<size_t>(max - 1));
  s.copy(out, n);
  out[n] = 0;
}

COLORREF resolved(COLORREF c, COLORREF fallback) { return c == CLR_NONE || c == CLR_DEFAULT ? fallback : c; }

// ---- items as the parent sees them --------------------------------------------------------

UINT storedState(HWND h, const ListView* d, int i) {
  // The index is not checked here, so callers must have passed it through valid(). An owner-data
  // item without an entry in the map simply has no states.
  if (!ownerData(h)) return d->rows[static_cast<size_t>(i)].state;
  auto it = d->ownerStates.find(i);
  return it == d->ownerStates.end() ? 0 : it->second;
}

// The states an owner-data list keeps itself.
constexpr UINT kOwnerKept = LVIS_FOCUSED | LVIS_SELECTED | LVIS_CUT | LVIS_DROPHILITED;

// Once there is a state image list, the parent of an owner-data list is asked for the state image
// too, even when the callback mask does not name it: there is no row to keep it in.
UINT stateImageMask(const ListView* d) {
  return d->images[LVSIL_STATE] ? static_cast<UINT>(LVIS_STATEIMAGEMASK) : 0;
}

// The answer of shown(): a copy of an item's fields, so it stays usable when a later notification
// changes or deletes the item.
struct Shown {
  std::string text;
  int image = I_IMAGENONE;
  UINT state = 0;
  LPARAM param = 0;
  int indent = 0;
};

// An item's (or sub-item's) fields in want, the parent asked for those it keeps.
Shown shown(HWND h, ListView* d, int i, int sub, UINT want) {
  Shown s;
  UINT ask = 0, askState = 0;
  bool owner = ownerData(h);
  s.state = storedState(h, d, i);
  if (!owner) {
    const Row& r = d->rows[static_cast<size_t>(i)];
    s.param = r.param;
    s.indent = r.indent;
    if (sub == 0) s.image = r.image;
    bool cb = static_cast<size_t>(sub) < r.callback.size() && r.callback[static_cast<size_t>(sub)];
    if (want & LVIF_TEXT) {
      if (cb) ask |= LVIF_TEXT;
      else if (static_cast<size_t>(sub) < r.text.size()) s.text = r.text[static_cast<size_t>(sub)];
    }
    if ((want & LVIF_IMAGE) && sub == 0 && r.image == I_IMAGECALLBACK) ask |= LVIF_IMAGE;
    // In a list with rows the parent gives just the state bits named by LVM_SETCALLBACKMASK; the
    // others come from the row.
    askState = d->callbackMask;
  } else {
    ask = want & (sub == 0 ? (LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM | LVIF_INDENT) : LVIF_TEXT);
    // The bits of kOwnerKept are taken out because the list holds them itself, even for owner
    // data. Sub-items have no states of their own, so nothing is asked for them.
    askState = sub == 0 ? (d->callbackMask | stateImageMask(d)) & ~kOwnerKept : 0;
  }
  if ((want & LVIF_STATE) && askState) ask |= LVIF_STATE;
  if (!ask) return s;
  char buf[kMaxText];
  buf[0] = 0;
  NMLVDISPINFOA nm{};
  nm.item.mask = ask;
  nm.item.iItem = i;
  nm.item.iSubItem = sub;
  // The request goes out filled with the stored values, so a field the parent leaves alone comes
  // back as it was.
  nm.item.state = s.state;
  nm.item.stateMask = askState;
  nm.item.pszText = buf;
  nm.item.cchTextMax = kMaxText;
  nm.item.iImage = s.image;
  nm.item.lParam = s.param;
  w32::ui::notifyParent(h, LVN_GETDISPINFOA, &nm.hdr);
  // The parent may write into buf or point pszText at a string of its own. In buf the reading
  // stops at kMaxText even without a zero; a string of the parent's is read up to its zero.
  if (ask & LVIF_TEXT) s.text = boundedText(nm.item.pszText, nm.item.pszText == buf ? kMaxText : INT_MAX);
  if (ask & LVIF_IMAGE) s.image = nm.item.iImage;
  if (ask & LVIF_PARAM) s.param = nm.item.lParam;
  if (ask & LVIF_INDENT) s.indent = nm.item.iIndent;
  // Only the bits that were asked for are taken from the answer. With a stored state of 0x0003 and
  // askState 0xF000, an answer of 0x2001 gives 0x2003.
  if (ask & LVIF_STATE) s.state = (s.state & ~askState) | (nm.item.state & askState);
  // LVIF_DI_SETITEM: keep what the parent gave from now on.
  if ((nm.item.mask & LVIF_DI_SETITEM) && !owner && (d = alive(h)) && valid(h, d, i)) {
    Row& r = d->rows[static_cast<size_t>(i)];
    // A cell the parent answered for becomes an ordinary stored text, so later calls no longer
    // ask. The size is checked again since the parent may have replaced the row during the call.
    if ((ask & LVIF_TEXT) && static_cast<size_t>(sub) < r.callback.size()) {
      r.callback[static_cast<size_t>(sub)] = 0;
      r.text[static_cast<size_t>(sub)] = s.text;
    }
    if (ask & LVIF_IMAGE) r.image = s.image;
  }
  return s;
}

// Stores a text or the callback marker, widening both vectors up to sub; cells in between become
// empty ones without a callback. Setting sub-item 3 of a row that has only its label makes four
// slots. A NULL text is stored as an empty one.
void setText(Row& r, int sub, const char* text) {
  size_t k = static_cast<size_t>(sub);
  if (r.text.size() <= k) {
    r.text.resize(k + 1);
    r.callback.resize(k + 1);
  }
  r.callback[k] = text == LPSTR_TEXTCALLBACKA;
  r.text[k] = r.callback[k] || !text ? std::string() : std::string(text);
}

// ---- geometry -----------------------------------------------------------------------------

int headerHeight(HWND h, const ListView* d) {
  // 0 whenever the rows begin at the top of the client area. Otherwise the header window's real
  // height, so the value is right only after layout has placed the header.
  if (!report(h) || (styleOf(h) & LVS_NOCOLUMNHEADER) || !d->header) return 0;
  RECT r;
  GetWindowRect(d->header, &r);
  return r.bottom - r.top;
}

SIZE imageSize(const ListView* d, int which) {
  int cx = 0, cy = 0;
  if (d->images[which]) ImageList_GetIconSize(d->images[which], &cx, &cy);
  return {cx, cy};
}

// The rows' height: the font's with room around it, or the images' when they are taller.  Kept
// until the font or an image list changes.
int rowHeight(const ListView* d) {
  // The font is given 4 pixels of room and images 1. A font 13 high gives 17, which 16-pixel
  // images (17) do not raise; 32-pixel images make it 33.
  if (d->rowHeight) return d->rowHeight;
  int hgt = w32::ui::fontHeight(d->font) + 4;
  hgt = std::max<int>(hgt, imageSize(d, LVSIL_SMALL).cy + 1);
  hgt = std::max<int>(hgt, imageSize(d, LVSIL_STATE).cy + 1);
  d->rowHeight = hgt;
  return hgt;
}

// The client area below the header. The top is held at the bottom edge, so a window lower than its
// header gives an empty rectangle and not an inverted one.
RECT listArea(HWND h, const ListView* d) {
  RECT cr;
  GetClientRect(h, &cr);
  cr.top = std::min<LONG>(cr.bottom, headerHeight(h, d));
  return cr;
}

// Counts whole rows, so that scrolling by it never counts a cut-off row as seen: 100 pixels with
// rows of 16 give 6. At least 1, which keeps the steps in scrollMessage and ensureVisible from
// being zero or negative.
int perPage(HWND h, const ListView* d) {
  RECT a = listArea(h, d);
  return std::max(1, static_cast<int>(a.bottom - a.top) / rowHeight(d));
}

int columnCount(HWND h, const ListView* d) { return report(h) ? static_cast<int>(d->columns.size()) : 1; }

// The columns in display order (indexes into columns; the other views: one column).
std::vector<int> displayOrder(HWND h, const ListView* d) {
  int n = columnCount(h, d);
  std::vector<int> order(static_cast<size_t>(n));
  // Filled with 0, 1, 2 ... first, so the list still has a usable order if the header writes none.
  for (int k = 0; k < n; k++) order[static_cast<size_t>(k)] = k;
  if (report(h) && n > 0) SendMessageA(d->header, HDM_GETORDERARRAY, static_cast<WPARAM>(n), reinterpret_cast<LPARAM>(order.data()));
  return order;
}

// Gives 0, the label, outside report view, but also for a column that does not exist; hitTest
// therefore looks at the column number itself before it trusts the sub-item.
int subItemOf(HWND h, const ListView* d, int col) {
  return report(h) && col >= 0 && col < static_cast<int>(d->columns.size()) ? d->columns[static_cast<size_t>(col)].subItem : 0;
}

// The way back from a sub-item to the column that shows it, or -1 when none does. The first match
// counts if several columns show the same sub-item.
int columnOfSubItem(HWND h, const ListView* d, int sub) {
  if (!report(h)) return sub == 0 ? 0 : -1;
  for (size_t k = 0; k < d->columns.size(); k++)
    if (d->columns[k].subItem == sub) return static_cast<int>(k);
  return -1;
}

// The header is asked each time, so a width the user has just dragged holds at once. Outside
// report view the one column is as wide as the client area. A column the header does not know has
// width 0.
int columnWidth(HWND h, const ListView* d, int col) {
  if (!report(h)) {
    RECT cr;
    GetClientRect(h, &cr);
    return cr.right;
  }
  HDITEMA hi{};
  hi.mask = HDI_WIDTH;
  return SendMessageA(d->header, HDM_GETITEMA, static_cast<WPARAM>(col), reinterpret_cast<LPARAM>(&hi)) ? std::max(0, hi.cxy) : 0;
}

int totalWidth(HWND h, const ListView* d) {
  int w = 0;
  for (int k = 0; k < columnCount(h, d); k++) w += columnWidth(h, d, k);
  return w;
}

// A column's left and right edge in client coordinates.
std::pair<int, int> columnSpan(HWND h, const ListView* d, int col) {
  // Adds up the widths in display order, starting left of the client area by the scrolled amount.
  // With columns of 100 and 50 and xOrigin 30, the second spans 70 to 120. An unknown column gets
  // an empty span at the right end.
  int x = -d->xOrigin;
  for (int k : displayOrder(h, d)) {
    int w = columnWidth(h, d, k);
    if (k == col) return {x, x + w};
    x += w;
  }
  return {x, x};
}

// Rows above the first one shown get a smaller value than the header's height. With a header of
// 20, rows of 16 and top 5, item 7 starts at 52 and item 4 at 4.
int rowTop(HWND h, const ListView* d, int i) { return headerHeight(h, d) + (i - d->top) * rowHeight(d); }

// The parts of an item's first column: state image, icon, label.
struct Parts {
  RECT bounds, state, icon, label;
};

// Lays the first column out from left to right, each indent step as wide as a small image. With
// 16-pixel state and small images, a column at 0 and indent 1, the state image is at 18 to 34, the
// icon at 36 to 52, and the label runs from 52 to the column's edge. Hit testing, painting and the
// item rectangles all use this, so they agree.
Parts partsOf(HWND h, const ListView* d, int i, int indent) {
  Parts p;
  int y = rowTop(h, d, i), bottom = y + rowHeight(d);
  // When no column shows sub-item 0 the search gives -1, and column 0 stands in for it.
  auto [left, right] = columnSpan(h, d, std::max(0, columnOfSubItem(h, d, 0)));
  int rowLeft = -d->xOrigin, rowRight = rowLeft + totalWidth(h, d);
  p.bounds = {rowLeft, y, std::max(rowRight, rowLeft), bottom};
  int x = left + kIconGap + std::max(0, indent) * imageSize(d, LVSIL_SMALL).cx;
  int sw = imageSize(d, LVSIL_STATE).cx, iw = imageSize(d, LVSIL_SMALL).cx;
  p.state = {x, y, x + sw, bottom};
  x += sw;
  if (iw) x += kIconGap;
  p.icon = {x, y, x + iw, bottom};
  x += iw;
  // In a column too narrow for its images the label begins at the right edge, which leaves it
  // empty and not inverted.
  p.label = {std::min(x, right), y, right, bottom};
  return p;
}

int itemIndent(HWND h, ListView* d, int i) {
  if (!ownerData(h)) return d->rows[static_cast<size_t>(i)].indent;
  return 0;
}

// Answers LVM_GETITEMRECT. A code outside the four known ones fails and leaves out unchanged.
bool itemRect(HWND h, ListView* d, int i, int code, RECT* out) {
  if (!valid(h, d, i) || !out) return false;
  Parts p = partsOf(h, d, i, itemIndent(h, d, i));
  switch (code) {
    case LVIR_BOUNDS: *out = p.bounds; return true;
    case LVIR_ICON: *out = p.icon; return true;
    case LVIR_LABEL: *out = p.label; return true;
    case LVIR_SELECTBOUNDS:
      if (d->exStyle & LVS_EX_FULLROWSELECT) *out = p.bounds;
      else *out = {p.icon.left, p.icon.top, p.label.right, p.label.bottom};
      return true;
    default: return false;
  }
}

bool subItemRect(HWND h, ListView* d, int i, int sub, int code, RECT* out) {
  if (!valid(h, d, i) || !out) return false;
  if (sub == 0) return itemRect(h, d, i, code, out);
  int col = columnOfSubItem(h, d, sub);
  if (col < 0) return false;
  auto [left, right] = columnSpan(h, d, col);
  int y = rowTop(h, d, i);
  RECT cell = {left, y, right, y + rowHeight(d)};
  // Sub-items are painted without an icon, so the icon part is an empty rectangle at the cell's
  // left edge.
  if (code == LVIR_ICON) cell.right = cell.left;
  else if (code != LVIR_BOUNDS && code != LVIR_LABEL && code != LVIR_SELECTBOUNDS) return false;
  *out = cell;
  return true;
}

// LVM_HITTEST and LVM_SUBITEMHITTEST: which item (and sub-item, and part) is at the point.
int hitTest(HWND h, ListView* d, LVHITTESTINFO* hi, bool subItems) {
  RECT cr;
  GetClientRect(h, &cr);
  POINT p = hi->pt;
  hi->flags = 0;
  hi->iItem = -1;
  hi->iSubItem = 0;
  if (p.y < 0) hi->flags |= LVHT_ABOVE;
  else if (p.y >= cr.bottom) hi->flags |= LVHT_BELOW;
  if (p.x < 0) hi->flags |= LVHT_TOLEFT;
  else if (p.x >= cr.right) hi->flags |= LVHT_TORIGHT;
  if (hi->flags) return -1;
  int head = headerHeight(h, d);
  // A point in the header gives -1, which valid() refuses. Below it, y 60 with a header of 20,
  // rows of 16 and top 5 gives 5 + 40 / 16 = 7.
  int i = p.y < head ? -1 : d->top + (p.y - head) / rowHeight(d);
  if (!valid(h, d, i)) {
    hi->flags = LVHT_NOWHERE;
    return -1;
  }
  int col = -1;
  for (int k : displayOrder(h, d)) {
    auto [left, right] = columnSpan(h, d, k);
    if (p.x >= left && p.x < right) col = k;
  }
  int sub = subItemOf(h, d, col);
  if (col < 0) {
    hi->flags = LVHT_NOWHERE;
    return -1;
  }
  if ((sub != 0 && !subItems && !(d->exStyle & LVS_EX_FULLROWSELECT))) {
    hi->flags = LVHT_NOWHERE;
    if (!subItems) return -1;
  } else if (sub != 0) {
    hi->flags = LVHT_ONITEMLABEL;
  } else {
    Parts parts = partsOf(h, d, i, itemIndent(h, d, i));
    if (PtInRect(&parts.state, p)) hi->flags = LVHT_ONITEMSTATEICON;
    else if (PtInRect(&parts.icon, p)) hi->flags = LVHT_ONITEMICON;
    else if (PtInRect(&parts.label, p) || (d->exStyle & LVS_EX_FULLROWSELECT)) hi->flags = LVHT_ONITEMLABEL;
    else hi->flags = LVHT_NOWHERE;
  }
  // With subItems a point in the row that hits no part still names the item and its column, with
  // LVHT_NOWHERE in the flags; the plain test reports no item.
  if (hi->flags == LVHT_NOWHERE && !subItems) return -1;
  hi->iItem = i;
  hi->iSubItem = sub;
  return i;
}

// ---- layout and scrolling -----------------------------------------------------------------

void invalidateRow(HWND h, ListView* d, int i) {
  RECT cr;
  GetClientRect(h, &cr);
  int y = rowTop(h, d, i);
  RECT r = {0, y, cr.right, y + rowHeight(d)};
  InvalidateRect(h, &r, TRUE);
}

// The bars are chosen for the list's whole client area as it is without them: a bar is there
// only when what it scrolls does not fit beside the other (judged from the client area as it is
// now, a list that fits exactly would keep a bar it does not need: each bar's coming and going
// makes the other needed and not in turn).
void updateScrollBars(HWND h, ListView* d) {
  DWORD style = styleOf(h);
  if (style & LVS_NOSCROLL) return;
  RECT cr;
  GetClientRect(h, &cr);
  const int cx = GetSystemMetrics(SM_CXVSCROLL), cy = GetSystemMetrics(SM_CYHSCROLL);
  // The client area is already smaller by any bar that is showing, so that bar's size is added
  // back. This makes the result depend on the window's size and not on which bars the last call
  // left.
  const int fullWidth = cr.right + ((style & WS_VSCROLL) ? cx : 0);
  const int fullHeight = cr.bottom + ((style & WS_HSCROLL) ? cy : 0);
  const int rows = count(h, d), wide = report(h) ? totalWidth(h, d) : 0, head = headerHeight(h, d);
  auto page = [&](int height) { return std::max(1, (height - head) / rowHeight(d)); };
  bool horizontal = wide > fullWidth;
  bool vertical = rows > page(fullHeight - (horizontal ? cy : 0));
  // The vertical bar takes width, which can make the columns too wide, and the horizontal bar then
  // takes height. Take a client of 200 by 180, bars of 17, a header of 20, rows of 16 and columns
  // of 190: 10 rows fit and need no bar; with 11 the vertical bar leaves 183, so the horizontal
  // one comes as well.
  if (vertical && !horizontal && wide > fullWidth - cx) {
    horizontal = true;
    vertical = rows > page(fullHeight - cy);
  }
  SCROLLINFO si{};
  si.cbSize = sizeof si;
  si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  // nMax is the last position and not a count, hence the - 1. Windows hides a bar whose page
  // covers the whole range, so 10 rows on a page of 10 (0 to 9) show none.
  si.nMax = std::max(0, rows - 1);
  si.nPage = static_cast<UINT>(page(fullHeight - (horizontal ? cy : 0)));
  si.nPos = d->top;
  SetScrollInfo(h, SB_VERT, &si, TRUE);
  si.nMax = std::max(0, wide - 1);
  si.nPage = static_cast<UINT>(std::max(0, fullWidth - (vertical ? cx : 0)));
  si.nPos = d->xOrigin;
  SetScrollInfo(h, SB_HORZ, &si, TRUE);
}

// Places the header, keeps the first row and the horizontal origin in range, sets the scroll
// bars (whose coming and going sizes the list again: the second round settles).
void layout(HWND h, ListView* d) {
  // While drawing is off nothing is measured or moved; WM_SETREDRAW calls this again when it is
  // allowed, so top and xOrigin may be out of range until then.
  if (d->inLayout || d->frozen) return;
  d->inLayout = true;
  // Ends as soon as a round leaves the client area as it found it. The limit of three keeps it
  // finite if the bars never settle.
  for (int round = 0; round < 3; round++) {
    RECT cr;
    GetClientRect(h, &cr);
    if (report(h) && !(styleOf(h) & LVS_NOCOLUMNHEADER)) {
      RECT area = cr;
      WINDOWPOS pos{};
      HDLAYOUT hl = {&area, &pos};
      SendMessageA(d->header, HDM_LAYOUT, 0, reinterpret_cast<LPARAM>(&hl));
      // The header window is moved left by xOrigin, so it needs that much more width to reach the
      // right edge: with a client of 300, xOrigin 50 and columns of 320 it is 350 wide and covers
      // -50 to 300.
      int width = std::max<int>(cr.right + d->xOrigin, totalWidth(h, d));
      SetWindowPos(d->header, nullptr, -d->xOrigin, pos.y, width, pos.cy, SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    } else {
      ShowWindow(d->header, SW_HIDE);
    }
    int maxTop = std::max(0, count(h, d) - perPage(h, d));
    d->top = std::clamp(d->top, 0, maxTop);
    int maxX = report(h) ? std::max(0, totalWidth(h, d) - static_cast<int>(cr.right)) : 0;
    d->xOrigin = std::clamp(d->xOrigin, 0, maxX);
    updateScrollBars(h, d);
    RECT after;
    GetClientRect(h, &after);
    if (after.right == cr.right && after.bottom == cr.bottom) break;
  }
  d->inLayout = false;
}

// Scrolling by rows leaves the header where it is, so the rows' area is repainted and the bars are
// updated without a full layout. Any value may be passed; the last page stays full where there are
// enough rows.
void setTop(HWND h, ListView* d, int top) {
  int maxTop = std::max(0, count(h, d) - perPage(h, d));
  top = std::clamp(top, 0, maxTop);
  if (top == d->top) return;
  d->top = top;
  RECT a = listArea(h, d);
  InvalidateRect(h, &a, TRUE);
  updateScrollBars(h, d);
}

void setXOrigin(HWND h, ListView* d, int x) {
  RECT cr;
  GetClientRect(h, &cr);
  int maxX = report(h) ? std::max(0, totalWidth(h, d) - static_cast<int>(cr.right)) : 0;
  x = std::clamp(x, 0, maxX);
  if (x == d->xOrigin) return;
  d->xOrigin = x;
  // A full layout, unlike in setTop, since the header window has to move along with the columns.
  layout(h, d);
  InvalidateRect(h, nullptr, TRUE);
}

// Scrolls as little as possible: up so that i is the first row, or down so that it is the last
// whole one. With a page of 10 and top 3, item 25 gives top 16, which shows 16 to 25. With
// partial, a row cut off at the bottom counts as visible.
bool ensureVisible(HWND h, ListView* d, int i, bool partial) {
  if (!valid(h, d, i)) return false;
  int page = perPage(h, d);
  if (i < d->top) {
    setTop(h, d, i);
  } else if (i >= d->top + page) {
    RECT a = listArea(h, d);
    bool partly = rowTop(h, d, i) < a.bottom;
    if (!(partial && partly)) setTop(h, d, i - page + 1);
  }
  return true;
}

void scrollMessage(HWND h, ListView* d, bool vertical, WPARAM wp) {
  SCROLLINFO si{};
  si.cbSize = sizeof si;
  // The thumb's position is read as a full 32-bit value, because the message itself carries just
  // 16 bits of it, too few for a long list.
  si.fMask = SIF_TRACKPOS | SIF_POS;
  GetScrollInfo(h, vertical ? SB_VERT : SB_HORZ, &si);
  int now = vertical ? d->top : d->xOrigin;
  RECT a = listArea(h, d);
  int line = vertical ? 1 : 8;
  int page = vertical ? perPage(h, d) : std::max<int>(1, a.right - a.left);
  int to = now;
  // The horizontal codes have the same values as the vertical ones (SB_LINELEFT is SB_LINEUP), so
  // one switch serves both bars. A line is one row, or 8 pixels sideways. SB_BOTTOM passes a huge
  // number that setTop or setXOrigin clamps.
  switch (LOWORD(wp)) {
    case SB_LINEUP: to = now - line; break;
    case SB_LINEDOWN: to = now + line; break;
    case SB_PAGEUP: to = now - page; break;
    case SB_PAGEDOWN: to = now + page; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: to = si.nTrackPos; break;
    case SB_TOP: to = 0; break;
    case SB_BOTTOM: to = INT_MAX / 2; break;
    default: return;
  }
  if (vertical) setTop(h, d, to);
  else setXOrigin(h, d, to);
}

// ---- states -------------------------------------------------------------------------------

LRESULT notifyList(HWND h, UINT code, int i, int sub, UINT newState, UINT oldState, UINT changed, LPARAM param) {
  NMLISTVIEW nm{};
  nm.iItem = i;
  nm.iSubItem = sub;
  nm.uNewState = newState;
  nm.uOldState = oldState;
  nm.uChanged = changed;
  nm.lParam = param;
  return w32::ui::notifyParent(h, code, &nm.hdr);
}

bool setState(HWND h, ListView* d, int i, UINT state, UINT mask);

// Takes the focus from the item that has it unless that is except. It goes through setState, so
// the parent is asked and told about the loss as well.
void dropFocus(HWND h, ListView* d, int except) {
  if (d->focus >= 0 && d->focus != except && valid(h, d, d->focus)) setState(h, d, d->focus, 0, LVIS_FOCUSED);
}

void deselectAll(HWND h, ListView* d, int except) {
  // The items are collected before any of them changes: setState erases entries from the map being
  // walked, and the parent's reaction to a notification may insert or delete rows. Each index is
  // checked again before use.
  std::vector<int> selected;
  if (ownerData(h)) {
    for (auto& [i, st] : d->ownerStates)
      if ((st & LVIS_SELECTED) && i != except) selected.push_back(i);
  } else {
    for (size_t i = 0; i < d->rows.size(); i++)
      if ((d->rows[i].state & LVIS_SELECTED) && static_cast<int>(i) != except) selected.push_back(static_cast<int>(i));
  }
  for (int i : selected) {
    if (!(d = alive(h))) return;
    if (valid(h, d, i)) setState(h, d, i, 0, LVIS_SELECTED);
  }
}

// Changes the state bits of mask of item i to those of state, as the parent allows.  An item
// that takes the focus takes it from the item that had it; in a single-selection list an item
// that becomes selected deselects the others.
bool setState(HWND h, ListView* d, int i, UINT state, UINT mask) {
  bool owner = ownerData(h);
  // The old state includes the bits the parent keeps, so the comparison below and both
  // notifications use the state as the user sees it.
  Shown now = shown(h, d, i, 0, LVIF_STATE | LVIF_PARAM);
  if (!(d = alive(h)) || !valid(h, d, i)) return false;
  UINT old = now.state, next = (old & ~mask) | (state & mask);
  // Nothing to change counts as success and sends no notification.
  if (next == old) return true;
  if (!owner && notifyList(h, LVN_ITEMCHANGING, i, 0, next, old, LVIF_STATE, now.param)) return false;
  if (!(d = alive(h)) || !valid(h, d, i)) return false;
  if ((next & LVIS_FOCUSED) && !(old & LVIS_FOCUSED)) {
    // The former owner of the focus is cleared first, while d->focus still names it; that call
    // sets d->focus to -1, and the assignment further down sets it to i.
    dropFocus(h, d, i);
    if (!(d = alive(h)) || !valid(h, d, i)) return false;
  }
  if ((next & LVIS_SELECTED) && !(old & LVIS_SELECTED) && (styleOf(h) & LVS_SINGLESEL)) {
    deselectAll(h, d, i);
    if (!(d = alive(h)) || !valid(h, d, i)) return false;
  }
  // Zero states are erased and not stored, which keeps the map as small as the selection even for
  // a huge owner-data list.
  if (owner) {
    UINT kept = next & kOwnerKept;
    if (kept) d->ownerStates[i] = kept;
    else d->ownerStates.erase(i);
  } else {
    d->rows[static_cast<size_t>(i)].state = next;
  }
  if (next & LVIS_FOCUSED) d->focus = i;
  else if (d->focus == i) d->focus = -1;
  invalidateRow(h, d, i);
  notifyList(h, LVN_ITEMCHANGED, i, 0, next, old, LVIF_STATE, now.param);
  return true;
}

bool selected(HWND h, const ListView* d, int i) { return (storedState(h, d, i) & LVIS_SELECTED) != 0; }

int selectedCount(HWND h, const ListView* d) {
  int n = 0;
  if (ownerData(h)) {
    for (auto& kv : d->ownerStates) n += (kv.second & LVIS_SELECTED) != 0;
  } else {
    for (const Row& r : d->rows) n += (r.state & LVIS_SELECTED) != 0;
  }
  return n;
}

// Selects the items from a to b (either way round), the others deselected unless keep.  An
// owner-data list tells the range at once (LVN_ODSTATECHANGED).
void selectRange(HWND h, ListView* d, int a, int b, bool keep) {
  int lo = std::min(a, b), hi = std::max(a, b);
  if (!keep) {
    std::vector<int> outside;
    for (int i = 0; i < count(h, d); i++)
      if ((i < lo || i > hi) && selected(h, d, i)) outside.push_back(i);
    for (int i : outside)
      if ((d = alive(h)) && valid(h, d, i)) setState(h, d, i, 0, LVIS_SELECTED);
    if (!(d = alive(h))) return;
  }
  if (ownerData(h)) {
    for (int i = lo; i <= hi && i < d->ownerCount; i++) d->ownerStates[i] |= LVIS_SELECTED;
    NMLVODSTATECHANGE nm{};
    nm.iFrom = lo;
    nm.iTo = hi;
    nm.uNewState = LVIS_SELECTED;
    nm.uOldState = 0;
    InvalidateRect(h, nullptr, TRUE);
    w32::ui::notifyParent(h, LVN_ODSTATECHANGED, &nm.hdr);
    return;
  }
  for (int i = lo; i <= hi; i++)
    if ((d = alive(h)) && valid(h, d, i)) setState(h, d, i, LVIS_SELECTED, LVIS_SELECTED);
}

// Moves the focus to item i as a click or a key does: with Shift the selection runs from the
// mark, with Control the focus moves alone (a click toggles the item), else i alone is selected.
void moveTo(HWND h, ListView* d, int i, bool shift, bool control, bool byClick) {
  bool single = (styleOf(h) & LVS_SINGLESEL) != 0;
  if (shift && !single && d->mark >= 0 && valid(h, d, d->mark)) {
    selectRange(h, d, d->mark, i, control);
    if ((d = alive(h)) && valid(h, d, i)) setState(h, d, i, LVIS_FOCUSED, LVIS_FOCUSED);
    return;
  }
  if (control && !single) {
    if (byClick) setState(h, d, i, selected(h, d, i) ? 0 : LVIS_SELECTED, LVIS_SELECTED);
    if ((d = alive(h)) && valid(h, d, i)) setState(h, d, i, LVIS_FOCUSED, LVIS_FOCUSED);
    if ((d = alive(h))) d->mark = i;
    return;
  }
  // The others are deselected before i is selected, so a list where i already was selected keeps
  // it so without a change in between.
  deselectAll(h, d, i);
  if ((d = alive(h)) && valid(h, d, i)) setState(h, d, i, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  if ((d = alive(h))) d->mark = i;
}

bool hasChecks(const ListView* d) { return (d->exStyle & LVS_EX_CHECKBOXES) != 0; }

void toggleCheck(HWND h, ListView* d, int i) {
  UINT st = shown(h, d, i, 0, LVIF_STATE).state;
  if (!(d = alive(h)) || !valid(h, d, i)) return;
  // The state image's number is in bits 12 to 15: 0x2000 is 2, checked, and turns into 1. Any
  // other number, 0 included, becomes 2.
  UINT image = (st & LVIS_STATEIMAGEMASK) >> 12;
  setState(h, d, i, INDEXTOSTATEIMAGEMASK(image == 2 ? 1U : 2U), LVIS_STATEIMAGEMASK);
}

// Space with check boxes: the focused item's box toggles, and every selected item takes its new
// state.
void toggleChecks(HWND h, ListView* d) {
  int f = d->focus;
  if (!valid(h, d, f)) return;
  toggleCheck(h, d, f);
  if (!(d = alive(h)) || !valid(h, d, f)) return;
  // The focused item's box is read back rather than worked out, since the parent may have refused
  // the change; the selected items then take whatever it shows now.
  UINT st = shown(h, d, f, 0, LVIF_STATE).state & LVIS_STATEIMAGEMASK;
  if (!(d = alive(h))) return;
  for (int i = 0; i < count(h, d); i++) {
    if (i != f && selected(h, d, i)) setState(h, d, i, st, LVIS_STATEIMAGEMASK);
    if (!(d = alive(h))) return;
  }
}

// The check boxes' state images: 1 a clear box, 2 a checked one.
HIMAGELIST makeCheckImages() {
  HIMAGELIST il = ImageList_Create(kCheckSize, kCheckSize, ILC_COLOR24 | ILC_MASK, 2, 0);
  if (!il) return nullptr;
  HDC screen = GetDC(nullptr);
  for (int checked = 0; checked < 2; checked++) {
    HBITMAP bm = CreateCompatibleBitmap(screen, kCheckSize, kCheckSize);
    HDC mem = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(mem, bm);
    RECT all = {0, 0, kCheckSize, kCheckSize};
    HBRUSH magenta = CreateSolidBrush(RGB(255, 0, 255));
    FillRect(mem, &all, magenta);
    DeleteObject(magenta);
    RECT box = {2, 2, 15, 15};
    DrawFrameControl(mem, &box, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_FLAT | (checked ? DFCS_CHECKED : 0));
    // The bitmap is taken out of the DC before it is handed on, as GDI does not delete one that is
    // still selected. The image list copies the pixels, so it can be deleted afterwards.
    SelectObject(mem, old);
    DeleteDC(mem);
    ImageList_AddMasked(il, bm, RGB(255, 0, 255));
    DeleteObject(bm);
  }
  ReleaseDC(nullptr, screen);
  return il;
}

// Destroys the list's own check box images when something else takes their place; a list the
// application gave is just let go and stays with its caller. The measured row height is dropped
// because the new images may be taller. Layout is left to the caller.
void setImageList(ListView* d, int which, HIMAGELIST il, bool own) {
  d->rowHeight = 0;
  if (which == LVSIL_STATE && d->ownStateImages && d->images[LVSIL_STATE] && d->images[LVSIL_STATE] != il)
    ImageList_Destroy(d->images[LVSIL_STATE]);
  d->images[which] = il;
  if (which == LVSIL_STATE) d->ownStateImages = own;
}

// LVS_EX_CHECKBOXES on: the state images, and every item without one gets the clear box.
void checkBoxesOn(HWND h, ListView* d) {
  if (!d->images[LVSIL_STATE]) setImageList(d, LVSIL_STATE, makeCheckImages(), true);
  // The rows are written directly, without notifications. Those that already have a state image
  // keep it.
  for (Row& r : d->rows)
    if (!(r.state & LVIS_STATEIMAGEMASK)) r.state |= INDEXTOSTATEIMAGEMASK(1);
  (void)h;
}

// ---- info tips ------------------------------------------------------------------------------

void createTips(HWND h, ListView* d) {
  if (d->tips) return;
  auto inst = reinterpret_cast<HINSTANCE>(GetWindowLongA(h, GWL_HINSTANCE));
  d->tips = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                            CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, h, nullptr, inst, nullptr);
  d->tipItem = -1;
}

void destroyTips(ListView* d) {
  if (d->tips && IsWindow(d->tips)) DestroyWindow(d->tips);
  d->tips = nullptr;
  d->tipItem = -1;
}

// The tooltip's one tool follows the item under the mouse (its id: the item + 1), over the
// item's row: moving onto another item is moving onto another tool.
void setTipItem(HWND h, ListView* d, int item) {
  // Movement within the same item ends here, so the tool is not removed and added again on each
  // mouse move, which would start the tooltip over.
  if (!d->tips || !IsWindow(d->tips) || item == d->tipItem) return;
  TOOLINFOA ti{};
  ti.cbSize = sizeof ti;
  ti.hwnd = h;
  if (d->tipItem >= 0) {
    ti.uId = static_cast<UINT_PTR>(d->tipItem) + 1;
    SendMessageA(d->tips, TTM_DELTOOLA, 0, reinterpret_cast<LPARAM>(&ti));
  }
  d->tipItem = -1;
  RECT r{};
  // LVM_GETITEMRECT takes the wanted part in left, the same field it returns the left edge in.
  r.left = LVIR_BOUNDS;
  if (item < 0 || !SendMessageA(h, LVM_GETITEMRECT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&r))) return;
  d->tipItem = item;
  ti.uId = static_cast<UINT_PTR>(item) + 1;
  ti.rect = r;
  // The text is not known yet: the tooltip asks for it with TTN_GETDISPINFO when it is about to
  // show, which arrives in tipText.
  ti.lpszText = LPSTR_TEXTCALLBACKA;
  SendMessageA(d->tips, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&ti));
}

void trackTip(HWND h, ListView* d, POINT p) {
  if (!d->tips) return;
  LVHITTESTINFO hi{};
  hi.pt = p;
  int item = static_cast<int>(SendMessageA(h, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hi)));
  if (!(d = alive(h))) return;
  // LVHT_ONITEM stands for the icon, label and state image bits together. Anywhere else -1 is
  // passed, which removes the tool.
  setTipItem(h, d, (hi.flags & LVHT_ONITEM) && valid(h, d, item) ? item : -1);
}

// The tooltip asks for the text of the item under the mouse: the parent's info tip.
LRESULT tipText(HWND h, ListView* d, NMTTDISPINFOA* di) {
  di->lpszText = di->szText;
  di->szText[0] = 0;
  int item = d->tipItem;
  if (!valid(h, d, item)) return 0;
  std::vector<char> buf(kMaxText, '\0');
  NMLVGETINFOTIPA nm{};
  nm.hdr.hwndFrom = h;
  nm.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(h));
  nm.hdr.code = LVN_GETINFOTIPA;
  nm.dwFlags = LVGIT_UNFOLDED;
  nm.pszText = buf.data();
  nm.cchTextMax = static_cast<int>(buf.size());
  nm.iItem = item;
  nm.iSubItem = 0;
  nm.lParam = ownerData(h) ? 0 : d->rows[static_cast<size_t>(item)].param;
  HWND parent = GetParent(h);
  if (parent) SendMessageA(parent, WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm));
  if (!(d = alive(h))) return 0;
  // The last byte is set to zero in case the parent filled the whole buffer without ending it.
  buf.back() = 0;
  // The tooltip is given a pointer, which it uses after this method has returned, so the text has
  // to live in the record and not in the local buffer.
  d->tipText = buf.data();
  di->lpszText = const_cast<LPSTR>(d->tipText.c_str());
  return 0;
}

DWORD setExStyle(HWND h, ListView* d, DWORD mask, DWORD style) {
  DWORD old = d->exStyle;
  // A mask of 0 means that all the bits are set from style. Otherwise bits outside the mask stay:
  // mask LVS_EX_GRIDLINES with style 0 takes away the grid lines and nothing else.
  if (!mask) mask = 0xFFFFFFFF;
  d->exStyle = (old & ~mask) | (style & mask);
  if ((d->exStyle & LVS_EX_CHECKBOXES) && !(old & LVS_EX_CHECKBOXES)) checkBoxesOn(h, d);
  // The state images leave the rows together with the boxes, but only if the images were made
  // here; with a list given by the application its images and their numbers stay.
  if (!(d->exStyle & LVS_EX_CHECKBOXES) && (old & LVS_EX_CHECKBOXES) && d->ownStateImages) {
    setImageList(d, LVSIL_STATE, nullptr, false);
    for (Row& r : d->rows) r.state &= ~static_cast<UINT>(LVIS_STATEIMAGEMASK);
  }
  DWORD hs = static_cast<DWORD>(GetWindowLongA(d->header, GWL_STYLE));
  hs = (d->exStyle & LVS_EX_HEADERDRAGDROP) ? (hs | HDS_DRAGDROP) : (hs & ~static_cast<DWORD>(HDS_DRAGDROP));
  SetWindowLongA(d->header, GWL_STYLE, static_cast<LONG>(hs));
  if (d->exStyle & LVS_EX_INFOTIP)
    createTips(h, d);
  else
    destroyTips(d);
  layout(h, d);
  InvalidateRect(h, nullptr, TRUE);
  return old;
}

// ---- label editing ------------------------------------------------------------------------

void endEdit(HWND h, ListView* d, bool commit) {
  if (!d->edit || d->endingEdit) return;
  d->endingEdit = true;
  HWND e = d->edit;
  int i = d->editItem;
  std::string text(static_cast<size_t>(std::max(0, GetWindowTextLengthA(e))) + 1, '\0');
  // One more character than the text is reserved for the zero GetWindowText writes; then the
  // string is cut to the length it really returned.
  text.resize(static_cast<size_t>(std::max(0, GetWindowTextA(e, &text[0], static_cast<int>(text.size())))));
  NMLVDISPINFOA nm{};
  nm.item.mask = LVIF_TEXT;
  nm.item.iItem = i;
  nm.item.pszText = commit ? &text[0] : nullptr;
  nm.item.cchTextMax = static_cast<int>(text.size()) + 1;
  if (valid(h, d, i) && !ownerData(h)) nm.item.lParam = d->rows[static_cast<size_t>(i)].param;
  bool accepted = w32::ui::notifyParent(h, LVN_ENDLABELEDITA, &nm.hdr) != 0;
  if (!(d = alive(h))) {
    if (IsWindow(e)) DestroyWindow(e);
    return;
  }
  if (commit && accepted && valid(h, d, i) && !ownerData(h)) {
    Row& r = d->rows[static_cast<size_t>(i)];
    // A label the parent supplies by callback is not overwritten; the parent has received the new
    // text in the notification.
    if (r.callback.empty() || !r.callback[0]) setText(r, 0, text.c_str());
    invalidateRow(h, d, i);
  }
  // The focus goes back to the list before edit is cleared: endingEdit is still set, so the edit's
  // WM_KILLFOCUS comes to nothing. Then edit is cleared before the window is destroyed, and
  // editProc no longer takes it for the list's.
  if (GetFocus() == e) SetFocus(h);
  d->edit = nullptr;
  d->editItem = -1;
  d->endingEdit = false;
  if (IsWindow(e)) DestroyWindow(e);
}

// The label editor's procedure, on top of the edit class's own. Enter and losing the focus keep
// the text, Escape drops it.
LRESULT CALLBACK editProc(HWND e, UINT msg, WPARAM wp, LPARAM lp) {
  HWND lv = GetParent(e);
  ListView* d = lv ? data(lv) : nullptr;
  bool ours = d && d->edit == e;
  switch (msg) {
    // Without this a dialog would take Enter and Escape for its buttons and the editor would never
    // see them.
    case WM_GETDLGCODE: return DLGC_WANTALLKEYS | CallWindowProcA(gEditProc, e, msg, wp, lp);
    case WM_KEYDOWN:
      if (ours && (wp == VK_RETURN || wp == VK_ESCAPE)) {
        endEdit(lv, d, wp == VK_RETURN);
        return 0;
      }
      break;
    case WM_CHAR:
      // The characters of Enter and Escape (27) are swallowed too, since the key messages have
      // been dealt with and the edit control would otherwise get them as input.
      if (wp == '\r' || wp == 27) return 0;
      break;
    case WM_KILLFOCUS: {
      LRESULT r = CallWindowProcA(gEditProc, e, msg, wp, lp);
      if (ours) endEdit(lv, d, true);
      return r;
    }
    default: break;
  }
  return CallWindowProcA(gEditProc, e, msg, wp, lp);
}

HWND editLabel(HWND h, ListView* d, int i) {
  // An index below 0 is how a caller cancels: the open editor closes without keeping its text, and
  // the check below returns NULL. Starting on another item keeps the text of the first.
  endEdit(h, d, i >= 0);
  if (!(d = alive(h)) || !valid(h, d, i)) return nullptr;
  if (GetFocus() != h) SetFocus(h);
  if (!(d = alive(h)) || !valid(h, d, i)) return nullptr;
  ensureVisible(h, d, i, false);
  Shown s = shown(h, d, i, 0, LVIF_TEXT | LVIF_PARAM | LVIF_STATE);
  if (!(d = alive(h)) || !valid(h, d, i)) return nullptr;
  std::string text = s.text;
  text.push_back(0);
  NMLVDISPINFOA nm{};
  nm.item.mask = LVIF_TEXT | LVIF_PARAM | LVIF_STATE;
  nm.item.iItem = i;
  nm.item.pszText = &text[0];
  nm.item.cchTextMax = static_cast<int>(text.size());
  nm.item.lParam = s.param;
  nm.item.state = s.state;
  if (w32::ui::notifyParent(h, LVN_BEGINLABELEDITA, &nm.hdr)) return nullptr;
  // The parent may have started an edit of its own during the notification; that one stands and
  // this call gives up.
  if (!(d = alive(h)) || !valid(h, d, i) || d->edit) return nullptr;
  RECT r;
  itemRect(h, d, i, LVIR_LABEL, &r);
  HWND e = CreateWindowExA(0, "Edit", s.text.c_str(), WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, r.left, r.top,
                           std::max<int>(r.right - r.left, 40), r.bottom - r.top, h, nullptr, nullptr, nullptr);
  if (!e) return nullptr;
  SendMessageA(e, WM_SETFONT, reinterpret_cast<WPARAM>(w32::ui::fontOrDefault(d->font)), FALSE);
  WNDPROC old = reinterpret_cast<WNDPROC>(SetWindowLongA(e, GWL_WNDPROC, reinterpret_cast<LONG>(editProc)));
  // Every label editor is of the same class, so the procedure is remembered once. It is set before
  // the messages that follow, which editProc passes on to it.
  if (!gEditProc) gEditProc = old;
  d->edit = e;
  d->editItem = i;
  SendMessageA(e, EM_SETSEL, 0, -1);
  SetFocus(e);
  return e;
}

// ---- items --------------------------------------------------------------------------------

// An index moved by an insertion (+1) or a deletion (-1) at i; a deleted index becomes -1.
void shiftIndex(int& k, int i, int by) {
  if (k < 0) return;
  if (by < 0 && k == i) k = -1;
  else if (k >= i) k += by;
}

// Builds the row, finds its place, stores it and moves the saved indexes, and only then tells the
// parent, so the parent can already query the new item. Returns the index it was given, or -1 for
// owner data, a sub-item or a list that is gone.
int insertItem(HWND h, ListView* d, const LVITEMA* it) {
  if (!it || ownerData(h) || it->iSubItem != 0) return -1;
  int n = count(h, d);
  Row r;
  setText(r, 0, (it->mask & LVIF_TEXT) ? it->pszText : "");
  if (it->mask & LVIF_IMAGE) r.image = it->iImage;
  if (it->mask & LVIF_PARAM) r.param = it->lParam;
  if (it->mask & LVIF_INDENT) r.indent = it->iIndent;
  UINT state = (it->mask & LVIF_STATE) ? (it->state & it->stateMask) : 0;
  if (hasChecks(d) && !(state & LVIS_STATEIMAGEMASK)) state |= INDEXTOSTATEIMAGEMASK(1);
  int i = std::clamp(it->iItem, 0, n);
  DWORD st = styleOf(h);
  // In a sorted list the place asked for is ignored and the row goes before the first one that
  // sorts after it. Equal texts stay in order of arrival: "b" put into a, b, c ascending gets
  // index 2. A label kept by the parent has no text to compare, so such an item goes where it was
  // asked to.
  if ((st & (LVS_SORTASCENDING | LVS_SORTDESCENDING)) && !r.callback[0]) {
    bool down = (st & LVS_SORTDESCENDING) != 0;
    i = 0;
    while (i < n) {
      const Row& o = d->rows[static_cast<size_t>(i)];
      int c = lowerCompare(r.text[0], o.text.empty() ? std::string() : o.text[0]);
      if (down ? c > 0 : c < 0) break;
      i++;
    }
  }
  // Focus and selection are held back and set through setState below, so that the item which has
  // the focus loses it and a single-selection list stays single.
  r.state = state & ~static_cast<UINT>(LVIS_FOCUSED | LVIS_SELECTED);
  d->rows.insert(d->rows.begin() + i, r);
  shiftIndex(d->focus, i, 1);
  shiftIndex(d->mark, i, 1);
  shiftIndex(d->hot, i, 1);
  shiftIndex(d->editItem, i, 1);
  notifyList(h, LVN_INSERTITEM, i, 0, 0, 0, 0, r.param);
  if (!(d = alive(h))) return -1;
  if (state & (LVIS_FOCUSED | LVIS_SELECTED) && valid(h, d, i)) setState(h, d, i, state, LVIS_FOCUSED | LVIS_SELECTED);
  if (!(d = alive(h))) return -1;
  layout(h, d);
  InvalidateRect(h, nullptr, TRUE);
  return i;
}

// Changes the fields the mask names; the state comes last and through setState, because its
// notifications may make r invalid. For owner data only states can be set, and a mask with other
// fields but no state fails. Image, parameter, indent and state are ignored for a sub-item.
bool setItem(HWND h, ListView* d, const LVITEMA* it) {
  if (!it || !valid(h, d, it->iItem)) return false;
  int i = it->iItem;
  if (ownerData(h)) {
    if (it->mask & LVIF_STATE) return setState(h, d, i, it->state, it->stateMask);
    return (it->mask & ~static_cast<UINT>(LVIF_STATE)) == 0;
  }
  Row& r = d->rows[static_cast<size_t>(i)];
  if (it->iSubItem < 0) return false;
  if (it->iSubItem > 0) {
    if (it->mask & LVIF_TEXT) setText(r, it->iSubItem, it->pszText);
  } else {
    if (it->mask & LVIF_TEXT) setText(r, 0, it->pszText);
    if (it->mask & LVIF_IMAGE) r.image = it->iImage;
    if (it->mask & LVIF_PARAM) r.param = it->lParam;
    if (it->mask & LVIF_INDENT) r.indent = it->iIndent;
  }
  invalidateRow(h, d, i);
  if (it->iSubItem == 0 && (it->mask & LVIF_STATE)) return setState(h, d, i, it->state, it->stateMask);
  return true;
}

bool getItem(HWND h, ListView* d, LVITEMA* it) {
  if (!it || !valid(h, d, it->iItem) || it->iSubItem < 0) return false;
  Shown s = shown(h, d, it->iItem, it->iSubItem, it->mask);
  if (it->mask & LVIF_TEXT) copyOut(s.text, it->pszText, it->cchTextMax);
  // A sub-item gives its text alone; the other fields of the caller's structure are left as they
  // were.
  if (it->iSubItem != 0) return true;
  if (it->mask & LVIF_IMAGE) it->iImage = s.image;
  if (it->mask & LVIF_PARAM) it->lParam = s.param;
  if (it->mask & LVIF_INDENT) it->iIndent = s.indent;
  if (it->mask & LVIF_STATE) it->state = s.state & it->stateMask;
  return true;
}

bool deleteItem(HWND h, ListView* d, int i) {
  if (!valid(h, d, i)) return false;
  // An editor open on the item is closed without keeping its text first, so it cannot store a
  // label in the row that moves up into this place.
  if (d->editItem == i) endEdit(h, d, false);
  if (!(d = alive(h)) || !valid(h, d, i)) return false;
  LPARAM param = ownerData(h) ? 0 : d->rows[static_cast<size_t>(i)].param;
  notifyList(h, LVN_DELETEITEM, i, 0, 0, 0, 0, param);
  if (!(d = alive(h)) || !valid(h, d, i)) return false;
  if (ownerData(h)) {
    std::map<int, UINT> next;
    for (auto& [k, st] : d->ownerStates)
      if (k != i) next[k > i ? k - 1 : k] = st;
    d->ownerStates.swap(next);
    d->ownerCount--;
  } else {
    d->rows.erase(d->rows.begin() + i);
  }
  shiftIndex(d->focus, i, -1);
  shiftIndex(d->mark, i, -1);
  shiftIndex(d->hot, i, -1);
  shiftIndex(d->editItem, i, -1);
  layout(h, d);
  InvalidateRect(h, nullptr, TRUE);
  return true;
}

// Every item goes: LVN_DELETEALLITEMS first, whose non-zero answer spares the LVN_DELETEITEM of
// each item.
bool deleteAll(HWND h, ListView* d, bool redraw) {
  endEdit(h, d, false);
  if (!(d = alive(h))) return false;
  int n = count(h, d);
  if (n == 0) return true;
  bool quiet = notifyList(h, LVN_DELETEALLITEMS, -1, 0, 0, 0, 0, 0) != 0;
  if (!(d = alive(h))) return false;
  if (!quiet && !ownerData(h)) {
    // The parameters are copied out because the parent's handling of a notification may change the
    // rows. The indexes told are those from before the deletion, as no row goes until all have
    // been told.
    std::vector<LPARAM> params;
    for (const Row& r : d->rows) params.push_back(r.param);
    for (size_t i = 0; i < params.size(); i++) notifyList(h, LVN_DELETEITEM, static_cast<int>(i), 0, 0, 0, 0, params[i]);
    if (!(d = alive(h))) return false;
  }
  d->rows.clear();
  d->ownerStates.clear();
  d->ownerCount = 0;
  d->focus = d->mark = d->hot = -1;
  d->top = 0;
  if (redraw) {
    layout(h, d);
    InvalidateRect(h, nullptr, TRUE);
  }
  return true;
}

// Looks for the nearest item after start, or before it with LVNI_ABOVE, that has all the wanted
// states; without any, the next item matches. A start of -1 includes item 0. The item at start
// itself is never the answer.
int nextItem(HWND h, ListView* d, int start, UINT flags) {
  UINT want = flags & (LVNI_FOCUSED | LVNI_SELECTED | LVNI_CUT | LVNI_DROPHILITED);
  int n = count(h, d);
  auto matches = [&](int i) { return (storedState(h, d, i) & want) == want; };
  if (flags & (LVNI_TOLEFT | LVNI_TORIGHT)) return -1;
  if (flags & LVNI_ABOVE) {
    for (int i = std::min(start, n) - 1; i >= 0; i--)
      if (matches(i)) return i;
    return -1;
  }
  // The focused item is known, so a search for it alone needs no walk through the list.
  if (want == LVNI_FOCUSED && !(flags & LVNI_BELOW)) return d->focus > start ? d->focus : -1;
  for (int i = std::max(start + 1, 0); i < n; i++)
    if (matches(i)) return i;
  return -1;
}

int findItem(HWND h, ListView* d, int start, const LVFINDINFOA* fi) {
  if (!fi) return -1;
  int n = count(h, d);
  if (ownerData(h)) {
    NMLVFINDITEMA nm{};
    nm.iStart = std::max(start + 1, 0);
    nm.lvfi = *fi;
    // The texts of an owner-data list are the parent's, so the parent does the search and its
    // answer is returned as it is.
    return static_cast<int>(w32::ui::notifyParent(h, LVN_ODFINDITEMA, &nm.hdr));
  }
  std::string want = (fi->flags & (LVFI_STRING | LVFI_PARTIAL)) ? boundedText(fi->psz, INT_MAX) : "";
  bool prefix = (fi->flags & LVFI_PARTIAL) != 0;
  auto matches = [&](int i) {
    if (fi->flags & LVFI_PARAM) return d->rows[static_cast<size_t>(i)].param == fi->lParam;
    if (!(fi->flags & (LVFI_STRING | LVFI_PARTIAL))) return false;
    std::string t = shown(h, d, i, 0, LVIF_TEXT).text;
    // Cutting the item's text to the wanted length turns the comparison into a test of its
    // beginning: "Readme" cut for "rea" is "Rea", which is equal without regard to case.
    if (prefix) t = t.substr(0, want.size());
    return lowerCompare(t, want) == 0;
  };
  int from = std::max(start + 1, 0);
  for (int i = from; i < n; i++) {
    // matches may have asked the parent for a text, so before each item the list and its length
    // are checked again.
    if (!(d = alive(h)) || i >= count(h, d)) return -1;
    if (matches(i)) return i;
  }
  // The second pass runs from 0 up to and including start, so the starting item is tried last.
  if (fi->flags & LVFI_WRAP)
    for (int i = 0; i < std::min(from, n); i++) {
      if (!(d = alive(h)) || i >= count(h, d)) return -1;
      if (matches(i)) return i;
    }
  return -1;
}

// Puts the rows in the order of the sorted positions, the focus and mark following their items.
void reorder(HWND h, ListView* d, const std::vector<int>& order) {
  std::vector<Row> rows;
  rows.reserve(order.size());
  std::vector<int> where(order.size());
  for (size_t k = 0; k < order.size(); k++) {
    // order[k] is the old index of the row that comes to place k, and where is the reverse. With
    // order {2, 0, 1}, where[0] is 1, so a focus on item 0 moves to 1. The order must name each
    // row once, as the rows are moved out.
    rows.push_back(std::move(d->rows[static_cast<size_t>(order[k])]));
    where[static_cast<size_t>(order[k])] = static_cast<int>(k);
  }
  d->rows.swap(rows);
  for (int* k : {&d->focus, &d->mark, &d->hot})
    if (*k >= 0 && *k < static_cast<int>(where.size())) *k = where[static_cast<size_t>(*k)];
  InvalidateRect(h, nullptr, TRUE);
}

// LVM_SORTITEMS compares the items' parameters, LVM_SORTITEMSEX their indexes (as they were
// when the sort began: the rows move only once it is done).
bool sortItems(HWND h, ListView* d, PFNLVCOMPARE compare, LPARAM sortParam, bool byIndex) {
  if (!compare || ownerData(h)) return false;
  // The editor is closed first because reorder does not carry editItem along.
  endEdit(h, d, false);
  if (!(d = alive(h))) return false;
  std::vector<int> order(d->rows.size());
  std::vector<LPARAM> params(d->rows.size());
  for (size_t k = 0; k < order.size(); k++) {
    order[k] = static_cast<int>(k);
    params[k] = d->rows[k].param;
  }
  // Sorts positions and not rows, using copies of the parameters, so the rows stay in place while
  // the caller's function looks at them. Items that compare equal keep their order.
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    LPARAM x = byIndex ? a : params[static_cast<size_t>(a)], y = byIndex ? b : params[static_cast<size_t>(b)];
    return compare(x, y, sortParam) < 0;
  });
  // The function is the application's and may have changed the list; with another number of rows
  // the order no longer fits and is given up.
  if (!(d = alive(h)) || d->rows.size() != order.size()) return false;
  reorder(h, d, order);
  return true;
}

// ---- columns ------------------------------------------------------------------------------

HDITEMA headerItem(const LVCOLUMNA& c) {
  HDITEMA hi{};
  if (c.mask & LVCF_WIDTH) {
    hi.mask |= HDI_WIDTH;
    hi.cxy = c.cx;
  }
  if (c.mask & LVCF_TEXT) {
    hi.mask |= HDI_TEXT | HDI_FORMAT;
    hi.pszText = c.pszText ? c.pszText : const_cast<char*>("");
    hi.fmt = HDF_STRING;
  }
  if (c.mask & LVCF_FMT) {
    hi.mask |= HDI_FORMAT;
    hi.fmt |= (c.fmt & LVCFMT_JUSTIFYMASK) | ((c.fmt & LVCFMT_IMAGE) ? HDF_IMAGE : 0) |
              ((c.fmt & LVCFMT_BITMAP_ON_RIGHT) ? HDF_BITMAP_ON_RIGHT : 0);
  }
  if (c.mask & LVCF_IMAGE) {
    hi.mask |= HDI_IMAGE;
    hi.iImage = c.iImage;
  }
  if (c.mask & LVCF_ORDER) {
    hi.mask |= HDI_ORDER;
    hi.iOrder = c.iOrder;
  }
  return hi;
}

// The header's format keeps what the header draws besides the list's own bits (a sort arrow).
void keepHeaderFormat(HWND header, int col, HDITEMA& hi, const LVCOLUMNA& c) {
  if (!(hi.mask & HDI_FORMAT)) return;
  HDITEMA now{};
  now.mask = HDI_FORMAT;
  if (!SendMessageA(header, HDM_GETITEMA, static_cast<WPARAM>(col), reinterpret_cast<LPARAM>(&now))) return;
  int own = HDF_JUSTIFYMASK | HDF_IMAGE | HDF_BITMAP_ON_RIGHT | HDF_STRING;
  if (!(c.mask & LVCF_FMT)) hi.fmt = (now.fmt & ~HDF_STRING) | HDF_STRING;
  else hi.fmt |= now.fmt & ~own;
}

// The header inserts first and its answer is the index used for the list's own record, which keeps
// the two in step; if it refuses, nothing is stored here. Without LVCF_SUBITEM the column shows
// the sub-item of its own index.
int insertColumn(HWND h, ListView* d, int col, const LVCOLUMNA* c) {
  if (!c) return -1;
  int n = static_cast<int>(d->columns.size());
  col = std::clamp(col, 0, n);
  HDITEMA hi = headerItem(*c);
  hi.mask |= HDI_FORMAT;
  if (!(hi.mask & HDI_TEXT)) hi.fmt |= HDF_STRING;
  int at = static_cast<int>(SendMessageA(d->header, HDM_INSERTITEMA, static_cast<WPARAM>(col), reinterpret_cast<LPARAM>(&hi)));
  if (at < 0) return -1;
  Column column;
  column.fmt = (c->mask & LVCF_FMT) ? c->fmt : LVCFMT_LEFT;
  // Later insertions do not renumber this: a column inserted in front moves the others but they go
  // on showing the same sub-items.
  column.subItem = (c->mask & LVCF_SUBITEM) ? c->iSubItem : at;
  column.image = (c->mask & LVCF_IMAGE) ? c->iImage : -1;
  d->columns.insert(d->columns.begin() + at, column);
  layout(h, d);
  InvalidateRect(h, nullptr, TRUE);
  return at;
}

bool setColumn(HWND h, ListView* d, int col, const LVCOLUMNA* c) {
  if (!c || col < 0 || col >= static_cast<int>(d->columns.size())) return false;
  HDITEMA hi = headerItem(*c);
  keepHeaderFormat(d->header, col, hi, *c);
  // The header is changed before the list's record, so a refusal leaves both as they were. With an
  // empty mask there is nothing for the header to do.
  if (hi.mask && !SendMessageA(d->header, HDM_SETITEMA, static_cast<WPARAM>(col), reinterpret_cast<LPARAM>(&hi))) return false;
  if (!(d = alive(h)) || col >= static_cast<int>(d->columns.size())) return false;
  Column& column = d->columns[static_cast<size_t>(col)];
  if (c->mask & LVCF_FMT) column.fmt = c->fmt;
  if (c->mask & LVCF_SUBITEM) column.subItem = c->iSubItem;
  if (c->mask & LVCF_IMAGE) column.image = c->iImage;
  layout(h, d);
  InvalidateRect(h, nullptr, TRUE);
  return true;
}

// Joins the two halves: format, sub-item and image from the list's record, width, title and order
// from the header.
bool getColumn(HWND h, ListView* d, int col, LVCOLUMNA* c) {
  if (!c || col < 0 || col >= static_cast<int>(d->columns.size())) return false;
  const Column& column = d->columns[static_cast<size_t>(col)];
  HDITEMA hi{};
  hi.mask = HDI_WIDTH | HDI_ORDER;
  std::string text(static_cast<size_t>(kMaxText), '\0');
  if (c->mask & LVCF_TEXT) {
    hi.mask |= HDI_TEXT;
    hi.pszText = &text[0];
    hi.cchTextMax = kMaxText;
  }
  SendMessageA(d->header, HDM_GETITEMA, static_cast<WPARAM>(col), reinterpret_cast<LPARAM>(&hi));
  if (c->mask & LVCF_FMT) c->fmt = column.fmt;
  if (c->mask & LVCF_WIDTH) c->cx = hi.cxy;
  if (c->mask & LVCF_TEXT) copyOut(text.c_str(), c->pszText, c->cchTextMax);
  if (c->mask & LVCF_SUBITEM) c->iSubItem = column.subItem;
  if (c->mask & LVCF_IMAGE) c->iImage = column.image;
  if (c->mask & LVCF_ORDER) c->iOrder = hi.iOrder;
  (void)h;
  return true;
}

int textWidth(const ListView* d, const std::string& s) {
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, w32::ui::fontOrDefault(d->font));
  SIZE sz{};
  GetTextExtentPoint32A(dc, s.c_str(), static_cast<int>(s.size()), &sz);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return sz.cx;
}

bool setColumnWidth(HWND h, ListView* d, int col, int cx) {
  if (col < 0 || col >= static_cast<int>(d->columns.size())) return false;
  // The automatic widths measure the text of every item, and for callback or owner-data items this
  // asks the parent each time. Both margins are added at the end, as paintRow leaves them free.
  if (cx == LVSCW_AUTOSIZE || cx == LVSCW_AUTOSIZE_USEHEADER) {
    int sub = d->columns[static_cast<size_t>(col)].subItem, widest = 0;
    for (int i = 0; i < count(h, d); i++) {
      int w = textWidth(d, shown(h, d, i, sub, LVIF_TEXT).text);
      if (!(d = alive(h))) return false;
      if (sub == 0) {
        Parts p = partsOf(h, d, i, itemIndent(h, d, i));
        w += p.label.left - columnSpan(h, d, 0).first;
      }
      widest = std::max(widest, w);
    }
    widest += 2 * kTextMargin;
    if (cx == LVSCW_AUTOSIZE_USEHEADER) {
      std::string title(static_cast<size_t>(kMaxText), '\0');
      HDITEMA hi{};
      hi.mask = HDI_TEXT;
      hi.pszText = &title[0];
      hi.cchTextMax = kMaxText;
      SendMessageA(d->header, HDM_GETITEMA, static_cast<WPARAM>(col), reinterpret_cast<LPARAM>(&hi));
      widest = std::max(widest, textWidth(d, title.c_str()) + 2 * kTextMargin + 6);
      // The last column on the screen takes what is left of the width.
      std::vector<int> order = displayOrder(h, d);
      if (!order.empty() && order.back() == col) {
        RECT cr;
        GetClientRect(h, &cr);
        // Adding xOrigin turns the column's left edge into its distance from the first column, so
        // the width fills a client area that is not scrolled: a client of 300 and a start at 180
        // give at least 120.
        widest = std::max(widest, static_cast<int>(cr.right) - (columnSpan(h, d, col).first + d->xOrigin));
      }
    }
    cx = widest;
  }
  HDITEMA hi{};
  hi.mask = HDI_WIDTH;
  hi.cxy = std::max(0, cx);
  // Only the header is told; its HDN_ITEMCHANGED comes back through headerNotify, which lays out
  // and repaints the list.
  return SendMessageA(d->header, HDM_SETITEMA, static_cast<WPARAM>(col), reinterpret_cast<LPARAM>(&hi)) != 0;
}

// ---- painting -----------------------------------------------------------------------------

struct Draw {
  HWND h;
  HDC dc;
  NMLVCUSTOMDRAW cd;
  UINT flags = 0;  // the reply to CDDS_PREPAINT
};

UINT customDraw(Draw& p, DWORD stage, const RECT& rc, int item, int sub, UINT state, LPARAM param) {
  p.cd.nmcd.dwDrawStage = stage;
  p.cd.nmcd.hdc = p.dc;
  p.cd.nmcd.rc = rc;
  p.cd.nmcd.dwItemSpec = static_cast<DWORD_PTR>(item);
  p.cd.nmcd.uItemState = state;
  p.cd.nmcd.lItemlParam = param;
  p.cd.iSubItem = sub;
  p.cd.dwItemType = 0;
  return static_cast<UINT>(w32::ui::notifyParent(p.h, NM_CUSTOMDRAW, &p.cd.nmcd.hdr));
}

void drawImage(HIMAGELIST il, int image, HDC dc, const RECT& r) {
  // A negative index draws nothing. This covers I_IMAGENONE, and state image 0, which becomes -1
  // when the caller takes 1 away.
  if (!il || image < 0) return;
  int cx = 0, cy = 0;
  ImageList_GetIconSize(il, &cx, &cy);
  ImageList_Draw(il, image, dc, r.left, r.top + (r.bottom - r.top - cy) / 2, ILD_TRANSPARENT);
}

void fill(HDC dc, const RECT& r, COLORREF c) {
  if (c == CLR_NONE || r.right <= r.left) return;
  HBRUSH b = CreateSolidBrush(c);
  FillRect(dc, &r, b);
  DeleteObject(b);
}

// Paints one item: asks the parent about the item, then for each column in display order asks
// about the cell, fills it, and draws images and text; grid lines and the focus rectangle come on
// top. After each question the list and index are checked, and the row is abandoned if they are
// gone.
void paintRow(Draw& p, ListView* d, int i) {
  HWND h = p.h;
  HDC dc = p.dc;
  Shown s0 = shown(h, d, i, 0, LVIF_TEXT | LVIF_IMAGE | LVIF_STATE | LVIF_PARAM | LVIF_INDENT);
  if (!(d = alive(h)) || !valid(h, d, i)) return;
  bool focused = GetFocus() == h;
  COLORREF bk = d->bk;
  COLORREF text = d->text, textBk = resolved(d->textBk, bk);
  UINT itemState = ((s0.state & LVIS_SELECTED) ? CDIS_SELECTED : 0) | ((s0.state & LVIS_FOCUSED) && focused ? CDIS_FOCUS : 0) |
                   (d->hot == i ? CDIS_HOT : 0);
  Parts parts = partsOf(h, d, i, s0.indent);
  UINT reply = 0;
  HFONT font = w32::ui::fontOrDefault(d->font);
  if (p.flags & CDRF_NOTIFYITEMDRAW) {
    p.cd.clrText = text;
    p.cd.clrTextBk = textBk;
    reply = customDraw(p, CDDS_ITEMPREPAINT, parts.bounds, i, 0, itemState, s0.param);
    if (!(d = alive(h)) || !valid(h, d, i)) return;
    text = p.cd.clrText;
    textBk = p.cd.clrTextBk;
    // The parent may change the state as well as the colours: one that clears CDIS_SELECTED gets
    // the row drawn as not selected.
    itemState = p.cd.nmcd.uItemState;
    // CDRF_NEWFONT says that the parent has selected a font into the DC. Otherwise the list's own
    // is put back, so a font chosen for an earlier row or cell does not carry over.
    if (!(reply & CDRF_NEWFONT)) SelectObject(dc, font);
    if (reply & CDRF_SKIPDEFAULT) return;
  }
  // Without the focus the selection is hidden unless LVS_SHOWSELALWAYS is set, and then it is
  // drawn in the button colours.
  bool showSelected = (itemState & CDIS_SELECTED) && (focused || (styleOf(h) & LVS_SHOWSELALWAYS));
  COLORREF selBk = GetSysColor(focused ? COLOR_HIGHLIGHT : COLOR_BTNFACE);
  COLORREF selText = GetSysColor(focused ? COLOR_HIGHLIGHTTEXT : COLOR_BTNTEXT);
  bool fullRow = (d->exStyle & LVS_EX_FULLROWSELECT) && report(h);
  for (int col : displayOrder(h, d)) {
    int sub = subItemOf(h, d, col);
    auto [left, right] = columnSpan(h, d, col);
    RECT cell = {left, parts.bounds.top, right, parts.bounds.bottom};
    if (right <= left) continue;
    COLORREF ct = text, cb = textBk;
    UINT subReply = 0;
    if (reply & CDRF_NOTIFYSUBITEMDRAW) {
      p.cd.clrText = text;
      p.cd.clrTextBk = textBk;
      subReply = customDraw(p, CDDS_ITEMPREPAINT | CDDS_SUBITEM, cell, i, sub, itemState, s0.param);
      if (!(d = alive(h)) || !valid(h, d, i)) return;
      ct = p.cd.clrText;
      cb = p.cd.clrTextBk;
      if (!(subReply & CDRF_NEWFONT)) SelectObject(dc, font);
      if (subReply & CDRF_SKIPDEFAULT) continue;
    }
    ct = resolved(ct, GetSysColor(COLOR_WINDOWTEXT));
    cb = cb == CLR_DEFAULT ? bk : cb;
    std::string t = sub == 0 ? s0.text : shown(h, d, i, sub, LVIF_TEXT).text;
    if (!(d = alive(h)) || !valid(h, d, i)) return;
    RECT textRect = cell;
    // Each cell is clipped to its own rectangle, and the saved state brings back the wider clip
    // for the next one.
    int saved = SaveDC(dc);
    IntersectClipRect(dc, cell.left, cell.top, cell.right, cell.bottom);
    bool highlighted = showSelected && (fullRow || sub == 0);
    if (sub == 0) {
      // The part under the images is filled separately, since without full-row selection the
      // highlight covers just the label.
      fill(dc, {cell.left, cell.top, parts.label.left, cell.bottom}, fullRow && highlighted ? selBk : cb);
      if (d->images[LVSIL_STATE]) drawImage(d->images[LVSIL_STATE], static_cast<int>((s0.state & LVIS_STATEIMAGEMASK) >> 12) - 1, dc, parts.state);
      drawImage(d->images[LVSIL_SMALL], s0.image, dc, parts.icon);
      textRect.left = parts.label.left;
    }
    fill(dc, textRect, highlighted ? selBk : cb);
    if (!t.empty()) {
      // The label starts closer to its edge because the icon's space is in front of it. A
      // sub-item's cell from 100 to 180 has its text between 106 and 174.
      RECT tr = {textRect.left + (sub == 0 ? kIconGap : kTextMargin), textRect.top, textRect.right - kTextMargin, textRect.bottom};
      static const UINT align[3] = {DT_LEFT, DT_RIGHT, DT_CENTER};
      // The justification bits are 0 left, 1 right and 2 centre, the order of align; the value 3
      // is taken as 2 so that it stays inside the table. The label is always at the left.
      int just = sub == 0 ? 0 : std::min(d->columns[static_cast<size_t>(col)].fmt & LVCFMT_JUSTIFYMASK, 2);
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, highlighted ? selText : ct);
      DrawTextA(dc, t.c_str(), -1, &tr, align[just] | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    }
    RestoreDC(dc, saved);
    if (subReply & CDRF_NOTIFYPOSTPAINT) {
      customDraw(p, CDDS_ITEMPOSTPAINT | CDDS_SUBITEM, cell, i, sub, itemState, s0.param);
      if (!(d = alive(h)) || !valid(h, d, i)) return;
    }
  }
  if (d->exStyle & LVS_EX_GRIDLINES) {
    HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNFACE));
    HGDIOBJ old = SelectObject(dc, pen);
    MoveToEx(dc, parts.bounds.left, parts.bounds.bottom - 1, nullptr);
    LineTo(dc, parts.bounds.right, parts.bounds.bottom - 1);
    for (int col : displayOrder(h, d)) {
      int x = columnSpan(h, d, col).second - 1;
      MoveToEx(dc, x, parts.bounds.top, nullptr);
      LineTo(dc, x, parts.bounds.bottom);
    }
    SelectObject(dc, old);
    DeleteObject(pen);
  }
  if ((itemState & CDIS_FOCUS) && focused) {
    RECT fr = fullRow ? parts.bounds : parts.label;
    DrawFocusRect(dc, &fr);
  }
  if (reply & CDRF_NOTIFYPOSTPAINT) customDraw(p, CDDS_ITEMPOSTPAINT, parts.bounds, i, 0, itemState, s0.param);
}

// Fills the ground, asks the parent about the whole paint, then paints the visible rows. Its reply
// is kept in p.flags and decides whether paintRow asks about each item and whether a last
// notification follows.
void paint(HWND h, ListView* d, HDC dc) {
  RECT cr;
  GetClientRect(h, &cr);
  int saved = SaveDC(dc);
  HFONT font = w32::ui::fontOrDefault(d->font);
  SelectObject(dc, font);
  Draw p{h, dc, {}, 0};
  p.cd.clrText = d->text;
  p.cd.clrTextBk = resolved(d->textBk, d->bk);
  fill(dc, listArea(h, d), d->bk == CLR_NONE ? GetSysColor(COLOR_WINDOW) : d->bk);
  p.flags = customDraw(p, CDDS_PREPAINT, cr, 0, 0, 0, 0);
  if (!(d = alive(h))) return;
  SelectObject(dc, font);
  if (!(p.flags & CDRF_SKIPDEFAULT)) {
    RECT a = listArea(h, d);
    // Rounds up so that a row cut off at the bottom is painted as well: an area of 100 with rows
    // of 16 gives 7, not 6. The last existing item limits it, and in an empty list last is -1 and
    // the loop does not run.
    int first = d->top, last = std::min(count(h, d) - 1, d->top + (static_cast<int>(a.bottom - a.top) + rowHeight(d) - 1) / rowHeight(d));
    if (ownerData(h) && first <= last) {
      NMLVCACHEHINT hint{};
      hint.iFrom = first;
      hint.iTo = last;
      w32::ui::notifyParent(h, LVN_ODCACHEHINT, &hint.hdr);
      if (!(d = alive(h))) return;
    }
    // Keeps the rows off the header's area.
    IntersectClipRect(dc, a.left, a.top, a.right, a.bottom);
    for (int i = first; i <= last; i++) {
      if (!(d = alive(h)) || !valid(h, d, i)) break;
      paintRow(p, d, i);
    }
    if ((d = alive(h)) && (p.flags & CDRF_NOTIFYPOSTPAINT)) customDraw(p, CDDS_POSTPAINT, cr, 0, 0, 0, 0);
  }
  RestoreDC(dc, saved);
}

// ---- mouse and keys -----------------------------------------------------------------------

UINT keyFlags() {
  return ((GetKeyState(VK_MENU) < 0) ? LVKF_ALT : 0) | ((GetKeyState(VK_CONTROL) < 0) ? LVKF_CONTROL : 0) |
         ((GetKeyState(VK_SHIFT) < 0) ? LVKF_SHIFT : 0);
}

// Tests the point twice: the plain test decides whether an item is hit under the ordinary rules,
// the other one supplies the column. A click on a sub-item without full-row selection is therefore
// reported with item -1 and sub-item 0.
NMITEMACTIVATE activateInfo(HWND h, ListView* d, POINT p, int* item) {
  LVHITTESTINFO hi{};
  hi.pt = p;
  hitTest(h, d, &hi, true);
  LVHITTESTINFO plain{};
  plain.pt = p;
  *item = hitTest(h, d, &plain, false);
  NMITEMACTIVATE nm{};
  nm.iItem = *item;
  nm.iSubItem = *item >= 0 ? hi.iSubItem : 0;
  nm.ptAction = p;
  nm.uKeyFlags = keyFlags();
  if (*item >= 0 && !ownerData(h)) nm.lParam = d->rows[static_cast<size_t>(*item)].param;
  return nm;
}

// Closes an open editor, takes the focus, works out what was hit, changes the selection, and
// leaves in d->press what buttonUp will tell. The hit is taken before the selection changes, so
// the click names the item that was under the mouse at the press.
void buttonDown(HWND h, ListView* d, POINT p, WPARAM keys, bool right, bool twice) {
  if (d->edit) endEdit(h, d, true);
  if (!(d = alive(h))) return;
  if (GetFocus() != h) SetFocus(h);
  if (!(d = alive(h))) return;
  int i;
  NMITEMACTIVATE info = activateInfo(h, d, p, &i);
  // Remembered before the selection changes: two-click activation needs an item that was selected
  // before this click.
  bool wasSelected = i >= 0 && selected(h, d, i);
  LVHITTESTINFO hi{};
  hi.pt = p;
  hitTest(h, d, &hi, false);
  bool onCheck = !right && i >= 0 && hasChecks(d) && (hi.flags & LVHT_ONITEMSTATEICON);
  if (onCheck) {
    toggleCheck(h, d, i);
  } else if (i < 0) {
    // A press on empty space clears the selection, unless Control or Shift shows that it is to be
    // kept.
    if (!(keys & (MK_CONTROL | MK_SHIFT))) deselectAll(h, d, -1);
  } else if (right) {
    // A right press on a selected item keeps the whole selection, so that a context menu can act
    // on all of it; on another item it selects that one alone.
    if (!wasSelected) moveTo(h, d, i, false, false, true);
    else setState(h, d, i, LVIS_FOCUSED, LVIS_FOCUSED);
  } else {
    moveTo(h, d, i, (keys & MK_SHIFT) != 0, (keys & MK_CONTROL) != 0, true);
  }
  if (!(d = alive(h))) return;
  d->press = Press{};
  d->press.right = right;
  d->press.info = info;
  if (twice) {
    if (!right) {
      w32::ui::notifyParent(h, NM_DBLCLK, &info.hdr);
      if (i >= 0 && !onCheck && (d = alive(h))) {
        NMITEMACTIVATE act = info;
        w32::ui::notifyParent(h, LVN_ITEMACTIVATE, &act.hdr);
      }
    } else {
      w32::ui::notifyParent(h, NM_RDBLCLK, &info.hdr);
    }
    return;
  }
  bool one = (d->exStyle & LVS_EX_ONECLICKACTIVATE) != 0, two = (d->exStyle & LVS_EX_TWOCLICKACTIVATE) != 0;
  d->press.active = true;
  // One-click activation takes any plain left click on an item, two-click activation one on an
  // item already selected. A click on a check box or with Control or Shift does not activate.
  d->press.activate = !right && !onCheck && i >= 0 && !(keys & (MK_CONTROL | MK_SHIFT)) && (one || (two && wasSelected));
  SetCapture(h);
}

// The button comes up: the click is told (NM_CLICK, NM_RCLICK) and, as the styles ask, the
// item is activated.  NM_RCLICK answered with zero goes on as WM_CONTEXTMENU.
bool buttonUp(HWND h, ListView* d, bool right) {
  if (!d->press.active || d->press.right != right) return false;
  // The press is copied and cleared first: ReleaseCapture sends WM_CAPTURECHANGED, which clears
  // d->press, and the parent may destroy the list during the notifications.
  Press press = d->press;
  d->press = Press{};
  if (GetCapture() == h) ReleaseCapture();
  NMITEMACTIVATE info = press.info;
  LRESULT r = w32::ui::notifyParent(h, right ? NM_RCLICK : NM_CLICK, &info.hdr);
  if (press.activate && alive(h)) {
    NMITEMACTIVATE act = press.info;
    w32::ui::notifyParent(h, LVN_ITEMACTIVATE, &act.hdr);
  }
  // True tells WM_RBUTTONUP to call the default procedure, which makes the WM_COME of a right
  // click into WM_CONTEXTMENU.
  return right && r == 0;
}

// The parent hears of the key first, then the key becomes a target index that is clamped and
// handed to moveTo. With no focused item the arrow and page keys go to item 0.
void keyDown(HWND h, ListView* d, UINT vk) {
  NMLVKEYDOWN kd{};
  kd.wVKey = static_cast<WORD>(vk);
  w32::ui::notifyParent(h, LVN_KEYDOWN, &kd.hdr);
  if (!(d = alive(h))) return;
  int n = count(h, d);
  bool shift = GetKeyState(VK_SHIFT) < 0, control = GetKeyState(VK_CONTROL) < 0;
  int cur = d->focus, page = perPage(h, d), to = -2;
  switch (vk) {
    case VK_UP: to = cur < 0 ? 0 : cur - 1; break;
    case VK_DOWN: to = cur < 0 ? 0 : cur + 1; break;
    case VK_HOME: to = 0; break;
    case VK_END: to = n - 1; break;
    // The first press goes to the top of the page, the next one a page further, with one row kept
    // in common: with top 20 and a page of 10, 25 goes to 20 and 20 to 11.
    case VK_PRIOR: to = cur < 0 ? 0 : cur > d->top ? d->top : cur - (page - 1); break;
    case VK_NEXT: {
      int last = d->top + page - 1;
      // The same downwards: with top 20 and a page of 10, 25 goes to 29 and 29 to 38, and
      // ensureVisible then makes 29 the first row.
      to = cur < 0 ? 0 : cur < last ? last : cur + (page - 1);
      break;
    }
    case VK_SPACE:
      if (hasChecks(d)) toggleChecks(h, d);
      else if (valid(h, d, cur)) moveTo(h, d, cur, false, control, true);
      return;
    case VK_RETURN:
      w32::ui::notifyParent(h, NM_RETURN);
      if ((d = alive(h)) && valid(h, d, d->focus) && selected(h, d, d->focus)) {
        NMITEMACTIVATE act{};
        act.iItem = d->focus;
        act.uKeyFlags = keyFlags();
        if (!ownerData(h)) act.lParam = d->rows[static_cast<size_t>(d->focus)].param;
        w32::ui::notifyParent(h, LVN_ITEMACTIVATE, &act.hdr);
      }
      return;
    case VK_F2:
      if ((styleOf(h) & LVS_EDITLABELS) && valid(h, d, cur)) editLabel(h, d, cur);
      return;
    default: return;
  }
  if (n == 0) return;
  to = std::clamp(to, 0, n - 1);
  if (!(d = alive(h))) return;
  moveTo(h, d, to, shift, control, false);
  if ((d = alive(h))) ensureVisible(h, d, to, false);
}

// The header's notifications go on to the list's parent, whose answer is the header's; a click
// on a title is LVN_COLUMNCLICK, and the columns' widths and order repaint the rows.
LRESULT headerNotify(HWND h, ListView* d, WPARAM wp, NMHDR* nm) {
  HWND parent = GetParent(h);
  // The parent answers before the list acts, so it can refuse the automatic width of a
  // double-clicked divider with a non-zero reply.
  LRESULT r = parent ? SendMessageA(parent, WM_NOTIFY, wp, reinterpret_cast<LPARAM>(nm)) : 0;
  if (!(d = alive(h))) return r;
  auto* hn = reinterpret_cast<NMHEADERA*>(nm);
  switch (nm->code) {
    case HDN_ITEMCHANGEDA:
    case HDN_TRACKA:
    case HDN_ENDTRACKA:
      layout(h, d);
      InvalidateRect(h, nullptr, TRUE);
      break;
    case HDN_ITEMCLICKA:
      if (!(styleOf(h) & LVS_NOSORTHEADER)) notifyList(h, LVN_COLUMNCLICK, -1, hn->iItem, 0, 0, 0, 0);
      break;
    case HDN_BEGINDRAG:
      // TRUE refuses the drag, whatever the parent said, while the list does not allow columns to
      // be moved.
      if (!(d->exStyle & LVS_EX_HEADERDRAGDROP)) return TRUE;
      break;
    case HDN_ENDDRAG:
      InvalidateRect(h, nullptr, TRUE);
      break;
    case HDN_DIVIDERDBLCLICKA:
      if (!r) setColumnWidth(h, d, hn->iItem, LVSCW_AUTOSIZE);
      break;
    default: break;
  }
  return r;
}

void destroyImages(HWND h, ListView* d) {
  bool shared = (styleOf(h) & LVS_SHAREIMAGELISTS) != 0;
  for (int k = 0; k < 3; k++) {
    bool own = k == LVSIL_STATE && d->ownStateImages;
    // The list's own check box images are always destroyed; lists the application gave are
    // destroyed too unless LVS_SHAREIMAGELISTS leaves them to their owner.
    if (d->images[k] && (own || !shared)) ImageList_Destroy(d->images[k]);
    d->images[k] = nullptr;
  }
  d->ownStateImages = false;
}

LRESULT CALLBACK listViewProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  // Without a record there is nothing to work on, and the message gets the default handling.
  ListView* d = w32::ui::controlData<ListView>(h, msg);
  if (!d) return DefWindowProcA(h, msg, wp, lp);
  POINT p = {GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
  switch (msg) {
    case WM_CREATE: {
      d->bk = GetSysColor(COLOR_WINDOW);
      d->text = GetSysColor(COLOR_WINDOWTEXT);
      DWORD st = styleOf(h);
      DWORD hs = WS_CHILD | HDS_HORZ | ((st & LVS_NOSORTHEADER) ? 0 : HDS_BUTTONS);
      d->header = CreateWindowExA(0, WC_HEADERA, "", hs, 0, 0, 0, 0, h, nullptr, nullptr, nullptr);
      // Much of the code sends messages to the header without asking whether it is there, so
      // without one the window is not created.
      if (!d->header) return -1;
      layout(h, d);
      return 0;
    }
    case WM_DESTROY:
      // The order matters: the editor closes while its item still exists, the items go with their
      // notifications while the record is whole, and the images go last.
      destroyTips(d);
      endEdit(h, d, false);
      if ((d = alive(h))) deleteAll(h, d, false);
      if ((d = alive(h))) destroyImages(h, d);
      return 0;
    case WM_SETFONT:
      d->font = reinterpret_cast<HFONT>(wp);
      d->rowHeight = 0;
      SendMessageA(d->header, WM_SETFONT, wp, lp);
      layout(h, d);
      if (LOWORD(lp)) InvalidateRect(h, nullptr, TRUE);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(d->font);
    case WM_SETREDRAW:
      // Many rows inserted while drawing is off are laid out once, when it is allowed again.
      d->frozen = wp == 0;
      DefWindowProcA(h, msg, wp, lp);
      if (!d->frozen && (d = alive(h))) {
        layout(h, d);
        InvalidateRect(h, nullptr, TRUE);
      }
      return 0;
    case WM_SIZE:
      layout(h, d);
      InvalidateRect(h, nullptr, TRUE);
      return 0;
    case WM_STYLECHANGED:
      if (wp == static_cast<WPARAM>(GWL_STYLE)) {
        DWORD hs = static_cast<DWORD>(GetWindowLongA(d->header, GWL_STYLE));
        hs = (styleOf(h) & LVS_NOSORTHEADER) ? (hs & ~static_cast<DWORD>(HDS_BUTTONS)) : (hs | HDS_BUTTONS);
        SetWindowLongA(d->header, GWL_STYLE, static_cast<LONG>(hs));
        layout(h, d);
        InvalidateRect(h, nullptr, TRUE);
      }
      return 0;
    // Claims the background as erased; paint fills it itself, which avoids a flash between the
    // two.
    case WM_ERASEBKGND: return 1;
    case WM_PRINTCLIENT:
    case WM_PAINT: return w32::ui::paintMessage(h, wp, [&](HDC dc) { paint(h, d, dc); });
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      InvalidateRect(h, nullptr, TRUE);
      w32::ui::notifyParent(h, msg == WM_SETFOCUS ? NM_SETFOCUS : NM_KILLFOCUS);
      return 0;
    case WM_LBUTTONDOWN: buttonDown(h, d, p, wp, false, false); return 0;
    case WM_LBUTTONDBLCLK: buttonDown(h, d, p, wp, false, true); return 0;
    case WM_RBUTTONDOWN: buttonDown(h, d, p, wp, true, false); return 0;
    case WM_RBUTTONDBLCLK: buttonDown(h, d, p, wp, true, true); return 0;
    case WM_LBUTTONUP: buttonUp(h, d, false); return 0;
    case WM_RBUTTONUP:
      if (buttonUp(h, d, true)) return DefWindowProcA(h, msg, wp, lp);
      return 0;
    case WM_CAPTURECHANGED:
      // The capture went to another window, so the release will not come here and the press is
      // forgotten without a click.
      if (reinterpret_cast<HWND>(lp) != h) d->press = Press{};
      return 0;
    case WM_KEYDOWN: keyDown(h, d, static_cast<UINT>(wp)); return 0;
    case WM_CHAR: return 0;
    case WM_VSCROLL: scrollMessage(h, d, true, wp); return 0;
    case WM_HSCROLL: scrollMessage(h, d, false, wp); return 0;
    case WM_MOUSEWHEEL: {
      int delta = static_cast<short>(HIWORD(wp));
      // A positive delta is a turn away from the user and scrolls up, three rows for each notch: a
      // delta of -240 moves the list 6 rows down.
      setTop(h, d, d->top - delta / WHEEL_DELTA * 3);
      return 0;
    }
    case WM_NOTIFY: {
      auto* nm = reinterpret_cast<NMHDR*>(lp);
      if (nm && nm->hwndFrom == d->header) return headerNotify(h, d, wp, nm);
      if (nm && d->tips && nm->hwndFrom == d->tips) {
        if (nm->code == TTN_GETDISPINFOA) return tipText(h, d, reinterpret_cast<NMTTDISPINFOA*>(lp));
        return GetParent(h) ? SendMessageA(GetParent(h), WM_NOTIFY, wp, lp) : 0;
      }
      return 0;
    }
    case WM_MOUSEMOVE:
      if (d->tips) {
        trackTip(h, d, p);
        // The tool has been moved to the item under the mouse by now, so the tooltip sees this
        // movement over the right one.
        if ((d = alive(h))) w32::ui::relayToTooltip(d->tips, h, msg, wp, lp);
      }
      return 0;
    // An owner-drawn title in the header sends this to its parent, which is the list; the
    // application that draws it is one level up.
    case WM_DRAWITEM: {
      HWND parent = GetParent(h);
      return parent ? SendMessageA(parent, WM_DRAWITEM, wp, lp) : FALSE;
    }

    case LVM_GETBKCOLOR: return static_cast<LRESULT>(d->bk);
    case LVM_SETBKCOLOR:
      d->bk = static_cast<COLORREF>(lp);
      InvalidateRect(h, nullptr, TRUE);
      return TRUE;
    case LVM_GETTEXTCOLOR: return static_cast<LRESULT>(d->text);
    case LVM_SETTEXTCOLOR:
      d->text = static_cast<COLORREF>(lp);
      InvalidateRect(h, nullptr, TRUE);
      return TRUE;
    case LVM_GETTEXTBKCOLOR: return static_cast<LRESULT>(d->textBk);
    case LVM_SETTEXTBKCOLOR:
      d->textBk = static_cast<COLORREF>(lp);
      InvalidateRect(h, nullptr, TRUE);
      return TRUE;
    case LVM_GETIMAGELIST: return wp <= LVSIL_STATE ? reinterpret_cast<LRESULT>(d->images[wp]) : 0;
    case LVM_SETIMAGELIST: {
      if (wp > LVSIL_STATE) return 0;
      HIMAGELIST old = d->images[wp];
      bool wasOwn = wp == LVSIL_STATE && d->ownStateImages;
      setImageList(d, static_cast<int>(wp), reinterpret_cast<HIMAGELIST>(lp), false);
      layout(h, d);
      InvalidateRect(h, nullptr, TRUE);
      // The check box images made here have just been destroyed by setImageList, so their handle
      // is not given back to the caller.
      return wasOwn ? 0 : reinterpret_cast<LRESULT>(old);
    }
    case LVM_GETITEMCOUNT: return count(h, d);
    case LVM_SETITEMCOUNT: {
      if (!ownerData(h)) return TRUE;  // a hint of how many will come
      int n = static_cast<int>(wp);
      if (n < 0 || n > kMaxOwnerData) return FALSE;
      endEdit(h, d, false);
      if (!(d = alive(h))) return FALSE;
      d->ownerCount = n;
      // The states of items that no longer exist are dropped: going from 100 items to 40 keeps
      // those up to 39. Otherwise they would come back if the list grew again.
      d->ownerStates.erase(d->ownerStates.lower_bound(n), d->ownerStates.end());
      for (int* k : {&d->focus, &d->mark, &d->hot})
        if (*k >= n) *k = -1;
      if (!(lp & LVSICF_NOSCROLL)) d->top = std::min(d->top, std::max(0, n - 1));
      layout(h, d);
      InvalidateRect(h, nullptr, TRUE);
      return TRUE;
    }
    case LVM_GETITEMA: return getItem(h, d, reinterpret_cast<LVITEMA*>(lp));
    case LVM_SETITEMA: return setItem(h, d, reinterpret_cast<const LVITEMA*>(lp));
    case LVM_INSERTITEMA: return insertItem(h, d, reinterpret_cast<const LVITEMA*>(lp));
    case LVM_DELETEITEM: return deleteItem(h, d, static_cast<int>(wp));
    case LVM_DELETEALLITEMS: return deleteAll(h, d, true);
    case LVM_GETCALLBACKMASK: return static_cast<LRESULT>(d->callbackMask);
    case LVM_SETCALLBACKMASK:
      d->callbackMask = static_cast<UINT>(wp);
      InvalidateRect(h, nullptr, TRUE);
      return TRUE;
    case LVM_GETNEXTITEM: return nextItem(h, d, static_cast<int>(wp), LOWORD(lp));
    case LVM_FINDITEMA: return findItem(h, d, static_cast<int>(wp), reinterpret_cast<const LVFINDINFOA*>(lp));
    case LVM_GETITEMRECT: {
      auto* r = reinterpret_cast<RECT*>(lp);
      // The wanted part comes in left and is passed on as a value before the rectangle is
      // overwritten. LVM_GETSUBITEMRECT below works the same way, with the sub-item in top.
      return r && itemRect(h, d, static_cast<int>(wp), r->left, r);
    }
    case LVM_GETSUBITEMRECT: {
      auto* r = reinterpret_cast<RECT*>(lp);
      return r && subItemRect(h, d, static_cast<int>(wp), r->top, r->left, r);
    }
    case LVM_GETSTRINGWIDTHA: return lp ? textWidth(d, boundedText(reinterpret_cast<const char*>(lp), INT_MAX)) : 0;
    case LVM_HITTEST:
    case LVM_SUBITEMHITTEST: {
      auto* hi = reinterpret_cast<LVHITTESTINFO*>(lp);
      return hi ? hitTest(h, d, hi, msg == LVM_SUBITEMHITTEST) : -1;
    }
    case LVM_ENSUREVISIBLE: return ensureVisible(h, d, static_cast<int>(wp), LOWORD(lp) != 0);
    case LVM_SCROLL: {
      int dy = static_cast<int>(lp), rh = rowHeight(d);
      int rows = dy / rh;
      // The distance is in pixels but the list moves by whole rows. With rows of 16, 40 gives 2
      // and 5 still gives 1, so a small request is not lost.
      if (rows == 0 && dy != 0) rows = dy > 0 ? 1 : -1;
      if (rows) setTop(h, d, d->top + rows);
      if (wp) setXOrigin(h, d, d->xOrigin + static_cast<int>(wp));
      return TRUE;
    }
    case LVM_REDRAWITEMS:
      for (int i = std::max(0, static_cast<int>(wp)); i <= static_cast<int>(lp) && i < count(h, d); i++) invalidateRow(h, d, i);
      return TRUE;
    case LVM_UPDATE:
      if (valid(h, d, static_cast<int>(wp))) invalidateRow(h, d, static_cast<int>(wp));
      return TRUE;
    case LVM_EDITLABELA: return reinterpret_cast<LRESULT>(editLabel(h, d, static_cast<int>(wp)));
    case LVM_GETEDITCONTROL: return reinterpret_cast<LRESULT>(d->edit);
    case LVM_GETCOLUMNA: return getColumn(h, d, static_cast<int>(wp), reinterpret_cast<LVCOLUMNA*>(lp));
    case LVM_SETCOLUMNA: return setColumn(h, d, static_cast<int>(wp), reinterpret_cast<const LVCOLUMNA*>(lp));
    case LVM_INSERTCOLUMNA: return insertColumn(h, d, static_cast<int>(wp), reinterpret_cast<const LVCOLUMNA*>(lp));
    case LVM_DELETECOLUMN: {
      int col = static_cast<int>(wp);
      if (col < 0 || col >= static_cast<int>(d->columns.size())) return FALSE;
      // The header's item goes first; its notifications may run the parent's code, so the list and
      // the index are checked again before the record is erased.
      SendMessageA(d->header, HDM_DELETEITEM, wp, 0);
      if (!(d = alive(h)) || col >= static_cast<int>(d->columns.size())) return FALSE;
      d->columns.erase(d->columns.begin() + col);
      layout(h, d);
      InvalidateRect(h, nullptr, TRUE);
      return TRUE;
    }
    case LVM_GETCOLUMNWIDTH: {
      int col = static_cast<int>(wp);
      if (report(h) && (col < 0 || col >= static_cast<int>(d->columns.size()))) return 0;
      return columnWidth(h, d, col);
    }
    // The width is read as a signed 16-bit number, so that LVSCW_AUTOSIZE (-1) and
    // LVSCW_AUTOSIZE_USEHEADER (-2) arrive as such.
    case LVM_SETCOLUMNWIDTH: return setColumnWidth(h, d, static_cast<int>(wp), static_cast<short>(LOWORD(lp)));
    case LVM_GETHEADER: return reinterpret_cast<LRESULT>(d->header);
    case LVM_GETTOPINDEX: return d->top;
    case LVM_GETCOUNTPERPAGE: return perPage(h, d);
    case LVM_APPROXIMATEVIEWRECT: {
      // The size the items need (wParam of them, -1: as many as there are): in report view the
      // columns side by side and the header over the rows; otherwise one column of rows.
      int n = static_cast<int>(wp) < 0 ? count(h, d) : static_cast<int>(wp);
      int width = 0;
      for (int c = 0; c < columnCount(h, d); c++) width += columnWidth(h, d, c);
      // The width is in the low word and the height in the high one: a header of 20 and 10 rows of
      // 16 give a height of 180.
      return MAKELONG(width, headerHeight(h, d) + n * rowHeight(d));
    }
    case LVM_SETITEMSTATE: {
      auto* it = reinterpret_cast<const LVITEMA*>(lp);
      if (!it) return FALSE;
      int i = static_cast<int>(wp);
      if (i != -1) return valid(h, d, i) && setState(h, d, i, it->state, it->stateMask);
      UINT state = it->state, mask = it->stateMask;
      // Clearing the selection of a whole owner-data list visits just the selected items, not a
      // possible hundred million.
      if (ownerData(h) && !(mask & ~static_cast<UINT>(LVIS_SELECTED)) && !(state & LVIS_SELECTED)) {
        deselectAll(h, d, -1);
        return TRUE;
      }
      // The focus bit is left out, since one item at most can have the focus. The list and its
      // length are looked at again in each step because setState notifies the parent.
      for (int k = 0; (d = alive(h)) && k < count(h, d); k++) setState(h, d, k, state, mask & ~static_cast<UINT>(LVIS_FOCUSED));
      return TRUE;
    }
    case LVM_GETITEMSTATE: {
      int i = static_cast<int>(wp);
      if (!valid(h, d, i)) return 0;
      return static_cast<LRESULT>(shown(h, d, i, 0, LVIF_STATE).state & static_cast<UINT>(lp));
    }
    case LVM_GETITEMTEXTA: {
      auto* it = reinterpret_cast<LVITEMA*>(lp);
      int i = static_cast<int>(wp);
      if (!it || !valid(h, d, i) || it->iSubItem < 0) return 0;
      std::string t = shown(h, d, i, it->iSubItem, LVIF_TEXT).text;
      if (!it->pszText || it->cchTextMax <= 0) return 0;
      copyOut(t, it->pszText, it->cchTextMax);
      // The length of what was copied, so a text cut to fit gives the shorter length.
      return static_cast<LRESULT>(std::strlen(it->pszText));
    }
    case LVM_SETITEMTEXTA: {
      auto* it = reinterpret_cast<const LVITEMA*>(lp);
      int i = static_cast<int>(wp);
      if (!it || !valid(h, d, i) || ownerData(h) || it->iSubItem < 0) return FALSE;
      setText(d->rows[static_cast<size_t>(i)], it->iSubItem, it->pszText);
      invalidateRow(h, d, i);
      return TRUE;
    }
    case LVM_SORTITEMS:
    case LVM_SORTITEMSEX:
      return sortItems(h, d, reinterpret_cast<PFNLVCOMPARE>(lp), static_cast<LPARAM>(wp), msg == LVM_SORTITEMSEX);
    case LVM_GETSELECTEDCOUNT: return selectedCount(h, d);
    case LVM_SETEXTENDEDLISTVIEWSTYLE: return static_cast<LRESULT>(setExStyle(h, d, static_cast<DWORD>(wp), static_cast<DWORD>(lp)));
    case LVM_GETEXTENDEDLISTVIEWSTYLE: return static_cast<LRESULT>(d->exStyle);
    case LVM_SETCOLUMNORDERARRAY: {
      LRESULT ok = SendMessageA(d->header, HDM_SETORDERARRAY, wp, lp);
      if ((d = alive(h))) InvalidateRect(h, nullptr, TRUE);
      return ok;
    }
    case LVM_GETCOLUMNORDERARRAY: return SendMessageA(d->header, HDM_GETORDERARRAY, wp, lp);
    case LVM_SETHOTITEM: {
      int old = d->hot;
      d->hot = valid(h, d, static_cast<int>(wp)) ? static_cast<int>(wp) : -1;
      InvalidateRect(h, nullptr, TRUE);
      return old;
    }
    case LVM_GETHOTITEM: return d->hot;
    case LVM_GETTOOLTIPS: return reinterpret_cast<LRESULT>(d->tips);
    case LVM_GETSELECTIONMARK: return d->mark;
    case LVM_SETSELECTIONMARK: {
      int old = d->mark;
      // An index out of range clears the mark, and the next Shift click then selects as a plain
      // one does.
      d->mark = valid(h, d, static_cast<int>(lp)) ? static_cast<int>(lp) : -1;
      return old;
    }
    case LVM_SETHOVERTIME: {
      DWORD old = d->hoverTime;
      d->hoverTime = static_cast<DWORD>(lp);
      return static_cast<LRESULT>(old);
    }
    case LVM_GETHOVERTIME: return static_cast<LRESULT>(d->hoverTime);
    case LVM_SETUNICODEFORMAT:
    case LVM_GETUNICODEFORMAT: return FALSE;
    default: return DefWindowProcA(h, msg, wp, lp);
  }
}

}  // namespace

namespace w32::ui {

void registerListViewClass() {
  registerControlClass(WC_LISTVIEWA, listViewProc, 0);
}

}  // namespace w32::ui
