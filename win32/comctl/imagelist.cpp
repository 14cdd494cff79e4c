// Image lists.
#include <windows.h>
#include <commctrl.h>

extern "C" {

HIMAGELIST WINAPI ImageList_Create(int, int, UINT, int, int) { return nullptr; }
BOOL WINAPI ImageList_Destroy(HIMAGELIST) { return FALSE; }
int WINAPI ImageList_GetImageCount(HIMAGELIST) { return 0; }
BOOL WINAPI ImageList_SetImageCount(HIMAGELIST, UINT) { return FALSE; }
int WINAPI ImageList_Add(HIMAGELIST, HBITMAP, HBITMAP) { return -1; }
int WINAPI ImageList_AddMasked(HIMAGELIST, HBITMAP, COLORREF) { return -1; }
int WINAPI ImageList_ReplaceIcon(HIMAGELIST, int, HICON) { return -1; }
BOOL WINAPI ImageList_Replace(HIMAGELIST, int, HBITMAP, HBITMAP) { return FALSE; }
BOOL WINAPI ImageList_Remove(HIMAGELIST, int) { return FALSE; }
BOOL WINAPI ImageList_Draw(HIMAGELIST, int, HDC, int, int, UINT) { return FALSE; }
BOOL WINAPI ImageList_DrawEx(HIMAGELIST, int, HDC, int, int, int, int, COLORREF, COLORREF, UINT) { return FALSE; }
BOOL WINAPI ImageList_GetIconSize(HIMAGELIST, int*, int*) { return FALSE; }
BOOL WINAPI ImageList_SetIconSize(HIMAGELIST, int, int) { return FALSE; }
HICON WINAPI ImageList_GetIcon(HIMAGELIST, int, UINT) { return nullptr; }
COLORREF WINAPI ImageList_SetBkColor(HIMAGELIST, COLORREF) { return CLR_NONE; }
COLORREF WINAPI ImageList_GetBkColor(HIMAGELIST) { return CLR_NONE; }
BOOL WINAPI ImageList_GetImageInfo(HIMAGELIST, int, IMAGEINFO*) { return FALSE; }
HIMAGELIST WINAPI ImageList_Duplicate(HIMAGELIST) { return nullptr; }
HIMAGELIST WINAPI ImageList_LoadImageA(HINSTANCE, LPCSTR, int, int, COLORREF, UINT, UINT) { return nullptr; }

}  // extern "C"
