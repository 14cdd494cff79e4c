// The folder browser (SHBrowseForFolder) and the item id lists it hands out.
#include "shell_internal.h"

#include <ole2.h>
#include <shlobj.h>

extern "C" {

PIDLIST_ABSOLUTE WINAPI SHBrowseForFolderA(LPBROWSEINFOA) { return NULL; }
BOOL WINAPI SHGetPathFromIDListA(PCIDLIST_ABSOLUTE, LPSTR path) {
  if (path) path[0] = 0;
  return FALSE;
}
HRESULT WINAPI SHGetSpecialFolderLocation(HWND, int, PIDLIST_ABSOLUTE* pidl) {
  if (pidl) *pidl = NULL;
  return E_FAIL;
}
void WINAPI ILFree(PIDLIST_ABSOLUTE pidl) { CoTaskMemFree(pidl); }

}  // extern "C"
