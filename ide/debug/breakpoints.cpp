// The Breakpoints window: one row per breakpoint of the debugger library's list, with its address,
// hit count, source position, location and DLL, a check box for its enabled flag, sorting by any
// column and the operations of its context menu; and the breakpoints kept in the workspace.
//
// Each row's item data is the library's own record.  The library frees a record once the IDE
// has handled WM_DBG_BPREMOVED for it, so bpWindowRemove drops the row there; and every record
// the window takes from a row or from a list it walked is used only while the library's list
// still holds it (a removal frees the record it removes, and may be followed by others).
#include "dbgwindow.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char kClass[] = "BreakpointsClass";
const char kSection[] = "Breakpoints";
const int kDialog = 166, kMenu = 205, kListId = 100;
const int kColumns = 5;
const int kEnableSelected = 40219, kDisableSelected = 40218, kRemoveSelected = 40220;
const int kEnableAll = 40215, kDisableAll = 40216, kRemoveAll = 40217, kLocate = 40450;

HWND gWindow, gList;
int gDirection = 1;   // of the next sort
int gFilling;         // the window sets the check boxes itself: not the user's toggle

bool listed(const Breakpoint* bp) { return bp && !(bp->flags & ZQDBG_BP_UNLISTED); }

// 1 when the library's list still holds the record.
bool inLibraryList(const Breakpoint* bp) {
  if (!bp || !gDebug.lib.GetBreakpointsList) return false;
  for (Breakpoint* p = gDebug.lib.GetBreakpointsList(); p; p = p->next)
    if (p == bp) return true;
  return false;
}

std::vector<Breakpoint*> libraryList() {
  std::vector<Breakpoint*> out;
  if (gDebug.lib.GetBreakpointsList)
    for (Breakpoint* p = gDebug.lib.GetBreakpointsList(); p; p = p->next) out.push_back(p);
  return out;
}

int rowOf(const Breakpoint* bp) {
  if (!gList) return -1;
  LVFINDINFOA find;
  std::memset(&find, 0, sizeof find);
  find.flags = LVFI_PARAM;
  find.lParam = (LPARAM)bp;
  return ListView_FindItem(gList, -1, &find);
}

Breakpoint* recordAt(int row) {
  LVITEMA item;
  std::memset(&item, 0, sizeof item);
  item.mask = LVIF_PARAM;
  item.iItem = row;
  return ListView_GetItem(gList, &item) ? (Breakpoint*)item.lParam : nullptr;
}

std::string fileText(const Breakpoint* bp) {
  if (!bp->file) return "???";
  char text[MAX_PATH + 32];
  std::snprintf(text, sizeof text, "%s:%d:%d", bp->file, bp->line + 1, bp->column + 1);
  return text;
}

// The code columns of a breakpoint that has no code yet (a source position before the session
// has loaded its module) are empty: an address of 0 and "???" would read as a place and a fault.
std::string addressText(const Breakpoint* bp) {
  if (!bp->address) return "";
  char address[16];
  std::snprintf(address, sizeof address, "%08X", (unsigned)bp->address);
  return address;
}

std::string codeText(const Breakpoint* bp, LPCSTR text) {
  if (!bp->address) return "";
  return text ? text : "???";
}

void setTexts(int row, const Breakpoint* bp) {
  char hits[16];
  std::snprintf(hits, sizeof hits, "%d", (int)bp->hits);
  std::string address = addressText(bp), file = fileText(bp), location = codeText(bp, bp->location),
              dll = codeText(bp, bp->dll);
  ListView_SetItemText(gList, row, 0, (LPSTR)address.c_str());
  ListView_SetItemText(gList, row, 1, hits);
  ListView_SetItemText(gList, row, 2, (LPSTR)file.c_str());
  ListView_SetItemText(gList, row, 3, (LPSTR)location.c_str());
  ListView_SetItemText(gList, row, 4, (LPSTR)dll.c_str());
  gFilling++;
  ListView_SetCheckState(gList, row, (bp->flags & ZQDBG_BP_ENABLED) ? TRUE : FALSE);
  gFilling--;
  for (int column : {2, 3, 4}) dbgFitColumn(gList, column);
}

void fill() {
  if (!gList) return;
  ListView_DeleteAllItems(gList);
  for (Breakpoint* bp : libraryList())
    if (listed(bp)) bpWindowUpdate(bp);
}

// ---- sorting ------------------------------------------------------------------------------------
struct SortBy {
  int column;
  int direction;
};

template <typename T>
int order(T a, T b) {
  return a < b ? -1 : a > b ? 1 : 0;
}

int textOrder(LPCSTR a, LPCSTR b) { return order(lstrcmpiA(a ? a : "", b ? b : ""), 0); }

int CALLBACK compareRows(LPARAM a, LPARAM b, LPARAM how) {
  const Breakpoint* x = (const Breakpoint*)a;
  const Breakpoint* y = (const Breakpoint*)b;
  const SortBy* s = (const SortBy*)how;
  int r = 0;
  switch (s->column) {
    case 0: r = order<DWORD>(x->address, y->address); break;
    case 1: r = order<DWORD>(x->hits, y->hits); break;
    case 2:
      r = textOrder(x->file, y->file);
      if (!r) r = order(x->line, y->line);
      if (!r) r = order(x->column, y->column);
      break;
    case 3: r = textOrder(x->location, y->location); break;
    default: r = textOrder(x->dll, y->dll); break;
  }
  return r * s->direction;
}

void sortBy(int column) {
  if (column < 0 || column >= kColumns) return;
  SortBy how = {column, gDirection};
  ListView_SortItems(gList, &compareRows, (LPARAM)&how);
  gDirection = -gDirection;
}

// ---- operations ---------------------------------------------------------------------------------
// The selected rows one by one: deselected, the record read, the operation applied; a refusal
// ends the walk.
void applyToSelected(int operation) {
  for (;;) {
    int row = ListView_GetNextItem(gList, -1, LVNI_SELECTED);
    if (row < 0) return;
    ListView_SetItemState(gList, row, 0, LVIS_SELECTED);
    Breakpoint* bp = recordAt(row);
    if (!inLibraryList(bp)) continue;
    if (!gDebug.lib.BreakpointModify || !gDebug.lib.BreakpointModify(operation, bp)) return;
  }
}

// Every breakpoint of the library's list that the window lists (the library's own ones, those of
// its steps, are left to it); each is applied only while the list still holds it.
void applyToAll(int operation) {
  for (Breakpoint* bp : libraryList())
    if (inLibraryList(bp) && listed(bp) && gDebug.lib.BreakpointModify) gDebug.lib.BreakpointModify(operation, bp);
}

bool anyListed() {
  if (gDebug.lib.GetBreakpointsList)
    for (Breakpoint* p = gDebug.lib.GetBreakpointsList(); p; p = p->next)
      if (listed(p)) return true;
  return false;
}

// Opens a row's source position; without one, its code in the disassembly listing.
void locate(int row) {
  Breakpoint* bp = recordAt(row);
  if (!inLibraryList(bp)) return;
  if (bp->file) {
    std::string text = fileText(bp);
    debugOpenPosition(text.c_str());
  } else if (bp->address) {
    debugShowAddress(bp->address);
  }
}

void openRowPosition(int row) {
  char text[MAX_PATH + 32] = "";
  ListView_GetItemText(gList, row, 2, text, sizeof text);
  if (std::strcmp(text, "???") != 0) debugOpenPosition(text);
}

void showContextMenu(POINT at) {
  HMENU menu = bpContextMenu();
  if (!menu) return;
  TrackPopupMenu(GetSubMenu(menu, 0), TPM_LEFTALIGN | TPM_RIGHTBUTTON, at.x, at.y, 0, gWindow, NULL);
  DestroyMenu(menu);
}

// The user changed a row's check box: the breakpoint is toggled; a refusal puts the box back.
void checkChanged(int row) {
  Breakpoint* bp = recordAt(row);
  if (!inLibraryList(bp)) return;
  int ok = gDebug.lib.BreakpointModify ? gDebug.lib.BreakpointModify(ZQDBG_MOD_TOGGLE, bp) : 0;
  if (!ok && (row = rowOf(bp)) >= 0) {
    gFilling++;
    ListView_SetCheckState(gList, row, (bp->flags & ZQDBG_BP_ENABLED) ? TRUE : FALSE);
    gFilling--;
  }
}

LRESULT customDraw(NMLVCUSTOMDRAW* cd) {
  switch (cd->nmcd.dwDrawStage) {
    case CDDS_PREPAINT: return CDRF_NOTIFYITEMDRAW;
    case CDDS_ITEMPREPAINT: {
      const Breakpoint* bp = (const Breakpoint*)cd->nmcd.lItemlParam;
      cd->clrTextBk = dbgRowColour((int)cd->nmcd.dwItemSpec);
      cd->clrText = bp && (bp->flags & ZQDBG_BP_CURRENT) ? DBG_TEXT_RED : DBG_TEXT_BLACK;
      return CDRF_NOTIFYSUBITEMDRAW;
    }
    case CDDS_ITEMPREPAINT | CDDS_SUBITEM: return dbgColumnFont(cd, gList, 0);
  }
  return CDRF_DODEFAULT;
}

LRESULT onNotify(NMHDR* h) {
  if (h->hwndFrom != gList) return 0;
  switch (h->code) {
    case NM_CUSTOMDRAW: return customDraw((NMLVCUSTOMDRAW*)h);
    case LVN_COLUMNCLICK: sortBy(((NMLISTVIEW*)h)->iSubItem); return 0;
    case LVN_ITEMCHANGED: {
      NMLISTVIEW* nm = (NMLISTVIEW*)h;
      if (!gFilling && nm->iItem >= 0 && (nm->uChanged & LVIF_STATE) &&
          ((nm->uNewState ^ nm->uOldState) & LVIS_STATEIMAGEMASK) && (nm->uOldState & LVIS_STATEIMAGEMASK))
        checkChanged(nm->iItem);
      return 0;
    }
    case NM_DBLCLK: {
      NMITEMACTIVATE* nm = (NMITEMACTIVATE*)h;
      LVHITTESTINFO hit;
      std::memset(&hit, 0, sizeof hit);
      hit.pt = nm->ptAction;
      int row = ListView_SubItemHitTest(gList, &hit);
      if (row >= 0 && !(hit.flags & LVHT_ONITEMSTATEICON)) openRowPosition(row);
      return 0;
    }
    case LVN_KEYDOWN:
      if (((NMLVKEYDOWN*)h)->wVKey == VK_DELETE) applyToSelected(ZQDBG_MOD_REMOVE);
      return 0;
    case NM_RCLICK: {
      POINT at;
      GetCursorPos(&at);
      showContextMenu(at);
      return 1;
    }
  }
  return 0;
}

void createList(HWND window) {
  RECT c;
  GetClientRect(window, &c);
  gList = CreateWindowExA(WS_EX_CLIENTEDGE, WC_LISTVIEWA, "Breakpoints",
                          WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_SORTASCENDING | LVS_SHAREIMAGELISTS |
                              LVS_SHOWSELALWAYS,
                          0, 0, c.right, c.bottom, window, (HMENU)(INT_PTR)kListId, gIdeInstance, NULL);
  if (!gList) return;
  ListView_SetExtendedListViewStyle(gList, LVS_EX_FULLROWSELECT | LVS_EX_TWOCLICKACTIVATE | LVS_EX_HEADERDRAGDROP |
                                               LVS_EX_CHECKBOXES);
  SendMessageA(gList, WM_SETFONT, SendMessageA(window, WM_GETFONT, 0, 0), FALSE);
  static const char* const titles[kColumns] = {"Address", "Count", "File", "Location", "DLL"};
  static const int widths[kColumns] = {90, 58, 280, 80, 200};
  for (int c = 0; c < kColumns; c++) {
    LVCOLUMNA col;
    std::memset(&col, 0, sizeof col);
    col.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
    col.pszText = (LPSTR)titles[c];
    col.cx = widths[c];
    col.iSubItem = c;
    ListView_InsertColumn(gList, c, &col);
  }
}

LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      gWindow = hwnd;
      gDirection = 1;
      createList(hwnd);
      fill();  // the rows are there when the window takes its first size
      return FALSE;
    case WM_SIZE:
      if (gList) MoveWindow(gList, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
      return 0;
    case WM_GETMINMAXINFO:
      if (gList && hwnd == gWindow) {
        ((MINMAXINFO*)lParam)->ptMaxTrackSize.x = dbgMaxWindowWidth(hwnd, gList);
        return 0;
      }
      break;
    case WM_MOUSEWHEEL:
      if (gList) return SendMessageA(gList, message, wParam, lParam);
      break;
    case WM_NOTIFY: return onNotify((NMHDR*)lParam);
    case WM_CONTEXTMENU: {
      POINT at = {(short)LOWORD(lParam), (short)HIWORD(lParam)};
      showContextMenu(at);
      return 0;
    }
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case kEnableSelected: applyToSelected(ZQDBG_MOD_ENABLE); return 0;
        case kDisableSelected: applyToSelected(ZQDBG_MOD_DISABLE); return 0;
        case kRemoveSelected: applyToSelected(ZQDBG_MOD_REMOVE); return 0;
        case kEnableAll: applyToAll(ZQDBG_MOD_ENABLE); return 0;
        case kDisableAll: applyToAll(ZQDBG_MOD_DISABLE); return 0;
        case kRemoveAll: applyToAll(ZQDBG_MOD_REMOVE); return 0;
        case kLocate: {
          int row = ListView_GetNextItem(gList, -1, LVNI_SELECTED);
          if (row >= 0) locate(row);
          return 0;
        }
        case IDCANCEL: DestroyWindow(hwnd); return 0;
      }
      break;
    case WM_CLOSE: DestroyWindow(hwnd); return 0;
    case WM_DESTROY:
      if (hwnd == gWindow) {
        ideDialogStoreRect(hwnd, kSection);
        gWindow = NULL;
        gList = NULL;
        gDebug.debugFlags &= ~DBG_FLAG_BREAKPOINTS;
      }
      return 0;
  }
  return DefDlgProcA(hwnd, message, wParam, lParam);
}

// "bp%d=%s,%x,%d,%d": the file is everything before the last three commas, so that a file name
// with commas in it is read back whole.
bool splitEntry(const std::string& value, std::string* file, DWORD* flags, int* line, int* column) {
  size_t cut = value.size();
  for (int i = 0; i < 3; i++) {
    if (cut == 0) return false;
    cut = value.rfind(',', cut - 1);
    if (cut == std::string::npos) return false;
  }
  unsigned f = 0;
  int l = 0, c = 0;
  char tail = 0;
  if (std::sscanf(value.c_str() + cut + 1, "%x,%d,%d%c", &f, &l, &c, &tail) != 3) return false;
  *file = value.substr(0, cut);
  *flags = f;
  *line = l;
  *column = c;
  return !file->empty();
}

std::string toUtf8(LPCSTR text) {
  int wide = MultiByteToWideChar(CP_ACP, 0, text, -1, NULL, 0);
  if (wide <= 0) return std::string();
  std::vector<WCHAR> w((size_t)wide);
  MultiByteToWideChar(CP_ACP, 0, text, -1, w.data(), wide);
  int bytes = WideCharToMultiByte(CP_UTF8, 0, w.data(), -1, NULL, 0, NULL, NULL);
  if (bytes <= 0) return std::string();
  std::vector<char> out((size_t)bytes);
  WideCharToMultiByte(CP_UTF8, 0, w.data(), -1, out.data(), bytes, NULL, NULL);
  return std::string(out.data());
}

}  // namespace

HWND bpWindow(void) { return gWindow; }

HMENU bpContextMenu(void) {
  HMENU menu = LoadMenuA(gIdeInstance, MAKEINTRESOURCEA(kMenu));
  if (!menu) return NULL;
  UINT selected = gList && ListView_GetSelectedCount(gList) > 0 ? MF_ENABLED : MF_GRAYED;
  UINT all = anyListed() ? MF_ENABLED : MF_GRAYED;
  for (int id : {kEnableSelected, kDisableSelected, kRemoveSelected, kLocate})
    EnableMenuItem(menu, (UINT)id, MF_BYCOMMAND | selected);
  for (int id : {kEnableAll, kDisableAll, kRemoveAll}) EnableMenuItem(menu, (UINT)id, MF_BYCOMMAND | all);
  return menu;
}

int debugShowBreakpoints(void) {
  if (!(gDebug.debugFlags & DBG_FLAG_BOUND)) return 0;
  if (!dbgRegisterClass(kClass, windowProc, COLOR_WINDOW)) return 0;
  if (!dbgOpenWindow(&gWindow, kDialog, kSection, 5)) return 0;
  gDebug.debugFlags |= DBG_FLAG_BREAKPOINTS;
  fill();
  return 1;
}

void bpWindowUpdate(Breakpoint* bp) {
  if (!gList || !bp) return;
  int row = rowOf(bp);
  if (!listed(bp)) {
    if (row >= 0) ListView_DeleteItem(gList, row);
    return;
  }
  if (row < 0) {
    std::string address = addressText(bp);
    LVITEMA item;
    std::memset(&item, 0, sizeof item);
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = ListView_GetItemCount(gList);
    item.pszText = (LPSTR)address.c_str();
    item.lParam = (LPARAM)bp;
    row = ListView_InsertItem(gList, &item);
    if (row < 0) return;
  }
  setTexts(row, bp);
}

void bpWindowRemove(Breakpoint* bp) {
  int row = rowOf(bp);
  if (row >= 0) ListView_DeleteItem(gList, row);
}

int bpWindowRefresh(void) {
  if (!gList) return 0;
  // Rows whose record the library no longer lists go first; they are never read.
  for (int row = ListView_GetItemCount(gList) - 1; row >= 0; row--)
    if (!inLibraryList(recordAt(row))) ListView_DeleteItem(gList, row);
  for (Breakpoint* bp : libraryList()) bpWindowUpdate(bp);
  return 1;
}

void bpSaveWorkspace(FILE* stream) {
  if (!stream) return;
  std::fputs("[BreakPoints]\r\n", stream);
  int n = 0;
  for (Breakpoint* bp : libraryList()) {
    if (!bp->file || !listed(bp)) continue;
    std::fprintf(stream, "bp%d=%s,%x,%d,%d\r\n", n++, toUtf8(bp->file).c_str(), (unsigned)bp->flags, bp->line, bp->column);
  }
}

int bpLoadWorkspace(LPCSTR text) {
  if (!(gDebug.debugFlags & DBG_FLAG_BOUND) || !gDebug.lib.BreakpointByFileLineCol) return 0;
  static const char kMissing[] = "\x01";
  for (int n = 0;; n++) {
    char key[16];
    std::snprintf(key, sizeof key, "bp%d", n);
    std::vector<char> value(4096);
    iniReadString("BreakPoints", key, kMissing, value.data(), (int)value.size(), text);
    if (std::strcmp(value.data(), kMissing) == 0) break;
    std::string file;
    DWORD flags = 0;
    int line = 0, column = 0;
    if (!splitEntry(value.data(), &file, &flags, &line, &column)) continue;
    int operation = (flags & ZQDBG_BP_ENABLED) ? ZQDBG_OP_RESTORE_ENABLED : ZQDBG_OP_RESTORE_DISABLED;
    gDebug.lib.BreakpointByFileLineCol(operation, file.c_str(), line, column);
  }
  return 1;
}
