// The info pane: its tabs, the project tree's view, the modules tree (every loaded module with
// the modules it uses and its symbols), the exports list (the exported symbols of all loaded
// modules), their context menus, commands, info tips and sorting.  The project's own records and
// their meaning live in project.cpp.
#include "ide.h"

#include <shellapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "modfile.h"

namespace {

const char kInfoClass[] = "ZoquelInfo";
const int kTabId = 1, kProjectTreeId = 2, kModulesTreeId = 3, kListId = 4;
const UINT_PTR kHotTimer = 1;
const UINT kHotTimerMs = 200;
// Image indexes run from 0 to 18: infoImageForKind gives 0 to 9 to modules, 10 to 17 to symbols
// and kBlankImage (18) to the rest. A new image means changing this count, the id table in
// infoCreatePane and the arithmetic in infoImageForKind together.
const int kModuleImages = 19;
const int kBlankImage = 18;
// A symbol list or export table longer than this is damaged (a loop or garbage).
const int kMaxSymbols = 1 << 20;
// The walks pass this limit to textLength. A negative length under it counts as damage and ends
// the walk of that symbol list or export table.
const int kMaxName = 1024;

// infoCreatePane loads these once and keeps them when the pane is created again. gModuleImages
// serves both the modules tree and the exports list, so the list has LVS_SHAREIMAGELISTS: without
// that style it would destroy the images along with itself.
HIMAGELIST gModuleImages, gProjectImages, gTabImages, gHeaderImages;
int gSortDirection = 1;  // the exports list's next sort: +1 ascending, -1 descending
// Index of the header item under the mouse, -1 for none. Change it through setHotHeaderItem, which
// also repaints the header and starts the timer that clears it again.
int gHotHeaderItem = -1;
// The header's own window procedure, saved when createExportsList puts headerProc in its place.
// headerProc passes every message on to it and also uses it directly for hit tests.
WNDPROC gHeaderProc;
// True while infoRefreshModulesIde runs. Its message boxes pump messages, so another refresh
// request can arrive in the middle of one; that nested call sees the flag and returns instead of
// clearing views that are half filled.
bool gRefreshing;

// NULL is copied as an empty string, so a NULL result means only that memory ran out. The caller
// owns the copy and releases it with free, as infoFreeTreeItem does for a record's label.
LPSTR copyText(LPCSTR s) {
  size_t n = s ? std::strlen(s) : 0;
  LPSTR p = (LPSTR)std::malloc(n + 1);
  if (p) {
    if (n) std::memcpy(p, s, n);
    p[n] = 0;
  }
  return p;
}

// Also true while there is no main window: a refresh could not be handed over to another thread
// then, so it runs where it is called.
bool onUiThread() { return GetCurrentThreadId() == gIdeMainThreadId || !gIdeMainWindow; }

// An icon that fails to load is left out and the later ones move down by one place, so a position
// in ids equals an image index only when all were loaded. infoCreatePane therefore checks the
// image count of the module list. The list keeps its own copy of an icon, hence the DestroyIcon.
HIMAGELIST loadImages(int cx, int cy, const int* ids, int count) {
  HIMAGELIST list = ImageList_Create(cx, cy, ILC_COLOR32 | ILC_MASK, count, 0);
  if (!list) return NULL;
  for (int i = 0; i < count; i++) {
    HICON icon = (HICON)LoadImageA(gIdeInstance, MAKEINTRESOURCEA(ids[i]), IMAGE_ICON, cx, cy, 0);
    if (icon) {
      ImageList_AddIcon(list, icon);
      DestroyIcon(icon);
    }
  }
  return list;
}

// ---- reading the module table soundly -----------------------------------------------------------
// What a walk of the module table has learnt of readable memory; only used while the module
// lock is held, so that nothing of the modules is unmapped meanwhile.
thread_local IdeMemCache tRun;

bool readable(const void* p, DWORD bytes) { return tRun.readable(p, bytes); }

int textLength(const char* s, int max) { return tRun.strLen(s, max); }

// A symbol node of a list: readable whole with a readable name, else NULL.
const VeskSymbNode* readableSymbol(const VeskSymbNode* s) {
  if (!s || !readable(s, sizeof(VeskSymbNode))) return nullptr;
  if (textLength(s->name, kMaxName) < 0) return nullptr;
  return s;
}

// Walks a module's symbol list; false when the list is damaged (the walk stops there).
template <class F>
bool forEachSymbol(const ModuleTableEntry* e, F f) {
  tRun.forget();  // what an earlier walk learnt may be gone
  int n = 0;
  for (const VeskSymbNode* s = e->symbols; s; s = s->next) {
    // The node is checked before its name or next pointer is used. The count ends a list that runs
    // in a circle: after kMaxSymbols nodes it is reported as damaged.
    if (!readableSymbol(s) || ++n > kMaxSymbols) return false;
    // A callback that returns false has seen enough. That is not damage, so the result is still
    // true; callers keep their own flag when they must tell an early stop from a full walk.
    if (!f(s)) return true;
  }
  return true;
}

// Gives the first symbol of that name, with case counting. The result points into the module's own
// memory, so the caller must hold the module lock and copy what it needs before letting go, as
// infoGoToDefinition does with line and column.
const VeskSymbNode* findSymbol(const ModuleTableEntry* e, LPCSTR name) {
  const VeskSymbNode* found = nullptr;
  forEachSymbol(e, [&](const VeskSymbNode* s) {
    if (std::strcmp(s->name, name) == 0) found = s;
    return found == nullptr;
  });
  return found;
}

bool isRoutineKind(unsigned kind) {
  // Only the low six bits are compared, so higher bits in the kind do not matter here. symbolKind
  // asks this first and compares the whole kind with its letters afterwards.
  unsigned k = kind & 0x3F;
  return k >= VeskSymbPred && k <= VeskSymbSubr;
}

// The node kind of a symbol (0: not shown).
DWORD symbolKind(const VeskSymbNode* s) {
  DWORD k;
  if (isRoutineKind(s->kind))
    k = INFO_KIND_ROUTINE;
  else if (s->kind == 'R' || s->kind == 'U' || s->kind == '`' || s->kind == 'q')
    k = INFO_KIND_CONSTANT;
  else if (s->kind == 'p')
    k = INFO_KIND_TYPE;
  else if (s->kind == 'r')
    k = INFO_KIND_NAMEDCONST;
  else
    return 0;
  // The exported bit is what fillExports looks for: a row whose symbol lacks it is left out of the
  // list. It also picks the image and, in compareNodes, the place within a group.
  if (s->flags & VeskSymbPublic) k |= INFO_KIND_EXPORTED;
  return k;
}

// The undecorated form of an export name: "_name@8" → "name"; other names as they are.
std::string undecorate(LPCSTR name) {
  std::string s = name ? name : "";
  // The last "@" counts, so "_a@b@8" becomes "a@b".
  size_t at = s.rfind('@');
  // The name must begin with "_", have at least one character before the "@" and nothing but
  // digits after it. For "_name@8" the "@" is at 5, so four characters from position 1 remain:
  // "name". "_@8" (the "@" at 1) and "_name@" (no digits) come back unchanged.
  if (s.size() > 2 && s[0] == '_' && at != std::string::npos && at > 1 && at + 1 < s.size() &&
      s.find_first_not_of("0123456789", at + 1) == std::string::npos)
    return s.substr(1, at - 1);
  return s;
}

// The rows of a module's export table that can be read, up to the first row without a name.
template <class F>
bool forEachRow(const ModuleTableEntry* e, F f) {
  tRun.forget();
  // A module without an export table, or with a count of zero or less, has no rows but is not
  // damaged.
  if (!e->entries || e->entryCount <= 0) return true;
  // The count is bounded before it is multiplied into a byte size, so a garbage count does not
  // turn into a wrapped, small size that would pass the check.
  if (e->entryCount > kMaxSymbols || !readable(e->entries, (DWORD)e->entryCount * sizeof(VeskEntry))) return false;
  for (LONG i = 0; i < e->entryCount; i++) {
    VeskEntry* r = &e->entries[i];
    if (!r->name) break;
    if (textLength(r->name, kMaxName) < 0) return false;
    if (!f(r)) break;
  }
  return true;
}

// The loaded module whose export table holds the row (rows of unloaded modules are gone).
ModuleTableEntry* ownerOfRow(const VeskEntry* row) {
  // The row's address is only compared with the address range of each loaded table and is not
  // read. A pointer kept from a module that has since been unloaded can therefore be passed in;
  // callers do so before they touch row->name or row->flags.
  if (!row) return nullptr;
  ModuleTableEntry* found = nullptr;
  moduleTableLock();
  for (int i = 0; i < moduleTableCount() && !found; i++) {
    ModuleTableEntry* e = &moduleTable[i];
    if (e->state == ModuleLoaded && e->entries && row >= e->entries && row < e->entries + e->entryCount) found = e;
  }
  moduleTableUnlock();
  return found;
}

void damagedModule(const ModuleTableEntry* e, LPCSTR what) {
  MsgPrintf("\nThe %s of module \"%s\" is damaged: only its readable part is shown.\n", what,
            e->path ? e->path : "?");
}

// ---- the modules tree ---------------------------------------------------------------------------
DWORD moduleKind(const ModuleTableEntry* e) {
  // The tests go from special to general: a loaded module with both the runtime and the external
  // flag counts as runtime. A module neither loaded nor stale gets the stale and the unusable bit
  // together, so code that tells the two apart must test the unusable bit first, as
  // infoImageForKind does.
  DWORD k;
  if (e->state == ModuleLoaded && (e->flags & ModuleRuntime))
    k = INFO_KIND_RUNTIME;
  else if (e->state == ModuleLoaded && (e->flags & ModuleExternal))
    k = INFO_KIND_EXTERNAL;
  else if (e->state == ModuleLoaded)
    k = INFO_KIND_LOADED;
  else if (e->state == ModuleUsedStale)
    k = INFO_KIND_STALE;
  else
    k = INFO_KIND_STALE | INFO_KIND_UNUSABLE;
  // This bit is independent of the state. It selects the second image of a pair and enables the
  // extract command; compareNodes masks it out.
  if (e->sourceFlags & 1) k |= INFO_KIND_EMBEDDED;
  return k;
}

// Null means that there is no such item or that freeSubtree has already cleared its record. The
// record stays the property of the tree item, so callers must not free it or keep it across a
// refresh.
InfoTreeItem* recordOf(HWND tree, HTREEITEM item) {
  if (!tree || !item) return nullptr;
  TVITEMA it;
  std::memset(&it, 0, sizeof it);
  it.mask = TVIF_PARAM | TVIF_HANDLE;
  it.hItem = item;
  if (!SendMessageA(tree, TVM_GETITEMA, 0, (LPARAM)&it)) return nullptr;
  return (InfoTreeItem*)it.lParam;
}

// Creates the record, hands it to the new tree item through lParam and frees it here if any step
// fails. Once inserted, the record is released by freeSubtree. For a symbol, path is the path of
// its module. Nodes go in at the end; the callers sort afterwards.
HTREEITEM insertNode(HTREEITEM parent, DWORD kind, LPCSTR path, LPCSTR label) {
  InfoTreeItem* r = infoNewTreeItem(kind, path);
  if (!r) return NULL;
  r->label = copyText(label);
  if (!r->label) {
    infoFreeTreeItem(r);
    return NULL;
  }
  TVINSERTSTRUCTA is;
  std::memset(&is, 0, sizeof is);
  is.hParent = parent;
  is.hInsertAfter = TVI_LAST;
  is.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
  // The control keeps its own copy of the text. The label in the record stays as well, because
  // sorting, tips and the search in infoRemoveModuleNode read it from there.
  is.item.pszText = r->label;
  is.item.lParam = (LPARAM)r;
  is.item.iImage = is.item.iSelectedImage = infoImageForKind(kind);
  HTREEITEM item = (HTREEITEM)SendMessageA(ghwndTreeModules, TVM_INSERTITEMA, 0, (LPARAM)&is);
  if (!item) infoFreeTreeItem(r);
  return item;
}

int moduleRank(DWORD k) {
  if (k & INFO_KIND_RUNTIME) return 0;
  if (k & INFO_KIND_LOADED) return 1;
  if (k & INFO_KIND_EXTERNAL) return 2;
  return 3;
}

int symbolGroup(DWORD k) {
  if (k & INFO_KIND_TYPE) return 0;
  if (k & INFO_KIND_CONSTANT) return 1;
  if (k & INFO_KIND_NAMEDCONST) return 2;
  return 3;
}

// Modules come before symbols. Modules go by moduleRank and then by name without regard to case.
// With IdeFlagSortModules off, symbols go by group: types, constants, named constants, routines;
// within a group the exported ones come first. So an exported routine still follows a local type.
int CALLBACK compareNodes(LPARAM a, LPARAM b, LPARAM) {
  const InfoTreeItem* x = (const InfoTreeItem*)a;
  const InfoTreeItem* y = (const InfoTreeItem*)b;
  if (!x || !y) return 0;
  bool alphabetical = (gIDEFlags & IdeFlagSortModules) != 0;
  // The embedded bit is dropped so that two modules of the same state sort by name whether or not
  // they carry their source.
  DWORD kx = x->kind & ~INFO_KIND_EMBEDDED, ky = y->kind & ~INFO_KIND_EMBEDDED;
  LPCSTR lx = x->label ? x->label : "", ly = y->label ? y->label : "";
  bool mx = (kx & INFO_KIND_MODULE_MASK) != 0, my = (ky & INFO_KIND_MODULE_MASK) != 0;
  if (kx == ky) {
    if (mx || alphabetical) return lstrcmpiA(lx, ly);
    return std::strcmp(lx, ly);
  }
  if (mx != my) return mx ? -1 : 1;
  if (mx) {
    int d = moduleRank(kx) - moduleRank(ky);
    return d ? d : lstrcmpiA(lx, ly);
  }
  if (alphabetical) return std::strcmp(lx, ly);
  int d = symbolGroup(kx) - symbolGroup(ky);
  if (d) return d;
  bool ex = (kx & INFO_KIND_EXPORTED) != 0, ey = (ky & INFO_KIND_EXPORTED) != 0;
  if (ex != ey) return ex ? -1 : 1;
  return std::strcmp(lx, ly);
}

// Sorts one level, not the levels below. The control passes the lParam of two items to
// compareNodes, that is their records; items without a record compare as equal.
void sortChildren(HTREEITEM parent) {
  TVSORTCB sort;
  sort.hParent = parent;
  sort.lpfnCompare = &compareNodes;
  sort.lParam = 0;
  SendMessageA(ghwndTreeModules, TVM_SORTCHILDRENCB, 0, (LPARAM)&sort);
}

// A module's node under parent, then its used modules and its symbols.  chain holds the modules
// from the top level down to this one: a module that uses itself through others is listed there
// once more but not opened again.
bool insertModule(HTREEITEM parent, ModuleTableEntry* e, std::vector<const ModuleTableEntry*>& chain) {
  LPCSTR path = e->path ? e->path : "";
  DWORD kind = moduleKind(e);
  HTREEITEM node = insertNode(parent, kind, path, ideBaseName(path));
  if (!node) return false;
  sortChildren(parent);
  // The chain holds ancestors only. If A uses B and B uses A, the tree shows A, B under it and A
  // once more, where this test ends the descent. A module used by two others that are not its
  // ancestors is opened under both.
  if (std::find(chain.begin(), chain.end(), e) != chain.end()) return true;
  // Must be matched by the pop_back near the end, also when an insertion failed, or later siblings
  // would take this module for an ancestor and show it closed.
  chain.push_back(e);
  bool ok = true;
  // The array has moduleCount + 1 pointers. With moduleCount 3, four pointers must be readable;
  // the loop visits 1 and 2 and leaves out 0 and 3. The module entries behind the pointers are
  // checked one by one, as they may be unreadable even when the array is not.
  if (e->modules && e->moduleCount > 0 && ideMemReadable(e->modules, (DWORD)(e->moduleCount + 1) * sizeof(void*))) {
    // modules[0] is the run-time library, the last the module itself.
    for (LONG i = 1; i < e->moduleCount && ok; i++) {
      ModuleTableEntry* u = e->modules[i];
      if (u && u != e && ideMemReadable(u, sizeof *u)) ok = insertModule(node, u, chain);
    }
  }
  if (ok && e->state == ModuleLoaded) {
    // Two outcomes are kept apart: ok turns false when a node could not be inserted and ends the
    // whole fill, while intact is false for a damaged list, which gives a message and lets the
    // fill go on.
    bool intact = forEachSymbol(e, [&](const VeskSymbNode* s) {
      DWORD k = symbolKind(s);
      if (!k) return true;
      std::string label = s->name;
      // A routine is shown as "name()", and bareName cuts the brackets off again when a command or
      // tip needs the symbol. Other symbols whose names begin with "_" get no node.
      if (k & INFO_KIND_ROUTINE)
        label += "()";
      else if (s->name[0] == '_')
        return true;
      if (!insertNode(node, k, path, label.c_str())) ok = false;
      return ok;
    });
    if (!intact) damagedModule(e, "symbol list");
  }
  chain.pop_back();
  sortChildren(node);
  return ok;
}

// Frees the records of an item's subtree (children first) and of the item.
void freeSubtree(HWND tree, HTREEITEM item) {
  for (HTREEITEM c = (HTREEITEM)SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CHILD, (LPARAM)item); c;
       c = (HTREEITEM)SendMessageA(tree, TVM_GETNEXTITEM, TVGN_NEXT, (LPARAM)c))
    freeSubtree(tree, c);
  // The item's lParam is zeroed before the record is freed, so a notification that arrives while
  // the items are being deleted finds no record instead of a freed one. The items themselves stay:
  // the caller deletes them afterwards.
  InfoTreeItem* r = recordOf(tree, item);
  if (r) {
    TVITEMA it;
    std::memset(&it, 0, sizeof it);
    it.mask = TVIF_PARAM | TVIF_HANDLE;
    it.hItem = item;
    it.lParam = 0;
    SendMessageA(tree, TVM_SETITEMA, 0, (LPARAM)&it);
    infoFreeTreeItem(r);
  }
}

// The records are freed before the items are deleted, because the items hold the pointers to them.
// After TVM_DELETEITEM there would be no way left to reach them.
void clearModulesTree() {
  if (!ghwndTreeModules) return;
  for (HTREEITEM c = (HTREEITEM)SendMessageA(ghwndTreeModules, TVM_GETNEXTITEM, TVGN_ROOT, 0); c;
       c = (HTREEITEM)SendMessageA(ghwndTreeModules, TVM_GETNEXTITEM, TVGN_NEXT, (LPARAM)c))
    freeSubtree(ghwndTreeModules, c);
  SendMessageA(ghwndTreeModules, TVM_DELETEITEM, 0, (LPARAM)TVI_ROOT);
}

// Goes down into module nodes only, since symbols have no children. The level itself is sorted
// after the loop: sorting earlier would change the sibling order that the loop is following. The
// root has kind 0, so the caller starts from it rather than from above.
void resortModules(HTREEITEM parent) {
  for (HTREEITEM c = (HTREEITEM)SendMessageA(ghwndTreeModules, TVM_GETNEXTITEM, TVGN_CHILD, (LPARAM)parent); c;
       c = (HTREEITEM)SendMessageA(ghwndTreeModules, TVM_GETNEXTITEM, TVGN_NEXT, (LPARAM)c)) {
    InfoTreeItem* r = recordOf(ghwndTreeModules, c);
    if (r && (r->kind & INFO_KIND_MODULE_MASK)) resortModules(c);
  }
  sortChildren(parent);
}

// ---- the exports list ---------------------------------------------------------------------------
LPCSTR typeText(DWORD k) {
  if (k & INFO_KIND_ROUTINE) return "Proc/Pred";
  if (k & INFO_KIND_TYPE) return "Type";
  if (k & INFO_KIND_CONSTANT) return "Constant";
  return "???";
}

// Refills the list from the export tables of the loaded modules. The caller holds the module lock,
// because symbols and rows are used in place. False means that a row could not be inserted; a
// damaged table only gives a message.
bool fillExports() {
  SendMessageA(ghwndList, LVM_DELETEALLITEMS, 0, 0);
  bool ok = true;
  int index = 0;
  for (int i = 0; i < moduleTableCount() && ok; i++) {
    ModuleTableEntry* e = &moduleTable[i];
    if (e->state != ModuleLoaded) continue;
    LPCSTR path = e->path ? e->path : "";
    LPCSTR module = ideBaseName(path);
    // The module's symbols by name (the first of a name, as a walk of the list finds it).
    std::unordered_map<std::string, const VeskSymbNode*> byName;
    // emplace keeps the entry that is already there, so the first symbol of a name wins, just as
    // in findSymbol. The map saves a walk of the whole symbol list for every export row.
    if (!forEachSymbol(e, [&](const VeskSymbNode* s) {
          byName.emplace(s->name, s);
          return true;
        }))
      damagedModule(e, "symbol list");
    bool intact = forEachRow(e, [&](VeskEntry* row) {
      // Symbols are looked up by the undecorated name: the row "_open@8" finds the symbol "open".
      auto found = byName.find(undecorate(row->name));
      const VeskSymbNode* s = found == byName.end() ? nullptr : found->second;
      std::string name = undecorate(row->name);
      // A row without a symbol gets kind 0 and so fails the exported test as well: the list shows
      // only exports backed by a public symbol.
      DWORD k = s ? symbolKind(s) : 0;
      if (!(k & INFO_KIND_EXPORTED)) return true;
      std::string text = (k & INFO_KIND_ROUTINE) ? name + "()" : name;
      LVITEMA it;
      std::memset(&it, 0, sizeof it);
      it.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
      it.iItem = index;
      it.pszText = (LPSTR)text.c_str();
      it.iImage = infoImageForKind(k);
      // The row's address in the module's table is kept, not a copy. It goes stale when the module
      // is unloaded, which is why infoRemoveModuleNode deletes these rows and why users of
      // rowParam ask ownerOfRow first.
      it.lParam = (LPARAM)row;
      int at = (int)SendMessageA(ghwndList, LVM_INSERTITEMA, 0, (LPARAM)&it);
      // Returning false ends the row walk without marking the table as damaged, and ok ends the
      // loop over the modules.
      if (at < 0) {
        ok = false;
        return false;
      }
      LPCSTR texts[3] = {module, typeText(k), path};
      // Fills columns 1 to 3: module, type and path. The disassembly command reads the path back
      // from column 3, so the order here, the columns in createExportsList and that command belong
      // together.
      for (int c = 0; c < 3; c++) {
        LVITEMA sub;
        std::memset(&sub, 0, sizeof sub);
        sub.iSubItem = c + 1;
        sub.pszText = (LPSTR)texts[c];
        SendMessageA(ghwndList, LVM_SETITEMTEXTA, (WPARAM)at, (LPARAM)&sub);
      }
      index++;
      return true;
    });
    if (!intact) damagedModule(e, "export table");
  }
  return ok;
}

// Reads the text back from the control. A text longer than the buffer is cut, and an item that
// does not exist gives an empty string because the buffer starts out empty.
std::string itemText(int item, int column) {
  char text[MAX_PATH + 64] = "";
  LVITEMA it;
  std::memset(&it, 0, sizeof it);
  it.iSubItem = column;
  it.pszText = text;
  it.cchTextMax = sizeof text;
  SendMessageA(ghwndList, LVM_GETITEMTEXTA, (WPARAM)item, (LPARAM)&it);
  return text;
}

// A snapshot of the list's texts, taken before sorting and indexed by row number. names holds
// column 0 and settles ties; direction is +1 or -1 and is multiplied into the result.
struct SortState {
  std::vector<std::string> texts, names;
  int column;
  int direction;
};

// LVM_SORTITEMSEX passes row numbers here, not lParam values. Column 0 is compared with case, the
// others without.
int CALLBACK compareRows(LPARAM a, LPARAM b, LPARAM param) {
  const SortState* s = (const SortState*)param;
  const std::string& x = s->texts[(size_t)a];
  const std::string& y = s->texts[(size_t)b];
  int d = s->column == 0 ? std::strcmp(x.c_str(), y.c_str()) : lstrcmpiA(x.c_str(), y.c_str());
  d = d < 0 ? -1 : d > 0 ? 1 : 0;
  // The direction applies to the chosen column only; equal texts stay in ascending order of export
  // name. Sorted by module, descending, the rows (A, m), (B, x), (B, a) become (B, a), (B, x), (A,
  // m).
  if (d) return d * s->direction;
  if (s->column == 0) return 0;
  return std::strcmp(s->names[(size_t)a].c_str(), s->names[(size_t)b].c_str());
}

void setHeaderImage(HWND header, int column, int image) {
  int n = (int)SendMessageA(header, HDM_GETITEMCOUNT, 0, 0);
  for (int i = 0; i < n; i++) {
    HDITEMA hi;
    std::memset(&hi, 0, sizeof hi);
    hi.mask = HDI_FORMAT;
    // The format is read first because setting it replaces all its bits. Otherwise the alignment
    // and the owner-draw bit set by infoApplyColours would be lost.
    SendMessageA(header, HDM_GETITEMA, (WPARAM)i, (LPARAM)&hi);
    hi.mask = HDI_FORMAT | HDI_IMAGE;
    if (i == column) {
      hi.fmt |= HDF_IMAGE;
      hi.iImage = image;
    } else {
      hi.fmt &= ~HDF_IMAGE;
      hi.iImage = -1;
    }
    SendMessageA(header, HDM_SETITEMA, (WPARAM)i, (LPARAM)&hi);
  }
}

// ---- the header's painting and hot item -----------------------------------------------------------
void drawHeaderItem(const DRAWITEMSTRUCT* di) {
  HDC dc = di->hDC;
  RECT r = di->rcItem;
  bool hot = (int)di->itemID == gHotHeaderItem;
  bool pressed = (di->itemState & ODS_SELECTED) != 0;
  COLORREF base = GetSysColor(pressed ? COLOR_HIGHLIGHT : COLOR_BTNFACE);
  int height = r.bottom - r.top;
  for (int y = 0; y < height; y++) {
    // From white at the top to the base colour at the bottom.
    int t = height > 1 ? y * 256 / (height - 1) : 256;
    COLORREF c = RGB((255 * (256 - t) + GetRValue(base) * t) / 256, (255 * (256 - t) + GetGValue(base) * t) / 256,
                     (255 * (256 - t) + GetBValue(base) * t) / 256);
    RECT line = {r.left, r.top + y, r.right, r.top + y + 1};
    HBRUSH b = CreateSolidBrush(c);
    FillRect(dc, &line, b);
    DeleteObject(b);
  }
  // The hot item is either filled whole or given three nested one-pixel frames, depending on
  // IdeFlagSolidHotTrack. This comes after the gradient and before image and text, so that it
  // covers the one and not the other.
  if (hot) {
    HBRUSH b = CreateSolidBrush(settingsColour("colorhottrack"));
    if (gIDEFlags & IdeFlagSolidHotTrack) {
      FillRect(dc, &r, b);
    } else {
      for (int i = 0; i < 3; i++) {
        RECT f = {r.left + i, r.top + i, r.right - i, r.bottom - i};
        FrameRect(dc, &f, b);
      }
    }
    DeleteObject(b);
  }
  char text[64] = "";
  HDITEMA hi;
  std::memset(&hi, 0, sizeof hi);
  hi.mask = HDI_TEXT | HDI_IMAGE | HDI_FORMAT;
  hi.pszText = text;
  hi.cchTextMax = sizeof text;
  SendMessageA(di->hwndItem, HDM_GETITEMA, di->itemID, (LPARAM)&hi);
  // Both the format bit and the index are tested: setHeaderImage clears the bit and sets -1 on the
  // columns that are not sorted.
  if ((hi.fmt & HDF_IMAGE) && hi.iImage >= 0 && gHeaderImages)
    ImageList_Draw(gHeaderImages, hi.iImage, dc, r.left + 2, r.top + (height - 16) / 2, ILD_TRANSPARENT);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(hot ? COLOR_HOTLIGHT : COLOR_BTNTEXT));
  if (hot && (gIDEFlags & IdeFlagSolidHotTrack)) SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
  // The left 20 pixels are the image's room: 2 of margin, 16 of image, 2 of gap. They stay
  // reserved without an image, so the text does not jump when the sort mark moves to another
  // column.
  RECT tr = {r.left + 20, r.top, r.right - 2, r.bottom};
  DrawTextA(dc, text, -1, &tr, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
  RECT edge = {r.right - 2, r.top, r.right, r.bottom};
  DrawEdge(dc, &edge, EDGE_SUNKEN, BF_RIGHT);
}

// Does nothing when the item is unchanged, so moving the mouse within one header item causes no
// repainting. The timer is set only for a real item; with -1 there is nothing left to watch.
void setHotHeaderItem(int item) {
  if (item == gHotHeaderItem) return;
  gHotHeaderItem = item;
  HWND header = ghwndList ? (HWND)SendMessageA(ghwndList, LVM_GETHEADER, 0, 0) : NULL;
  if (header) InvalidateRect(header, NULL, FALSE);
  if (item >= 0 && ghwndInfo) SetTimer(ghwndInfo, kHotTimer, kHotTimerMs, NULL);
}

LRESULT CALLBACK headerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_MOUSEMOVE) {
    HDHITTESTINFO hit;
    std::memset(&hit, 0, sizeof hit);
    // The coordinates are signed: with the mouse captured, as while a column is dragged, they can
    // be negative, and an unsigned word would turn -1 into 65535.
    hit.pt.x = (short)LOWORD(lParam);
    hit.pt.y = (short)HIWORD(lParam);
    int item = (int)CallWindowProcA(gHeaderProc, hwnd, HDM_HITTEST, 0, (LPARAM)&hit);
    // HHT_ONHEADER is set over an item's face but not over the divider between two items, so on a
    // divider no item is hot.
    setHotHeaderItem((hit.flags & HHT_ONHEADER) ? item : -1);
  }
  return CallWindowProcA(gHeaderProc, hwnd, message, wParam, lParam);
}

// The header gets no WM_MOUSEMOVE once the mouse is elsewhere, so the position is polled every
// kHotTimerMs. While the cursor is inside the header the timer goes on; once it is outside, the
// timer stops and the highlight is removed.
void onHotTimer() {
  HWND header = ghwndList ? (HWND)SendMessageA(ghwndList, LVM_GETHEADER, 0, 0) : NULL;
  POINT pt;
  RECT r;
  if (header && GetCursorPos(&pt) && GetWindowRect(header, &r) && PtInRect(&r, pt)) return;
  KillTimer(ghwndInfo, kHotTimer);
  setHotHeaderItem(-1);
}

// ---- selections -----------------------------------------------------------------------------------
HTREEITEM selectedItem(HWND tree) {
  return tree ? (HTREEITEM)SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CARET, 0) : NULL;
}

InfoTreeItem* selectedRecord(HWND tree) { return recordOf(tree, selectedItem(tree)); }

// The module node of a modules-tree node (itself, or its parent for a symbol).
InfoTreeItem* moduleRecordOf(HTREEITEM item) {
  InfoTreeItem* r = recordOf(ghwndTreeModules, item);
  if (r && (r->kind & INFO_KIND_SYMBOL_MASK)) {
    HTREEITEM parent = (HTREEITEM)SendMessageA(ghwndTreeModules, TVM_GETNEXTITEM, TVGN_PARENT, (LPARAM)item);
    r = recordOf(ghwndTreeModules, parent);
  }
  // The root node "modules" has kind 0 and gives null, the same as no selection. Callers can thus
  // treat a non-null result as a real module.
  return r && (r->kind & INFO_KIND_MODULE_MASK) ? r : nullptr;
}

int selectedRow() { return ghwndList ? (int)SendMessageA(ghwndList, LVM_GETNEXTITEM, (WPARAM)-1, LVNI_SELECTED) : -1; }

// A negative item gives null, so the -1 of selectedRow can be passed straight in. The pointer may
// belong to a module that is gone: have ownerOfRow confirm it before reading through it.
VeskEntry* rowParam(int item) {
  if (item < 0) return nullptr;
  LVITEMA it;
  std::memset(&it, 0, sizeof it);
  it.mask = LVIF_PARAM;
  it.iItem = item;
  if (!SendMessageA(ghwndList, LVM_GETITEMA, 0, (LPARAM)&it)) return nullptr;
  return (VeskEntry*)it.lParam;
}

// The label up to "(".
std::string bareName(LPCSTR label) {
  std::string s = label ? label : "";
  size_t p = s.find('(');
  return p == std::string::npos ? s : s.substr(0, p);
}

bool isRuntimeName(LPCSTR path) { return path && lstrcmpiA(ideBaseName(path), "ZqRTL.DLL") == 0; }

// The project source whose module DLL path is the module's path; "" when there is none.
std::string sourceOfModule(LPCSTR modulePath) {
  // Goes through the project's items and compares whole DLL paths without regard to case. A module
  // of the same file name in another folder does not match.
  HTREEITEM it = NULL;
  while (InfoTreeItem* r = projectNextItem(&it, nullptr, 0)) {
    char dll[MAX_PATH];
    if (projectModuleDllPath(r->path, dll) && lstrcmpiA(dll, modulePath) == 0) return r->path;
  }
  return std::string();
}

bool fileExists(LPCSTR path) {
  DWORD a = path ? GetFileAttributesA(path) : INVALID_FILE_ATTRIBUTES;
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool folderExists(LPCSTR path) {
  DWORD a = path ? GetFileAttributesA(path) : INVALID_FILE_ATTRIBUTES;
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool busy() { return projectIsBusy() || ideIsInstallerBusy(); }

void enable(HMENU menu, UINT id, bool on) { EnableMenuItem(menu, id, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED)); }

// ---- info tips ------------------------------------------------------------------------------------
void describeExport(VeskEntry* row, LPSTR out, int size) {
  lstrcpynA(out, "???", size);
  ModuleTableEntry* e = ownerOfRow(row);
  if (!e || (e->flags & ModuleRuntime) || !e->path) return;
  std::string name = undecorate(row->name);
  if (!symDescribe(e->path, name.c_str(), out, size, 1)) lstrcpynA(out, "???", size);
}

// ---- extracting the embedded source -----------------------------------------------------------------
void extractEmbedded(LPCSTR modulePath) {
  // The section starts with four bytes of flags. With bit 0 set, a zero-ended file name and a run
  // of zero bytes follow; what remains is the source text. The section belongs to this function,
  // so each way out after a successful read must call BasFree.
  DWORD size = 0;
  BYTE* section = linkReadSourceSection(modulePath, &size);
  if (!section) {
    ManAuxMsgBox(gIdeMainWindow, MB_OK | MB_ICONERROR, "Error reading the embedded file of \"%s\"", modulePath);
    return;
  }
  DWORD at = 0, flags = 0;
  std::string name;
  if (size >= 4) {
    std::memcpy(&flags, section, 4);
    at = 4;
  }
  // An example: flags 1, then "a.zq" and four zero bytes. The name is read from 4 to 7, the zeros
  // are skipped from 8 to 11 and the text begins at 12. Both loops also stop at size, so a section
  // without the ending zero is not read past its end.
  if (flags & 1) {
    while (at < size && section[at]) name += (char)section[at++];
    while (at < size && section[at] == 0) at++;
  }
  // A stored name is a file name, never a path: its folder parts are dropped.
  name = ideBaseName(name.c_str());
  char target[MAX_PATH] = "";
  // The user is asked for a target only when the stored name is missing or not valid. Otherwise
  // the file goes into the project folder; the two parts are joined without a separator, so
  // gProjectDir has to end with one.
  bool ask = name.empty() || !ideIsValidFileName(name.c_str());
  if (!ask) std::snprintf(target, sizeof target, "%s%s", gProjectDir, name.c_str());
  // Repeats until the target is not an existing folder. After a clash ask is set, so the next
  // round opens the dialog; cancelling there ends the extraction with nothing written.
  for (;;) {
    if (ask) {
      if (!ideFileDialog(gIdeMainWindow, target, MAX_PATH, 1, "Extract File", NULL, "", 0x6, gProjectDir, NULL)) {
        BasFree(section);
        return;
      }
    }
    if (folderExists(target)) {
      ManAuxMsgBox(gIdeMainWindow, MB_OK | MB_ICONERROR,
                   "The embedded file name \n\n\"%s\"\n\nconflicts with a folder of the same name. \nYou will have "
                   "to choose another name or another folder for the extracted file.",
                   target);
      ask = true;
      continue;
    }
    break;
  }
  if (fileExists(target) &&
      ManAuxMsgBox(gIdeMainWindow, MB_YESNO | MB_ICONQUESTION,
                   "File\n\n\"%s\"\n\nalready exists. Do you want to overwrite it?", target) != IDYES) {
    BasFree(section);
    return;
  }
  // A tab of that file is closed first (its changes saved when the user wants), so that neither
  // its later save overwrites the extracted text nor the tab shows the old one.
  if (EdiDoc* open = ideFindEditor(target)) {
    if (!ideCloseEditor(open, 1)) {
      BasFree(section);
      return;
    }
  }
  HANDLE f = CreateFileA(target, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
  DWORD written = 0;
  // A short write counts as failure too: the number of bytes written must equal the text's length,
  // size - at. The handle is closed whether or not the write went well.
  bool ok = f != INVALID_HANDLE_VALUE && WriteFile(f, section + at, size - at, &written, NULL) && written == size - at;
  if (f != INVALID_HANDLE_VALUE) CloseHandle(f);
  BasFree(section);
  if (!ok) {
    ManAuxMsgBox(gIdeMainWindow, MB_OK | MB_ICONERROR, "Error creating the file \"%s\"", target);
    return;
  }
  ideOpenFile(target, 1, 0);
}

// ---- the window -------------------------------------------------------------------------------------
// Selects the item under the screen point; its handle.
HTREEITEM selectAt(HWND tree, POINT screen) {
  // TVHT_ONITEM covers an item's icon and label, but not its expand button, the indent or the
  // space to its right. A click there selects nothing and returns NULL, so opening and closing a
  // branch does not open a file.
  TVHITTESTINFO hit;
  std::memset(&hit, 0, sizeof hit);
  hit.pt = screen;
  ScreenToClient(tree, &hit.pt);
  HTREEITEM item = (HTREEITEM)SendMessageA(tree, TVM_HITTEST, 0, (LPARAM)&hit);
  if (item && (hit.flags & TVHT_ONITEM)) SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, (LPARAM)item);
  return item && (hit.flags & TVHT_ONITEM) ? item : NULL;
}

// The chosen command reaches owner as WM_COMMAND and from there infoDispatchCommand.
// infoContextMenu loads a new menu on each call, so it must be destroyed here; its popup goes with
// it.
void trackMenu(HWND owner, int menuId, POINT pt) {
  HMENU bar = infoContextMenu(menuId);
  if (!bar) return;
  TrackPopupMenu(GetSubMenu(bar, 0), TPM_RIGHTBUTTON, pt.x, pt.y, 0, owner, NULL);
  DestroyMenu(bar);
}

// 201 is the menu of a module, 202 that of a query. 143 serves everything else, including no
// selection at all.
int projectMenuOf(const InfoTreeItem* r) {
  if (!r || !(r->kind & (INFO_KIND_MODULE | INFO_KIND_QUERY))) return 143;
  return (r->kind & INFO_KIND_QUERY) ? 202 : 201;
}

void contextMenuFor(HWND view, POINT pt, bool atCursor) {
  // Selecting comes first, because both the choice of the menu and the enabling of its items go by
  // the selection. When the menu is asked for by keyboard, the selection stays as it is.
  if (atCursor && (view == ghwndProjectTree || view == ghwndTreeModules)) selectAt(view, pt);
  if (view == ghwndProjectTree)
    trackMenu(ghwndInfo, projectMenuOf(selectedRecord(ghwndProjectTree)), pt);
  else if (view == ghwndTreeModules && selectedItem(ghwndTreeModules))
    trackMenu(ghwndInfo, 127, pt);
  else if (view == ghwndList && selectedRow() >= 0)
    trackMenu(ghwndInfo, 124, pt);
}

LRESULT onNotify(NMHDR* h) {
  if (!h) return 0;
  // The tab control's tool tips ask for their text here; idFrom is then the index of the tab. The
  // pointer handed back stays valid because infoTabTip returns string literals.
  if (h->code == TTN_GETDISPINFOA && ghwndInfoTab &&
      h->hwndFrom == (HWND)SendMessageA(ghwndInfoTab, TCM_GETTOOLTIPS, 0, 0)) {
    NMTTDISPINFOA* info = (NMTTDISPINFOA*)h;
    info->lpszText = (LPSTR)infoTabTip((int)h->idFrom);
    return 0;
  }
  if (h->hwndFrom == ghwndInfoTab && h->code == TCN_SELCHANGE) {
    infoShowTab(TabCtrl_GetCurSel(ghwndInfoTab));
    return 0;
  }
  if (h->code == TVN_GETINFOTIPA && (h->hwndFrom == ghwndProjectTree || h->hwndFrom == ghwndTreeModules)) {
    NMTVGETINFOTIPA* tip = (NMTVGETINFOTIPA*)h;
    infoTipText(h->hwndFrom, (LPARAM)tip->hItem, tip->pszText, tip->cchTextMax);
    return 0;
  }
  if (h->hwndFrom == ghwndProjectTree) {
    if (h->code == NM_DBLCLK || h->code == NM_RETURN || h->code == NM_CLICK) {
      // projectOpenSelectedItem works on the selection, so a click first selects what lies under
      // the mouse. A click beside the items opens nothing, while Enter and a double click take the
      // selection as it is.
      if (h->code == NM_CLICK) {
        POINT pt;
        GetCursorPos(&pt);
        if (!selectAt(ghwndProjectTree, pt)) return 0;
      }
      projectOpenSelectedItem();
      infoRefreshProjectImages();
      return 0;
    }
    if (h->code == NM_RCLICK) {
      POINT pt;
      GetCursorPos(&pt);
      contextMenuFor(ghwndProjectTree, pt, true);
      // A nonzero result tells the control that the right click is dealt with; otherwise it would
      // go on to send WM_CONTEXTMENU and the menu would open twice.
      return 1;
    }
  }
  if (h->hwndFrom == ghwndTreeModules) {
    POINT pt;
    GetCursorPos(&pt);
    if (h->code == NM_CLICK) {
      selectAt(ghwndTreeModules, pt);
      return 0;
    }
    if (h->code == NM_RCLICK) {
      contextMenuFor(ghwndTreeModules, pt, true);
      return 1;
    }
  }
  if (h->hwndFrom == ghwndList) {
    if (h->code == LVN_COLUMNCLICK) {
      infoSortExports(((NMLISTVIEW*)h)->iSubItem);
      return 0;
    }
    if (h->code == NM_CLICK || h->code == NM_RCLICK) {
      POINT pt;
      GetCursorPos(&pt);
      contextMenuFor(ghwndList, pt, false);
      return 1;  // a right click is handled: no WM_CONTEXTMENU opens the menu a second time
    }
    if (h->code == LVN_GETINFOTIPA) {
      NMLVGETINFOTIPA* tip = (NMLVGETINFOTIPA*)h;
      infoTipText(ghwndList, (LPARAM)tip->iItem, tip->pszText, tip->cchTextMax);
      return 0;
    }
    if (h->code == LVN_DELETEITEM) return 1;  // nothing is kept per row
  }
  return 0;
}

LRESULT CALLBACK infoWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NOTIFY:
      return onNotify((NMHDR*)lParam);
    case WM_COMMAND:
      // Commands that are not the pane's own go on to the main window with their parameters
      // unchanged.
      if (infoDispatchCommand(LOWORD(wParam))) return 0;
      if (gIdeMainWindow) return SendMessageA(gIdeMainWindow, WM_COMMAND, wParam, lParam);
      return 0;
    case WM_CONTEXTMENU: {
      POINT pt = {(short)LOWORD(lParam), (short)HIWORD(lParam)};
      // An lParam of -1 means that the menu was asked for by keyboard. The menu then opens at the
      // mouse position, but nothing is selected there.
      bool atCursor = lParam != (LPARAM)-1;
      if (!atCursor) GetCursorPos(&pt);
      contextMenuFor((HWND)wParam, pt, atCursor);
      return 0;
    }
    case WM_DRAWITEM: {
      const DRAWITEMSTRUCT* di = (const DRAWITEMSTRUCT*)lParam;
      if (di && di->CtlType == ODT_HEADER) {
        drawHeaderItem(di);
        return TRUE;
      }
      if (di && di->CtlType == ODT_TAB) {
        ideDrawTab(di);
        return TRUE;
      }
      break;
    }
    case WM_TIMER:
      if (wParam == kHotTimer) {
        onHotTimer();
        return 0;
      }
      break;
    case WM_NCHITTEST: {
      // Only the right edge sizes the pane.
      LRESULT hit = DefWindowProcA(hwnd, message, wParam, lParam);
      if (hit == HTLEFT || hit == HTTOP || hit == HTBOTTOM || hit == HTTOPLEFT || hit == HTBOTTOMLEFT ||
          hit == HTTOPRIGHT || hit == HTBOTTOMRIGHT)
        return HTBORDER;
      return hit;
    }
    case WM_GETMINMAXINFO:
      ((MINMAXINFO*)lParam)->ptMinTrackSize.x = 22;
      return 0;
    case WM_SIZE:
      // During creation ghwndInfo is not set yet, so the first WM_SIZE is ignored. Later a change
      // of width is stored in gRectInfo, in the parent's coordinates, before everything is laid
      // out again: a WM_SIZE that comes back from that layout with the same width ends here
      // instead of starting another.
      if (hwnd == ghwndInfo && wParam != SIZE_MINIMIZED && GetParent(hwnd)) {
        RECT r;
        if (GetWindowRect(hwnd, &r)) {
          MapWindowPoints(NULL, GetParent(hwnd), (POINT*)&r, 2);
          if (r.right - r.left != gRectInfo.right - gRectInfo.left) {
            gRectInfo = r;
            ManUserResizeAll(0);
          }
        }
      }
      break;
    case WM_DESTROY:
      // WM_DESTROY reaches the pane before its child windows are destroyed, so the modules tree
      // can still be walked to free its records. Afterwards the handles are cleared, as the other
      // functions take a null handle to mean that there is no view.
      if (hwnd == ghwndInfo) {
        KillTimer(hwnd, kHotTimer);
        clearModulesTree();
        ghwndInfo = ghwndInfoTab = ghwndProjectTree = ghwndTreeProject = ghwndTreeModules = ghwndList = NULL;
      }
      return 0;
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

// The tree is created without a size and without WS_VISIBLE; infoShowTab brings the chosen view
// up.
HWND createTree(int id, HIMAGELIST images) {
  HWND tree = CreateWindowExA(WS_EX_CLIENTEDGE, WC_TREEVIEWA, "",
                              WS_CHILD | WS_CLIPSIBLINGS | TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT |
                                  TVS_INFOTIP | TVS_SHOWSELALWAYS,
                              0, 0, 0, 0, ghwndInfo, (HMENU)(UINT_PTR)id, gIdeInstance, NULL);
  if (tree && images) SendMessageA(tree, TVM_SETIMAGELIST, TVSIL_NORMAL, (LPARAM)images);
  return tree;
}

void createExportsList() {
  ghwndList = CreateWindowExA(WS_EX_CLIENTEDGE, WC_LISTVIEWA, "",
                              WS_CHILD | WS_CLIPSIBLINGS | LVS_REPORT | LVS_SHOWSELALWAYS | LVS_SINGLESEL |
                                  LVS_SHAREIMAGELISTS,
                              0, 0, 0, 0, ghwndInfo, (HMENU)(UINT_PTR)kListId, gIdeInstance, NULL);
  if (!ghwndList) return;
  DWORD ex = LVS_EX_LABELTIP | LVS_EX_UNDERLINEHOT | LVS_EX_INFOTIP | LVS_EX_TWOCLICKACTIVATE | LVS_EX_FULLROWSELECT |
             LVS_EX_HEADERDRAGDROP;
  SendMessageA(ghwndList, LVM_SETEXTENDEDLISTVIEWSTYLE, ex, ex);
  if (gModuleImages) SendMessageA(ghwndList, LVM_SETIMAGELIST, LVSIL_SMALL, (LPARAM)gModuleImages);
  static const char* const kColumns[] = {"Export", "Module", "Type", "Path"};
  static const char* const kWidths[] = {"LCW0", "LCW1", "LCW2", "LCW3"};
  static const char* const kOrder[] = {"LCP0", "LCP1", "LCP2", "LCP3"};
  static const int kDefaultWidths[] = {120, 100, 80, 160};
  int order[4];
  for (int i = 0; i < 4; i++) {
    LVCOLUMNA c;
    std::memset(&c, 0, sizeof c);
    c.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM | LVCF_FMT;
    c.fmt = LVCFMT_LEFT;
    c.pszText = (LPSTR)kColumns[i];
    // A width that is missing, zero or negative in the settings gives way to the default.
    int* w = settingsInt("IDE", kWidths[i]);
    c.cx = w && *w > 0 ? *w : kDefaultWidths[i];
    c.iSubItem = i;
    SendMessageA(ghwndList, LVM_INSERTCOLUMNA, (WPARAM)i, (LPARAM)&c);
    int* o = settingsInt("IDE", kOrder[i]);
    order[i] = o ? *o : i;
  }
  // The stored order is used only when it is a permutation of the four columns.
  bool seen[4] = {false, false, false, false}, valid = true;
  for (int i = 0; i < 4 && valid; i++) {
    // The range is tested before seen is indexed. The order 1, 0, 2, 2 is refused because 2 comes
    // twice, and the columns then keep their natural order.
    if (order[i] < 0 || order[i] > 3 || seen[order[i]]) valid = false;
    if (valid) seen[order[i]] = true;
  }
  if (valid) SendMessageA(ghwndList, LVM_SETCOLUMNORDERARRAY, 4, (LPARAM)order);
  HWND header = (HWND)SendMessageA(ghwndList, LVM_GETHEADER, 0, 0);
  if (header) {
    if (gHeaderImages) SendMessageA(header, HDM_SETIMAGELIST, 0, (LPARAM)gHeaderImages);
    // From here on headerProc sees the header's messages first. The old procedure has to be kept,
    // as headerProc calls it for all the header's own behaviour.
    gHeaderProc = (WNDPROC)SetWindowLongPtrA(header, GWLP_WNDPROC, (LONG_PTR)&headerProc);
  }
  // Must follow the insertion of the columns: besides the colours it sets the owner-draw bit on
  // each header item, and before that there are none.
  infoApplyColours();
}

}  // namespace

// ---- records ------------------------------------------------------------------------------------
InfoTreeItem* infoNewTreeItem(DWORD kind, LPCSTR path) {
  // Record and path share one block, with the path right behind the structure. The path must
  // therefore not be freed or replaced on its own. calloc leaves the other fields null and
  // provides the path's ending zero; a NULL path becomes an empty one.
  size_t n = path ? std::strlen(path) : 0;
  InfoTreeItem* item = (InfoTreeItem*)std::calloc(1, sizeof(InfoTreeItem) + n + 1);
  if (!item) return nullptr;
  item->kind = kind;
  item->path = (LPSTR)(item + 1);
  if (n) std::memcpy(item->path, path, n);
  return item;
}

// path is not freed separately because it lies inside the record's own block. The tree item is not
// touched: if one still refers to the record, clear its lParam first, as freeSubtree does.
void infoFreeTreeItem(InfoTreeItem* item) {
  if (!item) return;
  std::free(item->label);
  std::free(item->buildName);
  std::free(item->preBuild);
  std::free(item->postBuild);
  std::free(item);
}

void infoSetTreeItemText(LPSTR* field, LPCSTR text) {
  // The copy is made before the old text is freed, so text may be the field's present string or a
  // part of it.
  LPSTR copy = copyText(text);
  if (!copy) return;  // the old text stays
  std::free(*field);
  *field = copy;
}

// ---- the pane -----------------------------------------------------------------------------------
LPCSTR infoTabTip(int index) {
  switch (index) {
    case 0: return "View workspace, projects and individual files.";
    case 1: return "View loaded modules.";
    case 2: return "View exported symbols.";
  }
  return "???";
}

// Returns 0 when the project or module images, the window class or the pane window are missing.
// Tabs, trees and list may fail without changing the result of 1, so other code tests their
// handles before use.
int infoCreatePane(HWND mainWindow) {
  static const int kModuleIds[kModuleImages] = {700, 701, 702, 703, 704, 705, 706, 707, 708, 709,
                                                710, 711, 712, 713, 714, 715, 716, 717, 718};
  static const int kProjectIds[] = {186, 219, 188};
  static const int kTabIds[] = {189, 187, 190};
  static const int kHeaderIds[] = {180, 181};
  if (!gProjectImages) gProjectImages = loadImages(19, 19, kProjectIds, 3);
  if (!gModuleImages) gModuleImages = loadImages(16, 16, kModuleIds, kModuleImages);
  if (!gTabImages) gTabImages = loadImages(24, 16, kTabIds, 3);
  if (!gHeaderImages) gHeaderImages = loadImages(16, 16, kHeaderIds, 2);
  // The module list must be complete, as infoImageForKind uses indexes up to 18. A gap would shift
  // the later images and show the wrong ones.
  if (!gProjectImages || ImageList_GetImageCount(gProjectImages) <= 1 || !gModuleImages ||
      ImageList_GetImageCount(gModuleImages) <= 18)
    return 0;
  WNDCLASSA wc;
  std::memset(&wc, 0, sizeof wc);
  wc.lpfnWndProc = infoWndProc;
  wc.hInstance = gIdeInstance;
  wc.hCursor = LoadCursorA(NULL, IDC_ARROW);
  wc.hbrBackground = (HBRUSH)(COLOR_BTNFACE + 1);
  wc.lpszClassName = kInfoClass;
  WNDCLASSEXA existing;
  std::memset(&existing, 0, sizeof existing);
  existing.cbSize = sizeof existing;
  // The class outlives the window, so it may be registered already when the pane is created again;
  // registering it a second time would fail.
  if (!GetClassInfoExA(gIdeInstance, kInfoClass, &existing) && !RegisterClassA(&wc)) return 0;
  RECT& r = gRectInfo;
  ghwndInfo = CreateWindowExA(0, kInfoClass, "", WS_CHILD | WS_VISIBLE | WS_THICKFRAME | WS_CLIPCHILDREN, r.left,
                              r.top, r.right - r.left, r.bottom - r.top, mainWindow, NULL, gIdeInstance, NULL);
  if (!ghwndInfo) return 0;
  // The tabs lie along the bottom: the views fill the pane above them.
  ghwndInfoTab = CreateWindowExA(0, WC_TABCONTROLA, "",
                                 WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | TCS_BOTTOM | TCS_TOOLTIPS | TCS_FIXEDWIDTH,
                                 0, 0, 0, 0, ghwndInfo, (HMENU)(UINT_PTR)kTabId, gIdeInstance, NULL);
  if (ghwndInfoTab) {
    SendMessageA(ghwndInfoTab, WM_SETFONT, (WPARAM)GetStockObject(ANSI_VAR_FONT), 0);
    SendMessageA(ghwndInfoTab, TCM_SETITEMSIZE, 0, MAKELPARAM(72, 20));
    SendMessageA(ghwndInfoTab, TCM_SETPADDING, 0, MAKELPARAM(6, 2));
    if (gTabImages) SendMessageA(ghwndInfoTab, TCM_SETIMAGELIST, 0, (LPARAM)gTabImages);
    static const char* const kTexts[] = {"Files", "Modules", "Exports"};
    for (int i = 0; i < 3; i++) {
      TCITEMA item;
      std::memset(&item, 0, sizeof item);
      item.mask = TCIF_TEXT | TCIF_IMAGE;
      item.pszText = (LPSTR)kTexts[i];
      item.iImage = i;
      SendMessageA(ghwndInfoTab, TCM_INSERTITEMA, (WPARAM)i, (LPARAM)&item);
    }
    // 72 pixels a tab, or what the widest text needs beside its image where the font is wider
    // (the text inset 5, the image 5 before it).
    int width = 72;
    if (HDC dc = GetDC(ghwndInfoTab)) {
      HGDIOBJ old = SelectObject(dc, GetStockObject(ANSI_VAR_FONT));
      int cx = 0, cy = 0;
      if (!gTabImages || !ImageList_GetIconSize(gTabImages, &cx, &cy)) cx = 0;
      for (const char* t : kTexts) {
        SIZE extent;
        // With a 24-pixel image and a text 50 wide, a tab needs 5 + 24 + 5 + 50 + 5 = 89 pixels
        // and all tabs grow to 89. A text 30 wide needs 69, so the 72 stay.
        if (GetTextExtentPoint32A(dc, t, lstrlenA(t), &extent)) width = std::max(width, 5 + cx + 5 + (int)extent.cx + 5);
      }
      SelectObject(dc, old);
      ReleaseDC(ghwndInfoTab, dc);
    }
    if (width != 72) SendMessageA(ghwndInfoTab, TCM_SETITEMSIZE, 0, MAKELPARAM(width, 20));
    tabEnhance(ghwndInfoTab, (gIDEFlags & IdeFlagStandardTabs) ? 0 : 1);
  }
  ghwndTreeModules = createTree(kModulesTreeId, gModuleImages);
  if (ghwndTreeModules) {
    HWND tips = (HWND)SendMessageA(ghwndTreeModules, TVM_GETTOOLTIPS, 0, 0);
    // Setting a maximum width also lets a tip run over several lines. Here long tips wrap at 600
    // pixels; the -1 for the project tree sets no limit, so a path stays on one line.
    if (tips) SendMessageA(tips, TTM_SETMAXTIPWIDTH, 0, 600);
  }
  // Without a tree view class the project lives on without its view.
  ghwndProjectTree = createTree(kProjectTreeId, gProjectImages);
  ghwndTreeProject = ghwndProjectTree;
  if (ghwndProjectTree) {
    HWND tips = (HWND)SendMessageA(ghwndProjectTree, TVM_GETTOOLTIPS, 0, 0);
    if (tips) SendMessageA(tips, TTM_SETMAXTIPWIDTH, 0, -1);
    ShowWindow(ghwndProjectTree, SW_SHOW);
    SetWindowPos(ghwndProjectTree, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  }
  createExportsList();
  return 1;  // files dropped on the pane go to the main window (ideDropFiles)
}

void infoShowTab(int tab) {
  // A tab number outside 0 to 2, which a stored setting may hold, falls back to the first tab.
  if (tab < 0 || tab > 2) tab = 0;
  // Setting the selection by message sends no TCN_SELCHANGE, so this does not come back through
  // onNotify.
  if (ghwndInfoTab && TabCtrl_GetCurSel(ghwndInfoTab) != tab) TabCtrl_SetCurSel(ghwndInfoTab, tab);
  // The order must be that of the tabs in infoCreatePane: files, modules, exports.
  HWND views[3] = {ghwndProjectTree, ghwndTreeModules, ghwndList};
  for (int i = 0; i < 3; i++)
    if (views[i]) ShowWindow(views[i], i == tab ? SW_SHOW : SW_HIDE);
  // The tab control spans the pane: the view shown lies above it, so that clicks reach the view.
  if (views[tab]) SetWindowPos(views[tab], HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  if (int* top = settingsInt("IDE", "top")) *top = tab;
  if (tab == 0) infoRefreshProjectImages();
}

// Both arrays must hold four entries. Without the list they are left untouched and 0 is returned;
// if the order cannot be read, the natural order 0 to 3 is given.
int infoGetListColumns(int order[4], int widths[4]) {
  if (!ghwndList) return 0;
  if (!SendMessageA(ghwndList, LVM_GETCOLUMNORDERARRAY, 4, (LPARAM)order))
    for (int i = 0; i < 4; i++) order[i] = i;
  for (int i = 0; i < 4; i++) widths[i] = (int)SendMessageA(ghwndList, LVM_GETCOLUMNWIDTH, (WPARAM)i, 0);
  return 1;
}

void infoApplyColours(void) {
  int* list = settingsInt("Customize", "colorlistview");
  int* tree = settingsInt("Customize", "colortreeview");
  if (ghwndList && list) {
    SendMessageA(ghwndList, LVM_SETBKCOLOR, 0, (LPARAM)(COLORREF)*list);
    // The text background is set along with the list's background, or the cells would keep a box
    // of the old colour behind their text.
    SendMessageA(ghwndList, LVM_SETTEXTBKCOLOR, 0, (LPARAM)(COLORREF)*list);
  }
  if (ghwndList) {
    HWND header = (HWND)SendMessageA(ghwndList, LVM_GETHEADER, 0, 0);
    int n = header ? (int)SendMessageA(header, HDM_GETITEMCOUNT, 0, 0) : 0;
    for (int i = 0; i < n; i++) {
      HDITEMA hi;
      std::memset(&hi, 0, sizeof hi);
      hi.mask = HDI_FORMAT;
      SendMessageA(header, HDM_GETITEMA, (WPARAM)i, (LPARAM)&hi);
      // The flag decides who paints the header. With owner draw on, the header sends WM_DRAWITEM,
      // which reaches the pane and drawHeaderItem; the other format bits are kept in both cases.
      if (gIDEFlags & IdeFlagStandardHeaders)
        hi.fmt = (hi.fmt & ~HDF_OWNERDRAW) | HDF_STRING;
      else
        hi.fmt |= HDF_OWNERDRAW;
      SendMessageA(header, HDM_SETITEMA, (WPARAM)i, (LPARAM)&hi);
    }
  }
  for (HWND t : {ghwndProjectTree, ghwndTreeModules})
    if (t && tree) SendMessageA(t, TVM_SETBKCOLOR, 0, (LPARAM)(COLORREF)*tree);
  for (HWND w : {ghwndList, ghwndProjectTree, ghwndTreeModules})
    if (w) InvalidateRect(w, NULL, TRUE);
}

// ---- the modules tree and the exports list ------------------------------------------------------
HIMAGELIST infoModulesImageList(void) { return ghwndInfo ? gModuleImages : NULL; }

// Modules have pairs of images, the second with embedded source: a loaded module gives 2, with its
// source 3; a stale one gives 8. Symbols have pairs too, the exported one first: an exported type
// is 12, a local one 13. The root's kind 0 gives the blank image.
int infoImageForKind(DWORD kind) {
  if (!gModuleImages) return -1;
  int embedded = (kind & INFO_KIND_EMBEDDED) ? 1 : 0;
  if (kind & INFO_KIND_MODULE_MASK) {
    int state = (kind & INFO_KIND_RUNTIME)    ? 0
                : (kind & INFO_KIND_LOADED)   ? 1
                : (kind & INFO_KIND_EXTERNAL) ? 2
                : (kind & INFO_KIND_UNUSABLE) ? 3
                                              : 4;
    return 2 * state + embedded;
  }
  int local = (kind & INFO_KIND_EXPORTED) ? 0 : 1;
  if (kind & INFO_KIND_ROUTINE) return 10 + local;
  if (kind & INFO_KIND_TYPE) return 12 + local;
  if (kind & INFO_KIND_CONSTANT) return 14 + local;
  if (kind & INFO_KIND_NAMEDCONST) return 16 + local;
  return kBlankImage;
}

void infoRefreshModulesIde(void) {
  if (!ghwndTreeModules && !ghwndList) return;
  if (!onUiThread()) {
    // The refresh runs on the UI thread.  A thread that holds the module lock must not wait
    // for it (the UI thread may be waiting for the lock): it asks without waiting.
    if (moduleTableLockDepth() > 0)
      PostMessageA(gIdeMainWindow, WM_IDE_REFRESHMODULES, 0, 0);
    else
      SendMessageA(gIdeMainWindow, WM_IDE_REFRESHMODULES, 0, 0);
    return;
  }
  // Tested after the change of thread, so that the flag is read and written by the UI thread and
  // needs no lock of its own.
  if (gRefreshing) return;
  gRefreshing = true;
  // Held until both views are filled: symbols, export rows and what tRun has learnt are valid only
  // as long as no module can be unmapped.
  moduleTableLock();
  tRun.forget();
  if (ghwndList) {
    SendMessageA(ghwndList, WM_SETREDRAW, FALSE, 0);
    if (!fillExports()) MessageBoxA(NULL, "ListView: Items not added", NULL, MB_OK);
    SendMessageA(ghwndList, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(ghwndList, NULL, TRUE);
  }
  if (ghwndTreeModules) {
    SendMessageA(ghwndTreeModules, WM_SETREDRAW, FALSE, 0);
    clearModulesTree();
    HTREEITEM root = insertNode(TVI_ROOT, 0, "Modules", "modules");
    bool ok = root != NULL;
    std::vector<const ModuleTableEntry*> chain;
    // Every entry of the module table gets a node at the top level, whatever its state, besides
    // the nodes it gets under the modules that use it. The chain is empty again after each call.
    for (int i = 0; i < moduleTableCount() && ok; i++) ok = insertModule(root, &moduleTable[i], chain);
    if (!ok) MessageBoxA(NULL, "TreeView: Items not added", NULL, MB_OK);
    if (root) SendMessageA(ghwndTreeModules, TVM_EXPAND, TVE_EXPAND, (LPARAM)root);
    SendMessageA(ghwndTreeModules, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(ghwndTreeModules, NULL, TRUE);
  }
  // What was learnt about readable memory must not outlive the lock, since modules may be unmapped
  // as soon as it is released.
  tRun.forget();
  moduleTableUnlock();
  gRefreshing = false;
}

int infoRemoveModuleNode(ModuleTableEntry* entry) {
  if (!ghwndTreeModules || !entry || !entry->path) return 0;
  LPCSTR name = ideBaseName(entry->path);
  // The export rows of the module go with it (their parameters are its rows).
  if (ghwndList && entry->entries)
    for (int i = (int)SendMessageA(ghwndList, LVM_GETITEMCOUNT, 0, 0) - 1; i >= 0; i--) {
      // The rows are visited from the last to the first, because deleting one moves those after it
      // down by one and a forward walk would skip a row.
      VeskEntry* row = rowParam(i);
      // A row belongs to the module when its address lies within the module's export table, so
      // entries and entryCount must still describe that table when this is called.
      if (row >= entry->entries && row < entry->entries + entry->entryCount)
        SendMessageA(ghwndList, LVM_DELETEITEM, (WPARAM)i, 0);
    }
  HTREEITEM root = (HTREEITEM)SendMessageA(ghwndTreeModules, TVM_GETNEXTITEM, TVGN_ROOT, 0);
  for (HTREEITEM c = (HTREEITEM)SendMessageA(ghwndTreeModules, TVM_GETNEXTITEM, TVGN_CHILD, (LPARAM)root); c;
       c = (HTREEITEM)SendMessageA(ghwndTreeModules, TVM_GETNEXTITEM, TVGN_NEXT, (LPARAM)c)) {
    InfoTreeItem* r = recordOf(ghwndTreeModules, c);
    // Only nodes at the top level are compared, by their exact label. The same module listed under
    // others that use it stays there until the next refresh.
    if (r && (r->kind & INFO_KIND_MODULE_MASK) && r->label && std::strcmp(r->label, name) == 0) {
      freeSubtree(ghwndTreeModules, c);
      SendMessageA(ghwndTreeModules, TVM_DELETEITEM, 0, (LPARAM)c);
      return 1;
    }
  }
  return 0;
}

// Frees the records of both trees, so no InfoTreeItem pointer taken from either may be used
// afterwards.
void infoClearTrees(void) {
  clearModulesTree();
  if (ghwndProjectTree) {
    for (HTREEITEM c = (HTREEITEM)SendMessageA(ghwndProjectTree, TVM_GETNEXTITEM, TVGN_ROOT, 0); c;
         c = (HTREEITEM)SendMessageA(ghwndProjectTree, TVM_GETNEXTITEM, TVGN_NEXT, (LPARAM)c))
      freeSubtree(ghwndProjectTree, c);
    SendMessageA(ghwndProjectTree, TVM_DELETEITEM, 0, (LPARAM)TVI_ROOT);
  }
}

void infoResortModules(void) {
  if (!ghwndTreeModules) return;
  HTREEITEM root = (HTREEITEM)SendMessageA(ghwndTreeModules, TVM_GETNEXTITEM, TVGN_ROOT, 0);
  if (root) resortModules(root);
}

void infoSortExports(int column) {
  if (!ghwndList || column < 0 || column > 3) return;
  HCURSOR old = SetCursor(LoadCursorA(NULL, IDC_WAIT));
  SortState s;
  s.column = column;
  s.direction = gSortDirection;
  int n = (int)SendMessageA(ghwndList, LVM_GETITEMCOUNT, 0, 0);
  s.texts.reserve(n);
  s.names.reserve(n);
  // All texts are copied out before the sort, because the list's contents must not be relied on
  // while it is being sorted. Column 0 is read in any case, as it settles ties.
  for (int i = 0; i < n; i++) {
    s.names.push_back(itemText(i, 0));
    s.texts.push_back(column == 0 ? s.names.back() : itemText(i, column));
  }
  SendMessageA(ghwndList, LVM_SORTITEMSEX, (WPARAM)&s, (LPARAM)&compareRows);
  HWND header = (HWND)SendMessageA(ghwndList, LVM_GETHEADER, 0, 0);
  if (header) setHeaderImage(header, column, gSortDirection > 0 ? 0 : 1);
  // The direction turns over after each sort, whichever column it was: the first click sorts
  // upwards and the next one downwards, also on a different column.
  gSortDirection = -gSortDirection;
  SetCursor(old);
}

int infoTipText(HWND view, LPARAM item, LPSTR out, int size) {
  if (!out || size <= 0) return 0;
  lstrcpynA(out, "???", size);
  if (view == ghwndList) {
    VeskEntry* row = rowParam((int)item);
    if (row) describeExport(row, out, size);
    return 1;
  }
  InfoTreeItem* r = recordOf(view, (HTREEITEM)item);
  if (!r) return 1;
  if (view == ghwndProjectTree) {
    lstrcpynA(out, r->path, size);
  } else if (view == ghwndTreeModules) {
    if (r->kind & INFO_KIND_MODULE_MASK) {
      lstrcpynA(out, r->label ? r->label : "???", size);
    } else if (r->kind & INFO_KIND_SYMBOL_MASK) {
      InfoTreeItem* m = moduleRecordOf((HTREEITEM)item);
      std::string name = bareName(r->label);
      if (!m || !symDescribe(m->path, name.c_str(), out, size, 0)) lstrcpynA(out, "???", size);
    }
  }
  return 1;
}

// Loads a new copy of the menu and enables its items by the present selection, so it must be
// called after the selection is made. The caller owns the result and destroys it. If there is no
// popup in it, the menu comes back as it was loaded.
HMENU infoContextMenu(int menuId) {
  HMENU bar = LoadMenuA(gIdeInstance, MAKEINTRESOURCEA(menuId));
  HMENU m = bar ? GetSubMenu(bar, 0) : NULL;
  if (!m) return bar;
  bool isBusy = busy();
  if (menuId == 201 || menuId == 202 || menuId == 143) {
    InfoTreeItem* r = selectedRecord(ghwndProjectTree);
    if (menuId == 201 && r) {
      char dll[MAX_PATH] = "";
      bool haveDll = projectModuleDllPath(r->path, dll) != 0;
      bool loaded = haveDll && moduleFindByFileName(dll) != nullptr;
      bool source = projectIsModuleFileName(r->path) != 0;
      enable(m, 40303, !isBusy);
      // Loading is offered only for a DLL that exists on disk and is not loaded yet; unloading, on
      // the next line, only for a loaded one.
      enable(m, 40312, haveDll && !loaded && fileExists(dll));
      enable(m, 40308, loaded);
      for (UINT id : {40304u, 40306u, 40444u, 40316u, 40437u, 40307u}) enable(m, id, !isBusy && source);
    } else if (menuId == 202) {
      for (UINT id : {40306u, 40444u, 40441u, 40307u}) enable(m, id, !isBusy);
    } else if (menuId == 143) {
      for (UINT id : {40302u, 40309u, 40313u, 40314u, 40315u}) enable(m, id, !isBusy && projectIsOpen());
    }
    enable(m, 40305, true);
    enable(m, 40317, true);
  } else if (menuId == 127) {
    HTREEITEM item = selectedItem(ghwndTreeModules);
    InfoTreeItem* r = recordOf(ghwndTreeModules, item);
    InfoTreeItem* module = moduleRecordOf(item);
    bool symbol = r && (r->kind & INFO_KIND_SYMBOL_MASK);
    bool routine = r && (r->kind & INFO_KIND_ROUTINE);
    bool runtime = module && isRuntimeName(module->path);
    enable(m, 40300, module && !runtime && symbol);
    enable(m, 40301, module && !runtime && routine);
    enable(m, 40455, runtime && routine);
    // The build commands need the source, so the module must belong to a project item whose file
    // exists. A selected symbol does not count, although its module is known.
    bool source = module && !runtime && !symbol && fileExists(sourceOfModule(module->path).c_str());
    for (UINT id : {40319u, 40320u, 40436u, 40310u, 40318u}) enable(m, id, source && !isBusy);
    enable(m, 40311, r && !symbol && (r->kind & INFO_KIND_MODULE_MASK) && (r->kind & INFO_KIND_EMBEDDED));
    bool alphabetical = (gIDEFlags & IdeFlagSortModules) != 0;
    CheckMenuItem(m, 40453, MF_BYCOMMAND | (alphabetical ? MF_CHECKED : MF_UNCHECKED));
    CheckMenuItem(m, 40454, MF_BYCOMMAND | (alphabetical ? MF_UNCHECKED : MF_CHECKED));
  } else if (menuId == 124) {
    VeskEntry* row = rowParam(selectedRow());
    ModuleTableEntry* e = ownerOfRow(row);
    // A row whose module is gone counts as runtime here, which greys both commands. The row's
    // flags are read only when runtime is false, that is after an owner was found.
    bool runtime = !e || (e->flags & ModuleRuntime);
    enable(m, 40040, !runtime);
    enable(m, 40041, !runtime && row && !(row->flags & VeskEntryData));
  }
  return bar;
}

int infoGoToDefinition(LPCSTR symbol, LPCSTR modulePath) {
  if (!symbol || !modulePath) return 0;
  ModuleTableEntry* e = moduleFindByFileName(modulePath);
  if (!e || !e->path) return 0;
  std::string source = sourceOfModule(e->path);
  if (source.empty()) return 0;
  EdiDoc* doc = ideFindEditor(source.c_str());
  if (!doc) doc = ideOpenFile(source.c_str(), 1, 0);
  if (!doc) return 0;
  int line = 0, column = 0;
  // The symbol lies in the module's memory, so its position is copied out under the lock. The lock
  // is released before the editor is called.
  moduleTableLock();
  const VeskSymbNode* s = findSymbol(e, symbol);
  if (s && (s->flags & VeskSymbHasPosition)) {
    line = (int)s->line;
    column = (int)s->column;
  }
  moduleTableUnlock();
  ideActivateEditor(doc);
  EdiSetLineCol(doc, line, column);
  EdiFlashCurrentLine(doc, 3);
  return 1;
}

ModuleTableEntry* moduleFindByFileName(LPCSTR path) {
  // Compares file names only, ignoring case and folders: "C:\a\tool.dll" also finds a module
  // loaded as "D:\b\TOOL.DLL". Use moduleFindByPath where the folder matters.
  if (!path) return nullptr;
  LPCSTR name = ideBaseName(path);
  ModuleTableEntry* found = nullptr;
  moduleTableLock();
  for (int i = 0; i < moduleTableCount() && !found; i++)
    if (moduleTable[i].path && lstrcmpiA(ideBaseName(moduleTable[i].path), name) == 0) found = &moduleTable[i];
  moduleTableUnlock();
  return found;
}

int ideOpenContainingFolder(LPCSTR path) {
  if (!path || !*path) return 0;
  char drive[MAX_PATH] = "", folder[MAX_PATH] = "";
  std::string p = path;
  size_t cut = p.find_last_of("\\/");
  // The separator is kept, so "C:\proj\a.zq" gives "C:\proj\", split into "C:" and "\proj\" and
  // joined again below. A path without a separator stands for the current folder, ".".
  std::string dir = cut == std::string::npos ? std::string(".") : p.substr(0, cut + 1);
  if (dir.size() >= 2 && dir[1] == ':') {
    std::snprintf(drive, sizeof drive, "%s", dir.substr(0, 2).c_str());
    std::snprintf(folder, sizeof folder, "%s", dir.substr(2).c_str());
  } else {
    std::snprintf(folder, sizeof folder, "%s", dir.c_str());
  }
  std::string target = std::string(drive) + folder;
  HANDLE activity = IDEMsgBarberPoleStart("Opening folder...");
  HINSTANCE r = ShellExecuteA(gIdeMainWindow, "open", target.c_str(), NULL, NULL, SW_SHOWNORMAL);
  IDEMsgBarberPoleStop(activity, NULL);
  // ShellExecute reports success by a value above 32; smaller values are error codes.
  return (INT_PTR)r > 32 ? 1 : 0;
}

// ---- commands -------------------------------------------------------------------------------------
namespace {

// The export rows of a module whose undecorated name is the symbol's name.
VeskEntry* exportOfSymbol(ModuleTableEntry* e, const std::string& name) {
  // Gives the first row that matches, comparing undecorated names with case. The row lies in the
  // module's memory, and the caller takes the lock before the call.
  VeskEntry* found = nullptr;
  forEachRow(e, [&](VeskEntry* row) {
    if (undecorate(row->name) == name) found = row;
    return found == nullptr;
  });
  return found;
}

// Unlike moduleFindByFileName this heeds case and takes no lock itself, so the caller must hold
// it.
ModuleTableEntry* moduleByExactFileName(LPCSTR path) {
  if (!path) return nullptr;
  LPCSTR name = ideBaseName(path);
  for (int i = 0; i < moduleTableCount(); i++)
    if (moduleTable[i].path && std::strcmp(ideBaseName(moduleTable[i].path), name) == 0) return &moduleTable[i];
  return nullptr;
}

void unloadModule(LPCSTR path) {
  ModuleTableEntry* e = moduleFindByFileName(path);
  // The first entry of the module table is refused here and stays loaded.
  if (!e || e == &moduleTable[0]) return;
  moduleUnload(e);
  // The views must be rebuilt after the unloading, as their nodes and rows still describe the
  // module.
  infoRefreshModulesIde();
}

// what is 0 to compile the one file, 1 or 2 to start a build with that module, the 2 passing 1 as
// the build's second argument. An empty source, which sourceOfModule gives for a module outside
// the project, does nothing.
void buildSource(LPCSTR source, int what) {
  if (!source || !*source) return;
  if (what == 0)
    buildCompileFile(source, 0);
  else
    buildStartModuleBuild(source, what == 2 ? 1 : 0);
}

}  // namespace

// Returns 1 when the id is one of the pane's commands, even if the selection allowed nothing to be
// done, and 0 otherwise, upon which infoWndProc passes it to the main window. The selection is
// checked again in each case and not taken from the menu's state.
int infoDispatchCommand(int id) {
  switch (id) {
    case 40040:
    case 40041: {
      VeskEntry* row = rowParam(selectedRow());
      ModuleTableEntry* e = ownerOfRow(row);
      if (!e) return 1;
      if (id == 40040) {
        infoGoToDefinition(undecorate(row->name).c_str(), e->path);
      } else {
        std::string path = itemText(selectedRow(), 3);
        ModuleTableEntry* m = moduleFindByPath(path.c_str());
        if (m) disasmOpenExport(m, row);
      }
      return 1;
    }
    case 40300:
    case 40301:
    case 40455: {
      HTREEITEM item = selectedItem(ghwndTreeModules);
      InfoTreeItem* r = recordOf(ghwndTreeModules, item);
      InfoTreeItem* module = moduleRecordOf(item);
      if (!r || !module) return 1;
      std::string name = bareName(r->label);
      if (id == 40300) {
        infoGoToDefinition(name.c_str(), module->path);
      } else if (id == 40301) {
        // The lock covers finding the module and walking its export table, which reads the
        // module's memory.
        moduleTableLock();
        ModuleTableEntry* e = moduleByExactFileName(module->path);
        VeskEntry* row = e ? exportOfSymbol(e, name) : nullptr;
        moduleTableUnlock();
        if (e && row) disasmOpenExport(e, row);
      } else {
        std::string target = std::string(IDE_URL_RTL) + "#" + name;
        HINSTANCE h = ShellExecuteA(gIdeMainWindow, "open", target.c_str(), NULL, NULL, SW_SHOWNORMAL);
        if ((INT_PTR)h <= 32) ManAuxMsgBox(gIdeMainWindow, MB_OK | MB_ICONERROR, "Failed to open\n    %s\n", target.c_str());
      }
      return 1;
    }
    case 40302:
      projectAddFilesDialog(INFO_KIND_MODULE);
      return 1;
    case 40303: {
      InfoTreeItem* r = selectedRecord(ghwndProjectTree);
      // The busy test is repeated here because the state can have changed since the menu was
      // enabled.
      if (!r || !(r->kind & (INFO_KIND_MODULE | INFO_KIND_QUERY)) || busy()) return 1;
      projectRemoveItem(r);
      if (EdiDoc* d = ideGetActiveEditor()) ideActivateEditor(d);
      ideUpdateProjectFileCommands(projectGetActiveFile(nullptr, 0, nullptr));
      return 1;
    }
    case 40304:
    case 40305:
    case 40306:
    case 40444:
    case 40308:
    case 40312:
    case 40316:
    case 40437:
    case 40317: {
      InfoTreeItem* r = selectedRecord(ghwndProjectTree);
      if (!r) return 1;
      bool file = (r->kind & (INFO_KIND_MODULE | INFO_KIND_QUERY)) != 0;
      // Properties and the containing folder work for any project item; the commands after them
      // need a module or a query, which the test of file sees to.
      if (id == 40305) {
        ideShowProperties(r->path);
      } else if (id == 40317) {
        ideOpenContainingFolder(r->path);
      } else if (!file) {
        return 1;
      } else if (id == 40304) {
        projectSetActiveFile(r->path);
      } else if (id == 40306 || id == 40444) {
        buildCompileFile(r->path, id == 40444 ? 1 : 0);
      } else if (id == 40316 || id == 40437) {
        buildStartModuleBuild(r->path, id == 40437 ? 1 : 0);
      } else {
        char dll[MAX_PATH];
        if (!projectModuleDllPath(r->path, dll)) return 1;
        if (id == 40308) {
          unloadModule(dll);
        } else if (ModuleTableEntry* e = moduleLoad(dll)) {
          MsgPrintf("\nLoaded module \"%s\"\n", e->path);
          infoRefreshModulesIde();
        }
      }
      return 1;
    }
    case 40307:
    case 40309:
    case 40310: {
      // The project settings dialog for the selected file (a module node: its source's name).
      if (busy() || !projectIsOpen()) {
        ideNotApplicable();
        return 1;
      }
      std::string label;
      if (id == 40310) {
        InfoTreeItem* r = selectedRecord(ghwndTreeModules);
        if (r && r->label) label = projectBaseStem(r->label) + ".zq";
      } else if (InfoTreeItem* r = selectedRecord(ghwndProjectTree)) {
        label = r->label ? r->label : "";
      }
      projectSettingsDialog(gIdeMainWindow, label.c_str());
      return 1;
    }
    case 40311: {
      InfoTreeItem* r = selectedRecord(ghwndTreeModules);
      if (r && (r->kind & INFO_KIND_MODULE_MASK) && (r->kind & INFO_KIND_EMBEDDED)) extractEmbedded(r->path);
      return 1;
    }
    case 40313:
      // This command and the two after it stand for commands of the main window, so they are sent
      // on under its ids.
      SendMessageA(gIdeMainWindow, WM_COMMAND, 40064, 0);
      return 1;
    case 40314:
      SendMessageA(gIdeMainWindow, WM_COMMAND, 40065, 0);
      return 1;
    case 40315:
      SendMessageA(gIdeMainWindow, WM_COMMAND, 40066, 0);
      return 1;
    case 40318:
    case 40319:
    case 40320:
    case 40436: {
      InfoTreeItem* r = selectedRecord(ghwndTreeModules);
      if (!r || !(r->kind & INFO_KIND_MODULE_MASK) || isRuntimeName(r->path)) return 1;
      if (id == 40318) {
        unloadModule(r->path);
        return 1;
      }
      std::string source = sourceOfModule(r->path);
      // Translates the command for buildSource: 40319 is 0, 40320 is 1 and 40436, the one left, is
      // 2.
      buildSource(source.c_str(), id == 40319 ? 0 : id == 40320 ? 1 : 2);
      return 1;
    }
    case 40321:
      ideShowIconsLegend(gIdeMainWindow);
      return 1;
    case 40453:
    case 40454:
      gIDEFlags ^= IdeFlagSortModules;
      infoResortModules();
      return 1;
  }
  return 0;
}
