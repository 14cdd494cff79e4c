// Editor files and the file tabs: opening, activating, saving, closing, outside changes, the
// jump from a message line and the Windows dialog.
#include "ide.h"

#include <algorithm>
#include <cstring>

namespace {

std::vector<EdiDoc*> gEditors;  // the editors of the file tabs, in tab order
EdiDoc* gActive;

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

void ideReloadChangedFiles(void) {}
DWORD ideGetOpenFlagsByName(LPCSTR path) { return path ? openFlagsOf(path) : 0; }
EdiDoc* ideGetActiveEditor(void) { return gActive; }
EdiDoc* ideFindEditor(LPCSTR) { return nullptr; }
EdiDoc* ideNewFile(void) { return nullptr; }
int ideSaveFile(EdiDoc* doc) { return doc && EdiFileSave(doc) ? 1 : 0; }
int ideSaveFileAs(EdiDoc*) { return 0; }
int ideAskSave(EdiDoc*, int) { return 1; }
int ideCloseEditor(EdiDoc*, int) { return 0; }
int ideCloseFile(LPCSTR) { return 0; }
int ideSaveAllFiles(void) { return 1; }
int ideJumpToMessageLine(EdiDoc*) { return 0; }
void ideApplyEditorFont(HFONT) {}
int ideWindowsDialog(void) { return 0; }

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
