// Drawing: device contexts, pens, brushes, fonts, bitmaps, regions and the raster operations.
// Declared as on 32-bit Windows (ANSI entry points); the window-side helpers (FillRect, DrawText,
// DrawEdge, GetDC) are in user.h.
#pragma once
#include "types.h"
#include "user.h"

// Declares the drawing API around handles: a device context carries the selected pen, brush, font,
// bitmap and clip region, and the drawing calls take their look from it. The usual order is to
// create an object, select it while keeping the previous one, draw, select the previous one back
// and then delete the object. Bitmaps come in two kinds, device bitmaps and device-independent
// ones whose header describes the pixel format. Records such as LOGFONTA and LOGPEN describe an
// object for creation, and GetObject reads such descriptions back.
typedef void* HGDIOBJ;
// Each handle is a pointer to its own struct type, so passing an HPEN for an HFONT doesn't
// compile. HGDIOBJ is void*, so any of them converts to it, but in C++ the way back needs a cast.
typedef struct HPEN__* HPEN;
typedef struct HFONT__* HFONT;
typedef struct HPALETTE__* HPALETTE;
typedef int* LPINT;

// Red is in the lowest byte: RGB(255, 128, 0) is 0x000080FF. Each argument is cut to a byte, so
// 256 becomes 0 rather than 255.
#define RGB(r, g, b) ((COLORREF)(((BYTE)(r) | ((WORD)((BYTE)(g)) << 8)) | (((DWORD)(BYTE)(b)) << 16)))
#define GetRValue(rgb) (LOBYTE(rgb))
// The WORD cast drops blue before the shift: 0x000080FF becomes 0x80FF, then 0x80, which is 128.
#define GetGValue(rgb) (LOBYTE(((WORD)(rgb)) >> 8))
#define GetBValue(rgb) (LOBYTE((rgb) >> 16))
// The top byte is set, which RGB never does, so this can't be mistaken for a colour made by it.
#define CLR_INVALID 0xFFFFFFFF

// The count includes the closing zero, so a face name has at most 31 characters.
#define LF_FACESIZE 32
typedef struct tagLOGFONTA {
  // A positive height is that of the cell, a negative one that of the characters without internal
  // leading, and 0 asks for a default. For 10 points at 96 dpi, 10 * 96 / 72 rounds to 13, passed
  // as -13.
  LONG lfHeight;
  LONG lfWidth;
  // Angles are in tenths of a degree, so 900 is a quarter turn.
  LONG lfEscapement;
  LONG lfOrientation;
  LONG lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  CHAR lfFaceName[LF_FACESIZE];
} LOGFONTA, *PLOGFONTA, *LPLOGFONTA;
typedef LOGFONTA LOGFONT;
typedef LPLOGFONTA LPLOGFONT;

typedef struct tagTEXTMETRICA {
  // tmHeight is tmAscent + tmDescent. tmInternalLeading lies inside it, but tmExternalLeading does
  // not and has to be added for line spacing.
  LONG tmHeight;
  LONG tmAscent;
  LONG tmDescent;
  LONG tmInternalLeading;
  LONG tmExternalLeading;
  LONG tmAveCharWidth;
  LONG tmMaxCharWidth;
  LONG tmWeight;
  LONG tmOverhang;
  LONG tmDigitizedAspectX;
  LONG tmDigitizedAspectY;
  BYTE tmFirstChar;
  BYTE tmLastChar;
  BYTE tmDefaultChar;
  BYTE tmBreakChar;
  BYTE tmItalic;
  BYTE tmUnderlined;
  BYTE tmStruckOut;
  BYTE tmPitchAndFamily;
  BYTE tmCharSet;
} TEXTMETRICA, *PTEXTMETRICA, *LPTEXTMETRICA;
typedef TEXTMETRICA TEXTMETRIC;
typedef LPTEXTMETRICA LPTEXTMETRIC;

typedef struct tagLOGPEN {
  UINT lopnStyle;
  // Only x is the pen's width; y is ignored.
  POINT lopnWidth;
  COLORREF lopnColor;
} LOGPEN, *LPLOGPEN;
typedef struct tagLOGBRUSH {
  UINT lbStyle;
  COLORREF lbColor;
  // The meaning depends on lbStyle: a hatch number for BS_HATCHED, a bitmap handle for BS_PATTERN,
  // which is why the field is as wide as a pointer.
  ULONG_PTR lbHatch;
} LOGBRUSH, *LPLOGBRUSH;
typedef struct tagBITMAP {
  LONG bmType;
  LONG bmWidth;
  LONG bmHeight;
  // Step from row to row by this value, not by width times pixel size, since rows are padded.
  LONG bmWidthBytes;
  WORD bmPlanes;
  WORD bmBitsPixel;
  LPVOID bmBits;
} BITMAP, *PBITMAP, *LPBITMAP;

typedef struct tagNONCLIENTMETRICSA {
  // The caller sets this before asking for the metrics, as it tells which form of the record is
  // passed: 344 bytes with iPaddedBorderWidth, 340 without.
  UINT cbSize;
  int iBorderWidth;
  int iScrollWidth;
  int iScrollHeight;
  int iCaptionWidth;
  int iCaptionHeight;
  LOGFONTA lfCaptionFont;
  int iSmCaptionWidth;
  int iSmCaptionHeight;
  LOGFONTA lfSmCaptionFont;
  int iMenuWidth;
  int iMenuHeight;
  LOGFONTA lfMenuFont;
  LOGFONTA lfStatusFont;
  LOGFONTA lfMessageFont;
  int iPaddedBorderWidth;
} NONCLIENTMETRICSA, *LPNONCLIENTMETRICSA;
typedef NONCLIENTMETRICSA NONCLIENTMETRICS;

// font weights, character sets, pitch and family, quality
#define FW_DONTCARE   0
#define FW_THIN       100
#define FW_LIGHT      300
#define FW_NORMAL     400
#define FW_REGULAR    400
#define FW_MEDIUM     500
#define FW_SEMIBOLD   600
#define FW_BOLD       700
#define FW_EXTRABOLD  800
#define FW_HEAVY      900
#define ANSI_CHARSET     0
#define DEFAULT_CHARSET  1
#define SYMBOL_CHARSET   2
#define OEM_CHARSET      255
#define DEFAULT_PITCH  0
#define FIXED_PITCH    1
#define VARIABLE_PITCH 2
// The family sits above the pitch bits in the same byte: FIXED_PITCH | FF_MODERN is 0x31.
#define FF_DONTCARE   (0 << 4)
#define FF_ROMAN      (1 << 4)
#define FF_SWISS      (2 << 4)
#define FF_MODERN     (3 << 4)
#define FF_SCRIPT     (4 << 4)
#define FF_DECORATIVE (5 << 4)
// The sense is reversed in tmPitchAndFamily: this bit is set for a variable-pitch font and clear
// for a fixed-pitch one.
#define TMPF_FIXED_PITCH 0x01
#define TMPF_VECTOR      0x02
#define TMPF_TRUETYPE    0x04
#define OUT_DEFAULT_PRECIS  0
#define OUT_TT_PRECIS       4
#define CLIP_DEFAULT_PRECIS 0
#define DEFAULT_QUALITY     0
#define DRAFT_QUALITY       1
#define PROOF_QUALITY       2
#define NONANTIALIASED_QUALITY 3
#define ANTIALIASED_QUALITY 4

// stock objects
#define WHITE_BRUSH         0
#define LTGRAY_BRUSH        1
#define GRAY_BRUSH          2
#define DKGRAY_BRUSH        3
#define BLACK_BRUSH         4
#define NULL_BRUSH          5
#define HOLLOW_BRUSH        NULL_BRUSH
#define WHITE_PEN           6
#define BLACK_PEN           7
#define NULL_PEN            8
#define OEM_FIXED_FONT      10
#define ANSI_FIXED_FONT     11
#define ANSI_VAR_FONT       12
#define SYSTEM_FONT         13
#define DEVICE_DEFAULT_FONT 14
#define DEFAULT_PALETTE     15
#define SYSTEM_FIXED_FONT   16
#define DEFAULT_GUI_FONT    17
// DC_BRUSH and DC_PEN take their colour from the device context, set by SetDCBrushColor and
// SetDCPenColor, so a colour change needs no new object.
#define DC_BRUSH            18
#define DC_PEN              19

// pens and brushes
#define PS_SOLID       0
#define PS_DASH        1
#define PS_DOT         2
#define PS_DASHDOT     3
#define PS_DASHDOTDOT  4
#define PS_NULL        5
#define PS_INSIDEFRAME 6
#define BS_SOLID   0
#define BS_NULL    1
#define BS_HOLLOW  BS_NULL
#define BS_HATCHED 2
#define BS_PATTERN 3

// object types
#define OBJ_PEN    1
#define OBJ_BRUSH  2
#define OBJ_DC     3
#define OBJ_FONT   6
#define OBJ_BITMAP 7
#define OBJ_REGION 8
#define OBJ_MEMDC  10

// background modes, text alignment, ExtTextOut options, ROP2
#define TRANSPARENT 1
#define OPAQUE      2
#define TA_NOUPDATECP 0
#define TA_UPDATECP   1
#define TA_LEFT       0
#define TA_RIGHT      2
// TA_CENTER (6) contains the bit of TA_RIGHT (2), and TA_BASELINE (24) that of TA_BOTTOM (8). Mask
// with the larger value and compare; a bare & TA_RIGHT is also true for centred text.
#define TA_CENTER     6
#define TA_TOP        0
#define TA_BOTTOM     8
#define TA_BASELINE   24
#define ETO_OPAQUE  0x0002
#define ETO_CLIPPED 0x0004
// A code less one is the truth table of pen 1100 and destination 1010: R2_XORPEN is 7, and 6 is
// 0110, their exclusive or.
#define R2_BLACK      1
#define R2_NOT        6
#define R2_XORPEN     7
#define R2_NOP        11
#define R2_COPYPEN    13
#define R2_WHITE      16

// raster operations
#define SRCCOPY     0x00CC0020UL
// The third byte is the result for pattern 0xF0, source 0xCC and destination 0xAA: here 0xCC |
// 0xAA is 0xEE, and SRCAND has 0xCC & 0xAA, 0x88.
#define SRCPAINT    0x00EE0086UL
#define SRCAND      0x008800C6UL
#define SRCINVERT   0x00660046UL
#define SRCERASE    0x00440328UL
#define NOTSRCCOPY  0x00330008UL
#define NOTSRCERASE 0x001100A6UL
#define MERGECOPY   0x00C000CAUL
#define MERGEPAINT  0x00BB0226UL
#define PATCOPY     0x00F00021UL
#define PATPAINT    0x00FB0A09UL
#define PATINVERT   0x005A0049UL
#define DSTINVERT   0x00550009UL
#define BLACKNESS   0x00000042UL
#define WHITENESS   0x00FF0062UL

// regions
#define ERROR         0
// An empty region is 1 and failure is 0, so a nonzero result doesn't mean there is something to
// draw.
#define NULLREGION    1
#define SIMPLEREGION  2
#define COMPLEXREGION 3
#define RGN_AND  1
#define RGN_OR   2
#define RGN_XOR  3
#define RGN_DIFF 4
#define RGN_COPY 5

// GetDeviceCaps
#define HORZRES    8
#define VERTRES    10
#define BITSPIXEL  12
#define PLANES     14
#define NUMCOLORS  24
#define LOGPIXELSX 88
#define LOGPIXELSY 90
#define RASTERCAPS 38
#define RC_BITBLT  1

// LoadImage
#define IMAGE_BITMAP 0
#define IMAGE_ICON   1
#define IMAGE_CURSOR 2
#define LR_DEFAULTCOLOR     0x00000000
#define LR_LOADFROMFILE     0x00000010
#define LR_LOADTRANSPARENT  0x00000020
#define LR_DEFAULTSIZE      0x00000040
#define LR_LOADMAP3DCOLORS  0x00001000
#define LR_CREATEDIBSECTION 0x00002000
#define LR_SHARED           0x00008000

W32_API HGDIOBJ WINAPI GetStockObject(int i);
// Returns the object it displaces, which the caller keeps to select back later. For a region the
// result is a complexity code such as SIMPLEREGION instead, not a handle.
W32_API HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ h);
// Select the object out of its device context first; a pen or brush still selected there isn't
// deleted.
W32_API BOOL WINAPI DeleteObject(HGDIOBJ ho);
W32_API int WINAPI GetObjectA(HANDLE h, int c, LPVOID pv);
W32_API DWORD WINAPI GetObjectType(HGDIOBJ h);
W32_API HGDIOBJ WINAPI GetCurrentObject(HDC hdc, UINT type);
W32_API HDC WINAPI CreateCompatibleDC(HDC hdc);
W32_API BOOL WINAPI DeleteDC(HDC hdc);
W32_API int WINAPI SaveDC(HDC hdc);
// A positive nSavedDC is a level returned by SaveDC, a negative one counts back from the present,
// so -1 undoes the latest save. Levels saved after the restored one are lost.
W32_API BOOL WINAPI RestoreDC(HDC hdc, int nSavedDC);
W32_API int WINAPI GetDeviceCaps(HDC hdc, int index);
W32_API HPEN WINAPI CreatePen(int iStyle, int cWidth, COLORREF color);
W32_API HPEN WINAPI CreatePenIndirect(const LOGPEN* plpen);
W32_API HBRUSH WINAPI CreateSolidBrush(COLORREF color);
W32_API HBRUSH WINAPI CreateBrushIndirect(const LOGBRUSH* plbrush);
W32_API HBRUSH WINAPI CreatePatternBrush(HBITMAP hbm);
W32_API HFONT WINAPI CreateFontIndirectA(const LOGFONTA* lplf);
W32_API HFONT WINAPI CreateFontA(int cHeight, int cWidth, int cEscapement, int cOrientation, int cWeight, DWORD bItalic,
                                 DWORD bUnderline, DWORD bStrikeOut, DWORD iCharSet, DWORD iOutPrecision,
                                 DWORD iClipPrecision, DWORD iQuality, DWORD iPitchAndFamily, LPCSTR pszFaceName);
// Pass the window's or screen's context: a new memory context holds a 1 by 1 monochrome bitmap, so
// a bitmap made compatible with it is monochrome too.
W32_API HBITMAP WINAPI CreateCompatibleBitmap(HDC hdc, int cx, int cy);
W32_API HBITMAP WINAPI CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitCount, const void* lpBits);
W32_API COLORREF WINAPI SetTextColor(HDC hdc, COLORREF color);
W32_API COLORREF WINAPI GetTextColor(HDC hdc);
W32_API COLORREF WINAPI SetBkColor(HDC hdc, COLORREF color);
W32_API COLORREF WINAPI GetBkColor(HDC hdc);
W32_API int WINAPI SetBkMode(HDC hdc, int mode);
W32_API int WINAPI GetBkMode(HDC hdc);
W32_API int WINAPI SetROP2(HDC hdc, int rop2);
W32_API UINT WINAPI SetTextAlign(HDC hdc, UINT align);
W32_API UINT WINAPI GetTextAlign(HDC hdc);
W32_API COLORREF WINAPI SetDCBrushColor(HDC hdc, COLORREF color);
W32_API COLORREF WINAPI SetDCPenColor(HDC hdc, COLORREF color);
W32_API BOOL WINAPI GetTextMetricsA(HDC hdc, LPTEXTMETRICA lptm);
W32_API int WINAPI GetTextFaceA(HDC hdc, int c, LPSTR lpName);
W32_API BOOL WINAPI GetTextExtentPoint32A(HDC hdc, LPCSTR lpString, int c, LPSIZE psizl);
// Both ends are included, so lpBuffer needs iLast - iFirst + 1 entries: 26 for 'A' to 'Z'.
W32_API BOOL WINAPI GetCharWidth32A(HDC hdc, UINT iFirst, UINT iLast, LPINT lpBuffer);
W32_API BOOL WINAPI TextOutA(HDC hdc, int x, int y, LPCSTR lpString, int c);
W32_API BOOL WINAPI ExtTextOutA(HDC hdc, int x, int y, UINT options, const RECT* lprect, LPCSTR lpString, UINT c,
                                const INT* lpDx);
W32_API BOOL WINAPI MoveToEx(HDC hdc, int x, int y, LPPOINT lppt);
// The end point itself isn't drawn, but it becomes the current position, so joined segments don't
// paint their shared pixel twice.
W32_API BOOL WINAPI LineTo(HDC hdc, int x, int y);
W32_API BOOL WINAPI Polyline(HDC hdc, const POINT* apt, int cpt);
W32_API BOOL WINAPI Rectangle(HDC hdc, int left, int top, int right, int bottom);
W32_API BOOL WINAPI Ellipse(HDC hdc, int left, int top, int right, int bottom);
W32_API BOOL WINAPI Polygon(HDC hdc, const POINT* apt, int cpt);
W32_API COLORREF WINAPI SetPixel(HDC hdc, int x, int y, COLORREF color);
W32_API COLORREF WINAPI GetPixel(HDC hdc, int x, int y);
// There is no source context, so only operations without a source fit, such as PATCOPY, PATINVERT
// or DSTINVERT; PATPAINT uses the source despite its name.
W32_API BOOL WINAPI PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop);
W32_API BOOL WINAPI BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, DWORD rop);
W32_API BOOL WINAPI StretchBlt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc,
                               int ySrc, int wSrc, int hSrc, DWORD rop);
W32_API BOOL WINAPI SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT lppt);
W32_API BOOL WINAPI GetViewportOrgEx(HDC hdc, LPPOINT lppt);
W32_API BOOL WINAPI OffsetViewportOrgEx(HDC hdc, int x, int y, LPPOINT lppt);
W32_API HRGN WINAPI CreateRectRgn(int x1, int y1, int x2, int y2);
W32_API HRGN WINAPI CreateRectRgnIndirect(const RECT* lprect);
// hrgnDst must already be a region, for instance an empty one from CreateRectRgn, since its
// contents are replaced. It may also be one of the sources.
W32_API int WINAPI CombineRgn(HRGN hrgnDst, HRGN hrgnSrc1, HRGN hrgnSrc2, int iMode);
W32_API BOOL WINAPI SetRectRgn(HRGN hrgn, int left, int top, int right, int bottom);
W32_API int WINAPI OffsetRgn(HRGN hrgn, int x, int y);
W32_API int WINAPI GetRgnBox(HRGN hrgn, LPRECT lprc);
W32_API BOOL WINAPI PtInRegion(HRGN hrgn, int x, int y);
W32_API BOOL WINAPI RectInRegion(HRGN hrgn, const RECT* lprect);
W32_API BOOL WINAPI EqualRgn(HRGN hrgn1, HRGN hrgn2);
W32_API BOOL WINAPI FillRgn(HDC hdc, HRGN hrgn, HBRUSH hbr);
// The context takes a copy, so the caller still owns hrgn and deletes it. NULL removes the
// clipping.
W32_API int WINAPI SelectClipRgn(HDC hdc, HRGN hrgn);
W32_API int WINAPI ExtSelectClipRgn(HDC hdc, HRGN hrgn, int mode);
W32_API int WINAPI IntersectClipRect(HDC hdc, int left, int top, int right, int bottom);
W32_API int WINAPI ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom);
W32_API int WINAPI GetClipBox(HDC hdc, LPRECT lprect);
// Returns 1 when hrgn received a clip region, 0 when there is none and -1 on error, not the region
// codes above.
W32_API int WINAPI GetClipRgn(HDC hdc, HRGN hrgn);
// Call this before touching the pixels of a DIB section directly, so that drawing still queued has
// reached them.
W32_API BOOL WINAPI GdiFlush(void);
#define GetObject GetObjectA
#define CreateFontIndirect CreateFontIndirectA
#define CreateFont CreateFontA
#define GetTextMetrics GetTextMetricsA
#define GetTextFace GetTextFaceA
#define GetTextExtentPoint32 GetTextExtentPoint32A
#define GetCharWidth32 GetCharWidth32A
#define TextOut TextOutA
#define ExtTextOut ExtTextOutA

// ---- device-independent bitmaps -----------------------------------------------------------
typedef struct tagRGBQUAD {
  // Blue comes first, the reverse of COLORREF: red is 0x000000FF there, but these bytes read as a
  // little-endian DWORD give 0x00FF0000.
  BYTE rgbBlue;
  BYTE rgbGreen;
  BYTE rgbRed;
  BYTE rgbReserved;
} RGBQUAD;

typedef struct tagBITMAPINFOHEADER {
  DWORD biSize;
  LONG biWidth;
  LONG biHeight;  // positive: rows bottom up; negative: top down
  WORD biPlanes;
  // Bits per pixel, from which the row size follows as (width * bits + 31) / 32 * 4: 10 pixels of
  // 24 bits give 271 / 32 = 8, so 32 bytes.
  WORD biBitCount;
  DWORD biCompression;
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  DWORD biClrUsed;
  DWORD biClrImportant;
} BITMAPINFOHEADER, *LPBITMAPINFOHEADER, *PBITMAPINFOHEADER;

typedef struct tagBITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  // Only the first entry is declared; the table runs on past the record. An 8-bit image with 256
  // colours needs 40 + 256 * 4 = 1064 bytes, so sizeof(BITMAPINFO) is too small to allocate.
  RGBQUAD bmiColors[1];
} BITMAPINFO, *LPBITMAPINFO, *PBITMAPINFO;

#define BI_RGB       0L
#define BI_BITFIELDS 3L
#define DIB_RGB_COLORS 0
#define DIB_PAL_COLORS 1

// A bitmap whose pixels the caller reaches directly through *ppvBits (rows padded to 4 bytes).
W32_API HBITMAP WINAPI CreateDIBSection(HDC hdc, const BITMAPINFO* pbmi, UINT usage, void** ppvBits,
                                        HANDLE hSection, DWORD offset);

typedef struct tagDIBSECTION {
  // As BITMAP comes first, GetObject can fill either record for a DIB section; a result of
  // sizeof(DIBSECTION) shows that the bitmap is one.
  BITMAP dsBm;
  BITMAPINFOHEADER dsBmih;
  DWORD dsBitfields[3];
  HANDLE dshSection;
  DWORD dsOffset;
} DIBSECTION, *LPDIBSECTION, *PDIBSECTION;

// The pixels of rows start .. start + cLines - 1 (counted from the DIB's bottom row unless its
// height is negative) between a bitmap and DIB bits of the format pbmi gives; the number of rows
// copied.  GetDIBits with lpvBits NULL fills in the header's size fields only.
W32_API int WINAPI GetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT cLines, LPVOID lpvBits, LPBITMAPINFO lpbmi,
                             UINT usage);
// The bitmap must not be selected into a device context during the call.
W32_API int WINAPI SetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT cLines, const VOID* lpBits,
                             const BITMAPINFO* lpbmi, UINT ColorUse);
