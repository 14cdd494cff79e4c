// Hover tips: the declaration of the word under the mouse in a source editor.
#include "ide.h"

int ideHoverTipsHook(EdiDoc*, int) { return 0; }
void ideSourceTipUpdate(WPARAM, LPARAM) {}
