// Find in files: the project's files, the open files or a folder tree searched for a text, one
// line per matching line printed to a Find Results pane; folder searches run in a worker thread.
#include "ide.h"

DWORD gIdeSearchFlags;

INT_PTR findInFilesDialog(HWND) {
  ideNotApplicable();
  return 0;
}
void findStop(void) {}
void findSearchFile(LPCSTR, LPCSTR) {}
void findSearchFolder(LPCSTR, LPCSTR, LPCSTR) {}
void findWriteSettings(std::string&) {}
int findReadSettings(LPCSTR) { return 1; }
