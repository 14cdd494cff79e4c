// What start-up and the main window call of the IDE's areas that are built later (toolbars and
// menus, the info pane, the debugger, projects, the update check, command states, recent lists),
// each the least that lets the IDE run without its area; and the least of the file tabs: an
// editor per file, a tab per editor, the selected tab's editor active.
#include "ide.h"

#include <algorithm>
#include <cstring>

std::vector<std::string> gIdeLaterCalls;

namespace {

std::vector<EdiDoc*> gEditors;  // the editors of the file tabs, in tab order
EdiDoc* gActive;

void record(const std::string& call) { gIdeLaterCalls.push_back(call); }

LPCSTR baseName(LPCSTR path) {
  LPCSTR name = path;
  for (LPCSTR p = path; *p; p++)
    if (*p == '\\' || *p == '/') name = p + 1;
  return name;
}

bool endsWithNoCase(LPCSTR s, LPCSTR tail) {
  size_t n = std::strlen(s), m = std::strlen(tail);
  return n >= m && lstrcmpiA(s + n - m, tail) == 0;
}

// The kind of text the editor colours, from the file's extension.
DWORD openFlagsOf(LPCSTR path) {
  if (endsWithNoCase(path, ".zq")) return EDI_OPEN_MODULE;
  if (endsWithNoCase(path, ".zqq")) return EDI_OPEN_QUERY;
  if (endsWithNoCase(path, ".c") || endsWithNoCase(path, ".h")) return EDI_OPEN_C;
  if (endsWithNoCase(path, ".cpp") || endsWithNoCase(path, ".hpp")) return EDI_OPEN_CPP;
  if (endsWithNoCase(path, ".asm")) return EDI_OPEN_ASM;
  if (endsWithNoCase(path, ".nsi")) return EDI_OPEN_NSIS;
  return 0;
}

int tabOf(EdiDoc* doc) {
  auto it = std::find(gEditors.begin(), gEditors.end(), doc);
  return it == gEditors.end() ? -1 : (int)(it - gEditors.begin());
}

}  // namespace

// ---- toolbars, menus, customisation -------------------------------------------------------------
int toolbarCreateRebar(HWND) { return 1; }  // no rebar yet: ghwndRebar stays null
LRESULT toolbarNotify(NMHDR*) { return 0; }
void menuHookWindow(HWND) {}
void menuLoadImages(int) {}
void customizeApplySettings(void) {}
void menuUpdateMainMenu(void) {}
void menuDropDown(HWND, int) {}

// ---- info pane ------------------------------------------------------------------------------------
int infoCreatePane(HWND) { return 1; }  // no info pane yet: ghwndInfo stays null
void infoShowTab(int) {}
int infoGetListColumns(int*, int*) { return 0; }
void infoRefreshProjectImages(void) {}
void infoRefreshModulesIde(void) {}

// ---- debugger ---------------------------------------------------------------------------------------
int debugLoadLibrary(void) { return 0; }
int debugHandleEvent(HWND, UINT, WPARAM, LPARAM) { return 0; }
LPCSTR debugTipText(void) { return nullptr; }

// ---- editor and search settings, hover tips ---------------------------------------------------------
void editorApplySettings(LPCSTR) {}
void searchApplySettings(LPCSTR) {}
void ideSourceTipUpdate(WPARAM, LPARAM) {}

// ---- projects, updates --------------------------------------------------------------------------------
int projectOpen(LPCSTR path, int addToRecent) {
  record(std::string("projectOpen ") + path + (addToRecent ? " +recent" : ""));
  return 0;
}
void projectSave(void) {}
int projectIsOpen(void) { return 0; }
void updateCheck(int atStartup) { record(atStartup ? "updateCheck start-up" : "updateCheck"); }

// ---- command states, recent lists -----------------------------------------------------------------
void ideUpdateBookmarkCommands(EdiDoc*) {}
void ideRecentListPush(int projects, LPCSTR path, DWORD flags) {
  record(std::string(projects ? "recentProject " : "recentFile ") + path + " " + std::to_string(flags));
}

void ideUpdateBuildCommandsIde(int idle) {
  if (idle && gIdeMainWindow) PostMessageA(gIdeMainWindow, WM_IDE_CHECKFILES, 0, 0);
}

void ideDisableDebugCommands(void) {
  static const int group[] = {40206, 40207, 40208, 40201, 40202, 40203, 40204, 40205,
                              40227, 40214, 40213, 40209, 40210, 40211, 40212, 40447};
  HMENU menu = gIdeMenu ? gIdeMenu : (gIdeMainWindow ? GetMenu(gIdeMainWindow) : NULL);
  if (menu) {
    EnableMenuItem(menu, 5, MF_BYPOSITION | MF_GRAYED);
    if (gIdeMainWindow) DrawMenuBar(gIdeMainWindow);
  }
  for (int id : group) ideSetCommandState(id, 0);
}

void ideReloadChangedFiles(void) {}

// ---- file tabs ------------------------------------------------------------------------------------
HWND ideCreateFilesTab(HWND mainWindow) {
  ghwndFilesTab = CreateWindowExA(0, WC_TABCONTROLA, "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | TCS_TOOLTIPS, 0,
                                  0, 0, 0, mainWindow, (HMENU)(UINT_PTR)101, gIdeInstance, NULL);
  return ghwndFilesTab;
}

EdiDoc* ideActiveEditor(void) { return gActive; }
int ideEditorCount(void) { return (int)gEditors.size(); }
EdiDoc* ideEditorAt(int index) { return index >= 0 && index < (int)gEditors.size() ? gEditors[index] : nullptr; }

void ideActivateEditor(EdiDoc* doc) {
  int tab = tabOf(doc);
  if (tab < 0) return;
  gActive = doc;
  for (EdiDoc* d : gEditors)
    if (d->hwndFrame) ShowWindow(d->hwndFrame, d == doc ? SW_SHOW : SW_HIDE);
  if (ghwndFilesTab && TabCtrl_GetCurSel(ghwndFilesTab) != tab) TabCtrl_SetCurSel(ghwndFilesTab, tab);
  ManUserResizeAll(1);
  EdiSetFocus(doc);
}

EdiDoc* ideOpenFile(LPCSTR path, DWORD flags) {
  if (!path || !*path) return nullptr;
  char full[MAX_PATH];
  DWORD n = GetFullPathNameA(path, MAX_PATH, full, NULL);
  if (n == 0 || n >= MAX_PATH) lstrcpynA(full, path, MAX_PATH);
  for (EdiDoc* d : gEditors)
    if (lstrcmpiA(d->fileName, full) == 0) {
      ideActivateEditor(d);
      return d;
    }
  DWORD open = openFlagsOf(full) | (flags & (EDI_OPEN_BINARY | EDI_OPEN_NOEDIT));
  EdiDoc* doc = EdiReadFileIn(full, gIdeMainWindow, open);
  if (!doc) {
    MsgPrintf("\nERROR: Failed to open %s\n", full);
    return nullptr;
  }
  gEditors.push_back(doc);
  if (ghwndFilesTab) {
    TCITEMA item;
    std::memset(&item, 0, sizeof item);
    item.mask = TCIF_TEXT | TCIF_PARAM;
    item.pszText = (LPSTR)baseName(full);
    item.lParam = (LPARAM)doc;
    SendMessageA(ghwndFilesTab, TCM_INSERTITEMA, (WPARAM)(gEditors.size() - 1), (LPARAM)&item);
  }
  ideActivateEditor(doc);
  return doc;
}

int ideCloseAllEditors(int ask) {
  if (ask) {
    for (EdiDoc* d : gEditors) {
      if (!EdiIsFileChanged(d)) continue;
      int answer = ManAuxMsgBox(gIdeMainWindow, MB_YESNOCANCEL | MB_ICONQUESTION, "Save changes to %s?", d->fileName);
      if (answer == IDYES) {
        if (!EdiFileSave(d)) return 0;
      } else if (answer != IDNO) {
        return 0;  // cancelled (or no answer): nothing is lost
      }
    }
  }
  if (ghwndFilesTab) SendMessageA(ghwndFilesTab, TCM_DELETEALLITEMS, 0, 0);
  std::vector<EdiDoc*> docs;
  docs.swap(gEditors);
  gActive = nullptr;
  for (EdiDoc* d : docs) EdiFileClose(d);
  return 1;
}
