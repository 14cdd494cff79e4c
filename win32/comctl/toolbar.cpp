// The toolbar control ("ToolbarWindow32").
#include <commctrl.h>

extern "C" {

HWND WINAPI CreateToolbarEx(HWND, DWORD, UINT, int, HINSTANCE, UINT_PTR, LPCTBBUTTON, int, int, int, int, int, UINT) {
  SetLastError(ERROR_NOT_SUPPORTED);
  return NULL;
}

}  // extern "C"
