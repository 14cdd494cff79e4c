// The tab control ("SysTabControl32"): a row of tabs, one selected, with optional images, drawn
// by the control or by its owner; arrows scroll the row when the tabs do not fit.
#pragma once
#include "types.h"
#include "user.h"
#include "comctl_imagelist.h"

// Gives a program the names it needs to create a tab control and talk to it through window
// messages; nothing here runs by itself. A TabCtrl_ macro packs its arguments into WPARAM and
// LPARAM, sends a TCM_ message with SendMessageA and casts the result back. Tab data travels in a
// TCITEMA, whose mask says which fields count. News comes back to the parent as WM_NOTIFY with a
// TCN_ code, in a record that begins with an NMHDR.
#define WC_TABCONTROLA "SysTabControl32"
#define WC_TABCONTROL  WC_TABCONTROLA

#define TCS_SCROLLOPPOSITE    0x0001
#define TCS_BOTTOM            0x0002
// Shares its bit with TCS_BOTTOM: together with TCS_VERTICAL it puts the tabs on the right,
// without it at the bottom.
#define TCS_RIGHT             0x0002
#define TCS_MULTISELECT       0x0004
#define TCS_FLATBUTTONS       0x0008
#define TCS_FORCEICONLEFT     0x0010
#define TCS_FORCELABELLEFT    0x0020
#define TCS_HOTTRACK          0x0040
#define TCS_VERTICAL          0x0080
// A zero style has no bit to test: tabs are meant when TCS_BUTTONS is clear. TCS_SINGLELINE and
// TCS_RIGHTJUSTIFY work the same way.
#define TCS_TABS              0x0000
#define TCS_BUTTONS           0x0100
#define TCS_SINGLELINE        0x0000
#define TCS_MULTILINE         0x0200
#define TCS_RIGHTJUSTIFY      0x0000
#define TCS_FIXEDWIDTH        0x0400
#define TCS_RAGGEDRIGHT       0x0800
#define TCS_FOCUSONBUTTONDOWN 0x1000
// The parent then gets WM_DRAWITEM for a tab and must paint its contents.
#define TCS_OWNERDRAWFIXED    0x2000
#define TCS_TOOLTIPS          0x4000
#define TCS_FOCUSNEVER        0x8000

#define TCIF_TEXT       0x0001
#define TCIF_IMAGE      0x0002
#define TCIF_RTLREADING 0x0004
#define TCIF_PARAM      0x0008
#define TCIF_STATE      0x0010

#define TCIS_BUTTONPRESSED 0x0001
#define TCIS_HIGHLIGHTED   0x0002

// When reading a tab, set mask first; for TCIF_TEXT also point pszText at a buffer and give its
// size in cchTextMax.
typedef struct tagTCITEMA {
  UINT mask;
  DWORD dwState;
  // Selects the bits of dwState that a call reads or changes, so that the other state bits stay as
  // they are.
  DWORD dwStateMask;
  LPSTR pszText;
  int cchTextMax;
  // Index into the control's image list, or -1 for a tab without an image.
  int iImage;
  LPARAM lParam;
} TCITEMA, *LPTCITEMA;
typedef TCITEMA TCITEM;
typedef LPTCITEMA LPTCITEM;
typedef TCITEMA TC_ITEM;

#define TCHT_NOWHERE     0x0001
#define TCHT_ONITEMICON  0x0002
#define TCHT_ONITEMLABEL 0x0004
// Two bits, 0x0006, so test it with a nonzero AND: a hit on the label alone gives 0x0004 and is
// not equal to it.
#define TCHT_ONITEM      (TCHT_ONITEMICON | TCHT_ONITEMLABEL)

// The caller fills pt in client coordinates and the control answers in flags; the tab's index is
// the message's result, -1 when no tab is hit.
typedef struct tagTCHITTESTINFO {
  POINT pt;
  UINT flags;
} TCHITTESTINFO, *LPTCHITTESTINFO;
typedef TCHITTESTINFO TC_HITTESTINFO;

#define TCM_FIRST          0x1300
#define TCM_GETIMAGELIST   (TCM_FIRST + 2)
#define TCM_SETIMAGELIST   (TCM_FIRST + 3)
#define TCM_GETITEMCOUNT   (TCM_FIRST + 4)
#define TCM_GETITEMA       (TCM_FIRST + 5)
#define TCM_SETITEMA       (TCM_FIRST + 6)
#define TCM_INSERTITEMA    (TCM_FIRST + 7)
#define TCM_DELETEITEM     (TCM_FIRST + 8)
#define TCM_DELETEALLITEMS (TCM_FIRST + 9)
#define TCM_GETITEMRECT    (TCM_FIRST + 10)
#define TCM_GETCURSEL      (TCM_FIRST + 11)
#define TCM_SETCURSEL      (TCM_FIRST + 12)
#define TCM_HITTEST        (TCM_FIRST + 13)
// Sets the bytes of application data per tab, which works only while the control has no tabs.
#define TCM_SETITEMEXTRA   (TCM_FIRST + 14)
#define TCM_ADJUSTRECT     (TCM_FIRST + 40)
#define TCM_SETITEMSIZE    (TCM_FIRST + 41)
#define TCM_REMOVEIMAGE    (TCM_FIRST + 42)
#define TCM_SETPADDING     (TCM_FIRST + 43)
#define TCM_GETROWCOUNT    (TCM_FIRST + 44)
#define TCM_GETTOOLTIPS    (TCM_FIRST + 45)
#define TCM_SETTOOLTIPS    (TCM_FIRST + 46)
#define TCM_GETCURFOCUS    (TCM_FIRST + 47)
#define TCM_SETCURFOCUS    (TCM_FIRST + 48)
#define TCM_SETMINTABWIDTH (TCM_FIRST + 49)
#define TCM_DESELECTALL    (TCM_FIRST + 50)
#define TCM_HIGHLIGHTITEM  (TCM_FIRST + 51)
#define TCM_SETEXTENDEDSTYLE (TCM_FIRST + 52)
#define TCM_GETEXTENDEDSTYLE (TCM_FIRST + 53)
// Shared by the common controls, hence an alias of the CCM_ message and not an offset from
// TCM_FIRST.
#define TCM_SETUNICODEFORMAT CCM_SETUNICODEFORMAT
#define TCM_GETUNICODEFORMAT CCM_GETUNICODEFORMAT
#define TCM_GETITEM        TCM_GETITEMA
#define TCM_SETITEM        TCM_SETITEMA
#define TCM_INSERTITEM     TCM_INSERTITEMA

// Codes count down from an unsigned wraparound: TCN_SELCHANGE is 0U - 551U, or 0xFFFFFDD9.
// TCN_FIRST is therefore the larger end, and a range test must read code <= TCN_FIRST && code >=
// TCN_LAST.
#define TCN_FIRST       (0U - 550U)
#define TCN_LAST        (0U - 580U)
#define TCN_KEYDOWN     (TCN_FIRST - 0)
#define TCN_SELCHANGE   (TCN_FIRST - 1)
// Sent before the selection moves; the parent returns TRUE to keep the old tab.
#define TCN_SELCHANGING (TCN_FIRST - 2)
#define TCN_GETOBJECT   (TCN_FIRST - 3)
#define TCN_FOCUSCHANGE (TCN_FIRST - 4)

#define TCS_EX_FLATSEPARATORS 0x00000001
#define TCS_EX_REGISTERDROP   0x00000002

// TCN_KEYDOWN: a key went down while the control had the focus (flags: the key message's lParam).
// Packed on Windows: the flags follow the key code directly.
#pragma pack(push, 1)
typedef struct tagTCKEYDOWN {
  // Must stay first, because WM_NOTIFY passes a pointer to the NMHDR and the receiver casts it to
  // the full record.
  NMHDR hdr;
  WORD wVKey;
  // On 32-bit Windows NMHDR takes 12 bytes and the key 2, so this field sits at offset 14; default
  // packing would move it to 16.
  UINT flags;
} NMTCKEYDOWN;
#pragma pack(pop)
typedef NMTCKEYDOWN TC_KEYDOWN;

#define TabCtrl_GetItemCount(hwnd) (int)SendMessageA((hwnd), TCM_GETITEMCOUNT, 0, 0)
#define TabCtrl_GetItem(hwnd, i, pitem) (BOOL)SendMessageA((hwnd), TCM_GETITEM, (WPARAM)(int)(i), (LPARAM)(TC_ITEM*)(pitem))
#define TabCtrl_SetItem(hwnd, i, pitem) (BOOL)SendMessageA((hwnd), TCM_SETITEM, (WPARAM)(int)(i), (LPARAM)(TC_ITEM*)(pitem))
// Gives the new tab's index, or -1 on failure; the index can differ from i when i lies past the
// end.
#define TabCtrl_InsertItem(hwnd, i, pitem) (int)SendMessageA((hwnd), TCM_INSERTITEM, (WPARAM)(int)(i), (LPARAM)(const TC_ITEM*)(pitem))
#define TabCtrl_DeleteItem(hwnd, i) (BOOL)SendMessageA((hwnd), TCM_DELETEITEM, (WPARAM)(int)(i), 0L)
#define TabCtrl_DeleteAllItems(hwnd) (BOOL)SendMessageA((hwnd), TCM_DELETEALLITEMS, 0, 0L)
#define TabCtrl_GetItemRect(hwnd, i, prc) (BOOL)SendMessageA((hwnd), TCM_GETITEMRECT, (WPARAM)(int)(i), (LPARAM)(RECT*)(prc))
#define TabCtrl_GetCurSel(hwnd) (int)SendMessageA((hwnd), TCM_GETCURSEL, 0, 0)
// Gives the previously selected index or -1. The parent gets no TCN_SELCHANGING or TCN_SELCHANGE
// for it, so the caller must switch the page itself.
#define TabCtrl_SetCurSel(hwnd, i) (int)SendMessageA((hwnd), TCM_SETCURSEL, (WPARAM)(i), 0)
#define TabCtrl_HitTest(hwndTC, pinfo) (int)SendMessageA((hwndTC), TCM_HITTEST, 0, (LPARAM)(TC_HITTESTINFO*)(pinfo))
// Converts prc in place: TRUE turns a display area into the window rectangle that surrounds it,
// FALSE turns a window rectangle into its display area.
#define TabCtrl_AdjustRect(hwnd, bLarger, prc) (int)SendMessageA(hwnd, TCM_ADJUSTRECT, (WPARAM)(BOOL)(bLarger), (LPARAM)(RECT*)(prc))
#define TabCtrl_SetImageList(hwnd, himl) (HIMAGELIST)SendMessageA((hwnd), TCM_SETIMAGELIST, 0, (LPARAM)(HIMAGELIST)(himl))
#define TabCtrl_GetImageList(hwnd) (HIMAGELIST)SendMessageA((hwnd), TCM_GETIMAGELIST, 0, 0L)
#define TabCtrl_SetItemExtra(hwnd, cb) (BOOL)SendMessageA((hwnd), TCM_SETITEMEXTRA, (WPARAM)(cb), 0L)
// Both sizes share one LPARAM, 16 bits each: x = 80 and y = 20 become 0x00140050. The old size
// comes back packed the same way.
#define TabCtrl_SetItemSize(hwnd, x, y) (DWORD)SendMessageA((hwnd), TCM_SETITEMSIZE, 0, MAKELPARAM(x, y))
#define TabCtrl_RemoveImage(hwnd, i) (void)SendMessageA((hwnd), TCM_REMOVEIMAGE, i, 0L)
#define TabCtrl_SetPadding(hwnd, cx, cy) (void)SendMessageA((hwnd), TCM_SETPADDING, 0, MAKELPARAM(cx, cy))
#define TabCtrl_GetRowCount(hwnd) (int)SendMessageA((hwnd), TCM_GETROWCOUNT, 0, 0L)
#define TabCtrl_GetToolTips(hwnd) (HWND)SendMessageA((hwnd), TCM_GETTOOLTIPS, 0, 0L)
#define TabCtrl_SetToolTips(hwnd, hwndTT) (void)SendMessageA((hwnd), TCM_SETTOOLTIPS, (WPARAM)(hwndTT), 0L)
#define TabCtrl_GetCurFocus(hwnd) (int)SendMessageA((hwnd), TCM_GETCURFOCUS, 0, 0)
#define TabCtrl_SetCurFocus(hwnd, i) SendMessageA((hwnd), TCM_SETCURFOCUS, i, 0)
#define TabCtrl_SetMinTabWidth(hwnd, x) (int)SendMessageA((hwnd), TCM_SETMINTABWIDTH, 0, x)
#define TabCtrl_DeselectAll(hwnd, fExcludeFocus) (void)SendMessageA((hwnd), TCM_DESELECTALL, fExcludeFocus, 0)
#define TabCtrl_HighlightItem(hwnd, i, fHighlight) (BOOL)SendMessageA((hwnd), TCM_HIGHLIGHTITEM, (WPARAM)(i), (LPARAM)MAKELONG(fHighlight, 0))
// The zero WPARAM is the style mask and means all styles, so extended styles missing from dw are
// switched off.
#define TabCtrl_SetExtendedStyle(hwnd, dw) (DWORD)SendMessageA((hwnd), TCM_SETEXTENDEDSTYLE, 0, dw)
#define TabCtrl_GetExtendedStyle(hwnd) (DWORD)SendMessageA((hwnd), TCM_GETEXTENDEDSTYLE, 0, 0)
