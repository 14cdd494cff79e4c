// Menus: menu bars and pop-up menus, their items, menu templates, and the menu loop that runs a
// menu bar or a pop-up from the keyboard and the mouse.
//
// A menu is a list of items kept under the user lock; a handle names a menu by number and is never
// reused.  The menu loop runs on the thread that opened the menu: it takes that thread's messages
// itself (keys and mouse), shows each open pop-up in a window of class "#32768", and tells the
// owner what happens (WM_ENTERMENULOOP, WM_INITMENU, WM_INITMENUPOPUP, WM_MENUSELECT, WM_MENUCHAR,
// WM_ENTERIDLE, WM_UNINITMENUPOPUP, WM_EXITMENULOOP, then the chosen item's WM_COMMAND).
#include "user_internal.h"
#include "gdi_internal.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace w32::ui {
namespace {

// One entry of a menu. A non-null sub is what marks an entry as a pop-up throughout this code;
// MF_POPUP is not kept in type. The text holds the label and, after a tab, the accelerator shown
// at the right.
struct Item {
  UINT type = 0;   // MFT_*
  UINT state = 0;  // MFS_*
  UINT id = 0;
  HMENU sub = nullptr;
  std::string text;
  // The owner's own value, handed back to it as itemData in WM_MEASUREITEM and WM_DRAWITEM.
  ULONG_PTR data = 0;
  HBITMAP bitmap = nullptr;
};

// Held by raw pointer in menus() and freed only by destroyLocked. The items refer to sub-menus by
// handle, so a sub-menu that has been destroyed is noticed by a failed lookup and not by a
// dangling pointer.
struct Menu {
  bool popup = false;
  bool system = false;
  std::vector<Item> items;
};

// The map is built on first use, so it does not depend on the order in which static objects are
// initialised. It takes no lock itself: callers hold userLock().
std::map<uintptr_t, Menu*>& menus() {
  static std::map<uintptr_t, Menu*> m;
  return m;
}
// Handles go up by 4: 0x00A00010, then 0x00A00014, and so on. A stale handle therefore finds
// nothing instead of reaching a newer menu.
uintptr_t gNextMenu = 0x00A00010;

// The pointer is good only while the caller keeps the lock, since another thread could destroy the
// menu afterwards. A null handle is never in the map, so callers may pass an item's sub without
// testing it first.
Menu* menuOf(HMENU h) {
  auto it = menus().find(reinterpret_cast<uintptr_t>(h));
  return it == menus().end() ? nullptr : it->second;
}

HMENU newMenu(bool popup) {
  LayerLock g(userLock());
  Menu* m = new Menu;
  m->popup = popup;
  uintptr_t h = gNextMenu;
  gNextMenu += 4;
  menus()[h] = m;
  return reinterpret_cast<HMENU>(h);
}

// The item an API call names, with the menu that holds it (by command: searched depth first
// through the sub-menus, as Windows does).  Under the lock.
Item* itemOf(HMENU h, UINT which, bool byPos, Menu** owner = nullptr, int* pos = nullptr, int depth = 0) {
  Menu* m = menuOf(h);
  // Nothing stops a menu from being inserted below itself, so the depth limit is what ends the
  // recursion on such a cycle.
  if (!m || depth > 16) return nullptr;
  // A position counts in h alone and never descends. Through owner and pos the caller learns which
  // vector holds the item, which it needs to insert or erase there.
  if (byPos) {
    if (which >= m->items.size()) return nullptr;
    if (owner) *owner = m;
    if (pos) *pos = static_cast<int>(which);
    return &m->items[which];
  }
  // Among a menu's own items a plain command wins over a pop-up with the same identifier, because
  // pop-ups are skipped here and compared only in the second pass. A pop-up's contents are
  // searched before the items that follow it.
  for (size_t i = 0; i < m->items.size(); i++) {
    Item& it = m->items[i];
    if (!it.sub && it.id == which) {
      if (owner) *owner = m;
      if (pos) *pos = static_cast<int>(i);
      return &it;
    }
    if (it.sub)
      if (Item* in = itemOf(it.sub, which, false, owner, pos, depth + 1)) return in;
  }
  // A pop-up's own identifier is its handle's value.
  for (size_t i = 0; i < m->items.size(); i++)
    if (m->items[i].sub && m->items[i].id == which) {
      if (owner) *owner = m;
      if (pos) *pos = static_cast<int>(i);
      return &m->items[i];
    }
  return nullptr;
}

// An item from the MF_* flags of AppendMenu, InsertMenu and ModifyMenu.
Item itemFromFlags(UINT flags, UINT_PTR id, LPCSTR what) {
  Item it;
  // Type and state bits are split here so that later code can test each by itself. The position
  // flags such as MF_BYPOSITION are dropped, as they describe the call and not the item.
  it.type = flags & (MF_SEPARATOR | MF_BITMAP | MF_OWNERDRAW | MF_MENUBARBREAK | MF_MENUBREAK | MF_RIGHTJUSTIFY);
  it.state = flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_HILITE | MF_DEFAULT);
  // For a pop-up the id parameter carries the sub-menu's handle. Its low 32 bits also become the
  // identifier, which lets itemOf find the pop-up by command.
  if (flags & MF_POPUP) {
    it.sub = reinterpret_cast<HMENU>(id);
    it.id = static_cast<UINT>(id);
  } else {
    it.id = static_cast<UINT>(id);
  }
  // The last parameter is read in one of three ways: an opaque value for owner-drawn items, a
  // bitmap handle, or text. Owner-draw is tested first and so wins when both bits are set. Text is
  // copied, so the caller may release its string.
  if (flags & MF_OWNERDRAW) it.data = reinterpret_cast<ULONG_PTR>(what);
  else if (flags & MF_BITMAP) it.bitmap = reinterpret_cast<HBITMAP>(const_cast<char*>(what));
  else if (!(flags & MF_SEPARATOR) && what) it.text = what;
  return it;
}

// Places a copy of the item by position, or in front of the item that has command pos. That item
// may sit in a nested sub-menu, and then the new one goes there too. A command that is not found
// makes the item go to the end of h.
bool insertItem(HMENU h, UINT pos, bool byPos, const Item& it) {
  LayerLock g(userLock());
  Menu* m = menuOf(h);
  if (!m) {
    SetLastError(ERROR_INVALID_MENU_HANDLE);
    return false;
  }
  size_t at = m->items.size();
  if (byPos) {
    // The clamp makes a position past the end mean append: with 3 items, position 1 inserts before
    // the second, while 0xFFFFFFFF becomes 3, the end.
    at = std::min<size_t>(pos, m->items.size());
  } else if (pos != static_cast<UINT>(-1)) {
    Menu* owner = nullptr;
    int p = 0;
    if (itemOf(h, pos, false, &owner, &p)) {
      owner->items.insert(owner->items.begin() + p, it);
      if (Menu* s = menuOf(it.sub)) s->popup = true;
      return true;
    }
  }
  m->items.insert(m->items.begin() + at, it);
  // A menu attached as a sub-menu becomes a pop-up, even if CreateMenu made it as a bar.
  if (Menu* s = menuOf(it.sub)) s->popup = true;
  return true;
}

// Frees a menu and everything below it; the caller holds the lock. Items of other menus that still
// name a destroyed handle simply fail their lookup later.
void destroyLocked(HMENU h, int depth) {
  Menu* m = menuOf(h);
  if (!m || depth > 16) return;
  // Taken out of the map before the items are visited, so a cycle back to this handle, or the same
  // sub-menu listed twice, finds nothing and is not deleted a second time.
  menus().erase(reinterpret_cast<uintptr_t>(h));
  for (Item& it : m->items)
    if (it.sub) destroyLocked(it.sub, depth + 1);
  delete m;
}

// ---- templates ----------------------------------------------------------------------------

// A menu template's items (MENU or MENUEX form) into h; returns where it ends, 0 when damaged.
size_t readItems(HMENU h, const uint8_t* p, size_t size, size_t at, bool ex, int depth) {
  // Built from single bytes, low byte first, so the template needs no alignment in memory. These
  // readers check no bounds: each use must test against size beforehand.
  auto u16 = [&](size_t o) { return static_cast<uint16_t>(p[o] | p[o + 1] << 8); };
  auto u32 = [&](size_t o) { return static_cast<uint32_t>(u16(o) | u16(o + 2) << 16); };
  // Reads a zero-terminated UTF-16 string and moves the offset past its terminator. A string that
  // reaches the end of the data without a terminator is refused.
  auto text = [&](size_t* o, std::string* out) {
    std::vector<uint16_t> units;
    while (*o + 2 <= size && u16(*o)) {
      units.push_back(u16(*o));
      *o += 2;
    }
    if (*o + 2 > size) return false;
    *o += 2;
    *out = fromUtf16(units.data(), units.size());
    return true;
  };
  // Zero can stand for failure because items begin after the 4-byte header, so no valid end offset
  // is 0. Templates nested too deeply count as damaged.
  if (depth > 16) return 0;
  for (;;) {
    Item it;
    // There is no item count in a template: the item that carries the end mark closes its own
    // level, and that alone ends this loop successfully.
    bool last;
    bool popup;
    // The older form has a flags word, an identifier word and the text. A pop-up has no identifier
    // word, so its text follows the flags directly.
    if (!ex) {
      if (at + 2 > size) return 0;
      UINT flags = u16(at);
      at += 2;
      popup = flags & MF_POPUP;
      last = flags & MF_END;
      if (!popup) {
        if (at + 2 > size) return 0;
        it.id = u16(at);
        at += 2;
      }
      std::string s;
      if (!text(&at, &s)) return 0;
      it.type = flags & (MF_MENUBARBREAK | MF_MENUBREAK | MF_OWNERDRAW | MF_HELP);
      it.state = flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED);
      // The older form has no separator flag: an item with no identifier, no text and no flags is
      // one. MF_END is left out of the test so that a separator can also be the last item.
      if (!popup && !it.id && s.empty() && !(flags & ~MF_END)) it.type |= MFT_SEPARATOR;
      it.text = s;
    } else {
      // Extended items start on a multiple of 4 from the template's start, so 21 becomes 24 and 24
      // stays. The 14 bytes checked next are type, state and identifier at 4 bytes each and a
      // 2-byte flag word.
      at = (at + 3) & ~size_t(3);
      if (at + 14 > size) return 0;
      it.type = u32(at);
      it.state = u32(at + 4);
      it.id = u32(at + 8);
      UINT res = u16(at + 12);
      at += 14;
      if (!text(&at, &it.text)) return 0;
      popup = res & 0x01;
      last = res & 0x80;
      if (popup) {
        // After the text of an extended pop-up comes another alignment gap and one 4-byte value,
        // which is skipped. Running past the end here is caught by the size check at the start of
        // the nested call.
        at = (at + 3) & ~size_t(3);
        at += 4;  // help identifier
      }
    }
    if (popup) {
      it.sub = CreatePopupMenu();
      // The older form stores no identifier for a pop-up, so it gets its handle's value, just as
      // itemFromFlags does.
      if (!ex) it.id = static_cast<UINT>(reinterpret_cast<uintptr_t>(it.sub));
      // The children follow their parent directly in the data, so the nested call's end offset is
      // where the parent's next sibling begins.
      at = readItems(it.sub, p, size, at, ex, depth + 1);
      if (!at) {
        // The new sub-menu is not yet attached to h, so destroying h would not reach it. Sub-menus
        // attached earlier are freed when the caller destroys h.
        DestroyMenu(it.sub);
        return 0;
      }
    }
    insertItem(h, static_cast<UINT>(-1), true, it);
    if (last) return at;
  }
}

// ---- drawing and layout -------------------------------------------------------------------

struct Metrics {
  // All in pixels: check is the column at the left for check marks, arrow the column at the right
  // for sub-menu arrows.
  int itemH, sepH, check, arrow, charW;
};

// Measuring and drawing must both have this font selected, or the rectangles would not fit the
// text.
HFONT menuFont() { return guiFont(); }

// The mnemonic of an item's text: the character after a single '&', lower case; 0 for none.
char mnemonicOf(const std::string& s) {
  for (size_t i = 0; i + 1 < s.size(); i++)
    if (s[i] == '&') {
      // A doubled '&' is a literal one, so both characters are passed over: "Save && E&xit" gives
      // 'x'. A single '&' at the very end names nothing, because the loop stops one character
      // short.
      if (s[i + 1] == '&') {
        i++;
        continue;
      }
      char c = s[i + 1];
      return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
    }
  return 0;
}

Metrics metricsOf(HDC dc) {
  TEXTMETRICA tm;
  // Reads the font selected in dc, so callers select menuFont() first. The row height is the
  // larger of text and check mark, plus 4: with both no taller than 16 it is at most 20.
  GetTextMetricsA(dc, &tm);
  return {std::max<int>(tm.tmHeight + 4, GetSystemMetrics(SM_CYMENUCHECK) + 4), 8, 16, 16, tm.tmAveCharWidth};
}

// A copy of a menu's items for use without the lock. Drawing and the messages to the owner work on
// such copies, so a handler can change or destroy the menu meanwhile; an index kept from earlier
// must be tested against each new copy.
struct Snapshot {
  bool popup = false;
  std::vector<Item> items;
};

// Fails when the menu no longer exists, which can happen while the loop is showing it; callers
// then give up that step.
bool snapshot(HMENU h, Snapshot* s) {
  LayerLock g(userLock());
  Menu* m = menuOf(h);
  if (!m) return false;
  s->popup = m->popup;
  s->items = m->items;
  return true;
}

// "&Close\tAlt+F4" splits into "&Close" and "Alt+F4". Without a tab, find returns npos, so the
// left part is the whole text and the right part is empty.
std::string leftPart(const std::string& t) { return t.substr(0, t.find('\t')); }
std::string rightPart(const std::string& t) {
  size_t k = t.find('\t');
  return k == std::string::npos ? std::string() : t.substr(k + 1);
}

int textWidth(HDC dc, const std::string& s) {
  RECT r = {0, 0, 0, 0};
  if (s.empty()) return 0;
  // DT_CALCRECT only measures: it widens the rectangle and draws nothing.
  DrawTextA(dc, s.c_str(), -1, &r, DT_SINGLELINE | DT_CALCRECT);
  return r.right - r.left;
}

// Rectangles of a pop-up's items in its client area (owner-drawn items measured by the owner).
std::vector<RECT> layoutPopup(HWND owner, HDC dc, const Snapshot& s, SIZE* total) {
  Metrics mt = metricsOf(dc);
  std::vector<RECT> out;
  int y = 0, wLeft = 0, wRight = 0;
  // The common width is known only after the last item has been measured, so heights are gathered
  // first and the rectangles are made in a second pass.
  std::vector<int> heights;
  for (const Item& it : s.items) {
    int h = mt.itemH;
    if (it.type & MFT_SEPARATOR) {
      h = mt.sepH;
    } else if (it.type & MFT_OWNERDRAW) {
      // Width and height start at 0 and the owner fills them in. The lock is not held during this
      // message, so the handler may call menu functions.
      MEASUREITEMSTRUCT mi{ODT_MENU, 0, it.id, 0, 0, it.data};
      if (owner) SendMessageA(owner, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&mi));
      h = static_cast<int>(mi.itemHeight);
      wLeft = std::max(wLeft, static_cast<int>(mi.itemWidth));
    } else {
      wLeft = std::max(wLeft, textWidth(dc, leftPart(it.text)));
      wRight = std::max(wRight, textWidth(dc, rightPart(it.text)));
    }
    heights.push_back(h);
  }
  // With a widest label of 50, a widest accelerator of 40 and a character width of 6 this is 16 +
  // 50 + (40 + 12) + 16 + 4 = 138. Without accelerators that middle part falls away, leaving 86.
  int width = mt.check + wLeft + (wRight ? wRight + 2 * mt.charW : 0) + mt.arrow + 4;
  for (int h : heights) {
    out.push_back(RECT{0, y, width, y + h});
    y += h;
  }
  total->cx = width;
  total->cy = y;
  return out;
}

// Paints one row in client coordinates. The caller has already selected the menu font, which
// metricsOf relies on for the column widths.
void drawPopupItem(HWND owner, HDC dc, const Item& it, RECT r, bool selected) {
  Metrics mt = metricsOf(dc);
  if (it.type & MFT_SEPARATOR) {
    // The line sits in the middle of the row: for a separator from y 0 to 8 it spans 3 to 5.
    RECT line = {r.left + 1, (r.top + r.bottom) / 2 - 1, r.right - 1, (r.top + r.bottom) / 2 + 1};
    FillRect(dc, &r, GetSysColorBrush(COLOR_MENU));
    DrawEdge(dc, &line, EDGE_ETCHED, BF_TOP);
    return;
  }
  bool grey = (it.state & MFS_GRAYED) != 0;
  if (it.type & MFT_OWNERDRAW) {
    // The owner gets the whole row, check and arrow columns included, and learns from the state
    // bits how to show it.
    DRAWITEMSTRUCT di{ODT_MENU, 0, it.id, ODA_DRAWENTIRE,
                      static_cast<UINT>((selected ? ODS_SELECTED : 0) | (grey ? ODS_GRAYED : 0) |
                                        ((it.state & MFS_CHECKED) ? ODS_CHECKED : 0)),
                      nullptr, dc, r, it.data};
    if (owner) SendMessageA(owner, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&di));
    // The arrow of a sub-menu is the system's, over what the owner drew.
    if (it.sub) {
      RECT a = {r.right - mt.arrow, r.top, r.right, r.bottom};
      DrawFrameControl(dc, &a, DFC_MENU, DFCS_MENUARROW | (grey ? DFCS_INACTIVE : 0));
    }
    return;
  }
  FillRect(dc, &r, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_MENU));
  // Grey wins over selected for the text, so a greyed item under the selection keeps grey letters
  // on the highlight colour.
  COLORREF ink = grey ? GetSysColor(COLOR_GRAYTEXT) : GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT);
  SetTextColor(dc, ink);
  SetBkMode(dc, TRANSPARENT);
  if (it.state & MFS_CHECKED) {
    RECT c = {r.left, r.top, r.left + mt.check, r.bottom};
    DrawFrameControl(dc, &c, DFC_MENU, (it.type & MFT_RADIOCHECK) ? DFCS_MENUBULLET : DFCS_MENUCHECK);
  }
  // Label and accelerator share this rectangle, one aligned left and the other right; layoutPopup
  // has reserved the gap between them.
  RECT t = {r.left + mt.check, r.top, r.right - mt.arrow, r.bottom};
  DrawTextA(dc, leftPart(it.text).c_str(), -1, &t, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
  std::string acc = rightPart(it.text);
  if (!acc.empty()) DrawTextA(dc, acc.c_str(), -1, &t, DT_SINGLELINE | DT_VCENTER | DT_RIGHT | DT_NOPREFIX);
  if (it.sub) {
    RECT a = {r.right - mt.arrow, r.top, r.right, r.bottom};
    DrawFrameControl(dc, &a, DFC_MENU, DFCS_MENUARROW);
  }
}

// The bar's items left to right, wrapping to further rows when the width runs out.
std::vector<RECT> layoutBar(HDC dc, const Snapshot& s, int width) {
  Metrics mt = metricsOf(dc);
  std::vector<RECT> out;
  int x = 0, y = 0, h = GetSystemMetrics(SM_CYMENU);
  for (const Item& it : s.items) {
    int w = textWidth(dc, leftPart(it.text)) + 2 * mt.charW + 2;
    // The test x > 0 keeps an item wider than the whole bar on the current empty row instead of
    // leaving a blank one. With width 100, items of 60 and 50 do not fit together (110), so the
    // second starts a new row at x 0.
    if (x > 0 && x + w > width) {
      x = 0;
      y += h;
    }
    out.push_back(RECT{x, y, x + w, y + h});
    x += w;
  }
  return out;
}

// ---- the menu loop ------------------------------------------------------------------------

struct Level {
  // Kept as a handle and looked up again at each step, because the owner may destroy the menu
  // while it is on the screen.
  HMENU menu;
  HWND wnd = nullptr;       // its "#32768" window
  int sel = -1;             // the selected item
  // Computed once, when the pop-up opens. Items added to the menu later have no rectangle here.
  std::vector<RECT> rects;  // items, client coordinates of wnd
};

// The timer of the owner that opens the sub-menu of the item the mouse rests on (the system's
// menu show delay, 400 ms).
const UINT_PTR kSubMenuTimer = 0x7F4D;
const UINT kSubMenuDelay = 400;

// The state of one running menu, on the stack of menuBarLoop or TrackPopupMenuEx. The last entry
// of open is the innermost pop-up, and the keyboard acts on that one, or on the bar when open is
// empty.
struct Loop {
  HWND owner;
  HMENU bar = nullptr;  // a menu bar's loop: the bar, with barSel its selected item
  int barSel = -1;
  RECT barScreen{};     // the bar's rectangle on the screen
  std::vector<RECT> barRects;  // bar items, relative to barScreen
  std::vector<Level> open;     // pop-ups, outermost first
  bool returnCmd = false, noNotify = false;
  bool rightButton = true;  // the right button chooses items too (TPM_RIGHTBUTTON, menu bars)
  // Zero means nothing was chosen, so an item with identifier 0 closes the menu without sending a
  // command.
  UINT chosen = 0;
  // Only a request to stop: runLoop looks at it between messages and does the closing itself.
  bool done = false;
  HMENU chosenMenu = nullptr;
};

// Lets code that is not passed the Loop reach it: the pop-up's window procedure, EndMenu and
// GetMenuItemRect. While it is set, no second menu can be started on this thread.
thread_local Loop* tLoop = nullptr;
// The bar item a window shows selected while its menu loop runs: (window, item).
std::map<HWND, int> gBarHot;

const char* kPopupClass = "#32768";

void notifySelect(Loop& L, HMENU menu, int pos) {
  if (L.noNotify) return;
  Snapshot s;
  // With no valid item, flags of 0xFFFF and a null menu tell the owner that nothing is selected.
  if (pos < 0 || !snapshot(menu, &s) || pos >= static_cast<int>(s.items.size())) {
    SendMessageA(L.owner, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
    return;
  }
  const Item& it = s.items[pos];
  UINT flags = it.type | it.state | MF_HILITE | (it.sub ? MF_POPUP : 0);
  // A pop-up is reported by position and a command by identifier: selecting a sub-menu at position
  // 2 sends 2 together with MF_POPUP.
  UINT id = it.sub ? static_cast<UINT>(pos) : it.id;
  SendMessageA(L.owner, WM_MENUSELECT, MAKEWPARAM(id, flags & 0xFFFF), reinterpret_cast<LPARAM>(menu));
}

// A pop-up window stores no pointer to its level; it finds it by looking for its own handle in the
// running loop's list. It must therefore run on the thread of that loop.
LRESULT CALLBACK popupProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_PAINT: {
      // BeginPaint and EndPaint run even when no level is found, since otherwise the area would
      // stay invalid and WM_PAINT would keep coming.
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      Loop* L = tLoop;
      if (L) {
        for (Level& lv : L->open) {
          if (lv.wnd != h) continue;
          Snapshot s;
          if (!snapshot(lv.menu, &s)) break;
          HGDIOBJ old = SelectObject(dc, menuFont());
          // Bounded by both lists, because the menu may have gained or lost items since its
          // rectangles were computed.
          for (size_t i = 0; i < s.items.size() && i < lv.rects.size(); i++)
            drawPopupItem(L->owner, dc, s.items[i], lv.rects[i], static_cast<int>(i) == lv.sel);
          SelectObject(dc, old);
        }
      }
      EndPaint(h, &ps);
      return 0;
    }
    case WM_ERASEBKGND: {
      RECT r;
      GetClientRect(h, &r);
      FillRect(reinterpret_cast<HDC>(wp), &r, GetSysColorBrush(COLOR_MENU));
      return 1;
    }
    // A click on a pop-up must not activate it, so the owner keeps its activation and focus while
    // the menu is open.
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    case MN_GETHMENU:
      if (Loop* L = tLoop)
        for (Level& lv : L->open)
          if (lv.wnd == h) return reinterpret_cast<LRESULT>(lv.menu);
      return 0;
    default: return DefWindowProcA(h, msg, wp, lp);
  }
}

void registerPopupClass() {
  static bool done = false;
  if (done) return;
  done = true;
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.style = CS_SAVEBITS | CS_DBLCLKS;
  wc.lpfnWndProc = popupProc;
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.lpszClassName = kPopupClass;
  RegisterClassExA(&wc);
}

void redrawLevel(Level& lv) {
  // Only marks the window for painting; the WM_PAINT arrives through runLoop, which dispatches
  // what it does not handle itself.
  if (lv.wnd) InvalidateRect(lv.wnd, nullptr, TRUE);
}

void redrawBar(Loop& L) {
  if (!L.bar) return;
  gBarHot[L.owner] = L.open.empty() ? L.barSel : L.barSel;
  {
    // The bar belongs to the non-client area, so it is redrawn by marking that area dirty.
    // drawMenuBar then reads the selected item from gBarHot.
    LayerLock g(userLock());
    if (Wnd* w = find(L.owner)) {
      w->ncDirty = true;
      updatePending(w);
    }
  }
  wake();
}

// Opens pop-up menu at a screen point (the top left corner, unless flags align it otherwise).
void openPopup(Loop& L, HMENU menu, POINT at, UINT flags, int pos, bool fromBar) {
  // Sent before the menu is copied, so items the owner adds, greys or checks in its handler
  // already show in the layout.
  if (!L.noNotify)
    SendMessageA(L.owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), MAKELPARAM(pos < 0 ? 0 : pos, 0));
  Snapshot s;
  if (!snapshot(menu, &s)) return;
  registerPopupClass();
  Level lv;
  lv.menu = menu;
  // The pop-up's window does not exist yet, so its text is measured on a screen DC.
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, menuFont());
  SIZE total;
  lv.rects = layoutPopup(L.owner, dc, s, &total);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  int border = 3;
  // The window is larger than its items by the frame on both sides, so 100 becomes 106. An empty
  // menu still gets 4 pixels of inner height.
  int w = total.cx + 2 * border, h = std::max<int>(total.cy, 4) + 2 * border;
  for (RECT& r : lv.rects) OffsetRect(&r, 0, 0);
  // The point is an anchor: for x 500 and a width of 120, right alignment starts the window at 380
  // and centring at 440.
  if (flags & TPM_RIGHTALIGN) at.x -= w;
  else if (flags & TPM_CENTERALIGN) at.x -= w / 2;
  if (flags & TPM_BOTTOMALIGN) at.y -= h;
  else if (flags & TPM_VCENTERALIGN) at.y -= h / 2;
  int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
  // Keeps the window on the screen: with a screen 1024 wide and a menu 120 wide, x 1000 becomes
  // 904. Zero is applied last, so a menu larger than the screen shows its top left part.
  at.x = std::max(0L, std::min<LONG>(at.x, sw - w));
  at.y = std::max(0L, std::min<LONG>(at.y, sh - h));
  (void)fromBar;
  lv.wnd = CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_DLGMODALFRAME, kPopupClass, "", WS_POPUP, at.x,
                           at.y, w, h, L.owner, nullptr, nullptr, nullptr);
  if (L.bar) {
    // The desktop tells a menu bar's drop-down menus (and their sub-menus) from context menus.
    LayerLock g(userLock());
    if (Wnd* p = find(lv.wnd)) p->dropDownMenu = true;
  }
  L.open.push_back(lv);
  // Created hidden and shown only once its level is in L.open, because painting looks it up there.
  // It is shown without activation so that the owner stays active.
  SetWindowPos(lv.wnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

// Closes the innermost pop-ups first until only the given number of levels is left; 0 closes them
// all.
void closeFrom(Loop& L, size_t level) {
  while (L.open.size() > level) {
    // Copied and removed from the list before the window is destroyed and the owner told, so
    // whatever runs during those calls no longer sees this level as open.
    Level lv = L.open.back();
    L.open.pop_back();
    if (lv.wnd) DestroyWindow(lv.wnd);
    if (!L.noNotify) SendMessageA(L.owner, WM_UNINITMENUPOPUP, reinterpret_cast<WPARAM>(lv.menu), 0);
  }
}

// Greyed items can be selected, and choosing one is refused later; only separators are passed
// over.
bool selectable(const Item& it) { return !(it.type & MFT_SEPARATOR); }

// Opens the pop-up of the selected bar item below it.
void openBarPopup(Loop& L) {
  Snapshot s;
  if (!snapshot(L.bar, &s) || L.barSel < 0 || L.barSel >= static_cast<int>(s.items.size())) return;
  closeFrom(L, 0);
  const Item& it = s.items[L.barSel];
  notifySelect(L, L.bar, L.barSel);
  redrawBar(L);
  // A bar item without a sub-menu, or a greyed one, is only shown selected. Callers that go on to
  // use the pop-up check first that L.open is not empty.
  if (!it.sub || (it.state & MFS_GRAYED)) return;
  // Bar rectangles are relative to the bar: with the bar at (100, 50) and an item whose left is 40
  // and bottom 19, the pop-up goes to (140, 69).
  RECT r = L.barRects[L.barSel];
  openPopup(L, it.sub, POINT{L.barScreen.left + r.left, L.barScreen.top + r.bottom}, 0, L.barSel, true);
}

void select(Loop& L, size_t level, int pos) {
  // The reference survives closeFrom, which only removes later entries of the vector.
  Level& lv = L.open[level];
  // Repeated mouse moves over one item end here, so its sub-menu stays open and the owner is not
  // told again.
  if (lv.sel == pos) return;
  closeFrom(L, level + 1);
  lv.sel = pos;
  redrawLevel(lv);
  notifySelect(L, lv.menu, pos);
}

// Opens the sub-menu of the selected item of the innermost level; false when it has none.
bool openSub(Loop& L) {
  if (L.open.empty()) return false;
  // Must not be used after openPopup, which adds to L.open and may move its entries in memory.
  Level& lv = L.open.back();
  Snapshot s;
  if (!snapshot(lv.menu, &s) || lv.sel < 0 || lv.sel >= static_cast<int>(s.items.size())) return false;
  const Item& it = s.items[lv.sel];
  if (!it.sub || (it.state & MFS_GRAYED)) return false;
  RECT wr;
  GetWindowRect(lv.wnd, &wr);
  RECT r = lv.rects[lv.sel];
  // The 3 pixels are the frame width used in openPopup. The sub-menu overlaps the parent's right
  // frame, and since both windows have the same frame on top, its first row lines up with the
  // selected one.
  openPopup(L, it.sub, POINT{wr.right - 3, wr.top + r.top}, 0, lv.sel, false);
  return true;
}

// The selected item of the innermost level is chosen: a command ends the loop, a sub-menu opens.
void choose(Loop& L) {
  if (L.open.empty()) {
    if (L.bar) openBarPopup(L);
    return;
  }
  Level& lv = L.open.back();
  Snapshot s;
  if (!snapshot(lv.menu, &s) || lv.sel < 0 || lv.sel >= static_cast<int>(s.items.size())) return;
  const Item& it = s.items[lv.sel];
  // A greyed item beeps and leaves the menu open.
  if (it.state & MFS_GRAYED) {
    MessageBeep(0);
    return;
  }
  if (it.sub) {
    // Once the sub-menu is open, its first item that is not a separator is selected, so the
    // keyboard can go straight on.
    if (openSub(L)) {
      Level& in = L.open.back();
      Snapshot t;
      if (snapshot(in.menu, &t))
        for (size_t i = 0; i < t.items.size(); i++)
          if (selectable(t.items[i])) {
            select(L, L.open.size() - 1, static_cast<int>(i));
            break;
          }
    }
    return;
  }
  // Only recorded here. The command is delivered by the function that started the loop, after the
  // pop-ups are closed.
  L.chosen = it.id;
  L.chosenMenu = lv.menu;
  L.done = true;
}

void moveSel(Loop& L, int dir) {
  if (L.open.empty()) return;
  size_t level = L.open.size() - 1;
  Level& lv = L.open[level];
  Snapshot s;
  if (!snapshot(lv.menu, &s) || s.items.empty()) return;
  int n = static_cast<int>(s.items.size());
  int p = lv.sel;
  // At most one full round, so a menu made only of separators cannot hang the loop.
  for (int k = 0; k < n; k++) {
    // Wraps at both ends. With 4 items, down from 3 gives (3 + 1 + 4) % 4 = 0 and up from 0 gives
    // 3. With nothing selected, down starts at 0 and up at 3.
    p = p < 0 ? (dir > 0 ? 0 : n - 1) : (p + dir + n) % n;
    if (selectable(s.items[p])) break;
  }
  select(L, level, p);
}

void moveBar(Loop& L, int dir) {
  Snapshot s;
  if (!snapshot(L.bar, &s) || s.items.empty()) return;
  int n = static_cast<int>(s.items.size());
  L.barSel = L.barSel < 0 ? 0 : (L.barSel + dir + n) % n;
  // Read before openBarPopup, which closes the current pop-up. Moving along the bar opens the
  // neighbour's pop-up only if one was open already.
  bool wasOpen = !L.open.empty();
  if (wasOpen) {
    openBarPopup(L);
  } else {
    notifySelect(L, L.bar, L.barSel);
    redrawBar(L);
  }
}

// A mnemonic typed in the innermost level (or the bar when no pop-up is open).
void mnemonic(Loop& L, char ch) {
  if (static_cast<unsigned char>(ch) < ' ') return;  // Enter, Escape and Tab are keys here
  char c = (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch + 32) : ch;
  HMENU menu = L.open.empty() ? L.bar : L.open.back().menu;
  Snapshot s;
  if (!menu || !snapshot(menu, &s)) return;
  int hit = -1;
  // The first match wins. Separators and owner-drawn items are left out, as they have no text to
  // carry a mnemonic.
  for (size_t i = 0; i < s.items.size(); i++)
    if (!(s.items[i].type & (MFT_SEPARATOR | MFT_OWNERDRAW)) && mnemonicOf(s.items[i].text) == c) {
      hit = static_cast<int>(i);
      break;
    }
  if (hit < 0) {
    // No item matches, so the owner decides: the high word of its answer is the action and the low
    // word an item's position. MNC_EXECUTE falls through and is treated as if that item's mnemonic
    // had been typed.
    LRESULT r = SendMessageA(L.owner, WM_MENUCHAR, MAKEWPARAM(static_cast<unsigned char>(ch), menu == L.bar ? 0 : MF_POPUP),
                             reinterpret_cast<LPARAM>(menu));
    int how = HIWORD(r);
    if (how == MNC_CLOSE) {
      L.done = true;
      return;
    }
    if (how != MNC_EXECUTE && how != MNC_SELECT) {
      MessageBeep(0);
      return;
    }
    hit = LOWORD(r);
    // The position comes from the owner, so it is checked before it is used as an index.
    if (hit >= static_cast<int>(s.items.size())) return;
    if (how == MNC_SELECT) {
      if (menu == L.bar) {
        L.barSel = hit;
        notifySelect(L, L.bar, hit);
        redrawBar(L);
      } else {
        select(L, L.open.size() - 1, hit);
      }
      return;
    }
  }
  if (menu == L.bar) {
    L.barSel = hit;
    openBarPopup(L);
    // A pop-up opened by its mnemonic starts on its first item.
    if (!L.open.empty()) moveSel(L, 1);
    return;
  }
  // choose acts on the selection of the innermost level, so the item has to be selected first.
  select(L, L.open.size() - 1, hit);
  choose(L);
}

void onKey(Loop& L, UINT vk) {
  bool inPopup = !L.open.empty();
  switch (vk) {
    case VK_ESCAPE:
      // Escape goes back one step: it closes the innermost pop-up and, for a bar, leaves the bar
      // item selected. The next Escape, or the first one in a lone context menu, ends the loop.
      if (inPopup && (L.open.size() > 1 || L.bar)) {
        closeFrom(L, L.open.size() - 1);
        if (L.open.empty()) notifySelect(L, L.bar, L.barSel);
      } else {
        L.done = true;
      }
      return;
    case VK_MENU:
    case VK_F10:
      L.done = true;
      return;
    case VK_UP:
      if (inPopup) moveSel(L, -1);
      return;
    case VK_DOWN:
      if (inPopup) moveSel(L, 1);
      else if (L.bar) {
        openBarPopup(L);
        if (!L.open.empty()) moveSel(L, 1);
      }
      return;
    case VK_LEFT:
      // Inside a sub-menu Left returns to the parent; in the first drop-down it moves along the
      // bar.
      if (L.open.size() > 1) closeFrom(L, L.open.size() - 1);
      else if (L.bar) moveBar(L, -1);
      // A drop-down just opened by moving along the bar has no selection yet and starts on its
      // first item. After returning from a sub-menu the parent still has its selection, so it is
      // left alone.
      if (L.bar && L.open.size() == 1 && L.open[0].sel < 0) moveSel(L, 1);
      return;
    case VK_RIGHT:
      // Right enters a sub-menu if the selected item has one; otherwise it moves along the bar. In
      // a context menu without a sub-menu there it does nothing.
      if (inPopup && openSub(L)) {
        moveSel(L, 1);
        return;
      }
      if (L.bar) {
        moveBar(L, 1);
        if (!L.open.empty()) moveSel(L, 1);
      }
      return;
    case VK_RETURN:
      choose(L);
      return;
    default: return;
  }
}

// Where a screen point falls: a level and item (item -1: in no item), or the bar (level -1).
bool hitAt(Loop& L, POINT p, int* level, int* item) {
  // Searched from the innermost level outwards, because a sub-menu overlaps its parent's edge and
  // lies on top of it.
  for (int i = static_cast<int>(L.open.size()) - 1; i >= 0; i--) {
    RECT wr;
    GetWindowRect(L.open[i].wnd, &wr);
    if (!PtInRect(&wr, p)) continue;
    POINT c = p;
    ScreenToClient(L.open[i].wnd, &c);
    *level = i;
    *item = -1;
    // The frame belongs to the window but to no item, so a point on it is reported as inside the
    // menu with item -1.
    for (size_t k = 0; k < L.open[i].rects.size(); k++)
      if (PtInRect(&L.open[i].rects[k], c)) *item = static_cast<int>(k);
    return true;
  }
  if (L.bar && PtInRect(&L.barScreen, p)) {
    *level = -1;
    *item = -1;
    for (size_t k = 0; k < L.barRects.size(); k++) {
      RECT r = L.barRects[k];
      OffsetRect(&r, L.barScreen.left, L.barScreen.top);
      if (PtInRect(&r, p)) *item = static_cast<int>(k);
    }
    return true;
  }
  return false;
}

// A press opens or dismisses, a move selects, and a release chooses. A press inside a pop-up
// therefore does nothing by itself.
void onMouse(Loop& L, const MSG& m) {
  int level = -1, item = -1;
  bool in = hitAt(L, m.pt, &level, &item);
  if (m.message == WM_LBUTTONDOWN || m.message == WM_RBUTTONDOWN || m.message == WM_NCLBUTTONDOWN) {
    if (!in) {
      L.done = true;
      return;
    }
    if (level < 0 && item >= 0) {
      // A second press on the bar item whose pop-up is open closes the menu altogether.
      if (L.barSel == item && !L.open.empty()) {
        closeFrom(L, 0);
        L.done = true;
        return;
      }
      L.barSel = item;
      openBarPopup(L);
    }
    return;
  }
  if (m.message == WM_MOUSEMOVE || m.message == WM_NCMOUSEMOVE) {
    if (!in) return;
    if (level < 0) {
      // Moving over the bar switches pop-ups only once one is open; before that a press is needed.
      if (item >= 0 && item != L.barSel && !L.open.empty()) {
        L.barSel = item;
        openBarPopup(L);
      }
      return;
    }
    // Moving to another item closes the sub-menus below that level. Each move over the innermost
    // level sets the timer anew, which restarts its delay, so a sub-menu opens only when the mouse
    // comes to rest.
    if (item >= 0) {
      select(L, static_cast<size_t>(level), item);
      // Resting on an item with a sub-menu opens it after the menu show delay.
      if (static_cast<size_t>(level) + 1 == L.open.size()) SetTimer(L.owner, kSubMenuTimer, kSubMenuDelay, nullptr);
    }
    return;
  }
  if (m.message == WM_LBUTTONUP || m.message == WM_RBUTTONUP || m.message == WM_NCLBUTTONUP) {
    // A release on the bar or outside is ignored, so the click that opened a drop-down leaves it
    // open.
    if (!in || level < 0 || item < 0) return;
    if (m.message == WM_RBUTTONUP && !L.rightButton) return;
    select(L, static_cast<size_t>(level), item);
    choose(L);
  }
}

// Runs the loop until an item is chosen or the menu is dismissed; the chosen command, 0 for none.
UINT runLoop(Loop& L) {
  Loop* outer = tLoop;
  tLoop = &L;
  // With the capture on the owner, mouse messages outside its window reach this thread as well,
  // which is how a press elsewhere can dismiss the menu.
  SetCapture(L.owner);
  bool idleSaid = false;
  while (!L.done) {
    MSG m;
    // Only looks at the queue. The owner is told once per idle stretch; the next round then tests
    // done again, in case the handler ended the menu, and GetMessageA waits.
    if (!PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE)) {
      if (!idleSaid && !L.noNotify) {
        HWND about = L.open.empty() ? nullptr : L.open.back().wnd;
        SendMessageA(L.owner, WM_ENTERIDLE, MSGF_MENU, reinterpret_cast<LPARAM>(about));
        idleSaid = true;
        continue;
      }
    }
    if (!GetMessageA(&m, nullptr, 0, 0)) {
      // WM_QUIT was meant for the thread's own message loop, so it is posted again and the menu
      // closes.
      PostQuitMessage(static_cast<int>(m.wParam));
      break;
    }
    idleSaid = false;
    // The loop's mouse messages carry the point on the screen (the menu windows are not where
    // the mouse is captured), for the loop and for the thread's message filter alike.
    if (m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST && m.message != WM_MOUSEWHEEL)
      m.lParam = MAKELPARAM(static_cast<WORD>(m.pt.x), static_cast<WORD>(m.pt.y));
    if (CallMsgFilterA(&m, MSGF_MENU)) continue;
    if (GetCapture() != L.owner) {
      // Someone took the mouse away: the menu goes.
      if (m.message < WM_MOUSEFIRST || m.message > WM_MOUSELAST) {
        // This message is already out of the queue, so it is still delivered; a mouse message is
        // dropped instead.
        TranslateMessage(&m);
        DispatchMessageA(&m);
      }
      break;
    }
    switch (m.message) {
      case WM_KEYDOWN:
      case WM_SYSKEYDOWN:
        // The key that ends the menu (Enter choosing an item, Escape closing it) is the menu's:
        // its character must not reach the window that has the focus afterwards.
        onKey(L, static_cast<UINT>(m.wParam));
        // Translation produces the WM_CHAR or WM_SYSCHAR from which mnemonics are read.
        if (!L.done) TranslateMessage(&m);
        continue;
      case WM_CHAR:
      case WM_SYSCHAR: mnemonic(L, static_cast<char>(m.wParam)); continue;
      case WM_KEYUP:
      case WM_SYSKEYUP: continue;
      default: break;
    }
    if (m.message == WM_TIMER && m.hwnd == L.owner && m.wParam == kSubMenuTimer) {
      // A timer repeats, so it is stopped at its first tick. The sub-menu opened is that of the
      // item selected now, which the keyboard may have changed since the timer was set.
      KillTimer(L.owner, kSubMenuTimer);
      openSub(L);
      continue;
    }
    if ((m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST) ||
        (m.message >= WM_NCMOUSEMOVE && m.message <= WM_NCMBUTTONDBLCLK)) {
      if (m.message != WM_MOUSEWHEEL) onMouse(L, m);
      continue;
    }
    // Everything else runs as usual, including the painting of the pop-ups and the owner's own
    // posted messages and timers.
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
  KillTimer(L.owner, kSubMenuTimer);
  // The pop-ups are closed while tLoop still points here, so their window procedure can find the
  // loop until the end. The capture is released only if the owner still holds it.
  closeFrom(L, 0);
  if (GetCapture() == L.owner) ReleaseCapture();
  tLoop = outer;
  if (L.bar) {
    gBarHot.erase(L.owner);
    // With -1 published as the selected item, the bar is painted once more without a highlight.
    L.barSel = -1;
    redrawBar(L);
  }
  if (!L.noNotify) SendMessageA(L.owner, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
  return L.chosen;
}

// The bar of a window: its rectangle on the screen and its items (relative to it).
bool barGeometry(HWND h, HMENU bar, RECT* screen, std::vector<RECT>* rects) {
  RECT wr, cr;
  if (!GetWindowRect(h, &wr)) return false;
  GetClientRect(h, &cr);
  POINT c = {0, 0};
  ClientToScreen(h, &c);
  // The bar lies directly above the client area and its sunken edge. For a client origin at y 150,
  // an edge of 2 and a bar height of 20, it runs from 128 to 148.
  int height = GetSystemMetrics(SM_CYMENU);
  DWORD ex = static_cast<DWORD>(GetWindowLongA(h, GWL_EXSTYLE));
  int edge = (ex & WS_EX_CLIENTEDGE) ? 2 : 0;
  *screen = {c.x - edge, c.y - edge - height, c.x + cr.right + edge, c.y - edge};
  Snapshot s;
  if (!snapshot(bar, &s)) return false;
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, menuFont());
  *rects = layoutBar(dc, s, screen->right - screen->left);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return true;
}

}  // namespace

// Draws a window's menu bar into its window DC (called with the non-client area).
void drawMenuBar(HWND h, HDC dc, RECT bar) {
  HMENU menu = GetMenu(h);
  Snapshot s;
  if (!menu || !snapshot(menu, &s)) return;
  // The selected item is copied under the lock and the drawing happens outside it. No entry, or an
  // entry of -1, means that nothing is highlighted.
  int hot = -1;
  {
    LayerLock g(userLock());
    auto it = gBarHot.find(h);
    if (it != gBarHot.end()) hot = it->second;
  }
  FillRect(dc, &bar, GetSysColorBrush(COLOR_MENU));
  HGDIOBJ old = SelectObject(dc, menuFont());
  // Uses the same layout as barGeometry, so what is painted and what the mouse hits agree as long
  // as both are given the same width.
  std::vector<RECT> rects = layoutBar(dc, s, bar.right - bar.left);
  SetBkMode(dc, TRANSPARENT);
  for (size_t i = 0; i < s.items.size(); i++) {
    RECT r = rects[i];
    OffsetRect(&r, bar.left, bar.top);
    bool sel = static_cast<int>(i) == hot;
    if (sel) FillRect(dc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
    bool grey = (s.items[i].state & MFS_GRAYED) != 0;
    SetTextColor(dc, GetSysColor(grey ? COLOR_GRAYTEXT : sel ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT));
    DrawTextA(dc, leftPart(s.items[i].text).c_str(), -1, &r, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
  }
  SelectObject(dc, old);
}

// Runs the menu bar of a window: from a mnemonic (SC_KEYMENU with a character), from the Alt
// key (character 0: the first item is selected, nothing opens) or from a click on item clicked.
void menuBarLoop(HWND h, char key, int clicked) {
  HMENU bar = GetMenu(h);
  // A thread runs one menu at a time, so a request made while another is open is ignored.
  if (!bar || tLoop) return;
  Loop L;
  L.owner = h;
  L.bar = bar;
  if (!barGeometry(h, bar, &L.barScreen, &L.barRects)) return;
  SendMessageA(h, WM_ENTERMENULOOP, FALSE, 0);
  SendMessageA(h, WM_INITMENU, reinterpret_cast<WPARAM>(bar), 0);
  if (clicked >= 0) {
    L.barSel = clicked;
    openBarPopup(L);
  } else if (key) {
    mnemonic(L, key);
    if (L.barSel < 0) {
      // No item has that mnemonic: the loop does not start.
      SendMessageA(h, WM_EXITMENULOOP, FALSE, 0);
      return;
    }
  } else {
    L.barSel = 0;
    notifySelect(L, bar, 0);
    redrawBar(L);
  }
  // If the menu was already ended while being opened, the loop is not entered at all.
  UINT cmd = L.done ? L.chosen : runLoop(L);
  if (L.done && tLoop != &L) {
    // Chosen before the loop ran (a mnemonic of a command on the bar itself).
  }
  SendMessageA(h, WM_EXITMENULOOP, FALSE, 0);
  // Posted rather than sent, so the command is handled after the owner has left the menu state.
  if (cmd) PostMessageA(h, WM_COMMAND, MAKEWPARAM(cmd, 0), 0);
}

// The bar item at a screen point of a window with a menu; -1 for none.
int menuBarItemAt(HWND h, POINT screen) {
  HMENU bar = GetMenu(h);
  RECT r;
  std::vector<RECT> rects;
  if (!bar || !barGeometry(h, bar, &r, &rects)) return -1;
  for (size_t i = 0; i < rects.size(); i++) {
    RECT x = rects[i];
    OffsetRect(&x, r.left, r.top);
    if (PtInRect(&x, screen)) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace w32::ui

using namespace w32;
using namespace w32::ui;

extern "C" {

HMENU WINAPI CreateMenu(void) { return newMenu(false); }
HMENU WINAPI CreatePopupMenu(void) { return newMenu(true); }

BOOL WINAPI DestroyMenu(HMENU h) {
  // Sub-menus are destroyed along with the menu, so their handles stop working too.
  LayerLock g(userLock());
  if (!menuOf(h)) {
    SetLastError(ERROR_INVALID_MENU_HANDLE);
    return FALSE;
  }
  destroyLocked(h, 0);
  return TRUE;
}

BOOL WINAPI IsMenu(HMENU h) {
  LayerLock g(userLock());
  return menuOf(h) != nullptr;
}

BOOL WINAPI AppendMenuA(HMENU h, UINT flags, UINT_PTR id, LPCSTR what) {
  return insertItem(h, static_cast<UINT>(-1), true, itemFromFlags(flags, id, what));
}

BOOL WINAPI InsertMenuA(HMENU h, UINT pos, UINT flags, UINT_PTR id, LPCSTR what) {
  return insertItem(h, pos, (flags & MF_BYPOSITION) != 0, itemFromFlags(flags, id, what));
}

BOOL WINAPI ModifyMenuA(HMENU h, UINT pos, UINT flags, UINT_PTR id, LPCSTR what) {
  LayerLock g(userLock());
  Item* it = itemOf(h, pos, (flags & MF_BYPOSITION) != 0);
  if (!it) {
    SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
    return FALSE;
  }
  *it = itemFromFlags(flags, id, what);
  return TRUE;
}

BOOL WINAPI InsertMenuItemA(HMENU h, UINT pos, BOOL byPos, LPCMENUITEMINFOA mi) {
  if (!mi) return FALSE;
  Item it;
  // Only the members named in fMask are read; the others keep the defaults of a new item.
  // MFT_BITMAP is stripped because a bitmap is taken only through MIIM_BITMAP.
  if (mi->fMask & (MIIM_TYPE | MIIM_FTYPE)) it.type = mi->fType & ~MFT_BITMAP;
  if (mi->fMask & MIIM_STATE) it.state = mi->fState;
  if (mi->fMask & MIIM_ID) it.id = mi->wID;
  if (mi->fMask & MIIM_SUBMENU) it.sub = mi->hSubMenu;
  if (mi->fMask & MIIM_DATA) it.data = mi->dwItemData;
  // With the older MIIM_TYPE, dwTypeData is text only for a plain string item, so the type is
  // tested first. MIIM_STRING says by itself that it is text.
  if (((mi->fMask & MIIM_TYPE) && !(mi->fType & (MFT_SEPARATOR | MFT_OWNERDRAW | MFT_BITMAP))) || (mi->fMask & MIIM_STRING))
    if (mi->dwTypeData) it.text = mi->dwTypeData;
  if (mi->fMask & MIIM_BITMAP) it.bitmap = mi->hbmpItem;
  return insertItem(h, pos, byPos, it);
}

BOOL WINAPI GetMenuItemInfoA(HMENU h, UINT pos, BOOL byPos, LPMENUITEMINFOA mi) {
  if (!mi) return FALSE;
  LayerLock g(userLock());
  Item* it = itemOf(h, pos, byPos);
  if (!it) {
    SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
    return FALSE;
  }
  if (mi->fMask & (MIIM_TYPE | MIIM_FTYPE)) mi->fType = it->type;
  if (mi->fMask & MIIM_STATE) mi->fState = it->state;
  if (mi->fMask & MIIM_ID) mi->wID = it->id;
  if (mi->fMask & MIIM_SUBMENU) mi->hSubMenu = it->sub;
  if (mi->fMask & MIIM_DATA) mi->dwItemData = it->data;
  if (mi->fMask & MIIM_BITMAP) mi->hbmpItem = it->bitmap;
  if (mi->fMask & (MIIM_TYPE | MIIM_STRING)) {
    // cch is the buffer size on entry and the number of characters on return, without the
    // terminator. For "&Close" and a cch of 4, "&Cl" is copied and cch becomes 3. Without a buffer
    // cch gives the full length, so a caller can ask first and then allocate.
    if (mi->dwTypeData && mi->cch) {
      size_t k = std::min<size_t>(it->text.size(), mi->cch - 1);
      memcpy(mi->dwTypeData, it->text.data(), k);
      mi->dwTypeData[k] = 0;
      mi->cch = static_cast<UINT>(k);
    } else {
      mi->cch = static_cast<UINT>(it->text.size());
    }
  }
  return TRUE;
}

BOOL WINAPI SetMenuItemInfoA(HMENU h, UINT pos, BOOL byPos, LPCMENUITEMINFOA mi) {
  if (!mi) return FALSE;
  LayerLock g(userLock());
  Item* it = itemOf(h, pos, byPos);
  if (!it) {
    SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
    return FALSE;
  }
  if (mi->fMask & (MIIM_TYPE | MIIM_FTYPE)) it->type = mi->fType & ~MFT_BITMAP;
  if (mi->fMask & MIIM_STATE) it->state = mi->fState;
  if (mi->fMask & MIIM_ID) it->id = mi->wID;
  if (mi->fMask & MIIM_SUBMENU) it->sub = mi->hSubMenu;
  if (mi->fMask & MIIM_DATA) it->data = mi->dwItemData;
  if (mi->fMask & MIIM_BITMAP) it->bitmap = mi->hbmpItem;
  // Unlike on insertion, a null text clears the one the item had.
  if (((mi->fMask & MIIM_TYPE) && !(mi->fType & (MFT_SEPARATOR | MFT_OWNERDRAW | MFT_BITMAP))) || (mi->fMask & MIIM_STRING))
    it->text = mi->dwTypeData ? mi->dwTypeData : "";
  return TRUE;
}

BOOL WINAPI RemoveMenu(HMENU h, UINT pos, UINT flags) {
  LayerLock g(userLock());
  Menu* owner = nullptr;
  int p = 0;
  if (!itemOf(h, pos, (flags & MF_BYPOSITION) != 0, &owner, &p)) {
    SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
    return FALSE;
  }
  // Erased from the menu that really holds it, which may be a sub-menu of h. An attached sub-menu
  // stays alive, and its handle can be used again; DeleteMenu destroys it.
  owner->items.erase(owner->items.begin() + p);
  return TRUE;
}

BOOL WINAPI DeleteMenu(HMENU h, UINT pos, UINT flags) {
  LayerLock g(userLock());
  Menu* owner = nullptr;
  int p = 0;
  if (!itemOf(h, pos, (flags & MF_BYPOSITION) != 0, &owner, &p)) {
    SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
    return FALSE;
  }
  // Read before the erase, which destroys the item and shifts those after it.
  HMENU sub = owner->items[p].sub;
  owner->items.erase(owner->items.begin() + p);
  if (sub) destroyLocked(sub, 0);
  return TRUE;
}

int WINAPI GetMenuItemCount(HMENU h) {
  LayerLock g(userLock());
  Menu* m = menuOf(h);
  if (!m) {
    SetLastError(ERROR_INVALID_MENU_HANDLE);
    return -1;
  }
  return static_cast<int>(m->items.size());
}

UINT WINAPI GetMenuItemID(HMENU h, int pos) {
  LayerLock g(userLock());
  Item* it = pos >= 0 ? itemOf(h, static_cast<UINT>(pos), true) : nullptr;
  // A pop-up has no command, so it gives -1 just as a missing item does.
  if (!it || it->sub) return static_cast<UINT>(-1);
  return it->id;
}

HMENU WINAPI GetSubMenu(HMENU h, int pos) {
  LayerLock g(userLock());
  Item* it = pos >= 0 ? itemOf(h, static_cast<UINT>(pos), true) : nullptr;
  return it ? it->sub : nullptr;
}

UINT WINAPI GetMenuState(HMENU h, UINT which, UINT flags) {
  LayerLock g(userLock());
  Item* it = itemOf(h, which, (flags & MF_BYPOSITION) != 0);
  if (!it) return static_cast<UINT>(-1);
  UINT st = it->type | it->state;
  if (it->sub) {
    Menu* s = menuOf(it->sub);
    // For a pop-up the low byte keeps the flags and the item count goes above it: a plain sub-menu
    // with 3 items gives 0x0300 | MF_POPUP.
    st = (st & 0xFF) | MF_POPUP | (s ? static_cast<UINT>(s->items.size()) << 8 : 0);
  }
  return st;
}

int WINAPI GetMenuStringA(HMENU h, UINT which, LPSTR buf, int n, UINT flags) {
  LayerLock g(userLock());
  Item* it = itemOf(h, which, (flags & MF_BYPOSITION) != 0);
  if (!it) return 0;
  // Without a buffer the full length is returned. With one, at most n - 1 characters are copied,
  // so there is room for the terminator.
  if (!buf || n <= 0) return static_cast<int>(it->text.size());
  int k = std::min(static_cast<int>(it->text.size()), n - 1);
  memcpy(buf, it->text.data(), k);
  buf[k] = 0;
  return k;
}

DWORD WINAPI CheckMenuItem(HMENU h, UINT which, UINT check) {
  LayerLock g(userLock());
  Item* it = itemOf(h, which, (check & MF_BYPOSITION) != 0);
  if (!it) return static_cast<DWORD>(-1);
  DWORD old = it->state & MF_CHECKED;
  it->state = (it->state & ~MF_CHECKED) | (check & MF_CHECKED);
  return old;
}

BOOL WINAPI EnableMenuItem(HMENU h, UINT which, UINT enable) {
  LayerLock g(userLock());
  Item* it = itemOf(h, which, (enable & MF_BYPOSITION) != 0);
  // Missing items give -1, which is distinct from the old grey and disabled bits returned
  // otherwise; 0 means the item was enabled.
  if (!it) return -1;
  BOOL old = static_cast<BOOL>(it->state & (MF_GRAYED | MF_DISABLED));
  it->state = (it->state & ~(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
  return old;
}

BOOL WINAPI CheckMenuRadioItem(HMENU h, UINT first, UINT last, UINT check, UINT flags) {
  LayerLock g(userLock());
  bool byPos = (flags & MF_BYPOSITION) != 0;
  Menu* owner = nullptr;
  int p0 = 0, p1 = 0;
  if (!itemOf(h, first, byPos, &owner, &p0)) return FALSE;
  Menu* o2 = nullptr;
  // Both ends must be found in the same menu, since the loop below walks one vector by position.
  // They may be given in either order.
  if (!itemOf(h, last, byPos, &o2, &p1) || o2 != owner) return FALSE;
  bool found = false;
  for (int i = std::min(p0, p1); i <= std::max(p0, p1); i++) {
    Item& it = owner->items[i];
    bool on = byPos ? static_cast<UINT>(i) == check : it.id == check;
    // Every item in the range loses its check mark except the chosen one, and only that one is
    // switched to the bullet form.
    it.state = (it.state & ~MF_CHECKED) | (on ? MF_CHECKED : 0);
    if (on) {
      it.type |= MFT_RADIOCHECK;
      found = true;
    }
  }
  return found;
}

BOOL WINAPI SetMenuDefaultItem(HMENU h, UINT which, UINT byPos) {
  LayerLock g(userLock());
  Menu* m = menuOf(h);
  if (!m) return FALSE;
  // Clears the old default first, so it is gone even when the new item is not found. Position or
  // command -1 stops after the clearing.
  for (Item& it : m->items) it.state &= ~MFS_DEFAULT;
  if (which == static_cast<UINT>(-1)) return TRUE;
  Item* it = itemOf(h, which, byPos != 0);
  if (!it) return FALSE;
  it->state |= MFS_DEFAULT;
  return TRUE;
}

HMENU WINAPI GetMenu(HWND h) {
  LayerLock g(userLock());
  Wnd* w = find(h);
  // Only windows without a parent have a menu bar here; a child window reports none.
  return w && !w->parent ? w->menu : nullptr;
}

BOOL WINAPI SetMenu(HWND h, HMENU menu) {
  {
    LayerLock g(userLock());
    Wnd* w = find(h);
    if (!w || w->parent) return FALSE;
    if (menu && !menuOf(menu)) {
      SetLastError(ERROR_INVALID_MENU_HANDLE);
      return FALSE;
    }
    w->menu = menu;
  }
  // Done outside the lock, as it sends messages to the window. SWP_FRAMECHANGED has the frame
  // computed again, so that the client area makes room for the bar or takes it back.
  SetWindowPos(h, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  return TRUE;
}

BOOL WINAPI DrawMenuBar(HWND h) {
  LayerLock g(userLock());
  Wnd* w = find(h);
  if (!w) return FALSE;
  w->ncDirty = true;
  updatePending(w);
  wake();
  return TRUE;
}

HMENU WINAPI GetSystemMenu(HWND h, BOOL revert) {
  // One system menu a window, made on first need.
  static const char* kProp = "#32768.system";
  // The handle is kept as a window property. Reverting destroys that menu and forgets it, so
  // changes made to it are lost and the next plain call builds a fresh one.
  HMENU m = static_cast<HMENU>(GetPropA(h, kProp));
  if (revert) {
    if (m) DestroyMenu(m);
    RemovePropA(h, kProp);
    return nullptr;
  }
  if (m || !IsWindow(h)) return m;
  m = CreatePopupMenu();
  {
    LayerLock g(userLock());
    if (Menu* mm = menuOf(m)) mm->system = true;
  }
  AppendMenuA(m, MF_STRING, SC_RESTORE, "&Restore");
  AppendMenuA(m, MF_STRING, SC_MOVE, "&Move");
  AppendMenuA(m, MF_STRING, SC_SIZE, "&Size");
  AppendMenuA(m, MF_STRING, SC_MINIMIZE, "Mi&nimize");
  AppendMenuA(m, MF_STRING, SC_MAXIMIZE, "Ma&ximize");
  AppendMenuA(m, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(m, MF_STRING, SC_CLOSE, "&Close\tAlt+F4");
  SetPropA(h, kProp, m);
  return m;
}

HMENU WINAPI LoadMenuIndirectA(const void* tmpl) {
  if (!tmpl) return nullptr;
  const uint8_t* p = static_cast<const uint8_t*>(tmpl);
  // The header is two words: the form (0 for the older, 1 for the extended) and the number of
  // further header bytes to skip, so the items start at 4 + offset.
  uint16_t version = static_cast<uint16_t>(p[0] | p[1] << 8), offset = static_cast<uint16_t>(p[2] | p[3] << 8);
  if (version > 1) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  // Without a size the template is read as far as its items go (at most 64 KB).
  HMENU h = CreateMenu();
  size_t start = version == 0 ? 4 + offset : 4 + offset;
  if (!readItems(h, p, 0x10000, start, version == 1, 0)) {
    DestroyMenu(h);
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  return h;
}

HMENU WINAPI LoadMenuA(HINSTANCE inst, LPCSTR name) {
  DWORD size = 0;
  const uint8_t* p = resourceBytes(inst, name, RT_MENU, &size);
  if (!p) return nullptr;
  // The size is checked before the 4 header bytes are read; from there on readItems keeps within
  // the resource's real size.
  if (size < 4) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  uint16_t version = static_cast<uint16_t>(p[0] | p[1] << 8), offset = static_cast<uint16_t>(p[2] | p[3] << 8);
  if (version > 1) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  HMENU h = CreateMenu();
  if (!readItems(h, p, size, 4 + offset, version == 1, 0)) {
    DestroyMenu(h);
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  return h;
}

BOOL WINAPI TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, LPTPMPARAMS) {
  // All checks come before the first message, so a refused call leaves the owner undisturbed.
  if (!IsMenu(menu)) {
    SetLastError(ERROR_INVALID_MENU_HANDLE);
    return FALSE;
  }
  if (!IsWindow(owner)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (tLoop) {
    SetLastError(ERROR_POPUP_ALREADY_ACTIVE);
    return FALSE;
  }
  Loop L;
  L.owner = owner;
  L.returnCmd = (flags & TPM_RETURNCMD) != 0;
  L.noNotify = (flags & TPM_NONOTIFY) != 0;
  L.rightButton = (flags & TPM_RIGHTBUTTON) != 0;
  if (!L.noNotify) {
    SendMessageA(owner, WM_ENTERMENULOOP, TRUE, 0);
    SendMessageA(owner, WM_INITMENU, reinterpret_cast<WPARAM>(menu), 0);
  }
  openPopup(L, menu, POINT{x, y}, flags, -1, false);
  UINT cmd = runLoop(L);
  if (!L.noNotify) SendMessageA(owner, WM_EXITMENULOOP, TRUE, 0);
  // With TPM_RETURNCMD the result is the command itself, 0 when dismissed, and no WM_COMMAND is
  // posted. Otherwise TRUE says only that the menu was shown.
  if (L.returnCmd) return static_cast<BOOL>(cmd);
  if (cmd && !L.noNotify) PostMessageA(owner, WM_COMMAND, MAKEWPARAM(cmd, 0), 0);
  return TRUE;
}

BOOL WINAPI TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*) {
  return TrackPopupMenuEx(menu, flags, x, y, owner, nullptr);
}

BOOL WINAPI EndMenu(void) {
  if (!tLoop) return FALSE;
  tLoop->done = true;
  // The loop may be waiting inside GetMessageA, where it would not notice done. An empty message
  // wakes it.
  PostMessageA(tLoop->owner, WM_NULL, 0, 0);
  return TRUE;
}

BOOL WINAPI GetMenuItemRect(HWND h, HMENU menu, UINT pos, LPRECT out) {
  if (!out) return FALSE;
  // Both cases give screen coordinates. The bar can be measured at any time, while a pop-up has a
  // rectangle only as long as this thread's loop shows it.
  if (h && menu == GetMenu(h)) {
    RECT bar;
    std::vector<RECT> rects;
    if (!barGeometry(h, menu, &bar, &rects) || pos >= rects.size()) return FALSE;
    *out = rects[pos];
    OffsetRect(out, bar.left, bar.top);
    return TRUE;
  }
  if (tLoop)
    for (Level& lv : tLoop->open)
      if (lv.menu == menu && pos < lv.rects.size()) {
        *out = lv.rects[pos];
        // The rectangle is mapped as two points, its top left and bottom right corners.
        MapWindowPoints(lv.wnd, nullptr, reinterpret_cast<POINT*>(out), 2);
        return TRUE;
      }
  return FALSE;
}

}  // extern "C"
