// The Find and Replace dialogs (modeless), the find-next commands and the Go to Line dialog, with
// the histories and flags kept in the [EDITOR] section.
#include "ide.h"

DWORD gIdeFindFlags;

int ideFindNext(EdiDoc*) { return 0; }
int ideFindPrevious(EdiDoc*) { return 0; }
HWND findOpenDialog(int) {
  ideNotApplicable();
  return NULL;
}
INT_PTR findGoToLineDialog(HWND) {
  ideNotApplicable();
  return 0;
}
int findWriteEditorSettings(std::string&) { return 1; }
int findReadEditorSettings(LPCSTR) { return 1; }
