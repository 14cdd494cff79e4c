// Files dropped on a window.
#include <windows.h>
#include <shellapi.h>

extern "C" {

void WINAPI DragAcceptFiles(HWND, BOOL) {}
UINT WINAPI DragQueryFileA(HDROP, UINT, LPSTR, UINT) { return 0; }
BOOL WINAPI DragQueryPoint(HDROP, POINT*) { return FALSE; }
void WINAPI DragFinish(HDROP) {}

}  // extern "C"
