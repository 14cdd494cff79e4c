// What the debug windows share (dbgwindow.h).
#include "dbgwindow.h"

#include <cstring>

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

HWND dbgOpenWindow(HWND* window, int resource, LPCSTR section) {
  if (!*window) {
    HWND w = CreateDialogParamA(gIdeInstance, MAKEINTRESOURCEA(resource), gIdeMainWindow, NULL, 0);
    if (!w) return NULL;
    *window = w;
    if (section)
      ideDialogPlace(w, section);
    else
      HelpCenterWindow(w, gIdeMainWindow);
    ShowWindow(w, SW_SHOW);
  } else if (IsIconic(*window)) {
    ShowWindow(*window, SW_RESTORE);
  }
  SetActiveWindow(*window);
  return *window;
}
