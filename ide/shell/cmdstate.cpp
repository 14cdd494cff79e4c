// Command states, the main menu's states and captions, the recent lists and the Window menu.
//
// Every command's state lives in one table: the buttons of the six toolbar bands in their default
// order (the band table of toolbar.cpp).  A state is 0 (disabled), 4 (enabled) or 5 (enabled and
// checked).  The table is written and read from any thread: a build or query thread changing the
// states never sends a message (the main thread may be waiting for it); a write stores the state
// and posts TB_SETSTATE to the band's toolbar when it exists, both under the table's lock, so the
// toolbar's queue sees the states in the order the table took them.
//
// The rules read the busy flags (query, build, installer) and two facts of the main thread's
// windows: whether the active editor's file belongs to the project, and whether the project has
// an active file.  Only the main thread reads those windows; it refreshes both facts whenever it
// runs a rule or opens a menu, and other threads use the facts as last seen.
#include "ide.h"

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// ---- the command-state table ------------------------------------------------------------------------
// The states live in the toolbar bands' button rows (toolbar.cpp); this file guards them.
const int kDisabled = 0, kEnabled = 4, kChecked = 5;

CRITICAL_SECTION* tableLock() {
  static CRITICAL_SECTION* lock = [] {
    static CRITICAL_SECTION cs;
    InitializeCriticalSection(&cs);
    return &cs;
  }();
  return lock;
}

struct TableLock {
  TableLock() { EnterCriticalSection(tableLock()); }
  ~TableLock() { LeaveCriticalSection(tableLock()); }
  TableLock(const TableLock&) = delete;
  TableLock& operator=(const TableLock&) = delete;
};

int getState(int command) {
  TableLock lock;
  int count = 0;
  ToolbarBand* bands = toolbarGetBands(&count);
  for (int b = 0; b < count; b++)
    for (int i = 0; i < bands[b].buttonCount; i++)
      if (bands[b].buttons[i].idCommand == command) return bands[b].buttons[i].fsState;
  return -1;
}

void setState(int command, int state) {
  TableLock lock;
  int count = 0;
  ToolbarBand* bands = toolbarGetBands(&count);
  for (int b = 0; b < count; b++)
    for (int i = 0; i < bands[b].buttonCount; i++)
      if (bands[b].buttons[i].idCommand == command) {
        bands[b].buttons[i].fsState = (BYTE)state;
        if (bands[b].toolbar) PostMessageA(bands[b].toolbar, TB_SETSTATE, (WPARAM)command, (LPARAM)(BYTE)state);
      }
}

// Enabled: bit 4 of a state a button holds (a command without a button is not enabled).
bool isEnabled(int state) { return state >= 0 && (state & 4) != 0; }

// ---- the busy flags and the main thread's facts --------------------------------------------------------
volatile LONG gInstallerBusy;
volatile LONG gActiveFileInProject;  // the active editor's file is a file of the project
volatile LONG gProjectHasActiveFile;

bool onMainThread() { return !gIdeMainThreadId || GetCurrentThreadId() == gIdeMainThreadId; }


// The project's active file ("" without one); main thread only.
void activeProjectFile(char out[MAX_PATH]) {
  out[0] = 0;
  if (!projectIsOpen() || !projectGetActiveFilePath(out, MAX_PATH)) out[0] = 0;
  out[MAX_PATH - 1] = 0;
}

void refreshFacts() {
  if (!onMainThread()) return;
  EdiDoc* doc = ideGetActiveEditor();
  InterlockedExchange(&gActiveFileInProject, doc && doc->fileName[0] && projectContainsFile(doc->fileName) ? 1 : 0);
  char active[MAX_PATH];
  activeProjectFile(active);
  InterlockedExchange(&gProjectHasActiveFile, active[0] ? 1 : 0);
}

bool busy() { return ideIsQueryRunning() || buildIsRunning() || gInstallerBusy; }

// The Break rule with s: Start Debug follows s; Break is enabled only while a debug session runs
// (Stop Debug enabled), its program is not stopped (Go disabled) and s is 0.
void breakRule(int s) {
  if (!gIdeDebuggerBound) return;
  setState(40206, s);
  bool running = getState(40207) == kEnabled && getState(40205) != kEnabled;
  setState(40208, running && s == kDisabled ? kEnabled : kDisabled);
}

void compileCurrentRule(int enable) {
  int s = enable && !busy() ? kEnabled : kDisabled;
  setState(40056, s);
  setState(40060, s);
  breakRule(s);
}

void buildRule(int idle) {
  TableLock lock;  // one rule at a time; the lock is taken again by each write
  int a = kDisabled, b;
  if (idle) {
    if (gIdeMainWindow) PostMessageA(gIdeMainWindow, WM_IDE_CHECKFILES, 0, 0);
    if (!ideIsQueryRunning()) a = kEnabled;
  }
  setState(40064, a);
  setState(40441, a);
  if (a == kEnabled) {
    compileCurrentRule(gActiveFileInProject != 0);
    if (!gProjectHasActiveFile) a = kDisabled;
    b = kDisabled;
  } else {
    setState(40056, kDisabled);
    setState(40060, kDisabled);
    breakRule(kDisabled);
    b = kEnabled;
  }
  setState(40062, ideIsQueryRunning() ? kDisabled : b);
  setState(40067, a);
  setState(40063, a);
  setState(40061, a);
  breakRule(a);
}

const int kEditGroup[] = {40102, 40107, 40108, 40109, 40110, 40101, 40120, 40121, 40122, 40123, 40030, 40003, 40104};
const int kDebugGroup[] = {40206, 40207, 40208, 40201, 40202, 40203, 40204, 40205,
                           40227, 40214, 40213, 40209, 40210, 40211, 40212, 40447};

// ---- the recent lists ------------------------------------------------------------------------------------
const int kRecentEntries = 6;
struct RecentEntry {
  char path[MAX_PATH];
  DWORD flags;
};
struct RecentList {
  const char* caption;  // the File menu item that holds the list; also its settings section
  int firstCommand;
  DWORD flagMask;       // the flags kept with a path
  RecentEntry entries[kRecentEntries];  // packed from the first, newest first
};
RecentList gRecent[2] = {{"Recent Files", 50000, 0x700, {}}, {"Recent Projects", 50006, 0, {}}};

RecentList* recentList(int list) {
  return list == IDE_RECENT_FILES || list == IDE_RECENT_PROJECTS ? &gRecent[list] : nullptr;
}

int recentCount(const RecentList& l) {
  int n = 0;
  while (n < kRecentEntries && l.entries[n].path[0]) n++;
  return n;
}

void writeRecentProjects(std::string& out) { recentListWrite(out, IDE_RECENT_PROJECTS); }
void writeRecentFiles(std::string& out) { recentListWrite(out, IDE_RECENT_FILES); }

// A path as menu text: "&" doubled, so that it shows as written and marks no key.
std::string menuEscaped(LPCSTR path) {
  std::string s;
  for (LPCSTR p = path; *p; p++) {
    if (*p == '&') s += '&';
    s += *p;
  }
  return s;
}

std::string menuUnescaped(LPCSTR text) {
  std::string s;
  for (LPCSTR p = text; *p; p++) {
    if (*p == '&' && p[1] == '&') p++;
    s += *p;
  }
  return s;
}

// ---- the main menu -----------------------------------------------------------------------------------------
enum { kFilePopup = 0, kEditPopup = 1, kProjectPopup = 2, kWindowPopup = 4, kDebugPopup = 5, kHelpPopup = 6 };

HMENU mainMenu() { return gIdeMenu ? gIdeMenu : gIdeMainWindow ? GetMenu(gIdeMainWindow) : NULL; }

void gray(HMENU menu, UINT item, bool grayed, UINT by = MF_BYCOMMAND) {
  EnableMenuItem(menu, item, by | (grayed ? MF_GRAYED : MF_ENABLED));
}

void setCaption(HMENU menu, UINT command, LPCSTR text) {
  MENUITEMINFOA info;
  std::memset(&info, 0, sizeof info);
  info.cbSize = sizeof info;
  info.fMask = MIIM_STRING;
  info.dwTypeData = (LPSTR)text;
  SetMenuItemInfoA(menu, command, FALSE, &info);
}

// "Compile \"%s\"" with the name of the file, the other text without one.
void setFileCaption(HMENU menu, UINT command, LPCSTR format, LPCSTR file, LPCSTR without) {
  if (!file || !*file) {
    setCaption(menu, command, without);
    return;
  }
  std::string name = menuEscaped(ideBaseName(file));
  std::vector<char> text(std::strlen(format) + name.size() + 1);
  std::snprintf(text.data(), text.size(), format, name.c_str());
  setCaption(menu, command, text.data());
}

// The position of the item of the menu whose text is exactly the text; -1 when none.  A menu whose
// items cannot be counted shows the system's error.
int findItemByText(HMENU menu, LPCSTR text) {
  int count = GetMenuItemCount(menu);
  if (count < 0) {
    BasShowLastError();
    return -1;
  }
  char item[128];
  for (int i = 0; i < count; i++)
    if (GetMenuStringA(menu, (UINT)i, item, sizeof item, MF_BYPOSITION) >= 0 && std::strcmp(item, text) == 0)
      return i;
  return -1;
}

// Replaces the list's item of the File pop-up by a pop-up of its entries; the number of entries.
int recentListBuildMenu(RecentList& l, HMENU file) {
  int at = findItemByText(file, l.caption);
  if (at < 0) return 0;
  DeleteMenu(file, (UINT)at, MF_BYPOSITION);
  HMENU popup = CreatePopupMenu();
  int n = 0;
  for (; n < kRecentEntries && l.entries[n].path[0]; n++) {
    std::string text = "&" + std::to_string(n + 1) + " " + menuEscaped(l.entries[n].path);
    AppendMenuA(popup, MF_STRING, (UINT_PTR)(l.firstCommand + n), text.c_str());
  }
  InsertMenuA(file, (UINT)at, MF_BYPOSITION | MF_POPUP | (n ? 0 : MF_GRAYED), (UINT_PTR)popup, l.caption);
  return n;
}

// The editor windows of the main window that are files of tabs or the query file, in window order.
BOOL CALLBACK collectEditor(HWND window, LPARAM list) {
  auto* docs = (std::vector<EdiDoc*>*)list;
  EdiDoc* doc = EdiIsEditor(window);
  if (doc && (EdiGetFlags(doc) & 3) && std::find(docs->begin(), docs->end(), doc) == docs->end()) docs->push_back(doc);
  return TRUE;
}

std::vector<EdiDoc*> editorWindows() {
  std::vector<EdiDoc*> docs;
  if (gIdeMainWindow) EnumChildWindows(gIdeMainWindow, &collectEditor, (LPARAM)&docs);
  return docs;
}

void updateWindowMenu(HMENU window) {
  for (UINT c = 40020; c <= 40030; c++) DeleteMenu(window, c, MF_BYCOMMAND);
  std::vector<EdiDoc*> docs = editorWindows();
  int n = 0;
  for (; n < (int)docs.size() && n < 10; n++) {
    std::string text = "&" + std::to_string(n) + " " + (EdiIsFileChanged(docs[n]) ? "*" : " ") + " " +
                       menuEscaped(docs[n]->fileName);
    AppendMenuA(window, MF_STRING, (UINT_PTR)(40020 + n), text.c_str());
  }
  if (n > 1) AppendMenuA(window, MF_STRING, 40030, "&Windows...");
}

void updateFileMenu(HMENU file) {
  bool busyNow = busy();
  gray(file, 40010, busyNow);
  gray(file, 40007, busyNow);
  if (recentCount(gRecent[IDE_RECENT_PROJECTS])) {
    int at = findItemByText(file, gRecent[IDE_RECENT_PROJECTS].caption);
    if (at >= 0) gray(file, (UINT)at, busyNow, MF_BYPOSITION);
  }
  gray(file, 40009, busyNow || !projectIsOpen());
  EdiDoc* active = ideGetActiveEditor();
  bool grayed = !active;
  gray(file, 40002, grayed);
  grayed = grayed || EdiIsFileLocked(active);
  gray(file, 40005, grayed);
  grayed = grayed || (EdiGetFlags(active) & IDE_EDITOR_LISTING);
  gray(file, 40003, grayed);
}

void updateProjectMenu(HMENU project) {
  static const UINT kAll[] = {40064, 40066, 40065, 40054, 40053, 40067, 40438,
                              40068, 40056, 40060, 40063, 40061, 40062, 40441};
  if (!projectIsOpen()) {
    for (UINT c : kAll) gray(project, c, true);
    return;
  }
  EdiDoc* active = ideGetActiveEditor();
  LPCSTR file = active ? active->fileName : nullptr;
  bool grayed = getState(40056) != kEnabled;
  if (file && !(projectContainsFile(file) && projectIsCompilableFile(file))) grayed = true;
  if (!file) grayed = true;
  setFileCaption(project, 40056, "Compile \"%s\"", file, "Compile the Currently Edited File");
  setFileCaption(project, 40060, "Compile \"%s\" and Run Query", file, "Compile the Currently Edited File and Run Query");
  gray(project, 40056, grayed);
  gray(project, 40060, grayed);

  char activeFile[MAX_PATH];
  activeProjectFile(activeFile);
  grayed = getState(40063) != kEnabled;
  setFileCaption(project, 40063, "Compile \"%s\"", activeFile, "Compile the Active Project File");
  setFileCaption(project, 40061, "Compile \"%s\" and Run Query", activeFile, "Compile the Active Project File and Run Query");
  setFileCaption(project, 40067, "Build \"%s\"", activeFile, "Build the Active Project File");
  setFileCaption(project, 40438, "Rebuild \"%s\"", activeFile, "Rebuild the Active Project File");
  for (UINT c : {40063, 40061, 40067, 40438}) gray(project, c, grayed);

  gray(project, 40062, getState(40062) != kEnabled);
  grayed = buildIsRunning() != 0;
  gray(project, 40068, grayed);
  grayed = grayed || gInstallerBusy || ideIsQueryRunning();
  for (UINT c : {40064, 40066, 40065, 40054, 40053, 40441}) gray(project, c, grayed);
}

void updateEditMenu(HMENU edit) {
  bool none = ideEditorCount() == 0;
  int count = GetMenuItemCount(edit);
  if (count < 0) BasShowLastError();
  for (int i = 0; i < count; i++) gray(edit, (UINT)i, none, MF_BYPOSITION);
  for (UINT c = 40120; c <= 40123; c++) gray(edit, c, !isEnabled(getState((int)c)));
}

}  // namespace

// ---- the command-state table ------------------------------------------------------------------------
int ideGetCommandState(int command) { return getState(command); }

void ideSetCommandState(int command, int state) { setState(command, state); }

int ideIsDebugCommand(int command) {
  for (int c : kDebugGroup)
    if (c == command) return 1;
  return 0;
}

void cmdStateSetToolbar(int band, HWND toolbar) {
  TableLock lock;
  if (ToolbarBand* row = toolbarFindBand(band)) row->toolbar = toolbar;
}

void cmdStateLock(void) { EnterCriticalSection(tableLock()); }
void cmdStateUnlock(void) { LeaveCriticalSection(tableLock()); }

void cmdStateInit(void) {
  {
    TableLock lock;
    toolbarResetStates();
  }
  if (gIDEFlags & IdeFlagPanesHidden) setState(40048, kEnabled);
  if (gIDEFlags & IdeFlagInfoHidden) setState(40047, kEnabled);
  if (gIDEFlags & IdeFlagShowWhiteSpace) setState(40124, kChecked);
  InterlockedExchange(&gInstallerBusy, 0);
  InterlockedExchange(&gActiveFileInProject, 0);
  InterlockedExchange(&gProjectHasActiveFile, 0);
  recentListRead(IDE_RECENT_PROJECTS, gIdeSettingsText.c_str());
  recentListRead(IDE_RECENT_FILES, gIdeSettingsText.c_str());
  settingsRegisterWriter(gRecent[IDE_RECENT_PROJECTS].caption, &writeRecentProjects);
  settingsRegisterWriter(gRecent[IDE_RECENT_FILES].caption, &writeRecentFiles);
}

int ideCanCompileEditorFile(void) { return getState(40056) == kEnabled; }
int ideCanCompileActiveFile(void) { return getState(40063) == kEnabled; }

// ---- the rules ----------------------------------------------------------------------------------------------
void ideUpdateBuildCommandsIde(int idle) {
  refreshFacts();
  buildRule(idle);
}

void ideUpdateCompileCurrentCommands(int enable) {
  refreshFacts();
  TableLock lock;
  compileCurrentRule(enable);
}

void ideUpdateProjectFileCommands(int enable) {
  refreshFacts();
  TableLock lock;
  int s = enable && !busy() ? kEnabled : kDisabled;
  for (int c : {40063, 40061, 40067, 40064, 40441}) setState(c, s);
  breakRule(s);
}

void ideSetInstallerBusy(int isBusy) {
  InterlockedExchange(&gInstallerBusy, isBusy ? 1 : 0);
  if (!isBusy) {
    ideUpdateBuildCommandsIde(1);
    return;
  }
  for (int c : {40062, 40441, 40056, 40060, 40063, 40061, 40067, 40064}) setState(c, kDisabled);
}

int ideIsInstallerBusy(void) { return gInstallerBusy != 0; }

void ideOnFileTabsChanged(int opened) {
  TableLock lock;
  int compile = opened && getState(40056) == kEnabled ? kEnabled : kDisabled;
  for (int c : kEditGroup) setState(c, opened ? kEnabled : kDisabled);
  setState(40056, compile);
  setState(40060, compile);
}

void ideUpdateBookmarkCommands(EdiDoc* editor) {
  int s = editor && EdiMarkCount(editor, 16) > 0 ? kEnabled : kDisabled;
  for (int c : {40121, 40122, 40123}) setState(c, s);
}

void ideDisableDebugCommands(void) {
  if (HMENU menu = mainMenu()) {
    EnableMenuItem(menu, kDebugPopup, MF_BYPOSITION | MF_GRAYED);
    if (gIdeMainWindow) DrawMenuBar(gIdeMainWindow);
  }
  for (int c : kDebugGroup) setState(c, kDisabled);
}

// ---- toolbar tips --------------------------------------------------------------------------------------------
LPCSTR ideCommandTipText(int command, LPSTR buffer, int size) {
  const char* with = nullptr;
  const char* without = nullptr;
  bool editorFile = false;
  switch (command) {
    case 40056: with = "Compile \"%s\""; without = "Compile the currently edited file"; editorFile = true; break;
    case 40060: with = "Compile \"%s\" and run query"; without = "Compile the currently edited file and run query"; editorFile = true; break;
    case 40061: with = "Compile \"%s\" and run query"; without = "Compile the active project file and run query"; break;
    case 40063: with = "Compile \"%s\""; without = "Compile the active project file"; break;
    case 40067: with = "Build \"%s\""; without = "Build the active project"; break;
    default: return nullptr;
  }
  if (!buffer || size <= 0) return nullptr;
  char file[MAX_PATH] = "";
  if (editorFile) {
    if (EdiDoc* d = ideGetActiveEditor()) lstrcpynA(file, d->fileName, MAX_PATH);
  } else {
    activeProjectFile(file);
  }
  if (file[0])
    std::snprintf(buffer, (size_t)size, with, ideBaseName(file));
  else
    lstrcpynA(buffer, without, size);
  return buffer;
}

// ---- the recent lists ------------------------------------------------------------------------------------
void ideRecentListPush(int list, LPCSTR path, DWORD flags) {
  RecentList* l = recentList(list);
  // A path that does not fit is not cut to another file's name.
  if (!l || !path || !*path || std::strlen(path) >= MAX_PATH) return;
  char copy[MAX_PATH];
  lstrcpyA(copy, path);  // path may be one of the entries
  recentListRemove(list, copy);
  std::memmove(&l->entries[1], &l->entries[0], sizeof(RecentEntry) * (kRecentEntries - 1));
  lstrcpyA(l->entries[0].path, copy);
  l->entries[0].flags = flags & l->flagMask;
}

void recentListRemove(int list, LPCSTR path) {
  RecentList* l = recentList(list);
  if (!l || !path) return;
  for (int i = 0; i < kRecentEntries && l->entries[i].path[0]; i++) {
    if (lstrcmpiA(l->entries[i].path, path) != 0) continue;
    std::memmove(&l->entries[i], &l->entries[i + 1], sizeof(RecentEntry) * (kRecentEntries - 1 - i));
    std::memset(&l->entries[kRecentEntries - 1], 0, sizeof(RecentEntry));
    return;
  }
}

int recentListRead(int list, LPCSTR settingsText) {
  RecentList* l = recentList(list);
  if (!l) return 0;
  std::memset(l->entries, 0, sizeof l->entries);
  int n = 0;
  for (int i = 0; i < kRecentEntries; i++) {
    char key[16];
    std::snprintf(key, sizeof key, "file%d", i);
    // Read into room for more than a path: one that does not fit is left out, never cut short.
    char path[MAX_PATH + 2];
    iniReadString(l->caption, key, "", path, sizeof path, settingsText);
    if (!path[0]) break;
    if (std::strlen(path) >= MAX_PATH) continue;
    std::snprintf(key, sizeof key, "flags%d", i);
    lstrcpyA(l->entries[n].path, path);
    l->entries[n].flags = (DWORD)iniReadInt(l->caption, key, 0, settingsText) & l->flagMask;
    n++;
  }
  return n;
}

int recentListWrite(std::string& out, int list) {
  RecentList* l = recentList(list);
  if (!l) return 0;
  iniWriteSection(out, l->caption);
  int n = 0;
  for (; n < kRecentEntries && l->entries[n].path[0]; n++) {
    char key[16];
    std::snprintf(key, sizeof key, "file%d", n);
    iniWriteString(out, key, l->entries[n].path);
    std::snprintf(key, sizeof key, "flags%d", n);
    iniWriteInt(out, key, (int)l->entries[n].flags);
  }
  return n;
}

LPCSTR recentListEntry(int list, int index, DWORD* flags) {
  RecentList* l = recentList(list);
  if (!l || index < 0 || index >= recentCount(*l)) return nullptr;
  if (flags) *flags = l->entries[index].flags;
  return l->entries[index].path;
}

// The entry is taken from the list itself (the menu showed the same list, "&" doubled).
int recentListOpen(int list, int command) {
  RecentList* l = recentList(list);
  if (!l) return 0;
  DWORD flags = 0;
  LPCSTR entry = recentListEntry(list, command - l->firstCommand, &flags);
  if (!entry) return 0;
  char path[MAX_PATH];
  lstrcpyA(path, entry);
  int opened;
  if (list == IDE_RECENT_FILES) {
    opened = ideOpenFile(path, 1, flags) != nullptr;
  } else {
    opened = projectOpen(path, 1) != 0;
  }
  if (!opened) recentListRemove(list, path);
  return opened;
}

// ---- the Window menu ---------------------------------------------------------------------------------------
void ideActivateWindowMenuItem(int command) {
  HMENU menu = mainMenu();
  HMENU window = menu ? GetSubMenu(menu, kWindowPopup) : NULL;
  if (!window || command < 40020 || command > 40029) return;
  char text[2 * MAX_PATH + 16];
  if (GetMenuStringA(window, (UINT)command, text, sizeof text, MF_BYCOMMAND) <= 0) return;
  // "&0 * name": the number and its blank, then the mark of unsaved changes and blanks.
  LPCSTR p = std::strchr(text, ' ');
  if (!p) return;
  p++;
  if (*p == '*') p++;
  while (*p == ' ') p++;
  std::string name = menuUnescaped(p);
  for (EdiDoc* doc : editorWindows())
    if (lstrcmpiA(doc->fileName, name.c_str()) == 0) {
      ideActivateEditor(doc);
      return;
    }
}

int cmdStateDispatch(int command) {
  if (command >= 40020 && command <= 40029) {
    ideActivateWindowMenuItem(command);
    return 1;
  }
  if (command >= 50000 && command < 50000 + kRecentEntries) {
    recentListOpen(IDE_RECENT_FILES, command);
    return 1;
  }
  if (command >= 50006 && command < 50006 + kRecentEntries) {
    recentListOpen(IDE_RECENT_PROJECTS, command);
    return 1;
  }
  return 0;
}

// ---- the main menu's states and captions --------------------------------------------------------------------
void menuUpdateMainMenu(void) {
  refreshFacts();
  HMENU menu = mainMenu();
  if (!menu) return;
  HMENU file = GetSubMenu(menu, kFilePopup);
  if (file) {
    recentListBuildMenu(gRecent[IDE_RECENT_PROJECTS], file);
    recentListBuildMenu(gRecent[IDE_RECENT_FILES], file);
    updateFileMenu(file);
  }
  if (HMENU project = GetSubMenu(menu, kProjectPopup)) updateProjectMenu(project);
  if (HMENU edit = GetSubMenu(menu, kEditPopup)) updateEditMenu(edit);
  if (HMENU window = GetSubMenu(menu, kWindowPopup)) updateWindowMenu(window);
  if (HMENU debug = GetSubMenu(menu, kDebugPopup))
    for (int c : kDebugGroup) gray(debug, (UINT)c, !isEnabled(getState(c)));
  if (HMENU help = GetSubMenu(menu, kHelpPopup)) gray(help, 40429, updateIsRunning() != 0);
}
