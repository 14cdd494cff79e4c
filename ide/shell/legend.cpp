// The icons legend: what each image of the modules tree means.  One window at a time, of its own
// class, made from dialog 205; its list shares the modules tree's image list.
#include "ide.h"

#include <cstring>

namespace {

const char kClass[] = "LEGENDClass";
const int kListId = 100;
// Wider than the window's 300, so the longer texts are reached by scrolling sideways.
const int kColumnWidth = 580;
const int kLeft = 100, kTop = 100, kWidth = 300, kHeight = 494;
const int kRowsShown = 26;  // the height the window may be dragged to: this many rows

// Module images: a state with or without the embedded-source variant; symbol images: a kind,
// exported or local.  0 is the tree's blank image (headings and spacing).
const DWORD kNeedsCompile = INFO_KIND_STALE | INFO_KIND_UNUSABLE;  // not usable as it is
const DWORD kUsedStale = INFO_KIND_STALE;                          // a used module is out of date
const DWORD kEmbedded = INFO_KIND_EMBEDDED, kGlobal = INFO_KIND_EXPORTED;

// One line of the list. The kind is a set of INFO_KIND bits that infoImageForKind turns into an
// image index, the call fillList makes for each row.
struct LegendRow {
  const char* text;
  DWORD kind;
  bool blank;  // shows the blank image
};

// The order here is the order on screen, since fillList appends row by row. Leading spaces in the
// texts set the headings apart from the entries. A new row also means changing the count asserted
// below and perhaps kRowsShown.
const LegendRow kRows[] = {
    {"    ", 0, true},
    {"    MODULES", 0, true},
    {"    ", 0, true},
    {"  System Module", INFO_KIND_RUNTIME, false},
    {"  System Module with embedded source code", INFO_KIND_RUNTIME | kEmbedded, false},
    {"  User Module", INFO_KIND_LOADED, false},
    {"  User Module with embedded source code", INFO_KIND_LOADED | kEmbedded, false},
    {"  External User Module: Module uses external (non Zq) references", INFO_KIND_EXTERNAL, false},
    {"  External User Module with embedded source code: Module uses external (non Zq) references",
     INFO_KIND_EXTERNAL | kEmbedded, false},
    {"  User Module: Module needs to be recompiled", kNeedsCompile, false},
    {"  User Module with embedded source code: Module needs to be recompiled", kNeedsCompile | kEmbedded, false},
    {"  User Module: One or more modules used by this module need to be recompiled", kUsedStale, false},
    {"  User Module with embedded source code: One or more modules used by this module need to be recompiled",
     kUsedStale | kEmbedded, false},
    {"    ", 0, true},
    {"    EXPORTED SYMBOLS", 0, true},
    {"    ", 0, true},
    {"  pred/proc/subr (global)", INFO_KIND_ROUTINE | kGlobal, false},
    {"  pred/proc/subr (local)", INFO_KIND_ROUTINE, false},
    {"  type definition (global)", INFO_KIND_TYPE | kGlobal, false},
    {"  type definition (local)", INFO_KIND_TYPE, false},
    {"  constant definition (global)", INFO_KIND_CONSTANT | kGlobal, false},
    {"  constant definition (local)", INFO_KIND_CONSTANT, false},
    {"  ASCII/Binary/Dbase file name definition (global)", INFO_KIND_NAMEDCONST | kGlobal, false},
    {"  ASCII/Binary/Dbase file name definition (local)", INFO_KIND_NAMEDCONST, false},
    {"    ", 0, true},
};
static_assert(sizeof kRows / sizeof kRows[0] == 25, "the legend has 25 rows");

// Both are set in WM_CREATE and cleared in WM_DESTROY, so a null gLegend means that no legend is
// open.
HWND gLegend, gLegendList;

// Report view shows no items without a column, so one is inserted first, even though the list has
// its header switched off.
void fillList(HWND list) {
  LVCOLUMNA col;
  std::memset(&col, 0, sizeof col);
  col.mask = LVCF_WIDTH;
  col.cx = kColumnWidth;
  ListView_InsertColumn(list, 0, &col);
  for (const LegendRow& r : kRows) {
    LVITEMA item;
    std::memset(&item, 0, sizeof item);
    item.mask = LVIF_TEXT | LVIF_IMAGE;
    // The current count is the index after the last row, so each insertion appends: the first row
    // goes in at 0, the last at 24.
    item.iItem = ListView_GetItemCount(list);
    item.pszText = (LPSTR)r.text;
    item.iImage = infoImageForKind(r.blank ? 0 : r.kind);
    ListView_InsertItem(list, &item);
  }
}

// Messages can arrive before WM_CREATE has made the list, and SetWindowPos inside WM_CREATE itself
// sends WM_SIZE; that is why the sizing cases test gLegendList first.
LRESULT CALLBACK legendProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: {
      gLegend = hwnd;
      // Overrides the place and size taken from the dialog template.
      SetWindowPos(hwnd, NULL, kLeft, kTop, kWidth, kHeight, SWP_NOZORDER | SWP_NOACTIVATE);
      RECT c;
      GetClientRect(hwnd, &c);
      // LVS_SHAREIMAGELISTS keeps the list from destroying the image list when it closes; without
      // it the modules tree would lose its images.
      gLegendList = CreateWindowExA(WS_EX_CLIENTEDGE, WC_LISTVIEWA, "",
                                    WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_NOCOLUMNHEADER | LVS_SHAREIMAGELISTS, 0,
                                    0, c.right, c.bottom, hwnd, (HMENU)(INT_PTR)kListId, gIdeInstance, NULL);
      if (gLegendList) {
        (void)ListView_SetImageList(gLegendList, infoModulesImageList(), LVSIL_SMALL);
        fillList(gLegendList);
      }
      ShowWindow(hwnd, SW_SHOW);
      return 0;
    }
    case WM_SIZE:
      if (gLegendList) MoveWindow(gLegendList, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
      return 0;
    case WM_GETMINMAXINFO: {
      RECT row;
      // The row height is measured from the first item, so it follows the font and image size.
      // With a caption of 23 and rows 17 high the limit is 23 + 26 * 18 = 491. Without a list or a
      // first row the system's own limit stands.
      if (gLegendList && ListView_GetItemRect(gLegendList, 0, &row, LVIR_BOUNDS)) {
        MINMAXINFO* m = (MINMAXINFO*)lParam;
        m->ptMaxTrackSize.y = GetSystemMetrics(SM_CYCAPTION) + kRowsShown * (row.bottom - row.top + 1);
        return 0;
      }
      break;
    }
    case WM_DESTROY:
      // The list is a child window and goes with its parent; clearing both handles lets the next
      // request build a new legend.
      if (gLegend == hwnd) {
        gLegend = NULL;
        gLegendList = NULL;
      }
      return 0;
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

// Safe to call before each showing: a class registered earlier is found and reused.
bool registerClass() {
  WNDCLASSEXA wc;
  std::memset(&wc, 0, sizeof wc);
  wc.cbSize = sizeof wc;
  if (GetClassInfoExA(gIdeInstance, kClass, &wc)) return true;
  // The lookup used the structure as its output, so it is cleared again before being filled in.
  std::memset(&wc, 0, sizeof wc);
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = legendProc;
  // The dialog manager keeps its own data in these extra bytes, which a window class named by a
  // dialog template must provide.
  wc.cbWndExtra = DLGWINDOWEXTRA;
  wc.hInstance = gIdeInstance;
  wc.hIcon = LoadIconA(gIdeInstance, MAKEINTRESOURCEA(101));
  wc.hCursor = LoadCursorA(NULL, IDC_ARROW);
  wc.hbrBackground = (HBRUSH)(INT_PTR)(COLOR_WINDOW + 1);
  wc.lpszClassName = kClass;
  return RegisterClassExA(&wc) != 0;
}

}  // namespace

// Returns the one legend window, creating it or restoring it from an icon as needed, or null on
// failure. The owner counts only when the window is created.
HWND ideShowIconsLegend(HWND owner) {
  if (!registerClass()) return NULL;
  if (!gLegend) {
    if (!CreateDialogParamA(gIdeInstance, MAKEINTRESOURCEA(205), owner, NULL, 0)) return NULL;
  } else if (IsIconic(gLegend)) {
    ShowWindow(gLegend, SW_RESTORE);
  }
  // The handle comes from WM_CREATE, which runs inside CreateDialogParamA, and not from that
  // call's result.
  if (!gLegend) return NULL;
  SetActiveWindow(gLegend);
  return gLegend;
}
