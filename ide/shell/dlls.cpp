// The Loaded DLLs dialog: the modules of the module table and the export rows of the selected one.
//
// The exports list keeps pointers to the selected module's entry rows.  A module may be unloaded
// while the dialog is open (a build thread asks the main thread, whose modal loop runs here), so
// before the rows are read again (to sort, to disassemble) the module is looked up anew under the
// module-table lock and the rows are used only while they are still the module's own.
#include "ide.h"

#include "modtable.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

ModuleTableEntry* moduleFindByPath(LPCSTR path) {
  if (!path) return nullptr;
  moduleTableLock();
  ModuleTableEntry* found = nullptr;
  for (int i = 0; i < moduleTableCount() && !found; i++)
    if (moduleTable[i].path && lstrcmpiA(moduleTable[i].path, path) == 0) found = &moduleTable[i];
  if (!found && moduleQuerySlot.path && lstrcmpiA(moduleQuerySlot.path, path) == 0) found = &moduleQuerySlot;
  moduleTableUnlock();
  return found;
}

namespace {

const int kModules = 1006, kExports = 1414, kCancel = IDCANCEL;
const int kColumns = 3;
const int kLongestLine = 261;  // the mark and a full path
const int kModuleExtent = 2048;
const int kHoverMs = 20;
const char kSection[] = "Dlls";

// The entry table is usable while the module is in the loaded state with its library mapped.
bool isLoaded(const ModuleTableEntry* e) { return e && e->state == ModuleLoaded && e->handle; }

struct DllsDialog {
  HWND dialog = NULL, modules = NULL, exports = NULL, grip = NULL;
  HIMAGELIST arrows = NULL;
  HBRUSH background = NULL;
  COLORREF colour = 0;
  int direction = 1;  // of the next sort, shared by all columns
  // The rows the exports list shows: their module's path, block and count.
  std::string shownPath;
  const VeskEntry* shownRows = nullptr;
  LONG shownCount = 0;
  // The distances the layout keeps to the right and bottom edges.
  int modulesRight = 0, exportsRight = 0, exportsBottom = 0, buttonRight = 0, buttonBottom = 0;
  bool ending = false;
};
DllsDialog* gDlls;  // modal: one at a time

int* setting(LPCSTR key, int column) {
  char name[8];
  std::snprintf(name, sizeof name, "%s%d", key, column);
  return settingsInt(kSection, name);
}

// ---- the module list ---------------------------------------------------------------------------
std::string lineOf(const ModuleTableEntry* e) { return std::string(e->handle ? "  " : "* ") + e->path; }

void fillModules(DllsDialog* d) {
  std::vector<std::string> lines;
  moduleTableLock();
  for (int i = 1; i < moduleTableCount(); i++)
    if (moduleTable[i].path) lines.push_back(lineOf(&moduleTable[i]));
  // The query slot has a path once a query file was prepared.
  if (moduleQuerySlot.path && moduleQuerySlot.path[0]) lines.push_back(lineOf(&moduleQuerySlot));
  moduleTableUnlock();
  SendMessageA(d->modules, LB_RESETCONTENT, 0, 0);
  for (const std::string& l : lines) SendMessageA(d->modules, LB_ADDSTRING, 0, (LPARAM)l.c_str());
  SendMessageA(d->modules, LB_SETHORIZONTALEXTENT, kModuleExtent, 0);
}

// The path of the selected line (after its two-character mark); "" when none or too long.
std::string selectedPath(DllsDialog* d) {
  LRESULT index = SendMessageA(d->modules, LB_GETCURSEL, 0, 0);
  if (index < 0) return std::string();
  LRESULT length = SendMessageA(d->modules, LB_GETTEXTLEN, (WPARAM)index, 0);
  if (length < 2 || length > kLongestLine) return std::string();
  char text[kLongestLine + 1];
  LRESULT got = SendMessageA(d->modules, LB_GETTEXT, (WPARAM)index, (LPARAM)text);
  if (got < 2 || got > kLongestLine) return std::string();
  return std::string(text + 2, (size_t)got - 2);
}

// ---- the exports list ----------------------------------------------------------------------------
void forgetRows(DllsDialog* d) {
  ListView_DeleteAllItems(d->exports);
  d->shownPath.clear();
  d->shownRows = nullptr;
  d->shownCount = 0;
}

// Under the module-table lock.
void fillExports(DllsDialog* d, ModuleTableEntry* e) {
  SendMessageA(d->exports, WM_SETREDRAW, FALSE, 0);
  forgetRows(d);
  for (LONG i = 0; i < e->entryCount; i++) {
    VeskEntry* r = &e->entries[i];
    char address[16], length[16];
    std::snprintf(address, sizeof address, "%lX", (unsigned long)r->address);
    std::snprintf(length, sizeof length, "%06lx", (unsigned long)r->length);
    LVITEMA item;
    std::memset(&item, 0, sizeof item);
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = (int)i;
    item.pszText = address;
    item.lParam = (LPARAM)r;
    int row = ListView_InsertItem(d->exports, &item);
    if (row < 0) continue;
    ListView_SetItemText(d->exports, row, 1, r->exportName ? r->exportName : (LPSTR) "");
    ListView_SetItemText(d->exports, row, 2, length);
  }
  d->shownPath = e->path;
  d->shownRows = e->entries;
  d->shownCount = e->entryCount;
  SendMessageA(d->exports, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(d->exports, NULL, TRUE);
}

// A module that is not loaded keeps the exports list as it was.
void selectModule(DllsDialog* d) {
  std::string path = selectedPath(d);
  if (path.empty()) return;
  moduleTableLock();
  ModuleTableEntry* e = moduleFindByPath(path.c_str());
  if (isLoaded(e)) fillExports(d, e);
  moduleTableUnlock();
}

// Under the module-table lock: the module whose rows the list shows, once it is known they are
// still its rows; a list whose rows went with an unload is emptied (NULL).
ModuleTableEntry* shownModule(DllsDialog* d) {
  if (!d->shownRows) return nullptr;
  ModuleTableEntry* e = moduleFindByPath(d->shownPath.c_str());
  if (isLoaded(e) && e->entries == d->shownRows && e->entryCount == d->shownCount) return e;
  forgetRows(d);
  return nullptr;
}

const VeskEntry* rowAt(HWND list, int index) {
  LVITEMA item;
  std::memset(&item, 0, sizeof item);
  item.mask = LVIF_PARAM;
  item.iItem = index;
  return ListView_GetItem(list, &item) ? (const VeskEntry*)item.lParam : nullptr;
}

struct SortBy {
  int column;
  int direction;
};

template <typename T>
int order(T a, T b) {
  return a < b ? -1 : a > b ? 1 : 0;
}

int CALLBACK compareRows(LPARAM a, LPARAM b, LPARAM how) {
  const VeskEntry* x = (const VeskEntry*)a;
  const VeskEntry* y = (const VeskEntry*)b;
  const SortBy* s = (const SortBy*)how;
  int r;
  if (s->column == 0) {
    r = order<DWORD>(x->address, y->address);
  } else if (s->column == 2) {
    r = order<DWORD>(x->length, y->length);
  } else {
    // strcmp compares the bytes as unsigned characters.
    r = std::strcmp(x->exportName ? x->exportName : "", y->exportName ? y->exportName : "");
    r = order(r, 0);
  }
  return r * s->direction;
}

void toggleArrow(DllsDialog* d, int column) {
  HWND header = ListView_GetHeader(d->exports);
  HDITEMA item;
  std::memset(&item, 0, sizeof item);
  item.mask = HDI_IMAGE;
  if (!header || !Header_GetItem(header, column, &item)) return;
  item.mask = HDI_IMAGE;
  item.iImage = item.iImage == 0 ? 1 : 0;
  Header_SetItem(header, column, &item);
}

void sortByColumn(DllsDialog* d, int column) {
  if (column < 0 || column >= kColumns) return;
  moduleTableLock();
  if (shownModule(d)) {
    SortBy how = {column, d->direction};
    ListView_SortItems(d->exports, &compareRows, (LPARAM)&how);
  }
  moduleTableUnlock();
  d->direction = -d->direction;
  toggleArrow(d, column);
}

// The row's listing, when the selected module's library is loaded and the row is one of its own.
void disassembleRow(DllsDialog* d, int index) {
  const VeskEntry* row = rowAt(d->exports, index);
  std::string path = selectedPath(d);
  if (!row || path.empty()) return;
  moduleTableLock();
  ModuleTableEntry* shown = shownModule(d);
  ModuleTableEntry* e = moduleFindByPath(path.c_str());
  if (shown && shown == e && row >= e->entries && row < e->entries + e->entryCount)
    disasmOpenExport(e, const_cast<VeskEntry*>(row));
  moduleTableUnlock();
}

void setUpExports(DllsDialog* d) {
  HWND list = d->exports;
  ListView_SetExtendedListViewStyle(list, LVS_EX_LABELTIP | LVS_EX_UNDERLINEHOT | LVS_EX_TWOCLICKACTIVATE |
                                              LVS_EX_FULLROWSELECT | LVS_EX_HEADERDRAGDROP | LVS_EX_TRACKSELECT);
  ListView_SetHoverTime(list, kHoverMs);
  SendMessageA(list, WM_SETFONT, (WPARAM)GetStockObject(ANSI_FIXED_FONT), FALSE);
  ListView_SetBkColor(list, d->colour);
  ListView_SetTextBkColor(list, d->colour);
  static const char* const titles[kColumns] = {"Address", "Name", "Length"};
  static const int defaults[kColumns] = {120, 320, 90};
  for (int c = 0; c < kColumns; c++) {
    int* width = setting("LCW", c);
    LVCOLUMNA col;
    std::memset(&col, 0, sizeof col);
    col.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
    col.pszText = (LPSTR)titles[c];
    col.cx = width && *width > 0 ? *width : defaults[c];
    col.iSubItem = c;
    ListView_InsertColumn(list, c, &col);
  }
  // The stored order, when it names each column once.
  int order[kColumns];
  bool seen[kColumns] = {false, false, false};
  bool valid = true;
  for (int c = 0; c < kColumns; c++) {
    int* p = setting("LCP", c);
    order[c] = p ? *p : c;
    if (order[c] < 0 || order[c] >= kColumns || seen[order[c]]) valid = false;
    else seen[order[c]] = true;
  }
  if (valid) ListView_SetColumnOrderArray(list, kColumns, order);
  // The sort arrows: string-and-image header items, each starting with the first arrow.
  d->arrows = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 2, 0);
  HWND header = ListView_GetHeader(list);
  if (d->arrows && header) {
    for (int icon : {180, 181}) ImageList_AddIcon(d->arrows, LoadIconA(gIdeInstance, MAKEINTRESOURCEA(icon)));
    Header_SetImageList(header, d->arrows);
    for (int c = 0; c < kColumns; c++) {
      HDITEMA item;
      std::memset(&item, 0, sizeof item);
      item.mask = HDI_FORMAT;
      Header_GetItem(header, c, &item);
      item.mask = HDI_FORMAT | HDI_IMAGE;
      item.fmt |= HDF_STRING | HDF_IMAGE;
      item.iImage = 0;
      Header_SetItem(header, c, &item);
    }
  }
}

// ---- geometry ---------------------------------------------------------------------------------------
RECT childRect(HWND dialog, HWND child) {
  RECT r = {0, 0, 0, 0};
  if (child && GetWindowRect(child, &r)) MapWindowPoints(NULL, dialog, (POINT*)&r, 2);
  return r;
}

void rememberLayout(DllsDialog* d) {
  RECT c, m = childRect(d->dialog, d->modules), x = childRect(d->dialog, d->exports);
  RECT b = childRect(d->dialog, GetDlgItem(d->dialog, kCancel));
  GetClientRect(d->dialog, &c);
  d->modulesRight = c.right - m.right;
  d->exportsRight = c.right - x.right;
  d->exportsBottom = c.bottom - x.bottom;
  d->buttonRight = c.right - b.right;
  d->buttonBottom = c.bottom - b.bottom;
}

// The module list keeps its height and follows the width, the exports list follows both, the
// button and the size grip stay in the corner.
void layout(DllsDialog* d) {
  RECT c, m = childRect(d->dialog, d->modules), x = childRect(d->dialog, d->exports);
  HWND button = GetDlgItem(d->dialog, kCancel);
  RECT b = childRect(d->dialog, button);
  GetClientRect(d->dialog, &c);
  SetWindowPos(d->modules, NULL, 0, 0, c.right - d->modulesRight - m.left, m.bottom - m.top, SWP_NOMOVE | SWP_NOZORDER);
  SetWindowPos(d->exports, NULL, 0, 0, c.right - d->exportsRight - x.left, c.bottom - d->exportsBottom - x.top,
               SWP_NOMOVE | SWP_NOZORDER);
  if (button)
    SetWindowPos(button, NULL, c.right - d->buttonRight - (b.right - b.left),
                 c.bottom - d->buttonBottom - (b.bottom - b.top), 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  if (d->grip) SetWindowPos(d->grip, NULL, c.right - 16, c.bottom - 16, 16, 16, SWP_NOZORDER);
}

void closeDialog(DllsDialog* d) {
  if (d->ending) return;
  d->ending = true;
  ideDialogStoreRect(d->dialog, kSection);
  int order[kColumns] = {0, 1, 2};
  if (ListView_GetColumnOrderArray(d->exports, kColumns, order))
    for (int c = 0; c < kColumns; c++)
      if (int* p = setting("LCP", c)) *p = order[c];
  for (int c = 0; c < kColumns; c++)
    if (int* p = setting("LCW", c)) *p = ListView_GetColumnWidth(d->exports, c);
  EndDialog(d->dialog, IDOK);
}

INT_PTR CALLBACK dllsProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  DllsDialog* d = gDlls;
  switch (message) {
    case WM_INITDIALOG: {
      d = gDlls = (DllsDialog*)lParam;
      d->dialog = dialog;
      d->modules = GetDlgItem(dialog, kModules);
      d->exports = GetDlgItem(dialog, kExports);
      int* colour = settingsInt("Customize", "colorlistview");
      d->colour = colour ? (COLORREF)*colour : GetSysColor(COLOR_WINDOW);
      d->background = CreateSolidBrush(d->colour);
      SendMessageA(dialog, WM_SETICON, ICON_SMALL,
                   (LPARAM)LoadImageA(gIdeInstance, MAKEINTRESOURCEA(101), IMAGE_ICON, 16, 16, LR_SHARED));
      fillModules(d);
      rememberLayout(d);
      d->grip = ideCreateSizeGrip(dialog);
      setUpExports(d);
      SendMessageA(d->modules, LB_SETCURSEL, 0, 0);
      selectModule(d);
      ideDialogPlace(dialog, kSection);
      layout(d);
      return TRUE;
    }
    case WM_SIZE:
      if (d && d->exports) layout(d);
      return TRUE;
    case WM_CTLCOLORLISTBOX:
      if (d && d->background && (HWND)lParam == d->modules) {
        SetBkColor((HDC)wParam, d->colour);
        return (INT_PTR)d->background;
      }
      break;
    case WM_NOTIFY: {
      NMHDR* h = (NMHDR*)lParam;
      if (!d || h->hwndFrom != d->exports) break;
      if (h->code == LVN_COLUMNCLICK) {
        sortByColumn(d, ((NMLISTVIEW*)lParam)->iSubItem);
        return TRUE;
      }
      if (h->code == NM_DBLCLK) {
        if (((NMITEMACTIVATE*)lParam)->iItem >= 0) disassembleRow(d, ((NMITEMACTIVATE*)lParam)->iItem);
        return TRUE;
      }
      break;
    }
    case WM_COMMAND:
      if (!d) break;
      if (LOWORD(wParam) == kModules && HIWORD(wParam) == LBN_SELCHANGE) {
        selectModule(d);
        return TRUE;
      }
      if (LOWORD(wParam) == IDCANCEL || LOWORD(wParam) == IDOK) {
        closeDialog(d);
        return TRUE;
      }
      break;
    case WM_DESTROY:
      if (d) {
        // The header does not own its image list: it lets go of it first.
        if (HWND header = d->exports ? ListView_GetHeader(d->exports) : NULL) Header_SetImageList(header, NULL);
        if (d->arrows) ImageList_Destroy(d->arrows);
        if (d->background) DeleteObject(d->background);
        d->arrows = NULL;
        d->background = NULL;
      }
      break;
  }
  return FALSE;
}

}  // namespace

INT_PTR moduleLoadedDllsDialog(HWND owner) {
  DllsDialog d;
  DllsDialog* outer = gDlls;
  INT_PTR r = DialogBoxParamA(gIdeInstance, MAKEINTRESOURCEA(111), owner, dllsProc, (LPARAM)&d);
  gDlls = outer;
  return r;
}
