// The layout of the main window: info pane, editor area, message panes.
#include "orbint.h"

extern "C" {

void WINAPI ManUserInitMsgPos(void) {}
void WINAPI ManUserInitInfoPos(void) {}
int WINAPI ManUserCalcMsgPos(void) { return 0; }
int WINAPI ManUserCalcInfoPos(void) { return 0; }
void WINAPI ManUserCalcEdiPos(RECT* rect) { SetRectEmpty(rect); }
RECT* WINAPI ManUserAdjustEdiPos(RECT* rect) { return rect; }
void WINAPI ManUserResizeAll(int) {}
void WINAPI IDEMsgSizeWindows(const RECT*) {}

}  // extern "C"
