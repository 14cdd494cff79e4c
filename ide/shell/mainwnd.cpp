// The main window: its class, its procedure with the IDE's private messages, and the command
// dispatcher.
#include "ide.h"

ATOM ideRegisterMainClass(HINSTANCE) { return 0; }
LRESULT CALLBACK ideMainWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(hwnd, message, wParam, lParam);
}
int ideDispatchCommand(HWND, int, int, HWND) { return 0; }
int WINAPI ideOnPaneDoubleClick(EdiDoc*) { return 0; }
