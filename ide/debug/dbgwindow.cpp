// What the debug windows share (dbgwindow.h).
#include "dbgwindow.h"

#include <algorithm>

#include <cstring>
#include <vector>

int dbgRegisterClass(LPCSTR name, WNDPROC proc, int colour) {
  WNDCLASSEXA wc;
  std::memset(&wc, 0, sizeof wc);
  wc.cbSize = sizeof wc;
  if (GetClassInfoExA(gIdeInstance, name, &wc)) return 1;
  std::memset(&wc, 0, sizeof wc);
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = proc;
  wc.cbWndExtra = DLGWINDOWEXTRA;
  wc.hInstance = gIdeInstance;
  wc.hIcon = LoadIconA(gIdeInstance, MAKEINTRESOURCEA(101));
  wc.hCursor = LoadCursorA(NULL, IDC_ARROW);
  wc.hbrBackground = (HBRUSH)(INT_PTR)(colour + 1);
  wc.lpszClassName = name;
  return RegisterClassExA(&wc) != 0;
}

void dbgFitColumn(HWND list, int column, bool withinClient) {
  int now = ListView_GetColumnWidth(list, column);
  ListView_SetColumnWidth(list, column, LVSCW_AUTOSIZE);
  int want = ListView_GetColumnWidth(list, column);
  if (withinClient) {
    RECT c;
    GetClientRect(list, &c);
    int room = c.right - (dbgListRowWidth(list) - want + now);
    want = std::min(want, now + std::max(room, 0));
  }
  ListView_SetColumnWidth(list, column, std::max(want, now));
}

LRESULT dbgColumnFont(NMLVCUSTOMDRAW* cd, HWND list, int fixedColumn) {
  HFONT font = cd->iSubItem == fixedColumn ? (HFONT)GetStockObject(ANSI_FIXED_FONT)
                                           : (HFONT)SendMessageA(list, WM_GETFONT, 0, 0);
  if (font) SelectObject(cd->nmcd.hdc, font);
  return CDRF_NEWFONT;
}

int dbgListRowWidth(HWND list) {
  HWND header = ListView_GetHeader(list);
  int n = header ? Header_GetItemCount(header) : 0, width = 0;
  for (int c = 0; c < n; c++) width += ListView_GetColumnWidth(list, c);
  return width;
}

int dbgMaxWindowWidth(HWND window, HWND list) {
  RECT w, c;
  GetWindowRect(window, &w);
  GetClientRect(window, &c);
  int frame = (w.right - w.left) - (c.right - c.left);
  return dbgListRowWidth(list) + frame + 5;
}

namespace {

// The visible windows the main window owns (the other debug windows, the find dialogs), but w.
struct Owned {
  HWND self;
  std::vector<RECT> rects;
};
BOOL CALLBACK addOwned(HWND h, LPARAM to) {
  Owned* o = (Owned*)to;
  RECT r;
  if (h != o->self && IsWindowVisible(h) && GetWindow(h, GW_OWNER) == gIdeMainWindow && GetWindowRect(h, &r))
    o->rects.push_back(r);
  return TRUE;
}

// A column narrower than its title is widened to show the title whole.
void fitTitles(HWND list) {
  HWND header = ListView_GetHeader(list);
  int n = header ? Header_GetItemCount(header) : 0;
  for (int c = 0; c < n; c++) {
    char title[64] = "";
    LVCOLUMNA col;
    std::memset(&col, 0, sizeof col);
    col.mask = LVCF_TEXT;
    col.pszText = title;
    col.cchTextMax = sizeof title;
    if (!ListView_GetColumn(list, c, &col)) continue;
    const int margins = 16;  // the header item's margins on both sides
    int need = ListView_GetStringWidth(list, title) + margins;
    if (ListView_GetColumnWidth(list, c) < need) ListView_SetColumnWidth(list, c, need);
  }
}

// The first size of a window made from its template: its list shows every column whole and
// `rows` rows (a vertical scroll bar beside them when the list will hold more), no larger than
// the window lets itself be made (a window manager makes a window that asks for more its
// largest size as it shows it).
void firstSize(HWND w, int rows, bool scrolls) {
  HWND list = FindWindowExA(w, NULL, WC_LISTVIEWA, NULL);
  if (!list || rows <= 0) return;
  DWORD need = ListView_ApproximateViewRect(list, -1, -1, rows);
  RECT lw, lc, wr;
  GetWindowRect(list, &lw);
  GetClientRect(list, &lc);
  GetWindowRect(w, &wr);
  int edgeX = (lw.right - lw.left) - lc.right, edgeY = (lw.bottom - lw.top) - lc.bottom;
  if (GetWindowLongA(list, GWL_STYLE) & WS_VSCROLL) edgeX -= GetSystemMetrics(SM_CXVSCROLL);
  if (GetWindowLongA(list, GWL_STYLE) & WS_HSCROLL) edgeY -= GetSystemMetrics(SM_CYHSCROLL);
  int listW = LOWORD(need) + edgeX + (scrolls ? GetSystemMetrics(SM_CXVSCROLL) : 0);
  int listH = HIWORD(need) + edgeY;
  int width = (wr.right - wr.left) + listW - (lw.right - lw.left);
  int height = (wr.bottom - wr.top) + listH - (lw.bottom - lw.top);
  MINMAXINFO mm;
  std::memset(&mm, 0, sizeof mm);
  mm.ptMaxTrackSize.x = GetSystemMetrics(SM_CXMAXTRACK);
  mm.ptMaxTrackSize.y = GetSystemMetrics(SM_CYMAXTRACK);
  SendMessageA(w, WM_GETMINMAXINFO, 0, (LPARAM)&mm);
  if (width > mm.ptMaxTrackSize.x) width = mm.ptMaxTrackSize.x;
  if (height > mm.ptMaxTrackSize.y) height = mm.ptMaxTrackSize.y;
  SetWindowPos(w, NULL, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// A window that has no place of its own yet opens beside the source, where the main window's
// client area ends on the right, below its toolbars, clear of the other windows the main window
// owns: down the right edge, then in a column left of it; where nothing is clear, cascaded from
// the right edge.  Always inside the work area.
void defaultPlace(HWND w) {
  RECT wr, area, work;
  GetWindowRect(w, &wr);
  int width = wr.right - wr.left, height = wr.bottom - wr.top;
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  GetClientRect(gIdeMainWindow, &area);
  MapWindowPoints(gIdeMainWindow, NULL, (POINT*)&area, 2);
  if (ghwndRebar && IsWindowVisible(ghwndRebar)) {
    RECT bar;
    GetWindowRect(ghwndRebar, &bar);
    if (bar.bottom > area.top && bar.bottom < area.bottom) area.top = bar.bottom;
  }
  if (!IntersectRect(&area, &area, &work)) area = work;
  Owned others{w, {}};
  EnumWindows(&addOwned, (LPARAM)&others);
  auto clear = [&](const RECT& r) {
    for (const RECT& o : others.rects) {
      RECT both;
      if (IntersectRect(&both, &r, &o)) return false;
    }
    return true;
  };
  const int step = 4;
  for (int right = area.right; right - width >= area.left; right -= width) {
    for (int top = area.top; top + height <= area.bottom; top += step) {
      RECT r = {right - width, top, right, top + height};
      if (clear(r)) {
        SetWindowPos(w, NULL, r.left, r.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        return;
      }
    }
  }
  int offset = (GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME)) * (int)(others.rects.size() % 8);
  RECT r = {area.right - width - offset, area.top + offset, area.right - offset, area.top + offset + height};
  settingsClipRect(&r, 2);
  SetWindowPos(w, NULL, r.left, r.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

HWND dbgOpenWindow(HWND* window, int resource, LPCSTR section, int firstRows, bool moreRows) {
  if (!*window) {
    HWND w = CreateDialogParamA(gIdeInstance, MAKEINTRESOURCEA(resource), gIdeMainWindow, NULL, 0);
    if (!w) return NULL;
    *window = w;
    if (HWND list = FindWindowExA(w, NULL, WC_LISTVIEWA, NULL)) fitTitles(list);
    if (section && !settingsRectIsDefault(section)) {
      ideDialogPlace(w, section);  // where the user left it
    } else if (section) {
      firstSize(w, firstRows, moreRows);
      defaultPlace(w);
    } else {
      HelpCenterWindow(w, gIdeMainWindow);
    }
    ShowWindow(w, SW_SHOW);
  } else if (IsIconic(*window)) {
    ShowWindow(*window, SW_RESTORE);
  }
  SetActiveWindow(*window);
  return *window;
}
