// The info pane: its tabs and the project tree (the modules tree and the exports list come later).
#include "ide.h"

#include <cstdlib>
#include <cstring>


namespace {

const char kInfoClass[] = "ZoquelInfo";
const int kTabId = 1, kProjectTreeId = 2;

LPSTR copyText(LPCSTR s) {
  size_t n = s ? std::strlen(s) : 0;
  LPSTR p = (LPSTR)std::malloc(n + 1);
  if (p) {
    if (n) std::memcpy(p, s, n);
    p[n] = 0;
  }
  return p;
}

LRESULT onNotify(NMHDR* h) {
  if (!h) return 0;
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
  if (h->hwndFrom == ghwndProjectTree && (h->code == NM_DBLCLK || h->code == NM_RETURN)) {
    projectOpenSelectedItem();
    return 0;
  }
  return 0;
}

LRESULT CALLBACK infoWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NOTIFY:
      return onNotify((NMHDR*)lParam);
    case WM_DESTROY:
      if (hwnd == ghwndInfo) {
        ghwndInfo = ghwndInfoTab = ghwndProjectTree = ghwndTreeProject = NULL;
      }
      return 0;
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

}  // namespace

// ---- records ------------------------------------------------------------------------------------
InfoTreeItem* infoNewTreeItem(DWORD kind, LPCSTR path) {
  size_t n = path ? std::strlen(path) : 0;
  InfoTreeItem* item = (InfoTreeItem*)std::calloc(1, sizeof(InfoTreeItem) + n + 1);
  if (!item) return nullptr;
  item->kind = kind;
  item->path = (LPSTR)(item + 1);
  if (n) std::memcpy(item->path, path, n);
  return item;
}

void infoFreeTreeItem(InfoTreeItem* item) {
  if (!item) return;
  std::free(item->label);
  std::free(item->buildName);
  std::free(item->preBuild);
  std::free(item->postBuild);
  std::free(item);
}

void infoSetTreeItemText(LPSTR* field, LPCSTR text) {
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

int infoCreatePane(HWND mainWindow) {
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
    static const char* const kTexts[] = {"Files", "Modules", "Exports"};
    for (int i = 0; i < 3; i++) {
      TCITEMA item;
      std::memset(&item, 0, sizeof item);
      item.mask = TCIF_TEXT;
      item.pszText = (LPSTR)kTexts[i];
      SendMessageA(ghwndInfoTab, TCM_INSERTITEMA, (WPARAM)i, (LPARAM)&item);
    }
  }
  // Without a tree view class the project lives on without its view.
  ghwndProjectTree = CreateWindowExA(
      WS_EX_CLIENTEDGE, WC_TREEVIEWA, "",
      WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT | TVS_INFOTIP |
          TVS_SHOWSELALWAYS,
      0, 0, 0, 0, ghwndInfo, (HMENU)(UINT_PTR)kProjectTreeId, gIdeInstance, NULL);
  ghwndTreeProject = ghwndProjectTree;
  if (ghwndProjectTree) SetWindowPos(ghwndProjectTree, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  return 1;
}

void infoShowTab(int tab) {
  if (tab < 0 || tab > 2) tab = 0;
  if (ghwndInfoTab && TabCtrl_GetCurSel(ghwndInfoTab) != tab) TabCtrl_SetCurSel(ghwndInfoTab, tab);
  HWND views[3] = {ghwndProjectTree, ghwndTreeModules, ghwndList};
  for (int i = 0; i < 3; i++)
    if (views[i]) ShowWindow(views[i], i == tab ? SW_SHOW : SW_HIDE);
  if (tab == 0) infoRefreshProjectImages();
}

int infoGetListColumns(int*, int*) { return 0; }
void infoRefreshProjectImages(void) {}
void infoRefreshModulesIde(void) {}

// ---- the modules tree and the exports list ------------------------------------------------------
HIMAGELIST infoModulesImageList(void) { return NULL; }
int infoImageForKind(DWORD) { return -1; }
int infoRemoveModuleNode(ModuleTableEntry*) { return 0; }
void infoClearTrees(void) {}
int infoGoToDefinition(LPCSTR, LPCSTR) { return 0; }
int projectAddFile(DWORD, LPCSTR) { return 0; }
void projectAddFilesDialog(DWORD) {}
void projectDropFiles(HDROP) {}
int projectReplaceItem(InfoTreeItem*, InfoTreeItem*) { return 0; }
int projectCopyTreeTo(HWND) { return 0; }
void infoApplyColours(void) {}
ModuleTableEntry* moduleFindByFileName(LPCSTR path) { return moduleFindByName(path); }
int ideOpenContainingFolder(LPCSTR) { return 0; }
int infoDispatchCommand(int) { return 0; }
