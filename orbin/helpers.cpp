// The error dialog, the product's message box and small string, number and drawing routines.
#include "orbint.h"

extern "C" {

void WINAPI HelpShowError(int) {}
void WINAPI HelpDbgShowError(LPCSTR, int, LPCSTR, int) {}
BOOL WINAPI HelpCenterWindow(HWND, HWND) { return FALSE; }
int WINAPIV ManAuxMsgBox(HWND, UINT, LPCSTR, ...) { return 0; }
BOOL WINAPI ManAuxPostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return PostMessageA(window, message, wParam, lParam);
}
LPSTR WINAPI ManAuxSkipWhiteSpaces(LPSTR text) { return text; }
int WINAPI ManAuxToUpperStr(LPSTR) { return 0; }
int WINAPI ManAuxToLowerStr(LPSTR) { return 0; }
int WINAPI ManAuxStrcmpi(LPCSTR, LPCSTR) { return 0; }
LPSTR WINAPI ManAuxStripPath(LPSTR path) { return path; }
int WINAPI ManAuxGetHexNumber(HWND, int, DWORD*) { return 0; }
int WINAPI ManAuxGetDecNumber(HWND, int, int*) { return 0; }
void WINAPI ManAuxFillRect(HDC, const RECT*, COLORREF) {}
void WINAPI ManAuxFillGradientRect(HDC, const RECT*, COLORREF) {}
void WINAPI ManAuxDrawHottrack(HDC, const RECT*) {}

}  // extern "C"
