// What start-up and the main window call of the IDE's areas that are built later (the info pane,
// the debugger, projects, command states, recent lists),
// each the least that lets the IDE run without its area; and the least of the file tabs: an
// editor per file, a tab per editor, the selected tab's editor active.
#include "ide.h"

#include <algorithm>
#include <cstring>

std::vector<std::string> gIdeLaterCalls;

// ---- debugger ---------------------------------------------------------------------------------------
int debugLoadLibrary(void) { return 0; }
int debugHandleEvent(HWND, UINT, WPARAM, LPARAM) { return 0; }
LPCSTR debugTipText(void) { return nullptr; }



