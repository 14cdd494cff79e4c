// Helpers of the IDE program's tests: a settings folder of the test's own, the settings file's
// path as the IDE computes it, and reading a settings file back.
#pragma once
#include <ide.h>

#include <gtest/gtest.h>
#include <shlobj.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../../support/zqtest.h"

namespace shelltest {

// The lines of a pane's document.
inline std::vector<std::string> paneLines(int pane) {
  std::vector<std::string> out;
  EdiDoc* doc = IDEMsgGetEditor(pane);
  for (EdiLine* n = doc ? doc->head.next : nullptr; n; n = n->next) out.emplace_back(n->text, n->length);
  return out;
}

inline std::string joined(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\n";
  return s;
}

// Where the IDE keeps Zq.ini with the application-data folder of the environment as it is: the
// per-user folder when the folder lookup works, else the current folder.
inline std::string settingsPathFor(const std::string& currentFolder) {
  char base[MAX_PATH];
  if (SHGetFolderPathA(NULL, CSIDL_APPDATA, NULL, 0, base) >= 0 && base[0])
    return std::string(base) + "/Zoquel IDE/Zq.ini";
  return currentFolder + "/Zq.ini";
}

// A file's bytes ("" when missing).
inline std::string readFile(const std::string& path) {
  DWORD size = 0;
  LPSTR block = nullptr;
  if (BasReadFileIn(path.c_str(), &size, &block) != 0 || !block) return std::string();
  std::string s(block, size);
  BasFree(block);
  return s;
}

// The IDE's main window as the start-up makes it, without the rest of the start-up: the settings
// (and temp) folder under configDir, the help frame, the editor and the message panes; withTabs
// adds the panes' tab strip and the file tabs, as the program has them.
inline void makeMainWindow(const std::string& configDir, int width, int height, bool withTabs) {
  SetEnvironmentVariableA("XDG_CONFIG_HOME", configDir.c_str());
  setenv("XDG_CONFIG_HOME", configDir.c_str(), 1);
  ASSERT_TRUE(ideInitialize(GetModuleHandleA(NULL)));
  HWND main = CreateWindowExA(0, IDE_CLASS, IDE_CAPTION, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 10, 10, width, height,
                              NULL, NULL, GetModuleHandleA(NULL), NULL);
  ASSERT_TRUE(main);
  gIdeMainWindow = main;
  ASSERT_TRUE(HelpInit(main));
  ASSERT_TRUE(EdiInitEditor(main));
  if (withTabs) {
    ASSERT_TRUE(IDEMsgInit(main, &ideOnPaneDoubleClick, 0));
    ASSERT_TRUE(ideCreateFilesTab(main));
  } else {
    ASSERT_TRUE(IDEMsgInitPanes(&ideOnPaneDoubleClick, 0));
  }
}

// The commands of a toolbar's buttons in their order, -1 for a separator.
inline std::vector<int> toolbarCommands(HWND toolbar) {
  std::vector<int> out;
  int n = (int)SendMessageA(toolbar, TB_BUTTONCOUNT, 0, 0);
  for (int i = 0; i < n; i++) {
    TBBUTTON b;
    std::memset(&b, 0, sizeof b);
    SendMessageA(toolbar, TB_GETBUTTON, (WPARAM)i, (LPARAM)&b);
    out.push_back((b.fsStyle & BTNS_SEP) ? -1 : b.idCommand);
  }
  return out;
}

// Selects a tab of a dialog's tab control as a click would: the dialog hears TCN_SELCHANGING
// (where a page may refuse) and then TCN_SELCHANGE.
inline void selectDialogTab(HWND dialog, int tabId, int index) {
  HWND tab = GetDlgItem(dialog, tabId);
  NMHDR nm;
  nm.hwndFrom = tab;
  nm.idFrom = (UINT_PTR)tabId;
  nm.code = TCN_SELCHANGING;
  if (SendMessageA(dialog, WM_NOTIFY, (WPARAM)tabId, (LPARAM)&nm)) return;
  TabCtrl_SetCurSel(tab, index);
  nm.code = TCN_SELCHANGE;
  SendMessageA(dialog, WM_NOTIFY, (WPARAM)tabId, (LPARAM)&nm);
}

inline BOOL CALLBACK findOwnedTooltip(HWND w, LPARAM lp) {
  HWND* io = (HWND*)lp;  // in: the owner; out: its tooltip
  char cls[64] = "";
  GetClassNameA(w, cls, sizeof cls);
  if (lstrcmpiA(cls, TOOLTIPS_CLASSA) || GetWindow(w, GW_OWNER) != io[0]) return TRUE;
  io[1] = w;
  return FALSE;
}
// The tooltip a window of this thread owns; NULL when none.
inline HWND ownedTooltip(HWND owner) {
  HWND io[2] = {owner, nullptr};
  EnumThreadWindows(GetCurrentThreadId(), findOwnedTooltip, (LPARAM)io);
  return io[1];
}
// The text a tooltip gives for one of its tools.
inline std::string toolText(HWND tip, HWND toolWindow, UINT_PTR id) {
  char text[300] = "";
  TTTOOLINFOA ti;
  std::memset(&ti, 0, sizeof ti);
  ti.cbSize = sizeof ti;
  ti.hwnd = toolWindow;
  ti.uId = id;
  ti.lpszText = text;
  SendMessageA(tip, TTM_GETTEXTA, sizeof text, (LPARAM)&ti);
  return text;
}

}  // namespace shelltest
