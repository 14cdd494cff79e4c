// Program entry, the start-up sequence and the message loop.
#include "ide.h"

HINSTANCE gIdeInstance;
HWND gIdeMainWindow;
DWORD gIdeMainThreadId;
HANDLE gIdeMainThread;
HACCEL gIdeAccel;
HMENU gIdeMenu;
char gIdeInstallDir[MAX_PATH];
char gIdeHelpPath[MAX_PATH];
char gIdeUserDir[MAX_PATH];
char gIdeSettingsPath[MAX_PATH];
int gIdeDebuggerBound;
HWND gIdeTooltip;
HWND gIdeFindDialog, gIdeReplaceDialog, gIdeMemoryWindow;

int ideMain(HINSTANCE, LPCSTR, int) { return 0; }
int ideStartup(LPCSTR, int) { return 0; }
int ideMessageLoop(void) { return 0; }
int ideHandleCommandLine(LPCSTR) { return 0; }
