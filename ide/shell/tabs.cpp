// The IDE's tab controls (painting, hot tracking, the close glyph), its tooltip windows and the
// context menus of editors, panes and the file tabs.
#include "ide.h"

void tabEnhance(HWND, int) {}
IdeTabRecord* tabSetCloseCommand(HWND, int) { return nullptr; }
HWND ideCreateTooltipWindow(HWND) { return nullptr; }
HWND ideCreateDialogTooltips(HWND) { return nullptr; }
int ideContextMenu(HWND, HWND) { return 0; }
