// The Customize dialog: its six pages (Editor, Keys, Appearance, File Types, Misc., Debugger).
#include "ide.h"

INT_PTR customizeDialog(HWND) {
  ideNotApplicable();
  return 0;
}
void customizeApplySettings(void) {}
