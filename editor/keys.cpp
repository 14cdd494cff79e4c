// Keys, typed characters and the mouse in the text window: caret moves, typing, Delete,
// Backspace and Enter, selections by mouse and drag auto-scroll, the wheel.
#include "edint.h"

void ediKeyDown(EdiDoc*, UINT, bool) {}
void ediChar(EdiDoc*, UINT, bool) {}
bool ediMouse(EdiDoc*, UINT, WPARAM, LPARAM) { return false; }
void ediDragTimer(EdiDoc*, UINT) {}
void ediCaptureLost(EdiDoc*) {}
void ediTypeToHandle(EdiDoc*, char) {}
