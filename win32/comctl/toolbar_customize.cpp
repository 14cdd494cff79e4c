// The toolbar's "Customize Toolbar" dialog (TB_CUSTOMIZE; a double click on an adjustable
// toolbar): "Available toolbar buttons:" on the left, "Current toolbar buttons:" on the right.
//
// Opening tells the notify window TBN_BEGINADJUST and TBN_INITCUSTOMIZE (TBNRF_HIDEHELP hides
// Help), then asks TBN_GETBUTTONINFOA for index 0, 1, ... until the answer is FALSE: those are
// the buttons the toolbar may have.  Those not on the toolbar are available, after a separator
// that is always there.  The current list shows the toolbar's buttons and an empty last line,
// the place after the last one.  Add puts the selected available button before the selected
// current line, Remove takes the selected button off (it becomes available again), Move Up and
// Move Down swap it with its neighbour; Add asks TBN_QUERYINSERT (iItem the place) and Remove
// TBN_QUERYDELETE (iItem the index) first, and every change ends with TBN_TOOLBARCHANGE.  Reset
// tells TBN_RESET (the notify window puts back the buttons it had), then TBN_TOOLBARCHANGE.
// Help tells TBN_CUSTHELP.  Close ends the dialog, then TBN_ENDADJUST.  A double click on an
// available line adds it, on a current one removes it.  Each line shows its button's image from
// the toolbar's image list beside its text (a separator and the empty last line show none).
#include <windows.h>
#include <commctrl.h>
#include <w32/testhooks.h>

#include "comdlg_internal.h"
#include "toolbar_internal.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

struct Entry {
  TBBUTTON tb{};
  std::string text;
};

struct Customize {
  HWND tb = nullptr, dlg = nullptr;
  std::vector<Entry> offered;  // TBN_GETBUTTONINFO's answers, by index
  std::vector<int> available;  // the available list's lines: -1 the separator, else an index of offered
  bool hideHelp = false;
};

struct Open {
  DWORD tid;
  Customize* c;
};
std::mutex gOpenLock;
std::vector<Open> gOpen;
thread_local Customize* gMeasuring;

bool customizing(HWND tb) {
  std::lock_guard<std::mutex> g(gOpenLock);
  return std::any_of(gOpen.begin(), gOpen.end(), [&](const Open& o) { return o.c->tb == tb; });
}

int count(HWND tb) { return static_cast<int>(SendMessageA(tb, TB_BUTTONCOUNT, 0, 0)); }

TBBUTTON buttonAt(HWND tb, int i) {
  TBBUTTON b{};
  SendMessageA(tb, TB_GETBUTTON, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&b));
  return b;
}

LRESULT tell(HWND tb, UINT code, int item, const TBBUTTON* b) {
  NMTOOLBARA nm{};
  nm.iItem = item;
  if (b) nm.tbButton = *b;
  return w32::ui::toolbarNotify(tb, code, &nm.hdr);
}

std::string textOf(const Customize* c, const TBBUTTON& b) {
  if (b.fsStyle & BTNS_SEP) return "Separator";
  for (const Entry& e : c->offered)
    if (!(e.tb.fsStyle & BTNS_SEP) && e.tb.idCommand == b.idCommand && !e.text.empty()) return e.text;
  LRESULT n = SendMessageA(c->tb, TB_GETBUTTONTEXTA, static_cast<WPARAM>(b.idCommand), 0);
  if (n <= 0) return "";
  std::string s(static_cast<size_t>(n) + 1, '\0');
  SendMessageA(c->tb, TB_GETBUTTONTEXTA, static_cast<WPARAM>(b.idCommand), reinterpret_cast<LPARAM>(s.data()));
  s.resize(static_cast<size_t>(n));
  return s;
}

void ask(Customize* c) {
  for (int i = 0; i < 0x10000; i++) {
    char buf[260] = "";
    NMTOOLBARA nm{};
    nm.iItem = i;
    nm.pszText = buf;
    nm.cchText = sizeof buf;
    if (!w32::ui::toolbarNotify(c->tb, TBN_GETBUTTONINFOA, &nm.hdr) || !IsWindow(c->tb)) break;
    Entry e;
    e.tb = nm.tbButton;
    if (nm.pszText) e.text.assign(nm.pszText, strnlen(nm.pszText, sizeof buf - 1));
    c->offered.push_back(e);
  }
}

HWND list(const Customize* c, int id) { return GetDlgItem(c->dlg, id); }

// A line of a list: its text, and the image of its button as item data (-1 for none).
void addLine(HWND box, const std::string& text, int image) {
  LRESULT at = SendMessageA(box, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
  if (at >= 0) SendMessageA(box, LB_SETITEMDATA, static_cast<WPARAM>(at), static_cast<LPARAM>(image));
}

int imageOf(const TBBUTTON& b) { return (b.fsStyle & BTNS_SEP) ? -1 : b.iBitmap; }

SIZE imageSize(const Customize* c) {
  SIZE s{0, 0};
  HIMAGELIST il = reinterpret_cast<HIMAGELIST>(SendMessageA(c->tb, TB_GETIMAGELIST, 0, 0));
  int cx = 0, cy = 0;
  if (il && ImageList_GetIconSize(il, &cx, &cy)) s = SIZE{cx, cy};
  return s;
}

void measureLine(const Customize* c, MEASUREITEMSTRUCT* mi) {
  HDC dc = GetDC(c->dlg);
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(c->dlg, WM_GETFONT, 0, 0)));
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(c->dlg, dc);
  mi->itemHeight = static_cast<UINT>(std::max<LONG>(imageSize(c).cy + 4, tm.tmHeight + 2));
}

void drawLine(const Customize* c, const DRAWITEMSTRUCT* di) {
  if (di->itemID == static_cast<UINT>(-1)) return;
  bool selected = (di->itemState & ODS_SELECTED) != 0;
  RECT r = di->rcItem;
  FillRect(di->hDC, &r, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  SIZE is = imageSize(c);
  int image = static_cast<int>(di->itemData);
  HIMAGELIST il = reinterpret_cast<HIMAGELIST>(SendMessageA(c->tb, TB_GETIMAGELIST, 0, 0));
  if (il && image >= 0 && image < ImageList_GetImageCount(il))
    ImageList_Draw(il, image, di->hDC, r.left + 2, r.top + (r.bottom - r.top - is.cy) / 2, ILD_TRANSPARENT);
  LRESULT n = SendMessageA(di->hwndItem, LB_GETTEXTLEN, di->itemID, 0);
  std::string text(n > 0 ? static_cast<size_t>(n) + 1 : 1, '\0');
  if (n > 0) SendMessageA(di->hwndItem, LB_GETTEXT, di->itemID, reinterpret_cast<LPARAM>(text.data()));
  text.resize(n > 0 ? static_cast<size_t>(n) : 0);
  RECT t = r;
  t.left += is.cx + 8;
  SetBkMode(di->hDC, TRANSPARENT);
  SetTextColor(di->hDC, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  DrawTextA(di->hDC, text.c_str(), static_cast<int>(text.size()), &t, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  if (di->itemState & ODS_FOCUS) DrawFocusRect(di->hDC, &r);
}
int selection(const Customize* c, int id) { return static_cast<int>(SendMessageA(list(c, id), LB_GETCURSEL, 0, 0)); }

// Both lists again from the toolbar as it is, the selections kept where they were.
void fill(Customize* c) {
  HWND avail = list(c, W32_TBCUSTOMIZE_AVAILABLE), cur = list(c, W32_TBCUSTOMIZE_CURRENT);
  int availSel = selection(c, W32_TBCUSTOMIZE_AVAILABLE), curSel = selection(c, W32_TBCUSTOMIZE_CURRENT);
  c->available.assign(1, -1);
  for (size_t k = 0; k < c->offered.size(); k++) {
    const TBBUTTON& b = c->offered[k].tb;
    if (!(b.fsStyle & BTNS_SEP) && SendMessageA(c->tb, TB_COMMANDTOINDEX, static_cast<WPARAM>(b.idCommand), 0) < 0)
      c->available.push_back(static_cast<int>(k));
  }
  SendMessageA(avail, LB_RESETCONTENT, 0, 0);
  for (int k : c->available) {
    if (k < 0) addLine(avail, "Separator", -1);
    else addLine(avail, textOf(c, c->offered[static_cast<size_t>(k)].tb), imageOf(c->offered[static_cast<size_t>(k)].tb));
  }
  SendMessageA(cur, LB_RESETCONTENT, 0, 0);
  int n = count(c->tb);
  for (int i = 0; i < n; i++) {
    TBBUTTON b = buttonAt(c->tb, i);
    addLine(cur, textOf(c, b), imageOf(b));
  }
  addLine(cur, "", -1);
  int lines = static_cast<int>(c->available.size());
  SendMessageA(avail, LB_SETCURSEL, static_cast<WPARAM>(std::clamp(availSel, 0, lines - 1)), 0);
  SendMessageA(cur, LB_SETCURSEL, static_cast<WPARAM>(std::clamp(curSel, 0, n)), 0);
}

void changed(Customize* c, int curSel) {
  tell(c->tb, TBN_TOOLBARCHANGE, -1, nullptr);
  if (!IsWindow(c->tb)) return;
  SendMessageA(list(c, W32_TBCUSTOMIZE_CURRENT), LB_SETCURSEL, static_cast<WPARAM>(curSel), 0);
  fill(c);
}

void add(Customize* c) {
  int a = selection(c, W32_TBCUSTOMIZE_AVAILABLE);
  if (a < 0 || a >= static_cast<int>(c->available.size())) return;
  int n = count(c->tb), at = selection(c, W32_TBCUSTOMIZE_CURRENT);
  if (at < 0 || at > n) at = n;
  TBBUTTON b{};
  int k = c->available[static_cast<size_t>(a)];
  if (k < 0) b.fsStyle = BTNS_SEP;
  else b = c->offered[static_cast<size_t>(k)].tb;
  if (!tell(c->tb, TBN_QUERYINSERT, at, &b) || !IsWindow(c->tb)) return;
  if (!SendMessageA(c->tb, TB_INSERTBUTTONA, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&b))) return;
  changed(c, at + 1);
}

void remove(Customize* c) {
  int at = selection(c, W32_TBCUSTOMIZE_CURRENT);
  if (at < 0 || at >= count(c->tb)) return;
  TBBUTTON b = buttonAt(c->tb, at);
  if (!tell(c->tb, TBN_QUERYDELETE, at, &b) || !IsWindow(c->tb)) return;
  if (!SendMessageA(c->tb, TB_DELETEBUTTON, static_cast<WPARAM>(at), 0)) return;
  changed(c, at);
}

void move(Customize* c, int by) {
  int at = selection(c, W32_TBCUSTOMIZE_CURRENT), to = at + by, n = count(c->tb);
  if (at < 0 || at >= n || to < 0 || to >= n) return;
  if (!SendMessageA(c->tb, TB_MOVEBUTTON, static_cast<WPARAM>(at), to)) return;
  changed(c, to);
}

void reset(Customize* c) {
  tell(c->tb, TBN_RESET, -1, nullptr);
  if (IsWindow(c->tb)) changed(c, 0);
}

INT_PTR CALLBACK customizeProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  auto* c = reinterpret_cast<Customize*>(GetWindowLongA(dlg, DWL_USER));
  switch (msg) {
    case WM_INITDIALOG: {
      c = reinterpret_cast<Customize*>(lp);
      SetWindowLongA(dlg, DWL_USER, static_cast<LONG>(lp));
      c->dlg = dlg;
      {
        std::lock_guard<std::mutex> g(gOpenLock);
        gOpen.push_back(Open{GetCurrentThreadId(), c});
      }
      if (c->hideHelp) ShowWindow(GetDlgItem(dlg, W32_TBCUSTOMIZE_HELP), SW_HIDE);
      fill(c);
      return TRUE;
    }
    case WM_MEASUREITEM:
      if (!c) c = gMeasuring;
      if (!c) return FALSE;
      measureLine(c, reinterpret_cast<MEASUREITEMSTRUCT*>(lp));
      SetWindowLongA(dlg, DWL_MSGRESULT, TRUE);
      return TRUE;
    case WM_DRAWITEM:
      if (!c) return FALSE;
      drawLine(c, reinterpret_cast<const DRAWITEMSTRUCT*>(lp));
      SetWindowLongA(dlg, DWL_MSGRESULT, TRUE);
      return TRUE;
    case WM_DESTROY: {
      std::lock_guard<std::mutex> g(gOpenLock);
      gOpen.erase(std::remove_if(gOpen.begin(), gOpen.end(), [&](const Open& o) { return o.c == c; }), gOpen.end());
      return FALSE;
    }
    case WM_COMMAND: {
      if (!c) return FALSE;
      int id = LOWORD(wp), code = HIWORD(wp);
      if (id == IDCANCEL || id == IDOK || !IsWindow(c->tb)) {
        EndDialog(dlg, IDCANCEL);
        return TRUE;
      }
      if (code == LBN_DBLCLK && id == W32_TBCUSTOMIZE_AVAILABLE) add(c);
      else if (code == LBN_DBLCLK && id == W32_TBCUSTOMIZE_CURRENT) remove(c);
      else if (code != BN_CLICKED) return FALSE;
      else if (id == W32_TBCUSTOMIZE_ADD) add(c);
      else if (id == W32_TBCUSTOMIZE_REMOVE) remove(c);
      else if (id == W32_TBCUSTOMIZE_MOVEUP) move(c, -1);
      else if (id == W32_TBCUSTOMIZE_MOVEDOWN) move(c, 1);
      else if (id == W32_TBCUSTOMIZE_RESET) reset(c);
      else if (id == W32_TBCUSTOMIZE_HELP) tell(c->tb, TBN_CUSTHELP, -1, nullptr);
      else return FALSE;
      if (!IsWindow(c->tb)) EndDialog(dlg, IDCANCEL);
      return TRUE;
    }
    default: return FALSE;
  }
}

}  // namespace

namespace w32::ui {

void toolbarCustomize(HWND tb) {
  if (!IsWindow(tb) || customizing(tb)) return;
  Customize c;
  c.tb = tb;
  NMHDR nm{};
  toolbarNotify(tb, TBN_BEGINADJUST, &nm);
  if (!IsWindow(tb)) return;
  c.hideHelp = (toolbarNotify(tb, TBN_INITCUSTOMIZE, &nm) & TBNRF_HIDEHELP) != 0;
  if (!IsWindow(tb)) return;
  ask(&c);
  if (!IsWindow(tb)) return;

  constexpr DWORD kList =
      LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | WS_VSCROLL | WS_BORDER | WS_TABSTOP;
  constexpr DWORD kButton = BS_PUSHBUTTON | WS_TABSTOP;
  w32::cdlg::Template t("Customize Toolbar", 334, 150);
  t.add("Static", "Available toolbar b&uttons:", -1, SS_LEFT, 4, 5, 104, 9);
  t.add("ListBox", "", W32_TBCUSTOMIZE_AVAILABLE, kList, 4, 16, 104, 130);
  t.add("Button", "&Add ->", W32_TBCUSTOMIZE_ADD, kButton, 112, 50, 52, 14);
  t.add("Button", "<- &Remove", W32_TBCUSTOMIZE_REMOVE, kButton, 112, 70, 52, 14);
  t.add("Static", "Current toolbar bu&ttons:", -1, SS_LEFT, 168, 5, 104, 9);
  t.add("ListBox", "", W32_TBCUSTOMIZE_CURRENT, kList, 168, 16, 104, 130);
  t.add("Button", "&Close", IDCANCEL, BS_DEFPUSHBUTTON | WS_TABSTOP, 278, 4, 52, 14);
  t.add("Button", "R&eset", W32_TBCUSTOMIZE_RESET, kButton, 278, 22, 52, 14);
  t.add("Button", "&Help", W32_TBCUSTOMIZE_HELP, kButton, 278, 40, 52, 14);
  t.add("Button", "Move &Up", W32_TBCUSTOMIZE_MOVEUP, kButton, 278, 64, 52, 14);
  t.add("Button", "Move &Down", W32_TBCUSTOMIZE_MOVEDOWN, kButton, 278, 82, 52, 14);
  // Centred over the toolbar's window, where the user asked for it (at the template's place it
  // would open in the window's corner, far from a dialog that asked for it).
  t.setStyle(t.style() | DS_CENTER);
  HWND owner = GetAncestor(tb, GA_ROOT);
  gMeasuring = &c;  // the lists ask their line height while they are made, before WM_INITDIALOG
  w32::cdlg::runDialog(t, owner, customizeProc, &c);
  gMeasuring = nullptr;
  if (IsWindow(tb)) toolbarNotify(tb, TBN_ENDADJUST, &nm);
}

}  // namespace w32::ui

extern "C" BOOL w32GetToolbarCustomize(DWORD tid, W32ToolbarCustomize* dialog) {
  std::lock_guard<std::mutex> g(gOpenLock);
  for (auto it = gOpen.rbegin(); it != gOpen.rend(); ++it) {
    if (tid && it->tid != tid) continue;
    if (dialog) {
      dialog->hDlg = it->c->dlg;
      dialog->hToolbar = it->c->tb;
      dialog->hAvailable = GetDlgItem(it->c->dlg, W32_TBCUSTOMIZE_AVAILABLE);
      dialog->hCurrent = GetDlgItem(it->c->dlg, W32_TBCUSTOMIZE_CURRENT);
    }
    return TRUE;
  }
  return FALSE;
}
