// The rebar ("ReBarWindow32"): a strip of bands laid out in rows across its width.  Each band
// holds a child window (usually a toolbar) behind a header of a gripper, an image and a text.  A
// band starts a new row when it has RBBS_BREAK or when it does not fit at its minimum width
// beside the bands before it; within a row each band gets the width it asked for (never less
// than its minimum), the last band of a row takes what is left, and a row too narrow takes
// width from its bands right to left down to their minimums.  Without RBS_VARHEIGHT every row
// is as high as the highest band.  A band whose child is cut below its ideal width shows a
// chevron (RBBS_USECHEVRON) that tells the parent RBN_CHEVRONPUSHED.  Dragging a gripper moves
// a band along its row or to another row (above the first or below the last: a row of its own).
//
// The bar takes its parent's width at its top (bottom with CCS_BOTTOM) when the parent passes
// it its WM_SIZE, and its height follows its rows; each change of height tells the parent
// RBN_HEIGHTCHANGE.  Notifications go to the notify parent (RB_SETPARENT, first the parent);
// WM_NOTIFY and WM_COMMAND from the bands' children are passed on to it.
#include <windows.h>
#include <commctrl.h>

#include "controls.h"
#include "notify.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr int kGripper = 8;     // the gripper's part of a header
constexpr int kHeaderPad = 2;   // after the header, before the child
constexpr int kPostChild = 2;   // after the child
constexpr int kChevron = 14;    // the chevron's width
constexpr int kBandGap = 2;     // between two bands of a row (an etched line with RBS_BANDBORDERS)
constexpr int kRowGap = 2;      // between two rows with RBS_BANDBORDERS
constexpr int kVPad = 1;        // above and below a band's child
constexpr int kChildEdge = 2;   // RBBS_CHILDEDGE: above and below the child
constexpr int kDivider = 2;     // the line along the top without CCS_NODIVIDER
constexpr UINT kFullInfoSize = sizeof(REBARBANDINFOA);
constexpr UINT kChevronPressed = 0x0008;  // uChevronState while the parent handles the push

struct Band {
  UINT fStyle = 0;
  COLORREF clrFore = CLR_DEFAULT, clrBack = CLR_DEFAULT;
  std::string text;
  int iImage = -1;
  HWND child = nullptr;
  UINT cxMinChild = 0, cyMinChild = 0, cx = 0;
  HBITMAP hbmBack = nullptr;
  UINT wID = 0;
  UINT cyChild = 0, cyMaxChild = 0, cyIntegral = 0, cxIdeal = 0;
  LPARAM lParam = 0;
  UINT cxHeader = 0;
  bool headerSet = false;  // cxHeader was given (RBBIM_HEADERSIZE)
  UINT uChevronState = 0;
  // The layout's results, in client coordinates.
  RECT rc{};
  RECT chevron{};  // empty when none is shown
  int row = -1;    // -1: hidden
};

struct Drag {
  int band = -1;   // the band being dragged, -1 when none
  int grab = 0;    // the mouse's distance from the band's left edge
  bool moved = false;
};

struct Rebar {
  std::vector<Band> bands;
  HWND notify = nullptr;
  HIMAGELIST images = nullptr;
  HFONT font = nullptr;
  COLORREF bk = CLR_DEFAULT, text = CLR_DEFAULT;
  int height = 0;          // the bar's height from the last layout
  int rows = 0;
  std::vector<int> rowTop, rowHeight;
  bool placing = false, laying = false;
  Drag drag;
};

DWORD styleOf(HWND h) { return static_cast<DWORD>(GetWindowLongA(h, GWL_STYLE)); }
bool valid(const Rebar* r, int i) { return i >= 0 && i < static_cast<int>(r->bands.size()); }
bool shown(const Band& b) { return !(b.fStyle & RBBS_HIDDEN); }

LRESULT notify(HWND h, Rebar* r, UINT code, NMHDR* nm) {
  nm->hwndFrom = h;
  nm->idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(h));
  nm->code = code;
  HWND to = r->notify && IsWindow(r->notify) ? r->notify : GetParent(h);
  return to ? SendMessageA(to, WM_NOTIFY, nm->idFrom, reinterpret_cast<LPARAM>(nm)) : 0;
}

// RBN_BEGINDRAG and the like: the band's index, id, style and value.
LRESULT notifyBand(HWND h, Rebar* r, UINT code, int i) {
  NMREBAR nm{};
  if (valid(r, i)) {
    const Band& b = r->bands[static_cast<size_t>(i)];
    nm.dwMask = RBNM_ID | RBNM_STYLE | RBNM_LPARAM;
    nm.uBand = static_cast<UINT>(i);
    nm.fStyle = b.fStyle;
    nm.wID = b.wID;
    nm.lParam = b.lParam;
  } else {
    nm.uBand = static_cast<UINT>(-1);
  }
  return notify(h, r, code, &nm.hdr);
}

int visibleCount(const Rebar* r) {
  return static_cast<int>(std::count_if(r->bands.begin(), r->bands.end(), shown));
}

bool hasGripper(const Rebar* r, const Band& b) {
  if (b.fStyle & RBBS_GRIPPERALWAYS) return true;
  if (b.fStyle & (RBBS_NOGRIPPER | RBBS_FIXEDSIZE)) return false;
  return visibleCount(r) > 1;
}

int textWidth(const Rebar* r, const std::string& s) {
  if (s.empty()) return 0;
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, w32::ui::fontOrDefault(r->font));
  SIZE sz{};
  GetTextExtentPoint32A(dc, s.c_str(), static_cast<int>(s.size()), &sz);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return sz.cx;
}

SIZE imageSize(const Rebar* r) {
  int cx = 0, cy = 0;
  if (r->images) ImageList_GetIconSize(r->images, &cx, &cy);
  return {cx, cy};
}

bool showsImage(const Rebar* r, const Band& b) { return r->images && b.iImage >= 0; }
bool showsText(const Band& b) { return !b.text.empty() && !(b.fStyle & RBBS_HIDETITLE); }

// The width before the child: gripper, image and text (or the width the owner gave).
int headerWidth(const Rebar* r, const Band& b) {
  if (b.headerSet) return static_cast<int>(b.cxHeader);
  int w = hasGripper(r, b) ? kGripper : 0;
  if (showsImage(r, b)) w += imageSize(r).cx + 3;
  if (showsText(b)) w += textWidth(r, b.text) + 4;
  return w + kHeaderPad;
}

bool mayShowChevron(const Band& b) { return (b.fStyle & RBBS_USECHEVRON) && b.cxIdeal > b.cxMinChild; }
// The header, the child at its minimum width (and the chevron it may need), the space after it.
int minWidth(const Rebar* r, const Band& b) {
  return headerWidth(r, b) + static_cast<int>(b.cxMinChild) + (mayShowChevron(b) ? kChevron : 0) + kPostChild;
}
int askedWidth(const Rebar* r, const Band& b) { return std::max(static_cast<int>(b.cx), minWidth(r, b)); }
int idealWidth(const Rebar* r, const Band& b) { return headerWidth(r, b) + static_cast<int>(b.cxIdeal) + kPostChild; }

int childHeight(const Band& b) {
  int cy = static_cast<int>(b.cyMinChild);
  if (b.fStyle & RBBS_VARIABLEHEIGHT) cy = std::max(cy, static_cast<int>(b.cyChild));
  return cy;
}

int bandHeight(const Rebar* r, const Band& b) {
  int cy = childHeight(b);
  if (showsImage(r, b)) cy = std::max<int>(cy, imageSize(r).cy);
  if (showsText(b)) cy = std::max(cy, w32::ui::fontHeight(r->font));
  if (b.fStyle & RBBS_CHILDEDGE) cy += 2 * kChildEdge;
  return cy + 2 * kVPad;
}

int clientWidth(HWND h) {
  RECT cr;
  GetClientRect(h, &cr);
  return cr.right - cr.left;
}

int topOfBands(HWND h) { return (styleOf(h) & CCS_NODIVIDER) ? 0 : kDivider; }
int rowGap(HWND h) { return (styleOf(h) & RBS_BANDBORDERS) ? kRowGap : 0; }

// Which bands make each row: visible bands in order, a new row at RBBS_BREAK or where a band's
// minimum width does not fit any more.
std::vector<std::vector<int>> rowsOf(const Rebar* r, int width) {
  std::vector<std::vector<int>> rows;
  int used = 0;
  for (int i = 0; i < static_cast<int>(r->bands.size()); i++) {
    const Band& b = r->bands[static_cast<size_t>(i)];
    if (!shown(b)) continue;
    int need = minWidth(r, b);
    if (rows.empty() || (b.fStyle & RBBS_BREAK) || used + kBandGap + need > width) {
      rows.emplace_back();
      used = need;
    } else {
      used += kBandGap + need;
    }
    rows.back().push_back(i);
  }
  return rows;
}

// The bar's height with its present rows (without placing anything).
void measureRows(HWND h, Rebar* r, const std::vector<std::vector<int>>& rows) {
  int all = 0;
  for (const Band& b : r->bands)
    if (shown(b)) all = std::max(all, bandHeight(r, b));
  bool varHeight = styleOf(h) & RBS_VARHEIGHT;
  r->rowTop.clear();
  r->rowHeight.clear();
  int y = topOfBands(h);
  for (size_t k = 0; k < rows.size(); k++) {
    if (k) y += rowGap(h);
    int hgt = 0;
    for (int i : rows[k]) hgt = std::max(hgt, bandHeight(r, r->bands[static_cast<size_t>(i)]));
    if (!varHeight) hgt = all;
    r->rowTop.push_back(y);
    r->rowHeight.push_back(hgt);
    y += hgt;
  }
  r->rows = static_cast<int>(rows.size());
  r->height = rows.empty() ? topOfBands(h) : y;
}

// Widths of one row's bands in the width it has.
std::vector<int> rowWidths(const Rebar* r, const std::vector<int>& row, int width) {
  std::vector<int> w;
  int sum = kBandGap * (static_cast<int>(row.size()) - 1);
  for (int i : row) {
    w.push_back(askedWidth(r, r->bands[static_cast<size_t>(i)]));
    sum += w.back();
  }
  if (sum < width) {
    w.back() += width - sum;
  } else {
    int excess = sum - width;
    for (size_t k = w.size(); k-- > 0 && excess > 0;) {
      int give = std::min(excess, w[k] - minWidth(r, r->bands[static_cast<size_t>(row[k])]));
      if (give > 0) {
        w[k] -= give;
        excess -= give;
      }
    }
  }
  return w;
}

// Where band b's child goes inside the band's rectangle.
RECT childRect(const Rebar* r, const Band& b) {
  RECT c = b.rc;
  c.left += headerWidth(r, b);
  c.right -= kPostChild;
  if (!IsRectEmpty(&b.chevron)) c.right = b.chevron.left;
  c.right = std::max(c.right, c.left);
  int cy = childHeight(b);
  int space = (b.rc.bottom - b.rc.top) - cy;
  c.top += (b.fStyle & RBBS_TOPALIGN) ? kVPad : std::max(0, space / 2);
  c.bottom = c.top + cy;
  return c;
}

// Resizes the bar to its height (keeping its width and, at the bottom, its bottom edge).
void fitHeight(HWND h, Rebar* r) {
  RECT wr;
  GetWindowRect(h, &wr);
  HWND parent = GetParent(h);
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&wr), 2);
  int y = wr.top;
  if ((styleOf(h) & CCS_BOTTOM) == CCS_BOTTOM && !(styleOf(h) & CCS_NOPARENTALIGN)) y = wr.bottom - r->height;
  r->placing = true;
  SetWindowPos(h, nullptr, wr.left, y, wr.right - wr.left, r->height, SWP_NOZORDER | SWP_NOACTIVATE);
  r->placing = false;
}

// Lays the bands out in the bar's width, places their children, fits the bar's height and tells
// the parent when that changed.
void layout(HWND h, Rebar* r) {
  if (r->laying) return;
  r->laying = true;
  int width = clientWidth(h);
  int before = r->height;
  auto rows = rowsOf(r, width);
  measureRows(h, r, rows);
  for (Band& b : r->bands) {
    b.row = -1;
    b.rc = RECT{};
    b.chevron = RECT{};
  }
  for (size_t k = 0; k < rows.size(); k++) {
    std::vector<int> w = rowWidths(r, rows[k], width);
    int x = 0;
    for (size_t n = 0; n < rows[k].size(); n++) {
      Band& b = r->bands[static_cast<size_t>(rows[k][n])];
      b.row = static_cast<int>(k);
      b.rc = {x, r->rowTop[k], x + w[n], r->rowTop[k] + r->rowHeight[k]};
      x += w[n] + kBandGap;
      int room = w[n] - headerWidth(r, b) - kPostChild;
      if (mayShowChevron(b) && room < static_cast<int>(b.cxIdeal))
        b.chevron = {b.rc.right - kPostChild - kChevron, b.rc.top, b.rc.right - kPostChild, b.rc.bottom};
    }
  }
  for (Band& b : r->bands) {
    if (!b.child || !IsWindow(b.child)) continue;
    if (b.row < 0) {
      ShowWindow(b.child, SW_HIDE);
      continue;
    }
    RECT c = childRect(r, b);
    SetWindowPos(b.child, nullptr, c.left, c.top, c.right - c.left, c.bottom - c.top,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  }
  InvalidateRect(h, nullptr, TRUE);
  bool changed = r->height != before;
  RECT cr;
  GetClientRect(h, &cr);
  if (!(styleOf(h) & CCS_NORESIZE) && cr.bottom - cr.top != r->height) fitHeight(h, r);
  r->laying = false;
  if (changed) {
    NMHDR nm{};
    notify(h, r, RBN_HEIGHTCHANGE, &nm);
  }
}

// The bar takes its parent's width along the parent's top (or bottom) edge, as its CCS_* styles
// say, then lays its bands out.
void place(HWND h, Rebar* r) {
  DWORD st = styleOf(h);
  HWND parent = GetParent(h);
  if (!(st & CCS_NORESIZE) && parent && !r->placing) {
    RECT pr, me;
    GetClientRect(parent, &pr);
    GetWindowRect(h, &me);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&me), 2);
    int x = pr.left, y = pr.top, w = pr.right - pr.left;
    if (st & CCS_NOPARENTALIGN) {
      x = me.left;
      y = me.top;
      w = me.right - me.left;
    } else if ((st & CCS_BOTTOM) == CCS_BOTTOM) {
      y = pr.bottom - r->height;
    } else if ((st & CCS_BOTTOM) == CCS_NOMOVEY) {
      y = me.top;
    }
    r->placing = true;
    SetWindowPos(h, nullptr, x, y, w, r->height, SWP_NOZORDER | SWP_NOACTIVATE);
    r->placing = false;
  }
  layout(h, r);
}

// ---- bands: what a REBARBANDINFOA sets and reports ----------------------------------------------

bool knownSize(const REBARBANDINFOA* info) { return info && info->cbSize >= REBARBANDINFOA_V3_SIZE; }

void setInfo(HWND h, Band& b, const REBARBANDINFOA* info) {
  UINT m = info->fMask;
  bool v6 = info->cbSize >= REBARBANDINFOA_V6_SIZE, full = info->cbSize >= kFullInfoSize;
  if (m & RBBIM_STYLE) b.fStyle = info->fStyle;
  if (m & RBBIM_COLORS) {
    b.clrFore = info->clrFore;
    b.clrBack = info->clrBack;
  }
  if (m & RBBIM_TEXT) b.text = info->lpText ? info->lpText : "";
  if (m & RBBIM_IMAGE) b.iImage = info->iImage;
  if (m & RBBIM_CHILD) {
    if (b.child && b.child != info->hwndChild && IsWindow(b.child)) ShowWindow(b.child, SW_HIDE);
    b.child = info->hwndChild;
    if (b.child && IsWindow(b.child) && GetParent(b.child) != h) SetParent(b.child, h);
  }
  if (m & RBBIM_CHILDSIZE) {
    b.cxMinChild = info->cxMinChild;
    b.cyMinChild = info->cyMinChild;
    if (v6) {
      b.cyChild = info->cyChild;
      b.cyMaxChild = info->cyMaxChild;
      b.cyIntegral = info->cyIntegral;
    }
  }
  if (m & RBBIM_SIZE) b.cx = info->cx;
  if (m & RBBIM_BACKGROUND) b.hbmBack = info->hbmBack;
  if (m & RBBIM_ID) b.wID = info->wID;
  if (v6 && (m & RBBIM_IDEALSIZE)) b.cxIdeal = info->cxIdeal;
  if (v6 && (m & RBBIM_LPARAM)) b.lParam = info->lParam;
  if (v6 && (m & RBBIM_HEADERSIZE)) {
    b.cxHeader = info->cxHeader;
    b.headerSet = true;
  }
  if (full && (m & RBBIM_CHEVRONSTATE)) b.uChevronState = info->uChevronState;
}

void getInfo(const Rebar* r, const Band& b, REBARBANDINFOA* info) {
  UINT m = info->fMask;
  bool v6 = info->cbSize >= REBARBANDINFOA_V6_SIZE, full = info->cbSize >= kFullInfoSize;
  if (m & RBBIM_STYLE) info->fStyle = b.fStyle;
  if (m & RBBIM_COLORS) {
    info->clrFore = b.clrFore;
    info->clrBack = b.clrBack;
  }
  if ((m & RBBIM_TEXT) && info->lpText && info->cch > 0) lstrcpynA(info->lpText, b.text.c_str(), static_cast<int>(info->cch));
  if (m & RBBIM_IMAGE) info->iImage = b.iImage;
  if (m & RBBIM_CHILD) info->hwndChild = b.child;
  if (m & RBBIM_CHILDSIZE) {
    info->cxMinChild = b.cxMinChild;
    info->cyMinChild = b.cyMinChild;
    if (v6) {
      info->cyChild = b.cyChild;
      info->cyMaxChild = b.cyMaxChild;
      info->cyIntegral = b.cyIntegral;
    }
  }
  if (m & RBBIM_SIZE) info->cx = b.cx;
  if (m & RBBIM_BACKGROUND) info->hbmBack = b.hbmBack;
  if (m & RBBIM_ID) info->wID = b.wID;
  if (v6 && (m & RBBIM_IDEALSIZE)) info->cxIdeal = b.cxIdeal;
  if (v6 && (m & RBBIM_LPARAM)) info->lParam = b.lParam;
  if (v6 && (m & RBBIM_HEADERSIZE)) info->cxHeader = static_cast<UINT>(headerWidth(r, b));
  if (full && (m & RBBIM_CHEVRONLOCATION)) info->rcChevronLocation = b.chevron;
  if (full && (m & RBBIM_CHEVRONSTATE)) info->uChevronState = b.uChevronState;
}

LRESULT insertBand(HWND h, Rebar* r, int at, const REBARBANDINFOA* info) {
  if (!knownSize(info)) return FALSE;
  int n = static_cast<int>(r->bands.size());
  if (at < 0 || at > n) at = n;
  Band b;
  setInfo(h, b, info);
  r->bands.insert(r->bands.begin() + at, b);
  layout(h, r);
  return TRUE;
}

LRESULT deleteBand(HWND h, Rebar* r, int i) {
  if (!valid(r, i)) return FALSE;
  notifyBand(h, r, RBN_DELETINGBAND, i);
  if (!valid(r, i)) return FALSE;
  Band gone = r->bands[static_cast<size_t>(i)];
  if (r->drag.band == i) r->drag.band = -1;
  r->bands.erase(r->bands.begin() + i);
  if (gone.child && IsWindow(gone.child)) ShowWindow(gone.child, SW_HIDE);
  NMREBAR nm{};
  nm.dwMask = RBNM_ID | RBNM_STYLE | RBNM_LPARAM;
  nm.uBand = static_cast<UINT>(i);
  nm.fStyle = gone.fStyle;
  nm.wID = gone.wID;
  nm.lParam = gone.lParam;
  notify(h, r, RBN_DELETEDBAND, &nm.hdr);
  layout(h, r);
  return TRUE;
}

// Moves band from to index to, keeping the rows of the bands around it: a band that started a
// row hands its break to the band after it.
void moveBand(Rebar* r, int from, int to) {
  Band b = r->bands[static_cast<size_t>(from)];
  r->bands.erase(r->bands.begin() + from);
  r->bands.insert(r->bands.begin() + to, b);
}

// The bands of band i's row (by the last layout), in order.
std::vector<int> rowMembers(const Rebar* r, int row) {
  std::vector<int> m;
  for (int k = 0; k < static_cast<int>(r->bands.size()); k++)
    if (r->bands[static_cast<size_t>(k)].row == row) m.push_back(k);
  return m;
}

void maximize(HWND h, Rebar* r, int i, bool ideal) {
  Band& b = r->bands[static_cast<size_t>(i)];
  if (ideal) {
    b.cx = static_cast<UINT>(idealWidth(r, b));
  } else if (b.row >= 0) {
    int rest = clientWidth(h);
    for (int k : rowMembers(r, b.row)) {
      if (k == i) continue;
      Band& o = r->bands[static_cast<size_t>(k)];
      o.cx = static_cast<UINT>(minWidth(r, o));
      rest -= static_cast<int>(o.cx) + kBandGap;
    }
    b.cx = static_cast<UINT>(std::max(rest, minWidth(r, b)));
  }
  layout(h, r);
}

// ---- the mouse ---------------------------------------------------------------------------------

RECT gripperRect(const Rebar* r, const Band& b) {
  if (b.row < 0 || !hasGripper(r, b)) return RECT{};
  return {b.rc.left, b.rc.top, b.rc.left + kGripper, b.rc.bottom};
}

int hitTest(const Rebar* r, POINT p, UINT* flags) {
  for (int i = 0; i < static_cast<int>(r->bands.size()); i++) {
    const Band& b = r->bands[static_cast<size_t>(i)];
    if (b.row < 0 || !PtInRect(&b.rc, p)) continue;
    RECT g = gripperRect(r, b);
    if (PtInRect(&g, p)) *flags = RBHT_GRABBER;
    else if (PtInRect(&b.chevron, p)) *flags = RBHT_CHEVRON;
    else if (p.x < b.rc.left + headerWidth(r, b)) *flags = RBHT_CAPTION;
    else *flags = RBHT_CLIENT;
    return i;
  }
  *flags = RBHT_NOWHERE;
  return -1;
}

void pushChevron(HWND h, Rebar* r, int i, LPARAM param) {
  Band& b = r->bands[static_cast<size_t>(i)];
  NMREBARCHEVRON nm{};
  nm.uBand = static_cast<UINT>(i);
  nm.wID = b.wID;
  nm.lParam = b.lParam;
  nm.rc = b.chevron;
  nm.lParamNM = param;
  b.uChevronState |= kChevronPressed;
  InvalidateRect(h, &b.chevron, TRUE);
  notify(h, r, RBN_CHEVRONPUSHED, &nm.hdr);
  if (valid(r, i)) {
    r->bands[static_cast<size_t>(i)].uChevronState &= ~static_cast<UINT>(kChevronPressed);
    InvalidateRect(h, nullptr, TRUE);
  }
}

// The dragged band follows the mouse: into the row under it (a new row above the first or below
// the last), before the band whose middle is right of the mouse; within its own row its left
// edge follows the mouse by widening or narrowing the band before it.
void moveDragged(HWND h, Rebar* r, POINT p);

// What a drag may change: each band's id, style and asked width in order.
std::vector<UINT> arrangement(const Rebar* r) {
  std::vector<UINT> a;
  for (const Band& b : r->bands) a.insert(a.end(), {b.wID, b.fStyle, b.cx});
  return a;
}

void dragTo(HWND h, Rebar* r, POINT p) {
  std::vector<UINT> before = arrangement(r);
  moveDragged(h, r, p);
  if (arrangement(r) == before) return;
  r->drag.moved = true;
  layout(h, r);
}

void moveDragged(HWND h, Rebar* r, POINT p) {
  int i = r->drag.band;
  if (!valid(r, i) || r->bands[static_cast<size_t>(i)].row < 0 || r->rows == 0) return;
  Band& b = r->bands[static_cast<size_t>(i)];
  int row = -1;
  if (p.y < r->rowTop[0]) row = -1;
  else if (p.y >= r->height) row = r->rows;
  else
    for (int k = 0; k < r->rows; k++)
      if (p.y < r->rowTop[static_cast<size_t>(k)] + r->rowHeight[static_cast<size_t>(k)] + rowGap(h)) {
        row = k;
        break;
      }
  std::vector<int> own = rowMembers(r, b.row);
  bool alone = own.size() == 1;
  if ((row == -1 || row == r->rows) && alone) return;  // a row of its own already
  auto leaveRow = [&] {
    // The band after it in its row starts that row instead.
    if (own.front() == i && own.size() > 1 && (b.fStyle & RBBS_BREAK))
      r->bands[static_cast<size_t>(own[1])].fStyle |= RBBS_BREAK;
  };
  if (row == -1) {
    leaveRow();
    b.fStyle &= ~RBBS_BREAK;
    for (Band& o : r->bands)
      if (o.row == 0) {
        o.fStyle |= RBBS_BREAK;
        break;
      }
    moveBand(r, i, 0);
    r->drag.band = 0;
  } else if (row == r->rows) {
    leaveRow();
    b.fStyle |= RBBS_BREAK;
    int last = static_cast<int>(r->bands.size()) - 1;
    moveBand(r, i, last);
    r->drag.band = last;
  } else if (row != b.row) {
    leaveRow();
    std::vector<int> target = rowMembers(r, row);
    int before = -1;
    for (int k : target) {
      const RECT& o = r->bands[static_cast<size_t>(k)].rc;
      if ((o.left + o.right) / 2 > p.x) {
        before = k;
        break;
      }
    }
    UINT brk = 0;
    if (before == target.front()) {
      Band& first = r->bands[static_cast<size_t>(before)];
      brk = first.fStyle & RBBS_BREAK;
      first.fStyle &= ~RBBS_BREAK;
    }
    b.fStyle = (b.fStyle & ~RBBS_BREAK) | brk;
    int to = before >= 0 ? before : target.back() + 1;
    if (to > i) to--;
    moveBand(r, i, to);
    r->drag.band = to;
  } else {
    // Along its own row: past a neighbour's middle it changes places with it.
    size_t pos = static_cast<size_t>(std::find(own.begin(), own.end(), i) - own.begin());
    int left = p.x - r->drag.grab;
    if (pos > 0) {
      Band& prev = r->bands[static_cast<size_t>(own[pos - 1])];
      if (p.x < (prev.rc.left + prev.rc.right) / 2 && p.x < prev.rc.left + headerWidth(r, prev)) {
        if (pos == 1) {
          b.fStyle = (b.fStyle & ~RBBS_BREAK) | (prev.fStyle & RBBS_BREAK);
          prev.fStyle &= ~RBBS_BREAK;
        }
        moveBand(r, i, own[pos - 1]);
        r->drag.band = own[pos - 1];
      } else {
        int right = b.rc.right;
        int w = std::max(left - kBandGap - static_cast<int>(prev.rc.left), minWidth(r, prev));
        int mine = right - (static_cast<int>(prev.rc.left) + w + kBandGap);
        if (mine < minWidth(r, b)) {
          mine = minWidth(r, b);
          w = right - mine - kBandGap - prev.rc.left;
        }
        if (w < minWidth(r, prev)) return;
        prev.cx = static_cast<UINT>(w);
        b.cx = static_cast<UINT>(mine);
      }
    }
    if (pos + 1 < own.size()) {
      Band& next = r->bands[static_cast<size_t>(own[pos + 1])];
      if (left > next.rc.left + headerWidth(r, next) && p.x > (next.rc.left + next.rc.right) / 2) {
        moveBand(r, i, own[pos + 1]);
        r->drag.band = own[pos + 1];
        Band& now = r->bands[static_cast<size_t>(own[pos])];  // the neighbour, now first
        if (pos == 0) {
          now.fStyle |= r->bands[static_cast<size_t>(own[pos + 1])].fStyle & RBBS_BREAK;
          r->bands[static_cast<size_t>(own[pos + 1])].fStyle &= ~RBBS_BREAK;
        }
      }
    }
  }
}

void endDrag(HWND h, Rebar* r) {
  if (r->drag.band < 0) return;
  int i = r->drag.band;
  bool moved = r->drag.moved;
  r->drag = Drag{};
  if (GetCapture() == h) ReleaseCapture();
  notifyBand(h, r, RBN_ENDDRAG, i);
  if (moved) {
    NMHDR nm{};
    notify(h, r, RBN_LAYOUTCHANGED, &nm);
  }
}

bool beginDrag(HWND h, Rebar* r, int i, POINT p) {
  if (!valid(r, i)) return false;
  if (notifyBand(h, r, RBN_BEGINDRAG, i)) return false;
  if (!valid(r, i)) return false;
  r->drag.band = i;
  r->drag.grab = p.x - r->bands[static_cast<size_t>(i)].rc.left;
  r->drag.moved = false;
  SetCapture(h);
  return true;
}

// ---- painting ----------------------------------------------------------------------------------

COLORREF bkColour(const Rebar* r) { return r->bk == CLR_DEFAULT ? GetSysColor(COLOR_BTNFACE) : r->bk; }

void fillRect(HDC dc, const RECT& rc, COLORREF c) {
  HBRUSH br = CreateSolidBrush(c);
  FillRect(dc, &rc, br);
  DeleteObject(br);
}

void drawChevron(HDC dc, const RECT& rc, bool pressed) {
  if (pressed) {
    RECT e = rc;
    DrawEdge(dc, &e, BDR_SUNKENOUTER, BF_RECT);
  }
  // Two small right-pointing arrows.
  HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNTEXT));
  HGDIOBJ old = SelectObject(dc, pen);
  int cy = (rc.top + rc.bottom) / 2, x0 = rc.left + 3;
  for (int a = 0; a < 2; a++)
    for (int k = 0; k < 3; k++) {
      int x = x0 + a * 4 + k;
      MoveToEx(dc, x, cy - 2 + k, nullptr);
      LineTo(dc, x, cy + 3 - k);
    }
  SelectObject(dc, old);
  DeleteObject(pen);
}

void drawBand(HDC dc, const Rebar* r, const Band& b) {
  if (b.hbmBack) {
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(mem, b.hbmBack);
    BITMAP bm{};
    GetObjectA(b.hbmBack, sizeof bm, &bm);
    if (bm.bmWidth > 0 && bm.bmHeight > 0)
      for (int y = b.rc.top; y < b.rc.bottom; y += bm.bmHeight)
        for (int x = b.rc.left; x < b.rc.right; x += bm.bmWidth)
          BitBlt(dc, x, y, std::min<int>(bm.bmWidth, b.rc.right - x), std::min<int>(bm.bmHeight, b.rc.bottom - y), mem,
                 0, 0, SRCCOPY);
    SelectObject(mem, old);
    DeleteDC(mem);
  } else if (b.clrBack != CLR_DEFAULT && b.clrBack != CLR_NONE) {
    fillRect(dc, b.rc, b.clrBack);
  }
  int x = b.rc.left;
  if (hasGripper(r, b)) {
    RECT g = {x + 2, b.rc.top + 2, x + 5, b.rc.bottom - 2};
    DrawEdge(dc, &g, BDR_RAISEDINNER, BF_RECT);
    x += kGripper;
  }
  if (showsImage(r, b)) {
    SIZE s = imageSize(r);
    ImageList_Draw(r->images, b.iImage, dc, x, (b.rc.top + b.rc.bottom - s.cy) / 2, ILD_TRANSPARENT);
    x += s.cx + 3;
  }
  if (showsText(b)) {
    HGDIOBJ old = SelectObject(dc, w32::ui::fontOrDefault(r->font));
    SetBkMode(dc, TRANSPARENT);
    COLORREF fore = b.clrFore != CLR_DEFAULT ? b.clrFore : r->text != CLR_DEFAULT ? r->text : GetSysColor(COLOR_BTNTEXT);
    SetTextColor(dc, fore);
    RECT t = {x, b.rc.top, b.rc.left + headerWidth(r, b), b.rc.bottom};
    DrawTextA(dc, b.text.c_str(), static_cast<int>(b.text.size()), &t, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
    SelectObject(dc, old);
  }
  if (!IsRectEmpty(&b.chevron)) drawChevron(dc, b.chevron, b.uChevronState & kChevronPressed);
}

// NM_CUSTOMDRAW to the parent: its answer.
UINT customDraw(HWND h, Rebar* r, DWORD stage, HDC dc, const RECT& rc, int item, LPARAM param) {
  NMCUSTOMDRAW cd{};
  cd.dwDrawStage = stage;
  cd.hdc = dc;
  cd.rc = rc;
  cd.dwItemSpec = static_cast<DWORD_PTR>(item);
  cd.lItemlParam = param;
  return static_cast<UINT>(notify(h, r, NM_CUSTOMDRAW, &cd.hdr));
}

void paint(HWND h, Rebar* r, HDC dc) {
  RECT cr;
  GetClientRect(h, &cr);
  UINT flags = customDraw(h, r, CDDS_PREPAINT, dc, cr, 0, 0);
  if (flags & CDRF_SKIPDEFAULT) return;
  DWORD st = styleOf(h);
  if (!(st & CCS_NODIVIDER)) {
    RECT d = {cr.left, cr.top, cr.right, cr.top + kDivider};
    DrawEdge(dc, &d, EDGE_ETCHED, BF_TOP);
  }
  for (size_t i = 0; i < r->bands.size(); i++) {
    const Band& b = r->bands[i];
    if (b.row < 0) continue;
    UINT item = 0;
    if (flags & CDRF_NOTIFYITEMDRAW) {
      item = customDraw(h, r, CDDS_ITEMPREPAINT, dc, b.rc, static_cast<int>(i), b.lParam);
      if (!valid(r, static_cast<int>(i))) return;
    }
    if (!(item & CDRF_SKIPDEFAULT)) drawBand(dc, r, b);
    if ((st & RBS_BANDBORDERS)) {
      // An etched line after each band that has a neighbour on its right, one under each row
      // that has a row below it.
      bool lastInRow = true;
      for (size_t k = i + 1; k < r->bands.size(); k++)
        if (r->bands[k].row >= 0) {
          lastInRow = r->bands[k].row != b.row;
          break;
        }
      if (!lastInRow) {
        RECT e = {b.rc.right, b.rc.top, b.rc.right + kBandGap, b.rc.bottom};
        DrawEdge(dc, &e, EDGE_ETCHED, BF_LEFT);
      }
      if (b.row + 1 < r->rows) {
        RECT e = {b.rc.left, b.rc.bottom, lastInRow ? cr.right : b.rc.right + kBandGap, b.rc.bottom + kRowGap};
        DrawEdge(dc, &e, EDGE_ETCHED, BF_TOP);
      }
    }
    if (item & CDRF_NOTIFYPOSTPAINT) {
      customDraw(h, r, CDDS_ITEMPOSTPAINT, dc, b.rc, static_cast<int>(i), b.lParam);
      if (!valid(r, static_cast<int>(i))) return;
    }
  }
  if (flags & CDRF_NOTIFYPOSTPAINT) customDraw(h, r, CDDS_POSTPAINT, dc, cr, 0, 0);
}

// RB_BEGINDRAG and RB_DRAGMOVE: the point in lParam, or the mouse's when it is -1.
POINT dragPoint(HWND h, LPARAM lp) {
  POINT p = {static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
  if (lp == static_cast<LPARAM>(-1)) {
    GetCursorPos(&p);
    ScreenToClient(h, &p);
  }
  return p;
}

LRESULT CALLBACK rebarProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  Rebar* r = w32::ui::controlData<Rebar>(h, msg);
  if (!r) return DefWindowProcA(h, msg, wp, lp);
  switch (msg) {
    case WM_CREATE:
      r->notify = GetParent(h);
      r->height = topOfBands(h);
      place(h, r);
      return 0;
    case WM_SIZE:
      if (r->placing || r->laying) layout(h, r);
      else place(h, r);
      return 0;
    case WM_STYLECHANGED:
      // RBS_BANDBORDERS and CCS_NODIVIDER change the rows' places.
      if (wp == static_cast<WPARAM>(GWL_STYLE)) layout(h, r);
      return 0;
    case WM_SETFONT:
      r->font = reinterpret_cast<HFONT>(wp);
      layout(h, r);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(r->font);
    case WM_NOTIFY:
    case WM_COMMAND: {
      HWND to = r->notify && IsWindow(r->notify) ? r->notify : GetParent(h);
      return to ? SendMessageA(to, msg, wp, lp) : 0;
    }
    case WM_ERASEBKGND: {
      RECT cr;
      GetClientRect(h, &cr);
      fillRect(reinterpret_cast<HDC>(wp), cr, bkColour(r));
      return 1;
    }
    case WM_PAINT:
    case WM_PRINTCLIENT:
      return w32::ui::paintMessage(h, wp, [&](HDC dc) { paint(h, r, dc); });
    case WM_LBUTTONDOWN: {
      POINT p = {static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
      UINT flags;
      int i = hitTest(r, p, &flags);
      if (flags == RBHT_CHEVRON) pushChevron(h, r, i, 0);
      else if (flags == RBHT_GRABBER && !(r->bands[static_cast<size_t>(i)].fStyle & RBBS_FIXEDSIZE)) beginDrag(h, r, i, p);
      return 0;
    }
    case WM_MOUSEMOVE:
      if (r->drag.band >= 0 && (wp & MK_LBUTTON)) dragTo(h, r, POINT{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))});
      return 0;
    case WM_LBUTTONUP:
      endDrag(h, r);
      return 0;
    case WM_CAPTURECHANGED:
      if (reinterpret_cast<HWND>(lp) != h) endDrag(h, r);
      return 0;
    case WM_SETCURSOR: {
      POINT p;
      GetCursorPos(&p);
      ScreenToClient(h, &p);
      UINT flags;
      if (LOWORD(lp) == HTCLIENT && hitTest(r, p, &flags) >= 0 && flags == RBHT_GRABBER) {
        SetCursor(LoadCursorA(nullptr, IDC_SIZEALL));
        return TRUE;
      }
      break;
    }

    case RB_INSERTBANDA:
      return insertBand(h, r, static_cast<int>(wp), reinterpret_cast<const REBARBANDINFOA*>(lp));
    case RB_SETBANDINFOA: {
      auto* info = reinterpret_cast<const REBARBANDINFOA*>(lp);
      if (!valid(r, static_cast<int>(wp)) || !knownSize(info)) return FALSE;
      setInfo(h, r->bands[wp], info);
      layout(h, r);
      return TRUE;
    }
    case RB_GETBANDINFOA: {
      auto* info = reinterpret_cast<REBARBANDINFOA*>(lp);
      if (!valid(r, static_cast<int>(wp)) || !knownSize(info)) return FALSE;
      getInfo(r, r->bands[wp], info);
      return TRUE;
    }
    case RB_DELETEBAND:
      return deleteBand(h, r, static_cast<int>(wp));
    case RB_GETBANDCOUNT:
      return static_cast<LRESULT>(r->bands.size());
    case RB_IDTOINDEX:
      for (size_t i = 0; i < r->bands.size(); i++)
        if (r->bands[i].wID == static_cast<UINT>(wp)) return static_cast<LRESULT>(i);
      return -1;
    case RB_SHOWBAND: {
      if (!valid(r, static_cast<int>(wp))) return FALSE;
      Band& b = r->bands[wp];
      if (lp) b.fStyle &= ~static_cast<UINT>(RBBS_HIDDEN);
      else b.fStyle |= RBBS_HIDDEN;
      layout(h, r);
      return TRUE;
    }
    case RB_MAXIMIZEBAND:
      if (valid(r, static_cast<int>(wp))) maximize(h, r, static_cast<int>(wp), lp != 0);
      return 0;
    case RB_MINIMIZEBAND:
      if (valid(r, static_cast<int>(wp))) {
        Band& b = r->bands[wp];
        b.cx = static_cast<UINT>(minWidth(r, b));
        layout(h, r);
      }
      return 0;
    case RB_MOVEBAND: {
      int from = static_cast<int>(wp), to = static_cast<int>(lp);
      if (!valid(r, from) || !valid(r, to)) return FALSE;
      moveBand(r, from, to);
      layout(h, r);
      return TRUE;
    }
    case RB_SETBANDWIDTH:
      if (!valid(r, static_cast<int>(wp))) return FALSE;
      r->bands[wp].cx = static_cast<UINT>(lp);
      layout(h, r);
      return TRUE;
    case RB_GETRECT: {
      if (!valid(r, static_cast<int>(wp)) || !lp) return FALSE;
      *reinterpret_cast<RECT*>(lp) = r->bands[wp].rc;
      return TRUE;
    }
    case RB_GETBANDBORDERS: {
      if (!valid(r, static_cast<int>(wp)) || !lp) return 0;
      const Band& b = r->bands[wp];
      RECT c = childRect(r, b);
      *reinterpret_cast<RECT*>(lp) = b.row < 0 ? RECT{headerWidth(r, b), kVPad, kPostChild, kVPad}
                                                : RECT{c.left - b.rc.left, c.top - b.rc.top, b.rc.right - c.right,
                                                       b.rc.bottom - c.bottom};
      return 0;
    }
    case RB_GETBARHEIGHT:
      return r->height;
    case RB_GETROWCOUNT:
      return r->rows;
    case RB_GETROWHEIGHT: {
      if (!valid(r, static_cast<int>(wp))) return 0;
      int row = r->bands[wp].row;
      return row < 0 ? 0 : r->rowHeight[static_cast<size_t>(row)];
    }
    case RB_HITTEST: {
      auto* info = reinterpret_cast<RBHITTESTINFO*>(lp);
      if (!info) return -1;
      info->iBand = hitTest(r, info->pt, &info->flags);
      return info->iBand;
    }
    case RB_SETBARINFO: {
      auto* info = reinterpret_cast<const REBARINFO*>(lp);
      if (!info || info->cbSize != sizeof(REBARINFO)) return FALSE;
      if (info->fMask & RBIM_IMAGELIST) r->images = info->himl;
      layout(h, r);
      return TRUE;
    }
    case RB_GETBARINFO: {
      auto* info = reinterpret_cast<REBARINFO*>(lp);
      if (!info || info->cbSize != sizeof(REBARINFO)) return FALSE;
      if (info->fMask & RBIM_IMAGELIST) info->himl = r->images;
      return TRUE;
    }
    case RB_SIZETORECT: {
      // The bar takes the rectangle's width (and place) and lays its bands out in it.
      auto* rc = reinterpret_cast<RECT*>(lp);
      if (!rc) return FALSE;
      int before = r->height;
      r->placing = true;
      SetWindowPos(h, nullptr, rc->left, rc->top, rc->right - rc->left, r->height, SWP_NOZORDER | SWP_NOACTIVATE);
      r->placing = false;
      layout(h, r);
      rc->bottom = rc->top + r->height;
      return r->height != before;
    }
    case RB_SETPARENT: {
      HWND old = r->notify;
      r->notify = reinterpret_cast<HWND>(wp);
      return reinterpret_cast<LRESULT>(old);
    }
    case RB_SETBKCOLOR: {
      COLORREF old = r->bk;
      r->bk = static_cast<COLORREF>(lp);
      InvalidateRect(h, nullptr, TRUE);
      return static_cast<LRESULT>(old);
    }
    case RB_GETBKCOLOR:
      return static_cast<LRESULT>(r->bk);
    case RB_SETTEXTCOLOR: {
      COLORREF old = r->text;
      r->text = static_cast<COLORREF>(lp);
      InvalidateRect(h, nullptr, TRUE);
      return static_cast<LRESULT>(old);
    }
    case RB_GETTEXTCOLOR:
      return static_cast<LRESULT>(r->text);
    case RB_PUSHCHEVRON:
      if (valid(r, static_cast<int>(wp))) pushChevron(h, r, static_cast<int>(wp), lp);
      return 0;
    case RB_BEGINDRAG:
      if (valid(r, static_cast<int>(wp)) && r->bands[wp].row >= 0) beginDrag(h, r, static_cast<int>(wp), dragPoint(h, lp));
      return 0;
    case RB_DRAGMOVE:
      if (r->drag.band >= 0) dragTo(h, r, dragPoint(h, lp));
      return 0;
    case RB_ENDDRAG:
      endDrag(h, r);
      return 0;
    default:
      break;
  }
  return DefWindowProcA(h, msg, wp, lp);
}

}  // namespace

namespace w32::ui {

void registerRebarClass() { registerControlClass(REBARCLASSNAMEA, rebarProc, CS_HREDRAW | CS_VREDRAW); }

}  // namespace w32::ui
