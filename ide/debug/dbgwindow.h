// What the debug windows share: their window classes (dialog templates of a class of their own,
// with the dialog manager's default handling), the alternating row colours and the size limits.
#pragma once
#include <windows.h>
#include <commctrl.h>

#include "debug.h"
#include "ide.h"

#define DBG_ROW_WHITE 0xFFFFFFu
#define DBG_ROW_GREY  0xEFEFEFu
#define DBG_TEXT_BLACK 0x000000u
#define DBG_TEXT_RED   0x0000FFu
#define DBG_TEXT_GREY  0x808080u
#define DBG_TEXT_GREEN 0x007F00u
#define DBG_TEXT_BLUE  0x7F0000u

// Registers a debug window's class (arrow cursor, icon 101, the background colour index); 1 when
// it is registered.
int dbgRegisterClass(LPCSTR name, WNDPROC proc, int colour);
// The background of a row: the first, third, ... rows white, the others light grey.
inline COLORREF dbgRowColour(int row) { return (row % 2) == 0 ? DBG_ROW_WHITE : DBG_ROW_GREY; }
// A sub-item's font while it is drawn: the fixed-pitch font in fixedColumn, the list's own font in
// the others; CDRF_NEWFONT.
LRESULT dbgColumnFont(NMLVCUSTOMDRAW* cd, HWND list, int fixedColumn);
// A column widened to show its widest text whole (a file's full path, a routine's name), never
// narrowed: a width the user gave stays.  withinClient: widened only as far as the list's client
// leaves room, so that every column stays in sight.
void dbgFitColumn(HWND list, int column, bool withinClient = false);
// The width of a list's row: the sum of its column widths.
int dbgListRowWidth(HWND list);
// The widest the window may be: a row of its list, the window's frame and 5 pixels.
int dbgMaxWindowWidth(HWND window, HWND list);
// A debug window made from its template at the rectangle kept in the section, or the window
// already open restored and activated; NULL when it cannot be made.  A window whose section keeps
// no place yet opens with its list showing every column and firstRows rows (with room for a
// scroll bar when the list holds more: moreRows), beside the source (see dbgwindow.cpp).
HWND dbgOpenWindow(HWND* window, int resource, LPCSTR section, int firstRows = 8, bool moreRows = true);
