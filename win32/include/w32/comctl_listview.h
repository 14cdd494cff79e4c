// The list view ("SysListView32"), report mode: rows of items and sub-items under a header.
// The other views show the same rows without a header, each item's small icon and label.
#pragma once
#include "types.h"
#include "user.h"
#include "comctl_imagelist.h"
#include "comctl_header.h"

// Declares the client side of the list view control: constants, ANSI and wide structures, and
// macros that turn calls into SendMessageA. Requests go down as LVM_ messages carrying an LVITEM,
// LVCOLUMN, LVFINDINFO or LVHITTESTINFO; events come back up to the parent as WM_NOTIFY with an
// LVN_ code and a structure that begins with NMHDR. The mask fields tie both directions together,
// since they say which members of a structure carry a value. Columns come before rows in report
// mode, because a sub-item's text is shown under a column. The unsuffixed names stand for the ANSI
// forms.
#define WC_LISTVIEWA "SysListView32"
#define WC_LISTVIEW  WC_LISTVIEWA

#define LVS_ICON            0x0000
#define LVS_REPORT          0x0001
#define LVS_SMALLICON       0x0002
#define LVS_LIST            0x0003
// The view is a two-bit number, not a set of flags, so mask the style and compare for equality:
// LVS_LIST (3) also contains the LVS_REPORT bit (1), and testing that bit alone would take a list
// for a report.
#define LVS_TYPEMASK        0x0003
#define LVS_SINGLESEL       0x0004
#define LVS_SHOWSELALWAYS   0x0008
#define LVS_SORTASCENDING   0x0010
#define LVS_SORTDESCENDING  0x0020
// Without this style the control destroys its image lists when it is itself destroyed. Set it when
// the lists are shared between controls or when the program frees them.
#define LVS_SHAREIMAGELISTS 0x0040
#define LVS_NOLABELWRAP     0x0080
#define LVS_AUTOARRANGE     0x0100
#define LVS_EDITLABELS      0x0200
// The control keeps no rows of its own in this mode: it knows a count, set by LVM_SETITEMCOUNT,
// and asks the parent for what it shows through LVN_GETDISPINFO.
#define LVS_OWNERDATA       0x1000
#define LVS_NOSCROLL        0x2000
#define LVS_NOCOLUMNHEADER  0x4000
#define LVS_NOSORTHEADER    0x8000

// These bits overlap the ordinary styles (LVS_EX_GRIDLINES and LVS_REPORT are both 1), so they
// must not be passed to window creation. They are set with LVM_SETEXTENDEDLISTVIEWSTYLE once the
// window exists.
#define LVS_EX_GRIDLINES        0x00000001
#define LVS_EX_SUBITEMIMAGES    0x00000002
#define LVS_EX_CHECKBOXES       0x00000004
#define LVS_EX_TRACKSELECT      0x00000008
#define LVS_EX_HEADERDRAGDROP   0x00000010
#define LVS_EX_FULLROWSELECT    0x00000020
#define LVS_EX_ONECLICKACTIVATE 0x00000040
#define LVS_EX_TWOCLICKACTIVATE 0x00000080
#define LVS_EX_FLATSB           0x00000100
#define LVS_EX_REGIONAL         0x00000200
#define LVS_EX_INFOTIP          0x00000400
#define LVS_EX_UNDERLINEHOT     0x00000800
#define LVS_EX_UNDERLINECOLD    0x00001000
#define LVS_EX_MULTIWORKAREAS   0x00002000
#define LVS_EX_LABELTIP         0x00004000
#define LVS_EX_BORDERSELECT     0x00008000
#define LVS_EX_DOUBLEBUFFER     0x00010000

#define LVSIL_NORMAL 0
#define LVSIL_SMALL  1
#define LVSIL_STATE  2

// Each bit declares one member of LVITEM valid: on a set or insert the control reads only the
// members named, on a get it fills only those. A member assigned without its bit is ignored.
#define LVIF_TEXT        0x00000001
#define LVIF_IMAGE       0x00000002
#define LVIF_PARAM       0x00000004
#define LVIF_STATE       0x00000008
#define LVIF_INDENT      0x00000010
#define LVIF_GROUPID     0x00000100
#define LVIF_COLUMNS     0x00000200
#define LVIF_NORECOMPUTE 0x00000800
// Set by the parent in the mask while it answers LVN_GETDISPINFO; the control then stores the
// answer and need not ask for it again.
#define LVIF_DI_SETITEM  0x00001000

#define LVIS_FOCUSED        0x0001
#define LVIS_SELECTED       0x0002
#define LVIS_CUT            0x0004
#define LVIS_DROPHILITED    0x0008
#define LVIS_GLOW           0x0010
#define LVIS_ACTIVATING     0x0020
#define LVIS_OVERLAYMASK    0x0F00
// State holds two small indexes beside its flags: bits 8-11 choose an overlay image and bits 12-15
// a state image. Both count from 1, with 0 for no image, so at most 15 of each can be named.
#define LVIS_STATEIMAGEMASK 0xF000
// Moves a state image index into its bits: index 2 becomes 0x2000. The result is used together
// with LVIS_STATEIMAGEMASK as the state mask, or the change has no effect.
#define INDEXTOSTATEIMAGEMASK(i) ((i) << 12)

// Stored as an item's iImage, this makes the control ask the parent for the image by
// LVN_GETDISPINFO whenever it needs it. Real image indexes start at 0, which leaves negative
// values free for such meanings.
#define I_IMAGECALLBACK (-1)
#define I_IMAGENONE     (-2)

// One structure serves both directions. iItem and iSubItem count from 0, and sub-item 0 is the
// item itself, so the first extra column is sub-item 1. cchTextMax matters only when text is read,
// where it gives the size of the caller's buffer. lParam belongs to the item as a whole and is the
// value that sorting and LVFI_PARAM searches work with.
typedef struct tagLVITEMA {
  UINT mask;
  int iItem;
  int iSubItem;
  UINT state;
  UINT stateMask;
  LPSTR pszText;
  int cchTextMax;
  int iImage;
  LPARAM lParam;
  int iIndent;
  int iGroupId;
  UINT cColumns;
  PUINT puColumns;
  int* piColFmt;
  int iGroup;
} LVITEMA, *LPLVITEMA;
typedef LVITEMA LVITEM;
typedef LPLVITEMA LPLVITEM;
typedef LVITEMA LV_ITEMA;
typedef LVITEMA LV_ITEM;
// Matches LVITEMA member for member, and only the type of pszText differs. It must be paired with
// the messages ending in W, because the message number alone tells the control which kind of
// characters the pointer leads to.
typedef struct tagLVITEMW {
  UINT mask;
  int iItem;
  int iSubItem;
  UINT state;
  UINT stateMask;
  LPWSTR pszText;
  int cchTextMax;
  int iImage;
  LPARAM lParam;
  int iIndent;
  int iGroupId;
  UINT cColumns;
  PUINT puColumns;
  int* piColFmt;
  int iGroup;
} LVITEMW, *LPLVITEMW;

#define LVCF_FMT     0x0001
#define LVCF_WIDTH   0x0002
#define LVCF_TEXT    0x0004
#define LVCF_SUBITEM 0x0008
#define LVCF_IMAGE   0x0010
#define LVCF_ORDER   0x0020

#define LVCFMT_LEFT            0x0000
#define LVCFMT_RIGHT           0x0001
#define LVCFMT_CENTER          0x0002
#define LVCFMT_JUSTIFYMASK     0x0003
#define LVCFMT_IMAGE           0x0800
#define LVCFMT_BITMAP_ON_RIGHT 0x1000
#define LVCFMT_COL_HAS_IMAGES  0x8000

// mask takes LVCF_ bits, which number the members differently from LVIF_: text is 4 here but 1 for
// an item. iSubItem ties the column to a sub-item, while iOrder is its place from left to right,
// so dragging a header changes the order without renumbering the sub-items.
typedef struct tagLVCOLUMNA {
  UINT mask;
  int fmt;
  int cx;
  LPSTR pszText;
  int cchTextMax;
  int iSubItem;
  int iImage;
  int iOrder;
  int cxMin;
  int cxDefault;
  int cxIdeal;
} LVCOLUMNA, *LPLVCOLUMNA;
typedef LVCOLUMNA LVCOLUMN;
typedef LPLVCOLUMNA LPLVCOLUMN;
typedef LVCOLUMNA LV_COLUMNA;
typedef LVCOLUMNA LV_COLUMN;
typedef struct tagLVCOLUMNW {
  UINT mask;
  int fmt;
  int cx;
  LPWSTR pszText;
  int cchTextMax;
  int iSubItem;
  int iImage;
  int iOrder;
  int cxMin;
  int cxDefault;
  int cxIdeal;
} LVCOLUMNW, *LPLVCOLUMNW;

// Special widths for LVM_SETCOLUMNWIDTH: the first fits the widest item text, the second also
// takes the header's text into account and, on the last column, fills the remaining width.
#define LVSCW_AUTOSIZE           (-1)
#define LVSCW_AUTOSIZE_USEHEADER (-2)

#define LVNI_ALL         0x0000
#define LVNI_FOCUSED     0x0001
#define LVNI_SELECTED    0x0002
#define LVNI_CUT         0x0004
#define LVNI_DROPHILITED 0x0008
#define LVNI_ABOVE       0x0100
#define LVNI_BELOW       0x0200
#define LVNI_TOLEFT      0x0400
#define LVNI_TORIGHT     0x0800

#define LVFI_PARAM     0x0001
#define LVFI_STRING    0x0002
#define LVFI_PARTIAL   0x0008
#define LVFI_WRAP      0x0020
#define LVFI_NEARESTXY 0x0040

// flags decides which members count: LVFI_PARAM compares lParam and ignores psz, while LVFI_STRING
// and LVFI_PARTIAL compare text, the latter accepting a matching beginning. pt and vkDirection
// serve only LVFI_NEARESTXY.
typedef struct tagLVFINDINFOA {
  UINT flags;
  LPCSTR psz;
  LPARAM lParam;
  POINT pt;
  UINT vkDirection;
} LVFINDINFOA, *LPFINDINFOA;
typedef LVFINDINFOA LVFINDINFO;
typedef LVFINDINFOA LV_FINDINFOA;
typedef LVFINDINFOA LV_FINDINFO;

#define LVHT_NOWHERE        0x0001
#define LVHT_ONITEMICON     0x0002
#define LVHT_ONITEMLABEL    0x0004
#define LVHT_ONITEMSTATEICON 0x0008
// Combines to 0x000E and answers whether any piece of an item was hit. Bit 0x0008 also means
// LVHT_ABOVE, so read it together with iItem, which is -1 when the point is on no item.
#define LVHT_ONITEM         (LVHT_ONITEMICON | LVHT_ONITEMLABEL | LVHT_ONITEMSTATEICON)
#define LVHT_ABOVE          0x0008
#define LVHT_BELOW          0x0010
#define LVHT_TORIGHT        0x0020
#define LVHT_TOLEFT         0x0040

// The caller fills pt in client coordinates, and the control writes the rest. iSubItem is
// meaningful after LVM_SUBITEMHITTEST, not after plain LVM_HITTEST.
typedef struct tagLVHITTESTINFO {
  POINT pt;
  UINT flags;
  int iItem;
  int iSubItem;
  int iGroup;
} LVHITTESTINFO, *LPLVHITTESTINFO;
typedef LVHITTESTINFO LV_HITTESTINFO;

#define LVIR_BOUNDS       0
#define LVIR_ICON         1
#define LVIR_LABEL        2
#define LVIR_SELECTBOUNDS 3

// Passed as lParam of LVM_SETITEMCOUNT and meant for LVS_OWNERDATA lists: they keep a change of
// count from repainting everything or from moving the scroll position.
#define LVSICF_NOINVALIDATEALL 0x00000001
#define LVSICF_NOSCROLL        0x00000002

// Returns a negative, zero or positive number as the first row belongs before, level with or after
// the second. The third argument is the caller's own value, passed through unchanged. What the
// first two hold depends on the message: the items' lParam for LVM_SORTITEMS, their current
// indexes for LVM_SORTITEMSEX.
typedef int(CALLBACK* PFNLVCOMPARE)(LPARAM, LPARAM, LPARAM);

// Messages are offsets from this base, and the numbers are the binary contract with the control,
// so they cannot be renumbered. The wide forms sit apart from the ANSI ones: LVM_GETITEMA is
// 0x1005, LVM_GETITEMW is 0x1000 + 75 = 0x104B.
#define LVM_FIRST                    0x1000
#define LVM_GETBKCOLOR               (LVM_FIRST + 0)
#define LVM_SETBKCOLOR               (LVM_FIRST + 1)
#define LVM_GETIMAGELIST             (LVM_FIRST + 2)
#define LVM_SETIMAGELIST             (LVM_FIRST + 3)
#define LVM_GETITEMCOUNT             (LVM_FIRST + 4)
#define LVM_GETITEMA                 (LVM_FIRST + 5)
#define LVM_SETITEMA                 (LVM_FIRST + 6)
#define LVM_INSERTITEMA              (LVM_FIRST + 7)
#define LVM_DELETEITEM               (LVM_FIRST + 8)
#define LVM_DELETEALLITEMS           (LVM_FIRST + 9)
#define LVM_GETCALLBACKMASK          (LVM_FIRST + 10)
#define LVM_SETCALLBACKMASK          (LVM_FIRST + 11)
#define LVM_GETNEXTITEM              (LVM_FIRST + 12)
#define LVM_FINDITEMA                (LVM_FIRST + 13)
#define LVM_GETITEMRECT              (LVM_FIRST + 14)
#define LVM_GETSTRINGWIDTHA          (LVM_FIRST + 17)
#define LVM_HITTEST                  (LVM_FIRST + 18)
#define LVM_ENSUREVISIBLE            (LVM_FIRST + 19)
#define LVM_SCROLL                   (LVM_FIRST + 20)
#define LVM_REDRAWITEMS              (LVM_FIRST + 21)
#define LVM_EDITLABELA               (LVM_FIRST + 23)
#define LVM_GETEDITCONTROL           (LVM_FIRST + 24)
#define LVM_GETCOLUMNA               (LVM_FIRST + 25)
#define LVM_SETCOLUMNA               (LVM_FIRST + 26)
#define LVM_INSERTCOLUMNA            (LVM_FIRST + 27)
#define LVM_DELETECOLUMN             (LVM_FIRST + 28)
#define LVM_GETCOLUMNWIDTH           (LVM_FIRST + 29)
#define LVM_SETCOLUMNWIDTH           (LVM_FIRST + 30)
#define LVM_GETHEADER                (LVM_FIRST + 31)
#define LVM_GETVIEWRECT              (LVM_FIRST + 34)
#define LVM_GETTEXTCOLOR             (LVM_FIRST + 35)
#define LVM_SETTEXTCOLOR             (LVM_FIRST + 36)
#define LVM_GETTEXTBKCOLOR           (LVM_FIRST + 37)
#define LVM_SETTEXTBKCOLOR           (LVM_FIRST + 38)
#define LVM_GETTOPINDEX              (LVM_FIRST + 39)
#define LVM_GETCOUNTPERPAGE          (LVM_FIRST + 40)
#define LVM_GETORIGIN                (LVM_FIRST + 41)
#define LVM_UPDATE                   (LVM_FIRST + 42)
#define LVM_SETITEMSTATE             (LVM_FIRST + 43)
#define LVM_GETITEMSTATE             (LVM_FIRST + 44)
#define LVM_GETITEMTEXTA             (LVM_FIRST + 45)
#define LVM_SETITEMTEXTA             (LVM_FIRST + 46)
#define LVM_SETITEMCOUNT             (LVM_FIRST + 47)
#define LVM_SORTITEMS                (LVM_FIRST + 48)
#define LVM_GETSELECTEDCOUNT         (LVM_FIRST + 50)
#define LVM_GETITEMW                 (LVM_FIRST + 75)
#define LVM_SETITEMW                 (LVM_FIRST + 76)
#define LVM_INSERTITEMW              (LVM_FIRST + 77)
#define LVM_GETCOLUMNW               (LVM_FIRST + 95)
#define LVM_SETCOLUMNW               (LVM_FIRST + 96)
#define LVM_INSERTCOLUMNW            (LVM_FIRST + 97)
#define LVM_GETITEMTEXTW             (LVM_FIRST + 115)
#define LVM_SETITEMTEXTW             (LVM_FIRST + 116)
#define LVM_SETEXTENDEDLISTVIEWSTYLE (LVM_FIRST + 54)
#define LVM_GETEXTENDEDLISTVIEWSTYLE (LVM_FIRST + 55)
#define LVM_GETSUBITEMRECT           (LVM_FIRST + 56)
#define LVM_SUBITEMHITTEST           (LVM_FIRST + 57)
#define LVM_SETCOLUMNORDERARRAY      (LVM_FIRST + 58)
#define LVM_GETCOLUMNORDERARRAY      (LVM_FIRST + 59)
#define LVM_SETHOTITEM               (LVM_FIRST + 60)
#define LVM_GETHOTITEM               (LVM_FIRST + 61)
#define LVM_APPROXIMATEVIEWRECT      (LVM_FIRST + 64)
#define LVM_GETSELECTIONMARK         (LVM_FIRST + 66)
#define LVM_SETSELECTIONMARK         (LVM_FIRST + 67)
#define LVM_SETHOVERTIME             (LVM_FIRST + 71)
#define LVM_GETHOVERTIME             (LVM_FIRST + 72)
#define LVM_SETTOOLTIPS              (LVM_FIRST + 74)
#define LVM_GETTOOLTIPS              (LVM_FIRST + 78)
#define LVM_SORTITEMSEX              (LVM_FIRST + 81)
#define LVM_SETUNICODEFORMAT         CCM_SETUNICODEFORMAT
#define LVM_GETUNICODEFORMAT         CCM_GETUNICODEFORMAT
#define LVM_GETITEM                  LVM_GETITEMA
#define LVM_SETITEM                  LVM_SETITEMA
#define LVM_INSERTITEM               LVM_INSERTITEMA
#define LVM_FINDITEM                 LVM_FINDITEMA
#define LVM_GETSTRINGWIDTH           LVM_GETSTRINGWIDTHA
#define LVM_EDITLABEL                LVM_EDITLABELA
#define LVM_GETCOLUMN                LVM_GETCOLUMNA
#define LVM_SETCOLUMN                LVM_SETCOLUMNA
#define LVM_INSERTCOLUMN             LVM_INSERTCOLUMNA
#define LVM_GETITEMTEXT              LVM_GETITEMTEXTA
#define LVM_SETITEMTEXT              LVM_SETITEMTEXTA

// Codes count downward from here in unsigned arithmetic that wraps around: LVN_FIRST is 0xFFFFFF9C
// (-100) and LVN_ITEMCHANGED is 0xFFFFFF9B (-101). Keeping them unsigned lets them be compared
// with NMHDR's code without a sign mismatch.
#define LVN_FIRST           (0U - 100U)
#define LVN_LAST            (0U - 199U)
#define LVN_ITEMCHANGING    (LVN_FIRST - 0)
#define LVN_ITEMCHANGED     (LVN_FIRST - 1)
#define LVN_INSERTITEM      (LVN_FIRST - 2)
#define LVN_DELETEITEM      (LVN_FIRST - 3)
#define LVN_DELETEALLITEMS  (LVN_FIRST - 4)
#define LVN_BEGINLABELEDITA (LVN_FIRST - 5)
#define LVN_ENDLABELEDITA   (LVN_FIRST - 6)
#define LVN_COLUMNCLICK     (LVN_FIRST - 8)
#define LVN_BEGINDRAG       (LVN_FIRST - 9)
#define LVN_BEGINRDRAG      (LVN_FIRST - 11)
#define LVN_ODCACHEHINT     (LVN_FIRST - 13)
#define LVN_ITEMACTIVATE    (LVN_FIRST - 14)
#define LVN_ODSTATECHANGED  (LVN_FIRST - 15)
#define LVN_HOTTRACK        (LVN_FIRST - 21)
#define LVN_GETDISPINFOA    (LVN_FIRST - 50)
#define LVN_SETDISPINFOA    (LVN_FIRST - 51)
#define LVN_ODFINDITEMA     (LVN_FIRST - 52)
#define LVN_KEYDOWN         (LVN_FIRST - 55)
#define LVN_GETINFOTIPA     (LVN_FIRST - 57)
#define LVN_GETINFOTIP      LVN_GETINFOTIPA
#define LVN_BEGINLABELEDIT  LVN_BEGINLABELEDITA
#define LVN_ENDLABELEDIT    LVN_ENDLABELEDITA
#define LVN_GETDISPINFO     LVN_GETDISPINFOA
#define LVN_SETDISPINFO     LVN_SETDISPINFOA
#define LVN_ODFINDITEM      LVN_ODFINDITEMA

// LVN_ITEMCHANGING/ITEMCHANGED, INSERTITEM, DELETEITEM, DELETEALLITEMS, COLUMNCLICK, BEGINDRAG.
typedef struct tagNMLISTVIEW {
  // Must stay first: WM_NOTIFY hands over an NMHDR pointer, and the parent casts it to this type
  // after looking at the code. uChanged holds LVIF_ bits, so test it for LVIF_STATE before
  // comparing uNewState with uOldState. On a column click iItem is -1 and iSubItem is the column.
  NMHDR hdr;
  int iItem;
  int iSubItem;
  UINT uNewState;
  UINT uOldState;
  UINT uChanged;
  POINT ptAction;
  LPARAM lParam;
} NMLISTVIEW, *LPNMLISTVIEW;
typedef NMLISTVIEW NM_LISTVIEW;
typedef LPNMLISTVIEW LPNM_LISTVIEW;

#define LVKF_ALT     0x0001
#define LVKF_CONTROL 0x0002
#define LVKF_SHIFT   0x0004

// NM_CLICK, NM_DBLCLK, NM_RCLICK and LVN_ITEMACTIVATE: where, on which item and sub-item.
typedef struct tagNMITEMACTIVATE {
  // Members up to lParam repeat NMLISTVIEW in the same order, so code that reads only those can
  // treat either alike. uKeyFlags adds the LVKF_ keys held down during the action.
  NMHDR hdr;
  int iItem;
  int iSubItem;
  UINT uNewState;
  UINT uOldState;
  UINT uChanged;
  POINT ptAction;
  LPARAM lParam;
  UINT uKeyFlags;
} NMITEMACTIVATE, *LPNMITEMACTIVATE;

// LVN_GETDISPINFO, LVN_SETDISPINFO, LVN_BEGINLABELEDIT, LVN_ENDLABELEDIT.
typedef struct tagLVDISPINFO {
  NMHDR hdr;
  // For LVN_GETDISPINFO the control sets item.mask to what it wants, and the parent fills just
  // those members. Text may be copied into pszText, up to cchTextMax characters, or pszText may be
  // pointed at a string that outlives the call. At the end of a label edit a null pszText means
  // that the edit was cancelled.
  LVITEMA item;
} NMLVDISPINFOA, *LPNMLVDISPINFOA;
typedef NMLVDISPINFOA NMLVDISPINFO;
typedef NMLVDISPINFOA LV_DISPINFOA;
typedef NMLVDISPINFOA LV_DISPINFO;

#pragma pack(push, 1)
// Packed to one byte, so flags follows the two-byte wVKey with no padding. With a 12-byte NMHDR it
// lies at offset 14 instead of 16; dropping the packing would make parent and control read
// different bytes.
typedef struct tagLVKEYDOWN {
  NMHDR hdr;
  WORD wVKey;
  UINT flags;
} NMLVKEYDOWN, *LPNMLVKEYDOWN;
#pragma pack(pop)
typedef NMLVKEYDOWN LV_KEYDOWN;

// LVN_ODCACHEHINT: the rows about to be painted; LVN_ODSTATECHANGED: a range of rows changed.
typedef struct tagNMLVCACHEHINT {
  NMHDR hdr;
  // Both ends are included: 10 to 19 means ten rows.
  int iFrom;
  int iTo;
} NMLVCACHEHINT, *LPNMLVCACHEHINT;

typedef struct tagNMLVODSTATECHANGE {
  NMHDR hdr;
  int iFrom;
  int iTo;
  UINT uNewState;
  UINT uOldState;
} NMLVODSTATECHANGE, *LPNMLVODSTATECHANGE;

// LVN_ODFINDITEM: the parent of an owner-data list answers LVM_FINDITEM.
typedef struct tagNMLVFINDITEMA {
  NMHDR hdr;
  // Row at which the search begins. The parent returns the index it found, or -1 for no match,
  // since the control has no texts of its own to search.
  int iStart;
  LVFINDINFOA lvfi;
} NMLVFINDITEMA, *LPNMLVFINDITEMA;
typedef NMLVFINDITEMA NMLVFINDITEM;

// LVN_GETINFOTIP (LVS_EX_INFOTIP): the parent writes the tip of the item under the mouse into
// pszText (cchTextMax characters); LVGIT_UNFOLDED: the item's label shows whole, and pszText
// comes empty (else it comes with the label).
#define LVGIT_UNFOLDED 0x0001
typedef struct tagNMLVGETINFOTIPA {
  NMHDR hdr;
  DWORD dwFlags;
  LPSTR pszText;
  int cchTextMax;
  int iItem;
  int iSubItem;
  LPARAM lParam;
} NMLVGETINFOTIPA, *LPNMLVGETINFOTIPA;
typedef NMLVGETINFOTIPA NMLVGETINFOTIP;

// NM_CUSTOMDRAW from a list view: the item's (or sub-item's) colours, which the parent may change.
typedef struct tagNMLVCUSTOMDRAW {
  // Begins with its own NMHDR, so the same cast from WM_NOTIFY works. The drawing stage in it says
  // what the other members mean; iSubItem counts only in a sub-item stage. The parent hears of
  // single items only if its answer to the first paint stage asks for them.
  NMCUSTOMDRAW nmcd;
  COLORREF clrText;
  COLORREF clrTextBk;
  int iSubItem;
  DWORD dwItemType;
  COLORREF clrFace;
  int iIconEffect;
  int iIconPhase;
  int iPartId;
  int iStateId;
  RECT rcText;
  UINT uAlign;
} NMLVCUSTOMDRAW, *LPNMLVCUSTOMDRAW;

#define ListView_GetBkColor(hwnd) (COLORREF)SendMessageA((hwnd), LVM_GETBKCOLOR, 0, 0L)
#define ListView_SetBkColor(hwnd, clrBk) (BOOL)SendMessageA((hwnd), LVM_SETBKCOLOR, 0, (LPARAM)(COLORREF)(clrBk))
#define ListView_GetTextColor(hwnd) (COLORREF)SendMessageA((hwnd), LVM_GETTEXTCOLOR, 0, 0L)
#define ListView_SetTextColor(hwnd, clr) (BOOL)SendMessageA((hwnd), LVM_SETTEXTCOLOR, 0, (LPARAM)(COLORREF)(clr))
#define ListView_GetTextBkColor(hwnd) (COLORREF)SendMessageA((hwnd), LVM_GETTEXTBKCOLOR, 0, 0L)
#define ListView_SetTextBkColor(hwnd, clr) (BOOL)SendMessageA((hwnd), LVM_SETTEXTBKCOLOR, 0, (LPARAM)(COLORREF)(clr))
#define ListView_GetImageList(hwnd, iImageList) (HIMAGELIST)SendMessageA((hwnd), LVM_GETIMAGELIST, (WPARAM)(INT)(iImageList), 0L)
// Returns the list that was set before, or null. With LVS_SHAREIMAGELISTS that old list remains
// the caller's to free.
#define ListView_SetImageList(hwnd, himl, iImageList) (HIMAGELIST)SendMessageA((hwnd), LVM_SETIMAGELIST, (WPARAM)(iImageList), (LPARAM)(HIMAGELIST)(himl))
#define ListView_GetItemCount(hwnd) (int)SendMessageA((hwnd), LVM_GETITEMCOUNT, 0, 0L)
#define ListView_GetItem(hwnd, pitem) (BOOL)SendMessageA((hwnd), LVM_GETITEM, 0, (LPARAM)(LV_ITEM*)(pitem))
#define ListView_SetItem(hwnd, pitem) (BOOL)SendMessageA((hwnd), LVM_SETITEM, 0, (LPARAM)(const LV_ITEM*)(pitem))
// Returns the new item's index, or -1 on failure. Use that index for the sub-item texts that
// follow, because in a sorting list it can differ from the requested iItem. Insertion takes only
// sub-item 0; the others are set afterwards.
#define ListView_InsertItem(hwnd, pitem) (int)SendMessageA((hwnd), LVM_INSERTITEM, 0, (LPARAM)(const LV_ITEM*)(pitem))
#define ListView_DeleteItem(hwnd, i) (BOOL)SendMessageA((hwnd), LVM_DELETEITEM, (WPARAM)(int)(i), 0L)
#define ListView_DeleteAllItems(hwnd) (BOOL)SendMessageA((hwnd), LVM_DELETEALLITEMS, 0, 0L)
#define ListView_GetCallbackMask(hwnd) (UINT)SendMessageA((hwnd), LVM_GETCALLBACKMASK, 0, 0)
// Names the state bits that the program keeps itself. For these the control asks the parent
// through LVN_GETDISPINFO instead of using its stored state.
#define ListView_SetCallbackMask(hwnd, mask) (BOOL)SendMessageA((hwnd), LVM_SETCALLBACKMASK, (WPARAM)(UINT)(mask), 0)
// Searches after i, not at it, so start with -1 and feed each result back in until -1 returns.
// With rows 2 and 5 selected, LVNI_SELECTED gives 2, then 5, then -1.
#define ListView_GetNextItem(hwnd, i, flags) (int)SendMessageA((hwnd), LVM_GETNEXTITEM, (WPARAM)(int)(i), MAKELPARAM((flags), 0))
#define ListView_FindItem(hwnd, iStart, plvfi) (int)SendMessageA((hwnd), LVM_FINDITEM, (WPARAM)(int)(iStart), (LPARAM)(const LV_FINDINFO*)(plvfi))
// The rectangle carries the request as well as the answer: the LVIR_ code is written to left
// before the message goes out, and the control then overwrites it. A null prc skips that write and
// sends 0. prc is evaluated more than once, so pass an expression without side effects.
#define ListView_GetItemRect(hwnd, i, prc, code) (BOOL)SendMessageA((hwnd), LVM_GETITEMRECT, (WPARAM)(int)(i), ((prc) ? (((RECT*)(prc))->left = (code), (LPARAM)(RECT*)(prc)) : (LPARAM)(RECT*)NULL))
#define ListView_GetStringWidth(hwndLV, psz) (int)SendMessageA((hwndLV), LVM_GETSTRINGWIDTH, 0, (LPARAM)(LPCSTR)(psz))
#define ListView_HitTest(hwndLV, pinfo) (int)SendMessageA((hwndLV), LVM_HITTEST, 0, (LPARAM)(LV_HITTESTINFO*)(pinfo))
#define ListView_SubItemHitTest(hwnd, plvhti) (int)SendMessageA((hwnd), LVM_SUBITEMHITTEST, 0, (LPARAM)(LPLVHITTESTINFO)(plvhti))
#define ListView_EnsureVisible(hwndLV, i, fPartialOK) (BOOL)SendMessageA((hwndLV), LVM_ENSUREVISIBLE, (WPARAM)(int)(i), MAKELPARAM((fPartialOK), 0))
#define ListView_Scroll(hwndLV, dx, dy) (BOOL)SendMessageA((hwndLV), LVM_SCROLL, (WPARAM)(int)(dx), (LPARAM)(int)(dy))
#define ListView_RedrawItems(hwndLV, iFirst, iLast) (BOOL)SendMessageA((hwndLV), LVM_REDRAWITEMS, (WPARAM)(int)(iFirst), (LPARAM)(int)(iLast))
#define ListView_EditLabel(hwndLV, i) (HWND)SendMessageA((hwndLV), LVM_EDITLABEL, (WPARAM)(int)(i), 0L)
#define ListView_GetEditControl(hwndLV) (HWND)SendMessageA((hwndLV), LVM_GETEDITCONTROL, 0, 0L)
#define ListView_CancelEditLabel(hwnd) (void)SendMessageA((hwnd), LVM_EDITLABEL, (WPARAM)-1, 0L)
#define ListView_GetColumn(hwnd, iCol, pcol) (BOOL)SendMessageA((hwnd), LVM_GETCOLUMN, (WPARAM)(int)(iCol), (LPARAM)(LV_COLUMN*)(pcol))
#define ListView_SetColumn(hwnd, iCol, pcol) (BOOL)SendMessageA((hwnd), LVM_SETCOLUMN, (WPARAM)(int)(iCol), (LPARAM)(const LV_COLUMN*)(pcol))
#define ListView_InsertColumn(hwnd, iCol, pcol) (int)SendMessageA((hwnd), LVM_INSERTCOLUMN, (WPARAM)(int)(iCol), (LPARAM)(const LV_COLUMN*)(pcol))
#define ListView_DeleteColumn(hwnd, iCol) (BOOL)SendMessageA((hwnd), LVM_DELETECOLUMN, (WPARAM)(int)(iCol), 0)
#define ListView_GetColumnWidth(hwnd, iCol) (int)SendMessageA((hwnd), LVM_GETCOLUMNWIDTH, (WPARAM)(int)(iCol), 0)
// Only the low word carries the width, so LVSCW_AUTOSIZE (-1) travels as 0x0000FFFF, and the
// receiver has to extend the sign of that word to get -1 back.
#define ListView_SetColumnWidth(hwnd, iCol, cx) (BOOL)SendMessageA((hwnd), LVM_SETCOLUMNWIDTH, (WPARAM)(int)(iCol), MAKELPARAM((cx), 0))
#define ListView_GetHeader(hwnd) (HWND)SendMessageA((hwnd), LVM_GETHEADER, 0, 0L)
#define ListView_GetViewRect(hwnd, prc) (BOOL)SendMessageA((hwnd), LVM_GETVIEWRECT, 0, (LPARAM)(RECT*)(prc))
#define ListView_GetTopIndex(hwndLV) (int)SendMessageA((hwndLV), LVM_GETTOPINDEX, 0, 0)
#define ListView_GetCountPerPage(hwndLV) (int)SendMessageA((hwndLV), LVM_GETCOUNTPERPAGE, 0, 0)
// The result packs the width in its low word and the height in its high word. Passing -1 for a
// size or for the count means the current one.
#define ListView_ApproximateViewRect(hwnd, iWidth, iHeight, iCount) \
  (DWORD)SendMessageA((hwnd), LVM_APPROXIMATEVIEWRECT, (WPARAM)(iCount), MAKELPARAM(iWidth, iHeight))
#define ListView_GetOrigin(hwndLV, ppt) (BOOL)SendMessageA((hwndLV), LVM_GETORIGIN, (WPARAM)0, (LPARAM)(POINT*)(ppt))
#define ListView_Update(hwndLV, i) (BOOL)SendMessageA((hwndLV), LVM_UPDATE, (WPARAM)(i), 0L)
// Changes only the bits in mask: data 0 with mask LVIS_SELECTED deselects the item and leaves its
// focus alone. The other members of _lvi_ stay unset because this message reads just these two.
// Being a block, the macro yields no value and cannot stand inside an expression. An index of -1
// addresses every item.
#define ListView_SetItemState(hwndLV, i, data, mask) \
  { LV_ITEM _lvi_; _lvi_.stateMask = (mask); _lvi_.state = (data); SendMessageA((hwndLV), LVM_SETITEMSTATE, (WPARAM)(i), (LPARAM)(LV_ITEM*)&_lvi_); }
// The check box is state image 1 when clear and 2 when ticked, so TRUE sends 0x2000 and FALSE
// 0x1000.
#define ListView_SetCheckState(hwndLV, i, fCheck) ListView_SetItemState(hwndLV, i, INDEXTOSTATEIMAGEMASK((fCheck) ? 2 : 1), LVIS_STATEIMAGEMASK)
#define ListView_GetItemState(hwndLV, i, mask) (UINT)SendMessageA((hwndLV), LVM_GETITEMSTATE, (WPARAM)(i), (LPARAM)(mask))
// Undoes the shift and the count from 1: 0x2000 gives 1 and 0x1000 gives 0. The arithmetic is
// unsigned, so an item with no state image gives 0xFFFFFFFF, which is neither answer.
#define ListView_GetCheckState(hwndLV, i) ((((UINT)(SendMessageA((hwndLV), LVM_GETITEMSTATE, (WPARAM)(i), LVIS_STATEIMAGEMASK))) >> 12) - 1)
// cchTextMax_ counts the terminating zero, and longer text is cut to fit. The length returned by
// the message is lost in the block; send LVM_GETITEMTEXT directly when it is needed.
#define ListView_GetItemText(hwndLV, i, iSubItem_, pszText_, cchTextMax_) \
  { LV_ITEM _lvi_; _lvi_.iSubItem = (iSubItem_); _lvi_.cchTextMax = (cchTextMax_); _lvi_.pszText = (pszText_); SendMessageA((hwndLV), LVM_GETITEMTEXT, (WPARAM)(i), (LPARAM)(LV_ITEM*)&_lvi_); }
#define ListView_SetItemText(hwndLV, i, iSubItem_, pszText_) \
  { LV_ITEM _lvi_; _lvi_.iSubItem = (iSubItem_); _lvi_.pszText = (pszText_); SendMessageA((hwndLV), LVM_SETITEMTEXT, (WPARAM)(i), (LPARAM)(LV_ITEM*)&_lvi_); }
// In an LVS_OWNERDATA list this sets the number of rows; in an ordinary one it only reserves room
// for items to be inserted later.
#define ListView_SetItemCount(hwndLV, cItems) SendMessageA((hwndLV), LVM_SETITEMCOUNT, (WPARAM)(cItems), 0)
#define ListView_SetItemCountEx(hwndLV, cItems, dwFlags) SendMessageA((hwndLV), LVM_SETITEMCOUNT, (WPARAM)(cItems), (LPARAM)(dwFlags))
#define ListView_SortItems(hwndLV, _pfnCompare, _lPrm) (BOOL)SendMessageA((hwndLV), LVM_SORTITEMS, (WPARAM)(LPARAM)(_lPrm), (LPARAM)(PFNLVCOMPARE)(_pfnCompare))
#define ListView_SortItemsEx(hwndLV, _pfnCompare, _lPrm) (BOOL)SendMessageA((hwndLV), LVM_SORTITEMSEX, (WPARAM)(LPARAM)(_lPrm), (LPARAM)(PFNLVCOMPARE)(_pfnCompare))
#define ListView_GetSelectedCount(hwndLV) (UINT)SendMessageA((hwndLV), LVM_GETSELECTEDCOUNT, 0, 0L)
#define ListView_SetExtendedListViewStyle(hwndLV, dw) (DWORD)SendMessageA((hwndLV), LVM_SETEXTENDEDLISTVIEWSTYLE, 0, (LPARAM)(dw))
// Only bits in dwMask change, so passing LVS_EX_GRIDLINES for both arguments adds grid lines and
// keeps the rest. The form without a mask sends 0, which replaces the whole set.
#define ListView_SetExtendedListViewStyleEx(hwndLV, dwMask, dw) (DWORD)SendMessageA((hwndLV), LVM_SETEXTENDEDLISTVIEWSTYLE, (WPARAM)(dwMask), (LPARAM)(dw))
#define ListView_GetExtendedListViewStyle(hwndLV) (DWORD)SendMessageA((hwndLV), LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0)
// Two inputs travel in the rectangle: top holds the sub-item, counted from 1, and left the LVIR_
// code. Both are overwritten by the answer.
#define ListView_GetSubItemRect(hwnd, iItem, iSubItem, code, prc) (BOOL)SendMessageA((hwnd), LVM_GETSUBITEMRECT, (WPARAM)(int)(iItem), ((prc) ? ((((LPRECT)(prc))->top = (iSubItem)), (((LPRECT)(prc))->left = (code)), (LPARAM)(prc)) : (LPARAM)(LPRECT)NULL))
// pi lists column indexes from left to right: {2, 0, 1} shows column 2 first. iCount should equal
// the number of columns.
#define ListView_SetColumnOrderArray(hwnd, iCount, pi) (BOOL)SendMessageA((hwnd), LVM_SETCOLUMNORDERARRAY, (WPARAM)(iCount), (LPARAM)(int*)(pi))
#define ListView_GetColumnOrderArray(hwnd, iCount, pi) (BOOL)SendMessageA((hwnd), LVM_GETCOLUMNORDERARRAY, (WPARAM)(iCount), (LPARAM)(int*)(pi))
#define ListView_SetHotItem(hwnd, i) (int)SendMessageA((hwnd), LVM_SETHOTITEM, (WPARAM)(i), 0)
#define ListView_GetHotItem(hwnd) (int)SendMessageA((hwnd), LVM_GETHOTITEM, 0, 0)
#define ListView_GetSelectionMark(hwnd) (int)SendMessageA((hwnd), LVM_GETSELECTIONMARK, 0, 0)
// The index goes in lParam here, with wParam 0, unlike the hot item above, which travels in
// wParam.
#define ListView_SetSelectionMark(hwnd, i) (int)SendMessageA((hwnd), LVM_SETSELECTIONMARK, 0, (LPARAM)(i))
#define ListView_SetHoverTime(hwndLV, dwHoverTimeMs) (DWORD)SendMessageA((hwndLV), LVM_SETHOVERTIME, 0L, (LPARAM)(dwHoverTimeMs))
#define ListView_GetHoverTime(hwndLV) (DWORD)SendMessageA((hwndLV), LVM_GETHOVERTIME, 0L, 0L)
