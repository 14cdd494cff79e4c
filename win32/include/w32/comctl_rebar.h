// The rebar ("ReBarWindow32"): a strip of bands, each holding a child window (usually a
// toolbar) behind a gripper; bands can be moved, broken onto new rows, shown and hidden, and
// show a chevron when their child is cut off.  Declared as on 32-bit Windows.
#pragma once
#include "types.h"
#include "user.h"

// Declares the styles, structures, messages and notifications through which a program drives a
// rebar. A band is described by a REBARBANDINFO whose size and mask are filled first, then
// inserted, changed or read by index with RB_ messages. The control reports layout changes, drags
// and chevron clicks to its parent as RBN_ notifications. A band's index shifts as bands move, so
// wID, turned back into an index by RB_IDTOINDEX, is the lasting way to name one.
#define REBARCLASSNAMEA "ReBarWindow32"
#define REBARCLASSNAME  REBARCLASSNAMEA

#define RBS_TOOLTIPS        0x00000100
#define RBS_VARHEIGHT       0x00000200
#define RBS_BANDBORDERS     0x00000400
#define RBS_FIXEDORDER      0x00000800
#define RBS_REGISTERDROP    0x00001000
#define RBS_AUTOSIZE        0x00002000
#define RBS_VERTICALGRIPPER 0x00004000
#define RBS_DBLCLKTOGGLE    0x00008000

typedef struct tagREBARINFO {
  // Must hold the structure's size before the call, and fMask must include RBIM_IMAGELIST for himl
  // to be used.
  UINT cbSize;
  UINT fMask;  // RBIM_*
  HIMAGELIST himl;
} REBARINFO, *LPREBARINFO;

#define RBIM_IMAGELIST 0x00000001

// Band styles.
#define RBBS_BREAK          0x00000001
#define RBBS_FIXEDSIZE      0x00000002
#define RBBS_CHILDEDGE      0x00000004
#define RBBS_HIDDEN         0x00000008
#define RBBS_NOVERT         0x00000010
#define RBBS_FIXEDBMP       0x00000020
#define RBBS_VARIABLEHEIGHT 0x00000040
#define RBBS_GRIPPERALWAYS  0x00000080
#define RBBS_NOGRIPPER      0x00000100
// Works together with cxIdeal: the chevron appears when the band is narrower than that ideal
// width, so RBBIM_IDEALSIZE has to be supplied too.
#define RBBS_USECHEVRON     0x00000200
#define RBBS_HIDETITLE      0x00000400
#define RBBS_TOPALIGN       0x00000800

#define RBBIM_STYLE           0x00000001
#define RBBIM_COLORS          0x00000002
#define RBBIM_TEXT            0x00000004
#define RBBIM_IMAGE           0x00000008
#define RBBIM_CHILD           0x00000010
// One bit can cover several members: this one selects the child's minimum width and height
// together, and also cyChild, cyMaxChild and cyIntegral when the band has RBBS_VARIABLEHEIGHT.
#define RBBIM_CHILDSIZE       0x00000020
#define RBBIM_SIZE            0x00000040
#define RBBIM_BACKGROUND      0x00000080
#define RBBIM_ID              0x00000100
#define RBBIM_IDEALSIZE       0x00000200
#define RBBIM_LPARAM          0x00000400
#define RBBIM_HEADERSIZE      0x00000800
#define RBBIM_CHEVRONLOCATION 0x00001000
#define RBBIM_CHEVRONSTATE    0x00002000

// A band: cbSize says which fields a caller knows (REBARBANDINFOA_V6_SIZE: up to cxHeader).
typedef struct tagREBARBANDINFOA {
  UINT cbSize;
  UINT fMask;  // RBBIM_*
  UINT fStyle;  // RBBS_*
  COLORREF clrFore;
  COLORREF clrBack;
  LPSTR lpText;
  // Size of the lpText buffer when a band is read; a set or insert goes by the terminating zero
  // instead.
  UINT cch;
  int iImage;
  HWND hwndChild;
  UINT cxMinChild;
  UINT cyMinChild;
  UINT cx;
  HBITMAP hbmBack;
  UINT wID;
  UINT cyChild;
  UINT cyMaxChild;
  UINT cyIntegral;
  UINT cxIdeal;
  LPARAM lParam;
  UINT cxHeader;
  RECT rcChevronLocation;
  UINT uChevronState;
} REBARBANDINFOA, *LPREBARBANDINFOA;
typedef const REBARBANDINFOA* LPCREBARBANDINFOA;
typedef REBARBANDINFOA REBARBANDINFO;
typedef LPREBARBANDINFOA LPREBARBANDINFO;

// Byte counts with 4-byte pointers and handles: the fourteen members through wID make 14 * 4 = 56,
// and the six from cyChild through cxHeader bring it to 80. New members may therefore only be
// added at the end.
#define REBARBANDINFOA_V3_SIZE 56
#define REBARBANDINFOA_V6_SIZE 80

// Messages.
#define RB_INSERTBANDA     (WM_USER + 1)
#define RB_DELETEBAND      (WM_USER + 2)
#define RB_GETBARINFO      (WM_USER + 3)
#define RB_SETBARINFO      (WM_USER + 4)
#define RB_SETBANDINFOA    (WM_USER + 6)
#define RB_SETPARENT       (WM_USER + 7)
#define RB_HITTEST         (WM_USER + 8)
#define RB_GETRECT         (WM_USER + 9)
#define RB_GETBANDCOUNT    (WM_USER + 12)
#define RB_GETROWCOUNT     (WM_USER + 13)
#define RB_GETROWHEIGHT    (WM_USER + 14)
#define RB_IDTOINDEX       (WM_USER + 16)
#define RB_GETTOOLTIPS     (WM_USER + 17)
#define RB_SETTOOLTIPS     (WM_USER + 18)
#define RB_SETBKCOLOR      (WM_USER + 19)
#define RB_GETBKCOLOR      (WM_USER + 20)
#define RB_SETTEXTCOLOR    (WM_USER + 21)
#define RB_GETTEXTCOLOR    (WM_USER + 22)
#define RB_SIZETORECT      (WM_USER + 23)
#define RB_BEGINDRAG       (WM_USER + 24)
#define RB_ENDDRAG         (WM_USER + 25)
#define RB_DRAGMOVE        (WM_USER + 26)
#define RB_GETBARHEIGHT    (WM_USER + 27)
#define RB_GETBANDINFOA    (WM_USER + 29)
#define RB_MINIMIZEBAND    (WM_USER + 30)
#define RB_MAXIMIZEBAND    (WM_USER + 31)
#define RB_GETBANDBORDERS  (WM_USER + 34)
#define RB_SHOWBAND        (WM_USER + 35)
#define RB_SETPALETTE      (WM_USER + 37)
#define RB_GETPALETTE      (WM_USER + 38)
#define RB_MOVEBAND        (WM_USER + 39)
#define RB_GETBANDMARGINS  (WM_USER + 40)
#define RB_SETEXTENDEDSTYLE (WM_USER + 41)
#define RB_GETEXTENDEDSTYLE (WM_USER + 42)
#define RB_PUSHCHEVRON     (WM_USER + 43)
#define RB_SETBANDWIDTH    (WM_USER + 44)
#define RB_INSERTBAND      RB_INSERTBANDA
#define RB_SETBANDINFO     RB_SETBANDINFOA
#define RB_GETBANDINFO     RB_GETBANDINFOA

// RB_HITTEST.
typedef struct _RB_HITTESTINFO {
  POINT pt;
  UINT flags;  // RBHT_*
  int iBand;
} RBHITTESTINFO, *LPRBHITTESTINFO;

#define RBHT_NOWHERE 0x0001
#define RBHT_CAPTION 0x0002
// These are values to compare, not bits to test: 3 equals RBHT_NOWHERE | RBHT_CAPTION, yet means
// the child's area.
#define RBHT_CLIENT  0x0003
#define RBHT_GRABBER 0x0004
#define RBHT_CHEVRON 0x0008

// Notifications.
#define RBN_FIRST         (0U - 831U)
#define RBN_LAST          (0U - 859U)
#define RBN_HEIGHTCHANGE  (RBN_FIRST - 0)
#define RBN_GETOBJECT     (RBN_FIRST - 1)
#define RBN_LAYOUTCHANGED (RBN_FIRST - 2)
#define RBN_AUTOSIZE      (RBN_FIRST - 3)
#define RBN_BEGINDRAG     (RBN_FIRST - 4)
#define RBN_ENDDRAG       (RBN_FIRST - 5)
#define RBN_DELETINGBAND  (RBN_FIRST - 6)
#define RBN_DELETEDBAND   (RBN_FIRST - 7)
#define RBN_CHILDSIZE     (RBN_FIRST - 8)
#define RBN_CHEVRONPUSHED (RBN_FIRST - 10)

// NMREBAR's dwMask: which of its fields hold the band's values.
#define RBNM_ID     0x00000001
#define RBNM_STYLE  0x00000002
#define RBNM_LPARAM 0x00000004

typedef struct tagNMREBAR {
  NMHDR hdr;
  // Check the RBNM_ bit before reading wID, fStyle or lParam, as a notification need not concern a
  // particular band.
  DWORD dwMask;
  UINT uBand;
  UINT fStyle;
  UINT wID;
  LPARAM lParam;
} NMREBAR, *LPNMREBAR;

typedef struct tagNMREBARCHEVRON {
  NMHDR hdr;
  UINT uBand;
  UINT wID;
  LPARAM lParam;
  // Where the chevron is, so that the parent can open a menu of the hidden buttons beside it.
  // lParamNM passes on the value given to RB_PUSHCHEVRON when the program itself caused the push.
  RECT rc;
  LPARAM lParamNM;
} NMREBARCHEVRON, *LPNMREBARCHEVRON;

typedef struct tagNMREBARCHILDSIZE {
  NMHDR hdr;
  UINT uBand;
  UINT wID;
  // The parent may alter this rectangle while handling RBN_CHILDSIZE to place the child
  // differently within rcBand.
  RECT rcChild;
  RECT rcBand;
} NMREBARCHILDSIZE, *LPNMREBARCHILDSIZE;
