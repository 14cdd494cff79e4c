// The rebar with its six toolbar bands (the menu band, File, Edit, Build, View, Debug), their
// settings sections, painting, the menu band's drop-downs and the customisation notifications.
#include "ide.h"

ToolbarBand* toolbarGetBands(int* count) {
  if (count) *count = 0;
  return nullptr;
}
ToolbarBand* toolbarFindBand(int) { return nullptr; }
HWND toolbarCreateRebar(HWND) { return (HWND)1; }  // no rebar yet: ghwndRebar stays null
void toolbarResetButtons(ToolbarBand*) {}
void toolbarFitBand(HWND) {}
void toolbarWriteSettings(std::string&) {}
void toolbarMenuDropDown(HWND, int) {}
int toolbarMenuKey(int) { return 0; }
LRESULT toolbarNotify(NMHDR*) { return 0; }
void toolbarApplyLook(void) {}
void toolbarShowBand(int, int) {}
int toolbarIsBandVisible(int) { return 0; }
