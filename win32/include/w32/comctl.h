// The common controls: their initialisation and the up-down control (a pair of arrows that
// steps a number, usually shown in a "buddy" edit beside it).  Declared as on 32-bit Windows.
#pragma once
#include "types.h"
#include "user.h"

typedef struct tagINITCOMMONCONTROLSEX {
  DWORD dwSize;
  DWORD dwICC;
} INITCOMMONCONTROLSEX, *LPINITCOMMONCONTROLSEX;

#define ICC_LISTVIEW_CLASSES   0x00000001
#define ICC_TREEVIEW_CLASSES   0x00000002
#define ICC_BAR_CLASSES        0x00000004
#define ICC_TAB_CLASSES        0x00000008
#define ICC_UPDOWN_CLASS       0x00000010
#define ICC_PROGRESS_CLASS     0x00000020
#define ICC_HOTKEY_CLASS       0x00000040
#define ICC_ANIMATE_CLASS      0x00000080
#define ICC_WIN95_CLASSES      0x000000FF
#define ICC_DATE_CLASSES       0x00000100
#define ICC_USEREX_CLASSES     0x00000200
#define ICC_COOL_CLASSES       0x00000400
#define ICC_INTERNET_CLASSES   0x00000800
#define ICC_PAGESCROLLER_CLASS 0x00001000
#define ICC_NATIVEFNTCTL_CLASS 0x00002000
#define ICC_STANDARD_CLASSES   0x00004000
#define ICC_LINK_CLASS         0x00008000

W32_API void WINAPI InitCommonControls(void);
W32_API BOOL WINAPI InitCommonControlsEx(const INITCOMMONCONTROLSEX* picce);

// ---- the up-down control ------------------------------------------------------------------
#define UPDOWN_CLASSA "msctls_updown32"
#define UPDOWN_CLASS  UPDOWN_CLASSA

typedef struct _UDACCEL {
  UINT nSec;
  UINT nInc;
} UDACCEL, *LPUDACCEL;

#define UD_MAXVAL 0x7fff
#define UD_MINVAL (-UD_MAXVAL)

#define UDS_WRAP        0x0001
#define UDS_SETBUDDYINT 0x0002
#define UDS_ALIGNRIGHT  0x0004
#define UDS_ALIGNLEFT   0x0008
#define UDS_AUTOBUDDY   0x0010
#define UDS_ARROWKEYS   0x0020
#define UDS_HORZ        0x0040
#define UDS_NOTHOUSANDS 0x0080
#define UDS_HOTTRACK    0x0100

#define UDM_SETRANGE   (WM_USER + 101)
#define UDM_GETRANGE   (WM_USER + 102)
#define UDM_SETPOS     (WM_USER + 103)
#define UDM_GETPOS     (WM_USER + 104)
#define UDM_SETBUDDY   (WM_USER + 105)
#define UDM_GETBUDDY   (WM_USER + 106)
#define UDM_SETACCEL   (WM_USER + 107)
#define UDM_GETACCEL   (WM_USER + 108)
#define UDM_SETBASE    (WM_USER + 109)
#define UDM_GETBASE    (WM_USER + 110)
#define UDM_SETRANGE32 (WM_USER + 111)
#define UDM_GETRANGE32 (WM_USER + 112)
#define UDM_SETPOS32   (WM_USER + 113)
#define UDM_GETPOS32   (WM_USER + 114)

// UDN_DELTAPOS: the position is about to change by iDelta; a non-zero reply refuses it.
typedef struct _NM_UPDOWN {
  NMHDR hdr;
  int iPos;
  int iDelta;
} NMUPDOWN, *LPNMUPDOWN;
typedef NMUPDOWN NM_UPDOWN;
typedef LPNMUPDOWN LPNM_UPDOWN;

#define UDN_FIRST    (0U - 721)
#define UDN_LAST     (0U - 729)
#define UDN_DELTAPOS (UDN_FIRST - 1)

// ---- what the common controls share: notification codes, placement styles, messages --------
#define NM_FIRST           (0U - 0U)
#define NM_LAST            (0U - 99U)
#define NM_OUTOFMEMORY     (NM_FIRST - 1)
#define NM_CLICK           (NM_FIRST - 2)
#define NM_DBLCLK          (NM_FIRST - 3)
#define NM_RETURN          (NM_FIRST - 4)
#define NM_RCLICK          (NM_FIRST - 5)
#define NM_RDBLCLK         (NM_FIRST - 6)
#define NM_SETFOCUS        (NM_FIRST - 7)
#define NM_KILLFOCUS       (NM_FIRST - 8)
#define NM_CUSTOMDRAW      (NM_FIRST - 12)
#define NM_HOVER           (NM_FIRST - 13)
#define NM_RELEASEDCAPTURE (NM_FIRST - 16)

// NM_CUSTOMDRAW: the control asks its parent before (and, if asked to, after) it paints itself
// (CDDS_PREPAINT), each item (CDDS_ITEMPREPAINT) and each sub-item (| CDDS_SUBITEM); the reply
// says what more to ask (CDRF_NOTIFY*) and whether to draw (CDRF_SKIPDEFAULT).
typedef struct tagNMCUSTOMDRAWINFO {
  NMHDR hdr;
  DWORD dwDrawStage;
  HDC hdc;
  RECT rc;
  DWORD_PTR dwItemSpec;
  UINT uItemState;
  LPARAM lItemlParam;
} NMCUSTOMDRAW, *LPNMCUSTOMDRAW;

#define CDDS_PREPAINT      0x00000001
#define CDDS_POSTPAINT     0x00000002
#define CDDS_PREERASE      0x00000003
#define CDDS_POSTERASE     0x00000004
#define CDDS_ITEM          0x00010000
#define CDDS_ITEMPREPAINT  (CDDS_ITEM | CDDS_PREPAINT)
#define CDDS_ITEMPOSTPAINT (CDDS_ITEM | CDDS_POSTPAINT)
#define CDDS_ITEMPREERASE  (CDDS_ITEM | CDDS_PREERASE)
#define CDDS_ITEMPOSTERASE (CDDS_ITEM | CDDS_POSTERASE)
#define CDDS_SUBITEM       0x00020000

#define CDRF_DODEFAULT         0x00000000
#define CDRF_NEWFONT           0x00000002
#define CDRF_SKIPDEFAULT       0x00000004
#define CDRF_DOERASE           0x00000008
#define CDRF_NOTIFYPOSTPAINT   0x00000010
#define CDRF_NOTIFYITEMDRAW    0x00000020
#define CDRF_NOTIFYSUBITEMDRAW 0x00000020
#define CDRF_NOTIFYPOSTERASE   0x00000040
#define CDRF_SKIPPOSTPAINT     0x00000100

#define CDIS_SELECTED      0x0001
#define CDIS_GRAYED        0x0002
#define CDIS_DISABLED      0x0004
#define CDIS_CHECKED       0x0008
#define CDIS_FOCUS         0x0010
#define CDIS_DEFAULT       0x0020
#define CDIS_HOT           0x0040
#define CDIS_MARKED        0x0080
#define CDIS_INDETERMINATE 0x0100

// NM_CLICK and its kin from controls with parts (the status bar): which part, where.
typedef struct tagNMMOUSE {
  NMHDR hdr;
  DWORD_PTR dwItemSpec;
  DWORD_PTR dwItemData;
  POINT pt;
  LPARAM dwHitInfo;
} NMMOUSE, *LPNMMOUSE;
typedef NMMOUSE NMCLICK;
typedef LPNMMOUSE LPNMCLICK;

// Where a bar places itself in its parent when the parent tells it of a new size (WM_SIZE).
#define CCS_TOP           0x00000001L
#define CCS_NOMOVEY       0x00000002L
#define CCS_BOTTOM        0x00000003L
#define CCS_NORESIZE      0x00000004L
#define CCS_NOPARENTALIGN 0x00000008L
#define CCS_ADJUSTABLE    0x00000020L
#define CCS_NODIVIDER     0x00000040L
#define CCS_VERT          0x00000080L
#define CCS_LEFT          (CCS_VERT | CCS_TOP)
#define CCS_RIGHT         (CCS_VERT | CCS_BOTTOM)
#define CCS_NOMOVEX       (CCS_VERT | CCS_NOMOVEY)

#define CCM_FIRST            0x2000
#define CCM_SETBKCOLOR       (CCM_FIRST + 1)
#define CCM_SETUNICODEFORMAT (CCM_FIRST + 5)
#define CCM_GETUNICODEFORMAT (CCM_FIRST + 6)

// Buttons: BCM_SETSHIELD (lParam non-zero) shows the administrator shield beside a push
// button's text; it returns 1.
#define BCM_FIRST     0x1600
#define BCM_SETSHIELD (BCM_FIRST + 0x000C)

// WM_DRAWITEM's CtlType for the owner-drawn items of header and tab controls.
#define ODT_HEADER 100
#define ODT_TAB    101

#include "comctl_imagelist.h"
#include "comctl_tooltip.h"
#include "comctl_tab.h"
#include "comctl_status.h"
#include "comctl_header.h"
#include "comctl_listview.h"
#include "comctl_treeview.h"
#include "comctl_toolbar.h"
#include "comctl_rebar.h"
