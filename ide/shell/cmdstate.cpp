// Command states, the main menu's states and captions, the recent lists and the Window menu.
#include "ide.h"

#include <cstring>

namespace {

struct CommandState {
  int command;
  int state;
};
CommandState gCommandStates[64];
int gCommandStateCount;

}  // namespace

int ideGetCommandState(int command) {
  for (int i = 0; i < gCommandStateCount; i++)
    if (gCommandStates[i].command == command) return gCommandStates[i].state;
  return -1;
}

void ideSetCommandState(int command, int state) {
  for (int i = 0; i < gCommandStateCount; i++)
    if (gCommandStates[i].command == command) {
      gCommandStates[i].state = state;
      return;
    }
  if (gCommandStateCount < (int)(sizeof gCommandStates / sizeof gCommandStates[0]))
    gCommandStates[gCommandStateCount++] = {command, state};
}

void ideUpdateBookmarkCommands(EdiDoc*) {}
void ideRecentListPush(int projects, LPCSTR path, DWORD flags) {
  gIdeLaterCalls.push_back(std::string(projects ? "recentProject " : "recentFile ") + path + " " + std::to_string(flags));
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


int ideCanCompileEditorFile(void) { return ideGetCommandState(40056) == IDE_STATE_ENABLED; }
int ideCanCompileActiveFile(void) { return ideGetCommandState(40063) == IDE_STATE_ENABLED; }
void ideUpdateCompileCurrentCommands(int) {}
void ideUpdateProjectFileCommands(int) {}
void ideSetInstallerBusy(int) {}
int ideIsInstallerBusy(void) { return 0; }
LPCSTR ideCommandTipText(int, LPSTR, int) { return nullptr; }
void recentListRemove(int, LPCSTR) {}
int recentListRead(int, LPCSTR) { return 0; }
int recentListWrite(std::string&, int) { return 0; }
int recentListOpen(int, int) { return 0; }
LPCSTR recentListEntry(int, int, DWORD*) { return nullptr; }
void ideActivateWindowMenuItem(int) {}
void ideOnFileTabsChanged(int) {}
void menuUpdateMainMenu(void) {}
