// Image lists: rows of equally sized pictures, each with an optional mask, drawn by index.
#pragma once
#include "types.h"
#include "gdi.h"

// Left incomplete on purpose of use: callers hold only the pointer and reach the list through the
// functions below.
struct _IMAGELIST;
typedef struct _IMAGELIST* HIMAGELIST;

// Both have a non-zero top byte, which a colour made by RGB() never has, so neither can be
// mistaken for a real colour.
#define CLR_NONE    0xFFFFFFFFL
#define CLR_DEFAULT 0xFF000000L

// ILC_MASK is a bit to add to one colour format. The formats ILC_COLOR4 to ILC_COLOR32 equal their
// bits per pixel and must not be combined with each other: ILC_COLOR8 | ILC_COLOR16 is 0x18, which
// is ILC_COLOR24.
#define ILC_MASK     0x00000001
#define ILC_COLOR    0x00000000
#define ILC_COLORDDB 0x000000FE
#define ILC_COLOR4   0x00000004
#define ILC_COLOR8   0x00000008
#define ILC_COLOR16  0x00000010
#define ILC_COLOR24  0x00000018
#define ILC_COLOR32  0x00000020

#define ILD_NORMAL      0x00000000
#define ILD_TRANSPARENT 0x00000001
#define ILD_MASK        0x00000010
#define ILD_IMAGE       0x00000020
#define ILD_BLEND25     0x00000002
#define ILD_BLEND50     0x00000004
#define ILD_FOCUS       ILD_BLEND25
#define ILD_SELECTED    ILD_BLEND50

// The bitmaps are the list's own and hold many images, so the caller must not delete them; rcImage
// says where the one asked for lies.
typedef struct _IMAGEINFO {
  HBITMAP hbmImage;
  HBITMAP hbmMask;
  int Unused1;
  int Unused2;
  RECT rcImage;
} IMAGEINFO, *LPIMAGEINFO;

W32_API HIMAGELIST WINAPI ImageList_Create(int cx, int cy, UINT flags, int cInitial, int cGrow);
W32_API BOOL WINAPI ImageList_Destroy(HIMAGELIST himl);
W32_API int WINAPI ImageList_GetImageCount(HIMAGELIST himl);
W32_API BOOL WINAPI ImageList_SetImageCount(HIMAGELIST himl, UINT uNewCount);
// One bitmap may carry several images side by side: 64 pixels wide in a list of 16-pixel images,
// it adds four. The result is the index of the first, or -1 on failure.
W32_API int WINAPI ImageList_Add(HIMAGELIST himl, HBITMAP hbmImage, HBITMAP hbmMask);
W32_API int WINAPI ImageList_AddMasked(HIMAGELIST himl, HBITMAP hbmImage, COLORREF crMask);
W32_API int WINAPI ImageList_ReplaceIcon(HIMAGELIST himl, int i, HICON hicon);
W32_API BOOL WINAPI ImageList_Replace(HIMAGELIST himl, int i, HBITMAP hbmImage, HBITMAP hbmMask);
W32_API BOOL WINAPI ImageList_Remove(HIMAGELIST himl, int i);
W32_API BOOL WINAPI ImageList_Draw(HIMAGELIST himl, int i, HDC hdcDst, int x, int y, UINT fStyle);
W32_API BOOL WINAPI ImageList_DrawEx(HIMAGELIST himl, int i, HDC hdcDst, int x, int y, int dx, int dy,
                                     COLORREF rgbBk, COLORREF rgbFg, UINT fStyle);
W32_API BOOL WINAPI ImageList_GetIconSize(HIMAGELIST himl, int* cx, int* cy);
// Changing the size empties the list, so the images have to be added again.
W32_API BOOL WINAPI ImageList_SetIconSize(HIMAGELIST himl, int cx, int cy);
W32_API HICON WINAPI ImageList_GetIcon(HIMAGELIST himl, int i, UINT flags);
W32_API COLORREF WINAPI ImageList_SetBkColor(HIMAGELIST himl, COLORREF clrBk);
W32_API COLORREF WINAPI ImageList_GetBkColor(HIMAGELIST himl);
W32_API BOOL WINAPI ImageList_GetImageInfo(HIMAGELIST himl, int i, IMAGEINFO* pImageInfo);
W32_API HIMAGELIST WINAPI ImageList_Duplicate(HIMAGELIST himl);
W32_API HIMAGELIST WINAPI ImageList_LoadImageA(HINSTANCE hi, LPCSTR lpbmp, int cx, int cGrow, COLORREF crMask,
                                               UINT uType, UINT uFlags);
#define ImageList_LoadImage ImageList_LoadImageA
// Index -1 means append here, whereas for ImageList_Remove, just below, it means every image.
#define ImageList_AddIcon(himl, hicon) ImageList_ReplaceIcon(himl, -1, hicon)
#define ImageList_RemoveAll(himl) ImageList_Remove(himl, -1)
#define ImageList_LoadBitmap(hi, lpbmp, cx, cGrow, crMask) \
  ImageList_LoadImage(hi, lpbmp, cx, cGrow, crMask, IMAGE_BITMAP, 0)
