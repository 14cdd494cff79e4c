// The header control ("SysHeader32"): a row of column titles above a list, whose widths the user
// drags at the dividers and whose order the user may change by dragging a title.
#pragma once
#include "types.h"
#include "user.h"
#include "comctl_imagelist.h"

#define WC_HEADERA "SysHeader32"
#define WC_HEADER  WC_HEADERA

// HDS_HORZ is zero, so it cannot be found by testing a bit. The other styles are single bits that
// combine.
#define HDS_HORZ      0x0000
#define HDS_BUTTONS   0x0002
#define HDS_HOTTRACK  0x0004
#define HDS_HIDDEN    0x0008
#define HDS_DRAGDROP  0x0040
#define HDS_FULLDRAG  0x0080
#define HDS_FILTERBAR 0x0100
#define HDS_FLAT      0x0200

// These bits go in the mask of HDITEMA and say which of its fields take part in a get or set; a
// field whose bit is missing is to be ignored, whatever it holds. HDI_HEIGHT equals HDI_WIDTH
// because both sizes share the one field cxy.
#define HDI_WIDTH      0x0001
#define HDI_HEIGHT     HDI_WIDTH
#define HDI_TEXT       0x0002
#define HDI_FORMAT     0x0004
#define HDI_LPARAM     0x0008
#define HDI_BITMAP     0x0010
#define HDI_IMAGE      0x0020
#define HDI_DI_SETITEM 0x0040
#define HDI_ORDER      0x0080
#define HDI_FILTER     0x0100
#define HDI_STATE      0x0200

// The alignment is a two-bit number, not a set of flags, so mask it before comparing: HDF_CENTER |
// HDF_STRING is 0x4002, and 0x4002 & HDF_JUSTIFYMASK gives 2, HDF_CENTER. HDF_LEFT is zero and is
// found only by that comparison. The values from HDF_RTLREADING on are separate bits and may be
// added to any alignment.
#define HDF_LEFT            0x0000
#define HDF_RIGHT           0x0001
#define HDF_CENTER          0x0002
#define HDF_JUSTIFYMASK     0x0003
#define HDF_RTLREADING      0x0004
#define HDF_CHECKBOX        0x0040
#define HDF_CHECKED         0x0080
#define HDF_FIXEDWIDTH      0x0100
#define HDF_SORTDOWN        0x0200
#define HDF_SORTUP          0x0400
#define HDF_IMAGE           0x0800
#define HDF_BITMAP_ON_RIGHT 0x1000
#define HDF_BITMAP          0x2000
#define HDF_STRING          0x4000
#define HDF_OWNERDRAW       0x8000

#define HDIS_FOCUSED 0x00000001

// The order and types of the fields are those Windows code is compiled against, so they must not
// be rearranged. When text is read, the caller supplies the buffer in pszText and its size in
// characters in cchTextMax.
typedef struct _HD_ITEMA {
  UINT mask;
  int cxy;
  LPSTR pszText;
  HBITMAP hbm;
  int cchTextMax;
  int fmt;
  LPARAM lParam;
  int iImage;
  // The place from left to right, counted from 0. It is separate from the item's index, which
  // stays the same when the user drags a title elsewhere.
  int iOrder;
  UINT type;
  void* pvFilter;
  UINT state;
} HDITEMA, *LPHDITEMA;
typedef HDITEMA HDITEM;
typedef LPHDITEMA LPHDITEM;
typedef HDITEMA HD_ITEMA;
typedef HDITEMA HD_ITEM;

// HDM_LAYOUT: the control takes its strip from the top of *prc and says in *pwpos where it goes.
typedef struct _HD_LAYOUT {
  RECT* prc;
  WINDOWPOS* pwpos;
} HDLAYOUT, *LPHDLAYOUT;
typedef HDLAYOUT HD_LAYOUT;

// The places outside the control are bits because two can hold at once: a point above and to the
// left gives HHT_ABOVE | HHT_TOLEFT, 0x0900. Test them with &, not with ==.
#define HHT_NOWHERE        0x0001
#define HHT_ONHEADER       0x0002
#define HHT_ONDIVIDER      0x0004
#define HHT_ONDIVOPEN      0x0008
#define HHT_ONFILTER       0x0010
#define HHT_ONFILTERBUTTON 0x0020
#define HHT_ABOVE          0x0100
#define HHT_BELOW          0x0200
#define HHT_TORIGHT        0x0400
#define HHT_TOLEFT         0x0800

// The caller fills in pt, in the header's client coordinates, and HDM_HITTEST answers in flags and
// iItem.
typedef struct _HD_HITTESTINFO {
  POINT pt;
  UINT flags;
  int iItem;
} HDHITTESTINFO, *LPHDHITTESTINFO;
typedef HDHITTESTINFO HD_HITTESTINFO;

#define HDSIL_NORMAL 0
#define HDSIL_STATE  1

#define HDM_FIRST           0x1200
#define HDM_GETITEMCOUNT    (HDM_FIRST + 0)
#define HDM_INSERTITEMA     (HDM_FIRST + 1)
#define HDM_DELETEITEM      (HDM_FIRST + 2)
#define HDM_GETITEMA        (HDM_FIRST + 3)
#define HDM_SETITEMA        (HDM_FIRST + 4)
#define HDM_LAYOUT          (HDM_FIRST + 5)
#define HDM_HITTEST         (HDM_FIRST + 6)
#define HDM_GETITEMRECT     (HDM_FIRST + 7)
#define HDM_SETIMAGELIST    (HDM_FIRST + 8)
#define HDM_GETIMAGELIST    (HDM_FIRST + 9)
// Turns a left-to-right position into the index the item messages take. The two differ once titles
// have been reordered.
#define HDM_ORDERTOINDEX    (HDM_FIRST + 15)
#define HDM_CREATEDRAGIMAGE (HDM_FIRST + 16)
#define HDM_GETORDERARRAY   (HDM_FIRST + 17)
#define HDM_SETORDERARRAY   (HDM_FIRST + 18)
#define HDM_SETHOTDIVIDER   (HDM_FIRST + 19)
// These two are the messages shared by the common controls, numbered from CCM_FIRST (0x2005 and
// 0x2006), so they lie outside the run that starts at HDM_FIRST. A window procedure that handles
// only a range from HDM_FIRST would miss them.
#define HDM_SETUNICODEFORMAT CCM_SETUNICODEFORMAT
#define HDM_GETUNICODEFORMAT CCM_GETUNICODEFORMAT
#define HDM_INSERTITEM      HDM_INSERTITEMA
#define HDM_GETITEM         HDM_GETITEMA
#define HDM_SETITEM         HDM_SETITEMA

// Notification codes are unsigned and count down from zero by wrapping: HDN_FIRST is 0xFFFFFED4
// and HDN_ITEMCLICKA, two lower, is 0xFFFFFED2. HDN_LAST is therefore the smaller number, and a
// range check has to read code <= HDN_FIRST && code >= HDN_LAST.
#define HDN_FIRST            (0U - 300U)
#define HDN_LAST             (0U - 399U)
#define HDN_ITEMCHANGINGA    (HDN_FIRST - 0)
#define HDN_ITEMCHANGEDA     (HDN_FIRST - 1)
#define HDN_ITEMCLICKA       (HDN_FIRST - 2)
#define HDN_ITEMDBLCLICKA    (HDN_FIRST - 3)
#define HDN_DIVIDERDBLCLICKA (HDN_FIRST - 5)
#define HDN_BEGINTRACKA      (HDN_FIRST - 6)
#define HDN_ENDTRACKA        (HDN_FIRST - 7)
#define HDN_TRACKA           (HDN_FIRST - 8)
#define HDN_GETDISPINFOA     (HDN_FIRST - 9)
#define HDN_BEGINDRAG        (HDN_FIRST - 10)
#define HDN_ENDDRAG          (HDN_FIRST - 11)
#define HDN_ITEMCHANGING     HDN_ITEMCHANGINGA
#define HDN_ITEMCHANGED      HDN_ITEMCHANGEDA
#define HDN_ITEMCLICK        HDN_ITEMCLICKA
#define HDN_ITEMDBLCLICK     HDN_ITEMDBLCLICKA
#define HDN_DIVIDERDBLCLICK  HDN_DIVIDERDBLCLICKA
#define HDN_BEGINTRACK       HDN_BEGINTRACKA
#define HDN_ENDTRACK         HDN_ENDTRACKA
#define HDN_TRACK            HDN_TRACKA
#define HDN_GETDISPINFO      HDN_GETDISPINFOA

// The notifications' record: the item, the mouse button (0 left, 1 right, 2 middle) and, where
// the notification carries one, the item's fields as they are or are about to become.
typedef struct tagNMHEADERA {
  // Stays first, so that the pointer arriving with WM_NOTIFY can be read as an NMHDR to learn the
  // code and only then as this record.
  NMHDR hdr;
  int iItem;
  int iButton;
  HDITEMA* pitem;
} NMHEADERA, *LPNMHEADERA;
typedef NMHEADERA NMHEADER;
typedef LPNMHEADERA LPNMHEADER;
typedef NMHEADERA HD_NOTIFYA;
typedef NMHEADERA HD_NOTIFY;

#define Header_GetItemCount(hwndHD) (int)SendMessageA((hwndHD), HDM_GETITEMCOUNT, 0, 0L)
#define Header_InsertItem(hwndHD, i, phdi) (int)SendMessageA((hwndHD), HDM_INSERTITEM, (WPARAM)(int)(i), (LPARAM)(const HD_ITEM*)(phdi))
#define Header_DeleteItem(hwndHD, i) (BOOL)SendMessageA((hwndHD), HDM_DELETEITEM, (WPARAM)(int)(i), 0L)
#define Header_GetItem(hwndHD, i, phdi) (BOOL)SendMessageA((hwndHD), HDM_GETITEM, (WPARAM)(int)(i), (LPARAM)(HD_ITEM*)(phdi))
#define Header_SetItem(hwndHD, i, phdi) (BOOL)SendMessageA((hwndHD), HDM_SETITEM, (WPARAM)(int)(i), (LPARAM)(const HD_ITEM*)(phdi))
#define Header_Layout(hwndHD, playout) (BOOL)SendMessageA((hwndHD), HDM_LAYOUT, 0, (LPARAM)(HD_LAYOUT*)(playout))
#define Header_GetItemRect(hwnd, iItem, lprc) (BOOL)SendMessageA((hwnd), HDM_GETITEMRECT, (WPARAM)(iItem), (LPARAM)(lprc))
// Sets the HDSIL_NORMAL list only; a list for HDSIL_STATE needs HDM_SETIMAGELIST sent directly.
// Header_GetImageList asks for the same list, its 0 being HDSIL_NORMAL.
#define Header_SetImageList(hwnd, himl) (HIMAGELIST)SendMessageA((hwnd), HDM_SETIMAGELIST, HDSIL_NORMAL, (LPARAM)(himl))
#define Header_GetImageList(hwnd) (HIMAGELIST)SendMessageA((hwnd), HDM_GETIMAGELIST, 0, 0)
#define Header_OrderToIndex(hwnd, i) (int)SendMessageA((hwnd), HDM_ORDERTOINDEX, (WPARAM)(i), 0)
#define Header_GetOrderArray(hwnd, iCount, lpi) (BOOL)SendMessageA((hwnd), HDM_GETORDERARRAY, (WPARAM)(iCount), (LPARAM)(lpi))
#define Header_SetOrderArray(hwnd, iCount, lpi) (BOOL)SendMessageA((hwnd), HDM_SETORDERARRAY, (WPARAM)(iCount), (LPARAM)(lpi))
#define Header_SetHotDivider(hwnd, fPos, dw) (int)SendMessageA((hwnd), HDM_SETHOTDIVIDER, (WPARAM)(fPos), (LPARAM)(dw))
