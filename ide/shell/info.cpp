// The info pane: its tabs and the project tree (the modules tree and the exports list come later).
#include "ide.h"

int infoCreatePane(HWND) { return 1; }  // no info pane yet: ghwndInfo stays null
void infoShowTab(int) {}
int infoGetListColumns(int*, int*) { return 0; }
void infoRefreshProjectImages(void) {}
void infoRefreshModulesIde(void) {}

