// The status bar ("msctls_statusbar32"): a strip along the bottom (or top) of its parent, cut
// into parts that each show a text, an icon or whatever their owner draws, with an optional
// size grip at its right end.
#pragma once
#include "types.h"
#include "user.h"

#define STATUSCLASSNAMEA "msctls_statusbar32"
#define STATUSCLASSNAME  STATUSCLASSNAMEA

#define SBARS_SIZEGRIP 0x0100
#define SBARS_TOOLTIPS 0x0800
#define SBT_TOOLTIPS   0x0800

// The part index of SB_SETTEXT and SB_GETTEXT is the low byte of wParam; the kind of text
// (SBT_*) is or-ed into it.  SB_SIMPLEID names the single text of the simple mode.
#define SBT_OWNERDRAW     0x1000
#define SBT_NOBORDERS     0x0100
#define SBT_POPOUT        0x0200
#define SBT_RTLREADING    0x0400
#define SBT_NOTABPARSING  0x0800
#define SB_SIMPLEID       0x00ff

#define SB_SETTEXTA         (WM_USER + 1)
#define SB_GETTEXTA         (WM_USER + 2)
#define SB_GETTEXTLENGTHA   (WM_USER + 3)
#define SB_SETPARTS         (WM_USER + 4)
#define SB_SETTEXTW         (WM_USER + 11)
#define SB_GETTEXTW         (WM_USER + 13)
#define SB_GETTEXTLENGTHW   (WM_USER + 12)
#define SB_GETPARTS         (WM_USER + 6)
#define SB_GETBORDERS       (WM_USER + 7)
#define SB_SETMINHEIGHT     (WM_USER + 8)
#define SB_SIMPLE           (WM_USER + 9)
#define SB_GETRECT          (WM_USER + 10)
#define SB_SETTEXTW         (WM_USER + 11)
#define SB_GETTEXTLENGTHW   (WM_USER + 12)
#define SB_GETTEXTW         (WM_USER + 13)
#define SB_ISSIMPLE         (WM_USER + 14)
#define SB_SETICON          (WM_USER + 15)
#define SB_SETTIPTEXTA      (WM_USER + 16)
#define SB_SETTIPTEXTW      (WM_USER + 17)
#define SB_GETTIPTEXTA      (WM_USER + 18)
#define SB_GETTIPTEXTW      (WM_USER + 19)
#define SB_GETICON          (WM_USER + 20)
#define SB_SETBKCOLOR       CCM_SETBKCOLOR
#define SB_SETUNICODEFORMAT CCM_SETUNICODEFORMAT
#define SB_GETUNICODEFORMAT CCM_GETUNICODEFORMAT
#define SB_SETTEXT          SB_SETTEXTA
#define SB_GETTEXT          SB_GETTEXTA
#define SB_GETTEXTLENGTH    SB_GETTEXTLENGTHA
#define SB_SETTIPTEXT       SB_SETTIPTEXTA
#define SB_GETTIPTEXT       SB_GETTIPTEXTA

#define SBN_FIRST            (0U - 880U)
#define SBN_LAST             (0U - 899U)
#define SBN_SIMPLEMODECHANGE (SBN_FIRST - 0)

// A status bar child of hwndParent with part 0 showing lpszText.
W32_API HWND WINAPI CreateStatusWindowA(LONG style, LPCSTR lpszText, HWND hwndParent, UINT wID);
// Draws one part as the status bar does: its border (as uFlags' SBT_* say) and its text.
W32_API void WINAPI DrawStatusTextA(HDC hDC, LPCRECT lprc, LPCSTR pszText, UINT uFlags);
#define CreateStatusWindow CreateStatusWindowA
#define DrawStatusText     DrawStatusTextA
