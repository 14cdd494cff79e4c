// The pane frame: its tab strip, shared scroll bar, status text and progress bar, and the pane
// documents as editor windows in it.
#include "orbint.h"

extern "C" {

HWND WINAPI IDEMsgInit(HWND, EdiDblClkCallback, int) { return nullptr; }
EdiDoc* WINAPI IDEMsgGetSelectedEditor(void) { return nullptr; }
int WINAPI IDEMsgShowWindow(int) { return -1; }
void WINAPI IDEMsgRefreshWindows(void) {}
COLORREF WINAPI IDEMsgSetColorHottrack(COLORREF colour) { return colour; }

}  // extern "C"
