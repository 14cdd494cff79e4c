// The toolbar ("ToolbarWindow32"): a row of buttons, each with a command id, an image from the
// toolbar's image list, an optional text, a state (TBSTATE_*) and a style (BTNS_*).
//
// Layout: buttons go left to right from the top-left corner (two pixels lower without
// CCS_NODIVIDER, where the divider line is drawn); hidden buttons take no room; a separator is
// as wide as its iBitmap (8 when that is 0).  A button is as large as TB_SETBUTTONSIZE says;
// with a text it grows to hold it (TBSTYLE_LIST: beside the image, otherwise below it), and an
// auto-size button (BTNS_AUTOSIZE) is exactly as wide as its image and text need.  A drop-down
// button (BTNS_DROPDOWN) with TBSTYLE_EX_DRAWDDARROWS has an arrow part at its right.  A new row
// starts after a button with TBSTATE_WRAP and, with TBSTYLE_WRAPABLE, where the next button
// would not fit.  TB_AUTOSIZE sizes the window to the buttons along its parent's edge (not with
// CCS_NORESIZE).
//
// The mouse: a press on an enabled button shows it pressed while the mouse stays on it; letting
// go there toggles a check button (BTNS_CHECK; BTNS_CHECKGROUP unchecks the rest of its group)
// and sends WM_COMMAND (the command id, BN_CLICKED) to the notify window: the parent, or the one
// TB_SETPARENT named.  Pressing a drop-down button (its arrow part with DRAWDDARROWS) sends
// TBN_DROPDOWN (iItem the command, rcButton the button); TBDDRET_TREATPRESSED makes the press an
// ordinary one.  With TBSTYLE_FLAT the button under the mouse is hot (TBN_HOTITEMCHANGE first;
// a non-zero answer refuses).  Alt+drag on a toolbar with TBSTYLE_ALTDRAG and CCS_ADJUSTABLE
// moves a button (TBN_BEGINDRAG; TBN_QUERYINSERT with the index it would take) or, dropped
// outside the toolbar, deletes it (TBN_QUERYDELETE); then TBN_ENDDRAG and, when the buttons
// changed, TBN_TOOLBARCHANGE.  A double click on an adjustable toolbar off its buttons opens the
// customise dialog (toolbar_customize.cpp), as TB_CUSTOMIZE does.
//
// With TBSTYLE_TOOLTIPS the toolbar makes its own tooltip, each button a tool by its command id;
// the tooltip's TTN_GETDISPINFOA goes on to the notify window (idFrom the command id).
//
// Painting (WM_PAINT, WM_PRINTCLIENT; into the DC wParam gives when it gives one) asks the
// notify window first (NM_CUSTOMDRAW, CDDS_PREPAINT: CDRF_SKIPDEFAULT paints nothing,
// CDRF_NOTIFYPOSTPAINT asks CDDS_POSTPAINT after).  Flat and transparent toolbars are erased by
// their parent's background (WM_ERASEBKGND sent to the parent with the DC moved to its
// coordinates), others with the button face colour.  Disabled images are embossed in the
// highlight and shadow colours.
//
// Everything the control keeps is reached through its window extra bytes, so an application may
// subclass it (painting itself) and pass the rest on.  Posted messages (TB_SETSTATE from another
// thread) are handled like sent ones.
#include <windows.h>
#include <commctrl.h>

#include "controls.h"
#include "notify.h"
#include "toolbar_internal.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kSepWidth = 8;        // a separator whose iBitmap is 0
constexpr int kArrowWidth = 14;     // the arrow part of a drop-down button with DRAWDDARROWS
constexpr int kTextPad = 4;         // between a button's edge and its text
constexpr int kImageTextGap = 3;    // between the image and the text (TBSTYLE_LIST)
constexpr UINT_PTR kLeaveTimer = 1; // looks whether the mouse left the hot button

struct Button {
  int image = 0;
  int command = 0;
  BYTE state = 0;
  BYTE style = 0;
  DWORD_PTR data = 0;
  INT_PTR string = -1;  // as the caller gave it (TB_GETBUTTON gives it back)
  std::string text;
  bool hasText = false;
  int cx = 0;  // a width set with TBBUTTONINFO (0: as the layout says)
  RECT rc{};   // client coordinates
};

struct Toolbar {
  std::vector<Button> buttons;
  std::vector<std::string> strings;  // TB_ADDSTRING
  HIMAGELIST images = nullptr, ownImages = nullptr;
  int bmpCx = 16, bmpCy = 15;  // image size
  int btnCx = 24, btnCy = 22;  // button size
  int rowHeight = 22;          // the height of a row of buttons after the layout
  int rows = 1;
  size_t structSize = sizeof(TBBUTTON);
  HWND notify = nullptr;
  HWND tips = nullptr, ownTips = nullptr;
  std::vector<int> tools;  // the command ids registered with the tooltip
  DWORD exStyle = 0;
  HFONT font = nullptr;
  int hot = -1;             // index of the hot button
  bool hotByMouse = false;  // the leave timer runs
  int pressed = -1;         // the button the left button went down on
  bool pressedIn = false;   // and the mouse is on it
  int dragging = -1;        // the button moved by Alt+drag
};

DWORD styleOf(HWND h) { return static_cast<DWORD>(GetWindowLongA(h, GWL_STYLE)); }
Toolbar* dataOf(HWND h) { return reinterpret_cast<Toolbar*>(GetWindowLongA(h, 0)); }

bool validIndex(const Toolbar* t, int i) { return i >= 0 && i < static_cast<int>(t->buttons.size()); }

int indexOfCommand(const Toolbar* t, int cmd) {
  for (size_t i = 0; i < t->buttons.size(); i++)
    if (t->buttons[i].command == cmd) return static_cast<int>(i);
  return -1;
}

bool isSep(const Button& b) { return (b.style & BTNS_SEP) != 0; }
bool shown(const Button& b) { return !(b.state & TBSTATE_HIDDEN); }
bool hasImage(const Toolbar* t, const Button& b) { return t->images && b.image >= 0 && !isSep(b); }
bool arrowPart(HWND, const Toolbar* t, const Button& b) {
  return (b.style & BTNS_DROPDOWN) && (t->exStyle & TBSTYLE_EX_DRAWDDARROWS) && !(b.style & BTNS_WHOLEDROPDOWN);
}

int topMargin(HWND h) { return (styleOf(h) & CCS_NODIVIDER) ? 0 : 2; }

// ---- texts ----------------------------------------------------------------------------------

// A button's text from iString: a pointer to the text, or an index of TB_ADDSTRING's strings.
void setTextFrom(const Toolbar* t, Button& b, INT_PTR s) {
  b.string = s;
  b.hasText = false;
  b.text.clear();
  if (s == -1 || isSep(b)) return;
  if (!IS_INTRESOURCE(s)) {
    b.text = reinterpret_cast<const char*>(s);
    b.hasText = !b.text.empty();
  } else if (s >= 0 && s < static_cast<INT_PTR>(t->strings.size())) {
    b.text = t->strings[static_cast<size_t>(s)];
    b.hasText = !b.text.empty();
  }
}

SIZE textSize(HWND h, const Toolbar* t, const Button& b) {
  SIZE sz{0, 0};
  if (!b.hasText) return sz;
  HDC dc = GetDC(h);
  HGDIOBJ old = SelectObject(dc, w32::ui::fontOrDefault(t->font));
  RECT r{0, 0, 0, 0};
  UINT f = DT_SINGLELINE | DT_CALCRECT | ((b.style & BTNS_NOPREFIX) ? DT_NOPREFIX : 0);
  DrawTextA(dc, b.text.c_str(), -1, &r, f);
  SelectObject(dc, old);
  ReleaseDC(h, dc);
  sz.cx = r.right - r.left;
  sz.cy = r.bottom - r.top;
  return sz;
}

// ---- layout ---------------------------------------------------------------------------------

void syncTools(HWND h, Toolbar* t);

// Where every button goes (rc), the row height and the number of rows.
void layout(HWND h, Toolbar* t) {
  DWORD st = styleOf(h);
  bool list = (st & TBSTYLE_LIST) != 0;
  bool anyText = false;
  for (const Button& b : t->buttons)
    if (shown(b) && b.hasText) anyText = true;
  int textH = anyText ? w32::ui::fontHeight(t->font) : 0;
  int height = t->btnCy;
  if (anyText && !list) height = std::max(height, 3 + t->bmpCy + 2 + textH + 3);
  if (anyText && list) height = std::max(height, textH + 6);
  t->rowHeight = height;
  RECT cr;
  GetClientRect(h, &cr);
  int x = 0, y = topMargin(h), rows = 1;
  bool wrapable = (st & TBSTYLE_WRAPABLE) != 0;
  for (size_t i = 0; i < t->buttons.size(); i++) {
    Button& b = t->buttons[i];
    if (!shown(b)) {
      b.rc = RECT{x, y, x, y};
      continue;
    }
    int w;
    if (isSep(b)) {
      w = b.image > 0 ? b.image : kSepWidth;
    } else {
      SIZE ts = textSize(h, t, b);
      int imageW = hasImage(t, b) ? t->bmpCx : 0;
      int need;
      if (list) need = kTextPad + imageW + (imageW && b.hasText ? kImageTextGap : 0) + ts.cx + kTextPad;
      else need = std::max(imageW + 7, b.hasText ? static_cast<int>(ts.cx) + 2 * kTextPad : 0);
      if (!b.hasText && !(b.style & BTNS_AUTOSIZE)) need = t->btnCx;
      w = (b.style & BTNS_AUTOSIZE) ? need : std::max(t->btnCx, need);
      if (arrowPart(h, t, b)) w += kArrowWidth;
      if (b.cx > 0) w = b.cx;
    }
    if (wrapable && x > 0 && x + w > cr.right) {
      x = 0;
      y += height;
      rows++;
    }
    b.rc = RECT{x, y, x + w, y + height};
    x += w;
    if ((b.state & TBSTATE_WRAP) && i + 1 < t->buttons.size()) {
      x = 0;
      y += height;
      rows++;
    }
  }
  t->rows = rows;
  syncTools(h, t);
}

void relayout(HWND h, Toolbar* t) {
  layout(h, t);
  InvalidateRect(h, nullptr, TRUE);
}

SIZE contentSize(HWND h, const Toolbar* t) {
  SIZE s{0, 0};
  for (const Button& b : t->buttons)
    if (shown(b)) {
      s.cx = std::max<LONG>(s.cx, b.rc.right);
      s.cy = std::max<LONG>(s.cy, b.rc.bottom - topMargin(h));
    }
  if (s.cy == 0) s.cy = t->rowHeight;
  return s;
}

// TB_AUTOSIZE: as high as the rows of buttons and as wide as the parent, at its top (or bottom
// with CCS_BOTTOM); CCS_NOPARENTALIGN keeps the place, CCS_NORESIZE the size.
void autoSize(HWND h, Toolbar* t) {
  DWORD st = styleOf(h);
  HWND parent = GetParent(h);
  layout(h, t);
  if ((st & CCS_NORESIZE) || !parent) return;
  RECT pr, me;
  GetClientRect(parent, &pr);
  GetWindowRect(h, &me);
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&me), 2);
  int height = contentSize(h, t).cy + 2 * topMargin(h);
  RECT wr{0, 0, 0, height};
  AdjustWindowRectEx(&wr, st, FALSE, static_cast<DWORD>(GetWindowLongA(h, GWL_EXSTYLE)));
  height = wr.bottom - wr.top;
  int x = pr.left, y = pr.top, w = pr.right - pr.left;
  if (st & CCS_NOPARENTALIGN) {
    x = me.left;
    y = me.top;
  } else if ((st & CCS_BOTTOM) == CCS_BOTTOM) {
    y = pr.bottom - height;
  } else if ((st & CCS_BOTTOM) == CCS_NOMOVEY) {
    y = me.top;
  }
  SetWindowPos(h, nullptr, x, y, w, height, SWP_NOZORDER | SWP_NOACTIVATE);
  layout(h, t);
}

void invalidateButton(HWND h, const Toolbar* t, int i) {
  if (validIndex(t, i)) InvalidateRect(h, &t->buttons[static_cast<size_t>(i)].rc, TRUE);
}

// ---- tooltips -------------------------------------------------------------------------------

void syncTools(HWND h, Toolbar* t) {
  if (!t->tips || !IsWindow(t->tips)) return;
  std::vector<int> now;
  for (const Button& b : t->buttons) {
    if (isSep(b) || !shown(b) || std::find(now.begin(), now.end(), b.command) != now.end()) continue;
    now.push_back(b.command);
    TOOLINFOA ti{};
    ti.cbSize = sizeof ti;
    ti.hwnd = h;
    ti.uId = static_cast<UINT_PTR>(b.command);
    ti.rect = b.rc;
    ti.lpszText = LPSTR_TEXTCALLBACKA;
    bool known = std::find(t->tools.begin(), t->tools.end(), b.command) != t->tools.end();
    SendMessageA(t->tips, known ? TTM_NEWTOOLRECTA : TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&ti));
  }
  for (int id : t->tools) {
    if (std::find(now.begin(), now.end(), id) != now.end()) continue;
    TOOLINFOA ti{};
    ti.cbSize = sizeof ti;
    ti.hwnd = h;
    ti.uId = static_cast<UINT_PTR>(id);
    SendMessageA(t->tips, TTM_DELTOOLA, 0, reinterpret_cast<LPARAM>(&ti));
  }
  t->tools = now;
}

void createTooltip(HWND h, Toolbar* t) {
  auto inst = reinterpret_cast<HINSTANCE>(GetWindowLongA(h, GWL_HINSTANCE));
  HWND tip = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP, CW_USEDEFAULT,
                             CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, h, nullptr, inst, nullptr);
  if (!tip) return;
  t->tips = t->ownTips = tip;
  t->tools.clear();
}

// ---- notifications --------------------------------------------------------------------------

void fillNm(const Toolbar* t, int i, NMTOOLBARA* nm) {
  std::memset(nm, 0, sizeof *nm);
  nm->iItem = -1;
  if (!validIndex(t, i)) return;
  const Button& b = t->buttons[static_cast<size_t>(i)];
  nm->tbButton.iBitmap = b.image;
  nm->tbButton.idCommand = b.command;
  nm->tbButton.fsState = b.state;
  nm->tbButton.fsStyle = b.style;
  nm->tbButton.dwData = b.data;
  nm->tbButton.iString = b.string;
  nm->rcButton = b.rc;
}

LRESULT notifyButton(HWND h, const Toolbar* t, UINT code, int i, int item) {
  NMTOOLBARA nm;
  fillNm(t, i, &nm);
  nm.iItem = item;
  return w32::ui::toolbarNotify(h, code, &nm.hdr);
}

void sendCommand(HWND h, int cmd) {
  HWND n = w32::ui::toolbarNotifyWindow(h);
  if (n) SendMessageA(n, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(cmd), BN_CLICKED), reinterpret_cast<LPARAM>(h));
}

// Makes button i (-1: none) the hot one, when the notify window agrees; false when it refused.
bool setHot(HWND h, Toolbar* t, int i, DWORD flags) {
  if (!validIndex(t, i)) i = -1;
  if (i == t->hot) return true;
  NMTBHOTITEM nm{};
  nm.idOld = validIndex(t, t->hot) ? t->buttons[static_cast<size_t>(t->hot)].command : 0;
  nm.idNew = i >= 0 ? t->buttons[static_cast<size_t>(i)].command : 0;
  nm.dwFlags = flags | (t->hot < 0 ? HICF_ENTERING : 0) | (i < 0 ? HICF_LEAVING : 0);
  if (w32::ui::toolbarNotify(h, TBN_HOTITEMCHANGE, &nm.hdr)) return false;
  if (!IsWindow(h)) return false;
  invalidateButton(h, t, t->hot);
  t->hot = i;
  invalidateButton(h, t, i);
  return true;
}

// ---- states ---------------------------------------------------------------------------------

// Checks button i, unchecking the other buttons of its group (BTNS_GROUP neighbours).
void checkInGroup(HWND h, Toolbar* t, int i) {
  Button& b = t->buttons[static_cast<size_t>(i)];
  if ((b.style & BTNS_CHECKGROUP) == BTNS_CHECKGROUP) {
    auto clear = [&](int k) {
      Button& o = t->buttons[static_cast<size_t>(k)];
      if (!(o.style & BTNS_GROUP) || isSep(o)) return false;
      if (o.state & TBSTATE_CHECKED) {
        o.state &= static_cast<BYTE>(~TBSTATE_CHECKED);
        invalidateButton(h, t, k);
      }
      return true;
    };
    for (int k = i - 1; k >= 0 && clear(k);) k--;
    for (int k = i + 1; validIndex(t, k) && clear(k);) k++;
  }
  b.state |= TBSTATE_CHECKED;
}

LRESULT setState(HWND h, Toolbar* t, int cmd, BYTE set, BYTE mask) {
  int i = indexOfCommand(t, cmd);
  if (i < 0) return FALSE;
  Button& b = t->buttons[static_cast<size_t>(i)];
  BYTE was = b.state;
  if ((set & mask & TBSTATE_CHECKED) && !(was & TBSTATE_CHECKED)) {
    checkInGroup(h, t, i);
    set &= static_cast<BYTE>(~TBSTATE_CHECKED);
    mask &= static_cast<BYTE>(~TBSTATE_CHECKED);
  }
  b.state = static_cast<BYTE>((b.state & ~mask) | (set & mask));
  if (!(b.state & TBSTATE_ENABLED) && i == t->pressed) t->pressed = -1;
  if ((was ^ b.state) & (TBSTATE_HIDDEN | TBSTATE_WRAP)) relayout(h, t);
  else if (was != b.state) invalidateButton(h, t, i);
  return TRUE;
}

LRESULT stateBit(const Toolbar* t, int cmd, BYTE bit) {
  int i = indexOfCommand(t, cmd);
  return i < 0 ? -1 : (t->buttons[static_cast<size_t>(i)].state & bit) != 0;
}

// ---- buttons --------------------------------------------------------------------------------

Button fromTbButton(const Toolbar* t, const TBBUTTON& tb) {
  Button b;
  b.image = tb.iBitmap;
  b.command = tb.idCommand;
  b.state = tb.fsState;
  b.style = tb.fsStyle;
  b.data = tb.dwData;
  setTextFrom(t, b, tb.iString);
  return b;
}

// The caller's records, as long as TB_BUTTONSTRUCTSIZE said they are.
TBBUTTON readTbButton(const Toolbar* t, const void* p, int k) {
  TBBUTTON tb{};
  const char* at = static_cast<const char*>(p) + static_cast<size_t>(k) * t->structSize;
  std::memcpy(&tb, at, std::min(t->structSize, sizeof tb));
  return tb;
}

LRESULT insertButtons(HWND h, Toolbar* t, int at, int n, const void* p) {
  if (!p || n < 0) return FALSE;
  if (at < 0 || at > static_cast<int>(t->buttons.size())) at = static_cast<int>(t->buttons.size());
  std::vector<Button> add;
  for (int k = 0; k < n; k++) add.push_back(fromTbButton(t, readTbButton(t, p, k)));
  t->buttons.insert(t->buttons.begin() + at, add.begin(), add.end());
  if (t->hot >= at) t->hot += n;
  t->pressed = -1;
  relayout(h, t);
  return TRUE;
}

LRESULT deleteButton(HWND h, Toolbar* t, int i) {
  if (!validIndex(t, i)) return FALSE;
  notifyButton(h, t, TBN_DELETINGBUTTON, i, t->buttons[static_cast<size_t>(i)].command);
  if (!IsWindow(h) || !validIndex(t, i)) return FALSE;
  t->buttons.erase(t->buttons.begin() + i);
  if (t->hot == i) t->hot = -1;
  else if (t->hot > i) t->hot--;
  t->pressed = -1;
  relayout(h, t);
  return TRUE;
}

LRESULT moveButton(HWND h, Toolbar* t, int from, int to) {
  if (!validIndex(t, from) || !validIndex(t, to)) return FALSE;
  Button b = t->buttons[static_cast<size_t>(from)];
  t->buttons.erase(t->buttons.begin() + from);
  t->buttons.insert(t->buttons.begin() + to, b);
  t->hot = -1;
  t->pressed = -1;
  relayout(h, t);
  return TRUE;
}

LRESULT getButtonInfo(HWND h, const Toolbar* t, WPARAM wp, TBBUTTONINFOA* bi) {
  if (!bi || bi->cbSize < sizeof *bi) return -1;
  int i = (bi->dwMask & TBIF_BYINDEX) ? static_cast<int>(wp) : indexOfCommand(t, static_cast<int>(wp));
  if (!validIndex(t, i)) return -1;
  const Button& b = t->buttons[static_cast<size_t>(i)];
  if (bi->dwMask & TBIF_COMMAND) bi->idCommand = b.command;
  if (bi->dwMask & TBIF_IMAGE) bi->iImage = b.image;
  if (bi->dwMask & TBIF_STATE) bi->fsState = b.state;
  if (bi->dwMask & TBIF_STYLE) bi->fsStyle = b.style;
  if (bi->dwMask & TBIF_LPARAM) bi->lParam = b.data;
  if (bi->dwMask & TBIF_SIZE) bi->cx = static_cast<WORD>(b.rc.right - b.rc.left);
  if ((bi->dwMask & TBIF_TEXT) && bi->pszText && bi->cchText > 0) {
    size_t n = std::min(b.text.size(), static_cast<size_t>(bi->cchText - 1));
    b.text.copy(bi->pszText, n);
    bi->pszText[n] = 0;
  }
  (void)h;
  return i;
}

LRESULT setButtonInfo(HWND h, Toolbar* t, WPARAM wp, const TBBUTTONINFOA* bi) {
  if (!bi || bi->cbSize < sizeof *bi) return FALSE;
  int i = (bi->dwMask & TBIF_BYINDEX) ? static_cast<int>(wp) : indexOfCommand(t, static_cast<int>(wp));
  if (!validIndex(t, i)) return FALSE;
  Button& b = t->buttons[static_cast<size_t>(i)];
  if (bi->dwMask & TBIF_COMMAND) b.command = bi->idCommand;
  if (bi->dwMask & TBIF_IMAGE) b.image = bi->iImage;
  if (bi->dwMask & TBIF_STATE) b.state = bi->fsState;
  if (bi->dwMask & TBIF_STYLE) b.style = bi->fsStyle;
  if (bi->dwMask & TBIF_LPARAM) b.data = bi->lParam;
  if (bi->dwMask & TBIF_SIZE) b.cx = bi->cx;
  if (bi->dwMask & TBIF_TEXT) {
    b.text = bi->pszText && bi->pszText != LPSTR_TEXTCALLBACKA ? bi->pszText : "";
    b.hasText = !b.text.empty();
    b.string = reinterpret_cast<INT_PTR>(bi->pszText);
  }
  relayout(h, t);
  return TRUE;
}

LRESULT addStrings(Toolbar* t, HINSTANCE inst, LPARAM lp) {
  int first = static_cast<int>(t->strings.size());
  if (inst) {
    char buf[512];
    int n = LoadStringA(inst, LOWORD(lp), buf, sizeof buf);
    if (n <= 0) return -1;
    t->strings.emplace_back(buf, static_cast<size_t>(n));
    return first;
  }
  const char* s = reinterpret_cast<const char*>(lp);
  if (!s) return -1;
  for (; *s; s += std::strlen(s) + 1) t->strings.emplace_back(s);
  return first;
}

// TB_ADDBITMAP: the images of a bitmap resource of a module, or of an HBITMAP (hInst NULL), go
// to the end of the image list (made on first need); the light grey of the button face is their
// transparent colour.  The index of the first, or -1.
LRESULT addBitmap(HWND h, Toolbar* t, const TBADDBITMAP* ab) {
  if (!ab || ab->hInst == HINST_COMMCTRL) return -1;
  HBITMAP bmp = ab->hInst ? LoadBitmapA(ab->hInst, MAKEINTRESOURCEA(ab->nID)) : reinterpret_cast<HBITMAP>(ab->nID);
  if (!bmp) return -1;
  if (!t->images) {
    t->images = t->ownImages = ImageList_Create(t->bmpCx, t->bmpCy, ILC_COLOR24 | ILC_MASK, 8, 8);
    if (!t->images) return -1;
  }
  int first = ImageList_AddMasked(t->images, bmp, RGB(192, 192, 192));
  if (ab->hInst) DeleteObject(bmp);
  if (first >= 0) relayout(h, t);
  return first;
}

// ---- painting -------------------------------------------------------------------------------

inline DWORD dibColour(COLORREF c) { return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }

// A disabled image: its dark pixels in the highlight colour one pixel down and right, and over
// them in the shadow colour.
void drawDisabledImage(HDC dc, HIMAGELIST il, int image, int x, int y, int cx, int cy) {
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = cx + 1;
  bi.bmiHeader.biHeight = -(cy + 1);
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  void* shapeBits = nullptr;
  void* backBits = nullptr;
  HBITMAP shape = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &shapeBits, nullptr, 0);
  HBITMAP back = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &backBits, nullptr, 0);
  HDC mem = CreateCompatibleDC(dc);
  if (!shape || !back || !mem || !shapeBits || !backBits) {
    if (shape) DeleteObject(shape);
    if (back) DeleteObject(back);
    if (mem) DeleteDC(mem);
    return;
  }
  const size_t n = static_cast<size_t>(cx + 1) * static_cast<size_t>(cy + 1);
  constexpr DWORD kKey = 0x00FF00FF;
  HGDIOBJ old = SelectObject(mem, shape);
  std::fill_n(static_cast<DWORD*>(shapeBits), n, kKey);
  ImageList_Draw(il, image, mem, 0, 0, ILD_TRANSPARENT);
  SelectObject(mem, back);
  BitBlt(mem, 0, 0, cx + 1, cy + 1, dc, x, y, SRCCOPY);
  const DWORD* s = static_cast<const DWORD*>(shapeBits);
  DWORD* d = static_cast<DWORD*>(backBits);
  auto dark = [&](int px, int py) {
    if (px < 0 || py < 0 || px >= cx || py >= cy) return false;
    DWORD c = s[static_cast<size_t>(py) * static_cast<size_t>(cx + 1) + static_cast<size_t>(px)] & 0xFFFFFF;
    if (c == kKey) return false;
    int lum = static_cast<int>(((c >> 16) & 0xFF) * 30 + ((c >> 8) & 0xFF) * 59 + (c & 0xFF) * 11) / 100;
    return lum < 0xE0;
  };
  DWORD hi = dibColour(GetSysColor(COLOR_BTNHIGHLIGHT)), sh = dibColour(GetSysColor(COLOR_BTNSHADOW));
  for (int py = 0; py <= cy; py++)
    for (int px = 0; px <= cx; px++) {
      DWORD& out = d[static_cast<size_t>(py) * static_cast<size_t>(cx + 1) + static_cast<size_t>(px)];
      if (dark(px, py)) out = sh;
      else if (dark(px - 1, py - 1)) out = hi;
    }
  BitBlt(dc, x, y, cx + 1, cy + 1, mem, 0, 0, SRCCOPY);
  SelectObject(mem, old);
  DeleteDC(mem);
  DeleteObject(shape);
  DeleteObject(back);
}

void drawArrow(HDC dc, int cx, int cy, COLORREF c) {
  HPEN pen = CreatePen(PS_SOLID, 1, c);
  HGDIOBJ old = SelectObject(dc, pen);
  for (int k = 0; k < 3; k++) {
    MoveToEx(dc, cx - 2 + k, cy - 1 + k, nullptr);
    LineTo(dc, cx + 3 - k, cy - 1 + k);
  }
  SelectObject(dc, old);
  DeleteObject(pen);
}

void paintButton(HWND h, const Toolbar* t, HDC dc, int i) {
  const Button& b = t->buttons[static_cast<size_t>(i)];
  DWORD st = styleOf(h);
  bool flat = (st & TBSTYLE_FLAT) != 0, list = (st & TBSTYLE_LIST) != 0;
  RECT r = b.rc;
  if (isSep(b)) {
    if (!flat) return;
    int x = (r.left + r.right) / 2 - 1;
    RECT line{x, r.top + 1, x + 2, r.bottom - 1};
    DrawEdge(dc, &line, EDGE_ETCHED, BF_LEFT);
    return;
  }
  bool enabled = (b.state & TBSTATE_ENABLED) != 0;
  bool checked = (b.state & TBSTATE_CHECKED) != 0;
  bool pressed = (b.state & TBSTATE_PRESSED) || (i == t->pressed && t->pressedIn);
  bool hot = enabled && i == t->hot && flat;
  RECT face = r;
  RECT arrow{};
  bool split = arrowPart(h, t, b);
  if (split) {
    face.right -= kArrowWidth;
    arrow = RECT{face.right, r.top, r.right, r.bottom};
  }
  if (checked && !pressed) {
    COLORREF f = GetSysColor(COLOR_BTNFACE), l = GetSysColor(COLOR_BTNHIGHLIGHT);
    HBRUSH br = CreateSolidBrush(RGB((GetRValue(f) + GetRValue(l)) / 2, (GetGValue(f) + GetGValue(l)) / 2,
                                     (GetBValue(f) + GetBValue(l)) / 2));
    RECT in = face;
    InflateRect(&in, -1, -1);
    FillRect(dc, &in, br);
    DeleteObject(br);
  }
  UINT edge = 0;
  if (pressed || checked) edge = flat ? BDR_SUNKENOUTER : EDGE_SUNKEN;
  else if (hot) edge = BDR_RAISEDINNER;
  else if (!flat) edge = EDGE_RAISED;
  if (edge) {
    RECT e = face;
    DrawEdge(dc, &e, edge, BF_RECT);
    if (split) {
      e = arrow;
      DrawEdge(dc, &e, pressed && !checked ? (flat ? BDR_RAISEDINNER : EDGE_RAISED) : edge, BF_RECT);
    }
  }
  int shift = pressed || checked ? 1 : 0;
  SIZE ts = textSize(h, t, b);
  bool img = hasImage(t, b);
  int ix, iy;
  RECT tr;
  if (list) {
    ix = face.left + kTextPad;
    iy = face.top + (face.bottom - face.top - t->bmpCy) / 2;
    int tx = face.left + kTextPad + (img ? t->bmpCx + kImageTextGap : 0);
    tr = RECT{tx, face.top, face.right, face.bottom};
  } else {
    ix = face.left + (face.right - face.left - t->bmpCx) / 2;
    iy = b.hasText ? face.top + 3 : face.top + (face.bottom - face.top - t->bmpCy) / 2;
    tr = RECT{face.left, iy + t->bmpCy + 2, face.right, face.bottom};
  }
  if (img) {
    if (enabled) ImageList_Draw(t->images, b.image, dc, ix + shift, iy + shift, ILD_TRANSPARENT);
    else drawDisabledImage(dc, t->images, b.image, ix, iy, t->bmpCx, t->bmpCy);
  }
  if (b.hasText) {
    OffsetRect(&tr, shift, shift);
    UINT f = DT_SINGLELINE | (list ? DT_VCENTER | DT_LEFT : DT_CENTER | DT_TOP) |
             ((b.style & BTNS_NOPREFIX) ? DT_NOPREFIX : 0);
    (void)ts;
    HGDIOBJ old = SelectObject(dc, w32::ui::fontOrDefault(t->font));
    int mode = SetBkMode(dc, TRANSPARENT);
    if (!enabled) {
      RECT lit = tr;
      OffsetRect(&lit, 1, 1);
      SetTextColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
      DrawTextA(dc, b.text.c_str(), -1, &lit, f);
    }
    SetTextColor(dc, GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_BTNSHADOW));
    DrawTextA(dc, b.text.c_str(), -1, &tr, f);
    SetBkMode(dc, mode);
    SelectObject(dc, old);
  }
  if (b.style & BTNS_DROPDOWN && (t->exStyle & TBSTYLE_EX_DRAWDDARROWS)) {
    RECT a = split ? arrow : RECT{r.right - kArrowWidth, r.top, r.right, r.bottom};
    drawArrow(dc, (a.left + a.right) / 2 + shift, (a.top + a.bottom) / 2 + shift,
              GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_BTNSHADOW));
  }
}

LRESULT customDraw(HWND h, HDC dc, DWORD stage) {
  NMTBCUSTOMDRAW cd{};
  cd.nmcd.dwDrawStage = stage;
  cd.nmcd.hdc = dc;
  GetClientRect(h, &cd.nmcd.rc);
  cd.clrText = GetSysColor(COLOR_BTNTEXT);
  cd.clrTextHighlight = GetSysColor(COLOR_HIGHLIGHTTEXT);
  cd.clrBtnFace = GetSysColor(COLOR_BTNFACE);
  cd.clrBtnHighlight = GetSysColor(COLOR_BTNHIGHLIGHT);
  cd.clrHighlightHotTrack = GetSysColor(COLOR_HIGHLIGHT);
  cd.nStringBkMode = TRANSPARENT;
  cd.nHLStringBkMode = OPAQUE;
  return w32::ui::toolbarNotify(h, NM_CUSTOMDRAW, &cd.nmcd.hdr);
}

void paint(HWND h, Toolbar* t, HDC dc) {
  LRESULT answer = customDraw(h, dc, CDDS_PREPAINT);
  if (!IsWindow(h) || answer & CDRF_SKIPDEFAULT) return;
  int saved = SaveDC(dc);
  if (!(styleOf(h) & CCS_NODIVIDER)) {
    RECT cr;
    GetClientRect(h, &cr);
    DrawEdge(dc, &cr, EDGE_ETCHED, BF_TOP);
  }
  for (size_t i = 0; i < t->buttons.size(); i++)
    if (shown(t->buttons[i])) paintButton(h, t, dc, static_cast<int>(i));
  RestoreDC(dc, saved);
  if (answer & CDRF_NOTIFYPOSTPAINT) customDraw(h, dc, CDDS_POSTPAINT);
}

// Flat and transparent toolbars show their parent's background.
LRESULT erase(HWND h, HDC dc) {
  RECT cr;
  GetClientRect(h, &cr);
  HWND parent = GetParent(h);
  if ((styleOf(h) & (TBSTYLE_FLAT | TBSTYLE_TRANSPARENT)) && parent) {
    POINT p{0, 0};
    MapWindowPoints(h, parent, &p, 1);
    POINT was;
    OffsetViewportOrgEx(dc, -p.x, -p.y, &was);
    LRESULT done = SendMessageA(parent, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    SetViewportOrgEx(dc, was.x, was.y, nullptr);
    if (done) return 1;
  }
  FillRect(dc, &cr, GetSysColorBrush(COLOR_BTNFACE));
  return 1;
}

// ---- the mouse ------------------------------------------------------------------------------

// The button (separators included) at the point, or -1.
int buttonAt(const Toolbar* t, POINT p) {
  for (size_t i = 0; i < t->buttons.size(); i++) {
    const Button& b = t->buttons[i];
    if (shown(b) && PtInRect(&b.rc, p)) return static_cast<int>(i);
  }
  return -1;
}

// TB_HITTEST: a button's index, or a negative number (-1 - the index of the separator there, or
// of the last button when the point is on no button).
LRESULT hitTest(const Toolbar* t, POINT p) {
  int i = buttonAt(t, p);
  if (i >= 0 && !isSep(t->buttons[static_cast<size_t>(i)])) return i;
  if (i >= 0) return -1 - i;
  return -1 - std::max(0, static_cast<int>(t->buttons.size()) - 1);
}

void dropDown(HWND h, Toolbar* t, int i) {
  Button& b = t->buttons[static_cast<size_t>(i)];
  b.state |= TBSTATE_PRESSED;
  invalidateButton(h, t, i);
  UpdateWindow(h);
  LRESULT answer = notifyButton(h, t, TBN_DROPDOWN, i, b.command);
  if (!IsWindow(h) || !validIndex(t, i)) return;
  t->buttons[static_cast<size_t>(i)].state &= static_cast<BYTE>(~TBSTATE_PRESSED);
  invalidateButton(h, t, i);
  if (answer == TBDDRET_TREATPRESSED) {
    t->pressed = i;
    t->pressedIn = true;
    SetCapture(h);
  }
}

void endDrag(HWND h, Toolbar* t, POINT p) {
  int from = t->dragging;
  t->dragging = -1;
  if (GetCapture() == h) ReleaseCapture();
  if (!validIndex(t, from)) return;
  int cmd = t->buttons[static_cast<size_t>(from)].command;
  RECT wr;
  GetClientRect(h, &wr);
  bool changed = false;
  if (!PtInRect(&wr, p)) {
    if (notifyButton(h, t, TBN_QUERYDELETE, from, from) && IsWindow(h)) changed = deleteButton(h, t, from) != FALSE;
  } else {
    int to = buttonAt(t, p);
    if (to < 0) to = static_cast<int>(t->buttons.size()) - 1;
    if (to != from && notifyButton(h, t, TBN_QUERYINSERT, from, to) && IsWindow(h))
      changed = moveButton(h, t, from, to) != FALSE;
  }
  if (!IsWindow(h)) return;
  NMTOOLBARA nm;
  fillNm(t, indexOfCommand(t, cmd), &nm);
  nm.iItem = cmd;
  w32::ui::toolbarNotify(h, TBN_ENDDRAG, &nm.hdr);
  if (changed && IsWindow(h)) w32::ui::toolbarNotify(h, TBN_TOOLBARCHANGE, &nm.hdr);
}

void buttonDown(HWND h, Toolbar* t, POINT p) {
  int i = buttonAt(t, p);
  if (i < 0) return;
  Button& b = t->buttons[static_cast<size_t>(i)];
  DWORD st = styleOf(h);
  bool alt = (GetKeyState(VK_MENU) & 0x8000) != 0;
  if (alt && (st & TBSTYLE_ALTDRAG) && (st & CCS_ADJUSTABLE)) {
    if (!notifyButton(h, t, TBN_BEGINDRAG, i, b.command) && !IsWindow(h)) return;
    t->dragging = i;
    SetCapture(h);
    return;
  }
  if (isSep(b) || !(b.state & TBSTATE_ENABLED)) return;
  bool onArrow = p.x >= b.rc.right - kArrowWidth;
  if ((b.style & BTNS_DROPDOWN) && (!arrowPart(h, t, b) || onArrow)) {
    dropDown(h, t, i);
    return;
  }
  t->pressed = i;
  t->pressedIn = true;
  SetCapture(h);
  invalidateButton(h, t, i);
}

void buttonUp(HWND h, Toolbar* t, POINT p) {
  if (t->dragging >= 0) {
    endDrag(h, t, p);
    return;
  }
  int i = t->pressed;
  t->pressed = -1;
  if (GetCapture() == h) ReleaseCapture();
  if (!validIndex(t, i)) return;
  invalidateButton(h, t, i);
  Button& b = t->buttons[static_cast<size_t>(i)];
  if (!PtInRect(&b.rc, p) || !(b.state & TBSTATE_ENABLED)) return;
  if (b.style & BTNS_CHECK) {
    if ((b.style & BTNS_CHECKGROUP) == BTNS_CHECKGROUP) checkInGroup(h, t, i);
    else b.state ^= TBSTATE_CHECKED;
  }
  sendCommand(h, b.command);
}

void mouseMove(HWND h, Toolbar* t, POINT p) {
  if (t->dragging >= 0) return;
  if (validIndex(t, t->pressed)) {
    bool in = PtInRect(&t->buttons[static_cast<size_t>(t->pressed)].rc, p) != 0;
    if (in != t->pressedIn) {
      t->pressedIn = in;
      invalidateButton(h, t, t->pressed);
    }
    return;
  }
  if (!(styleOf(h) & TBSTYLE_FLAT) || GetCapture()) return;
  int i = buttonAt(t, p);
  if (i >= 0 && (isSep(t->buttons[static_cast<size_t>(i)]) ||
                 !(t->buttons[static_cast<size_t>(i)].state & TBSTATE_ENABLED)))
    i = -1;
  if (i != t->hot && setHot(h, t, i, HICF_MOUSE) && i >= 0 && !t->hotByMouse) {
    t->hotByMouse = true;
    SetTimer(h, kLeaveTimer, 100, nullptr);
  }
}

// The mouse left the toolbar while a button was hot by the mouse.
void checkLeave(HWND h, Toolbar* t) {
  POINT p;
  GetCursorPos(&p);
  if (WindowFromPoint(p) == h && !GetCapture()) return;
  KillTimer(h, kLeaveTimer);
  t->hotByMouse = false;
  if (t->pressed < 0 && t->dragging < 0) setHot(h, t, -1, HICF_MOUSE);
}

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// TB_MAPACCELERATOR: the first button whose text has ch after an '&'.
LRESULT mapAccelerator(const Toolbar* t, UINT ch, UINT* id) {
  if (!id) return FALSE;
  char want = upper(static_cast<char>(ch));
  for (const Button& b : t->buttons) {
    if (!b.hasText || !shown(b) || (b.style & BTNS_NOPREFIX)) continue;
    for (size_t k = 0; k + 1 < b.text.size(); k++) {
      if (b.text[k] != '&') continue;
      if (b.text[k + 1] == '&') {
        k++;
        continue;
      }
      if (upper(b.text[k + 1]) == want) {
        *id = static_cast<UINT>(b.command);
        return TRUE;
      }
      break;
    }
  }
  return FALSE;
}

void destroy(HWND h, Toolbar* t) {
  KillTimer(h, kLeaveTimer);
  if (t->ownTips && IsWindow(t->ownTips)) DestroyWindow(t->ownTips);
  t->ownTips = t->tips = nullptr;
  if (t->ownImages && t->images == t->ownImages) ImageList_Destroy(t->ownImages);
  t->ownImages = t->images = nullptr;
}

LRESULT CALLBACK toolbarProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  Toolbar* t = w32::ui::controlData<Toolbar>(h, msg);
  if (!t) return DefWindowProcA(h, msg, wp, lp);
  switch (msg) {
    case WM_NCCREATE: {
      auto* cs = reinterpret_cast<CREATESTRUCTA*>(lp);
      t->notify = cs ? cs->hwndParent : nullptr;
      return DefWindowProcA(h, msg, wp, lp);
    }
    case WM_CREATE:
      if (styleOf(h) & TBSTYLE_TOOLTIPS) createTooltip(h, t);
      layout(h, t);
      return 0;
    case WM_DESTROY: destroy(h, t); return 0;
    case WM_SIZE:
      if (styleOf(h) & TBSTYLE_WRAPABLE) relayout(h, t);
      return 0;
    case WM_STYLECHANGED: relayout(h, t); return 0;
    case WM_SETFONT:
      t->font = reinterpret_cast<HFONT>(wp);
      layout(h, t);
      if (LOWORD(lp)) InvalidateRect(h, nullptr, TRUE);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(t->font);
    case WM_ERASEBKGND: return erase(h, reinterpret_cast<HDC>(wp));
    case WM_PRINTCLIENT:
    case WM_PAINT: return w32::ui::paintMessage(h, wp, [&](HDC dc) { paint(h, t, dc); });
    case WM_TIMER:
      if (wp == kLeaveTimer) checkLeave(h, t);
      return 0;
    case WM_NOTIFY: {
      auto* nm = reinterpret_cast<NMHDR*>(lp);
      HWND n = w32::ui::toolbarNotifyWindow(h);
      if (nm && t->tips && nm->hwndFrom == t->tips && n) return SendMessageA(n, WM_NOTIFY, wp, lp);
      return 0;
    }

    case WM_MOUSEMOVE:
      w32::ui::relayToTooltip(t->tips, h, msg, wp, lp);
      mouseMove(h, t, POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
      return 0;
    case WM_LBUTTONDBLCLK:
      w32::ui::relayToTooltip(t->tips, h, msg, wp, lp);
      if ((styleOf(h) & CCS_ADJUSTABLE) && hitTest(t, POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)}) < 0) {
        w32::ui::toolbarCustomize(h);
        return 0;
      }
      buttonDown(h, t, POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
      return 0;
    case WM_LBUTTONDOWN:
      w32::ui::relayToTooltip(t->tips, h, msg, wp, lp);
      buttonDown(h, t, POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
      return 0;
    case WM_LBUTTONUP:
      w32::ui::relayToTooltip(t->tips, h, msg, wp, lp);
      buttonUp(h, t, POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
      return 0;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP: w32::ui::relayToTooltip(t->tips, h, msg, wp, lp); return 0;
    case WM_CAPTURECHANGED:
      // Another window took the mouse: a press ends without a click, a drag without a change.
      if (reinterpret_cast<HWND>(lp) != h) {
        if (validIndex(t, t->pressed)) invalidateButton(h, t, t->pressed);
        t->pressed = -1;
        if (validIndex(t, t->dragging)) {
          int cmd = t->buttons[static_cast<size_t>(t->dragging)].command;
          notifyButton(h, t, TBN_ENDDRAG, t->dragging, cmd);
        }
        t->dragging = -1;
      }
      return 0;

    case TB_BUTTONSTRUCTSIZE:
      if (wp >= offsetof(TBBUTTON, dwData)) t->structSize = wp;
      return 0;
    case TB_SETBITMAPSIZE: {
      int cx = LOWORD(lp), cy = HIWORD(lp);
      if (cx <= 0 || cy <= 0) return FALSE;
      if (t->images && ImageList_GetImageCount(t->images) > 0 && (cx != t->bmpCx || cy != t->bmpCy)) return FALSE;
      t->bmpCx = cx;
      t->bmpCy = cy;
      if (t->images) ImageList_SetIconSize(t->images, cx, cy);
      relayout(h, t);
      return TRUE;
    }
    case TB_SETBUTTONSIZE:
      if (LOWORD(lp)) t->btnCx = LOWORD(lp);
      if (HIWORD(lp)) t->btnCy = HIWORD(lp);
      relayout(h, t);
      return TRUE;
    case TB_GETBUTTONSIZE: return MAKELONG(t->btnCx, t->rowHeight);
    case TB_ADDBITMAP: return addBitmap(h, t, reinterpret_cast<const TBADDBITMAP*>(lp));
    case TB_SETIMAGELIST: {
      HIMAGELIST old = t->images;
      t->images = reinterpret_cast<HIMAGELIST>(lp);
      if (old == t->ownImages) t->ownImages = nullptr;  // the caller has it now
      if (t->images) ImageList_GetIconSize(t->images, &t->bmpCx, &t->bmpCy);
      relayout(h, t);
      return reinterpret_cast<LRESULT>(old);
    }
    case TB_GETIMAGELIST: return reinterpret_cast<LRESULT>(t->images);
    case TB_ADDSTRINGA: return addStrings(t, reinterpret_cast<HINSTANCE>(wp), lp);

    case TB_ADDBUTTONSA: return insertButtons(h, t, -1, static_cast<int>(wp), reinterpret_cast<const void*>(lp));
    case TB_INSERTBUTTONA: return insertButtons(h, t, static_cast<int>(wp), 1, reinterpret_cast<const void*>(lp));
    case TB_DELETEBUTTON: return deleteButton(h, t, static_cast<int>(wp));
    case TB_MOVEBUTTON: return moveButton(h, t, static_cast<int>(wp), static_cast<int>(lp));
    case TB_BUTTONCOUNT: return static_cast<LRESULT>(t->buttons.size());
    case TB_COMMANDTOINDEX: return indexOfCommand(t, static_cast<int>(wp));
    case TB_GETBUTTON: {
      auto* out = reinterpret_cast<TBBUTTON*>(lp);
      if (!out || !validIndex(t, static_cast<int>(wp))) return FALSE;
      NMTOOLBARA nm;
      fillNm(t, static_cast<int>(wp), &nm);
      std::memcpy(out, &nm.tbButton, std::min(t->structSize, sizeof(TBBUTTON)));
      return TRUE;
    }
    case TB_GETBUTTONTEXTA: {
      int i = indexOfCommand(t, static_cast<int>(wp));
      if (i < 0) return -1;
      const std::string& s = t->buttons[static_cast<size_t>(i)].text;
      if (lp) std::memcpy(reinterpret_cast<char*>(lp), s.c_str(), s.size() + 1);
      return static_cast<LRESULT>(s.size());
    }
    case TB_GETBUTTONINFOA: return getButtonInfo(h, t, wp, reinterpret_cast<TBBUTTONINFOA*>(lp));
    case TB_SETBUTTONINFOA: return setButtonInfo(h, t, wp, reinterpret_cast<const TBBUTTONINFOA*>(lp));

    case TB_SETSTATE: return setState(h, t, static_cast<int>(wp), static_cast<BYTE>(LOWORD(lp)), 0xFF);
    case TB_GETSTATE: {
      int i = indexOfCommand(t, static_cast<int>(wp));
      return i < 0 ? -1 : t->buttons[static_cast<size_t>(i)].state;
    }
    case TB_ENABLEBUTTON: return setState(h, t, static_cast<int>(wp), LOWORD(lp) ? TBSTATE_ENABLED : 0, TBSTATE_ENABLED);
    case TB_CHECKBUTTON: return setState(h, t, static_cast<int>(wp), LOWORD(lp) ? TBSTATE_CHECKED : 0, TBSTATE_CHECKED);
    case TB_PRESSBUTTON: return setState(h, t, static_cast<int>(wp), LOWORD(lp) ? TBSTATE_PRESSED : 0, TBSTATE_PRESSED);
    case TB_HIDEBUTTON: return setState(h, t, static_cast<int>(wp), LOWORD(lp) ? TBSTATE_HIDDEN : 0, TBSTATE_HIDDEN);
    case TB_INDETERMINATE:
      return setState(h, t, static_cast<int>(wp), LOWORD(lp) ? TBSTATE_INDETERMINATE : 0, TBSTATE_INDETERMINATE);
    case TB_MARKBUTTON: return setState(h, t, static_cast<int>(wp), LOWORD(lp) ? TBSTATE_MARKED : 0, TBSTATE_MARKED);
    case TB_ISBUTTONENABLED: return stateBit(t, static_cast<int>(wp), TBSTATE_ENABLED);
    case TB_ISBUTTONCHECKED: return stateBit(t, static_cast<int>(wp), TBSTATE_CHECKED);
    case TB_ISBUTTONPRESSED: return stateBit(t, static_cast<int>(wp), TBSTATE_PRESSED);
    case TB_ISBUTTONHIDDEN: return stateBit(t, static_cast<int>(wp), TBSTATE_HIDDEN);
    case TB_ISBUTTONINDETERMINATE: return stateBit(t, static_cast<int>(wp), TBSTATE_INDETERMINATE);
    case TB_ISBUTTONHIGHLIGHTED: return stateBit(t, static_cast<int>(wp), TBSTATE_MARKED);

    case TB_GETITEMRECT:
    case TB_GETRECT: {
      int i = msg == TB_GETRECT ? indexOfCommand(t, static_cast<int>(wp)) : static_cast<int>(wp);
      auto* r = reinterpret_cast<RECT*>(lp);
      if (!r || !validIndex(t, i) || !shown(t->buttons[static_cast<size_t>(i)])) return FALSE;
      *r = t->buttons[static_cast<size_t>(i)].rc;
      return TRUE;
    }
    case TB_AUTOSIZE: autoSize(h, t); return 0;
    case TB_GETMAXSIZE: {
      auto* s = reinterpret_cast<SIZE*>(lp);
      if (!s) return FALSE;
      *s = contentSize(h, t);
      return TRUE;
    }
    case TB_GETROWS: return t->rows;
    case TB_HITTEST: return lp ? hitTest(t, *reinterpret_cast<const POINT*>(lp)) : -1;
    case TB_GETHOTITEM: return t->hot;
    case TB_SETHOTITEM: {
      int old = t->hot;
      int i = static_cast<int>(wp);
      if (validIndex(t, i) && (isSep(t->buttons[static_cast<size_t>(i)]) || !shown(t->buttons[static_cast<size_t>(i)])))
        i = -1;
      setHot(h, t, i, HICF_OTHER);
      return old;
    }
    case TB_MAPACCELERATORA: return mapAccelerator(t, static_cast<UINT>(wp), reinterpret_cast<UINT*>(lp));
    case TB_SETEXTENDEDSTYLE: {
      DWORD old = t->exStyle;
      t->exStyle = static_cast<DWORD>(lp);
      relayout(h, t);
      return static_cast<LRESULT>(old);
    }
    case TB_GETEXTENDEDSTYLE: return static_cast<LRESULT>(t->exStyle);
    case TB_GETSTYLE: return static_cast<LRESULT>(styleOf(h));
    case TB_SETSTYLE: SetWindowLongA(h, GWL_STYLE, static_cast<LONG>(lp)); return 0;
    case TB_GETTOOLTIPS: return reinterpret_cast<LRESULT>(t->tips);
    case TB_SETTOOLTIPS:
      t->tips = reinterpret_cast<HWND>(wp);
      t->tools.clear();
      syncTools(h, t);
      return 0;
    case TB_SETPARENT: {
      HWND old = t->notify;
      t->notify = reinterpret_cast<HWND>(wp);
      return reinterpret_cast<LRESULT>(old);
    }
    case TB_CUSTOMIZE: w32::ui::toolbarCustomize(h); return TRUE;
    default: break;
  }
  return DefWindowProcA(h, msg, wp, lp);
}

}  // namespace

namespace w32::ui {

HWND toolbarNotifyWindow(HWND tb) {
  Toolbar* t = dataOf(tb);
  return t ? t->notify : nullptr;
}

LRESULT toolbarNotify(HWND tb, UINT code, NMHDR* nm) {
  nm->hwndFrom = tb;
  nm->idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(tb));
  nm->code = code;
  HWND n = toolbarNotifyWindow(tb);
  return n ? SendMessageA(n, WM_NOTIFY, nm->idFrom, reinterpret_cast<LPARAM>(nm)) : 0;
}

void registerToolbarClass() { registerControlClass(TOOLBARCLASSNAMEA, toolbarProc, 0); }

}  // namespace w32::ui

extern "C" {

HWND WINAPI CreateToolbarEx(HWND hwnd, DWORD ws, UINT wID, int nBitmaps, HINSTANCE hBMInst, UINT_PTR wBMID,
                            LPCTBBUTTON lpButtons, int iNumButtons, int dxButton, int dyButton, int dxBitmap,
                            int dyBitmap, UINT uStructSize) {
  w32::ui::registerSystemClasses();
  auto inst = hwnd ? reinterpret_cast<HINSTANCE>(GetWindowLongA(hwnd, GWL_HINSTANCE)) : nullptr;
  HWND tb = CreateWindowExA(0, TOOLBARCLASSNAMEA, nullptr, ws | WS_CHILD, 0, 0, 100, 30, hwnd,
                            reinterpret_cast<HMENU>(static_cast<UINT_PTR>(wID)), inst, nullptr);
  if (!tb) return nullptr;
  SendMessageA(tb, TB_BUTTONSTRUCTSIZE, uStructSize, 0);
  if (dxBitmap > 0 && dyBitmap > 0) SendMessageA(tb, TB_SETBITMAPSIZE, 0, MAKELONG(dxBitmap, dyBitmap));
  if (dxButton > 0 || dyButton > 0)
    SendMessageA(tb, TB_SETBUTTONSIZE, 0, MAKELONG(std::max(dxButton, 0), std::max(dyButton, 0)));
  if (nBitmaps > 0) {
    TBADDBITMAP ab{hBMInst, wBMID};
    if (SendMessageA(tb, TB_ADDBITMAP, static_cast<WPARAM>(nBitmaps), reinterpret_cast<LPARAM>(&ab)) < 0) {
      DestroyWindow(tb);
      SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
      return nullptr;
    }
  }
  if (lpButtons && iNumButtons > 0)
    SendMessageA(tb, TB_ADDBUTTONSA, static_cast<WPARAM>(iNumButtons), reinterpret_cast<LPARAM>(lpButtons));
  return tb;
}

}  // extern "C"
