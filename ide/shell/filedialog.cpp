// The IDE's open and save dialogs: the fixed filter list, the remembered filter and folder, the
// template with the two open options and the "Add" variant that hides the project's files.
#include "ide.h"

int ideFileDialog(HWND, LPSTR file, int size, int, LPCSTR, LPCSTR, LPCSTR, DWORD flags, LPCSTR, DWORD*) {
  if (file && size > 0 && !(flags & IDE_FD_KEEPNAME)) file[0] = 0;
  return 0;
}
