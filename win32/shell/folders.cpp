// The user's folders.
#include <windows.h>
#include <shlobj.h>

extern "C" {

HRESULT WINAPI SHGetFolderPathA(HWND, int, HANDLE, DWORD, LPSTR path) {
  if (path) *path = 0;
  return (HRESULT)0x80004005L;
}

}  // extern "C"
