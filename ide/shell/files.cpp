// Editor files and the file tabs: opening, activating, new files, saving, closing, outside
// changes, the jump from a message line to a file position, and the Windows dialog.
//
// The file-tab control is the registration of the tab documents.  The build threads look up the
// user's document of a file they compile (ideFindOpenDocument) without touching the control: they
// read a copy of the tab list that the main thread keeps beside it, under its own lock.  A
// document leaves that list under the lock, after the check that no compile has locked it, so a
// build thread never gets a document that is being closed.
#include "ide.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>


namespace {

CRITICAL_SECTION* tabsLock() {
  static CRITICAL_SECTION* lock = [] {
    CRITICAL_SECTION* cs = new CRITICAL_SECTION;
    InitializeCriticalSection(cs);
    return cs;
  }();
  return lock;
}

struct TabsLocked {
  TabsLocked() { EnterCriticalSection(tabsLock()); }
  ~TabsLocked() { LeaveCriticalSection(tabsLock()); }
};

std::vector<EdiDoc*> gTabs;  // the tab documents in tab order (written by the main thread only)
EdiDoc* gActive;             // the active document when there is no tab control
DWORD gUntitled;             // bit n-1: "UNTITLED_n" is taken
HIMAGELIST gTabImages;

const int kUntitledCount = 32;


bool endsWithNoCase(LPCSTR s, LPCSTR tail) {
  size_t n = std::strlen(s), m = std::strlen(tail);
  return n >= m && lstrcmpiA(s + n - m, tail) == 0;
}

int tabOf(EdiDoc* doc) {
  auto it = std::find(gTabs.begin(), gTabs.end(), doc);
  return it == gTabs.end() ? -1 : (int)(it - gTabs.begin());
}

// "UNTITLED_n" → n, else 0.
int untitledNumber(LPCSTR name) {
  int n = 0;
  char rest;
  if (std::sscanf(name, "UNTITLED_%d%c", &n, &rest) != 1 || n < 1 || n > kUntitledCount) return 0;
  return n;
}

// Under the lock (or on the main thread).
EdiDoc* findIn(LPCSTR path) {
  for (EdiDoc* d : gTabs)
    if (lstrcmpiA(d->fileName, path) == 0) return d;
  if (untitledNumber(ideBaseName(path))) return nullptr;
  for (EdiDoc* d : gTabs)
    if (!(EdiGetFlags(d) & IDE_EDITOR_UNTITLED) && ideSamePath(d->fileName, path)) return d;
  return nullptr;
}

EdiDoc* findOpenDocument(LPCSTR path) {
  TabsLocked locked;
  return findIn(path);
}

void setTabImage(int tab, int image) {
  if (!ghwndFilesTab) return;
  TCITEMA item;
  std::memset(&item, 0, sizeof item);
  item.mask = TCIF_IMAGE;
  item.iImage = image;
  SendMessageA(ghwndFilesTab, TCM_SETITEMA, (WPARAM)tab, (LPARAM)&item);
}

void setTabText(int tab, LPCSTR text) {
  if (!ghwndFilesTab || tab < 0) return;
  TCITEMA item;
  std::memset(&item, 0, sizeof item);
  item.mask = TCIF_TEXT;
  item.pszText = (LPSTR)text;
  SendMessageA(ghwndFilesTab, TCM_SETITEMA, (WPARAM)tab, (LPARAM)&item);
  InvalidateRect(ghwndFilesTab, NULL, TRUE);
}

// A new tab at the end for the document, tagged with the IDE word.
void appendTab(EdiDoc* doc, DWORD ideWord) {
  EdiSetFlags(doc, ideWord);
  {
    TabsLocked locked;
    gTabs.push_back(doc);
  }
  if (ghwndFilesTab) {
    TCITEMA item;
    std::memset(&item, 0, sizeof item);
    item.mask = TCIF_TEXT | TCIF_IMAGE | TCIF_PARAM;
    item.pszText = (LPSTR)ideBaseName(doc->fileName);
    item.iImage = -1;
    item.lParam = (LPARAM)doc;
    SendMessageA(ghwndFilesTab, TCM_INSERTITEMA, (WPARAM)(gTabs.size() - 1), (LPARAM)&item);
    InvalidateRect(ghwndFilesTab, NULL, TRUE);
  }
  ideOnFileTabsChanged(1);
}

// Removes the document's tab unless a compile has locked it meanwhile; false then.
bool removeTab(EdiDoc* doc) {
  int tab;
  {
    TabsLocked locked;
    if (EdiIsFileLocked(doc)) return false;
    tab = tabOf(doc);
    if (tab < 0) return false;
    gTabs.erase(gTabs.begin() + tab);
  }
  if (ghwndFilesTab) {
    SendMessageA(ghwndFilesTab, TCM_DELETEITEM, (WPARAM)tab, 0);
    InvalidateRect(ghwndFilesTab, NULL, TRUE);
  }
  return true;
}

// 1 when the file is one of the project's compilable files.
bool isProjectSource(EdiDoc* doc) {
  if (!doc || (EdiGetFlags(doc) & IDE_EDITOR_UNTITLED)) return false;
  return projectContainsFile(doc->fileName) && (endsWithNoCase(doc->fileName, ".zq") || endsWithNoCase(doc->fileName, ".zqq"));
}

// Hover tips of the document: on for it, or off for whichever document had them.
void hoverTips(EdiDoc* doc, int on) { ideHoverTipsHook(doc, on); }

// The IDE's file dialog for Save As: an empty name, "All Files (*.*)", and a question before an
// existing file is replaced.  1 with the chosen path.
int chooseSavePath(EdiDoc* doc, LPSTR path) {
  char title[MAX_PATH + 32];
  wsprintfA(title, "Save \"%s\" As...", ideBaseName(doc->fileName));
  return ideFileDialog(gIdeMainWindow, path, MAX_PATH, 1, title, NULL, NULL, IDE_FD_OVERWRITE, NULL, NULL);
}

// The type bits of the editor's state word for a set of open flags.
DWORD stateOfOpenFlags(DWORD flags) {
  DWORD bits = 0;
  if (flags & EDI_OPEN_C) bits |= EDI_STATE_C;
  if (flags & EDI_OPEN_CPP) bits |= EDI_STATE_CPP;
  if (flags & EDI_OPEN_LISTING) bits |= EDI_STATE_LISTING;
  if (flags & EDI_OPEN_ASM) bits |= EDI_STATE_ASM;
  if (flags & (EDI_OPEN_MODULE | EDI_OPEN_QUERY)) bits |= EDI_STATE_LANGUAGE;
  if (flags & EDI_OPEN_NSIS) bits |= EDI_STATE_NSIS;
  if (flags & EDI_OPEN_NOEDIT) bits |= EDI_STATE_NOEDIT;
  return bits;
}

// A listing saved under a new name becomes an ordinary file of that name: its kind follows the
// new name and it is read again from there.
void listingBecomesFile(EdiDoc* doc) {
  const DWORD kinds = EDI_STATE_C | EDI_STATE_CPP | EDI_STATE_LISTING | EDI_STATE_ASM | EDI_STATE_LANGUAGE |
                      EDI_STATE_NSIS | EDI_STATE_NOEDIT;
  DWORD flags = ideGetOpenFlagsByName(doc->fileName);
  std::atomic_ref<DWORD> state(doc->state);
  DWORD old = state.load();
  while (!state.compare_exchange_weak(old, (old & ~kinds) | stateOfOpenFlags(flags))) {
  }
  doc->openFlags = flags;
  EdiSetFlags(doc, EdiGetFlags(doc) & ~IDE_EDITOR_LISTING);
  int line = doc->curLine, column = doc->caretCol;
  if (EdiReloadFile(doc)) EdiSetLineCol(doc, line, column);
  EdiRefreshWindow(doc);
}

void reloadKeepingCaret(EdiDoc* doc) {
  int line = 0, column = 0;
  EdiGetLineCol(doc, &line, &column);
  if (EdiReloadFile(doc)) {
    EdiSetLineCol(doc, line, column);
    if (gIDEFlags & IdeFlagVerbose) MsgPrintf("Reloaded file \"%s\"\n", doc->fileName);
  }
  EdiRefreshWindow(doc);
}

// The file's present time and mode, stored so that this change is not reported again.
void ignoreChange(EdiDoc* doc) {
  LONGLONG t = EdiGetFileMtime(doc);
  if (t) doc->fileTime = t;
  doc->fileMode = EdiGetFileMode(doc);
  EdiIsFileInSync(doc);  // takes the file's full time and size with the stored seconds
}

bool gReloading;  // the modified-file dialog is up: activations do not ask again

}  // namespace

// ---- the hook of the build driver --------------------------------------------------------------
void ideInstallFileHooks(void) { ideSetFindDocumentHook(&findOpenDocument); }

// ---- the file-tab control -------------------------------------------------------------------------
HWND ideCreateFilesTab(HWND mainWindow) {
  ideInstallFileHooks();
  ghwndFilesTab = CreateWindowExA(0, WC_TABCONTROLA, "",
                                  WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | TCS_BOTTOM | TCS_TOOLTIPS | TCS_HOTTRACK |
                                      TCS_FOCUSNEVER,
                                  0, 0, 0, 0, mainWindow, (HMENU)(UINT_PTR)101, gIdeInstance, NULL);
  if (!ghwndFilesTab) return NULL;
  SendMessageA(ghwndFilesTab, WM_SETFONT, (WPARAM)GetStockObject(ANSI_VAR_FONT), 0);
  SendMessageA(ghwndFilesTab, TCM_SETPADDING, 0, MAKELPARAM(6, 4));
  if (!gTabImages) {
    gTabImages = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 2, 0);
    if (gTabImages) {
      ImageList_AddIcon(gTabImages, LoadIconA(gIdeInstance, MAKEINTRESOURCEA(184)));
      ImageList_AddIcon(gTabImages, LoadIconA(gIdeInstance, MAKEINTRESOURCEA(185)));
    }
  }
  if (gTabImages) SendMessageA(ghwndFilesTab, TCM_SETIMAGELIST, 0, (LPARAM)gTabImages);
  tabEnhance(ghwndFilesTab, (gIDEFlags & IdeFlagStandardTabs) ? 0 : 1);
  tabSetCloseCommand(ghwndFilesTab, 40404);
  return ghwndFilesTab;
}

int ideEditorCount(void) { return (int)gTabs.size(); }
EdiDoc* ideEditorAt(int index) { return index >= 0 && index < (int)gTabs.size() ? gTabs[index] : nullptr; }

EdiDoc* ideGetActiveEditor(void) {
  if (!ghwndFilesTab) return tabOf(gActive) >= 0 ? gActive : nullptr;
  int sel = TabCtrl_GetCurSel(ghwndFilesTab);
  return ideEditorAt(sel);
}

EdiDoc* ideFindEditor(LPCSTR path) { return path ? findIn(path) : nullptr; }

// ---- open and activate ------------------------------------------------------------------------------
EdiDoc* ideOpenFile(LPCSTR path, int addToRecent, DWORD flags) {
  if (!path || !*path) return nullptr;
  char full[MAX_PATH];
  DWORD n = GetFullPathNameA(path, MAX_PATH, full, NULL);
  if (n == 0 || n >= MAX_PATH) lstrcpynA(full, path, MAX_PATH);
  if (EdiDoc* open = ideFindEditor(full)) {
    ideActivateEditor(open);
    return open;
  }
  DWORD ideWord = IDE_EDITOR_TAB;
  if (!(flags & EDI_OPEN_BINARY)) {
    flags |= ideGetOpenFlagsByName(full);
    if (flags & EDI_OPEN_LISTING) ideWord |= IDE_EDITOR_LISTING;
  }
  HCURSOR cursor = SetCursor(LoadCursorA(NULL, IDC_WAIT));
  HANDLE pole = IDEMsgBarberPoleStart("Loading file...");
  EdiDoc* doc = EdiReadFileIn(full, gIdeMainWindow, flags);
  IDEMsgBarberPoleStop(pole, "");
  SetCursor(cursor);
  if (!doc) {
    MsgPrintf("\nERROR: Failed to open the file \"%s\"\n", path);
    return nullptr;
  }
  appendTab(doc, ideWord);
  EdiRegisterDbclkCallback(doc, &EdiHiliteCurrentWord);
  if (addToRecent) ideRecentListPush(IDE_RECENT_FILES, full, flags & 0x700);
  ideActivateEditor(doc);
  return doc;
}

void ideActivateEditor(EdiDoc* doc) {
  int tab = tabOf(doc);
  if (tab < 0) return;
  gActive = doc;
  RECT r;
  ManUserCalcEdiPos(&r);
  ManUserAdjustEdiPos(&r);
  if (doc->hwndFrame)
    SetWindowPos(doc->hwndFrame, HWND_TOP, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_SHOWWINDOW);
  EdiSetFocus(doc);
  bool compilable = isProjectSource(doc);
  ideUpdateCompileCurrentCommands(compilable ? 1 : 0);
  if (ghwndFilesTab) {
    if (TabCtrl_GetCurSel(ghwndFilesTab) != tab) TabCtrl_SetCurSel(ghwndFilesTab, tab);
    for (int i = 0; i < (int)gTabs.size(); i++) setTabImage(i, i == tab ? 0 : -1);
  }
  ideUpdateMainTitle();
  ideReloadChangedFiles();
  hoverTips(doc, compilable && !(gIDEFlags & IdeFlagNoSyntaxTips));
  debugHookEditor(doc);
  ideUpdateBookmarkCommands(doc);
}

// ---- new files --------------------------------------------------------------------------------------
EdiDoc* ideNewFile(void) {
  int number = 0;
  for (int n = 1; n <= kUntitledCount && !number; n++)
    if (!(gUntitled & (1u << (n - 1)))) number = n;
  if (!number) {
    MsgPrintf("\nFailed to create file name\n");
    return nullptr;
  }
  char name[32];
  wsprintfA(name, "UNTITLED_%d", number);
  EdiDoc* doc = EdiFileNew(gIdeMainWindow, name);
  if (!doc) return nullptr;
  gUntitled |= 1u << (number - 1);
  appendTab(doc, IDE_EDITOR_TAB | IDE_EDITOR_UNTITLED);
  EdiRegisterDbclkCallback(doc, &EdiHiliteCurrentWord);
  for (int i = 0; i < 10; i++) EdiMsgNewLine(doc);
  ideActivateEditor(doc);
  EdiSetLineCol(doc, 0, 0);
  return doc;
}

// ---- saving -------------------------------------------------------------------------------------------
int ideSaveFile(EdiDoc* doc) {
  if (!doc) return 0;
  if (EdiFileSave(doc)) return 1;
  if (EdiIsFileReadOnly(doc->fileName))
    ManAuxMsgBox(gIdeMainWindow, MB_OK | MB_ICONERROR, "Cannot save the file\n\n \"%s.\"\n\nFile is read only.",
                 doc->fileName);
  else
    ManAuxMsgBox(gIdeMainWindow, MB_OK | MB_ICONERROR, "Error saving the file\n\n \"%s.\"\n", doc->fileName);
  return 0;
}

int ideSaveFileAs(EdiDoc* doc) {
  if (!doc) return 0;
  char path[MAX_PATH];
  if (!chooseSavePath(doc, path)) return 0;
  if (EdiIsFileLocked(doc)) {
    if (!EdiFileSaveAs(doc, path, 0)) return 0;
    ManAuxMsgBox(gIdeMainWindow, MB_OK | MB_ICONINFORMATION, "The file\n\n \"%s\"\n\nhas been copied to\n\n%s\n\n",
                 doc->fileName, path);
    return 2;
  }
  char old[MAX_PATH];
  lstrcpynA(old, doc->fileName, MAX_PATH);
  if (!EdiFileSaveAs(doc, path, 1)) return 0;
  setTabText(tabOf(doc), ideBaseName(doc->fileName));
  DWORD word = EdiGetFlags(doc);
  if (word & IDE_EDITOR_UNTITLED) {
    // The number is free again.
    if (int n = untitledNumber(ideBaseName(old))) gUntitled &= ~(1u << (n - 1));
    EdiSetFlags(doc, word & ~IDE_EDITOR_UNTITLED);
  }
  if (EdiGetFlags(doc) & IDE_EDITOR_LISTING) listingBecomesFile(doc);
  if (doc == ideGetActiveEditor()) {
    ideUpdateMainTitle();
    if (projectContainsFile(doc->fileName)) ideUpdateCompileCurrentCommands(1);
  }
  return 1;
}

int ideAskSave(EdiDoc* doc, int ask) {
  if (!doc) return 1;
  if (EdiIsFileLocked(doc)) return ask ? 0 : 1;
  if ((EdiGetFlags(doc) & IDE_EDITOR_LISTING) || !EdiIsFileChanged(doc)) return 1;
  bool untitled = (EdiGetFlags(doc) & IDE_EDITOR_UNTITLED) != 0;
  if (!ask) {
    if (!untitled) EdiFileSave(doc);
    return 1;
  }
  int answer = ManAuxMsgBox(gIdeMainWindow, MB_YESNOCANCEL | MB_ICONQUESTION,
                            "The file\n\n \"%s\"\n\nhas been changed.\n\nDo you want to save the changes?\n",
                            doc->fileName);
  if (answer == IDNO) return 1;
  if (answer != IDYES) return 0;
  return untitled ? (ideSaveFileAs(doc) != 0 ? 1 : 0) : ideSaveFile(doc);
}

int ideSaveAllFiles(void) {
  // In the order of the main window's child windows.
  std::vector<EdiDoc*> order;
  for (HWND w = gIdeMainWindow ? GetWindow(gIdeMainWindow, GW_CHILD) : NULL; w; w = GetWindow(w, GW_HWNDNEXT))
    for (EdiDoc* d : gTabs)
      if (d->hwndFrame == w) order.push_back(d);
  for (EdiDoc* d : gTabs)
    if (std::find(order.begin(), order.end(), d) == order.end()) order.push_back(d);
  for (EdiDoc* d : order) {
    if ((EdiGetFlags(d) & IDE_EDITOR_LISTING) || !EdiIsFileChanged(d)) continue;
    int ok = (EdiGetFlags(d) & IDE_EDITOR_UNTITLED) ? ideSaveFileAs(d) != 0 : ideSaveFile(d);
    if (!ok) return 0;
  }
  return 1;
}

// ---- closing --------------------------------------------------------------------------------------------
int ideCloseEditor(EdiDoc* doc, int ask) {
  if (tabOf(doc) < 0) return 0;
  int may = ideAskSave(doc, ask);
  if (!may) return 0;
  bool wasActive = doc == ideGetActiveEditor();
  if (!removeTab(doc)) return 0;  // a compile locked it meanwhile
  if (gActive == doc) gActive = nullptr;
  if (wasActive && !gTabs.empty()) {
    if (ghwndFilesTab) TabCtrl_SetCurSel(ghwndFilesTab, 0);
    ideActivateEditor(gTabs[0]);
  }
  ideHoverTipsRelease(doc);
  // An untitled document closed unsaved gives its number back: otherwise 32 closes of new files
  // would leave no number for a new one for the rest of the session.
  if (EdiGetFlags(doc) & IDE_EDITOR_UNTITLED)
    if (int n = untitledNumber(ideBaseName(doc->fileName))) gUntitled &= ~(1u << (n - 1));
  EdiFileClose(doc);
  if (gTabs.empty()) {
    ideOnFileTabsChanged(0);
    ideUpdateMainTitle();
  }
  return may;
}

int ideCloseAllEditors(int ask) {
  while (!gTabs.empty()) {
    EdiDoc* active = ideGetActiveEditor();
    if (!active) active = gTabs[0];
    if (!ideCloseEditor(active, ask)) return 0;
  }
  return 1;
}

int ideCloseFile(LPCSTR path) {
  EdiDoc* doc = ideFindEditor(path);
  return doc ? ideCloseEditor(doc, 1) : 0;
}

// Closes every tab but the active one (asking); stops at a refused close.
static int closeOtherEditors(void) {
  EdiDoc* keep = ideGetActiveEditor();
  for (size_t i = 0; i < gTabs.size();) {
    if (gTabs[i] == keep) {
      i++;
      continue;
    }
    if (!ideCloseEditor(gTabs[i], 1)) return 0;
  }
  return 1;
}

// ---- outside changes ------------------------------------------------------------------------------------
void ideReloadChangedFiles(void) {
  if (gReloading) return;
  gReloading = true;
  std::vector<EdiDoc*> docs = gTabs;  // a reload may not close a tab, but the dialog runs a loop
  for (EdiDoc* d : docs) {
    if (tabOf(d) < 0) continue;
    DWORD word = EdiGetFlags(d);
    if (word & (IDE_EDITOR_LISTING | IDE_EDITOR_UNTITLED)) continue;
    if (EdiIsFileInSync(d) != 0) continue;  // in step, or the time cannot be read
    if (!(word & IDE_EDITOR_ALWAYS_RELOAD)) {
      int always = 0;
      int answer = filesAskModified(d->fileName, &always);
      if (answer != IDOK) {
        ignoreChange(d);
        continue;
      }
      if (always) EdiSetFlags(d, EdiGetFlags(d) | IDE_EDITOR_ALWAYS_RELOAD);
    }
    reloadKeepingCaret(d);
  }
  gReloading = false;
}

// ---- the jump from a message line ---------------------------------------------------------------------
namespace {

int jumpTo(LPCSTR file, int line, int column) {
  EdiDoc* doc = ideOpenFile(file, 1, 0);
  if (!doc) return 0;
  if (line < 0) line = 0;
  if (column < 0) column = 0;
  EdiSetLineCol(doc, line, column);
  EdiFlashCurrentLine(doc, 3);
  return 1;
}

}  // namespace

int ideParseMessageLine(LPCSTR text, LPSTR file, int* line, int* column) {
  static const char kScript[] = "Error in script \"";
  const size_t scriptLength = sizeof kScript - 1;
  if (std::strncmp(text, kScript, scriptLength) == 0) {
    LPCSTR name = text + scriptLength;
    LPCSTR quote = std::strchr(name, '"');
    if (!quote || quote - name > MAX_PATH - 1 || quote == name) return 0;
    int number = 0;
    if (std::sscanf(quote, "\" on line %d", &number) != 1) return 0;
    lstrcpynA(file, name, (int)(quote - name) + 1);
    *line = number;
    *column = 0;
    return 1;
  }
  LPCSTR colons[4];
  int found = 0;
  for (LPCSTR p = text; *p && found < 4; p++)
    if (*p == ':') colons[found++] = p;
  if (found < 3) return 0;
  LPCSTR end = colons[0] - text == 1 ? colons[1] : colons[0];
  // The name starts after the blanks that the panes put before a diagnostic.
  LPCSTR start = text;
  while (start < end && (*start == ' ' || *start == '\t')) start++;
  if (end == start || end - start > MAX_PATH - 1) return 0;
  int l = 0, c = 0;
  char s1 = 0, s2 = 0;
  if (std::sscanf(end + 1, "%d%c%d%c", &l, &s1, &c, &s2) != 4 || s1 != ':' || s2 != ':') return 0;
  lstrcpynA(file, start, (int)(end - start) + 1);
  *line = l;
  *column = c;
  return 1;
}

int ideJumpToMessageLine(EdiDoc* pane) {
  if (!pane) return 0;
  char buffer[EDI_MAX_LINE + 1];
  int length = 0;
  LPCSTR text = EdiGetLine(pane, &length, buffer);
  if (!text) return 0;
  std::string line(text, length > 0 ? (size_t)length : 0);
  char file[MAX_PATH];
  int number = 0, column = 0;
  if (!ideParseMessageLine(line.c_str(), file, &number, &column)) return 0;
  if (std::strncmp(line.c_str(), "Error in script \"", 17) == 0) return jumpTo(file, number, 0);
  // Messages give the line and column of the file, where a long line is one line: the editor
  // holds it as several.
  EdiDoc* doc = ideOpenFile(file, 1, 0);
  if (!doc) return 0;
  int at = number - 1, col = column - 1;
  EdiFindFilePosition(doc, at, col, &at, &col);
  return jumpTo(file, at, col);
}

int WINAPI ideOnPaneDoubleClick(EdiDoc* doc) {
  if (ideJumpToMessageLine(doc)) return 1;
  EdiHiliteCurrentWord(doc);
  return 0;
}

// ---- fonts --------------------------------------------------------------------------------------------
void ideApplyEditorFont(HFONT font) {
  LOGFONTA lf;
  if (!font || !GetObjectA(font, sizeof lf, &lf)) return;
  EdiSetFont(&lf);
  for (EdiDoc* d : gTabs) EdiNewFont(d);
}

// ---- the commands ---------------------------------------------------------------------------------------
namespace {

// The Open File dialog with its two open options; the file opened as they chose.
int openWithDialog(void) {
  char path[MAX_PATH];
  DWORD options = 0;
  if (!ideFileDialog(gIdeMainWindow, path, MAX_PATH, 0, "Open File", NULL, "", IDE_FD_OPEN | IDE_FD_OPTIONS, NULL,
                     &options))
    return 0;
  return ideOpenFile(path, 1, options) != nullptr;
}

void openFolderOf(EdiDoc* doc) {
  if (!doc || (EdiGetFlags(doc) & (IDE_EDITOR_LISTING | IDE_EDITOR_UNTITLED))) return;
  char folder[MAX_PATH];
  lstrcpynA(folder, doc->fileName, MAX_PATH);
  LPSTR name = (LPSTR)ideBaseName(folder);
  *name = 0;
  ShellExecuteA(gIdeMainWindow, "open", folder, NULL, NULL, SW_SHOWNORMAL);
}

}  // namespace

int ideFilesCommand(int id) {
  EdiDoc* active = ideGetActiveEditor();
  switch (id) {
    case 40000:
      ideNewFile();
      return 1;
    case 40001:
      openWithDialog();
      return 1;
    case 40002:
      if (active) ideSaveFileAs(active);
      return 1;
    case 40003:
      if (!active) return 1;
      if (EdiGetFlags(active) & IDE_EDITOR_LISTING)
        ideNotApplicable();
      else if (EdiGetFlags(active) & IDE_EDITOR_UNTITLED)
        ideSaveFileAs(active);
      else
        ideSaveFile(active);
      return 1;
    case 40004: {
      HANDLE pole = IDEMsgBarberPoleStart("Saving state...");
      ideSaveAllFiles();
      settingsSave();
      IDEMsgBarberPoleStop(pole, "");
      return 1;
    }
    case 40005:
    case 40404:
      if (!active) return 1;
      if (EdiIsFileLocked(active))
        ideNotApplicable();
      else
        ideCloseEditor(active, 1);
      return 1;
    case 40030:
      ideWindowsDialog();
      return 1;
    case 40100: {
      if (gTabs.empty()) return 1;
      int next = tabOf(active) + 1;
      if (next >= (int)gTabs.size()) next = 0;
      ideActivateEditor(gTabs[next]);
      return 1;
    }
    case 40405:
      closeOtherEditors();
      return 1;
    case 40406:
      openFolderOf(active);
      return 1;
    case 40407:
      ideCloseAllEditors(1);
      return 1;
    default:
      return 0;
  }
}
