// The IDE's tab controls (painting, hot tracking, the close glyph), its tooltip windows and the
// context menus of editors, panes and the file tabs.
#include "ide.h"

#include <services.h>

#include <cstring>

namespace {

// Window property that holds the control's own window procedure. Its presence also marks a tab as
// enhanced, which recordOf relies on.
const char kPropWndProc[] = "PROP_WNDPROC";
const UINT_PTR kHotTimer = 0x7141;  // ends the hot state and the hot glyph once the mouse left
const UINT kHotTimeout = 200;
const int kFrameInset = 22;        // the tab row above (or below) the display area's frame

// The property is checked first because the user data of a tab that never went through tabEnhance
// need not be a record. Gives null for a null or plain tab.
IdeTabRecord* recordOf(HWND tab) {
  if (!tab || !GetPropA(tab, kPropWndProc)) return nullptr;
  return reinterpret_cast<IdeTabRecord*>(GetWindowLongPtrA(tab, GWLP_USERDATA));
}

WNDPROC oldProcOf(HWND tab) { return reinterpret_cast<WNDPROC>(GetPropA(tab, kPropWndProc)); }

// -1 stands both for a tab without an image and for a failed lookup, so callers treat the two
// alike.
int itemImage(HWND tab, int i) {
  TCITEMA item;
  std::memset(&item, 0, sizeof item);
  item.mask = TCIF_IMAGE;
  return TabCtrl_GetItem(tab, i, &item) ? item.iImage : -1;
}

// Setting an unchanged image is skipped because trackGlyph runs this over the whole row on each
// mouse move over the selected tab, and each real change can make the control redraw.
void setItemImage(HWND tab, int i, int image) {
  if (itemImage(tab, i) == image) return;
  TCITEMA item;
  std::memset(&item, 0, sizeof item);
  item.mask = TCIF_IMAGE;
  item.iImage = image;
  TabCtrl_SetItem(tab, i, &item);
}

// Takes client coordinates and gives the tab's index, or -1 when the point is on no tab. The -1
// matches the "nothing hot" value of hotItem.
int hitTest(HWND tab, POINT pt) {
  TCHITTESTINFO hit;
  hit.pt = pt;
  hit.flags = 0;
  return TabCtrl_HitTest(tab, &hit);
}

void invalidateItem(HWND tab, int i) {
  RECT r;
  if (i < 0 || !TabCtrl_GetItemRect(tab, i, &r)) return;
  // drawTab widens the selected tab by 2 pixels at the sides and on its open edge, so a margin of
  // 3 covers what was painted outside the item rectangle.
  InflateRect(&r, 3, 3);  // the selected tab is drawn larger
  InvalidateRect(tab, &r, TRUE);
}

POINT cursorInClient(HWND tab) {
  POINT pt;
  GetCursorPos(&pt);
  ScreenToClient(tab, &pt);
  return pt;
}

// ---- painting --------------------------------------------------------------------------------

void line(HDC dc, COLORREF colour, int x0, int y0, int x1, int y1) {
  // LineTo leaves out the end point, so callers pass an end one pixel further or let the next
  // segment start there. In drawFrame the bottom edge runs to r.left - 1 so that column r.left is
  // still painted.
  HPEN pen = CreatePen(PS_SOLID, 1, colour);
  HGDIOBJ old = SelectObject(dc, pen);
  MoveToEx(dc, x0, y0, nullptr);
  LineTo(dc, x1, y1);
  SelectObject(dc, old);
  DeleteObject(pen);
}

// The frame of the display area as a raised 3D border.
void drawFrame(HDC dc, RECT r, bool bottom) {
  // Only the side with the tab row moves. With tabs on top, a client area 100 high gets a frame
  // from y = 22 to 99; with tabs at the bottom, from 0 to 77.
  if (bottom)
    r.bottom -= kFrameInset;
  else
    r.top += kFrameInset;
  COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT), darkest = GetSysColor(COLOR_3DDKSHADOW),
           dark = GetSysColor(COLOR_BTNSHADOW);
  line(dc, light, r.left, r.bottom - 1, r.left, r.top);
  line(dc, light, r.left, r.top, r.right - 1, r.top);
  line(dc, darkest, r.right - 1, r.top, r.right - 1, r.bottom - 1);
  line(dc, darkest, r.right - 1, r.bottom - 1, r.left - 1, r.bottom - 1);
  line(dc, dark, r.right - 2, r.top + 1, r.right - 2, r.bottom - 2);
  line(dc, dark, r.right - 2, r.bottom - 2, r.left, r.bottom - 2);
}

struct TabText {
  char text[MAX_PATH];
  int image;
};

// The text buffer travels inside the returned struct, so the caller has nothing to free. If the
// lookup fails, the text stays empty and the image is -1.
TabText tabText(HWND tab, int i) {
  TabText t;
  TCITEMA item;
  std::memset(&item, 0, sizeof item);
  item.mask = TCIF_TEXT | TCIF_IMAGE;
  item.pszText = t.text;
  item.cchTextMax = sizeof t.text;
  t.text[0] = 0;
  t.image = TabCtrl_GetItem(tab, i, &item) ? item.iImage : -1;
  return t;
}

// Paints one tab from the background up: fill, hot frame, edges, image, name. The selected tab is
// first enlarged by 2 pixels at each side, 2 on the open side and 1 towards the frame, so that it
// overlaps its neighbours and the frame line.
void drawTab(HWND tab, const IdeTabRecord* rec, HDC dc, int i, bool selected, bool bottom) {
  RECT r;
  if (!TabCtrl_GetItemRect(tab, i, &r)) return;
  if (selected) {
    InflateRect(&r, 2, 0);
    if (bottom) {
      r.bottom += 2;
      r.top -= 1;
    } else {
      r.top -= 2;
      r.bottom += 1;
    }
  }
  bool hot = i == rec->hotItem;
  COLORREF hotColour = settingsColour("colorhottrack");
  if (hot && (gIDEFlags & IdeFlagSolidHotTrack)) {
    ManAuxFillGradientRect(dc, &r, hotColour);
  } else {
    ManAuxFillGradientRect(dc, &r, GetSysColor(COLOR_BTNFACE));
    if (hot) {
      HBRUSH brush = CreateSolidBrush(hotColour);
      RECT f = r;
      // FrameRect draws a border one pixel thick, so three rectangles, each shrunk by one pixel,
      // give a 3-pixel hot frame around the normal face colour.
      for (int k = 0; k < 3; k++) {
        FrameRect(dc, &f, brush);
        InflateRect(&f, -1, -1);
      }
      DeleteObject(brush);
    }
  }
  // Edges, the corners on the open side cut.
  COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT), dark = GetSysColor(COLOR_BTNSHADOW);
  // Light comes from the upper left in both layouts. With tabs at the bottom the lower edge is
  // therefore dark, while with tabs on top the upper edge is light.
  if (bottom) {
    line(dc, light, r.left, r.top, r.left, r.bottom - 3);
    line(dc, light, r.left, r.bottom - 3, r.left + 2, r.bottom - 1);
    line(dc, dark, r.left + 2, r.bottom - 1, r.right - 3, r.bottom - 1);
    line(dc, dark, r.right - 3, r.bottom - 1, r.right - 1, r.bottom - 3);
    line(dc, dark, r.right - 1, r.bottom - 3, r.right - 1, r.top - 1);
  } else {
    line(dc, light, r.left, r.bottom - 1, r.left, r.top + 2);
    line(dc, light, r.left, r.top + 2, r.left + 2, r.top);
    line(dc, light, r.left + 2, r.top, r.right - 3, r.top);
    line(dc, dark, r.right - 3, r.top, r.right - 1, r.top + 2);
    line(dc, dark, r.right - 1, r.top + 2, r.right - 1, r.bottom);
  }
  TabText t = tabText(tab, i);
  RECT tr = r;
  InflateRect(&tr, -5, -3);
  if (t.image >= 0) {
    HIMAGELIST images = TabCtrl_GetImageList(tab);
    int cx = 0, cy = 0;
    if (images && ImageList_GetIconSize(images, &cx, &cy)) {
      // The image sits on the bottom of the text area, like the name beside it. With 16-pixel
      // images the name starts 21 pixels further right; without an image it keeps the full width.
      ImageList_Draw(images, t.image, dc, tr.left, tr.bottom - cy, ILD_TRANSPARENT);
      tr.left += cx + 5;
    }
  }
  // On a tab filled with the hot-track colour its name is drawn in the highlight text colour: in
  // the hot-track colour it would not show.
  bool solidHot = hot && (gIDEFlags & IdeFlagSolidHotTrack);
  SetTextColor(dc, GetSysColor(solidHot ? COLOR_HIGHLIGHTTEXT : hot ? COLOR_HOTLIGHT : COLOR_BTNTEXT));
  DrawTextA(dc, t.text, -1, &tr, DT_SINGLELINE | DT_BOTTOM | DT_LEFT | DT_NOPREFIX);
}

// Button-style tabs (not used by the IDE's own controls).
void drawButton(HWND tab, HDC dc, int i, bool selected, bool flat) {
  RECT r;
  if (!TabCtrl_GetItemRect(tab, i, &r)) return;
  // A selected flat button keeps the normal face and text colours and shows its state by the
  // sunken edge alone.
  bool lit = selected && !flat;
  FillRect(dc, &r, GetSysColorBrush(lit ? COLOR_HIGHLIGHT : COLOR_BTNFACE));
  DrawEdge(dc, &r, selected ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
  TabText t = tabText(tab, i);
  SetTextColor(dc, GetSysColor(lit ? COLOR_HIGHLIGHTTEXT : COLOR_BTNTEXT));
  DrawTextA(dc, t.text, -1, &r, DT_SINGLELINE | DT_VCENTER | DT_CENTER | DT_NOPREFIX);
}

// Paints the whole control into the given DC and puts back its font and background mode, since the
// DC may belong to whoever sent WM_PAINT.
void paint(HWND tab, IdeTabRecord* rec, HDC dc) {
  LONG style = GetWindowLongA(tab, GWL_STYLE);
  bool bottom = (style & TCS_BOTTOM) != 0;
  int n = TabCtrl_GetItemCount(tab), sel = TabCtrl_GetCurSel(tab);
  HGDIOBJ oldFont = SelectObject(dc, rec->font ? (HGDIOBJ)rec->font : GetStockObject(DEFAULT_GUI_FONT));
  int oldMode = SetBkMode(dc, TRANSPARENT);
  if (style & TCS_BUTTONS) {
    for (int i = 0; i < n; i++) drawButton(tab, dc, i, i == sel, (style & TCS_FLATBUTTONS) != 0);
  } else {
    // The order matters: the unselected tabs come first, then the frame, then the selected tab,
    // which paints over the frame line and so looks joined to the display area.
    for (int i = 0; i < n; i++)
      if (i != sel) drawTab(tab, rec, dc, i, false, bottom);
    RECT client;
    GetClientRect(tab, &client);
    drawFrame(dc, client, bottom);
    if (sel >= 0) drawTab(tab, rec, dc, sel, true, bottom);
  }
  SetBkMode(dc, oldMode);
  SelectObject(dc, oldFont);
}

// ---- mouse -----------------------------------------------------------------------------------

void trackHot(HWND tab, IdeTabRecord* rec, POINT pt) {
  int i = hitTest(tab, pt);
  if (i == rec->hotItem) return;
  invalidateItem(tab, rec->hotItem);
  rec->hotItem = i;
  SetRectEmpty(&rec->hotRect);
  if (i >= 0) {
    TabCtrl_GetItemRect(tab, i, &rec->hotRect);
    invalidateItem(tab, i);
    // The timer repeats until onTimer stops it. It is needed because no mouse move arrives here
    // once the pointer has left the control.
    SetTimer(tab, kHotTimer, kHotTimeout, nullptr);
  }
}

// The selected tab's image: the hot glyph while the mouse is inside its square, else the plain
// glyph; every other tab shows none.
void trackGlyph(HWND tab, IdeTabRecord* rec, POINT pt) {
  // Only moves over the selected tab are handled. When the mouse goes elsewhere, onTimer changes
  // the hot glyph back.
  int sel = TabCtrl_GetCurSel(tab);
  if (sel < 0 || hitTest(tab, pt) != sel) return;
  RECT r;
  if (!TabCtrl_GetItemRect(tab, sel, &r)) return;
  // A 16 by 16 square at the lower left of the tab. For a tab with left 10 and bottom 22 it spans
  // x 12 to 27 and y 4 to 19, as PtInRect leaves out the right and bottom edges. WM_LBUTTONDOWN
  // tests clicks against this stored square.
  SetRect(&rec->glyphSquare, r.left + 2, r.bottom - 18, r.left + 18, r.bottom - 2);
  bool inside = PtInRect(&rec->glyphSquare, pt) != 0;
  int n = TabCtrl_GetItemCount(tab);
  for (int i = 0; i < n; i++) setItemImage(tab, i, i == sel ? (inside ? 1 : 0) : -1);
  rec->glyphItem = sel;
  if (inside) SetTimer(tab, kHotTimer, kHotTimeout, nullptr);
}

// Ends the hot tab and the hot glyph independently, each against its stored rectangle. The timer
// goes on while either is still under the mouse, and is killed when neither is, so an idle control
// gets no ticks.
void onTimer(HWND tab, IdeTabRecord* rec) {
  POINT pt = cursorInClient(tab);
  bool pending = false;
  if (rec->hotItem >= 0) {
    if (!PtInRect(&rec->hotRect, pt)) {
      invalidateItem(tab, rec->hotItem);
      rec->hotItem = -1;
      SetRectEmpty(&rec->hotRect);
    } else {
      pending = true;
    }
  }
  if (rec->closeEnabled && rec->glyphItem >= 0 && itemImage(tab, rec->glyphItem) == 1) {
    if (!PtInRect(&rec->glyphSquare, pt))
      setItemImage(tab, rec->glyphItem, 0);
    else
      pending = true;
  }
  if (!pending) KillTimer(tab, kHotTimer);
}

// Stands in front of the control's own procedure: it takes over erasing, painting and its own
// timer, adds to mouse handling and passes everything else on.
LRESULT CALLBACK tabProc(HWND tab, UINT message, WPARAM wParam, LPARAM lParam) {
  WNDPROC old = oldProcOf(tab);
  IdeTabRecord* rec = reinterpret_cast<IdeTabRecord*>(GetWindowLongPtrA(tab, GWLP_USERDATA));
  // Without the stored procedure there is nothing to forward to, which is the case for a message
  // arriving while tabEnhance is between installing tabProc and setting the property. Without a
  // record the control behaves as if it were not enhanced.
  if (!old) return DefWindowProcA(tab, message, wParam, lParam);
  if (!rec) return CallWindowProcA(old, tab, message, wParam, lParam);
  switch (message) {
    case WM_ERASEBKGND:
      if (!rec->customPainting) break;
      {
        RECT r;
        GetClientRect(tab, &r);
        FillRect((HDC)wParam, &r, GetSysColorBrush(COLOR_BTNFACE));
      }
      return 1;
    case WM_PAINT:
      if (!rec->customPainting) break;
      // A DC in wParam comes from a caller that wants the control drawn into it, so BeginPaint and
      // EndPaint are used only for a normal paint.
      if (wParam) {
        paint(tab, rec, (HDC)wParam);
      } else {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(tab, &ps);
        paint(tab, rec, dc);
        EndPaint(tab, &ps);
      }
      // The scroll arrows are a child window lying over the tab row, so they are redrawn after the
      // tabs.
      if (rec->scrollArrows) InvalidateRect(rec->scrollArrows, nullptr, TRUE);
      return 0;
    case WM_MOUSEMOVE: {
      LRESULT result = CallWindowProcA(old, tab, message, wParam, lParam);
      // The casts to short keep the sign: coordinates are negative when the mouse is left of or
      // above the client area during capture.
      POINT pt = {(short)LOWORD(lParam), (short)HIWORD(lParam)};
      if (rec->customPainting) trackHot(tab, rec, pt);
      if (rec->closeEnabled) trackGlyph(tab, rec, pt);
      return result;
    }
    case WM_TIMER:
      if (wParam != kHotTimer) break;
      onTimer(tab, rec);
      return 0;
    case WM_LBUTTONDOWN: {
      POINT pt = {(short)LOWORD(lParam), (short)HIWORD(lParam)};
      // Hit tab, image, glyph square and selection are taken before the control sees the click,
      // because its procedure may change the selection and its owner may react to that.
      int clicked = hitTest(tab, pt);
      int image = clicked >= 0 ? itemImage(tab, clicked) : -1;
      RECT square = rec->glyphSquare;
      int selBefore = TabCtrl_GetCurSel(tab);
      LRESULT result = CallWindowProcA(old, tab, message, wParam, lParam);
      if (!rec->closeEnabled || clicked < 0) return result;
      int sel = TabCtrl_GetCurSel(tab);
      // A tab without a glyph was not the selected one, so this click only selects it and gives it
      // the plain glyph. It can't close anything.
      if (image < 0) {
        if (sel >= 0) setItemImage(tab, sel, 0);
        rec->glyphItem = sel;
      } else if (clicked == selBefore && clicked == sel && PtInRect(&square, pt)) {
        // Posted rather than sent, so the close command runs after this click has been fully
        // handled and the control is not changed in the middle of it.
        PostMessageA(gIdeMainWindow, WM_COMMAND, MAKEWPARAM(rec->closeCommand, 0), 0);
      }
      return result;
    }
    // Undoes tabEnhance and frees the record, which the window owns. The old procedure was fetched
    // at the top, so it can still get this last message after the property is gone.
    case WM_NCDESTROY: {
      KillTimer(tab, kHotTimer);
      SetWindowLongPtrA(tab, GWLP_WNDPROC, (LONG_PTR)old);
      RemovePropA(tab, kPropWndProc);
      SetWindowLongPtrA(tab, GWLP_USERDATA, 0);
      delete rec;
      return CallWindowProcA(old, tab, message, wParam, lParam);
    }
  }
  return CallWindowProcA(old, tab, message, wParam, lParam);
}

}  // namespace

// May be called again on the same tab: the subclassing and the close command stay, while the hot
// state is reset and font, scroll arrows and painting mode are read anew. Both font and arrows are
// cached, so a change to them shows up only after another call.
void tabEnhance(HWND tab, int customPainting) {
  if (!tab) return;
  IdeTabRecord* rec = recordOf(tab);
  if (!rec) {
    rec = new IdeTabRecord();
    SetWindowLongPtrA(tab, GWLP_USERDATA, (LONG_PTR)rec);
    LONG_PTR old = SetWindowLongPtrA(tab, GWLP_WNDPROC, (LONG_PTR)tabProc);
    SetPropA(tab, kPropWndProc, (HANDLE)old);
  }
  rec->hotItem = -1;
  SetRectEmpty(&rec->hotRect);
  rec->glyphItem = TabCtrl_GetCurSel(tab);
  rec->customPainting = customPainting ? 1 : 0;
  rec->font = (HFONT)SendMessageA(tab, WM_GETFONT, 0, 0);
  rec->scrollArrows = FindWindowExA(tab, nullptr, UPDOWN_CLASSA, nullptr);
  InvalidateRect(tab, nullptr, TRUE);
}

// Works only after tabEnhance; for other tabs it returns null. Command 0 turns the close glyph
// off. The returned record still belongs to the tab and is gone once the tab is destroyed.
IdeTabRecord* tabSetCloseCommand(HWND tab, int command) {
  IdeTabRecord* rec = recordOf(tab);
  if (!rec) return nullptr;
  rec->closeEnabled = command != 0;
  rec->closeCommand = command;
  return rec;
}

// The test for item >= 0 matters because hotItem is -1 when nothing is hot, and an item of -1
// would otherwise match. Hot state is tracked only with custom painting on.
int tabIsHot(HWND tab, int item) {
  IdeTabRecord* rec = recordOf(tab);
  return rec && item >= 0 && rec->hotItem == item;
}

// ---- tooltip windows -------------------------------------------------------------------------

namespace {

HWND createTooltip(HWND owner, int maxWidth) {
  HWND tip = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP, CW_USEDEFAULT,
                             CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, owner, nullptr, gIdeInstance, nullptr);
  if (!tip) return nullptr;
  SetWindowPos(tip, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  // A maximum width also makes the tooltip break long text into several lines instead of showing
  // one long line.
  SendMessageA(tip, TTM_SETMAXTIPWIDTH, 0, maxWidth);
  return tip;
}

}  // namespace

HWND ideCreateTooltipWindow(HWND owner) {
  HWND tip = createTooltip(owner, 600);
  if (!tip) return nullptr;
  // The delays are in milliseconds: a tip appears after 200, the next tool's tip also after 200,
  // and it hides after 2000 with the mouse at rest.
  SendMessageA(tip, TTM_SETDELAYTIME, TTDT_INITIAL, 200);
  SendMessageA(tip, TTM_SETDELAYTIME, TTDT_RESHOW, 200);
  SendMessageA(tip, TTM_SETDELAYTIME, TTDT_AUTOPOP, 2000);
  return tip;
}

// One tool for every child control but the static texts, its text asked from the dialog
// (TTN_GETDISPINFO) when the tip shows.
HWND ideCreateDialogTooltips(HWND dialog) {
  HWND tip = createTooltip(dialog, 300);
  if (tip) ideAddDialogTools(tip, dialog, dialog);
  return tip;
}

// TRUE means the notification was a request for tip text, even when tipOf knows none for the
// control. Only the pointer is stored, so the string from tipOf must outlive the call.
BOOL ideAnswerDialogTip(NMHDR* header, LPCSTR (*tipOf)(int id)) {
  if (!header || header->code != TTN_GETDISPINFOA) return FALSE;
  NMTTDISPINFOA* info = (NMTTDISPINFOA*)header;
  // The tools of ideAddDialogTools are identified by window handle, which is turned into the
  // control ID here. Other tools carry their ID directly.
  int id = (info->uFlags & TTF_IDISHWND) ? GetDlgCtrlID((HWND)header->idFrom) : (int)header->idFrom;
  if (LPCSTR tip = tipOf(id)) {
    info->lpszText = const_cast<LPSTR>(tip);
    info->hinst = NULL;
  }
  return TRUE;
}

// Covers only the direct children of parent. A nested page needs its own call with the page as
// parent, while dialog remains the window asked for the texts.
void ideAddDialogTools(HWND tip, HWND dialog, HWND parent) {
  for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    char cls[32];
    if (GetClassNameA(child, cls, sizeof cls) && !lstrcmpiA(cls, "STATIC")) continue;
    TOOLINFOA ti;
    std::memset(&ti, 0, sizeof ti);
    ti.cbSize = sizeof ti;
    // TTF_SUBCLASS lets the tooltip watch each control's mouse messages itself, so the dialog need
    // not relay them.
    ti.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    ti.hwnd = dialog;
    ti.uId = (UINT_PTR)child;
    ti.lpszText = LPSTR_TEXTCALLBACKA;
    SendMessageA(tip, TTM_ADDTOOLA, 0, (LPARAM)&ti);
  }
}

// ---- context menus ---------------------------------------------------------------------------

namespace {

enum : UINT {
  kMenuPane = 128,
  kMenuEditor = 122,
  kMenuDebugRunning = 203,
  kMenuDebugIdle = 204,
  kMenuFileTab = 207,
};

void grayUnless(HMENU menu, UINT command, bool enabled) {
  EnableMenuItem(menu, command, MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
}

// Any state other than IDE_STATE_ENABLED counts as not enabled, so the menu item is grayed.
bool enabled(int command) { return ideGetCommandState(command) == IDE_STATE_ENABLED; }

// Looks at the window and its direct parent only, so a child of an editor finds its document but a
// deeper descendant gives null.
EdiDoc* editorOf(HWND window) {
  for (int depth = 0; window && depth < 2; depth++, window = GetParent(window))
    if (EdiDoc* doc = EdiIsEditor(window)) return doc;
  return nullptr;
}

// Makes the tab the selected one as a click would: the owner hears TCN_SELCHANGING (and may
// refuse) and TCN_SELCHANGE.
bool activateTab(HWND tab, int i) {
  if (TabCtrl_GetCurSel(tab) == i) return true;
  HWND parent = GetParent(tab);
  NMHDR nm;
  nm.hwndFrom = tab;
  nm.idFrom = (UINT_PTR)GetDlgCtrlID(tab);
  nm.code = TCN_SELCHANGING;
  if (SendMessageA(parent, WM_NOTIFY, nm.idFrom, (LPARAM)&nm)) return false;
  // TabCtrl_SetCurSel sends no notifications itself, so both are sent by hand around it. Without
  // them the owner would not learn of the switch.
  TabCtrl_SetCurSel(tab, i);
  nm.code = TCN_SELCHANGE;
  SendMessageA(parent, WM_NOTIFY, nm.idFrom, (LPARAM)&nm);
  return true;
}

EdiDoc* tabDocument(HWND tab, int i) {
  TCITEMA item;
  std::memset(&item, 0, sizeof item);
  item.mask = TCIF_PARAM;
  return TabCtrl_GetItem(tab, i, &item) ? reinterpret_cast<EdiDoc*>(item.lParam) : nullptr;
}

// The menu resource for the window and its items' states; 0 when the window has no menu.
UINT chooseMenu(HWND window, HMENU* loaded) {
  *loaded = nullptr;
  UINT id = 0;
  DWORD flags = 0;
  EdiDoc* doc = nullptr;
  if (window && window == ghwndFilesTab) {
    // The tab is picked by the present cursor position. If the cursor is on no tab, there is no
    // menu.
    POINT pt = cursorInClient(window);
    int i = hitTest(window, pt);
    if (i < 0) return 0;
    activateTab(window, i);
    // The selection is read again instead of using i, because the owner may have refused the
    // switch. The menu then applies to the tab that is still selected.
    doc = tabDocument(window, TabCtrl_GetCurSel(window));
    flags = doc ? EdiGetFlags(doc) : 0;
    id = kMenuFileTab;
  } else if ((doc = editorOf(window)) != nullptr) {
    flags = EdiGetFlags(doc);
    if (!(flags & (IDE_EDITOR_QUERY | IDE_EDITOR_MODULE)))
      id = kMenuPane;
    else if (gIdeDebuggerBound && enabled(40207))
      id = kMenuDebugRunning;
    else if (gIdeDebuggerBound)
      id = kMenuDebugIdle;
    else
      id = kMenuEditor;
  } else {
    return 0;
  }
  // The resource is a menu bar whose first submenu is the one shown. On success the caller gets
  // the bar and must destroy it; on failure it is freed here and *loaded stays null.
  HMENU bar = LoadMenuA(gIdeInstance, MAKEINTRESOURCEA(id));
  HMENU menu = bar ? GetSubMenu(bar, 0) : nullptr;
  if (!menu) {
    if (bar) DestroyMenu(bar);
    return 0;
  }
  bool listing = (flags & IDE_EDITOR_LISTING) != 0;
  switch (id) {
    case kMenuPane: {
      // The selected editor takes precedence for the selection test, with the document found from
      // the window as fallback.
      EdiDoc* pane = IDEMsgGetSelectedEditor();
      bool selection = EdiIsSelection(pane ? pane : doc) != 0;
      grayUnless(menu, 40045, selection);
      grayUnless(menu, 40046, selection);
      break;
    }
    case kMenuFileTab:
      grayUnless(menu, 40406, !listing);
      break;
    case kMenuDebugRunning:
      grayUnless(menu, 40227, enabled(40227));
      grayUnless(menu, 40214, enabled(40214));
      grayUnless(menu, 40003, !listing);
      break;
    case kMenuDebugIdle:
      grayUnless(menu, 40227, enabled(40227));
      grayUnless(menu, 40214, enabled(40214));
      // The idle debug menu also needs all the states of the plain editor menu, so it continues
      // there.
      [[fallthrough]];
    case kMenuEditor:
      grayUnless(menu, 40056, enabled(40056));
      grayUnless(menu, 40060, enabled(40056));
      grayUnless(menu, 40003, !listing);
      grayUnless(menu, 40005, !EdiIsFileLocked(doc));
      grayUnless(menu, 40062, enabled(40062));
      break;
  }
  *loaded = bar;
  return id;
}

}  // namespace

// Returns 0 without showing anything when the window has no menu, else 1, even if the user picks
// nothing. The chosen command reaches mainWindow as WM_COMMAND.
int ideContextMenu(HWND window, HWND mainWindow) {
  HMENU bar;
  if (!chooseMenu(window, &bar)) return 0;
  POINT pt;
  GetCursorPos(&pt);
  TrackPopupMenu(GetSubMenu(bar, 0), TPM_RIGHTBUTTON, pt.x, pt.y, 0, mainWindow, nullptr);
  // TrackPopupMenu returns once the menu has closed, so the bar can go now. Destroying it also
  // destroys the submenu that was shown.
  DestroyMenu(bar);
  return 1;
}
