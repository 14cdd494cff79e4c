// The tree view ("SysTreeView32"): items in a hierarchy, each with a label, an image (another
// while selected), a state image, states and a value of its owner's.  An item handle
// (HTREEITEM) points at the item's record; every handle a message brings is looked up among the
// control's live items first, so a stale handle is refused rather than followed.
//
// The rows shown are the items whose ancestors are all expanded, in order; one row per item,
// the first row shown is the scroll position.  Each row is laid out from the left: one indent
// column per level (the item's own column holds its button and the lines to its parent and
// siblings; with TVS_LINESATROOT the top-level items have one too), the state image, the image,
// the label.
//
// The parent hears of changes by WM_NOTIFY: TVN_SELCHANGING (a non-zero answer keeps the
// selection) and TVN_SELCHANGED, TVN_ITEMEXPANDING (a non-zero answer refuses) and
// TVN_ITEMEXPANDED, TVN_DELETEITEM for every item that goes (also when the control is
// destroyed), TVN_GETDISPINFO for texts, images and child counts kept as callbacks,
// TVN_BEGINLABELEDIT / TVN_ENDLABELEDIT, TVN_KEYDOWN, TVN_GETINFOTIP (TVS_INFOTIP, through the
// control's tooltip), NM_CLICK, NM_DBLCLK, NM_RCLICK and NM_RETURN.  A click selects on the
// button's release unless the parent answers NM_CLICK with non-zero.  TVM_EXPAND notifies only
// until the item was expanded once (TVIS_EXPANDEDONCE); the user's expanding always does.
//
// Every notification may change the tree or destroy the control: the control looks its record
// and the items it works on up again after each.
#include <windows.h>
#include <commctrl.h>

#include "controls.h"
#include "notify.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

struct _TREEITEM {
  _TREEITEM* parent = nullptr;
  _TREEITEM* first = nullptr;  // children
  _TREEITEM* last = nullptr;
  _TREEITEM* next = nullptr;  // siblings
  _TREEITEM* prev = nullptr;
  std::string text;
  bool textCallback = false;
  int image = 0, selImage = 0;
  UINT state = 0;
  LPARAM param = 0;
  int children = 0;            // cChildren as given: 0, 1 or I_CHILDRENCALLBACK
  bool childrenGiven = false;  // else the item has children when it has child items
  int width = -1;              // the label's text width, -1 until measured
  bool dying = false;          // unlinked, its TVN_DELETEITEM on the way
};

namespace {

using Item = _TREEITEM;

constexpr UINT_PTR kEditTimer = 1;
constexpr int kEditId = 1;
constexpr int kButtonSize = 9;
constexpr int kLabelPad = 2;  // between a label's edges and its text
constexpr int kImageGap = 3;  // between the image and the label

struct Tree {
  Item root;  // not an item: its children are the top-level items
  std::unordered_set<Item*> live;
  Item* caret = nullptr;
  Item* drop = nullptr;
  Item* hot = nullptr;      // the item under the mouse, for the tooltip
  Item* pressed = nullptr;  // the item the left button went down on
  bool pressedOnCaretLabel = false;
  bool leftDown = false;
  std::vector<Item*> rows;  // the items shown when scrolled, in order
  bool rowsDirty = true;
  int top = 0;   // the first row shown
  int xoff = 0;  // pixels scrolled to the left
  int indent = 19;
  int heightSet = -1;  // TVM_SETITEMHEIGHT, -1: from the font and images
  int fontH = -1;      // the font's height, -1 until measured
  int contentW = -1;   // the widest row's right edge unscrolled, -1 until measured
  HFONT font = nullptr, bold = nullptr;
  HIMAGELIST images = nullptr, stateImages = nullptr;
  COLORREF bk = CLR_NONE, fg = CLR_NONE, lines = CLR_DEFAULT;
  HWND tips = nullptr, ownTips = nullptr;
  std::string tipText;
  HWND edit = nullptr;
  WNDPROC editProc = nullptr;
  Item* editItem = nullptr;
  bool inScrollBars = false;
  ~Tree() { freeChildren(&root); }
  static void freeChildren(Item* p) {
    for (Item* c = p->first; c;) {
      Item* n = c->next;
      freeChildren(c);
      delete c;
      c = n;
    }
    p->first = p->last = nullptr;
  }
};

Tree* data(HWND h) { return reinterpret_cast<Tree*>(GetWindowLongA(h, 0)); }
DWORD styleOf(HWND h) { return static_cast<DWORD>(GetWindowLongA(h, GWL_STYLE)); }

// The control's record again after a notification, NULL when the control went meanwhile.
Tree* still(HWND h, Tree* t) { return IsWindow(h) && data(h) == t ? t : nullptr; }

// The item a handle names: NULL for anything that is not a live item of this control.
Item* itemOf(Tree* t, HTREEITEM h) {
  if (!h) return nullptr;
  auto* it = reinterpret_cast<Item*>(h);
  return t->live.count(it) && !it->dying ? it : nullptr;
}
bool isLive(Tree* t, Item* it) { return it && t->live.count(it) && !it->dying; }

// A parent named by a handle: the root for NULL and TVI_ROOT.
Item* parentOf(Tree* t, HTREEITEM h) { return !h || h == TVI_ROOT ? &t->root : itemOf(t, h); }

HTREEITEM handle(Item* it) { return reinterpret_cast<HTREEITEM>(it); }

int depthOf(const Tree* t, const Item* it) {
  int d = 0;
  for (const Item* p = it->parent; p && p != &t->root; p = p->parent) d++;
  return d;
}

bool isAncestor(const Item* a, const Item* it) {
  for (const Item* p = it ? it->parent : nullptr; p; p = p->parent)
    if (p == a) return true;
  return false;
}

// ---- links ----------------------------------------------------------------------------------

void unlink(Item* it) {
  Item* p = it->parent;
  (it->prev ? it->prev->next : p->first) = it->next;
  (it->next ? it->next->prev : p->last) = it->prev;
  it->next = it->prev = nullptr;
}

// Links it into p's children after `after` (NULL: first).
void linkAfter(Item* p, Item* it, Item* after) {
  it->parent = p;
  it->prev = after;
  it->next = after ? after->next : p->first;
  (it->next ? it->next->prev : p->last) = it;
  (after ? after->next : p->first) = it;
}

// ---- notifications --------------------------------------------------------------------------

LRESULT notify(HWND h, UINT code, NMHDR* nm) { return w32::ui::notifyParent(h, code, nm); }

void describe(TVITEMA* tv, Item* it) {
  tv->mask = TVIF_HANDLE | TVIF_STATE | TVIF_PARAM;
  if (!it) return;
  tv->hItem = handle(it);
  tv->state = it->state;
  tv->stateMask = ~0u;
  tv->lParam = it->param;
}

LRESULT notifyItems(HWND h, UINT code, UINT action, Item* oldItem, Item* newItem) {
  NMTREEVIEWA nm{};
  nm.action = action;
  describe(&nm.itemOld, oldItem);
  describe(&nm.itemNew, newItem);
  DWORD pos = GetMessagePos();
  nm.ptDrag = {GET_X_LPARAM(pos), GET_Y_LPARAM(pos)};
  ScreenToClient(h, &nm.ptDrag);
  return notify(h, code, &nm.hdr);
}

// What the item keeps as callbacks, asked from the parent (TVN_GETDISPINFO); with
// TVIF_DI_SETITEM in the answer the control keeps the answer.
struct Shown {
  std::string text;
  int image = 0, selImage = 0;
  bool children = false;
};

bool childrenOf(HWND h, Item* it);

Shown shownOf(HWND h, Item* it, UINT want) {
  Shown s;
  s.text = it->text;
  s.image = it->image;
  s.selImage = it->selImage;
  UINT ask = 0;
  if ((want & TVIF_TEXT) && it->textCallback) ask |= TVIF_TEXT;
  if ((want & TVIF_IMAGE) && it->image == I_IMAGECALLBACK) ask |= TVIF_IMAGE;
  if ((want & TVIF_SELECTEDIMAGE) && it->selImage == I_IMAGECALLBACK) ask |= TVIF_SELECTEDIMAGE;
  if ((want & TVIF_CHILDREN) && it->childrenGiven && it->children == I_CHILDRENCALLBACK) ask |= TVIF_CHILDREN;
  if (ask) {
    char buf[1024] = "";
    NMTVDISPINFOA nm{};
    nm.item.mask = ask;
    nm.item.hItem = handle(it);
    nm.item.state = it->state;
    nm.item.stateMask = ~0u;
    nm.item.lParam = it->param;
    nm.item.pszText = buf;
    nm.item.cchTextMax = sizeof buf;
    Tree* t = data(h);
    notify(h, TVN_GETDISPINFOA, &nm.hdr);
    if (!still(h, t) || !isLive(t, it)) return s;
    bool keep = (nm.item.mask & TVIF_DI_SETITEM) != 0;
    if (ask & TVIF_TEXT) {
      const char* p = nm.item.pszText && nm.item.pszText != LPSTR_TEXTCALLBACKA ? nm.item.pszText : "";
      s.text.assign(p, p == buf ? strnlen(buf, sizeof buf - 1) : std::strlen(p));
      if (keep) {
        it->text = s.text;
        it->textCallback = false;
        it->width = -1;
      }
    }
    if (ask & TVIF_IMAGE) {
      s.image = nm.item.iImage;
      if (keep) it->image = s.image;
    }
    if (ask & TVIF_SELECTEDIMAGE) {
      s.selImage = nm.item.iSelectedImage;
      if (keep) it->selImage = s.selImage;
    }
    if (ask & TVIF_CHILDREN) {
      s.children = nm.item.cChildren != 0;
      if (keep) it->children = nm.item.cChildren;
    }
  }
  if ((want & TVIF_CHILDREN) && !(ask & TVIF_CHILDREN)) s.children = it->first || (it->childrenGiven && it->children);
  return s;
}

bool childrenOf(HWND h, Item* it) {
  if (it->first) return true;
  if (!it->childrenGiven) return false;
  if (it->children != I_CHILDRENCALLBACK) return it->children != 0;
  return shownOf(h, it, TVIF_CHILDREN).children;
}

// ---- measures and rows ----------------------------------------------------------------------

HFONT fontOf(Tree* t) { return w32::ui::fontOrDefault(t->font); }

HFONT boldOf(Tree* t) {
  if (!t->bold) {
    LOGFONTA lf{};
    GetObjectA(fontOf(t), sizeof lf, &lf);
    lf.lfWeight = FW_BOLD;
    t->bold = CreateFontIndirectA(&lf);
  }
  return t->bold ? t->bold : fontOf(t);
}

void fontChanged(Tree* t) {
  if (t->bold) DeleteObject(t->bold);
  t->bold = nullptr;
  t->fontH = t->contentW = -1;
  std::vector<Item*> all(t->live.begin(), t->live.end());
  for (Item* it : all) it->width = -1;
}

void imageSize(HIMAGELIST il, int* cx, int* cy) {
  *cx = *cy = 0;
  if (il && !ImageList_GetIconSize(il, cx, cy)) *cx = *cy = 0;
}

int itemHeight(Tree* t) {
  if (t->heightSet > 0) return t->heightSet;
  int cx, cy, sx, sy;
  imageSize(t->images, &cx, &cy);
  imageSize(t->stateImages, &sx, &sy);
  if (t->fontH < 0) t->fontH = w32::ui::fontHeight(t->font);
  return std::max({t->fontH + 3, cy + 1, sy + 1});
}

// The label's width: its text and the padding either side (a text kept as a callback is asked
// once, and again after the item changed).
int labelWidth(HWND h, Tree* t, Item* it) {
  if (it->width >= 0) return it->width + 2 * kLabelPad;
  std::string s = shownOf(h, it, TVIF_TEXT).text;
  if (!still(h, t) || !isLive(t, it)) return 2 * kLabelPad;
  HDC dc = GetDC(h);
  HGDIOBJ old = SelectObject(dc, (it->state & TVIS_BOLD) ? boldOf(t) : fontOf(t));
  SIZE sz{};
  if (!s.empty()) GetTextExtentPoint32A(dc, s.data(), static_cast<int>(s.size()), &sz);
  SelectObject(dc, old);
  ReleaseDC(h, dc);
  it->width = sz.cx;
  return sz.cx + 2 * kLabelPad;
}

void addRows(Tree* t, Item* p) {
  for (Item* c = p->first; c; c = c->next) {
    t->rows.push_back(c);
    if (c->state & TVIS_EXPANDED) addRows(t, c);
  }
}

const std::vector<Item*>& rows(Tree* t) {
  if (t->rowsDirty) {
    t->rows.clear();
    addRows(t, &t->root);
    t->rowsDirty = false;
  }
  return t->rows;
}

int rowOf(Tree* t, const Item* it) {
  const auto& r = rows(t);
  auto at = std::find(r.begin(), r.end(), it);
  return at == r.end() ? -1 : static_cast<int>(at - r.begin());
}

bool shownInTree(const Tree* t, const Item* it) {
  for (const Item* p = it->parent; p && p != &t->root; p = p->parent)
    if (!(p->state & TVIS_EXPANDED)) return false;
  return true;
}

int clientHeight(HWND h) {
  RECT cr;
  GetClientRect(h, &cr);
  return cr.bottom;
}
int clientWidth(HWND h) {
  RECT cr;
  GetClientRect(h, &cr);
  return cr.right;
}

// Rows that show whole (at least one).
int pageRows(HWND h, Tree* t) { return std::max(1, clientHeight(h) / itemHeight(t)); }

// The column of the item's level (its button and lines), -1 for top-level items without
// TVS_LINESATROOT.
int columnOf(DWORD st, int depth) { return depth + ((st & TVS_LINESATROOT) ? 1 : 0) - 1; }

// Where a row's parts begin, in client coordinates.
struct RowLayout {
  int top, bottom;
  int column;     // the item's level column, -1: none
  int stateLeft;  // state image
  int imageLeft;  // image
  int labelLeft, labelRight;
};

RowLayout layoutRow(HWND h, Tree* t, Item* it, int row) {
  DWORD st = styleOf(h);
  RowLayout l{};
  int ih = itemHeight(t);
  l.top = (row - t->top) * ih;
  l.bottom = l.top + ih;
  l.column = columnOf(st, depthOf(t, it));
  int x = (l.column + 1) * t->indent - t->xoff;
  l.stateLeft = x;
  int sx, sy, cx, cy;
  imageSize(t->stateImages, &sx, &sy);
  imageSize(t->images, &cx, &cy);
  l.imageLeft = x + sx;
  l.labelLeft = l.imageLeft + (cx ? cx + kImageGap : 0);
  l.labelRight = l.labelLeft + labelWidth(h, t, it);
  return l;
}

bool hasButton(HWND h, Tree* t, Item* it) {
  DWORD st = styleOf(h);
  return (st & TVS_HASBUTTONS) && columnOf(st, depthOf(t, it)) >= 0 && childrenOf(h, it);
}

void clampTop(HWND h, Tree* t) {
  int n = static_cast<int>(rows(t).size());
  t->top = std::clamp(t->top, 0, std::max(0, n - pageRows(h, t)));
}

// The right edge of an item's label, unscrolled.
int rowRight(HWND h, Tree* t, Item* it) { return layoutRow(h, t, it, t->top).labelRight + t->xoff; }

int contentWidth(HWND h, Tree* t) {
  if (t->contentW >= 0) return t->contentW;
  int w = 0;
  const auto r = rows(t);
  for (Item* it : r) {
    if (!isLive(t, it)) continue;
    w = std::max(w, rowRight(h, t, it));
    if (!still(h, t)) return w;
  }
  t->contentW = w;
  return w;
}

// Sets both scroll bars from the rows and the widest label.  A bar that comes or goes changes
// the client area and so the other bar: a second pass settles it.
void updateScrollBars(HWND h, Tree* t) {
  if (t->inScrollBars || (styleOf(h) & TVS_NOSCROLL)) return;
  t->inScrollBars = true;
  for (int pass = 0; pass < 2; pass++) {
    RECT before;
    GetClientRect(h, &before);
    clampTop(h, t);
    int n = static_cast<int>(rows(t).size());
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, std::max(0, n - 1), static_cast<UINT>(pageRows(h, t)), t->top, 0};
    SetScrollInfo(h, SB_VERT, &si, TRUE);
    if (!(styleOf(h) & TVS_NOHSCROLL)) {
      int w = contentWidth(h, t), cw = std::max(1, clientWidth(h));
      if (!still(h, t)) return;
      t->xoff = std::clamp(t->xoff, 0, std::max(0, w - cw));
      SCROLLINFO sh{sizeof sh, SIF_RANGE | SIF_PAGE | SIF_POS, 0, std::max(0, w - 1), static_cast<UINT>(cw), t->xoff, 0};
      SetScrollInfo(h, SB_HORZ, &sh, TRUE);
    }
    RECT after;
    GetClientRect(h, &after);
    if (EqualRect(&before, &after)) break;
  }
  t->inScrollBars = false;
}

void setHot(HWND h, Tree* t, Item* it);

// The rows changed (items came, went, expanded or collapsed): scroll bars and pixels again.
void changed(HWND h, Tree* t) {
  t->rowsDirty = true;
  t->contentW = -1;
  setHot(h, t, nullptr);  // the rows moved under the mouse
  updateScrollBars(h, t);
  InvalidateRect(h, nullptr, TRUE);
}

void setTop(HWND h, Tree* t, int top) {
  int old = t->top;
  t->top = top;
  clampTop(h, t);
  if (t->top == old) return;
  setHot(h, t, nullptr);
  updateScrollBars(h, t);
  InvalidateRect(h, nullptr, TRUE);
}

void setXoff(HWND h, Tree* t, int x) {
  int old = t->xoff;
  t->xoff = std::max(0, x);
  updateScrollBars(h, t);
  if (t->xoff != old) {
    setHot(h, t, nullptr);
    InvalidateRect(h, nullptr, TRUE);
  }
}

// Scrolls the rows so that the item's row shows whole (the item must be shown in the tree).
// True when they scrolled.
bool scrollTo(HWND h, Tree* t, Item* it) {
  int r = rowOf(t, it);
  if (r < 0) return false;
  int page = pageRows(h, t), old = t->top;
  if (r < t->top) setTop(h, t, r);
  else if (r >= t->top + page) setTop(h, t, r - page + 1);
  return t->top != old;
}

// ---- hit test -------------------------------------------------------------------------------

Item* hitTest(HWND h, Tree* t, POINT p, UINT* flags) {
  UINT f = 0;
  RECT cr;
  GetClientRect(h, &cr);
  if (p.y < 0) f |= TVHT_ABOVE;
  if (p.y >= cr.bottom) f |= TVHT_BELOW;
  if (p.x < 0) f |= TVHT_TOLEFT;
  if (p.x >= cr.right) f |= TVHT_TORIGHT;
  if (f) {
    if (flags) *flags = f;
    return nullptr;
  }
  int row = t->top + p.y / itemHeight(t);
  const auto& r = rows(t);
  if (row >= static_cast<int>(r.size())) {
    if (flags) *flags = TVHT_NOWHERE;
    return nullptr;
  }
  Item* it = r[static_cast<size_t>(row)];
  RowLayout l = layoutRow(h, t, it, row);
  if (p.x < l.stateLeft) {
    bool onOwnColumn = l.column >= 0 && p.x >= l.stateLeft - t->indent;
    f = onOwnColumn && hasButton(h, t, it) ? TVHT_ONITEMBUTTON : TVHT_ONITEMINDENT;
  } else if (p.x < l.imageLeft) {
    f = TVHT_ONITEMSTATEICON;
  } else if (p.x < l.labelLeft) {
    f = TVHT_ONITEMICON;
  } else if (p.x < l.labelRight) {
    f = TVHT_ONITEMLABEL;
  } else {
    f = TVHT_ONITEMRIGHT;
  }
  if (flags) *flags = f;
  return it;
}

// ---- the item under the mouse ---------------------------------------------------------------

// The hot item is the tooltip's one tool, over the item's row up to the end of its label (the
// tool's id: the item): moving onto another item is moving onto another tool.
void setHot(HWND h, Tree* t, Item* it) {
  if (it == t->hot) return;
  bool tips = t->tips && IsWindow(t->tips);
  TOOLINFOA ti{};
  ti.cbSize = sizeof ti;
  ti.hwnd = h;
  if (tips && t->hot) {
    ti.uId = reinterpret_cast<UINT_PTR>(t->hot);
    SendMessageA(t->tips, TTM_DELTOOLA, 0, reinterpret_cast<LPARAM>(&ti));
  }
  t->hot = it;
  if (!tips || !it) return;
  int row = rowOf(t, it);
  if (row < 0) return;
  RowLayout l = layoutRow(h, t, it, row);
  ti.uId = reinterpret_cast<UINT_PTR>(it);
  ti.rect = {l.stateLeft, l.top, l.labelRight, l.bottom};
  ti.lpszText = LPSTR_TEXTCALLBACKA;
  SendMessageA(t->tips, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&ti));
}

void trackHot(HWND h, Tree* t, POINT p) {
  UINT flags = 0;
  Item* it = hitTest(h, t, p, &flags);
  if (!still(h, t)) return;
  if (!(flags & TVHT_ONITEM) || !isLive(t, it)) it = nullptr;
  setHot(h, t, it);
}

// ---- selection and expansion ----------------------------------------------------------------

bool expand(HWND h, Tree* t, Item* it, UINT code, bool byUser);

// Makes the item shown in the tree: its collapsed ancestors expand (as TVM_EXPAND does).  False
// when one of them refused or the control went.
bool expandAncestors(HWND h, Tree* t, Item* it) {
  std::vector<Item*> chain;
  for (Item* p = it->parent; p && p != &t->root; p = p->parent) chain.push_back(p);
  for (auto at = chain.rbegin(); at != chain.rend(); ++at) {
    if (!((*at)->state & TVIS_EXPANDED)) expand(h, t, *at, TVE_EXPAND, false);
    if (!still(h, t) || !isLive(t, it)) return false;
  }
  return shownInTree(t, it);
}

// Moves the selection (the caret) to it (NULL: none), asking the parent first.  True when the
// item is selected after it.
bool select(HWND h, Tree* t, Item* it, UINT action, bool show = true) {
  if (it == t->caret) {
    if (it && show) scrollTo(h, t, it);
    return true;
  }
  Item* old = t->caret;
  if (notifyItems(h, TVN_SELCHANGINGA, action, old, it)) return false;
  if (!still(h, t) || (it && !isLive(t, it))) return false;
  old = t->caret;
  if (old) old->state &= ~static_cast<UINT>(TVIS_SELECTED);
  t->caret = it;
  if (it) it->state |= TVIS_SELECTED;
  InvalidateRect(h, nullptr, TRUE);
  if (it && show && expandAncestors(h, t, it)) scrollTo(h, t, it);
  if (!still(h, t)) return false;
  notifyItems(h, TVN_SELCHANGEDA, action, isLive(t, old) ? old : nullptr, isLive(t, it) ? it : nullptr);
  return true;
}

void deleteItem(HWND h, Tree* t, Item* it);

// Expands or collapses an item (code: TVE_*).  TVM_EXPAND notifies the parent until the item was
// expanded once; the user's expanding (byUser) always does.
bool expand(HWND h, Tree* t, Item* it, UINT code, bool byUser) {
  if (!isLive(t, it)) return false;
  UINT op = code & TVE_TOGGLE;
  bool open = (it->state & TVIS_EXPANDED) != 0;
  if (op == TVE_TOGGLE) op = open ? TVE_COLLAPSE : TVE_EXPAND;
  if (op != TVE_EXPAND && op != TVE_COLLAPSE) return false;
  if (!childrenOf(h, it) || !still(h, t) || !isLive(t, it)) return false;
  if ((op == TVE_EXPAND) == open && !(code & TVE_COLLAPSERESET)) return true;
  bool tell = byUser || !(it->state & TVIS_EXPANDEDONCE);
  if (tell) {
    NMTREEVIEWA nm{};
    nm.action = op;
    describe(&nm.itemNew, it);
    if (notify(h, TVN_ITEMEXPANDINGA, &nm.hdr)) return false;
    if (!still(h, t) || !isLive(t, it)) return false;
  }
  if (op == TVE_EXPAND) {
    it->state |= TVIS_EXPANDED | TVIS_EXPANDEDONCE;
  } else {
    it->state &= ~static_cast<UINT>(TVIS_EXPANDED);
    if (isAncestor(it, t->caret)) select(h, t, it, TVC_UNKNOWN, false);
    if (!still(h, t) || !isLive(t, it)) return false;
    if (code & TVE_COLLAPSERESET) {
      it->state &= ~static_cast<UINT>(TVIS_EXPANDEDONCE);
      while (it->first && still(h, t) && isLive(t, it)) deleteItem(h, t, it->first);
      if (!still(h, t) || !isLive(t, it)) return false;
    }
  }
  changed(h, t);
  if (op == TVE_EXPAND && byUser && it->last) {
    // Show as many of the new children as fit, the item itself staying in view.
    int r = rowOf(t, it), page = pageRows(h, t);
    Item* lastShown = it->last;
    int end = rowOf(t, lastShown);
    if (r >= 0 && end >= t->top + page) setTop(h, t, std::min(r, end - page + 1));
  }
  if (tell) {
    NMTREEVIEWA nm{};
    nm.action = op;
    describe(&nm.itemNew, it);
    notify(h, TVN_ITEMEXPANDEDA, &nm.hdr);
  }
  return true;
}

// ---- label editing --------------------------------------------------------------------------

bool endEdit(HWND h, Tree* t, bool cancel);

LRESULT CALLBACK editProc(HWND e, UINT msg, WPARAM wp, LPARAM lp) {
  HWND h = GetParent(e);
  Tree* t = h ? data(h) : nullptr;
  WNDPROC base = t && t->edit == e ? t->editProc : nullptr;
  if (!base) return DefWindowProcA(e, msg, wp, lp);
  switch (msg) {
    case WM_GETDLGCODE: return DLGC_WANTALLKEYS | CallWindowProcA(base, e, msg, wp, lp);
    case WM_KEYDOWN:
      if (wp == VK_RETURN || wp == VK_ESCAPE) {
        endEdit(h, t, wp == VK_ESCAPE);
        return 0;
      }
      break;
    case WM_CHAR:
      if (wp == '\r' || wp == 27) return 0;
      break;
    case WM_KILLFOCUS: {
      LRESULT r = CallWindowProcA(base, e, msg, wp, lp);
      if (still(h, t) && t->edit == e) endEdit(h, t, false);
      return r;
    }
    default: break;
  }
  return CallWindowProcA(base, e, msg, wp, lp);
}

// Starts the label edit: the edit exists (hidden) while the parent is asked, so that it may
// set it up (TVM_GETEDITCONTROL); a non-zero answer destroys it again.
HWND beginEdit(HWND h, Tree* t, Item* it) {
  if (t->edit) endEdit(h, t, false);
  if (!still(h, t) || !isLive(t, it)) return nullptr;
  if (!expandAncestors(h, t, it)) return nullptr;
  scrollTo(h, t, it);
  std::string text = shownOf(h, it, TVIF_TEXT).text;
  if (!still(h, t) || !isLive(t, it) || t->edit) return nullptr;
  int row = rowOf(t, it);
  if (row < 0) return nullptr;
  RowLayout l = layoutRow(h, t, it, row);
  if (!still(h, t) || !isLive(t, it)) return nullptr;
  int w = std::max(l.labelRight - l.labelLeft + 24, 64);
  auto inst = reinterpret_cast<HINSTANCE>(GetWindowLongA(h, GWL_HINSTANCE));
  HWND e = CreateWindowExA(0, "Edit", text.c_str(), WS_CHILD | WS_BORDER | ES_AUTOHSCROLL | ES_LEFT, l.labelLeft - 1,
                           l.top, w, l.bottom - l.top, h, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kEditId)), inst,
                           nullptr);
  if (!e) return nullptr;
  SendMessageA(e, WM_SETFONT, reinterpret_cast<WPARAM>(fontOf(t)), FALSE);
  t->edit = e;
  t->editItem = it;
  t->editProc = reinterpret_cast<WNDPROC>(SetWindowLongA(e, GWL_WNDPROC, reinterpret_cast<LONG>(editProc)));
  NMTVDISPINFOA nm{};
  describe(&nm.item, it);
  nm.item.mask |= TVIF_TEXT;
  nm.item.pszText = text.data();
  nm.item.cchTextMax = static_cast<int>(text.size()) + 1;
  LRESULT refused = notify(h, TVN_BEGINLABELEDITA, &nm.hdr);
  if (!still(h, t)) return nullptr;
  if (t->edit != e) return nullptr;  // ended meanwhile
  if (refused || !isLive(t, it)) {
    t->edit = nullptr;
    t->editItem = nullptr;
    SetWindowLongA(e, GWL_WNDPROC, reinterpret_cast<LONG>(t->editProc));
    DestroyWindow(e);
    return nullptr;
  }
  SendMessageA(e, EM_SETSEL, 0, -1);
  ShowWindow(e, SW_SHOW);
  SetFocus(e);
  return still(h, t) && t->edit == e ? e : nullptr;
}

// Ends the label edit: the parent is told the new text (NULL when cancelled) and keeps it by a
// non-zero answer.
bool endEdit(HWND h, Tree* t, bool cancel) {
  HWND e = t->edit;
  if (!e) return false;
  Item* it = t->editItem;
  t->edit = nullptr;
  t->editItem = nullptr;
  int n = GetWindowTextLengthA(e);
  std::string text(static_cast<size_t>(std::max(n, 0)) + 1, '\0');
  GetWindowTextA(e, text.data(), n + 1);
  text.resize(std::strlen(text.c_str()));
  // The edit's own procedure again before it loses the focus and goes.
  SetWindowLongA(e, GWL_WNDPROC, reinterpret_cast<LONG>(t->editProc));
  if (GetFocus() == e) SetFocus(h);
  if (!still(h, t)) return false;
  DestroyWindow(e);
  if (!still(h, t)) return false;
  InvalidateRect(h, nullptr, TRUE);
  if (!isLive(t, it)) return false;
  NMTVDISPINFOA nm{};
  describe(&nm.item, it);
  nm.item.mask |= TVIF_TEXT;
  nm.item.pszText = cancel ? nullptr : text.data();
  nm.item.cchTextMax = static_cast<int>(text.size()) + 1;
  LRESULT keep = notify(h, TVN_ENDLABELEDITA, &nm.hdr);
  if (!still(h, t) || !isLive(t, it)) return false;
  if (!cancel && keep && !it->textCallback) {
    it->text = text;
    it->width = -1;
    t->contentW = -1;
    updateScrollBars(h, t);
  }
  return true;
}

// ---- deletion -------------------------------------------------------------------------------

void collect(Item* it, std::vector<Item*>* out) {
  for (Item* c = it->first; c; c = c->next) collect(c, out);
  out->push_back(it);
}

// Deletes an item and everything under it (the root: every item), the parent told of each
// (TVN_DELETEITEM, children before their parents).  The items leave the tree before the first
// notification, so that the parent sees a consistent tree whatever it asks.
void deleteItem(HWND h, Tree* t, Item* it) {
  std::vector<Item*> gone;
  Item* nextCaret = nullptr;
  bool all = it == &t->root;
  if (all) {
    for (Item* c = t->root.first; c; c = c->next) collect(c, &gone);
  } else {
    if (it->dying) return;
    collect(it, &gone);
  }
  if (gone.empty()) return;
  bool caretGoes = false;
  for (Item* g : gone) {
    g->dying = true;
    if (g == t->caret) caretGoes = true;
    if (g == t->drop) t->drop = nullptr;
    if (g == t->hot) setHot(h, t, nullptr);
    if (g == t->pressed) t->pressed = nullptr;
  }
  if (caretGoes && !all) nextCaret = it->next ? it->next : it->prev ? it->prev : it->parent != &t->root ? it->parent : nullptr;
  if (caretGoes) t->caret = nullptr;
  if (all) {
    t->root.first = t->root.last = nullptr;
  } else {
    unlink(it);
  }
  if (t->editItem && t->editItem->dying) endEdit(h, t, true);
  if (!still(h, t)) t = nullptr;
  if (t) changed(h, t);
  for (Item* g : gone) {
    if (t) {
      NMTREEVIEWA nm{};
      nm.itemOld.mask = TVIF_HANDLE | TVIF_PARAM;
      nm.itemOld.hItem = handle(g);
      nm.itemOld.lParam = g->param;
      notify(h, TVN_DELETEITEMA, &nm.hdr);
      if (!still(h, t)) t = nullptr;
    }
    if (t) t->live.erase(g);
    g->first = g->last = nullptr;  // every descendant is in `gone` and freed by itself
    delete g;
  }
  if (t && nextCaret && isLive(t, nextCaret)) select(h, t, nextCaret, TVC_UNKNOWN);
}

// ---- items: insert, get, set ----------------------------------------------------------------

void setFields(Item* it, const TVITEMA* tv) {
  UINT m = tv->mask;
  if (m & TVIF_TEXT) {
    it->textCallback = tv->pszText == LPSTR_TEXTCALLBACKA;
    it->text = it->textCallback || !tv->pszText ? "" : tv->pszText;
    it->width = -1;
  }
  if (m & TVIF_IMAGE) it->image = tv->iImage;
  if (m & TVIF_SELECTEDIMAGE) it->selImage = tv->iSelectedImage;
  if (m & TVIF_PARAM) it->param = tv->lParam;
  if (m & TVIF_CHILDREN) {
    it->childrenGiven = true;
    it->children = tv->cChildren;
  }
  if (m & TVIF_STATE) {
    UINT old = it->state;
    it->state = (it->state & ~tv->stateMask) | (tv->state & tv->stateMask);
    if ((old ^ it->state) & TVIS_BOLD) it->width = -1;
  }
}

Item* insertItem(HWND h, Tree* t, const TVINSERTSTRUCTA* is) {
  if (!is) return nullptr;
  Item* p = parentOf(t, is->hParent);
  if (!p) return nullptr;
  auto* it = new Item;
  setFields(it, &is->item);
  // TVIS_SELECTED given here only draws the item selected: the caret moves by TVM_SELECTITEM.
  Item* after = p->last;
  HTREEITEM where = is->hInsertAfter;
  if (where == TVI_FIRST) {
    after = nullptr;
  } else if (where == TVI_SORT) {
    after = nullptr;
    for (Item* c = p->first; c && (c->textCallback || lstrcmpiA(c->text.c_str(), it->text.c_str()) <= 0); c = c->next)
      after = c;
  } else if (where != TVI_LAST && where) {
    Item* s = itemOf(t, where);
    if (s && s->parent == p) after = s;
  }
  linkAfter(p, it, after);
  t->live.insert(it);
  if (p == &t->root || ((p->state & TVIS_EXPANDED) && shownInTree(t, it))) {
    // A new row: the widest row can only grow.
    int w = t->contentW;
    t->rowsDirty = true;
    t->contentW = -1;
    if (w >= 0) {
      int right = rowRight(h, t, it);
      if (!still(h, t)) return isLive(t, it) ? it : nullptr;
      t->contentW = std::max(w, right);
    }
    updateScrollBars(h, t);
    InvalidateRect(h, nullptr, TRUE);
  } else {
    InvalidateRect(h, nullptr, TRUE);  // the parent's button may appear
  }
  return it;
}

LRESULT getItem(HWND h, Tree* t, TVITEMA* tv) {
  if (!tv) return FALSE;
  Item* it = itemOf(t, tv->hItem);
  if (!it) return FALSE;
  UINT m = tv->mask;
  if (m & TVIF_STATE) tv->state = it->state;  // every bit: callers often leave stateMask 0
  if (m & TVIF_PARAM) tv->lParam = it->param;
  if (m & TVIF_IMAGE) tv->iImage = it->image;
  if (m & TVIF_SELECTEDIMAGE) tv->iSelectedImage = it->selImage;
  if (m & TVIF_CHILDREN) tv->cChildren = it->childrenGiven ? it->children : (it->first ? 1 : 0);
  if (m & TVIF_TEXT) {
    if (tv->pszText && tv->cchTextMax > 0) {
      std::string s = it->textCallback ? shownOf(h, it, TVIF_TEXT).text : it->text;
      size_t n = std::min(s.size(), static_cast<size_t>(tv->cchTextMax - 1));
      s.copy(tv->pszText, n);
      tv->pszText[n] = 0;
    }
  }
  return TRUE;
}

LRESULT setItem(HWND h, Tree* t, const TVITEMA* tv) {
  if (!tv) return FALSE;
  Item* it = itemOf(t, tv->hItem);
  if (!it) return FALSE;
  UINT oldState = it->state;
  setFields(it, tv);
  t->contentW = -1;
  if ((oldState ^ it->state) & TVIS_EXPANDED) {
    t->rowsDirty = true;
    if (!(it->state & TVIS_EXPANDED) && isAncestor(it, t->caret)) select(h, t, it, TVC_UNKNOWN, false);
    if (!still(h, t)) return TRUE;
  }
  updateScrollBars(h, t);
  InvalidateRect(h, nullptr, TRUE);
  return TRUE;
}

// The item a TVGN_* code names from `from`.
Item* nextItem(HWND h, Tree* t, UINT code, HTREEITEM from) {
  Item* it = itemOf(t, from);
  switch (code) {
    case TVGN_ROOT: return t->root.first;
    case TVGN_CARET: return t->caret;
    case TVGN_DROPHILITE: return t->drop;
    case TVGN_FIRSTVISIBLE: {
      const auto& r = rows(t);
      clampTop(h, t);
      return t->top < static_cast<int>(r.size()) ? r[static_cast<size_t>(t->top)] : nullptr;
    }
    case TVGN_LASTVISIBLE: {
      const auto& r = rows(t);
      return r.empty() ? nullptr : r.back();
    }
    case TVGN_CHILD:
      if (!from || from == TVI_ROOT) return t->root.first;
      return it ? it->first : nullptr;
    case TVGN_NEXT: return it ? it->next : nullptr;
    case TVGN_PREVIOUS: return it ? it->prev : nullptr;
    case TVGN_PARENT: return it && it->parent != &t->root ? it->parent : nullptr;
    case TVGN_NEXTVISIBLE:
    case TVGN_PREVIOUSVISIBLE: {
      if (!it) return nullptr;
      int r = rowOf(t, it);
      if (r < 0) return nullptr;
      r += code == TVGN_NEXTVISIBLE ? 1 : -1;
      const auto& all = rows(t);
      return r >= 0 && r < static_cast<int>(all.size()) ? all[static_cast<size_t>(r)] : nullptr;
    }
    case TVGN_NEXTSELECTED: {
      // The items with TVIS_SELECTED in tree order, after `from` (NULL: from the start).
      std::vector<Item*> order;
      std::vector<Item*> stack;
      for (Item* c = t->root.last; c; c = c->prev) stack.push_back(c);
      while (!stack.empty()) {
        Item* c = stack.back();
        stack.pop_back();
        order.push_back(c);
        for (Item* k = c->last; k; k = k->prev) stack.push_back(k);
      }
      auto at = order.begin();
      if (from) {
        at = std::find(order.begin(), order.end(), it);
        if (at == order.end()) return nullptr;
        ++at;
      }
      for (; at != order.end(); ++at)
        if ((*at)->state & TVIS_SELECTED) return *at;
      return nullptr;
    }
    default: return nullptr;
  }
}

// ---- sorting --------------------------------------------------------------------------------

template <class Less>
void sortChildren(Item* p, Less less, bool recurse) {
  std::vector<Item*> kids;
  for (Item* c = p->first; c; c = c->next) kids.push_back(c);
  std::stable_sort(kids.begin(), kids.end(), less);
  p->first = p->last = nullptr;
  for (Item* c : kids) linkAfter(p, c, p->last);
  if (recurse)
    for (Item* c : kids) sortChildren(c, less, true);
}

LRESULT sortByText(HWND h, Tree* t, bool recurse, HTREEITEM from) {
  Item* p = parentOf(t, from);
  if (!p) return FALSE;
  // Texts kept as callbacks are asked once, before sorting.
  std::vector<Item*> all;
  if (recurse) collect(p, &all);
  else for (Item* c = p->first; c; c = c->next) all.push_back(c);
  for (Item* c : all)
    if (c != &t->root && isLive(t, c) && c->textCallback) {
      std::string s = shownOf(h, c, TVIF_TEXT).text;
      if (!still(h, t)) return FALSE;
      if (isLive(t, c)) c->text = s;
    }
  if (!isLive(t, p) && p != &t->root) return FALSE;
  sortChildren(p, [](const Item* a, const Item* b) { return lstrcmpiA(a->text.c_str(), b->text.c_str()) < 0; }, recurse);
  changed(h, t);
  return TRUE;
}

LRESULT sortByCallback(HWND h, Tree* t, const TVSORTCB* sc) {
  if (!sc || !sc->lpfnCompare) return FALSE;
  Item* p = parentOf(t, sc->hParent);
  if (!p) return FALSE;
  PFNTVCOMPARE cmp = sc->lpfnCompare;
  LPARAM extra = sc->lParam;
  sortChildren(p, [cmp, extra](const Item* a, const Item* b) { return cmp(a->param, b->param, extra) < 0; }, false);
  if (still(h, t)) changed(h, t);
  return TRUE;
}

// ---- painting -------------------------------------------------------------------------------

COLORREF bkColour(Tree* t) { return t->bk == CLR_NONE ? GetSysColor(COLOR_WINDOW) : t->bk; }
COLORREF fgColour(Tree* t) { return t->fg == CLR_NONE ? GetSysColor(COLOR_WINDOWTEXT) : t->fg; }
COLORREF lineColour(Tree* t) { return t->lines == CLR_DEFAULT ? GetSysColor(COLOR_GRAYTEXT) : t->lines; }

// Dotted lines: every other pixel.
void dotsH(HDC dc, int x0, int x1, int y, COLORREF c) {
  for (int x = x0 + ((x0 + y) & 1); x < x1; x += 2) SetPixel(dc, x, y, c);
}
void dotsV(HDC dc, int x, int y0, int y1, COLORREF c) {
  for (int y = y0 + ((x + y0) & 1); y < y1; y += 2) SetPixel(dc, x, y, c);
}

void paintRow(HWND h, Tree* t, HDC dc, Item* it, int row, DWORD st, bool focused) {
  RowLayout l = layoutRow(h, t, it, row);
  int mid = (l.top + l.bottom) / 2;
  COLORREF lc = lineColour(t);
  int depth = depthOf(t, it);
  auto centre = [&](int column) { return column * t->indent + t->indent / 2 - t->xoff; };
  if (st & TVS_HASLINES) {
    // The lines of the ancestors that have siblings still to come, then the item's own.
    Item* a = it->parent;
    for (int d = depth - 1; d >= 0 && a && a != &t->root; d--, a = a->parent) {
      int c = columnOf(st, d);
      if (c >= 0 && a->next) dotsV(dc, centre(c), l.top, l.bottom, lc);
    }
    if (l.column >= 0) {
      int x = centre(l.column);
      bool above = it->prev || it->parent != &t->root;
      dotsV(dc, x, above ? l.top : mid, it->next ? l.bottom : mid + 1, lc);
      dotsH(dc, x, l.stateLeft, mid, lc);
    }
  }
  if (hasButton(h, t, it)) {
    if (!still(h, t) || !isLive(t, it)) return;
    int x = centre(l.column) - kButtonSize / 2, y = mid - kButtonSize / 2;
    RECT box = {x, y, x + kButtonSize, y + kButtonSize};
    HBRUSH bg = CreateSolidBrush(bkColour(t));
    FillRect(dc, &box, bg);
    DeleteObject(bg);
    HBRUSH frame = CreateSolidBrush(GetSysColor(COLOR_BTNSHADOW));
    FrameRect(dc, &box, frame);
    DeleteObject(frame);
    RECT bar = {x + 2, mid, x + kButtonSize - 2, mid + 1};
    FillRect(dc, &bar, GetSysColorBrush(COLOR_WINDOWTEXT));
    if (!(it->state & TVIS_EXPANDED)) {
      RECT up = {x + kButtonSize / 2, y + 2, x + kButtonSize / 2 + 1, y + kButtonSize - 2};
      FillRect(dc, &up, GetSysColorBrush(COLOR_WINDOWTEXT));
    }
  }
  int idx = static_cast<int>((it->state & TVIS_STATEIMAGEMASK) >> 12);
  if (t->stateImages && idx > 0) {
    int sx, sy;
    imageSize(t->stateImages, &sx, &sy);
    ImageList_Draw(t->stateImages, idx, dc, l.stateLeft, mid - sy / 2, ILD_TRANSPARENT);
  }
  bool selected = (it->state & TVIS_SELECTED) != 0;
  Shown s = shownOf(h, it, TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE);
  if (!still(h, t) || !isLive(t, it)) return;
  if (t->images) {
    int image = selected ? s.selImage : s.image;
    int cx, cy;
    imageSize(t->images, &cx, &cy);
    if (image >= 0) ImageList_Draw(t->images, image, dc, l.imageLeft, mid - cy / 2, ILD_TRANSPARENT);
  }
  bool drop = (it->state & TVIS_DROPHILITED) != 0;
  bool lit = drop || (selected && (focused || (st & TVS_SHOWSELALWAYS)));
  RECT label = {l.labelLeft, l.top, l.labelRight, l.bottom};
  COLORREF text = fgColour(t);
  if (lit) {
    bool strong = focused || drop;
    FillRect(dc, &label, GetSysColorBrush(strong ? COLOR_HIGHLIGHT : COLOR_BTNFACE));
    text = GetSysColor(strong ? COLOR_HIGHLIGHTTEXT : COLOR_BTNTEXT);
  }
  if (!IsWindowEnabled(h)) text = GetSysColor(COLOR_GRAYTEXT);
  HGDIOBJ oldFont = SelectObject(dc, (it->state & TVIS_BOLD) ? boldOf(t) : fontOf(t));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, text);
  RECT tr = {label.left + kLabelPad, label.top, label.right, label.bottom};
  if (!s.text.empty())
    DrawTextA(dc, s.text.c_str(), static_cast<int>(s.text.size()), &tr, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
  SelectObject(dc, oldFont);
  if (it == t->caret && focused) DrawFocusRect(dc, &label);
}

void paint(HWND h, Tree* t, HDC dc) {
  RECT cr;
  GetClientRect(h, &cr);
  int saved = SaveDC(dc);
  if (t->edit && IsWindow(t->edit)) {
    // The label edit draws itself.
    RECT e;
    GetWindowRect(t->edit, &e);
    MapWindowPoints(nullptr, h, reinterpret_cast<POINT*>(&e), 2);
    ExcludeClipRect(dc, e.left, e.top, e.right, e.bottom);
  }
  HBRUSH bg = CreateSolidBrush(bkColour(t));
  FillRect(dc, &cr, bg);
  DeleteObject(bg);
  DWORD st = styleOf(h);
  bool focused = GetFocus() == h || (t->edit && GetFocus() == t->edit);
  clampTop(h, t);
  int ih = itemHeight(t);
  std::vector<Item*> r = rows(t);  // a copy: callbacks may change the tree while painting
  int last = std::min(static_cast<int>(r.size()), t->top + static_cast<int>(cr.bottom) / ih + 1);
  for (int i = t->top; i < last; i++) {
    Item* it = r[static_cast<size_t>(i)];
    if (!isLive(t, it)) continue;
    paintRow(h, t, dc, it, i, st, focused);
    if (!still(h, t)) break;
  }
  RestoreDC(dc, saved);
}

// ---- tooltip --------------------------------------------------------------------------------

void createTooltip(HWND h, Tree* t) {
  auto inst = reinterpret_cast<HINSTANCE>(GetWindowLongA(h, GWL_HINSTANCE));
  HWND tip = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                             CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, h, nullptr, inst, nullptr);
  if (!tip) return;
  t->tips = t->ownTips = tip;
}

void relay(Tree* t, HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  w32::ui::relayToTooltip(t->tips, h, msg, wp, lp);
}

// The tooltip asks for the hot item's text: the parent's info tip (TVS_INFOTIP), else the label
// when it does not show whole.
LRESULT tipText(HWND h, Tree* t, NMTTDISPINFOA* di) {
  di->lpszText = di->szText;
  di->szText[0] = 0;
  Item* it = t->hot;
  if (!isLive(t, it)) return 0;
  if (styleOf(h) & TVS_INFOTIP) {
    std::vector<char> buf(1024, '\0');
    NMTVGETINFOTIPA nm{};
    nm.pszText = buf.data();
    nm.cchTextMax = static_cast<int>(buf.size());
    nm.hItem = handle(it);
    nm.lParam = it->param;
    notify(h, TVN_GETINFOTIPA, &nm.hdr);
    if (!still(h, t)) return 0;
    buf.back() = 0;
    t->tipText = buf.data();
  } else {
    int row = rowOf(t, it);
    if (row < 0 || layoutRow(h, t, it, row).labelRight <= clientWidth(h)) return 0;
    t->tipText = shownOf(h, it, TVIF_TEXT).text;
    if (!still(h, t)) return 0;
  }
  di->lpszText = t->tipText.data();
  return 0;
}

// ---- input ----------------------------------------------------------------------------------

void keyDown(HWND h, Tree* t, WPARAM vk, LPARAM lp) {
  NMTVKEYDOWN nm{};
  nm.wVKey = static_cast<WORD>(vk);
  nm.flags = static_cast<UINT>(lp);
  notify(h, TVN_KEYDOWN, &nm.hdr);
  if (!still(h, t)) return;
  if (vk == VK_RETURN) {
    w32::ui::notifyParent(h, NM_RETURN);
    return;
  }
  const auto& r = rows(t);
  if (r.empty()) return;
  Item* c = isLive(t, t->caret) && shownInTree(t, t->caret) ? t->caret : nullptr;
  int row = c ? rowOf(t, c) : -1;
  bool kids = c && childrenOf(h, c);
  if (!still(h, t) || (c && !isLive(t, c))) return;
  int n = static_cast<int>(r.size()), page = pageRows(h, t);
  auto rowItem = [&](int i) { return r[static_cast<size_t>(std::clamp(i, 0, n - 1))]; };
  Item* to = nullptr;
  switch (vk) {
    case VK_UP: to = c ? rowItem(row - 1) : rowItem(0); break;
    case VK_DOWN: to = c ? rowItem(row + 1) : rowItem(0); break;
    case VK_HOME: to = rowItem(0); break;
    case VK_END: to = rowItem(n - 1); break;
    case VK_PRIOR: to = c ? rowItem(row - std::max(1, page - 1)) : rowItem(0); break;
    case VK_NEXT: to = c ? rowItem(row + std::max(1, page - 1)) : rowItem(0); break;
    case VK_LEFT:
      if (!c) to = rowItem(0);
      else if ((c->state & TVIS_EXPANDED) && kids) expand(h, t, c, TVE_COLLAPSE, true);
      else if (c->parent != &t->root) to = c->parent;
      break;
    case VK_RIGHT:
      if (!c) to = rowItem(0);
      else if (!(c->state & TVIS_EXPANDED) && kids) expand(h, t, c, TVE_EXPAND, true);
      else if ((c->state & TVIS_EXPANDED) && c->first) to = c->first;
      break;
    case VK_ADD:
      if (c) expand(h, t, c, TVE_EXPAND, true);
      break;
    case VK_SUBTRACT:
      if (c) expand(h, t, c, TVE_COLLAPSE, true);
      break;
    case VK_MULTIPLY:
      if (c) {
        std::vector<Item*> under;
        collect(c, &under);
        for (auto at = under.rbegin(); at != under.rend() && still(h, t); ++at)
          if (isLive(t, *at) && !((*at)->state & TVIS_EXPANDED)) expand(h, t, *at, TVE_EXPAND, true);
      }
      break;
    default: return;
  }
  if (to && still(h, t) && isLive(t, to)) select(h, t, to, TVC_BYKEYBOARD);
}

void vscroll(HWND h, Tree* t, WPARAM wp) {
  int page = pageRows(h, t);
  switch (LOWORD(wp)) {
    case SB_LINEUP: setTop(h, t, t->top - 1); break;
    case SB_LINEDOWN: setTop(h, t, t->top + 1); break;
    case SB_PAGEUP: setTop(h, t, t->top - page); break;
    case SB_PAGEDOWN: setTop(h, t, t->top + page); break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: setTop(h, t, HIWORD(wp)); break;
    case SB_TOP: setTop(h, t, 0); break;
    case SB_BOTTOM: setTop(h, t, static_cast<int>(rows(t).size())); break;
    default: break;
  }
}

void hscroll(HWND h, Tree* t, WPARAM wp) {
  int page = std::max(1, clientWidth(h));
  switch (LOWORD(wp)) {
    case SB_LINELEFT: setXoff(h, t, t->xoff - t->indent); break;
    case SB_LINERIGHT: setXoff(h, t, t->xoff + t->indent); break;
    case SB_PAGELEFT: setXoff(h, t, t->xoff - page); break;
    case SB_PAGERIGHT: setXoff(h, t, t->xoff + page); break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: setXoff(h, t, HIWORD(wp)); break;
    case SB_LEFT: setXoff(h, t, 0); break;
    case SB_RIGHT: setXoff(h, t, contentWidth(h, t)); break;
    default: break;
  }
}

POINT pointOf(LPARAM lp) { return POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)}; }

void leftDown(HWND h, Tree* t, LPARAM lp) {
  KillTimer(h, kEditTimer);
  if (t->edit) endEdit(h, t, false);
  if (!still(h, t)) return;
  if (GetFocus() != h) {
    SetFocus(h);
    if (!still(h, t)) return;
  }
  UINT flags = 0;
  Item* it = hitTest(h, t, pointOf(lp), &flags);
  if (!still(h, t)) return;
  t->leftDown = true;
  t->pressed = nullptr;
  if (!isLive(t, it)) it = nullptr;
  if (it && (flags & TVHT_ONITEMBUTTON)) {
    expand(h, t, it, TVE_TOGGLE, true);
    return;
  }
  if (it && (flags & TVHT_ONITEM)) {
    t->pressed = it;
    t->pressedOnCaretLabel = it == t->caret && (flags & TVHT_ONITEMLABEL);
  }
}

void leftUp(HWND h, Tree* t) {
  if (!t->leftDown) return;
  t->leftDown = false;
  Item* it = t->pressed;
  bool onCaretLabel = t->pressedOnCaretLabel;
  t->pressed = nullptr;
  if (w32::ui::notifyParent(h, NM_CLICK) || !still(h, t) || !isLive(t, it)) return;
  if (onCaretLabel && (styleOf(h) & TVS_EDITLABELS)) {
    // Editing starts once no double click can come.
    SetTimer(h, kEditTimer, GetDoubleClickTime(), nullptr);
    return;
  }
  select(h, t, it, TVC_BYMOUSE);
}

void leftDouble(HWND h, Tree* t, LPARAM lp) {
  KillTimer(h, kEditTimer);
  t->leftDown = false;  // the release that ends a double click is no click
  t->pressed = nullptr;
  if (w32::ui::notifyParent(h, NM_DBLCLK) || !still(h, t)) return;
  UINT flags = 0;
  Item* it = hitTest(h, t, pointOf(lp), &flags);
  if (still(h, t) && isLive(t, it) && (flags & (TVHT_ONITEM | TVHT_ONITEMBUTTON))) expand(h, t, it, TVE_TOGGLE, true);
}

// ---- messages -------------------------------------------------------------------------------

void destroyItems(HWND h, Tree* t) {
  if (t->root.first) deleteItem(h, t, &t->root);
}

LRESULT CALLBACK treeProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  Tree* t = w32::ui::controlData<Tree>(h, msg);
  if (!t) return DefWindowProcA(h, msg, wp, lp);
  switch (msg) {
    case WM_CREATE:
      if (!(styleOf(h) & TVS_NOTOOLTIPS)) createTooltip(h, t);
      updateScrollBars(h, t);
      return 0;
    case WM_DESTROY:
      KillTimer(h, kEditTimer);
      if (t->edit) endEdit(h, t, true);
      if (!still(h, t)) return 0;
      destroyItems(h, t);
      if (!still(h, t)) return 0;
      if (t->ownTips && IsWindow(t->ownTips)) DestroyWindow(t->ownTips);
      t->ownTips = t->tips = nullptr;
      if (t->bold) DeleteObject(t->bold);
      t->bold = nullptr;
      return 0;

    case WM_SIZE:
    case WM_STYLECHANGED:
      updateScrollBars(h, t);
      InvalidateRect(h, nullptr, TRUE);
      return 0;
    case WM_SETFONT:
      t->font = reinterpret_cast<HFONT>(wp);
      fontChanged(t);
      updateScrollBars(h, t);
      if (LOWORD(lp)) InvalidateRect(h, nullptr, TRUE);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(t->font);
    case WM_ERASEBKGND: return 1;  // painting fills the background
    case WM_PRINTCLIENT:
    case WM_PAINT: return w32::ui::paintMessage(h, wp, [&](HDC dc) { paint(h, t, dc); });
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      InvalidateRect(h, nullptr, TRUE);
      w32::ui::notifyParent(h, msg == WM_SETFOCUS ? NM_SETFOCUS : NM_KILLFOCUS);
      return 0;
    case WM_ENABLE: InvalidateRect(h, nullptr, TRUE); return 0;
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_TIMER:
      if (wp == kEditTimer) {
        KillTimer(h, kEditTimer);
        if (isLive(t, t->caret)) beginEdit(h, t, t->caret);
      }
      return 0;
    case WM_VSCROLL: vscroll(h, t, wp); return 0;
    case WM_HSCROLL: hscroll(h, t, wp); return 0;
    case WM_MOUSEWHEEL: setTop(h, t, t->top - 3 * GET_WHEEL_DELTA_WPARAM(wp) / WHEEL_DELTA); return 0;
    case WM_COMMAND:
      // The label edit's own notifications stay here.
      return 0;
    case WM_NOTIFY: {
      auto* nm = reinterpret_cast<NMHDR*>(lp);
      if (nm && t->tips && nm->hwndFrom == t->tips) {
        if (nm->code == TTN_GETDISPINFOA) return tipText(h, t, reinterpret_cast<NMTTDISPINFOA*>(lp));
        return GetParent(h) ? SendMessageA(GetParent(h), WM_NOTIFY, wp, lp) : 0;
      }
      return 0;
    }

    case WM_MOUSEMOVE:
      trackHot(h, t, pointOf(lp));
      relay(t, h, msg, wp, lp);
      return 0;
    case WM_LBUTTONDOWN:
      relay(t, h, msg, wp, lp);
      leftDown(h, t, lp);
      return 0;
    case WM_LBUTTONUP:
      relay(t, h, msg, wp, lp);
      leftUp(h, t);
      return 0;
    case WM_LBUTTONDBLCLK:
      relay(t, h, msg, wp, lp);
      leftDouble(h, t, lp);
      return 0;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
      relay(t, h, msg, wp, lp);
      if (t->edit) endEdit(h, t, false);
      if (still(h, t) && GetFocus() != h) SetFocus(h);
      return 0;
    case WM_RBUTTONUP:
      relay(t, h, msg, wp, lp);
      if (w32::ui::notifyParent(h, NM_RCLICK)) return 0;
      return DefWindowProcA(h, msg, wp, lp);
    case WM_KEYDOWN: keyDown(h, t, wp, lp); return 0;
    case WM_CHAR: return 0;

    case TVM_INSERTITEMA: return reinterpret_cast<LRESULT>(insertItem(h, t, reinterpret_cast<const TVINSERTSTRUCTA*>(lp)));
    case TVM_DELETEITEM: {
      auto hi = reinterpret_cast<HTREEITEM>(lp);
      if (!hi || hi == TVI_ROOT) {
        destroyItems(h, t);
        return TRUE;
      }
      Item* it = itemOf(t, hi);
      if (!it) return FALSE;
      deleteItem(h, t, it);
      return TRUE;
    }
    case TVM_GETITEMA: return getItem(h, t, reinterpret_cast<TVITEMA*>(lp));
    case TVM_SETITEMA: return setItem(h, t, reinterpret_cast<const TVITEMA*>(lp));
    case TVM_GETITEMSTATE: {
      Item* it = itemOf(t, reinterpret_cast<HTREEITEM>(wp));
      return it ? it->state & static_cast<UINT>(lp) : 0;
    }
    case TVM_GETNEXTITEM: return reinterpret_cast<LRESULT>(nextItem(h, t, static_cast<UINT>(wp), reinterpret_cast<HTREEITEM>(lp)));
    case TVM_GETCOUNT: return static_cast<LRESULT>(t->live.size());
    case TVM_GETVISIBLECOUNT: return std::max(0, clientHeight(h) / itemHeight(t));
    case TVM_EXPAND: {
      Item* it = itemOf(t, reinterpret_cast<HTREEITEM>(lp));
      return it ? expand(h, t, it, static_cast<UINT>(wp), false) : FALSE;
    }
    case TVM_SELECTITEM: {
      auto hi = reinterpret_cast<HTREEITEM>(lp);
      Item* it = itemOf(t, hi);
      if (hi && !it) return FALSE;
      switch (wp & ~static_cast<WPARAM>(TVSI_NOSINGLEEXPAND)) {
        case TVGN_CARET: return select(h, t, it, TVC_UNKNOWN);
        case TVGN_DROPHILITE:
          if (t->drop) t->drop->state &= ~static_cast<UINT>(TVIS_DROPHILITED);
          t->drop = it;
          if (it) it->state |= TVIS_DROPHILITED;
          InvalidateRect(h, nullptr, TRUE);
          return TRUE;
        case TVGN_FIRSTVISIBLE:
          if (!it || !expandAncestors(h, t, it)) return FALSE;
          setTop(h, t, rowOf(t, it));
          return TRUE;
        default: return FALSE;
      }
    }
    case TVM_ENSUREVISIBLE: {
      Item* it = itemOf(t, reinterpret_cast<HTREEITEM>(lp));
      if (!it) return FALSE;
      bool wasShown = shownInTree(t, it);
      if (!expandAncestors(h, t, it)) return FALSE;
      bool scrolled = scrollTo(h, t, it);
      return scrolled && wasShown;
    }
    case TVM_SORTCHILDREN: return sortByText(h, t, wp != 0, reinterpret_cast<HTREEITEM>(lp));
    case TVM_SORTCHILDRENCB: return sortByCallback(h, t, reinterpret_cast<const TVSORTCB*>(lp));
    case TVM_HITTEST: {
      auto* hi = reinterpret_cast<TVHITTESTINFO*>(lp);
      if (!hi) return 0;
      hi->hItem = handle(hitTest(h, t, hi->pt, &hi->flags));
      return reinterpret_cast<LRESULT>(hi->hItem);
    }
    case TVM_GETITEMRECT: {
      auto* r = reinterpret_cast<RECT*>(lp);
      if (!r) return FALSE;
      Item* it = itemOf(t, reinterpret_cast<HTREEITEM>(static_cast<ULONG_PTR>(r->left)));
      int row = it ? rowOf(t, it) : -1;
      if (row < 0) return FALSE;
      RowLayout l = layoutRow(h, t, it, row);
      *r = wp ? RECT{l.labelLeft, l.top, l.labelRight, l.bottom} : RECT{0, l.top, clientWidth(h), l.bottom};
      return TRUE;
    }
    case TVM_SETIMAGELIST: {
      HIMAGELIST* slot = wp == TVSIL_NORMAL ? &t->images : wp == TVSIL_STATE ? &t->stateImages : nullptr;
      if (!slot) return 0;
      HIMAGELIST old = *slot;
      *slot = reinterpret_cast<HIMAGELIST>(lp);
      t->contentW = -1;
      updateScrollBars(h, t);
      InvalidateRect(h, nullptr, TRUE);
      return reinterpret_cast<LRESULT>(old);
    }
    case TVM_GETIMAGELIST:
      return reinterpret_cast<LRESULT>(wp == TVSIL_NORMAL ? t->images : wp == TVSIL_STATE ? t->stateImages : nullptr);
    case TVM_GETINDENT: return t->indent;
    case TVM_SETINDENT:
      t->indent = std::max(static_cast<int>(wp), 4);
      t->contentW = -1;
      updateScrollBars(h, t);
      InvalidateRect(h, nullptr, TRUE);
      return TRUE;
    case TVM_GETITEMHEIGHT: return itemHeight(t);
    case TVM_SETITEMHEIGHT: {
      int old = itemHeight(t);
      int v = static_cast<short>(LOWORD(wp));
      t->heightSet = v > 0 ? v : -1;
      updateScrollBars(h, t);
      InvalidateRect(h, nullptr, TRUE);
      return old;
    }
    case TVM_SETBKCOLOR:
    case TVM_SETTEXTCOLOR:
    case TVM_SETLINECOLOR: {
      COLORREF& c = msg == TVM_SETBKCOLOR ? t->bk : msg == TVM_SETTEXTCOLOR ? t->fg : t->lines;
      COLORREF old = c == CLR_DEFAULT ? CLR_NONE : c;
      c = static_cast<COLORREF>(lp);
      if (msg != TVM_SETLINECOLOR && c == CLR_DEFAULT) c = CLR_NONE;
      InvalidateRect(h, nullptr, TRUE);
      return static_cast<LRESULT>(old);
    }
    case TVM_GETBKCOLOR: return static_cast<LRESULT>(t->bk);
    case TVM_GETTEXTCOLOR: return static_cast<LRESULT>(t->fg);
    case TVM_GETLINECOLOR: return static_cast<LRESULT>(t->lines);
    case TVM_GETTOOLTIPS: return reinterpret_cast<LRESULT>(t->tips);
    case TVM_SETTOOLTIPS: {
      HWND old = t->tips;
      setHot(h, t, nullptr);
      t->tips = reinterpret_cast<HWND>(wp);
      return reinterpret_cast<LRESULT>(old);
    }
    case TVM_EDITLABELA: {
      Item* it = itemOf(t, reinterpret_cast<HTREEITEM>(lp));
      return it ? reinterpret_cast<LRESULT>(beginEdit(h, t, it)) : 0;
    }
    case TVM_GETEDITCONTROL: return reinterpret_cast<LRESULT>(t->edit);
    case TVM_ENDEDITLABELNOW: return endEdit(h, t, wp != 0);
    case TVM_SETUNICODEFORMAT:
    case TVM_GETUNICODEFORMAT: return FALSE;
    default: return DefWindowProcA(h, msg, wp, lp);
  }
}

}  // namespace

namespace w32::ui {

void registerTreeViewClass() { registerControlClass(WC_TREEVIEWA, treeProc, 0); }

}  // namespace w32::ui
