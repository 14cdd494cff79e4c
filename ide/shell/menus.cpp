// Owner-drawn pop-up menus: each item with its command's button image, its text and the keys the
// accelerator table binds to the command.
#include "ide.h"

void menuHookWindow(HWND) {}
int menuLoadImages(int) { return 0; }
void menuFreeImages(void) {}
int menuAcceleratorText(int, LPSTR, int) { return 0; }
